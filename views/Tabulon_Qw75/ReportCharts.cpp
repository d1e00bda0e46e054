#include "views/Tabulon_Qw75/ReportCharts.h"

#include "app/device/CQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "base/bytes/Codec.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "chart/IWaveData.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75UpdateData.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/ChartLists.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace tabulon75 {

namespace {

namespace layout = device::layout;

constexpr double kPlotLimit = 9999e9;

std::wstring Format(const wchar_t* format, double v)
{
    wchar_t text[128];
    std::swprintf(text, 128, format, v);
    return text;
}

void SetLine(chart::LabelText* text, int line, const std::wstring& value)
{
    std::wcsncpy(text->lines[line], value.c_str(), 99);
    text->lines[line][99] = 0;
}

struct Point {
    double y, x;
    bool join;
};
using Points = std::shared_ptr<std::vector<Point>>;

// The frame's data objects, decoded from a copy the worker keeps while it reads them.
struct ParsedFrame {
    std::vector<uint8_t> bytes;
    data::CQwDataContainer container;
    bool ok = false;
    ParsedFrame(Qw75FrameSource& source, int index) : container(data::Qw75FrameLimitsFor(source.Info()))
    {
        bytes = source.Frame(index);
        ok = !bytes.empty() && container.Parse(bytes);
        if (!ok)
            container.Reset();
    }
    template <class T> const T* Get() const { return ok ? container.GetData<T>() : nullptr; }
};

bool GapAfter(const std::vector<int>& frames, size_t i)
{
    return !(i + 1 < frames.size() && frames[i + 1] == frames[i] + 1);
}

// A report chart's wave row: a click sets a point label (every click a new one when multiple, else the one
// label moves to the clicked point) whose text the listener words; no cursor lines.
chart::IWaveRow* NewRow(const wchar_t* name, QWidget* window, double xStep, bool multiple,
                        chart::ILabelEventListener* listener, int option = 1)
{
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(name, window, 0, L"", xStep, option));
    if (row) {
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_DOT);
            labels->SetMultipleDots(multiple ? 1 : 0);
            labels->SetEventListener(listener);
        }
        row->EnableCursors(0);
    }
    return row;
}

void ReleaseChart(chart::IChartform* chart, std::initializer_list<chart::IWaveRow*> rows)
{
    for (chart::IWaveRow* row : rows)
        if (row)
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->ClearEventListener();
    if (chart)
        DeleteChartform(chart);
}

void SizeToParent(QWidget* window, QWidget* parent)
{
    if (window && parent) {
        window->setGeometry(parent->rect());
        window->show();
    }
}

void FitRange(chart::IWaveRow* row, int id, double maximum, double minimum)
{
    double lo = 0, hi = 0;
    if (!row || id < 0)
        return;
    if (!IsUsable(maximum) || !IsUsable(minimum) || !row->GetChannelRange(id, &lo, &hi)) {
        row->SetChannelRange(id, 0, 1);
        return;
    }
    const auto [a, b] = FitChannelRange(maximum, minimum, lo, hi);
    row->SetChannelRange(id, a, b);
}

const wchar_t* const kTimePrefixes[] = {L"", L"m", L"u", L"n"};
const wchar_t* const kIecLetters[4] = {L"P", L"Q", L"S", L"Phi"};
const wchar_t* const kIecUnits[4] = {L"W", L"Var", L"VA", L"°"};

std::wstring WaveLetter(int i, int j)
{
    if (i == 7)
        return j == 0 ? L"Speed" : L"Torque";
    return j == 0 ? L"U" : L"I";
}

std::wstring WaveUnit(int i, int j)
{
    if (i == 7)
        return j == 0 ? L"rpm" : L"Nm";
    return j == 0 ? L"V" : L"A";
}

} // namespace

// ---- texts ----

double PlotValue(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kPlotLimit ? v : 0.0;
}

bool IsUsable(double v)
{
    return !std::isnan(v) && std::fabs(v - DBL_MAX) > 1e-6 && std::fabs(v + DBL_MAX) > 1e-6;
}

std::pair<double, double> FitChannelRange(double maximum, double minimum, double lo, double hi)
{
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return {0, 1};
    double half = (maximum - minimum) / 2;
    if (std::fabs(half) < 1e-6)
        half = 2;
    if (hi >= maximum + 0.5 * half && hi <= maximum + 1.5 * half && lo >= minimum - 1.5 * half &&
        lo <= minimum - 0.5 * half)
        return {lo, hi};
    return {minimum - half, maximum + half};
}

std::wstring FftValueText(double value, const std::wstring& unit)
{
    std::wstring prefix;
    if (std::fabs(value) >= 1000) {
        prefix = L"k";
        value /= 1000;
    } else if (std::fabs(value) < 0.1) {
        prefix = L"m";
        value *= 1000;
    }
    return Format(L"%.4f", value) + prefix + unit;
}

std::wstring FftCaption(const std::wstring& caption, int function, const std::wstring& element, double max)
{
    const std::wstring unit(data::GetQw75FunctionSI(function));
    return caption + L" " + std::wstring(data::GetQw75FunctionName(function)) + element + L" " +
           Format(L"min:%.2f", 0.0) + unit + L" " + Format(L"max:%.2f", max) + unit;
}

std::wstring WaveCaption(int i, int j, double maximum, double minimum)
{
    const bool hasMax = IsUsable(maximum), hasMin = IsUsable(minimum);
    double hi = hasMax ? maximum : 0.01, lo = hasMin ? minimum : 0.01;
    std::wstring unit = WaveUnit(i, j);
    if (i != 7) {
        if (std::fabs(hi) >= 1000 || std::fabs(lo) >= 1000) {
            unit = L"k" + unit;
            hi /= 1000, lo /= 1000;
        } else if (std::fabs(hi) < 0.1 && std::fabs(lo) < 0.1) {
            unit = L"m" + unit;
            hi *= 1000, lo *= 1000;
        }
    }
    const std::wstring minText = hasMin ? Format(L"%.2f", lo) + unit : L"--";
    const std::wstring maxText = hasMax ? Format(L"%.2f", hi) + unit : L"--";
    return WaveLetter(i, j) + std::to_wstring(i == 7 ? 1 : i + 1) + L" min:" + minText + L" max:" + maxText;
}

std::wstring WaveValueText(int i, int j, double value)
{
    if (i == 7)
        return Format(L"%.2f", value) + WaveUnit(i, j);
    std::wstring prefix;
    if (std::fabs(value) >= 1000) {
        prefix = L"k";
        value /= 1000;
    } else if (std::fabs(value) < 0.1) {
        prefix = L"m";
        value *= 1000;
    }
    return Format(L"%.2f", value) + prefix + WaveUnit(i, j);
}

std::wstring TimeLabelText(double x)
{
    int step = 0;
    while (x < 0.1 && step < 3) {
        x *= 1000;
        ++step;
    }
    return Format(L"x = %.2f", x) + kTimePrefixes[step] + L"s";
}

std::array<std::wstring, 3> TimeCursorText(double left, double right)
{
    int step = 0;
    while (left < 0.1 && right < 0.1 && step < 3) {
        left *= 1000, right *= 1000;
        ++step;
    }
    double distance = std::fabs(right - left);
    while (distance < 0.1 && step < 3) {
        left *= 1000, right *= 1000, distance *= 1000;
        ++step;
    }
    const std::wstring unit = std::wstring(kTimePrefixes[step]) + L"s";
    return {Format(L"左:%.2f", left) + unit, Format(L"右:%.2f", right) + unit,
            Format(L"距离:%.2f", distance) + unit};
}

std::wstring IecValueText(int quantity, double value)
{
    const std::wstring unit = kIecUnits[std::clamp(quantity, 0, 3)];
    if (quantity == 3)
        return Format(L"%.2f", value) + unit;
    return FftValueText(value, unit);
}

std::wstring IecCaption(int i, int j, double maximum, double minimum)
{
    const std::wstring name = kIecLetters[std::clamp(j, 0, 3)] + std::to_wstring(i + 1);
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return name + L" min:---- max:----";
    return name + L" min:" + IecValueText(j, minimum) + L" max:" + IecValueText(j, maximum);
}

std::wstring IfsCaption(const std::wstring& caption, double maximum, double minimum)
{
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return caption + L" min:---- max:----";
    return caption + Format(L" min:%.4f", minimum) + Format(L" max:%.4f", maximum);
}

std::wstring CpfCaption(const std::wstring& caption, double maximum, double minimum)
{
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return caption + L" min:-- max:--";
    return caption + Format(L" min:%.2f%%", minimum) + Format(L" max:%.2f%%", maximum);
}

// ---- QWSampleData ----

QWSampleData::QWSampleData(std::vector<std::vector<float>> waves, int elementCount)
    : m_waves(std::move(waves)), m_elements(elementCount)
{
}

