#pragma once

// The least an analyser poll has to do, as the yardstick for the device client in AnalyserPollBench: one
// thread per instrument that sends the update's queries in turn over its own blocking TCP socket, reads
// each reply into one reused buffer until its last byte is a line feed, decodes nothing and sleeps the
// poll interval between updates. No transport library, no turns on the link, no logging.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class PlainPoller {
public:
    // queries: the commands of one update without their ';'.
    PlainPoller(std::string address, std::uint16_t port, std::vector<std::string> queries, int periodMs);
    ~PlainPoller();
    PlainPoller(const PlainPoller&) = delete;
    PlainPoller& operator=(const PlainPoller&) = delete;

    // Connects (before the measured time); false when the simulator cannot be reached.
    bool Connect();
    // Polls on a thread of its own until Stop.
    void Start();
    // Ends the polling thread and closes the socket.
    void Stop();

    // Whole updates so far: every query of the update answered up to its line feed.
    long long Updates() const { return m_updates.load(); }
    // True once an exchange failed (the polling thread then ended).
    bool Failed() const { return m_failed.load(); }

private:
    void Loop();
    bool Exchange(const std::string& command);

    std::string m_address;
    std::uint16_t m_port;
    std::vector<std::string> m_commands; // each with its ';'
    int m_periodMs;
    int m_fd = -1;
    std::vector<char> m_reply;
    std::atomic<long long> m_updates{0};
    std::atomic<bool> m_failed{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace bench
