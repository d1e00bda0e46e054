#pragma once

// The notification adapter of the family windows: the controls' Qt signals become one kind of
// notification (click, itemselect, killfocus, textchanged), carrying the sender's name and, for a list,
// the new and the previous position, so that a window's handlers are a table from names to members.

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
    int position = -1; // a list's new position
    int previous = -1; // a list's position before: -1 when it had none (just filled)
};

class NotifyAdapter : public QObject {
public:
    using Handler = std::function<void(const Notify&)>;

    NotifyAdapter(QObject* parent, Handler handler);

    void Watch(QAbstractButton* button);
    void Watch(QComboBox* list);
    void Watch(QLineEdit* edit);

    // A list that the window filled or selected itself (under a signal blocker): its present position is
    // what the next choice reports as previous.
    static void Settle(QComboBox* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};

} // namespace devprop
