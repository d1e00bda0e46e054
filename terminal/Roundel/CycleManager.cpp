/*
 * Runs the cycle display between the host and its window. OnData copies an update on the
 * acquisition thread and queues it to the dialog; AnalysisData then checks the copy against the
 * configured cycle count, fills the element, group and motor buffers and sets the state in which
 * the measurement ends. The table, the trends and the host's trend requests read those buffers
 * through CellValue, which decides whether a cell has a value. OnEvent carries the host's
 * settings, page and trend window requests. AnalysisData appends samples, so EmptyBuffers must
 * have run before a new measurement delivers its update.
 */
#include "terminal/Roundel/CycleManager.h"

#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "terminal/DisplayLog.h"
#include "terminal/Roundel/CycControl.h"
#include "terminal/Roundel/DlgCycle.h"
#include "terminal/glgraph/TrendGraphGL.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

constexpr std::int32_t kCycleDisplayMode = 4;

bool IsMeasurementFunction(std::int32_t f)
{
    return f >= cycle::kU && f <= cycle::kLambda;
}

double ElementValue(const CycElementSample& s, std::int32_t f)
{
    switch (f) {
    case cycle::kU:
        return s.u;
    case cycle::kI:
        return s.i;
    case cycle::kP:
        return s.p;
    case cycle::kQ:
        return s.q;
    case cycle::kS:
        return s.s;
    default:
        return s.lambda;
    }
}

double GroupValue(const CycGroupSample& s, std::int32_t f)
{
    switch (f) {
    case cycle::kU:
        return s.u;
    case cycle::kI:
        return s.i;
    case cycle::kP:
        return s.p;
    case cycle::kQ:
        return s.q;
    case cycle::kS:
        return s.s;
    default:
        return s.lambda;
    }
}

} // namespace

// Builds the dialog first, since the controller is given its pointer right after being made. Both
// counts are capped at the extended record's maximum, and they fix the buffer sizes for the
// object's lifetime.
CCycleManager::CCycleManager(const DisplayHostTable* host, const QwInfo* record, ILog* log)
    : m_host(FirstNineEntries(host)), m_log(log)
{
    m_elements =
        static_cast<int>(std::min<std::uint32_t>(record->get(qwinfo::channel), QW_DATA_EX::kMaxElements));
    m_groups = static_cast<int>(
        std::min<std::uint32_t>(record->get(qwinfo::max_element_group), QW_DATA_EX::kMaxGroups));
    m_dialog = new CDlgCycle(this);
    m_control = std::make_unique<CCycControl>(host, this, m_elements, m_groups);
    m_control->SetDialog(m_dialog.data());
    m_elementBuffers.resize(static_cast<std::size_t>(m_elements));
    m_groupBuffers.resize(static_cast<std::size_t>(m_groups));
    const auto installed = record->get(qwinfo::card_exist);
    for (int e = 0; e < m_elements; ++e)
        m_elementBuffers[static_cast<std::size_t>(e)].present =
            installed.value(static_cast<std::size_t>(e), 0) != 0;
    m_dialog->SetCounts(m_elements, m_groups);
    m_dialog->SetLanguage(record->get(qwinfo::language));
}

CCycleManager::~CCycleManager()
{
    // The dialog first: its configuration dialog and its traces refer to the controller.
    if (m_control)
        m_control->CloseConfigDialog();
    delete m_dialog.data();
    m_control.reset();
}

int CCycleManager::Show(const QwInfo* record)
{
    if (!record || !m_dialog)
        return 0;
    DisplayModeRecord mode{kCycleDisplayMode, nullptr};
    CallRequest(m_host.Request, displayrequest::kMode, &mode);
    m_control->Request(displayrequest::kCycleState, 0);
    m_shown = true;
    return m_dialog->ShowDialog(record) ? 1 : 0;
}

