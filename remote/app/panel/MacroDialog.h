#pragma once

#include <QDialog>

#include <atomic>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace remote::panel {

class CPanelFrame;

// The macro dialog ("Micro") of the panel's record button: records the keys pressed on the panel as
// lines of text, adds waits, saves and loads the text and replays it on a thread of its own, which sends
// through the session's send lock and asks its pause question through the window thread. The controls
// carry their ids as object names.
class MacroDialog : public QDialog {
    Q_OBJECT
public:
    explicit MacroDialog(CPanelFrame& panel);
    ~MacroDialog() override;
    // Appends a recorded key (or with key -1 a wait) while a recording runs.
    void AppendMacroLine(int key, int kind);
    bool Replaying() const { return m_replaying; }
    // The button commands 1173 record, 1175 add wait, 1172 replay, 1171 clear, 1174 save, 1137 load.
    void OnCommand(int id);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Closing();
    void StopReplay();

    CPanelFrame& m_panel;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_addWait = nullptr;
    QPushButton* m_replay = nullptr;
    QPushButton* m_clear = nullptr;
    QLineEdit* m_interval = nullptr;
    QLineEdit* m_wait = nullptr;
    QLineEdit* m_passes = nullptr;
    QLabel* m_left = nullptr;
    std::atomic<bool> m_replaying{false};
    std::atomic<bool> m_threadDone{true};
    std::thread m_thread;
};

} // namespace remote::panel
