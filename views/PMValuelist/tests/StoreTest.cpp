// Store runs end to end: readings pushed as the acquisition thread pushes them, files checked byte by byte
// by a reader written apart (read_pm_csv.py), and the failures a user must hear about.
#include "views/PMValuelist/StoreManager.h"
#include "views/PMValuelist/tests/Readings.h"

#include "base/ProgramFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pmview::StoreManager;
using pmview::StoreReport;
using pmview::StoreSettings;
using pmview::test::MakeReading;

namespace {

// Pushes synthetic readings into a StoreManager, lets its writer thread report through a listener,
// and then compares the run folder with the reading numbers it must hold. Recorder collects the
// reports under a lock and lets a test wait for them; HeldWriter adds a gate that stops the writer
// in its first report, so that full queues and late finishes come about by order and not by
// timing. The recorder or gate is declared before the manager that calls it, and so outlives it.
// Store folders are emptied before use, since leftovers would be counted as runs.
std::string FreshFolder(const std::string& name)
{
    const fs::path path = fs::path(Utility::GetAppDataFolder()) / name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path.string();
}

std::vector<fs::path> RunFolders(const std::string& store)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(store))
        out.push_back(e.path());
    // Directory iteration has no fixed order, so the paths are sorted to give an index into the
    // result a stable meaning. Plain files in the folder are listed too.
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// first and last are reading numbers, both included: 1000 and 1999 expect 1000 lines. This works
// because MakeReading builds its values from that number.
struct FileWant {
    std::string name;
    int first, last;
    std::vector<int> extra = {};
};

// Runs the reader on folder with the settings and the files the run must have left.
void ExpectFiles(const std::string& folder, const StoreSettings& s, const std::vector<FileWant>& files)
{
    std::ostringstream json;
    // The texts go into the JSON unescaped, so folder and file names must be free of quotes and
    // backslashes. The casts print the flags as numbers even if they are of a character type.
    json << "{\"folder\":\"" << folder << "\",\"model\":" << s.model << ",\"channels\":[";
    for (int i = 0; i < 4; ++i)
        json << (i ? "," : "") << int(s.channels[i]);
    json << "],\"items\":[";
    for (int i = 0; i < pmview::kItemCount; ++i)
        json << (i ? "," : "") << int(s.items[i]);
    json << "],\"orderBegin\":" << s.harmOrderBegin << ",\"orderEnd\":" << s.harmOrderEnd << ",\"files\":[";
    for (size_t i = 0; i < files.size(); ++i) {
        json << (i ? "," : "") << "{\"name\":\"" << files[i].name << "\",\"first\":" << files[i].first
             << ",\"last\":" << files[i].last << ",\"extra\":[";
        for (size_t k = 0; k < files[i].extra.size(); ++k)
            json << (k ? "," : "") << files[i].extra[k];
        json << "]}";
    }
    json << "]}";
    // The spec lands in the store folder beside the run folder, so RunFolders must be called
    // before this, or it would return spec.json as a further entry.
    const fs::path spec = fs::path(folder).parent_path() / "spec.json";
    std::ofstream(spec) << json.str();
    const std::string command =
        std::string("/usr/bin/python3 ") + PMVIEW_CSV_READER + " " + spec.string() + " 2>&1";
    // The shell merges the reader's error output into the pipe, so a Python traceback shows in the
    // failure text, and an extra line of any kind breaks the comparison with "OK".
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "OK\n");
}

StoreSettings SmallSettings(int mode, bool split, int perFile)
{
    // Items and channels keep the defaults of model 3. perFile sets file boundaries only together
    // with split: the timed case expects 2500 readings in one file although perFile is 1000.
    StoreSettings s(3);
    s.storeMode = mode;
    s.splitStore = split;
    s.singleStoreCounts = perFile;
    s.harmOrderBegin = 2;
    s.harmOrderEnd = 4;
    return s;
}

