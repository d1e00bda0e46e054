// The curves' point stores and colours, the wave cache file with its statistics and raw-wave export, the
// CSV line writer and the curve list (offscreen).

#include "compat/ui/COneRow.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/kit/testview/CsvLineWriter.h"
#include "views/kit/testview/WaveCacheFile.h"
#include "views/kit/testview/WaveShowControlView.h"
#include "tests/support/TempFolder.h"

#include "base/ProgramFolder.h"
#include "base/Random15.h"
#include "base/bytes/File.h"
#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <set>

namespace {

using compat::winmsg::HeadlessUser;
namespace wm = compat::winmsg;

// Handed to the test framework, which owns it and sets it up before the first test runs.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LvrtWaveTests"));

// A multiple of 7, so the seven regions divide evenly and a test can fill one completely with
// about a megabyte of samples.
constexpr uint64_t kSmallCache = 7 * 1024 * 1024; // regions of 1 MiB: 131 072 samples

// Sets the three fields that decide a curve's region; the rest keep their defaults. The DC voltage
// curve needs group -1 passed explicitly.
WaveShowItem Curve(int kind, int phase, int group = 1)
{
    WaveShowItem c;
    c.kind = kind;
    c.phase = phase;
    c.group = group;
    return c;
}

// What python's csv module reads of a file: the row count and the first data row's fields.
std::string PythonCsv(const std::string& path)
{
    // An empty newline argument hands the line ends to the csv module unchanged. The path sits in
    // single quotes, so it must not contain one. The script indexes rows 0 and 1 and the last, so
    // a file with fewer than two rows prints nothing to the pipe.
    const std::string cmd =
        "/usr/bin/python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1],newline='',"
        "encoding='gbk'))); print(len(r), '|'.join(r[0]), '|'.join(r[1]), '|'.join(r[-1]))\" '" +
        path + "'";
    // Stays empty when the command cannot run or fails, and the caller's comparison then fails
    // too.
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        // A longer output line arrives in pieces, which are simply joined.
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

TEST(WaveStore, DropsNonFiniteValuesAndSearchesByTime)
{
    CVectorWaveData store;
    // A sample is written value first, then time. The three non-finite ones come before the finite
    // one, so index 0 shows that they left no gap.
    store.Append({std::numeric_limits<double>::quiet_NaN(), 0.0});
    store.Append({std::numeric_limits<double>::infinity(), 0.1});
    store.Append({-std::numeric_limits<double>::infinity(), 0.2});
    store.Append({5, 0.3});
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.GetAt(0).y, 5);

    CVectorWaveData s;
    // An empty store answers -1 for both limits, so a caller has to ask IsEmpty to tell this from
    // real data.
    EXPECT_EQ(s.GetMinY(), -1.0);
    EXPECT_EQ(s.GetMaxY(), -1.0);
    EXPECT_EQ(s.IsEmpty(), 1);
    const double times[] = {0.0, 0.1, 0.1, 0.1, 0.2};
    const double values[] = {3, -2, -2, 7, 1};
    // Appended in ascending time, the order the binary searches rely on.
    for (int i = 0; i < 5; ++i)
        s.Append({values[i], times[i]});
    EXPECT_EQ(s.GetMinY(), -2);
    EXPECT_EQ(s.GetMaxY(), 7);
    // The two searches differ by the samples at exactly that time.
    EXPECT_EQ(s.LowerBound(0, 5, 0.1), 1);
    // The samples at 0.1 hold indexes 1 to 3. The lower bound is 1 and the upper bound 4, and
    // their difference is the three equal samples.
    EXPECT_EQ(s.UpperBound(0, 5, 0.1), 4);
    // A time after the last sample gives the end of the range, 5, which is not a readable index.
    EXPECT_EQ(s.LowerBound(0, 5, 0.3), 5);
    // The search begins at index 2, whose time 0.1 is already past 0.0, so the start of the range
    // comes back and not 0.
    EXPECT_EQ(s.UpperBound(2, 5, 0.0), 2);
    s.Truncate(2);
    EXPECT_EQ(s.GetCount(), 2);
}

TEST(WaveStore, RandomColoursStayInsideTheTable)
{
    // rand() of the C library runs to 2^31 - 1 here, so an index worked as rand() / 32768 * 24 would run far
    // past the 24 colours.
    std::set<COLORREF> table;
    for (int i = 0; i < kCurveColourCount; ++i)
        table.insert(CurveColourAt(i));
    // A fixed seed makes the draws the same on each run.
    Utility::SeedRand15(7);
    std::set<COLORREF> seen;
    // About 208 draws per entry (5000 / 24), so an entry missing from the result points to the
    // index arithmetic and not to chance.
    for (int i = 0; i < 5000; ++i) {
        const COLORREF c = RandomCurveColour();
        ASSERT_TRUE(table.count(c)) << std::hex << c;
        seen.insert(c);
    }
    EXPECT_EQ(seen, table); // every entry turns up (two are the same orange)
    // Together with the next line this pins both ends of the table, which the set comparison
    // cannot do because a set ignores order.
    EXPECT_EQ(CurveColourAt(0), RGB(255, 255, 255));
    EXPECT_EQ(CurveColourAt(23), RGB(248, 189, 82));
}

TEST(CsvLineWriter, WritesGbkLinesEndedByOneLineFeed)
{
    support::TempFolder dir{"lvrt"};
    auto writer = lvrt::CsvLineWriter::Create(dir.File("a.csv"));
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->WriteLine(L"电压,1"));
    EXPECT_TRUE(writer->WriteRawLine("2.50000"));
    // Closed before the file is read back, so the comparison sees the finished file.
    EXPECT_TRUE(writer->Close());
    // Each of the two Chinese characters takes two bytes in GBK, and no carriage return precedes
    // the line feed. The raw line is passed through unconverted.
    EXPECT_EQ(bytes::ReadWholeFile(dir.File("a.csv")), std::string("\xb5\xe7\xd1\xb9,1\n2.50000\n"));

