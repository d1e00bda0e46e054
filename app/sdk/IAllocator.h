#pragma once

// Source of working buffers for the in-memory record pools. Not an IBase interface.
class IAllocator {
public:
    virtual ~IAllocator() = default;
    // Hands out a buffer and writes its size in bytes into *size; the value passed in is the size wished
    // for. A null result (size 0) means no buffer could be had.
    virtual void* GetBuffer(int* size) = 0;
    // The caller gives a buffer back; it is not used afterwards.
    virtual void Reset(void* buffer) = 0;
};
