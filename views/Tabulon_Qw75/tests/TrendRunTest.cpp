// The QW750 trend run over recordings of the simulator's storage: every frame of a normal recording gives
// each trend one point a frame interval after the last, in the item's base unit, within the simulator's
// stated signal (element e from 0 draws a fundamental of 230 + e V and 5 + 0.5 e A with a few per cent of
// harmonics on top); a cancelled run stops before the next frame.
#include "views/Tabulon_Qw75/Qw75Trend.h"
#include "views/Tabulon_Qw75/Qw75TrendRun.h"

#include "tests/support/SimProcess.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace tabulon75;

namespace {

std::vector<std::string> NormalRecording(const TempFolder& folder, int frames)
{
    const std::string dir = folder.path("normal");
    EXPECT_EQ(support::SimProcess::runToEnd({"--model", "QW750", "--samples", "4", "--write-recording", dir,
                                             "--frames", std::to_string(frames), "--files", "2",
                                             "--storage-mode", "0", "--store-name", "run"}),
              0);
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(dir))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

struct CollectingSink final : tabulon::TrendRunSink {
    void Started(uint32_t n) override { total = n; }
    void Frame() override { ++frames; }
    void Points(std::vector<tabulon::TrendPoint> p,
                const std::array<std::wstring, tabulon::kTrendCount>& u) override
    {
        for (const tabulon::TrendPoint& point : p)
            points[point.trend].push_back(point);
        units = u;
    }
    void Finished() override { finished = true; }
    void Stopped() override { stopped = true; }
    uint32_t total = 0, frames = 0;
    bool finished = false, stopped = false;
    std::map<int, std::vector<tabulon::TrendPoint>> points;
    std::array<std::wstring, tabulon::kTrendCount> units;
};

int RowNamed(const std::wstring& name)
{
    const std::vector<std::wstring> names = Qw75TrendItemNames(1);
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

} // namespace

TEST(Qw75TrendRun, TheNormalRowsNameTheirItems)
{
    ASSERT_EQ(Qw75NormalTrendRows().size(), Qw75TrendItemNames(1).size());
    // A row has orders exactly where its name marks the order's place.
    for (size_t r = 0; r < Qw75NormalTrendRows().size(); ++r)
        EXPECT_EQ(Qw75NormalTrendRows()[r].hasOrder,
                  Qw75TrendItemNames(1)[r].find(L"()") != std::wstring::npos)
            << r;
    struct Case {
        const wchar_t* name;
        int function;
        bool motor;
    };
    const Case cases[] = {{L"Urms", 1, false},   {L"Uac", 120, false}, {L"U()", 14, false},
                          {L"WP()", 124, false}, {L"Uff", 98, false},  {L"Pmpp", 142, false},
                          {L"ΔI", 118, false},   {L"Speed", 73, true}, {L"Theta", 107, true},
                          {L"Eff", 140, true},   {L"Loss", 139, true}, {L"F20", 97, false}};
    for (const Case& c : cases) {
        const int r = RowNamed(c.name);
        ASSERT_LT(r, 133);
        EXPECT_EQ(Qw75NormalTrendRows()[static_cast<size_t>(r)].function, c.function) << r;
        EXPECT_EQ(Qw75NormalTrendRows()[static_cast<size_t>(r)].motor, c.motor) << r;
    }
}

TEST(Qw75TrendRun, EveryFrameOfANormalRecordingGivesEachTrendItsPoint)
{
    TempFolder folder;
    tabulon::Qw75ReaderRef reader(new tabulon::QW75_multi_file_reader);
    ASSERT_EQ(reader->Open(nullptr, NormalRecording(folder, 12)), tabulon::kReaderOk);
    ASSERT_EQ(reader->GetFrameCount(), 12u);
    const std::vector<tabulon::TrendRunEntry> entries = {{0, 0, RowNamed(L"Urms"), 0},
                                                         {1, 1, RowNamed(L"Irms"), 0},
                                                         {4, 1, RowNamed(L"Urms"), 0},
                                                         {6, 0, RowNamed(L"P"), 0},
                                                         {5, 7, RowNamed(L"Urms"), 0}};
    std::atomic<bool> cancel{false};
    CollectingSink sink;
    ASSERT_TRUE(RunQw75TrendAnalysis(*reader, 1, entries, cancel, sink));
    EXPECT_TRUE(sink.finished);
    EXPECT_EQ(sink.total, 12u);
    EXPECT_EQ(sink.frames, 12u);
    struct Expect {
        int trend;
        double low, high;
        const wchar_t* unit;
    };
    const Expect cases[] = {{0, 230.0, 230.0 * 1.01, L"V"},
                            {1, 5.5, 5.5 * 1.05, L"A"},
                            {4, 231.0, 231.0 * 1.01, L"V"},
                            {6, 0.5 * 230 * 5, 230.0 * 1.01 * 5 * 1.05, L"W"},
                            // ΣA (element 7 of seven): the simulator wires elements 1 to 3 as 3P4W.
                            {5, 230.0, 232.0 * 1.01, L"V"}};
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.trend);
        const auto& points = sink.points[c.trend];
        ASSERT_EQ(points.size(), 12u);
        for (size_t k = 0; k < points.size(); ++k) {
            // The simulator stores a frame every 500 ms.
            EXPECT_DOUBLE_EQ(points[k].x, 0.5 * static_cast<double>(k));
            EXPECT_GE(points[k].y, c.low);
            EXPECT_LE(points[k].y, c.high);
        }
        EXPECT_EQ(sink.units[static_cast<size_t>(c.trend)], c.unit);
    }
    // The reader is back at its first record for the next user.
    EXPECT_NE(reader->Records().NextRecord(), nullptr);
}

TEST(Qw75TrendRun, ACancelledRunStopsBeforeTheNextFrame)
{
    TempFolder folder;
    tabulon::Qw75ReaderRef reader(new tabulon::QW75_multi_file_reader);
    ASSERT_EQ(reader->Open(nullptr, NormalRecording(folder, 6)), tabulon::kReaderOk);
    std::atomic<bool> cancel{true};
    CollectingSink sink;
    EXPECT_FALSE(RunQw75TrendAnalysis(*reader, 1, {{0, 0, 0, 0}}, cancel, sink));
    EXPECT_TRUE(sink.stopped);
    EXPECT_FALSE(sink.finished);
    EXPECT_EQ(sink.frames, 0u);
    EXPECT_TRUE(sink.points[0].empty());
}
