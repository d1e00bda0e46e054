/*
 * Converts a harmonic test record to and from the fixed test-data header and guards what goes into
 * a file. AddFrame sets the unit count and flags with each captured frame; Write then checks that
 * the evaluators judged exactly these frames, copies their results into the members and encodes
 * the header from those members. In the other direction, the callback in FileFormat checks the
 * counts and gives the frame size, and TakeHeader fills the same members from the bytes. The free
 * functions at the end serve the test folder, typed names and display text.
 */
#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include "views/kit/harmonic/core/AnsiText.h"

#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"

#include <cerrno>
#include <cstdio>

namespace overtonia {
namespace {

namespace hdr {
// The arrays lie end to end, so a change to kMaxUnits or kOrders moves what follows: seven doubles
// take 56 bytes (104 + 56 = 160), the averages take 7 * 41 * 8 = 2296 bytes (272 + 2296 = 2568),
// and the 608 settings bytes end at 3176, the header size.
inline constexpr size_t units = 2, harmonic = 4, second = 6, power = 8, verdict = 28, startText = 44,
                        flags = 76, maxPowerFactor = 104, maxPower = 160, maxFundamental = 216,
                        averages = 272, settings = 2568;
inline constexpr size_t verdictSize = 16, startTextSize = 32;
} // namespace hdr

template <class T> void Put(std::vector<uint8_t>& out, size_t at, T v)
{
    bytes::writeAt(bytes::MutableBytes(out), at, v);
}

// A value that cannot be read becomes zero. A header too short for its entry counts therefore
// reads them as 0, which FileFormat turns down because 0 is not kOrders.
template <class T> T Get(std::span<const uint8_t> in, size_t at)
{
    return bytes::readAt<T>(in, at).value_or(T{});
}

// A flag counts as on when it is exactly 1; other nonzero values are off, here as in AddFrame and
// TakeHeader, so the frame size and the stored flags agree.
uint32_t FlaggedUnits(std::span<const uint8_t> header, int units)
{
    uint32_t n = 0;
    for (int i = 0; i < units; ++i)
        n += Get<int32_t>(header, hdr::flags + 4 * i) == 1;
    return n;
}

} // namespace

CHarmonicTestFile::CHarmonicTestFile() = default;

testkit::TestFileFormat CHarmonicTestFile::FileFormat()
{
    return {kTestFileMagic, kTestFileHeaderSize, ".ihd_3_2",
            [](std::span<const uint8_t> header) -> std::optional<uint64_t> {
                const int units = Get<uint16_t>(header, hdr::units);
                // Every frame this suite writes holds orders 0 to 40; other counts would leave the
                // evaluation and the views reading orders the frames do not have.
                if (units > kMaxUnits || Get<uint16_t>(header, hdr::harmonic) != kOrders ||
                    Get<uint16_t>(header, hdr::second) != kOrders ||
                    Get<uint16_t>(header, hdr::power) != kOrders)
                    return std::nullopt;
                return HarmonicFrame::Size(FlaggedUnits(header, units), kOrders, kOrders);
            }};
}

// The count and flags are overwritten on each call, so the header describes the units of the
// latest capture. Units beyond the end of unitFlags stay off, and the frame is captured with the
// flags already reduced to 0 or 1.
std::shared_ptr<const HarmonicFrame> CHarmonicTestFile::AddFrame(int unitCount, const QW_DATA_EX& record,
                                                                 std::span<const int32_t> unitFlags)
{
    m_unitCount = unitCount;
    m_unitFlags.fill(0);
    for (int i = 0; i < kMaxUnits && i < unitCount && i < static_cast<int>(unitFlags.size()); ++i)
        m_unitFlags[i] = unitFlags[i] == 1 ? 1 : 0;
    auto frame = HarmonicFrame::Capture(record, unitCount, m_unitFlags);
    AppendFrame(frame);
    return frame;
}

// The entry counts are kOrders until Write takes them from the first frame or TakeHeader from a
// file.
uint64_t CHarmonicTestFile::GetFrameSize() const
{
    int n = 0;
    for (int i = 0; i < kMaxUnits && i < m_unitCount; ++i)
        n += m_unitFlags[i] == 1;
    return HarmonicFrame::Size(static_cast<uint32_t>(n), m_a, m_b);
}

double CHarmonicTestFile::Average(int slot, int order) const
{
    if (slot < 0 || slot >= kMaxUnits || order < 0 || order >= static_cast<int>(kOrders))
        return 0;
    return m_averages[slot][order];
}

void CHarmonicTestFile::SetResultAndTime(const HarmonicTestSettings& settings, const Evaluators& evaluators)
{
    // Any unit that failed fails the test: the verdict of the first unit alone let a failing second
    // unit pass.
    bool failed = false;
    // Empty slots are passed over and do not count as failures, so this verdict means something
    // only for evaluators that have run, which Write makes sure of before it calls here.
    for (const auto& e : evaluators)
        failed = failed || (e && e->Failed());
    m_verdict = failed ? kFailureText : kSuccessText;
    m_startText = StartTimeText(settings.standard.startTime);
}

// Reads the stored results from the members, so Write has to fill them first; the settings come
// from the argument. Bytes that no field covers stay zero.
std::vector<uint8_t> CHarmonicTestFile::EncodeHeader(const HarmonicTestSettings& settings) const
{
    // The store stamps the magic, the frame count and the header size.
    std::vector<uint8_t> out(kTestFileHeaderSize, 0);
    Put<uint16_t>(out, hdr::units, static_cast<uint16_t>(m_unitCount));
    Put<uint16_t>(out, hdr::harmonic, static_cast<uint16_t>(m_a));
    Put<uint16_t>(out, hdr::second, static_cast<uint16_t>(m_a));
    Put<uint16_t>(out, hdr::power, static_cast<uint16_t>(m_b));
    PutAnsiText(out, hdr::verdict, hdr::verdictSize, m_verdict);
    PutAnsiText(out, hdr::startText, hdr::startTextSize, m_startText);
    for (int i = 0; i < kMaxUnits; ++i) {
        Put<int32_t>(out, hdr::flags + 4 * i, m_unitFlags[i]);
        Put<double>(out, hdr::maxPowerFactor + 8 * i, m_maxPowerFactor[i]);
        Put<double>(out, hdr::maxPower + 8 * i, m_maxPower[i]);
        Put<double>(out, hdr::maxFundamental + 8 * i, m_maxFundamental[i]);
        // One row of kOrders doubles per slot: the average of order 3 in slot 1 lies at 272 + 8 *
        // (41 + 3) = 624.
        for (uint32_t m = 0; m < kOrders; ++m)
            Put<double>(out, hdr::averages + 8 * (kOrders * i + m), m_averages[i][m]);
    }
    const auto block = settings.Encode();
    std::copy(block.begin(), block.end(), out.begin() + hdr::settings);
    return out;
}

int CHarmonicTestFile::Write(const HarmonicTestSettings& settings, const std::string& path,
                             const Evaluators& evaluators)
{
    // The same local list serves the evaluator check, the entry counts and the write, so all three
    // speak of the same frames.
    const FrameList frames = Frames();
    if (frames.empty())
        return -1;
    // The verdict is "no unit failed": over an evaluation that never ran, or one of an earlier test, that
    // would be 成功 (or that test's verdict) for frames nobody judged.
    int units = 0;
    for (int i = 0; i < kMaxUnits && i < m_unitCount; ++i)
        units += m_unitFlags[i] == 1;
    if (evaluators.size() < static_cast<size_t>(units))
        return kWriteNotEvaluated;
    // Evaluators are indexed by enabled unit, not by unit number: with units 2 and 5 enabled,
    // slots 0 and 1 must both be filled.
    for (int k = 0; k < units; ++k)
        if (!evaluators[static_cast<size_t>(k)] || !evaluators[static_cast<size_t>(k)]->Judged(frames))
            return kWriteNotEvaluated;
    // The members change from here on, after the checks, so a refused call leaves the record as it
    // was.
    m_settings = settings;
    m_a = frames.front()->harmonicCount();
    m_b = frames.front()->powerCount();
    // Slots without an evaluator must store zero, not the results of an earlier write.
    m_maxPowerFactor.fill(0);
    m_maxPower.fill(0);
    m_maxFundamental.fill(0);
    for (auto& a : m_averages)
        a.fill(0);
    for (size_t k = 0; k < evaluators.size() && k < kMaxUnits; ++k) {
        const CQueryLimits* e = evaluators[k].get();
        if (!e)
            continue;
        m_maxPowerFactor[k] = e->GetPowerFactor();
        m_maxPower[k] = e->GetPower();
        m_maxFundamental[k] = e->GetMax(1);
        for (uint32_t m = 0; m < kOrders; ++m)
            m_averages[k][m] = e->GetAverage(static_cast<int>(m));
    }
    // Must come before EncodeHeader, which copies the verdict and start text set here.
    SetResultAndTime(settings, evaluators);
    return WriteFrames(path, EncodeHeader(settings), frames);
}

// Needs a complete header whose unit count is at most kMaxUnits, the bound FileFormat checks,
// because the flag loop runs to the stored count.
FrameShape CHarmonicTestFile::TakeHeader(std::span<const uint8_t> head)
{
    m_unitCount = Get<uint16_t>(head, hdr::units);
    m_a = Get<uint16_t>(head, hdr::harmonic);
    m_b = Get<uint16_t>(head, hdr::power);
    // Decode gives nullopt just for a block under kSettingsSize bytes; the subspan has exactly
    // that size, so there is a value to dereference.
    m_settings = *HarmonicTestSettings::Decode(head.subspan(hdr::settings, kSettingsSize));
    m_verdict = GetAnsiText(head, hdr::verdict, hdr::verdictSize);
    m_startText = GetAnsiText(head, hdr::startText, hdr::startTextSize);
    m_unitFlags.fill(0);
    for (int i = 0; i < m_unitCount; ++i)
        m_unitFlags[i] = Get<int32_t>(head, hdr::flags + 4 * i) == 1 ? 1 : 0;
    for (int k = 0; k < kMaxUnits; ++k) {
        m_maxPowerFactor[k] = Get<double>(head, hdr::maxPowerFactor + 8 * k);
        m_maxPower[k] = Get<double>(head, hdr::maxPower + 8 * k);
        m_maxFundamental[k] = Get<double>(head, hdr::maxFundamental + 8 * k);
        for (uint32_t m = 0; m < kOrders; ++m)
            m_averages[k][m] = Get<double>(head, hdr::averages + 8 * (kOrders * k + m));
    }
    return {FlaggedUnits(head, m_unitCount), m_a, m_b};
}

// The caller's settings are written only after a successful load; on failure they keep their
// values.
bool CHarmonicTestFile::LoadConfigFile(HarmonicTestSettings& out, const std::string& path)
{
    if (!LoadConfigFile(path))
        return false;
    out = m_settings;
    return true;
}

std::string TestFolder()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/TestFile_3_2/");
}

bool IsPlainTestName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 3 is given because the set itself contains a NUL, at which a plain C string would
    // end.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Hours are not wrapped at 24, the other parts are: 3723004 ms gives 1 hour, 62 % 60 = 2 minutes,
// 3723 % 60 = 3 seconds and 4 ms, so "01:02:03:004".
std::string DurationText(int64_t ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return text;
}

// A class outside 0 to 3 gives an empty text. The power range matters for class 2 alone, where any
// nonzero value reads as the lower range.
std::string ClassText(int equipmentClass, int powerRange)
{
    static constexpr const char* kClasses[] = {"A类设备", "B类设备", "C类设备", "D类设备"};
    if (equipmentClass < 0 || equipmentClass > 3)
        return {};
    std::string text = kClasses[equipmentClass];
    if (equipmentClass == 2)
        text += powerRange == 0 ? "(>25W)" : "(≤25W)";
    return text;
}

} // namespace overtonia
