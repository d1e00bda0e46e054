#pragma once

// The Farglass tests' view of the program's frame windows, over the shared event-loop wait.
#include "remote/app/FrameWindow.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/tests/QtWait.h"

#include <QApplication>

namespace remote::test {

// The one frame window open, or null.
inline FrameWindow* OnlyFrame()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FrameWindow*>(w))
            return f;
    return nullptr;
}

// Runs the event loop, with the deferred deletions a closed frame window waits for, until the program
// has no connection left; whether it came to that.
inline bool WaitForNoConnections(RVWviewerApp& app, int ms = 20000)
{
    return ProcessEventsUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return app.Connections() == 0;
        },
        ms);
}

} // namespace remote::test
