// One 30 MB reply ending in a line feed, fetched from a loopback peer two ways:
// - through the intermediate connection library (loaded by name, as the SCPI layer loads it) and the TCP
//   transport it loads, read in terminator mode;
// - by a plain socket loop reading the same peer with recv calls of 4096 bytes until the line feed.
// The goal is the first within 1.25 times the second, and far inside the transport's 5000 ms reply limit.
#include "comm/IBaseComm.h"
#include "comm/IIntermedComm.h"
#include "comm/TransportParams.h"
#include "compat/module/Module.h"
#include "compat/net/Socket.h"
#include "tests/support/LoopbackPeer.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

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

LoopbackPeer& peer()
{
    static LoopbackPeer p([](PeerConnection& c) {
        while (!c.ReadUntil(';', 60000).empty())
            if (!c.Send(reply()))
                return;
    });
    return p;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(2);
}

void ThroughRelaybridgeAndLinkway(benchmark::State& state)
{
    std::string error;
    compat::ModuleHandle library = compat::LoadModule("Relaybridge.dll", {}, &error);
    auto create = compat::GetModuleFunction<CreateIntermedCommFn>(library, "CreateIntermedComm", &error);
    if (!create)
        fail("cannot load Relaybridge.dll: " + error);
    INTERMED_COMM::IntermedCommPtr comm(create());
    if (comm->Open(BASE_COMM::kTransportTcp, MakeTcpParamBlock("127.0.0.1", peer().port())) != 0)
        fail("cannot open the link to the peer");
    std::vector<char> dst(kReplySize + 1);
    for (auto _ : state) {
        int n = static_cast<int>(kCommand.size());
        unsigned len = static_cast<unsigned>(dst.size());
        if (comm->Write(kCommand.data(), &n, 0) != 0 || comm->Read(dst.data(), &len, ";", 0) != 0 ||
            len != kReplySize)
            fail("the reply did not arrive whole");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kReplySize));
    comm.reset();
    compat::FreeModule(library);
}

void PlainSocketLoop(benchmark::State& state)
{
    sockaddr_in address{};
    compat::net::MakeIpv4Address("127.0.0.1", peer().port(), address);
    compat::net::Socket s = compat::net::ConnectTcp(address, 3000);
    if (!s)
        fail("cannot connect to the peer");
    std::vector<char> dst(kReplySize + 4096);
    for (auto _ : state) {
        if (::send(s.get(), kCommand.data(), kCommand.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(kCommand.size()))
            fail("send failed");
        size_t total = 0;
        while (total == 0 || dst[total - 1] != '\n') {
            ssize_t n = ::recv(s.get(), dst.data() + total, 4096, 0);
            if (n <= 0 || total + static_cast<size_t>(n) > kReplySize)
                fail("the reply did not arrive whole");
            total += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kReplySize));
}

BENCHMARK(PlainSocketLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThroughRelaybridgeAndLinkway)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
