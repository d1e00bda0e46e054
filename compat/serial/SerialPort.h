#pragma once

#include "base/bytes/Fd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace compat::serial {

enum class Parity { None, Odd, Even, Mark, Space };
// One and a half stop bits have no termios form: they are sent as CSTOPB, which a 16550-style UART
// turns into 1.5 stop bits with 5 data bits and into 2 stop bits otherwise.
enum class StopBits { One, OneAndHalf, Two };
// Keep leaves the port's flow-control and modem-line settings as they are.
enum class FlowControl { Hardware, XonXoff, None, Keep };

struct LineSettings {
    uint32_t baudRate = 9600; // any positive rate; rates without a B-constant go through BOTHER
    int dataBits = 8;         // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flow = FlowControl::None;
};

// The time `bytes` characters take on the line at the rate and character format of `settings` (start bit,
// data bits, parity bit, stop bits), in whole milliseconds rounded up; 0 for a rate of 0.
int64_t TransmitTimeMs(const LineSettings& settings, size_t bytes);

// The device path for "COM<number>": the value of [Serial] COM<number> in Config/App.ini, '\' taken as
// '/'; without it /dev/ttyS<number - 1> (COM1 is the first on-board port). COM0 has no default: empty.
std::string DevicePathForCom(unsigned number);

// One serial device in raw mode, opened for exclusive use. Not thread-safe: one caller at a time.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device read-write without making it the controlling terminal, locks it against other
    // users (TIOCEXCL, and an flock that also holds against root) and puts it into raw mode with the
    // receiver on and modem-status lines ignored. False when the device is missing, in use or no tty.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd.valid(); }
    void Close();

    // Applies rate, character format and flow control in one step. False when the port refuses any of
    // them or a value is out of range (rate 0, data bits outside 5..8).
    bool Apply(const LineSettings& settings);

    // Discards what waits in the input and/or the output queue.
    bool Purge(bool input, bool output);

    // Reads up to `size` bytes, returning when `size` bytes are in or `timeoutMs` have passed since the
    // call began, whichever is first: the count read (0 when nothing came), or -1 when the read fails.
    long Read(void* buf, size_t size, int timeoutMs);

    // Queues `size` bytes for sending, waiting at most `timeoutMs` for room: the count queued, or -1 when
    // the write fails. What was queued may still be on its way; see OutputPending.
    long Write(const void* buf, size_t size, int timeoutMs);

    // Waits up to `timeoutMs` for the output queue to empty; true once it is empty.
    bool WaitOutputDrained(int timeoutMs);

    // Bytes still waiting in the output queue. False when the port cannot say.
    bool OutputPending(size_t& count) const;

    // Whether the line reported errors (framing, parity, overrun, break, receive-queue overflow) since the
    // port was opened or last asked. False when the driver keeps no such counts (pseudo-terminals).
    bool TakeLineErrors(bool& any);

    int fd() const { return m_fd.get(); }

private:
    bytes::Fd m_fd;
    // Error counters seen at the last TakeLineErrors (or at Open): an error is a counter that grew.
    uint64_t m_errorCount = 0;
    bool m_haveErrorCount = false;
};

} // namespace compat::serial
