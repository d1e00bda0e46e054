/*
 * Draws the picked frames of a recording as curves: one display plots voltages, currents and motor
 * values over time, the other the IEC power spectra side by side. In both, the item tables say
 * what is ticked, ResetAxes empties the chart and sets the x range, and ShowFrames remembers
 * frames and reader and passes the ticked items to Fill. Fill has a worker read the frames and
 * post points back to the chart's thread, then names the curves and fits their y ranges. Series
 * ids, -1 for an item without a curve, link items to chart channels for colours, visibility and
 * labels.
 */
#include "views/kit/report/ReportWaveform.h"

#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwInfo.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/wave/SampleData.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cwchar>
#include <functional>
#include <memory>
#include <thread>

namespace tabulon {

namespace {

// Red lies in the lowest byte, so Rgb(255, 128, 0) is 0x0080FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

// The format must take exactly one double. The unit is appended after formatting, so nothing in it
// is read as a format directive.
std::wstring Printf(const wchar_t* format, double v, const std::wstring& unit = {})
{
    wchar_t text[96];
    std::swprintf(text, 96, format, v);
    return text + unit;
}

void SetLine(chart::LabelText* text, int line, const std::wstring& value)
{
    // wcsncpy writes no terminator when the value has 99 characters or more, hence the explicit
    // zero; longer text is cut to 99 characters.
    std::wcsncpy(text->lines[line], value.c_str(), 99);
    text->lines[line][99] = 0;
}

// The upper bound of 7 keeps the elements on indexes 0 to 6, because index 7 stands for the motor
// throughout the waveform display. Without information there are no elements.
int ElementCountOf(const QwInfo* info)
{
    return info ? std::clamp(static_cast<int>(info->get(qwinfo::channel)), 0, 7) : 0;
}

// The fields stand in the order in which the sample visitor delivers them and AddSample takes
// them, y before x. With join set, the line runs on to the next point.
struct Point {
    double y, x;
    bool join;
};

// A private copy of one frame's samples: the elements' (U, I) pairs and the motor's (speed, torque).
struct FrameSamples {
    std::unique_ptr<tracepane::QWSampleData> elements;
    std::unique_ptr<tracepane::QWMotorData> motor;
};

// The result owns its samples and refers to the frame no longer once this returns. Both members
// stay null for a frame without data, and motor also when there are no motor samples; Fill skips
// an item whose member is null.
FrameSamples CopySamples(const QW_FRAME& frame, int elementCount, double interval, int h, bool gapAfter)
{
    FrameSamples out;
    if (!frame.data)
        return out;
    const QW_DATA& data = *frame.data;
    std::vector<tracepane::SamplePairs> pairs(static_cast<size_t>(elementCount));
    for (int e = 0; e < elementCount; ++e) {
        const auto samples = data.get(qwdata::channel_samples, static_cast<size_t>(e));
        auto& to = pairs[static_cast<size_t>(e)];
        to.reserve(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            const QwSamplePair p = samples.value(i);
            // The order within a pair carries meaning: u and speed come first and are kind 0, i
            // and torque second and are kind 1, as the labels and the item tables count them.
            to.push_back(p.u);
            to.push_back(p.i);
        }
    }
    out.elements = std::make_unique<tracepane::QWSampleData>(elementCount, std::move(pairs));
    // The end of the span is passed before its start, both scaled by 1000. Frame 3 at an interval
    // of 0.05 runs from 150 to 200.
    tracepane::SetSampleTimeSpan(*out.elements, (h + 1) * interval * 1000, h * interval * 1000, gapAfter);
    const auto motor = data.get(qwdata::motor_samples);
    if (!motor.empty()) {
        tracepane::SamplePairs m;
        m.reserve(motor.size() * 2);
        for (size_t i = 0; i < motor.size(); ++i) {
            const QwMotorSamplePair p = motor.value(i);
            m.push_back(p.speed);
            m.push_back(p.torque);
        }
        out.motor =
            std::make_unique<tracepane::QWMotorData>(std::vector<tracepane::SamplePairs>{std::move(m)});
        tracepane::SetSampleTimeSpan(*out.motor, (h + 1) * interval * 1000, h * interval * 1000, gapAfter);
    }
    return out;
}

// The gap rule: a frame's last pair joins the next only when the next picked frame follows it directly.
bool GapAfter(const std::vector<int>& frames, size_t i)
{
    // For the frames 3, 4, 6 there is no gap after 3, but one after 4, and one after 6 because
    // nothing follows it.
    return !(i + 1 < frames.size() && frames[i + 1] == frames[i] + 1);
}

// Names, units and IecQuantity share one index order: 0 P, 1 Q, 2 S, 3 Phi. The IEC item table
// uses it too, as 4 * element + quantity, so a change of order must be made in all of them.
const wchar_t* const kIecNames[4] = {L"P", L"Q", L"S", L"Phi"};
const wchar_t* const kIecUnits[4] = {L"W", L"Var", L"VA", L"°"};

double IecQuantity(const QwIecPowerSpec& s, int quantity)
{
    switch (quantity) {
    case 0:
        return s.p;
    case 1:
        return s.q;
    case 2:
        return s.s;
    default:
        return s.phi;
    }
}

// A report chart's wave row: a click sets a dot whose label the listener words; no cursors. Null when the
// row could not be made.
chart::IWaveRow* NewLabelledRow(const wchar_t* name, QWidget* window, double xStep,
                                chart::ILabelEventListener* listener)
{
    // The row's label manager keeps calling the listener, so a display that passes itself here
    // must detach itself through ReleaseChart before it goes away.
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(name, window, 0, L"", xStep, 1));
    if (row) {
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_DOT);
            labels->SetEventListener(listener);
        }
        row->EnableCursors(0);
    }
    return row;
}

