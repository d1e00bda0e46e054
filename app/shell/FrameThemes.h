#pragma once

#include <QString>

namespace shell {

// The themes of the main frame (commands 32777 to 32783) as style sheets: the four colour schemes of the
// first style family and three of the second. The sheet of an id outside the range is empty.
QString ThemeStyleSheet(int id);
constexpr int kFirstTheme = 32777;
constexpr int kLastTheme = 32783;
constexpr int kStartTheme = 32781; // applied at creation

} // namespace shell
