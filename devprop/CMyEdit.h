#pragma once

// The numeric edit of the setting dialogs: a key filter on a line edit that lets through only digits, one
// point and backspace, and at most ten characters unless a part of the text is selected.

#include <QObject>
#include <QString>

class QLineEdit;

namespace devprop {

// True when the typed character goes on to the edit, given its text and whether a part is selected.
bool AcceptsCharacter(char16_t character, const QString& text, bool hasSelection);

class CMyEdit : public QObject {
public:
    // Filters the keys of edit from now on; the filter belongs to the edit.
    explicit CMyEdit(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace devprop
