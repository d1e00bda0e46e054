#pragma once

#include <string>

class QWidget;

namespace shell {

// One pass of the ribbon's command-update round for one control: the ribbon fills id (in the layout ids
// of the handler's own ribbon) and the control's current state, the handler changes what it wants, and
// the ribbon applies the fields afterwards. A plain value: nothing in it is owned across the call.
struct CommandUpdate {
    int id = 0;
    bool enabled = true;
    int checked = 0; // 0 unchecked, 1 checked, 2 indeterminate
    bool textSet = false;
    std::wstring text;

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int state = 1) { checked = state; }
    void SetText(const std::wstring& value)
    {
        text = value;
        textSet = true;
    }
};

// The header of a control's notification: which control of which window sent which code.
struct Notification {
    QWidget* from = nullptr;
    int id = 0;
    int code = 0;
};

} // namespace shell