// Ends a display's chart: the row's labels stop calling the display first.
void ReleaseChart(chart::IChartform* chart, chart::IWaveRow* row)
{
    // Either pointer may be null, as after a Create that failed or was never called. The labels
    // are reached through the row, so they must be detached before the chart is deleted.
    if (row)
        if (chart::ILabelManager* labels = row->GetLabelManager())
            labels->ClearEventListener();
    if (chart)
        DeleteChartform(chart);
}

} // namespace

const std::array<uint32_t, 16> kWaveItemColours = {
    Rgb(255, 0, 0),   Rgb(0, 255, 0),     Rgb(0, 0, 255),   Rgb(255, 0, 255),
    Rgb(255, 128, 0), Rgb(0, 255, 255),   Rgb(128, 64, 0),  Rgb(128, 128, 128),
    Rgb(128, 0, 255), Rgb(255, 128, 255), Rgb(255, 255, 0), Rgb(0, 128, 128),
    Rgb(128, 128, 0), Rgb(128, 0, 128),   Rgb(255, 0, 128), Rgb(0, 255, 128)};

// Gives the items their starting colours and ticks U1 and I1. Waveform item 2 * e is element e's
// voltage and 2 * e + 1 its current, with 14 and 15 for the motor's speed and torque. The IEC
// items outnumber the colours, so these repeat after 16: P5, item 16, has the colour of P1.
WaveItemTables::WaveItemTables()
{
    for (size_t e = 0; e < wave.size(); ++e)
        wave[e].colour = kWaveItemColours[e];
    wave[0].shown = wave[1].shown = true;
    for (size_t e = 0; e < iec.size(); ++e)
        iec[e].colour = kWaveItemColours[e % 16];
}

// One flag for each element the information counts, set when its card entry is 1. Null information
// gives an empty list, and the two functions below then leave the elements' ticks alone.
std::vector<bool> InstalledElements(const QwInfo* info)
{
    std::vector<bool> out;
    if (!info)
        return out;
    const auto cards = info->get(qwinfo::card_exist);
    for (int e = 0; e < ElementCountOf(info); ++e)
        out.push_back(cards.value(static_cast<size_t>(e), 0) == 1);
    return out;
}

// Unticks what the recording does not have and, once per table, ticks the first thing it does
// have. With element 1 missing and 2 and 3 installed, the first call unticks U1 and I1, ticks U2
// and I2 and leaves U3 and I3 as they were. Later calls leave the ticks of installed elements to
// the user.
void PrepareWaveDefaults(WaveItemTables& t, const QwInfo* info, bool hasMotor)
{
    const auto installed = InstalledElements(info);
    for (size_t e = 0; e < installed.size(); ++e) {
        if (!installed[e]) {
            t.wave[2 * e].shown = t.wave[2 * e + 1].shown = false;
        } else if (t.waveFirstFill) {
            t.wave[2 * e].shown = t.wave[2 * e + 1].shown = true;
            t.waveFirstFill = false;
        }
    }
    if (!hasMotor) {
        // The flag is still set here only if no installed element was found, so the motor is
        // ticked by default just when it is the only thing to draw.
        t.wave[14].shown = t.wave[15].shown = false;
    } else if (t.waveFirstFill) {
        t.wave[14].shown = t.wave[15].shown = true;
        t.waveFirstFill = false;
    }
}

// The same rule as for the waveform items, with an element's four quantities switched together and
// a first-fill flag of its own, so that preparing one table does not use up the other's default.
void PrepareIecDefaults(WaveItemTables& t, const QwInfo* info)
{
    const auto installed = InstalledElements(info);
    for (size_t e = 0; e < installed.size(); ++e) {
        if (!installed[e]) {
            for (size_t q = 0; q < 4; ++q)
                t.iec[4 * e + q].shown = false;
        } else if (t.iecFirstFill) {
            for (size_t q = 0; q < 4; ++q)
                t.iec[4 * e + q].shown = true;
            t.iecFirstFill = false;
        }
    }
}

// Searches for extremes start from -DBL_MAX and DBL_MAX, so either value means that nothing was
// found. Near DBL_MAX neighbouring doubles lie far more than 1e-6 apart, which makes these
// comparisons a test for equality.
bool IsValidExtreme(double v)
{
    return !std::isnan(v) && std::fabs(v - DBL_MAX) > 1e-6 && std::fabs(v + DBL_MAX) > 1e-6;
}

