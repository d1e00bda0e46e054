#pragma once

#include "comm/IBaseComm.h"

namespace BASE_COMM {

// The IEEE-488 link to an instrument (transport type 1), through the NI-488.2 driver (compat/gpib). Every
// result is kCommDriverError when the driver's status word shows its error bit after the call; a missing
// driver fails every call that way. The driver serialises the calls of the whole process.
class GpibComm final : public IBaseComm {
public:
    GpibComm() = default;
    GpibComm(const GpibComm&) = delete;
    GpibComm& operator=(const GpibComm&) = delete;

    // Opens the device of a GPIB_PARAM block (its six fields go to ibdev unchanged); an open device is
    // taken offline first.
    int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) override;
    // What the driver reads, up to len bytes: the count.
    int Read(void* buf, int len) override;
    int Write(const void* buf, int len, int headerLen) override;
    // Command 0 sets the device's time-out code from *value; other commands change nothing and report
    // the status of the last driver call.
    int Control(int cmd, int* value) override;
    // Takes the device offline.
    int Close() override;
    // Clears the device (when there is one) and destroys the object; a device not closed stays online.
    void Release() override;

private:
    ~GpibComm() override = default;

    int m_device = -1;
};

} // namespace BASE_COMM
