// The cycle display on the offscreen platform (its table only; the trend frames need OpenGL and are
// tested under an X server): status mapping, value texts, the take of an update against hand-made
// records, settings loading within the display's channels, the function keys, paging and the event
// channel.
#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "terminal/HostWindow.h"
#include "terminal/Roundel/CycControl.h"
#include "terminal/Roundel/CycTexts.h"
#include "terminal/Roundel/CycleManager.h"
#include "terminal/Roundel/DlgCycle.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/TextInk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Registering in a namespace-scope initialiser puts the environment in place before any test runs,
// so Qt is ready when the fixtures create widgets. The test framework takes ownership of the
// pointer.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("RoundelTests"));

// Settings held as text in one flat map. The integer argument is ignored, so a key has one value
// whatever display asks for it. Only ints and doubles are kept: the bool, char and string setters
// refuse with false and their getters give the default or null.
class MemoryStore final : public DisplayConfiger {
public:
    std::map<std::string, std::string> values;
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char*, bool def) override { return def; }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        // The default applies only to an absent key; a stored text that is not a number reads as
        // 0.
        return values.count(name) ? std::atoi(values[name].c_str()) : def;
    }
    double GetDouble(int, const char* name, double def) override
    {
        return values.count(name) ? std::atof(values[name].c_str()) : def;
    }
    ConfigString* GetString(int, const char*, const char*) override { return nullptr; }
    bool SetBool(int, const char*, bool) override { return false; }
    bool SetChar(int, const char*, char) override { return false; }
    // The comma operator stores the text first and then yields true as the result.
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char* name, double v) override
    {
        // std::to_string writes six decimals, so 0.1 is kept as "0.100000" and anything finer is
        // lost on reading back.
        return values[name] = std::to_string(v), true;
    }
    bool SetString(int, const char*, const char*) override { return false; }
    bool Save() override { return true; }
};

// The host's side of the request channel: it answers each request with 1 and records the ones a
// test may look for. The list is static and so shared by all fixtures, which is why each Fixture
// empties it.
struct Host {
    static inline std::vector<std::pair<int, std::intptr_t>> requests;
    static std::int32_t Request(std::int32_t code, void* arg)
    {
        // Text, menu title, log and mode requests are answered but not recorded. For the rest the
        // argument is kept as a plain integer, because a notice carries its number in the pointer
        // itself, as 605 does.
        if (code != displayrequest::kText && code != displayrequest::kMenuTitle &&
            code != displayrequest::kLog && code != displayrequest::kMode)
            requests.emplace_back(code, reinterpret_cast<std::intptr_t>(arg));
        return 1;
    }
    // True when the pair occurred at least once since the latest Fixture emptied the list; order
    // and repetition are not considered.
    static bool Sent(int code, std::intptr_t value)
    {
        for (const auto& [c, v] : requests)
            if (c == code && v == value)
                return true;
        return false;
    }
};

// A display of `elements` elements and `groups` groups shown in its own window, on stores of its own.
struct Fixture {
    QWidget window;
    MemoryStore current, defaults;
    DisplayHostTable host;
    QwInfo record;
    // Declared last so that it is destroyed first: the display holds on to the host table, which
    // points to the two stores, and its dialog sits in the window.
    std::unique_ptr<CCycleManager> display;

    Fixture(std::uint32_t elements, std::uint32_t groups, std::map<std::string, std::string> stored = {})
        : record(*QwInfo::Create(elements, groups))
    {
        // The size matters to the tests: this height gives 22 table rows a page, and this width
        // leaves 50 pixels on each side of the 900-pixel table. The record's client width and
        // height below must agree with it.
        window.resize(1000, 674);
        current.values = std::move(stored);
        // emplace leaves an existing key alone, so a test that passes its own display_type keeps
        // it.
        current.values.emplace("display_type", "0"); // the table alone: no OpenGL frames offscreen
        host.Request = &Host::Request;
        host.currentSettings = &current;
        host.defaultSettings = &defaults;
        record.set(qwinfo::client_width, 1000u);
        record.set(qwinfo::client_height, 674u);
        // The dialog becomes a child of this window; without a parent window it cannot be shown.
        record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
        for (std::uint32_t e = 0; e < elements; ++e)
            record.set(qwinfo::card_exist, e, std::int8_t(1));
        // Emptied before the display is made, so requests from its construction and from Show
        // count as this fixture's.
        Host::requests.clear();
        display = std::make_unique<CCycleManager>(&host, &record);
        EXPECT_EQ(display->Show(&record), 1);
    }
    // A reference to the live settings: what a test writes here takes effect at once and skips the
    // range limits applied on loading.
    CycSettings& settings() { return display->Control().Settings(); }
    void start() { display->OnEvent(0, cycle::kStarted, nullptr, nullptr); }
    // An update delivered on another thread, as the device does; the window's thread takes it afterwards.
    void deliver(const QW_DATA_HDR& header, const QW_DATA_EX& ex)
    {
        // Capturing by reference is sound because the thread is joined before this function
        // returns.
        std::thread acquisition([&] { display->OnData(&header, nullptr, &ex); });
        // The acquisition thread never waits for the window: joining before the events run must not hang.
        acquisition.join();
        // Runs the queued take of the update, so the state and buffers can be checked as soon as
        // deliver returns.
        QCoreApplication::processEvents();
    }
};

