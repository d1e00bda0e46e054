#include "base/RefCounter.h"

namespace Utility {

RefCounter::RefCounter() = default;
RefCounter::RefCounter(const RefCounter&) {}
RefCounter& RefCounter::operator=(const RefCounter&)
{
    return *this;
}
RefCounter::~RefCounter() = default;

void RefCounter::AddRef()
{
    m_count.fetch_add(1);
}

void RefCounter::Release()
{
    if (m_count.fetch_sub(1) - 1 != 0)
        return;
    if (m_noDelete)
        return;
    // Set first, so that a nested Release reached while destroying cannot destroy the object twice.
    m_noDelete = true;
    delete this;
}

int RefCounter::GetRefCnt() const
{
    return m_count.fetch_add(0);
}

void RefCounter::SetNoDelete(bool on)
{
    m_noDelete = on;
}

} // namespace Utility
