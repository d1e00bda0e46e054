#pragma once
// An atomic reference count for objects shared between owners on any thread. The object starts with no
// reference; the creator takes the first. The last Release deletes it through its virtual destructor.
#include <atomic>

namespace basekit {

class RefCountedThreadSafe {
public:
    RefCountedThreadSafe() = default;
    RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
    RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Returns true when this call dropped the last reference and deleted the object.
    bool Release() const
    {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
            return true;
        }
        return false;
    }
    bool HasOneRef() const { return m_count.load(std::memory_order_acquire) == 1; }

protected:
    virtual ~RefCountedThreadSafe() = default;

private:
    mutable std::atomic<int> m_count{0};
};

// Holds one reference for its lifetime.
template <typename T> class ScopedRef {
public:
    ScopedRef() = default;
    explicit ScopedRef(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ScopedRef(const ScopedRef& o) : ScopedRef(o.m_p) {}
    ScopedRef& operator=(const ScopedRef& o)
    {
        ScopedRef copy(o);
        std::swap(m_p, copy.m_p);
        return *this;
    }
    ~ScopedRef()
    {
        if (m_p)
            m_p->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace basekit