// Minimum and maximum share one prefix so that they can be compared at a glance. Kilo applies as
// soon as one of them reaches 1000 in size, milli only when both are below 0.1: -20 and 1500 V
// read "-0.02kV" and "1.50kV", while -0.05 and 0.08 V read "-50.00mV" and "80.00mV". Motor values
// take no prefix.
std::wstring WaveItemLabel(int element, int kind, double maximum, double minimum)
{
    const bool maxValid = IsValidExtreme(maximum), minValid = IsValidExtreme(minimum);
    if (element == 7) {
        const std::wstring unit = kind == 0 ? L"rpm" : L"Nm";
        const std::wstring lo = minValid ? Printf(L"%.2f", minimum, unit) : L"--";
        const std::wstring hi = maxValid ? Printf(L"%.2f", maximum, unit) : L"--";
        return std::wstring(kind == 0 ? L"Speed" : L"Torque") + L" min:" + lo + L" max:" + hi;
    }
    double hi = maxValid ? maximum : 0.01, lo = minValid ? minimum : 0.01;
    std::wstring unit = kind == 0 ? L"V" : L"A";
    if (std::fabs(hi) >= 1000 || std::fabs(lo) >= 1000) {
        unit = L"k" + unit;
        hi /= 1000, lo /= 1000;
    } else if (std::fabs(hi) < 0.1 && std::fabs(lo) < 0.1) {
        unit = L"m" + unit;
        hi *= 1000, lo *= 1000;
    }
    return std::wstring(kind == 0 ? L"U" : L"I") + std::to_wstring(element + 1) + L" min:" +
           (minValid ? Printf(L"%.2f", lo, unit) : L"--") + L" max:" +
           (maxValid ? Printf(L"%.2f", hi, unit) : L"--");
}

// The prefix is chosen for each value by itself, so the two ends of one label can differ: 1500 W
// becomes "1.5000kW" and 0.05 W "50.0000mW". An angle keeps degrees and two decimals.
std::wstring IecItemValue(int quantity, double v)
{
    if (quantity == 3)
        return Printf(L"%.2f", v, L"°");
    std::wstring unit = kIecUnits[std::clamp(quantity, 0, 2)];
    // Zero takes no prefix: "0.0000mVA" would say a small power where there is none.
    if (std::fabs(v) >= 1000) {
        unit = L"k" + unit;
        v /= 1000;
    } else if (v != 0 && std::fabs(v) < 0.1) {
        unit = L"m" + unit;
        v *= 1000;
    }
    return Printf(L"%.4f", v, unit);
}

// Unlike the waveform label, one invalid extreme replaces both values with dashes.
std::wstring IecItemLabel(int element, int quantity, double maximum, double minimum)
{
    const std::wstring name = kIecNames[std::clamp(quantity, 0, 3)] + std::to_wstring(element + 1);
    if (!IsValidExtreme(maximum) || !IsValidExtreme(minimum))
        return name + L" min:---- max:----";
    return name + L" min:" + IecItemValue(quantity, minimum) + L" max:" + IecItemValue(quantity, maximum);
}

// Returns a y range that leaves half the data's span free above and below. Data from 0 to 10 has g
// = 5 and gets -5 to 15. Without valid extremes the range is 0 to 1.
std::pair<double, double> FitItemRange(double maximum, double minimum, double lo, double hi, bool iecRule)
{
    if (!IsValidExtreme(maximum) || !IsValidExtreme(minimum))
        return {0, 1};
    double g = (maximum - minimum) / 2;
    // A flat curve would give an axis of no height, so g becomes 2: a constant 5 is shown from 3
    // to 7. The IEC rule also treats a tiny span as flat.
    if (iecRule ? std::fabs(g) < 1e-6 : g == 0)
        g = 2;
    // The present range stays when both its ends lie between half a margin and one and a half
    // margins beyond the data, which keeps the axis from jumping on small changes. For data from 0
    // to 10, the range -4 to 13 is kept, because 13 lies within 12.5 to 17.5 and -4 within -7.5 to
    // -2.5.
    if (hi >= maximum + g / 2 && hi <= maximum + 1.5 * g && lo >= minimum - 1.5 * g && lo <= minimum - g / 2)
        return {lo, hi};
    return {minimum - g, maximum + g};
}

// ---- the waveform display ----

CWaveformDisplay::CWaveformDisplay(WaveItemTables& items) : m_items(items)
{
    // The ids start at -1 because 0 can be a real channel. The extremes start inverted, which
    // IsValidExtreme reads as having no data yet.
    for (auto& s : m_series)
        s = {-1, -1};
    for (auto& e : m_extremes)
        e = {std::pair{-DBL_MAX, DBL_MAX}, std::pair{-DBL_MAX, DBL_MAX}};
}

CWaveformDisplay::~CWaveformDisplay()
{
    ReleaseChart(m_chart, m_row);
}

