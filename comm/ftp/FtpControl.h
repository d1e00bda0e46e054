#pragma once

#include "compat/net/Socket.h"

#include <netinet/in.h>

#include <memory>
#include <string>

namespace ftp {

// Socket set-up of every control and data connection: receive time-out 3000 ms, send time-out 2000 ms,
// receive buffer ten times the system default.
void PrepareSocket(int fd);

// A TCP connection to address within 5 s, prepared as above; empty on failure.
compat::net::Socket OpenConnection(const sockaddr_in& address);

// One FTP control connection: commands out, replies in. Replies are taken line by line from a buffer that
// keeps what arrived after the reply in hand, so a reply that comes in the same piece as an earlier one
// (150 and 226 of a short transfer) is still there for the next read.
class FtpControl {
public:
    explicit FtpControl(compat::net::Socket socket) : m_socket(std::move(socket)) {}

    int fd() const { return m_socket.get(); }
    // Wakes every blocked read or write on the connection; the descriptor stays open until the owner lets
    // go of the object, so it cannot be reused under another thread's feet.
    void Shutdown();

    // "<command> <argument>\r\n" (the blank stays for an empty argument), or "<command>\r\n" when argument
    // is null. True when every byte went out within 2 s. Text holding CR or LF is refused, so no name can
    // smuggle a second command onto the connection, and so is a line of more than 640 characters.
    bool Send(const char* command, const char* argument);
    // The code of the next complete reply (the number of its last line), or 0 when none came in time
    // (firstWaitMs for the first bytes, then 3 s for each further piece). text receives the reply's lines.
    int ReadReply(std::string* text = nullptr, int firstWaitMs = 3000);
    // Send, then ReadReply; 0 when the send failed.
    int Command(const char* command, const char* argument, std::string* text = nullptr);

    // The address of the peer, for the data connections.
    bool PeerAddress(sockaddr_in& out) const;

private:
    bool takeLine(std::string& line);

    compat::net::Socket m_socket;
    std::string m_pending;
};

// The control connection to a host after the log-in (greeting 220, USER 331, PASS 230), up to three
// attempts 500 ms apart; null when all fail or when the host name does not resolve.
std::shared_ptr<FtpControl> LogIn(const std::string& host, int port, const std::string& user,
                                  const std::string& password);

} // namespace ftp
