/*
 * Hands the gallery filler three consecutive ids, one per strip in order.
 */
#include "views/Columnpane/BarGraphRibbon.h"

#include "views/host/PluginApp.h"

namespace columnpane {

void InitRibbon(IToolbarInitParam* param)
{
    views::FillColorGalleries(param, {kFirstGallery, kFirstGallery + 1, kFirstGallery + 2});
}

} // namespace columnpane
