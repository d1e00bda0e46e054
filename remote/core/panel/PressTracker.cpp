#include "remote/core/panel/PressTracker.h"

namespace remote::panel {

PressTracker::Actions PressTracker::Press()
{
    Actions a;
    m_pressed = true;
    a.startLongPress = true;
    if (m_releases == 0) {
        a.startClickWindow = true;
        m_clickWindowOpen = true;
    }
    return a;
}

PressTracker::Actions PressTracker::Release(bool inside)
{
    Actions a;
    a.stopLongPress = true;
    if (!m_pressed)
        return a;
    m_pressed = false;
    if (!inside)
        return a;
    if (!m_clickWindowOpen) {
        // Released after the click window: the press counts as nothing. Counting it would leave one
        // release behind, and the next short press would end as a double click.
        m_releases = 0;
        return a;
    }
    if (++m_releases == 2) {
        a.stopClickWindow = true;
        m_clickWindowOpen = false;
        a.notify = 3;
        m_releases = 0;
    }
    return a;
}

PressTracker::Actions PressTracker::LongPressTimeout()
{
    Actions a;
    a.stopLongPress = true;
    if (m_pressed) {
        m_pressed = false;
        a.notify = 2;
    }
    m_releases = 0;
    return a;
}

PressTracker::Actions PressTracker::ClickWindowTimeout()
{
    Actions a;
    a.stopClickWindow = true;
    m_clickWindowOpen = false;
    if (m_releases == 1)
        a.notify = 1;
    m_releases = 0;
    return a;
}

} // namespace remote::panel
