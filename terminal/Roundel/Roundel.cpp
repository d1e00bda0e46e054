// Roundel: the cycle-by-cycle display module. One export, GetInterface; everything else is hidden. The
// displays write their take of each update to the module's log.
#include "terminal/ModuleEntry.h"
#include "terminal/Roundel/CycleManager.h"

extern "C" IQwSubDisplay* GetInterface(int, const DisplayHostTable* host, const QwInfo* record)
{
    return terminal::OpenDisplay(host, record,
                                 [&](DisplayLog& log) { return new CCycleManager(host, record, &log); });
}
