/*
 * Edits, records, stores and replays macros of panel keys, kept as lines of text in m_text.
 * Recording appends lines, saving and loading move the text to and from a file, and a replay works
 * on a copy of it in m_thread. That thread sees the request to stop in m_replaying and reports its
 * end in m_threadDone; whatever it does to the window is passed to the window's thread. A replay
 * ends through StopReplay, also when it runs out by itself, so that the thread is joined and the
 * buttons return to idle.
 */
#include "remote/app/panel/MacroDialog.h"

#include "compat/winmsg/WinMsg.h"
#include "remote/app/panel/Controls.h"
#include "remote/core/panel/MacroScript.h"
#include "remote/app/panel/PanelFrame.h"
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <chrono>
#include <fstream>
#include <sstream>

namespace remote::panel {

namespace {

int Number(const QLineEdit* e)
{
    return LenientInt(e->text().toStdString().c_str());
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    // The name has to be the decimal id, because the constructor reads it back to choose the
    // command.
    b->setObjectName(QString::number(id));
    return b;
}

QLineEdit* NumberEdit(QWidget* parent, int id, const char* value)
{
    // No validator is set, so the field can hold any text, and Number has to cope with it.
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QString::number(id));
    e->setMaximumWidth(80);
    return e;
}

} // namespace

