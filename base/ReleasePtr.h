#pragma once

#include <memory>

namespace Utility {

// Objects made by a factory of another library are ended through their own Release(), never with delete
// (the library that made them frees them with its own allocator and may close what they hold first).
// Every such pointer goes into this holder the moment the factory returns it, so no path forgets it.
template <class T> struct Releaser {
    void operator()(T* object) const
    {
        if (object)
            object->Release();
    }
};

template <class T> using ReleasePtr = std::unique_ptr<T, Releaser<T>>;

} // namespace Utility
