/*
 * Checks the frame table from recording to displayed cell. Scripted recordings go into a temporary
 * folder, the multi-file reader opens them, BuildColumns derives the columns from the opened
 * file's info, and RunAnalysis then fills the rows and splits the frames into normal and abnormal.
 * The order is fixed: open first, then columns, then analysis. Expected limits come from the
 * script's formula and not from the code under test, while other tests hold two runs against each
 * other: a file alone against the same file further on, and one thread against several. Finished
 * content is also handed to FrameTableData to check filtering by row.
 */
#include "views/kit/report/core/FrameTableData.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include <atomic>
#include <cctype>
#include <thread>

using namespace tabulon;

namespace {

// The aggregate takes the text between the maximum and the filter flag; here it comes last so that
// calls can leave it out. With the filter left false the limits are not applied.
ItemSetting Item(const std::string& name, bool show, double min = 0, double max = 0, bool filter = false,
                 bool perOrder = false, const std::string& text = "----")
{
    return ItemSetting{name, show, min, max, text, filter, perOrder};
}

// A Normal category whose channel entries 1 .. elements show Urms (position 2) with the given limits.
ItemConfiguration UrmsConfiguration(int elements, double min, double max, bool filter = true)
{
    ItemConfiguration config(nullptr);
    ItemCategory normal;
    normal.name = "Normal";
    normal.enabled = true;
    for (int e = 1; e <= elements; ++e) {
        ItemEntry entry;
        entry.name = "E" + std::to_string(e);
        entry.enabled = true;
        entry.key = e;
        // The two hidden items hold positions 0 and 1, so that Urms lands on position 2. Tests
        // that change the shown item reach it as items[2].
        entry.items = {Item("freqU", false), Item("freqI", false),
                       Item("Urms" + std::to_string(e), true, min, max, filter)};
        normal.channels.push_back(entry);
    }
    config.categories.push_back(normal);
    return config;
}

struct Analysed {
    QwReaderRef reader;
    std::shared_ptr<FrameTableContent> content;
    bool finished = false;
};

// Runs the whole chain for tests that need neither progress nor a thread count. The open is
// checked with EXPECT because gtest's fatal assertions need a void function, so callers assert on
// finished themselves. Passing cancel sets the stop flag before the analysis starts.
Analysed Analyse(const std::vector<std::string>& files, const ItemConfiguration& config, bool cancel = false)
{
    Analysed out;
    out.reader = QwReaderRef(new QW_multi_file_reader);
    const QwInfo info = AnalyserInfo();
    EXPECT_EQ(out.reader->Open(files, &info), kReaderOk);
    out.content = std::make_shared<FrameTableContent>();
    const QwInfo* fileInfo = out.reader->GetFileInfo();
    out.content->columns = BuildColumns(ReportKindOf(fileInfo), fileInfo, config);
    std::atomic<bool> stop{cancel};
    out.finished = RunAnalysis(*out.reader, config, *out.content, stop, nullptr);
    return out;
}

// Keeps the list's own order, so comparing the result with an ascending vector checks the order of
// the abnormal frames too.
std::vector<int> AbnormalFrames(const FrameTableContent& content)
{
    std::vector<int> frames;
    for (const AbnormalFrame& a : content.abnormal)
        frames.push_back(a.frame);
    return frames;
}

// Frames whose scripted Urms (200 + 10 * (k % 10)) lies outside [min, max], computed here apart.
std::vector<int> ScriptAbnormal(int frames, double min, double max)
{
    std::vector<int> out;
    for (int k = 0; k < frames; ++k) {
        const double u = 200.0 + 10 * (k % 10);
        // Strict comparisons make both limits inclusive. With 220 and 260, frame 2 (220) and frame
        // 6 (260) pass, while frames 0 and 1 (200, 210) and 7 to 9 (270 to 290) fail.
        if (u < min || u > max)
            out.push_back(k);
    }
    return out;
}

TEST(FrameTable, LimitsAreInclusiveAndEachFailingCellIsKeptOnce)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 2, "--frames 10");
    const ItemConfiguration config = UrmsConfiguration(2, 220, 260);
    const Analysed run = Analyse(files, config);
    ASSERT_TRUE(run.finished);
    const FrameTableContent& c = *run.content;
    // Two fixed columns, frame number and time, come before one column for each of the two
    // elements.
    ASSERT_EQ(c.columns.size(), 4u);
    EXPECT_EQ(c.columns[0].caption, "帧序列");
    EXPECT_EQ(c.columns[1].caption, "帧时间");
    EXPECT_EQ(c.columns[1].width, 150);
    EXPECT_EQ(c.columns[2].caption, "Urms1[V]");
    EXPECT_EQ(c.columns[3].caption, "Urms2[V]");
    ASSERT_EQ(c.rows.size(), 20u);
    // A row stores no frame number: its cell 0 is the time, so column c of the table is found in
    // cell c - 1 of the row.
    EXPECT_EQ(c.rows[0][0], "2025-3-1  10:00:00:000");
    // Row 13 is the fourth frame of the second file. Its time and its Urms both run on from the
    // first file.
    EXPECT_EQ(c.rows[13][0], "2025-3-1  10:00:13:000");
    EXPECT_EQ(AbnormalFrames(c), ScriptAbnormal(20, 220, 260));
    // Both elements fail in an abnormal frame: two columns.
    EXPECT_EQ(c.abnormal.front().columns, (std::vector<int>{2, 3}));
    // The sizes add up to all twenty frames, and the loop below shows that no normal frame is also
    // listed as abnormal.
    EXPECT_EQ(c.abnormal.size() + c.normal.size(), 20u);
    for (const int n : c.normal)
        EXPECT_EQ(c.FindAbnormal(n), nullptr);
}

