// The content of a chart and its drawing: where titles, axes, legend and plot go in a rectangle, and how
// every series kind turns its points into bars and lines.

#include "compat/ui/bizchart/CXTPChartContent.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace compat::ui {

namespace {

// These distances are in pixels. MakeLayout reserves space with them and Draw places ticks, scroll
// bar and legend rows with them again, so both must keep using the same constants.
constexpr int kMargin = 8;
constexpr int kTick = 4;
constexpr int kScrollBar = 8;
constexpr int kSwatch = 10;
constexpr int kLegendPad = 6;

// Every kind other than Line counts as a bar, so a newly added kind would take part in the bar
// grouping and set barsShown in GetDataExtent.
bool IsBarKind(ChartSeriesKind kind)
{
    return kind != ChartSeriesKind::Line;
}

// Rounds a raw step up to 1, 2, 5 or 10 times a power of ten. For 0.37 the power is 0.1; 0.1 and
// 0.2 are too small, so the step becomes 0.5.
double NiceStep(double raw)
{
    // Written as a negated comparison so that not-a-number is caught along with zero and
    // negatives. The fallback of 1 keeps the division by step in Ticks defined.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    // The tiny slack stops a rounding error from choosing the next larger step:
    // 0.20000000000000004 still gives 0.2, not 0.5.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

// Besides labelling axes, this text identifies a number argument on a text axis, so numbers that
// agree to six significant digits share one place. GetQualitativeArguments, ArgumentPosition and
// Pieces must all format with it, or their lookups would miss.
QString NumberText(double value)
{
    return QString::number(value, 'g', 6);
}

// The labels of an axis between min and max: multiples of step (snapped, so no 0.30000000000000004).
std::vector<double> Ticks(double min, double max, double step)
{
    std::vector<double> ticks;
    // The index of the first multiple at or above min. The slack lets a quotient such as
    // 3.0000000000000004 start at 3 instead of skipping to 4.
    double first = std::ceil(min / step - 1e-9);
    // Each tick is computed from its index rather than by adding steps, so errors do not build up.
    // The cap of 1000 also ends the loop when k is so large that adding 1 no longer changes it.
    for (double k = first; k * step <= max + step * 1e-9 && ticks.size() < 1000; k += 1) {
        double v = k * step;
        // Rounding up can give a negative zero (min -0.5 with step 1 starts at -0), and setting
        // the value to 0 drops the sign before it is labelled.
        if (std::fabs(v) < step * 1e-9)
            v = 0;
        ticks.push_back(v);
    }
    return ticks;
}

// A title's own font is used unchanged; otherwise the chart font is made bold and larger.
// MakeLayout measures with this font and Draw paints with it, so the reserved height fits the
// text.
QFont TitleFont(const CXTPChartTitle& title, const QFont& base)
{
    if (const QFont* own = title.GetFont())
        return *own;
    QFont font = base;
    font.setBold(true);
    // A Qt font is sized either in pixels or in points, and pixelSize() is -1 in the second case,
    // so the size has to be raised in the unit the font uses.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 3);
    else
        font.setPointSizeF(font.pointSizeF() + 2);
    return font;
}

QFont AxisFont(const CXTPChartAxis& axis, const QFont& base)
{
    return axis.GetFont() ? *axis.GetFont() : base;
}

// Where everything of one drawing goes.
struct Layout {
    QRectF plot;
    // The visible range of both axes in axis units; X and Y map it onto the edges of the plot.
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    double yStep = 1;
    std::vector<double> yTicks;
    // With categories present these are indexes into that list, not argument values, and Draw uses
    // them as such.
    std::vector<double> xTicks;
    std::vector<QString> categories; // non-empty: the argument labels are texts
    int titlesTop = 0;
    // Stays empty when no legend is to be drawn, which is what Draw tests; scrollTrack works the
    // same way.
    QRect legend;
    QRect scrollTrack;
    int xLabelsTop = 0;
    int xTitleTop = 0;
    int yTitleLeft = 0;

    // With the plot starting at 50 and 200 wide, and a range of 0 to 10, the argument 2.5 lands at
    // 50 + 2.5 * 200 / 10 = 100.
    double X(double a) const { return Bound(plot.left() + (a - xmin) * plot.width() / (xmax - xmin)); }
    // Pixel rows grow downwards, so the offset is taken from the bottom edge: with top 20, height
    // 100 and a range of 0 to 5, value 5 lies at 20 and value 0 at 120.
    double Y(double v) const
    {
        return Bound(plot.top() + plot.height() - (v - ymin) * plot.height() / (ymax - ymin));
    }

    // Places far outside the picture (values at the ends of what a double holds) are kept within ten million
    // pixels, so that neither the conversions to whole pixels nor the painter overflow; not a number stays
    // so and draws nothing.
    static double Bound(double at) { return std::isnan(at) ? at : std::clamp(at, -1e7, 1e7); }
};

// The whole pixel holding a place; a place that is not a number gives one far outside every picture.
int Pixel(double at)
{
    // Not-a-number must be handled before the cast, since converting it to int is undefined.
    // Rounding down instead of towards zero keeps pixels equally wide on both sides of 0.
    return std::isnan(at) ? -10000000 : int(std::floor(Layout::Bound(at)));
}

// One row per entry, as wide as the longest text. With a font height of 14, two entries and a
// widest text of 50, the row is 16 and the size 76 by 44. Draw repeats the row height formula, so
// the two must change together.
QSize LegendSize(const std::vector<ChartLegendEntry>& entries, const QFont& font)
{
    QFontMetrics fm(font);
    int width = 0;
    for (const auto& e : entries)
        width = std::max(width, fm.horizontalAdvance(e.text));
    int row = std::max(fm.height(), kSwatch) + 2;
    return {kLegendPad * 2 + kSwatch + 4 + width, kLegendPad * 2 + row * int(entries.size())};
}

// The order of the steps matters: the plot's height decides the value ticks, the width of their
// labels decides its left edge, and only then is its width known for choosing the argument ticks.
// Draw and GetPlotRect both rely on this one calculation and so agree.
Layout MakeLayout(const CXTPChartContent& content, const QRect& rect, const QFont& font)
{
    Layout l;
    const auto& diagram = content.GetDiagram();
    const auto& ax = diagram.GetAxisX();
    const auto& ay = diagram.GetAxisY();
    QFontMetrics xfm(AxisFont(ax, font));
    QFontMetrics yfm(AxisFont(ay, font));

    int top = rect.top() + kMargin;
    l.titlesTop = top;
    for (int i = 0; i < content.GetTitleCount(); ++i) {
        const auto& title = content.GetTitle(i);
        // The same test and the same gap of 4 as in Draw's title loop; a difference would let
        // titles run into the plot or leave a hole.
        if (title.IsVisible() && !title.GetText().isEmpty())
            top += QFontMetrics(TitleFont(title, font)).height() + 4;
    }
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge. From
    // here bottom moves upwards past the axis title, the labels and the scroll bar, in that order.
    int bottom = rect.bottom() + 1 - kMargin;
    if (ax.IsTitleVisible() && !ax.GetTitle().isEmpty()) {
        bottom -= xfm.height() + 2;
        l.xTitleTop = bottom + 2;
    }
    if (ax.IsLabelsVisible())
        bottom -= xfm.height() + kTick;
    l.xLabelsTop = bottom + kTick;
    // The strip is reserved whenever scrolling is allowed, even if Draw then finds nothing to
    // scroll, so the plot keeps its height while the visible range changes.
    if (diagram.IsAllowScroll()) {
        bottom -= kScrollBar;
        l.xLabelsTop += 0;
    }
    int right = rect.right() + 1 - kMargin;
    const auto& legend = content.GetLegend();
    auto entries = content.GetLegendEntries();
    QSize legendSize = LegendSize(entries, font);
    bool legendShown = legend.IsVisible() && !entries.empty();
    // A legend outside takes its width away from the plot, so it is placed before the right edge
    // is final; one inside covers the plot and is placed once that edge is known.
    if (legendShown && legend.GetPosition() == ChartLegendPosition::RightOutside) {
        right -= legendSize.width() + kMargin;
        l.legend = QRect(QPoint(right + kMargin, top), legendSize);
    }
    // A rectangle too small for its surroundings still gets a plot one pixel high; the right edge
    // is treated the same way below.
    if (bottom <= top)
        bottom = top + 1;

    ay.GetViewRange(l.ymin, l.ymax);
    ax.GetViewRange(l.xmin, l.xmax);
    int plotHeight = bottom - top;
    // About one interval per 25 pixels, between 2 and 10. A height of 200 gives 8, so a range of 0
    // to 1 has a raw step of 0.125, which NiceStep turns into 0.2.
    int intervals = std::clamp(plotHeight / 25, 2, 10);
    l.yStep = NiceStep((l.ymax - l.ymin) / intervals);
    l.yTicks = Ticks(l.ymin, l.ymax, l.yStep);

    int left = rect.left() + kMargin;
    l.yTitleLeft = left;
    if (ay.IsTitleVisible() && !ay.GetTitle().isEmpty())
        left += yfm.height() + 4;
    if (ay.IsLabelsVisible()) {
        int width = 0;
        for (double v : l.yTicks)
            width = std::max(width, yfm.horizontalAdvance(NumberText(v)));
        left += width + kTick + 2;
    }
    if (right <= left)
        right = left + 1;
    l.plot = QRectF(left, top, right - left, bottom - top);
    if (diagram.IsAllowScroll())
        l.scrollTrack = QRect(left, bottom + 2, right - left, kScrollBar - 3);
    if (legendShown && legend.GetPosition() == ChartLegendPosition::TopRightInside)
        l.legend = QRect(QPoint(right - kLegendPad - legendSize.width(), top + kLegendPad), legendSize);

    l.categories = content.GetQualitativeArguments();
    if (l.categories.empty()) {
        int xIntervals = std::clamp(int(l.plot.width()) / 45, 1, 50);
        l.xTicks = Ticks(l.xmin, l.xmax, NiceStep((l.xmax - l.xmin) / xIntervals));
    } else {
        int widest = 0;
        for (const auto& text : l.categories)
            widest = std::max(widest, xfm.horizontalAdvance(text));
        double perPlace = l.plot.width() / (l.xmax - l.xmin);
        // Labels only every so many places so that neighbours do not overlap: with a widest text
        // of 60 pixels and 25 pixels per place, 66 / 25 rounds up to 3, and places 0, 3, 6 and so
        // on are labelled.
        int every = std::max(1, int(std::ceil((widest + 6) / std::max(perPlace, 1e-9))));
        // Counting starts at place 0 and not at the visible minimum, so the same texts stay
        // labelled while the view is scrolled at an unchanged scale.
        for (int k = 0; k < int(l.categories.size()); k += every)
            if (k >= l.xmin - 1e-9 && k <= l.xmax + 1e-9)
                l.xTicks.push_back(k);
    }
    return l;
}

// Centre and width are in argument units, and from and to may come in either order: the larger
// value becomes the upper edge, so negative bars also get a rectangle of positive height.
void FillBar(QPainter& p, const Layout& l, double centre, double width, double from, double to,
             const QColor& colour)
{
    double x0 = l.X(centre - width / 2);
    double x1 = l.X(centre + width / 2);
    double y0 = l.Y(std::max(from, to));
    double y1 = l.Y(std::min(from, to));
    if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1))
        return;
    QRectF bar(QPointF(x0, y0), QPointF(x1, y1));
    p.fillRect(bar, colour);
    // Smaller bars get no outline, as it would hide most of their fill. The rectangle shrinks by 1
    // because drawRect with a one-pixel pen paints its right and bottom edges just beyond the
    // given size.
    if (bar.width() >= 4 && bar.height() >= 4) {
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(bar.adjusted(0, 0, -1, -1));
    }
}

