#include "views/liftgauge/core/QWControl.h"

#include "app/device/IDevController.h"
#include "views/liftgauge/core/Channels.h"

#include <algorithm>
#include <array>

namespace liftgauge {

void CQWControl::Attach(IDevice* device, int elementCount)
{
    m_device = device;
    m_count = std::clamp(elementCount, 0, kMaxElements);
}

device::IDevController* CQWControl::Controller() const
{
    return m_device ? sdk::QueryAs<device::IDevController>(m_device, IID_DEV_CONTROLLER) : nullptr;
}

bool CQWControl::Start(const LIFT_TEST_SETTINGS& settings)
{
    m_refused.clear();
    if (!m_device)
        return false;
    if (!m_device->Connect(kRequester))
        return false;
    if (!m_device->StartView(kRequester, kViewMode, true))
        return false;
    if (device::IDevController* c = Controller()) {
        if (!ApplySettings(c, settings, &m_refused)) {
            m_device->StopView(kRequester, kViewMode);
            m_device->Disconnect(kRequester);
            return false;
        }
    }
    return true;
}

bool CQWControl::Stop()
{
    if (!m_device)
        return false;
    if (device::IDevController* c = Controller()) {
        int state = 0;
        if (c->GetIntegrateState(-1, state) == 0) {
            if (state == 2) {
                c->IntegrateStop();
                c->IntegrateReset();
            } else if (state == 3) {
                c->IntegrateReset();
            }
        }
        for (int e = 0; e < m_count; ++e)
            c->SetInputCurrentExtSensor(e, 0);
    }
    m_device->StopView(kRequester, kViewMode);
    return true;
}

bool CQWControl::ApplySettings(device::IDevController* c, const LIFT_TEST_SETTINGS& s,
                               std::wstring* refused) const
{
    if (!c)
        return false;
    const auto ok = [refused](int result, const std::wstring& what) {
        if (result == 0)
            return true;
        if (refused)
            *refused = what;
        return false;
    };
    if (!ok(c->InputIntegrate(), L"输入设置") ||
        !ok(c->SetInputWiring(s.wiring.data(), m_count), L"接线方式") ||
        !ok(c->SetIntegrateMode(0), L"积分模式") ||
        !ok(c->SetRate(static_cast<std::uint32_t>(s.updateRateMs)), L"更新率"))
        return false;
    std::array<std::uint8_t, kMaxElements> installed{};
    if (!ok(c->GetElementInstalledList(installed.data(), kMaxElements), L"单元列表"))
        return false;
    for (int i = 0; i < m_count; ++i) {
        if (!installed[static_cast<std::size_t>(i)])
            continue;
        const CHANNEL_SETTINGS& ch = s.channels[static_cast<std::size_t>(i)];
        const std::wstring unit = L"单元" + std::to_wstring(i + 1) + L" ";
        const int voltage = std::clamp(ch.voltageRangeIndex, 0, 7);
        const auto range = static_cast<float>(ch.currentRange);
        if (!ok(c->SetInputCurrentExtSensor(i, static_cast<std::int8_t>(ch.sensorOn)),
                unit + L"传感器开关") ||
            !ok(c->SetInputVoltageRange(i, static_cast<float>(kVoltageRanges[voltage])),
                unit + L"电压量程") ||
            !ok(ch.sensorOn ? c->SetInputCurrentRangeExtSensor(i, range)
                            : c->SetInputCurrentRangeDirect(i, range),
                unit + L"电流量程") ||
            !ok(c->SetInputCurrentSensorRatio(i, ch.sensorRatio), unit + L"传感器比例") ||
            !ok(c->SetInputFilterCurrentFrequency(i, FrequencyFilterCode(ch.currentFreqFilter)),
                unit + L"电流频率过滤器") ||
            !ok(c->SetInputFilterVoltageFrequency(i, FrequencyFilterCode(ch.voltageFreqFilter)),
                unit + L"电压频率过滤器") ||
            !ok(c->SetInputFilterCurrentLine(i, LineFilterCode(ch.currentLineFilter)),
                unit + L"电流线路滤波器") ||
            !ok(c->SetInputFilterVoltageLine(i, LineFilterCode(ch.voltageLineFilter)),
                unit + L"电压线路滤波器") ||
            !ok(c->SetInputScalingStateAll(static_cast<std::int8_t>(ch.scalingOn)), unit + L"缩放开关") ||
            !ok(c->SetInputScaling(2, i, ch.scalingFactor), unit + L"缩放因数") ||
            !ok(c->SetInputScaling(1, i, ch.ctRatio), unit + L"电流互感器比例") ||
            !ok(c->SetInputScaling(0, i, ch.ptRatio), unit + L"电压互感器比例"))
            return false;
    }
    return ok(c->IntegrateStart(), L"积分启动") && ok(c->InputLeave(), L"输入设置");
}

} // namespace liftgauge
