// The transport library's factory: one entry per transport type.
#include "comm/IBaseComm.h"
#include "comm/gpib/GpibComm.h"
#include "comm/serial/RS232Comm.h"
#include "comm/tcp/NewTcpComm.h"
#include "comm/usb/USBComm.h"

namespace {

using Creator = BASE_COMM::IBaseComm* (*)();

template <class Transport> BASE_COMM::IBaseComm* create()
{
    return new Transport;
}

struct TransportEntry {
    int type;
    Creator create;
};

// The transports this library offers. Types without an entry yield null, which the intermediate
// connection reports as "no transport".
constexpr TransportEntry kTransports[] = {
    {BASE_COMM::kTransportTcp, &create<BASE_COMM::NewTcpComm>},
    {BASE_COMM::kTransportGpib, &create<BASE_COMM::GpibComm>},
    {BASE_COMM::kTransportRs232, &create<BASE_COMM::RS232Comm>},
    {BASE_COMM::kTransportUsb, &create<BASE_COMM::USBComm>},
};

} // namespace

extern "C" BASE_COMM::IBaseComm* CreateLinkway(int type)
{
    for (const auto& entry : kTransports) {
        if (entry.type != type)
            continue;
        // Nothing may escape across the library boundary: a failed construction is a null transport.
        try {
            return entry.create();
        } catch (...) {
            return nullptr;
        }
    }
    return nullptr;
}
