// The one-key configuration file: what a save writes, and how leniently a load reads, as one table of
// documents against the record they leave.
#include "tools/Settlekeeper/core/InputHelpers.h"
#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"
#include "tools/Settlekeeper/core/Progress.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using settlekeeper::OneKeyCfgRecord;

namespace {

namespace fs = std::filesystem;

// Owns a fresh directory under /tmp for one test and deletes it with its contents when the test's
// scope ends, including when a failed ASSERT returns early.
struct TempDir {
    TempDir()
    {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/settlekeeperXXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempDir()
    {
        ::chmod(path.c_str(), 0700);
        // The save-failure test leaves the directory at mode 0500. Without the owner's write
        // permission, restored just before, a user other than root could not remove the files
        // inside.
        fs::remove_all(path);
    }
    std::string path;
};

// Returns the file's bytes unchanged, which the comparisons of whole files rely on. A file that
// cannot be opened gives an empty string, so a file that has vanished also shows up as a
// difference from its earlier text.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A document with every page; page replaces the text of one page element.
std::string Document(const std::string& range =
                         "<RangePage VRange=\"15,30\"><VRangeCfgS/><CRangeCfgS/><ExtRangeCfgS/></RangePage>",
                     const std::string& sync = "<SyncPage syncType=\"1,,3\"/>",
                     const std::string& rate = "<UpdateRatePage updateRate=\"0x1F4\"/>")
{
    // The fixed parts exercise leniency themselves: four wiring values, a PTValue list with one
    // unreadable piece, a FilterPage without attributes and a HarmicPage with maxOrder alone. Each
    // successful case of the load table therefore expects the same results for these pages.
    return "<?xml version=\"1.0\"?><OneKeyCfg><WirePage wiringVec=\"3,3,3,0\"/><ScalingPage "
           "PTValue=\"2.5,x\"/>" +
           sync + rate + range + "<FilterPage/><HarmicPage maxOrder=\"40\"/></OneKeyCfg>";
}

} // namespace

TEST(OneKeyCfgFile, SavesEveryAttributeInOrderWithFiveDecimalsAndSevenRangeListChildren)
{
    TempDir dir;
    OneKeyCfgRecord record;
    // Six values, not seven: the wiring list has a length of its own, and the save has to write
    // just the entries it holds.
    record.wiringVec = {3, 3, 3, 1, 1, 0};
    record.PTValue[1] = 1.5;
    record.VRangeCfg[0] = {15.0f, 600.0f};
    record.updateRate = 250;
    const std::string path = dir.path + "/cfg.xml";
    ASSERT_EQ(settlekeeper::SaveOneKeyCfgXml(record, path, nullptr), 1);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    const pugi::xml_node root = doc.child("OneKeyCfg");
    std::vector<std::string> pages;
    for (pugi::xml_node n : root.children())
        pages.push_back(n.name());
    // Compares names and order together, so a page that is missing, added or moved fails here.
    EXPECT_EQ(pages, (std::vector<std::string>{"WirePage", "ScalingPage", "SyncPage", "UpdateRatePage",
                                               "RangePage", "FilterPage", "HarmicPage"}));
    std::vector<std::string> wire;
    for (pugi::xml_attribute a : root.child("WirePage").attributes())
        wire.push_back(a.name());
    EXPECT_EQ(wire, (std::vector<std::string>{"wiringVec", "totalChannelNum", "wiringCompWay",
                                              "wiringCompSwitch", "wiringIndependent"}));
    EXPECT_STREQ(root.child("WirePage").attribute("wiringVec").value(), "3,3,3,1,1,0");
    EXPECT_STREQ(root.child("ScalingPage").attribute("PTValue").value(),
                 "0.00000,1.50000,0.00000,0.00000,0.00000,0.00000,0.00000");
    EXPECT_STREQ(root.child("UpdateRatePage").attribute("updateRate").value(), "250");
    EXPECT_STREQ(root.child("HarmicPage").attribute("harmGroup").value(), "1,1,1,1,1,1,1");
    const pugi::xml_node range = root.child("RangePage");
    // The test did not set VRange, so this pins the default of a new record: 100 for each of the
    // seven elements.
    EXPECT_STREQ(range.attribute("VRange").value(),
                 "100.00000,100.00000,100.00000,100.00000,100.00000,100.00000,100.00000");
    // Only the first VRangeCfg entry was filled, yet each group must hold seven children. A
    // child's position is what ties its list to an element, so empty lists need their place too.
    for (const char* group : {"VRangeCfgS", "CRangeCfgS", "ExtRangeCfgS"})
        EXPECT_EQ(std::distance(range.child(group).children().begin(), range.child(group).children().end()),
                  7)
            << group;
    EXPECT_STREQ(range.child("VRangeCfgS").first_child().attribute("VRangeCfgVec").value(),
                 "15.00000,600.00000");
    EXPECT_STREQ(range.child("CRangeCfgS").first_child().attribute("CRangeCfgVec").value(), "");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the file begins with this declaration.
    EXPECT_EQ(Read(path).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_NE(Read(path).find("\n\t<WirePage"), std::string::npos);

    // Loaded again into a fresh record, the record comes back whole, an empty wiring list included.
    OneKeyCfgRecord loaded;
    // The written text has no attribute for elementInstalled, so a load cannot bring it back. It
    // is copied by hand before the two records are compared as wholes.
    loaded.elementInstalled = record.elementInstalled;
    ASSERT_EQ(settlekeeper::LoadOneKeyCfgXml(loaded, path, nullptr), 1);
    EXPECT_EQ(loaded, record);
    OneKeyCfgRecord fresh, back;
    ASSERT_EQ(settlekeeper::SaveOneKeyCfgXml(fresh, path, nullptr), 1);
    // Starts with a non-empty list so that the load has to clear it. If an empty wiringVec were
    // treated as nothing to read, the 1 would remain and the comparison with fresh would fail.
    back.wiringVec = {1};
    ASSERT_EQ(settlekeeper::LoadOneKeyCfgXml(back, path, nullptr), 1);
    EXPECT_EQ(back, fresh);
}

TEST(OneKeyCfgFile, LoadsLenientlyAndTakesNothingFromADocumentThatFailsHalfWay)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::function<void(OneKeyCfgRecord&)> expect; // applied to the record as it was before the load
    };
    // Builds nine children holding the values 1 to 9, two more than there are elements, to show
    // where reading stops.
    const auto nine = [] {
        std::string r = "<RangePage><VRangeCfgS>";
        for (int k = 1; k <= 9; ++k)
            r += "<VRangeCfg VRangeCfgVec=\"" + std::to_string(k) + "\"/>";
        return r + "</VRangeCfgS><CRangeCfgS/><ExtRangeCfgS/></RangePage>";
    }();
    const Case cases[] = {
        {"hexadecimal rate, short lists, empty pieces", Document(), 1,
         [](OneKeyCfgRecord& r) {
             // The whole list is replaced, length included: the {4} from before the load is gone
             // and four values stand in its place. The seven-element lists behave differently and
             // are overwritten element by element.
             r.wiringVec = {3, 3, 3, 0};
             r.PTValue[0] = 2.5;
             r.PTValue[1] = 0; // an unreadable piece reads 0; elements 3 to 7 keep theirs
             r.syncType[0] = 1;
             // The text "1,,3" has an empty middle piece. It counts as a value of 0 and keeps its
             // position, so the 3 lands in the third element and not in the second.
             r.syncType[1] = 0;
             r.syncType[2] = 3;
             // 0x1F4 is 256 + 240 + 4 = 500.
             r.updateRate = 500;
             // Two values were given, so elements 3 to 7 keep what they held before the load.
             r.VRange[0] = 15;
             r.VRange[1] = 30;
             r.maxOrder = 40;
             r.minOrder = 0;
             r.totalChannelNum = 0; // absent single values read 0
             r.PLL1MaxOrder = r.PLL2MaxOrder = 0;
         }},
        {"long lists: the eighth value is ignored",
         Document("<RangePage><VRangeCfgS/><CRangeCfgS/><ExtRangeCfgS/></RangePage>",
                  "<SyncPage syncType=\"1,2,3,4,5,6,7,8\"/>", "<UpdateRatePage updateRate=\" 0x64\"/>"),
         1,
         [](OneKeyCfgRecord& r) {
             r.wiringVec = {3, 3, 3, 0};
             r.PTValue[0] = 2.5;
             r.PTValue[1] = 0;
             // The text holds eight values for seven elements; the 8 is dropped without making the
             // load fail.
             r.syncType = {1, 2, 3, 4, 5, 6, 7};
             // The text is " 0x64" with a leading blank, which must not hinder the hexadecimal
             // reading: 6 * 16 + 4 = 100.
             r.updateRate = 100;
             r.maxOrder = 40;
             r.minOrder = 0;
             r.totalChannelNum = 0;
             r.PLL1MaxOrder = r.PLL2MaxOrder = 0;
         }},
        {"nine range configuration children: the first seven count", Document(nine), 1,
         [](OneKeyCfgRecord& r) {
             r.wiringVec = {3, 3, 3, 0};
             r.PTValue[0] = 2.5;
             r.PTValue[1] = 0;
             r.syncType[0] = 1;
             r.syncType[1] = 0;
             r.syncType[2] = 3;
             r.updateRate = 500;
             // Child k + 1 goes to element k, so the lists become {1} to {7}, and children 8 and 9
             // leave no trace. The last element's earlier {1000} is replaced here, whereas the
             // cases with an empty VRangeCfgS keep it. This page has no VRange attribute either,
             // and the VRange list stays as it was.
             for (int k = 0; k < 7; ++k)
                 r.VRangeCfg[k] = {static_cast<float>(k + 1)};
             r.maxOrder = 40;
             r.minOrder = 0;
             r.totalChannelNum = 0;
             r.PLL1MaxOrder = r.PLL2MaxOrder = 0;
         }},
        {"numbers beyond a float read 0 in the range fields",
         Document("<RangePage VRange=\"1e39,15\"><VRangeCfgS><VRangeCfg VRangeCfgVec=\"-1e300,30\"/>"
                  "</VRangeCfgS><CRangeCfgS/><ExtRangeCfgS/></RangePage>"),
         1,
         [](OneKeyCfgRecord& r) {
             r.wiringVec = {3, 3, 3, 0};
             r.PTValue[0] = 2.5;
             r.PTValue[1] = 0;
             r.syncType[0] = 1;
             r.syncType[1] = 0;
             r.syncType[2] = 3;
             r.updateRate = 500;
             // 1e39 exceeds the largest float, about 3.4e38. It has to become 0 and not infinity,
             // and the 15 after it is still read into its own place.
             r.VRange[0] = 0;
             r.VRange[1] = 15;
             // The same rule inside a range list: -1e300 would fit a double but not a float. It
             // reads 0 and stays in the list, so the 30 remains the second entry.
             r.VRangeCfg[0] = {0, 30};
             r.maxOrder = 40;
             r.minOrder = 0;
             r.totalChannelNum = 0;
             r.PLL1MaxOrder = r.PLL2MaxOrder = 0;
         }},
        {"no current range configurations: failure, record unchanged",
         Document("<RangePage VRange=\"15\"><VRangeCfgS/><ExtRangeCfgS/></RangePage>"), 0,
         [](OneKeyCfgRecord&) {}},
        {"a page missing", "<OneKeyCfg><WirePage wiringVec=\"1\"/></OneKeyCfg>", 0, [](OneKeyCfgRecord&) {}},
        {"another root", "<Other/>", 0, [](OneKeyCfgRecord&) {}},
        {"not XML", "<OneKeyCfg><WirePage", 0, [](OneKeyCfgRecord&) {}},
    };
    // Each case loads into a copy of a prepared record and builds the expected record from the
    // same starting point. Whatever a case does not mention is thereby checked to be unchanged.
    for (const Case& c : cases) {
        OneKeyCfgRecord before;
        // The nines make untouched elements visible. With "2.5,x" the result must be 2.5, 0, 9, 9,
        // 9, 9, 9; starting from zeros, a kept element could not be told from a cleared one.
        before.PTValue = {9, 9, 9, 9, 9, 9, 9};
        before.VRangeCfg[6] = {1000};
        before.wiringVec = {4};
        OneKeyCfgRecord record = before;
        EXPECT_EQ(settlekeeper::LoadOneKeyCfgText(record, c.text.data(), c.text.size(), nullptr), c.result)
            << c.name;
        OneKeyCfgRecord expected = before;
        // Applied to successful loads only, because a failed one must leave the record equal to
        // its starting state.
        if (c.result) {
            // What every document of the table leaves alike: pages without attributes read as zeros.
            expected.wiringCompWay = {};
            expected.scalSwitchState = 0;
            expected.minOrder = 0;
        }
        c.expect(expected);
        // For the failing cases this is the all-or-nothing check. The document without CRangeCfgS
        // carries readable wiring values and a VRange of 15, yet none of them may reach the
        // caller's record.
        EXPECT_EQ(record, expected) << c.name;
    }
}