TEST(FrameTable, LimitsCompareTheValueInItsBaseUnit)
{
    // On the 1000 V range the values show in kV (0.2 kV .. 1.2 kV); the limits 150 V .. 300 V hold for
    // every frame but the one of 1200 V.
    TempFolder folder;
    const auto files = MakeRecording(folder, "spike", 1, "--frames 6 --u-range 1000 --spike 3:1200");
    // Were the limits held against the displayed number, 0.2 would lie below 150 and every frame
    // would be marked.
    const Analysed run = Analyse(files, UrmsConfiguration(1, 150, 300));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.content->columns[2].caption, "Urms1[kV]");
    // Only the leading digits are compared, which leaves the number of decimals open. Cell 1
    // belongs to column 2.
    EXPECT_EQ(run.content->rows[3][1].substr(0, 3), "1.2") << run.content->rows[3][1];
    EXPECT_EQ(AbnormalFrames(*run.content), (std::vector<int>{3}));
}

TEST(FrameTable, FilterOffNeverMarksAndNothingShownGivesNoColumn)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 1, "--frames 10");
    // The range 250 to 251 admits only frame 5 (200 + 50). With the filter on, nine of the ten
    // frames would be abnormal, so the empty list comes from the flag alone.
    const Analysed run = Analyse(files, UrmsConfiguration(4, 250, 251, false));
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.content->abnormal.empty());
    EXPECT_EQ(run.content->normal.size(), 10u);

    ItemConfiguration hidden = UrmsConfiguration(4, 0, 1);
    for (ItemEntry& entry : hidden.categories[0].channels)
        entry.items[2].show = false;
    const QwInfo info = AnalyserInfo();
    // With no item shown, even the frame number and time columns are left out.
    EXPECT_TRUE(BuildColumns(1, &info, hidden).empty());
    // Report kind 0 gives no columns although this configuration does show Urms.
    EXPECT_TRUE(BuildColumns(0, &info, UrmsConfiguration(4, 0, 1)).empty());
}

TEST(FrameTable, CancelStopsBeforeTheFirstFrame)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 1, "--frames 4");
    // Limits of 0 to 1 would mark any frame with 200 V or more, so an empty abnormal list means
    // that no frame was judged.
    const Analysed run = Analyse(files, UrmsConfiguration(1, 0, 1), true);
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.content->abnormal.empty());
}