// The place and the number are separate because a bar's label may show a difference and not the
// height it stands at. The text uses the painter's current font, which the caller must have set.
void DrawPointLabel(QPainter& p, const Layout& l, double x, double y, double value, const QColor& colour)
{
    QFontMetrics fm(p.font());
    QString text = QString::number(value, 'g', 4);
    if (std::isnan(l.X(x)) || std::isnan(l.Y(y)))
        return;
    int w = fm.horizontalAdvance(text);
    p.setPen(colour.darker(160));
    p.drawText(QPointF(l.X(x) - w / 2.0, l.Y(y) - 3), text);
}

} // namespace

// The parts are given the address of m_notice, and series and their points keep it, so the notice
// must stay in place for as long as they live.
CXTPChartContent::CXTPChartContent() : m_diagram(&m_notice, this), m_legend(&m_notice) {}

CXTPChartContent::~CXTPChartContent() = default;

// Each title is allocated on its own, so the returned reference survives later additions and ends
// with RemoveAllTitles. The notice is sent after the title is stored, so a handler already finds
// it.
CXTPChartTitle& CXTPChartContent::AddTitle(const QString& text)
{
    m_titles.push_back(std::make_unique<CXTPChartTitle>(&m_notice, text));
    m_notice.Notify();
    return *m_titles.back();
}