// A manager whose reports the test can wait for.
struct Recorder {
    // Guards reports and finished, which the manager's threads write and the test reads.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<StoreReport> reports;
    // Stays true once set, so WaitFinished tells of the first run to end and not of a later one.
    bool finished = false;
    StoreManager::Listener Listener()
    {
        return [this](const StoreReport& r) {
            std::scoped_lock l(lock);
            reports.push_back(r);
            finished = finished || r.kind == StoreReport::kFinished;
            changed.notify_all();
        };
    }
    bool WaitFinished()
    {
        std::unique_lock l(lock);
        return changed.wait_for(l, std::chrono::seconds(60), [&] { return finished; });
    }
    // Every batch the writer takes up ends in a report, so a condition on the manager's queue is looked at
    // again after each.
    template <class Condition> bool WaitUntil(Condition condition)
    {
        // The condition runs with the lock held: it may read reports directly, but calling
        // Failures in it would lock the same mutex twice. After 60 s the condition's last value is
        // returned.
        std::unique_lock l(lock);
        return changed.wait_for(l, std::chrono::seconds(60), condition);
    }
    std::vector<std::string> Failures()
    {
        std::scoped_lock l(lock);
        std::vector<std::string> out;
        for (const auto& r : reports)
            if (r.kind == StoreReport::kFailed)
                out.push_back(r.text);
        return out;
    }
};

// Pushes without waiting, for counts that fit the queue or tests that want readings dropped.
void PushReadings(StoreManager& m, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        m.Push(MakeReading(i));
}

// Pushes as a device no faster than the disk does: each reading waits until the writer has room for a
// batch, as the shipped in-flight limit gives it, so none is dropped.
void PushPaced(StoreManager& m, Recorder& rec, int first, int count, unsigned elements = 3)
{
    for (int i = first; i < first + count; ++i) {
        // The caller is the one thread that pushes, so room seen here cannot be taken before the
        // push. A timeout ends this helper only; the caller goes on to its own checks.
        ASSERT_TRUE(rec.WaitUntil([&] { return m.QueuedBatches() < pmview::kMaxBatchesInFlight; }));
        m.Push(MakeReading(i, elements));
    }
}

} // namespace

