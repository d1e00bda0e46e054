#pragma once

// The records of one power-meter poll: the numeric values (qw40::MeasureData), the sampled waveforms
// (qw40::ADData) and the per-device frame that holds the latest of each. Records are reference counted:
// a successful read replaces the frame's record with a new one, and a view that keeps the old one keeps
// it alive. The frame itself belongs to the device's acquisition thread.

#include "base/RefCounter.h"
#include "base/SmartPtr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qw40 {

// Normal values of a group, in this order.
enum NormalValue : int {
    kU,
    kI,
    kP,
    kS,
    kQ,
    kLambda,
    kPhi,
    kFu,
    kFi,
    kUPPeak,
    kUMPeak,
    kIMPeak,
    kIPPeak,
    kPPPeak,
    kPMPeak,
    kMath,
    kURange,
    kIRange,
    kNormalCount
};
// Integration values of a group, in this order.
enum IntegValue : int { kTime, kWh, kWhp, kWhm, kAh, kAhp, kAhm, kIntegCount };

constexpr int kHarmonicRows = 52;    // orders 1 to 50, then the totals row, then the DC row
constexpr int kHarmonicColumns = 10; // U, I, P, (LAMBDAK), (PHIK), PHIU, PHII, UHDF, IHDF, PHDF
constexpr int kHarmonicLists = 8;
// The table column of each harmonic list, in list order.
constexpr std::array<int, kHarmonicLists> kListColumns = {0, 1, 2, 5, 6, 7, 8, 9};
constexpr int kSamplesPerChannel = 1024; // pairs of floats

struct HarmonicRecord {
    std::array<std::array<double, kHarmonicColumns>, kHarmonicRows> table{};
    int32_t orderCount = kHarmonicRows;
    double thdU = 0;
    double thdI = 0;
    double pllFrequency = 0;
    std::array<double, kHarmonicLists> totals{};
};

struct ORVIX_EXPORT MeasureData : public Utility::RefCounter {
    explicit MeasureData(uint32_t elementCount);
    ~MeasureData() override;

    // n + 1 blocks each: the elements, then the sum group (filled only when there is more than one element).
    std::vector<std::array<double, kNormalCount>> normal;
    std::vector<std::array<double, kIntegCount>> integ;
    std::vector<HarmonicRecord> harmonics; // one per element
    uint32_t count = 0;
};

struct ADChannel {
    std::array<float, 2 * kSamplesPerChannel> samples{};
    int32_t sampleCount = 0;
};

struct ORVIX_EXPORT ADData : public Utility::RefCounter {
    explicit ADData(uint32_t elementCount);
    ~ADData() override;

    std::vector<ADChannel> channels;
    uint32_t count = 0;
};

class ORVIX_EXPORT MeasureFrame {
public:
    // "QW41", "QW41H": 1 element, 1 group; "QW45", "QW43", "QW46", "QW46H": 3 elements, 4 groups; any
    // other model 1 and 1.
    explicit MeasureFrame(const std::string& model);

    uint32_t ElementCount() const { return m_elements; }
    uint32_t GroupCount() const { return m_groups; }
    // Value counts of the two numeric replies this frame's layout expects.
    size_t NormalValueCount() const { return 25u * m_groups + 5u * m_elements; }
    size_t ListValueCount() const { return 416u * m_elements; }
    size_t WaveFloatCount() const { return 2048u * m_elements; }

    // The records of the last read, a new reference each; empty when that read was unusable.
    Utility::SmartPtr<MeasureData> GetMeasureData() const;
    Utility::SmartPtr<ADData> GetADData() const;

    // Decodes the two numeric lists into a new record; false (numeric valid cleared) when a count does not
    // match the layout.
    bool ParseMeasureData(const std::vector<double>& normal, const std::vector<double>& list,
                          size_t normalCount, size_t listCount);
    // Marks the sampled data unusable (a wave reply of the wrong size).
    void InvalidateWave() { m_waveValid = false; }
    void InvalidateNumeric() { m_numericValid = false; }

private:
    friend bool ParseADData(MeasureFrame& frame, const std::vector<float>& samples);

    uint32_t m_elements = 1;
    uint32_t m_groups = 1;
    bool m_waveValid = false;
    bool m_numericValid = false;
    Utility::SmartPtr<MeasureData> m_measure;
    Utility::SmartPtr<ADData> m_ad;
};

// Decodes 2048 floats per element (sample pairs interleaved by element) into a new record of the frame;
// false (wave valid cleared) when the count does not match.
ORVIX_EXPORT bool ParseADData(MeasureFrame& frame, const std::vector<float>& samples);
// The received bytes as consecutive 32-bit floats in the byte order received; false when length is not a
// multiple of 4. A length of 0 gives an empty list.
ORVIX_EXPORT bool ConvertWaveSamples(size_t length, std::vector<float>& samples, const char* source);

} // namespace qw40