// The panel is held by reference and has to outlive the dialog: closing it and a running replay
// both still use it.
MacroDialog::MacroDialog(CPanelFrame& panel) : QDialog(nullptr), m_panel(panel)
{
    setObjectName("216");
    setWindowTitle("Micro");
    auto* grid = new QGridLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("1165");
    m_text->setMinimumSize(190, 330);
    m_text->setTabChangesFocus(true); // Tab goes on to the dialog's next control, as in any dialog
    grid->addWidget(m_text, 0, 0, 12, 1);
    m_record = Button(this, 1173, "录制");
    grid->addWidget(m_record, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("默认时间间隔："), this), 1, 1, 1, 2);
    m_interval = NumberEdit(this, 1178, "0");
    grid->addWidget(m_interval, 2, 1);
    grid->addWidget(new QLabel("ms", this), 2, 2);
    m_wait = NumberEdit(this, 1167, "0");
    grid->addWidget(m_wait, 3, 1);
    grid->addWidget(new QLabel("ms", this), 3, 2);
    m_addWait = Button(this, 1175, "添加间隔");
    // Enabled only while recording, since AppendMacroLine drops lines at other times.
    m_addWait->setEnabled(false);
    grid->addWidget(m_addWait, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("执行次数\n(-1代表无限)："), this), 5, 1, 1, 2);
    m_passes = NumberEdit(this, 1166, "1");
    grid->addWidget(m_passes, 6, 1, 1, 2);
    m_replay = Button(this, 1172, "执行");
    grid->addWidget(m_replay, 7, 1, 1, 2);
    m_clear = Button(this, 1171, "清空");
    grid->addWidget(m_clear, 8, 1, 1, 2);
    QPushButton* save = Button(this, 1174, "保存");
    grid->addWidget(save, 9, 1, 1, 2);
    QPushButton* load = Button(this, 1137, "加载");
    grid->addWidget(load, 10, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("剩余次数："), this), 11, 1);
    m_left = new QLabel("0", this);
    m_left->setObjectName("1177");
    grid->addWidget(m_left, 11, 2);
    for (QPushButton* b : {m_record, m_addWait, m_replay, m_clear, save, load}) {
        const int id = b->objectName().toInt();
        connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

MacroDialog::~MacroDialog()
{
    // Destroying a std::thread that is still joinable ends the program, and the replay uses this
    // dialog, so it must be over before the members go.
    StopReplay();
}

void MacroDialog::AppendMacroLine(int key, int kind)
{
    if (!m_panel.Recording())
        return;
    QString text = m_text->toPlainText();
    // The user may have edited the text and left the last line open; without the break the new
    // entry would run into it.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    // The edit works with plain \n; WithCrLf puts the \r back for saving and for the replay.
    text += QString::fromStdString(MacroLine(key, kind)).remove('\r');
    m_text->setPlainText(text);
    // setPlainText jumps back to the top, so the view is moved to the line just added.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void MacroDialog::OnCommand(int id)
{
    switch (id) {
    case 1173: {
        const bool on = !m_panel.Recording();
        m_panel.SetRecording(on);
        m_record->setText(QString::fromUtf8(on ? "结束录制" : "录制"));
        // Recording and replay exclude each other: each disables the other's button while it runs.
        m_replay->setEnabled(!on);
        m_addWait->setEnabled(on);
        break;
    }
    case 1175:
        // Key -1 marks a wait; the milliseconds travel in the place of the key's kind.
        AppendMacroLine(-1, Number(m_wait));
        break;
    case 1171:
        m_text->clear();
        break;
    case 1174: {
        compat::winmsg::FileQuestion q;
        q.kind = compat::winmsg::FileQuestionKind::SaveFile;
        q.caption = L"Save";
        q.filter = L"Text File(*.txt) (*.txt);;All file(*.*) (*)";
        q.defaultSuffix = L"txt";
        q.name = L"MacroSave";
        const std::vector<std::wstring> files = compat::winmsg::AskFiles(q);
        if (files.empty())
            break;
        const std::string text = WithCrLf(m_text->toPlainText().toStdString());
        // Binary mode writes the line ends just as WithCrLf made them, with no further
        // translation.
        std::ofstream out(QString::fromStdWString(files.front()).toStdString(),
                          std::ios::binary | std::ios::trunc);
        // A full disk may show only when the buffer is written out, so the flush is tested as well
        // as the output.
        if (!(out << text) || !out.flush())
            compat::winmsg::MessageBox(nullptr, L"保存文件失败", L"", compat::winmsg::MB_OK);
        break;
    }
    case 1137: {
        compat::winmsg::FileQuestion q;
        q.kind = compat::winmsg::FileQuestionKind::OpenFiles;
        q.caption = L"Open";
        q.filter = L"Text File(*.txt) (*.txt);;All file(*.*) (*)";
        q.defaultSuffix = L"txt";
        q.name = L"MacroLoad";
        const std::vector<std::wstring> files = compat::winmsg::AskFiles(q);
        if (files.empty())
            break;
        std::ifstream in(QString::fromStdWString(files.front()).toStdString(), std::ios::binary);
        std::ostringstream all;
        // Copying no characters sets the fail bit, so an empty file is also reported as not
        // loaded; the text in the edit is kept in either case.
        if (!in || !(all << in.rdbuf())) {
            compat::winmsg::MessageBox(nullptr, L"加载文件失败", L"", compat::winmsg::MB_OK);
            break;
        }
        m_text->setPlainText(QString::fromStdString(all.str()).remove('\r'));
        break;
    }
    case 1172: {
        const bool on = !m_replaying;
        // The same button starts and stops; the thread's last act uses this path too.
        if (!on) {
            StopReplay();
            break;
        }
        m_replaying = true;
        m_replay->setText(QString::fromUtf8("停止执行"));
        m_record->setEnabled(false);
        m_clear->setEnabled(false);
        m_interval->setEnabled(false);
        // Text and numbers are copied here because widgets may be read only on the window's
        // thread. Edits made during the replay do not affect it.
        const std::string text = WithCrLf(m_text->toPlainText().toStdString());
        const int interval = Number(m_interval);
        const int passes = Number(m_passes);
        ClientConnection* conn = &m_panel.Connection();
        // Assigning to a std::thread that is still joinable would end the program.
        if (m_thread.joinable())
            m_thread.join();
        // Reset before the thread starts; afterwards it could wipe out the true of a very short
        // replay, and StopReplay would wait without end.
        m_threadDone = false;
        m_thread = std::thread([this, conn, text, interval, passes] {
            MacroHooks hooks;
            hooks.send = [conn](int key, int kind) {
                // An exception leaving the thread's function would end the program, so a key that
                // cannot be sent is logged and the replay carries on.
                try {
                    conn->SendPanelKey(uint32_t(key), uint32_t(kind));
                } catch (const Exception& e) {
                    Log(0, "macro key %d not sent: %s\n", key, e.what());
                }
            };
            // Sleeps the given time in one piece, so a stop is not noticed until it is over.
            hooks.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
            // The blocking call holds the replay until the box is answered. It needs the window's
            // thread to serve events, which is why StopReplay does not simply join.
            hooks.pause = [this] {
                QMetaObject::invokeMethod(
                    this,
                    [] {
                        compat::winmsg::MessageBox(nullptr, L"按确定进行下一条命令", L"MACRO",
                                                   compat::winmsg::MB_OK);
                    },
                    Qt::BlockingQueuedConnection);
            };
            hooks.running = [this] { return m_replaying.load(); };
            // Queued without waiting, so showing the count does not delay the keys.
            hooks.showPasses = [this](int n) {
                QMetaObject::invokeMethod(
                    this, [this, n] { m_left->setText(QString::number(n)); }, Qt::QueuedConnection);
            };
            ReplayMacro(text, interval, passes, hooks);
            // Set before the call below is posted: the post wakes the loop in StopReplay, which
            // must then find the flag true.
            m_threadDone = true;
            // As if the replay button were pressed: the dialog returns to idle.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // If the user has already stopped the replay, pressing the button again would
                    // start a new one.
                    if (m_replaying)
                        OnCommand(1172);
                },
                Qt::QueuedConnection);
        });
        break;
    }
    default:
        break;
    }
}

void MacroDialog::StopReplay()
{
    // Cleared first, so that the thread sees the stop and its final posted call, served in the
    // loop below, does nothing.
    m_replaying = false;
    if (m_thread.joinable()) {
        // The thread may be waiting for a pause box shown through this thread: events are served until it
        // has ended. Its last act posts to this dialog, which wakes the wait.
        while (!m_threadDone)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_thread.join();
    }
    m_replay->setText(QString::fromUtf8("执行"));
    m_record->setEnabled(true);
    m_clear->setEnabled(true);
    m_interval->setEnabled(true);
    m_left->setText("0");
}

void MacroDialog::closeEvent(QCloseEvent* e)
{
    // The window's close button comes here and Escape comes to reject; both have to go through
    // Closing, or a replay would run on behind a hidden window.
    Closing();
    e->accept();
}

void MacroDialog::reject()
{
    Closing();
    QDialog::reject();
}

void MacroDialog::Closing()
{
    // A replay in progress is stopped first; the panel's record button comes back.
    if (m_replaying)
        StopReplay();
    // The panel may have no such button, hence the test for null.
    if (CDrawButton* b = m_panel.SpecialButton(5003))
        b->SetState(CDrawButton::kNormal);
}

} // namespace remote::panel