size_t QWSampleData::GetSampleCount(int channel) const
{
    return channel >= 0 && static_cast<size_t>(channel) < m_waves.size()
               ? m_waves[static_cast<size_t>(channel)].size() / 2
               : 0;
}

void QWSampleData::SetTimeRange(double endMs, double startMs, bool gap)
{
    m_start = startMs / 1000;
    m_end = endMs / 1000;
    m_duration = (endMs - startMs) / 1000;
    size_t samples = 0;
    for (int c = 0; c < 7 && samples == 0; ++c)
        samples = GetSampleCount(c);
    if (samples == 0)
        samples = 2200;
    m_gap = gap;
    m_step = m_duration / static_cast<double>(samples) * 2;
}

namespace {

// The largest float not above 9999 x 10^9: a float value's magnitude is at most 9999 x 10^9 exactly when
// it is at most this, so the values are checked as floats.
float DrawnLimit()
{
    static const float limit = [] {
        const float near = 9999e9f;
        return static_cast<double>(near) > 9999e9 ? std::nextafter(near, 0.0f) : near;
    }();
    return limit;
}

// The values toVector gives, into out, which keeps its memory from frame to frame: a fresh vector grown
// value by value cost the load about as much as reading and parsing the frame.
void CopyWave(const records::Array<float>& wave, std::vector<float>& out)
{
    const size_t n = wave.size();
    out.resize(n);
    float* to = out.data();
    for (size_t i = 0; i < n; ++i)
        to[i] = wave.value(i);
}

} // namespace

chart::RunWaveData::Times QWSampleData::PairTimes() const
{
    size_t pairs = 0;
    for (const std::vector<float>& wave : m_waves)
        pairs = std::max(pairs, wave.size() / 4);
    auto times = std::make_shared<std::vector<double>>(pairs);
    double x = m_start;
    for (double& t : *times) {
        x += m_step;
        t = x;
    }
    return times;
}

std::pair<double, double> QWSampleData::AppendTo(chart::RunWaveData& store, int channel, int mode,
                                                 const chart::RunWaveData::Times& times,
                                                 std::vector<float>& scratch) const
{
    if (channel < 0 || static_cast<size_t>(channel) >= m_waves.size())
        return {-DBL_MAX, -DBL_MAX};
    const std::vector<float>& wave = m_waves[static_cast<size_t>(channel)];
    const size_t count = wave.size() / 2, pairs = count / 2;
    if (pairs == 0 || !times || times->size() < pairs)
        return {-DBL_MAX, -DBL_MAX};
    // The values in drawing order, checked as ForEachSample checks them (no number, or beyond 9999 x 10^9).
    const size_t pick = channel < 7 ? static_cast<size_t>(mode) : static_cast<size_t>(1 - mode);
    scratch.resize(2 * pairs);
    const float limit = DrawnLimit();
    int bad = 0;
    for (size_t s = 0; s < 2 * pairs; ++s) {
        const float v = wave[2 * s + pick];
        scratch[s] = v;
        bad |= !(std::fabs(v) <= limit);
    }
    // Only the last pair can break the trace: after a gap, and where it ends the wave.
    const bool breakLast = m_gap && 2 * pairs >= count;
    double hi = -DBL_MAX, lo = DBL_MAX;
    bool any = false;
    const auto run = [&](size_t from, size_t to) {
        const chart::RunExtents e = store.AppendRun(times, from, 2, scratch.data() + 2 * from,
                                                    2 * (to - from), to == pairs && breakLast ? 2 : 0);
        hi = hi < e.hi ? e.hi : hi;
        lo = e.lo < lo ? e.lo : lo;
        any = true;
    };
    if (!bad) {
        run(0, pairs);
    } else {
        // A pair with a value that is not drawn leaves the pair out; the pairs between such pairs are runs.
        const auto drawn = [&](size_t p) {
            return std::fabs(scratch[2 * p]) <= limit && std::fabs(scratch[2 * p + 1]) <= limit;
        };
        for (size_t p = 0; p < pairs;) {
            if (!drawn(p)) {
                ++p;
                continue;
            }
            size_t q = p + 1;
            while (q < pairs && drawn(q))
                ++q;
            run(p, q);
            p = q;
        }
    }
    return {hi, any ? lo : -DBL_MAX};
}

void QWSampleData::VisitSamples(int channel, int mode, const std::function<void(double, double, bool)>& visit,
                                double startX) const
{
    ForEachSample(channel, mode, visit, startX);
}

// ---- CWaveformDisplay ----

CWaveformDisplay::CWaveformDisplay(Qw75ChartTables& tables) : m_tables(tables)
{
    m_labels.SetOwner(this, 0);
    m_ids.fill(-1);
    m_extents.fill({-DBL_MAX, -DBL_MAX});
    m_chart = CreateChartform();
}

CWaveformDisplay::~CWaveformDisplay()
{
    ReleaseChart(m_chart, {m_row});
}

bool CWaveformDisplay::CreateChart(QWidget* parent)
{
    if (!m_chart || m_window || !parent)
        return false;
    m_window = m_chart->Create(parent, 4030, L"", 1);
    m_chart->SetXLabelFormat(1);
    m_chart->SetBackColor(0);
    m_row = NewRow(L"波形视图", m_window, 0.0, false, &m_labels);
    if (m_row)
        m_chart->AddRow(m_row);
    m_chart->SetXRange(-0.02, 1.02);
    m_chart->SetReserveRange(0, 5);
    SizeToParent(m_window, parent);
    return true;
}

bool CWaveformDisplay::Takes(int i) const
{
    return i == 7 || (m_source && i >= 0 && i < ElementCountOf(m_source->Info()));
}

void CWaveformDisplay::Reset()
{
    if (m_row)
        m_row->RemoveAllChannels();
    m_ids.fill(-1);
    m_source = nullptr;
    if (m_chart)
        m_chart->Redraw();
}

void CWaveformDisplay::ClearChannels()
{
    if (m_row) {
        m_row->ClearAllData();
        if (chart::ILabelManager* labels = m_row->GetLabelManager())
            labels->RemoveAllLabels();
        for (int& id : m_ids)
            if (id >= 0)
                m_row->RemoveChannel(id);
    }
    m_ids.fill(-1);
}

int CWaveformDisplay::CountChannels() const
{
    int n = 0;
    for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 2; ++j)
            if (Takes(i) && m_tables.wave[static_cast<size_t>(2 * i + j)].shown)
                ++n;
    return n;
}

void CWaveformDisplay::LoadFrames(const std::vector<int>& frames, Qw75FrameSource* source)
{
    m_frames = frames;
    m_source = source;
    if (!source || frames.empty() || CountChannels() == 0 || !m_row)
        return;
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 2; ++j)
            if (Takes(i) && m_tables.wave[static_cast<size_t>(2 * i + j)].shown)
                pairs.emplace_back(i, j);
    Load(pairs, true);
    ApplyCaptions();
    ApplyYRanges();
    FitXRange();
    int first = 0;
    for (int id : m_ids)
        if (id >= 0) {
            first = id;
            break;
        }
    SelectAxisChannel(first);
    m_chart->Redraw();
}

