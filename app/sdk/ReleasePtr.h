#pragma once

#include <memory>

namespace sdk {

// Holder of an object that another library created and that goes back through its own Release() (views,
// record sets): the memory returns to the library that allocated it, and no path forgets the release.
template <class T> struct ReleaseDeleter {
    void operator()(T* object) const noexcept
    {
        if (object)
            object->Release();
    }
};

template <class T> using ReleasePtr = std::unique_ptr<T, ReleaseDeleter<T>>;

} // namespace sdk
