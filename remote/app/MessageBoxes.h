#pragma once

#include <QMessageBox>

namespace remote {

// A message box of the viewer, modal over parent (or the application). Its standard buttons read as the
// rest of the suite's do (确定, 取消, 是, 否): Qt's own texts are English without a translation loaded.
// Returns the button pressed; a box closed without one gives its escape button (No or Cancel, else OK).
QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Gives a box built by hand the same texts on its standard buttons.
void SpeakSuiteLanguage(QMessageBox& box);

} // namespace remote
