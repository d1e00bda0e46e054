#pragma once

// Stillframe: cuts a rectangle out of the picture of one of the program's windows and saves it as a bitmap
// file. The caller names the window; Snap copies its picture, lays a borderless modal overlay exactly over it
// that shows the picture dimmed, lets the user draw and adjust a rectangle with the mouse (shown undimmed,
// with a border and eight handles), takes the rectangle on a double click, asks for a file name and writes
// the cut-out as a .bmp file.
//
// Everything runs on the caller's user-interface thread (a QApplication must exist). The file question goes
// through compat/winmsg (AskFiles), a failed write is told there too (MessageBox).

#include "compat/wintypes.h"

class QWidget;

#define STILLFRAME_EXPORT __attribute__((visibility("default")))

namespace report {

// The library's one snapshot object. It has no release operation: it belongs to the library and lives until
// the library is unloaded. Target, dimming, colour and the last rectangle persist between snapshots.
class ISnapShoter {
public:
    // The window whose picture is cut (a top-level window or a child such as a chart). No selection shows
    // in the next overlay until the user presses the left button. The window may go away before Snap; Snap
    // then does nothing.
    virtual void SetTarget(QWidget* target) = 0;
    // The whole snapshot dialogue; returns when it has ended, and tells the caller nothing of its outcome.
    // The overlay ends without a file on a right click or Escape, and nothing is written when the file
    // question is cancelled. ".bmp" is added to a chosen name that does not end with it; an existing file
    // is replaced without asking.
    virtual void Snap() = 0;
    // How much the picture outside the rectangle is dimmed: grey level a × 255 (a held to 0 .. 1; 1 keeps
    // the picture, 0 makes it black), ANDed bitwise with every pixel. 0.56 until set.
    virtual void SetAlpha(double a) = 0;
    // The colour of the rectangle's border and handles (blue until set).
    virtual void SetColor(COLORREF color) = 0;

protected:
    ~ISnapShoter() = default;
};

} // namespace report

// The snapshot object, made on the first call; the same object on every call. The first call must not be
// made from two threads at once.
extern "C" STILLFRAME_EXPORT report::ISnapShoter* GetStillframeer();
