// The online test's parts without instruments: the formulas, the live list, the store files and their
// writers, the store settings, the progress panel and the integration settings dialog.
#include "app/shell/online/CIntegSet.h"
#include "app/shell/online/COnLineConfigurationDlg.h"
#include "app/shell/online/COnLineListView.h"
#include "app/shell/online/COnLineSaveCfgDlg.h"
#include "app/shell/online/COnLineStoreStateDlg.h"
#include "app/shell/online/OnLineStore.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace online;

namespace {

// Registered while globals are initialised, so the Qt environment is known before the test runner
// starts. The tests build real dialogs, and Qt widgets need an application object first.
// GoogleTest takes ownership of the environment and deletes it, hence the bare new.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OnLineUnitTests"));

// Records every message box and answers OK.
struct Boxes {
    // Installs an asker that keeps the text and caption of each question and returns IDOK, so no
    // test blocks on a real box. The lambda holds this, so the object has to stay at one address
    // for as long as the asker is installed.
    Boxes()
    {
        previous = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            std::scoped_lock lock(m);
            texts.push_back(q.text);
            captions.push_back(q.caption);
            return compat::winmsg::IDOK;
        });
    }
    // Puts the earlier asker back; the recording lambda would otherwise outlive the object it
    // points to.
    ~Boxes() { compat::winmsg::SetAsker(previous); }
    // Returns a copy taken under the lock, so a caller can index it while further boxes are still
    // being recorded.
    std::vector<std::wstring> Texts()
    {
        std::scoped_lock lock(m);
        return texts;
    }
    std::mutex m;
    std::vector<std::wstring> texts, captions;
    compat::winmsg::Asker previous;
};