TEST(FrameTable, IecCellsPerOrderWithTheItemsUnit)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "iec", 1, "--frames 3 --mode 131 --elements 2");
    ItemConfiguration config(nullptr);
    // An item flagged per order becomes one column for each of these orders, and order 0 is
    // captioned "dc".
    config.orders = {0, 3, 5};
    ItemCategory sub;
    sub.name = "SubGroup";
    ItemEntry entry;
    entry.enabled = true;
    entry.key = 2; // element 2 only
    // The maximum of 104 lies between order 3 (103) and order 5 (105), so only one of the three
    // voltage columns can fail.
    entry.items = {Item("U", true, 0, 104, true, true, "V"), Item("I", false)};
    sub.channels.push_back(entry);
    ItemCategory stat;
    stat.name = "Stat";
    ItemEntry statEntry;
    statEntry.enabled = true;
    statEntry.key = 1;
    statEntry.items = {Item("Uthd", true, 0, 1, true, false, "%")};
    stat.channels.push_back(statEntry);
    // The columns follow the order of the categories, which puts the voltages before Uthd.
    config.categories = {sub, stat};

    Analysed run;
    run.reader = QwReaderRef(new QW_multi_file_reader);
    // The recording has two elements, so it must be opened with matching analyser info. Analyse
    // uses the default info, which is why its steps are spelled out here.
    const QwInfo info = AnalyserInfo(2);
    ASSERT_EQ(run.reader->Open(files, &info), kReaderOk);
    const QwInfo* fileInfo = run.reader->GetFileInfo();
    ASSERT_EQ(ReportKindOf(fileInfo), 2);
    FrameTableContent content;
    content.columns = BuildColumns(2, fileInfo, config);
    std::atomic<bool> stop{false};
    ASSERT_TRUE(RunAnalysis(*run.reader, config, content, stop, nullptr));
    std::vector<std::string> captions;
    for (const TableColumn& column : content.columns)
        captions.push_back(column.caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"帧序列", "帧时间", "U-dc[V]", "U-3[V]", "U-5[V]", "Uthd[%]"}));
    // Element 2: voltage of order o is 100 + o; u_thd of element 1 is k % 10.
    EXPECT_EQ(content.rows[2], (std::vector<std::string>{"2025-3-1  10:00:02:000", "100.000000", "103.000000",
                                                         "105.000000", "2.000000"}));
    // Order 5 (105) lies above 104 in every frame (column 4); u_thd fails only in frame 2 (2 above 1; 1
    // in frame 1 equals the maximum).
    EXPECT_EQ(AbnormalFrames(content), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(content.abnormal[1].columns, (std::vector<int>{4}));
    EXPECT_EQ(content.abnormal[2].columns, (std::vector<int>{4, 5}));
}

// Every item of the normal report shown, over channels, groups, orders and the motor and user items.
ItemConfiguration EverythingShown()
{
    ItemConfiguration config(nullptr);
    config.orders = {0, 1, 3};
    const auto entry = [](int key, size_t items) {
        ItemEntry e;
        e.enabled = true;
        e.key = key;
        for (size_t p = 0; p < items; ++p)
            e.items.push_back(Item("i" + std::to_string(p), true, 0, 100, true));
        return e;
    };
    for (const char* name : {"Normal", "Harmonic", "Motor", "Userdef", "UserDefFunc"}) {
        ItemCategory category;
        category.name = name;
        for (int key = 1; key <= 4; ++key)
            category.channels.push_back(entry(key, 60));
        for (int key = 1; key <= 3; ++key)
            category.groups.push_back(entry(key, 60));
        config.categories.push_back(category);
    }
    return config;
}

// The first frame of an analysis also gives the columns their units, later frames only their values: a
// frame reads the same, cell for cell and in its limits, whether it opens the analysis or follows others.
TEST(FrameTable, AFrameReadsTheSameFirstAndFurtherOn)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 2, "--frames 6 --motor");
    const ItemConfiguration config = EverythingShown();
    const Analysed both = Analyse(files, config);
    // The second file opened alone: its frame f is frame 6 + f of the joined run, so its frame 0
    // opens an analysis here but follows six others there.
    const Analysed second = Analyse({files[1]}, config);
    ASSERT_TRUE(both.finished && second.finished);
    ASSERT_EQ(both.content->rows.size(), 12u);
    ASSERT_EQ(second.content->rows.size(), 6u);
    // A wide table is required so that the comparison below cannot pass on a handful of columns.
    ASSERT_GT(both.content->columns.size(), 200u);
    for (size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(second.content->rows[f], both.content->rows[6 + f]) << "frame " << f;
        const AbnormalFrame* alone = second.content->FindAbnormal(static_cast<int>(f));
        const AbnormalFrame* further = both.content->FindAbnormal(static_cast<int>(6 + f));
        // Both lookups must agree on null before the columns are compared; the branch below then
        // needs to test only one of them.
        ASSERT_EQ(alone != nullptr, further != nullptr) << "frame " << f;
        if (alone) {
            EXPECT_EQ(alone->columns, further->columns) << "frame " << f;
        }
    }
    size_t numbers = 0;
    // A cell counts as a number if it ends in a digit, which includes the time cell. The cast is
    // needed because isdigit is undefined for negative char values, and the empty check protects
    // back().
    for (const std::string& cell : both.content->rows[7])
        numbers += !cell.empty() && (std::isdigit(static_cast<unsigned char>(cell.back())) != 0);
    EXPECT_GT(numbers, 50u) << "the rows hold numbers, not only placeholders";
}

