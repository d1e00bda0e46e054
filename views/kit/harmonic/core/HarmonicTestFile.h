#pragma once

// A harmonic test as a record: its settings, its captured frames and the per-unit results it stores, and
// the files that keep it:
// - a test-data file (".ihd_3_2"): a 3176-byte header, then every frame (HarmonicFrame's layout);
// - a settings file (".cfg_3_2"): exactly one 608-byte settings block.
// Header (little-endian): 0 uint16 0x4948, 2 uint16 unit count (at most 7), 4 uint16 harmonic entries,
// 6 uint16 second-array entries, 8 uint16 power entries, 10 uint16 and 12 uint32 reserved, 16 uint32 frame
// count, 20 uint32 header size 3176, 24 uint32 reserved, 28 char[16] verdict and 44 char[32] start time
// (GBK, NUL-terminated), 76 int32[7] unit flags, 104/160/216 double[7] maximum power factor, active power
// and fundamental current, 272 double[7][41] average currents, 2568 the settings block. Slot k of the
// per-unit arrays belongs to the k-th enabled unit.
//
// Threads: as every test record (TestRecord): the frame list behind the record's lock.

#include "views/kit/harmonic/core/HarmonicFrame.h"
#include "views/kit/harmonic/core/HarmonicTestSettings.h"
#include "views/kit/harmonic/core/QueryLimits.h"
#include "views/kit/harmonic/core/StoredTests.h"
#include "views/kit/harmonic/core/TestRecord.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

class QW_DATA_EX;

namespace overtonia {

inline constexpr uint16_t kTestFileMagic = 0x4948;
inline constexpr uint32_t kTestFileHeaderSize = 3176;
inline constexpr const char* kSuccessText = "成功";
inline constexpr const char* kFailureText = "失败";

// Read refuses with badUnits a unit count above 7, entry counts other than 41, or frames without an enabled
// unit.
class CHarmonicTestFile : public TestRecord<HarmonicTestSettings> {
public:
    CHarmonicTestFile();

    // The test-data file's layout for the test store.
    static testkit::TestFileFormat FileFormat();

    // Captures one frame of the record for the units whose flag is 1 below unitCount and appends it.
    // nullptr (nothing appended) when the record gives no complete frame.
    std::shared_ptr<const HarmonicFrame> AddFrame(int unitCount, const QW_DATA_EX& record,
                                                  std::span<const int32_t> unitFlags);
    uint64_t GetFrameSize() const;

    // 0 on success, -1 without frames, kWriteNotEvaluated (nothing written) unless every unit of the frames
    // has its evaluator and it has judged them, else the system's error number. The file is replaced
    // whole: a failed write leaves what was there.
    int Write(const HarmonicTestSettings& settings, const std::string& path, const Evaluators& evaluators);

    // The verdict "失败" when any unit's evaluation has a note, else "成功"; the start-time text from the
    // settings' start time ("%Y - %m - %d %H:%M:%S", local time).
    void SetResultAndTime(const HarmonicTestSettings& settings, const Evaluators& evaluators);

    using TestRecord::LoadConfigFile;
    bool LoadConfigFile(HarmonicTestSettings& out, const std::string& path);

    void SetSettings(const HarmonicTestSettings& s) { m_settings = s; }
    std::string GetTestTime() const { return m_startText; }
    std::string GetResult() const { return m_verdict; }
    int UnitCount() const { return m_unitCount; }
    const std::array<int32_t, kMaxUnits>& UnitFlags() const { return m_unitFlags; }
    // Stored per-unit results by enabled-unit slot.
    double MaxPowerFactor(int slot) const { return slotValue(m_maxPowerFactor, slot); }
    double MaxPower(int slot) const { return slotValue(m_maxPower, slot); }
    double MaxFundamental(int slot) const { return slotValue(m_maxFundamental, slot); }
    double Average(int slot, int order) const;

private:
    static double slotValue(const std::array<double, kMaxUnits>& a, int slot)
    {
        return slot >= 0 && slot < kMaxUnits ? a[slot] : 0;
    }
    testkit::TestFileFormat Format() const override { return FileFormat(); }
    FrameShape TakeHeader(std::span<const uint8_t> header) override;
    std::vector<uint8_t> EncodeHeader(const HarmonicTestSettings& settings) const;

    int m_unitCount = kMaxUnits;
    uint32_t m_a = kOrders;
    uint32_t m_b = kOrders;
    std::array<int32_t, kMaxUnits> m_unitFlags{};
    std::array<std::array<double, kOrders>, kMaxUnits> m_averages{};
    std::array<double, kMaxUnits> m_maxPowerFactor{}, m_maxPower{}, m_maxFundamental{};
    std::string m_verdict, m_startText;
};

// The stored tests of the test folder (".ihd_3_2" files), each entry's record holding only its header.
using TestFileList = StoredTests<CHarmonicTestFile>;

// The test folder under the data folder: <app_data>/IEC61000/TestFile_3_2/.
std::string TestFolder();
// Whether a name typed for a saved test stays inside the test folder: not empty, no '/', '\\' or NUL,
// and neither "." nor "..".
bool IsPlainTestName(const std::string& name);

// Text of a test duration in milliseconds as "%02d:%02d:%02d:%03d" (hours, minutes, seconds, ms).
std::string DurationText(int64_t ms);
// "A类设备" .. "D类设备"; class C followed by "(>25W)" or "(≤25W)".
std::string ClassText(int equipmentClass, int powerRange);

} // namespace overtonia
