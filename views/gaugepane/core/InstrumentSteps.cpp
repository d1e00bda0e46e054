/*
 * Turns the settings of a standby-power test into instrument commands. Family 0 is driven through
 * the analyser interface, any other family through the meter's. ApplySettings checks the
 * durations, connects and configures; SetTestRate and RestoreRate enclose a test and share the
 * rate the caller keeps between them; ControlIntegration runs the energy count and
 * ResetIntegrationOnHide clears what is left of it. While configuring, a refused command ends the
 * work; the rate and integration functions carry on after one. No state is held here between
 * calls.
 */
#include "views/gaugepane/core/InstrumentSteps.h"

#include "app/device/IDevController.h"
#include "app/sdk/IPMDevController.h"
#include "base/TextConvert.h"
#include "views/gaugepane/core/StandbyTables.h"

#include <cstring>

namespace gaugepane {

using namespace compat::winmsg;

std::wstring ViewName(int mode)
{
    return mode == 1 || mode == -2 ? L"电器能效测量" : L"IEC62301待机功耗测量";
}

std::wstring TestName(int mode)
{
    return mode == 1 || mode == -2 ? L"电器能效测试" : L"IEC62301待机功耗测试";
}

void IntegrationTimer(const MeasureSettings& s, int& hours, int& minutes, int& seconds)
{
    // The extra second is added to the whole duration: a test ending on 59 s carries into the minutes
    // instead of sending 60 seconds, which the instrument refuses.
    const int total = s.PowerSeconds() + 1;
    // A 659 s test gives a total of 660 and is sent as 0 h, 11 min, 0 s.
    hours = total / 3600;
    minutes = total % 3600 / 60;
    seconds = total % 60;
}

namespace {

constexpr int kFocusStabilityMinutes = 5135;
constexpr int kFocusPowerMinutes = 5139;
const wchar_t* const kTimeTitle = L"设置测试时间提示";

// Configures the chosen element step by step and gives up at the first refusal, leaving the
// earlier commands in force. The external sensor has to be switched before its ratio and range are
// sent, because the switch decides which range command applies.
int ApplyAnalyser(const MeasureSettings& s, const InputChoice& choice, device::IDevController& c)
{
    int mode = -1;
    // The mode is read back as well as set: an accepted command that did not take effect also
    // counts as a failure.
    if (c.SetIntegrateMode(0) != 0 || c.GetIntegrateMode(mode) != 0 || mode != 0)
        return kApplyInstrumentFailed;
    // The list shows channels from 1, the controller counts elements from 0; with no channel
    // chosen, 0 becomes -1 and is refused below.
    const int element = choice.channel - 1;
    if (element < 0 || choice.rangeIndex < 0 || choice.transformerSwitch < 0)
        return kApplyInstrumentFailed;
    const bool sensor = choice.transformerSwitch == 1;
    // The range index is a position in the list that was on show, so the table must be picked by
    // the same choice: the sensor's table, or the one belonging to the element.
    const auto& table = AnalyserRangeTable(sensor ? kSensorRangeTable : choice.elementRangeTable);
    if (choice.rangeIndex >= static_cast<int>(table.size()))
        return kApplyInstrumentFailed;
    const auto range = static_cast<float>(table[choice.rangeIndex]);
    if (c.SetInputCurrentExtSensor(element, static_cast<std::int8_t>(choice.transformerSwitch)) != 0)
        return kApplyInstrumentFailed;
    if (sensor && c.SetInputCurrentSensorRatio(element, s.transformerRatio) != 0)
        return kApplyInstrumentFailed;
    if ((sensor ? c.SetInputCurrentRangeExtSensor(element, range)
                : c.SetInputCurrentRangeDirect(element, range)) != 0)
        return kApplyInstrumentFailed;
    if (c.SetIntegrateMode(0) != 0)
        return kApplyInstrumentFailed;
    int h = 0, m = 0, sec = 0;
    IntegrationTimer(s, h, m, sec);
    return c.SetIntegrateTimer(h, m, sec, -1) == 0 ? kApplyDone : kApplyInstrumentFailed;
}

// The meter's counterpart of ApplyAnalyser. It also sets the input mode and turns the harmonics
// display on, each read back, and it sends the range as text instead of a number.
int ApplyMeter(const MeasureSettings& s, const InputChoice& choice, IPMDevController& c)
{
    int value = -1;
    if (c.SetIntegrateMode(0) != 0 || c.GetIntegrateMode(value) != 0 || value != 0)
        return kApplyInstrumentFailed;
    if (c.SetInputMode(0) != 0 || c.GetInputMode(value) != 0 || value != 0)
        return kApplyInstrumentFailed;
    if (c.SetHarmonicsDisplayState(1) != 0 || c.GetHarmonicsDisplayState(value) != 0 || value != 1)
        return kApplyInstrumentFailed;
    int crest = 0;
    if (c.GetInputCrestFactor(crest) != 0)
        return kApplyInstrumentFailed;
    if (choice.rangeIndex < 0)
        return kApplyInstrumentFailed;
    // Range texts are looked up for crest factors 3 and 6. With any other factor the range and
    // ratio stay as the meter has them, and the timer is still sent.
    if (crest == 3 || crest == 6) {
        const bool external = choice.transformerSwitch == 1;
        const auto texts = PowerMeterRangeTexts(crest, external ? 4 : 0);
        if (choice.rangeIndex >= static_cast<int>(texts.size()))
            return kApplyInstrumentFailed;
        const std::string text = wcWideChar2MultiByte(texts[choice.rangeIndex].c_str());
        // The length passed with a range includes the terminating null.
        const int capacity = static_cast<int>(text.size()) + 1;
        if (c.SetInputCurrentRange(text.c_str(), &capacity, external) != 0)
            return kApplyInstrumentFailed;
        // The meters take the coefficient on their direct input; the external sensor's own ratio is 1.
        if (c.SetInputCurrentSensorRatio(0, external ? 1.0 : s.transformerRatio) != 0)
            return kApplyInstrumentFailed;
    }
    if (c.SetIntegrateMode(0) != 0)
        return kApplyInstrumentFailed;
    int h = 0, m = 0, sec = 0;
    IntegrationTimer(s, h, m, sec);
    return c.SetIntegrateTimer(h, m, sec) == 0 ? kApplyDone : kApplyInstrumentFailed;
}

} // namespace

ApplyOutcome ApplySettings(MeasureSettings& s, const InputChoice& choice, const TestDevice& target,
                           HWND owner)
{
    // Saved before any check, so the entries are kept even when a check or the user stops the
    // start.
    CPreConfigFile(&s).SaveDefault();
    if (s.StabilitySeconds() <= 0) {
        MessageBox(owner, L"无效设置,电源稳定性测试时间应大于0s!", kTimeTitle, MB_ICONERROR);
        return {kApplyStopped, kFocusStabilityMinutes};
    }
    std::wstring advice = L"标准建议: \n\n";
    bool stabilityLine = false, powerLine = false;
    if (s.StabilitySeconds() < 300) {
        advice += L"    电源稳定性测量时间应不小于5分钟\n";
        stabilityLine = true;
    }
    const int power = s.PowerSeconds();
    if (power <= 0) {
        MessageBox(owner, L"无效设置,功耗测试时间应大于0s!", kTimeTitle, MB_ICONERROR);
        return {kApplyStopped, kFocusPowerMinutes};
    }
    // The methods differ at the boundary: 600 s is enough for methods 0 and 2, while method 1
    // wants more than 1200 s, so exactly 1200 still brings the advice and 1201 does not.
    if (s.method == 0 && power <= 599) {
        advice += L"    直接抄表法功耗测量时间应不小于10分钟\n";
        powerLine = true;
    } else if (s.method == 1 && power <= 1200) {
        advice += L"    平均功率法功耗测量时间应大于20分钟\n";
        powerLine = true;
    } else if (s.method == 2 && power < 600) {
        advice += L"    能量累积法功耗测量时间应不小于10分钟\n";
        powerLine = true;
    }
    if (stabilityLine || powerLine) {
        advice += L"\n测试结果将不可信,是否仍使用当前配置进行测试?";
        // Both pieces of advice share one question. If the user declines and both durations are
        // short, the focus goes to the stability time.
        if (MessageBox(owner, advice, kTimeTitle, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return {kApplyStopped, stabilityLine ? kFocusStabilityMinutes : kFocusPowerMinutes};
    }
    // The controller must match the family; without it the start stops silently, with no edit to
    // focus.
    if (!target.device || (s.family == 0 ? !target.analyser : !target.meter))
        return {kApplyStopped, 0};
    if (!target.device->IsConnected() && !target.device->Connect(ViewName(s.viewMode)))
        return {kApplyConnectFailed, 0};
    return {s.family == 0 ? ApplyAnalyser(s, choice, *target.analyser) : ApplyMeter(s, choice, *target.meter),
            0};
}

// If the old rate cannot be read, saved keeps the value the caller had in it, and RestoreRate will
// later work from that value.
void SetTestRate(int family, const TestDevice& target, int& saved)
{
    if (family == 0 && target.analyser) {
        std::uint32_t ms = 0;
        if (target.analyser->GetRate(ms) == 0)
            saved = static_cast<int>(ms);
        target.analyser->SetRate(1000);
    } else if (family != 0 && target.meter) {
        int ms = 0;
        if (target.meter->GetRate(&ms) == 0)
            saved = ms;
        // Counts the two characters of the text without its terminating null, as strlen does in
        // RestoreRate.
        const int capacity = 2;
        target.meter->SetRate("1S", &capacity);
    }
}

void RestoreRate(int family, const TestDevice& target, int saved)
{
    if (family == 0 && target.analyser) {
        target.analyser->SetRate(static_cast<std::uint32_t>(saved));
    } else if (family != 0 && target.meter) {
        // A rate the table has no text for cannot be written back as the meter's text: it stays at 1 s.
        if (auto text = RateTextOf(saved)) {
            char buffer[16] = {};
            // Copies at most 15 characters into the zeroed buffer, so the text stays terminated.
            std::strncpy(buffer, text->c_str(), sizeof buffer - 1);
            const int length = static_cast<int>(std::strlen(buffer));
            target.meter->SetRate(buffer, &length);
        }
    }
}

// Starting puts the instrument in a known state first: mode, timer, stop if running, reset, start.
// The energy and time then count from zero for this test.
void ControlIntegration(int family, const TestDevice& target, bool start)
{
    if (family == 0 && target.analyser) {
        device::IDevController& c = *target.analyser;
        if (start) {
            c.SetIntegrateMode(0);
            // Replaces the timer that ApplySettings sent, which was cut to the length of the test.
            c.SetIntegrateTimer(12, 0, 0, -1);
            int state = 0;
            if (c.GetIntegrateState(-1, state) == 0) {
                // A running integration is stopped before the reset. If the state cannot be read,
                // both are skipped and the start is sent all the same.
                if (state == 2)
                    c.IntegrateStop();
                c.IntegrateReset();
            }
            c.IntegrateStart();
        } else {
            c.IntegrateStop();
            c.IntegrateReset();
        }
    } else if (family != 0 && target.meter) {
        IPMDevController& c = *target.meter;
        if (start) {
            c.SetIntegrateMode(0);
            c.SetIntegrateTimer(12, 0, 0);
            int state = 0;
            if (c.GetIntegrateState(state) == 0) {
                // The meter reports running as 1 where the analyser reports 2. Its commands 2, 3
                // and 1 take the places of the analyser's stop, reset and start.
                if (state == 1)
                    c.IntegrateCommand(2);
                c.IntegrateCommand(3);
            }
            c.IntegrateCommand(1);
        } else {
            c.IntegrateCommand(2);
            c.IntegrateCommand(3);
        }
    }
}

void ResetIntegrationOnHide(int family, const TestDevice& target)
{
    int state = 0;
    if (family == 0 && target.analyser) {
        // An analyser in state 1 gets no command at all; a meter is reset in whatever state it
        // reports.
        if (target.analyser->GetIntegrateState(-1, state) == 0 && state != 1) {
            if (state == 2)
                target.analyser->IntegrateStop();
            target.analyser->IntegrateReset();
        }
    } else if (family != 0 && target.meter) {
        if (target.meter->GetIntegrateState(state) == 0) {
            if (state == 1)
                target.meter->IntegrateCommand(2);
            target.meter->IntegrateCommand(3);
        }
    }
}

} // namespace gaugepane
