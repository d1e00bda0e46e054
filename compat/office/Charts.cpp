// Charts in documents: a DrawingML chart part of one of fifteen kinds, series by rows, with category and
// series names and every value cached in the part, placed inline at the insertion point. No spreadsheet is
// embedded: readers draw the cached values.
#include "compat/office/DocumentImpl.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace compat::office {

namespace {

// Validates the request, builds a complete chart XML document in a new package part, then links it
// to the story under the selection through a relationship and an inline drawing. InsertChart
// drives this and hands the content to WriteChart, which takes the element and axis layout from
// InfoOf and appends series, caches and axes with the small helpers. Those helpers only append,
// and the chart schema fixes the order of children, so the order of the calls is the order in the
// file. The three axis ids tie the chart element to its axes and have to differ from each other.
constexpr const char* kNsC = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr const char* kRelChart = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
constexpr const char* kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr double kEmuPerPoint = 12700.0;
constexpr const char* kCatAx = "111111111";
constexpr const char* kValAx = "222222222";
constexpr const char* kSerAx = "333333333";

// Appends a child whose whole content is its val attribute, the form most chart settings take. The
// node is returned so that a caller can go on adding to it.
pugi::xml_node Val(pugi::xml_node parent, const char* name, const std::string& value)
{
    pugi::xml_node n = parent.append_child(name);
    n.append_attribute("val").set_value(value.c_str());
    return n;
}

// Spreadsheet letters have no zero digit, so one is subtracted before each division. 26 gives Z
// and stops; 27 gives A, then 26 / 26 = 1 gives another A, hence AA. 0 gives an empty name.
std::string ColumnName(std::size_t column) // from 1
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

// Quotes a sheet name for a cell formula. An apostrophe inside is doubled, since a single one
// would end the name early: Bob's becomes 'Bob''s'.
std::string Quoted(const std::string& sheet)
{
    std::string q = "'";
    for (char c : sheet)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// Fifteen significant digits keep decimal input readable: 0.1 stays 0.1, where seventeen digits
// would show the binary rounding error.
std::string Number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Rich text of a title or an axis title.
void Title(pugi::xml_node parent, const std::string& text)
{
    pugi::xml_node title = parent.append_child("c:title");
    pugi::xml_node rich = title.append_child("c:tx").append_child("c:rich");
    rich.append_child("a:bodyPr");
    pugi::xml_node p = rich.append_child("a:p");
    p.append_child("a:r").append_child("a:t").text().set(text.c_str());
    Val(title, "c:overlay", "0");
}

// Writes a cell reference together with the texts it stands for. The count comes before the
// points, and each point carries its index from 0.
void StringCache(pugi::xml_node parent, const std::string& formula, const std::vector<std::string>& texts)
{
    pugi::xml_node ref = parent.append_child("c:strRef");
    ref.append_child("c:f").text().set(formula.c_str());
    pugi::xml_node cache = ref.append_child("c:strCache");
    Val(cache, "c:ptCount", std::to_string(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        pugi::xml_node pt = cache.append_child("c:pt");
        pt.append_attribute("idx").set_value(static_cast<unsigned long long>(i));
        pt.append_child("c:v").text().set(texts[i].c_str());
    }
}

// The numeric twin of StringCache. The count covers gaps too while their points are left out, so
// the others keep their places: 3, NaN, 5 gives a count of 3 and points 0 and 2.
void NumberCache(pugi::xml_node parent, const std::string& formula, const std::vector<double>& values)
{
    pugi::xml_node ref = parent.append_child("c:numRef");
    ref.append_child("c:f").text().set(formula.c_str());
    pugi::xml_node cache = ref.append_child("c:numCache");
    cache.append_child("c:formatCode").text().set("General");
    Val(cache, "c:ptCount", std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i]))
            continue; // a gap
        pugi::xml_node pt = cache.append_child("c:pt");
        pt.append_attribute("idx").set_value(static_cast<unsigned long long>(i));
        pt.append_child("c:v").text().set(Number(values[i]).c_str());
    }
}