// Works once per display: a second call, or one without a parent, returns false. A row that could
// not be made still gives true, which is why the other methods check m_row themselves.
bool CWaveformDisplay::Create(QWidget* parent)
{
    if (!parent || m_chart)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, 4042, L"", 1);
    m_chart->SetXLabelFormat(1);
    m_chart->SetBackColor(0);
    m_row = NewLabelledRow(L"波形视图", m_window, 0.0, this);
    if (m_row) {
        m_chart->AddRow(m_row);
    }
    // The range 0 to 1 with a fiftieth of its width added on either side, the same margin
    // ResetAxes gives.
    m_chart->SetXRange(-0.02, 1.02);
    if (m_window)
        m_window->show();
    return true;
}

// The motor, element 7, counts without regard to the file information; the others count only up to
// the recording's element number.
bool CWaveformDisplay::Counts(int element) const
{
    return element == 7 || (element >= 0 && element < ElementCountOf(m_info));
}

// The ids are forgotten along with the channels, since a kept id would no longer name a curve. The
// remembered frames and reader stay, so an item ticked afterwards is drawn over them again.
void CWaveformDisplay::Clear()
{
    if (m_row)
        m_row->RemoveAllChannels();
    for (auto& s : m_series)
        s = {-1, -1};
    if (m_chart)
        m_chart->Redraw();
}

// Call this before ShowFrames when new frames are to replace the old ones, because Fill adds
// samples to whatever series exist.
void CWaveformDisplay::ResetAxes(int firstFrame, int endFrame, double interval)
{
    if (m_row) {
        m_row->ClearAllData();
        if (chart::ILabelManager* labels = m_row->GetLabelManager())
            labels->RemoveAllLabels();
        for (auto& s : m_series)
            for (int& id : s) {
                if (id >= 0)
                    m_row->RemoveChannel(id);
                id = -1;
            }
    }
    if (!m_chart)
        return;
    m_chart->Redraw();
    // With endFrame one past the last frame, that frame fits in whole. Frames 0 to 10 at an
    // interval of 0.05 give b = 0, c = 0.5 and d = 0.01, so the axis runs from -0.01 to 0.51.
    const double b = firstFrame * interval, c = endFrame * interval, d = (c - b) / 50;
    m_chart->SetXRange(b - d, c + d);
}

int CWaveformDisplay::CountShownItems() const
{
    int n = 0;
    for (int e = 0; e < 8; ++e)
        for (int k = 0; k < 2; ++k)
            if (Counts(e) && m_items.wave[static_cast<size_t>(2 * e + k)].shown)
                ++n;
    return n;
}

void CWaveformDisplay::ShowFrames(const std::vector<int>& frames, QW_multi_file_reader* source,
                                  double interval)
{
    if (!source)
        return;
    // Interval, frames and reader are stored before the checks below, so that even with nothing
    // ticked now, SetItemsVisible can later draw an item over these frames.
    m_interval = interval;
    m_frames = frames;
    m_source = source;
    if (m_frames.empty() || CountShownItems() == 0 || !m_row)
        return;
    std::vector<std::pair<int, int>> items;
    for (int e = 0; e < 8; ++e)
        for (int k = 0; k < 2; ++k)
            if (Counts(e) && m_items.wave[static_cast<size_t>(2 * e + k)].shown)
                items.emplace_back(e, k);
    Fill(items, true);
    // The y axis goes to the first item that has a curve, voltage before current within an
    // element. If none has one, 0 is passed on, which matches no item, and the axis stays with its
    // former series.
    int first = -1;
    for (int e = 0; e < 8 && first < 0; ++e)
        for (int k = 0; k < 2 && first < 0; ++k)
            if (m_series[e][k] >= 0)
                first = m_series[e][k];
    first = std::max(first, 0);
    SelectAxisSeries(first);
    m_chart->Redraw();
}

