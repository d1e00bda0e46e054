// The result-file index without windows: a new index gets the default folder, listed folders and single
// files give rows (with the header's texts), gone files leave the index, imports are told apart (added,
// in a listed folder, already listed, index unreadable), and only result files count as deletable.
#include "views/iec61000_3_3/core/DataList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace glimmer33;

namespace {

struct Folder {
    fs::path root = fs::temp_directory_path() / ("glimmer33-list-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(root); }
    ~Folder() { fs::remove_all(root); }
};

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A result file of one frame, mode and periods as given, its verdict text "失败".
void WriteResultFile(const fs::path& p, int mode, int minutes, int seconds, int count)
{
    FlickerDataStore store;
    FlickerFrame frame;
    frame.units.resize(1);
    store.AddFrame(frame, 1);
    FlickerSettings s = FlickerSettings::Defaults();
    s.units[0] = 1;
    s.testMode = mode;
    s.periodMinutes = minutes;
    s.periodSeconds = seconds;
    s.periodCount = count;
    s.startTime = 1798761600;
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(store.SaveFile(VERDICT_FAIL, p.string(), s));
}

std::vector<std::string> Names(const DataListStore& list)
{
    std::vector<std::string> names;
    for (const auto& e : list.Entries())
        names.push_back(e.name);
    return names;
}

} // namespace

TEST(FlickerDataListTest, ANewIndexListsTheDefaultFolderAndGoneFilesLeaveIt)
{
    Folder f;
    const fs::path index = f.root / "Config/DataList.xml";
    const fs::path data = f.root / "app_data/TempFile_3_3/DataList/";
    Write(index, "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<DataList />\n");
    DataListStore list;
    list.Attach(index.string(), data.string());
    // The first refresh made the folder and wrote its entry.
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_NE(Read(index).find("<Path path=\"" + data.string() + "\""), std::string::npos) << Read(index);
    EXPECT_TRUE(list.Entries().empty());

    WriteResultFile(data / "b.f33", TEST_MODE_FLICKER, 1, 30, 12);
    WriteResultFile(data / "a.F33", TEST_MODE_DMAX, 0, 0, 24);
    Write(data / "notes.txt", "x");
    fs::create_directories(data / "folder.f33");
    // A single file elsewhere, in a folder with a Chinese name (written in GBK in the index).
    const fs::path single = f.root / "测试/单个.f33";
    WriteResultFile(single, TEST_MODE_FLICKER, 2, 0, 3);
    EXPECT_EQ(list.AddFile(single.string()), AddResult::Added);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"单个.f33"}));
    ASSERT_TRUE(list.Reload());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.F33", "b.f33", "单个.f33"}));

    // The rows' texts from the files' headers.
    const auto b = DataListStore::RowTexts(list.Entries()[1]);
    EXPECT_EQ(b[0], "b.f33");
    EXPECT_EQ(b[1], "常规模式");
    EXPECT_EQ(b[2], "");
    EXPECT_EQ(b[3], "1分30秒");
    EXPECT_EQ(b[4], "12");
    EXPECT_EQ(b[5], "失败");
    EXPECT_EQ(b[6].size(), std::string("2026 - 12 - 20 04:00:00").size()) << b[6];
    EXPECT_EQ(DataListStore::RowTexts(list.Entries()[0])[1], "手动模式");

    // A file whose header cannot be read is listed with the zero header.
    Write(data / "cut.f33", "33FF");
    ASSERT_TRUE(list.Reload());
    const auto cut = DataListStore::RowTexts(list.Entries()[2]);
    EXPECT_EQ(cut[0], "cut.f33");
    EXPECT_EQ((std::vector<std::string>(cut.begin() + 1, cut.end() - 1)),
              (std::vector<std::string>{"手动模式", "", "0分0秒", "0", ""}));

    // The single file deleted outside the program: its entry goes at the next refresh; the folder stays.
    fs::remove(single);
    ASSERT_TRUE(list.Reload());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.F33", "b.f33", "cut.f33"}));
    EXPECT_EQ(Read(index).find("<File"), std::string::npos) << Read(index);
    EXPECT_NE(Read(index).find("<Path"), std::string::npos);
}

TEST(FlickerDataListTest, ImportsAreAddedOnceOutsideTheListedFolders)
{
    Folder f;
    const fs::path index = f.root / "DataList.xml";
    const fs::path data = f.root / "Data/";
    Write(index, "<DataList><Path path=\"" + data.string() + "\" /></DataList>");
    WriteResultFile(data / "in.f33", TEST_MODE_FLICKER, 1, 0, 12);
    WriteResultFile(f.root / "out.f33", TEST_MODE_FLICKER, 1, 0, 12);
    DataListStore list;
    list.Attach(index.string(), data.string());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"in.f33"}));

    // In the listed folder (its case aside): nothing added, nothing reported.
    EXPECT_EQ(list.AddFile((data / "in.f33").string()), AddResult::InListedFolder);
    EXPECT_EQ(list.AddFile((f.root / "DATA" / "in.f33").string()), AddResult::InListedFolder);
    EXPECT_EQ(Read(index).find("<File"), std::string::npos);
    // Outside it: added once; the second import is already listed.
    EXPECT_EQ(list.AddFile((f.root / "out.f33").string()), AddResult::Added);
    EXPECT_EQ(list.AddFile((f.root / "out.f33").string()), AddResult::AlreadyListed);
    ASSERT_TRUE(list.Reload());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"in.f33", "out.f33"}));
}

TEST(FlickerDataListTest, AnUnreadableIndexGivesNoRowsAndRefusesImportsAsUnreadable)
{
    Folder f;
    WriteResultFile(f.root / "out.f33", TEST_MODE_FLICKER, 1, 0, 12);
    for (const std::string& content :
         {std::string(), std::string("<DataList><Path"), std::string("not xml")}) {
        SCOPED_TRACE(content);
        const fs::path index = f.root / "DataList.xml";
        fs::remove(index);
        if (!content.empty())
            Write(index, content);
        DataListStore list;
        list.Attach(index.string(), (f.root / "Data/").string());
        EXPECT_FALSE(list.Reload());
        EXPECT_TRUE(list.Entries().empty());
        // Not "already listed": the index could not be read at all.
        EXPECT_EQ(list.AddFile((f.root / "out.f33").string()), AddResult::IndexUnreadable);
        // The list never makes the index itself.
        EXPECT_EQ(fs::exists(index), !content.empty());
    }
    // A folder in the index's place.
    fs::remove(f.root / "DataList.xml");
    fs::create_directories(f.root / "DataList.xml");
    DataListStore list;
    list.Attach((f.root / "DataList.xml").string(), (f.root / "Data/").string());
    EXPECT_EQ(list.AddFile((f.root / "out.f33").string()), AddResult::IndexUnreadable);
}

TEST(FlickerDataListTest, OnlyResultFilesCountAsDeletable)
{
    Folder f;
    Write(f.root / "a.f33", "x");
    Write(f.root / "b.F33", "x");
    Write(f.root / "c.txt", "x");
    Write(f.root / "f33", "x");
    fs::create_directories(f.root / "d.f33");
    struct {
        const char* name;
        bool deletable;
    } cases[] = {{"a.f33", true}, {"b.F33", true},  {"c.txt", false},
                 {"f33", false},  {"d.f33", false}, {"missing.f33", false}};
    for (const auto& c : cases)
        EXPECT_EQ(DataListStore::IsResultFile((f.root / c.name).string()), c.deletable) << c.name;
}
