/*
 * Moves a whole set-up between an instrument and a record, in either direction, as seven steps in
 * a fixed order. Two tables hold the steps; ReadConfigFromDevice and ApplyConfigToDevice walk them
 * with the list of installed elements, report progress and stop at the first step that fails,
 * keeping its number for LastFailedStep. Controller calls answer 0 for success, while steps and
 * runs answer 1, so the sense turns over inside each step. A run that stops does not undo the
 * steps before it. The scaling step also leaves texts in the context, which become part of the
 * failure message or of AppliedText.
 */
#include "tools/Settlekeeper/core/ConfigSteps.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "tools/Settlekeeper/core/Progress.h"

#include <algorithm>
#include <cmath>

namespace settlekeeper {

namespace {

namespace wm = compat::winmsg;

// The number of the step that ended the last run on this thread, counted from 1, or 0 when no step
// failed. Being per thread, it must be asked for on the thread that made the run.
thread_local int g_lastFailed = 0;

// This has to hold before the controller or the record is used, and the runs ask again before each
// step. The progress pointer is left out on purpose of the test: the runs work without a window.
bool Linked(const StepContext& c)
{
    return c.device && c.controller && c.record && c.device->IsConnected();
}

// The elements to address: those the instrument reports installed.
std::vector<int> Installed(const StepContext& c)
{
    // The flags start at 0 and are looked at only if the query succeeds. The result holds element
    // numbers counted from 0: flags 1, 0, 1 give elements 0 and 2.
    std::uint8_t flags[kElements] = {};
    std::vector<int> out;
    if (c.controller->GetElementInstalledList(flags, kElements) == 0)
        for (int e = 0; e < kElements; ++e)
            if (flags[e])
                out.push_back(e);
    return out;
}

// One row of a run. run returns 1 when the step is done and 0 when it failed, the opposite of the
// controller's codes; percent is where the overall line stands while the step works, and failure
// is the message shown if it stops.
struct Step7 {
    int (*run)(StepContext&, const std::vector<int>&);
    const wchar_t* overall;
    int percent;
    const wchar_t* failure;
};

// Runs op for each element; false at the first failure.
template <class Op> bool Each(const std::vector<int>& elements, Op&& op)
{
    // op returns a controller code, so anything but 0 ends the loop. Elements handled before that
    // keep what they were given, and an empty list counts as success.
    for (int e : elements)
        if (op(e) != 0)
            return false;
    return true;
}

// ---- Reading

int ReadWiring(StepContext& c, const std::vector<int>& elements)
{
    OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在获取接线方式信息......", 1);
    std::int32_t codes[kElements] = {};
    int count = kElements;
    if (d->GetInputWiring(codes, count) != 0)
        return 0;
    // The count is clamped before it serves as a pointer offset: a negative one gives an empty
    // list, and one above kElements cannot read past the array.
    r.wiringVec.assign(codes, codes + std::clamp(count, 0, kElements));
    // This is the fixed size of the per-element arrays, not the number of installed elements.
    r.totalChannelNum = kElements;
    Step(p, L"正在获取接线补偿方式信息......", 25);
    if (!Each(elements, [&](int e) { return d->GetMeasureCompensationWiring(e, r.wiringCompWay[e]); }))
        return 0;
    Step(p, L"正在获取接线补偿开关信息......", 50);
    std::uint8_t efficiency = 0;
    if (d->GetMeasureCompensationEfficiency(efficiency) != 0)
        return 0;
    r.wiringCompSwitch = efficiency;
    Step(p, L"正在获取接线组单独设置开关信息......", 75);
    bool independent = false;
    if (d->GetInputIndependent(independent) != 0)
        return 0;
    r.wiringIndependent = independent ? 1 : 0;
    Step(p, L"获取接线信息完成!", 100);
    return 1;
}

int ReadScaling(StepContext& c, const std::vector<int>& elements)
{
    OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在获取传感器缩放开关信息......", 1);
    // The instrument has no query for the common switch: it counts as on when every installed element has
    // both its PT and its CT switch on, so that a set-up taken back agrees with what it was. The elements'
    // own switches stay in the record for the export to name those the file cannot keep.
    for (int e : elements) {
        bool pt = false, ct = false;
        if (d->GetInputScalingStateVoltage(e, pt) != 0 || d->GetInputScalingStateCurrent(e, ct) != 0)
            return 0;
        r.scalPTState[static_cast<std::size_t>(e)] = pt ? 1 : 0;
        r.scalCTState[static_cast<std::size_t>(e)] = ct ? 1 : 0;
    }
    // The common switch is worked out from the states just stored, so this has to follow the loop.
    r.scalSwitchState = CommonScalingSwitch(r);
    Step(p, L"正在获取传感器PT值信息......", 20);
    // The first argument picks the factor: 0 for PT, 1 for CT and 2 for SF. ApplyScaling must use
    // the same numbers, or the values would come back in each other's place.
    if (!Each(elements, [&](int e) { return d->GetInputScaling(0, e, r.PTValue[e]); }))
        return 0;
    Step(p, L"正在获取传感器CT值信息......", 40);
    if (!Each(elements, [&](int e) { return d->GetInputScaling(1, e, r.CTValue[e]); }))
        return 0;
    Step(p, L"正在获取传感器SF值信息......", 60);
    if (!Each(elements, [&](int e) { return d->GetInputScaling(2, e, r.SFValue[e]); }))
        return 0;
    Step(p, L"正在获取传感器比率值信息......", 80);
    if (!Each(elements, [&](int e) { return d->GetInputCurrentSensorRatio(e, r.scalRatioValue[e]); }))
        return 0;
    Step(p, L"获取传感器信息完成!", 100);
    return 1;
}

int ReadSync(StepContext& c, const std::vector<int>& elements)
{
    Step(c.progress, L"正在获取同步源信息......", 50);
    int v = 16;
    if (!Each(elements, [&](int e) {
            const int code = c.controller->GetInputSynchronize(e, v);
            // The record is written only after a query that succeeded, so an element whose query
            // fails keeps the source it had.
            if (code == 0)
                c.record->syncType[e] = v;
            return code;
        }))
        return 0;
    Step(c.progress, L"获取同步源信息完成!", 100);
    return 1;
}

// The rate belongs to the whole instrument, so the element list goes unused; the parameter is
// there because the step table needs one signature.
int ReadUpdateRate(StepContext& c, const std::vector<int>&)
{
    Step(c.progress, L"正在获取设备更新率信息......", 50);
    std::uint32_t ms = 0;
    if (c.controller->GetRate(ms) != 0)
        return 0;
    c.record->updateRate = static_cast<int>(ms);
    Step(c.progress, L"获取设备更新率完成!", 100);
    return 1;
}

int ReadRanges(StepContext& c, const std::vector<int>& elements)
{
    OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在获取电压量程信息......", 1);
    if (!Each(elements, [&](int e) { return d->GetInputVoltageRange(e, r.VRange[e]); }))
        return 0;
    Step(p, L"正在获取传感器开关和电流、外部互感器信息......", 20);
    // Both ranges, the one in use and the other, so that sending the record back restores both.
    for (int e : elements) {
        bool sensor = false;
        if (d->GetInputCurrentExtSensor(e, sensor) != 0)
            return 0;
        r.ExtSwitchState[e] = sensor ? 1 : 0;
        if (d->GetInputCurrentRangeDirect(e, r.CRange[e]) != 0 ||
            d->GetInputCurrentRangeExtSensor(e, r.ExtRange[e]) != 0)
            return 0;
    }
    // Runs one list query over the elements; the query comes in as a member pointer, so voltage,
    // current and sensor lists share the loop. Each element starts with an empty vector, and the
    // record's list is replaced only when the query succeeded.
    const auto lists = [&](PerElement<std::vector<float>>& into, auto query) {
        return Each(elements, [&](int e) {
            std::vector<float> fresh;
            const int code = (d->*query)(e, fresh);
            if (code == 0)
                into[e] = std::move(fresh);
            return code;
        });
    };
    Step(p, L"正在获取电压量程配置信息......", 40);
    if (!lists(r.VRangeCfg, &device::IDevController::GetInputVoltageConfig))
        return 0;
    Step(p, L"正在获取电流量程配置信息......", 60);
    if (!lists(r.CRangeCfg, &device::IDevController::GetInputCurrentConfig))
        return 0;
    Step(p, L"正在获取外部互感器量程配置信息......", 80);
    if (!lists(r.ExtRangeCfg, &device::IDevController::GetInputCurrentExtSensorConfig))
        return 0;
    Step(p, L"获取量程信息完成!", 100);
    return 1;
}

int ReadFilters(StepContext& c, const std::vector<int>& elements)
{
    OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    // The same pattern for queries that give one integer code. The -1 is only a starting value: it
    // reaches the record if a query reports success without setting a code.
    const auto codes = [&](PerElement<int>& into, int (device::IDevController::*query)(int, int&)) {
        return Each(elements, [&](int e) {
            int v = -1;
            const int code = (d->*query)(e, v);
            if (code == 0)
                into[e] = v;
            return code;
        });
    };
    Step(p, L"正在获取线路电压滤波器信息......", 1);
    if (!codes(r.VLineFilter, &device::IDevController::GetInputFilterVoltageLine))
        return 0;
    Step(p, L"正在获取线路电流滤波器信息......", 16);
    if (!codes(r.CLineFilter, &device::IDevController::GetInputFilterCurrentLine))
        return 0;
    Step(p, L"正在获取频率电压滤波器信息......", 32);
    if (!codes(r.VFreqFilter, &device::IDevController::GetInputFilterVoltageFrequency))
        return 0;
    Step(p, L"正在获取频率电流滤波器信息......", 48);
    if (!codes(r.CFreqFilter, &device::IDevController::GetInputFilterCurrentFrequency))
        return 0;
    Step(p, L"正在获取数字电压滤波器信息......", 64);
    // These frequencies are stored beside the line filter codes, and DigitalFilter needs both of
    // them to decide whether ApplyFilters sends a frequency.
    if (!Each(elements, [&](int e) { return d->GetInputFilterVoltageDigital(e, r.VDigitalFilter[e]); }))
        return 0;
    Step(p, L"正在获取数字电流滤波器信息......", 80);
    if (!Each(elements, [&](int e) { return d->GetInputFilterCurrentDigital(e, r.CDigitalFilter[e]); }))
        return 0;
    Step(p, L"获取滤波器信息完成!", 100);
    return 1;
}

int ReadHarmonics(StepContext& c, const std::vector<int>& elements)
{
    OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在获取常规谐波下最小下标和最大下标信息......", 1);
    if (d->GetHarmonicsNormalOrder(r.minOrder, r.maxOrder) != 0)
        return 0;
    Step(p, L"正在获取常规谐波下THD公式信息......", 10);
    if (d->GetHarmonicsNormalThd(r.thdTypeExpress) != 0)
        return 0;
    Step(p, L"正在获取常规谐波下基波频率修正开关信息......", 20);
    bool base = false;
    if (d->GetHarmonicsHarmonicFrequencyState(base) != 0)
        return 0;
    r.baseWaveSwitchState = base ? 1 : 0;
    Step(p, L"正在获取PLL1中的PLL源信息......", 30);
    // The source calls count the PLLs from 0 while the order and THD calls count them from 1: PLL1
    // is 0 here but 1 below, and PLL2 is 1 and then 2. ApplyHarmonics follows the same numbering.
    if (d->GetHarmonicsPllSource(r.PLL1Source, 0) != 0)
        return 0;
    Step(p, L"正在获取PLL1中的最小下标和最大下标信息......", 40);
    if (d->GetHarmonicsGroupOrder(1, r.PLL1MinOrder, r.PLL1MaxOrder) != 0)
        return 0;
    Step(p, L"正在获取PLL1中的THD公式信息......", 50);
    if (d->GetHarmonicsThd(1, r.PLL1ThdTypeExpress) != 0)
        return 0;
    Step(p, L"正在获取PLL2中的PLL源信息......", 60);
    if (d->GetHarmonicsPllSource(r.PLL2Source, 1) != 0)
        return 0;
    Step(p, L"正在获取PLL2中的最小下标和最大下标信息......", 70);
    if (d->GetHarmonicsGroupOrder(2, r.PLL2MinOrder, r.PLL2MaxOrder) != 0)
        return 0;
    Step(p, L"正在获取PLL2中的THD公式信息......", 80);
    if (d->GetHarmonicsThd(2, r.PLL2ThdTypeExpress) != 0)
        return 0;
    Step(p, L"正在获取谐波组单元配置信息......", 90);
    if (!Each(elements, [&](int e) {
            std::uint32_t group = 0;
            const int code = d->GetHarmonicsConfigure(e, group);
            if (code == 0)
                r.harmGroup[e] = static_cast<int>(group);
            return code;
        }))
        return 0;
    Step(p, L"获取谐波信息完成!", 100);
    return 1;
}

// The order fixes the numbers LastFailedStep gives: a failed sync read is 3. No row may carry 100,
// because the progress window takes an overall 100 as the end of the run and hides.
const Step7 kReadSteps[] = {
    {ReadWiring, L"正在获取接线信息......", 1, L"获取设备接线方式信息失败!"},
    {ReadScaling, L"正在获取传感器信息......", 15, L"获取设备传感器信息失败!"},
    {ReadSync, L"正在获取同步源信息......", 30, L"获取设备同步源信息失败!"},
    {ReadUpdateRate, L"正在获取更新率信息......", 45, L"获取设备更新率信息失败!"},
    {ReadRanges, L"正在获取量程信息......", 60, L"获取设备量程信息失败!"},
    {ReadFilters, L"正在获取滤波器信息......", 75, L"获取滤波器信息失败!"},
    {ReadHarmonics, L"正在获取谐波信息......", 90, L"获取谐波信息失败!"},
};

// ---- Applying

int ApplyWiring(StepContext& c, const std::vector<int>& elements)
{
    const OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在设置终端接线方式配置信息......", 1);
    std::int32_t codes[kElements] = {};
    // A list longer than kElements is cut to fit the array; a shorter one is sent with its own
    // length, and the unused places stay 0.
    const int count = static_cast<int>(std::min<std::size_t>(r.wiringVec.size(), kElements));
    std::copy_n(r.wiringVec.begin(), count, codes);
    if (d->SetInputWiring(codes, count) != 0)
        return 0;
    Step(p, L"正在设置接线补偿方式信息......", 25);
    if (!Each(elements, [&](int e) { return d->SetMeasureCompensationWiring(e, r.wiringCompWay[e]); }))
        return 0;
    Step(p, L"正在设置接线补偿开关信息......", 50);
    if (d->SetMeasureCompensationEfficiency(static_cast<std::int8_t>(r.wiringCompSwitch)) != 0)
        return 0;
    Step(p, L"正在设置接线组单独设置开关信息......", 75);
    // The switch's setter reports success whatever became of the command: read it back, so that a switch
    // the instrument did not take fails this step and not the next one.
    if (d->SetInputIndependent(static_cast<std::int8_t>(r.wiringIndependent)) != 0)
        return 0;
    bool independent = false;
    if (d->GetInputIndependent(independent) != 0 || independent != (r.wiringIndependent != 0))
        return 0;
    Step(p, L"设置接线信息完成!", 100);
    return 1;
}

int ApplyScaling(StepContext& c, const std::vector<int>& elements)
{
    const OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在设置传感器信息......", 1);
    // The common switch sets every element's PT and CT switch. What the saved set-up had on each element
    // the file does not tell, so the import reports what the instrument had before and has after: the
    // switches it changed, and as a failure any switch that did not take the common one.
    struct Switches {
        // Both are indexed by position in elements, not by element number: with elements 0 and 2
        // installed, pt[1] belongs to element 2.
        std::vector<bool> pt, ct;
    };
    const auto read = [&](Switches& s) {
        for (int e : elements) {
            bool pt = false, ct = false;
            if (d->GetInputScalingStateVoltage(e, pt) != 0 || d->GetInputScalingStateCurrent(e, ct) != 0)
                return false;
            s.pt.push_back(pt);
            s.ct.push_back(ct);
        }
        return true;
    };
    Switches before, after;
    // The old states have to be read before the common switch goes out, since afterwards the
    // instrument no longer has them to tell.
    if (!read(before))
        return 0;
    if (d->SetInputScalingStateAll(static_cast<std::int8_t>(r.scalSwitchState)) != 0 || !read(after))
        return 0;
    const bool common = r.scalSwitchState != 0;
    const auto onOff = [](bool on) { return on ? L"开" : L"关"; };
    std::wstring refused;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto e = static_cast<std::size_t>(elements[i]);
        // The record takes what the instrument reports now, not what was asked for, and does so
        // even when a refusal ends the step below.
        c.record->scalPTState[e] = after.pt[i] ? 1 : 0;
        c.record->scalCTState[e] = after.ct[i] ? 1 : 0;
        for (const bool voltage : {true, false}) {
            const bool was = (voltage ? before.pt : before.ct)[i], now = (voltage ? after.pt : after.ct)[i];
            const std::wstring name = ScalingSwitchName(elements[i], voltage);
            // Refusal is tested first. With the common switch on, a switch that reads off is
            // refused whatever it was before; one that went from off to on is listed as changed;
            // one that was on and still is gets no line. So a switch lands in one list at most.
            if (now != common)
                refused += L"\n" + name + L":应为" + onOff(common) + L",仍为" + onOff(now);
            else if (now != was)
                c.scalingChanged.push_back(name + L":原为" + onOff(was) + L",现为" + onOff(now));
        }
    }
    // The refusals are gathered over all elements first, so the user sees the full list at once.
    // The step then ends before a PT, CT, SF or ratio value is sent.
    if (!refused.empty()) {
        c.failureDetail = L"终端未接受以下缩放开关:" + refused;
        return 0;
    }
    Step(p, L"设置传感器PT值信息......", 20);
    if (!Each(elements, [&](int e) { return d->SetInputScaling(0, e, r.PTValue[e]); }))
        return 0;
    Step(p, L"设置传感器CT值信息......", 40);
    if (!Each(elements, [&](int e) { return d->SetInputScaling(1, e, r.CTValue[e]); }))
        return 0;
    Step(p, L"设置传感器SF值信息......", 60);
    if (!Each(elements, [&](int e) { return d->SetInputScaling(2, e, r.SFValue[e]); }))
        return 0;
    Step(p, L"设置传感器比率值信息......", 80);
    if (!Each(elements, [&](int e) { return d->SetInputCurrentSensorRatio(e, r.scalRatioValue[e]); }))
        return 0;
    Step(p, L"设置传感器信息完成!", 100);
    return 1;
}

int ApplySync(StepContext& c, const std::vector<int>& elements)
{
    Step(c.progress, L"正在设置同步源信息......", 50);
    if (!Each(elements, [&](int e) { return c.controller->SetInputSynchronize(e, c.record->syncType[e]); }))
        return 0;
    Step(c.progress, L"设置同步源信息完成!", 100);
    return 1;
}

int ApplyUpdateRate(StepContext& c, const std::vector<int>&)
{
    Step(c.progress, L"正在设置设备更新率信息......", 50);
    if (c.controller->SetRate(static_cast<std::uint32_t>(c.record->updateRate)) != 0)
        return 0;
    Step(c.progress, L"设置设备更新率完成!", 100);
    return 1;
}

int ApplyRanges(StepContext& c, const std::vector<int>& elements)
{
    const OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在设置电压量程信息......", 1);
    if (!Each(elements, [&](int e) { return d->SetInputVoltageRange(e, r.VRange[e]); }))
        return 0;
    // Range settings have no answer: read the voltage ranges back, so that one the instrument did not take
    // (or a link it closed on a refusal) fails this step instead of passing unseen.
    for (int e : elements) {
        float now = 0;
        // The comparison is relative, because the value has passed through the instrument and may
        // come back slightly rounded: for a range of 300 a difference up to about 0.0003 passes.
        // For a recorded 0 only an exact 0 does.
        if (d->GetInputVoltageRange(e, now) != 0 ||
            std::fabs(now - r.VRange[e]) > 1e-6f * std::fabs(r.VRange[e]))
            return 0;
    }
    Step(p, L"正在设置传感器开关和电流、外部互感器信息......", 20);
    // The direct range with the sensor off, the sensor range with it on, then the switch as recorded.
    if (!Each(elements, [&](int e) {
            // Each element's switch is set before its range, and a failing switch command skips
            // the range and hands its code to Each.
            const int code = d->SetInputCurrentExtSensor(e, 0);
            return code != 0 ? code : d->SetInputCurrentRangeDirect(e, r.CRange[e]);
        }))
        return 0;
    if (!Each(elements, [&](int e) {
            const int code = d->SetInputCurrentExtSensor(e, 1);
            return code != 0 ? code : d->SetInputCurrentRangeExtSensor(e, r.ExtRange[e]);
        }))
        return 0;
    // The pass before leaves the elements with the sensor on, so the recorded switch has to go out
    // last. Moved earlier, it would be overwritten.
    if (!Each(elements, [&](int e) {
            return d->SetInputCurrentExtSensor(e, static_cast<std::int8_t>(r.ExtSwitchState[e]));
        }))
        return 0;
    Step(p, L"正在设置电压量程配置信息......", 40);
    if (!Each(elements, [&](int e) { return d->SetInputVoltageConfig(r.VRangeCfg[e], e, 0); }))
        return 0;
    Step(p, L"正在设置电流量程配置信息......", 60);
    if (!Each(elements, [&](int e) { return d->SetInputCurrentConfig(r.CRangeCfg[e], e, 0); }))
        return 0;
    Step(p, L"正在设置外部互感器量程配置信息......", 80);
    if (!Each(elements, [&](int e) { return d->SetInputCurrentExtSensorConfig(r.ExtRangeCfg[e], e, 0); }))
        return 0;
    Step(p, L"设置量程信息完成!", 100);
    return 1;
}

// A digital line filter: marked -1, or the code 8 of the typed-frequency filter that a read stores, with a
// frequency above 0.00001 Hz. Either way the frequency is what goes out.
bool DigitalFilter(int code, double hertz)
{
    // Codes -1 and 8 with 500 Hz give true; either code with 0 Hz gives false, and so does code 3
    // with 500 Hz, since there the frequency is not what the line filter uses.
    return (code == -1 || code == 8) && hertz > 0.00001;
}

int ApplyFilters(StepContext& c, const std::vector<int>& elements)
{
    const OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在设置线路电压滤波器信息......", 1);
    if (!Each(elements, [&](int e) {
            // A code of -1 is not sent; the 0 in its place counts as success, so the loop goes on
            // to the next element. Such an element gets its filter from the digital step further
            // down.
            return r.VLineFilter[e] == -1 ? 0 : d->SetInputFilterVoltageLine(e, r.VLineFilter[e]);
        }))
        return 0;
    Step(p, L"正在设置线路电流滤波器信息......", 16);
    if (!Each(elements, [&](int e) {
            return r.CLineFilter[e] == -1 ? 0 : d->SetInputFilterCurrentLine(e, r.CLineFilter[e]);
        }))
        return 0;
    Step(p, L"正在设置频率电压滤波器信息......", 32);
    if (!Each(elements, [&](int e) { return d->SetInputFilterVoltageFrequency(e, r.VFreqFilter[e]); }))
        return 0;
    Step(p, L"正在设置频率电流滤波器信息......", 48);
    if (!Each(elements, [&](int e) { return d->SetInputFilterCurrentFrequency(e, r.CFreqFilter[e]); }))
        return 0;
    Step(p, L"正在设置数字电压滤波器信息......", 64);
    // This runs after the line codes. An element with code 8 and 500 Hz gets the code first and
    // the frequency here, one with -1 and 500 Hz only the frequency, and one with another code
    // nothing more.
    if (!Each(elements, [&](int e) {
            return DigitalFilter(r.VLineFilter[e], r.VDigitalFilter[e])
                       ? d->SetInputFilterVoltageDigital(e, r.VDigitalFilter[e])
                       : 0;
        }))
        return 0;
    Step(p, L"正在设置数字电流滤波器信息......", 80);
    if (!Each(elements, [&](int e) {
            return DigitalFilter(r.CLineFilter[e], r.CDigitalFilter[e])
                       ? d->SetInputFilterCurrentDigital(e, r.CDigitalFilter[e])
                       : 0;
        }))
        return 0;
    Step(p, L"设置滤波器信息完成", 100);
    return 1;
}

int ApplyHarmonics(StepContext& c, const std::vector<int>& elements)
{
    const OneKeyCfgRecord& r = *c.record;
    auto* d = c.controller;
    IProgress* p = c.progress;
    Step(p, L"正在设置常规谐波下最小下标和最大下标信息......", 1);
    if (d->SetHarmonicsNormalOrder(static_cast<std::int8_t>(r.minOrder), r.maxOrder) != 0)
        return 0;
    Step(p, L"正在设置常规谐波下THD公式信息......", 10);
    if (d->SetHarmonicsNormalThd(r.thdTypeExpress) != 0)
        return 0;
    Step(p, L"正在设置常规谐波下基波频率修正开关信息......", 20);
    if (d->SetHarmonicsHarmonicFrequencyState(static_cast<std::int8_t>(r.baseWaveSwitchState)) != 0)
        return 0;
    Step(p, L"正在设置PLL1中的PLL源信息......", 30);
    // The PLL sources are again counted from 0 and the groups from 1, as in ReadHarmonics; the two
    // functions must change together.
    if (d->SetHarmonicsPllSource(r.PLL1Source, 0) != 0)
        return 0;
    Step(p, L"正在设置PLL1中的最小下标和最大下标信息......", 40);
    if (d->SetHarmonicsGroupOrder(1, static_cast<std::int8_t>(r.PLL1MinOrder), r.PLL1MaxOrder) != 0)
        return 0;
    Step(p, L"正在设置PLL1中的THD公式信息......", 50);
    if (d->SetHarmonicsThd(1, r.PLL1ThdTypeExpress) != 0)
        return 0;
    Step(p, L"正在设置PLL2中的PLL源信息......", 60);
    if (d->SetHarmonicsPllSource(r.PLL2Source, 1) != 0)
        return 0;
    Step(p, L"正在设置PLL2中的最小下标和最大下标信息......", 70);
    if (d->SetHarmonicsGroupOrder(2, static_cast<std::int8_t>(r.PLL2MinOrder), r.PLL2MaxOrder) != 0)
        return 0;
    Step(p, L"正在设置PLL2中的THD公式信息......", 80);
    if (d->SetHarmonicsThd(2, r.PLL2ThdTypeExpress) != 0)
        return 0;
    Step(p, L"正在设置谐波组单元配置信息......", 90);
    if (!Each(elements, [&](int e) { return d->SetHarmonicsConfigure(e, r.harmGroup[e]); }))
        return 0;
    Step(p, L"设置谐波信息完成", 100);
    return 1;
}

// The rows keep the order and percentages of kReadSteps, so a step number names the same group of
// settings in both directions.
const Step7 kApplySteps[] = {
    {ApplyWiring, L"正在设置终端接线配置信息......", 1, L"设置接线配置失败!"},
    {ApplyScaling, L"正在设置终端传感器配置信息......", 15, L"设置传感器配置失败!"},
    {ApplySync, L"正在设置终端同步源配置信息......", 30, L"设置同步源配置失败!"},
    {ApplyUpdateRate, L"正在设置终端更新率配置信息......", 45, L"设置更新率配置失败!"},
    {ApplyRanges, L"正在设置终端量程配置信息......", 60, L"设置量程配置失败!"},
    {ApplyFilters, L"正在设置终端滤波器配置信息......", 75, L"设置滤波器配置失败!"},
    {ApplyHarmonics, L"正在设置终端谐波配置信息......", 90, L"设置谐波配置失败!"},
};

} // namespace

