/*
 * Turns the flat number lists of a poll into structured records. A MeasureFrame fixes the layout
 * from the model name, and the parse functions check the counts against it, fill a new record and
 * only then store it and set its valid flag. The getters hand out a record only while that flag is
 * set. Waveform bytes pass through ConvertWaveSamples before ParseADData.
 */
#include "app/scpi/PmMeasureData.h"

#include <cstring>

namespace qw40 {

// The extra block is for the sum group. With one element it is never filled and stays zero.
MeasureData::MeasureData(uint32_t elementCount)
    : normal(elementCount + 1), integ(elementCount + 1), harmonics(elementCount), count(elementCount)
{
}

MeasureData::~MeasureData() = default;

ADData::ADData(uint32_t elementCount) : channels(elementCount), count(elementCount) {}

ADData::~ADData() = default;

MeasureFrame::MeasureFrame(const std::string& model)
{
    if (model == "QW45" || model == "QW43" || model == "QW46" || model == "QW46H") {
        m_elements = 3;
        m_groups = 4;
    }
}

Utility::SmartPtr<MeasureData> MeasureFrame::GetMeasureData() const
{
    return m_numericValid ? m_measure : Utility::SmartPtr<MeasureData>();
}

Utility::SmartPtr<ADData> MeasureFrame::GetADData() const
{
    return m_waveValid ? m_ad : Utility::SmartPtr<ADData>();
}

bool MeasureFrame::ParseMeasureData(const std::vector<double>& normal, const std::vector<double>& list,
                                    size_t normalCount, size_t listCount)
{
    // A group takes 18 normal and 7 integration values, so three elements with four groups need 25
    // * 4 + 5 * 3 = 115 normal values and 416 * 3 = 1248 list values.
    if (normalCount != NormalValueCount() || listCount != ListValueCount() || normal.size() < normalCount ||
        list.size() < listCount) {
        m_numericValid = false;
        return false;
    }
    Utility::SmartPtr<MeasureData> data(new MeasureData(m_elements));
    size_t at = 0;
    for (uint32_t g = 0; g < m_groups; ++g) {
        for (double& v : data->normal[g])
            v = normal[at++];
        for (double& v : data->integ[g])
            v = normal[at++];
    }
    for (uint32_t e = 0; e < m_elements; ++e) {
        HarmonicRecord& h = data->harmonics[e];
        // Columns 3 and 4 come from the normal reply because kListColumns skips them; only row 0
        // is filled.
        h.table[0][3] = normal[at++];
        h.table[0][4] = normal[at++];
        h.thdU = normal[at++];
        h.thdI = normal[at++];
        h.pllFrequency = normal[at++];
    }
    at = 0;
    for (uint32_t e = 0; e < m_elements; ++e) {
        HarmonicRecord& h = data->harmonics[e];
        h.orderCount = 50;
        for (int l = 0; l < kHarmonicLists; ++l) {
            const int column = kListColumns[static_cast<size_t>(l)];
            // The index is not advanced here, so the total goes both to totals and to row 50. Each
            // list holds 52 values: total, DC, then orders 1 to 50.
            h.totals[static_cast<size_t>(l)] = list[at];
            h.table[50][static_cast<size_t>(column)] = list[at++];
            h.table[51][static_cast<size_t>(column)] = list[at++];
            for (size_t order = 0; order < 50; ++order)
                h.table[order][static_cast<size_t>(column)] = list[at++];
        }
    }
    m_measure = data;
    m_numericValid = true;
    return true;
}

bool ParseADData(MeasureFrame& frame, const std::vector<float>& samples)
{
    const uint32_t n = frame.m_elements;
    if (samples.size() != frame.WaveFloatCount()) {
        frame.m_waveValid = false;
        return false;
    }
    Utility::SmartPtr<ADData> data(new ADData(n));
    size_t at = 0;
    for (size_t s = 0; s < kSamplesPerChannel; ++s) {
        // With three elements, floats 0 and 1 go to channel 0, 2 and 3 to channel 1, 4 and 5 to
        // channel 2, and 6 and 7 start the second pair of channel 0.
        for (uint32_t k = 0; k < n; ++k) {
            data->channels[k].samples[2 * s] = samples[at++];
            data->channels[k].samples[2 * s + 1] = samples[at++];
        }
    }
    for (ADChannel& c : data->channels)
        c.sampleCount = kSamplesPerChannel;
    frame.m_ad = data;
    frame.m_waveValid = true;
    return true;
}

bool ConvertWaveSamples(size_t length, std::vector<float>& samples, const char* source)
{
    samples.clear();
    if (length % 4 != 0)
        return false;
    // Tested before the pointer, so a null source is accepted when there are no bytes.
    if (length == 0)
        return true;
    if (!source)
        return false;
    samples.resize(length / 4);
    std::memcpy(samples.data(), source, length);
    return true;
}

} // namespace qw40