TEST(OneKeyCfgFile, AFailedSaveLeavesTheEarlierFileAndTheNameGetsOneXmlSuffix)
{
    TempDir dir;
    const std::string path = dir.path + "/cfg.xml";
    OneKeyCfgRecord record;
    ASSERT_EQ(settlekeeper::SaveOneKeyCfgXml(record, path, nullptr), 1);
    const std::string before = Read(path);
    // Makes the next save differ from the file on disk. With an unchanged record, an overwritten
    // file would look the same as one left alone.
    record.updateRate = 100;
    {
        // A disk that takes only a few bytes more, as full as a disk gets (root too is bound by it).
        rlimit was{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        // Going over the file size limit raises SIGXFSZ, which by default ends the process.
        // Ignored, it lets the write fail with an error that the save can report, so this has to
        // come before the limit is lowered.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
        // without privileges. The XML declaration and the root's opening line take 51 bytes, so 64
        // cuts the output inside the first page.
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int saved = settlekeeper::SaveOneKeyCfgXml(record, path, nullptr);
        ::setrlimit(RLIMIT_FSIZE, &was);
        ::signal(SIGXFSZ, oldHandler);
        // Checked only after the limit and the signal handler are restored, since the limit covers
        // the whole process and would also cut a test report that goes to a file.
        EXPECT_EQ(saved, 0);
    }
    EXPECT_EQ(Read(path), before);
    // The single entry is cfg.xml itself; a partly written file left beside it would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1); // no leftovers
    // Mode 0500 forbids creating or renaming entries in the directory, but not writing to an
    // existing file that is itself writable. The failure expected next thus depends on the save
    // going through a new directory entry and not writing into cfg.xml directly.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0500), 0);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(settlekeeper::SaveOneKeyCfgXml(record, path, nullptr), 0);
    }
    EXPECT_EQ(Read(path), before);

    EXPECT_EQ(settlekeeper::WithXmlSuffix("/d/cfg"), "/d/cfg.xml");
    EXPECT_EQ(settlekeeper::WithXmlSuffix("/d/cfg.xml"), "/d/cfg.xml");
    // The ending is matched without regard to case and the name keeps its own spelling.
    EXPECT_EQ(settlekeeper::WithXmlSuffix("/d/cfg.XmL"), "/d/cfg.XmL");
    // A name that merely ends in the letters xml has no suffix yet; the dot is part of what is
    // matched.
    EXPECT_EQ(settlekeeper::WithXmlSuffix("/d/xml"), "/d/xml.xml");
}

