#pragma once

#include "base/bytes/Fd.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sim::discovery {

// What an instrument answers to the LAN search: the probe text it listens for and the datagram it sends
// back to the prober. The sender address of the reply is the instrument's own (the socket is bound to it);
// the contents never carry it.
struct Answer {
    std::string probe;
    std::string reply;
};

// The probe and reply of a model: the analysers answer "Get Your IP" with one byte, their model code,
// followed by their address as text (as the instruments send it; the suite's LAN search reads only the
// code); the power meters answer "who is tarvel qw40?" with their model name. False for a model without
// a code.
bool AnswerForModel(const std::string& model, const std::string& address, Answer& out);
// The UDP port the model's family listens on: 4567 for the analysers, 2100 for the power meters.
std::uint16_t DefaultDiscoveryPort(const std::string& model);

// A UDP socket bound to (address, port) that answers every datagram equal to the probe with the reply,
// sent to the datagram's sender. Runs on a thread of its own until requestStop.
class Responder {
public:
    // Binds; nullptr with a message in error when that fails.
    static std::unique_ptr<Responder> create(const std::string& address, std::uint16_t port, Answer answer,
                                             std::string& error);
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    std::uint16_t port() const { return m_port; }
    // Answers probes until requestStop. Call on one thread only.
    void run();
    // Ends run() soon; safe from any thread.
    void requestStop();

private:
    Responder(bytes::Fd socket, bytes::Fd stopRead, bytes::Fd stopWrite, std::uint16_t port, Answer answer);

    bytes::Fd m_socket;
    bytes::Fd m_stopRead;
    bytes::Fd m_stopWrite;
    std::uint16_t m_port;
    Answer m_answer;
    std::atomic<bool> m_stop{false};
};

} // namespace sim::discovery
