/*
 * Prepares the analyser for a lift test and ends the integration after it. Start connects, starts
 * the view and calls Apply, which hands the controller to ApplySettings; there a SetUpSteps object
 * turns each command and its read-back into one bool, so the sequence ends at the first false. The
 * reason for a refusal reaches Refusal() through m_refused, which Start and Apply clear first and
 * the steps fill by pointer. Attach must come before the rest: it supplies the device and the
 * element count that bounds the element loops.
 */
#include "views/liftgauge/core/QWControl.h"

#include "app/device/IDevController.h"
#include "views/liftgauge/core/Channels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace liftgauge {

// The device is only borrowed: nothing here deletes it, so it must outlive its use by this object.
// The count later indexes the seven-entry arrays of the settings, hence the clamp: 9 becomes 7,
// and -1 becomes 0, which makes the element loops do nothing.
void CQWControl::Attach(IDevice* device, int elementCount)
{
    m_device = device;
    m_count = std::clamp(elementCount, 0, kMaxElements);
}

// Asked for again on each use instead of being kept, so a new Attach needs no second pointer
// brought up to date. Callers must expect null.
device::IDevController* CQWControl::Controller() const
{
    return m_device ? sdk::QueryAs<device::IDevController>(m_device, IID_DEV_CONTROLLER) : nullptr;
}

bool CQWControl::Start(const LIFT_TEST_SETTINGS& settings)
{
    // Cleared before the early returns, so a failed connection or a refused view leaves an empty
    // setting and cannot be mistaken for a refusal from an earlier run.
    m_refused = {};
    if (!m_device)
        return false;
    if (!m_device->Connect(kRequester))
        return false;
    if (!m_device->StartView(kRequester, kViewMode, true))
        return false;
    // Apply also succeeds on a device without a controller, so Start then returns true with
    // nothing sent. After a refusal the two steps above are undone in reverse order, the view
    // before the connection.
    if (!Apply(settings)) {
        m_device->StopView(kRequester, kViewMode);
        m_device->Disconnect(kRequester);
        return false;
    }
    return true;
}

bool CQWControl::Apply(const LIFT_TEST_SETTINGS& settings)
{
    m_refused = {};
    device::IDevController* c = Controller();
    // The null test has to come first: ApplySettings itself returns false for a null controller,
    // which would turn "nothing to set up" into a failure.
    return !c || ApplySettings(c, settings, &m_refused);
}

bool CQWControl::Stop()
{
    // The integration is ended while the view still runs. EndIntegration fails only without a
    // device, so m_device is not null below.
    if (!EndIntegration())
        return false;
    m_device->StopView(kRequester, kViewMode);
    return true;
}

// The result tells only whether a device is attached. The codes of the stop, reset and sensor
// commands are not looked at, and a device without a controller still gives true.
bool CQWControl::EndIntegration()
{
    if (!m_device)
        return false;
    if (device::IDevController* c = Controller()) {
        int state = 0;
        // State 2 is a running integration, which must be stopped before its reset; 3 is one
        // already stopped. In any other state, or when the query fails, neither command is sent.
        if (c->GetIntegrateState(-1, state) == 0) {
            if (state == 2) {
                c->IntegrateStop();
                c->IntegrateReset();
            } else if (state == 3) {
                c->IntegrateReset();
            }
        }
        // Outside the state check, so the sensors are switched off even when the integration state
        // could not be read.
        for (int e = 0; e < m_count; ++e)
            c->SetInputCurrentExtSensor(e, 0);
    }
    return true;
}

namespace {

// A number as the refusal shows it: up to six significant digits, no trailing zeros.
std::wstring Shown(double value)
{
    // Six significant digits with sign, point and exponent fit easily into 32 characters. 2.0 is
    // shown as "2" and 0.3f as "0.3", which hides the float's rounding.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::wstring(text, text + std::strlen(text));
}

// The tolerance is relative above 1 and absolute below: a wanted 1000 accepts a difference of
// 0.001, a wanted 0.3 one of 0.000001. A NaN compares false and so counts as a mismatch.
bool Same(double got, double wanted)
{
    // Ranges and factors travel as text and floats: equal to a millionth.
    return std::fabs(got - wanted) <= 1e-6 * std::max(1.0, std::fabs(wanted));
}

// The steps of one set-up: each one is sent, then confirmed by the instrument's answer.
class SetUpSteps {
public:
    // The setting went, but no answer came back: the instrument closed the link after it.
    static constexpr const wchar_t* kNoAnswer = L"仪器无应答";

