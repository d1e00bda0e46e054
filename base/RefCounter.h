#pragma once

#include <atomic>

namespace Utility {

// Intrusive reference count. The count belongs to the object, never to its value: copying gives the copy
// count 0, assigning leaves the target's count and flag as they were.
class ORVIX_EXPORT RefCounter {
public:
    RefCounter();
    RefCounter(const RefCounter&);
    RefCounter& operator=(const RefCounter&);
    virtual ~RefCounter();

    virtual void AddRef();
    // Drops one reference; the release that reaches 0 destroys the object unless no-delete is set.
    virtual void Release();
    virtual int GetRefCnt() const;
    virtual void SetNoDelete(bool on);

private:
    mutable std::atomic<int> m_count{0};
    bool m_noDelete = false;
};

} // namespace Utility