// Also used for a single late tick, so items may already have a series; those keep it and receive
// further samples. Items out of range or not counted are dropped.
void CWaveformDisplay::Fill(const std::vector<std::pair<int, int>>& items, bool cancellable)
{
    // The series are made here, on the user-interface thread; the worker only reads frames and visits
    // samples, and each frame's points come back to this thread to be added.
    std::vector<std::pair<int, int>> wanted;
    // created marks the series made in this call, reached those for which a frame's points
    // arrived. The posted actions hold reached by reference, so they must have run before this
    // function returns.
    std::array<std::array<bool, 2>, 8> created{}, reached{};
    for (const auto& [e, k] : items) {
        if (e < 0 || e >= 8 || k < 0 || k >= 2 || !Counts(e))
            continue;
        if (m_series[e][k] < 0) {
            // The series starts without a name, because its label needs the extremes that are
            // known only after the run.
            m_series[e][k] =
                m_row->AddChannel(L"", m_items.wave[static_cast<size_t>(2 * e + k)].colour, 0.0, -1.0);
            created[e][k] = m_series[e][k] >= 0;
        }
        wanted.emplace_back(e, k);
    }
    // One step is one item in one frame: 3 items over 20 frames make 60.
    const int total = static_cast<int>(wanted.size() * m_frames.size());
    m_lastTotal = total;
    // The worker uses these local copies and leaves the members to the user-interface thread.
    QW_multi_file_reader* source = m_source;
    const std::vector<int> frames = m_frames;
    const double interval = m_interval;
    const int elementCount = source && source->GetFileInfo() ? ElementCountOf(source->GetFileInfo()) : 0;
    RunBehindAnalysis(
        m_window, total, cancellable, [&](const std::atomic<bool>& cancel, const AnalysisReports& reports) {
            if (total == 0 || !source)
                return false;
            for (size_t i = 0; i < frames.size(); ++i) {
                // Stopping here keeps the points already posted; curves that received some stay on
                // the chart.
                if (cancellable && cancel)
                    return false;
                const int h = frames[i];
                const QW_FRAME* frame = h >= 0 ? source->GetFrame(static_cast<uint32_t>(h)) : nullptr;
                if (!frame)
                    continue;
                // The copy is made once per frame and serves all wanted items, elements and motor
                // alike.
                const FrameSamples samples =
                    CopySamples(*frame, elementCount, interval, h, GapAfter(frames, i));
                for (const auto& [e, k] : wanted) {
                    if (cancellable && cancel)
                        return false;
                    const tracepane::ISampleData* data =
                        e == 7 ? static_cast<const tracepane::ISampleData*>(samples.motor.get())
                               : samples.elements.get();
                    if (!data)
                        continue;
                    // The points are shared because the posted action may run after this pass of
                    // the loop has ended.
                    auto points = std::make_shared<std::vector<Point>>();
                    double maximum = -DBL_MAX, minimum = DBL_MAX;
                    // Motor samples form a single list, so its index is 0 although the item's
                    // element is 7; k picks the first or second value of each pair.
                    data->VisitPoints(
                        e == 7 ? 0 : e, k,
                        [&](double y, double x, bool join) {
                            points->push_back({y, x, join});
                            maximum = std::max(maximum, y);
                            minimum = std::min(minimum, y);
                        },
                        0.0);
                    // The extremes describe the last frame drawn.
                    reports.Post([this, &reached, e = e, k = k, points, maximum, minimum]() {
                        if (m_series[e][k] < 0 || !m_row)
                            return;
                        reached[e][k] = true;
                        for (const Point& p : *points)
                            m_row->AddSample(m_series[e][k], p.y, p.x, p.join, false);
                        // Without points the maximum is still below the minimum. Both then become
                        // -DBL_MAX, which the label shows as "--" and FitItemRange answers with 0
                        // to 1.
                        m_extremes[e][k] = {maximum, maximum < minimum ? maximum : minimum};
                        m_labels[e][k] = WaveItemLabel(e, k, m_extremes[e][k].first, m_extremes[e][k].second);
                    });
                    reports.Step();
                }
            }
            return true;
        });
    // An item the run never reached (cancelled before it, or none of its frames could be read) keeps no
    // series, as one never drawn: ticking it again then draws it over the picked frames.
    for (const auto& [e, k] : wanted)
        if (created[e][k] && !reached[e][k]) {
            m_row->RemoveChannel(m_series[e][k]);
            m_series[e][k] = -1;
        }
    ApplyItemLabels();
    FitItemYRanges();
}

void CWaveformDisplay::ApplyItemLabels()
{
    for (int e = 0; e < 8; ++e)
        for (int k = 0; k < 2; ++k)
            if (m_series[e][k] >= 0 && m_row)
                m_row->SetChannelName(m_series[e][k], m_labels[e][k].c_str());
}

// The channel's present range goes into the fit, so a range that already suits the data is set
// again unchanged.
void CWaveformDisplay::FitItemYRanges()
{
    for (int e = 0; e < 8; ++e)
        for (int k = 0; k < 2; ++k) {
            if (m_series[e][k] < 0 || !m_row)
                continue;
            double lo = 0, hi = 0;
            m_row->GetChannelRange(m_series[e][k], &lo, &hi);
            const auto [a, b] = FitItemRange(m_extremes[e][k].first, m_extremes[e][k].second, lo, hi, false);
            m_row->SetChannelRange(m_series[e][k], a, b);
        }
}

// Turns a chart channel back into its item. Undrawn items all hold -1, so a negative series must
// never match. The outputs stay untouched when nothing is found.
bool CWaveformDisplay::FindItem(int series, int& element, int& kind) const
{
    for (int e = 0; e < 8; ++e)
        for (int k = 0; k < 2; ++k)
            if (Counts(e) && m_series[e][k] == series && series >= 0) {
                element = e, kind = k;
                return true;
            }
    return false;
}

// Gives the y axis the colour, unit and title of one curve. It also runs when a point label is
// worded, so clicking a curve brings up its scale. An unknown series returns false and leaves the
// previous axis in place.
bool CWaveformDisplay::SelectAxisSeries(int series)
{
    if (!m_chart || !m_row)
        return false;
    m_chart->SetAxisFlags(1, 2);
    int e = 0, k = 0;
    if (!FindItem(series, e, k))
        return false;
    m_axisSeries = series;
    m_row->SetAxisColor(m_items.wave[static_cast<size_t>(2 * e + k)].colour);
    m_row->SetAxisChannel(1, series);
    if (e == 7) {
        m_row->SetUnit(k == 0 ? L"rpm" : L"Nm");
        m_row->SetTitle(k == 0 ? L"Speed" : L"Torque");
    } else {
        m_row->SetUnit(k == 0 ? L"V" : L"A");
        m_row->SetTitle(((k == 0 ? L"U" : L"I") + std::to_wstring(e + 1)).c_str());
    }
    return true;
}