TEST(OneKeyCfgFile, ASaveAndALoadEndTheirOverallLineAtOneHundred)
{
    // Records the overall line: its texts and percentages in order.
    struct Overall final : settlekeeper::IProgress {
        void Show() override {}
        void Hide() override { hidden = true; }
        void SetOverallText(const std::wstring& text) override { texts.push_back(text); }
        void SetOverallPercent(int percent) override { percents.push_back(percent); }
        void SetStepText(const std::wstring&) override {}
        void SetStepPercent(int) override {}
        std::vector<std::wstring> texts;
        std::vector<int> percents;
        bool hidden = false;
    };
    TempDir dir;
    const std::string path = dir.path + "/cfg.xml";
    OneKeyCfgRecord record;
    // One value as each of the seven pages begins, then 100 for the closing message. Saving and
    // loading share this sequence.
    const std::vector<int> percents = {1, 15, 30, 45, 60, 75, 90, 100};
    Overall save;
    ASSERT_EQ(settlekeeper::SaveOneKeyCfgXml(record, path, &save), 1);
    // The texts follow the order of the pages in the file, from wiring to harmonics, and the
    // completion message comes last.
    EXPECT_EQ(save.texts, (std::vector<std::wstring>{L"正在保存接线信息......", L"正在保存传感器信息......",
                                                     L"正在保存同步源信息......", L"正在保存更新率信息......",
                                                     L"正在保存量程信息......", L"正在保存滤波器信息......",
                                                     L"正在保存谐波信息......", L"保存配置信息完成!"}));
    EXPECT_EQ(save.percents, percents);
    EXPECT_TRUE(save.hidden);
    Overall load;
    ASSERT_EQ(settlekeeper::LoadOneKeyCfgXml(record, path, &load), 1);
    // An ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(load.texts.size(), 8u);
    EXPECT_EQ(load.texts.front(), L"正在加载接线信息......");
    EXPECT_EQ(load.texts.back(), L"加载配置信息完成!");
    EXPECT_EQ(load.percents, percents);
    EXPECT_TRUE(load.hidden);
}