// Fills of the series (or of a pie's points), in turn; readers without a chart style draw none otherwise.
constexpr const char* kColours[] = {"4472C4", "ED7D31", "A5A5A5", "FFC000", "5B9BD5", "70AD47"};

// Colours repeat after the end of the table: index 7 takes entry 7 % 6 = 1. With `line` set only
// the outline is coloured, because a fill means nothing for a series drawn as a stroke; otherwise
// fill and outline share the colour.
void Fill(pugi::xml_node parent, std::size_t index, bool line)
{
    pugi::xml_node spPr = parent.append_child("c:spPr");
    const char* colour = kColours[index % std::size(kColours)];
    if (!line)
        Val(spPr.append_child("a:solidFill"), "a:srgbClr", colour);
    pugi::xml_node ln = spPr.append_child("a:ln");
    // Line widths are in EMU: 28575 / 12700 = 2.25 points.
    if (line)
        ln.append_attribute("w").set_value("28575");
    Val(ln.append_child("a:solidFill"), "a:srgbClr", colour);
}

struct KindInfo {
    const char* element;
    int axes; // 0 none, 2 category and value, 3 with a series axis, -2 two value axes (scatter)
};

// Kinds that share an element are told apart later in WriteChart: Column and Bar by their
// direction, ConeColumn and Column3D by grouping, shape and the third axis. A value outside the
// enumeration ends as a plain bar chart.
KindInfo InfoOf(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Column:
    case ChartKind::Bar:
        return {"c:barChart", 2};
    case ChartKind::LineMarkers:
        return {"c:lineChart", 2};
    case ChartKind::Pie:
        return {"c:pieChart", 0};
    case ChartKind::RadarMarkers:
        return {"c:radarChart", 2};
    case ChartKind::ScatterSmooth:
        return {"c:scatterChart", -2};
    case ChartKind::ConeColumn:
        return {"c:bar3DChart", 2};
    case ChartKind::Column3D:
        return {"c:bar3DChart", 3};
    case ChartKind::Line3D:
        return {"c:line3DChart", 3};
    case ChartKind::Pie3D:
        return {"c:pie3DChart", 0};
    case ChartKind::Area3D:
        return {"c:area3DChart", 3};
    case ChartKind::Area:
        return {"c:areaChart", 2};
    case ChartKind::Doughnut:
        return {"c:doughnutChart", 0};
    case ChartKind::Surface3D:
        return {"c:surface3DChart", 3};
    case ChartKind::SurfaceTopView:
        return {"c:surfaceChart", 3};
    }
    return {"c:barChart", 2};
}

// Appends one axis to the plot area. `id` must be among the ids listed in the chart element, and
// `cross` must name another axis of the same plot. An empty title writes no title element.
void Axis(pugi::xml_node plot, const char* element, const char* id, const char* cross, const char* pos,
          const std::string& title, bool gridlines)
{
    pugi::xml_node ax = plot.append_child(element);
    Val(ax, "c:axId", id);
    Val(ax.append_child("c:scaling"), "c:orientation", "minMax");
    Val(ax, "c:delete", "0");
    Val(ax, "c:axPos", pos);
    if (gridlines)
        ax.append_child("c:majorGridlines");
    if (!title.empty())
        Title(ax, title);
    Val(ax, "c:majorTickMark", "out");
    Val(ax, "c:minorTickMark", "none");
    Val(ax, "c:tickLblPos", "nextTo");
    Val(ax, "c:crossAx", cross);
    Val(ax, "c:crosses", "autoZero");
    // The closing elements depend on the axis type, and a series axis takes neither set. The name
    // is wrapped in a string because comparing the bare pointers would not compare the text.
    if (std::string(element) == "c:catAx") {
        Val(ax, "c:auto", "1");
        Val(ax, "c:lblAlgn", "ctr");
        Val(ax, "c:lblOffset", "100");
    } else if (std::string(element) == "c:valAx") {
        Val(ax, "c:crossBetween", "between");
    }
}

