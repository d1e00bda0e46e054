#pragma once

#include "base/MemBuffer.h"
#include "base/ReleasePtr.h"
#include "base/SmartPtr.h"

#include <cstdint>
#include <memory>

namespace BASE_COMM {

// Transport types: the number given to CreateLinkway and to IIntermedComm::Open. The device list stores
// the same number as a device's connection type.
constexpr int kTransportTcp = 0;
constexpr int kTransportGpib = 1;
constexpr int kTransportRs232 = 2;
constexpr int kTransportUsb = 3;

// Results shared by every transport: >= 0 is success (for Read and Write the number of bytes moved).
constexpr int kCommNotOpen = -1;     // link not open or no back end; operation not supported
constexpr int kCommPortError = -2;   // port I/O error
constexpr int kCommLinkDown = -3;    // not connected, connect failed, time-out, link closed or failed
constexpr int kCommBadArgument = -4; // parameter block missing or empty, null buffer, length out of range
constexpr int kCommDriverError = -5; // GPIB driver error; also the TCP transport's answer to Control

// IBaseComm::Control command of the TCP transport: *value becomes the errno value of the last failed Open
// (0 after one that succeeded). Other transports do not know it.
constexpr int kControlLastOpenError = 0x4F45;

// A byte link to one instrument. One caller at a time: the SCPI connection objects serialise every
// command and its reply under their own lock, so implementations take no lock for that.
// The caller owns the object and ends it with Release(), never with delete.
class IBaseComm {
public:
    // Opens the link described by params (the parameter block of the transport type, TransportParams.h);
    // an open object is closed first. 0 or a negative code.
    virtual int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) = 0;
    // Reads at most len bytes: of the reply to the last Write (TCP, USB) or whatever the port holds.
    virtual int Read(void* buf, int len) = 0;
    // Writes len bytes and returns the number written. headerLen tells the TCP transport how the reply to
    // this write is framed (0 terminator, 1 to 4 a length header of that many bytes); others ignore it.
    virtual int Write(const void* buf, int len, int headerLen) = 0;
    // A transport-specific setting; 0 or a negative code.
    virtual int Control(int cmd, int* value) = 0;
    // Ends the link; the object can be opened again.
    virtual int Close() = 0;
    // Destroys the object; what is still open is closed.
    virtual void Release() = 0;
    // The reply to the last Write where the transport keeps it whole (TCP): waits for it as Read does and
    // points *data at its bytes in the transport's own buffer instead of copying them out, so a large
    // reply can be decoded where it arrived. The bytes stay valid and unchanged until the next Write, Open
    // or Close, and a Read still hands them out afterwards. The reply's size (>= 0) or a negative code;
    // kCommNotOpen from a transport that keeps no whole reply, whose replies are read with Read.
    virtual int ReadInPlace(const uint8_t** data)
    {
        (void)data;
        return kCommNotOpen;
    }

protected:
    virtual ~IBaseComm() = default;
};

// Holds a transport from the moment it is created, so that no path forgets its Release.
using BaseCommPtr = Utility::ReleasePtr<IBaseComm>;

} // namespace BASE_COMM

// Exported by the transport library under this plain name: a new, closed transport of the type, or null
// for a type the library does not offer (or when memory runs out).
extern "C" ORVIX_EXPORT BASE_COMM::IBaseComm* CreateLinkway(int type);
using CreateLinkwayFn = BASE_COMM::IBaseComm* (*)(int type);
