#pragma once

#include <optional>
#include <string>

namespace compat {
class RegistryKey;
}

namespace remote {

// The most recently used server names, in the per-user registry: the value "index" holds the letters of
// the entries in use, most recent first (at most 26), and each letter's value one name. The list is tidied
// when it is opened and again when it goes: repeated letters, letters without a text and values that no
// letter names are dropped.
class MRU {
public:
    static constexpr const char* kKey = "Software\\Quillon\\RVWviewer\\MRU";
    explicit MRU(const std::string& keyPath = kKey);
    virtual ~MRU();
    MRU(const MRU&) = delete;
    MRU& operator=(const MRU&) = delete;

    int NumItems() const;
    // The name at position (0 = most recent): its length, or 0 (no key, past the end, missing or not text).
    int GetItem(int position, std::string& text) const;
    // Puts text first: an entry of the same text moves up, else a free letter (or the oldest entry's) is
    // used.
    void AddItem(const std::string& text);
    const std::string& Index() const { return m_index; }

private:
    void Tidy();

    std::string m_path;
    bool m_open = false;
    std::string m_index;
};

} // namespace remote
