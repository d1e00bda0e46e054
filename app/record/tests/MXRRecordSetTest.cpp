// The data recorder's record set over recordings written by the history reader's independent fixture
// writer (Python's sqlite3): decimation by rate, record spans, the short last record, unused elements, and
// the open results.
#include "app/record/Frame.h"
#include "app/record/MXRRecordSet.h"
#include "base/ReleasePtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

IDevice* FakeDevice()
{
    static int token;
    return reinterpret_cast<IDevice*>(&token);
}

// Keeps what each record handed over.
struct Calculation : record::IMXRCalculation {
    double rate = -1;
    std::vector<std::vector<double>> voltage, current; // per element; empty when not used
    uint32_t n = 0;
    void SetSampleRate(double r) override { rate = r; }
    void ComputeRecord(const QwInfo&, std::span<const double* const> v, std::span<const double* const> i,
                       uint32_t count, QW_FRAME&) override
    {
        n = count;
        voltage.assign(6, {});
        current.assign(6, {});
        for (size_t j = 0; j < 6; ++j) {
            if (v[j])
                voltage[j].assign(v[j], v[j] + count);
            if (i[j])
                current[j].assign(i[j], i[j] + count);
        }
    }
};

record::MXRElementMap Map()
{
    record::MXRElementMap m{};
    for (uint8_t j = 0; j < 6; ++j) {
        m.entries[j][0] = static_cast<uint8_t>(2 * j);
        m.entries[j][1] = static_cast<uint8_t>(2 * j + 1);
        m.entries[j][2] = 1;
    }
    return m;
}

QwInfo Info()
{
    QwInfo info = *QwInfo::Create(6, 1);
    for (uint32_t j = 0; j < 6; ++j)
        info.set(qwinfo::ext_ratio, j, 1.0);
    return info;
}

class MXRRecordSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/mxrset-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::wstring Write(int rate, const std::vector<std::string>& channels)
    {
        std::string cmd = "/usr/bin/python3 '" MXR_FIXTURE_WRITER "' '" + m_root + "' MXR900.mxs " +
                          std::to_string(rate) + " 65536";
        for (const auto& c : channels)
            cmd += " '" + c + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const std::string p = m_root + "/MXR900.mxs";
        return std::wstring(p.begin(), p.end());
    }

    std::string m_root;
};

using SetPtr = Utility::ReleasePtr<IRecordSet>;

SetPtr Open(const std::wstring& path, Calculation& calc, const QwInfo* info, record::MXRElementMap map,
            int expect = 0)
{
    IRecordSet* set = nullptr;
    EXPECT_EQ(record::CreateMXRRecordSet(FakeDevice(), &set, &calc, path.c_str(), info, map), expect);
    EXPECT_EQ(set == nullptr, expect != 0);
    return SetPtr(set);
}

double Value(int64_t sample, double coefficient = 1.0)
{
    return (static_cast<double>(sample % 65536) - 32768.0) * coefficient;
}

