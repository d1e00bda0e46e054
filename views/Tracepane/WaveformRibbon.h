#pragma once

// The waveform view's ribbon tab: its layout text and the init callback that fills its colour gallery.

#include "app/shell/sdk/IToolbar.h"

namespace tracepane {

// Layout id of the ribbon's colour gallery.
constexpr int kColourGallery = 106;

// The ribbon layout (UTF-16 XML), alive for the whole program.
const wchar_t* RibbonLayout();
// Fills the colour gallery once the host has merged the layouts.
void InitRibbon(IToolbarInitParam* param);

} // namespace tracepane
