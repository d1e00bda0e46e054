/*
 * Joins a session's file-transfer and chat engines to their windows. Messages come in on the
 * update thread, are queued to the window thread and go by type to one of the engines; the engines
 * answer through the observer methods, which forward to the dialog if one has been created.
 * Opening, closing or minimising the file window also sets the pause of the screen updates, and
 * m_filesPaused remembers the last state so that the end of a pause can be noticed. The connection
 * must outlive this object, since the destructor still calls it.
 */
#include "remote/app/ExtensionWindows.h"

#include "compat/winmsg/WinMsg.h"
#include "remote/app/ChatDialog.h"
#include "remote/app/FileTransferDialog.h"
#include "remote/core/ClientConnection.h"
#include "remote/texts/MessageTexts.h"

#include <QWidget>

#include <unistd.h>

namespace remote {

namespace {

std::string ComputerName()
{
    // The buffer is zeroed and one byte is withheld from the call, so the name ends in a zero even
    // if it was cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

} // namespace

ExtensionWindows::ExtensionWindows(ClientConnection& connection, std::function<bool()> fullScreen)
    : m_conn(connection), m_fullScreen(std::move(fullScreen)), m_ft(connection, *this),
      m_chat(connection, *this, ComputerName())
{
    // A single shot runs one PumpStep; another needs a new SchedulePump call, so the engine sets
    // the pace.
    m_pump.setSingleShot(true);
    connect(&m_pump, &QTimer::timeout, this, [this] { m_ft.PumpStep(); });
    // Registered last, when both engines already exist to take messages.
    m_conn.SetExtensionSink(this);
}

ExtensionWindows::~ExtensionWindows()
{
    // The destructor body runs before the members go, so the sink is detached while the engines
    // still exist.
    m_conn.SetExtensionSink(nullptr);
}

void ExtensionWindows::ExtensionMessageArrived(ExtensionMessage message)
{
    // Queued to the window thread with this object as context: the copies arrive in order, and none after
    // the object has gone.
    QMetaObject::invokeMethod(
        this, [this, m = std::move(message)] { Dispatch(m); }, Qt::QueuedConnection);
}

void ExtensionWindows::ExtensionSessionEnded()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This goes through the same queue as the messages, so those that arrived before the
            // end are handled first.
            m_pump.stop();
            m_ft.SessionEnded();
            m_chat.SessionEnded();
        },
        Qt::QueuedConnection);
}

void ExtensionWindows::Dispatch(const ExtensionMessage& m)
{
    // Dispatch runs from the Qt event loop, which exceptions must not pass through.
    try {
        if (m.type == 7)
            m_ft.Handle(m);
        else
            m_chat.Handle(m);
    } catch (const std::exception& e) {
        // A failed write means a broken connection, which the update thread reports.
        (void)e;
    }
}

void ExtensionWindows::OpenFileTransfer()
{
    // Servers outside the viewer's family (x11vnc's file transfer) speak message 7 without
    // announcing the family's extensions: a running session is enough; one that does not answer shows no
    // drives.
    if (!m_conn.Running())
        return;
    if (m_files && m_files->isVisible()) {
        BringBack(*m_files);
        return;
    }
    // A dialog that was closed earlier is still held here; the assignment destroys it once the new
    // one is built.
    m_files = std::make_unique<FileTransferDialog>(*this, m_ft, m_conn.DesktopName());
    // The flag is set before show(), because changing window flags hides a window that is already
    // visible.
    if (InFullScreen())
        m_files->setWindowFlag(Qt::WindowStaysOnTopHint);
    m_files->show();
    m_files->raise();
    FileWindowShown(true, true);
    // The access request goes out a second after the window opens.
    QTimer::singleShot(1000, m_files.get(), [this] {
        // The timer's context is the dialog, so no request goes out if the dialog is destroyed
        // within the second.
        try {
            m_ft.RequestAccess();
        } catch (const std::exception&) {
        }
    });
}

