// The histogram display: its settings and their corrections, the values, ranges and lists it draws from an
// update, its menu and its frames, each display with its own counts.
#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "terminal/Binstack/HistoConfigDlg.h"
#include "terminal/Binstack/HistogramData.h"
#include "terminal/Binstack/HistogramDlg.h"
#include "terminal/HostWindow.h"
#include "terminal/glgraph/WaveGraphGL.h"
#include "terminal/widgets/QwButton.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// The initialiser registers the environment before main runs, so it is set up ahead of the first
// test. GoogleTest owns the object and deletes it.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("BinstackTests"));

// Undoes the two allocations of GetString, the text with delete[] and the struct with delete. Each
// ConfigString carries this function as its release pointer.
void ReleaseText(ConfigString* s)
{
    delete[] s->text;
    delete s;
}

// A settings store in memory, one section.
class MemoryStore final : public DisplayConfiger {
public:
    // Values are held as text whichever setter wrote them, so a test can preset a key or compare a
    // result as a plain string, such as "50" for the end order.
    std::map<std::string, std::string> values;
    // Must not be 0, which the settings take as having no section. Both section names give the
    // same number, so they share their keys.
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char* name, bool def) override
    {
        // Fits SetBool, which writes "1" or "0"; a stored text with another number reads as false.
        return values.count(name) ? std::atoi(values[name].c_str()) == 1 : def;
    }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        return values.count(name) ? std::atoi(values[name].c_str()) : def;
    }
    double GetDouble(int, const char*, double def) override { return def; }
    ConfigString* GetString(int, const char* name, const char* def) override
    {
        const std::string v = values.count(name) ? values[name] : def;
        auto* s = new ConfigString{new char[v.size() + 1], static_cast<int>(v.size()), &ReleaseText};
        // The extra byte is the terminating zero, which size() does not count.
        std::memcpy(s->text, v.c_str(), v.size() + 1);
        return s;
    }
    // The text is assigned first, then the comma operator makes true the result.
    bool SetBool(int, const char* name, bool v) override { return values[name] = v ? "1" : "0", true; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char*, double) override { return false; }
    bool SetString(int, const char* name, const char* v) override { return values[name] = v, true; }
    bool Save() override { return true; }
};

// Builds the record of an instrument with the given number of elements, all marked as present,
// whose display gets a pane 800 pixels wide in the numbered host window.
QwInfo Record(std::uint32_t elements, std::uint32_t window, std::uint32_t height = 600)
{
    QwInfo info = *QwInfo::Create(elements, 1);
    info.set(qwinfo::client_width, 800u);
    info.set(qwinfo::client_height, height);
    info.set(qwinfo::main_wnd_handle, window);
    info.set(qwinfo::hrm_min_order, std::int8_t(1));
    // The highest order 50 goes with the updates of 51 entries used below, where entry k is order
    // k, from 0 to 50.
    info.set(qwinfo::hrm_max_order, std::uint8_t(50));
    for (std::uint32_t e = 0; e < elements; ++e)
        info.set(qwinfo::card_exist, e, std::int8_t(1));
    return info;
}

// An update of `orders` per-order entries whose voltage of order k on element e is 100 / (k + 1) + e.
QW_DATA_EX Update(std::uint32_t elements, std::uint32_t orders)
{
    // The shape has room for 129 orders, however few are filled. The order count set for each
    // element below tells how many entries are valid.
    QW_DATA_EX ex =
        *QW_DATA_EX::Create(*QwDataExShapeForMode(2, elements, 1, {.orders = 129, .spectrum = 4}));
    for (std::uint32_t e = 0; e < elements; ++e) {
        ex.set(qwdataex::order_count, e, orders);
        // The values fall as the order rises and differ between elements, so one number shows
        // which order and element were read: order 5 on element 3 is 100 / 6 + 3, about 19.67.
        for (std::uint32_t k = 0; k < orders; ++k)
            ex.set(qwdataex::harmonic_array(QwHarmonicArray::u), e, k, 100.0f / float(k + 1) + float(e));
    }
    return ex;
}

