#pragma once

// An IEC 61000-3-12 test as a record: its settings, its frames and the per-unit averages it stores, and the
// files that keep it:
// - a test-data file (".ihd_3_12"): a 3000-byte header, then every frame in the 3-2 test's frame layout
//   (HarmonicFrame; table entries stored as {int32 count, uint32 reserved});
// - a settings file (".cfg_3_12"): exactly one 600-byte settings record.
// Header (little-endian): 0 uint16 0x4948, 2 uint16 unit slots (at most 7), 4/6/8 uint16 entry counts of
// blocks 1, 2 and 3, 10 uint16 and 12 uint32 reserved, 16 uint32 frame count, 20 uint32 header size 3000,
// 24 char[16] result and 40 char[32] start time (GBK, NUL-terminated), 72 int32[7] unit flags,
// 100 reserved, 104 double[7][41] average current per order of the k-th present unit (element 0 is -1),
// 2400 the settings record.
//
// Threads: as every test record (overtonia::TestRecord): the frame list behind the record's lock.

#include "views/kit/harmonic/core/HarmonicFrame.h"
#include "views/kit/harmonic/core/StoredTests.h"
#include "views/kit/harmonic/core/TestRecord.h"
#include "views/iec61000_3_12/core/HarmonicAnalysis.h"
#include "views/iec61000_3_12/core/TestSettings.h"

#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string>

class QW_DATA_EX;

namespace iec312 {

inline constexpr uint16_t kTestFileMagic = 0x4948;
inline constexpr uint32_t kHeaderSize = 3000;
inline constexpr size_t kSettingsAt = 2400;
inline constexpr const char* kSuccessText = "成功";
inline constexpr const char* kFailureText = "失败";
inline constexpr const char* kTestFileSuffix = ".ihd_3_12";
inline constexpr const char* kConfigFileSuffix = ".cfg_3_12";

using ReadStatus = overtonia::ReadStatus;

// Read refuses with badUnits more than 7 unit slots, entry counts below 41, or frames without a present
// unit.
class CHarmonicTestFile : public overtonia::TestRecord<TestSettings> {
public:
    CHarmonicTestFile();

    // The test-data file's layout for the test store.
    static testkit::TestFileFormat FileFormat();

    // Captures one frame of the record for the units whose flag is 1 among the first unitSlots and
    // appends it; nullptr (nothing appended) when the record gives no complete frame.
    std::shared_ptr<const overtonia::HarmonicFrame> AppendLiveFrame(int unitSlots, const QW_DATA_EX& record,
                                                                    std::span<const int32_t> unitFlags);
    void SetUnits(int unitSlots, std::span<const int32_t> unitFlags);
    uint64_t FrameSize() const;

    // 0 on success, -1 without frames, overtonia::kWriteNotEvaluated (nothing written) unless every
    // recorded unit's evaluator has judged the frames, else the system's error number. The file is
    // replaced whole: a failed write leaves what was there. The result is "失败" when any recorded unit has
    // a verdict message.
    int Write(const TestSettings& settings, const std::string& path, const Evaluators& evaluators);

    std::string GetTestTime() const { return m_timeText; }
    std::string GetResult() const { return m_resultText; }
    int UnitSlots() const { return m_unitSlots; }
    int PresentUnits() const;
    const std::array<int32_t, kMaxUnits>& UnitFlags() const { return m_unitFlags; }
    // The stored average current of order n (0..40) of the k-th present unit; 0 outside.
    double UnitAverage(int k, int n) const;

private:
    testkit::TestFileFormat Format() const override { return FileFormat(); }
    overtonia::FrameShape TakeHeader(std::span<const uint8_t> header) override;

    int m_unitSlots = kMaxUnits;
    uint32_t m_block1 = 41, m_block3 = 41;
    std::array<int32_t, kMaxUnits> m_unitFlags{};
    std::array<std::array<double, kOrders>, kMaxUnits> m_averages{};
    std::string m_resultText, m_timeText;
};

// The saved tests of the test folder (".ihd_3_12" files), each entry's record holding only its header.
using TestFileIndex = overtonia::StoredTests<CHarmonicTestFile>;

// <app_data>/IEC61000/TestFile_3_12/
std::string TestFolder();
// The limit table's name; "------" for none.
std::string LimitTableName(int table);

} // namespace iec312
