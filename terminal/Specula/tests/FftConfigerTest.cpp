// The FFT settings: their store round trip through a real settings file (labels with blanks, quotes and
// Chinese text read back whole; texts written before still load), the rules of the display range, points,
// format and charts, and the full scales the graphs take from the measurement record.
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/records/QwInfo.h"
#include "base/records/QwInfoWrapper.h"
#include "terminal/Specula/FftConfiger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "speculaXXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() { fs::remove_all(m_path); }
    std::string file(const char* name) const { return (fs::path(m_path) / name).string(); }

private:
    std::string m_path;
};

std::string StoredText(TinyXMLConfiger& store, const char* key)
{
    ConfigString* text = store.GetString(store.GetDisplay("Specula"), key, nullptr);
    if (!text)
        return "(absent)";
    std::string out = text->text;
    text->release(text);
    return out;
}

} // namespace

TEST(FftSettings, LabelsReadBackWholeAfterASaveAndALoad)
{
    TempFolder folder;
    const std::string path = folder.file("Display.xml");
    const std::string labels[] = {"FFT1", "my trace", "电压 谐波 U1", "say \"hi\" \\ back"};
    {
        TinyXMLConfiger store(path);
        CFftConfiger settings(nullptr, nullptr);
        ASSERT_EQ(settings.InitTraces(4), 1);
        ASSERT_EQ(settings.SetStore(&store), 1);
        for (std::uint32_t i = 0; i < 4; ++i)
            ASSERT_EQ(settings.SetTraceLabel(i, labels[i]), 1);
        ASSERT_EQ(settings.SetTraceSource(2, 3, 1), 1);
        ASSERT_EQ(settings.SetTraceZoom(2, 2.5), 1);
        ASSERT_EQ(settings.SetTraceChart(3, 1), 1);
        ASSERT_EQ(settings.Save(), 1);
        // A label without blanks is written as it always was.
        EXPECT_EQ(StoredText(store, "FFTWave_0"), "1 1 0 FFT1 0 4298236 0 0");
    }
    TinyXMLConfiger store(path);
    CFftConfiger settings(nullptr, nullptr);
    settings.InitTraces(4);
    settings.SetStore(&store);
    ASSERT_EQ(settings.Load(), 1);
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::string label;
        ASSERT_EQ(settings.GetTraceLabel(i, &label), 1);
        EXPECT_EQ(label, labels[i]) << "trace " << i;
    }
    // The fields behind a label with blanks are where they were.
    FftSource source;
    settings.GetTraceSource(2, &source);
    EXPECT_EQ(source.function, 3);
    EXPECT_EQ(source.element, 1u);
    double zoom = 0;
    settings.GetTraceZoom(2, &zoom);
    EXPECT_EQ(zoom, 2.5);
    std::uint32_t colour = 0;
    settings.GetTraceColour(2, &colour);
    EXPECT_EQ(colour, 0xE3DE06u);
    std::int32_t chart = 0;
    settings.GetTraceChart(3, &chart);
    EXPECT_EQ(chart, 1);
}