    // A device that takes no bytes: the failure reaches the caller.
    auto full = lvrt::CsvLineWriter::Create("/dev/full");
    // Opening this device succeeds and writing to it fails. One short line must already report
    // that, so the failure cannot wait in a buffer until Close.
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->WriteLine(L"U1"));
}

TEST(WaveCache, SizeComesFromTheApplicationSettings)
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    // The folder may not exist yet, and the setting could not be written without it.
    std::filesystem::create_directories(Utility::GetConfigFolder());
    // A file left over from earlier would hide the default of 800 MiB checked next.
    std::filesystem::remove(ini);
    EXPECT_EQ(lvrt::CWaveCacheFile::ConfiguredSize(), 800ull * 1024 * 1024);
    // The setting counts in MiB, so 3 becomes 3 145 728 bytes.
    ASSERT_TRUE(WritePrivateProfileString("LVRT", "CacheMiB", "3", ini.c_str()));
    EXPECT_EQ(lvrt::CWaveCacheFile::ConfiguredSize(), 3ull * 1024 * 1024);
    // Removed again so that whatever runs next sees the default size.
    std::filesystem::remove(ini);
}

TEST(WaveCache, RegionsKeepTheirSamples)
{
    support::TempFolder dir{"lvrt"};
    lvrt::CWaveCacheFile cache;
    ASSERT_TRUE(cache.CreateWaveCache(dir.File("LVRTLOADWAVE.dat"), kSmallCache));
    // A sample is an 8-byte double: 7 340 032 / 7 / 8 = 131 072 samples.
    EXPECT_EQ(cache.RegionCapacity(), kSmallCache / 7 / 8);

    const WaveShowItem u2 = Curve(5, 1);
    double ten[10];
    for (int i = 0; i < 10; ++i)
        ten[i] = 100.0 + i;
    // Receives the number of samples the region holds after the call, not the number just added;
    // the later append that fills the region shows the difference.
    uint32_t total = 0;
    ASSERT_TRUE(cache.AppendSamples(&u2, ten, 10, &total));
    EXPECT_EQ(total, 10u);
    double v = 0;
    EXPECT_TRUE(cache.ReadSample(&u2, 9, &v));
    EXPECT_EQ(v, 109.0);
    // Ten samples occupy indexes 0 to 9, so 10 is the first that cannot be read.
    EXPECT_FALSE(cache.ReadSample(&u2, 10, &v));

    // The region of each channel, and none for what has no region.
    struct Case {
        WaveShowItem curve;
        int region;
    };
    // Voltages map to regions 0 to 2, the DC voltage to 3 and currents to 4 to 6. The four refused
    // curves have a phase that does not fit their kind, a kind that is not sampled, or a second
    // group.
    const Case cases[] = {{Curve(5, 0), 0},   {Curve(5, 2), 2},     {Curve(6, 0), 4},
                          {Curve(6, 2), 6},   {Curve(7, 3, -1), 3}, {Curve(6, 3), -1},
                          {Curve(5, -1), -1}, {Curve(1, 0), -1},    {Curve(5, 0, 2), -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(lvrt::CWaveCacheFile::RegionOf(c.curve), c.region) << c.curve.kind << " " << c.curve.phase;
        if (c.region < 0) {
            EXPECT_FALSE(cache.AppendSamples(&c.curve, ten, 1, &total));
        }
    }

    // A recording longer than its region is refused whole; U3, which follows U2, stays intact.
    const WaveShowItem u3 = Curve(5, 2);
    ASSERT_TRUE(cache.AppendSamples(&u3, ten, 3, &total));
    // Ten samples are already stored, so 131 072 - 10 more fill the region to its last slot.
    std::vector<double> rest(cache.RegionCapacity() - 10, 1.5);
    ASSERT_TRUE(cache.AppendSamples(&u2, rest.data(), static_cast<uint32_t>(rest.size()), &total));
    EXPECT_EQ(total, cache.RegionCapacity());
    // A single sample too many is enough for the refusal, and the count checked below must not
    // have moved.
    EXPECT_FALSE(cache.AppendSamples(&u2, ten, 1, &total));
    EXPECT_EQ(cache.GetLastErrorText(), lvrt::CWaveCacheFile::kRegionFullText);
    EXPECT_EQ(cache.SampleCount(1), cache.RegionCapacity());
    // The region of U3 begins where that of U2 ends, so its first samples would be the ones
    // damaged by an overrun.
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache.ReadSample(&u3, i, &v));
        EXPECT_EQ(v, 100.0 + i);
    }

    // A second creation on the open cache starts the counts again.
    ASSERT_TRUE(cache.CreateWaveCache(dir.File("LVRTLOADWAVE.dat"), kSmallCache));
    EXPECT_EQ(cache.SampleCount(1), 0u);
    // Reading goes by the count and not by what the file contains, so a sample of the previous run
    // cannot reappear.
    EXPECT_FALSE(cache.ReadSample(&u2, 0, &v));
}