int CCycleManager::OnData(const QW_DATA_HDR* header, const QW_DATA*, const QW_DATA_EX* extended)
{
    if (!header || !extended || header->get(qwdatahdr::current_meas_mode) != terminal::kFrameCycle)
        return 0;
    // The state is tested first, so the exchange claims the flag only for an update that goes on
    // to be copied. While one copy is on its way the flag reads true and further updates are
    // dropped.
    if (m_control->State() != cycle::kMeasuring || m_copyPending.exchange(true))
        return 0;
    auto update = std::make_shared<CycUpdate>(CopyCycleUpdate(*header, *extended, m_elements, m_groups));
    CDlgCycle* dialog = m_dialog.data();
    // No queued call will clear the flag in this case, so it is released here.
    if (!dialog) {
        m_copyPending = false;
        return 0;
    }
    // Queued to the window's thread; dropped with the dialog when the display goes first.
    QMetaObject::invokeMethod(
        dialog,
        [this, update] {
            // Released before the take: from here a new update may be copied, and the state test
            // in AnalysisData turns it away once this one has ended the measurement.
            m_copyPending = false;
            AnalysisData(*update);
        },
        Qt::QueuedConnection);
    return 0;
}

// A valid element must have status 0 and exactly the configured number of results; the first that
// does not ends the measurement, and groups and motor are then left unread. Elements without valid
// data are skipped and do not prevent completion.
int CCycleManager::AnalysisData(const CycUpdate& u)
{
    CCycControl& c = *m_control;
    if (c.State() != cycle::kMeasuring)
        return 0;
    if (m_dialog)
        m_dialog->StopClock();
    c.Request(displayrequest::kCycleState, 0);
    const std::int32_t count = c.Settings().cycleCount;
    const auto end = [&](std::int32_t state) {
        c.SetState(state);
        c.Request(displayrequest::kCycleState, 0);
    };
    bool ended = false;
    for (std::size_t e = 0; e < m_elementBuffers.size() && !ended; ++e) {
        CycElementBuffer& b = m_elementBuffers[e];
        const CycUpdate::Element* x = e < u.elements.size() ? &u.elements[e] : nullptr;
        if (!x || !x->valid) {
            b.valid = 0;
            continue;
        }
        b.valid = 1;
        b.status = static_cast<std::int32_t>(x->status);
        b.count = static_cast<std::int32_t>(x->count);
        if (m_log)
            m_log->Log("cycle 通道:%d,状态:%d,大小:%d", static_cast<int>(e + 1), b.status, b.count);
        if (x->status != 0) {
            end(MapCycleStatus(x->status));
            ended = true;
            break;
        }
        // A count the record's arrays do not back is as short as a wrong count.
        if (count > 0 && x->count == static_cast<std::uint32_t>(count) && x->results.size() == x->count) {
            // For a range of 100 the limit is 140: a positive peak of 150 sets bit 0, a negative
            // peak of -150 sets bit 1, and a peak of exactly 140 sets neither.
            const double uLimit = 1.4 * x->uRange, iLimit = 1.4 * x->iRange;
            for (const QwCycleElementResult& r : x->results) {
                CycElementSample s{r.u_rms, r.i_rms, r.p, r.s, r.q, r.lambda, r.freq_u, r.freq_i, 0, 0};
                s.uOver = (uLimit < r.u_p_p ? 1 : 0) | (uLimit < -r.u_p_n ? 2 : 0);
                s.iOver = (iLimit < r.i_p_p ? 1 : 0) | (iLimit < -r.i_p_n ? 2 : 0);
                b.samples.push_back(s);
            }
            continue;
        }
        end(cycle::kTimedOut);
        ended = true;
    }
    if (!ended) {
        for (std::size_t g = 0; g < m_groupBuffers.size(); ++g) {
            CycGroupBuffer& b = m_groupBuffers[g];
            const std::uint32_t groupCount = g < u.groups.size() ? u.groups[g].count : 0;
            if (m_log)
                m_log->Log("cycle 组:%d,大小:%d", static_cast<int>(g + 1), static_cast<int>(groupCount));
            if (g >= u.groupRecords || g >= u.groups.size()) {
                b.valid = 0;
                break;
            }
            const CycUpdate::Group& x = u.groups[g];
            b.count = static_cast<std::int32_t>(x.count);
            // Unlike an element, a group with a wrong count only loses its own valid flag; the
            // measurement can still complete.
            if (count > 0 && x.count == static_cast<std::uint32_t>(count) && x.results.size() == x.count) {
                b.valid = 1;
                for (const QwCycleGroupResult& r : x.results)
                    b.samples.push_back(
                        {r.sigma_u_rms, r.sigma_i_rms, r.sigma_p, r.sigma_s, r.sigma_q, r.sigma_lambda});
            } else {
                b.valid = 0;
            }
        }
        m_motor.present = static_cast<std::int32_t>(u.motorPresent);
        m_motor.status = static_cast<std::int32_t>(u.motorStatus);
        m_motor.count = static_cast<std::int32_t>(u.motorCount);
        if (m_log)
            m_log->Log("cycle 电机卡 是否有卡%d,状态:%d,大小:%d", m_motor.present, m_motor.status,
                       m_motor.count);
        bool complete = true;
        // Without a motor card the motor part is not checked and cannot hold back completion. With
        // one, a non-zero status or a wrong count ends the measurement although the element and
        // group buffers are already filled.
        if (m_motor.present) {
            if (m_motor.status != 0) {
                end(MapCycleStatus(static_cast<std::uint32_t>(m_motor.status)));
                complete = false;
            } else if (count > 0 && u.motorCount == static_cast<std::uint32_t>(count) &&
                       u.motor.size() == u.motorCount) {
                for (const QwCycleMotorResult& r : u.motor)
                    m_motor.samples.push_back({0, r.speed, r.torque, r.pm});
            } else {
                end(cycle::kTimedOut);
                complete = false;
            }
        }
        if (complete) {
            // The state must be kComplete before the trends are refreshed, because the dialog's
            // refreshTrace adds values only in that state.
            c.SetState(cycle::kComplete);
            c.Command(CCycControl::kCmdRefreshTrends);
            c.Request(displayrequest::kCycleState, 0);
        }
    }
    if (m_dialog)
        m_dialog->RefreshTable();
    c.Refresh();
    return 0;
}

