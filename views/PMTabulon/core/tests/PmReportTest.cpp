/*
 * Follows the power-meter report from its stored display settings to the finished workbook.
 * PMDisplayConfig reads item lists from a settings file; PmFrameTable first prepares its columns
 * from that configuration and a loaded recording, then analyses the frames into rows, which
 * FrameTableData filters and ExportFrameTable writes out. PmConfigListModel shows the same
 * configuration as a tree whose edits go back to the file. Tests work on temporary copies, so the
 * shipped settings file is read but not changed.
 */
#include "views/PMTabulon/core/PmFrameTable.h"
#include "views/PMTabulon/core/PmConfigList.h"

#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"
#include "views/kit/report/core/SpreadsheetExport.h"
#include "views/PMTabulon/core/tests/RunText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pmtabulon;

namespace {

// A temporary directory that lives as long as the object. Calling the object with a name gives a
// path inside it, without creating anything.
struct Folder {
    Folder()
    {
        static int counter = 0;
        path = fs::temp_directory_path() /
               ("pmreport-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string operator()(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

using pm_tests::RunText;

// A store file holding these settings of display "PMTabulon".
std::string WriteStore(const Folder& folder, const std::vector<std::pair<std::string, std::string>>& keys)
{
    // Same file name as in ShippedConfig, so a folder holds one or the other.
    const std::string path = folder("pm_display.xml");
    TinyXMLConfiger store(path);
    const int section = store.GetDisplay("PMTabulon");
    for (const auto& [key, value] : keys)
        store.SetString(section, key.c_str(), value.c_str());
    EXPECT_TRUE(store.Save());
    return path;
}

// Copies the shipped display settings into the test's folder, because saving a configuration or
// clicking in the list writes to the file it was opened from.
std::string ShippedConfig(const Folder& folder)
{
    const std::string path = folder("pm_display.xml");
    fs::copy_file(PM_SHIPPED_DISPLAY, path, fs::copy_options::overwrite_existing);
    return path;
}

// A list is text split at spaces: a head of name:enabled, then items of
// caption:shown:minimum:maximum:unit:range check:data key. An item is taken only with all seven
// parts, so the trailing b:true counts for nothing.
TEST(PmDisplayConfig, ListsReadAndWriteBack)
{
    const PMItemList one = ParseItemList("单元1:false U1:true:-5.0000:5.0000:V:true:U");
    EXPECT_EQ(one.name, "单元1");
    EXPECT_FALSE(one.enabled);
    ASSERT_EQ(one.items.size(), 1u);
    const PMItemSetting& u = one.items[0];
    EXPECT_EQ(u.caption, "U1");
    EXPECT_TRUE(u.shown);
    EXPECT_EQ(u.minimum, -5.0);
    EXPECT_EQ(u.maximum, 5.0);
    EXPECT_EQ(u.unit, "V");
    EXPECT_TRUE(u.rangeCheck);
    EXPECT_EQ(u.dataKey, "U");
    // The head goes back enabled; limits with four decimals; an incomplete tail item is left out.
    PMItemList edited = one;
    edited.items[0].minimum = 1.23456;
    EXPECT_EQ(FormatItemList(edited), "单元1:true U1:true:1.2346:5.0000:V:true:U");
    // Rounding on writing loses digits for good: 1.23456 comes back as 1.2346.
    EXPECT_EQ(ParseItemList(FormatItemList(edited)).items[0].minimum, 1.2346);
    EXPECT_EQ(ParseItemList("L:true a:true:1:2:V:true:U b:true").items.size(), 1u);
}

// A category loads when its own key exists, whatever its value, so Normal is refused while Integ
// loads as not enabled. Harmonic loads with no lists at all.
TEST(PmDisplayConfig, CategoriesLoadAndSaveUnderTheirOwnKeys)
{
    Folder folder;
    // Normal missing, "True" is not enabled, no Integ_No_Channel, Integ_Channel_1 missing.
    const std::string path =
        WriteStore(folder, {{"Integ", "True"},
                            {"Integ_Channel_2", "单元2:true WP2:true:0.0000:1.0000:Wh:false:Wh"},
                            {"Integ_Group_1", "∑A:true WPΣ:false:0.0000:0.0000:Wh:false:Wh"},
                            {"Harmonic", "true"}});
    PMDisplayConfig config;
    config.Open(path);
    EXPECT_FALSE(config.LoadNormal());
    ASSERT_TRUE(config.LoadInteg());
    ASSERT_TRUE(config.LoadHarmonic());
    ASSERT_EQ(config.categories.size(), 2u);
    EXPECT_EQ(config.categories[0].name, "Integ");
    EXPECT_FALSE(config.categories[0].enabled);
    EXPECT_TRUE(config.categories[0].noChannel.empty());
    // The list of channel 2 sits at position 0 because channel 1 has none. Saving must therefore
    // go by the channel's number and not by its position, or the edit would land under
    // Integ_Channel_1.
    ASSERT_EQ(config.categories[0].channels.size(), 1u);
    EXPECT_TRUE(config.categories[1].channels.empty());
    config.categories[0].channels[0].items[0].maximum = 2.5;
    ASSERT_TRUE(config.Save());

    // Read back apart: Integ lists under Integ keys, the missing lists and the category keys not written.
    TinyXMLConfiger store(path);
    const int section = store.GetDisplay("PMTabulon");
    // Reads one setting directly from the store, bypassing PMDisplayConfig. A null result stands
    // for a missing key. The text is copied before the string object is released.
    auto value = [&](const char* key) {
        ConfigString* s = store.GetString(section, key, nullptr);
        std::string text = s ? s->text : "<none>";
        if (s)
            s->release(s);
        return text;
    };
    EXPECT_EQ(value("Integ_Channel_2"), "单元2:true WP2:true:0.0000:2.5000:Wh:false:Wh");
    EXPECT_EQ(value("Integ_Channel_1"), "<none>");
    EXPECT_EQ(value("Normal_Channel_2"), "<none>");
    EXPECT_EQ(value("Normal_Group_1"), "<none>");
    EXPECT_EQ(value("Integ_No_Channel"), "<none>");
    EXPECT_EQ(value("Integ"), "True");
}

// The shipped file has to stay well-formed XML and keep its list grammar after being saved;
// xmllint and a separate Python check judge that, not the code that wrote it.
TEST(PmDisplayConfig, TheShippedFileAfterEditsStillHoldsTheGrammar)
{
    Folder folder;
    const std::string path = ShippedConfig(folder);
    PMDisplayConfig config;
    config.Open(path);
    ASSERT_TRUE(config.LoadNormal());
    ASSERT_TRUE(config.LoadInteg());
    ASSERT_TRUE(config.LoadHarmonic());
    ASSERT_EQ(config.categories.size(), 3u);
    EXPECT_EQ(config.categories[0].channels.size(), 3u);
    EXPECT_EQ(config.categories[0].groups.size(), 1u);
    EXPECT_EQ(config.categories[1].noChannel.size(), 1u);
    EXPECT_EQ(config.categories[2].channels.size(), 3u);
    EXPECT_EQ(config.categories[2].channels[0].items[4].dataKey, "Uk");
    PMItemSetting& u1 = config.categories[0].channels[0].items[0];
    u1.rangeCheck = true;
    u1.minimum = -1.23456;
    u1.maximum = 299.99999;
    ASSERT_TRUE(config.Save());
    const std::string check = RunText("xmllint --noout '" + path + "' && /usr/bin/python3 " +
                                      std::string(PM_DISPLAY_CHECK) + " '" + path + "'");
    // Twelve lists: three channels and a group for Normal, the same plus one list without channel
    // for Integ, and three channels for Harmonic.
    EXPECT_EQ(check, "OK 12 lists\n");
    PMDisplayConfig reread;
    reread.Open(path);
    ASSERT_TRUE(reread.LoadNormal());
    EXPECT_EQ(reread.categories[0].channels[0].items[0].minimum, -1.2346);
    // 299.99999 rounded to four decimals is 300.0000.
    EXPECT_EQ(reread.categories[0].channels[0].items[0].maximum, 300.0);
}

// The captions in column order, starting with the two fixed columns for frame number and frame
// time.
std::vector<std::string> Captions(const PmFrameTable& table)
{
    std::vector<std::string> captions;
    for (const auto& column : table.Content()->columns)
        captions.push_back(column.caption);
    return captions;
}

// A QW46 recording of ten frames; U of element 1 is 210 + f / 4.
struct Recording {
    // Declared first so that it is destroyed last: the parser reads files in this folder and has
    // to be gone before the folder is removed.
    Folder folder;
    CPMCsvFileParaser parser;
    PMDisplayConfig config;
    explicit Recording(int frames = 10)
    {
        const std::string command = std::string("/usr/bin/python3 ") + PM_RECORDING_SCRIPT + " --out '" +
                                    folder("rec") + "' --frames " + std::to_string(frames);
        // A constructor cannot use ASSERT, so a failed script or load is recorded and the test
        // runs on.
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::string message;
        EXPECT_TRUE(parser.Load({folder("rec/PM_CSV_Data_1.csv")}, message)) << message;
        config.Open(ShippedConfig(folder));
        config.LoadNormal();
        config.LoadInteg();
        config.LoadHarmonic();
    }
    // The list and item arguments are positions, not element numbers, and nothing checks them. The
    // reference points into config and is lost when its categories or lists are changed in size.
    PMItemSetting& Item(const char* category, size_t list, size_t item)
    {
        return FindItemCategory(category, config)->channels[list].items[item];
    }
};

// Limits are inclusive. Frame f has 210 + f / 4, so 210.25 to 211.75 accepts frames 1 to 7 and
// marks 0, 8 and 9. One abnormal cell makes the whole frame abnormal, and the filters go by that
// mark.
TEST(PmFrameTable, LimitsMarkCellsAndFramesForTheFilters)
{
    Recording rec;
    PMItemSetting& u1 = rec.Item("Normal", 0, 0);
    u1.rangeCheck = true;
    u1.minimum = 210.25; // frame 1 sits on the limit and is normal
    u1.maximum = 211.75; // frame 7 likewise; frames 8 and 9 lie above, frame 0 below
    PmFrameTable table;
    // U, I, P of three elements and the group, Uthd of three elements.
    ASSERT_EQ(table.Prepare(rec.config, rec.parser), 15);
    const auto captions = Captions(table);
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 7),
              (std::vector<std::string>{"帧序列", "帧时间", "U1[V]", "U2[V]", "U3[V]", "UΣ[V]", "I1[A]"}));
    EXPECT_EQ(captions.back(), "Uthd3[%]");
    std::atomic<bool> cancel = false;
    int steps = 0;
    ASSERT_TRUE(table.Analyse(cancel, [&](int) { ++steps; }));
    EXPECT_EQ(steps, 10);
    tabulon::FrameTableData data;
    data.SetContent(table.Content());
    // CellText takes the column first, then the row. Frames are shown counting from 1, so row 2
    // reads 3.
    EXPECT_EQ(data.CellText(0, 2), "3");
    EXPECT_EQ(data.CellText(1, 2), "2024-3-6  00:00:00:000");
    EXPECT_EQ(data.CellText(2, 2), "210.500000");
    EXPECT_EQ(data.CellText(6, 2), "------");  // I of element 1 in frame 2
    EXPECT_EQ(data.CellText(10, 2), "---OL-"); // P of element 1
    EXPECT_EQ(data.CellText(16, 2), "------"); // Uthd: not in the files
    EXPECT_TRUE(data.CellAbnormal(2, 0));
    EXPECT_TRUE(data.RowAbnormal(0));
    EXPECT_FALSE(data.CellAbnormal(3, 0));
    EXPECT_FALSE(data.RowAbnormal(1));

    ASSERT_TRUE(data.SetFilterMode(tabulon::kAbnormalFrames));
    ASSERT_EQ(data.RowCount(), 3);
    EXPECT_EQ((std::vector<std::string>{data.CellText(0, 0), data.CellText(0, 1), data.CellText(0, 2)}),
              (std::vector<std::string>{"1", "9", "10"}));
    // Under a filter a row is a position in the filtered list: row 1 is now frame 9.
    EXPECT_TRUE(data.CellAbnormal(2, 1));
    ASSERT_TRUE(data.SetFilterMode(tabulon::kNormalFrames));
    ASSERT_EQ(data.RowCount(), 7);
    EXPECT_EQ(data.CellText(0, 0), "2");
    EXPECT_EQ(data.CellText(0, 6), "8");
    EXPECT_FALSE(data.RowAbnormal(0));
}

// Columns are grouped by item and then run through the elements, whose lists may differ in length.
// An element whose list is too short for an item is passed over, and the cells have to keep step
// with the columns that remain.
TEST(PmFrameTable, ColumnsAndCellsFromOneWalk)
{
    Recording rec(3);
    // Only Uk of element 1 (52 order columns), IntegTime of no element (a one-item list), and an item the
    // second element's list lacks.
    for (auto& category : rec.config.categories) {
        for (auto* lists : {&category.channels, &category.groups, &category.noChannel})
            for (auto& list : *lists)
                for (auto& item : list.items)
                    item.shown = false;
    }
    rec.Item("Harmonic", 0, 4).shown = true;
    PMItemCategory* integ = FindItemCategory("Integ", rec.config);
    // Cuts the list down to the integration time, so Math goes.
    integ->noChannel[0].items.resize(1);
    integ->noChannel[0].items[0].shown = true;
    PMItemCategory* normal = FindItemCategory("Normal", rec.config);
    // Element 2 keeps just two items, so position 5 does not exist for it.
    normal->channels[1].items.resize(2);
    normal->channels[0].items[5].shown = true; // λ1: element 1 only
    normal->channels[2].items[5].shown = true; // λ3
    normal->channels[2].items[6].shown = true;
    PmFrameTable table;
    // λ of two elements, φ of one, the integration time, and for Uk the total, the DC part and
    // orders 1 to 50.
    ASSERT_EQ(table.Prepare(rec.config, rec.parser), 2 + 1 + 1 + 52);
    std::atomic<bool> cancel = false;
    ASSERT_TRUE(table.Analyse(cancel));
    const auto captions = Captions(table);
    EXPECT_EQ(captions[2], "λ1");
    EXPECT_EQ(captions[4], "φ3[°]");
    EXPECT_EQ(captions[5], "积分时间");
    EXPECT_EQ(captions[6], "Uk1(Total)[V]");
    EXPECT_EQ(captions[7], "Uk1(DC)[V]");
    EXPECT_EQ(captions[8], "Uk1(1)[V]");
    EXPECT_EQ(captions.back(), "Uk1(50)[V]");
    // A stored row has one entry besides the 56 values, although the table shows two fixed
    // columns.
    EXPECT_EQ(table.Content()->rows[0].size(), 1u + 56u);
    tabulon::FrameTableData data;
    data.SetContent(table.Content());
    EXPECT_EQ(data.CellText(5, 0), "------");
    // Uk starts at column 6 with the total, then DC, then order n at column 7 + n. Order 2 is thus
    // column 9 and order 4 column 11.
    EXPECT_EQ(data.CellText(6, 0), "301.000000");
    EXPECT_EQ(data.CellText(7, 0), "0.250000");
    EXPECT_EQ(data.CellText(9, 0), "116.000000"); // order 2: 230 / 2 + 1
    EXPECT_EQ(data.CellText(11, 0), "------");    // order 4 not recorded

    // Without the Normal category and with an empty harmonic list nothing else is added or read.
    rec.config.categories.erase(rec.config.categories.begin());
    // Looked up again because erasing the first category moved the others; the pointers taken
    // earlier no longer hold.
    FindItemCategory("Harmonic", rec.config)->channels.clear();
    // What is left is the integration time. Preparing the same table again replaces its earlier
    // columns, so a row shrinks to 2 entries.
    EXPECT_EQ(table.Prepare(rec.config, rec.parser), 1);
    ASSERT_TRUE(table.Analyse(cancel));
    EXPECT_EQ(table.Content()->rows[2].size(), 2u);
}

TEST(PmFrameTable, AListMissingFromTheFileLeavesOnlyItsOwnElementOut)
{
    // The stored configuration without element 2's normal list: element 3 keeps its own list in the
    // table and in the item list, and no element reads under another element's captions.
    Recording rec(3);
    std::ifstream in(PM_SHIPPED_DISPLAY);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const size_t from = xml.find("<Setting name=\"Normal_Channel_2\">");
    ASSERT_NE(from, std::string::npos);
    // Removes the setting from its opening tag through the end of the next closing tag; the length
    // is that end minus the start.
    xml.erase(from, xml.find("</Setting>", from) + std::string("</Setting>").size() - from);
    const std::string path = rec.folder("partial.xml");
    std::ofstream(path) << xml;
    PMDisplayConfig config;
    config.Open(path);
    ASSERT_TRUE(config.LoadNormal() && config.LoadInteg() && config.LoadHarmonic());

    PmFrameTable table;
    ASSERT_GT(table.Prepare(config, rec.parser), 0);
    const auto captions = Captions(table);
    EXPECT_EQ(
        std::vector<std::string>(captions.begin(), captions.begin() + 8),
        (std::vector<std::string>{"帧序列", "帧时间", "U1[V]", "U3[V]", "UΣ[V]", "I1[A]", "I3[A]", "IΣ[A]"}));
    std::atomic<bool> cancel = false;
    ASSERT_TRUE(table.Analyse(cancel));
    tabulon::FrameTableData data;
    data.SetContent(table.Content());
    // U of element n is 200 + 10 n in frame 0, the group's 240.
    EXPECT_EQ(data.CellText(2, 0), "210.000000");
    // The column right after U1 must carry 230, the value of element 3. Counting positions instead
    // of element numbers would give 220, the value of element 2.
    EXPECT_EQ(data.CellText(3, 0), "230.000000");
    EXPECT_EQ(data.CellText(4, 0), "240.000000");

    PmConfigListModel model;
    // The arguments after the configuration are the number of elements and the number of sigma
    // groups.
    model.Fill(&config, 3, 1);
    const PmConfigListModel::Node* normal = model.root()->children[0].get();
    ASSERT_EQ(normal->children.size(), 3u);
    EXPECT_EQ(normal->children[0]->caption, "单元1");
    EXPECT_EQ(normal->children[1]->caption, "单元3");
    EXPECT_EQ(normal->children[1]->children[0]->caption, "U3(V)");
    EXPECT_EQ(normal->children[2]->caption, "ΣA");
}

// The callback gets the zero-based number of a frame that is already done, and the flag is looked
// at before the next one. Cancelling at 3 therefore leaves row 3 filled and row 4 empty. The rows
// exist for all frames beforehand, and the table does not count as analysed.
TEST(PmFrameTable, ACancelStopsBeforeTheNextFrame)
{
    Recording rec;
    PmFrameTable table;
    ASSERT_GT(table.Prepare(rec.config, rec.parser), 0);
    std::atomic<bool> cancel = false;
    EXPECT_FALSE(table.Analyse(cancel, [&](int k) {
        if (k == 3)
            cancel = true;
    }));
    EXPECT_FALSE(table.Analysed());
    EXPECT_FALSE(table.Content()->rows[3].empty());
    EXPECT_TRUE(table.Content()->rows[4].empty());
}

// Uses the same limits as the filter test, so frames 1, 9 and 10 are abnormal as counted from 1.
// The written file is read back by a Python script whose text lines are sorted here into row
// counts and styled cells.
TEST(PmFrameTable, TheWorkbookOfTenFramesWithThreeAbnormal)
{
    Recording rec;
    PMItemSetting& u1 = rec.Item("Normal", 0, 0);
    u1.rangeCheck = true;
    u1.minimum = 210.25;
    u1.maximum = 211.75;
    PmFrameTable table;
    ASSERT_GT(table.Prepare(rec.config, rec.parser), 0);
    std::atomic<bool> cancel = false;
    ASSERT_TRUE(table.Analyse(cancel));
    const std::string templatePath = Utility::JoinPath(Utility::GetProgramFolder(), "Config/template.xlsx");
    const std::string book = rec.folder("report.xlsx");
    const auto result =
        tabulon::ExportFrameTable(table.Content(), templatePath, book, cancel, nullptr, false);
    ASSERT_EQ(result.status, tabulon::ExportStatus::Written);
    const std::string text =
        RunText(std::string("/usr/bin/python3 ") + PM_WORKBOOK_CHECK + " '" + book + "'");
    std::map<std::string, int> lines;
    std::vector<std::string> styled;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A line starts with "row", the sheet number and the row number; the single character at
        // position 4 is the sheet.
        if (line.rfind("row ", 0) == 0)
            ++lines[line.substr(4, 1)];
        if (line.rfind("styled 0 ", 0) == 0)
            styled.push_back(line.substr(9));
    }
    // Each sheet has a header row on top of its frames: 10 on sheet 0, the 3 abnormal on sheet 1
    // and the 7 normal on sheet 2.
    EXPECT_EQ(lines, (std::map<std::string, int>{{"0", 11}, {"1", 4}, {"2", 8}})) << text;
    // The frame-number and U1 cells of frames 1, 9 and 10, on the sheet of all frames only.
    std::sort(styled.begin(), styled.end());
    // The header pushes frame n to row n + 1, so frames 1, 9 and 10 are rows 2, 10 and 11. Sorting
    // as text puts A10 before A2.
    EXPECT_EQ(styled, (std::vector<std::string>{"A10", "A11", "A2", "C10", "C11", "C2"})) << text;
    // Row 3 of the abnormal sheet is its second frame, number 9; row 2 of the normal sheet is its
    // first, number 2.
    EXPECT_NE(text.find("row 1 3 9|"), std::string::npos) << text; // the abnormal sheet's frame numbers
    EXPECT_NE(text.find("row 2 2 2|"), std::string::npos) << text;