TEST(HistogramSettings, LoadCorrectsTheStoredRangeCursorsAndFormat)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::int32_t start, end, c1, c2, format;
    };
    // Each case loads into fresh settings, which hold the end 128, with a record of orders 1 to
    // 50. That is why the start 200 becomes 127, while a missing start or end becomes 1 or 50.
    const Case cases[] = {
        {"nothing stored: the record's orders", {}, 1, 50, 0, 0, 1},
        {"a negative start", {{"startorder", "-5"}}, 0, 50, 0, 0, 1},
        {"a start beyond the previous end", {{"startorder", "200"}, {"endorder", "300"}}, 127, 128, 0, 0, 1},
        {"an end above 128", {{"endorder", "300"}}, 1, 128, 0, 0, 1},
        {"an end not above the start", {{"startorder", "9"}, {"endorder", "9"}}, 9, 10, 0, 0, 1},
        {"cursors out of range", {{"BarC1", "500"}, {"BarC2", "-1"}}, 1, 50, 0, 0, 1},
        {"cursors in range", {{"BarC1", "3"}, {"BarC2", "128"}}, 1, 50, 3, 128, 1},
        {"format 2", {{"format", "2"}}, 1, 50, 0, 0, 2},
        {"format 7 is ignored", {{"format", "7"}}, 1, 50, 0, 0, 1},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        store.values = c.stored;
        HistogramSettings s;
        ASSERT_TRUE(s.Load(&store, 8, 1, 50, {4, 1}));
        EXPECT_EQ(s.StartOrder(), c.start) << c.name;
        EXPECT_EQ(s.EndOrder(), c.end) << c.name;
        EXPECT_EQ(s.BarCursor1(), c.c1) << c.name;
        EXPECT_EQ(s.BarCursor2(), c.c2) << c.name;
        EXPECT_EQ(s.Format(), c.format) << c.name;
        // Load writes the corrected start back even where none was stored, because the record's
        // range is known.
        EXPECT_EQ(store.values["startorder"], std::to_string(c.start)) << c.name;
    }
    // A record whose device has not read the instrument (no harmonic range): the range stays as it was
    // and nothing is written, so that the load after the instrument was read takes its range; a stored
    // range is taken either way.
    {
        MemoryStore store;
        HistogramSettings s;
        ASSERT_TRUE(s.Load(&store, 8, 0, 0, {6, 3}));
        EXPECT_EQ(s.StartOrder(), 0);
        EXPECT_EQ(s.EndOrder(), 128);
        EXPECT_FALSE(store.values.count("startorder") || store.values.count("endorder"));
        // The same object and the same store: had the first load written 0 and 128, they would now
        // count as stored and win over the record's 1 and 50.
        ASSERT_TRUE(s.Load(&store, 8, 1, 50, {6, 3}));
        EXPECT_EQ(s.StartOrder(), 1);
        EXPECT_EQ(s.EndOrder(), 50);
        EXPECT_EQ(store.values["endorder"], "50");
        store.values = {{"startorder", "5"}, {"endorder", "20"}};
        HistogramSettings stored;
        // Nothing needs correcting here: 5 lies below the held end 128, and 20 lies above 5.
        ASSERT_TRUE(stored.Load(&store, 8, 0, 0, {6, 3}));
        EXPECT_EQ(stored.StartOrder(), 5);
        EXPECT_EQ(stored.EndOrder(), 20);
    }
    // A stored format 1 over settings that held 3 gives Single.
    MemoryStore store;
    HistogramSettings s;
    s.Load(&store, 8, 0, 50, {4, 1});
    s.SetFormat(3);
    // SetFormat has just stored 3, so the key is changed directly in the store to make the next
    // load replace a valid value it already holds.
    store.values["format"] = "1";
    s.Load(&store, 8, 0, 50, {4, 1});
    EXPECT_EQ(s.Format(), 1);
}