void ExtensionWindows::BringBack(QWidget& window)
{
    // Opened before full screen began, the window would stay under the full-screen view.
    if (InFullScreen() && !window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
    // setWindowFlag hides the window, so it has to be shown again; showNormal also undoes a
    // minimised state.
    window.showNormal();
    window.raise();
}

void ExtensionWindows::FileWindowShown(bool open, bool shown)
{
    // Minimised (open, not shown) means no pause, except with protocol version 1, where the pause
    // lasts until the window closes.
    const bool pause = open && (shown || m_ft.ProtocolVersion() == 1);
    m_conn.SetUpdatePause(ClientConnection::kPauseForFiles, pause);
    m_ft.SetWindowShown(shown);
    // The request goes out on the change from paused to not paused, so repeated calls with the
    // same state send nothing more.
    if (m_filesPaused && !pause)
        m_conn.OnUpdateRequestMessage(-1);
    m_filesPaused = pause;
}

void ExtensionWindows::OpenChat()
{
    if (!m_conn.Running())
        return;
    if (m_chatWindow && m_chatWindow->isVisible()) {
        BringBack(*m_chatWindow);
        return;
    }
    if (m_files && m_files->isVisible()) {
        compat::winmsg::MessageBox(nullptr, QString::fromUtf8(text::Message(50232)).toStdWString(),
                                   L"Farglass", compat::winmsg::MB_OK | compat::winmsg::MB_ICONINFORMATION);
        return;
    }
    // The engine is told first; if that throws, no window is created.
    try {
        m_chat.Opened();
    } catch (const std::exception&) {
        return;
    }
    m_chatWindow = std::make_unique<ChatDialog>(*this, m_chat, InFullScreen());
    m_chatWindow->show();
    m_chatWindow->raise();
}

// --- the engine's reports ---

void ExtensionWindows::History(const std::string& line)
{
    // The dialog exists from the first opening on and is kept after closing, so a report before
    // that is dropped and one after a close still reaches the hidden dialog.
    if (m_files)
        m_files->AddHistory(line);
}
void ExtensionWindows::Progress(uint64_t done, uint64_t total)
{
    if (m_files)
        m_files->ShowProgress(done, total);
}
void ExtensionWindows::FileCounter(int index, int total)
{
    if (m_files)
        m_files->ShowCounter(index, total);
}
void ExtensionWindows::AccessAnswered(bool granted)
{
    if (m_files)
        m_files->AccessAnswered(granted);
}
void ExtensionWindows::VersionChanged(int version)
{
    if (m_files)
        m_files->VersionChanged(version);
}
void ExtensionWindows::RemoteDrives(const std::vector<std::pair<std::string, std::string>>& items)
{
    if (m_files)
        m_files->SetRemoteDrives(items);
}
void ExtensionWindows::RemoteListStarted(const std::string& path)
{
    if (m_files)
        m_files->RemoteListStarted(path);
}
void ExtensionWindows::RemoteEntry(const filetransfer::ListEntry& entry)
{
    if (m_files)
        m_files->AddRemoteEntry(entry);
}
void ExtensionWindows::RemoteListEnded(int)
{
    if (m_files)
        m_files->RemoteListEnded();
}
void ExtensionWindows::RemoteStatus(const std::string& text)
{
    if (m_files)
        m_files->SetRemoteStatus(text);
}
void ExtensionWindows::ReloadRemote()
{
    if (m_files)
        m_files->ReloadRemote();
}
void ExtensionWindows::ReloadLocal()
{
    if (m_files)
        m_files->ReloadLocal();
}
void ExtensionWindows::TransferEnded(bool)
{
    if (m_files)
        m_files->TransferEnded();
}
void ExtensionWindows::SchedulePump(int ms)
{
    // A negative time cancels the pending step; starting a running timer replaces its remaining
    // time.
    if (ms < 0)
        m_pump.stop();
    else
        m_pump.start(ms);
}
void ExtensionWindows::StopButtonShown(bool shown)
{
    if (m_files)
        m_files->ShowStop(shown);
}

// --- chat ---

void ExtensionWindows::OpenRequested()
{
    // A chat asked for by the other side takes the same path as the menu command, including the
    // refusal while the file window is open.
    OpenChat();
}
void ExtensionWindows::CloseRequested()
{
    if (m_chatWindow)
        m_chatWindow->CloseQuietly();
}
void ExtensionWindows::Finished() {}
void ExtensionWindows::Show(const std::string& name, const std::string& text, bool remote)
{
    if (m_chatWindow)
        m_chatWindow->ShowText(name, text, remote);
}

} // namespace remote