// Clears the results for the next measurement. The number of buffers and the present flags stay as
// they are; the motor's flag is replaced by the next update that gets as far as the motor part.
void CCycleManager::EmptyBuffers()
{
    for (CycElementBuffer& b : m_elementBuffers) {
        b.samples.clear();
        b.status = b.count = b.valid = 0;
    }
    for (CycGroupBuffer& b : m_groupBuffers) {
        b.samples.clear();
        b.count = b.valid = 0;
    }
    m_motor.samples.clear();
    m_motor.count = m_motor.status = 0;
}

bool CCycleManager::ElementPresent(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_elementBuffers.size() &&
           m_elementBuffers[static_cast<std::size_t>(index)].present != 0;
}

// The function picks the buffer: kFreq follows the synchronisation source and kSpeed to kPm the
// motor, both ignoring the channel. For the measurement functions, channels below m_elements are
// elements and the next ones groups, so with 6 elements channel 7 is group index 1. When it
// returns false, value is left as it was, and over is 0 if it was passed.
bool CCycleManager::CellValue(std::int32_t function, std::int32_t channel, int cycleIndex, double& value,
                              int* over) const
{
    if (over)
        *over = 0;
    if (cycleIndex < 0)
        return false;
    const auto c = static_cast<std::size_t>(cycleIndex);
    if (function == cycle::kFreq) {
        // There are two sources to an element, an even one reading freqU and an odd one freqI, so
        // source 3 gives freqI of element index 1.
        const std::int32_t source = m_control->Settings().syncSource;
        if (source < 0 || source / 2 >= m_elements)
            return false; // "Trig In" has no frequency of its own
        const CycElementBuffer& b = m_elementBuffers[static_cast<std::size_t>(source / 2)];
        if (!b.valid || c >= b.samples.size())
            return false;
        value = source % 2 == 0 ? b.samples[c].freqU : b.samples[c].freqI;
        return true;
    }
    if (function >= cycle::kSpeed && function <= cycle::kPm) {
        if (!m_motor.present || c >= m_motor.samples.size())
            return false;
        const CycMotorSample& s = m_motor.samples[c];
        value = function == cycle::kSpeed ? s.speed : function == cycle::kTorque ? s.torque : s.pm;
        return true;
    }
    if (!IsMeasurementFunction(function) || channel < 0)
        return false;
    if (channel < m_elements) {
        const CycElementBuffer& b = m_elementBuffers[static_cast<std::size_t>(channel)];
        if (!b.valid || c >= b.samples.size())
            return false;
        value = ElementValue(b.samples[c], function);
        if (over && (function == cycle::kU || function == cycle::kI))
            *over = function == cycle::kU ? b.samples[c].uOver : b.samples[c].iOver;
        return true;
    }
    const auto g = static_cast<std::size_t>(channel - m_elements);
    if (g >= m_groupBuffers.size())
        return false;
    const CycGroupBuffer& b = m_groupBuffers[g];
    if (!b.valid || c >= b.samples.size())
        return false;
    value = GroupValue(b.samples[c], function);
    return true;
}

