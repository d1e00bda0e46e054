// The framework the display modules share: value texts, soft-key menus and their page arithmetic, the
// command table and its typed handlers, texts by name, the hardware trigger and the graph frame.
#include "terminal/CmdManager.h"
#include "terminal/CursorWnd.h"
#include "terminal/Graph.h"
#include "terminal/HardwareTrigger.h"
#include "terminal/MenuNode.h"
#include "terminal/StrResManager.h"
#include "terminal/ValueText.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives menus, commands, text resources, trigger and graph frame through their public calls and
// compares results with worked values. Two recording hosts take the terminal's place: a call on a
// menu or trigger goes through a DisplayHostTable to a static function, which stores what it got
// for the test to compare. Those records are static and outlive a test, so a fixture or test
// empties them before it counts on them. The Qt environment is registered during static
// initialisation, since googletest sets such environments up before the first test runs, and
// googletest owns the object from then on.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TerminalFrameworkTests"));

// The value is scaled first and the style then decides how a large result is written: 5e10 becomes
// 50000 M, which ReadOut turns into 5.000e+04 M while Legend keeps 50000.000 M. At 2e13 the prefix
// is dropped in both styles.
TEST(ValueText, ReadOutLegendAndGraphLabels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding to float first gives a double that differs from the literal 9.91e37. Only the
    // rounded one is shown as dashes, so the cast must stay.
    const double marker = static_cast<double>(9.91e37f);
    struct Case {
        double value;
        bool prefix;
        terminal::ValueStyle style;
        const char* text;
    };
    using enum terminal::ValueStyle;
    const Case cases[] = {
        {230.5, true, ReadOut, "230.500 "},
        {0.5, true, ReadOut, "500.000 m"},
        {12345, true, ReadOut, "12.345 K"},
        {5e6, true, ReadOut, "5.000 M"},
        {0.5, false, ReadOut, "0.500 "},
        {0.0005, false, ReadOut, "5.000e-04 "},
        {0.0, true, ReadOut, "0.0"},
        {0.0, false, Legend, "0.0"},
        {nan, true, ReadOut, "------"},
        {inf, false, ReadOut, "------"},
        {-inf, true, Legend, "------"},
        {marker, true, ReadOut, "------"},
        {9.91e37, false, ReadOut, "9.910e+37 "}, // exactly 9.91e37 is a number
        {5e10, true, ReadOut, "5.000e+04 M"},
        {5e10, true, Legend, "50000.000 M"},
        {2e13, true, ReadOut, "2.000e+13 "},
        {2e13, true, Legend, "2.000e+13 "},
        {-1500, true, ReadOut, "-1.500 K"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal::FormatPrefixedValue(c.value, c.prefix, c.style), c.text) << c.value;
    // The text ends in a space or a prefix, so a caller appends the unit directly. Zero is the
    // exception: "0.0" has no trailing space, and the unit would touch the digit.
    EXPECT_EQ(terminal::FormatValue(true, 230.5) + "V", "230.500 V");

    // Graph labels follow rules of their own: 0.0005 is 0.500 m, while magnitudes as small as 5e-7
    // collapse to 0.000 without a sign. The last value is clamped to 9.999e12, and dividing by 1e6
    // leaves 9.999e+06 with M.
    const std::pair<double, const char*> labels[] = {
        {0, "0.000"},        {5e-7, "0.000"},       {-5e-7, "0.000"},  {1500, "1.500 K"},
        {2.5e6, "2.500 M"},  {0.05, "50.000 m"},    {230, "230.000 "}, {0.0005, "0.500 m"},
        {-1500, "-1.500 K"}, {2e13, "9.999e+06 M"}, // clamped to 9.999e12, three divisions
    };
    for (const auto& [value, text] : labels)
        EXPECT_EQ(terminal::FormatSIValue(value), text) << value;
}

// A host that records what the menus write: soft-key labels by index, titles and text requests.
struct MenuHost {
    // Table() does not reset these texts, so a test that removes an entry has to put it back for
    // the tests after it.
    static inline std::map<std::string, std::string> texts = {{"MenuNext", "Next"}, {"MenuPrev", "Prev"}};
    static inline std::map<int, std::pair<std::string, int>> keys;
    static inline std::vector<std::string> titles;
    static inline int clears = 0;

    // The host table holds plain function pointers with no context argument, which is why the
    // recorder keeps its state in static members.
    static void SetSoftKey(std::int32_t index, const char* text, std::int32_t flags)
    {
        // Index -1 wipes the whole row instead of naming a key. After it, a key counts as
        // unwritten until it gets a label again.
        if (index == -1) {
            keys.clear();
            ++clears;
            return;
        }
        keys[index] = {text ? text : "", flags};
    }
    static std::int32_t Request(std::int32_t code, void* arg)
    {
        if (code == displayrequest::kMenuTitle) {
            titles.emplace_back(static_cast<const char*>(arg));
            return 1;
        }
        if (code == displayrequest::kText) {
            auto* request = static_cast<DisplayTextRequest*>(arg);
            const auto found = texts.find(request->name);
            // The record receives a pointer into the map's own string, valid only until that entry
            // is changed or erased. For an unknown name the field stays as the caller set it, and
            // the request still returns 1.
            if (found != texts.end())
                request->text = found->second.c_str();
            return 1;
        }
        return 0;
    }
    // Starts a fresh recording as well as building the table, so a second call discards what an
    // earlier menu wrote.
    static DisplayHostTable Table()
    {
        keys.clear();
        titles.clear();
        clears = 0;
        DisplayHostTable table;
        table.SetSoftKey = &SetSoftKey;
        table.Request = &Request;
        return table;
    }
};

// A menu whose root holds `children` command nodes named "c1", "c2", ...; pressing one records its name.
struct Menu {
    // The host table is made first, which also empties the recorder, and its address then goes to
    // the texts and the root. The text manager gets no index table, so texts are found by name
    // only. The actions capture this, so a Menu must stay at the address where it was built.
    explicit Menu(std::uint32_t buttons, int children) : host(MenuHost::Table()), texts(&host, nullptr, 0)
    {
        root.SetHostTable(&host);
        root.SetStrResManager(&texts);
        root.SetButtonCount(buttons);
        for (int i = 1; i <= children; ++i) {
            auto* node = new CMenuNode;
            node->SetKind(menu::kCommand);
            node->SetName("c" + std::to_string(i));
            node->SetAction([this, i](std::uint32_t) {
                pressed.push_back(i);
                // This result travels back through OnKey, so Press gives 1 when a command ran.
                return 1;
            });
            root.Root()->AddChild(node);
        }
    }
    std::string Label(int key) const
    {
        const auto found = MenuHost::keys.find(key);
        return found == MenuHost::keys.end() ? "<none>" : found->second.first;
    }
    // Presses soft key `index` (0-based) as the terminal's digit key.
    int Press(std::uint32_t index) { return root.OnKey(menu::kFirstSoftKey + index); }

    // Declared before texts and root because both are given its address. Members are destroyed in
    // reverse order, so the table outlives them.
    DisplayHostTable host;
    CStrResManager texts;
    CMenuRoot root;
    std::vector<int> pressed;
};

// Paging keys take their room from the children. With nine keys the first page holds 8 and Next, a
// middle page 7 with Prev and Next, and the last page ends in Prev. Twenty children thus split
// into 8 + 7 + 5, three pages, while nine children fit exactly and need no paging key.
TEST(SoftKeyMenu, PagesOfNineKeys)
{
    struct Case {
        int children;
        std::uint32_t page;              // reached by pressing the next key `page` times
        std::vector<std::string> labels; // keys 0 .. 8
        std::uint32_t pages;
    };
    const Case cases[] = {
        {10, 0, {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "Next(1/2)"}, 2},
        {10, 1, {"c9", "c10", "", "", "", "", "", "", "Prev(2/2)"}, 2},
        {9, 0, {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}, 1},
        {20, 1, {"c9", "c10", "c11", "c12", "c13", "c14", "c15", "Prev(2/3)", "Next(2/3)"}, 3},
        {20, 2, {"c16", "c17", "c18", "c19", "c20", "", "", "", "Prev(3/3)"}, 3},
    };
    for (const Case& c : cases) {
        Menu m(9, c.children);
        m.root.ShowRoot();
        EXPECT_EQ(m.root.Root()->GetPageCount(), c.pages);
        // Key 8 is Next on every page but the last, where it is Prev, so a case's page must stay
        // below its page count.
        for (std::uint32_t p = 0; p < c.page; ++p)
            m.Press(8); // the next key is always the last one
        for (int key = 0; key < 9; ++key)
            EXPECT_EQ(m.Label(key), c.labels[key])
                << c.children << " children, page " << c.page << ", key " << key;
    }
}

// One or two keys leave no room for paging keys: one page with the first n children, every key a child.
TEST(SoftKeyMenu, OneOrTwoKeysShowTheFirstChildren)
{
    for (std::uint32_t keys : {1u, 2u}) {
        Menu m(keys, 5);
        EXPECT_EQ(m.root.Root()->GetPageCount(), 1u);
        m.root.ShowRoot();
        EXPECT_EQ(m.Label(0), "c1");
        // With one key, key 1 is beyond the button count and is not written at all, not even
        // blank.
        EXPECT_EQ(m.Label(1), keys == 2 ? "c2" : "<none>");
        EXPECT_EQ(m.Press(keys - 1), 1);
        EXPECT_EQ(m.pressed, std::vector<int>{int(keys)});
        // OnKey gives 2 for a key with nothing bound to it, distinct from the 1 of the command
        // above.
        EXPECT_EQ(m.Press(keys), 2) << "no key beyond the count";
        // Pages count from 0, so with a single page, page 1 is refused although four or three
        // children remain unreachable.
        EXPECT_EQ(m.root.Root()->SetCurPage(1), 0);
    }
}

TEST(SoftKeyMenu, SubMenusBackKeyVisibilityAndTitles)
{
    // c1 and c2 take keys 0 and 1, which puts the sub-menu on key 2 and the node with the visible
    // test on key 3.
    Menu m(9, 2);
    auto* sub = new CMenuNode;
    sub->SetKind(menu::kSubMenu);
    sub->SetName("More");
    auto* inner = new CMenuNode;
    inner->SetKind(menu::kCommand);
    inner->SetName("deep");
    int deep = 0;
    // Returns the running count, so the first press gives 1, and that is also what Press is
    // expected to hand back below.
    inner->SetAction([&deep](std::uint32_t) { return ++deep; });
    sub->AddChild(inner);
    m.root.Root()->AddChild(sub);
    bool hiddenShown = false;
    auto* hidden = new CMenuNode;
    hidden->SetKind(menu::kCommand);
    hidden->SetName("hidden");
    // The flag is captured by reference, so changing it later alters the outcome the next time the
    // menu asks.
    hidden->SetVisibleTest([&hiddenShown] { return hiddenShown ? 1 : 0; });
    m.root.Root()->AddChild(hidden);

    EXPECT_EQ(m.root.OnKey(menu::kKeyBack), 2) << "key 0 at the root";
    m.root.ShowRoot();
    EXPECT_EQ(m.Label(2), "More");
    EXPECT_EQ(MenuHost::keys[2].second, 2) << "a sub-menu key has flags 2";
    EXPECT_EQ(m.Label(3), "") << "a node failing its visible test is not listed";
    EXPECT_EQ(m.Press(2), 2) << "a sub-menu key reports what its page write gives";
    EXPECT_EQ(m.Label(0), "deep");
    EXPECT_EQ(m.root.CurrentNode(), sub);
    EXPECT_EQ(MenuHost::titles.back(), "More");
    EXPECT_EQ(m.Press(0), 1);
    EXPECT_EQ(deep, 1);
    EXPECT_EQ(m.root.OnKey(menu::kKeyBack), 1);
    EXPECT_EQ(m.root.CurrentNode(), m.root.Root());
    EXPECT_EQ(m.Label(0), "c1");
    // Changing the flag alone writes nothing to the host. Showing the root again runs the test
    // anew and lists the node.
    hiddenShown = true;
    m.root.ShowRoot();
    EXPECT_EQ(m.Label(3), "hidden");

    // A count of zero is refused, and the earlier count of nine stays in force.
    EXPECT_EQ(m.root.SetButtonCount(0), 0);
    EXPECT_EQ(m.root.GetButtonCount(), 9u);
    CMenuNode stranger, replacement;
    EXPECT_EQ(m.root.Root()->ReplaceChild(&stranger, &replacement), 0) << "not a child";
    EXPECT_EQ(inner->GetFirstChild(), nullptr);
    EXPECT_EQ(inner->GetLastChild(), nullptr);
}

// Without host entries or a label handler every label write reports 0, and keys are still bound.
TEST(SoftKeyMenu, WithoutHostTheKeysAreStillBound)
{
    // Only lends its text manager. The root under test gets no host table and keeps its default
    // button count.
    Menu m(9, 3);
    CMenuRoot bare;
    bare.SetStrResManager(&m.texts);
    int runs = 0;
    auto* node = new CMenuNode;
    node->SetKind(menu::kCommand);
    node->SetAction([&runs](std::uint32_t) { return ++runs; });
    bare.Root()->AddChild(node);
    // Showing the page is what binds the keys, so it must come before OnKey even though no label
    // can be written.
    bare.ShowRoot();
    EXPECT_EQ(bare.OnKey(menu::kFirstSoftKey), 1);
    EXPECT_EQ(runs, 1);
}

// The registered signature fixes the block layout. Value parameters are read from consecutive
// words, a reference parameter is written back into its word, and a handler without parameters has
// its result stored in the block. The two numbers after the command id are what the after-command
// receives.
TEST(CommandTable, BlocksOfTheirExactSizeOnly)
{
    CQwCmdManager commands;
    // Starts at a value no call passes, so an unchanged 7 proves that a refused block did not
    // reach the handler.
    std::uint32_t setting = 7;
    Register<int(std::uint32_t, std::uint32_t)>(commands, 257, 1, -1, [&](std::uint32_t, std::uint32_t v) {
        setting = v;
        return 1;
    });
    Register<std::uint32_t()>(commands, 5, -1, -1, [] { return 0u; });
    Register<int(std::uint32_t, std::uint32_t&)>(commands, 2, -1, -1,
                                                 [](std::uint32_t trace, std::uint32_t& out) {
                                                     out = 100 + trace;
                                                     return 1;
                                                 });
    Register<bool()>(commands, 3, -1, -1, [] { return true; });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> after;
    commands.SetAfterCommand([&after](std::uint32_t a, std::uint32_t b) {
        after.emplace_back(a, b);
        return 1;
    });

    std::uint32_t block[2] = {0, 9};
    std::uint32_t size = 4;
    EXPECT_EQ(commands.ExecCmd(257, block, &size), 0) << "a short block";
    EXPECT_EQ(setting, 7u);
    EXPECT_EQ(commands.ExecCmd(257, nullptr, &size), 0);
    EXPECT_EQ(commands.ExecCmd(257, block, nullptr), 0);
    size = 8;
    EXPECT_EQ(commands.ExecCmd(257, block, &size), 1);
    EXPECT_EQ(setting, 9u);
    // The pair is the 1 and -1 given at registration, with -1 seen as 0xFFFFFFFF in an unsigned
    // word. One entry shows that the refused calls before it did not trigger the after-command.
    EXPECT_EQ(after, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1u, 0xFFFFFFFFu}}));
    EXPECT_EQ(size, 8u) << "the size is never written";

    // A non-zero start shows that the handler's 0 was really stored. The return value 1 reports
    // success and is separate from the value read.
    std::uint32_t word = 55;
    size = 4;
    EXPECT_EQ(commands.ExecCmd(5, &word, &size), 1) << "a read gives 1 whatever the value";
    EXPECT_EQ(word, 0u);
    // The handler adds 100 to this word, so 3 must come back as 103 in the second word, whose old
    // content is overwritten.
    block[0] = 3;
    size = 8;
    EXPECT_EQ(commands.ExecCmd(2, block, &size), 1);
    EXPECT_EQ(block[1], 103u) << "word 0 selects, word 1 receives";
    std::uint8_t flag = 0;
    // A bool handler uses a block of one byte, not a whole word.
    size = 1;
    EXPECT_EQ(commands.ExecCmd(3, &flag, &size), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(commands.ExecCmd(99, block, &size), 0) << "no handler";
    EXPECT_EQ(after.size(), 1u) << "reads have no after-command";
}