TEST(HistogramSettings, SettersKeepTheRangeOrderedAndLabelsRoundTrip)
{
    MemoryStore store;
    HistogramSettings s;
    s.Load(&store, 8, 0, 50, {4, 1});
    // Each step builds on the one before: the end 20 cuts the start 30 to 19, that start raises
    // the end 5 to 20, and 400 is cut to 128.
    s.SetEndOrder(20);
    s.SetStartOrder(30);
    EXPECT_EQ(s.StartOrder(), 19) << "cut to the end order - 1";
    s.SetEndOrder(5);
    EXPECT_EQ(s.EndOrder(), 20) << "raised to start + 1";
    s.SetEndOrder(400);
    EXPECT_EQ(s.EndOrder(), 128);
    EXPECT_EQ(s.Trace(2).end, 128) << "every trace takes the range";
    EXPECT_FALSE(s.SetFormat(4));
    EXPECT_FALSE(s.SetCurrentTrace(3));
    // Both setters rewrite the key of trace 1. Labels count elements from 1 and the settings from
    // 0, so code 15 on element 2 is stored as "I3".
    ASSERT_TRUE(s.SetItemFunction(1, 15));
    ASSERT_TRUE(s.SetItemElement(1, 2));
    EXPECT_EQ(store.values["h2"], "I3");
    // A fresh object can get code 15 and element 2 only by parsing the stored text, which
    // completes the round trip.
    HistogramSettings again;
    again.Load(&store, 8, 0, 50, {4, 1});
    EXPECT_EQ(again.Trace(1).item.code, 15);
    EXPECT_EQ(again.Trace(1).item.element, 2);
    // Without a section (mode 2) reads fall back and writes go nowhere.
    MemoryStore other;
    HistogramSettings none;
    none.Load(&other, 2, 0, 50, {4, 1});
    EXPECT_FALSE(none.SetShowCursor(true));
    EXPECT_FALSE(other.values.count("ShowCursor"));
}

TEST(HistogramData, ValuesFollowTheRecordsEntriesNotTheSettings)
{
    QW_DATA_HDR header = QW_DATA_HDR::Create(4);
    const QW_DATA_EX ex = Update(4, 51);
    struct Case {
        const char* name;
        std::int32_t element, start, end;
        std::size_t count;
    };
    // The update's entries are numbered 0 to 50, so orders 5 to 60 give 50 - 5 + 1 = 46 values. A
    // start or an element outside the update gives an empty result, not an error.
    const Case cases[] = {
        {"orders 5 .. 60 of 51 entries", 0, 5, 60, 46},
        {"orders 1 .. 50", 1, 1, 50, 50},
        {"a start beyond the entries", 0, 60, 70, 0},
        {"an element beyond the record", 4, 1, 50, 0},
    };
    for (const Case& c : cases) {
        HistogramTrace t;
        // Code 14 reads the voltage, the array that Update fills.
        t.item = {14, c.element, -1, nullptr};
        t.start = c.start;
        t.end = c.end;
        const std::vector<double> v = histogram::ExtractOrderValues(header, t, ex);
        ASSERT_EQ(v.size(), c.count) << c.name;
        if (!v.empty()) {
            // The first value belongs to the start order, not to order 0: start 1 on element 1
            // gives 100 / 2 + 1 = 51.
            EXPECT_FLOAT_EQ(v.front(), 100.0f / float(c.start + 1) + float(c.element)) << c.name;
        }
    }
    // An element the header marks as not ready has no values.
    header.set(qwdatahdr::hardware_ready, 0, std::uint8_t(0));
    // The default trace asks for code 14 on element 0 and orders 0 to 128, all of which the update
    // can serve, so the empty result comes from the header's mark alone.
    HistogramTrace t;
    EXPECT_TRUE(histogram::ExtractOrderValues(header, t, ex).empty());
    // An item without per-order values.
    header.set(qwdatahdr::hardware_ready, 0, std::uint8_t(1));
    t.item.code = 2;
    EXPECT_TRUE(histogram::ExtractOrderValues(header, t, ex).empty());
}