// Every element is marked ready with ranges of 300 and 5. Mode 134 marks a cycle update; another
// mode makes a header the display must ignore.
QW_DATA_HDR Header(std::uint32_t elements, std::uint32_t mode = 134)
{
    QW_DATA_HDR h = QW_DATA_HDR::Create(elements);
    h.set(qwdatahdr::current_meas_mode, mode);
    for (std::uint32_t e = 0; e < elements; ++e) {
        h.set(qwdatahdr::hardware_ready, e, std::uint8_t(1));
        h.set(qwdatahdr::u_real_range, e, 300.0);
        h.set(qwdatahdr::i_real_range, e, 5.0);
    }
    return h;
}

// counts[e] results for element e (U = base + cycle), each group with `count` results.
QW_DATA_EX Update(std::uint32_t elements, std::uint32_t groups, std::uint32_t count,
                  const std::vector<std::uint32_t>& counts, double base = 230.0, std::uint32_t status = 0)
{
    // Room for 4000 cycles per element, so no entry of counts may exceed that, and counts needs at
    // least one entry per element.
    QW_DATA_EX ex = *QW_DATA_EX::Create(*QwDataExShapeForMode(134, elements, groups, {.cycle_points = 4000}));
    for (std::uint32_t e = 0; e < elements; ++e) {
        std::vector<QwCycleElementResult> r(counts[e]);
        for (std::uint32_t k = 0; k < counts[e]; ++k)
            r[k] = {.u_p_p = 100,
                    .u_p_n = -100,
                    .i_p_p = 1,
                    .i_p_n = -1,
                    .u_rms = base + k,
                    .i_rms = 1,
                    .p = 2.5e6,
                    .freq_u = 50,
                    .freq_i = 50};
        ex.set(qwdataex::cycle_count, e, counts[e]);
        // Only the first element carries the requested status; the others report 0.
        ex.set(qwdataex::cycle_status, e, e == 0 ? status : 0);
        ex.set(qwdataex::cycle_results, e, std::span<const QwCycleElementResult>(r));
    }
    for (std::uint32_t g = 0; g < groups; ++g) {
        ex.set(qwdataex::cycle_group_results_count, g, count);
        // Each group result is the same, so tests can check how many arrived but not which.
        ex.set(qwdataex::cycle_group_results, g, std::vector<QwCycleGroupResult>(count, {.sigma_p = 7}));
    }
    ex.set(qwdataex::cycle_motor_validate, 0u);
    return ex;
}

TEST(CycleTexts, StatusStateAndValueTexts)
{
    // Status 3 gives 0x18, which is the 8 of status 1 and the 0x10 of status 2 combined, and the
    // text below joins both names. Statuses 2 and 6 share one state.
    const std::pair<std::uint32_t, std::int32_t> statuses[] = {{1, 8},    {2, 0x10}, {3, 0x18},
                                                               {4, 0x20}, {6, 0x10}, {8, 0}};
    for (const auto& [status, state] : statuses)
        EXPECT_EQ(MapCycleStatus(status), state) << status;
    EXPECT_EQ(CycleStateText(0x18), "Time Out&FreqLow");
    EXPECT_EQ(CycleStateColour(0x18), RGB(204, 0, 0));
    EXPECT_EQ(CycleStateText(4), "Complete");
    EXPECT_EQ(CycleStateColour(4), RGB(255, 204, 0));
    EXPECT_EQ(CycleStateText(0), "Reset");
    // The prefix starts above 1000, not at it: 1000 stays "1000.000" while 1500 becomes "1.500k".
    // Three decimals are kept throughout, and 2e9 is beyond what can be shown.
    const std::pair<double, const char*> values[] = {
        {1500, "1.500k"}, {2.5e6, "2.500M"}, {2e9, "error"}, {-0.5, "-0.500"}, {1000, "1000.000"}};
    for (const auto& [x, text] : values)
        EXPECT_EQ(FormatCycleValue(x), text) << x;
}

