#pragma once

// The texts of a display module, fetched from its host by name (request 19), so that the module carries no
// language of its own. The module gives the table of its text names; a text is looked up afresh at every
// use and copied at once. User-interface thread.

#include "app/sdk/DisplayHostTable.h"

#include <cstdint>
#include <string>

class IStrResManager {
public:
    virtual ~IStrResManager() = default;
    // The text of the name at that index of the name table; empty when there is none.
    virtual std::string TextByIndex(std::uint32_t index) = 0;
    virtual std::string TextByName(const char* name) = 0;
    virtual std::string TextByName(const std::string& name) = 0;
    // 0 without a name table or for an index beyond it (out unchanged); else LookupText of that name.
    virtual int LookupByIndex(std::uint32_t index, std::string* out) = 0;
    // out is emptied, then filled with the host's text: 1; 0 when the name is null, the host has no
    // Request entry or no such text.
    virtual int LookupText(const char* name, std::string* out) = 0;
    virtual int LookupText(const std::string& name, std::string* out) = 0;
};

class CStrResManager final : public IStrResManager {
public:
    // The host table and the name table (count names) are the module's and outlive this object.
    CStrResManager(const DisplayHostTable* host, const char* const* names, std::uint32_t count)
        : m_host(host), m_names(names), m_count(names ? count : 0)
    {
    }

    std::string TextByIndex(std::uint32_t index) override;
    std::string TextByName(const char* name) override;
    std::string TextByName(const std::string& name) override { return TextByName(name.c_str()); }
    int LookupByIndex(std::uint32_t index, std::string* out) override;
    int LookupText(const char* name, std::string* out) override;
    int LookupText(const std::string& name, std::string* out) override
    {
        return LookupText(name.c_str(), out);
    }

private:
    const DisplayHostTable* m_host;
    const char* const* m_names;
    std::uint32_t m_count;
};
