/*
 * Starts and counts the viewer's sessions. Each way in collects a server, builds a FrameWindow on
 * the heap with a set of options, and hands it to Start or StartPanel, which register it in
 * m_clients and run it. Until then a failing path deletes the window by hand; afterwards closing
 * the window deletes it. The options loaded at construction are the base for new sessions, and a
 * connection file is read over a copy of them. Deregistering the last window stops the event loop
 * with that session's exit code.
 */
#include "remote/app/RVWviewerApp.h"
#include "remote/app/MessageBoxes.h"

#include "remote/app/FrameWindow.h"
#include "remote/app/SessionDialog.h"
#include "remote/core/panel/Discovery.h"
#include "remote/app/panel/LogonDialog.h"
#include "remote/core/BellSound.h"
#include "remote/core/ConnectionFile.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/ParseDisplay.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>

namespace remote {

RVWviewerApp::RVWviewerApp()
{
    m_options.Load(RVWOptions::GetDefaultOptionsFile());
    RegisterBellSound();
    // The program ends when its last session is deregistered, with that session's code; Qt's own quit on
    // the last closed window would end it first, always with 0.
    QApplication::setQuitOnLastWindowClosed(false);
}

bool RVWviewerApp::NewConnection(const std::string& host, int port, const std::string& user,
                                 const std::string& password)
{
    auto* window = new FrameWindow(*this, m_options, host, port);
    window->Connection().SetLogon(user, password);
    return Start(window, false);
}

bool RVWviewerApp::NewConnectionFromDialog()
{
    // A session without a server yet: the dialog gives it one (typed, or from a connection file).
    auto* window = new FrameWindow(*this, m_options, std::string(), -1);
    bool saveAsDefault = false;
    {
        // The dialog edits the window's own connection, so after an accept the server and options
        // are already in place. Only the save-as-default wish has to be carried out of the block.
        SessionDialog dialog(nullptr, window->Connection());
        if (dialog.exec() != QDialog::Accepted) {
            delete window;
            return false;
        }
        saveAsDefault = dialog.SaveAsDefault();
    }
    return Start(window, saveAsDefault);
}

bool RVWviewerApp::Start(FrameWindow* window, bool saveAsDefault)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Registration comes first, so a session refused by a full list neither overwrites the default
    // file nor runs.
    if (!RegisterConnection(window)) {
        delete window;
        return false;
    }
    if (saveAsDefault) {
        // The default file never holds the password.
        ClientConnection& c = window->Connection();
        Log(2, "Saving connection info\n");
        const std::string path = RVWOptions::GetDefaultOptionsFile();
        Log(1, "Saving to %s\n", path.c_str());
        ConnectionFileData data;
        data.host = c.Host();
        data.port = c.Port();
        data.proxyHost = c.ProxyHost();
        data.proxyPort = c.ProxyPort();
        if (WriteConnectionFile(path, data, false, c.Options()))
            RVWOptions::RegisterFileAssociation();
    }
    window->Run();
    return true;
}

bool RVWviewerApp::NewPanelConnection(const std::string& host, int port, const std::string& user,
                                      const std::string& password, int instrumentType)
{
    auto* window = new FrameWindow(*this, m_options, host, port);
    window->Connection().SetLogon(user, password);
    // The pass works on the connection itself, so its options are settled before the panel is
    // attached and the window runs. Its result needs no check: with m_pass set, accept has no
    // early return that applies.
    SessionDialog::RunPass(window->Connection());
    return StartPanel(window, instrumentType);
}

bool RVWviewerApp::StartPanel(FrameWindow* window, int instrumentType)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Two outcomes differ here: a false result is logged and the session goes on without a panel,
    // while a QuietException ends the attempt. The window is not yet in m_clients at that point,
    // so there is nothing to deregister.
    try {
        if (!window->AttachPanel(instrumentType))
            Log(0, "Session to %s goes on without a panel\n", window->Connection().Host().c_str());
    } catch (const QuietException& e) {
        Log(0, "Panel refused: %s\n", e.what());
        delete window;
        return false;
    }
    if (!RegisterConnection(window)) {
        delete window;
        return false;
    }
    window->Run();
    return true;
}

