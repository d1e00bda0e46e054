#pragma once

#include "app/sdk/IBase.h"

// The one answer every test display gives the device: its display part for IID_DISPLAY, nothing else.
// Derive from DisplayDouble<IQwDisplay> or DisplayDouble<IQw750Display> and implement the display's
// operations.
namespace devtest {

template <class Display> class DisplayDouble : public Display {
public:
    bool QueryInterface(int id, void** out) override
    {
        if (id != IID_DISPLAY)
            return false;
        if (out)
            *out = static_cast<Display*>(this);
        return true;
    }
};

} // namespace devtest