    // `refused` may be null: the steps then stop the set-up just the same but record nothing.
    // Otherwise it must outlive this object.
    explicit SetUpSteps(SetUpRefusal* refused) : m_refused(refused) {}

    // A step the instrument acknowledges by nothing but the link staying up (mode changes, lists).
    bool Sent(const std::wstring& setting, int code) { return code == 0 || Stop(setting, NotSent(code)); }

    // A setting sent with `code`, then read back by `read` (its code; the value into a double).
    template <class Read> bool Set(const std::wstring& setting, int code, Read read, double wanted)
    {
        if (code != 0)
            return Stop(setting, NotSent(code));
        double got = 0;
        // The command has already run, as an argument of this call. The read-back is passed as a
        // callable so that it runs here, after the command; as a plain argument it could be
        // evaluated before it.
        if (read(got) != 0)
            return Stop(setting, kNoAnswer);
        if (!Same(got, wanted))
            return Stop(setting, L"仪器回读 " + Shown(got) + L"，应为 " + Shown(wanted));
        return true;
    }

    // Returns false in every case, so a caller can record the refusal and leave in one statement.
    // A second call would overwrite the first entry, so callers must give up after a false.
    bool Stop(const std::wstring& setting, const std::wstring& answer)
    {
        if (m_refused)
            *m_refused = {setting, answer};
        return false;
    }

private:
    // The command failed on our side (the link failed under it, or the device could not take it).
    static std::wstring NotSent(int code) { return L"发送失败，代码 " + std::to_wstring(code); }
    SetUpRefusal* m_refused;
};

// A controller query of one value of type T, as a reader of doubles.
template <class T, class Query> auto Reader(Query query)
{
    // The query is copied into the reader, which therefore outlives the call that made it. A bool
    // arrives as 0.0 or 1.0, so switches are compared with 0 or 1. `out` is written even on
    // failure, which is why the code must be checked first.
    return [query](double& out) {
        T value{};
        const int code = query(value);
        out = static_cast<double>(value);
        return code;
    };
}

} // namespace

