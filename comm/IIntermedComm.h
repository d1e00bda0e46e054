#pragma once

#include "base/MemBuffer.h"
#include "base/ReleasePtr.h"
#include "base/SmartPtr.h"

#include <cstdint>
#include <memory>

namespace INTERMED_COMM {

// Results of the intermediate connection. The SCPI connection objects close and reopen the link on
// kNoReply and kLinkLost, and grow their reply buffer to the size given (plus one) on kBufferTooSmall.
constexpr int kDone = 0;
constexpr int kNoReply = 1; // nothing was expected or the reply was empty; library missing; driver error
constexpr int kBadParameter = 10;   // bad parameter; no transport could be created or opened
constexpr int kLinkLost = 11;       // no transport, link down or timed out, or the reply is incomplete
constexpr int kBufferTooSmall = 12; // *len now holds the size needed; the reply stays for the next Read
constexpr int kIoError = 14;        // port I/O error, empty transport read, bad length header

// The one object through which a SCPI connection talks to its instrument: whole commands out, whole
// replies in. Not thread-safe: its owner serialises every call. Ended with Release(), never with delete.
class IIntermedComm {
public:
    // Creates the transport of `type` (BASE_COMM::kTransport...) on first use, replacing it when the type
    // changes, and opens it with the parameter block. 0, 1, 10 or 11.
    virtual int Open(int type, const Utility::SmartPtr<Utility::MemBuffer>& params) = 0;
    // Closes the transport's link. 0 without a transport, else 11, 1 or 0 after the transport's answer.
    virtual int Close() = 0;
    // Passes cmd and value to the transport; always 1. `reserved` is not read.
    virtual int Control(int cmd, int* value, int reserved) = 0;
    // Writes all *len bytes (not changed); headerLen goes to every transport write and sets the framing of
    // the reply over TCP. 0, 1, 10, 11 or 14.
    virtual int Write(const void* buf, int* len, int headerLen) = 0;
    // Hands out one whole reply; *len is the room in dst on entry and the reply's size on return. No NUL
    // is added.
    //   mode 0: the reply ends with the byte *term or a line feed;
    //   mode 1 to 4: it starts with a little-endian length header of that many bytes, which is removed;
    //   mode < 0: it is exactly -mode bytes.
    // term is read only in mode 0. 0, 1, 10, 11, 12 or 14.
    virtual int Read(void* dst, unsigned* len, const char* term, int mode) = 0;
    // As Read, but hands the reply out where it lies instead of copying it into the caller's buffer:
    // *data points at its *len bytes (no NUL added), valid until the next call on this object. Over a
    // transport that keeps whole replies (TCP) in mode 0 these are the transport's own bytes, so a large
    // reply is not copied at all. 0, 1, 10, 11 or 14.
    virtual int ReadInPlace(const uint8_t** data, unsigned* len, const char* term, int mode) = 0;
    // Closes and releases the transport, gives the transport library back and destroys the object.
    virtual void Release() = 0;

protected:
    virtual ~IIntermedComm() = default;
};

using IntermedCommPtr = Utility::ReleasePtr<IIntermedComm>;

} // namespace INTERMED_COMM

// Exported by the intermediate connection library (Relaybridge.so, also loaded as "SCPI.dll") under this
// plain name: a new connection with nothing loaded yet, or null when memory runs out.
extern "C" ORVIX_EXPORT INTERMED_COMM::IIntermedComm* CreateIntermedComm();
using CreateIntermedCommFn = INTERMED_COMM::IIntermedComm* (*)();
