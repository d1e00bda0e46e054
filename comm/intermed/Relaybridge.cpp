// The intermediate connection library's one export.
#include "comm/IIntermedComm.h"
#include "comm/intermed/IntermedComm.h"

extern "C" INTERMED_COMM::IIntermedComm* CreateIntermedComm()
{
    // Nothing may escape across the library boundary: without memory there is no connection.
    try {
        return new INTERMED_COMM::IntermedComm();
    } catch (...) {
        return nullptr;
    }
}
