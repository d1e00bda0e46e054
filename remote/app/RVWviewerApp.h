#pragma once

#include "remote/core/RVWOptions.h"

#include <mutex>
#include <string>
#include <vector>

namespace remote {

class FrameWindow;

// The viewer's application object: the default options and the list of live sessions. Closing the last
// session ends the program. Window thread only.
class RVWviewerApp {
public:
    static constexpr std::size_t kMaxConnections = 128;

    RVWviewerApp();
    const RVWOptions& Options() const { return m_options; }
    RVWOptions& Options() { return m_options; }

    // Opens a session window to the server and starts connecting; false when no session could be made.
    bool NewConnection(const std::string& host, int port, const std::string& user = {},
                       const std::string& password = {});
    bool RegisterConnection(FrameWindow* window);
    void DeregisterConnection(FrameWindow* window);
    std::size_t Connections() const { return m_clients.size(); }

private:
    RVWOptions m_options;
    std::vector<FrameWindow*> m_clients; // not owned: each window deletes itself when closed
};

} // namespace remote