// Gives a test an empty folder of its own below ORVIX_DATA_DIR, which must be set. Whatever an
// earlier run left there is deleted first, because several tests count the run folders they find.
fs::path FreshFolder(const std::string& name)
{
    fs::path p = fs::path(std::getenv("ORVIX_DATA_DIR")) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Splits a file at line feeds. Binary mode keeps a carriage return visible to the caller. A
// closing line feed adds no empty line: "a\nb\n" and "a\nb" both give two entries, and an empty
// file gives none.
std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // With no further line feed, end is npos and the length becomes huge; substr then stops at
        // the end of the text, which yields the unterminated last line.
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// Fills a frame so that each value tells its place: with base 0, U runs 0 to 19, I 100 to 119, P
// 200 to 219 and eta 0.5 to 5.5. Device 1 uses indexes from 0 and device 2 from 10, with groups A,
// B and C at offsets 7, 8 and 9. A mixed-up column therefore shows as a wrong number.
OnLineFrame NumberedFrame(double base)
{
    OnLineFrame f = EmptyFrame();
    for (int k = 0; k < 20; ++k) {
        f.U[k] = base + k;
        f.I[k] = base + 100 + k;
        f.P[k] = base + 200 + k;
    }
    for (int q = 0; q < 6; ++q)
        f.eta[q] = 0.5 + q;
    return f;
}

// Leaves the first eta as the single value column, so a data line is date, time and one number.
// The tests put a running number in eta[0] and can then recognise each record in the files. The
// folder gets the closing slash that the settings carry.
StoreSettings OneColumnSettings(const fs::path& folder, int mode = kEndless)
{
    StoreSettings s;
    s.mode = mode;
    s.folder = folder.string() + "/";
    for (int& on : s.eta)
        on = 0;
    s.eta[0] = 1;
    for (int& on : s.normal)
        on = 0;
    return s;
}

// Directory iteration has no fixed order, so the paths are sorted. The time in the folder names
// makes that the order of the runs, and a name with "_2" added sorts after the plain one. A root
// that does not exist gives an empty list.
std::vector<fs::path> RunFolders(const fs::path& root)
{
    std::vector<fs::path> out;
    if (fs::exists(root))
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.is_directory())
                out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Marks the first installed elements as present and leaves the others at their default. The motor
// card is a character, '1' for present and '0' for absent, not a number.
DeviceLayout Layout(int installed, char motor)
{
    DeviceLayout l;
    for (int e = 0; e < installed; ++e)
        l.elements[e] = 1;
    l.motor = motor;
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Formulas

TEST(OnLineFormulas, OffersWhatTheDevicesHaveAndComputesQuotientsAndSums)
{
    COnLineConfigurationDlg dlg;
    dlg.SetDeviceLayout(Layout(4, '1'), Layout(6, '0'));
    auto* num1 = dlg.findChild<QComboBox*>("1017");
    auto* den1 = dlg.findChild<QComboBox*>("1018");
    auto* sum = dlg.findChild<QComboBox*>("1029");
    ASSERT_TRUE(num1 && den1 && sum);
    EXPECT_EQ(num1->itemText(0), "NONE");
    EXPECT_EQ(den1->itemText(0), "1");
    // Device 1: 4 elements, 3 groups, motor; device 2: 6 elements, 3 groups; then the three sums.
    EXPECT_EQ(num1->count(), 1 + (4 + 3 + 3) + (6 + 3) + 3);
    EXPECT_GE(num1->findData(kOpDevice1 + 10), 0); // D1(Pm)
    EXPECT_LT(num1->findData(kOpDevice1 + 4), 0);  // D1(P5) is not installed
    EXPECT_LT(num1->findData(kOpDevice2 + 10), 0); // device 2 has no motor card
    EXPECT_EQ(num1->itemText(num1->findData(kOpDevice1 + 11)), "D1(|Pm|)");
    EXPECT_EQ(num1->itemText(num1->findData(kOpDevice2 + 7)), QString::fromUtf8("D2(P\u2211A)"));
    // A sum offers neither the constant 1 nor another sum as a term, so sums depend on measured
    // values alone and cannot form a circle. Quotients may use sums, as η5 does below.
    EXPECT_LT(sum->findData(kOpOne), 0);
    EXPECT_LT(sum->findData(kOpUdef1), 0);

    // Base 10 gives P[0] = 210, P[10] = 220 and P[18] = 228; the motor values are set by hand
    // because NumberedFrame does not number them.
    OnLineFrame f = NumberedFrame(10);
    f.Pm[0] = -300;
    f.absPm[0] = 300;
    f.negPm[0] = 300;
    // Defaults: NONE over 1 everywhere.
    dlg.ComputeFormulas(f);
    // The frame came in with eta values from 0.5 to 5.5, so zeros here prove that an unset formula
    // overwrites its result instead of leaving the old one.
    for (double eta : f.eta)
        EXPECT_EQ(eta, 0.0);

    ASSERT_TRUE(dlg.SelectOperand(1017, kOpDevice2)); // η1 = D2(P1) / D1(P1)
    ASSERT_TRUE(dlg.SelectOperand(1018, kOpDevice1));
    ASSERT_TRUE(dlg.SelectOperand(1019, kOpDevice1 + 10)); // η2 = D1(Pm) / D1(|Pm|)
    ASSERT_TRUE(dlg.SelectOperand(1020, kOpDevice1 + 11));
    ASSERT_TRUE(dlg.SelectOperand(1029, kOpDevice1)); // Udef1 = D1(P1) + D2(P∑B) + D1(-Pm)
    ASSERT_TRUE(dlg.SelectOperand(1030, kOpDevice2 + 8));
    ASSERT_TRUE(dlg.SelectOperand(1034, kOpDevice1 + 12));
    ASSERT_TRUE(dlg.SelectOperand(1025, kOpUdef1));       // η5 = Udef1 / 1
    ASSERT_TRUE(dlg.SelectOperand(1021, kOpDevice2 + 8)); // η3 = D2(P∑B) over Udef2, which is 0:
    ASSERT_TRUE(dlg.SelectOperand(1022, kOpUdef1 + 1));   // |d| < 1e-6 gives 0
    dlg.ComputeFormulas(f);
    // Traced through: η1 is 220 / 210, η2 is -300 / 300 = -1, and Udef1 is 210 + 228 + 300 = 738,
    // which η5 passes on over 1.
    EXPECT_DOUBLE_EQ(f.eta[0], f.P[10] / f.P[0]);
    EXPECT_DOUBLE_EQ(f.eta[1], -1.0);
    EXPECT_EQ(f.eta[2], 0.0);
    EXPECT_DOUBLE_EQ(f.eta[4], f.P[0] + f.P[18] + 300);
    EXPECT_DOUBLE_EQ(dlg.OperandValues()[kOpUdef1], f.eta[4]);

    // A sum over a missing value is not measured, and so is a quotient over it; a zero denominator wins.
    f.P[18] = kNotMeasured;
    // The motor value is missing as kNoData, yet η2 must come out as kNotMeasured: both markers
    // count as missing in a formula, and one of them is used for the result.
    f.Pm[0] = kNoData;
    dlg.ComputeFormulas(f);
    EXPECT_EQ(f.eta[4], kNotMeasured);
    EXPECT_EQ(f.eta[1], kNotMeasured);
    // Udef2 has no terms and is 0. Its numerator Udef1 is still missing, so this decides the order
    // of the two checks: the zero denominator is tested first and gives 0.
    ASSERT_TRUE(dlg.SelectOperand(1026, kOpUdef1 + 1));
    dlg.ComputeFormulas(f);
    EXPECT_EQ(f.eta[4], 0.0);
}

TEST(OnLineFormulas, LabelsSayThePlainQuotient)
{
    COnLineConfigurationDlg dlg;
    // The formulas give a bare ratio, 0.95 rather than 95, so a caption that spoke of percent or a
    // factor of 100 would misstate the value by that factor.
    for (QLabel* label : dlg.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("100") || label->text().contains("%"))
            << label->text().toStdString();
    COnLineListView list;
    EXPECT_EQ(list.CellText(51589, 0, 6), QString::fromUtf8(kEtaUnit));
    EXPECT_NE(QString::fromUtf8(kEtaUnit), "%");
}

// ---------------------------------------------------------------------------------------------------
// Live list

TEST(OnLineList, ShowsFramesAsTextAndSkipsWhileARedrawIsPending)
{
    COnLineListView list;
    EXPECT_EQ(list.CellText(51588, 1, 1), "");
    EXPECT_EQ(list.CellText(51588, 3, 11), "W");
    OnLineFrame f = NumberedFrame(1);
    f.U[5] = kNotMeasured;
    f.eta[0] = 0.95;
    f.Speed[1] = kNoData;
    list.PushFrame(f);
    OnLineFrame g = NumberedFrame(2);
    // Both pushes come before the event loop runs. The pending frame stays and the newer one is
    // discarded, neither queued nor swapped in, which is why the cells show 1.00000 and not
    // 2.00000.
    list.PushFrame(g); // skipped: the first one is not drawn yet
    QApplication::processEvents();
    EXPECT_EQ(list.Drawn(), 1);
    EXPECT_EQ(list.Skipped(), 1);
    EXPECT_EQ(list.CellText(51588, 1, 1), "1.00000");
    EXPECT_EQ(list.CellText(51588, 1, 6), "------");
    // Column 0 is not a value column, so index 9 within a device is column 10. The value is P[19]
    // = 1 + 200 + 19 = 220.
    EXPECT_EQ(list.CellText(51588, 7, 10), "220.00000"); // device 2 P of group C: index 19
    EXPECT_EQ(list.CellText(51588, 0, 1), "");
    EXPECT_EQ(list.CellText(51588, 4, 3), "");
    EXPECT_EQ(list.CellText(51589, 0, 0), "0.95000");
    // A kNoData speed appears as the same dashes as a kNotMeasured voltage; the list does not tell
    // the two apart.
    EXPECT_EQ(list.CellText(51590, 1, 2), "------");
    // The skipped frame is pushed again after the drawing is done, which shows that the skip ends
    // with the redraw.
    list.PushFrame(g);
    QApplication::processEvents();
    EXPECT_EQ(list.CellText(51588, 1, 1), "2.00000");
}

// ---------------------------------------------------------------------------------------------------
// Store files

TEST(OnLineStoreFiles, HeaderAndLinesFollowTheSelections)
{
    StoreSettings s = OneColumnSettings("/tmp");
    s.eta[2] = 1;
    s.normal[0] = s.normal[2] = s.normal[3] = 1;
    s.elements[0][2] = 1;
    s.groups[0][1] = 1;
    s.elements[1][0] = 1;
    // The literals are broken after the escapes because a hex escape swallows every hex digit that
    // follows: the 1, 3 or B would otherwise become part of the character code. Columns run eta
    // first, then device 1 with elements, groups and Pm, then device 2 likewise.
    EXPECT_EQ(HeaderLine(s), "Date,Time,\xA6\xC7"
                             "1,\xA6\xC7"
                             "3,U3-dev1,P3-dev1,U\xA1\xC6"
                             "B-dev1,P\xA1\xC6"
                             "B-dev1,Pm-dev1,U1-dev2,P1-dev2,Pm-dev2,");
    // The time fields follow the SYSTEMTIME order, with the day of the week third; that 1 does not
    // appear in the line. Single digits are padded, so 9, 5, 3 and 7 become 09:05:03:007.
    StoreRecord r{{2024, 5, 1, 6, 9, 5, 3, 7}, NumberedFrame(0)};
    r.frame.U[2] = kNotMeasured;
    r.frame.Pm[1] = kNoData;
    r.frame.Pm[0] = 12.5;
    EXPECT_EQ(DataLine(r, s),
              "2024/05/06,09:05:03:007,0.50000,2.50000,------,202.00000,8.00000,208.00000,12.50000,"
              "10.00000,210.00000,------,");
}

TEST(OnLineStoreFiles, SplitAndUnsplitRunsWriteEveryFrameOnce)
{
    struct Case {
        int split, perFile, frames;
        std::vector<std::pair<std::string, int>> files; // name, data lines
    };
    // With 100 records a file, 250 frames give two full files and a last one of 50 that only the
    // stop can flush. Without splitting, 2500 frames must end up in one file although they take
    // several flushes.
    for (const Case& c : {Case{1,
                               100,
                               250,
                               {{"OnLine_CSV_Data_0.csv", 100},
                                {"OnLine_CSV_Data_1.csv", 100},
                                {"OnLine_CSV_Data_2.csv", 50}}},
                          Case{0, 1000, 2500, {{"OnLine_CSV_Data.csv", 2500}}}}) {
        const fs::path root = FreshFolder("split" + std::to_string(c.split));
        StoreSettings s = OneColumnSettings(root);
        s.split = c.split;
        s.perFile = c.perFile;
        COnLineStoreManager store(&s);
        ASSERT_EQ(store.Start(), 1);
        // A second start during a run is refused with 0 and must not open another run folder; the
        // single folder found below confirms it.
        EXPECT_EQ(store.Start(), 0);
        int queued = 0;
        for (int k = 0; k < c.frames; ++k) {
            OnLineFrame f = NumberedFrame(0);
            f.eta[0] = k;
            // A writer still busy with a queue makes AddFrame drop; wait for it so every frame is kept.
            store.WaitWriters();
            queued += store.AddFrame(f);
        }
        // The stop hands over the partly filled queue, and the wait lasts until it is on disk. The
        // files may be read only after both, in this order.
        store.Stop();
        store.WaitWriters();
        EXPECT_EQ(queued, c.frames);
        EXPECT_EQ(store.Dropped(), 0u);
        const auto runs = RunFolders(root);
        ASSERT_EQ(runs.size(), 1u);
        // Counts on across the files, so a record lost, repeated or out of order at a file
        // boundary shifts the rest and fails the comparison.
        int next = 0;
        for (const auto& [name, count] : c.files) {
            const auto lines = Lines(runs[0] / name);
            ASSERT_EQ(static_cast<int>(lines.size()), count + 1) << name;
            EXPECT_EQ(lines[0], "Date,Time,\xA6\xC7"
                                "1,");
            for (int k = 1; k <= count; ++k, ++next) {
                ASSERT_EQ(lines[k].back(), ',');
                EXPECT_EQ(lines[k].find('\r'), std::string::npos);
                // The date takes 10 characters, the time 12 and their commas 2, so the first value
                // starts at offset 24.
                EXPECT_EQ(lines[k].substr(24), std::to_string(next) + ".00000,") << name << " line " << k;
            }
        }
        EXPECT_EQ(next, c.frames);
    }
}

TEST(OnLineStoreFiles, TwoFlushesOfOneUnsplitFileAreWrittenOneAfterTheOther)
{
    const fs::path root = FreshFolder("unsplitorder");
    StoreSettings s = OneColumnSettings(root);
    s.split = 0;
    COnLineStoreManager store(&s);
    // The first writer holds on until the second one comes in; the second must not come in while the
    // first has the file, so the first one's wait runs out.
    std::mutex m;
    int entered = 0;
    bool overlapped = false;
    Utility::ManualResetEvent secondIn(false);
    store.SetWriterHook([&] {
        int me;
        {
            std::scoped_lock lock(m);
            me = ++entered;
        }
        // Only the first writer waits, for up to 300 ms. If the second gets in meanwhile, its Set
        // ends the wait with true and overlapped records it; a timeout gives false, the wanted
        // result. The counter needs the lock because the hook runs on the writers' threads.
        if (me == 1)
            overlapped = secondIn.Wait(300);
        else
            secondIn.Set();
    });
    ASSERT_EQ(store.Start(), 1);
    for (int k = 0; k < 2000; ++k) {
        OnLineFrame f = NumberedFrame(0);
        f.eta[0] = k;
        // There is deliberately no wait for the writers here: the second flush has to be handed
        // over while the first writer is still held, or the two could not collide.
        ASSERT_EQ(store.AddFrame(f), 1) << k; // the two queues take one flush each
    }
    store.Stop();
    store.WaitWriters();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(store.Dropped(), 0u);
    const auto runs = RunFolders(root);
    ASSERT_EQ(runs.size(), 1u);
    const auto lines = Lines(runs[0] / "OnLine_CSV_Data.csv");
    // One header and 2000 records: the second flush appends to the file without writing the header
    // again.
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_EQ(lines[0], "Date,Time,\xA6\xC7"
                        "1,");
    for (int k = 0; k < 2000; ++k)
        ASSERT_EQ(lines[static_cast<std::size_t>(k) + 1].substr(24), std::to_string(k) + ".00000,") << k;
}

TEST(OnLineStoreFiles, ShowOnlyWritesNothing)
{
    const fs::path root = FreshFolder("showonly");
    StoreSettings s = OneColumnSettings(root, kShowOnly);
    COnLineStoreManager store(&s);
    ASSERT_EQ(store.Start(), 1);
    // Showing only is a valid run, so the start succeeds, but a frame is answered with 0 and not
    // even a run folder appears.
    EXPECT_EQ(store.AddFrame(NumberedFrame(0)), 0);
    store.Stop();
    EXPECT_TRUE(fs::is_empty(root));
}

TEST(OnLineStoreFiles, TwoRunsInOneSecondNeverShareAFolderOrFile)
{
    const fs::path root = FreshFolder("samesecond");
    StoreSettings s = OneColumnSettings(root);
    s.split = 0;
    COnLineStoreManager store(&s);
    // A frozen clock gives both runs the same second and thus the same folder name, so the second
    // has to take the suffix "_2". The eta values 0 to 2 and 10 to 12 tell whose records a file
    // holds.
    store.SetClock([] { return StoreTime{2024, 5, 1, 6, 9, 5, 3, 0}; });
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(store.Start(), 1);
        for (int k = 0; k < 3; ++k) {
            OnLineFrame f = NumberedFrame(0);
            f.eta[0] = 10 * run + k;
            EXPECT_EQ(store.AddFrame(f), 1);
        }
        store.Stop();
        store.WaitWriters();
    }
    const auto runs = RunFolders(root);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].filename(), "OnLine_CSV_DATA_20240506090503");
    EXPECT_EQ(runs[1].filename(), "OnLine_CSV_DATA_20240506090503_2");
    const auto first = Lines(runs[0] / "OnLine_CSV_Data.csv");
    const auto second = Lines(runs[1] / "OnLine_CSV_Data.csv");
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(first[1].substr(24), "0.00000,");
    EXPECT_EQ(second[1].substr(24), "10.00000,");
}