int RVWviewerApp::ConnectDefaultServer()
{
    ConnectionFileData data;
    // A copy takes the file's options, so m_options keeps the defaults for later sessions.
    RVWOptions options = m_options;
    if (ReadConnectionFile(RVWOptions::GetDefaultOptionsFile(), data, &options) != 0)
        return -1;
    auto* window = new FrameWindow(*this, options, data.host, data.port);
    window->Connection().SetProxy(data.proxyHost, data.proxyPort, data.useProxy);
    {
        // The saved server is shown for confirmation; the dialog may change it before the session starts.
        SessionDialog dialog(nullptr, window->Connection());
        if (dialog.exec() != QDialog::Accepted) {
            delete window;
            return 2;
        }
    }
    // No logon named the instrument's type: the panel is the default type's.
    return StartPanel(window, 1) ? 0 : 1;
}

int RVWviewerApp::LogOnWithDialog(const std::string& commandLine)
{
    std::string host, user, password;
    int port = 0, type = 1;
    try {
        panel::CLogonDialog dialog(commandLine, panel::DiscoveryTargets(RVWOptions::GetDefaultOptionsFile()));
        // 1 is the dialog's accepted result. An address that fails the checks below ends the logon
        // with 1; the window is not opened again.
        if (dialog.DoModal() != 1)
            return 2;
        // The address reads like the command line's: "host", "host:display" or "host::port".
        if (!ParseDisplay(dialog.Address(), host, port) || host.empty() || port <= 0 || port > 65535) {
            ShowBox(nullptr, QMessageBox::Warning, "Farglass",
                    QString("\"%1\" is not an instrument address.")
                        .arg(QString::fromStdString(dialog.Address())));
            return 1;
        }
        user = dialog.UserName();
        password = dialog.Password();
        type = dialog.Type();
    } catch (const QuietException& e) {
        Log(0, "Logon window refused: %s\n", e.what());
        return 1;
    }
    return NewPanelConnection(host, port, user, password, type) ? 0 : 1;
}

bool RVWviewerApp::OpenConnectionFile(const std::string& path)
{
    ConnectionFileData data;
    RVWOptions options = m_options;
    if (ReadConnectionFile(path, data, &options) != 0) {
        Log(0, "Connection file %s names no server\n", path.c_str());
        ShowBox(nullptr, QMessageBox::Warning, "Farglass",
                QString("The connection file \"%1\" names no server.").arg(QString::fromStdString(path)));
        return false;
    }
    auto* window = new FrameWindow(*this, options, data.host, data.port);
    // Password and repeater are set before Start, because Start runs the session.
    window->Connection().SetStoredPassword(data.password);
    window->Connection().SetProxy(data.proxyHost, data.proxyPort, data.useProxy);
    return Start(window, false);
}

bool RVWviewerApp::RegisterConnection(FrameWindow* window)
{
    // With 128 sessions in the list the next one is refused, and the exit call stops the event
    // loop for the sessions already open too. exit returns to its caller, so false still has to be
    // passed up for the window to be deleted.
    if (m_clients.size() >= kMaxConnections) {
        Log(-1, "Client list overflow!\n");
        ShowBox(nullptr, QMessageBox::Critical, "RVW error", "Client list overflow!");
        QApplication::exit(1);
        return false;
    }
    m_clients.push_back(window);
    window->m_registered = true;
    Log(4, "Registered connection with app\n");
    return true;
}

// A window not in the list stops the event loop with 1. Otherwise exitCode counts only when the
// list becomes empty: sessions closing with 1, 0 and 0 end the program with 0.
void RVWviewerApp::DeregisterConnection(FrameWindow* window, int exitCode)
{
    const auto it = std::find(m_clients.begin(), m_clients.end(), window);
    if (it == m_clients.end()) {
        Log(-1, "Client not found for deregistering!\n");
        QApplication::exit(1);
        return;
    }
    m_clients.erase(it);
    Log(4, "Deregistered connection from app\n");
    if (m_clients.empty())
        QApplication::exit(exitCode);
}

} // namespace remote