void CWaveformDisplay::Load(const std::vector<std::pair<int, int>>& pairs, bool cancellable)
{
    // The channels are made here. The worker fills a sample store of its own for each channel, frame by
    // frame; the stores go to the channels in one queued call on this thread when the worker ends (also when
    // it was cancelled: what was read stays drawn). Every channel loaded here starts empty.
    struct Channel {
        size_t k;
        int i, j;
        std::shared_ptr<chart::RunWaveData> store;
        std::pair<double, double> extents{-DBL_MAX, -DBL_MAX};
        bool reached = false;
    };
    auto channels = std::make_shared<std::vector<Channel>>();
    for (const auto& [i, j] : pairs) {
        const size_t k = static_cast<size_t>(2 * i + j);
        if (m_ids[k] < 0)
            m_ids[k] = m_row->AddChannel(L"", m_tables.wave[k].colour, 0.0, -1.0);
        // Only a store no row holds any longer is filled again (the worker writes it while nothing draws it).
        std::shared_ptr<chart::RunWaveData> store = m_stores[k];
        if (store && store.use_count() == 2)
            store->Clear();
        else
            store = std::make_shared<chart::RunWaveData>();
        m_stores[k] = store;
        channels->push_back({k, i, j, std::move(store)});
    }
    const int total = static_cast<int>(pairs.size() * m_frames.size());
    m_lastTotal = total;
    Qw75FrameSource* source = m_source;
    const std::vector<int> frames = m_frames;
    const double interval = IntervalMsOf(source->Info());
    const int n = ElementCountOf(source->Info());
    bool motor = false;
    for (const Channel& c : *channels)
        motor = motor || c.i >= 7;
    tabulon::RunBehindAnalysis(
        m_window, total, cancellable,
        [&](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
            auto hand = [this, channels]() {
                if (!m_row)
                    return;
                for (Channel& c : *channels) {
                    if (m_ids[c.k] < 0 || !c.reached)
                        continue;
                    m_row->ReplaceChannelData(m_ids[c.k], c.store);
                    m_extents[c.k] = c.extents;
                    m_captions[c.k] = WaveCaption(c.i, c.j, c.extents.first, c.extents.second);
                }
            };
            std::vector<float> scratch;
            // The frame's waves, their memory kept from frame to frame.
            std::vector<std::vector<float>> waves;
            // Steps counted but not yet taken by the window thread.
            auto pending = std::make_shared<std::atomic<size_t>>(0);
            for (size_t f = 0; f < frames.size(); ++f) {
                if (cancellable && cancel) {
                    reports.Post(hand);
                    return false;
                }
                const ParsedFrame frame(*source, frames[f]);
                const auto* normal = frame.Get<data::CQwNormalData>();
                if (!normal)
                    continue;
                // Only the waves a channel reads are copied out.
                waves.resize(motor ? 14 : 7);
                for (size_t c = 0; c < waves.size(); ++c)
                    CopyWave(c < 7 ? normal->GetElementWave(static_cast<uint32_t>(c))
                                   : normal->GetAuxWave(static_cast<uint32_t>(c - 7)),
                             waves[c]);
                QWSampleData samples(std::move(waves), n);
                samples.SetTimeRange((frames[f] + 1) * interval, frames[f] * interval, GapAfter(frames, f));
                // The frame's times, one table for all its channels.
                const chart::RunWaveData::Times times = samples.PairTimes();
                for (Channel& c : *channels) {
                    if (cancellable && cancel) {
                        reports.Post(hand);
                        return false;
                    }
                    if (f == 0)
                        c.store->Reserve(frames.size() * samples.GetSampleCount(c.i), frames.size());
                    // The extents describe the last frame loaded.
                    c.extents = samples.AppendTo(*c.store, c.i, c.j, times, scratch);
                    c.reached = true;
                }
                waves = samples.TakeWaves();
                // The frame's steps in one report, and no new report while the last one waits: a queued call
                // per step would flood the window thread.
                if (pending->fetch_add(channels->size()) == 0)
                    reports.Post(
                        [d = reports.dialog, pending]() { d->Step(static_cast<int>(pending->exchange(0))); });
            }
            reports.Post(hand);
            return true;
        });
}

void CWaveformDisplay::ApplyCaptions()
{
    for (size_t k = 0; k < m_ids.size(); ++k)
        if (m_ids[k] >= 0 && m_row)
            m_row->SetChannelName(m_ids[k], m_captions[k].c_str());
}

void CWaveformDisplay::ApplyYRanges()
{
    for (size_t k = 0; k < m_ids.size(); ++k)
        FitRange(m_row, m_ids[k], m_extents[k].first, m_extents[k].second);
}

void CWaveformDisplay::FitXRange()
{
    if (!m_source || !m_chart || m_frames.empty())
        return;
    const double s = IntervalMsOf(m_source->Info()) / 1000.0;
    const double a = m_frames.front() * s, b = (m_frames.back() + 1) * s, margin = (b - a) / 50;
    m_chart->SetXRange(a - margin, b + margin);
}

bool CWaveformDisplay::FindPair(int id, int& i, int& j) const
{
    for (size_t k = 0; k < m_ids.size(); ++k)
        if (id >= 0 && m_ids[k] == id) {
            i = static_cast<int>(k / 2), j = static_cast<int>(k % 2);
            return true;
        }
    return false;
}

bool CWaveformDisplay::SelectAxisChannel(int id)
{
    if (!m_chart || !m_row)
        return false;
    m_chart->SetAxisFlags(1, 2);
    int i = 0, j = 0;
    if (!FindPair(id, i, j))
        return false;
    m_axisChannel = id;
    m_row->SetAxisColor(m_tables.wave[static_cast<size_t>(2 * i + j)].colour);
    m_row->SetAxisChannel(1, id);
    m_row->SetUnit(WaveUnit(i, j).c_str());
    m_row->SetTitle((WaveLetter(i, j) + std::to_wstring(i == 7 ? 1 : i + 1)).c_str());
    return true;
}

void CWaveformDisplay::ApplyColors()
{
    for (size_t k = 0; k < m_ids.size(); ++k) {
        if (m_ids[k] < 0 || !m_row)
            continue;
        m_row->SetChannelColor(m_ids[k], m_tables.wave[k].colour);
        if (m_ids[k] == m_axisChannel)
            m_row->SetAxisColor(m_tables.wave[k].colour);
    }
    if (m_chart)
        m_chart->Redraw();
}

void CWaveformDisplay::SetChannelsVisible(const std::vector<std::pair<int, int>>& pairs, bool show)
{
    if (!m_row || !m_source)
        return;
    if (show) {
        std::vector<std::pair<int, int>> missing;
        for (const auto& [i, j] : pairs)
            if (i >= 0 && i < 14 && j >= 0 && j < 2 && Takes(i) && m_ids[static_cast<size_t>(2 * i + j)] < 0)
                missing.emplace_back(i, j);
        if (!missing.empty() && !m_frames.empty()) {
            Load(missing, false);
            ApplyCaptions();
            ApplyYRanges();
            FitXRange();
        }
    }
    for (const auto& [i, j] : pairs)
        if (i >= 0 && i < 14 && j >= 0 && j < 2 && m_ids[static_cast<size_t>(2 * i + j)] >= 0)
            m_row->SetChannelVisible(m_ids[static_cast<size_t>(2 * i + j)], show ? 1 : 0);
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    m_chart->Redraw();
}

void CLabelTextSetter::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (m_owner && text)
        m_owner->FormatLabel(m_row, kind, values, text);
}

void CWaveformDisplay::FormatLabel(int row, int kind, chart::LabelValues values, chart::LabelText* text)
{
    if (!text || row != 0)
        return;
    if (kind == chart::LABEL_DOT) {
        int i = 0, j = 0;
        const bool found = FindPair(values.dot.channel, i, j);
        SetLine(text, 0, TimeLabelText(values.dot.x));
        SetLine(text, 1, L"y = " + (found ? WaveValueText(i, j, values.dot.y) : std::wstring()));
        text->lineCount = 2;
        SelectAxisChannel(values.dot.channel);
    } else if (kind == chart::LABEL_RANGE) {
        const auto lines = TimeCursorText(values.range.first, values.range.second);
        for (int n = 0; n < 3; ++n)
            SetLine(text, n, lines[static_cast<size_t>(n)]);
    }
}

// ---- CFFTChartGraph ----

CFFTChartGraph::~CFFTChartGraph()
{
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->ClearEventSink();
    ReleaseChart(m_chart, {m_rows[0], m_rows[1], m_rows[2], m_rows[3]});
}

chart::IWaveRow* CFFTChartGraph::Row(int screen) const
{
    return screen >= 0 && screen < 4 ? m_rows[static_cast<size_t>(screen)] : nullptr;
}

void CFFTChartGraph::Create(QWidget* parent, QWidget* menuOwner, chart::ILabelEventListener* labels)
{
    if (m_chart)
        return;
    m_chart = CreateChartform();
    if (!m_chart)
        return;
    m_window = m_chart->Create(parent, 4042, L"", 1);
    m_menuOwner = menuOwner;
    if (parent)
        Resize(parent->width(), parent->height());
    for (chart::IWaveRow*& row : m_rows) {
        row = NewRow(L"FFT视图", m_window, 0.0, true, labels, 0);
        if (!row)
            continue;
        row->SetEventSink(this);
        m_chart->AddRow(row);
    }
    m_chart->SetBackColor(0);
    m_chart->SetXLabelFormat(2);
    m_chart->SetXRange(-1000, 50000);
    if (m_window)
        m_window->show();
}

void CFFTChartGraph::AddChannel(FftWaveConfig& config, int entry)
{
    if (entry < 0 || entry >= 8)
        return;
    FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen))
        e.channel = row->AddChannel(e.caption.c_str(), e.colour, 0, -1);
}

void CFFTChartGraph::AddPoint(FftWaveConfig& config, int entry, double y)
{
    if (entry < 0 || entry >= 8)
        return;
    const FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen))
        row->AddSample(e.channel, y, 0, true, false);
}

void CFFTChartGraph::ShowScreen(int screen, bool show)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetVisible(show ? 1 : 0);
}

void CFFTChartGraph::SetXStep(FftWaveConfig& config, int entry, double step)
{
    if (entry >= 0 && entry < 8)
        if (chart::IWaveRow* row = Row(config.entries[static_cast<size_t>(entry)].screen))
            row->SetXStep(step);
}

void CFFTChartGraph::SetXSpanLimits(double min, double max)
{
    if (m_window && max > min)
        m_chart->SetXSpanLimits(min, max);
}