TEST(OnLineStoreFiles, LostRecordsAreCountedAndReported)
{
    // The reporter can be called from a writer's thread while the test reads, so both sides lock
    // and Get hands out a copy.
    struct Reports {
        void Add(const std::wstring& t)
        {
            std::scoped_lock lock(m);
            texts.push_back(t);
        }
        std::vector<std::wstring> Get()
        {
            std::scoped_lock lock(m);
            return texts;
        }
        std::mutex m;
        std::vector<std::wstring> texts;
    };
    // A store folder that cannot be made: a file stands where a folder must be.
    {
        const fs::path root = FreshFolder("badfolder");
        std::ofstream(root / "file") << "x";
        StoreSettings s = OneColumnSettings(root / "file" / "below");
        s.perFile = 100;
        COnLineStoreManager store(&s);
        Reports reports;
        store.SetReporter([&](const std::wstring& t) { reports.Add(t); });
        ASSERT_EQ(store.Start(), 1);
        for (int k = 0; k < 150; ++k)
            store.AddFrame(NumberedFrame(k));
        store.Stop();
        store.WaitWriters();
        // The start succeeded although the folder cannot exist; the failure shows when records are
        // written. All 150 count as lost, whether the writer failed with them or AddFrame found no
        // free queue.
        EXPECT_EQ(store.Dropped(), 150u);
        ASSERT_FALSE(reports.Get().empty());
        EXPECT_NE(reports.Get()[0].find(L"无法创建存储目录"), std::wstring::npos);
    }
    // A file that cannot be opened: the run folder is made read-only before the writer runs.
    {
        const fs::path root = FreshFolder("readonly");
        StoreSettings s = OneColumnSettings(root);
        COnLineStoreManager store(&s);
        Reports reports;
        store.SetReporter([&](const std::wstring& t) { reports.Add(t); });
        // The hook is the one moment between the making of the run folder and the opening of its
        // file. Mode 0555 still lets the folder be listed but allows no new file in it.
        store.SetWriterHook([&] {
            for (const auto& run : RunFolders(root))
                ::chmod(run.c_str(), 0555);
        });
        ASSERT_EQ(store.Start(), 1);
        for (int k = 0; k < 5; ++k)
            store.AddFrame(NumberedFrame(k));
        store.Stop();
        store.WaitWriters();
        // Write permission comes back so that a later FreshFolder can delete the contents of the
        // folder.
        for (const auto& run : RunFolders(root))
            ::chmod(run.c_str(), 0755);
        // Permission bits do not stop the root user, for whom the file opens and nothing is lost,
        // so the loss is checked for other users only.
        if (::geteuid() != 0) {
            EXPECT_EQ(store.Dropped(), 5u);
            ASSERT_FALSE(reports.Get().empty());
            EXPECT_NE(reports.Get()[0].find(L"无法打开文件"), std::wstring::npos);
        }
    }
    // A slow writer: while both queues are being written, frames are dropped, counted and reported.
    {
        const fs::path root = FreshFolder("slow");
        StoreSettings s = OneColumnSettings(root);
        s.perFile = 100;
        COnLineStoreManager store(&s);
        Reports reports;
        store.SetReporter([&](const std::wstring& t) { reports.Add(t); });
        Utility::ManualResetEvent release(false);
        store.SetWriterHook([&] { release.Wait(); });
        ASSERT_EQ(store.Start(), 1);
        int queued = 0;
        for (int k = 0; k < 230; ++k)
            queued += store.AddFrame(NumberedFrame(k));
        // Two queues of 100 fill up and neither writer gets past the hook, so 200 frames are taken
        // and the remaining 30 of the 230 have nowhere to go.
        EXPECT_EQ(queued, 200);
        EXPECT_EQ(store.Dropped(), 30u);
        // The release must come before the wait for the writers, which would otherwise never end.
        // The event stays set, so one call frees both writers.
        release.Set();
        store.Stop();
        store.WaitWriters();
        ASSERT_FALSE(reports.Get().empty());
        EXPECT_NE(reports.Get()[0].find(L"已丢弃"), std::wstring::npos);
        const auto runs = RunFolders(root);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(Lines(runs[0] / "OnLine_CSV_Data_0.csv").size(), 101u);
        EXPECT_EQ(Lines(runs[0] / "OnLine_CSV_Data_1.csv").size(), 101u);
    }
}

