#pragma once

// How a panel control tells a click from a long press and a double click. Two timers: the long-press
// timer (2000 ms from each press) and the click window (300 ms from the first press of a sequence). A
// click is reported when the click window ends after exactly one release inside the control, a double
// click at the second release inside it, a long press when the button is still held as the long-press
// timer ends. The widget runs the timers; this class only decides. Window thread only.
namespace remote::panel {

class PressTracker {
public:
    static constexpr int kLongPressMs = 2000;
    static constexpr int kClickWindowMs = 300;

    // What the widget must do after an event; notify is 0 (nothing) or the press kind 1, 2 or 3.
    struct Actions {
        bool startLongPress = false;
        bool stopLongPress = false;
        bool startClickWindow = false;
        bool stopClickWindow = false;
        int notify = 0;
    };

    // A press (or the second press of a double click) inside the hit region.
    Actions Press();
    // A release, inside the hit region or not.
    Actions Release(bool inside);
    Actions LongPressTimeout();
    Actions ClickWindowTimeout();
    bool Pressed() const { return m_pressed; }

private:
    bool m_pressed = false;
    bool m_clickWindowOpen = false;
    int m_releases = 0;
};

} // namespace remote::panel
