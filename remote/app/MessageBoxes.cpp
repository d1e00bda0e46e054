/*
 * Builds modal message boxes and puts the suite's own words on their standard buttons.
 */
#include "remote/app/MessageBoxes.h"

#include <QAbstractButton>

#include <utility>

namespace remote {

void SpeakSuiteLanguage(QMessageBox& box)
{
    static const std::pair<QMessageBox::StandardButton, const char*> kTexts[] = {
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Cancel, "取消"},
        {QMessageBox::Yes, "是"},
        {QMessageBox::No, "否"}};
    // QMessageBox gives null for a standard button the box does not have, so such entries are
    // skipped; a button outside the table keeps Qt's text.
    for (const auto& [button, text] : kTexts)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(text));
}

QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Needs the buttons to exist, so it follows the constructor that creates them.
    SpeakSuiteLanguage(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace remote
