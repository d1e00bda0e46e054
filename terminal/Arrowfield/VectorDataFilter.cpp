/*
 * Connects the vector settings, the update records and the two vector graphs. Resolve builds the
 * item lists of a graph from its wiring group and gives them traces; ApplyUMag and ApplyIMag then
 * adjust those traces and the scale texts. Update takes each new set of records, computes phase
 * differences against the group's first voltage, turns them into phasors for the traces, and
 * writes the text rows around them. Until Resolve has filled the lists of a graph, Update passes
 * it by. Both select the graph's entry as current in the settings, because the group lookups go by
 * the current entry.
 */
#include "terminal/Arrowfield/VectorDataFilter.h"

#include "base/records/QwInfoWrapper.h"
#include "terminal/ValueText.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Indexed by the wiring code; code 4 is the one drawn as a voltage triangle.
constexpr const char* kWiringNames[] = {"1P2W", "1P3W", "3P3W", "3P4W", "3V3A"};
constexpr std::int32_t kPhaseU = 101, kPhaseI = 102, kU = 14, kI = 15;

// The same element under another code and order. The trace is left out, so the copy serves for
// lookups and labels only.
TerminalItem With(const TerminalItem& item, std::int32_t code, std::int32_t order)
{
    return {code, item.element, order, nullptr};
}

} // namespace

const QwInfo* CVectorDataFilter::info() const
{
    return m_record ? m_record->record() : nullptr;
}

// Gives -1 without a record or for a negative element, which matches none of the wiring codes
// tested here.
std::int32_t CVectorDataFilter::wiringOf(std::int32_t element) const
{
    const QwInfo* record = info();
    return record && element >= 0 ? record->get(qwinfo::wiring).value(static_cast<std::size_t>(element), -1)
                                  : -1;
}

bool CVectorDataFilter::triangle(std::uint32_t g) const
{
    return !m_voltages[g].empty() && wiringOf(m_voltages[g][0].element) == 4;
}

std::string CVectorDataFilter::label(const TerminalItem& item, std::string* unit) const
{
    std::string name, u;
    FormatItemLabel(item, m_counts, &name, &u);
    if (unit)
        *unit = u;
    return name;
}

// Brings an angle in degrees into the range from 0 up to 360. trunc rounds toward zero, so a
// negative angle leaves a negative rest and needs one more turn: 725 becomes 5, and -30 stays -30
// until 360 is added, giving 330.
double CVectorDataFilter::Normalize360(double a)
{
    double r = a - 360.0 * std::trunc(a / 360.0);
    if (r < 0)
        r += 360.0;
    return r;
}

// Neighbouring elements get neighbouring colours, and each code starts its own run, wrapped to 16
// entries. With 6 elements, code 101 starts at 6 * 103 = 618, which is 10 modulo 16, and code 102
// at 624, which is 0. The codes in the switch have fixed colours.
int CVectorDataFilter::ColorIndex(std::int32_t code, std::int32_t element, std::uint32_t elements)
{
    if ((code >= 1 && code <= 72) || (code >= 75 && code <= 104) || (code >= 107 && code <= 116))
        return static_cast<int>(
            (static_cast<std::uint32_t>(element) + elements * static_cast<std::uint32_t>(code + 2)) & 15u);
    switch (code) {
    case 73:
        return 12;
    case 74:
        return 13;
    case 105:
        return 14;
    case 106:
        return 15;
    default:
        return 0;
    }
}

// The range times the crest factor, and times the transformer ratio when scaling is on: a range of
// 300 with crest factor 3 gives 900, or 9000 with a ratio of 10. Codes other than kU and kI, and
// elements the record lacks, give 0.
double CVectorDataFilter::FullScale(const TerminalItem& item, const QwInfo* record)
{
    if (!record || item.element < 0 || static_cast<std::uint32_t>(item.element) >= record->channel())
        return 0;
    const auto e = static_cast<std::size_t>(item.element);
    const double crest = record->get(qwinfo::crest_factor);
    const bool scaling = record->get(qwinfo::scaling_on) != 0;
    if (item.code == kU) {
        double top = record->get(qwinfo::v_range).value(e) * crest;
        return scaling ? top * record->get(qwinfo::vt).value(e) : top;
    }
    if (item.code == kI) {
        // With an external sensor the range is the sensor's own, converted by its ratio; otherwise
        // the direct current range applies.
        const double base =
            record->get(qwinfo::ext_sensor).value(e)
                ? record->get(qwinfo::c_ext_range).value(e) * record->get(qwinfo::ext_ratio).value(e)
                : record->get(qwinfo::c_range).value(e);
        const double top = base * crest;
        return scaling ? top * record->get(qwinfo::ct).value(e) : top;
    }
    return 0;
}

