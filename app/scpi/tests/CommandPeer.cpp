/*
 * Plays the instrument's end of the link for the command tests. A handler run by the loopback peer
 * reads up to each ';', records the text and sends the scripted reply if there is one. The tests
 * script replies and read the record at the same time, so both are touched under one lock. connect
 * opens a client to this peer and empties the record afterwards.
 */
#include "app/scpi/tests/CommandPeer.h"

#include "comm/TransportParams.h"

#include <chrono>
#include <thread>

namespace SCPI_COMM::test {

using support::PeerConnection;

// The peer is the last member, so the lock, replies and record exist before the handler can run
// and are destroyed after it.
CommandPeer::CommandPeer()
    : m_replies{{"*IDN?", "TARVEL,QW760,SCRIPTED,1.00"}}, m_peer([this](PeerConnection& link) {
          for (;;) {
              std::string command = link.ReadUntil(';', 20000);
              if (command.empty())
                  return; // closed, or the test is over
              command.pop_back();
              std::string reply;
              bool answered = false;
              {
                  // The reply is copied under the lock and sent after its release, so a slow send
                  // cannot hold up answer or commands.
                  std::scoped_lock guard(m_lock);
                  m_received.push_back(command);
                  auto it = m_replies.find(command);
                  if (it != m_replies.end()) {
                      reply = it->second;
                      answered = true;
                  }
              }
              if (answered && !link.Send(reply + "\n"))
                  return;
          }
      })
{
}

void CommandPeer::answer(const std::string& command, const std::string& reply)
{
    std::scoped_lock guard(m_lock);
    m_replies[command] = reply;
}

// Polls 400 times 5 ms, about two seconds, then returns whatever has come, so the caller's
// comparison fails instead of hanging.
std::vector<std::string> CommandPeer::commands(size_t count)
{
    // A set command returns before the peer has read it: wait for it, bounded.
    for (int i = 0; i < 400; ++i) {
        {
            std::scoped_lock guard(m_lock);
            if (m_received.size() >= count)
                return m_received;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::scoped_lock guard(m_lock);
    return m_received;
}

void CommandPeer::clear()
{
    std::scoped_lock guard(m_lock);
    m_received.clear();
}

std::unique_ptr<QWSCPIComm> CommandPeer::connect(int channelCount)
{
    auto comm = std::make_unique<QWSCPIComm>(L"127.0.0.1", channelCount);
    if (comm->Connect(MakeTcpParamBlock("127.0.0.1", m_peer.port()), 0) != 0)
        return nullptr;
    // Both must be recorded before the clear, or a late one would turn up in the first test.
    commands(2); // "*CLS", "*IDN?"
    clear();
    return comm;
}

} // namespace SCPI_COMM::test
