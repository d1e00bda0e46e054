#pragma once

// The ribbon tab of the numeric report views (Tabulon and Tabulon_Qw75 show the same one): command ids and
// groups the views dispatch and show by display mode; the icons index the picture strip
// skin/toolbar/numeric.png (0 to 14; the portable-inverter view's own groups use 15 to 20).

namespace tabulon {

extern const wchar_t kTabulonRibbon[];

} // namespace tabulon