TEST_F(MXRRecordSetTest, OneMegahertzIsDecimatedByTenWithAShortLastRecord)
{
    // Elements 0 and 1 recorded; element 1 switched off; the other elements' channels are missing.
    const auto path = Write(1000000, {"0:u0.db:1:ramp250000", "1:i0.db:2:ramp250000", "2:u1.db:1:ramp1000",
                                      "3:i1.db:1:ramp1000"});
    Calculation calc;
    QwInfo info = Info();
    info.set(qwinfo::ext_ratio, 0, 3.0);
    auto map = Map();
    map.entries[1][2] = 0;
    SetPtr set = Open(path, calc, &info, map);
    ASSERT_TRUE(set);
    EXPECT_EQ(calc.rate, 1000000.0);
    EXPECT_EQ(set->GetVersion(), 1u);
    // 250000 samples in spans of 100000: two whole records and one of 5000 values.
    ASSERT_EQ(set->GetRecordCount(), 3u);

    QW_FRAME* frame = set->ReadCurrentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frame_number, 0u);
    EXPECT_EQ(frame->record_count, 3u);
    ASSERT_EQ(calc.n, 10000u);
    for (int k : {0, 1, 9999}) {
        EXPECT_EQ(calc.voltage[0][k], Value(10 * k)) << k;
        EXPECT_EQ(calc.current[0][k], Value(10 * k, 2.0) * 3.0) << k; // current ratio applied
    }
    for (size_t j = 1; j < 6; ++j)
        EXPECT_TRUE(calc.voltage[j].empty() && calc.current[j].empty()) << j;

    ASSERT_EQ(set->MoveNext(), 1);
    set->ReadCurrentFrame();
    EXPECT_EQ(calc.voltage[0][0], Value(100000));
    ASSERT_EQ(set->SetCurrentIndex(2), 1);
    set->ReadCurrentFrame();
    ASSERT_EQ(calc.n, 5000u);
    EXPECT_EQ(calc.voltage[0][4999], Value(249990));
    EXPECT_EQ(set->MoveNext(), 1);
    EXPECT_EQ(set->GetCurrentIndex(), 0u); // the cursor wraps
    EXPECT_EQ(set->SetCurrentIndex(3), 0);
}

TEST_F(MXRRecordSetTest, FiftyKilohertzKeepsEverySampleAndZeroesWhatAShortChannelLacks)
{
    const auto path = Write(50000, {"0:u0.db:1:ramp25000", "1:i0.db:1:ramp22500"});
    Calculation calc;
    QwInfo info = Info();
    SetPtr set = Open(path, calc, &info, Map());
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetRecordCount(), 3u);
    ASSERT_EQ(set->SetCurrentIndex(1), 1);
    set->ReadCurrentFrame();
    EXPECT_EQ(calc.voltage[0][7], Value(10007));
    ASSERT_EQ(set->SetCurrentIndex(2), 1);
    set->ReadCurrentFrame();
    // Voltage has 5000 values left, current 2500: the rest of the current array is zero, not the values
    // of the record before.
    ASSERT_EQ(calc.n, 5000u);
    EXPECT_EQ(calc.voltage[0][4999], Value(24999));
    EXPECT_EQ(calc.current[0][2499], Value(22499));
    EXPECT_EQ(calc.current[0][2500], 0.0);
    EXPECT_EQ(calc.current[0][4999], 0.0);
}

TEST_F(MXRRecordSetTest, OpenResults)
{
    Calculation calc;
    QwInfo info = Info();
    Open(Write(1000, {"0:u.db:1:ramp10"}), calc, nullptr, Map(), record::kRecordSetNoDeviceInfo);
    QwInfo empty;
    Open(Write(1000, {"0:u.db:1:ramp10"}), calc, &empty, Map(), record::kRecordSetNoDeviceInfo);
    Open(L"/nonexistent/MXR900.mxs", calc, &info, Map(), record::kRecordSetNoHistory);
    IRecordSet* set = nullptr;
    EXPECT_EQ(record::CreateMXRRecordSet(nullptr, &set, &calc, L"/x", &info, Map()),
              record::kRecordSetNoDevice);
    EXPECT_EQ(set, nullptr);

    // A recording without channels opens with no records: moving and reading do nothing.
    SetPtr none = Open(Write(1000, {}), calc, &info, Map());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetRecordCount(), 0u);
    EXPECT_EQ(none->MoveNext(), 0);
    EXPECT_EQ(none->ReadCurrentFrame(), nullptr);

    // A channel numbered beyond the recorder's twelve takes no part in the count.
    SetPtr extra = Open(Write(1000, {"0:u.db:1:ramp15000", "1:i.db:1:ramp15000", "12:x.db:1:ramp99"}), calc,
                        &info, Map());
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->GetRecordCount(), 2u);
}

} // namespace
