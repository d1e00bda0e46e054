// PmCsvDump <file>...: loads a power-meter CSV recording as the report view does and prints its model,
// frame interval and frame count, then per frame its time and every value as the view formats it. A
// refused load prints the load result's text and exits with 1.

#include "views/PMTabulon/core/PmCsvParser.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> paths(argv + 1, argv + argc);
    pmtabulon::CPMCsvFileParaser parser;
    std::string message;
    if (!parser.Load(paths, message)) {
        std::printf("%s\n", message.c_str());
        return 1;
    }
    std::printf("model %s\ninterval %u\nframes %u\n", parser.GetModelName().c_str(), parser.FrameInterval(),
                parser.GetFrameCount());
    parser.Rewind();
    std::string text;
    for (uint32_t k = 0; k < parser.GetFrameCount(); ++k) {
        const pmtabulon::PMCsvRecord* record = parser.ReadNextRecord();
        const QwFrameTime& t = record->time;
        std::printf("%u-%u-%u  %.2u:%.2u:%.2u:%.3u", t.year, t.month, t.day, t.hour, t.minute, t.second,
                    t.milliseconds);
        for (double value : record->values) {
            pmtabulon::CPMCsvFileParaser::FormatValue(value, text);
            std::printf("\t%s", text.c_str());
        }
        std::printf("\n");
    }
    return 0;
}