    // A cancelled export leaves no file.
    const std::string cancelled = rec.folder("cancelled.xlsx");
    // The flag is set before the export begins, so it has to be noticed without any progress
    // having been made.
    cancel = true;
    EXPECT_EQ(
        tabulon::ExportFrameTable(table.Content(), templatePath, cancelled, cancel, nullptr, false).status,
        tabulon::ExportStatus::Abandoned);
    EXPECT_FALSE(fs::exists(cancelled));
}

} // namespace

namespace {

// The captions of a node's direct children, in tree order; deeper rows are not visited.
std::vector<std::string> Captions(const PmConfigListModel::Node* node)
{
    std::vector<std::string> out;
    for (const auto& child : node->children)
        out.push_back(child->caption);
    return out;
}

using Captions_t = std::vector<std::string>;

} // namespace

// Goes through the tree's shape for each kind of model, then through clicks on it. Column 0 of the
// ticks is whether an item is shown and column 1 whether its range is checked. The test never
// calls Save itself: the file read back at the end holds the changes because the model stores
// them.
TEST(PmConfigList, TheTreeFollowsTheRecordingAndAClickReachesRelativesAndTheFile)
{
    Folder folder;
    const std::string path = ShippedConfig(folder);
    PMDisplayConfig config;
    config.Open(path);
    ASSERT_TRUE(config.LoadNormal() && config.LoadInteg() && config.LoadHarmonic());
    PmConfigListModel model;

    // Without configuration or before a load: the categories alone.
    model.Fill(nullptr, 3, 1);
    EXPECT_EQ(Captions(model.root()), (Captions_t{"常规", "积分", "谐波"}));
    for (const auto& category : model.root()->children)
        EXPECT_TRUE(category->children.empty());
    // A QW41: one element, no Σ group.
    model.Fill(&config, 1, 0);
    EXPECT_EQ(Captions(model.root()->children[0].get()), (Captions_t{"单元1"}));
    // Items without an element stand directly under the category as rows of their own, ahead of
    // the elements.
    EXPECT_EQ(Captions(model.root()->children[1].get()), (Captions_t{"积分时间", "Math", "单元1"}));
    EXPECT_EQ(Captions(model.root()->children[2].get()), (Captions_t{"单元1"}));
    // A QW46: three elements, and ΣA under 常规 and 积分 only.
    model.Fill(&config, 3, 1);
    PmConfigListModel::Node* normal = model.root()->children[0].get();
    PmConfigListModel::Node* integ = model.root()->children[1].get();
    EXPECT_EQ(Captions(normal), (Captions_t{"单元1", "单元2", "单元3", "ΣA"}));
    EXPECT_EQ(Captions(integ), (Captions_t{"积分时间", "Math", "单元1", "单元2", "单元3", "ΣA"}));
    EXPECT_EQ(Captions(model.root()->children[2].get()), (Captions_t{"单元1", "单元2", "单元3"}));
    EXPECT_EQ(normal->children[0]->children[0]->caption, "U1(V)");

    // Nothing of 积分 is shown: ticking one row ticks its group, 积分 and the root; unticking the last
    // ticked row of the group clears the group and 积分, and the root stays ticked for 常规.
    PmConfigListModel::Node* element = integ->children[2].get();
    PmConfigListModel::Node* wp = element->children[0].get();
    ASSERT_EQ(wp->caption, "WP1(Wh)");
    EXPECT_FALSE(integ->checked[0]);
    // A click toggles: the first ticks the row, the second below takes the tick away again.
    ASSERT_TRUE(model.Click(*wp, 0));
    EXPECT_TRUE(element->checked[0] && integ->checked[0] && model.root()->checked[0]);
    EXPECT_FALSE(element->checked[1]); // the other column is untouched
    ASSERT_TRUE(model.Click(*wp, 0));
    EXPECT_FALSE(element->checked[0] || integ->checked[0]);
    EXPECT_TRUE(model.root()->checked[0]);
    // A category's click reaches every row below it; a limit is stored as it is shown.
    ASSERT_TRUE(model.Click(*integ, 1));
    // Column 4 is the upper limit; the value is rounded to four decimals in the node at once, so
    // the list shows what the file will hold.
    ASSERT_TRUE(model.SetLimit(*wp, 4, 5.123456));
    EXPECT_EQ(wp->max, 5.1235);

    // A second configuration opened from the same path sees just what has reached the file, not
    // what the first one holds in memory.
    PMDisplayConfig again;
    again.Open(path);
    ASSERT_TRUE(again.LoadNormal() && again.LoadInteg() && again.LoadHarmonic());
    const PMItemCategory* stored = FindItemCategory("Integ", again);
    ASSERT_NE(stored, nullptr);
    const std::string text = FormatItemList(stored->channels[0]);
    // Shown is false after the two clicks in column 0, while the range check is true from the
    // click on the category.
    EXPECT_EQ(text.rfind("单元1:true WP1:false:0.0000:5.1235:Wh:true:Wh ", 0), 0u) << text;
    for (const auto* lists : {&stored->channels, &stored->groups, &stored->noChannel})
        for (const PMItemList& list : *lists)
            for (const PMItemSetting& item : list.items)
                EXPECT_TRUE(item.rangeCheck) << item.caption;
    // The click stayed within its category: the first item of Normal is still unchecked.
    EXPECT_FALSE(FindItemCategory("Normal", again)->channels[0].items[0].rangeCheck);
}