TEST(WaveCache, StatisticsOverAnInterval)
{
    support::TempFolder dir{"lvrt"};
    lvrt::CWaveCacheFile cache;
    ASSERT_TRUE(cache.CreateWaveCache(dir.File("c.dat"), kSmallCache));
    const WaveShowItem i1 = Curve(6, 0);
    // 12 000 samples (three chunks of reading): sample k is sin(k / 100) * 10 + 2.
    std::vector<double> samples(12000);
    // The expected results are gathered while the samples are made. The starting limits lie far
    // outside the samples' range of -8 to 12, so the first sample replaces both.
    double sum = 0, lo = 1e300, hi = -1e300;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] = std::sin(double(k) / 100) * 10 + 2;
        sum += samples[k];
        lo = std::min(lo, samples[k]);
        hi = std::max(hi, samples[k]);
    }
    uint32_t total = 0;
    ASSERT_TRUE(cache.AppendSamples(&i1, samples.data(), 12000, &total));

    // The end index may lie far beyond the data; the interval is then cut at the last sample, 11
    // 999.
    WaveStatistics all = cache.GetStatistics(&i1, 0, 99999999);
    EXPECT_EQ(all.valid, 1);
    EXPECT_DOUBLE_EQ(all.maximum, hi);
    EXPECT_DOUBLE_EQ(all.minimum, lo);
    // Compared with a tolerance because adding in another order can round differently. The maximum
    // and minimum are stored samples and need none.
    EXPECT_NEAR(all.mean, sum / 12000, 1e-9);

    // Samples 5..7 of an interval: 2 + 10 sin(0.05), ..., their mean by hand.
    const WaveStatistics part = cache.GetStatistics(&i1, 5, 7);
    EXPECT_EQ(part.valid, 1);
    // Both ends of the interval count, so 5 to 7 is three samples and the sum is divided by 3.
    EXPECT_NEAR(part.mean, 2 + 10 * (std::sin(0.05) + std::sin(0.06) + std::sin(0.07)) / 3, 1e-12);

    // Index 12 000 is one past the last sample. Nothing lies in the interval, so the structure
    // keeps its initial values.
    const WaveStatistics none = cache.GetStatistics(&i1, 12000, 12001);
    EXPECT_EQ(none.valid, 0);
    EXPECT_EQ(none.maximum, -999999999.0);
    EXPECT_EQ(none.minimum, 9999999999.0);
    EXPECT_EQ(none.mean, -999999999.0);
    // An interval whose end precedes its start is empty, not swapped.
    EXPECT_EQ(cache.GetStatistics(&i1, 3, 2).valid, 0);
}