// Rebuilds graph i from scratch. Returns 0 when the current entry names no group or there is no
// graph; the old traces and lists are gone by then.
int CVectorDataFilter::Resolve(std::uint32_t i)
{
    if (i >= 2 || !m_settings)
        return 0;
    m_settings->SetCurrent(i);
    CVectorGraph* graph = m_graphs[i];
    if (graph) {
        // The lists hold the trace pointers, so the traces must be removed before the lists are
        // cleared. The triangle trace goes the same way, as it is also kept in the first voltage
        // item.
        for (auto* list : {&m_voltages[i], &m_currents[i]})
            for (const TerminalItem& item : *list)
                if (item.trace)
                    graph->RemoveTrace(item.trace);
        graph->ClearTexts();
        graph->ClearTraceLayer();
    }
    m_voltages[i].clear();
    m_currents[i].clear();
    m_triangles[i] = nullptr;
    std::uint32_t count = 0;
    if (!m_settings->FindGroupItems(&m_voltages[i], &m_currents[i], &count) || count == 0 || !graph)
        return 0;
    const std::uint32_t elements = info() ? info()->channel() : 0;
    std::vector<COLORREF> colours;
    std::vector<std::string> names, units;
    for (std::uint32_t j = 0; j < count; ++j) {
        TerminalItem& u = m_voltages[i][j];
        std::string unit;
        std::string name = label(u, &unit);
        // A voltage of wiring 4 gets no trace of its own; its colour, name and unit are collected
        // for the one triangle trace made after the loop. Currents get a phasor trace in either
        // case.
        if (wiringOf(u.element) == 4) {
            colours.push_back(terminal::kTracePalette[ColorIndex(kPhaseU, u.element, elements)]);
            names.push_back(name);
            units.push_back(unit);
        } else {
            CVectorSingleGraph* trace = graph->AddPhasorTrace();
            u.trace = trace;
            trace->SetMagnification(m_settings->GetUMag(i));
            trace->SetName(name);
            trace->SetColor(terminal::kTracePalette[ColorIndex(kPhaseU, u.element, elements)]);
            trace->SetUnit(unit);
        }
        TerminalItem& c = m_currents[i][j];
        name = label(c, &unit);
        CVectorSingleGraph* trace = graph->AddPhasorTrace();
        c.trace = trace;
        trace->SetMagnification(m_settings->GetIMag(i));
        trace->SetName(name);
        trace->SetColor(terminal::kTracePalette[ColorIndex(kPhaseI, c.element, elements)]);
        trace->SetUnit(unit);
    }
    if (triangle(i)) {
        CVectorTriangleGraph* trace = graph->AddTriangleTrace();
        m_triangles[i] = trace;
        // Stored in the first voltage item too, so that magnification, full scale and removal
        // reach the triangle through the item list. The other voltage items keep a null trace.
        m_voltages[i][0].trace = trace;
        trace->SetMagnification(m_settings->GetUMag(i));
        trace->SetColors(colours);
        trace->SetNames(names);
        trace->SetUnits(units);
    }
    // The scales come after the traces exist, because they also set each trace's full scale.
    UpdateUScale(i);
    UpdateIScale(i);
    graph->Refresh();
    return 1;
}

// Takes over a changed voltage magnification without rebuilding the traces. The scale text depends
// on it as well, so it is rewritten; refreshing the graph is left to the caller.
int CVectorDataFilter::ApplyUMag(std::uint32_t i)
{
    if (i >= 2 || !m_settings)
        return 0;
    for (const TerminalItem& item : m_voltages[i])
        if (auto* trace = static_cast<CVectorSingleGraph*>(item.trace))
            trace->SetMagnification(m_settings->GetUMag(i));
    UpdateUScale(i);
    return 1;
}

int CVectorDataFilter::ApplyIMag(std::uint32_t i)
{
    if (i >= 2 || !m_settings)
        return 0;
    for (const TerminalItem& item : m_currents[i])
        if (auto* trace = static_cast<CVectorSingleGraph*>(item.trace))
            trace->SetMagnification(m_settings->GetIMag(i));
    UpdateIScale(i);
    return 1;
}

