#pragma once

#include "app/scpi/QWSCPIComm.h"
#include "tests/support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SCPI_COMM::test {

// A scripted analyser on loopback TCP for the command tests: it records every command it receives (the
// text before the ';') and answers a command with the reply scripted for it. The replies are kept until
// replaced; "*IDN?" is answered from the start, so that Connect succeeds.
class CommandPeer {
public:
    CommandPeer();

    void answer(const std::string& command, const std::string& reply);
    // The commands received since the last clear; waits (bounded) until at least `count` have come.
    std::vector<std::string> commands(size_t count = 0);
    void clear();

    // A connection object connected to this peer, the connect exchange already cleared away.
    std::unique_ptr<QWSCPIComm> connect(int channelCount = 4);

private:
    std::mutex m_lock;
    std::map<std::string, std::string> m_replies;
    std::vector<std::string> m_received;
    support::LoopbackPeer m_peer;
};

// A test suite whose tests share one scripted peer and one 4-element connection to it, connected once per
// suite; each test starts with an empty record of commands.
class PeerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_peer = new CommandPeer;
        s_comm = s_peer->connect(4).release();
    }
    static void TearDownTestSuite()
    {
        delete s_comm;
        delete s_peer;
        s_comm = nullptr;
        s_peer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_comm, nullptr);
        s_peer->clear();
    }

    static inline CommandPeer* s_peer = nullptr;
    static inline QWSCPIComm* s_comm = nullptr;
};

} // namespace SCPI_COMM::test
