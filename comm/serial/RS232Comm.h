#pragma once

#include "comm/IBaseComm.h"
#include "compat/serial/SerialPort.h"

namespace BASE_COMM {

// The serial link to an instrument (transport type 2): "COM n" of an RS232_PARAM block, opened with the
// block's line settings, read and written with plain calls that end by time-out. It frames nothing; the
// intermediate connection reads until the terminator.
class RS232Comm final : public IBaseComm {
public:
    RS232Comm() = default;
    RS232Comm(const RS232Comm&) = delete;
    RS232Comm& operator=(const RS232Comm&) = delete;

    int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) override;
    // Whatever arrives within 100 ms, up to len bytes; 0 when nothing came.
    int Read(void* buf, int len) override;
    // Fails with kCommPortError when the bytes are not on their way within 50 ms.
    int Write(const void* buf, int len, int headerLen) override;
    // Serial ports have no settings to change here: always kCommNotOpen.
    int Control(int cmd, int* value) override;
    int Close() override;
    void Release() override;

private:
    ~RS232Comm() override = default;

    // True when the port reported line errors since the last look. A port that keeps no error counts
    // reports none.
    bool lineErrors();

    compat::serial::SerialPort m_port;
};

} // namespace BASE_COMM