TEST(WaveCache, FileOperationsRefuseWhatDoesNotFit)
{
    support::TempFolder dir{"lvrt"};
    // An existing empty file cannot be mapped.
    ASSERT_TRUE(bytes::File::Open(dir.File("empty.dat"), bytes::File::Access::create));
    lvrt::CWaveCacheFile empty;
    EXPECT_FALSE(empty.OpenFile(dir.File("empty.dat"), false, 0));
    EXPECT_EQ(empty.GetLastErrorText(), "文件大小为0，无法打开进行映射操作！");
    EXPECT_FALSE(empty.IsOpen());

    // Once a write would pass the end, every later write fails, also one that fits.
    lvrt::CWaveCacheFile file;
    ASSERT_TRUE(file.OpenFile(dir.File("small.dat"), true, 64));
    char data[64] = {};
    uint32_t written = 0;
    // Uses 40 of the 64 bytes and leaves 24, so the 30 bytes tried next would end at 70.
    EXPECT_TRUE(file.Write(data, 40, &written));
    EXPECT_EQ(written, 40u);
    EXPECT_FALSE(file.Write(data, 30, &written));
    EXPECT_EQ(file.GetLastErrorText(), "文件大小不够");
    EXPECT_TRUE(file.IsFull());
    // Moving the position back makes room, but the full mark stays set, so the 8 bytes that would
    // fit are refused too.
    file.SetWritePos(0);
    EXPECT_FALSE(file.Write(data, 8, &written));
    // A refused write also resets the reported count, which still held a value from before.
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(file.Write(nullptr, 8, &written));
    // The file is still marked full here, yet the message names the argument: the null pointer is
    // reported ahead of the lack of space.
    EXPECT_EQ(file.GetLastErrorText(), "参数错误: p 不能为 NULL");
    uint32_t read = 0;
    // From 60, eight bytes would end at 68, past the 64 of the file.
    file.SetReadPos(60);
    EXPECT_FALSE(file.Read(data, 8, &read));
    file.SetReadPos(0);
    EXPECT_FALSE(file.Read(data, 0, &read));
    // Reading still works on a full file, and the two refused reads have left no lasting mark.
    EXPECT_TRUE(file.Read(data, 8, &read));
    EXPECT_EQ(read, 8u);
}

TEST(WaveCache, FailedCreationAsksAndLeavesTheCacheClosed)
{
    support::TempFolder dir{"lvrt"};
    HeadlessUser user;
    // Given beforehand, because the failing creation asks its question inside the call.
    user.Answer(wm::IDOK);
    lvrt::CWaveCacheFile cache;
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(cache.CreateWaveCache(dir.File("missing/folder/c.dat"), kSmallCache));
    EXPECT_FALSE(cache.IsOpen());
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].text,
              L"创建缓存文件失败，请检查磁盘是否已满！\r\n请尝试更换数据缓存目录再进行测试。");
    EXPECT_EQ(user.Questions()[0].caption, L"操作提示");
}

TEST(WaveCache, DestroyingTheCacheRemovesOnlyItsFile)
{
    support::TempFolder dir{"lvrt"};
    // A neighbour in the same folder, there to show that the clean-up does not reach beyond the
    // cache's own file.
    ASSERT_TRUE(bytes::WriteFileAtomically(dir.File("rec_1.csv"), bytes::Bytes()));
    {
        // The inner block ends the cache's life before the checks below.
        lvrt::CWaveCacheFile cache;
        ASSERT_TRUE(cache.CreateWaveCache(dir.File("LVRTWAVE.dat"), kSmallCache));
        EXPECT_TRUE(std::filesystem::exists(dir.File("LVRTWAVE.dat")));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("LVRTWAVE.dat")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("rec_1.csv")));
}

