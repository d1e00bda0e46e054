// The vector display: phasor drawing, its settings and menus, the value locator and the display's frames,
// each copied with that display's own counts.
#include "terminal/Arrowfield/ConfigDlg.h"
#include "terminal/Arrowfield/PhasorGraph.h"
#include "terminal/Arrowfield/ValueLocator.h"
#include "terminal/Arrowfield/VectorDisplay.h"
#include "terminal/HostWindow.h"
#include "app/shell/services/DisplayConfiger.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwEdit.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <string>

namespace {

// The initialiser registers the environment before main runs, and GoogleTest takes ownership of
// the object, so the pointer must not be deleted here. The environment's set-up then runs before
// the first test that creates a widget.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ArrowfieldTests"));

// Counts the trace layer's pixels that are not transparent.
int Drawn(const QImage& layer)
{
    int n = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            n += qAlpha(layer.pixel(x, y)) != 0;
    return n;
}

TEST(PhasorGraph, LengthFollowsFullScaleAndAZeroFullScaleDrawsNothing)
{
    CVectorGraph graph;
    graph.resize(200, 200);
    CVectorSingleGraph* trace = graph.AddPhasorTrace();
    // A phasor is an angle in radians followed by a length. Angle 0 points straight up, which is
    // why the pixels checked below lie above the centre.
    const Phasor up{0.0, 10.0};
    EXPECT_FALSE(trace->DrawPhasors(&up, 1)) << "full scale 0: no length to scale to";
    EXPECT_EQ(Drawn(*graph.TraceLayer()), 0);

    // Only the full scale changes between the two draws of the same phasor, so the refusal above
    // can only come from the zero full scale.
    trace->SetFullScale(10.0);
    ASSERT_TRUE(trace->DrawPhasors(&up, 1));
    // At full scale the tip lies on the outer circle, 0.4 x 200 = 80 pixels above the centre (100, 100).
    const QImage& layer = *graph.TraceLayer();
    // Length 10 at full scale 10 puts the tip at y = 100 - 80 = 20. Row 25 is 5 pixels inside the
    // arrow and row 15 is 5 pixels beyond it, so a small change of pen width or antialiasing does
    // not upset the check.
    EXPECT_NE(qAlpha(layer.pixel(100, 25)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(100, 15)), 0);
    // QRect::right() is left + width - 1, the last column inside the rectangle. A label that ends
    // 2 pixels left of the centre at x = 100 therefore reports 97.
    EXPECT_EQ(trace->LabelRect().right(), 100 - 2 - 1) << "a tip straight up has its label on its left";
    // The read-out font's cell is the 22-pixel line the text columns step by.
    const QFontMetricsF metrics(graph.ReadOutFont());
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 22.0, 0.75);
}

TEST(PhasorGraph, LaterLabelsMoveAboveEarlierOnes)
{
    CVectorGraph graph;
    graph.resize(300, 300);
    CVectorSingleGraph* first = graph.AddPhasorTrace();
    CVectorSingleGraph* second = graph.AddPhasorTrace();
    first->SetFullScale(1);
    second->SetFullScale(1);
    // Both traces draw this same phasor at the same full scale, so their labels would coincide if
    // the second one did not give way.
    const Phasor right{M_PI / 2, 1.0};
    ASSERT_TRUE(first->DrawPhasors(&right, 1));
    ASSERT_TRUE(second->DrawPhasors(&right, 1));
    // QRect::bottom() is the last row inside the rectangle, so this asks for exactly one free row
    // between the labels. If the first label's top is 140, the second's bottom must be 138,
    // leaving row 139 empty.
    EXPECT_EQ(second->LabelRect().bottom() + 1, first->LabelRect().top() - 1);
    EXPECT_NE(first->Color(), second->Color()) << "each trace takes a free palette colour";
}