TEST(CycleManager, ShortElementEndsInTimeOutAndKeepsTheElementsBefore)
{
    Fixture f(3, 1);
    f.settings().cycleCount = 10;
    f.start();
    ASSERT_EQ(f.display->Control().State(), cycle::kMeasuring);
    // Only the middle element is short, with 9 of 10 cycles. The first is taken before the
    // shortage is met; the third is complete but comes after it, so it stays empty.
    f.deliver(Header(3), Update(3, 1, 10, {10, 9, 10}));
    EXPECT_EQ(f.display->Control().State(), cycle::kTimedOut);
    EXPECT_EQ(f.display->Elements()[0].samples.size(), 10u);
    // Cycle 10 has index 9, and U is 230 + 9.
    EXPECT_DOUBLE_EQ(f.display->Elements()[0].samples[9].u, 239.0);
    EXPECT_TRUE(f.display->Elements()[1].samples.empty());
    EXPECT_TRUE(f.display->Elements()[2].samples.empty());
    EXPECT_TRUE(f.display->Groups()[0].samples.empty()) << "no group data after the time-out";
    // The table shows nothing but dashes outside the complete state.
    double v = 0;
    EXPECT_TRUE(f.display->CellValue(cycle::kU, 0, 9, v));
}

TEST(CycleManager, StatusOfTheFirstElementSetsTheState)
{
    // The first pair names the type, which lets the other two be plain braces.
    for (const auto& [status, state] : {std::pair{1u, 8}, {3u, 0x18}, {8u, 0}}) {
        Fixture f(2, 1);
        f.settings().cycleCount = 10;
        f.start();
        // Both elements bring all ten cycles, so the status alone decides the outcome, and the
        // full data must still not be stored.
        f.deliver(Header(2), Update(2, 1, 10, {10, 10}, 230.0, status));
        EXPECT_EQ(f.display->Control().State(), state) << status;
        EXPECT_TRUE(f.display->Elements()[0].samples.empty());
    }
}

TEST(CycleManager, EveryStartEmptiesTheBuffers)
{
    Fixture f(2, 1);
    f.settings().cycleCount = 10;
    f.start();
    // The bases 100 and 500 tell the two measurements apart: a leftover first cycle would read 100
    // after the second start.
    f.deliver(Header(2), Update(2, 1, 10, {10, 10}, 100.0));
    ASSERT_EQ(f.display->Control().State(), cycle::kComplete);
    ASSERT_EQ(f.display->Elements()[0].samples.size(), 10u);
    EXPECT_EQ(f.display->Groups()[0].samples.size(), 10u);
    // A second start straight from "Complete": only the new cycles are shown.
    f.start();
    EXPECT_EQ(f.display->Control().State(), cycle::kMeasuring);
    EXPECT_TRUE(f.display->Elements()[0].samples.empty());
    f.deliver(Header(2), Update(2, 1, 10, {10, 10}, 500.0));
    ASSERT_EQ(f.display->Control().State(), cycle::kComplete);
    ASSERT_EQ(f.display->Elements()[0].samples.size(), 10u);
    EXPECT_DOUBLE_EQ(f.display->Elements()[0].samples[0].u, 500.0);
    EXPECT_EQ(f.display->Groups()[0].samples.size(), 10u);
    // Restoring the defaults while the menu is not shown empties them as well.
    f.display->SetRecord(&f.record);
    EXPECT_TRUE(f.display->Elements()[0].samples.empty());
}

TEST(CycleManager, UpdatesOutsideAMeasurementOrOfAnotherKindChangeNothing)
{
    Fixture f(2, 1);
    f.settings().cycleCount = 10;
    // Delivered without a start, so the display is still stopped and must drop a complete update.
    f.deliver(Header(2), Update(2, 1, 10, {10, 10}));
    EXPECT_EQ(f.display->Control().State(), cycle::kStopped);
    EXPECT_TRUE(f.display->Elements()[0].samples.empty());
    f.start();
    // The cycle data are complete here too; only the header's mode differs.
    f.deliver(Header(2, 1), Update(2, 1, 10, {10, 10}));
    EXPECT_EQ(f.display->Control().State(), cycle::kMeasuring) << "mode 1 is not a cycle update";
    // Hide is refused while measuring.
    EXPECT_EQ(f.display->Hide(), 0);
    EXPECT_TRUE(Host::Sent(displayrequest::kNotice, 605));
}