// Keeps the reported percentages in order, so a test can compare the whole sequence.
class Percent : public lvrt::IPercent {
public:
    void SetPercent(int percent) override { seen.push_back(percent); }
    std::vector<int> seen;
};

// Stands in for the file dialog during its lifetime and puts the previous asker back afterwards.
// The installed function holds this object's address, so the object must stay in place while it is
// active. An empty answer means that the user cancelled.
class FileAnswer {
public:
    explicit FileAnswer(std::vector<std::wstring> answer)
    {
        m_previous = wm::SetFileAsker([this, answer](const wm::FileQuestion& q) {
            questions.push_back(q);
            return answer;
        });
    }
    ~FileAnswer() { wm::SetFileAsker(m_previous); }
    std::vector<wm::FileQuestion> questions;

private:
    wm::FileAsker m_previous;
};

TEST(WaveCache, RawWaveExport)
{
    support::TempFolder dir{"lvrt"};
    HeadlessUser user;
    lvrt::CWaveCacheFile cache;
    // Not tested yet: told so, nothing asked.
    user.Answer(wm::IDOK);
    // Refused before any file question because no cache is open. The percentage receiver may be
    // null.
    EXPECT_FALSE(cache.ExportRawWave(L"raw.csv", nullptr));
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].text, L"请先进行测试后在导出原始电压波形！");

    ASSERT_TRUE(cache.CreateWaveCache(dir.File("c.dat"), kSmallCache));
    // 250 samples per channel; channel c of sample k holds c * 1000 + k / 4.
    const int regions[] = {0, 1, 2, 4, 5, 6, 3};
    // Listed in the order of the exported columns, where the DC voltage comes last although its
    // region is 3.
    const WaveShowItem curves[] = {Curve(5, 0), Curve(5, 1), Curve(5, 2),    Curve(6, 0),
                                   Curve(6, 1), Curve(6, 2), Curve(7, 3, -1)};
    for (int c = 0; c < 7; ++c) {
        std::vector<double> s(250);
        // Dividing by 4.0 keeps the quarters: the last sample, k = 249, adds 62.25 to its
        // channel's thousands.
        for (int k = 0; k < 250; ++k)
            s[static_cast<std::size_t>(k)] = c * 1000 + k / 4.0;
        uint32_t total = 0;
        ASSERT_TRUE(cache.AppendSamples(&curves[c], s.data(), 250, &total));
        EXPECT_EQ(lvrt::CWaveCacheFile::RegionOf(curves[c]), regions[c]);
    }
    const std::string out = dir.File("raw.csv");
    {
        FileAnswer files({std::filesystem::path(out).wstring()});
        Percent percent;
        ASSERT_TRUE(cache.ExportRawWave(L"raw.csv", &percent));
        // 40 and 80 are rows 100 and 200 of 250, and 100 marks the end.
        EXPECT_EQ(percent.seen, (std::vector<int>{40, 80, 100}));
        ASSERT_EQ(files.questions.size(), 1u);
        EXPECT_EQ(files.questions[0].start, L"raw.csv");
    }
    // 251 rows are the header and 250 samples. The thousands in each field show which channel
    // fills the column.
    EXPECT_EQ(PythonCsv(out), "251 U1|U2|U3|I1|I2|I3|Udc "
                              "0.00000|1000.00000|2000.00000|3000.00000|4000.00000|5000.00000|6000.00000 "
                              "62.25000|1062.25000|2062.25000|3062.25000|4062.25000|5062.25000|6062.25000\n");

    // An existing file: asked first; Cancel keeps it as it was.
    {
        FileAnswer files({std::filesystem::path(out).wstring()});
        user.Answer(wm::IDCANCEL);
        // Taken before the call, so that even a truncation of the existing file would be noticed.
        const auto before = bytes::ReadWholeFile(out);
        EXPECT_FALSE(cache.ExportRawWave(L"raw.csv", nullptr));
        EXPECT_EQ(user.Questions().back().text, L"文件已存在是否替换？");
        EXPECT_EQ(bytes::ReadWholeFile(out), before);
    }
    // A file that takes no bytes: "写入文件失败".
    {
        FileAnswer files({L"/dev/full"});
        user.Answer(wm::IDOK);
        EXPECT_FALSE(cache.ExportRawWave(L"raw.csv", nullptr));
        // Looks at the latest question, since the earlier ones of this test are still in the list.
        EXPECT_EQ(user.Questions().back().text, L"写入文件失败");
    }
    // Cancelled: nothing written, nothing asked.
    {
        FileAnswer files({});
        // The questions add up over the whole test, so "nothing asked" is checked as an unchanged
        // count.
        const std::size_t asked = user.Questions().size();
        EXPECT_FALSE(cache.ExportRawWave(L"raw2.csv", nullptr));
        EXPECT_EQ(user.Questions().size(), asked);
        EXPECT_FALSE(std::filesystem::exists(dir.File("raw2.csv")));
    }
}

