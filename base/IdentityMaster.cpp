/*
 * Three shared pieces of state decide which numbers are free: everything below the counter is
 * taken except the released set, and everything from the counter upwards is free except the
 * reserved set. Handing out, registering and giving back first turn a name into its number where
 * needed, then move that number between these pieces under the one lock.
 */
#include "base/IdentityMaster.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

IdentityMaster::IdentityMaster(const char* prefix) : m_prefix(prefix ? prefix : "Name") {}

IdentityMaster::~IdentityMaster() = default;

uint32_t IdentityMaster::numberOf(const char* name) const
{
    if (!name || std::strncmp(name, m_prefix.c_str(), m_prefix.size()) != 0)
        return 0;
    const char* digits = name + m_prefix.size();
    // Printing the number back must give exactly the text: this rejects leading zeros, signs, blanks,
    // trailing characters and numbers that do not fit in 32 bits.
    errno = 0;
    // strtoull reports overflow only through errno and never clears it, hence the reset
    // beforehand.
    unsigned long long value = std::strtoull(digits, nullptr, 10);
    if (errno != 0 || value == 0 || value > UINT32_MAX)
        return 0;
    if (std::to_string(value) != digits)
        return 0;
    return static_cast<uint32_t>(value);
}

bool IdentityMaster::GetIdentity(std::string& name)
{
    uint32_t number;
    {
        std::scoped_lock guard(m_lock);
        if (m_released.empty()) {
            number = m_counter++;
            // The counter must rest on a free number, so it steps over reserved ones, which then
            // count as taken by lying below it.
            while (m_reserved.erase(m_counter))
                ++m_counter;
        } else {
            number = *m_released.begin();
            m_released.erase(m_released.begin());
        }
    }
    name = m_prefix + std::to_string(number);
    return true;
}

bool IdentityMaster::AddIdentity(const char* name)
{
    uint32_t number = numberOf(name);
    if (number == 0)
        return false;
    std::scoped_lock guard(m_lock);
    if (number > m_counter) {
        m_reserved.insert(number);
    } else if (number == m_counter) {
        m_counter = number + 1;
        while (m_reserved.erase(m_counter))
            ++m_counter;
    } else {
        m_released.erase(number);
    }
    return true;
}

bool IdentityMaster::ReleaseIdentity(const std::string& name) const
{
    uint32_t number = numberOf(name.c_str());
    if (number == 0)
        return false;
    std::scoped_lock guard(m_lock);
    if (number > m_counter) {
        m_reserved.erase(number);
    } else if (number < m_counter) {
        m_released.insert(number);
        // With 1 to 3 taken, releasing 2 leaves the counter at 4; releasing 3 then drops it to 3
        // and on to 2.
        while (m_released.erase(m_counter - 1))
            --m_counter;
    }
    return true;
}