// Refuses with a notice unless the state is kStopped, so the display stays shown while a
// measurement runs and also while its result is still held.
int CCycleManager::Hide()
{
    if (m_control->State() != cycle::kStopped) {
        m_control->Request(displayrequest::kNotice, 605);
        return 0;
    }
    m_shown = false;
    if (m_dialog)
        m_dialog->hide();
    return 1;
}

int CCycleManager::OnKey(int key)
{
    const int answer = m_control->OnPanelEvent(key);
    if (answer == 1 && m_dialog)
        m_dialog->RefreshTable();
    return answer;
}

void CCycleManager::OnChange(int code, const void* data)
{
    if (code == 9 && data && m_dialog)
        m_dialog->SetLanguage(*static_cast<const std::int32_t*>(data));
}

// Writes up to m_trendCount values, so out must have room for the count last worked out by
// kTrendCount. The window counts cycles from 1 and the buffers from 0: start 11 reads cycle index
// 10 first. It returns 1 as soon as a cycle has no value, with the earlier ones already written.
int CCycleManager::trendValues(double* out)
{
    const CycSettings& s = m_control->Settings();
    for (int i = 0; i < m_trendCount; ++i) {
        const int c = m_trendWindow.start + i - 1;
        if (s.state != cycle::kComplete) {
            out[i] = 0;
            return 0;
        }
        if (m_trendWindow.function == cycle::kFreq && s.syncSource / 2 >= m_elements) {
            out[i] = 0;
            return 0;
        }
        double v = 0;
        if (!CellValue(m_trendWindow.function, m_trendWindow.channel, c, v))
            return 1;
        out[i] = v;
    }
    return 0;
}

