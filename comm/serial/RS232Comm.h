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
    // Drops what is waiting unread (a late reply to an earlier command must not become the reply to this
    // one), then sends. Fails with kCommPortError when the bytes have not left within WriteTimeMs(len).
    int Write(const void* buf, int len, int headerLen) override;
    // Serial ports have no settings to change here: always kCommNotOpen.
    int Control(int cmd, int* value) override;
    int Close() override;
    void Release() override;

    // The time a write of `len` bytes is given to queue and drain: what its characters take on the line at
    // the port's rate and format, plus 50 ms.
    int64_t WriteTimeMs(size_t len) const;

private:
    ~RS232Comm() override = default;

    // True when the port reported line errors since the last look. A port that keeps no error counts
    // reports none.
    bool lineErrors();

    compat::serial::SerialPort m_port;
    compat::serial::LineSettings m_settings;
};

} // namespace BASE_COMM
