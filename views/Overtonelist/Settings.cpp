/*
 * Fills in the defaults that differ from zeroed arrays: index rows all shown, and a colour per
 * spectrum curve and bar row.
 */
#include "views/Overtonelist/Settings.h"

namespace overtonelist {

HarmViewSettings::HarmViewSettings()
{
    indexEnabled.fill(true);
    // COLORREF keeps red in the low byte, so 0x0000FF is red.
    constexpr COLORREF kSpectrumColours[6] = {0x0000FF, 0x00C0FF, 0x00FFFF, 0x50D092, 0x50B000, 0xF0B000};
    for (std::size_t i = 0; i < spectrumItems.size(); ++i)
        spectrumItems[i].colour = kSpectrumColours[i];
    constexpr COLORREF kBarColours[3] = {0x0000FF, 0x00C0FF, 0x00FFFF};
    for (std::size_t i = 0; i < barItems.size(); ++i)
        barItems[i].colour = kBarColours[i];
}

} // namespace overtonelist
