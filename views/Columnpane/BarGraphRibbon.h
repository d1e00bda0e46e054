#pragma once

// The bar-graph view's ribbon tab: its layout is the plug-in's HTML resource kLayoutId (res/Ribbon.xml); the
// strips' colour galleries sit in a group of their own after the display settings, and the init callback
// fills them. A colour picked in gallery k becomes strip k's colour, as a pick in the control pane's colour
// cell does.

#include "app/shell/sdk/IToolbar.h"

namespace columnpane {

// Layout ids of the three strips' colour galleries (strip k is kFirstGallery + k).
constexpr int kFirstGallery = 900;
constexpr int kGalleries = 3;

constexpr unsigned kLayoutId = 1000;

// Fills the colour galleries once the host has merged the layouts.
void InitRibbon(IToolbarInitParam* param);

} // namespace columnpane
