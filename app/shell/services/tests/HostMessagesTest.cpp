/*
 * Drives the popup and close-permission senders against a headless main window and compares the
 * recorded message parameters. The sends come from a worker thread while the test thread owns the
 * window, so the test thread has to serve them. Calls without a registered main window run before
 * and after that, with stderr captured.
 */
#include "app/shell/services/HostMessages.h"

#include "compat/winmsg/Messages.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace compat::winmsg;

TEST(HostMessages, PopupAndClosePermissionReachTheMainWindowWithTheirMarks)
{
    Watchdog watchdog(std::chrono::seconds(60), "popup and close permission");
    // No main window: nothing is sent, and the debugger output says so.
    testing::internal::CaptureStderr();
    NotifyCanClose(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NotifyCanClose NULL\n");
    std::wstring popup;
    std::vector<std::pair<WPARAM, LPARAM>> closes;
    HeadlessWindow main([&](const MSG& m) -> LRESULT {
        if (m.message == WM_POPUP_TEXT && m.lParam == kPopupIcon)
            popup = reinterpret_cast<const wchar_t*>(m.wParam); // copied: the text stays the sender's
        if (m.message == WM_CAN_CLOSE)
            closes.emplace_back(m.wParam, m.lParam);
        return 0;
    });
    SetMainWindow(main.hwnd());
    std::thread worker([] {
        NotifyCanClose(0);
        std::wstring text = L"设备【QW760】正在读取实时数据!";
        ShowPopupMessage(GetMainWindow(), text.c_str());
        NotifyCanClose(1);
    });
    // A plain join could deadlock: the worker's sends wait for this thread to run the window
    // handler while this thread waits for the worker.
    JoinServingSends([&] { worker.join(); });
    EXPECT_EQ(popup, L"设备【QW760】正在读取实时数据!");
    EXPECT_EQ(closes, (std::vector<std::pair<WPARAM, LPARAM>>{{0, kCanCloseMark}, {1, kCanCloseMark}}));
    ShowPopupMessage(nullptr, L"nowhere");
    SetMainWindow(nullptr);
    testing::internal::CaptureStderr();
    NotifyCanClose(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NotifyCanClose NULL\n");
}
