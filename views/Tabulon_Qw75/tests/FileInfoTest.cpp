// The file-information rows of the QW750 report view: the formatters as case tables, the rows of recordings
// written by the simulator's storage (two files of 60 frames, an FFT recording), the pane and its link.
#include "views/Tabulon_Qw75/FileInfo.h"
#include "views/Tabulon_Qw75/FileInfoPane.h"

#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "data/tests/FakeQwInfo.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include <QDBusConnection>
#include <QImage>
#include <QTreeWidgetItem>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace tabulon75;
using data::test::FakeQwInfo;
namespace winmsg = compat::winmsg;
namespace fs = std::filesystem;

namespace {

// Registered during static initialization, so the environment is in place before the first test
// runs. GoogleTest owns the object and deletes it; the pointer only gives the registration a
// variable to initialize.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonQw75Tests"));

// A recording of the simulator's storage; the paths in order.
std::vector<std::string> Recording(const TempFolder& folder, const std::string& name, int frames, int files,
                                   int storageMode = 0)
{
    const std::string dir = folder.path(name);
    // frames is the total over the files: 120 frames in 2 files leave 60 in each. EXPECT is used
    // because the ASSERT macros return without a value and would not compile in a function
    // returning a vector.
    EXPECT_EQ(
        support::SimProcess::runToEnd({"--model", "QW750", "--samples", "4", "--write-recording", dir,
                                       "--frames", std::to_string(frames), "--files", std::to_string(files),
                                       "--storage-mode", std::to_string(storageMode), "--store-name", "run"}),
        0);
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(dir))
        paths.push_back(entry.path().string());
    // A directory iterator gives entries in no specified order. The tests index the paths by file
    // number and open them as a sequence, so run_0001 has to come before run_0002.
    std::sort(paths.begin(), paths.end());
    return paths;
}

tabulon::Qw75ReaderRef Open(const std::vector<std::string>& files)
{
    tabulon::Qw75ReaderRef reader(new tabulon::QW75_multi_file_reader);
    EXPECT_EQ(reader->Open(nullptr, files), tabulon::kReaderOk);
    return reader;
}

