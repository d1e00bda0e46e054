// A broken stand-in display module: GetInterface is exported but never gives a display, as a module does
// whose window class or resources cannot be set up.
#include "terminal/TerminalDisplay.h"

extern "C" ORVIX_EXPORT IQwSubDisplay* GetInterface(int, const DisplayHostTable*, const QwInfo*)
{
    return nullptr;
}
