/*
 * Keeps one test in memory and moves it to and from its file. Recording sets the unit flags and
 * appends frames, the evaluators judge those frames, and Write checks that they did, fills the
 * header and hands it on with the frames. When reading, the size function in FileFormat vets the
 * header's counts and TakeHeader loads the members, relying on that vetting. Evaluators and
 * averages are numbered by present unit, not by slot, so the flags tie them to the real units.
 */
#include "views/iec61000_3_12/core/TestFile.h"

#include "views/kit/harmonic/core/AnsiText.h"

#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace iec312 {
namespace {

namespace hdr {
// The averages take 7 * 41 * 8 = 2296 bytes from 104 and so end exactly at 2400, where the
// settings record starts; more units or orders would overwrite it.
inline constexpr size_t slots = 2, block1 = 4, block2 = 6, block3 = 8, result = 24, time = 40, flags = 72,
                        averages = 104;
inline constexpr size_t resultSize = 16, timeSize = 32;
} // namespace hdr

template <class T> void Put(std::vector<uint8_t>& out, size_t at, T v)
{
    bytes::writeAt(bytes::MutableBytes(out), at, v);
}

// A read past the end gives zero instead of failing.
template <class T> T Get(std::span<const uint8_t> in, size_t at)
{
    return bytes::readAt<T>(in, at).value_or(T{});
}

// A flag counts only when it is exactly 1, the same rule as in TakeHeader, so the frame size and
// the loaded flags agree.
uint32_t PresentIn(std::span<const uint8_t> header, int slots)
{
    uint32_t n = 0;
    for (int i = 0; i < slots; ++i)
        n += Get<int32_t>(header, hdr::flags + 4 * i) == 1;
    return n;
}

} // namespace

CHarmonicTestFile::CHarmonicTestFile() = default;

testkit::TestFileFormat CHarmonicTestFile::FileFormat()
{
    return {kTestFileMagic, kHeaderSize, kTestFileSuffix,
            [](std::span<const uint8_t> header) -> std::optional<uint64_t> {
                const int slots = Get<uint16_t>(header, hdr::slots);
                const uint32_t a = Get<uint16_t>(header, hdr::block1), b = Get<uint16_t>(header, hdr::block3);
                // The slot count sizes loops over seven-entry arrays, and the evaluation reads orders 1 to
                // 40 of every frame: a file claiming more slots or fewer orders is not one of ours.
                if (slots > kMaxUnits || a < static_cast<uint32_t>(kOrders) ||
                    b < static_cast<uint32_t>(kOrders))
                    return std::nullopt;
                // PresentIn may run only after the slot check above, since it reads one flag per
                // slot. One unit with 41 entries per block gives 4136 bytes a frame.
                return overtonia::HarmonicFrame::Size(PresentIn(header, slots), a, b);
            }};
}

// Flags are normalised to 0 or 1, and slots past the given span or past unitSlots stay 0, so the
// whole array can be written to the header as it is.
void CHarmonicTestFile::SetUnits(int unitSlots, std::span<const int32_t> unitFlags)
{
    m_unitSlots = std::clamp(unitSlots, 0, kMaxUnits);
    m_unitFlags.fill(0);
    for (int i = 0; i < m_unitSlots && i < static_cast<int>(unitFlags.size()); ++i)
        m_unitFlags[i] = unitFlags[i] == 1 ? 1 : 0;
}

std::shared_ptr<const overtonia::HarmonicFrame>
CHarmonicTestFile::AppendLiveFrame(int unitSlots, const QW_DATA_EX& record,
                                   std::span<const int32_t> unitFlags)
{
    SetUnits(unitSlots, unitFlags);
    // Uses the clamped slot count and normalised flags, not the arguments, so the frame holds the
    // same units that PresentUnits counts.
    auto frame = overtonia::HarmonicFrame::Capture(record, m_unitSlots, m_unitFlags);
    AppendFrame(frame);
    return frame;
}

int CHarmonicTestFile::PresentUnits() const
{
    int n = 0;
    for (int i = 0; i < m_unitSlots; ++i)
        n += m_unitFlags[i] == 1;
    return n;
}

// The entry counts come from the last Write or header read, and are 41 before either.
uint64_t CHarmonicTestFile::FrameSize() const
{
    return overtonia::HarmonicFrame::Size(static_cast<uint32_t>(PresentUnits()), m_block1, m_block3);
}

// With units 1 and 3 recorded, k = 1 is unit 3.
double CHarmonicTestFile::UnitAverage(int k, int n) const
{
    if (k < 0 || k >= kMaxUnits || n < 0 || n >= kOrders)
        return 0;
    return m_averages[k][n];
}