void CFFTChartGraph::ResetXRange()
{
    if (!m_chart)
        return;
    double a = 0, b = 0;
    m_chart->GetXRange(&a, &b);
    const double w = std::fabs(b - a);
    m_chart->SetXRange(-0.02 * w, w);
}

void CFFTChartGraph::SetChannelCaption(FftWaveConfig& config, int entry, const std::wstring& text)
{
    if (entry < 0 || entry >= 8)
        return;
    const FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen)) {
        row->SetChannelName(e.channel, text.c_str());
        row->ShowLegend(config.legend ? 1 : 0);
    }
}

void CFFTChartGraph::ClearChannels()
{
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->RemoveAllChannels();
}

void CFFTChartGraph::Resize(int width, int height)
{
    if (m_window) {
        m_window->setGeometry(0, 0, width, height);
        m_window->update();
    }
}

void CFFTChartGraph::SetChannelYRange(FftWaveConfig& config, int entry, double max, double min)
{
    if (!m_window || entry < 0 || entry >= 8)
        return;
    const FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen)) {
        row->SetChannelRange(e.channel, min, max);
        row->SetDrawMode(m_bars ? 1 : 0);
    }
}

void CFFTChartGraph::SetBarMode(bool bars)
{
    m_bars = bars;
    for (chart::IWaveRow* row : m_rows)
        if (row) {
            row->SetDrawMode(bars ? 1 : 0);
            row->Redraw();
        }
}

void CFFTChartGraph::ShowYAxis(bool show)
{
    if (m_chart)
        m_chart->SetAxisFlags(show ? 1 : 0, 2);
}

void CFFTChartGraph::SetYUnit(int screen, const std::wstring& unit)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetUnit(unit.c_str());
}

void CFFTChartGraph::SetAxisColor(int screen, uint32_t colour)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetAxisColor(colour);
}

void CFFTChartGraph::SetAxisChannel(int screen, bool on, int id)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetAxisChannel(on ? 1 : 0, id);
}

void CFFTChartGraph::SetScreenTitle(int screen, const std::wstring& title)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetTitle(title.c_str());
}

std::unique_ptr<QMenu> CFFTChartGraph::MakeContextMenu() const
{
    auto menu = std::make_unique<QMenu>(m_menuOwner);
    menu->setObjectName(QStringLiteral("6024"));
    QAction* curves = menu->addAction(QStringLiteral("曲线(&W)"));
    curves->setObjectName(QStringLiteral("32779"));
    curves->setCheckable(true);
    curves->setChecked(!m_bars);
    QAction* bars = menu->addAction(QStringLiteral("棒状图(&B)"));
    bars->setObjectName(QStringLiteral("32778"));
    bars->setCheckable(true);
    bars->setChecked(m_bars);
    const std::function<void(int)> handler = m_menuHandler;
    QObject::connect(curves, &QAction::triggered, menu.get(), [handler]() {
        if (handler)
            handler(32779);
    });
    QObject::connect(bars, &QAction::triggered, menu.get(), [handler]() {
        if (handler)
            handler(32778);
    });
    return menu;
}

void CFFTChartGraph::OnRightUp(const chart::POINT* point)
{
    if (!m_chart || !m_window || !point)
        return;
    const std::unique_ptr<QMenu> menu = MakeContextMenu();
    menu->exec(m_window->mapToGlobal(QPoint(point->x, point->y)));
}

// ---- CHarmControl ----

FftWaveConfig::FftWaveConfig()
{
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].caption = L"FFT" + std::to_wstring(i + 1);
        entries[i].colour = kFftPalette[i];
    }
    selected.fill(-1);
}

void CFFTLabelSetter::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (kind != chart::LABEL_DOT || !m_owner || !text)
        return;
    std::wstring value;
    if (!m_owner->FormatChannelValue(values.dot.channel, value, values.dot.y))
        value.clear();
    SetLine(text, 0, L"y = " + value);
    SetLine(text, 1, Format(L"x = %.2fHz", values.dot.x));
    text->lineCount = 2;
    m_owner->SelectAxisChannel(values.dot.channel);
}

CHarmControl::CHarmControl()
{
    m_labels.SetOwner(this);
}

CHarmControl::~CHarmControl()
{
    m_graph.reset();
}

void CHarmControl::CreateGraph(QWidget* pane, QWidget* view)
{
    if (m_graph)
        return;
    m_view = view;
    m_graph = std::make_unique<CFFTChartGraph>();
    m_graph->Create(pane, view, &m_labels);
    m_graph->SetMenuHandler([this](int command) {
        if (m_graph)
            m_graph->SetBarMode(command == 32778);
    });
}

CFFTWaveConfigList* CHarmControl::CreateConfigList(QWidget* parent, Qw75FrameSource* source)
{
    if (!m_list) {
        m_list = new CFFTWaveConfigList(parent);
        m_list->setObjectName(QStringLiteral("59648"));
        m_list->SetOwner(this);
        m_list->SetupList();
    }
    FillScreenChoices();
    FillChannelChoices(source);
    return m_list;
}

void CHarmControl::FillScreenChoices()
{
    if (!m_graph || m_config.listReady == 1)
        return;
    for (int i = 0; i < 4; ++i)
        m_graph->ShowScreen(i, i < 1);
    for (FftWaveEntry& e : m_config.entries)
        e.screen = 0;
    m_config.listReady = 1;
    if (m_list)
        m_list->RefreshScreens();
}

int CHarmControl::ElementCount() const
{
    return m_source ? ElementCountOf(m_source->Info()) : 0;
}

void CHarmControl::FillChannelChoices(Qw75FrameSource* source)
{
    if (!source)
        return;
    const IQwInfo& info = source->Info();
    const int n = ElementCountOf(info);
    std::vector<FftChoice> choices;
    for (int e = 0; e < n; ++e)
        if (ElementPresent(info, e))
            for (int function : {14, 15, 16, 18})
                choices.push_back({false, e, function});
    data::Qw75UpdateData update;
    data::BuildSigmaGroups(info, update, static_cast<uint32_t>(n));
    for (size_t k = 0; k < update.groups.size(); ++k)
        for (int function : {16, 18})
            choices.push_back({false, n + static_cast<int>(k), function});
    // A cell offers at most 40 choices.
    if (choices.size() > 40)
        choices.resize(40);
    // Each row keeps the source it had (element and function) where the new recording offers it, else the
    // first choice of its element, else the first; a row that had none yet starts on the choice of its own
    // position, so that the eight rows begin on eight different sources.
    for (size_t r = 0; r < 8; ++r) {
        const int had = m_config.selected[r];
        const bool known = had >= 0 && static_cast<size_t>(had) < m_config.choices.size();
        int pick = known || r >= choices.size() ? 0 : static_cast<int>(r);
        if (known) {
            const FftChoice previous = m_config.choices[static_cast<size_t>(had)];
            int sameElement = -1;
            for (size_t c = 0; c < choices.size(); ++c) {
                if (choices[c].element == previous.element && choices[c].function == previous.function) {
                    pick = static_cast<int>(c);
                    sameElement = -2;
                    break;
                }
                if (choices[c].element == previous.element && sameElement == -1)
                    sameElement = static_cast<int>(c);
            }
            if (sameElement >= 0)
                pick = sameElement;
        }
        m_config.selected[r] = choices.empty() ? -1 : pick;
    }
    m_config.choices = std::move(choices);
    if (m_list)
        m_list->RefreshSources(source);
}

bool CHarmControl::EntrySource(int entry, int& function, int& element) const
{
    if (entry < 0 || entry >= 8)
        return false;
    const int c = m_config.selected[static_cast<size_t>(entry)];
    if (c < 0 || static_cast<size_t>(c) >= m_config.choices.size())
        return false;
    function = m_config.choices[static_cast<size_t>(c)].function;
    element = m_config.choices[static_cast<size_t>(c)].element;
    return true;
}

void CHarmControl::ResetChannels(Qw75FrameSource* source)
{
    if (!source || !m_graph)
        return;
    m_graph->ClearChannels();
    m_source = source;
    const auto points = records::get(source->Info().GetMeasureInfo(), layout::measure::kFftPoints);
    const auto rate = records::get(source->Info().GetMeasureInfo(), layout::measure::kFftRate);
    m_xStep = points == 0 ? 1.0 : static_cast<double>(rate) / static_cast<double>(points);
    m_graph->SetXSpanLimits(0, rate);
    m_graph->ResetXRange();
    for (int i = 0; i < 8; ++i) {
        FftWaveEntry& e = m_config.entries[static_cast<size_t>(i)];
        e.channel = -1;
        if (!e.shown)
            continue;
        m_graph->AddChannel(m_config, i);
        int function = 0, element = 0;
        if (EntrySource(i, function, element)) {
            UpdateChannelCaption(function, i, element);
            m_graph->SetXStep(m_config, i, m_xStep);
        }
    }
}

