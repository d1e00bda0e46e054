#pragma once

// For a test's frame observer, which runs on the trend run's own thread while the user-interface thread
// shows the modal progress dialog: has the user-interface thread press the dialog's cancel button ("2") and
// returns once it has, so that the run meets the cancel at a known frame.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMetaObject>
#include <QString>
#include <QWidget>

namespace tabulon_tests {

// name: the dialog's object name where the test checks which dialog it is; empty, any modal dialog.
inline void CancelFromRun(const QString& name = QString())
{
    QMetaObject::invokeMethod(
        qApp,
        [name]() {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            if (!name.isEmpty()) {
                ASSERT_EQ(dialog->objectName(), name);
            }
            dialog->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace tabulon_tests
