// One 30 MB reply ending in a line feed, fetched from a loopback peer two ways:
// - through the intermediate connection library (loaded by name, as the SCPI layer loads it) and the TCP
//   transport it loads, read in terminator mode;
// - by a plain socket loop reading the same peer with recv calls of 4096 bytes until the line feed.
// The goal is the first within 1.1 times the second, and far inside the transport's 5000 ms reply limit.
// InterleavedRounds fetches the reply both ways in turn in each round, so both see the same load; its
// counters are the mean time of each way and their ratio.
#include "comm/IBaseComm.h"
#include "comm/IIntermedComm.h"
#include "comm/TransportParams.h"
#include "compat/module/Module.h"
#include "compat/net/Socket.h"
#include "tests/support/LoopbackPeer.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using support::LoopbackPeer;
using support::PeerConnection;

constexpr size_t kReplySize = 30u << 20;
const std::string kCommand = "WAVE:DATA?;";

const std::string& reply()
{
    static const std::string text = [] {
        std::string r(kReplySize, '0');
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i + 1 < r.size(); ++i)
            r[i] = digits[(i * 7) & 15];
        r.back() = '\n';
        return r;
    }();
    return text;
}

// Two peers: each serves one connection at a time, and the interleaved rounds keep both ways connected.
LoopbackPeer& peer(int which)
{
    auto serve = [](PeerConnection& c) {
        while (!c.ReadUntil(';', 60000).empty())
            if (!c.Send(reply()))
                return;
    };
    static LoopbackPeer plain(serve);
    static LoopbackPeer both(serve);
    return which == 0 ? plain : both;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(2);
}

// The reply through the intermediate connection (loaded by name) and the TCP transport.
class ThroughBoth {
public:
    ThroughBoth() : m_dst(kReplySize + 1)
    {
        std::string error;
        m_library = compat::LoadModule("Relaybridge.dll", {}, &error);
        auto create =
            compat::GetModuleFunction<CreateIntermedCommFn>(m_library, "CreateIntermedComm", &error);
        if (!create)
            fail("cannot load Relaybridge.dll: " + error);
        m_comm.reset(create());
        if (m_comm->Open(BASE_COMM::kTransportTcp, MakeTcpParamBlock("127.0.0.1", peer(1).port())) != 0)
            fail("cannot open the link to the peer");
    }
    ~ThroughBoth()
    {
        m_comm.reset();
        compat::FreeModule(m_library);
    }
    void fetch()
    {
        int n = static_cast<int>(kCommand.size());
        unsigned len = static_cast<unsigned>(m_dst.size());
        if (m_comm->Write(kCommand.data(), &n, 0) != 0 || m_comm->Read(m_dst.data(), &len, ";", 0) != 0 ||
            len != kReplySize)
            fail("the reply did not arrive whole");
        benchmark::DoNotOptimize(m_dst.data());
    }

private:
    compat::ModuleHandle m_library = nullptr;
    INTERMED_COMM::IntermedCommPtr m_comm;
    std::vector<char> m_dst;
};

// The reply by recv calls of 4096 bytes until the line feed.
class PlainLoop {
public:
    PlainLoop() : m_dst(kReplySize + 4096)
    {
        sockaddr_in address{};
        compat::net::MakeIpv4Address("127.0.0.1", peer(0).port(), address);
        m_socket = compat::net::ConnectTcp(address, 3000);
        if (!m_socket)
            fail("cannot connect to the peer");
    }
    void fetch()
    {
        if (::send(m_socket.get(), kCommand.data(), kCommand.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(kCommand.size()))
            fail("send failed");
        size_t total = 0;
        while (total == 0 || m_dst[total - 1] != '\n') {
            ssize_t n = ::recv(m_socket.get(), m_dst.data() + total, 4096, 0);
            if (n <= 0 || total + static_cast<size_t>(n) > kReplySize)
                fail("the reply did not arrive whole");
            total += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(m_dst.data());
    }

private:
    compat::net::Socket m_socket;
    std::vector<char> m_dst;
};

void ThroughRelaybridgeAndLinkway(benchmark::State& state)
{
    ThroughBoth both;
    for (auto _ : state)
        both.fetch();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kReplySize));
}

void PlainSocketLoop(benchmark::State& state)
{
    PlainLoop plain;
    for (auto _ : state)
        plain.fetch();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kReplySize));
}

// Each round: the plain loop, then the reply through both libraries.
void InterleavedRounds(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PlainLoop plain;
    ThroughBoth both;
    plain.fetch(); // first touch of both destination buffers, outside the rounds
    both.fetch();
    Clock::duration plainTime{}, bothTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plain.fetch();
        const auto t1 = Clock::now();
        both.fetch();
        const auto t2 = Clock::now();
        plainTime += t1 - t0;
        bothTime += t2 - t1;
    }
    const double rounds = static_cast<double>(state.iterations());
    const double plainMs = std::chrono::duration<double, std::milli>(plainTime).count() / rounds;
    const double bothMs = std::chrono::duration<double, std::milli>(bothTime).count() / rounds;
    state.counters["plain_ms"] = plainMs;
    state.counters["both_ms"] = bothMs;
    state.counters["both_over_plain"] = bothMs / plainMs;
}

BENCHMARK(PlainSocketLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThroughRelaybridgeAndLinkway)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InterleavedRounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