// Counts the frames it is told of and the threads that told it.
struct CountingProgress final : AnalysisProgress {
    void Started(uint32_t frames) override { started = frames; }
    void FrameDone() override
    {
        ++frames;
        // Once set, the flag stays set. The counters are plain integers, which is enough only
        // while the calls stay on the one thread this flag checks for.
        otherThread = otherThread || std::this_thread::get_id() != caller;
        // The count has already been raised, so a cancelAt of 0 never matches and means no cancel.
        if (cancel && frames == cancelAt)
            cancel->store(true);
    }
    // Taken when the object is built, so it must be built on the thread that calls RunAnalysis.
    std::thread::id caller = std::this_thread::get_id();
    uint32_t started = 0, frames = 0, cancelAt = 0;
    // Points at a flag local to AnalyseOn, so FrameDone may use it only while that function runs.
    std::atomic<bool>* cancel = nullptr;
    bool otherThread = false;
};

struct ThreadedRun {
    QwReaderRef reader;
    FrameTableContent content;
    CountingProgress progress;
    bool finished = false;
};

// Fills the caller's object in place. Being void it can use ASSERT_EQ: a failed open returns early
// and leaves finished false.
void AnalyseOn(ThreadedRun& run, const std::vector<std::string>& files, const ItemConfiguration& config,
               unsigned threads, uint32_t cancelAt = 0)
{
    run.reader = QwReaderRef(new QW_multi_file_reader);
    const QwInfo info = AnalyserInfo();
    ASSERT_EQ(run.reader->Open(files, &info), kReaderOk);
    const QwInfo* fileInfo = run.reader->GetFileInfo();
    run.content.columns = BuildColumns(ReportKindOf(fileInfo), fileInfo, config);
    std::atomic<bool> stop{false};
    run.progress.cancelAt = cancelAt;
    run.progress.cancel = &stop;
    run.finished =
        RunAnalysis(*run.reader, config, run.content, stop, &run.progress, CsvRanges::FromInfo, threads);
}

// Runs of frames analysed on several threads, cut inside and across the files, give the table a single
// thread gives, cell for cell, caption for caption and limit for limit; progress hears of every frame on
// the calling thread, and the reader is left rewound.
TEST(FrameTable, SeveralThreadsGiveTheTableOfOne)
{
    TempFolder folder;
    // Three files of seven frames make 21, which divides evenly by three threads but not by two or
    // four, so the runs cannot all be equally long.
    const auto files = MakeRecording(folder, "rec", 3, "--frames 7 --motor");
    for (const ItemConfiguration& config : {EverythingShown(), UrmsConfiguration(4, 220, 260)}) {
        ThreadedRun one;
        AnalyseOn(one, files, config, 1);
        ASSERT_TRUE(one.finished);
        ASSERT_EQ(one.content.rows.size(), 21u);
        for (const unsigned threads : {2u, 3u, 4u}) {
            SCOPED_TRACE(threads);
            ThreadedRun many;
            AnalyseOn(many, files, config, threads);
            ASSERT_TRUE(many.finished);
            // Fatal, because the loop below indexes both column lists with the same counter.
            ASSERT_EQ(many.content.columns.size(), one.content.columns.size());
            for (size_t c = 0; c < one.content.columns.size(); ++c)
                EXPECT_EQ(many.content.columns[c].caption, one.content.columns[c].caption) << c;
            EXPECT_EQ(many.content.rows, one.content.rows);
            EXPECT_EQ(AbnormalFrames(many.content), AbnormalFrames(one.content));
            // The smaller size keeps the loop in range if the lists differ in length; the
            // comparison of the frames above has reported that already.
            for (size_t k = 0; k < std::min(many.content.abnormal.size(), one.content.abnormal.size()); ++k)
                EXPECT_EQ(many.content.abnormal[k].columns, one.content.abnormal[k].columns) << k;
            EXPECT_EQ(many.content.normal, one.content.normal);
            EXPECT_EQ(many.progress.started, 21u);
            EXPECT_EQ(many.progress.frames, 21u);
            EXPECT_FALSE(many.progress.otherThread);
            // Getting frame 1 from the next sequential read is the proof that the reader was
            // rewound.
            const QW_FRAME* next = many.reader->NextFrame();
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->frame_number, 1u);
        }
    }
    // The limits judged apart from the code: Urms 200 + 10 * (k % 10) in frame k of the recording.
    ThreadedRun urms;
    AnalyseOn(urms, files, UrmsConfiguration(4, 220, 260), 3);
    std::vector<int> expected;
    for (int f = 0; f < 21; ++f) {
        const double u = 200.0 + 10 * (f % 10);
        if (u < 220 || u > 260)
            expected.push_back(f);
    }
    EXPECT_EQ(AbnormalFrames(urms.content), expected);
}

