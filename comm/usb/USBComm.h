#pragma once

#include "comm/IBaseComm.h"
#include "comm/usb/IUSBBase.h"

#include <memory>

namespace BASE_COMM {

// The USB link to an instrument (transport type 3): checks the arguments and hands every operation to its
// back end, which speaks the instrument's framing (PM_USB_COMM::PMUSBComm).
class USBComm final : public IBaseComm {
public:
    // Over libusb.
    USBComm();
    // Over `backend`, which the object then owns; null leaves it without one (every operation answers
    // kCommNotOpen after its argument checks).
    explicit USBComm(IUSBBase* backend);
    USBComm(const USBComm&) = delete;
    USBComm& operator=(const USBComm&) = delete;

    int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) override;
    int Read(void* buf, int len) override;
    // headerLen is not used: the framing carries each length.
    int Write(const void* buf, int len, int headerLen) override;
    int Control(int cmd, int* value) override;
    int Close() override;
    void Release() override;

private:
    ~USBComm() override = default;

    Utility::ReleasePtr<IUSBBase> m_backend;
};

} // namespace BASE_COMM
