// The files the power meter's list view stores (LF lines, every field closed by ",") load as one recording
// whose frames hold the values that were stored.
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/PMValuelist/StoreManager.h"
#include "views/PMValuelist/tests/Readings.h"

#include "base/ProgramFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

TEST(ListViewFiles, ThreeStoredSegmentsOfAQw46LoadWithTheirValues)
{
    pmview::StoreSettings s(3);
    s.storeMode = pmview::kUnlimited;
    s.splitStore = true;
    s.singleStoreCounts = 100;
    s.folder = (fs::path(Utility::GetAppDataFolder()) / "pmstore").string();
    fs::remove_all(s.folder);
    fs::create_directories(s.folder);
    constexpr int kReadings = 250;
    {
        pmview::StoreManager store("QW46", {});
        ASSERT_TRUE(store.Start(s));
        for (int i = 0; i < kReadings; ++i) {
            // The store drops a batch rather than keep the acquisition thread waiting: readings go no
            // faster than its writer takes them, as a meter's would.
            ASSERT_TRUE(
                support::WaitUntil([&] { return store.QueuedBatches() < pmview::kMaxBatchesInFlight; }));
            store.Push(pmview::test::MakeReading(i));
        }
        ASSERT_TRUE(store.Stop(30000));
    }
    std::vector<std::string> files;
    for (const auto& run : fs::directory_iterator(s.folder))
        for (const auto& file : fs::directory_iterator(run.path()))
            files.push_back(file.path().string());
    ASSERT_EQ(files.size(), 3u);
    std::reverse(files.begin(), files.end());

    pmtabulon::CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load(files, message)) << message;
    EXPECT_EQ(parser.GetModelName(), "QW46");
    ASSERT_EQ(parser.GetFrameCount(), static_cast<uint32_t>(kReadings));
    parser.Rewind();
    for (int i = 0; i < kReadings; ++i) {
        const auto frame = parser.GetNextFrame();
        // The stored reading i: normal value j of group e is i + 100 e + 0.001 j, sigma group e = 3.
        for (int e = 0; e < 4; ++e) {
            EXPECT_NEAR(frame->normal[e][qw40::kU], i + 100.0 * e, 1e-9) << i << " " << e;
            EXPECT_NEAR(frame->normal[e][qw40::kI], i + 100.0 * e + 0.001, 1e-9) << i << " " << e;
        }
    }
}
