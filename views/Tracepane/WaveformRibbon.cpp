/*
 * Hands the host's init parameter to the shared gallery filler, for kColourGallery alone.
 */
#include "views/Tracepane/WaveformRibbon.h"

#include "views/host/PluginApp.h"

namespace tracepane {

void InitRibbon(IToolbarInitParam* param)
{
    views::FillColorGalleries(param, {kColourGallery});
}

} // namespace tracepane
