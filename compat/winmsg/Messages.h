#pragma once

#include "compat/winmsg/WinMsg.h"

// The message numbers of the suite, with the platform's own where the suite uses them.
namespace compat::winmsg {

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

// Connect worker to its connecting dialog.
constexpr UINT WM_CONNECT_DONE = 1025;
// To the main frame. 1125 to 1128 carry an ITreeNode*, 1131 an IDevice* (or 0); none is owned.
constexpr UINT WM_OPEN_VIEW = 1125;
constexpr UINT WM_NODE_TOOLBAR = 1126;
constexpr UINT WM_NODE_SELECT = 1127;
constexpr UINT WM_NODE_CLOSED = 1128;
constexpr UINT WM_DEVICE_PROPERTY = 1131;
// Posted with a new DeviceEntry that the main frame deletes.
constexpr UINT WM_ADD_SEARCHED_DEVICE = 1132;
// Posted with a device's tree item.
constexpr UINT WM_TREE_ITEM_TEXT = 1134;
// Posted with a new std::wstring that the main frame deletes.
constexpr UINT WM_STATUS_TEXT = 1135;
// Sent: wParam a text the sender keeps, lParam kPopupIcon.
constexpr UINT WM_POPUP_TEXT = 1136;
constexpr LPARAM kPopupIcon = 55555;
// Sent: wParam 1 may close, 0 may not; lParam kCanCloseMark (any other lParam is ignored).
constexpr UINT WM_CAN_CLOSE = 1137;
constexpr LPARAM kCanCloseMark = 67;
// The online test's joined frame to its dialog.
constexpr UINT WM_ONLINE_FRAME = 1246;

} // namespace compat::winmsg