TEST(CommandTable, ASecondHandlerReplacesAndDeletesTheFirst)
{
    // Counts destructor runs. It is built in place by make_shared and held through shared
    // pointers, so copying the handler does not add to the count.
    struct Counted {
        explicit Counted(int* counter) : deaths(counter) {}
        ~Counted() { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    CQwCmdManager commands;
    {
        // The inner scope drops the test's own pointer, leaving the stored handler as the sole
        // owner. A count of 0 afterwards shows that the table keeps the handler alive.
        auto first = std::make_shared<Counted>(&deaths);
        Register<int(std::uint32_t)>(commands, 1, -1, -1, [first](std::uint32_t) { return 1; });
    }
    EXPECT_EQ(deaths, 0);
    Register<int(std::uint32_t)>(commands, 1, -1, -1, [](std::uint32_t v) { return v == 4 ? 2 : 0; });
    EXPECT_EQ(deaths, 1) << "the first handler is gone";
    // The second handler gives 2 only for the value 4, so the result proves both that the new
    // handler ran and that its return value is passed on unchanged.
    std::uint32_t value = 4, size = 4;
    EXPECT_EQ(commands.ExecCmd(1, &value, &size), 2);
}

TEST(TextResources, NamesTheHostDoesNotKnowAreEmpty)
{
    DisplayHostTable host = MenuHost::Table();
    const char* names[] = {"MenuNext", "Unknown"};
    CStrResManager texts(&host, names, 2);
    EXPECT_EQ(texts.TextByIndex(0), "Next");
    EXPECT_EQ(texts.TextByIndex(1), "");
    std::string out = "kept";
    EXPECT_EQ(texts.LookupByIndex(2, &out), 0);
    EXPECT_EQ(out, "kept") << "an index beyond the table leaves the output";
    // Unlike an index out of range, an unknown name does overwrite the output, with an empty
    // string. Both report 0.
    EXPECT_EQ(texts.LookupText("Unknown", &out), 0);
    EXPECT_EQ(out, "");
    DisplayHostTable none;
    CStrResManager silent(&none, names, 2);
    EXPECT_EQ(silent.TextByName("MenuNext"), "");

    // A paging key of an unknown text shows only its page numbers.
    MenuHost::texts.erase("MenuNext");
    // Ten children on nine keys need a second page, so key 8 is the Next key whose text was just
    // removed.
    Menu m(9, 10);
    m.root.ShowRoot();
    EXPECT_EQ(m.Label(8), "(1/2)");
    // The map is shared by all tests of this program. Without this line, later menus would show
    // Next keys without their word.
    MenuHost::texts["MenuNext"] = "Next";
}

// The meaning of the argument depends on the code. For the level it points to a float, which is
// copied during the call. For other codes the pointer itself carries the number and must not be
// dereferenced, so it is recorded as an integer.
struct TriggerHost {
    static inline std::vector<std::pair<int, std::intptr_t>> requests;
    static inline float level = 0;
    static std::int32_t Request(std::int32_t code, void* arg)
    {
        if (code == displayrequest::kTriggerLevel) {
            level = *static_cast<const float*>(arg);
            requests.emplace_back(code, 0);
        } else {
            requests.emplace_back(code, reinterpret_cast<std::intptr_t>(arg));
        }
        return 1;
    }
};

TEST(HardwareTrigger, SettingsReachTheHost)
{
    DisplayHostTable host;
    host.Request = &TriggerHost::Request;
    CQwHardwareTrigger trigger(&host, [] { return 0u; });
    TriggerHost::requests.clear();
    // Levels are limited to -1 .. 1 before they are stored and sent, so the getter and the host
    // see the same 1.0.
    trigger.SetLevel(1.5f);
    EXPECT_EQ(trigger.GetLevel(), 1.0f);
    EXPECT_EQ(TriggerHost::level, 1.0f);
    trigger.SetLevel(-2.0f);
    EXPECT_EQ(trigger.GetLevel(), -1.0f);
    // Drops the requests made by the level calls, because the list below is compared entry by
    // entry, order included.
    TriggerHost::requests.clear();
    trigger.SetSource(CQwHardwareTrigger::kExternalInput);
    trigger.SetSource(3); // the current of element 2
    trigger.SetSource(3); // unchanged: nothing sent
    trigger.SetSlope(2);
    // Each source change sends the source and then the level again, while a slope change sends
    // only itself. 65538 is 0x10000 + 2: bit 16 marks a current and the low part is the element.
    // The repeated SetSource(3) adds no entry.
    const std::vector<std::pair<int, std::intptr_t>> expected = {{displayrequest::kTriggerSource, 0},
                                                                 {displayrequest::kTriggerLevel, 0},
                                                                 {displayrequest::kTriggerSource, 65538},
                                                                 {displayrequest::kTriggerLevel, 0},
                                                                 {displayrequest::kTriggerSlope, 2}};
    EXPECT_EQ(TriggerHost::requests, expected);
}

TEST(HardwareTrigger, HoldOffAndNormalMode)
{
    std::uint32_t now = 10000;
    CQwHardwareTrigger trigger(nullptr, [&now] { return now; });
    // The first hold-off is measured from here, at 10000. The fifth check comes at 11000, exactly
    // 1000 ms later and not yet enough. The sixth, at 11200, takes the block and restarts the
    // wait, so the next one taken is the twelfth, at 12400.
    trigger.Rearm();
    // Only its address matters: a block needs a non-null data pointer to be considered.
    const int marker = 1;
    TriggerBlock untriggered{&marker, 0, 40};
    std::vector<int> taken;
    for (int i = 0; i < 15; ++i) {
        now += 200;
        std::int32_t position = 0;
        taken.push_back(trigger.Check(&untriggered, &position));
    }
    // Every 200 ms with a hold-off of 1000 ms: one block in five (after more than 1000 ms) is taken.
    EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), 2);
    EXPECT_EQ(taken[5], 1);

    trigger.SetMode(1);
    std::int32_t position = 0;
    // Goes well past the hold-off, so the refusal that follows can only come from the mode.
    now += 5000;
    EXPECT_EQ(trigger.Check(&untriggered, &position), 0) << "normal mode never takes an untriggered block";
    TriggerBlock event{&marker, 1, 123};
    EXPECT_EQ(trigger.Check(&event, &position), 2);
    EXPECT_EQ(position, 123);
    EXPECT_EQ(trigger.Check(&untriggered, &position), 2);
    EXPECT_EQ(position, -1) << "later blocks keep the triggered one";
    trigger.SetSlope(1);
    EXPECT_EQ(trigger.Check(&untriggered, &position), 0) << "a change re-arms";
    // Has its triggered flag set but no data. Such a block is refused, and the position keeps the
    // 9 it had before the call.
    TriggerBlock empty{nullptr, 1, 5};
    position = 9;
    EXPECT_EQ(trigger.Check(&empty, &position), 0);
    EXPECT_EQ(position, 9);
}