int CVectorDataFilter::UpdateUScale(std::uint32_t i)
{
    if (i >= 2 || m_voltages[i].empty() || !m_settings || !m_graphs[i])
        return 0;
    for (const TerminalItem& item : m_voltages[i])
        if (auto* trace = static_cast<CVectorSingleGraph*>(item.trace))
            trace->SetFullScale(FullScale(With(item, kU, -1), info()));
    // The text shows the scale of the group's first element, although each trace has its own full
    // scale.
    const TerminalItem first = With(m_voltages[i][0], kU, -1);
    std::string unit;
    label(first, &unit);
    // The magnified graph spans less, so the full scale is divided: 900 at magnification 2 reads
    // 450.
    m_graphs[i]->SetText(
        0, 4, terminal::FormatValue(true, FullScale(first, info()) / m_settings->GetUMag(i)) + unit);
    return 1;
}

int CVectorDataFilter::UpdateIScale(std::uint32_t i)
{
    if (i >= 2 || m_currents[i].empty() || !m_settings || !m_graphs[i])
        return 0;
    for (const TerminalItem& item : m_currents[i])
        if (auto* trace = static_cast<CVectorSingleGraph*>(item.trace))
            trace->SetFullScale(FullScale(With(item, kI, -1), info()));
    const TerminalItem first = With(m_currents[i][0], kI, -1);
    std::string unit;
    label(first, &unit);
    m_graphs[i]->SetText(
        1, 4, terminal::FormatValue(true, FullScale(first, info()) / m_settings->GetIMag(i)) + unit);
    return 1;
}

// The result of the lookup is dropped on purpose: a refused item and an accepted one without a
// value both come back empty.
ChannelValue CVectorDataFilter::find(const Context& c, const TerminalItem& item) const
{
    ChannelValue value;
    FindChannelValues(c.header, item, c.extended, c.samples, m_counts, &value);
    return value;
}

// Fills d with degrees relative to the first voltage: 0 to 2 for the voltages, 3 to 5 for the
// currents. They are reference minus value, so a first voltage at 0 and a second at -120 give d[1]
// = 120. differences is set only when all items had a fundamental.
void CVectorDataFilter::computeDifferences(std::uint32_t g, Context& c) const
{
    if (!c.extended || !c.valid)
        return;
    std::vector<ChannelValue> u, i;
    for (std::size_t j = 0; j < m_voltages[g].size(); ++j) {
        u.push_back(find(c, m_voltages[g][j]));
        i.push_back(find(c, m_currents[g][j]));
        if (u.back().count() < 2 || i.back().count() < 2)
            return; // no fundamental entry: the differences stay uncomputed this redraw
    }
    const float x = static_cast<float>(u[0].at(1));
    for (std::size_t j = 0; j < u.size() && j < 3; ++j) {
        c.d[j] = x - static_cast<float>(u[j].at(1));
        c.d[3 + j] = x - static_cast<float>(i[j].at(1));
    }
    // Fixed at 0, since x - x would be NaN for a phase that is not finite.
    c.d[0] = 0;
    c.differences = true;
}

// Pairs each angle, in radians, with the magnitude at order 1. It relies on computeDifferences
// having filled d, and stops at the first missing magnitude, leaving the remaining phasors as they
// were.
void CVectorDataFilter::buildPhasors(std::uint32_t g, const Context& c, std::vector<Phasor>& u,
                                     std::vector<Phasor>& i, bool tri) const
{
    if (!c.extended || !c.valid)
        return;
    // For a triangle the whole picture is turned so that the first current lies at angle 0;
    // otherwise the first voltage does. With d[3] = 30 the first voltage of a triangle lands at
    // 330 and its current at 0.
    const double b = tri ? c.d[3] : 0.0;
    for (std::size_t j = 0; j < m_voltages[g].size() && j < 3; ++j) {
        const ChannelValue uv = find(c, With(m_voltages[g][j], kU, 1));
        if (uv.empty())
            return;
        u[j] = {Normalize360(c.d[j] - b) * std::numbers::pi / 180.0, uv.at(0)};
        const ChannelValue iv = find(c, With(m_currents[g][j], kI, 1));
        if (iv.empty())
            return;
        i[j] = {Normalize360(c.d[3 + j] - b) * std::numbers::pi / 180.0, iv.at(0)};
    }
}