// Fills the record from the instrument and returns 1, or 0 after telling the user what failed. On
// 0 the record may hold new values from the steps that ran beside old ones from before, so it must
// not be taken for the instrument's set-up.
int ReadConfigFromDevice(StepContext& c)
{
    g_lastFailed = 0;
    if (!Linked(c)) {
        wm::MessageBox(c.owner, L"网络异常,获取设备属性信息失败!", L"异常提示", wm::MB_ICONWARNING);
        return 0;
    }
    if (c.progress)
        c.progress->Show();
    // Flags from an earlier read are cleared before the query, so none survives where the query
    // writes nothing.
    c.record->elementInstalled.fill(0);
    c.controller->GetElementInstalledList(c.record->elementInstalled.data(), kElements);
    const std::vector<int> elements = Installed(c);
    int index = 0;
    for (const Step7& step : kReadSteps) {
        ++index;
        Overall(c.progress, step.overall, step.percent);
        // The link is tested first, so no step starts without one. A link lost between two steps
        // is reported as the failure of the later one: lost after the sync step, it shows the
        // update rate's message and gives number 4.
        if (!Linked(c) || !step.run(c, elements)) {
            g_lastFailed = index;
            wm::MessageBox(c.owner, step.failure, L"异常提示", wm::MB_ICONWARNING);
            if (c.progress)
                c.progress->Hide();
            return 0;
        }
    }
    Overall(c.progress, L"获取信息已完成!", 100);
    if (c.progress)
        c.progress->Hide();
    return 1;
}

