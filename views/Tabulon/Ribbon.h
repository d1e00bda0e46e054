#pragma once

// The ribbon tab of the numeric report views (Tabulon and Tabulon_Qw75 show the same one): command ids and
// groups the views dispatch and show by display mode; the icons index the picture strip
// skin/toolbar/numeric.png (15 pictures).

namespace tabulon {

extern const wchar_t kTabulonRibbon[];

} // namespace tabulon
