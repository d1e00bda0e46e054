#pragma once

// The recording the QW750 benchmarks run over: the simulated QW750 stores that many updates (seven
// elements, one sample per channel) into a temporary folder of its own, which goes with the object. The
// benchmarks open files, in name order, with the reader they measure.
#include "tests/support/SimProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qw75_bench {

struct Qw75SimRecording {
    // prefix names the temporary folder, so that the benchmarks' folders tell apart.
    Qw75SimRecording(const std::string& prefix, int updates)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const int status = support::SimProcess::runToEnd({"--model", "QW750", "--samples", "1",
                                                          "--write-records", folder.string(), "--updates",
                                                          std::to_string(updates), "--store-name", "bench"},
                                                         std::chrono::seconds(600));
        if (status != 0)
            return;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        written = true;
    }
    ~Qw75SimRecording()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    Qw75SimRecording(const Qw75SimRecording&) = delete;
    Qw75SimRecording& operator=(const Qw75SimRecording&) = delete;

    std::filesystem::path folder;
    std::vector<std::string> files; // in name order
    bool written = false;
};

} // namespace qw75_bench