int CCycleManager::OnEvent(int, int code, void* data, std::uint32_t*)
{
    CCycControl& c = *m_control;
    CycSettings& s = c.Settings();
    switch (code) {
    case cycle::kApplySettings: {
        if (!data)
            return 1;
        CycSettings in;
        // The block is worked on as a copy, so a refusal leaves the stored settings as they were,
        // apart from selRow when it has already been taken.
        std::memcpy(&in, data, sizeof in);
        if (in.syncSource / 2 < m_elements && !ElementPresent(in.syncSource / 2))
            return 1;
        // The selected row is taken before the state test, so it can move while the other settings
        // are locked by a measurement or its result.
        s.selRow = in.selRow;
        if (m_dialog)
            m_dialog->RefreshTable();
        if (c.State() != cycle::kStopped)
            return 1;
        const bool layout = in.displayType != s.displayType || in.trendCount != s.trendCount;
        if (layout && (in.trendCount > 3 || in.trendCount < 0))
            return 1;
        const bool trends = std::memcmp(in.traceEnabled, s.traceEnabled, sizeof s.traceEnabled) != 0 ||
                            std::memcmp(in.traceFunction, s.traceFunction, sizeof s.traceFunction) != 0 ||
                            std::memcmp(in.traceChannel, s.traceChannel, sizeof s.traceChannel) != 0 ||
                            in.trendConfig != s.trendConfig;
        // Channels beyond the display's are brought to its last one, as the stored settings are.
        const std::int32_t last = std::max(0, m_elements + m_groups - 1);
        for (int i = 0; i < 7; ++i) {
            in.columnChannel[i] = std::clamp(in.columnChannel[i], 0, last);
            in.traceChannel[i] = std::clamp(in.traceChannel[i], 0, last);
        }
        // The state sent with the settings is ignored and the live one kept, so this event cannot
        // start or end a measurement.
        in.state = c.State();
        s = in;
        if (m_shown) {
            if (layout)
                c.Command(CCycControl::kCmdDisplayType, s.displayType);
            if (trends)
                c.Command(CCycControl::kCmdRefreshTrends);
            c.UpdateMenu();
        }
        return 0;
    }
    case cycle::kPlace:
        if (m_shown && data && m_dialog) {
            // The host sends left, top, right and bottom: 10, 20, 810, 620 becomes a window of 800
            // by 600 at 10, 20.
            const auto* r = static_cast<const std::int32_t*>(data);
            m_dialog->setGeometry(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        }
        return 0;
    case cycle::kStarted:
        if (m_shown)
            c.StartMeasurement();
        return 0;
    case cycle::kReset:
        if (m_shown) {
            c.SetState(cycle::kStopped);
            c.Command(CCycControl::kCmdReset);
        }
        return 0;
    case cycle::kReadSettings:
        if (data) {
            CycSettings copy = s;
            copy.state = c.State();
            std::memcpy(data, &copy, sizeof copy);
        }
        return 0;
    case cycle::kShowPage:
        if (!m_shown || !m_dialog)
            return 0;
        return data ? m_dialog->ShowPage(*static_cast<const std::int32_t*>(data)) : 1;
    case cycle::kCurrentPage:
        if (m_shown && m_dialog && data)
            *static_cast<std::int32_t*>(data) = m_dialog->CurrentPage();
        return 0;
    case cycle::kSetTrendWindow: {
        if (!data)
            return 1;
        cycle::CycTrendWindow w;
        std::memcpy(&w, data, sizeof w);
        // Start and end count from 1 and both belong to the window. A refused window leaves the
        // former one in force.
        if (w.start < 1 || w.start > w.end || w.end > 4000 || w.channel < 0 ||
            w.channel >= m_elements + m_groups)
            return 1;
        m_trendWindow = w;
        return 0;
    }
    case cycle::kReadTrendWindow:
        if (data)
            std::memcpy(data, &m_trendWindow, sizeof m_trendWindow);
        return 0;
    case cycle::kTrendValues:
        return data ? trendValues(static_cast<double*>(data)) : 1;
    case cycle::kTrendCount:
        // A window of 11 to 50 with 30 cycles configured gives 30 - 11 + 1 = 20 values; one that
        // starts past the last cycle gives 0. trendValues relies on this count, so the host must
        // ask for it after setting a window.
        m_trendCount = std::max(0, std::min(m_trendWindow.end, s.cycleCount) - m_trendWindow.start + 1);
        if (data)
            *static_cast<std::int32_t*>(data) = m_trendCount;
        return 0;
    case cycle::kAbort:
        if (m_shown && c.State() == cycle::kMeasuring) {
            // With the state changed first, an update still queued to this thread is turned away
            // by AnalysisData.
            c.SetState(cycle::kTimedOut);
            c.Request(displayrequest::kCycleState, 0);
            if (m_dialog) {
                m_dialog->StopClock();
                m_dialog->RefreshTable();
            }
        }
        return 0;
    default:
        return 0;
    }
}

// The record is not used; the controller's answer to RestoreDefaults is passed on.
int CCycleManager::SetRecord(const QwInfo*)
{
    return m_control->RestoreDefaults();
}