TEST(PhasorGraph, TriangleWithAZeroThirdSide)
{
    CVectorGraph graph;
    graph.resize(200, 200);
    CVectorTriangleGraph* triangle = graph.AddTriangleTrace();
    const Phasor phasors[3] = {{0, 30}, {2 * M_PI / 3, 30}, {0, 0}};
    // Two points for each of the three sides, start then end, so indexes 4 and 5 are the third
    // side.
    std::array<QPointF, 6> points;
    ASSERT_TRUE(triangle->BuildTriangle(phasors, 3, &points));
    // k = 1: the third side is the single point q0, and the triangle is centred on 2 q0 / 3.
    EXPECT_EQ(points[4], points[5]);
    EXPECT_NEAR(points[1].x(), 100.0, 1e-9);
    // 2 q0 / 3 is the mean of the corners at the origin, q0 and q0. With q0 30 pixels up, that
    // mean is 20 pixels up, and moving it to the centre shifts the drawing down by 20: 100 - 30 +
    // 20 = 90.
    EXPECT_NEAR(points[1].y(), 100.0 - 30.0 + 20.0, 1e-9);
}

// A settings store in memory.
class MemoryStore final : public DisplayConfiger {
public:
    // Values are kept as text under the setting's name alone. The display number passed to the
    // methods is ignored, so displays given the same store share one set of settings.
    std::map<std::string, std::string> values;
    int saves = 0;
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char* name, bool def) override
    {
        // Only text that atoi reads as 1 counts as true; a stored "2" or "true" gives false, not
        // the default.
        return values.count(name) ? std::atoi(values[name].c_str()) == 1 : def;
    }
    // Character and string settings are not held: the getters return the default or null and the
    // setters report failure.
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        return values.count(name) ? std::atoi(values[name].c_str()) : def;
    }
    double GetDouble(int, const char* name, double def) override
    {
        return values.count(name) ? std::atof(values[name].c_str()) : def;
    }
    ConfigString* GetString(int, const char*, const char*) override { return nullptr; }
    // The comma operator stores first and then returns true, so a setter creates the entry if it
    // is absent and overwrites it otherwise.
    bool SetBool(int, const char* name, bool v) override { return values[name] = v ? "1" : "0", true; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char* name, double v) override
    {
        // std::to_string writes six decimals, so 3.0 is stored as "3.000000". Tests must compare
        // with std::to_string(3.0) or convert back with atof, not expect "3".
        return values[name] = std::to_string(v), true;
    }
    bool SetString(int, const char*, const char*) override { return false; }
    bool Save() override { return ++saves, true; }
};

QwInfo Record(std::uint32_t elements, std::uint32_t groups, std::uint32_t window)
{
    QwInfo info = *QwInfo::Create(elements, groups);
    info.set(qwinfo::client_width, 600u);
    info.set(qwinfo::client_height, 400u);
    // Ties the record to the widget that hosts the display. The settings test passes 0 because it
    // shows no window.
    info.set(qwinfo::main_wnd_handle, window);
    info.set(qwinfo::crest_factor, std::int8_t(3));
    for (std::uint32_t e = 0; e < elements; ++e) {
        // Elements 0 to 2 form one three-phase group and the rest stand alone. Six elements get
        // the wirings 3, 3, 3, 0, 0, 0.
        info.set(qwinfo::wiring, e, e < 3 ? 3 : 0);
        info.set(qwinfo::v_range, e, 600.0f);
        info.set(qwinfo::c_range, e, 5.0f);
        info.set(qwinfo::sync, e, std::int8_t(0));
    }
    return info;
}

