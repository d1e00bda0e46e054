// The pieces of the terminal display contract that modules and hosts share: source codes, texts taken
// from the host (cut only between characters), the module log and the numbering of host windows.
#include "terminal/DisplayLog.h"
#include "terminal/HostText.h"
#include "terminal/HostWindow.h"
#include "terminal/TerminalDisplay.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TerminalContractTests"));

// The host of these tests: texts by name, and every request it received.
struct Host {
    static inline std::map<std::string, std::string> texts;
    static inline std::vector<std::pair<int, std::string>> requests;
    static inline int answer = 1;

    static std::int32_t Request(std::int32_t code, void* arg)
    {
        if (code == displayrequest::kText) {
            auto* record = static_cast<DisplayTextRequest*>(arg);
            requests.emplace_back(code, record->name);
            auto found = texts.find(record->name);
            if (found != texts.end())
                record->text = found->second.c_str();
            return answer;
        }
        requests.emplace_back(code, arg ? static_cast<const char*>(arg) : "");
        return 0;
    }
    static DisplayHostEntries Entries()
    {
        DisplayHostTable table;
        table.Request = &Request;
        return FirstNineEntries(&table);
    }
    Host()
    {
        texts.clear();
        requests.clear();
        answer = 1;
    }
};

TEST(EncodeSource, CurrentInputsCarryBit16AndTheTriggerInputIsFFFF)
{
    // U1 I1 U2 I2 ... U6 I6, then the trigger input.
    const std::pair<int, int> cases[] = {{0, 0x00000},  {1, 0x10000},  {2, 0x00001},
                                         {3, 0x10001},  {4, 0x00002},  {9, 0x10004},
                                         {10, 0x00005}, {11, 0x10005}, {12, 0x0FFFF}};
    for (const auto& [index, code] : cases)
        EXPECT_EQ(EncodeSource(index), code) << index;
}

TEST(HostText, CutsOnlyBetweenCharacters)
{
    // "向量" is two characters of three bytes each; "ab" two of one; U+1F600 one of four.
    const std::string cjk = "\xE5\x90\x91\xE9\x87\x8F";
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t expected;
    } cases[] = {
        {cjk, 6, 6},         {cjk, 5, 3},        {cjk, 4, 3},   {cjk, 3, 3},
        {cjk, 2, 0},         {"ab" + cjk, 4, 2}, {emoji, 3, 0}, {"a" + emoji, 4, 1},
        {"a" + emoji, 5, 5}, {"abc", 2, 2},      {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal::Utf8Prefix(c.text, c.limit), c.expected) << c.text << " " << c.limit;

    char buffer[5];
    EXPECT_EQ(terminal::CopyText(cjk, buffer, sizeof buffer), 3u); // four bytes of room for the text
    EXPECT_EQ(std::string(buffer), cjk.substr(0, 3));
    EXPECT_EQ(terminal::CopyText(cjk, nullptr, 5), 0u);
    EXPECT_EQ(terminal::CopyText(cjk, buffer, 0), 0u);
}

TEST(HostText, SoftKeyLabelsKeepWholeCharactersWithinTheirRoom)
{
    Host host;
    // 40 characters of three bytes: 120 bytes, more than a label's 100.
    std::string long_text;
    for (int i = 0; i < 40; ++i)
        long_text += "\xE5\x90\x91";
    Host::texts = {{"Vector", "向量"}, {"Long", long_text}};
    const DisplayHostEntries entries = Host::Entries();

    EXPECT_EQ(terminal::RequestText(entries, "Vector", kSoftKeyLabelBytes), "向量");
    const std::string label = terminal::RequestText(entries, "Long", kSoftKeyLabelBytes);
    EXPECT_EQ(label.size(), 99u); // 33 whole characters
    EXPECT_EQ(label, long_text.substr(0, 99));
    EXPECT_EQ(terminal::RequestText(entries, "Long"), long_text); // within the 1024 bytes of other texts

    // A name the host lacks, a host that does not answer, and no Request entry: empty, never a crash.
    EXPECT_EQ(terminal::RequestText(entries, "Missing"), "");
    Host::answer = 0;
    EXPECT_EQ(terminal::RequestText(entries, "Vector"), "");
    EXPECT_EQ(terminal::RequestText(DisplayHostEntries{}, "Vector"), "");
    EXPECT_EQ(terminal::RequestText(entries, nullptr), "");
    EXPECT_EQ(Host::requests.size(), 5u); // the null name and the absent entry asked nothing
}

TEST(DisplayLog, FormatsWholeLinesIntoRequests12And13)
{
    Host host;
    DisplayHostTable table;
    table.Request = &Host::Request;
    DisplayLog log(&table);
    const std::string longName(3000, 'x');
    log.Log("text %s=%d", "Vector", 7);
    log.LogVerbose("module %s", longName.c_str());
    ASSERT_EQ(Host::requests.size(), 2u);
    EXPECT_EQ(Host::requests[0], std::make_pair(12, std::string("text Vector=7")));
    EXPECT_EQ(Host::requests[1], std::make_pair(13, "module " + longName));

    DisplayLog silent(static_cast<const DisplayHostTable*>(nullptr));
    silent.Log("nobody hears %d", 1);
    EXPECT_EQ(Host::requests.size(), 2u);
}

TEST(HostWindow, NumbersNameLiveWindowsOnly)
{
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    const std::uint32_t a = terminal::HostWindowNumber(first.get());
    const std::uint32_t b = terminal::HostWindowNumber(second.get());
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(terminal::HostWindowNumber(first.get()), a); // kept
    EXPECT_EQ(terminal::FindHostWindow(a), first.get());
    EXPECT_EQ(terminal::FindHostWindow(b), second.get());
    first.reset();
    EXPECT_EQ(terminal::FindHostWindow(a), nullptr);
    EXPECT_EQ(terminal::FindHostWindow(0), nullptr);
    EXPECT_EQ(terminal::HostWindowNumber(nullptr), 0u);
}

} // namespace
