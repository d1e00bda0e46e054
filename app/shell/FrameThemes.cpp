/*
 * Turns a theme command id into one Qt style sheet by looking up a row of four colours and filling
 * them into a shared template, so themes differ only in colour.
 */
#include "app/shell/FrameThemes.h"

namespace shell {

namespace {

struct Theme {
    int id;
    const char* window; // frame and panes
    const char* bar;    // status bar, ribbon area, pane titles
    const char* accent; // selection and the selected tab
    const char* text;
};
// Ids must stay within kFirstTheme to kLastTheme, since the frame passes only that range on to
// SetTheme.
constexpr Theme kThemes[] = {
    {32777, "#dfe9f5", "#c4d6ec", "#ffd87a", "#15428b"}, // blue
    {32778, "#e9ecf0", "#d0d5dc", "#ffd87a", "#3b3b3b"}, // silver
    {32779, "#535353", "#3a3a3a", "#ffc45a", "#f0f0f0"}, // black
    {32780, "#dff1f1", "#bfe0e2", "#ffd87a", "#1b4f55"}, // aqua
    {32781, "#e7eef7", "#d3e1f1", "#fcd67a", "#1e395b"}, // blue
    {32782, "#f1f2f4", "#dde0e5", "#fcd67a", "#3b3b3b"}, // silver
    {32783, "#4a4a4a", "#2f2f2f", "#f8c35b", "#ececec"}, // black
};

} // namespace

QString ThemeStyleSheet(int id)
{
    for (const auto& t : kThemes) {
        if (t.id != id)
            continue;
        // Arguments fill %1 to %4 in order: 32781 gives window #e7eef7 and accent #fcd67a.
        // Selected items use fixed black because the light text of 32779 and 32783 would be hard
        // to read on the accent.
        return QStringLiteral("QMainWindow, QDockWidget { background: %1; color: %4; }"
                              "QDockWidget::title { background: %2; padding: 3px; }"
                              "QStatusBar { background: %2; color: %4; }"
                              "#Ribbon QToolButton { color: %4; }"
                              "QTreeWidget::item:selected { background: %3; color: black; }"
                              "QMdiArea QTabBar::tab:selected { background: %3; color: black; }")
            .arg(QLatin1String(t.window), QLatin1String(t.bar), QLatin1String(t.accent),
                 QLatin1String(t.text));
    }
    // Setting this empty sheet on the frame removes its previous theme's styling.
    return {};
}

} // namespace shell
