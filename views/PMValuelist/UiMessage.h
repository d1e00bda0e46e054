#pragma once

// Message boxes of the list view. Tests replace the box with a recorder, so that no modal loop runs.
#include <QMessageBox>
#include <QString>

#include <functional>

namespace pmview {

using MessageFunction = std::function<QMessageBox::StandardButton(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;

// Shows the box (or calls the replacement) and returns the button pressed.
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
// Replaces the box for this library (an empty function restores it).
void SetMessageFunction(MessageFunction function);

} // namespace pmview
