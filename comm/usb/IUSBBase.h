#pragma once

#include "base/MemBuffer.h"
#include "base/SmartPtr.h"

namespace BASE_COMM {

// The back end of the USB transport: the operations of IBaseComm without the header length, with the
// same results. Ended with Release(), never with delete.
class IUSBBase {
public:
    virtual int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) = 0;
    virtual int Read(void* buf, int len) = 0;
    virtual int Write(const void* buf, int len) = 0;
    virtual int Control(int cmd, int* value) = 0;
    virtual int Close() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IUSBBase() = default;
};

} // namespace BASE_COMM
