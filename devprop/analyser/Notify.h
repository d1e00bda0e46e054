#pragma once

// The notification adapter of the family windows: the controls' Qt signals become one kind of
// notification (click, itemselect, killfocus, textchanged), carrying the sender's name and, for a list,
// its new position, so that a window's handlers are a table from names to members. A list's change is the
// user's choice: the windows fill and select their lists quietly (ListFill.h).

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QAbstractButton;

namespace devprop {

struct Notify {
    enum class Kind { Click, ItemSelect, KillFocus, TextChanged };
    Kind kind;
    QString sender;    // the control's objectName
    int position = -1; // a list's new position (-1: none)
};

class NotifyAdapter : public QObject {
public:
    using Handler = std::function<void(const Notify&)>;

    NotifyAdapter(QObject* parent, Handler handler);

    void Watch(QAbstractButton* button);
    void Watch(QComboBox* list);
    void Watch(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};

} // namespace devprop
