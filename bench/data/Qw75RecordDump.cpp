// Qw75RecordDump: a QW750-series recording as the suite reads it back. Reads the record files given (one
// recording, in the order of their names, which is the order the instrument numbered them), and prints a
// line "files <n> records <total>", then one line per stored update: its position, its total, its time and
// the cells of the data kind's report row for a configuration showing every item, tab-separated. A file it
// cannot read is named with the reason on stderr, and the exit status is 1.
//
// Usage: Qw75RecordDump [--kind 1] <file.qwd>...
#include "app/device/CQwInfo.h"
#include "bench/data/AllItemsConfig.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75MultiFileReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    int kind = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc)
            kind = std::atoi(argv[++i]);
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: Qw75RecordDump [--kind 1] <file.qwd>...\n");
        return 2;
    }
    std::sort(files.begin(), files.end());
    auto filter = data::CreateDataFilter(kind);
    if (!filter) {
        std::fprintf(stderr, "Qw75RecordDump: data kind %d is not read\n", kind);
        return 2;
    }
    data::QW75_multi_file_reader reader;
    CQwInfo info;
    std::string failure;
    if (!reader.LoadFileSet(files, &info, failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const int total = reader.GetRecordCount();
    std::printf("files %zu records %d\n", files.size(), total);
    const qw75bench::AllItemsConfig config;
    filter->Init(static_cast<unsigned>(total), &info, &config);
    int frame = 0;
    while (const data::Qw75RecordRef* ref = reader.NextRecord()) {
        filter->AddFrame(frame, ref);
        std::string line = std::to_string(ref->position) + "\t" + std::to_string(ref->total);
        for (const std::string_view cell : filter->Rows()[static_cast<size_t>(frame)]) {
            line += '\t';
            line += cell; // UTF-8 already
        }
        std::puts(line.c_str());
        ++frame;
    }
    if (frame != total) {
        std::fprintf(stderr, "Qw75RecordDump: %d of %d records read\n", frame, total);
        return 1;
    }
    return 0;
}
