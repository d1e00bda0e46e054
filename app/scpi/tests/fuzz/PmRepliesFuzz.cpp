// The power-meter reply decoding on arbitrary bytes: the numeric value list, the item and three-field
// replies' splitting, and the wave block's conversion and layout, for a one- and a three-element frame.
#include "app/scpi/PmArgTables.h"
#include "app/scpi/PmMeasureData.h"
#include "app/scpi/ScpiText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<double> values;
    SCPI_COMM::ParseNumberList(text, values);
    int32_t value = 0;
    SCPI_COMM::PmTextToEnum(text, SCPI_COMM::pmtable::Function, value);
    for (const char* model : {"QW41", "QW46"}) {
        qw40::MeasureFrame frame(model);
        frame.ParseMeasureData(values, values, values.size(), values.size());
        std::vector<float> samples;
        if (qw40::ConvertWaveSamples(size, samples, reinterpret_cast<const char*>(data)))
            qw40::ParseADData(frame, samples);
    }
    return 0;
}
