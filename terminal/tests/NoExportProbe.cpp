// A broken stand-in display module: a library that loads but lacks the export GetInterface (it offers the
// display under another name), as a module of another contract or a damaged build would.
#include "terminal/TerminalDisplay.h"

extern "C" ORVIX_EXPORT IQwSubDisplay* GetDisplay(int, const DisplayHostTable*, const QwInfo*)
{
    return nullptr;
}