// The result points into row.children, so it is valid only while the caller's rows live. Null
// means no child has that name, which lets a test check that a row is absent.
const InfoRow* Child(const InfoRow& row, const std::wstring& name)
{
    for (const InfoRow& child : row.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

} // namespace

TEST(Qw75FileInfo, Formatters)
{
    // The unit is chosen from the byte count before rounding: 1048575 is still below 1024 * 1024,
    // so it stays in KB, and 1023.999 rounds to 1024.00KB. Whole bytes carry no decimals.
    const std::vector<std::pair<uint64_t, std::wstring>> sizes = {
        {0, L"0Bytes"},
        {512, L"512Bytes"},
        {1023, L"1023Bytes"},
        {1024, L"1.00KB"},
        {1536, L"1.50KB"},
        {1048575, L"1024.00KB"},
        {3145728, L"3.00MB"},
        {4294967295ull, L"4096.00MB"},
        {4294967296ull, L"4096.00MB"},   // 2^32: a 32-bit size read 0Bytes
        {10737418240ull, L"10240.00MB"}, // 10 GiB, never scaled past MB
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(FormatFileSize(bytes), text) << bytes;

    // Seconds are cut off, not rounded: 1500 ms reads 1s.
    const std::vector<std::pair<uint32_t, std::wstring>> rates = {
        {0, L"0ms"}, {999, L"999ms"}, {1000, L"1s"}, {1500, L"1s"}, {60000, L"60s"}};
    for (const auto& [ms, text] : rates)
        EXPECT_EQ(FormatUpdateRate(ms), text) << ms;

    // The steps are powers of 1000 and the remainder is dropped, so 2500000 reads 2MS/s. The last
    // rate fits uint32_t but not a signed 32-bit integer.
    const std::vector<std::pair<uint32_t, std::wstring>> samples = {{999, L"999S/s"},
                                                                    {1000, L"1KS/s"},
                                                                    {100000, L"100KS/s"},
                                                                    {2500000, L"2MS/s"},
                                                                    {4000000000u, L"4000MS/s"}};
    for (const auto& [rate, text] : samples)
        EXPECT_EQ(FormatSampleRate(rate), text) << rate;
    // Points are divided by 1000 too, not by 1024: 65536 gives 65K, where 1024 would give 64K.
    const std::vector<std::pair<uint32_t, std::wstring>> points = {
        {512, L"512"}, {4096, L"4K"}, {65536, L"65K"}, {1000000, L"1M"}};
    for (const auto& [count, text] : points)
        EXPECT_EQ(FormatPointCount(count), text) << count;

    // Storage mode: its name and the report kind it gives.
    const std::vector<std::tuple<uint8_t, std::wstring, int>> modes = {
        {0, L"常规", 1},         {1, L"FFT分析模式", 4},  {2, L"谐波模式", 1}, {3, L"IEC谐波", 2},
        {4, L"周期分析模式", 3}, {5, L"闪变分析模式", 5}, {6, L"未知", 0},     {255, L"未知", 0}};
    // The report kind is not the mode number: modes 0 and 2 share kind 1, FFT mode 1 gives kind 4
    // and cycle mode 4 gives kind 3. An unknown mode gives kind 0.
    for (const auto& [mode, name, kind] : modes) {
        // The cast makes a failure print a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(StorageModeName(mode), name) << int(mode);
        EXPECT_EQ(ReportKindOf(mode), kind) << int(mode);
    }
}

TEST(Qw75FileInfo, WiringNamesEveryElementRecordThereIs)
{
    // Each case holds the declared channel count, the element records present, their wiring codes
    // and the text. The separators follow the declared count: 3 channels give two "-" even where a
    // name is missing.
    const std::vector<std::tuple<uint32_t, uint32_t, std::vector<int32_t>, std::wstring>> cases = {
        {3, 3, {3, 3, 3}, L"3P4W-3P4W-3P4W"},
        {4, 4, {0, 1, 2, 4}, L"1P2W-1P3W-3P3W-3V3A"},
        {3, 3, {0, 9, 0}, L"1P2W--1P2W"}, // an unknown type adds no name
        {3, 2, {0, 0}, L"1P2W-1P2W-"},    // the last record missing leaves its "-"
    };
    for (const auto& [count, records, wiring, text] : cases) {
        FakeQwInfo info(records);
        // Written after construction so that the declared count can differ from the records, as in
        // the last case with 3 declared and 2 present.
        FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kChannel, count);
        info.SetWiring(wiring);
        EXPECT_EQ(FormatWiring(info), text);
    }
}

TEST(Qw75FileInfo, RowsOfARecordingOfTwoFiles)
{
    TempFolder folder;
    const auto files = Recording(folder, "normal", 120, 2);
    ASSERT_EQ(files.size(), 2u);
    auto reader = Open(files);
    const std::vector<InfoRow> rows = BuildFileInfoRows(reader.get());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"文件信息(共120帧)");
    EXPECT_TRUE(rows[0].link);
    ASSERT_EQ(rows[0].children.size(), 2u);
    // Asked through the same function once for the run, so the expected row count adapts to file
    // systems without a creation time.
    const bool birth = CreationTimeText(files[0]).has_value();
    for (size_t f = 0; f < 2; ++f) {
        const InfoRow& file = rows[0].children[f];
        EXPECT_EQ(file.name, f == 0 ? L"run_0001.qwd" : L"run_0002.qwd");
        // Shading alternates from the file row down: the first file is shaded, its child 0 plain
        // and its child 1 shaded. The second file starts plain, which inverts its children.
        EXPECT_EQ(file.shaded, f == 0);
        ASSERT_NE(Child(file, L"数据帧数"), nullptr);
        EXPECT_EQ(Child(file, L"数据帧数")->value, L"60帧");
        EXPECT_EQ(Child(file, L"文件大小")->value, FormatFileSize(fs::file_size(files[f])));
        // The creation time is shown where the file system keeps one.
        EXPECT_EQ(Child(file, L"创建时间") != nullptr, birth);
        // Stops the test before the indexed children below are read; the creation time is the one
        // optional row.
        ASSERT_EQ(file.children.size(), birth ? 3u : 2u);
        EXPECT_EQ(file.children[1].shaded, f == 0); // odd rows under the first file, even under the second
        EXPECT_EQ(file.children[0].shaded, f == 1);
    }
    const InfoRow& measure = rows[1];
    EXPECT_EQ(measure.name, L"测量信息");
    std::vector<std::wstring> names;
    for (const InfoRow& row : measure.children)
        names.push_back(row.name);
    // Comparing the whole list fixes the order and also shows that a normal recording gets no FFT
    // rows.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"更新率", L"存储模式", L"功率卡数", L"电机卡数", L"接线组数",
                                                L"接线方式"}));
    EXPECT_EQ(Child(measure, L"更新率")->value, L"500ms"); // the simulator's default rate
    EXPECT_EQ(Child(measure, L"存储模式")->value, L"常规");
    EXPECT_EQ(Child(measure, L"电机卡数")->value, L"0张");
    EXPECT_TRUE(measure.children[0].shaded);
    EXPECT_FALSE(measure.children[1].shaded);
}