TEST(OneKeyCfgInput, ElementSpansAndNumberChecks)
{
    struct Case {
        std::wstring text;
        int result, first, last;
    };
    // The five inputs cover the phrase for all elements (1 to 7), a single named element (both
    // ends equal), a range with a hyphen, and two texts that are rejected: digits without a
    // hyphen, and the empty text.
    const Case cases[] = {
        {L"所有单元", 1, 1, 7}, {L"单元3", 1, 3, 3}, {L"1-2", 1, 1, 2}, {L"123", 0, 0, 0}, {L"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        int first = 0, last = 0;
        EXPECT_EQ(settlekeeper::ParseElementSpan(c.text, first, last), c.result);
        // The bounds are compared only after a success; what a rejected text leaves in them is not
        // laid down here.
        if (c.result) {
            EXPECT_EQ(std::pair(first, last), std::pair(c.first, c.last));
        }
    }
    EXPECT_FALSE(settlekeeper::IsDecimalNumber(L"1.2.3"));
    EXPECT_TRUE(settlekeeper::IsDecimalNumber(L".5"));
    // Empty text passes because it contains no character that is not a digit. A caller that needs
    // a number has to test for emptiness separately.
    EXPECT_TRUE(settlekeeper::IsAllDigits(L""));
    EXPECT_FALSE(settlekeeper::IsAllDigits(L"12a"));
}

TEST(OneKeyCfgFile, EveryFieldGoesOutAndComesBackAsTheFileHoldsIt)
{
    // Every field of the file set apart from its default, so that a field written under another name, in
    // another place or not at all shows in the text, and one read into another field shows in the record.
    OneKeyCfgRecord record;
    record.wiringVec = {3, 1, 0};
    record.totalChannelNum = 5;
    record.wiringCompWay = {1, 2, 0, 1, 2, 0, 1};
    record.wiringCompSwitch = 1;
    record.wiringIndependent = 1;
    record.scalSwitchState = 1;
    record.PTValue = {1.5, 2, 3, 4, 5, 6, 7.25};
    record.CTValue = {10, 20, 30, 40, 50, 60, 70};
    record.SFValue = {0.5, 0.25, 1, 1, 1, 1, 2};
    record.scalRatioValue = {100, 200, 300, 400, 500, 600, 700};
    record.syncType = {0, 1, 2, 3, 4, 5, 6};
    record.updateRate = 2000;
    record.VRange = {15, 30, 60, 150, 300, 600, 1000};
    record.CRange = {0.5, 1, 2, 5, 10, 20, 50};
    // Five decimals are enough for these values: 0.05f is slightly more than 0.05 as a double, is
    // written as 0.05000, and reads back as the same float. A test value needing more decimals
    // would break the comparison after the load.
    record.ExtRange = {0.05f, 0.1f, 0.25, 0.5, 1, 2, 5}; // floats, written as the doubles they are
    record.ExtSwitchState = {1, 0, 1, 0, 1, 0, 1};
    record.C50ARangeType = {0, 1, 0, 1, 0, 1, 0};
    for (int e = 0; e < settlekeeper::kElements; ++e) {
        // The second value differs by element, from 15,30 for the first to 15,210 for the last, so
        // lists that change places are noticed.
        record.VRangeCfg[e] = {15, static_cast<float>(30 * (e + 1))};
        record.CRangeCfg[e] = {static_cast<float>(e + 1)};
        record.ExtRangeCfg[e] = {};
    }
    // The only filled list among empty ones. If empty children were skipped in writing or reading,
    // it would come back under another element.
    record.ExtRangeCfg[2] = {0.5, 1, 2};
    // The -1 makes sure that a negative setting keeps its sign both ways.
    record.VLineFilter = {0, 1, 2, -1, 0, 1, 2};
    record.CLineFilter = {2, 1, 0, -1, 2, 1, 0};
    record.VFreqFilter = {1, 0, 1, 0, 1, 0, 1};
    record.CFreqFilter = {0, 1, 0, 1, 0, 1, 0};
    record.VDigitalFilter = {100, 200, 300, 400, 500, 600, 700.5};
    record.CDigitalFilter = {1000, 2000, 3000, 4000, 5000, 6000, 7000};
    record.minOrder = 1;
    record.maxOrder = 50;
    record.thdTypeExpress = 1;
    record.baseWaveSwitchState = 1;
    record.PLL1Source = 2;
    record.PLL1MinOrder = 2;
    record.PLL1MaxOrder = 40;
    record.PLL1ThdTypeExpress = 1;
    record.PLL2Source = 3;
    record.PLL2MinOrder = 3;
    record.PLL2MaxOrder = 30;
    record.PLL2ThdTypeExpress = 1;
    record.harmGroup = {1, 2, 1, 2, 1, 2, 1};

    // Builds the expected text of one range group from its name and a function giving each
    // element's values. For VRangeCfg the first child is <VRangeCfg
    // VRangeCfgVec="15.00000,30.00000" />, indented by three tabs.
    const auto lists = [](const char* name, const std::function<std::string(int)>& values) {
        std::string out = std::string("\t\t<") + name + "S>\n";
        for (int e = 0; e < 7; ++e)
            out += std::string("\t\t\t<") + name + " " + name + "Vec=\"" + values(e) + "\" />\n";
        return out + "\t\t</" + name + "S>\n";
    };
    // Compared character by character, so attribute order, tabs, the blank before each closing
    // slash and the final line break all belong to the format being held fixed.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<OneKeyCfg>\n"
        "\t<WirePage wiringVec=\"3,1,0\" totalChannelNum=\"5\" wiringCompWay=\"1,2,0,1,2,0,1\" "
        "wiringCompSwitch=\"1\" wiringIndependent=\"1\" />\n"
        "\t<ScalingPage scalSwitchState=\"1\" "
        "PTValue=\"1.50000,2.00000,3.00000,4.00000,5.00000,6.00000,7.25000\" "
        "CTValue=\"10.00000,20.00000,30.00000,40.00000,50.00000,60.00000,70.00000\" "
        "SFValue=\"0.50000,0.25000,1.00000,1.00000,1.00000,1.00000,2.00000\" "
        "scalRatioValue=\"100.00000,200.00000,300.00000,400.00000,500.00000,600.00000,700.00000\" />\n"
        "\t<SyncPage syncType=\"0,1,2,3,4,5,6\" />\n"
        "\t<UpdateRatePage updateRate=\"2000\" />\n"
        "\t<RangePage VRange=\"15.00000,30.00000,60.00000,150.00000,300.00000,600.00000,1000.00000\" "
        "CRange=\"0.50000,1.00000,2.00000,5.00000,10.00000,20.00000,50.00000\" "
        "ExtRange=\"0.05000,0.10000,0.25000,0.50000,1.00000,2.00000,5.00000\" "
        "ExtSwitchState=\"1,0,1,0,1,0,1\" C50ARangeType=\"0,1,0,1,0,1,0\">\n" +
        lists("VRangeCfg", [](int e) { return "15.00000," + std::to_string(30 * (e + 1)) + ".00000"; }) +
        lists("CRangeCfg", [](int e) { return std::to_string(e + 1) + ".00000"; }) +
        lists("ExtRangeCfg",
              [](int e) { return e == 2 ? std::string("0.50000,1.00000,2.00000") : std::string(); }) +
        "\t</RangePage>\n"
        "\t<FilterPage VLineFilter=\"0,1,2,-1,0,1,2\" CLineFilter=\"2,1,0,-1,2,1,0\" "
        "VFreqFilter=\"1,0,1,0,1,0,1\" CFreqFilter=\"0,1,0,1,0,1,0\" "
        "VDigitalFilter=\"100.00000,200.00000,300.00000,400.00000,500.00000,600.00000,700.50000\" "
        "CDigitalFilter=\"1000.00000,2000.00000,3000.00000,4000.00000,5000.00000,6000.00000,7000.00000\" />\n"
        "\t<HarmicPage minOrder=\"1\" maxOrder=\"50\" thdTypeExpress=\"1\" baseWaveSwitchState=\"1\" "
        "PLL1Source=\"2\" PLL1MinOrder=\"2\" PLL1MaxOrder=\"40\" PLL1ThdTypeExpress=\"1\" PLL2Source=\"3\" "
        "PLL2MinOrder=\"3\" PLL2MaxOrder=\"30\" PLL2ThdTypeExpress=\"1\" harmGroup=\"1,2,1,2,1,2,1\" />\n"
        "</OneKeyCfg>\n";

    // The step lines name each setting as it goes: a load says 加载 where a save says 保存, line by line.
    struct Steps final : settlekeeper::IProgress {
        void Show() override {}
        void Hide() override {}
        void SetOverallText(const std::wstring&) override {}
        void SetOverallPercent(int) override {}
        void SetStepText(const std::wstring& text) override { lines.push_back(text); }
        // Appends the percentage to the latest text, so one string holds both, as in "...... 1".
        // It relies on a text having been set first, since back() on an empty vector is undefined.
        void SetStepPercent(int percent) override { lines.back() += L" " + std::to_wstring(percent); }
        std::vector<std::wstring> lines;
    };
    Steps saving;
    EXPECT_EQ(settlekeeper::FormatOneKeyCfg(record, &saving), expected);
    OneKeyCfgRecord loaded;
    Steps loading;
    // Loads the text written out above and not the output of the formatter, so reader and writer
    // are each held to the same fixed document and cannot agree on a shared mistake.
    ASSERT_EQ(settlekeeper::LoadOneKeyCfgText(loaded, expected.data(), expected.size(), &loading), 1);
    EXPECT_EQ(loaded, record);
    // Has to stop the test on a mismatch, because fixed positions are read from the list below.
    ASSERT_EQ(saving.lines.size(), 43u);
    EXPECT_EQ(saving.lines.front(), L"正在保存接线方式信息...... 1");
    // Positions 19 and 23 pin the range page in the middle: the external switch states at 36
    // percent and, four lines on, the external range lists at 84.
    EXPECT_EQ(saving.lines[19], L"正在保存外部互感器开关信息...... 36");
    EXPECT_EQ(saving.lines[23], L"正在保存外部互感器量程配置信息...... 84");
    EXPECT_EQ(saving.lines.back(), L"保存谐波信息完成! 100");
    ASSERT_EQ(loading.lines.size(), saving.lines.size());
    for (std::size_t i = 0; i < saving.lines.size(); ++i) {
        std::wstring line = saving.lines[i];
        // Swaps the two characters of the first 保存 for 加载 and leaves the rest, percentage
        // included. A line without that word would make replace throw, which fails the test.
        line.replace(line.find(L"保存"), 2, L"加载");
        EXPECT_EQ(loading.lines[i], line) << i;
    }
}