TEST(HistogramData, RangesAndTopTen)
{
    // The upper limit is the next power of ten above the largest value and the lower its negative:
    // 8 gives 10 and 0.5 gives 1. A value of exactly 10 goes on to 100.
    EXPECT_EQ(histogram::DataRange({1.5, 8, 0.2}), std::make_pair(10.0, -10.0));
    EXPECT_EQ(histogram::DataRange({0.5, 0.2}), std::make_pair(1.0, -1.0));
    EXPECT_EQ(histogram::DataRange({10}), std::make_pair(100.0, -100.0));
    // Code 20 gets the range 0 to 360 without needing a record.
    EXPECT_EQ(histogram::VerticalRange(nullptr, {20, 0, -1, nullptr}, 0, {10, 190}),
              std::make_pair(360.0, 0.0));
    QwInfo record = Record(2, 0);
    // Full scale is crest factor times range: 3 * 300 = 900 for the voltage. Code 16 multiplies
    // that by the current's 3 * 5 = 15, which gives 13500. Index 2 lies beyond a record of two
    // elements and gives an empty range.
    record.set(qwinfo::crest_factor, std::int8_t(3));
    record.set(qwinfo::v_range, 1, 300.0f);
    record.set(qwinfo::c_range, 1, 5.0f);
    EXPECT_EQ(histogram::FullScaleRange(&record, {14, 1, -1, nullptr}, 2), std::make_pair(900.0, 0.0));
    EXPECT_EQ(histogram::FullScaleRange(&record, {16, 1, -1, nullptr}, 2), std::make_pair(900.0 * 15.0, 0.0));
    EXPECT_EQ(histogram::FullScaleRange(&record, {14, 2, -1, nullptr}, 2), std::make_pair(0.0, 0.0));

    // The second argument is the order of the first value, so 1, 3 and 2 belong to orders 4, 5 and
    // 6. Sorted by falling value they come out as 5, 6, 4, and fewer than ten values are all kept.
    const auto three = histogram::TopTen({1, 3, 2}, 4, 14);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].order, 5);
    EXPECT_EQ(three[1].order, 6);
    EXPECT_EQ(three[2].order, 4);
    // For code 21, -170 ranks above 100 because only the magnitude counts, yet the entry keeps its
    // sign.
    const auto phase = histogram::TopTen({100, -170}, 0, 21);
    EXPECT_EQ(phase[0].value, -170) << "the phase angles by magnitude";
    // Thirteen values, of which ten stay: the 9 at order 12, the three 5s at orders 0 to 2, and
    // six of the nine 1s.
    const auto ties = histogram::TopTen({5, 5, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9}, 0, 14);
    ASSERT_EQ(ties.size(), 10u);
    EXPECT_EQ(ties[0].order, 12);
    EXPECT_EQ(ties[1].order, 0) << "ties keep their order";
    EXPECT_EQ(ties[3].order, 2);
}

TEST(WaveGraph, ReducesSamplesIntoColumns)
{
    std::vector<double> samples(1000);
    // A sawtooth from 0 to 6, so that neighbouring samples differ and a column's lowest and
    // highest value can be told apart.
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] = static_cast<double>(k % 7);
    const auto columns = glgraph::ReduceColumns(samples.data(), samples.size(), 400);
    ASSERT_EQ(columns.size(), 400u);
    // Column c holds the samples k with k * 400 / 1000 == c: 2 or 3 of them.
    std::size_t filled = 0;
    for (int c = 0; c < 400; ++c) {
        // Starting limits no sample reaches; a column without samples would keep them and fail the
        // comparison.
        double low = 1e9, high = -1e9;
        // Works out each column again from the mapping alone. Samples 0 to 2 fall in column 0, 3
        // and 4 in column 1, and 5 to 7 in column 2, whose values 5, 6, 0 give low 0 and high 6.
        for (std::size_t k = 0; k < 1000; ++k)
            if (static_cast<int>(k * 400 / 1000) == c) {
                low = std::min(low, samples[k]);
                high = std::max(high, samples[k]);
            }
        EXPECT_EQ(columns[static_cast<std::size_t>(c)].low, low);
        EXPECT_EQ(columns[static_cast<std::size_t>(c)].high, high);
        filled += columns[static_cast<std::size_t>(c)].filled;
    }
    EXPECT_EQ(filled, 400u);
    // Each column becomes two points: 800 vertices.
    EXPECT_TRUE(glgraph::ReduceColumns(samples.data(), 0, 400).empty());
}