// Fills the first rows of column 0 and returns the next free row: 3 when a frequency was found,
// else 2, so the rows that follow move up. The current entry must already be that of graph g, as
// the group letter comes from it.
std::uint32_t CVectorDataFilter::writeInfoLines(std::uint32_t g, const Context& c) const
{
    CVectorGraph* graph = m_graphs[g];
    const TerminalItem& first = m_voltages[g][0];
    const std::int32_t object = m_settings->GetCurrentObject();
    const std::int32_t wiring = wiringOf(first.element);
    const std::string group =
        object >= 0 && object <= 2 ? std::string("Wiring ") + char('A' + object) : "Wiring ";
    graph->SetText(0, 0, group + " =  " + (wiring >= 0 && wiring <= 4 ? kWiringNames[wiring] : ""));
    // The source is coded in one number: -1 has its own label code, -2 means none and also stands
    // in for a missing entry, and 0 to 11 alternate voltage and current per element. So 4 is the
    // voltage of element 2 and 5 its current, with frequency codes 23 and 24 to match.
    const std::int8_t s = info()->get(qwinfo::sync).value(static_cast<std::size_t>(first.element), -2);
    TerminalItem source{0, 0, -1, nullptr}, frequency{0, 0, -1, nullptr};
    std::string sourceName;
    if (s == -1) {
        source = {100, 0, -1, nullptr};
        frequency = {23, 0, -1, nullptr};
    } else if (s == -2) {
        sourceName = "None";
    } else if (s >= 0 && s < 12) {
        const bool odd = s % 2 != 0;
        source = {odd ? kI : kU, s / 2, -1, nullptr};
        frequency = {odd ? 24 : 23, s / 2, -1, nullptr};
    }
    if (source.code != 0)
        sourceName = label(source);
    graph->SetText(1, 0, "Sync Src =  " + sourceName);
    if (frequency.code != 0) {
        const ChannelValue value = find(c, frequency);
        if (!value.empty()) {
            std::string unit;
            label(frequency, &unit);
            graph->SetText(2, 0, "Freq     =  " + terminal::FormatValue(true, value.at(0)) + unit);
            return 3;
        }
    }
    return 2;
}

// Collects the order 1 entries of three voltages as real and imaginary parts in turn. It indexes
// three items without a check, so callers first make sure the group has exactly three.
bool CVectorDataFilter::fundamentals(const Context& c, std::uint32_t g, std::array<float, 6>* v) const
{
    if (!c.extended)
        return false;
    for (std::size_t j = 0; j < 3; ++j) {
        const std::int32_t e = m_voltages[g][j].element;
        const records::Array<QwComplex> values =
            c.extended->get(qwdataex::u_fft, static_cast<std::uint32_t>(e));
        if (values.size() < 2 || e >= std::int32_t(m_counts.channels))
            return false;
        const QwComplex fundamental = *values.at(1);
        (*v)[2 * j] = fundamental.real;
        (*v)[2 * j + 1] = fundamental.image;
    }
    return true;
}

// Finds the unbalance from the magnitudes alone, which is enough when the three voltages form a
// closed triangle. Three equal magnitudes give beta = 1/3, r = 1 and 0%; two equal ones and a zero
// give beta = 1/2, r = 0 and 100%.
std::uint32_t CVectorDataFilter::writeLineUnbalance(std::uint32_t g, const Context& c,
                                                    std::uint32_t row) const
{
    if (m_voltages[g].size() != 3)
        return row;
    std::array<float, 6> v{};
    if (!fundamentals(c, g, &v)) {
        // Dashes take the same row as a value, so the rows below keep their places.
        m_graphs[g]->SetText(row, 0, "NegUn    =  ------%");
        return row + 1;
    }
    const float s1 = v[0] * v[0] + v[1] * v[1], s2 = v[2] * v[2] + v[3] * v[3],
                s3 = v[4] * v[4] + v[5] * v[5];
    const float a = s1 + s2 + s3;
    const float beta = (s1 * s1 + s2 * s2 + s3 * s3) / (a * a);
    const float r = std::sqrt(3.0f - 6.0f * beta);
    const float u = std::sqrt((1.0f - r) / (1.0f + r)) * 100.0f;
    m_graphs[g]->SetText(row, 0, "NegUn    =  " + terminal::FormatValue(false, u) + "%");
    return row + 1;
}

