#include "compat/mailslot/Mailslot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace compat::mailslot {

namespace {

// The user's runtime folder. Without XDG_RUNTIME_DIR a folder of our own under /tmp stands in, used only
// when it is a real folder of this user that nobody else may enter, so that no other user can plant or
// read a slot there.
std::string RuntimeFolder()
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        return xdg;
    std::string folder = "/tmp/orvix-runtime-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bytes::Fd DatagramSocket()
{
    return bytes::Fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

// True when a live reader answers on path (a connect to a socket nobody holds is refused).
bool SlotIsHeld(const sockaddr_un& address)
{
    bytes::Fd probe = DatagramSocket();
    if (!probe)
        return true; // cannot tell: never take a slot over on a guess
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

std::string SlotPath(const std::string& name)
{
    std::string bare = name;
    if (auto cut = bare.find_last_of("\\/"); cut != std::string::npos)
        bare = bare.substr(cut + 1);
    if (bare.empty())
        return {};
    for (char& c : bare) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '.';
        if (!plain)
            c = '_';
    }
    if (bare == "." || bare == "..")
        return {};
    std::string folder = RuntimeFolder();
    if (folder.empty())
        return {};
    return folder + "/mailslot-" + bare;
}

MailslotReader::MailslotReader(const std::string& name) : m_path(SlotPath(name))
{
    sockaddr_un address;
    if (!MakeAddress(m_path, address))
        return;
    bytes::Fd fd = DatagramSocket();
    if (!fd)
        return;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EADDRINUSE || SlotIsHeld(address))
            return;
        ::unlink(m_path.c_str()); // left by a reader that died
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return;
    }
    ::chmod(m_path.c_str(), 0600);
    int on = 1;
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        ::unlink(m_path.c_str());
        return;
    }
    m_fd = std::move(fd);
}

MailslotReader::~MailslotReader()
{
    if (m_fd)
        ::unlink(m_path.c_str());
}

bool MailslotReader::Read(std::string& message, std::chrono::milliseconds timeout)
{
    if (!m_fd)
        return false;
    pollfd wait{m_fd.get(), POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    if (ready <= 0)
        return false;

    char buffer[kMaxMessage];
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = ::recvmsg(m_fd.get(), &header, MSG_DONTWAIT);
    if (got < 0)
        return false;

    bool sameUser = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred who;
            std::memcpy(&who, CMSG_DATA(c), sizeof who);
            sameUser = who.uid == ::getuid();
        }
    }
    if (!sameUser)
        return false;
    message.assign(buffer, static_cast<std::size_t>(got));
    return true;
}

bool WriteMailslot(const std::string& name, const std::string& message)
{
    sockaddr_un address;
    if (!MakeAddress(SlotPath(name), address))
        return false;
    bytes::Fd fd = DatagramSocket();
    if (!fd)
        return false;
    // Never wait for the reader: a slot whose queue is full refuses the message, as a full mailslot does.
    ssize_t sent = ::sendto(fd.get(), message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                            reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent == static_cast<ssize_t>(message.size());
}

} // namespace compat::mailslot