// name becomes both the test's name and part of its store folder, so it must be unique among the
// cases and made of letters, digits and underscores.
struct ModeCase {
    const char* name;
    int mode;
    bool split;
    int perFile;
    std::vector<FileWant> files; // empty: no run folder at all
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoreModes : public testing::TestWithParam<ModeCase> {};

TEST_P(StoreModes, TwoThousandFiveHundredReadingsGiveTheFiles)
{
    const ModeCase& c = GetParam();
    StoreSettings s = SmallSettings(c.mode, c.split, c.perFile);
    s.folder = FreshFolder(std::string("modes_") + c.name) + "/"; // a trailing separator is accepted
    if (c.mode == pmview::kTrigger) {
        // Start while 999.5 < P < 1500 on channel 1, end at the first stored reading with P > 1999.5.
        s.startList = {{1006, 1, 0, 0, 999.5}, {1006, 1, 0, 1, 1500}};
        // Channel 1 of reading i holds i plus a small fraction, so 1000 is the first to pass 999.5
        // and 2000 the first to pass 1999.5. The reading that ends the run is stored too, hence
        // files up to 2000.
        s.endList = {{1006, 1, 0, 0, 1999.5}};
    }
    Recorder rec;
    {
        StoreManager m("QW46:127.0.0.3:5025", rec.Listener());
        ASSERT_TRUE(m.Start(s));
        EXPECT_FALSE(m.Start(s)) << "a second start while armed";
        PushPaced(m, rec, 0, 2500);
        // In the count_split case 2500 readings end in the middle of a 1000-reading file, so the
        // unfinished rest, 2000 to 2499, is written because of this call.
        m.Stop(30000);
        EXPECT_EQ(m.Dropped(), 0u);
    }
    EXPECT_TRUE(rec.Failures().empty());
    const auto runs = RunFolders(s.folder);
    if (c.files.empty()) {
        EXPECT_TRUE(runs.empty());
        return;
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].filename().string().rfind("QW46-127.0.0.3-5025_CSV_DATA_", 0), 0u) << runs[0];
    ExpectFiles(runs[0].string(), s, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    All, StoreModes,
    testing::Values(
        ModeCase{"timed", pmview::kTimed, false, 1000, {{"PM_CSV_Data.csv", 0, 2499}}},
        ModeCase{"count_split",
                 pmview::kCount,
                 true,
                 1000,
                 {{"PM_CSV_Data_0.csv", 0, 999},
                  {"PM_CSV_Data_1.csv", 1000, 1999},
                  {"PM_CSV_Data_2.csv", 2000, 2499}}},
        ModeCase{"trigger", pmview::kTrigger, false, 1000, {{"PM_CSV_Data.csv", 1000, 2000}}},
        ModeCase{"trigger_split",
                 pmview::kTrigger,
                 true,
                 400,
                 {{"PM_CSV_Data_0.csv", 1000, 1399},
                  {"PM_CSV_Data_1.csv", 1400, 1799},
                  {"PM_CSV_Data_2.csv", 1800, 2000}}},
        ModeCase{"display_only", pmview::kDisplayOnly, false, 1000, {}},
        ModeCase{"unlimited_split100", pmview::kUnlimited, true, 100,
                 [] {
                     std::vector<FileWant> f;
                     // k = 24 gives 2400 to 2499, so 25 full files take the 2500 readings with
                     // none left over.
                     for (int k = 0; k < 25; ++k)
                         f.push_back({"PM_CSV_Data_" + std::to_string(k) + ".csv", 100 * k, 100 * k + 99});
                     return f;
                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFiles, DefaultItemsOfEveryModelReadBack)
{
    for (int model : {1, 2, 3}) {
        StoreSettings s(model);
        s.storeMode = pmview::kUnlimited;
        s.splitStore = false;
        s.folder = FreshFolder("defaults_" + std::to_string(model));
        {
            StoreManager m("PM", {});
            ASSERT_TRUE(m.Start(s));
            for (int i = 0; i < 30; ++i)
                m.Push(MakeReading(i, model == 1 ? 1 : 3));
            EXPECT_TRUE(m.Stop(30000));
        }
        const auto runs = RunFolders(s.folder);
        ASSERT_EQ(runs.size(), 1u);
        ExpectFiles(runs[0].string(), s, {{"PM_CSV_Data.csv", 0, 29}});
    }
}

TEST(StoreFiles, HeaderNamesAndTags)
{
    StoreSettings s(3);
    s.items.fill(0);
    // Item 0 gives a column for each enabled channel, 1 and 4; item 23 gives one for each harmonic
    // order, 2 and 3, on channel 1 alone. That makes 2 + 2 = 4 values, and header and values must
    // agree in number.
    s.items[0] = s.items[23] = 1;
    s.channels = {1, 0, 0, 1};
    s.harmOrderBegin = 2;
    s.harmOrderEnd = 3;
    std::vector<std::string> fields{"Date", "Time"};
    for (auto& f : pmview::BuildHeader(s))
        fields.push_back(f);
    EXPECT_EQ(pmview::JoinCsvFields(fields), "Date,Time,U<E-1>,U<E-\xA6\xB2>,Uk<E-1><K-2>,Uk<E-1><K-3>,");
    EXPECT_EQ(pmview::CollectValues(s, *MakeReading(1)).size(), 4u);

    StoreSettings one(1);
    one.channels[0] = 0;
    EXPECT_TRUE(pmview::BuildHeader(one).empty());
    EXPECT_TRUE(pmview::CollectValues(one, *MakeReading(1, 1)).empty());

    StoreSettings none(2);
    none.channels = {0, 0, 0, 0};
    EXPECT_TRUE(pmview::BuildHeader(none).empty()) << "Math and IntegTime need a channel";
}

TEST(StoreFiles, NumberAndClockTexts)
{
    EXPECT_EQ(pmview::FormatValue(9.87e37), "---OF-");
    EXPECT_EQ(pmview::FormatValue(9.88e37), "---OL-");
    EXPECT_EQ(pmview::FormatValue(9.91e37), "NAN");
    EXPECT_EQ(pmview::FormatValue(9.9e37), "INF");
    EXPECT_EQ(pmview::FormatValue(9.89e37), "------");
    EXPECT_EQ(pmview::FormatValue(9.86e37), "ERROR");
    // The code values are matched exactly: a number off by 1e30, about one part in 10^8, must not
    // get the code's text.
    EXPECT_NE(pmview::FormatValue(9.88e37 + 1e30), "---OL-");
    EXPECT_EQ(pmview::FormatValue(-1.5), "-1.50000");
    pmview::StoreTime t{2025, 3, 3, 9, 5, 7, 42};
    EXPECT_EQ(pmview::FormatStoreLine(t, {1.0}), "2025/03/03,09:05:07:042,1.00000,");
    EXPECT_EQ(pmview::FormatSeconds(3725), "0001:02:05");
}

TEST(StoreFiles, RunFolderIsOneSafeComponent)
{
    // Characters unfit for a file name become '-' one for one, and dots and spaces at both ends
    // go: "../../etc" turns into "..-..-etc" and then "-..-etc". A name with nothing left gives
    // "PM".
    const struct {
        const char* name;
        const char* want;
    } cases[] = {{"QW46:192.168.1.5:5025", "QW46-192.168.1.5-5025"},
                 {"../../etc", "-..-etc"},
                 {"a/b\\c*?\"<>|d", "a-b-c------d"},
                 {"..", "PM"},
                 {"", "PM"},
                 {" name. ", "name"},
                 {"tab\there", "tab-here"},
                 {"功率计", "功率计"}};
    for (const auto& c : cases)
        EXPECT_EQ(pmview::SafeFolderComponent(c.name), c.want) << c.name;
    pmview::StoreTime t{2025, 3, 3, 9, 5, 7, 42};
    EXPECT_EQ(pmview::RunFolderName("../x", t), "-x_CSV_DATA_20250303090507");
}

TEST(StoreFiles, RunsInTheSameSecondKeepEachOthersFiles)
{
    StoreSettings s = SmallSettings(pmview::kUnlimited, false, 1000);
    s.folder = FreshFolder("same_second");
    // Four runs in a row: at least two fall into one second, and none may touch another's file.
    for (int run = 0; run < 4; ++run) {
        StoreManager m("PM", {});
        ASSERT_TRUE(m.Start(s));
        // Run 2 stores readings 20 to 24, so the first value in a file tells which run wrote it.
        PushReadings(m, run * 10, 5);
        ASSERT_TRUE(m.Stop(30000));
    }
    const auto runs = RunFolders(s.folder);
    ASSERT_EQ(runs.size(), 4u);
    std::set<int> firsts;
    for (const auto& r : runs) {
        const std::string text = ReadAll(r / "PM_CSV_Data.csv");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << r;
        const auto line = text.find('\n') + 1;
        // Skips the Date and Time fields of the first reading's line; the number after them is
        // that reading's first value, the index itself.
        const auto field = text.find(',', text.find(',', line) + 1) + 1;
        firsts.insert(std::stoi(text.substr(field)));
    }
    EXPECT_EQ(firsts, (std::set<int>{0, 10, 20, 30}));
}

// Holds the writer inside its first report until released; later reports go straight to the recorder.
struct HeldWriter {
    Recorder rec;
    std::mutex lock;
    std::condition_variable cv;
    // held is set by the first report and stays set, so the gate stops one report and no more.
    bool release = false, held = false;
    StoreManager::Listener Listener()
    {
        return [this, recorder = rec.Listener()](const StoreReport& r) {
            std::unique_lock l(lock);
            if (!held) {
                held = true;
                cv.notify_all();
                // Waiting gives the lock back, so a second run's writer can report through the
                // same listener in the meantime.
                cv.wait(l, [&] { return release; });
            }
            // The recorder takes a lock of its own and wakes waiters, so the gate's lock is
            // dropped first.
            l.unlock();
            recorder(r);
        };
    }
    bool WaitHeld()
    {
        std::unique_lock l(lock);
        return cv.wait_for(l, std::chrono::seconds(30), [&] { return held; });
    }
    void Release()
    {
        {
            std::scoped_lock l(lock);
            // Set under the lock: otherwise the writer could test release, miss the notification
            // and sleep on.
            release = true;
        }
        cv.notify_all();
    }
};

// The writer is held after its first batch; the next batches wait for it up to the shipped limit, and the
// readings that arrive after them find no room.
TEST(StoreFailures, ReadingsDroppedWhileTheDiskIsBehindAreCounted)
{
    StoreSettings s = SmallSettings(pmview::kUnlimited, true, 100);
    s.folder = FreshFolder("dropped");
    HeldWriter writer;
    StoreManager m("PM", writer.Listener());
    ASSERT_TRUE(m.Start(s));
    PushReadings(m, 0, 100); // first batch, to the writer
    ASSERT_TRUE(writer.WaitHeld());
    const int queued = pmview::kMaxBatchesInFlight;
    // The batch in the writer's hands no longer counts as queued, so exactly the limit fits behind
    // it.
    PushReadings(m, 100, 100 * queued);
    EXPECT_EQ(m.QueuedBatches(), queued);
    EXPECT_EQ(m.Dropped(), 0u);
    // Half a batch is enough to show that drops are counted by the reading and at once, not when a
    // batch fills.
    PushReadings(m, 100 + 100 * queued, 50); // no room: dropped
    EXPECT_EQ(m.Dropped(), 50u);
    writer.Release();
    EXPECT_TRUE(m.Stop(30000));
    EXPECT_EQ(m.Written(), 100u * (1 + queued));
    EXPECT_EQ(m.Dropped(), 50u);
    std::scoped_lock l(writer.rec.lock);
    ASSERT_FALSE(writer.rec.reports.empty());
    EXPECT_EQ(writer.rec.reports.back().dropped, 50u) << "the last report carries the count the pane shows";
}

// The first run's writer is held while a second run starts, stores and ends; the first run's writer then
// writes its queued batches. Each run keeps its own counts.
TEST(StoreFailures, AWriterFinishingAfterTheNextStartCountsForItsOwnRun)
{
    StoreSettings first = SmallSettings(pmview::kUnlimited, true, 100);
    first.folder = FreshFolder("late_first");
    StoreSettings second = SmallSettings(pmview::kUnlimited, false, 1000);
    second.folder = FreshFolder("late_second");
    HeldWriter writer;
    StoreManager m("PM", writer.Listener());
    ASSERT_TRUE(m.Start(first));
    const uint64_t firstRun = m.RunNumber();
    PushReadings(m, 0, 100);
    ASSERT_TRUE(writer.WaitHeld());
    PushReadings(m, 100, 100 * pmview::kMaxBatchesInFlight);
    PushReadings(m, 100 + 100 * pmview::kMaxBatchesInFlight, 30); // no room: dropped
    // Giving up after 50 ms still disarms the manager, so the next Start is accepted while the
    // first writer is held.
    EXPECT_FALSE(m.Stop(50)) << "the first run's writer is held";

    ASSERT_TRUE(m.Start(second));
    EXPECT_NE(m.RunNumber(), firstRun);
    EXPECT_EQ(m.Written(), 0u);
    EXPECT_EQ(m.Dropped(), 0u);
    PushReadings(m, 1000, 5);
    EXPECT_TRUE(m.Stop(30000)) << "the second run has its own writer";
    // Reads reports without locking, so it is called with the recorder's lock held: by WaitUntil,
    // and under the explicit lock below.
    auto finished = [&] {
        std::vector<StoreReport> out;
        for (const auto& r : writer.rec.reports)
            if (r.kind == StoreReport::kFinished)
                out.push_back(r);
        return out;
    };
    writer.Release();
    ASSERT_TRUE(writer.rec.WaitUntil([&] { return finished().size() == 2; }));
    const uint64_t firstTotal = 100u * (1 + pmview::kMaxBatchesInFlight);
    std::unique_lock reports(writer.rec.lock);
    // The second run ended while the first writer was still held, so its finish report comes
    // first.
    const StoreReport secondEnd = finished()[0], firstEnd = finished()[1];
    reports.unlock();
    EXPECT_EQ(firstEnd.run, firstRun);
    EXPECT_EQ(secondEnd.run, m.RunNumber());
    EXPECT_EQ(firstEnd.written, firstTotal) << "the first run's final count";
    EXPECT_EQ(firstEnd.dropped, 30u);
    EXPECT_EQ(secondEnd.written, 5u);
    EXPECT_EQ(secondEnd.dropped, 0u);
    EXPECT_EQ(m.Written(), 5u) << "the first run's late lines are not the second run's";
    EXPECT_EQ(m.Dropped(), 0u);
    std::vector<FileWant> firstFiles;
    // One file for each batch: the held one plus the queued ones, hence the <= and
    // kMaxBatchesInFlight + 1 files.
    for (int k = 0; k <= pmview::kMaxBatchesInFlight; ++k)
        firstFiles.push_back({"PM_CSV_Data_" + std::to_string(k) + ".csv", 100 * k, 100 * k + 99});
    ExpectFiles(RunFolders(first.folder).at(0).string(), first, firstFiles);
    ExpectFiles(RunFolders(second.folder).at(0).string(), second, {{"PM_CSV_Data.csv", 1000, 1004}});
}

// The system refuses a thread as pthread_create does when threads or memory run out.
StoreManager::ThreadStarter RefusingStarter(int& refusals)
{
    // refusals is taken by reference, so a test can arm another refusal later by setting it again;
    // at 0, real threads are started.
    return [&refusals](std::function<void()> body) {
        if (refusals > 0) {
            --refusals;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    };
}

TEST(StoreFailures, AWriterThreadThatCannotBeMadeIsReportedAndTheNextBatchTriesAgain)
{
    StoreSettings s = SmallSettings(pmview::kUnlimited, true, 100);
    s.folder = FreshFolder("no_thread");
    Recorder rec;
    StoreManager m("PM", rec.Listener());
    int refusals = 1;
    m.SetThreadStarter(RefusingStarter(refusals));
    ASSERT_TRUE(m.Start(s));
    // The batch that a push completes: the acquisition thread gets no exception, the batch is lost.
    EXPECT_NO_THROW(PushReadings(m, 0, 100));
    // The failure is reported on the pushing thread before the push returns, so no wait is needed.
    ASSERT_EQ(rec.Failures().size(), 1u);
    EXPECT_EQ(rec.Failures()[0], "无法启动存储写入线程: Resource temporarily unavailable");
    EXPECT_EQ(m.Dropped(), 100u);
    EXPECT_TRUE(RunFolders(s.folder).empty());
    PushReadings(m, 100, 100);
    EXPECT_TRUE(m.Stop(30000));
    EXPECT_EQ(m.Written(), 100u);
    EXPECT_EQ(m.Dropped(), 100u);
    const auto runs = RunFolders(s.folder);
    ASSERT_EQ(runs.size(), 1u);
    // The lost batch takes no file number: readings 100 to 199 go into file 0.
    ExpectFiles(runs[0].string(), s, {{"PM_CSV_Data_0.csv", 100, 199}});

    // The last batch, handed over by Stop on the user-interface thread.
    s.folder = FreshFolder("no_thread_at_stop");
    refusals = 1;
    ASSERT_TRUE(m.Start(s));
    PushReadings(m, 0, 5);
    EXPECT_NO_THROW(EXPECT_TRUE(m.Stop(30000)));
    // The recorder spans both runs, so this counts the earlier failure too, while Dropped starts
    // again at 0 with the new run.
    EXPECT_EQ(rec.Failures().size(), 2u);
    EXPECT_EQ(m.Dropped(), 5u);
    EXPECT_TRUE(RunFolders(s.folder).empty());
}

TEST(StoreFailures, StopIsBoundedAndTheWriterFinishesAfterwards)
{
    StoreSettings s = SmallSettings(pmview::kUnlimited, false, 1000);
    s.folder = FreshFolder("bounded");
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    Recorder rec;
    auto recorder = rec.Listener();
    StoreManager m("PM", [&](const StoreReport& r) {
        // Reports of written lines are the ones held; once release is true, they pass at once.
        if (r.kind == StoreReport::kWritten) {
            std::unique_lock l(lock);
            cv.wait(l, [&] { return release; });
        }
        recorder(r);
    });
    ASSERT_TRUE(m.Start(s));
    PushReadings(m, 0, 1200);
    EXPECT_FALSE(m.Stop(50)) << "the writer is held: Stop must give up waiting";
    EXPECT_FALSE(m.Armed());
    {
        std::scoped_lock l(lock);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(rec.WaitFinished()) << "the writer reports when the queued readings are written";
    EXPECT_EQ(m.Written(), 1200u);
    const auto runs = RunFolders(s.folder);
    ASSERT_EQ(runs.size(), 1u);
    ExpectFiles(runs[0].string(), s, {{"PM_CSV_Data.csv", 0, 1199}});
}

TEST(StoreFailures, AFolderThatCannotBeMadeIsReported)
{
    const std::string base = FreshFolder("blocked");
    // A regular file in the middle of the path makes creating the folder fail whatever the user's
    // rights.
    std::ofstream(base + "/file") << "x";
    StoreSettings s = SmallSettings(pmview::kUnlimited, false, 1000);
    s.folder = base + "/file/sub";
    Recorder rec;
    StoreManager m("PM", rec.Listener());
    // Start succeeds all the same, as the folder is made when readings are written.
    ASSERT_TRUE(m.Start(s));
    PushReadings(m, 0, 10);
    EXPECT_TRUE(m.Stop(30000));
    const auto failures = rec.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("无法创建存储文件夹"), std::string::npos) << failures[0];
    EXPECT_EQ(m.Written(), 0u);
    EXPECT_EQ(m.Dropped(), 10u);
}

// A file-size limit in a child process stands in for a full disk: the writes past it fail with EFBIG.
TEST(StoreFailures, AFullDiskIsReportedAndNothingBeforeItIsLost)
{
    StoreSettings s = SmallSettings(pmview::kUnlimited, false, 1000);
    s.items.fill(0);
    s.items[0] = 1;
    s.channels = {1, 0, 0, 0};
    s.folder = FreshFolder("fulldisk");
    const std::string header = "Date,Time,U<E-1>,\n";
    const size_t lineLength = std::string("2025/03/03,09:05:07:042,1000.00000,\n").size();
    const long limit = static_cast<long>(header.size() + 1500 * lineLength + lineLength / 2);
    // The limited part runs in this program started again (a bare fork of a threaded test program could
    // inherit a lock another thread held); it reports on the pipe named in PMVIEW_FULL_DISK_CHILD.
    if (const char* fd = std::getenv("PMVIEW_FULL_DISK_CHILD")) {
        const int out = std::atoi(fd);
        if (const char* folder =
                std::getenv("PMVIEW_FULL_DISK_FOLDER")) // the parent's, not this data folder's
            s.folder = folder;
        // By default SIGXFSZ ends the process; ignored, it lets the write return an error for the
        // manager to report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        Recorder rec;
        uint64_t written = 0, dropped = 0;
        {
            StoreManager m("PM", rec.Listener());
            m.Start(s);
            PushPaced(m, rec, 1000, 3000); // equal line lengths: 4-digit values
            m.Stop(30000);
            written = m.Written();
            dropped = m.Dropped();
        }
        std::string text = std::to_string(written) + " " + std::to_string(dropped) + "\n";
        for (const auto& f : rec.Failures())
            text += f + "\n";
        EXPECT_EQ(::write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return;
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The filter must name this test exactly: the child runs it again and takes the branch above.
    const pid_t child = support::Spawn(
        {"/proc/self/exe", "--gtest_filter=StoreFailures.AFullDiskIsReportedAndNothingBeforeItIsLost"},
        {"PMVIEW_FULL_DISK_CHILD=" + std::to_string(pipeFds[1]), "PMVIEW_FULL_DISK_FOLDER=" + s.folder});
    ASSERT_GT(child, 0);
    ::close(pipeFds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    // End of file comes once the child's copy of the write end is closed too, which is why the
    // parent's was closed first. Reading before waiting keeps the child from blocking on a full
    // pipe.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ASSERT_EQ(support::WaitForExit(child, std::chrono::seconds(120)), 0) << out;
    std::istringstream in(out);
    uint64_t written = 0, dropped = 0;
    in >> written >> dropped;
    // Readings 1000 to 2499 fit. The one cut by the limit and the 1499 after it count as dropped,
    // which gives the other 1500.
    EXPECT_EQ(written, 1500u);
    EXPECT_EQ(dropped, 1500u);
    EXPECT_NE(out.find("写入存储文件失败"), std::string::npos) << out;
    const auto runs = RunFolders(s.folder);
    ASSERT_EQ(runs.size(), 1u);
    const std::string text = ReadAll(runs[0] / "PM_CSV_Data.csv");
    EXPECT_EQ(text.size(), header.size() + 1500 * lineLength) << "the broken last line is cut off";
    ExpectFiles(runs[0].string(), s, {{"PM_CSV_Data.csv", 1000, 2499}});
}
