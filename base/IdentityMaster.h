#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

// Hands out short unique names, prefix + decimal number (Name1, Name2, ... with the default prefix), and
// takes them back for reuse. Numbers stay as small as possible: a released number is handed out again
// before a new one, and the counter shrinks when the highest numbers come back. Names made elsewhere (read
// from a file) are registered so that new ones never collide. All operations may be called from any thread.
class ORVIX_EXPORT IdentityMaster {
public:
    // A null prefix gives "Name".
    explicit IdentityMaster(const char* prefix = nullptr);
    ~IdentityMaster();
    IdentityMaster(const IdentityMaster&) = delete;
    IdentityMaster& operator=(const IdentityMaster&) = delete;

    // Puts the next free name into name; always true.
    bool GetIdentity(std::string& name);
    // Registers a name as taken; false (nothing changes) when it is not one of this instance's names.
    bool AddIdentity(const char* name);
    // Gives a name back; false (nothing changes) when it is not one of this instance's names.
    bool ReleaseIdentity(const std::string& name) const;

private:
    // The number of one of our names: the prefix, then a decimal without sign, blanks or leading zeros
    // that fits in 32 bits and is not 0. 0 when the name is not ours.
    uint32_t numberOf(const char* name) const;

    // The state changes in ReleaseIdentity although it is const to callers; the lock guards it all.
    mutable uint32_t m_counter = 1;
    const std::string m_prefix;
    mutable std::set<uint32_t> m_released;
    mutable std::set<uint32_t> m_reserved;
    mutable std::mutex m_lock;
};