void CXTPChartContent::RemoveAllTitles()
{
    m_titles.clear();
    m_notice.Notify();
}

CXTPChartSeries& CXTPChartContent::AddSeries(const QString& name, ChartSeriesKind kind)
{
    static const QColor palette[] = {{211, 155, 101}, {153, 166, 109}, {94, 140, 190},
                                     {190, 100, 150}, {120, 120, 120}, {230, 180, 60}};
    // The palette is used in turn: after its six colours the seventh series gets the first one
    // again. RemoveAllSeries resets the counter, so a refilled chart starts with the same colours.
    QColor colour = palette[std::size_t(m_nextColour++) % std::size(palette)];
    m_series.push_back(std::make_unique<CXTPChartSeries>(&m_notice, name, kind, colour));
    m_notice.Notify();
    return *m_series.back();
}

void CXTPChartContent::RemoveAllSeries()
{
    m_series.clear();
    m_nextColour = 0;
    m_notice.Notify();
}

void CXTPChartContent::SetChangeHandler(std::function<void()> onChange)
{
    m_notice.SetHandler(std::move(onChange));
}

// Series come first in the order they were added, then constant lines of the X axis, then of the Y
// axis. MakeLayout sizes the legend from this list and Draw fetches it again for the rows.
std::vector<ChartLegendEntry> CXTPChartContent::GetLegendEntries() const
{
    std::vector<ChartLegendEntry> entries;
    for (const auto& s : m_series)
        if (s->IsVisible() && s->IsShowInLegend())
            entries.push_back({s->GetName(), s->GetColor()});
    for (const CXTPChartAxis* axis : {&m_diagram.GetAxisX(), &m_diagram.GetAxisY()})
        for (int i = 0; i < axis->GetConstantLineCount(); ++i) {
            const auto& line = axis->GetConstantLine(i);
            if (line.IsVisible() && line.IsShowInLegend())
                entries.push_back({line.GetText(), line.GetColor()});
        }
    return entries;
}