void CHarmControl::UpdateChannelCaption(int function, int entry, int element)
{
    if (!m_graph || !m_source)
        return;
    const int n = ElementCount();
    const std::wstring elementText = element < n
                                         ? std::to_wstring(element + 1)
                                         : std::wstring(L"∑") + static_cast<wchar_t>(L'A' + element - n);
    m_graph->SetChannelCaption(m_config, entry,
                               FftCaption(m_config.entries[static_cast<size_t>(entry)].caption, function,
                                          elementText, ChannelFullScale(element, function)));
}

namespace {

double ElementFullScale(const IQwInfo& info, int element, int function)
{
    const auto record = info.GetElementInfo(element);
    const double u = records::get(record, layout::element::kVoltageRange);
    const double i = records::get(record, layout::element::kCurrentRange);
    const bool ext = records::get(record, layout::element::kExtSensor) != 0;
    const double extRange = records::get(record, layout::element::kExtSensorRange);
    const double extRatio = records::get(record, layout::element::kExtSensorRatio);
    const bool vtOn = records::get(record, layout::element::kVoltageScaleOn) != 0;
    const bool ctOn = records::get(record, layout::element::kCurrentScaleOn) != 0;
    const double vt = records::get(record, layout::element::kVoltageScale);
    const double ct = records::get(record, layout::element::kCurrentScale);
    const double sf = records::get(record, layout::element::kPowerScale);
    switch (function) {
    case 14:
        return vtOn ? u * vt : u;
    case 15: {
        const double range = ext ? extRange * extRatio : i;
        return ctOn ? range * ct : range;
    }
    case 16:
    case 18:
        return vtOn || ctOn ? u * i * sf : u * i;
    default:
        return 0;
    }
}

} // namespace

double CHarmControl::ChannelFullScale(int element, int function) const
{
    if (!m_source)
        return 0;
    const IQwInfo& info = m_source->Info();
    const int n = ElementCount();
    if (element < n)
        return ElementFullScale(info, element, function);
    if (function != 16 && function != 18)
        return 0;
    data::Qw75UpdateData update;
    data::BuildSigmaGroups(info, update, static_cast<uint32_t>(n));
    const size_t k = static_cast<size_t>(element - n);
    if (k >= update.groups.size())
        return 0;
    double sum = 0;
    // A group may reach over an element that is not installed: it adds nothing.
    for (int32_t e = update.groups[k].first; e <= update.groups[k].last && e < n; ++e)
        if (ElementPresent(info, e))
            sum += ElementFullScale(info, e, function);
    return sum;
}

bool CHarmControl::LoadFrame(Qw75FrameSource* source, int frame)
{
    m_frame = frame;
    m_source = source;
    int shown = 0;
    for (const FftWaveEntry& e : m_config.entries)
        shown += e.shown ? 1 : 0;
    if (shown == 0)
        return false;
    const uint32_t points =
        source ? records::get(source->Info().GetMeasureInfo(), layout::measure::kFftPoints) : 0;
    const int total = source && m_graph ? shown * static_cast<int>(std::max<uint32_t>(points / 2000, 1)) : 0;
    m_lastTotal = total;
    const int n = ElementCount();
    // Every entry's source is read here, on this thread; the worker only decodes.
    struct Job {
        int entry, function, element;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 8; ++i) {
        int function = 0, element = 0;
        if (m_config.entries[static_cast<size_t>(i)].shown && EntrySource(i, function, element))
            jobs.push_back({i, function, element});
    }
    tabulon::RunBehindAnalysis(
        m_view, total, true, [&](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
            const ParsedFrame parsed(*source, frame);
            const auto* fft = parsed.Get<data::CQwFFTData>();
            if (!fft)
                return true;
            for (const Job& job : jobs) {
                if (cancel)
                    return false;
                const bool sum = job.element >= n;
                const uint32_t index = static_cast<uint32_t>(sum ? job.element - n : job.element);
                records::Array<float> values;
                switch (job.function) {
                case 14:
                    values = sum ? values : fft->GetElementSpectrum(index, 0);
                    break;
                case 15:
                    values = sum ? values : fft->GetElementSpectrum(index, 1);
                    break;
                case 16:
                    values = sum ? fft->GetGroupSpectrum(index, 0) : fft->GetElementSpectrum(index, 2);
                    break;
                case 18:
                    values = sum ? fft->GetGroupSpectrum(index, 1) : fft->GetElementSpectrum(index, 3);
                    break;
                default:
                    break;
                }
                auto points = std::make_shared<std::vector<double>>();
                points->reserve(values.size());
                for (size_t v = 0; v < values.size(); ++v)
                    points->push_back(PlotValue(values.value(v)));
                reports.Post([this, entry = job.entry, points]() {
                    if (!m_graph)
                        return;
                    for (const double y : *points)
                        m_graph->AddPoint(m_config, entry, y);
                });
                for (size_t v = 0; v < points->size(); ++v)
                    if (v % 1000 == 0 || v + 1 == points->size())
                        reports.Step();
            }
            return true;
        });
    ApplyYRanges();
    int first = 0;
    for (const FftWaveEntry& e : m_config.entries)
        if (e.channel >= 0) {
            first = e.channel;
            break;
        }
    SelectAxisChannel(first);
    return true;
}

void CHarmControl::ApplyYRanges()
{
    if (!m_graph)
        return;
    for (int i = 0; i < 8; ++i) {
        int function = 0, element = 0;
        if (!EntrySource(i, function, element))
            continue;
        const double m = ChannelFullScale(element, function);
        double lo = 0, hi = 1;
        if (IsUsable(m) && std::fabs(m) >= 1e-6)
            lo = 0, hi = m;
        else if (IsUsable(m))
            lo = -1, hi = m + 1;
        m_graph->SetChannelYRange(m_config, i, hi, lo);
    }
}

bool CHarmControl::SelectAxisChannel(int id)
{
    if (!m_graph || !m_source)
        return false;
    for (int i = 0; i < 8; ++i) {
        const FftWaveEntry& e = m_config.entries[static_cast<size_t>(i)];
        if (e.channel != id || id < 0)
            continue;
        int function = 0, element = 0;
        if (!EntrySource(i, function, element))
            return false;
        const int n = ElementCount();
        const std::wstring elementText = element < n
                                             ? std::to_wstring(element + 1)
                                             : std::wstring(L"∑") + static_cast<wchar_t>(L'A' + element - n);
        m_graph->ShowYAxis(true);
        m_graph->SetYUnit(e.screen, std::wstring(data::GetQw75FunctionSI(function)));
        m_graph->SetAxisColor(e.screen, e.colour);
        m_graph->SetAxisChannel(e.screen, true, id);
        // The channels share their lines: the one whose axis shows is drawn over the others.
        if (chart::IWaveRow* row = m_graph->Row(e.screen))
            row->SetTopChannel(id);
        m_graph->SetScreenTitle(
            e.screen, e.caption + L"  " + std::wstring(data::GetQw75FunctionName(function)) + elementText);
        return true;
    }
    return false;
}

bool CHarmControl::FormatChannelValue(int id, std::wstring& text, double value) const
{
    for (int i = 0; i < 8; ++i) {
        if (m_config.entries[static_cast<size_t>(i)].channel != id || id < 0)
            continue;
        int function = 0, element = 0;
        if (!EntrySource(i, function, element))
            return false;
        text = FftValueText(value, std::wstring(data::GetQw75FunctionSI(function)));
        return true;
    }
    return false;
}

// ---- CIECPowerWaveDisplay ----

CIECPowerWaveDisplay::CIECPowerWaveDisplay(Qw75ChartTables& tables) : m_tables(tables)
{
    m_labels.SetOwner(this);
    m_ids.fill(-1);
    m_extents.fill({-DBL_MAX, DBL_MAX});
}

CIECPowerWaveDisplay::~CIECPowerWaveDisplay()
{
    ReleaseChart(m_chart, {m_row});
}

bool CIECPowerWaveDisplay::CreateChart(QWidget* parent)
{
    if (m_chart || !parent)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, 4031, L"", 1);
    m_chart->SetXLabelFormat(0);
    m_chart->SetBackColor(0);
    m_row = NewRow(L"IEC谐波功率谱视图", m_window, 0.0, false, &m_labels);
    if (m_row) {
        m_row->SetXStep(0);
        m_chart->AddRow(m_row);
    }
    m_chart->SetXRange(0, 1023);
    m_chart->SetReserveRange(0, 5);
    SizeToParent(m_window, parent);
    return true;
}

void CIECPowerWaveDisplay::Reset()
{
    if (m_row) {
        m_row->RemoveAllChannels();
        m_row->Redraw();
    }
    m_ids.fill(-1);
    m_source = nullptr;
}