// The system refuses a writer thread (threads or memory used up): the frames of that flush are lost,
// counted and reported, nothing is thrown at the user-interface thread that handed them in, and the
// store goes on: the next flush gets a writer and the file number the lost one had, a stop does not wait
// for a writer that never was, and the next run starts.
TEST(OnLineStoreFiles, AWriterThreadThatCannotBeMadeLosesOnlyItsFlush)
{
    const fs::path root = FreshFolder("nothread");
    StoreSettings s = OneColumnSettings(root);
    s.split = 1;
    s.perFile = 10;
    COnLineStoreManager store(&s);
    std::mutex m;
    std::vector<std::wstring> reports;
    store.SetReporter([&](const std::wstring& t) {
        std::scoped_lock lock(m);
        reports.push_back(t);
    });
    bool refuse = true;
    // Stands in for the making of the thread and throws the error that std::thread itself throws
    // when the system has none to give. It reads refuse at each call, so the test can switch the
    // failure on and off within one run.
    store.SetThreadStarter([&](std::function<void()> body) {
        if (refuse)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    });
    ASSERT_EQ(store.Start(), 1);
    for (int k = 0; k < 10; ++k) {
        OnLineFrame f = NumberedFrame(0);
        f.eta[0] = k;
        // The tenth call sets off the refused flush and still returns 1: the result says that the
        // frame was queued, and the loss appears in the dropped count.
        EXPECT_EQ(store.AddFrame(f), 1) << k;
    }
    EXPECT_EQ(store.Dropped(), 10u);
    {
        std::scoped_lock lock(m);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(L"无法启动存储写入线程"), std::wstring::npos);
        EXPECT_NE(reports[0].find(L"10 条记录未保存"), std::wstring::npos);
    }
    refuse = false;
    // Frames 10 to 19 fill one flush, which now gets its writer; 20 to 24 stay in the queue for
    // the stop.
    for (int k = 10; k < 25; ++k) {
        OnLineFrame f = NumberedFrame(0);
        f.eta[0] = k;
        store.WaitWriters();
        EXPECT_EQ(store.AddFrame(f), 1) << k;
    }
    // The stop's flush is refused too: it loses its five records and returns.
    refuse = true;
    store.Stop();
    store.WaitWriters();
    // Ten from the first refused flush and five from the stop's.
    EXPECT_EQ(store.Dropped(), 15u);
    const auto runs = RunFolders(root);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(runs[0]), fs::directory_iterator()), 1);
    const auto lines = Lines(runs[0] / "OnLine_CSV_Data_0.csv");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1].substr(24), "10.00000,");
    EXPECT_EQ(lines[10].substr(24), "19.00000,");

    refuse = false;
    ASSERT_EQ(store.Start(), 1);
    EXPECT_EQ(store.AddFrame(NumberedFrame(0)), 1);
    store.Stop();
    store.WaitWriters();
    // The count starts anew with each run, so the 15 lost before do not show here.
    EXPECT_EQ(store.Dropped(), 0u);
    EXPECT_EQ(RunFolders(root).size(), 2u);
}