// A text's index in the result is its place on the argument axis, given by first appearance over
// the visible text series. A first series with "50", "100" and a second with "100", "200" give
// places 0, 1 and 2. Hiding a series can therefore renumber the rest. An empty result means a
// number axis.
std::vector<QString> CXTPChartContent::GetQualitativeArguments() const
{
    std::vector<QString> texts;
    QSet<QString> seen;
    for (const auto& s : m_series) {
        if (!s->IsVisible() || !s->IsQualitative())
            continue;
        const auto& points = s->GetPoints();
        for (int i = 0; i < points.GetCount(); ++i) {
            const auto& point = points.GetAt(i);
            QString text =
                point.HasTextArgument() ? point.GetArgument() : NumberText(point.GetArgumentValue());
            if (!seen.contains(text)) {
                // The set answers whether a text was seen while the vector keeps the order. The
                // insertion has to come before the move, which gives up the text's content.
                seen.insert(text);
                texts.push_back(std::move(text));
            }
        }
    }
    return texts;
}

// Gives not-a-number for a point without a place, such as a text argument in a number series or a
// text that no visible series holds. The list of texts is rebuilt on each call, so Pieces uses a
// map made once instead of calling this per point.
double CXTPChartContent::ArgumentPosition(const CXTPChartSeries& series,
                                          const CXTPChartSeriesPoint& point) const
{
    if (!series.IsQualitative())
        return point.HasTextArgument() ? std::nan("") : point.GetArgumentValue();
    QString text = point.HasTextArgument() ? point.GetArgument() : NumberText(point.GetArgumentValue());
    auto texts = GetQualitativeArguments();
    auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? std::nan("") : double(it - texts.begin());
}