void CIECPowerWaveDisplay::AddChannelIfShown(int j, int i)
{
    const size_t k = static_cast<size_t>(4 * i + j);
    if (m_ids[k] >= 0 || !m_row || !m_tables.iec[k].shown)
        return;
    const std::wstring name = kIecLetters[j] + std::to_wstring(i + 1);
    m_ids[k] = m_row->AddChannel(name.c_str(), m_tables.iec[k].colour, 0, -1);
}

void CIECPowerWaveDisplay::ClearChannels()
{
    if (!m_chart || !m_row)
        return;
    m_row->ClearAllData();
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    for (int& id : m_ids) {
        if (id >= 0)
            m_row->RemoveChannel(id);
        id = -1;
    }
    m_extents.fill({-DBL_MAX, DBL_MAX});
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j)
            AddChannelIfShown(j, i);
}

int CIECPowerWaveDisplay::CountChannels() const
{
    const int n = m_source ? ElementCountOf(m_source->Info()) : 0;
    int count = 0;
    for (int i = 0; i < n && i < 7; ++i)
        for (int j = 0; j < 4; ++j)
            if (m_tables.iec[static_cast<size_t>(4 * i + j)].shown)
                ++count;
    return count;
}

void CIECPowerWaveDisplay::LoadFrames(Qw75FrameSource* source, const std::vector<int>& frames)
{
    if (!source)
        return;
    m_frames = frames;
    m_source = source;
    if (CountChannels() > 0 && !frames.empty()) {
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 4; ++j)
                if (m_ids[static_cast<size_t>(4 * i + j)] >= 0)
                    pairs.emplace_back(i, j);
        Load(pairs, true);
    }
    UpdateCaptions();
    ApplyYRanges();
    FitXRange();
    int first = 0;
    for (int id : m_ids)
        if (id >= 0) {
            first = id;
            break;
        }
    SelectAxisChannel(first);
    if (m_chart)
        m_chart->Redraw();
}

void CIECPowerWaveDisplay::Load(const std::vector<std::pair<int, int>>& pairs, bool cancellable)
{
    const int total = static_cast<int>(pairs.size() * m_frames.size());
    Qw75FrameSource* source = m_source;
    const std::vector<int> frames = m_frames;
    tabulon::RunBehindAnalysis(
        m_window, total, cancellable,
        [&](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
            for (const int f : frames) {
                if (cancellable && cancel)
                    return false;
                const ParsedFrame parsed(*source, f);
                const auto* iec = parsed.Get<data::CQwIECHarmonicData>();
                if (!iec)
                    continue;
                for (const auto& [i, j] : pairs) {
                    const bytes::Bytes entries = iec->GetPhaseValues(static_cast<uint32_t>(i));
                    // The count is the frame's word: only the entries its bytes hold are read.
                    const size_t count =
                        std::min<size_t>(iec->GetPhaseCount(static_cast<uint32_t>(i)), entries.size() / 32);
                    auto points = std::make_shared<std::vector<Point>>();
                    points->reserve(count);
                    for (size_t e = 0; e < count; ++e) {
                        const double raw =
                            bytes::readAt<double>(entries, 32 * e + 8 * static_cast<size_t>(j)).value_or(0);
                        // Whichever way a channel is loaded, a value that is no number or lies beyond 9999 x
                        // 10^9 is drawn as 0.
                        points->push_back(
                            {PlotValue(raw), f * 1024.0 + static_cast<double>(e), e + 1 < count});
                    }
                    reports.Post([this, k = static_cast<size_t>(4 * i + j), points]() {
                        if (m_ids[k] < 0 || !m_row)
                            return;
                        for (const Point& p : *points) {
                            if (IsUsable(p.y)) {
                                m_extents[k].first = std::max(m_extents[k].first, p.y);
                                m_extents[k].second = std::min(m_extents[k].second, p.y);
                            }
                            m_row->AddSample(m_ids[k], p.y, p.x, p.join, false);
                        }
                    });
                    reports.Step();
                }
            }
            return true;
        });
}

void CIECPowerWaveDisplay::UpdateCaptions()
{
    const int n = m_source ? ElementCountOf(m_source->Info()) : 0;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j) {
            const size_t k = static_cast<size_t>(4 * i + j);
            if (m_ids[k] < 0 || i >= n || !m_tables.iec[k].shown || !m_row)
                continue;
            m_row->SetChannelName(m_ids[k],
                                  IecCaption(i, j, m_extents[k].first, m_extents[k].second).c_str());
        }
}

void CIECPowerWaveDisplay::ApplyYRanges()
{
    for (size_t k = 0; k < m_ids.size(); ++k)
        FitRange(m_row, m_ids[k], m_extents[k].first, m_extents[k].second);
}

void CIECPowerWaveDisplay::FitXRange()
{
    if (!m_chart || m_frames.empty())
        return;
    const double a = m_frames.front() * 1024.0, b = (m_frames.back() + 1) * 1024.0, margin = (b - a) / 50;
    m_chart->SetXRange(a - margin, b + margin);
}

bool CIECPowerWaveDisplay::FormatChannelValue(int id, std::wstring& text, double value) const
{
    for (size_t k = 0; k < m_ids.size(); ++k)
        if (id >= 0 && m_ids[k] == id) {
            text = IecValueText(static_cast<int>(k % 4), value);
            return true;
        }
    return false;
}

bool CIECPowerWaveDisplay::SelectAxisChannel(int id)
{
    if (!m_chart || !m_row)
        return false;
    m_chart->SetAxisFlags(1, 2);
    const int n = m_source ? ElementCountOf(m_source->Info()) : 0;
    for (size_t k = 0; k < m_ids.size(); ++k) {
        if (id < 0 || m_ids[k] != id)
            continue;
        const int i = static_cast<int>(k / 4), j = static_cast<int>(k % 4);
        m_axisChannel = id;
        const uint32_t colour = i < n ? m_tables.iec[k].colour : Rgb(255, 255, 255);
        m_row->SetAxisColor(colour);
        m_row->SetAxisChannel(1, id);
        // P, Q and S of an element share their entries and, with ranges fitted alike, their lines (S over
        // P at every order that draws no reactive power): the channel whose axis shows is drawn over the
        // others. Channels are only added in order after a full clear, so its id is its position.
        m_row->SetTopChannel(id);
        m_row->SetUnit(kIecUnits[j]);
        m_row->SetTitle((kIecLetters[j] + std::to_wstring(i + 1)).c_str());
        return true;
    }
    return true;
}

void CIECPowerWaveDisplay::ApplyColors()
{
    if (!m_row)
        return;
    for (size_t k = 0; k < m_ids.size(); ++k) {
        if (m_ids[k] < 0)
            continue;
        m_row->SetChannelColor(m_ids[k], m_tables.iec[k].colour);
        if (m_ids[k] == m_axisChannel)
            m_row->SetAxisColor(m_tables.iec[k].colour);
    }
    m_row->Redraw();
}

void CIECPowerWaveDisplay::SetChannelsVisible(const std::vector<std::pair<int, int>>& pairs, bool show)
{
    if (!m_row || !m_source)
        return;
    if (show) {
        std::vector<std::pair<int, int>> missing;
        for (const auto& [i, j] : pairs)
            if (i >= 0 && i < 7 && j >= 0 && j < 4 && m_ids[static_cast<size_t>(4 * i + j)] < 0) {
                AddChannelIfShown(j, i);
                if (m_ids[static_cast<size_t>(4 * i + j)] >= 0)
                    missing.emplace_back(i, j);
            }
        if (!missing.empty() && !m_frames.empty()) {
            Load(missing, false);
            UpdateCaptions();
            ApplyYRanges();
            FitXRange();
        }
    }
    for (const auto& [i, j] : pairs)
        if (i >= 0 && i < 7 && j >= 0 && j < 4 && m_ids[static_cast<size_t>(4 * i + j)] >= 0)
            m_row->SetChannelVisible(m_ids[static_cast<size_t>(4 * i + j)], show ? 1 : 0);
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    m_row->Redraw();
}

void CSignListener::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (!m_owner || !text)
        return;
    if (kind == chart::LABEL_DOT) {
        std::wstring value;
        m_owner->FormatChannelValue(values.dot.channel, value, values.dot.y);
        SetLine(text, 0, Format(L"x = %.2f", values.dot.x));
        SetLine(text, 1, L"y = " + value);
        text->lineCount = 2;
        m_owner->SelectAxisChannel(values.dot.channel);
    } else if (kind == chart::LABEL_RANGE) {
        SetLine(text, 0, Format(L"左:%.2f", values.range.first));
        SetLine(text, 1, Format(L"右:%.2f", values.range.second));
        SetLine(text, 2, Format(L"距离:%.2f", std::fabs(values.range.second - values.range.first)));
        text->lineCount = 3;
    }
}

// ---- CFlickerIFSView ----

CFlickerIFSView::CFlickerIFSView(Qw75ChartTables& tables) : m_tables(tables)
{
    m_labels.SetOwner(this);
}