TEST(VectorSettings, LoadCorrectsAndSetsStore)
{
    const QwInfo record = Record(4, 2, 0);
    MemoryStore store;
    // Each value lies outside its range, so Load has to correct it: 250 to 100, 0.2 to 1, 5 to 2
    // and -3 to 0. The format and the numeric settings are left out to show their defaults.
    store.values = {{"umag0", "250"}, {"imag1", "0.2"}, {"object0", "5"}, {"object1", "-3"}};
    CVectorConfig config;
    config.SetRecord(&record);
    ASSERT_TRUE(config.Load(&store));
    EXPECT_EQ(config.GetFormat(), 1u);
    EXPECT_EQ(config.GetUMag(0), 100.0f);
    EXPECT_EQ(config.GetIMag(1), 1.0f);
    EXPECT_EQ(config.GetObject(0), 2);
    EXPECT_EQ(config.GetObject(1), 0);
    EXPECT_FALSE(config.GetNumeric(0));
    EXPECT_FALSE(config.SetFormat(3));
    EXPECT_TRUE(config.SetFormat(0));
    EXPECT_EQ(config.GetFormat(), 0u) << "0 is stored as the display asked";
    EXPECT_EQ(config.GetLayoutFormat(), 1u) << "and drawn as format 1, what the next load makes of it";
    // The setter writes through to the store at once, without a call of Save. The raw 0 is kept
    // there, which is why the Load that follows has something to correct.
    EXPECT_EQ(store.values["format"], "0");
    config.Load(&store);
    EXPECT_EQ(config.GetFormat(), 1u);
    // The first argument is the entry to change. Entries 0 and 1 exist, matching the digits that
    // end the setting names, so 2 is refused.
    EXPECT_FALSE(config.SetObject(2, 1));

    // 3P4W on elements 1 .. 3, 1P2W on 4: object 0 is elements 0 .. 2, object 1 no group.
    std::vector<TerminalItem> u, i;
    // Starts at a value no result below has, so the count of 3 must have been written by the call.
    std::uint32_t count = 9;
    config.SetObject(0, 0);
    // FindGroupItems takes no index and works on the current entry, so the entry has to be
    // selected before the call.
    config.SetCurrent(0);
    ASSERT_TRUE(config.FindGroupItems(&u, &i, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(u[2].element, 2);
    EXPECT_EQ(i[0].code, 102);
    config.SetObject(0, 1);
    u.clear();
    // An object without a three-phase group is not an error: the call still succeeds and reports
    // it through a count of 0, which callers must check before using the items.
    ASSERT_TRUE(config.FindGroupItems(&u, &i, &count));
    EXPECT_EQ(count, 0u);
}

QW_DATA_EX Update(std::uint32_t elements, std::uint32_t groups)
{
    QW_DATA_EX ex =
        *QW_DATA_EX::Create(*QwDataExShapeForMode(2, elements, groups, {.orders = 8, .spectrum = 4}));
    for (std::uint32_t e = 0; e < elements; ++e) {
        ex.set(qwdataex::harmonic_array(QwHarmonicArray::u), e, 1, 230.0f);
        // The phase falls by 120 from one element to the next: 0, -120, -240, then -360 for
        // element 3. Only array index 1 is filled in.
        ex.set(qwdataex::harmonic_array(QwHarmonicArray::u_phase), e, 1, -120.0f * float(e));
    }
    return ex;
}

TEST(ValueLocator, EdgeCases)
{
    const FrameCounts counts{4, 1};
    const QW_DATA_HDR header = QW_DATA_HDR::Create(4);
    QW_DATA_EX ex = Update(4, 1);
    // Only channel 3 loses its orders; channel 0 keeps its own, so the lookups on it still find
    // values.
    ex.set(qwdataex::order_count, 3, 0u);
    ChannelValue v;
    ASSERT_TRUE(FindChannelValues(&header, {14, 0, 1, nullptr}, &ex, nullptr, counts, &v));
    EXPECT_EQ(v.type, ChannelValue::Type::Float);
    EXPECT_EQ(v.at(0), 230.0);
    EXPECT_FALSE(FindChannelValues(&header, {21, 0, 1, nullptr}, &ex, nullptr, counts, &v))
        << "φU of order 1";
    EXPECT_TRUE(FindChannelValues(&header, {21, 0, 1 + 2, nullptr}, &ex, nullptr, counts, &v));
    // The type depends on the item: code 14 gave floats and code 21 gives doubles. Readers go
    // through at(), which serves both.
    EXPECT_EQ(v.type, ChannelValue::Type::Double);
    // Success and data are separate answers. The item is valid, so the call returns true, but the
    // channel has no orders and the value is empty; a reader must check for that before calling
    // at(0).
    EXPECT_TRUE(FindChannelValues(&header, {101, 3, -1, nullptr}, &ex, nullptr, counts, &v));
    EXPECT_TRUE(v.empty()) << "PhaseU of a channel with n = 0";
    // Group indexes follow the channels. With 4 channels and 1 group, 0 to 3 are channels and 4 is
    // the group, for which this item has no entries.
    EXPECT_TRUE(FindChannelValues(&header, {14, 4, 2, nullptr}, &ex, nullptr, counts, &v));
    EXPECT_TRUE(v.empty()) << "U of a group index";
    EXPECT_FALSE(FindChannelValues(&header, {120, 0, -1, nullptr}, &ex, nullptr, counts, &v));
    QW_DATA_HDR invalid = QW_DATA_HDR::Create(4);
    // The flag is cleared for element 0 alone, and the lookup is for that same element. The header
    // used above accepted the same code for element 3.
    invalid.set(qwdatahdr::hardware_ready, 0, std::uint8_t(0));
    EXPECT_FALSE(FindChannelValues(&invalid, {101, 0, -1, nullptr}, &ex, nullptr, counts, &v));
    EXPECT_FALSE(FindChannelValues(&header, {2, 5, -1, nullptr}, &ex, nullptr, counts, &v))
        << "beyond the groups";
    // The limit comes from the counts passed in, not from the update, which was made with one
    // group. Counts of {4, 2} make 4 and 5 the group indexes.
    EXPECT_TRUE(FindChannelValues(&header, {2, 4, -1, nullptr}, &ex, nullptr, {4, 2}, &v));
}

struct Host {
    static std::int32_t Request(std::int32_t code, void* arg)
    {
        if (code == displayrequest::kText) {
            static const std::map<std::string, std::string> texts = {{"Vector", "Vector"}, {"Item", "Item"}};
            auto* r = static_cast<DisplayTextRequest*>(arg);
            // An unknown name leaves the request's text as it was, yet the call still returns 1.
            // The pointer handed out stays valid because the map is static.
            const auto found = texts.find(r->name);
            if (found != texts.end())
                r->text = found->second.c_str();
        }
        return 1;
    }
    // The callbacks are plain functions without an object, so one map serves all displays and
    // tests. It shows the column as last set by whichever display drew it.
    static inline std::map<int, std::string> keys;
    static void SetSoftKey(std::int32_t index, const char* text, std::int32_t)
    {
        if (index < 0)
            keys.clear();
        else
            keys[index] = text ? text : "";
    }
};

// Two displays on analysers of different sizes: each copies frames with its own counts.
TEST(VectorDisplay, EachDisplayKeepsItsOwnCounts)
{
    QWidget window;
    window.resize(600, 400);
    const std::uint32_t number = terminal::HostWindowNumber(&window);
    MemoryStore current, defaults;
    DisplayHostTable host;
    host.Request = &Host::Request;
    host.SetSoftKey = &Host::SetSoftKey;
    host.currentSettings = &current;
    host.defaultSettings = &defaults;
    const QwInfo four = Record(4, 1, number), six = Record(6, 2, number);
    CVectorSubDisplayImpl a(2, &host, &four), b(2, &host, &six);
    ASSERT_EQ(a.Show(&four), 1);
    ASSERT_EQ(b.Show(&six), 1);
    const QW_DATA_HDR header4 = QW_DATA_HDR::Create(4), header6 = QW_DATA_HDR::Create(6);
    const QW_DATA_EX update4 = Update(4, 1), update6 = Update(6, 2);
    // Each display is given an update of the other's size, one larger and one smaller than its own
    // record. Its counts must still come from its own record.
    EXPECT_EQ(a.OnData(&header6, nullptr, &update6), 0);
    EXPECT_EQ(b.OnData(&header4, nullptr, &update4), 0);
    EXPECT_EQ(a.Dialog()->Counts().channels, 4u);
    EXPECT_EQ(b.Dialog()->Counts().channels, 6u);
    EXPECT_EQ(a.OnData(&header6, nullptr, &update6), 0) << "a second frame within the second is dropped";

    // Format 1: the item menu hides its second "Vector" key.
    EXPECT_EQ(a.OnKey(23), 1);
    EXPECT_EQ(Host::keys[0], "Vector1");
    EXPECT_EQ(Host::keys[1], "");
    std::uint32_t format = 2, size = 4;
    // The last argument is the payload's size in bytes: 4 for the single format word here, 8 for
    // the two words of event 256 below. A size that does not fit the event is refused.
    EXPECT_EQ(a.OnEvent(0, 261, &format, &size), 1);
    EXPECT_EQ(a.OnKey(23), 1);
    EXPECT_EQ(Host::keys[1], "Vector2");
    format = 0;
    EXPECT_EQ(a.OnEvent(0, 261, &format, &size), 1);
    // Lays the graphs out directly, so their geometry can be read without running the event loop.
    a.Dialog()->Filter().Layout(a.Dialog()->rect());
    EXPECT_EQ(a.Dialog()->Graph(0)->height(), 400) << "format 0 draws as one graph";
    EXPECT_TRUE(a.Dialog()->Graph(1)->isHidden());
    EXPECT_EQ(a.OnKey(23), 1);
    EXPECT_EQ(Host::keys[1], "") << "and offers no key for the hidden second graph";
    EXPECT_EQ(a.OnKey(240), 3);
    EXPECT_EQ(a.SetRecord(&four), 0);
    std::uint32_t apply[2] = {6, 0};
    size = 8;
    EXPECT_EQ(a.OnEvent(0, 256, apply, &size), 1);
    size = 4;
    EXPECT_EQ(a.OnEvent(0, 256, apply, &size), 0) << "a wrong size";
}

// A display takes the device's shared frame itself only when that is what its copies would be, byte for
// byte; otherwise it copies, bounded as ever.
TEST(VectorDisplay, TakesTheSharedFrameOnlyWhereItEqualsTheCopies)
{
    struct Case {
        const char* name;
        FrameCounts display;
        std::uint32_t groupCount; // the update's group-record count
        std::uint32_t reserved;
        bool fft;
        bool shared;
    };
    // The base is an update of 6 elements and 2 groups. The row with fewer groups also lowers the
    // group count to 1, so that the count stays within the display's groups and is not a second
    // reason to copy.
    const Case cases[] = {
        {"the display's counts", {6, 2}, 2, 0, false, true},
        {"a display of more elements", {7, 3}, 2, 0, false, true},
        {"a display of fewer elements", {4, 2}, 2, 0, false, false},
        {"a display of fewer groups", {6, 1}, 1, 0, false, false},
        {"a group count beyond the groups", {6, 2}, 9, 0, false, false},
        {"the reserved word set", {6, 2}, 2, 7, false, false},
        {"an FFT section", {6, 2}, 2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QW_DATA_EX ex =
            c.fft ? *QW_DATA_EX::Create(*QwDataExShapeForMode(128, 6, 2, {.orders = 8, .spectrum = 4}))
                  : Update(6, 2);
        // Set after the record is created, so a count of 9 changes only this field and not the
        // record's size.
        ex.set(qwdataex::group_count, c.groupCount);
        ex.set(qwdataex::ex_reserved, c.reserved);
        const auto frame = QwLiveFrame::Make(QW_DATA_HDR::Create(6), QW_DATA(), ex);
        QW_DATA_HDR header;
        QW_DATA_EX extended;
        ASSERT_TRUE(CopyHeaderFrame(&frame->Header(), &header, c.display));
        ASSERT_TRUE(CopyExtFrame(&frame->Extended(), &extended, c.display));
        TakenFrame taken;
        ASSERT_TRUE(taken.Take(frame, c.display));
        EXPECT_EQ(taken.Shared(), c.shared);
        // Compares addresses, not contents: a shared frame is the very same object, while a copied
        // one is equal at most.
        EXPECT_EQ(&taken.Extended() == &frame->Extended(), c.shared);
        // The lambda hides the namespace of the same name, but bytes::Bytes still resolves because
        // lookup before :: ignores variables.
        const auto bytes = [](bytes::Bytes b) { return std::vector<std::uint8_t>(b.begin(), b.end()); };
        EXPECT_EQ(bytes(taken.Header().bytes()), bytes(header.bytes()));
        EXPECT_EQ(bytes(taken.Extended().bytes()), bytes(extended.bytes()));
    }
    TakenFrame taken;
    // This first Take succeeds so that the refused one after it has a frame to let go of.
    ASSERT_TRUE(taken.Take(QwLiveFrame::Make(QW_DATA_HDR::Create(6), QW_DATA(), Update(6, 2)), {6, 2}));
    EXPECT_FALSE(taken.Take(QwLiveFrame::Make(QW_DATA_HDR::Create(6), QW_DATA(), Update(6, 2)), {65, 2}))
        << "absurd counts";
    EXPECT_FALSE(taken.Shared());
    EXPECT_EQ(taken.Extended().size(), QW_DATA_EX().size()) << "refused leaves nothing";

    // The display keeps a fitting frame through OnFrame, and copies what OnData gives.
    QWidget window;
    window.resize(600, 400);
    MemoryStore current, defaults;
    DisplayHostTable host;
    host.Request = &Host::Request;
    host.SetSoftKey = &Host::SetSoftKey;
    host.currentSettings = &current;
    host.defaultSettings = &defaults;
    const QwInfo six = Record(6, 2, terminal::HostWindowNumber(&window));
    CVectorSubDisplayImpl display(2, &host, &six);
    ASSERT_EQ(display.Show(&six), 1);
    const auto frame = QwLiveFrame::Make(QW_DATA_HDR::Create(6), QW_DATA(), Update(6, 2));
    EXPECT_EQ(display.OnFrame(frame), 0);
    EXPECT_TRUE(display.Dialog()->FrameShared());
    // One reference is the test's own and the other is the display's.
    EXPECT_EQ(frame->GetRefCnt(), 2);
    // Without this the next frame would arrive within a second of the last one and be dropped.
    display.Dialog()->SetFrameWanted();
    EXPECT_EQ(display.OnData(&frame->Header(), nullptr, &frame->Extended()), 0);
    EXPECT_FALSE(display.Dialog()->FrameShared());
    // OnData passes bare records without the counted frame, so the display has to copy them, and
    // it releases the reference it held.
    EXPECT_EQ(frame->GetRefCnt(), 1);
}

// Runs the event loop until done() holds, at most 5 s; whether it came true.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000)
            return false;
        // Each pass runs the loop for 5 ms, so timers and posted events are served between checks.
        // If done() already holds on entry, no events are processed at all.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A shown vector display with its soft-key column's rectangles and the change codes it handles.
struct DialogHost {
    // The rectangle callback carries no object, so it finds the window here. The host built last
    // wins, so only one DialogHost may be in use at a time.
    static inline QWidget* window = nullptr;
    static void SoftKeyRect(std::int32_t index, RECT* out)
    {
        // Keys start at x = 600, one every 60 pixels, each 80 wide and 56 high. Key 1 covers y =
        // 60 to 116 of the window, given in screen coordinates.
        const QPoint origin = window->mapToGlobal(QPoint(600, 60 * index));
        *out = RECT{origin.x(), origin.y(), origin.x() + 80, origin.y() + 56};
    }
    QWidget host;
    MemoryStore current, defaults;
    DisplayHostTable table;
    QwInfo record;
    // Declared after the host, stores, table and record, so it is destroyed before the objects it
    // was given pointers to.
    std::unique_ptr<CVectorSubDisplayImpl> display;
    std::vector<int> changes;
    explicit DialogHost(std::map<std::string, std::string> values,
                        std::map<std::string, std::string> defaultValues = {})
    {
        window = &host;
        host.resize(700, 480);
        current.values = std::move(values);
        defaults.values = std::move(defaultValues);
        table.Request = &Host::Request;
        table.SetSoftKey = &Host::SetSoftKey;
        table.GetSoftKeyRect = &SoftKeyRect;
        table.currentSettings = &current;
        table.defaultSettings = &defaults;
        record = Record(4, 1, terminal::HostWindowNumber(&host));
        display = std::make_unique<CVectorSubDisplayImpl>(2, &table, &record);
        host.show();
        display->Show(&record);
        // Set after Show, so the list holds only changes made once the display is up.
        display->Dialog()->SetChangeObserver([this](int change) { changes.push_back(change); });
    }
    CVectorItemDlg* OpenItem()
    {
        display->OnKey(23);
        display->OnKey(49);
        // Gives null when no dialog, or one of another kind, is open, so callers assert the result
        // before using it.
        return dynamic_cast<CVectorItemDlg*>(display->Dialog()->OpenDialog());
    }
    // Every change posted so far, once the dialog's magnification timer has fired.
    void Settle(CVectorItemDlg* dialog)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(WaitFor([&] { return !dialog->MagTimerActive(); }));
        QCoreApplication::sendPostedEvents();
    }
};

TEST(VectorDialogs, ItemDialogMagnificationsAgainstTheStore)
{
    struct Case {
        const char* sync;
        const char* umag;
        const char* imag;
        const char* voltageTyped;
        const char* currentTyped;
        float umagStored;
        float imagStored;
        int change;
    };
    // A null entry means that edit is left alone. With sync on, the other value moves by the same
    // difference: 2 to 4 is +2, so 5 becomes 7; 99 to 100 is +1, so both reach 100; 50 to 40 is
    // -10, so 3 becomes -7 and is stored as 1.
    const Case cases[] = {
        {"0", "2", "5", "4", "6", 4, 6, CVectorDlg::kUMag}, // both edits within 100 ms: both, one change
        {"0", "2", "5", nullptr, "6", 2, 6, CVectorDlg::kIMag},
        {"1", "2", "5", "4", nullptr, 4, 7, CVectorDlg::kBothMag}, // the other moves by the same step
        {"1", "99", "99", nullptr, "100", 100, 100, CVectorDlg::kBothMag},
        {"1", "50", "3", "40", nullptr, 40, 1, CVectorDlg::kBothMag}, // clamped to 1 .. 100 when stored
    };
    for (const Case& c : cases) {
        DialogHost h({{"magSync0", c.sync}, {"umag0", c.umag}, {"imag0", c.imag}});
        CVectorItemDlg* dialog = h.OpenItem();
        ASSERT_TRUE(dialog);
        // Lets anything started by opening the dialog finish, then clears the list, so only the
        // typed edits are counted.
        h.Settle(dialog);
        h.changes.clear();
        if (c.voltageTyped)
            dialog->VoltageEdit()->setText(QString::fromLatin1(c.voltageTyped));
        if (c.currentTyped)
            dialog->CurrentEdit()->setText(QString::fromLatin1(c.currentTyped));
        h.Settle(dialog);
        EXPECT_EQ(std::atof(h.current.values["umag0"].c_str()), c.umagStored) << c.voltageTyped;
        EXPECT_EQ(std::atof(h.current.values["imag0"].c_str()), c.imagStored);
        EXPECT_EQ(h.changes, std::vector<int>{c.change});
        EXPECT_EQ(dialog->VoltageEdit()->Value(), c.umagStored) << "the edits show what was stored";
        EXPECT_EQ(dialog->CurrentEdit()->Value(), c.imagStored);
    }
}

TEST(VectorDialogs, DefaultKeyRestoresTheDefaults)
{
    DialogHost h({{"umag0", "20"}, {"imag0", "30"}, {"object0", "0"}},
                 {{"umag0", "3"}, {"imag0", "4"}, {"object0", "1"}, {"magSync0", "1"}});
    CVectorItemDlg* dialog = h.OpenItem();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->VoltageEdit()->text(), QStringLiteral("020.0"));
    EXPECT_EQ(dialog->objectName(), QString()) << "the dialog is a child of the display";
    EXPECT_EQ(dialog->parentWidget(), h.display->Dialog());
    h.Settle(dialog);
    h.changes.clear();
    EXPECT_EQ(h.display->OnKey(113), 1);
    h.Settle(dialog);
    EXPECT_EQ(h.current.values["umag0"], std::to_string(3.0));
    // Although sync is restored to on, each magnification takes its own default. Had the step been
    // applied instead, 20 to 3 would have moved 30 to 13, not to 4.
    EXPECT_EQ(h.current.values["imag0"], std::to_string(4.0));
    EXPECT_EQ(h.current.values["object0"], "1");
    EXPECT_EQ(h.current.values["magSync0"], "1");
    EXPECT_EQ(dialog->SyncBox()->GetCheck(), 1);
    EXPECT_EQ(dialog->ObjectButton(1)->GetCheck(), 1);
    EXPECT_EQ(dialog->VoltageEdit()->text(), QStringLiteral("003.0"));
    // The order matters: the object first, then voltage, then current. Restoring the sync setting
    // adds no change code of its own.
    EXPECT_EQ(h.changes, (std::vector<int>{CVectorDlg::kObject, CVectorDlg::kUMag, CVectorDlg::kIMag}));
    // The item menu's key again: the same dialog stays; key 23 closes it.
    EXPECT_EQ(h.display->OnKey(23), 3);
    EXPECT_EQ(h.display->Dialog()->OpenDialog(), nullptr);
}

TEST(VectorDialogs, FormatAndNumericDialogs)
{
    DialogHost h({{"format", "1"}, {"numeric0", "1"}, {"numeric1", "1"}});
    EXPECT_EQ(h.display->OnKey(24), 1);
    EXPECT_EQ(h.display->OnKey(49), 1);
    auto* format = h.display->Dialog()->OpenDialog();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetKind(), CConfigDlg::kFormat);
    const QRect placed = format->geometry();
    EXPECT_EQ(placed.right() + 1, 600 - 80 + 5) << "left of the soft key, against the display's right edge";
    auto* dual = format->findChild<CQwRadioBox*>(QStringLiteral("6010"));
    ASSERT_TRUE(dual);
    EXPECT_EQ(h.display->OnKey(8), 1) << "down to Dual";
    // Key 11 accepts the choice made with key 8. The observer is told through a posted event, so
    // the queue is flushed before the list is read.
    EXPECT_EQ(h.display->OnKey(11), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(h.current.values["format"], "2");
    EXPECT_EQ(h.changes, std::vector<int>{CVectorDlg::kFormat});
    dual->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(h.changes.size(), 1u) << "Dual with format 2 changes nothing";

    EXPECT_EQ(h.display->OnKey(50), 1) << "the numeric key replaces the format dialog";
    auto* numeric = h.display->Dialog()->OpenDialog();
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->GetKind(), CConfigDlg::kNumeric);
    numeric->findChild<CQwRadioBox*>(QStringLiteral("6004"))->click();
    QCoreApplication::sendPostedEvents();
    // One click clears the setting for both graphs, not just the first.
    EXPECT_EQ(h.current.values["numeric0"], "0");
    EXPECT_EQ(h.current.values["numeric1"], "0");
    EXPECT_EQ(h.changes.back(), CVectorDlg::kNumeric);
    EXPECT_EQ(h.display->OnKey(0), 3) << "back closes the dialog";
    EXPECT_EQ(h.display->Dialog()->OpenDialog(), nullptr);
}