// The host's side of the display table. The functions are static because the table takes plain
// function pointers, so the recorded soft keys are shared by both displays and by all tests: they
// show whatever was set last.
struct Host {
    static inline std::map<int, std::string> keys;
    static std::int32_t Request(std::int32_t code, void* arg)
    {
        if (code == displayrequest::kText) {
            // Static, so that the pointers handed out through c_str() stay valid after the call
            // returns.
            static const std::map<std::string, std::string> texts = {{"On", "On"},
                                                                     {"Off", "Off"},
                                                                     {"MElement", "Element"},
                                                                     {"Single", "Single"},
                                                                     {"Dual", "Dual"}};
            auto* r = static_cast<DisplayTextRequest*>(arg);
            const auto found = texts.find(r->name);
            // An unknown name leaves the request's text untouched, and the call still returns 1.
            if (found != texts.end())
                r->text = found->second.c_str();
        }
        return 1;
    }
    static void SetSoftKey(std::int32_t index, const char* text, std::int32_t)
    {
        // A negative index clears all keys, so labels of an earlier page cannot pass for those of
        // the current one.
        if (index < 0)
            keys.clear();
        else
            keys[index] = text ? text : "";
    }
};

// Runs the event loop until the condition holds or five seconds have passed. Redraws and setting
// changes are posted to the window, so they are handled only while a loop runs. The caller is not
// told which of the two ended the wait and has to check the result itself.
void Spin(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    // The loop is the timer's receiver, so a wait that ends early takes the pending timeout with
    // it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The host table points at the window's neighbours in this struct, the two stores, so a fixture
// must outlive its displays. The tests declare it first, which destroys it last.
struct Fixture {
    QWidget window;
    MemoryStore current, defaults;
    DisplayHostTable host;
    Fixture()
    {
        window.resize(800, 600);
        host.Request = &Host::Request;
        host.SetSoftKey = &Host::SetSoftKey;
        host.currentSettings = &current;
        host.defaultSettings = &defaults;
    }
    // The number a record carries as its main window handle, which is how a display finds its
    // parent.
    std::uint32_t number() { return terminal::HostWindowNumber(&window); }
};

TEST(HistogramDisplay, DrawsTheRecordsBarsAndListFromItsOwnFrames)
{
    Fixture f;
    const QwInfo four = Record(4, f.number()), six = Record(6, f.number());
    CHistogramSubDisplayImpl a(8, &f.host, &four), b(8, &f.host, &six);
    ASSERT_EQ(a.Show(&four), 0);
    ASSERT_EQ(b.Show(&six), 0);
    std::uint32_t now = 1000;
    // A clock set by hand lets the test step across the 500 ms frame limit without waiting.
    a.Dialog()->SetClock([&now] { return now; });
    int redrawn = 0;
    a.Dialog()->SetRedrawObserver([&redrawn] { ++redrawn; });
    // Element 3 on the display of four, element 6 on the display of six.
    std::int32_t set[2] = {0, 3};
    std::uint32_t sz = 8;
    EXPECT_EQ(a.OnEvent(0, 259, set, &sz), 1);
    // Index 5 exists only in the record of six, so accepting it shows that each display checks
    // against its own counts.
    set[1] = 5;
    EXPECT_EQ(b.OnEvent(0, 259, set, &sz), 1);
    std::int32_t start = 5;
    sz = 4;
    EXPECT_EQ(a.OnEvent(0, 261, &start, &sz), 1);
    // Beyond the update's last order, 50, but still a valid setting; the limit to the entries
    // shows up in the drawing below.
    std::int32_t end = 60;
    EXPECT_EQ(a.OnEvent(0, 262, &end, &sz), 1);
    sz = 8;
    EXPECT_EQ(a.OnEvent(0, 261, &start, &sz), 0) << "a block of the wrong size";

    const QW_DATA_HDR h4 = QW_DATA_HDR::Create(4), h6 = QW_DATA_HDR::Create(6);
    const QW_DATA_EX u4 = Update(4, 51), u6 = Update(6, 51);
    EXPECT_EQ(a.OnData(&h4, nullptr, &u4), 0);
    EXPECT_EQ(b.OnData(&h6, nullptr, &u6), 0);
    // The clock stands at 1100, only 100 ms after the frame accepted at 1000.
    now += 100;
    EXPECT_EQ(a.OnData(&h4, nullptr, &u4), 1) << "a second frame within 500 ms is dropped";
    Spin([&] { return redrawn > 0; });
    // Exactly one, since the dropped frame must not cause a redraw.
    ASSERT_EQ(redrawn, 1);
    glgraph::CWaveSingleGraphGL* trace = a.Dialog()->Graph(0)->Trace();
    ASSERT_EQ(trace->SampleCount(), 46u) << "orders 5 .. 50 of 51 entries";
    EXPECT_FLOAT_EQ(static_cast<float>(trace->Samples()[0]), 100.0f / 6.0f + 3.0f);
    // The axis ends at the last entry drawn, 50, although the end order is set to 60.
    EXPECT_EQ(a.Dialog()->Graph(0)->GetXMax(), 50);
    EXPECT_EQ(a.Dialog()->Graph(0)->GetXMin(), 5);
    EXPECT_EQ(trace->Upper(), 100) << "largest value 19.7: the range from the data";
    Spin([&] { return b.Dialog()->Graph(0)->Trace()->SampleCount() > 0; });
    // This display still starts at the record's lowest order 1, so its first bar is 100 / 2 + 5 =
    // 55; the start order 5 went to the other display only.
    EXPECT_FLOAT_EQ(static_cast<float>(b.Dialog()->Graph(0)->Trace()->Samples()[0]), 100.0f / 2.0f + 5.0f);

    // Soft key 3 of the item page turns trace 1's list on: the ten largest orders, from order 5 down.
    EXPECT_EQ(a.OnKey(23), 1);
    EXPECT_EQ(Host::keys[0], "Function1\n(U)");
    EXPECT_EQ(Host::keys[1], "Element1\n(Element 4)");
    EXPECT_EQ(Host::keys.count(3), 0u) << "format 1 shows trace 1's rows only";
    // Keys from 49 up are the soft keys from index 0, so 51 acts on index 2, the list switch.
    EXPECT_EQ(a.OnKey(51), 1);
    EXPECT_EQ(Host::keys[2], "ShowList1\n(On)");
    // Now 1700, which is 700 ms after the last accepted frame, so the next one is taken.
    now += 600;
    redrawn = 0;
    EXPECT_EQ(a.OnData(&h4, nullptr, &u4), 0);
    Spin([&] { return redrawn > 0; });
    CHarmNumChart* chart = a.Dialog()->Chart(0);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Values().size(), 10u);
    // The values fall as the order rises, so the ten largest from order 5 on are orders 5 to 14,
    // already in sequence.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(chart->Values()[static_cast<std::size_t>(k)].order, 5 + k);
    EXPECT_EQ(chart->Title(), "U4");
    EXPECT_EQ(a.OnKey(241), 2) << "leave without a dialog";

    // The bar cursors on orders 6 and 50: their read-outs give each order's value.
    bool on = true;
    // The switch is a one-byte block. The size variable is set again before each event whose block
    // has another length.
    sz = 1;
    EXPECT_EQ(a.OnEvent(0, 263, &on, &sz), 1);
    std::int32_t order = 6;
    sz = 4;
    EXPECT_EQ(a.OnEvent(0, 264, &order, &sz), 1);
    order = 50;
    EXPECT_EQ(a.OnEvent(0, 265, &order, &sz), 1);
    // Event 256 asks for a setting to be applied: 7 is the cursor switch, 0 the trace. The block
    // names the setting and not its value, so it serves again below for switching the cursors off.
    std::int32_t apply[2] = {7, 0};
    sz = 8;
    EXPECT_EQ(a.OnEvent(0, 256, apply, &sz), 1);
    Spin([&] { return a.Dialog()->CursorWnd(0) != nullptr; });
    CLogCursorWnd* readout = a.Dialog()->CursorWnd(0);
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->GetSourceA(), trace);
    EXPECT_EQ(readout->GetSourceB(), trace);
    double value = 0;
    ASSERT_TRUE(trace->GetCursorValueA(&value));
    // Order 6 is the second bar drawn, 100 / 7 + 3, so the cursor's position is an order and not
    // an index into the samples.
    EXPECT_FLOAT_EQ(static_cast<float>(value), 100.0f / 7.0f + 3.0f);
    EXPECT_TRUE(trace->GetCursorValueB(&value)) << "order 50 is the last entry";
    trace->SetCursorXB(51);
    EXPECT_FALSE(trace->GetCursorValueB(&value)) << "no bar beyond the entries";
    // Put back, because the read-out lines below are expected to name order 50.
    trace->SetCursorXB(50);
    // Trace 1's read-out: values, then the orders in whole numbers, no difference lines.
    const std::vector<std::string> lines = readout->ReadoutLines(0);
    // Three lines of values come first, so the two order lines are at index 3 and 4.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "X+:   6 order");
    EXPECT_EQ(lines[4], "Xx:   50 order");
    // In the right of the graph, 250 pixels in from its edge and left of the list over it (the band is 600
    // pixels high), 5 below its top.
    EXPECT_EQ(a.Dialog()->Graph(0)->geometry().width(), 800);
    // The left edge is at 800 - 250 - 210 = 340, where 210 is the list's width. The height is the
    // band's 600 less 5 pixels at the top and 5 at the bottom.
    EXPECT_EQ(readout->geometry(), QRect(800 - 250 - 210, 5, 235, 590));
    // Off: the read-outs go, and the trace forgets them.
    bool off = false;
    sz = 1;
    EXPECT_EQ(a.OnEvent(0, 263, &off, &sz), 1);
    sz = 8;
    EXPECT_EQ(a.OnEvent(0, 256, apply, &sz), 1);
    Spin([&] { return a.Dialog()->CursorWnd(0) == nullptr; });
    EXPECT_EQ(a.Dialog()->CursorWnd(0), nullptr);
    EXPECT_EQ(trace->CursorA(), nullptr);
}

