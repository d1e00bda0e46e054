#include "compat/winmsg/qt/QtWindow.h"

#include "compat/winmsg/Messages.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QEvent>
#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimerEvent>

namespace compat::winmsg {
namespace {

QEvent::Type PostedType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type ServeType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A posted message in Qt's queue. Qt deletes events that were never delivered when their receiver goes;
// then what the message carries is discarded here.
class PostedEvent final : public QEvent {
public:
    explicit PostedEvent(const PostedMessage& message) : QEvent(PostedType()), m_message(message) {}
    ~PostedEvent() override
    {
        if (!m_delivered && m_message.discard)
            m_message.discard(m_message.msg.wParam, m_message.msg.lParam);
    }
    const MSG& Take()
    {
        m_delivered = true;
        return m_message.msg;
    }

private:
    PostedMessage m_message;
    bool m_delivered = false;
};

// Serves the sends queued for its thread when the registry wakes it.
class SendServer final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != ServeType())
            return QObject::event(event);
        ServePendingSends();
        return true;
    }
};

} // namespace

class QtWindow::Target final : public MessageTarget {
public:
    explicit Target(QtWindow* window) : m_window(window) {}

    bool Enqueue(PostedMessage message) override
    {
        QCoreApplication::postEvent(m_window, new PostedEvent(message));
        return true;
    }
    LRESULT Deliver(const MSG& msg) override
    {
        return m_window->m_handler ? m_window->m_handler(msg.message, msg.wParam, msg.lParam) : 0;
    }
    bool StartTimer(UINT_PTR id, UINT elapse) override
    {
        auto& timers = m_window->m_timers;
        if (auto it = timers.find(id); it != timers.end())
            m_window->killTimer(it->second);
        int qtId = m_window->startTimer(static_cast<int>(elapse));
        if (qtId == 0) {
            timers.erase(id);
            return false;
        }
        timers[id] = qtId;
        return true;
    }
    bool StopTimer(UINT_PTR id) override
    {
        auto& timers = m_window->m_timers;
        auto it = timers.find(id);
        if (it == timers.end())
            return false;
        m_window->killTimer(it->second);
        timers.erase(it);
        return true;
    }

private:
    QtWindow* m_window;
};

QtWindow::QtWindow(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_target(std::make_unique<Target>(this))
{
    m_hwnd = RegisterWindow(m_target.get());
}

QtWindow::~QtWindow()
{
    // Unregister before Qt drops the queued events, so no new post can arrive meanwhile.
    UnregisterWindow(m_hwnd);
    QCoreApplication::removePostedEvents(this, PostedType());
}

bool QtWindow::event(QEvent* event)
{
    if (event->type() != PostedType())
        return QObject::event(event);
    const MSG msg = static_cast<PostedEvent*>(event)->Take();
    try {
        if (m_handler)
            m_handler(msg.message, msg.wParam, msg.lParam);
    } catch (...) {
        // No exception may leave an event handler.
    }
    return true;
}

void QtWindow::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, qtId] : m_timers) {
        if (qtId == event->timerId()) {
            MSG msg{m_hwnd, WM_TIMER, id, 0};
            try {
                m_target->Deliver(msg);
            } catch (...) {
                // As for posted messages: no exception may leave an event handler.
            }
            return;
        }
    }
    QObject::timerEvent(event);
}

QtMessageLayer::QtMessageLayer() : m_server(std::make_unique<SendServer>())
{
    // The waker runs on the sending thread under the registry lock, so it only schedules. It is removed
    // (under that lock) before the server goes.
    QObject* server = m_server.get();
    SetThreadWaker([server] { QCoreApplication::postEvent(server, new QEvent(ServeType())); });
    // Questions from other threads are sent to this window, so they are answered on the user-interface
    // thread even while it waits in JoinServingSends.
    m_asking = std::make_unique<QtWindow>([](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER + 1) {
            *reinterpret_cast<std::vector<std::wstring>*>(lParam) =
                ShowFileDialog(*reinterpret_cast<const FileQuestion*>(wParam));
            return 1;
        }
        return ShowMessageBox(*reinterpret_cast<const Question*>(wParam));
    });
    HWND asking = m_asking->hwnd();
    QThread* uiThread = QThread::currentThread();
    m_previous = SetAsker([asking, uiThread](const Question& question) -> int {
        if (QThread::currentThread() == uiThread)
            return ShowMessageBox(question);
        return static_cast<int>(SendMessage(asking, WM_USER, reinterpret_cast<WPARAM>(&question), 0));
    });
    m_previousFileAsker = SetFileAsker([asking, uiThread](const FileQuestion& question) {
        if (QThread::currentThread() == uiThread)
            return ShowFileDialog(question);
        std::vector<std::wstring> files;
        // A send that fails (the layer going) leaves the answer empty: cancelled.
        SendMessage(asking, WM_USER + 1, reinterpret_cast<WPARAM>(&question),
                    reinterpret_cast<LPARAM>(&files));
        return files;
    });
    // The desktop's application for the file's type, as a double click in the file manager would.
    m_previousOpener = SetDocumentOpener([](const std::wstring& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(path)));
    });
}

QtMessageLayer::~QtMessageLayer()
{
    SetAsker(std::move(m_previous));
    SetFileAsker(std::move(m_previousFileAsker));
    SetDocumentOpener(std::move(m_previousOpener));
    m_asking.reset();
    SetThreadWaker({});
    m_server.reset();
}

std::vector<std::wstring> QtMessageLayer::ShowFileDialog(const FileQuestion& question)
{
    const bool save = question.kind == FileQuestionKind::SaveFile;
    QWidget* parent = QApplication::activeWindow();
    QFileDialog dialog(parent, QString::fromStdWString(question.caption),
                       QString::fromStdWString(question.start), QString::fromStdWString(question.filter));
    dialog.setObjectName(QString::fromStdWString(question.name));
    // The same dialog on every desktop, so that what a test or a demo sees is what a user sees.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    const bool folder = question.kind == FileQuestionKind::Folder;
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    if (save && !question.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!question.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdWString(question.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<std::wstring> files;
    for (const QString& f : dialog.selectedFiles())
        files.push_back(f.toStdWString());
    if ((save || folder) && files.size() > 1)
        files.resize(1);
    return files;
}

int QtMessageLayer::ShowMessageBox(const Question& question)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromStdWString(question.caption));
    box.setText(QString::fromStdWString(question.text));
    switch (question.type & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // The buttons speak the suite's language, as the rest of the box does (Qt's own texts are English
    // without a translation loaded).
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
        const char* text;
    };
    const Choice ok{QMessageBox::Ok, IDOK, "确定"}, cancel{QMessageBox::Cancel, IDCANCEL, "取消"},
        yes{QMessageBox::Yes, IDYES, "是"}, no{QMessageBox::No, IDNO, "否"};
    std::vector<Choice> choices;
    switch (question.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        choices = {ok, cancel};
        break;
    case MB_YESNOCANCEL:
        choices = {yes, no, cancel};
        break;
    case MB_YESNO:
        choices = {yes, no};
        break;
    default:
        choices = {ok};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    for (const auto& c : choices)
        if (QAbstractButton* button = box.button(c.button))
            button->setText(QString::fromUtf8(c.text));
    box.setDefaultButton(choices.front().button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& c : choices) {
        if (c.button == pressed)
            return c.answer;
    }
    // Closed without a button (Escape on a box without Cancel): the last choice, as the platform does
    // for boxes with a single button.
    return choices.size() == 1 ? choices.front().answer : IDCANCEL;
}

} // namespace compat::winmsg
