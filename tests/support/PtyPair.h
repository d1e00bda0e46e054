#pragma once

#include "base/bytes/Fd.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

// A pseudo-terminal pair for serial tests: the code under test opens the slave by path, the test plays
// the instrument on the master. Every wait is bounded.
class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        int master = -1, slave = -1;
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            m_master.reset(master);
            m_slave.reset(slave);
            m_path = name;
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& path() const { return m_path; }
    int master() const { return m_master.get(); }
    // The pair's own descriptor of the slave, held open for the pair's life.
    int slave() const { return m_slave.get(); }

    // The far end hangs up: reads on the slave fail from then on.
    void CloseMaster() { m_master.reset(); }

    bool Send(const std::string& bytes) const
    {
        return ::write(m_master.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // What the far end received up to and including `end`, or what came before `timeoutMs` ran out.
    std::string ReceiveUntil(char end, int timeoutMs = 2000) const
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.empty() || got.back() != end) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{m_master.get(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char c;
            if (::read(m_master.get(), &c, 1) != 1)
                break;
            got += c;
        }
        return got;
    }

private:
    bytes::Fd m_master;
    bytes::Fd m_slave;
    std::string m_path;
};
