// The cursor read-out window: its texts against hand-worked values (durations, X and Y differences and
// their units, the reciprocal, dates), the link protocol with a real cursor source on both sides of a
// detach, and the queued rendering that starts only once the window exists.
#include "terminal/CursorWnd.h"
#include "terminal/Graph.h"
#include "terminal/LogCursorWnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(CursorReadout, DurationsInTheirLargestUnit)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 ms"},
        {500, "500 ms"},
        {1000, "1000 ms"}, // one second is still counted in milliseconds
        {-1000, "-1000 ms"},
        {1001, "1.001 s"},
        {1500, "1.5 s"},
        {3600000, "3600 s"}, // one hour is still seconds
        {5400000, "1.5 h"},
        {7200000, "2 h"},
        {86400000, "24 h"},  // one day is still hours
        {90000000, "1 day"}, // 25 hours: whole days
        {-172800000, "-2 day"},
        {-216000000, "-2 day"}, // -2.5 days toward zero
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(terminal::FormatDuration(ms), text) << ms;
}

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kNow = 1700000000;

// One cursor as the read-out is told it: X position and unit, whether a value came, the value and its unit.
struct Side {
    double x;
    const char* xUnit;
    bool valid;
    double y;
    const char* yUnit;
};

Side At(double x, const char* xUnit, double y, const char* yUnit)
{
    return {x, xUnit, true, y, yUnit};
}

Side NoValue(double x, const char* xUnit, const char* yUnit)
{
    return {x, xUnit, false, 0, yUnit};
}

struct ReadoutCase {
    const char* name;
    int xMode;
    Side a, b;
    double reference; // milliseconds
    bool xLines, deltaLines;
    const char* lines; // in drawing order, each ended by '|'
};

