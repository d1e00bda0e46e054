#pragma once

// Two window helpers of the program's toolbox: a picture made into an icon, and the top-level window of a
// process.

#include <QIcon>
#include <QPixmap>

#include <cstdint>

#define COMPAT_UI_EXPORT __attribute__((visibility("default")))

// An icon of the picture's size whose image is the picture, fully opaque: what the picture leaves
// transparent shows black, as it does where a strip was converted on a black background. The caller's
// picture stays the caller's. A null picture gives a null icon.
COMPAT_UI_EXPORT QIcon BitmapToIcon(const QPixmap& bitmap);

// The native id of the last top-level window, in the window system's order, that belongs to the process
// with that id; 0 when it has none (or the display cannot be reached). Under X11 the windows are those
// the window manager lists (_NET_CLIENT_LIST), or the root's children when no manager runs, each matched
// by its _NET_WM_PID; on other platforms only the program's own windows can be seen.
COMPAT_UI_EXPORT std::uintptr_t GetProcessWinHanle(std::uint32_t processId);