namespace {

// One drawn piece of a series point: its place, its span of values and its colour.
struct Piece {
    // The place is in argument units, before Draw shifts the bar to its slot in the group.
    double position;
    double from;
    double to;
    QColor colour;
};

// The pieces of every shown series, with the stacks of the stacked bars summed in series order.
std::vector<std::vector<Piece>> Pieces(const CXTPChartContent& content)
{
    // Hidden series keep an empty entry, so an index here matches the series index that Draw and
    // GetDataExtent use.
    std::vector<std::vector<Piece>> all(std::size_t(content.GetSeriesCount()));
    // Running totals per place, kept apart for positive and negative values so that each side
    // grows away from 0. Bars stack only where their positions are exactly equal.
    std::map<double, double> up;
    std::map<double, double> down;
    std::map<QString, int> places;
    auto texts = content.GetQualitativeArguments();
    for (int k = 0; k < int(texts.size()); ++k)
        places[texts[std::size_t(k)]] = k;
    for (int s = 0; s < content.GetSeriesCount(); ++s) {
        const auto& series = content.GetSeries(s);
        if (!series.IsVisible())
            continue;
        bool qualitative = series.IsQualitative();
        const auto& points = series.GetPoints();
        auto& pieces = all[std::size_t(s)];
        for (int i = 0; i < points.GetCount(); ++i) {
            const auto& point = points.GetAt(i);
            double position;
            // Every text is already in the map, because the list it was built from covers the same
            // visible series and formats numbers the same way.
            if (qualitative)
                position = places[point.HasTextArgument() ? point.GetArgument()
                                                          : NumberText(point.GetArgumentValue())];
            else if (point.HasTextArgument())
                continue;
            else
                position = point.GetArgumentValue();
            QColor colour = point.GetColor().isValid() ? point.GetColor() : series.GetColor();
            double v = point.GetValue(0);
            // This check has to precede the stacking, since a not-a-number key would break the
            // ordering of the maps.
            if (!std::isfinite(position)) {
                continue;
            } else if (series.GetKind() == ChartSeriesKind::Line) {
                // Lines keep values that are not finite, so that Draw can interrupt the line
                // there; bars with such values are dropped below.
                pieces.push_back({position, v, v, colour});
            } else if (!std::isfinite(v) ||
                       (point.GetValueLength() == 2 && !std::isfinite(point.GetValue(1)))) {
                continue;
            } else if (series.GetKind() == ChartSeriesKind::StackedBar) {
                // The old total is the start of the piece and is raised only afterwards. Values 3,
                // -1 and 2 at one place give the pieces 0 to 3, 0 to -1 and 3 to 5.
                auto& stack = v >= 0 ? up[position] : down[position];
                pieces.push_back({position, stack, stack + v, colour});
                stack += v;
            } else if (series.GetKind() == ChartSeriesKind::RangeBar && point.GetValueLength() == 2) {
                pieces.push_back({position, point.GetValue(0), point.GetValue(1), colour});
            } else {
                pieces.push_back({position, 0, v, colour});
            }
        }
    }
    return all;
}

} // namespace

// When no finite value is found it returns false and leaves min and max untouched, so the caller
// must check the result. barsShown is set even by a visible bar series without points. Along the
// argument axis only the centres of bars count, not their widths.
bool CXTPChartContent::GetDataExtent(bool argumentAxis, double& min, double& max, bool& barsShown) const
{
    barsShown = false;
    bool any = false;
    auto all = Pieces(*this);
    for (int s = 0; s < GetSeriesCount(); ++s) {
        const auto& series = GetSeries(s);
        if (!series.IsVisible())
            continue;
        if (IsBarKind(series.GetKind()))
            barsShown = true;
        for (const auto& piece : all[std::size_t(s)]) {
            double values[2] = {argumentAxis ? piece.position : piece.from,
                                argumentAxis ? piece.position : piece.to};
            for (double v : values) {
                if (!std::isfinite(v))
                    continue;
                min = any ? std::min(min, v) : v;
                max = any ? std::max(max, v) : v;
                any = true;
            }
        }
    }
    return any;
}

QRect CXTPChartContent::GetPlotRect(const QRect& rect, const QFont& font) const
{
    return MakeLayout(*this, rect, font).plot.toRect();
}