// The chart part's document.
void WriteChart(pugi::xml_document& doc, const ChartData& data)
{
    pugi::xml_node space = doc.append_child("c:chartSpace");
    space.append_attribute("xmlns:c").set_value(kNsC);
    space.append_attribute("xmlns:a").set_value(kNsA);
    space.append_attribute("xmlns:r").set_value(kNsR);
    Val(space, "c:roundedCorners", "0");
    pugi::xml_node chart = space.append_child("c:chart");
    if (!data.title.empty())
        Title(chart, data.title);
    // Without a title this is set to 1, which keeps a reader from making one up, for example from
    // the name of a single series.
    Val(chart, "c:autoTitleDeleted", data.title.empty() ? "1" : "0");
    const ChartKind kind = data.kind;
    const KindInfo info = InfoOf(kind);
    // The top view of a surface uses an element without 3D in its name but still needs a view, so
    // it is added by hand.
    bool threeD =
        std::string(info.element).find("3D") != std::string::npos || kind == ChartKind::SurfaceTopView;
    if (threeD) {
        pugi::xml_node view = chart.append_child("c:view3D");
        bool top = kind == ChartKind::SurfaceTopView;
        // The top view looks straight down at 90 degrees with no turn and no perspective; the
        // other kinds are tilted by 15 and turned by 20.
        Val(view, "c:rotX", top ? "90" : "15");
        Val(view, "c:rotY", top ? "0" : "20");
        // The condition covers both comparisons: a 3D pie and the top view get 0, the rest get
        // right-angled axes.
        Val(view, "c:rAngAx", kind == ChartKind::Pie3D || top ? "0" : "1");
        if (top)
            Val(view, "c:perspective", "0");
    }
    pugi::xml_node plot = chart.append_child("c:plotArea");
    plot.append_child("c:layout");
    pugi::xml_node type = plot.append_child(info.element);
    // Settings that the schema places before the series. Pie and doughnut have none and fall to
    // the default; what has to follow the series is written by the second switch below.
    switch (kind) {
    case ChartKind::Column:
    case ChartKind::Bar:
        Val(type, "c:barDir", kind == ChartKind::Bar ? "bar" : "col");
        Val(type, "c:grouping", "clustered");
        break;
    case ChartKind::ConeColumn:
        Val(type, "c:barDir", "col");
        Val(type, "c:grouping", "clustered");
        break;
    case ChartKind::Column3D:
        Val(type, "c:barDir", "col");
        Val(type, "c:grouping", "standard");
        break;
    case ChartKind::LineMarkers:
    case ChartKind::Line3D:
    case ChartKind::Area:
    case ChartKind::Area3D:
        Val(type, "c:grouping", "standard");
        break;
    case ChartKind::RadarMarkers:
        Val(type, "c:radarStyle", "marker");
        break;
    case ChartKind::ScatterSmooth:
        Val(type, "c:scatterStyle", "smoothMarker");
        break;
    case ChartKind::Surface3D:
    case ChartKind::SurfaceTopView:
        Val(type, "c:wireframe", "0");
        break;
    default:
        break;
    }
    const bool surface = kind == ChartKind::Surface3D || kind == ChartKind::SurfaceTopView;
    // Surface charts have no such element in the schema. Kinds without axes vary the colour by
    // point, the others by series.
    if (!surface)
        Val(type, "c:varyColors", info.axes == 0 ? "1" : "0");

    // The values' cells as the grid lays them out: categories in row 1 from column B, series names in
    // column A from row 2.
    const std::string sheet = Quoted(data.sheet) + "!";
    // Column A holds the series names, so the last column is one further than the number of
    // categories: three categories give column D and the range $B$1:$D$1.
    const std::size_t columns = data.categories.size() + 1;
    const std::string lastColumn = ColumnName(columns);
    const std::string categoriesRef = sheet + "$B$1:$" + lastColumn + "$1";
    // The names decide how many series there are, and rows of values beyond them are not written.
    // Series 0 sits in row 2, with its name in $A$2 and its values from $B$2.
    for (std::size_t s = 0; s < data.seriesNames.size(); ++s) {
        const std::string row = std::to_string(s + 2);
        pugi::xml_node ser = type.append_child("c:ser");
        Val(ser, "c:idx", std::to_string(s));
        Val(ser, "c:order", std::to_string(s));
        StringCache(ser.append_child("c:tx"), sheet + "$A$" + row, {data.seriesNames[s]});
        const bool lines = kind == ChartKind::LineMarkers || kind == ChartKind::RadarMarkers ||
                           kind == ChartKind::ScatterSmooth;
        Fill(ser, s, lines);
        if (kind == ChartKind::LineMarkers || kind == ChartKind::RadarMarkers ||
            kind == ChartKind::ScatterSmooth)
            Val(ser.append_child("c:marker"), "c:symbol", "auto");
        // Keeps the series colour on bars below zero instead of an inverted fill.
        if (kind == ChartKind::Bar || kind == ChartKind::Column)
            Val(ser, "c:invertIfNegative", "0");
        if (info.axes == 0) {
            // A pie's or doughnut's points each in their own colour.
            for (std::size_t i = 0; i < data.categories.size(); ++i) {
                pugi::xml_node dPt = ser.append_child("c:dPt");
                Val(dPt, "c:idx", std::to_string(i));
                Val(dPt, "c:bubble3D", "0");
                Fill(dPt, i, false);
            }
        }
        // Works on a copy brought to one value per category: a missing or short row is filled up
        // with NaN, which NumberCache turns into gaps, and a long row is cut. With four
        // categories, the row 1, 2 becomes 1, 2, gap, gap.
        std::vector<double> values = s < data.values.size() ? data.values[s] : std::vector<double>{};
        values.resize(data.categories.size(), std::nan(""));
        const std::string valuesRef = sheet + "$B$" + row + ":$" + lastColumn + "$" + row;
        // A scatter series names its data xVal and yVal instead of cat and val. The categories go
        // in as text here too.
        if (kind == ChartKind::ScatterSmooth) {
            StringCache(ser.append_child("c:xVal"), categoriesRef, data.categories);
            NumberCache(ser.append_child("c:yVal"), valuesRef, values);
            Val(ser, "c:smooth", "1");
        } else {
            StringCache(ser.append_child("c:cat"), categoriesRef, data.categories);
            NumberCache(ser.append_child("c:val"), valuesRef, values);
            if (kind == ChartKind::ConeColumn)
                Val(ser, "c:shape", "cone");
            if (kind == ChartKind::LineMarkers)
                Val(ser, "c:smooth", "0");
        }
    }
    // Settings that must come after the series but before the axis ids.
    switch (kind) {
    case ChartKind::Column:
    case ChartKind::Bar:
        Val(type, "c:gapWidth", "150");
        break;
    case ChartKind::ConeColumn:
    case ChartKind::Column3D:
        Val(type, "c:gapWidth", "150");
        Val(type, "c:shape", kind == ChartKind::ConeColumn ? "cone" : "box");
        break;
    case ChartKind::LineMarkers:
        Val(type, "c:marker", "1");
        break;
    case ChartKind::Pie:
        Val(type, "c:firstSliceAng", "0");
        break;
    case ChartKind::Doughnut:
        Val(type, "c:firstSliceAng", "0");
        Val(type, "c:holeSize", "50");
        break;
    default:
        break;
    }
    // The ids listed in the chart element must match the axes appended to the plot area after it,
    // or the chart refers to axes that do not exist.
    if (info.axes != 0) {
        Val(type, "c:axId", kCatAx);
        Val(type, "c:axId", kValAx);
        if (info.axes == 3)
            Val(type, "c:axId", kSerAx);
        bool bars = kind == ChartKind::Bar;
        // Scatter has two value axes; the horizontal one reuses the category id and title.
        if (info.axes == -2) {
            Axis(plot, "c:valAx", kCatAx, kValAx, "b", data.categoryTitle, false);
            Axis(plot, "c:valAx", kValAx, kCatAx, "l", data.valueTitle, true);
        } else {
            // Horizontal bars swap the sides: categories go to the left and values to the bottom.
            // The gridlines belong to the value axis in both cases.
            Axis(plot, "c:catAx", kCatAx, kValAx, bars ? "l" : "b", data.categoryTitle, false);
            Axis(plot, "c:valAx", kValAx, kCatAx, bars ? "b" : "l", data.valueTitle, true);
            if (info.axes == 3)
                Axis(plot, "c:serAx", kSerAx, kValAx, "b", {}, false);
        }
    }
    pugi::xml_node legend = chart.append_child("c:legend");
    Val(legend, "c:legendPos", "r");
    Val(legend, "c:overlay", "0");
    Val(chart, "c:plotVisOnly", "1");
}

} // namespace

