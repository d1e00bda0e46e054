#pragma once

#include "remote/core/RVWOptions.h"

#include <QDialog>

#include <map>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace remote {

// The connection options dialog (151) over a session's options: the controls, named by their ids as
// objectNames, show the record when it opens and write it back only on OK.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(QWidget* parent, RVWOptions& options, bool inSession);
    void accept() override;

    // The encodings that have a radio (n of radio 2000 + n).
    static constexpr int kEncodingRadios[] = {0, 2, 4, 5, 6, 7, 8, 9, 10, 16, 17};

private:
    QAbstractButton* Button(int id) const { return m_buttons.at(id); }
    QAbstractButton* AddCheck(int id, const QString& text);
    QAbstractButton* AddRadio(int id, const QString& text);
    void EnableByAutoDetect();

    RVWOptions& m_options;
    std::map<int, QAbstractButton*> m_buttons;
    QComboBox* m_scale = nullptr;
    QLineEdit* m_serverScale = nullptr;
    QLineEdit* m_reconnect = nullptr;
    QLineEdit* m_autoReconnect = nullptr;
    QLineEdit* m_compress = nullptr;
    QLineEdit* m_quality = nullptr;
    QLineEdit* m_throttle = nullptr;
    QComboBox* m_screens = nullptr;
};

// The about box (109): the program's build date and time.
void ShowAboutBox(QWidget* parent);

// The monitor list: "0. ... All displays" and one entry per screen, as the options dialog offers them.
QStringList MonitorTexts();

} // namespace remote
