/*
 * Keeps a recency list by reordering letters, so that moving an entry up leaves the other texts
 * untouched. m_index is the order in memory; Tidy and AddItem write it back, and each access opens
 * the key anew. If the key cannot be opened at construction, the list stays empty and additions
 * are ignored.
 */
#include "remote/core/MRU.h"

#include "compat/registry/Registry.h"

#include <algorithm>

namespace remote {

namespace {
constexpr std::size_t kMaxSize = 26;
// The index is read into 28 bytes: a longer one counts as unreadable.
constexpr std::size_t kIndexBuffer = 28;
} // namespace

MRU::MRU(const std::string& keyPath) : m_path(keyPath)
{
    auto key = compat::RegistryKey::Open(m_path, true);
    if (!key)
        return;
    m_open = true;
    std::string index;
    if (!key->GetString("index", index) || index.size() >= kIndexBuffer) {
        index.clear();
        key->SetString("index", "");
    }
    m_index = index;
    Tidy();
}

MRU::~MRU()
{
    if (m_open)
        Tidy();
}

void MRU::Tidy()
{
    auto key = compat::RegistryKey::Open(m_path, true);
    if (!key)
        return;
    if (m_index.size() > kMaxSize)
        m_index.resize(kMaxSize);
    std::string unique;
    // Keeps the first, most recent, place of a repeated letter: "ABA" becomes "AB".
    for (char c : m_index)
        if (unique.find(c) == std::string::npos)
            unique += c;
    m_index = unique;
    for (const std::string& name : key->ValueNames()) {
        if (name == "index" || (name.size() == 1 && m_index.find(name[0]) != std::string::npos))
            continue;
        key->DeleteValue(name);
    }
    // Runs backwards so that an erase does not shift positions still to be visited.
    for (std::size_t i = m_index.size(); i-- > 0;) {
        std::string text;
        if (!key->GetString(std::string(1, m_index[i]), text) || text.empty())
            m_index.erase(i, 1);
    }
    key->SetString("index", m_index);
}

int MRU::NumItems() const
{
    return m_open ? int(m_index.size()) : 0;
}

int MRU::GetItem(int position, std::string& text) const
{
    if (!m_open || position < 0 || position >= int(m_index.size()))
        return 0;
    auto key = compat::RegistryKey::Open(m_path, false);
    std::string value;
    if (!key || !key->GetString(std::string(1, m_index[std::size_t(position)]), value))
        return 0;
    text = value;
    return int(text.size());
}

void MRU::AddItem(const std::string& text)
{
    auto key = compat::RegistryKey::Open(m_path, true);
    if (!m_open || !key || text.empty())
        return;
    char letter = 0;
    for (char c : m_index) {
        std::string value;
        if (key->GetString(std::string(1, c), value) && value == text)
            letter = c;
    }
    if (!letter) {
        for (char c = 'A'; c <= 'Z' && !letter; ++c)
            if (m_index.find(c) == std::string::npos)
                letter = c;
        // Every letter is taken, so m_index is not empty and its last letter is the oldest entry,
        // whose text is overwritten below.
        if (!letter)
            letter = m_index.back();
    }
    // Taken out before going in front, which keeps letters unique: reusing C in "ABC" gives "CAB".
    m_index.erase(std::remove(m_index.begin(), m_index.end(), letter), m_index.end());
    m_index.insert(m_index.begin(), letter);
    key->SetString(std::string(1, letter), text);
    key->SetString("index", m_index);
}

} // namespace remote
