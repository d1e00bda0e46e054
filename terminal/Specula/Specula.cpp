// Specula: the FFT display module. One export, GetInterface; everything else is hidden.
#include "terminal/ModuleEntry.h"
#include "terminal/Specula/FftDisplay.h"

extern "C" IQwSubDisplay* GetInterface(int, const DisplayHostTable* host, const QwInfo* record)
{
    return terminal::OpenDisplay(host, record,
                                 [&](DisplayLog&) { return new CFftSubDisplayImpl(host, record); });
}
