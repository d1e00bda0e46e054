// The panel library's one export.
#include "devprop/Traitbox.h"

extern "C" ORVIX_EXPORT ITraitbox* GetInterface()
{
    return &devprop::TheTraitbox();
}