TEST(FftSettings, StoredTextsLoadAsWrittenBefore)
{
    struct Case {
        std::uint32_t trace;
        const char* text;
        FftTrace expected;
    } cases[] = {
        // The first trace's colour on a later trace is that trace's own; zoom 0 reads 1; a chart flag is 0/1.
        {2, "1 2 1 Old 3 4298236 0 7", {{2, 1}, 1, "Old", 3, 0xE3DE06, 1.0, 1}},
        {0, "0 0 2 A 1 4298236 1.5 0", {{1, 2}, 0, "A", 1, 0x4195FC, 1.5, 0}},
        // A text that ends early leaves the later fields as they were; an unreadable field ends it too.
        {1, "1 4 3", {{4, 3}, 1, "FFT2", 0, 0x0DF2A8, 1.0, 0}},
        {1, "1 4 3 L x 5", {{4, 3}, 1, "L", 0, 0x0DF2A8, 1.0, 0}},
        // A label that opens a quote it never closes, written before quoting, is taken as it stands.
        {3, "1 1 0 \"odd 0 255 1 0", {{1, 0}, 1, "\"odd", 0, 255, 1.0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder folder;
        TinyXMLConfiger store(folder.file("Display.xml"));
        char key[32];
        std::snprintf(key, sizeof key, "FFTWave_%u", c.trace);
        store.SetString(store.GetDisplay("Specula"), key, c.text);
        CFftConfiger settings(nullptr, nullptr);
        settings.InitTraces(4);
        settings.SetStore(&store);
        ASSERT_EQ(settings.Load(), 1);
        FftSource source;
        std::int32_t shown = -1, graph = -1, chart = -1;
        std::string label;
        std::uint32_t colour = 0;
        double zoom = 0;
        settings.GetTraceSource(c.trace, &source);
        settings.GetTraceShown(c.trace, &shown);
        settings.GetTraceLabel(c.trace, &label);
        settings.GetTraceColour(c.trace, &colour);
        settings.GetTraceZoom(c.trace, &zoom);
        settings.GetTraceChart(c.trace, &chart);
        settings.SetFormat(2); // four graphs, so that the stored graph reads back as it is
        settings.GetTraceGraph(c.trace, &graph);
        EXPECT_EQ(source.function, c.expected.source.function);
        EXPECT_EQ(source.element, c.expected.source.element);
        EXPECT_EQ(shown, c.expected.shown);
        EXPECT_EQ(label, c.expected.label);
        EXPECT_EQ(graph, c.expected.graph);
        EXPECT_EQ(colour, c.expected.colour);
        EXPECT_EQ(zoom, c.expected.zoom);
        EXPECT_EQ(chart, c.expected.chart);
    }
}

TEST(FftSettings, AStoredTriggerLevelThatIsNoNumberLeavesTheLevelAsItWas)
{
    // The store reads "nan" as a floating-point number; the level would reach the host (and so the
    // instrument) as one, and a level no comparison meets never triggers.
    TempFolder folder;
    TinyXMLConfiger store(folder.file("Display.xml"));
    const int section = store.GetDisplay("Specula");
    store.SetString(section, "Level", "nan");
    CFftConfiger settings(nullptr, nullptr);
    settings.InitTraces(4);
    settings.SetStore(&store);
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.GetTriggerLevel(), 0.0f);
    settings.SetTriggerLevel(0.25f);
    store.SetString(section, "Level", "-nan");
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.GetTriggerLevel(), 0.25f);
    // Beyond the range it is held to the range, as a level set by hand.
    store.SetString(section, "Level", "inf");
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.GetTriggerLevel(), 1.0f);
}

