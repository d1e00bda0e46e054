#pragma once

#include <string>

namespace Utility {

// Holder of one object derived from RefCounter. Copies add a reference; destruction releases it.
// Dereferencing an empty holder throws a std::string naming this header, which callers (and the thread
// object's catch-all) rely on.
template <class T> class SmartPtr {
public:
    SmartPtr(T* p = nullptr) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_p) {}
    template <class U> SmartPtr(const SmartPtr<U>& other) : SmartPtr(other.get()) {}
    ~SmartPtr()
    {
        if (m_p)
            m_p->Release();
    }

    SmartPtr& operator=(const SmartPtr& other) { return assign(other.m_p); }
    SmartPtr& operator=(T* p) { return assign(p); }

    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }

    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const SmartPtr& other) const { return m_p == other.m_p; }
    bool operator==(const T* p) const { return m_p == p; }

private:
    SmartPtr& assign(T* p)
    {
        if (p == m_p)
            return *this;
        T* old = m_p;
        if (p)
            p->AddRef();
        m_p = p;
        if (old)
            old->Release();
        return *this;
    }

    T* checked() const
    {
        if (!m_p)
            throw std::string("SmartPtr using null pointer: ") + __FILE__;
        return m_p;
    }

    T* m_p;
};

} // namespace Utility