// ---------------------------------------------------------------------------------------------------
// Store settings

TEST(OnLineStoreSettings, FirstStartDefaultsEditChecksAndValidationBeforeSaving)
{
    ::setenv("XDG_CONFIG_HOME", (fs::path(std::getenv("ORVIX_DATA_DIR")) / "xdg").c_str(), 1);
    // Both files are looked up after the environment has changed, and removed so that Load finds
    // no kept settings and has to show its defaults.
    fs::remove(RegistryFile());
    fs::remove(fs::path(Utility::GetConfigFolder()) / "OnLineSaveCfg.ini");
    Boxes boxes;
    COnLineSaveCfgDlg dlg;
    EXPECT_EQ(dlg.settings.mode, kShowOnly);
    dlg.Load();
    EXPECT_EQ(dlg.findChild<QComboBox*>("5107")->currentText(), "无限存储");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("5136")->text(), "0");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("5135")->text(), "5");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1044")->text(), "1000");
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("6028")->isChecked());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1064")->text(), "1000");
    // The default store folder lies beside the program folder, not in it: cutting from the last
    // slash turns "/a/b" into "/a", which gives "/a/app_data/".
    std::string program = Utility::GetProgramFolder();
    program.erase(program.find_last_of('/'));
    EXPECT_EQ(dlg.settings.folder, program + "/app_data/");

    struct EditCase {
        int id;
        const char* text;
        bool ok;
    };
    // The per-file limits are tried just outside, 99 and 50001, and on the lower edge, 100. An
    // empty hours field is accepted and counts as 0.
    for (const EditCase& c :
         {EditCase{5136, "200", false}, EditCase{5136, "1a", false}, EditCase{5136, "", true},
          EditCase{1064, "99", false}, EditCase{1064, "50001", false}, EditCase{1064, "100", true},
          EditCase{5135, "59", true}}) {
        dlg.findChild<QLineEdit*>(QString::number(c.id))->setText(c.text);
        EXPECT_EQ(dlg.CheckEdit(c.id), c.ok) << c.id << " " << c.text;
    }
    // Refused entries bring up a box each and accepted ones none, so index 3 is the fourth
    // refusal, the one for 50001.
    EXPECT_EQ(boxes.Texts()[3], L"无效设置,请正确设置单文件记录数(100 ~ 50000)!");
    EXPECT_EQ(dlg.settings.hours, 0);

    // A folder that cannot be made is refused and never reaches the user's settings.
    const fs::path root = FreshFolder("settings");
    std::ofstream(root / "file") << "x";
    dlg.findChild<QLineEdit*>("1045")->setText(QString::fromStdString((root / "file" / "x" / "y").string()));
    EXPECT_FALSE(dlg.Accept());
    EXPECT_EQ(boxes.Texts().back(), L"创建目标文件夹失败,因路径有误或无创建权限!");
    EXPECT_EQ(ReadStoreFolderValue(), "");
    // Zero store time is refused in any mode.
    dlg.findChild<QLineEdit*>("1045")->setText(QString::fromStdString((root / "new" / "last").string()));
    // Setting the text alone does not reach the settings; CheckEdit carries it over. With hours,
    // minutes and seconds all 0 the folder is valid now, so the time is the reason for the
    // refusal.
    for (int id : {5136, 5135, 5137}) {
        dlg.findChild<QLineEdit*>(QString::number(id))->setText("0");
        dlg.CheckEdit(id);
    }
    EXPECT_FALSE(dlg.Accept());
    EXPECT_EQ(boxes.Texts().back(), L"无效设置,存储时间应不少于1s!");
    EXPECT_EQ(ReadStoreFolderValue(), "");
    dlg.findChild<QLineEdit*>("5137")->setText("10");
    dlg.CheckEdit(5137);
    dlg.findChild<QComboBox*>("5107")->setCurrentIndex(kCounted);
    EXPECT_TRUE(dlg.Accept());
    EXPECT_TRUE(fs::is_directory(root / "new" / "last"));
    // The kept folder has gained a closing slash that the typed one lacked.
    EXPECT_EQ(ReadStoreFolderValue(), (root / "new" / "last").string() + "/");

    // The next opening reads it all back.
    COnLineSaveCfgDlg again;
    again.Load();
    EXPECT_EQ(again.settings.mode, kCounted);
    EXPECT_EQ(again.settings.seconds, 10);
    EXPECT_EQ(again.settings.folder, (root / "new" / "last").string() + "/");
}