TEST(FftSettings, LabelsAreNamedFromOneAndCutAtWholeCharacters)
{
    CFftConfiger settings(nullptr, nullptr);
    settings.InitTraces(4);
    std::string label;
    for (std::uint32_t i = 0; i < 4; ++i) {
        settings.GetTraceLabel(i, &label);
        EXPECT_EQ(label, "FFT" + std::to_string(i + 1));
    }
    settings.SetTraceLabel(0, "x");
    settings.SetTraceLabel(0, "");
    settings.GetTraceLabel(0, &label);
    EXPECT_EQ(label, "FFT1");
    std::string chinese;
    for (int k = 0; k < 130; ++k)
        chinese += "谐";
    settings.SetTraceLabel(1, chinese);
    settings.GetTraceLabel(1, &label);
    EXPECT_EQ(label.size(), 128u * 3) << "128 whole characters";
    EXPECT_EQ(settings.SetTraceLabel(4, "beyond"), 0);

    char buffer[4];
    std::uint32_t size = sizeof buffer;
    settings.SetTraceLabel(2, "abcdef");
    ASSERT_EQ(settings.GetTraceLabelText(2, buffer, &size), 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(size, 3u);
    size = sizeof buffer;
    settings.SetTraceLabel(2, "ab");
    settings.GetTraceLabelText(2, buffer, &size);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(size, 2u);
}

TEST(FftSettings, RangePointsFormatAndChartsFollowTheirRules)
{
    CFftConfiger s(nullptr, nullptr);
    s.InitTraces(4);
    std::uint32_t start = 0, end = 0;
    const struct {
        std::uint32_t start, end, wantStart, wantEnd;
    } ranges[] = {{5, 8, 0, 10}, {50, 20000, 50, 10000}, {9995, 10000, 9990, 10000}, {0, 0, 0, 10}};
    for (const auto& r : ranges) {
        s.SetDisplayRange(r.start, r.end);
        s.GetDisplayRange(&start, &end);
        EXPECT_EQ(start, r.wantStart) << r.start << " " << r.end;
        EXPECT_EQ(end, r.wantEnd) << r.start << " " << r.end;
    }

    // 100000 points, then back to 10000: cursor and range end come down to the point count.
    s.SetPoints(1);
    EXPECT_EQ(s.GetPointCount(), 100000);
    s.SetDisplayRange(100, 50000);
    s.SetCursorPos(0, 50000);
    EXPECT_EQ(s.GetEndFrequency(), 50000.0);
    s.SetPoints(0);
    std::uint32_t cursor = 0;
    s.GetCursorPos(0, &cursor);
    s.GetDisplayRange(&start, &end);
    EXPECT_EQ(cursor, 10000u);
    EXPECT_EQ(end, 10000u);
    EXPECT_EQ(s.GetEndFrequency(), 100000.0); // 10 Hz a line
    EXPECT_EQ(s.GetStartFrequency(), 1000.0);
    s.SetPoints(7);
    EXPECT_EQ(s.GetPoints(), 1);

    // Dual format: graphs 0 and 1; a stored graph 3 reads back as 1.
    s.SetFormat(1);
    EXPECT_EQ(s.SetTraceGraph(0, 2), 0);
    s.SetFormat(2);
    ASSERT_EQ(s.SetTraceGraph(0, 3), 1);
    s.SetFormat(1);
    std::int32_t graph = -1;
    s.GetTraceGraph(0, &graph);
    EXPECT_EQ(graph, 1);
    s.SetFormat(7);
    EXPECT_EQ(s.GetFormat(), 2);
    EXPECT_EQ(s.TakeFormatChanged(), 1);
    s.SetFormat(2);
    EXPECT_EQ(s.TakeFormatChanged(), 0);

    // Charts: a shown trace alone in its graph shows its chart; with a second one in a dual format not.
    s.SetFormat(1);
    for (std::uint32_t i = 0; i < 4; ++i)
        s.SetTraceShown(i, 0);
    s.SetTraceGraph(0, 0);
    s.SetTraceShown(0, 1);
    s.SetTraceChart(0, 1);
    EXPECT_EQ(s.GetEffectiveChart(0), 1);
    EXPECT_EQ(s.GetGraphChart(0), 1);
    s.SetTraceGraph(1, 0);
    s.SetTraceShown(1, 1);
    EXPECT_EQ(s.CountShownInGraph(0), 2);
    EXPECT_EQ(s.GetEffectiveChart(0), 0);
    EXPECT_EQ(s.GetGraphChart(0), 0);
    EXPECT_EQ(s.FirstShownInGraph(1), -1);
    s.SetFormat(0); // one graph: its first trace's chart whatever the others
    EXPECT_EQ(s.GetEffectiveChart(0), 1);

    EXPECT_EQ(s.SetCursorTrace(2, 0), 0);
    EXPECT_EQ(s.SetCursorTrace(1, 4), 0);
    EXPECT_EQ(s.SetCursorTrace(1, 3), 1);
}

TEST(FftSettings, TopsUnitsAndSourcesComeFromTheRecord)
{
    CQwInfoWrapper record;
    ASSERT_TRUE(record.Create(4, 2));
    QwInfo& r = *record.mutableRecord();
    r.set(qwinfo::v_range, 0, 600.0f);
    r.set(qwinfo::c_range, 0, 5.0f);
    r.set(qwinfo::c_range, 1, 2.0f);
    r.set(qwinfo::ext_sensor, 1, std::int8_t{1});
    r.set(qwinfo::c_ext_range, 1, 0.5f);
    r.set(qwinfo::ext_ratio, 1, 10.0);
    r.set(qwinfo::crest_factor, std::int8_t{3});
    record.SetSpeedUnit("rpm");
    CFftConfiger s(&record, nullptr);
    s.InitTraces(4);
    EXPECT_EQ(s.GetElementCount(), 4);
    EXPECT_EQ(s.GetGroupCount(), 2);

    const struct {
        std::int32_t function;
        std::uint32_t element;
        double linear, logarithmic;
        const char* unit;
        const char* name;
    } cases[] = {
        {1, 0, 1800, 1000, "V", "U1"},  // 600 V range, crest factor 3
        {2, 1, 15, 10, "A", "I2"},      // the sensor: 0.5 x 10
        {3, 0, 9000, 10000, "W", "P1"}, // 5 A x 600 V
        {8, 1, 0, 1, "var", "QΣB"},     // group 1 takes element 1's ranges: no voltage range there
        {5, 0, 0, 1, "rpm", "Speed"},   // no crest factor for the motor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.SetTraceSource(0, c.function, c.element);
        double top = -1, bottom = -1;
        s.SetVerticalScale(0);
        s.GetTraceTop(0, &top);
        s.GetTraceBottom(0, &bottom);
        EXPECT_EQ(top, c.linear);
        EXPECT_EQ(bottom, 0.0);
        s.SetVerticalScale(1);
        s.GetTraceTop(0, &top);
        s.GetTraceBottom(0, &bottom);
        EXPECT_EQ(top, c.logarithmic);
        EXPECT_EQ(bottom, c.logarithmic / 10000);
        std::string unit;
        s.GetTraceUnit(0, &unit);
        EXPECT_EQ(unit, c.unit);
        FftSource source;
        s.GetTraceSource(0, &source);
        EXPECT_EQ(FftSourceName(source), c.name);
    }

    // The source dialog's flat numbering over 4 elements and 2 groups, both ways.
    const struct {
        std::uint32_t index;
        std::int32_t function;
        std::uint32_t element;
    } indexes[] = {{0, 1, 0}, {7, 4, 1}, {16, 5, 0}, {17, 6, 0}, {18, 7, 0}, {21, 8, 1}};
    for (const auto& x : indexes) {
        ASSERT_EQ(s.SetTraceSourceIndex(1, x.index), 1);
        FftSource source;
        s.GetTraceSource(1, &source);
        EXPECT_EQ(source.function, x.function) << x.index;
        EXPECT_EQ(source.element, x.element) << x.index;
        std::uint32_t back = 99;
        s.GetTraceSourceIndex(1, &back);
        EXPECT_EQ(back, x.index);
    }
    // Beyond the last source: function 0, which changes nothing.
    s.SetTraceSourceIndex(1, 22);
    FftSource source;
    s.GetTraceSource(1, &source);
    EXPECT_EQ(source.function, 8);
}

// The cursor read-out on a logarithmic scale: U1 of a 600 V range runs from 0.1 to 1000, so the bottom,
// the top and the middle position read 0.1, 1000 and 0.1 x 10000^0.5 = 10.
TEST(FftSettings, CursorValuesOnALogarithmicScaleReadBackFromTheTracesRange)
{
    CQwInfoWrapper record;
    ASSERT_TRUE(record.Create(2, 1));
    record.mutableRecord()->set(qwinfo::v_range, 0, 600.0f);
    record.mutableRecord()->set(qwinfo::v_range, 1, 15.0f);
    CFftConfiger s(&record, nullptr);
    s.InitTraces(4);
    s.SetTraceSource(1, 1, 1);
    EXPECT_EQ(LogCursorValue(nullptr, 123.0), 123.0);
    EXPECT_EQ(LogCursorValue(&s, 123.0), 123.0) << "linear";
    s.SetVerticalScale(1);
    EXPECT_DOUBLE_EQ(LogCursorValue(&s, 0.1), 0.1);
    EXPECT_DOUBLE_EQ(LogCursorValue(&s, 1000.0), 1000.0);
    EXPECT_NEAR(LogCursorValue(&s, (1000.0 + 0.1) / 2), 10.0, 1e-9);
    // Both cursors follow C1's trace: U2 of a 15 V range, 0.01 .. 100.
    s.SetCursorTrace(0, 1);
    EXPECT_NEAR(LogCursorValue(&s, (100.0 + 0.01) / 2), 1.0, 1e-12);
    CFftConfiger without(nullptr, nullptr);
    without.InitTraces(4);
    without.SetVerticalScale(1);
    EXPECT_EQ(LogCursorValue(&without, 5.0), 5.0) << "no record, no range";
}