int CHarmonicTestFile::Write(const TestSettings& settings, const std::string& path,
                             const Evaluators& evaluators)
{
    // One local copy of the list serves both the judgement check and the writing, so the frames
    // written are the ones that were checked.
    const overtonia::FrameList frames = Frames();
    if (frames.empty())
        return -1;
    m_settings = settings;
    // The first frame's entry counts stand for the whole file, as the header has room for one set.
    m_block1 = frames.front()->harmonicCount();
    m_block3 = frames.front()->powerCount();
    const int present = PresentUnits();
    // The result is "no unit failed": over evaluators that never ran, or ran on an earlier test, that would
    // be 成功 (or that test's result) for frames nobody judged.
    for (int k = 0; k < present; ++k)
        if (!evaluators[static_cast<size_t>(k)].Judged(frames))
            return overtonia::kWriteNotEvaluated;
    // Any recorded unit that failed fails the test: the first unit's result alone let a failing second
    // unit pass.
    bool failed = false;
    for (auto& a : m_averages)
        a.fill(0);
    for (int k = 0; k < present; ++k) {
        failed = failed || evaluators[k].Failed();
        // Order 0 has no average, so its place holds -1; the evaluators supply orders 1 to 40.
        m_averages[k][0] = -1;
        for (int n = 1; n < kOrders; ++n)
            m_averages[k][n] = evaluators[k].Order(n).avgCurrent;
    }
    m_resultText = failed ? kFailureText : kSuccessText;
    m_timeText = overtonia::StartTimeText(settings.standard.startTime);

    // The store stamps the magic, the frame count and the header size.
    std::vector<uint8_t> head(kHeaderSize, 0);
    Put<uint16_t>(head, hdr::slots, static_cast<uint16_t>(m_unitSlots));
    Put<uint16_t>(head, hdr::block1, static_cast<uint16_t>(m_block1));
    // The second block has as many entries as the first; TakeHeader does not read this field back.
    Put<uint16_t>(head, hdr::block2, static_cast<uint16_t>(m_block1));
    Put<uint16_t>(head, hdr::block3, static_cast<uint16_t>(m_block3));
    overtonia::PutAnsiText(head, hdr::result, hdr::resultSize, m_resultText);
    overtonia::PutAnsiText(head, hdr::time, hdr::timeSize, m_timeText);
    for (int i = 0; i < kMaxUnits; ++i)
        Put<int32_t>(head, hdr::flags + 4 * i, m_unitFlags[i]);
    for (int k = 0; k < present; ++k) {
        // For example, the second present unit's order 5 lies at 104 + 8 * (41 + 5) = 472. Places
        // of absent units keep the header's zeros.
        for (int n = 0; n < kOrders; ++n)
            Put<double>(head, hdr::averages + 8 * (kOrders * k + n), m_averages[k][n]);
    }
    const auto block = settings.Encode();
    // The 600 bytes from 2400 fill the header exactly to its 3000.
    std::copy(block.begin(), block.end(), head.begin() + kSettingsAt);

    return WriteFrames(path, head, frames);
}

overtonia::FrameShape CHarmonicTestFile::TakeHeader(std::span<const uint8_t> head)
{
    m_unitSlots = Get<uint16_t>(head, hdr::slots);
    m_block1 = Get<uint16_t>(head, hdr::block1);
    m_block3 = Get<uint16_t>(head, hdr::block3);
    // Decode gives nullopt only for fewer than 600 bytes, and the subspan is exactly that long, so
    // it can be dereferenced directly.
    m_settings = *TestSettings::Decode(head.subspan(kSettingsAt, kSettingsSize));
    m_resultText = overtonia::GetAnsiText(head, hdr::result, hdr::resultSize);
    m_timeText = overtonia::GetAnsiText(head, hdr::time, hdr::timeSize);
    // The object may still hold another test, so old flags and averages are cleared before the
    // present ones are filled in.
    m_unitFlags.fill(0);
    for (int i = 0; i < m_unitSlots; ++i)
        m_unitFlags[i] = Get<int32_t>(head, hdr::flags + 4 * i) == 1 ? 1 : 0;
    for (auto& arr : m_averages)
        arr.fill(0);
    const int present = PresentUnits();
    for (int k = 0; k < present; ++k) {
        for (int n = 0; n < kOrders; ++n)
            m_averages[k][n] = Get<double>(head, hdr::averages + 8 * (kOrders * k + n));
    }
    return {static_cast<uint32_t>(present), m_block1, m_block3};
}

std::string TestFolder()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/TestFile_3_12/");
}

std::string LimitTableName(int table)
{
    switch (table) {
    case 0:
        return "非平衡三相设备";
    case 1:
        return "平衡三相设备";
    case 2:
        return "特定条件下的平衡三相设备";
    default:
        return "------";
    }
}

} // namespace iec312
