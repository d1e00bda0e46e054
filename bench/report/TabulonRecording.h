#pragma once

// The recording the numeric report's benchmarks run over: 20,000 frames of four elements in two files,
// written once per run by the view's fixture script into a temporary folder that goes with it, and opened
// through the view's multi-file reader; and the plain sequential walk of its frames that each analysis is
// measured beside.
#include "views/kit/report/core/MultiFileReader.h"

#include "base/records/QwInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tabulon_bench {

constexpr int kFrames = 20000;
constexpr int kElements = 4;

struct TabulonRecording {
    // prefix names the temporary folder, so that the benchmarks' folders tell apart.
    explicit TabulonRecording(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string command = std::string("/usr/bin/python3 ") + TABULON_RECORDING_SCRIPT + " " +
                                    folder + "/rec --files 2 --frames " + std::to_string(kFrames / 2) +
                                    " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return;
        info = *QwInfo::Create(kElements, 0);
        for (uint32_t e = 0; e < kElements; ++e)
            info.set(qwinfo::card_exist, e, int8_t{1});
        reader = tabulon::QwReaderRef(new tabulon::QW_multi_file_reader);
        opened = reader->Open({folder + "/rec1.qwd", folder + "/rec2.qwd"}, &info) == tabulon::kReaderOk;
    }
    ~TabulonRecording()
    {
        reader.reset();
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    TabulonRecording(const TabulonRecording&) = delete;
    TabulonRecording& operator=(const TabulonRecording&) = delete;

    std::string folder;
    QwInfo info;
    tabulon::QwReaderRef reader;
    bool opened = false;
};

// False (and the benchmark skipped) when the recording could not be written or opened.
inline bool Usable(const TabulonRecording& r, benchmark::State& state)
{
    if (!r.opened)
        state.SkipWithError("the recording could not be written or opened");
    return r.opened;
}

// Every frame of the recording read in order, nothing done with it.
inline void WalkFrames(TabulonRecording& r, benchmark::State& state)
{
    if (!Usable(r, state))
        return;
    for (auto _ : state) {
        r.reader->Rewind();
        while (const QW_FRAME* frame = r.reader->NextFrame())
            benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace tabulon_bench