TEST(Qw75FileInfo, AnFftRecordingAddsItsSampleRateAndPoints)
{
    TempFolder folder;
    // The last argument is storage mode 1, FFT; the one before it is the number of files.
    auto reader = Open(Recording(folder, "fft", 3, 1, 1));
    const std::vector<InfoRow> rows = BuildFileInfoRows(reader.get());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Child(rows[1], L"存储模式")->value, L"FFT分析模式");
    // Only the presence of the two FFT rows is checked, not their values.
    EXPECT_NE(Child(rows[1], L"FFT采样率"), nullptr);
    EXPECT_NE(Child(rows[1], L"FFT点数"), nullptr);
    EXPECT_EQ(ReportKindOf(StorageModeOf(reader->FileInfo())), 4);
}

TEST(Qw75FileInfoPane, ShowsTheRowsAndItsLinkOpensTheRecordingsFolder)
{
    TempFolder folder;
    const auto files = Recording(folder, "pane", 120, 2);
    auto reader = Open(files);
    std::vector<std::wstring> opened;
    std::vector<std::wstring> boxes;
    // The setter returns the previous opener, kept for the end of the test. The lambda captures
    // local vectors by reference, so it must not stay installed after they are gone.
    const auto opener = winmsg::SetDocumentOpener([&](const std::wstring& path) {
        opened.push_back(path);
        return true;
    });
    // Answers OK at once and notes the text, so no box waits for a user.
    const auto asker = winmsg::SetAsker([&](const winmsg::Question& q) {
        boxes.push_back(q.text);
        return winmsg::IDOK;
    });
    FileInfoPane pane;
    pane.resize(360, 420);
    // The pane gets a raw pointer; the reader declared earlier outlives it, as locals are
    // destroyed in reverse order.
    pane.SetReader(reader.get());
    ASSERT_EQ(pane.topLevelItemCount(), 2);
    EXPECT_EQ(pane.topLevelItem(0)->text(0), QStringLiteral("文件信息(共120帧)"));
    EXPECT_EQ(pane.topLevelItem(0)->text(1), QStringLiteral("打开文件所在目录"));
    EXPECT_EQ(pane.topLevelItem(0)->child(1)->text(0), QStringLiteral("run_0002.qwd"));
    EXPECT_EQ(pane.topLevelItem(1)->child(1)->text(1), QStringLiteral("常规"));
    pane.show();
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    // Saving an image does not create missing folders, so the folder is made first; one that
    // already exists is no error.
    fs::create_directories(shots);
    EXPECT_TRUE(pane.grab().save(QString::fromStdString((shots / "qw750-fileinfo.png").string())));

    // Without a session bus's file manager the folder itself is opened.
    if (!QDBusConnection::sessionBus().isConnected()) {
        // Emits the tree's own signal in place of a mouse click; column 1 of the first row is the
        // cell with the link text.
        emit pane.itemClicked(pane.topLevelItem(0), 1);
        ASSERT_EQ(opened.size(), 1u);
        // Normalizing keeps a trailing slash, so the opened path must end in one to match.
        EXPECT_EQ(fs::path(opened[0]).lexically_normal(),
                  fs::path(folder.path("pane") + "/").lexically_normal());
        EXPECT_TRUE(boxes.empty());
    }
    // When the recording's folder has gone: the box, nothing opened.
    opened.clear();
    // The pane keeps its reader, so it still has a recording to look for while the folder is gone.
    fs::remove_all(folder.path("pane"));
    // Called directly, so this part runs with or without a session bus.
    pane.OpenRecordingFolder();
    EXPECT_TRUE(opened.empty());
    // Exactly one box is expected in the whole test, so an earlier one would fail here as well.
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"打开文件所在目录失败！"});
    // Puts back the handlers that were installed before, since they are shared beyond this test.
    winmsg::SetDocumentOpener(opener);
    winmsg::SetAsker(asker);
}
