#pragma once

#include <string>

// The NI-488.2 driver, loaded by name. Its entry points (ibdev, ibrd, ibwrt, ibtmo, ibonl, ibclr) and
// its status word and count (ibsta, ibcntl) are looked up in the library named by [GPIB] Library in
// Config/App.ini ("GPIB-32.dll" when unset, that is GPIB-32.so in the program folder; an absolute path
// names a system driver such as a linux-gpib libgpib.so). The library is loaded at the first call; while
// it, or any of those names, is missing, every call fails with the error bit set, and the next call looks
// again.
//
// The status word and count are process-wide in the driver, so every call and the reading of its status
// run under one process-wide lock. This code therefore keeps process-wide state: only the transport
// library links it.
namespace compat::gpib {

constexpr int kStatusError = 0x8000;   // ERR: the call failed
constexpr int kStatusTimeout = 0x4000; // TIMO
constexpr int kStatusEnd = 0x2000;     // END: EOI or the end-of-string byte ended the read

// What one driver call left: its return value (the descriptor for ibdev), the status word and the count
// of bytes moved.
struct CallResult {
    int value = -1;
    int status = kStatusError;
    long count = 0;
    bool failed() const { return (status & kStatusError) != 0; }
};

CallResult OpenDevice(int board, int primaryAddress, int secondaryAddress, int timeoutCode, int eot, int eos);
CallResult ReadDevice(int device, void* buf, long count);
CallResult WriteDevice(int device, const void* buf, long count);
CallResult SetTimeout(int device, int timeoutCode);
CallResult SetOnline(int device, int online);
CallResult ClearDevice(int device);

// The status word and count of the last call of the process, without calling the driver (0 before any).
CallResult LastStatus();

// The driver library as the setting names it.
std::string DriverLibraryName();

} // namespace compat::gpib