CFlickerIFSView::~CFlickerIFSView()
{
    ReleaseChart(m_chart, {m_row});
}

bool CFlickerIFSView::CreateChart(QWidget* parent)
{
    if (m_chart || !parent)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, 4044, L"", 1);
    m_chart->SetXLabelFormat(1);
    m_chart->SetBackColor(0);
    m_row = NewRow(L"IFS视图", m_window, 1.0, false, &m_labels);
    if (m_row) {
        m_row->SetXStep(0);
        m_chart->AddRow(m_row);
    }
    SizeToParent(m_window, parent);
    return true;
}

void CFlickerIFSView::Reset()
{
    if (m_row) {
        m_row->RemoveAllChannels();
        m_row->Redraw();
    }
    for (FlickerChannel& c : m_tables.ifs)
        c.id = -1;
    m_source = nullptr;
}

void CFlickerIFSView::ClearChannels()
{
    if (!m_chart || !m_row)
        return;
    m_row->ClearAllData();
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    m_tables.ResetIfsExtents();
    for (FlickerChannel& c : m_tables.ifs) {
        if (c.id >= 0)
            m_row->RemoveChannel(c.id);
        c.id = -1;
        if (c.shown)
            c.id = m_row->AddChannel(c.caption.c_str(), c.colour, 0, -1);
    }
}

int CFlickerIFSView::CountChannels() const
{
    int n = 0;
    for (const FlickerChannel& c : m_tables.ifs)
        n += c.shown ? 1 : 0;
    return n;
}

void CFlickerIFSView::LoadFrames(Qw75FrameSource* source, const std::vector<int>& frames)
{
    if (!source)
        return;
    m_frames = frames;
    m_source = source;
    if (CountChannels() == 0 || frames.empty())
        return;
    std::vector<int> elements;
    for (int i = 0; i < 7; ++i)
        if (m_tables.ifs[static_cast<size_t>(i)].shown && m_tables.ifs[static_cast<size_t>(i)].id >= 0)
            elements.push_back(i);
    Load(elements, true);
    ApplyYRanges();
    FitXRange();
    UpdateCaptions();
    int first = 0;
    for (const FlickerChannel& c : m_tables.ifs)
        if (c.id >= 0) {
            first = c.id;
            break;
        }
    SelectAxisChannel(first);
    m_chart->Redraw();
}

void CFlickerIFSView::Load(const std::vector<int>& elements, bool cancellable)
{
    const int total = static_cast<int>(elements.size() * m_frames.size());
    Qw75FrameSource* source = m_source;
    const std::vector<int> frames = m_frames;
    tabulon::RunBehindAnalysis(
        m_window, total, cancellable,
        [&](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
            for (const int f : frames) {
                if (cancellable && cancel)
                    return false;
                const ParsedFrame parsed(*source, f);
                const auto* flicker = parsed.Get<data::CQwFlickerData>();
                if (!flicker)
                    continue;
                for (const int i : elements) {
                    const records::Array<float> values = flicker->GetIfsValues(static_cast<uint32_t>(i));
                    const size_t c = values.size();
                    if (c == 0)
                        continue;
                    auto points = std::make_shared<std::vector<Point>>();
                    points->reserve(c);
                    for (size_t s = 0; s < c; ++s)
                        points->push_back({PlotValue(values.value(s)),
                                           2.0 * f + static_cast<double>(s) * (2.0 / c), s + 1 < c});
                    reports.Post([this, i, points]() {
                        FlickerChannel& channel = m_tables.ifs[static_cast<size_t>(i)];
                        if (channel.id < 0 || !m_row)
                            return;
                        for (const Point& p : *points) {
                            if (IsUsable(p.y)) {
                                channel.maximum = std::max(channel.maximum, p.y);
                                channel.minimum = std::min(channel.minimum, p.y);
                            }
                            m_row->AddSample(channel.id, p.y, p.x, p.join, false);
                        }
                    });
                    reports.Step();
                }
            }
            return true;
        });
}

void CFlickerIFSView::ApplyYRanges()
{
    for (const FlickerChannel& c : m_tables.ifs)
        FitRange(m_row, c.id, c.maximum, c.minimum);
}

void CFlickerIFSView::FitXRange()
{
    if (!m_chart || m_frames.empty())
        return;
    const double a = 2.0 * m_frames.front(), b = 2.0 * (m_frames.back() + 1), margin = (b - a) / 50;
    m_chart->SetXRange(a - margin, b + margin);
}

void CFlickerIFSView::UpdateCaptions()
{
    for (const FlickerChannel& c : m_tables.ifs)
        if (c.shown && c.id >= 0 && m_row)
            m_row->SetChannelName(c.id, IfsCaption(c.caption, c.maximum, c.minimum).c_str());
}

bool CFlickerIFSView::SelectAxisChannel(int id)
{
    if (!m_chart || !m_row)
        return false;
    for (const FlickerChannel& c : m_tables.ifs)
        if (id >= 0 && c.id == id) {
            m_chart->SetAxisFlags(1, 2);
            m_row->SetAxisColor(c.colour);
            m_row->SetAxisChannel(1, id);
            m_row->SetTitle(c.caption.c_str());
            return true;
        }
    return false;
}

void CFlickerIFSView::SetChannelsVisible(const std::vector<int>& elements, bool show)
{
    if (!m_row || !m_source)
        return;
    if (show) {
        std::vector<int> missing;
        for (const int i : elements)
            if (i >= 0 && i < 7 && m_tables.ifs[static_cast<size_t>(i)].id < 0 &&
                m_tables.ifs[static_cast<size_t>(i)].shown) {
                FlickerChannel& c = m_tables.ifs[static_cast<size_t>(i)];
                c.id = m_row->AddChannel(c.caption.c_str(), c.colour, 0, -1);
                missing.push_back(i);
            }
        if (!missing.empty() && !m_frames.empty()) {
            Load(missing, false);
            ApplyYRanges();
            FitXRange();
            UpdateCaptions();
        }
    }
    for (const int i : elements)
        if (i >= 0 && i < 7 && m_tables.ifs[static_cast<size_t>(i)].id >= 0)
            m_row->SetChannelVisible(m_tables.ifs[static_cast<size_t>(i)].id, show ? 1 : 0);
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    m_row->Redraw();
}

void CIFSLabelSetter::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (!text)
        return;
    if (kind == chart::LABEL_DOT && m_owner) {
        SetLine(text, 0, TimeLabelText(values.dot.x));
        SetLine(text, 1, Format(L"y = %.4f", values.dot.y));
        text->lineCount = 2;
        m_owner->SelectAxisChannel(values.dot.channel);
    } else if (kind == chart::LABEL_RANGE) {
        const auto lines = TimeCursorText(values.range.first, values.range.second);
        for (int n = 0; n < 3; ++n)
            SetLine(text, n, lines[static_cast<size_t>(n)]);
    }
}

// ---- CFlickerCPFView ----

void CCPFLabelSetter::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (!text)
        return;
    if (kind == chart::LABEL_DOT) {
        SetLine(text, 0, Format(L"x = %.4f", values.dot.x));
        SetLine(text, 1, Format(L"y = %.2f%%", values.dot.y));
        text->lineCount = 2;
    } else if (kind == chart::LABEL_RANGE) {
        SetLine(text, 0, Format(L"左:%.4f", values.range.first));
        SetLine(text, 1, Format(L"右:%.4f", values.range.second));
        SetLine(text, 2, Format(L"距离:%.4f", std::fabs(values.range.second - values.range.first)));
    }
}

CFlickerCPFView::CFlickerCPFView(Qw75ChartTables& tables) : m_tables(tables) {}

CFlickerCPFView::~CFlickerCPFView()
{
    StopWorker();
    ReleaseChart(m_chart, {m_row});
}

bool CFlickerCPFView::CreateChart(QWidget* parent)
{
    if (m_chart || !parent)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, 4048, L"", 1);
    m_chart->SetXLabelFormat(0);
    m_chart->SetBackColor(0);
    m_row = chart::ToWaveRow(CreateChartRow(L"闪变CPF视图", m_window, 0, L"%", 1.0, 1));
    if (m_row) {
        if (chart::ILabelManager* labels = m_row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_DOT);
            labels->SetMultipleDots(0);
            labels->SetEventListener(&m_labels);
        }
        m_row->EnableCursors(0);
        m_row->SetXStep(0);
        m_chart->AddRow(m_row);
    }
    SizeToParent(m_window, parent);
    return true;
}

void CFlickerCPFView::StopWorker()
{
    if (m_cancel)
        *m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_cancel.reset();
}

void CFlickerCPFView::Reset()
{
    StopWorker();
    ++m_generation;
    if (m_row) {
        m_row->RemoveAllChannels();
        m_row->Redraw();
    }
    for (FlickerChannel& c : m_tables.cpf)
        c.id = -1;
    m_source = nullptr;
    m_frame = -1;
}