// Splits the three voltages into symmetrical components and shows the zero and negative sequences
// as percentages of the positive one.
std::uint32_t CVectorDataFilter::writeSymmetricUnbalance(std::uint32_t g, const Context& c,
                                                         std::uint32_t row) const
{
    if (m_voltages[g].size() != 3)
        return row;
    std::array<float, 6> v{};
    if (!fundamentals(c, g, &v)) {
        m_graphs[g]->SetText(row, 0, "ZeroUn   =  ------%");
        m_graphs[g]->SetText(row + 1, 0, "NegUn    =  ------%");
        return row + 2;
    }
    const float re1 = v[0], im1 = v[1], re2 = v[2], im2 = v[3], re3 = v[4], im3 = v[5];
    const float k = std::sqrt(3.0f) / 2.0f;
    const auto mag = [](float x, float y) { return std::sqrt(x * x + y * y); };
    const float v0 = mag(re1 + re2 + re3, im1 + im2 + im3) / 3.0f;
    // Voltages 2 and 3 are turned by +120 and -120 degrees before adding, written out with cosine
    // -1/2 and sine k; vn turns them the other way. For 1, -0.5 - jk and -0.5 + jk this gives vp =
    // 1, vn = 0 and v0 = 0.
    const float vp =
        mag(re1 - (re2 + re3) / 2 - k * (im2 - im3), im1 - (im2 + im3) / 2 + k * (re2 - re3)) / 3.0f;
    const float vn =
        mag(re1 - (re2 + re3) / 2 + k * (im2 - im3), im1 - (im2 + im3) / 2 - k * (re2 - re3)) / 3.0f;
    m_graphs[g]->SetText(row, 0, "ZeroUn   =  " + terminal::FormatValue(false, v0 / vp * 100.0f) + "%");
    m_graphs[g]->SetText(row + 1, 0, "NegUn    =  " + terminal::FormatValue(false, vn / vp * 100.0f) + "%");
    return row + 2;
}

// Writes the voltage rows, then the current rows, from the given row down: three elements take 2 +
// 3 = 5 rows. Element numbers are shown counting from 1. Without computed differences the same
// rows show dashes.
void CVectorDataFilter::writePhaseDifferences(std::uint32_t g, const Context& c, std::uint32_t row) const
{
    const std::size_t n = std::min<std::size_t>(m_voltages[g].size(), 3);
    const int e0 = m_voltages[g][0].element + 1;
    char text[128];
    const bool shown = c.valid && c.differences;
    for (std::size_t j = 1; j < n; ++j) {
        const int ej = m_voltages[g][j].element + 1;
        if (shown)
            std::snprintf(text, sizeof text, "φU%d-U%d   =  %s°", e0, ej,
                          terminal::FormatValue(true, Normalize360(c.d[j])).c_str());
        else
            std::snprintf(text, sizeof text, "φU%d-U%d   =  -- --°", e0, ej);
        m_graphs[g]->SetText(row++, 0, text);
    }
    for (std::size_t j = 0; j < n; ++j) {
        const int ej = m_voltages[g][j].element + 1;
        if (shown)
            std::snprintf(text, sizeof text, "φU%d-I%d   =  %s°", e0, ej,
                          terminal::FormatValue(true, Normalize360(c.d[3 + j])).c_str());
        else
            std::snprintf(text, sizeof text, "φU%d-I%d   =  -- --°", e0, ej);
        m_graphs[g]->SetText(row++, 0, text);
    }
}

void CVectorDataFilter::writeElementValues(std::uint32_t g, const Context& c) const
{
    static constexpr std::int32_t kCodes[] = {14, 15, 16, 17, 18, 19, 20, 13};
    // Element j goes to column j + 1, as column 0 holds the lines of the whole group.
    for (std::size_t j = 0; j < m_voltages[g].size() && j + 1 < CVectorGraph::kColumns; ++j) {
        for (std::uint32_t r = 0; r < 8; ++r) {
            const TerminalItem item = With(m_voltages[g][j], kCodes[r], 1);
            std::string unit;
            const std::string name = label(item, &unit);
            const ChannelValue value = find(c, item);
            // Code 13 has no order, so its name goes without "(1)". The Error case can arise for
            // codes 14 to 19 only: their floats are passed on unchecked, while a double that is
            // not finite already came back empty.
            std::string line;
            if (value.empty())
                line = name + "(1) -- -- " + unit;
            else if (item.code == 13)
                line = name + " " + terminal::FormatValue(true, value.at(0)) + unit;
            else if (item.code == 20)
                line = name + "(1) " + terminal::FormatValue(false, value.at(0)) + unit;
            else if (!std::isfinite(value.at(0)))
                line = name + "(1) Error" + unit;
            else
                line = name + "(1) " + terminal::FormatValue(item.code != 19, value.at(0)) + unit;
            m_graphs[g]->SetText(r, static_cast<std::uint32_t>(j + 1), line);
        }
    }
}