TEST(GraphFrame, TracesCursorsAndGrid)
{
    CQwSingleGraph trace;
    CCursorWnd cursor, other;
    EXPECT_FALSE(trace.DetachCursorA(&cursor)) << "not attached";
    // One call links both sides, so the trace now knows its cursor A and will refuse to detach a
    // different one.
    cursor.SetSourceA(&trace);
    EXPECT_FALSE(trace.DetachCursorA(&other));
    other.SetSourceB(&trace);
    trace.Attach(nullptr, 1, 2, 3, 4);
    EXPECT_EQ(trace.Right(), 0) << "a null context changes nothing";
    // Clears both links, including the one made through cursor B, so neither read-out keeps a
    // pointer to the trace.
    trace.Detach();
    EXPECT_EQ(cursor.GetSourceA(), nullptr) << "a detached trace tells its read-outs";
    EXPECT_EQ(other.GetSourceB(), nullptr);
    trace.SetName(std::string(120, 'x'));
    EXPECT_EQ(trace.Name().size(), 99u);

    // Ten divisions over 101 pixels: the grid lines fall at truncated multiples of 10.1.
    CQwGraph graph;
    graph.resize(101, 50);
    // Without margins the grid spans the full 101 pixels, which gives the 10.1 pixels per division
    // used below.
    graph.SetMargins(0, 0, 0, 0);
    graph.SetGridColor(RGB(200, 0, 0));
    graph.ShowGrid(true);
    const QImage& layer = *graph.BackgroundLayer();
    // Row 21 must not be a horizontal grid line, or nearly every column would match the grid
    // colour.
    std::vector<int> columns;
    for (int x = 0; x < 101; ++x)
        if (layer.pixelColor(x, 21) == QColor(200, 0, 0))
            columns.push_back(x);
    // The fifth line tells truncation from rounding: 5 * 10.1 is 50.5 and lands on 50, not 51. The
    // tenth multiple, 101, is already past the last column, 100.
    const std::vector<int> expected = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // x = 0 and x = 100 carry the white frame as well; compare the inner lines.
    EXPECT_EQ(std::vector<int>(columns.begin() + (columns.front() == 0 ? 1 : 0), columns.end()),
              std::vector<int>(expected.begin() + 1, expected.end()));

    // A trace's labels: bold Arial of a 16-pixel cell, narrowed to 6 pixels a character on average.
    QImage surface(40, 40, QImage::Format_ARGB32_Premultiplied);
    // Declared after the surface it draws on, so it is destroyed first.
    CQwSingleGraph labelled;
    labelled.Attach(&surface, 0, 0, 40, 40);
    const QFontMetricsF label(labelled.LabelFont());
    // Ascent plus descent is the cell height, without the leading between lines. The tolerances
    // allow for fractional metrics that do not hit 16 and 6 exactly.
    EXPECT_NEAR(label.ascent() + label.descent(), 16.0, 0.75);
    EXPECT_NEAR(label.averageCharWidth(), 6.0, 0.5);
}

} // namespace
