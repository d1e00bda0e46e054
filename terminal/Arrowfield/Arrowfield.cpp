// Arrowfield: the vector (phasor) display module. One export, GetInterface; everything else is hidden. The
// module itself sends no lines to its log.
#include "terminal/Arrowfield/VectorDisplay.h"
#include "terminal/ModuleEntry.h"

extern "C" IQwSubDisplay* GetInterface(int id, const DisplayHostTable* host, const QwInfo* record)
{
    return terminal::OpenDisplay(host, record,
                                 [&](DisplayLog&) { return new CVectorSubDisplayImpl(id, host, record); });
}