TEST(CycleSettings, LoadKeepsChannelsWithinTheDisplay)
{
    // 4 elements and 1 group: channels 0 to 4. A stored 20 and the defaults of columns 6 and 7 (5 and 6)
    // would read past the buffers.
    Fixture f(4, 1, {{"cyc_meas_ele_0", "20"}, {"trend_en_3", "5"}, {"trend_ele_2", "9"}});
    const CycSettings& s = f.settings();
    // The highest channel is 4 + 1 - 1 = 4, so the stored 20 is limited to it. Column 5 has 4
    // within range already, and column 2 keeps its 1.
    EXPECT_EQ(s.columnChannel[0], 4);
    EXPECT_EQ(s.columnChannel[4], 4);
    EXPECT_EQ(s.columnChannel[5], 4);
    EXPECT_EQ(s.columnChannel[6], 4);
    EXPECT_EQ(s.columnChannel[1], 1);
    // An enable flag is reduced to 0 or 1, so the stored 5 reads as 1.
    EXPECT_EQ(s.traceEnabled[3], 1);
    EXPECT_EQ(s.traceChannel[2], 4);
    // The keys' defaults of an empty section.
    EXPECT_EQ(s.cycleCount, 10);
    EXPECT_DOUBLE_EQ(s.trigLevel, 0.1);
    EXPECT_EQ(s.timeout, 1);
    // The selected column counts from 1, while the column arrays are indexed from 0.
    EXPECT_EQ(s.selColumn, 1);
    EXPECT_EQ(s.traceEnabled[0], 0);
    EXPECT_EQ(s.columnFunction[6], 6);
}

TEST(CycleControl, PanelKeysStepRowsColumnsFunctionsAndChannels)
{
    Fixture f(2, 1);
    CycSettings& s = f.settings();
    s.cycleCount = 10;
    // Column 1 is selected by default, so the function and channel keys act on index 0.
    s.columnFunction[0] = cycle::kI;
    const struct {
        int key;
        std::int32_t function;
    } steps25[] = {{25, cycle::kP}, {25, cycle::kU}, {25, cycle::kI}};
    for (const auto& step : steps25) {
        EXPECT_EQ(f.display->OnKey(step.key), 1);
        EXPECT_EQ(s.columnFunction[0], step.function);
    }
    s.columnFunction[0] = cycle::kP;
    // Key 28 walks its own ring of four functions; the last two values show it closing at P and
    // starting again.
    for (std::int32_t expected : {cycle::kS, cycle::kQ, cycle::kLambda, cycle::kP, cycle::kS}) {
        f.display->OnKey(28);
        EXPECT_EQ(s.columnFunction[0], expected);
    }
    // Channels 0, 1 (elements), 2 (group A), then back to 0.
    s.columnChannel[0] = 1;
    for (std::int32_t expected : {2, 0}) {
        f.display->OnKey(27);
        EXPECT_EQ(s.columnChannel[0], expected);
    }
    // The last of ten rows, so one more step down has to wrap to row 1.
    s.selRow = 10;
    f.display->OnKey(8);
    EXPECT_EQ(s.selRow, 1);
    s.selColumn = 1;
    f.display->OnKey(9);
    EXPECT_EQ(s.selColumn, 7);
    // A locked soft key outside the stopped state is refused with notice 601.
    s.state = cycle::kComplete;
    EXPECT_EQ(f.display->OnKey(24), 1);
    EXPECT_EQ(f.display->OnKey(53), 2) << "CycleStart while complete";
    EXPECT_TRUE(Host::Sent(displayrequest::kNotice, 601));
}

