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
#include "views/Tabulon_Qw75/ReportChartParts.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace tabulon75 {

using namespace parts;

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

CWaveformDisplay::CWaveformDisplay(Qw75ChartTables& tables) : ReportChartPane(tables)
{
    m_labels.SetOwner(this, 0);
    m_ids.fill(-1);
    m_extents.fill({-DBL_MAX, -DBL_MAX});
    m_chart = CreateChartform();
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
    ShowLoad();
}

int CWaveformDisplay::FirstChannel() const
{
    for (int id : m_ids)
        if (id >= 0)
            return id;
    return 0;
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

void CWaveformDisplay::UpdateCaptions()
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
            ApplyLoad();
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

// ---- CIECPowerWaveDisplay ----

CIECPowerWaveDisplay::CIECPowerWaveDisplay(Qw75ChartTables& tables) : ReportChartPane(tables)
{
    m_labels.SetOwner(this);
    m_ids.fill(-1);
    m_extents.fill({-DBL_MAX, DBL_MAX});
}

bool CIECPowerWaveDisplay::CreateChart(QWidget* parent)
{
    if (!CreatePane(parent, 4031, 0, L"IEC谐波功率谱视图", L"", 0.0, &m_labels))
        return false;
    m_chart->SetXRange(0, 1023);
    m_chart->SetReserveRange(0, 5);
    SizeToParent(m_window, parent);
    return true;
}

void CIECPowerWaveDisplay::Reset()
{
    RemoveAllChannels();
    m_ids.fill(-1);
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
    ShowLoad();
}

int CIECPowerWaveDisplay::FirstChannel() const
{
    for (int id : m_ids)
        if (id >= 0)
            return id;
    return 0;
}

void CIECPowerWaveDisplay::Load(const std::vector<std::pair<int, int>>& pairs, bool cancellable)
{
    FrameLoad load;
    load.frames = m_frames;
    load.jobs = pairs.size();
    load.carries = [](const ParsedFrame& frame) { return frame.Get<data::CQwIECHarmonicData>() != nullptr; };
    load.points = [pairs](const ParsedFrame& frame, int f, size_t job) {
        const auto* iec = frame.Get<data::CQwIECHarmonicData>();
        const auto [i, j] = pairs[job];
        const bytes::Bytes entries = iec->GetPhaseValues(static_cast<uint32_t>(i));
        // The count is the frame's word: only the entries its bytes hold are read.
        const size_t count =
            std::min<size_t>(iec->GetPhaseCount(static_cast<uint32_t>(i)), entries.size() / 32);
        auto points = std::make_shared<std::vector<Point>>();
        points->reserve(count);
        for (size_t e = 0; e < count; ++e) {
            const double raw =
                bytes::readAt<double>(entries, 32 * e + 8 * static_cast<size_t>(j)).value_or(0);
            // Whichever way a channel is loaded, a value that is no number or lies beyond 9999 x 10^9 is
            // drawn as 0.
            points->push_back({PlotValue(raw), f * 1024.0 + static_cast<double>(e), e + 1 < count});
        }
        return points;
    };
    load.target = [this, pairs](size_t job) {
        const size_t k = static_cast<size_t>(4 * pairs[job].first + pairs[job].second);
        return ChannelTarget{m_ids[k], &m_extents[k].first, &m_extents[k].second};
    };
    LoadBehindDialog(load, cancellable);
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
            ApplyLoad();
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

CFlickerIFSView::CFlickerIFSView(Qw75ChartTables& tables) : ReportChartPane(tables)
{
    m_labels.SetOwner(this);
}

bool CFlickerIFSView::CreateChart(QWidget* parent)
{
    if (!CreatePane(parent, 4044, 1, L"IFS视图", L"", 1.0, &m_labels))
        return false;
    SizeToParent(m_window, parent);
    return true;
}

void CFlickerIFSView::Reset()
{
    RemoveAllChannels();
    for (FlickerChannel& c : m_tables.ifs)
        c.id = -1;
}

void CFlickerIFSView::ClearChannels()
{
    if (!m_chart || !m_row)
        return;
    m_tables.ResetIfsExtents();
    RenewChannels(m_tables.ifs);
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
    ShowLoad();
}

int CFlickerIFSView::FirstChannel() const
{
    for (const FlickerChannel& c : m_tables.ifs)
        if (c.id >= 0)
            return c.id;
    return 0;
}

void CFlickerIFSView::Load(const std::vector<int>& elements, bool cancellable)
{
    FrameLoad load;
    load.frames = m_frames;
    load.jobs = elements.size();
    load.carries = [](const ParsedFrame& frame) { return frame.Get<data::CQwFlickerData>() != nullptr; };
    load.points = [elements](const ParsedFrame& frame, int f, size_t job) -> Points {
        const records::Array<float> values =
            frame.Get<data::CQwFlickerData>()->GetIfsValues(static_cast<uint32_t>(elements[job]));
        const size_t c = values.size();
        if (c == 0)
            return nullptr;
        auto points = std::make_shared<std::vector<Point>>();
        points->reserve(c);
        for (size_t s = 0; s < c; ++s)
            points->push_back(
                {PlotValue(values.value(s)), 2.0 * f + static_cast<double>(s) * (2.0 / c), s + 1 < c});
        return points;
    };
    load.target = [this, elements](size_t job) {
        FlickerChannel& channel = m_tables.ifs[static_cast<size_t>(elements[job])];
        return ChannelTarget{channel.id, &channel.maximum, &channel.minimum};
    };
    LoadBehindDialog(load, cancellable);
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
            ApplyLoad();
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

CFlickerCPFView::CFlickerCPFView(Qw75ChartTables& tables) : ReportChartPane(tables) {}

CFlickerCPFView::~CFlickerCPFView()
{
    // Before the loaded handler goes: a load still running calls it.
    StopLoad();
}

bool CFlickerCPFView::CreateChart(QWidget* parent)
{
    if (!CreatePane(parent, 4048, 0, L"闪变CPF视图", L"%", 1.0, &m_labels))
        return false;
    SizeToParent(m_window, parent);
    return true;
}

void CFlickerCPFView::Reset()
{
    StopLoad();
    RemoveAllChannels();
    for (FlickerChannel& c : m_tables.cpf)
        c.id = -1;
    m_frame = -1;
}

void CFlickerCPFView::ClearChannels()
{
    if (!m_chart || !m_row)
        return;
    // A load still running would append to the channels about to be cleared: it stops first, and whatever
    // it handed over but was not yet appended is dropped.
    StopLoad();
    m_tables.ResetCpfExtents();
    RenewChannels(m_tables.cpf);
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
        StartLoad();
}

void CFlickerCPFView::Reload()
{
    if (!m_source || m_frame < 0)
        return;
    ClearChannels();
    if (CountChannels() > 0)
        StartLoad();
}

void CFlickerCPFView::StartLoad()
{
    std::vector<std::pair<int, int>> jobs; // record, element
    for (int r = 0; r < 12; ++r)
        if (m_tables.cpf[static_cast<size_t>(r)].shown && m_tables.cpfElement[static_cast<size_t>(r)] >= 0)
            jobs.emplace_back(r, m_tables.cpfElement[static_cast<size_t>(r)]);
    FrameLoad load;
    load.frames = {m_frame};
    load.jobs = jobs.size();
    load.carries = [](const ParsedFrame& frame) { return frame.Get<data::CQwFlickerData>() != nullptr; };
    load.points = [jobs](const ParsedFrame& frame, int, size_t job) {
        const auto pairs =
            frame.Get<data::CQwFlickerData>()->GetCpfValues(static_cast<uint32_t>(jobs[job].second));
        auto points = std::make_shared<std::vector<Point>>();
        for (size_t p = 0; p < pairs.size(); ++p) {
            const records::FloatPair pair = pairs.value(p);
            // A level of 0 or below has no logarithm: the pair is left out.
            if (!(pair.first > 0) || !std::isfinite(pair.first))
                continue;
            points->push_back({PlotValue(pair.second), std::log(static_cast<double>(pair.first)), true});
        }
        return points;
    };
    load.target = [this, jobs](size_t job) {
        FlickerChannel& c = m_tables.cpf[static_cast<size_t>(jobs[job].first)];
        return ChannelTarget{c.id, &c.maximum, &c.minimum};
    };
    LoadInBackground(load, [this]() {
        ApplyLoad();
        if (m_loaded)
            m_loaded();
    });
}

void CFlickerCPFView::FitXRange()
{
    // The levels' logarithms lie below the chart's first x range (0 to 100), where none would show: the x
    // range follows the points.
    const auto [lo, hi] = LoadedXSpan();
    if (m_chart && lo < hi) {
        const double margin = (hi - lo) / 50;
        m_chart->SetXRange(lo - margin, hi + margin);
    }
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

} // namespace tabulon75