// Integration starts only after every input setting has been confirmed. A failed step returns at
// once and rolls nothing back: settings sent before it stay on the instrument.
bool CQWControl::ApplySettings(device::IDevController* c, const LIFT_TEST_SETTINGS& s,
                               SetUpRefusal* refused) const
{
    if (!c)
        return false;
    SetUpSteps steps(refused);
    if (!steps.Sent(L"输入设置", c->InputIntegrate()))
        return false;
    // Sent is reached only with a nonzero code, so it records the refusal and returns false.
    if (const int code = c->SetInputWiring(s.wiring.data(), m_count); code != 0)
        return steps.Sent(L"接线方式", code);
    std::array<std::int32_t, kMaxElements> wiring{};
    int wired = kMaxElements;
    if (const int code = c->GetInputWiring(wiring.data(), wired); code != 0)
        return steps.Stop(L"接线方式", SetUpSteps::kNoAnswer);
    // An element beyond the codes answered counts as a mismatch: with six elements and three
    // codes, e = 3 stops the set-up and names 单元4 with 无 as its reading.
    for (int e = 0; e < m_count; ++e)
        if (e >= wired || wiring[static_cast<std::size_t>(e)] != s.wiring[static_cast<std::size_t>(e)])
            return steps.Stop(L"接线方式",
                              L"单元" + std::to_wstring(e + 1) + L" 仪器回读 " +
                                  (e < wired ? Shown(wiring[static_cast<std::size_t>(e)]) : L"无") +
                                  L"，应为 " + Shown(s.wiring[static_cast<std::size_t>(e)]));
    // The short-circuit of || keeps the order: the next command sits in the arguments of the next
    // Set and is sent only once the previous setting is confirmed.
    if (!steps.Set(L"积分模式", c->SetIntegrateMode(0),
                   Reader<int>([c](int& v) { return c->GetIntegrateMode(v); }), 0) ||
        !steps.Set(L"更新率", c->SetRate(static_cast<std::uint32_t>(s.updateRateMs)),
                   Reader<std::uint32_t>([c](std::uint32_t& v) { return c->GetRate(v); }), s.updateRateMs))
        return false;
    std::array<std::uint8_t, kMaxElements> installed{};
    if (!steps.Sent(L"单元列表", c->GetElementInstalledList(installed.data(), kMaxElements)))
        return false;
    for (int i = 0; i < m_count; ++i) {
        if (!installed[static_cast<std::size_t>(i)])
            continue;
        const CHANNEL_SETTINGS& ch = s.channels[static_cast<std::size_t>(i)];
        const std::wstring unit = L"单元" + std::to_wstring(i + 1) + L" ";
        // An index outside the eight ranges takes the nearest end, so 12 gives 1000 V. The current
        // range is sent as its value; its index is not used here.
        const double volts = kVoltageRanges[std::clamp(ch.voltageRangeIndex, 0, 7)];
        const auto range = static_cast<float>(ch.currentRange);
        const auto element = [c, i](auto query) {
            return [c, i, query](auto& v) { return (c->*query)(i, v); };
        };
        // Decides both the command and the query for the current range, whose value is in volts
        // with the sensor on and in amperes otherwise. Writing and reading must use the same
        // variant.
        const bool sensor = ch.sensorOn != 0;
        // The kind selects the value: 0 goes with ptRatio, 1 with ctRatio and 2 with
        // scalingFactor.
        const auto scaling = [c, i](int kind) {
            return Reader<double>([c, i, kind](double& v) { return c->GetInputScaling(kind, i, v); });
        };
        // Filters are compared as the mapped codes that were sent, not as the indexes in the
        // settings. The switches are compared as 0 or 1, because any nonzero setting means on.
        if (!steps.Set(
                unit + L"传感器开关", c->SetInputCurrentExtSensor(i, static_cast<std::int8_t>(ch.sensorOn)),
                Reader<bool>(element(&device::IDevController::GetInputCurrentExtSensor)), sensor ? 1 : 0) ||
            !steps.Set(unit + L"电压量程", c->SetInputVoltageRange(i, static_cast<float>(volts)),
                       Reader<float>(element(&device::IDevController::GetInputVoltageRange)),
                       static_cast<float>(volts)) ||
            !steps.Set(unit + L"电流量程",
                       sensor ? c->SetInputCurrentRangeExtSensor(i, range)
                              : c->SetInputCurrentRangeDirect(i, range),
                       Reader<float>(element(sensor ? &device::IDevController::GetInputCurrentRangeExtSensor
                                                    : &device::IDevController::GetInputCurrentRangeDirect)),
                       range) ||
            !steps.Set(unit + L"传感器比例", c->SetInputCurrentSensorRatio(i, ch.sensorRatio),
                       Reader<double>(element(&device::IDevController::GetInputCurrentSensorRatio)),
                       ch.sensorRatio) ||
            !steps.Set(unit + L"电流频率过滤器",
                       c->SetInputFilterCurrentFrequency(i, FrequencyFilterCode(ch.currentFreqFilter)),
                       Reader<int>(element(&device::IDevController::GetInputFilterCurrentFrequency)),
                       FrequencyFilterCode(ch.currentFreqFilter)) ||
            !steps.Set(unit + L"电压频率过滤器",
                       c->SetInputFilterVoltageFrequency(i, FrequencyFilterCode(ch.voltageFreqFilter)),
                       Reader<int>(element(&device::IDevController::GetInputFilterVoltageFrequency)),
                       FrequencyFilterCode(ch.voltageFreqFilter)) ||
            !steps.Set(unit + L"电流线路滤波器",
                       c->SetInputFilterCurrentLine(i, LineFilterCode(ch.currentLineFilter)),
                       Reader<int>(element(&device::IDevController::GetInputFilterCurrentLine)),
                       LineFilterCode(ch.currentLineFilter)) ||
            !steps.Set(unit + L"电压线路滤波器",
                       c->SetInputFilterVoltageLine(i, LineFilterCode(ch.voltageLineFilter)),
                       Reader<int>(element(&device::IDevController::GetInputFilterVoltageLine)),
                       LineFilterCode(ch.voltageLineFilter)) ||
            !steps.Set(unit + L"缩放开关", c->SetInputScalingStateAll(static_cast<std::int8_t>(ch.scalingOn)),
                       Reader<std::uint8_t>([c](std::uint8_t& v) { return c->GetInputScalingStateAll(v); }),
                       ch.scalingOn != 0 ? 1 : 0) ||
            !steps.Set(unit + L"缩放因数", c->SetInputScaling(2, i, ch.scalingFactor), scaling(2),
                       ch.scalingFactor) ||
            !steps.Set(unit + L"电流互感器比例", c->SetInputScaling(1, i, ch.ctRatio), scaling(1),
                       ch.ctRatio) ||
            !steps.Set(unit + L"电压互感器比例", c->SetInputScaling(0, i, ch.ptRatio), scaling(0),
                       ch.ptRatio))
            return false;
    }
    // A started integration reads back as state 2.
    return steps.Set(L"积分启动", c->IntegrateStart(),
                     Reader<int>([c](int& v) { return c->GetIntegrateState(-1, v); }), 2) &&
           steps.Sent(L"输入设置", c->InputLeave());
}

} // namespace liftgauge
