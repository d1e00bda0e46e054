// The largest update an analyser sends: 7 elements in FFT mode, whose extended block is about 14.4 MB
// (28.8 MB of hex text).
// - FetchAndDecodeLargestUpdate: the three block queries of one update against the simulator program,
//   through Relaybridge and Linkway, decoded into the block objects (what the acquisition thread does).
// - HexDecode: the extended block's hex text decoded into bytes; bytes/s counts hex characters read.
// - Memcpy: the same number of bytes copied, as the yardstick for HexDecode.
// - DecodeIntoRecord: hex decode, the layout and count checks and the copy into the record, no network.
// The goal is at least 1 GB/s of hex text for HexDecode (release build).
#include "app/scpi/HexBlock.h"
#include "app/scpi/QW760SCPIComm.h"
#include "comm/TransportParams.h"
#include "sim/HexBlock.h"
#include "sim/analyser/Blocks.h"
#include "tests/support/SimProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kElements = 7;
constexpr uint32_t kGroups = 3;
constexpr uint32_t kMode = 129; // FFT at 200 ms

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

const std::string& exHexText()
{
    static const std::string text = [] {
        sim::analyser::BlockSettings settings;
        settings.elements = kElements;
        settings.groups = kGroups;
        settings.extraTrace = true;
        settings.samples = 4096;
        return sim::EncodeHexBlock(sim::analyser::BlockEncoder(settings).extended(kMode));
    }();
    return text;
}

void FetchAndDecodeLargestUpdate(benchmark::State& state)
{
    support::SimProcess sim({"--elements", "7", "--mode", "129", "--extra-trace", "1", "--samples", "4096"});
    if (!sim.started())
        fail("qwsim did not start");
    SCPI_COMM::QW760SCPIComm comm(L"127.0.0.1", kElements);
    if (comm.Connect(MakeTcpParamBlock("127.0.0.1", sim.port()), 0) != 0)
        fail("cannot connect to qwsim");
    SCPI_COMM::QwDataHdrBlock hdr(kElements, kGroups);
    SCPI_COMM::QwSampleBlock samples(kElements, kGroups, '1');
    SCPI_COMM::QwDataExBlock ex({}, kElements, kGroups);
    uint64_t bytes = 0;
    for (auto _ : state) {
        if (comm.GetDataHdrBlock(hdr) != 0 || hdr.received_length() == 0)
            fail("header block failed");
        if (comm.GetDataExBlock(ex, hdr.record().get(qwdatahdr::current_meas_mode)) != 0)
            fail("extended block failed");
        if (comm.GetSampleData(samples) != 0)
            fail("sample block failed");
        bytes += hdr.received_length() + ex.received_length() + samples.byte_count();
    }
    // Decoded block bytes per second (the hex text on the wire is twice that).
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ex_bytes"] = static_cast<double>(ex.received_length());
}
BENCHMARK(FetchAndDecodeLargestUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void HexDecode(benchmark::State& state)
{
    const std::string& text = exHexText();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        SCPI_COMM::ParseBlockHeader(text, bytes);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    if (bytes.empty())
        fail("hex block refused");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(HexDecode)->Unit(benchmark::kMillisecond);

void Memcpy(benchmark::State& state)
{
    const std::string& text = exHexText();
    std::vector<char> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

void DecodeIntoRecord(benchmark::State& state)
{
    const std::string& text = exHexText();
    std::vector<uint8_t> bytes;
    SCPI_COMM::QwDataExBlock ex({}, kElements, kGroups);
    for (auto _ : state) {
        SCPI_COMM::ParseBlockHeader(text, bytes);
        if (!ex.Load(bytes, kMode))
            fail("extended block refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeIntoRecord)->Unit(benchmark::kMillisecond);

} // namespace
