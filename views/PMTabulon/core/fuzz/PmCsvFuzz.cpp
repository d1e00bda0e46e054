// A file's bytes as a power-meter CSV segment: indexed and split by the line reader, every record parsed,
// and loaded as one recording with a second segment of the same bytes (the continuity and header checks
// over arbitrary times and names), then every frame read as the view reads it.

#include "views/PMTabulon/core/PmCsvParser.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = "/tmp/PmCsvFuzz-" + std::to_string(::getpid());
    static const bool made = (::mkdir(folder.c_str(), 0700), true);
    (void)made;
    const std::string first = folder + "/seg1.csv", second = folder + "/seg2.csv";
    std::ofstream(first, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The second segment: the same bytes with the last byte dropped (another length, maybe another tail).
    std::ofstream(second, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size > 0 ? size - 1 : 0));

    pmtabulon::PM_data_file file(first, true);
    file.Rewind();
    std::vector<std::string> names;
    file.ReadHeader(names);
    pmtabulon::PMCsvRecord record;
    while (file.HasMore())
        file.ReadRecord(record);
    file.Unmap();

    pmtabulon::CPMCsvFileParaser parser;
    std::string message;
    for (const auto& paths : {std::vector<std::string>{first}, std::vector<std::string>{second, first}}) {
        if (!parser.Load(paths, message))
            continue;
        std::string text;
        for (uint32_t k = 0; k <= parser.GetFrameCount() && k < 2000; ++k) {
            auto frame = parser.GetFrameAt(k);
            auto next = parser.GetNextFrame();
            parser.GetColumnValue(parser.ReadNextRecord(), "U<E-1>", text, next->normal[0][0]);
        }
    }
    return 0;
}