void CXTPChartContent::Draw(QPainter& p, const QRect& rect, const QFont& font) const
{
    const Layout l = MakeLayout(*this, rect, font);
    const auto& ax = m_diagram.GetAxisX();
    const auto& ay = m_diagram.GetAxisY();
    QFont xFont = AxisFont(ax, font);
    QFont yFont = AxisFont(ay, font);
    p.save();
    // Bars, grid and axes are drawn without smoothing to keep their edges sharp; it is switched on
    // only for the paths of line series.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect, m_back);

    // Titles, centred over the whole width.
    int y = l.titlesTop;
    for (const auto& title : m_titles) {
        if (!title->IsVisible() || title->GetText().isEmpty())
            continue;
        QFont tf = TitleFont(*title, font);
        QFontMetrics fm(tf);
        p.setFont(tf);
        p.setPen(title->GetTextColor());
        p.drawText(QRect(rect.left(), y, rect.width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                   title->GetText());
        y += fm.height() + 4;
    }

    // The plot's background and grid.
    if (m_diagram.GetPaneFillMode() == 1) {
        QLinearGradient gradient(l.plot.topLeft(), l.plot.bottomLeft());
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, m_diagram.GetPaneBackColor());
        p.fillRect(l.plot, gradient);
    } else {
        p.fillRect(l.plot, m_diagram.GetPaneBackColor());
    }
    // Parts of series outside the visible range are cut off here. Axis labels and titles lie
    // outside the plot, so the clip has to be lifted before they are drawn.
    p.setClipRect(l.plot);
    QPen grid(QColor(215, 215, 215), 1, Qt::DotLine);
    p.setPen(grid);
    if (ay.IsGridVisible())
        for (double v : l.yTicks)
            p.drawLine(QPointF(l.plot.left(), double(Pixel(l.Y(v)))),
                       QPointF(l.plot.right(), double(Pixel(l.Y(v)))));
    if (ax.IsGridVisible())
        for (double a : l.xTicks)
            p.drawLine(QPointF(double(Pixel(l.X(a))), l.plot.top()),
                       QPointF(double(Pixel(l.X(a))), l.plot.bottom()));

    // Bars: every Bar series and every side-by-side range-bar series takes one place of the group at an
    // argument, all stacked-bar series together one; other range bars span the whole group.
    auto all = Pieces(*this);
    // Stays -1 for hidden series, lines and range bars that span the group; only series with a
    // slot are narrowed and shifted.
    std::vector<int> slotOf(m_series.size(), -1);
    int slotCount = 0;
    int stackSlot = -1;
    double groupWidth = 0;
    for (std::size_t s = 0; s < m_series.size(); ++s) {
        const auto& series = *m_series[s];
        if (!series.IsVisible() || !IsBarKind(series.GetKind()))
            continue;
        // The first visible bar series with a width other than 0 sets the width of the whole
        // group, and the widths of the others are then not used.
        if (groupWidth == 0)
            groupWidth = series.GetBarWidth();
        if (series.GetKind() == ChartSeriesKind::StackedBar) {
            if (stackSlot < 0)
                stackSlot = slotCount++;
            slotOf[s] = stackSlot;
        } else if (series.GetKind() == ChartSeriesKind::Bar || series.IsSideBySide()) {
            slotOf[s] = slotCount++;
        }
    }
    p.setFont(xFont);
    for (std::size_t s = 0; s < m_series.size(); ++s) {
        const auto& series = *m_series[s];
        if (!series.IsVisible())
            continue;
        const auto& pieces = all[s];
        if (series.GetKind() == ChartSeriesKind::Line) {
            p.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            bool open = false;
            // Points are joined in the order they were added, without sorting by argument. A value
            // that cannot be drawn closes the run, and the next good point starts a new one,
            // leaving a gap.
            for (const auto& piece : pieces) {
                QPointF at(l.X(piece.position), l.Y(piece.to));
                if (!std::isfinite(piece.to) || std::isnan(at.x()) || std::isnan(at.y())) {
                    open = false;
                    continue;
                }
                if (open)
                    path.lineTo(at);
                else
                    path.moveTo(at);
                open = true;
            }
            p.setPen(
                QPen(series.GetColor(), series.GetLineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Without this, drawPath would also fill the area enclosed by the line with whatever
            // brush is set.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            p.setRenderHint(QPainter::Antialiasing, false);
            // A second pass, so that markers and labels lie on top of the whole line. Markers use
            // the point's own colour while the line keeps that of the series.
            for (const auto& piece : pieces) {
                if (!std::isfinite(piece.to) || std::isnan(l.X(piece.position)) || std::isnan(l.Y(piece.to)))
                    continue;
                if (series.IsMarkersVisible())
                    p.fillRect(QRectF(l.X(piece.position) - 2.5, l.Y(piece.to) - 2.5, 5, 5), piece.colour);
                if (series.IsPointLabelsVisible())
                    DrawPointLabel(p, l, piece.position, piece.to, piece.to, series.GetColor());
            }
            continue;
        }
        double width = groupWidth > 0 ? groupWidth : series.GetBarWidth();
        double offset = 0;
        // With a group width of 0.6 and three slots each bar is 0.2 wide, and the centres are
        // shifted by -0.2, 0 and 0.2 from the argument.
        if (slotOf[s] >= 0) {
            width /= slotCount;
            offset = -groupWidth / 2 + (slotOf[s] + 0.5) * width;
        }
        for (const auto& piece : pieces) {
            FillBar(p, l, piece.position + offset, width, piece.from, piece.to, piece.colour);
            if (series.GetKind() == ChartSeriesKind::RangeBar) {
                p.setPen(QPen(piece.colour.darker(160), 2));
                double x0 = l.X(piece.position + offset - width / 2) - 2;
                double x1 = l.X(piece.position + offset + width / 2) + 2;
                double lowValue = std::min(piece.from, piece.to);
                double highValue = std::max(piece.from, piece.to);
                if (std::isnan(x0) || std::isnan(x1))
                    continue;
                if (series.IsMinMarkerVisible() && !std::isnan(l.Y(lowValue)))
                    p.drawLine(QPointF(x0, l.Y(lowValue)), QPointF(x1, l.Y(lowValue)));
                if (series.IsMaxMarkerVisible() && !std::isnan(l.Y(highValue)))
                    p.drawLine(QPointF(x0, l.Y(highValue)), QPointF(x1, l.Y(highValue)));
            }
            // The label shows the length of the piece, so a stacked bar from 3 to 5 reads 2, its
            // own value and not the total, and a range bar shows its span.
            if (series.IsPointLabelsVisible())
                DrawPointLabel(p, l, piece.position + offset, std::max(piece.from, piece.to),
                               piece.to - piece.from, series.GetColor());
        }
    }

    // Constant lines, over the series: one pixel row (column) at the floor of the value's place.
    for (const CXTPChartAxis* axis : {&ay, &ax}) {
        double lo = axis->IsArgumentAxis() ? l.xmin : l.ymin;
        double hi = axis->IsArgumentAxis() ? l.xmax : l.ymax;
        p.setFont(axis->IsArgumentAxis() ? xFont : yFont);
        QFontMetrics fm(p.font());
        for (int i = 0; i < axis->GetConstantLineCount(); ++i) {
            const auto& line = axis->GetConstantLine(i);
            double v = line.GetAxisValue();
            // Both ends of the visible range are included, and the negated form also skips a value
            // that is not a number.
            if (!line.IsVisible() || !(v >= lo && v <= hi))
                continue;
            int w = line.GetLineWidth();
            p.setPen(line.GetColor());
            if (axis->IsArgumentAxis()) {
                int column = Pixel(l.X(v));
                // The width is spread around the column: 3 pixels cover one on each side, while 2
                // cover the column and the one to its right.
                p.fillRect(QRect(column - (w - 1) / 2, int(l.plot.top()), w, int(l.plot.height())),
                           line.GetColor());
                if (line.IsTextVisible())
                    p.drawText(QPointF(column + 3, l.plot.top() + fm.ascent() + 2), line.GetText());
            } else {
                int row = std::min(Pixel(l.Y(v)), int(l.plot.bottom()));
                p.fillRect(QRect(int(l.plot.left()), row - (w - 1) / 2, int(l.plot.width()), w),
                           line.GetColor());
                if (line.IsTextVisible())
                    p.drawText(QPointF(l.plot.right() - fm.horizontalAdvance(line.GetText()) - 4,
                                       row - (w - 1) / 2 - fm.descent() - 2),
                               line.GetText());
            }
        }
    }
    p.setClipping(false);

    // Axis lines, ticks, labels and titles.
    int plotLeft = int(l.plot.left());
    int plotBottom = int(l.plot.top() + l.plot.height());
    // The axis lines lie just outside the plot, one column left of it and one row below, so they
    // cover no data; both include the corner pixel where they meet.
    p.fillRect(QRect(plotLeft - 1, int(l.plot.top()), 1, int(l.plot.height()) + 1), ay.GetColor());
    p.fillRect(QRect(plotLeft - 1, plotBottom, int(l.plot.width()) + 1, 1), ax.GetColor());
    if (ay.IsLabelsVisible()) {
        p.setFont(yFont);
        QFontMetrics fm(yFont);
        p.setPen(ay.GetColor());
        for (double v : l.yTicks) {
            int row = Pixel(l.Y(v));
            p.drawLine(plotLeft - 1 - kTick, row, plotLeft - 2, row);
            QString text = NumberText(v);
            p.drawText(
                QPointF(plotLeft - kTick - 3 - fm.horizontalAdvance(text), row + fm.ascent() / 2.0 - 1),
                text);
        }
    }
    if (ay.IsTitleVisible() && !ay.GetTitle().isEmpty()) {
        p.setFont(yFont);
        p.setPen(ay.GetColor());
        QFontMetrics fm(yFont);
        // Turning by -90 degrees makes the text run upwards, so its start is moved half its length
        // below the plot's centre. The inner save and restore keep the turn from affecting the
        // argument labels.
        p.save();
        p.translate(l.yTitleLeft + fm.ascent(),
                    l.plot.center().y() + fm.horizontalAdvance(ay.GetTitle()) / 2.0);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), ay.GetTitle());
        p.restore();
    }
    if (ax.IsLabelsVisible()) {
        p.setFont(xFont);
        QFontMetrics fm(xFont);
        p.setPen(ax.GetColor());
        for (double a : l.xTicks) {
            int column = Pixel(l.X(a));
            p.drawLine(column, plotBottom + 1, column, plotBottom + kTick);
            // On a text axis the tick is a whole index that MakeLayout took from this same list,
            // so the lookup stays in range.
            QString text = l.categories.empty() ? NumberText(a) : l.categories[std::size_t(a)];
            // The labels move down by the scroll bar's height under the same condition that made
            // MakeLayout reserve it.
            int labelTop = plotBottom + kTick + (m_diagram.IsAllowScroll() ? kScrollBar : 0);
            p.drawText(QPointF(column - fm.horizontalAdvance(text) / 2.0, labelTop + fm.ascent()), text);
        }
    }
    if (ax.IsTitleVisible() && !ax.GetTitle().isEmpty()) {
        p.setFont(xFont);
        QFontMetrics fm(xFont);
        p.setPen(ax.GetColor());
        p.drawText(QRectF(l.plot.left(), l.xTitleTop, l.plot.width(), fm.height()), Qt::AlignCenter,
                   ax.GetTitle());
    }

    // The scroll bar under the plot: the visible range within the whole range it may move in.
    if (!l.scrollTrack.isEmpty() && !ax.IsViewAutoRange()) {
        double lo = 0;
        double hi = 0;
        ax.ScrollBounds(lo, hi);
        // The bar appears only when there is more to see than the visible range; the slack ignores
        // differences that are mere rounding.
        if (hi - lo > (l.xmax - l.xmin) * (1 + 1e-9)) {
            p.fillRect(l.scrollTrack, QColor(228, 228, 228));
            // With a track 300 pixels wide, bounds 0 to 100 and a view of 20 to 50, the scale is
            // 3, so the thumb starts 60 pixels in and is 90 wide. It is kept at least 6 wide to
            // remain visible when zoomed far in.
            double scale = l.scrollTrack.width() / (hi - lo);
            QRectF thumb(l.scrollTrack.left() + (l.xmin - lo) * scale, l.scrollTrack.top(),
                         std::max(6.0, (l.xmax - l.xmin) * scale), l.scrollTrack.height());
            p.fillRect(thumb, QColor(150, 150, 150));
        }
    }

    // The legend.
    if (!l.legend.isEmpty()) {
        auto entries = GetLegendEntries();
        p.setFont(font);
        QFontMetrics fm(font);
        p.fillRect(l.legend, Qt::white);
        p.setPen(QColor(160, 160, 160));
        p.setBrush(Qt::NoBrush);
        p.drawRect(l.legend.adjusted(0, 0, -1, -1));
        int rowHeight = std::max(fm.height(), kSwatch) + 2;
        int rowTop = l.legend.top() + kLegendPad;
        for (const auto& entry : entries) {
            int swatchTop = rowTop + (rowHeight - kSwatch) / 2;
            p.fillRect(QRect(l.legend.left() + kLegendPad, swatchTop, kSwatch, kSwatch), entry.colour);
            p.setPen(QColor(40, 40, 40));
            p.drawText(QRect(l.legend.left() + kLegendPad + kSwatch + 4, rowTop, l.legend.width(), rowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, entry.text);
            rowTop += rowHeight;
        }
    }
    // Gives the caller back its pen, brush, font, clip and render hints, all of which were changed
    // above.
    p.restore();
}

} // namespace compat::ui