void CFlickerCPFView::ClearChannels()
{
    if (!m_chart || !m_row)
        return;
    // A load still running would append to the channels about to be cleared: it stops first, and whatever
    // it handed over but was not yet appended is dropped.
    StopWorker();
    ++m_generation;
    m_row->ClearAllData();
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    m_tables.ResetCpfExtents();
    for (FlickerChannel& c : m_tables.cpf) {
        if (c.id >= 0)
            m_row->RemoveChannel(c.id);
        c.id = -1;
        if (c.shown)
            c.id = m_row->AddChannel(c.caption.c_str(), c.colour, 0, -1);
    }
}

int CFlickerCPFView::CountChannels() const
{
    int n = 0;
    for (const FlickerChannel& c : m_tables.cpf)
        n += c.shown ? 1 : 0;
    return n;
}

void CFlickerCPFView::LoadFrame(Qw75FrameSource* source, int frame)
{
    if (!source)
        return;
    m_source = source;
    m_frame = frame;
    if (CountChannels() > 0)
        StartWorker();
}

void CFlickerCPFView::Reload()
{
    if (!m_source || m_frame < 0)
        return;
    ClearChannels();
    if (CountChannels() > 0)
        StartWorker();
}

void CFlickerCPFView::StartWorker()
{
    StopWorker();
    if (!m_window)
        return;
    struct Job {
        int record, element;
    };
    std::vector<Job> jobs;
    for (int r = 0; r < 12; ++r)
        if (m_tables.cpf[static_cast<size_t>(r)].shown && m_tables.cpfElement[static_cast<size_t>(r)] >= 0)
            jobs.push_back({r, m_tables.cpfElement[static_cast<size_t>(r)]});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const unsigned generation = m_generation;
    Qw75FrameSource* source = m_source;
    const int frame = m_frame;
    QWidget* window = m_window;
    m_worker = std::thread([this, jobs, cancel, generation, source, frame, window]() {
        const ParsedFrame parsed(*source, frame);
        const auto* flicker = parsed.Get<data::CQwFlickerData>();
        std::vector<std::pair<int, Points>> all;
        if (flicker)
            for (const Job& job : jobs) {
                if (*cancel)
                    return;
                const auto pairs = flicker->GetCpfValues(static_cast<uint32_t>(job.element));
                auto points = std::make_shared<std::vector<Point>>();
                for (size_t p = 0; p < pairs.size(); ++p) {
                    const records::FloatPair pair = pairs.value(p);
                    // A level of 0 or below has no logarithm: the pair is left out.
                    if (!(pair.first > 0) || !std::isfinite(pair.first))
                        continue;
                    points->push_back(
                        {PlotValue(pair.second), std::log(static_cast<double>(pair.first)), true});
                }
                all.emplace_back(job.record, std::move(points));
            }
        // The one report: the points and the captions, on the user-interface thread.
        QMetaObject::invokeMethod(
            window,
            [this, all = std::move(all), generation]() {
                if (generation != m_generation || !m_row)
                    return;
                for (const auto& [r, points] : all) {
                    FlickerChannel& c = m_tables.cpf[static_cast<size_t>(r)];
                    if (c.id < 0)
                        continue;
                    for (const Point& p : *points) {
                        if (IsUsable(p.y)) {
                            c.maximum = std::max(c.maximum, p.y);
                            c.minimum = std::min(c.minimum, p.y);
                        }
                        m_row->AddSample(c.id, p.y, p.x, p.join, false);
                    }
                }
                // The levels' logarithms lie below the chart's first x range (0 to 100), where none would
                // show: the x range follows the points. The percentages keep the row's one scale, so that
                // the curves of different elements can be compared.
                double lo = DBL_MAX, hi = -DBL_MAX;
                for (const auto& [r, points] : all)
                    for (const Point& p : *points)
                        lo = std::min(lo, p.x), hi = std::max(hi, p.x);
                if (m_chart && lo < hi) {
                    const double margin = (hi - lo) / 50;
                    m_chart->SetXRange(lo - margin, hi + margin);
                }
                UpdateCaptions();
                if (m_loaded)
                    m_loaded();
            },
            Qt::QueuedConnection);
    });
}

void CFlickerCPFView::UpdateCaptions()
{
    if (!m_row)
        return;
    for (const FlickerChannel& c : m_tables.cpf)
        if (c.shown && c.id >= 0)
            m_row->SetChannelName(c.id, CpfCaption(c.caption, c.maximum, c.minimum).c_str());
    m_row->Redraw();
}

// ---- tables and recording facts ----

const std::array<uint32_t, 8> kFftPalette = {Rgb(255, 0, 0),    Rgb(255, 192, 0), Rgb(255, 255, 0),
                                             Rgb(146, 208, 80), Rgb(0, 176, 80),  Rgb(0, 176, 240),
                                             Rgb(0, 112, 192),  Rgb(125, 60, 74)};
const std::array<uint32_t, 16> kTracePalette = {
    Rgb(255, 0, 0),   Rgb(0, 255, 0),     Rgb(0, 0, 255),   Rgb(255, 0, 255),
    Rgb(255, 128, 0), Rgb(0, 255, 255),   Rgb(128, 64, 0),  Rgb(128, 128, 128),
    Rgb(128, 0, 255), Rgb(255, 128, 255), Rgb(255, 255, 0), Rgb(0, 128, 128),
    Rgb(128, 128, 0), Rgb(128, 0, 128),   Rgb(255, 0, 128), Rgb(0, 255, 128)};
const std::array<uint32_t, 12> kFlickerPalette = {Rgb(255, 0, 0),   Rgb(255, 192, 0), Rgb(255, 255, 0),
                                                  Rgb(255, 0, 255), Rgb(128, 0, 128), Rgb(0, 255, 255),
                                                  Rgb(0, 255, 0),   Rgb(255, 128, 0), Rgb(146, 208, 80),
                                                  Rgb(0, 176, 80),  Rgb(0, 176, 240), Rgb(255, 128, 255)};

Qw75ChartTables::Qw75ChartTables()
{
    for (size_t k = 0; k < 28; ++k) {
        wave[k].colour = kTracePalette[k % 16];
        iec[k].colour = kTracePalette[k % 16];
    }
    for (size_t i = 0; i < ifs.size(); ++i) {
        ifs[i].colour = kFlickerPalette[i];
        ifs[i].caption = L"IFS_" + std::to_wstring(i + 1);
    }
    for (size_t i = 0; i < cpf.size(); ++i) {
        cpf[i].colour = kFlickerPalette[i];
        cpf[i].caption = L"CPF_" + std::to_wstring(i);
        cpf[i].shown = true;
    }
    cpfElement.fill(-1);
}

void Qw75ChartTables::ResetIfsExtents()
{
    for (FlickerChannel& c : ifs)
        c.maximum = -DBL_MAX, c.minimum = DBL_MAX;
}

void Qw75ChartTables::ResetCpfExtents()
{
    for (FlickerChannel& c : cpf)
        c.maximum = -DBL_MAX, c.minimum = DBL_MAX;
}

bool FrameHasCpf(Qw75FrameSource& source, int index)
{
    const ParsedFrame parsed(source, index);
    const auto* flicker = parsed.Get<data::CQwFlickerData>();
    if (!flicker)
        return false;
    for (uint32_t e = 0; e < 7; ++e)
        if (flicker->GetCpfCount(e) > 0)
            return true;
    return false;
}

int ReaderFrameSource::FrameCount() const
{
    return static_cast<int>(m_reader.GetFrameCount());
}

std::vector<uint8_t> ReaderFrameSource::Frame(int index)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const data::Qw75RecordRef* record = m_reader.Records().GetRecordAt(index);
    if (!record)
        return {};
    return std::vector<uint8_t>(record->data.begin(), record->data.end());
}

const IQwInfo& ReaderFrameSource::Info() const
{
    return m_reader.FileInfo();
}

int ElementCountOf(const IQwInfo& info)
{
    const auto n = records::get(info.GetGeneralInfo(), layout::general::kChannel);
    return static_cast<int>(std::min<uint32_t>(n, 7));
}

int MotorCountOf(const IQwInfo& info)
{
    const auto n = records::get(info.GetGeneralInfo(), layout::general::kGroupCount);
    return static_cast<int>(std::min<uint32_t>(n, 7));
}

bool ElementPresent(const IQwInfo& info, int e)
{
    const auto record = info.GetElementInfo(e);
    return !record.empty() && records::get(record, layout::element::kCardKind) != -1;
}

uint32_t IntervalMsOf(const IQwInfo& info)
{
    const uint32_t ms = records::get(info.GetMeasureInfo(), layout::measure::kInterval);
    return ms == 0 ? 500 : ms;
}

} // namespace tabulon75