TEST(CycleDialog, PagesOfTheTable)
{
    Fixture f(2, 1);
    CycSettings& s = f.settings();
    // One more than the 22 rows of a page, so page 2 holds row 23 alone.
    s.cycleCount = 23;
    s.selRow = 1;
    CDlgCycle* dialog = f.display->Dialog();
    ASSERT_EQ(dialog->RowsPerPage(), 22);
    EXPECT_EQ(dialog->PageCount(), 2);
    EXPECT_EQ(dialog->CurrentPage(), 1);
    // The page follows from the selected row: stepping forward selects the first row of the next
    // page, 1 + 22 = 23.
    dialog->StepPage(true);
    EXPECT_EQ(s.selRow, 23);
    EXPECT_EQ(dialog->CurrentPage(), 2);
    dialog->StepPage(true);
    EXPECT_EQ(s.selRow, 1) << "next page on the last page returns to row 1";
    // The page number is passed by address. The selection is on row 1 at this point, so finding
    // row 23 proves the event moved it.
    std::int32_t page = 2;
    EXPECT_EQ(f.display->OnEvent(0, cycle::kShowPage, &page, nullptr), 0);
    EXPECT_EQ(s.selRow, 23);
    page = 3;
    EXPECT_EQ(f.display->OnEvent(0, cycle::kShowPage, &page, nullptr), 1);
    s.cycleCount = 10;
    EXPECT_EQ(dialog->PageCount(), 1);
}

// The dialog's texts are as large as their cells give them: "No." in the table's first header cell and the
// state text in the header line, against the same texts in Arial of a 22-pixel cell.
TEST(CycleDialog, TextsAreSizedByTheirCells)
{
    Fixture f(2, 1);
    const QImage shot = f.display->Dialog()->grab().toImage();
    // Also guards against display scaling, which would shift the pixel positions used below.
    ASSERT_EQ(shot.width(), 1000);
    const int a = (shot.width() - 900) / 2, b = 10; // the table's left edge and the header's top
    const std::string state = CycleStateText(f.display->Control().State());
    // The ink is found by brightness, so the state text has to be white for the measurement to
    // work.
    ASSERT_EQ(CycleStateColour(f.display->Control().State()), 0xFFFFFFu) << "white text on black";
    struct Case {
        QString text;
        QRect area; // inside the grid lines
    };
    // The first cell is 60 by 25 pixels and lies below the 25-pixel header line, so insets of 2
    // give a + 2, b + 27 and 56 by 21. The state's area ends at a + 895, short of the table's edge
    // at a + 900.
    const Case cases[] = {{QStringLiteral("No."), QRect(a + 2, b + 27, 56, 21)},
                          {QString::fromStdString(state), QRect(a + 705, b + 1, 190, 23)}};
    for (const Case& c : cases) {
        const QRect ink = support::InkBox(shot, c.area, support::Bright);
        const QSizeF want = support::ExpectedInk(c.text, QStringLiteral("Arial"), 22);
        EXPECT_NEAR(ink.height(), want.height(), 1.0) << c.text.toStdString();
        EXPECT_NEAR(ink.width(), want.width(), 1.5) << c.text.toStdString();
    }
}

TEST(CycleManager, TrendWindowCountAndValues)
{
    Fixture f(2, 1);
    f.settings().cycleCount = 10;
    // The window asks for cycles 5 to 20, but only 10 are set, so it is cut to 5 to 10, which
    // makes six values.
    cycle::CycTrendWindow w{5, 20, cycle::kU, 0};
    EXPECT_EQ(f.display->OnEvent(0, cycle::kSetTrendWindow, &w, nullptr), 0);
    std::int32_t count = 0;
    f.display->OnEvent(0, cycle::kTrendCount, &count, nullptr);
    EXPECT_EQ(count, 6);
    // Filled with ones so that an entry left unwritten can be told from a written 0.
    double values[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(f.display->OnEvent(0, cycle::kTrendValues, values, nullptr), 0);
    EXPECT_EQ(values[0], 0.0) << "before the measurement is complete a single 0";
    EXPECT_EQ(values[1], 1.0);
    // Two elements and one group give channels 0 to 2. The refused window must leave the earlier
    // one in force: had it been taken, the later read would start at 100 and run past the six
    // values.
    cycle::CycTrendWindow outside{1, 10, cycle::kU, 3};
    EXPECT_EQ(f.display->OnEvent(0, cycle::kSetTrendWindow, &outside, nullptr), 1) << "channel 3 of 3";
    f.start();
    f.deliver(Header(2), Update(2, 1, 10, {10, 10}, 100.0));
    ASSERT_EQ(f.display->Control().State(), cycle::kComplete);
    EXPECT_EQ(f.display->OnEvent(0, cycle::kTrendValues, values, nullptr), 0);
    // U is 100 plus the index, and cycle 5 has index 4; the last value is cycle 10 with index 9.
    EXPECT_DOUBLE_EQ(values[0], 104.0) << "cycle 5";
    EXPECT_DOUBLE_EQ(values[5], 109.0);
}

} // namespace