TEST(HistogramDisplay, DialogsOpenBesideTheirKeysAndApplyToTheirOwnDisplay)
{
    Fixture f;
    const QwInfo four = Record(4, f.number());
    CHistogramSubDisplayImpl a(8, &f.host, &four), b(8, &f.host, &four);
    a.Show(&four);
    b.Show(&four);
    // Key 24 opens the page with the format on the first soft key and the start order on the
    // second, which key 50 then presses.
    EXPECT_EQ(a.OnKey(24), 1);
    EXPECT_EQ(a.OnKey(50), 1) << "start order";
    CHistoConfigDlg* first = a.Dialog()->OpenDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKind(), CHistoConfigDlg::kStartOrder);
    EXPECT_EQ(a.OnKey(50), 1);
    EXPECT_EQ(a.Dialog()->OpenDialog(), first) << "the same key leaves it open";
    EXPECT_EQ(b.Dialog()->OpenDialog(), nullptr) << "the other display has none";
    EXPECT_EQ(b.OnKey(0), 2) << "and its back key has no page to go back from";

    // The format dialog: Dual posts setting 4 to its own display, which lays out two graphs.
    EXPECT_EQ(a.OnKey(49), 1);
    CHistoConfigDlg* format = a.Dialog()->OpenDialog();
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->GetKind(), CHistoConfigDlg::kFormat);
    // The second button is Dual, format 2. The cast relies on the kind checked just above.
    static_cast<CHistoChoiceDlg*>(format)->Button(1)->click();
    // The click only posts the change, so the second graph exists after the loop has handled it.
    Spin([&] { return a.Dialog()->Graph(1) != nullptr; });
    EXPECT_EQ(a.Dialog()->Settings().Format(), 2);
    ASSERT_NE(a.Dialog()->Graph(1), nullptr);
    // Two bands share the pane's 600 pixels.
    EXPECT_EQ(a.Dialog()->Graph(0)->height(), 300);
    // Both displays were given the same store, yet the change stays with the one whose dialog made
    // it.
    EXPECT_EQ(b.Dialog()->Graph(1), nullptr);
    EXPECT_EQ(Host::keys[0], "Format \n(Dual)");
    // Returns 3 when there was a dialog to close; without one the same key returned 2 in the test
    // above.
    EXPECT_EQ(a.OnKey(241), 3) << "leave closes the dialog";
    // The display holds the dialog through a QPointer, which turns null once the dialog has been
    // destroyed, so the loop has to run first.
    Spin([&] { return a.Dialog()->OpenDialog() == nullptr; });
    EXPECT_EQ(a.Dialog()->OpenDialog(), nullptr);
    // Kind 10 has no dialog.
    EXPECT_EQ(a.Dialog()->OpenConfigDialog(10, 0), 2);
}

} // namespace
