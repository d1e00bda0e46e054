#pragma once

// The windows' edits that take effect when left: a watch on a line edit that hands the edit's name to the
// window when the edit loses the focus or takes Enter, and, where the window follows the typing, at every
// edit by the user. The watch belongs to the edit.

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;

namespace devprop {

class EditWatch : public QObject {
public:
    using Handler = std::function<void(const QString& name)>;
    // finished hears the focus leaving and Enter; edited (may be empty) hears the user's typing.
    EditWatch(QLineEdit* edit, Handler finished, Handler edited = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_finished;
};

} // namespace devprop