// The export's writing half, as the view's worker runs it: under the owner's lock, with a cancel flag.
// 2500 rows span three blocks of rows read at a time; U1 holds k / 4 at row k.
TEST(WaveCache, TheWritingHalfOfTheExportEndsAsItsCaseSays)
{
    // The last row follows from the sample count. With 2500 rows it is k = 2499, and 2499 / 4 =
    // 624.75. With 1234 samples in U2 it is k = 1233, giving 308.25, and the header makes 1235
    // rows.
    const struct {
        const char* name;
        uint32_t u2Samples;
        int cancelAtPercent; // -1: never
        lvrt::RawWaveWritten end;
        const char* csv; // what python reads; nullptr: no file left
    } cases[] = {
        {"whole", 2500, -1, lvrt::RawWaveWritten::Done,
         "2501 U1|U2|U3|I1|I2|I3|Udc "
         "0.00000|1000.00000|2000.00000|3000.00000|4000.00000|"
         "5000.00000|6000.00000 "
         "624.75000|1624.75000|2624.75000|3624.75000|4624.75000|"
         "5624.75000|6624.75000\n"},
        // U2 ends inside the second block: the lines up to its last sample stay.
        {"short channel", 1234, -1, lvrt::RawWaveWritten::ReadFailed,
         "1235 U1|U2|U3|I1|I2|I3|Udc "
         "0.00000|1000.00000|2000.00000|3000.00000|4000.00000|5000.00000|6000.00000 "
         "308.25000|1308.25000|2308.25000|3308.25000|4308.25000|5308.25000|6308.25000\n"},
        // Cancelled after line 1000 (40 %): the third block is not written and the file goes.
        {"cancelled", 2500, 40, lvrt::RawWaveWritten::Cancelled, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempFolder dir{"lvrt"};
        HeadlessUser user;
        lvrt::CWaveCacheFile cache;
        ASSERT_TRUE(cache.CreateWaveCache(dir.File("c.dat"), kSmallCache));
        const WaveShowItem curves[] = {Curve(5, 0), Curve(5, 1), Curve(5, 2),    Curve(6, 0),
                                       Curve(6, 1), Curve(6, 2), Curve(7, 3, -1)};
        for (int k = 0; k < 7; ++k) {
            // Index 1 is U2, the one channel whose length varies between the cases.
            const uint32_t n = k == 1 ? c.u2Samples : 2500;
            std::vector<double> samples(n);
            for (uint32_t i = 0; i < n; ++i)
                samples[i] = k * 1000 + i / 4.0;
            uint32_t total = 0;
            ASSERT_TRUE(cache.AppendSamples(&curves[k], samples.data(), n, &total));
        }
        const std::string out = dir.File("raw.csv");
        std::optional<lvrt::RawWaveTarget> target;
        {
            // Limited to the asking half, so the writing half below runs without this prepared
            // answer.
            FileAnswer files({std::filesystem::path(out).wstring()});
            target = cache.AskRawWaveTarget(L"raw.csv");
        }
        ASSERT_TRUE(target);
        // The path is new in each case's own folder, so there is no question about replacing a
        // file.
        EXPECT_TRUE(user.Questions().empty());

        std::mutex lock;
        std::atomic<bool> cancel{false};
        class Watch : public lvrt::IPercent {
        public:
            Watch(std::mutex& lock, std::atomic<bool>& cancel, int at)
                : m_lock(lock), m_cancel(cancel), m_at(at)
            {
            }
            void SetPercent(int percent) override
            {
                seen.push_back(percent);
                // Lines are written with the lock free: the wave pane waits for one block at most.
                if (m_lock.try_lock())
                    m_lock.unlock();
                else
                    lockHeld = true;
                // The flag is raised from inside a progress report, which fixes the point of
                // cancellation without a second thread or any timing.
                if (percent == m_at)
                    m_cancel = true;
            }
            std::vector<int> seen;
            bool lockHeld = false;

        private:
            std::mutex& m_lock;
            std::atomic<bool>& m_cancel;
            int m_at;
        } watch(lock, cancel, c.cancelAtPercent);
        // The target is moved in, so it serves for one export and must not be used again here.
        EXPECT_EQ(cache.WriteRawWave(std::move(*target), &watch, &lock, &cancel), c.end);
        EXPECT_FALSE(watch.lockHeld);
        EXPECT_TRUE(user.Questions().empty()); // the writing half tells the user nothing
        ASSERT_FALSE(watch.seen.empty());
        // Progress may repeat a value but must not go back.
        EXPECT_TRUE(std::is_sorted(watch.seen.begin(), watch.seen.end()));
        // 100 is kept for a complete export. A failed or cancelled one has to stop below it, so a
        // progress display cannot show it as finished.
        if (c.end == lvrt::RawWaveWritten::Done)
            EXPECT_EQ(watch.seen.back(), 100);
        else
            EXPECT_LT(watch.seen.back(), 100);
        if (c.csv)
            EXPECT_EQ(PythonCsv(out), c.csv);
        else
            EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Plays both the owner and the measurement source. It answers from the curve id and the two times,
// so a result written to the wrong row or column gives a different text.
class Owner : public lvrt::IWaveCurveListOwner, public lvrt::IGetMeasureData {
public:
    void OnCurveShown(int curveId, bool shown) override { shownCalls.push_back({curveId, shown}); }
    void OnCurveColourChanged(int curveId, COLORREF colour) override { colours.push_back({curveId, colour}); }
    WaveStatistics GetMeasure(int curveId, double t1, double t2) override
    {
        WaveStatistics s;
        // Returns the initial values with valid 0, the case in which the cells must stay empty.
        if (curveId == 2)
            return s; // no samples in the interval
        s.valid = 1;
        // The maximum depends on t2 and the minimum on t1, so exchanged times would show in the
        // cells.
        s.maximum = curveId + t2;
        s.minimum = curveId - t1;
        // More decimals than a cell shows, to check the rounding.
        s.mean = curveId + 0.123456789;
        return s;
    }
    std::vector<std::pair<int, bool>> shownCalls;
    std::vector<std::pair<int, COLORREF>> colours;
};

// Clicks the middle of a cell, or of the tick box in column 0, where the box fills just part of
// the cell. Column 0 of the given row must hold a check item, because the cast does not test it.
void Click(compat::ui::ReportControl& list, const compat::ui::ReportRecord* row, int column)
{
    const QRect cell = list.GetCellRect(row, column);
    // Ends this helper and not the calling test, which goes on with the failure recorded.
    ASSERT_FALSE(cell.isEmpty()) << column;
    QPoint at = cell.center();
    if (column == 0) {
        auto* check = static_cast<compat::ui::CRecordItemCheck*>(row->GetItem(0));
        at = check->GlyphRect(cell).center();
    }
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
}

// Runs the event loop for up to ten seconds, since a posted message is delivered only while events
// are processed. The condition is tested once more at the end, so a late success still counts.
bool WaitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(WaveCurveList, GroupsRowsColoursAndStatistics)
{
    lvrt::CWaveShowControlView list;
    Owner owner;
    list.SetOwner(&owner);
    list.SetMeasureSource(&owner);
    // The six columns add up to 400 (30 + 145 + 30 + 3 * 65), so at 500 the cells to be clicked
    // fit in the width.
    list.resize(500, 400);

    list.BeginGroup(QStringLiteral("三相电压"), true, true);
    list.AddCurve(0, QStringLiteral("Ua"), true, RGB(1, 2, 3));
    // Colour 0 asks for a random one, so the test can check membership in the table but no exact
    // value.
    list.AddCurve(1, QStringLiteral("Ub"), true, 0);
    list.AddCurve(2, QStringLiteral("Uc"), true, 0);
    list.EndGroup();
    list.BeginGroup(QStringLiteral("电压有效值"), false, false);
    // The open group makes this a nested group with a box of its own, although its parent has
    // none.
    list.AddSubGroup(QStringLiteral("电压全周期有效值"), false);
    list.AddCurve(3, QStringLiteral("Uarms"), false, RGB(9, 9, 9));
    // One call closes the sub-group and the next its parent, leaving the top level open.
    list.EndGroup();
    list.EndGroup();
    list.show();
    // The clicks below need real cell rectangles, so the window has to be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    EXPECT_EQ(list.CurveCount(), 4);
    EXPECT_EQ(list.CurveColour(0), RGB(1, 2, 3));
    std::set<COLORREF> table;
    for (int i = 0; i < kCurveColourCount; ++i)
        table.insert(CurveColourAt(i));
    EXPECT_TRUE(table.count(list.CurveColour(1)));
    EXPECT_EQ(list.Colours().size(), 4u);
    // The tree: two top groups, the sub-group inside the second.
    ASSERT_EQ(list.GetRecordCount(), 2);
    EXPECT_EQ(list.GetRecord(0)->childCount(), 3);
    ASSERT_EQ(list.GetRecord(1)->childCount(), 1);
    EXPECT_EQ(list.GetRecord(1)->GetChildRecord(0)->childCount(), 1);

    // The group's box cleared: each of its curves hidden, one call each.
    Click(list, list.GetRecord(0), 0);
    // The calls come in row order. Curve 3 is in the other group and must not appear.
    EXPECT_EQ(owner.shownCalls, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}}));
    for (int id = 0; id < 3; ++id)
        EXPECT_FALSE(static_cast<compat::ui::CRecordItemCheck*>(list.CurveRow(id)->GetItem(0))->IsChecked());
    // One curve ticked.
    owner.shownCalls.clear();
    // Curve 3 was added cleared, so a click ticks it and reports true. Its group is not involved.
    Click(list, list.CurveRow(3), 0);
    EXPECT_EQ(owner.shownCalls, (std::vector<std::pair<int, bool>>{{3, true}}));

    // A colour chosen.
    list.SetColorChooser([](COLORREF, QWidget*) { return std::optional<COLORREF>(RGB(18, 52, 86)); });
    // The chooser set above answers at once in place of a dialog. Column 2 is the colour cell.
    Click(list, list.CurveRow(1), 2);
    EXPECT_EQ(owner.colours, (std::vector<std::pair<int, COLORREF>>{{1, RGB(18, 52, 86)}}));
    // The list has to keep the new colour itself as well as report it.
    EXPECT_EQ(list.CurveColour(1), RGB(18, 52, 86));

    // Statistics from a worker; the cells follow on this thread; invalid ones stay empty.
    std::thread worker([&] { list.UpdateStatistics(0.5, 1.5); });
    // After the join the results are stored and the message is posted, but the cells stay empty
    // until this thread processes events.
    worker.join();
    auto cell = [&](int id, int column) { return list.CurveRow(id)->GetItem(column)->GetCaption(); };
    // Waiting for one cell is enough, because a single pass of the message handler writes all
    // rows.
    ASSERT_TRUE(WaitFor([&] { return !cell(0, 3).isEmpty(); }));
    // Curve 0 with times 0.5 and 1.5 gives 0 + 1.5 and 0 - 0.5. The mean of curve 3 is 3.123456789
    // before rounding.
    EXPECT_EQ(cell(0, 3), QStringLiteral("1.50000"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("-0.50000"));
    EXPECT_EQ(cell(3, 5), QStringLiteral("3.12346"));
    EXPECT_TRUE(cell(2, 3).isEmpty());
    EXPECT_TRUE(cell(2, 5).isEmpty());

    // After clearing, a curve goes to the top level whatever was open.
    list.BeginGroup(QStringLiteral("g"), true, true);
    // Cleared while a group is still open. The stack must fall back to its top-level entry, or the
    // next curve would be added to a record that no longer exists.
    list.ClearCurves();
    list.AddCurve(7, QStringLiteral("x"), true, RGB(5, 5, 5));
    ASSERT_EQ(list.GetRecordCount(), 1);
    EXPECT_EQ(list.GetRecord(0), list.CurveRow(7));
}

} // namespace
