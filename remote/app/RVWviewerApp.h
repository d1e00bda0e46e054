#pragma once

#include "remote/core/RVWOptions.h"

#include <mutex>
#include <string>
#include <vector>

namespace remote {

class FrameWindow;

// The viewer's application object: the default options and the list of live sessions. Closing the last
// session ends the program (the object turns off Qt's quit on the last closed window). Window thread only.
class RVWviewerApp {
public:
    static constexpr std::size_t kMaxConnections = 128;

    RVWviewerApp();
    const RVWOptions& Options() const { return m_options; }
    RVWOptions& Options() { return m_options; }

    // Opens a session window to the server and starts connecting; false when no session could be made.
    bool NewConnection(const std::string& host, int port, const std::string& user = {},
                       const std::string& password = {});
    // Asks for the server in the session dialog (a connection file may be loaded there) and opens the
    // session; false when the dialog was cancelled or no session could be made.
    bool NewConnectionFromDialog();
    // Opens a session window as the connection file says (server, repeater, stored password and options
    // over the defaults) and starts connecting; a file that names no port is refused with a warning box.
    bool OpenConnectionFile(const std::string& path);
    // A session of the instrument logon: its frame is the instrument's front panel for the type. The
    // session dialog first runs unseen over it (the session pass: quick option, monitor, the plug-in the
    // options name).
    bool NewPanelConnection(const std::string& host, int port, const std::string& user,
                            const std::string& password, int instrumentType);
    // The instrument logon without a server: the logon window (commandLine: the program's arguments
    // joined by blanks, for its "QW_IP:" and "QW_TYPE:" tokens). 0 when a session was started, 2 when the
    // window was closed (the program ends), 1 when no session could be made.
    int LogOnWithDialog(const std::string& commandLine);
    // The logon's first step: a server the default options file names (saved there as the default) is
    // offered in the session dialog instead of the logon, and its session gets the panel of the default
    // type. -1 when the file names no server (the logon goes on), 0 when a session was started, 2 when
    // the dialog was cancelled (the program ends), 1 when no session could be made.
    int ConnectDefaultServer();
    bool RegisterConnection(FrameWindow* window);
    // Removes a closed session; when it was the last one the program ends with exitCode, the session's
    // own: 0, or 1 for a session that could not connect.
    void DeregisterConnection(FrameWindow* window, int exitCode = 0);
    std::size_t Connections() const { return m_clients.size(); }

private:
    // Registers and runs a prepared session window; the connection is first saved as the default file
    // when the session dialog asked for it.
    bool Start(FrameWindow* window, bool saveAsDefault);
    // Makes a prepared session window the front panel for the type, registers and runs it.
    bool StartPanel(FrameWindow* window, int instrumentType);

    RVWOptions m_options;
    std::vector<FrameWindow*> m_clients; // not owned: each window deletes itself when closed
};

} // namespace remote