// Inserts the chart at the selection. Arguments are checked before anything is created, so a
// refused chart leaves the document as it was.
Status WordDocument::InsertChart(const ChartData& chart)
{
    Impl& d = *m_impl;
    if (chart.categories.empty() || chart.seriesNames.empty())
        return Status::Fail("A chart needs at least one series and one category.");
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes. The upper
    // bound keeps the extent at 1.27e9 EMU or less, within a signed 32-bit range.
    if (!(chart.widthPoints > 0) || !(chart.heightPoints > 0) || chart.widthPoints > 1e5 ||
        chart.heightPoints > 1e5)
        return Status::Fail("The value is out of range.");
    Status st;
    std::string name = d.UniquePartName("word/charts/chart", "xml");
    Part* part = d.GetPart(name, &st);
    if (!part)
        return st;
    WriteChart(part->xml, chart);
    part->dirty = true;
    // The .xml extension alone does not say that the part is a chart, so its content type is
    // registered by part name.
    d.AddOverride(name, kChartType);
    Part& owner = *d.sel.part;
    // A relationship target is resolved against the folder of the part that owns it. For an owner
    // in word/ the prefix of five characters is dropped, leaving charts/...; any other owner gets
    // a path from the package root.
    std::string target = owner.name.rfind("word/", 0) == 0 ? name.substr(5) : "/" + name;
    std::string relId = d.AddRel(owner, kRelChart, target);

    d.Collapse();
    pugi::xml_node run = d.InsertAtPoint("w:r");
    // The counter is shared with the pictures, so charts and pictures do not get the same drawing
    // id.
    const int id = d.nextDrawingId++;
    pugi::xml_node holder = run.append_child("w:drawing").append_child("wp:inline");
    for (const char* a : {"distT", "distB", "distL", "distR"})
        holder.append_attribute(a).set_value("0");
    pugi::xml_node extent = holder.append_child("wp:extent");
    // One inch, 72 points, becomes 72 * 12700 = 914400 EMU.
    extent.append_attribute("cx").set_value(std::llround(chart.widthPoints * kEmuPerPoint));
    extent.append_attribute("cy").set_value(std::llround(chart.heightPoints * kEmuPerPoint));
    pugi::xml_node effect = holder.append_child("wp:effectExtent");
    for (const char* a : {"l", "t", "r", "b"})
        effect.append_attribute(a).set_value("0");
    pugi::xml_node docPr = holder.append_child("wp:docPr");
    docPr.append_attribute("id").set_value(id);
    docPr.append_attribute("name").set_value(("Chart " + std::to_string(id)).c_str());
    holder.append_child("wp:cNvGraphicFramePr");
    pugi::xml_node graphic = holder.append_child("a:graphic");
    graphic.append_attribute("xmlns:a").set_value(kNsA);
    pugi::xml_node data = graphic.append_child("a:graphicData");
    // The uri tells the reader what kind of graphic follows; it has to be the chart namespace for
    // the c:chart reference to be understood.
    data.append_attribute("uri").set_value(kNsC);
    pugi::xml_node ref = data.append_child("c:chart");
    ref.append_attribute("xmlns:c").set_value(kNsC);
    ref.append_attribute("xmlns:r").set_value(kNsR);
    ref.append_attribute("r:id").set_value(relId.c_str());
    owner.dirty = true;
    return {};
}

} // namespace compat::office