TEST(OnLineStoreSettings, SplitStoreReadsAsABoolean)
{
    const std::string ini = (fs::path(Utility::GetConfigFolder()) / "OnLineSaveCfg.ini").string();
    fs::create_directories(Utility::GetConfigFolder());
    for (const auto& [text, on] :
         {std::pair{"yes", true}, {"5", true}, {"no", false}, {"0", false}, {"", true}}) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the dialog loads it.
        std::ofstream(ini) << "[SAVE_CFG]\nSplitStore=" << text << "\nStoreMode=1\n";
        COnLineSaveCfgDlg dlg;
        dlg.Load();
        // Any non-zero number counts as yes, and an empty value falls back to the default, which
        // is on. The records-per-file field follows this switch, while 1044 stays enabled either
        // way.
        EXPECT_EQ(dlg.settings.split, on ? 1 : 0) << text;
        EXPECT_EQ(dlg.findChild<QCheckBox*>("6028")->isChecked(), on) << text;
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1064")->isEnabled(), on) << text;
        EXPECT_TRUE(dlg.findChild<QLineEdit*>("1044")->isEnabled()) << text;
    }
    fs::remove(ini);
}

TEST(OnLineStoreSettings, TimesSetWithTheSpinsAreTheTimesKept)
{
    Boxes boxes;
    COnLineSaveCfgDlg dlg;
    dlg.Load();
    dlg.findChild<QComboBox*>("5107")->setCurrentIndex(kTimed);
    // The spins change their edits without the edits ever having the focus: what they show is kept.
    dlg.findChild<QSpinBox*>("5142")->setValue(0);
    dlg.findChild<QSpinBox*>("5143")->setValue(10);
    dlg.findChild<QSpinBox*>("5141")->setValue(2);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("5137")->text(), "10");
    EXPECT_EQ(dlg.settings.hours, 2);
    EXPECT_EQ(dlg.settings.minutes, 0);
    EXPECT_EQ(dlg.settings.seconds, 10);
    // A typed number is where the spin steps from.
    dlg.findChild<QLineEdit*>("5137")->setText("30");
    ASSERT_TRUE(dlg.CheckEdit(5137));
    // The spin was last set to 10. A step to 31 rather than 11 proves that CheckEdit also moved
    // the spin to the typed 30.
    dlg.findChild<QSpinBox*>("5143")->stepBy(1);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("5137")->text(), "31");
    EXPECT_EQ(dlg.settings.seconds, 31);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(OnLineStoreSettings, DeviceLayoutTicksInstalledElementsAndGroups)
{
    COnLineSaveCfgDlg dlg;
    dlg.SetDeviceLayout(Layout(3, '0'), Layout(5, '0'));
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1042")->isChecked());  // device 1 element 3
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1047")->isEnabled()); // device 1 element 4
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1043")->isChecked()); // three elements: groups untouched
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1057")->isChecked());  // five elements: groups ticked
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1007")->isEnabled()); // no motor anywhere: Pm off
    // Index 3 is the Pm column. Without a motor the setting itself is cleared, not just the box
    // greyed, so no Pm column reaches the store files.
    EXPECT_EQ(dlg.settings.normal[3], 0);
}