void CWaveformDisplay::UpdateItemColors()
{
    for (int e = 0; e < 8; ++e)
        for (int k = 0; k < 2; ++k) {
            if (m_series[e][k] < 0 || !m_row || !Counts(e))
                continue;
            const uint32_t colour = m_items.wave[static_cast<size_t>(2 * e + k)].colour;
            m_row->SetChannelColor(m_series[e][k], colour);
            // The axis wears its curve's colour and has to follow when that one changes.
            if (m_series[e][k] == m_axisSeries)
                m_row->SetAxisColor(colour);
        }
    if (m_chart)
        m_chart->Redraw();
}

// Hiding keeps a curve's samples, so showing it again needs no reading. Only items without a
// series are drawn, and that must come before the loop that sets visibility, since it needs the
// ids Fill creates.
void CWaveformDisplay::SetItemsVisible(const std::vector<std::pair<int, int>>& items, bool show)
{
    if (!m_row || !m_source)
        return;
    if (show) {
        std::vector<std::pair<int, int>> pending;
        for (const auto& [e, k] : items)
            if (e >= 0 && e < 8 && k >= 0 && k < 2 && m_series[e][k] < 0)
                pending.emplace_back(e, k);
        if (!pending.empty() && !m_frames.empty()) {
            // The item worker cannot be cancelled.
            Fill(pending, false);
            m_chart->Redraw();
        }
    }
    for (const auto& [e, k] : items)
        if (e >= 0 && e < 8 && k >= 0 && k < 2 && m_series[e][k] >= 0)
            m_row->SetChannelVisible(m_series[e][k], show ? 1 : 0);
    // This clears the labels of the whole row, those on untouched curves included.
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
}

// Words a label in place. The kind decides which member of values applies: dot for a clicked
// point, range for a pair of cursors. Other kinds leave the text as it was.
void CWaveformDisplay::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (!text)
        return;
    if (kind == chart::LABEL_DOT) {
        int e = 0, k = 0;
        // For a channel that belongs to no item, e and k stay 0. The x line is still used, but the
        // y line is left blank so that it does not show U1's unit.
        const bool found = FindItem(values.dot.channel, e, k);
        const auto lines = WavePointText(e, k, values.dot.x, values.dot.y);
        SetLine(text, 0, lines[0]);
        SetLine(text, 1, found ? lines[1] : L"y = ");
        text->lineCount = 2;
        SelectAxisSeries(values.dot.channel);
    } else if (kind == chart::LABEL_RANGE) {
        const auto lines = WaveCursorText(values.range.first, values.range.second);
        for (int i = 0; i < 3; ++i)
            SetLine(text, i, lines[static_cast<size_t>(i)]);
        text->lineCount = 3;
    }
}

// ---- the IEC power-spectrum display ----

CIECPowerWaveDisplay::CIECPowerWaveDisplay(WaveItemTables& items) : m_items(items)
{
    // Four series per element here, one for each of P, Q, S and Phi.
    for (auto& s : m_series)
        s = {-1, -1, -1, -1};
    for (auto& e : m_extremes)
        e.fill({-DBL_MAX, DBL_MAX});
}

CIECPowerWaveDisplay::~CIECPowerWaveDisplay()
{
    ReleaseChart(m_chart, m_row);
}

// Follows the waveform display's Create, with the x axis counting spectrum positions instead of
// time; the first range, 0 to 1023, is the width of one frame.
bool CIECPowerWaveDisplay::Create(QWidget* parent)
{
    if (!parent || m_chart)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, 4045, L"", 1);
    m_chart->SetXLabelFormat(0);
    m_chart->SetBackColor(0);
    m_row = NewLabelledRow(L"IEC谐波功率谱视图", m_window, 1.0, this);
    if (m_row) {
        // Every point lies at the x it is given.
        m_row->SetXStep(0.0);
        m_chart->AddRow(m_row);
    }
    m_chart->SetXRange(0, 1023);
    if (m_window)
        m_window->show();
    return true;
}

// There is no motor in this display, so element 7 never counts.
bool CIECPowerWaveDisplay::Counts(int element, int quantity) const
{
    return element >= 0 && element < 7 && element < ElementCountOf(m_info) && quantity >= 0 && quantity < 4;
}

void CIECPowerWaveDisplay::RemoveAllSeries()
{
    if (m_row)
        m_row->RemoveAllChannels();
    for (auto& s : m_series)
        s = {-1, -1, -1, -1};
    if (m_chart)
        m_chart->Redraw();
}