TEST(VectorDialogs, MagnificationNoticesCloserThan100msAreTakenTogether)
{
    DialogHost h(std::map<std::string, std::string>{{"umag0", "2"}});
    h.display->Dialog()->OpenConfigDialog(CConfigDlg::kUMagKind, 0);
    auto* dialog = dynamic_cast<CMagCfgDlg*>(h.display->Dialog()->OpenDialog());
    ASSERT_TRUE(dialog);
    std::int64_t now = 1000;
    // The test's clock decides whether 100 ms have passed, while the dialog's timer still needs
    // the event loop to fire.
    dialog->SetClock([&now] { return now; });
    dialog->Edit()->setText(QStringLiteral("5"));
    now += 50;
    dialog->Edit()->setText(QStringLiteral("6"));
    // The dialog edits the settings' current entry, whichever the display's last redraw left.
    CVectorConfig& settings = h.display->Dialog()->Settings();
    EXPECT_EQ(settings.GetCurrentUMag(), 5.0f) << "the second notice is not applied at once";
    // The clock now reads 1110: 110 ms after the first notice but only 60 after the second. The
    // interval therefore runs from the notice that was applied, and the pending 6 may go through.
    now += 60;
    ASSERT_TRUE(WaitFor([&] { return settings.GetCurrentUMag() == 6.0f; }))
        << "but once 100 ms have passed, so the stored value is the one shown";
}

} // namespace