// Sends the record to the instrument and returns 1 only when every step succeeded. On 0 the
// settings sent before the failure stay on the instrument. The record is not only read: the
// scaling step writes the switch states it finds back into it.
int ApplyConfigToDevice(StepContext& c)
{
    g_lastFailed = 0;
    // ApplyScaling adds to the list of changes, so a context used a second time would otherwise
    // report the first run's switches again.
    c.scalingChanged.clear();
    c.failureDetail.clear();
    if (!Linked(c)) {
        wm::MessageBox(nullptr, L"网络异常!", L"异常提示", wm::MB_ICONWARNING);
        return 0;
    }
    if (c.progress)
        c.progress->Show();
    const std::vector<int> elements = Installed(c);
    int index = 0;
    for (const Step7& step : kApplySteps) {
        ++index;
        Overall(c.progress, step.overall, step.percent);
        if (!Linked(c) || !step.run(c, elements)) {
            g_lastFailed = index;
            if (c.progress)
                c.progress->Hide();
            // The scaling step alone fills the detail, and only when switches were refused; other
            // failures show just the table's text.
            const std::wstring text = c.failureDetail.empty() ? std::wstring(step.failure)
                                                              : step.failure + (L"\n\n" + c.failureDetail);
            wm::MessageBox(nullptr, text, L"异常提示", wm::MB_ICONWARNING);
            return 0;
        }
    }
    // No Hide follows on this path, as the progress window hides itself when its overall line
    // reaches 100.
    Overall(c.progress, L"设置终端配置信息完成!", 100);
    return 1;
}

std::wstring AppliedText(const StepContext& c)
{
    std::wstring text = L"导入并配置终端完成!";
    // A missing record counts as a common switch that is off.
    const bool common = c.record && c.record->scalSwitchState;
    // A file whose switch is on was saved with every switch on, and an instrument left as it was needs no
    // word; otherwise the user learns what the one switch the file keeps did to the instrument.
    if (common && c.scalingChanged.empty())
        return text;
    text += L"\n\n配置文件只保存一个各单元共同的缩放开关,已将各单元的PT和CT缩放开关设为" +
            std::wstring(common ? L"开" : L"关") + L"。";
    // Reached with an empty list only when the common switch is off: the user then hears that the
    // switches were set to off and that none of them changed by it. With changes, one line for
    // each follows.
    if (c.scalingChanged.empty())
        return text + L"终端上的缩放开关没有改变。";
    text += L"终端上以下缩放开关已改变:";
    for (const std::wstring& line : c.scalingChanged)
        text += L"\n" + line;
    return text;
}

// A 0 does not prove success: a run refused for want of a link never reaches a step and also
// leaves 0. The run's own return value tells the two apart.
int LastFailedStep()
{
    return g_lastFailed;
}

} // namespace settlekeeper
