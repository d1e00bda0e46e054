#pragma once

// Runs the test's event loop until done() holds, at most ms; whether it came to hold.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace remote::test {

template <class F> bool ProcessEventsUntil(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace remote::test