// Does nothing for an item that has a series, is not counted or is not ticked. Repeated calls
// therefore never make a second curve, and a caller must tick an item before asking for it.
void CIECPowerWaveDisplay::AddIecSeries(int e, int q)
{
    if (!m_row || m_series[e][q] >= 0 || !Counts(e, q) || !m_items.iec[static_cast<size_t>(4 * e + q)].shown)
        return;
    const std::wstring name = kIecNames[q] + std::to_wstring(e + 1);
    m_series[e][q] =
        m_row->AddChannel(name.c_str(), m_items.iec[static_cast<size_t>(4 * e + q)].colour, 0.0, -1.0);
}

// Unlike the waveform display, this one creates the ticked items' series at once, still empty. The
// extremes have to be reset as well, because Fill widens them from frame to frame and old values
// would otherwise stretch the new range.
void CIECPowerWaveDisplay::ResetAxes(int firstFrame, int endFrame)
{
    if (!m_chart || !m_row)
        return;
    m_row->ClearAllData();
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q) {
            if (m_series[e][q] >= 0)
                m_row->RemoveChannel(m_series[e][q]);
            m_series[e][q] = -1;
            m_extremes[e][q] = {-DBL_MAX, DBL_MAX};
        }
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q)
            AddIecSeries(e, q);
    // A frame takes 1024 positions on the axis. Frames 0 to 5 give d = 102.4 and an axis from
    // -102.4 to 5222.4.
    const double d = (endFrame - firstFrame) * 1024.0 / 50;
    m_chart->SetXRange(firstFrame * 1024.0 - d, endFrame * 1024.0 + d);
}

int CIECPowerWaveDisplay::CountShownItems() const
{
    int n = 0;
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q)
            if (Counts(e, q) && m_items.iec[static_cast<size_t>(4 * e + q)].shown)
                ++n;
    return n;
}

void CIECPowerWaveDisplay::ShowFrames(const std::vector<int>& frames, QW_multi_file_reader* source)
{
    if (!source)
        return;
    // Kept before the checks for the same reason as in the waveform display: a later tick draws
    // over these frames.
    m_frames = frames;
    m_source = source;
    if (m_frames.empty() || CountShownItems() == 0 || !m_row)
        return;
    std::vector<std::pair<int, int>> items;
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q)
            if (Counts(e, q) && m_items.iec[static_cast<size_t>(4 * e + q)].shown)
                items.emplace_back(e, q);
    Fill(items, true);
    int first = -1;
    for (int e = 0; e < 7 && first < 0; ++e)
        for (int q = 0; q < 4 && first < 0; ++q)
            if (m_series[e][q] >= 0)
                first = m_series[e][q];
    first = std::max(first, 0);
    SelectIecAxisSeries(first);
    m_chart->Redraw();
}

// Differs from the waveform display's Fill in that AddIecSeries decides which items get a curve,
// so an unticked item without one is passed over. The points are again read on the worker and
// added on the chart's thread.
void CIECPowerWaveDisplay::Fill(const std::vector<std::pair<int, int>>& items, bool cancellable)
{
    std::vector<std::pair<int, int>> wanted;
    for (const auto& [e, q] : items) {
        AddIecSeries(e, q);
        if (Counts(e, q) && m_series[e][q] >= 0)
            wanted.emplace_back(e, q);
    }
    const int total = static_cast<int>(items.size() * m_frames.size());
    m_lastTotal = total;
    QW_multi_file_reader* source = m_source;
    const std::vector<int> frames = m_frames;
    RunBehindAnalysis(
        m_window, total, cancellable, [&](const std::atomic<bool>& cancel, const AnalysisReports& reports) {
            if (total == 0 || !source)
                return false;
            for (const int h : frames) {
                if (cancellable && cancel)
                    return false;
                const QW_FRAME* frame = h >= 0 ? source->GetFrame(static_cast<uint32_t>(h)) : nullptr;
                // A frame without extended data has no spectrum and is skipped, leaving its
                // stretch of the axis empty.
                if (!frame || !frame->ex)
                    continue;
                // Position k of frame h lies at h * 1024 + k, for example position 10 of frame 3
                // at 3082.
                const double x0 = h * 1024.0;
                for (const auto& [e, q] : wanted) {
                    const auto spectrum = frame->ex->get(qwdataex::iec_pwr_spec, static_cast<size_t>(e));
                    auto points = std::make_shared<std::vector<Point>>();
                    const size_t n = spectrum.size();
                    // The last position is not joined, so no line leads from one frame's spectrum
                    // into the next. With an empty spectrum the loop does not run and n - 1 is
                    // never formed.
                    for (size_t k = 0; k < n; ++k)
                        points->push_back(
                            {IecQuantity(spectrum.value(k), q), x0 + static_cast<double>(k), k != n - 1});
                    // A value that is not valid is still a point: the chart draws a NaN as a gap and holds
                    // +-DBL_MAX off the plot; it leaves the extremes as they are.
                    reports.Post([this, e = e, q = q, points]() {
                        if (m_series[e][q] < 0 || !m_row)
                            return;
                        // These are references into m_extremes, so the values grow over all frames
                        // drawn since the last reset, whereas the waveform display keeps those of
                        // the last frame.
                        auto& [maximum, minimum] = m_extremes[e][q];
                        for (const Point& p : *points) {
                            if (IsValidExtreme(p.y)) {
                                maximum = std::max(maximum, p.y);
                                minimum = std::min(minimum, p.y);
                            }
                            m_row->AddSample(m_series[e][q], p.y, p.x, p.join, false);
                        }
                    });
                    reports.Step();
                }
            }
            return true;
        });
    ApplyIecLabels();
    FitIecYRanges();
}