// Returns 0 and leaves both graphs as they are when the extended record has no harmonic section or
// elements, or when settings or wiring record are absent.
int CVectorDataFilter::Update(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended)
{
    if (!extended || !extended->has(QwDataExSection::harmonic) || extended->elements() == 0 || !m_settings ||
        !info())
        return 0;
    for (std::uint32_t g = 0; g < 2; ++g) {
        CVectorGraph* graph = m_graphs[g];
        if (!graph || m_voltages[g].empty() || m_currents[g].empty())
            continue;
        graph->ClearTraceLayer();
        const bool tri = triangle(g);
        // Every voltage of the group needs an entry at order 1, hence an order count above 1; one
        // element without it makes the whole group invalid.
        bool valid = true;
        for (const TerminalItem& item : m_voltages[g])
            valid =
                valid &&
                extended->get(qwdataex::order_count, static_cast<std::uint32_t>(item.element)).value_or(0) >
                    1;
        Context c{header, samples, extended, valid};
        if (header)
            computeDifferences(g, c);
        // buildPhasors reads the differences, so it has to run after computeDifferences.
        std::vector<Phasor> u(m_voltages[g].size()), i(m_currents[g].size());
        if (header)
            buildPhasors(g, c, u, i, tri);
        bool changed;
        if (valid) {
            for (std::size_t j = 0; j < u.size(); ++j) {
                // In a triangle the first voltage item holds the triangle trace, which gets all
                // the voltages in one call below instead.
                if (!tri)
                    if (auto* trace = static_cast<CVectorSingleGraph*>(m_voltages[g][j].trace))
                        trace->SetPhasors(&u[j], 1);
                if (auto* trace = static_cast<CVectorSingleGraph*>(m_currents[g][j].trace))
                    trace->SetPhasors(&i[j], 1);
            }
            if (tri && m_triangles[g])
                m_triangles[g]->SetPhasors(u.data(), static_cast<std::uint32_t>(u.size()));
            m_redrawPending[g] = 1;
            changed = true;
            graph->SetHasData(true);
        } else {
            // The first invalid update after a valid one still refreshes the graph, to take the
            // old phasors away; the invalid ones that follow do not.
            changed = m_redrawPending[g] != 0;
            m_redrawPending[g] = 0;
            graph->SetHasData(false);
        }
        // writeInfoLines reads the current entry, so it must be the one of this graph.
        m_settings->SetCurrent(g);
        std::uint32_t row = writeInfoLines(g, c);
        const std::int32_t wiring = wiringOf(m_voltages[g][0].element);
        // The three-wire codes 2 and 4 use the magnitude formula, code 3 the symmetrical
        // components, and the others have no unbalance row. A code 2 group has at most two
        // voltages, so the row number comes back unchanged.
        if (wiring == 2 || wiring == 4)
            row = writeLineUnbalance(g, c, row);
        else if (wiring == 3)
            row = writeSymmetricUnbalance(g, c, row);
        writePhaseDifferences(g, c, row);
        writeElementValues(g, c);
        if (changed)
            graph->Refresh();
    }
    return 1;
}

int CVectorDataFilter::Layout(const QRect& rectangle)
{
    // The layout format turns a stored 0 into 1, which keeps the division below from dividing by
    // zero.
    const std::uint32_t format = m_settings ? m_settings->GetLayoutFormat() : 1;
    const int h = rectangle.height() / static_cast<int>(format);
    for (std::uint32_t i = 0; i < 2; ++i) {
        CVectorGraph* graph = m_graphs[i];
        if (!graph)
            continue;
        // Format 1 gives graph 0 the full height and hides graph 1; format 2 stacks both, so a
        // height of 401 gives 200 each and the odd pixel stays free.
        if (i < format) {
            graph->setGeometry(rectangle.left(), static_cast<int>(i) * h, rectangle.width(), h);
            graph->show();
            graph->update();
        } else {
            graph->hide();
        }
    }
    return 1;
}
