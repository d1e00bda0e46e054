#pragma once

// The waveform view's ribbon tab: its layout is the plug-in's HTML resource kLayoutId (res/Ribbon.xml), and
// the init callback fills its colour gallery. The trigger group stays hidden (the update pass hides it), so
// its controls are there for their commands only; 线 and 点 are a radio pair of which the update pass ticks
// one, and the trigger level's spin buttons step it by the codes the view handles. The colour gallery stands
// beside 默认颜色.

#include "app/shell/sdk/IToolbar.h"

namespace tracepane {

// Layout id of the ribbon's colour gallery.
constexpr int kColourGallery = 106;

constexpr unsigned kLayoutId = 1002;

// Fills the colour gallery once the host has merged the layouts.
void InitRibbon(IToolbarInitParam* param);

} // namespace tracepane
