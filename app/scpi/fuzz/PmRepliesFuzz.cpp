// The power-meter reply decoding on arbitrary bytes: the numeric value lists (of any length and of exactly
// the layout's length, so that the decode itself runs), the item replies' splitting and keyword look-ups,
// and the wave block's conversion and layout, for a one- and a three-element frame.
#include "app/scpi/PmArgTables.h"
#include "app/scpi/PmMeasureData.h"
#include "app/scpi/ScpiText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// values repeated (or cut) to exactly count entries; empty when there are none to repeat.
template <typename T> std::vector<T> cycled(const std::vector<T>& values, size_t count)
{
    std::vector<T> out;
    if (values.empty())
        return out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(values[i % values.size()]);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<double> values;
    SCPI_COMM::ParseNumberList(text, values);

    std::vector<std::string> fields;
    SCPI_COMM::SplitByComma(text, fields);
    for (const std::string& field : fields) {
        int32_t value = 0;
        SCPI_COMM::PmTextToEnum(field, SCPI_COMM::pmtable::Function, value);
        SCPI_COMM::PmTextToEnum(field, SCPI_COMM::pmtable::IntegrateState, value);
        (void)std::atoi(field.c_str());
    }

    std::vector<float> samples;
    const bool converted = qw40::ConvertWaveSamples(size, samples, reinterpret_cast<const char*>(data));
    for (const char* model : {"QW41", "QW46"}) {
        qw40::MeasureFrame frame(model);
        frame.ParseMeasureData(values, values, values.size(), values.size());
        // Counts that claim the layout over lists that may be shorter.
        frame.ParseMeasureData(values, values, frame.NormalValueCount(), frame.ListValueCount());
        const std::vector<double> normal = cycled(values, frame.NormalValueCount());
        const std::vector<double> list = cycled(values, frame.ListValueCount());
        if (frame.ParseMeasureData(normal, list, normal.size(), list.size()) && !frame.GetMeasureData())
            __builtin_trap();
        if (converted) {
            qw40::ParseADData(frame, samples);
            const std::vector<float> wave = cycled(samples, frame.WaveFloatCount());
            if (qw40::ParseADData(frame, wave) && !frame.GetADData())
                __builtin_trap();
        }
    }
    return 0;
}