// ---------------------------------------------------------------------------------------------------
// Progress panel

TEST(OnLineStorePanel, TimedAndCountedStoresComplete)
{
    StoreSettings s;
    s.mode = kTimed;
    s.hours = 0;
    s.minutes = 0;
    s.seconds = 10;
    int completed = 0;
    // The callback needs the panel, which does not exist yet while the lambda is written; the
    // pointer is filled in right after construction and before the first tick can use it.
    COnLineStoreStateDlg* owned = nullptr;
    // As the testing dialog does: a completed store stops storing at once.
    COnLineStoreStateDlg panel(&s, [&] {
        ++completed;
        // This calls back into the panel from within its own Tick or CountFrame. The text must
        // nevertheless stay at completed, and only a later stop by the user may change it to
        // ended.
        owned->SetStoring(false);
    });
    owned = &panel;
    panel.ApplySettings();
    EXPECT_EQ(panel.Text(5157), "0000:00:10");
    EXPECT_EQ(panel.Text(6004), "计时存储");
    panel.SetStoring(true);
    // Nine ticks are one short of the 10 seconds, so the callback must not have run; the tenth
    // completes the store, and an eleventh must not complete it again.
    for (int k = 0; k < 9; ++k)
        panel.Tick();
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(panel.Text(5155), "0000:00:09");
    panel.Tick();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(panel.Text(6002), "已完成存储");
    panel.Tick();
    EXPECT_EQ(completed, 1);
    // The user's stop after the completed store; the stop ended the count, so a tick that still came
    // would count from 0.
    panel.SetStoring(false);
    EXPECT_EQ(panel.Text(6002), "已终止存储");
    panel.Tick();
    EXPECT_EQ(panel.Text(5155), "0000:00:01");

    s.mode = kCounted;
    s.storeCounts = 5;
    panel.ApplySettings();
    EXPECT_EQ(panel.Text(6009), "0 / 5");
    panel.SetStoring(true);
    // One frame more than the five wanted: the sixth neither raises the number shown nor completes
    // the store a second time. completed was 1 from the timed store, hence 2.
    for (int k = 0; k < 6; ++k)
        panel.CountFrame();
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(panel.Text(6009), "5 / 5");
    EXPECT_EQ(panel.Text(6002), "已完成存储");
    panel.SetStoring(false);
    EXPECT_EQ(panel.Text(6002), "已终止存储");

    s.mode = kShowOnly;
    panel.ApplySettings();
    EXPECT_EQ(panel.Text(6010), "不可用");
    EXPECT_EQ(panel.Text(6004), "只显示不存储");
    // 3725 is 1 × 3600 + 2 × 60 + 5.
    EXPECT_EQ(FormatSeconds(3725), "0001:02:05");
}

