#pragma once

// The bar-graph view's ribbon tab: its layout text and the init callback that fills its colour galleries.

#include "app/shell/sdk/IToolbar.h"

namespace columnpane {

// Layout ids of the three strips' colour galleries (strip k is kFirstGallery + k).
constexpr int kFirstGallery = 900;
constexpr int kGalleries = 3;

// The ribbon layout (UTF-16 XML), alive for the whole program.
const wchar_t* RibbonLayout();
// Fills the colour galleries once the host has merged the layouts.
void InitRibbon(IToolbarInitParam* param);

} // namespace columnpane