TEST(CursorReadout, LinesOfEveryMode)
{
    // The date lines are local times: read them in UTC.
    const char* tz = std::getenv("TZ");
    const std::string savedTz = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const ReadoutCase cases[] = {
        {"decimal X, one unit", 0, At(1.2, "s", 230.5, "V"), At(3.7, "s", 231, "V"), 0, true, true,
         "Y+:   230.500 V|Yx:   231.000 V|ΔY:   0.500 V|X+:   1.2 s|Xx:   3.7 s|ΔX:   2.5 s|1/ΔX: 0.400|"},
        {"equal positions", 0, At(2, "s", 1, "V"), At(2, "s", 1, "V"), 0, true, true,
         "Y+:   1.000 V|Yx:   1.000 V|ΔY:   0.0V|X+:   2.0 s|Xx:   2.0 s|ΔX:   0.0 s|1/ΔX: ***.***|"},
        {"units that differ leave the differences bare", 0, At(-1, "s", 1, "V"), At(3, "ms", 0.5, "A"), 0,
         true, true,
         "Y+:   1.000 V|Yx:   500.000 mA|ΔY:   -0.500 |X+:   -1.0 s|Xx:   3.0 ms|ΔX:   4.0 |1/ΔX: 0.250|"},
        {"an invalid cursor", 0, NoValue(0, "", "W"), At(8, "", 2500, "W"), 0, true, true,
         "Y+:   ***.***|Yx:   2.500 KW|ΔY:   ***.***|X+:   0.0 |Xx:   8.0 |ΔX:   8.0 |1/ΔX: 0.125|"},
        {"whole numbers, no dates", 2, At(1.2, "order", 2, "A"), At(3.9, "order", 3, "A"), 0, true, true,
         "Y+:   2.000 A|Yx:   3.000 A|ΔY:   1.000 A|X+:   1 order|Xx:   4 order|ΔX:   3 order|||"},
        {"times with dates", 1, At(0, "", 0.25, "V"), At(59500, "", 0.25, "V"), 60000, true, true,
         "Y+:   250.000 mV|Yx:   250.000 mV|ΔY:   0.0V|X+:   0 ms|Xx:   59.5 s|ΔX:   59.5 s|"
         "D+:   2023/11/14 22:12:20|Dx:   2023/11/14 22:13:20|"},
        {"a cursor after the reference dates after now", 1, At(120000, "", 1, ""), At(7200000, "", 1, ""),
         60000, true, true,
         "Y+:   1.000 |Yx:   1.000 |ΔY:   0.0|X+:   120 s|Xx:   2 h|ΔX:   1.96667 h|"
         "D+:   2023/11/14 22:14:20|Dx:   2023/11/15 00:12:20|"},
        {"no X and no difference lines", 0, At(1, "s", 5, "V"), NoValue(2, "s", "V"), 0, false, false,
         "Y+:   5.000 V|Yx:   ***.***|ΔY:   ***.***|"},
        {"difference lines without X lines", 0, At(1, "s", 5, "V"), At(2, "s", 6, "V"), 0, false, true,
         "Y+:   5.000 V|Yx:   6.000 V|ΔY:   1.000 V|ΔX:   1.0 s|1/ΔX: 1.000|"},
    };
    for (const ReadoutCase& c : cases) {
        CCursorWnd readout;
        readout.SetXMode(c.xMode);
        readout.SetPositionA(c.a.x);
        readout.SetPositionB(c.b.x);
        readout.SetXUnitA(c.a.xUnit);
        readout.SetXUnitB(c.b.xUnit);
        readout.SetYUnitA(c.a.yUnit);
        readout.SetYUnitB(c.b.yUnit);
        if (c.a.valid)
            readout.SetValueA(c.a.y);
        if (c.b.valid)
            readout.SetValueB(c.b.y);
        readout.SetTimeReference(c.reference, 0);
        readout.ShowXLines(c.xLines);
        readout.ShowDeltaLines(c.deltaLines);
        std::string lines;
        for (const std::string& line : readout.ReadoutLines(kNow))
            lines += line + "|";
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    if (tz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(CursorReadout, UnitsAreCutToTheirRoom)
{
    CCursorWnd readout;
    // 49 two-byte characters and one more: the cut never splits a character.
    std::string unit;
    for (int i = 0; i < 50; ++i)
        unit += "Ω";
    readout.SetXUnitA(unit.c_str());
    readout.SetXUnitB(unit.c_str());
    readout.SetPositionA(1);
    const std::string line = readout.ReadoutLines(kNow)[3];
    EXPECT_EQ(line, "X+:   1.0 " + unit.substr(0, 98));
}

TEST(CursorReadout, LinksWithItsSourcesAndForgetsThemWhenEitherGoes)
{
    CCursorWnd readout;
    readout.SetPositionA(1.5);
    readout.SetPositionB(4);
    readout.SetCursorParam(2);
    readout.SetCursorsVisible(1);
    CQwSingleGraph first, second;
    readout.SetValueA(7);
    readout.SetSourceA(&first);
    EXPECT_EQ(first.CursorA(), &readout);
    EXPECT_EQ(first.CursorXA(), 1.5) << "the source is handed the cursor's position";
    EXPECT_EQ(first.CursorParam(), 2);
    EXPECT_TRUE(first.CursorsShown());
    EXPECT_FALSE(readout.ValidA()) << "a new source has no value yet";
    EXPECT_EQ(readout.ValueA(), 0);
    readout.SetPositionA(2.5);
    EXPECT_EQ(first.CursorXA(), 2.5);

    readout.SetSourceA(&second);
    EXPECT_EQ(first.CursorA(), nullptr) << "the previous source is detached";
    EXPECT_EQ(second.CursorA(), &readout);
    readout.SetSourceB(&first);
    EXPECT_EQ(first.CursorB(), &readout);
    EXPECT_EQ(first.CursorXB(), 4);
    readout.SetCursorsVisible(0);
    EXPECT_FALSE(first.CursorsShown());
    EXPECT_FALSE(second.CursorsShown());

    EXPECT_FALSE(readout.DetachSourceA(nullptr));
    EXPECT_FALSE(readout.DetachSourceA(&first)) << "not its source A";
    readout.SetValueA(3);
    EXPECT_TRUE(readout.DetachSourceA(&second));
    EXPECT_EQ(second.CursorA(), nullptr);
    EXPECT_EQ(readout.GetSourceA(), nullptr);
    EXPECT_FALSE(readout.ValidA());

    // A source that goes tells the read-out, which no longer passes anything to it.
    auto going = std::make_unique<CQwSingleGraph>();
    readout.SetSourceA(going.get());
    going.reset();
    EXPECT_EQ(readout.GetSourceA(), nullptr);
    readout.SetPositionA(9);
    readout.SetCursorParam(1);
    // A read-out that goes tells its sources.
    auto window = std::make_unique<CCursorWnd>();
    window->SetSourceA(&second);
    window->SetSourceB(&second);
    window.reset();
    EXPECT_EQ(second.CursorA(), nullptr);
    EXPECT_EQ(second.CursorB(), nullptr);
}

TEST(CursorReadout, RendersOnlyOnceTheWindowExists)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    CCursorWnd readout;
    readout.SetPositionA(1);
    readout.SetValueA(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(readout.Shown().isNull()) << "nothing is posted before the window exists";
    ASSERT_TRUE(readout.Create(QRect(10, 10, 300, 200), &parent));
    QCoreApplication::processEvents();
    const QImage& shown = readout.Shown();
    ASSERT_EQ(shown.size(), QSize(300, 200));
    // Grey text, its near-black outline opaque, everything left black see-through.
    int grey = 0, outline = 0, clear = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            grey += p == qRgb(0xC8, 0xC8, 0xC8);
            outline += p == qRgb(0x10, 0x10, 0x10);
            clear += qAlpha(p) == 0;
        }
    EXPECT_GT(grey, 100);
    EXPECT_GT(outline, 100);
    EXPECT_GT(clear, shown.width() * shown.height() / 2);
    // The seven lines stand centred: as far from the top as from the bottom, to a line's spacing.
    int top = -1, bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qAlpha(shown.pixel(x, y)) != 0) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    EXPECT_NEAR(top, shown.height() - 1 - bottom, 8);
    readout.resize(200, 180);
    QCoreApplication::processEvents();
    EXPECT_EQ(readout.Shown().size(), QSize(200, 180)) << "a new size renders again";
}

// A curve as the logarithmic read-out meets it: a cursor source that may give a scale.
class ScaledSource : public CQwCursorLinks, public IQwCursorScale {
public:
    bool log = false;
    double top = 0, bottom = 0;
    bool LogarithmicScale(double& t, double& b) const override
    {
        t = top;
        b = bottom;
        return log;
    }
};

TEST(LogCursorReadout, TurnsHeightsOnALogarithmicScaleBackIntoValues)
{
    // Worked by hand: over five decades (0.001 .. 100) a height at 60 % of the way up is 10^(-3 + 3) = 1,
    // halfway 10^(-0.5); over one decade (1 .. 10) halfway is 10^0.5.
    const struct {
        double height, top, bottom, value;
    } cases[] = {
        {0.001, 100, 0.001, 0.001},
        {100, 100, 0.001, 100},
        {0.001 + 0.6 * 99.999, 100, 0.001, 1},
        {(100 + 0.001) / 2, 100, 0.001, 0.31622776601683794},
        {5.5, 10, 1, 3.1622776601683795},
        {1, 10, 1, 1},
        {3, 2, 2, 2}, // no span: the bottom
    };
    for (const auto& c : cases)
        EXPECT_NEAR(terminal::LogScaleValue(c.height, c.top, c.bottom), c.value, 1e-11 * c.value)
            << c.height << " on " << c.bottom << " .. " << c.top;

    // Each cursor by its own source's scale; a linear source, one without a scale, or a scale that
    // cannot be logarithmic (a bottom of 0) leave the value as it came.
    CLogCursorWnd readout;
    ScaledSource wide, narrow, linear;
    wide.log = narrow.log = true;
    wide.top = 100, wide.bottom = 0.001;
    narrow.top = 10, narrow.bottom = 1;
    readout.SetSourceA(&wide);
    readout.SetSourceB(&narrow);
    readout.SetValueA(0.001 + 0.6 * 99.999);
    readout.SetValueB(5.5);
    EXPECT_EQ(readout.ValueA(), 1) << "exactly: a round value reads round";
    EXPECT_NEAR(readout.ValueB(), 3.1622776601683795, 1e-11);
    EXPECT_TRUE(readout.ValidA());
    readout.SetSourceA(&linear);
    readout.SetValueA(42.5);
    EXPECT_EQ(readout.ValueA(), 42.5);
    CQwSingleGraph plain;
    readout.SetSourceB(&plain);
    readout.SetValueB(5.5);
    EXPECT_EQ(readout.ValueB(), 5.5);
    narrow.bottom = 0;
    readout.SetSourceB(&narrow);
    readout.SetValueB(5.5);
    EXPECT_EQ(readout.ValueB(), 5.5);
    readout.SetSourceB(nullptr);
    readout.SetValueB(7);
    EXPECT_EQ(readout.ValueB(), 7);
}

} // namespace