// The plain name given at creation, such as "P1", is replaced by one with the extremes. A series
// whose item is no longer ticked keeps the name it had.
void CIECPowerWaveDisplay::ApplyIecLabels()
{
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q)
            if (m_series[e][q] >= 0 && m_row && m_items.iec[static_cast<size_t>(4 * e + q)].shown)
                m_row->SetChannelName(
                    m_series[e][q],
                    IecItemLabel(e, q, m_extremes[e][q].first, m_extremes[e][q].second).c_str());
}

// Uses the IEC rule, under which a span of rounding size counts as flat and gets the fixed margin.
void CIECPowerWaveDisplay::FitIecYRanges()
{
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q) {
            if (m_series[e][q] < 0 || !m_row)
                continue;
            double lo = 0, hi = 0;
            m_row->GetChannelRange(m_series[e][q], &lo, &hi);
            const auto [a, b] = FitItemRange(m_extremes[e][q].first, m_extremes[e][q].second, lo, hi, true);
            m_row->SetChannelRange(m_series[e][q], a, b);
        }
}

// Brings one spectrum's scale to the y axis; a dot label calls it with the clicked channel. A
// negative or unknown series returns false and leaves colour, unit and title alone.
bool CIECPowerWaveDisplay::SelectIecAxisSeries(int series)
{
    if (!m_chart || !m_row)
        return false;
    m_chart->SetAxisFlags(1, 2);
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q) {
            if (m_series[e][q] != series || series < 0)
                continue;
            m_axisSeries = series;
            // The axis turns white if the current file information no longer counts the curve's
            // element.
            m_row->SetAxisColor(Counts(e, q) ? m_items.iec[static_cast<size_t>(4 * e + q)].colour : 0xFFFFFF);
            m_row->SetAxisChannel(1, series);
            m_row->SetUnit(kIecUnits[q]);
            m_row->SetTitle((kIecNames[q] + std::to_wstring(e + 1)).c_str());
            return true;
        }
    return false;
}

void CIECPowerWaveDisplay::UpdateItemColors()
{
    for (int e = 0; e < 7; ++e)
        for (int q = 0; q < 4; ++q) {
            if (m_series[e][q] < 0 || !m_row)
                continue;
            const uint32_t colour = m_items.iec[static_cast<size_t>(4 * e + q)].colour;
            m_row->SetChannelColor(m_series[e][q], colour);
            // Keeps the axis in step when the recoloured curve is the one it belongs to.
            if (m_series[e][q] == m_axisSeries)
                m_row->SetAxisColor(colour);
        }
    if (m_chart)
        m_chart->Redraw();
}

// The items' ticks must be set before this is called with show, because Fill creates no series for
// an unticked item. Items that already have a curve are just switched, and those still without one
// are ignored by the loop.
void CIECPowerWaveDisplay::SetItemsVisible(const std::vector<std::pair<int, int>>& items, bool show)
{
    if (!m_row)
        return;
    if (show) {
        std::vector<std::pair<int, int>> pending;
        for (const auto& [e, q] : items)
            if (e >= 0 && e < 7 && q >= 0 && q < 4 && m_series[e][q] < 0)
                pending.emplace_back(e, q);
        if (!pending.empty() && m_source && !m_frames.empty())
            Fill(pending, false);
    }
    for (const auto& [e, q] : items)
        if (e >= 0 && e < 7 && q >= 0 && q < 4 && m_series[e][q] >= 0)
            m_row->SetChannelVisible(m_series[e][q], show ? 1 : 0);
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
}

void CIECPowerWaveDisplay::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text,
                                      int)
{
    if (!text)
        return;
    if (kind == chart::LABEL_DOT) {
        // Stays empty when the channel belongs to no item, which leaves the line at "y = ".
        std::wstring value;
        for (int e = 0; e < 7; ++e)
            for (int q = 0; q < 4; ++q)
                if (m_series[e][q] == values.dot.channel && values.dot.channel >= 0)
                    value = IecItemValue(q, values.dot.y);
        SetLine(text, 0, Printf(L"x = %.2f", values.dot.x));
        SetLine(text, 1, L"y = " + value);
        text->lineCount = 2;
        SelectIecAxisSeries(values.dot.channel);
    } else if (kind == chart::LABEL_RANGE) {
        SetLine(text, 0, Printf(L"左:%.2f", values.range.first));
        SetLine(text, 1, Printf(L"右:%.2f", values.range.second));
        // The distance is taken without sign, so it does not matter which cursor lies further
        // left.
        SetLine(text, 2, Printf(L"距离:%.2f", std::fabs(values.range.second - values.range.first)));
        text->lineCount = 3;
    }
}

} // namespace tabulon
