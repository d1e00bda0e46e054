/*
 * Chooses the probe and reply text for a model and serves them over UDP. create does the steps
 * that can fail (address, socket, bind, pipe) before a Responder exists; run then waits in poll on
 * the socket and on the read end of the pipe. requestStop, called from another thread, sets a flag
 * and writes to the pipe to wake that wait, so the object has to outlive the thread that is in
 * run.
 */
#include "sim/discovery/Responder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim::discovery {

namespace {

struct ModelCode {
    const char* model;
    char code;
};
// The analysers' model codes as their discovery reply carries them.
constexpr ModelCode kAnalyserCodes[] = {{"QW760", 1}, {"QW760mini", 2}, {"QW720", 3}, {"QW720mini", 4},
                                        {"QW730", 5}, {"QW770", 6},     {"QW750", 7}, {"QW780", 8}};
constexpr const char* kPowerMeters[] = {"QW41", "QW41H", "QW43", "QW45", "QW46", "QW46H"};

bool IsPowerMeter(const std::string& model)
{
    for (const char* name : kPowerMeters)
        if (model == name)
            return true;
    return false;
}

std::string Errno(const std::string& what)
{
    // Reads errno as it stands, so it belongs directly behind the call that failed.
    return what + ": " + std::strerror(errno);
}

} // namespace

bool AnswerForModel(const std::string& model, const std::string& address, Answer& out)
{
    if (IsPowerMeter(model)) {
        out = {"who is tarvel qw40?", model};
        return true;
    }
    for (const ModelCode& entry : kAnalyserCodes) {
        if (model == entry.model) {
            // The code goes out as a raw byte in front of the address text: for a QW730 that is
            // the byte of value 5, not the digit '5'.
            out = {"Get Your IP", std::string(1, entry.code) + address};
            return true;
        }
    }
    return false;
}

std::uint16_t DefaultDiscoveryPort(const std::string& model)
{
    // Any name that is not a power meter's gets the analysers' port, even one AnswerForModel
    // refuses.
    return IsPowerMeter(model) ? 2100 : 4567;
}

std::unique_ptr<Responder> Responder::create(const std::string& address, std::uint16_t port, Answer answer,
                                             std::string& error)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return nullptr;
    }
    // Non-blocking, because poll can report a datagram that is gone by the time it is read; a
    // blocking recvfrom would then hang and miss the stop.
    bytes::Fd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) {
        error = Errno("udp socket");
        return nullptr;
    }
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = Errno("bind udp " + address + ":" + std::to_string(port));
        return nullptr;
    }
    // Reads the bound address back, so that port() gives the port the system chose when 0 was
    // asked for.
    socklen_t len = sizeof addr;
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        error = Errno("getsockname");
        return nullptr;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = Errno("pipe");
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<Responder>(new Responder(std::move(socket), bytes::Fd(pipeFds[0]),
                                                    bytes::Fd(pipeFds[1]), ntohs(addr.sin_port),
                                                    std::move(answer)));
}

Responder::Responder(bytes::Fd socket, bytes::Fd stopRead, bytes::Fd stopWrite, std::uint16_t port,
                     Answer answer)
    : m_socket(std::move(socket)), m_stopRead(std::move(stopRead)), m_stopWrite(std::move(stopWrite)),
      m_port(port), m_answer(std::move(answer))
{
}

Responder::~Responder() = default;

void Responder::run()
{
    char buffer[512];
    while (!m_stop.load()) {
        pollfd fds[2] = {{m_socket.get(), POLLIN, 0}, {m_stopRead.get(), POLLIN, 0}};
        // No timeout: a datagram, the stop byte or a signal ends the wait.
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The pipe is looked at before the socket, so a stop wins over probes still queued. Any
        // event counts, an error or hang-up included.
        if (fds[1].revents != 0)
            return;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(m_socket.get(), buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (got < 0)
            continue; // EAGAIN, or an error report of an earlier send: wait for the next probe
        // The whole datagram has to match: a trailing newline already makes the lengths differ.
        if (static_cast<std::size_t>(got) != m_answer.probe.size() ||
            std::memcmp(buffer, m_answer.probe.data(), m_answer.probe.size()) != 0)
            continue; // another family's probe or noise: the instrument stays quiet
        ::sendto(m_socket.get(), m_answer.reply.data(), m_answer.reply.size(), 0,
                 reinterpret_cast<const sockaddr*>(&from), fromLen);
    }
}

void Responder::requestStop()
{
    // The flag is set before the byte is written, so a loop busy with a probe sees the flag and
    // one waiting in poll is woken by the pipe. The write's result can be ignored: the
    // non-blocking pipe refuses a byte when it is full, and then it is readable anyway. The byte
    // is not read back, so a later run() would return at once.
    m_stop.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite.get(), &byte, 1);
}

} // namespace sim::discovery