// ---------------------------------------------------------------------------------------------------
// Integration settings

TEST(IntegrationSettings, EntriesAreLimitedAtOnceAndTheModeIsShown)
{
    CIntegSet dlg;
    dlg.mode = 1;
    dlg.ShowValues();
    EXPECT_EQ(dlg.findChild<QComboBox*>("1019")->currentText(), "循环");
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    for (const Case& c :
         {Case{1022, "75", "59"}, Case{1021, "24", "23"}, Case{1023, "-3", "0"}, Case{1023, "30", "30"}}) {
        auto* edit = dlg.findChild<QLineEdit*>(QString::number(c.id));
        // The limit acts while the text is being set, with no loss of focus or closing needed: 75
        // minutes turn into 59, 24 hours into 23 and -3 seconds into 0. The members follow at
        // once, and seconds ends at 30 because that case comes last.
        edit->setText(c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.id << " " << c.typed;
    }
    EXPECT_EQ(dlg.minutes, 59);
    EXPECT_EQ(dlg.hours, 23);
    EXPECT_EQ(dlg.seconds, 30);
    // Choosing an entry writes the mode back immediately, the opposite direction to ShowValues,
    // which carried mode 1 into the box.
    dlg.findChild<QComboBox*>("1019")->setCurrentIndex(0);
    EXPECT_EQ(dlg.mode, 0);
}
