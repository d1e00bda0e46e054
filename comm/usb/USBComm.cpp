/*
 * Turns away null pointers and bad lengths, then forwards each call to the one back end it owns;
 * Open and Close pass straight through, so a null params block is the back end's to answer.
 */
#include "comm/usb/USBComm.h"

#include "comm/usb/PMUSBComm.h"

namespace BASE_COMM {

USBComm::USBComm() : m_backend(new PM_USB_COMM::PMUSBComm) {}

USBComm::USBComm(IUSBBase* backend) : m_backend(backend) {}

void USBComm::Release()
{
    delete this;
}

int USBComm::Open(const Utility::SmartPtr<Utility::MemBuffer>& params)
{
    return m_backend ? m_backend->Open(params) : kCommNotOpen;
}

int USBComm::Read(void* buf, int len)
{
    if (!buf || len <= 0)
        return kCommBadArgument;
    return m_backend ? m_backend->Read(buf, len) : kCommNotOpen;
}

int USBComm::Write(const void* buf, int len, int)
{
    // Zero passes here, unlike in Read, and is left to the back end; PMUSBComm answers it with
    // kCommBadArgument.
    if (!buf || len < 0)
        return kCommBadArgument;
    return m_backend ? m_backend->Write(buf, len) : kCommNotOpen;
}

int USBComm::Control(int cmd, int* value)
{
    if (!value)
        return kCommBadArgument;
    return m_backend ? m_backend->Control(cmd, value) : kCommNotOpen;
}

int USBComm::Close()
{
    return m_backend ? m_backend->Close() : kCommNotOpen;
}

} // namespace BASE_COMM