TEST(FrameTable, ACancelStopsEveryThread)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 2, "--frames 20");
    ThreadedRun run;
    AnalyseOn(run, files, UrmsConfiguration(4, 220, 260), 4, 3);
    EXPECT_FALSE(run.finished);
    // The stop is raised at the third reported frame, but how many more are reported before the
    // threads notice is a matter of timing, so the test asks only for fewer than all 40.
    EXPECT_LT(run.progress.frames, 40u);
    // A cancelled run leaves no partial result in either list.
    EXPECT_TRUE(run.content.normal.empty() && run.content.abnormal.empty());
}

TEST(FrameTable, FilterModesShowFramesByTheirNumber)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 1, "--frames 10");
    // The maximum of 260 is inclusive: frames 0 to 6 (200 to 260) are normal and 7 to 9 (270 to
    // 290) abnormal.
    const Analysed run = Analyse(files, UrmsConfiguration(1, 0, 260));
    FrameTableData data;
    EXPECT_FALSE(data.SetFilterMode(kAllFrames)); // no rows yet
    data.SetContent(run.content);
    EXPECT_EQ(data.RowCount(), 10);
    EXPECT_TRUE(data.SetFilterMode(kAbnormalFrames));
    // Choosing the abnormal mode again returns false, whereas the mode for all frames returns true
    // both times below.
    EXPECT_FALSE(data.SetFilterMode(kAbnormalFrames));
    ASSERT_EQ(data.RowCount(), 3); // frames 7, 8, 9
    // Cells are addressed by column, then row. Row 0 is frame index 7, shown as 8 because
    // displayed numbers start at 1.
    EXPECT_EQ(data.CellText(0, 0), "8");
    EXPECT_EQ(data.CellText(1, 2), "2025-3-1  10:00:09:000");
    EXPECT_TRUE(data.CellAbnormal(2, 0));
    EXPECT_FALSE(data.CellAbnormal(1, 0));
    // The table has columns 0 to 2, and a column past the end gives empty text.
    EXPECT_EQ(data.CellText(7, 0), "");
    EXPECT_TRUE(data.SetFilterMode(kNormalFrames));
    EXPECT_EQ(data.RowCount(), 7);
    EXPECT_EQ(data.CellText(0, 6), "7");
    EXPECT_FALSE(data.RowAbnormal(6));
    EXPECT_TRUE(data.SetFilterMode(kAllFrames));
    EXPECT_TRUE(data.SetFilterMode(kAllFrames));
    // Row 10 is one past the last of the ten rows.
    EXPECT_EQ(data.FrameOfRow(10), -1);
}

} // namespace

TEST(FrameTable, BoundsElementsByTheTablesSevenAndKeepsSubSecondIntervals)
{
    // An eight-element recording with an entry for every element: the table has columns for seven.
    TempFolder folder;
    const auto files = MakeRecording(folder, "eight", 1, "--frames 2 --elements 8 --interval-ms 250");
    auto reader = QwReaderRef(new QW_multi_file_reader);
    const QwInfo info = AnalyserInfo(8);
    ASSERT_EQ(reader->Open(files, &info), kReaderOk);
    const ItemConfiguration config = UrmsConfiguration(8, 0, 1000);
    FrameTableContent content;
    content.columns = BuildColumns(1, reader->GetFileInfo(), config);
    EXPECT_EQ(content.columns.size(), 2u + 7u);
    std::atomic<bool> stop{false};
    ASSERT_TRUE(RunAnalysis(*reader, config, content, stop, nullptr));
    // One time cell and seven values: the frame number has a column but no cell in the row.
    EXPECT_EQ(content.rows[1].size(), 1u + 7u);
    EXPECT_EQ(content.rows[1][0], "2025-3-1  10:00:00:250");
    EXPECT_DOUBLE_EQ(UpdateIntervalSeconds(reader->GetFileInfo()), 0.25);
    // Missing file info yields an interval of zero.
    EXPECT_DOUBLE_EQ(UpdateIntervalSeconds(nullptr), 0.0);
}
