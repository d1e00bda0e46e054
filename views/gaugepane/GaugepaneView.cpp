#include "views/gaugepane/GaugepaneView.h"

#include "base/records/QwDataEx.h"
#include "base/records/QwInfo.h"
#include "app/device/IDevController.h"
#include "app/scpi/PmMeasureData.h"
#include "app/sdk/IPMDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "views/gaugepane/MeasureConfigPane.h"
#include "views/gaugepane/MeasureReport.h"
#include "views/gaugepane/MeasurePanel.h"
#include "views/gaugepane/core/MeasureMethod.h"
#include "views/gaugepane/core/StandbyTables.h"

#include <cmath>

namespace gaugepane {

namespace wm = compat::winmsg;

namespace {

const wchar_t* const kDataItemNames[] = {
    L"电压有效值(U)",    L"电压频率(FU)",     L"电压峰值因数(UCF)", L"电压总谐波畸变率(UTHD)", L"有功功率(P)",
    L"功率因数(LAMBDA)", L"积分能量累积(WP)", L"积分时间(TIME)",    L"电流有效值(I)",          L"视在功率(S)",
};

// The catalogue's functions the analyser frames are read through.
enum Function : int {
    kUrms = 1,
    kIrms = 2,
    kP = 9,
    kS = 10,
    kLambda = 12,
    kFreqU = 23,
    kUthd = 33,
    kCfU = 46,
    kTime = 49,
    kWP = 50
};

} // namespace

CQwGaugepane::CQwGaugepane(int mode)
    : PaneSwitchView(ViewName(mode), 0, "skin/misc/Guide2.png"), m_mode(mode),
      m_standard(
          m_mode, [this] { return BeginTest(); },
          [this]() -> const MeasureLogic* { return m_panel ? &m_panel->Logic() : nullptr; }),
      m_test(m_standard)
{
    testkit::TestRun::Policy policy;
    // The host registered the view as the device's display: it hands each update on to the capture.
    policy.hostDisplay = true;
    // The view hears its device's link itself (its live run) and ends the test with its own warning.
    policy.readingStoppedFails = false;
    policy.disconnectionFails = false;
    policy.evaluatesLive = true;
    m_test.SetPolicy(policy);
    QObject::connect(&m_test, &testkit::TestRun::stateChanged, &m_test,
                     [this](testkit::TestState state) { OnRunState(state); });
    QObject::connect(&m_test.capture(), &testkit::Capture::framesArrived, &m_test,
                     [this] { OnFramesArrived(); });
}

CQwGaugepane::~CQwGaugepane()
{
    if (Running() && m_stopAvailable) {
        m_reportAllowed = true;
        StopTest();
    }
    // No device event and no frame reaches a view that goes: the listeners and the display go first.
    LeaveDevice();
    m_test.Cancel();
    if (m_device && m_device->IsConnected())
        m_run.StopMeasure();
    m_poster.reset();
    delete m_panel.data();
    delete m_config.data();
    delete m_window.data();
}

MeasureConfigPane* CQwGaugepane::Config() const
{
    return m_config;
}
MeasurePanel* CQwGaugepane::Panel() const
{
    return m_panel;
}

TestDevice CQwGaugepane::Target() const
{
    return {m_device, m_analyser, m_meter};
}

void CQwGaugepane::SetSource(void* source)
{
    if (!source)
        return;
    m_device = static_cast<IDevice*>(source);
    void* controller = nullptr;
    m_device->QueryInterface(IID_DEV_CONTROLLER, &controller);
    m_family = IsAnalyserModel(m_device->GetModel()) ? 0 : 1;
    if (m_family == 0)
        m_analyser = static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
    else
        m_meter = static_cast<IPMDevController*>(controller);
    if (!m_run.Device()) {
        // A lost link or a stopped reading while a test runs is told once; the test's own stop restores
        // the instrument before it stops the device's view.
        m_run.SetStopViewOnEnd(false);
        Follow(m_device, {[this] {
                              if (m_config)
                                  m_config->FillDeviceLists();
                          },
                          [this](bool wasRunning) {
                              if (wasRunning)
                                  OnTestError(0, 0);
                          }});
    }
    if (!m_window || m_config)
        return;
    m_config = new MeasureConfigPane(m_window, m_device->GetModel(), m_mode, [this](int pane) {
        // The pane's OK hands its settings over; a test runs with them from now on.
        if (pane == 2)
            m_settings.Take(m_config->Settings());
        // Handled after the pane's button handler returns, as its posted message was.
        Post([this, pane] { ShowPane(pane); });
    });
    m_config->setGeometry(m_window->rect());
    m_config->show();
    m_config->OnInitialUpdate();
    m_settings.Take(m_config->Settings());
    m_panel = new MeasurePanel(
        m_window, m_settings.Get(), [this] { OnTestStateChanged(2); },
        [this] {
            // The power test reached its time: the panel goes on only after the view stopped the test.
            OnTestFinished();
        });
    m_panel->setGeometry(m_window->rect());
    m_panel->show();
    m_config->SetDevice(Target(), m_info);
    m_config->FillDeviceLists();
}

void CQwGaugepane::ShowPane(int pane)
{
    if (!m_config || !m_panel || !m_window)
        return;
    m_pane = pane;
    const QRect all = m_window->rect();
    if (pane == 1) {
        m_config->setGeometry(all);
        m_config->show();
        m_panel->hide();
        m_reportAllowed = false;
    } else if (pane == 2) {
        m_panel->setGeometry(all);
        m_panel->show();
        m_config->hide();
        m_panel->LoadConfiguration();
        m_panel->ResetTest();
    } else {
        m_config->hide();
        m_panel->hide();
    }
    m_window->update();
}

void CQwGaugepane::OnSize(int width, int height)
{
    if (!m_config || !m_panel)
        return;
    const QRect all(0, 0, width, height);
    if (m_pane == 1)
        m_config->setGeometry(all);
    else if (m_pane == 2)
        m_panel->setGeometry(all);
    else {
        m_config->setGeometry(all);
        m_panel->setGeometry(all);
        m_config->hide();
        m_panel->hide();
    }
}

void CQwGaugepane::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case 6001:
        if (m_device && (m_device->IsConnected() || m_run.Connect()))
            ShowPane(1);
        break;
    case 6002: {
        if (Running() && m_stopAvailable)
            return;
        if (!m_device)
            return;
        // A device that cannot connect or start the view has told the user; the panel refusing the start
        // stops the view again.
        m_began = false;
        m_test.Start(*m_device, {});
        if (!m_began)
            return;
        m_reportAllowed = false;
        if (m_family == 0 && m_info)
            UpdateElementGroup(*m_info, m_groups, m_info->channel());
        break;
    }
    case 6003:
        if (Running() && m_stopAvailable) {
            m_reportAllowed = true;
            StopTest();
        }
        break;
    case 6004:
        if (m_config && m_panel) {
            // The mode as the report names it: -1 the standby-power test, -2 the appliance efficiency.
            const int mode = m_mode == 0 || m_mode == -1 ? -1 : -2;
            CMeasureReport dialog(m_config, m_panel, Window(), mode);
            dialog.exec();
        }
        break;
    default:
        break;
    }
}

void CQwGaugepane::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (bars && (m_mode == 0 || m_mode == 1)) {
        if (QWidget* group = bars->FindGroup(1))
            if (QWidget* tab = group->parentWidget())
                tab->setWindowTitle(QString::fromStdWString(TestName(m_mode)));
        m_mode = m_mode == 0 ? -1 : -2;
    }
    if (!update)
        return;
    const bool running = Running();
    switch (update->id) {
    case 6001:
        update->Enable(!running);
        break;
    case 6002:
        if (!running && m_pane == 2) {
            update->Enable(true);
            m_stopAvailable = false;
        } else {
            update->Enable(false);
            m_stopAvailable = true;
        }
        break;
    case 6003:
        if (running && m_pane == 2) {
            update->Enable(true);
            m_stopAvailable = true;
        } else {
            update->Enable(false);
            m_stopAvailable = false;
        }
        break;
    case 6004:
        update->Enable(!running && m_reportAllowed && m_pane != 1 && m_testState == 2);
        break;
    default:
        break;
    }
}

void CQwGaugepane::OnTestStateChanged(int state)
{
    m_testState = state;
    if (m_settings.Get().method == 2)
        ControlIntegration(m_family, Target(), true);
}

bool CQwGaugepane::BeginTest()
{
    m_began = true;
    if (!m_panel)
        return false;
    if (m_pane == 2)
        m_panel->LoadConfiguration();
    m_panel->ResetTest();
    if (m_panel->StartMeasureMethod() != 1)
        return false;
    m_powerSkip = 0;
    m_stabilitySkip = 0;
    m_testState = 1;
    m_run.SetRunning();
    return true;
}

void CQwGaugepane::OnRunState(testkit::TestState state)
{
    // The rate is set once the capture takes the updates: the first one left out is then the one that
    // may still be of the old rate.
    if (state == testkit::TestState::running)
        SetTestRate(m_family, Target(), m_savedRate);
    else if (state == testkit::TestState::failed && !m_test.FailureText().empty())
        wm::MessageBox(nullptr, m_test.FailureText(), L"异常提示", wm::MB_ICONWARNING);
}

void CQwGaugepane::StopTest(const std::wstring* failure)
{
    if (m_panel) {
        if (m_testState == 1)
            m_panel->StopStabilityTest();
        else if (m_testState == 2 && m_panel->FinishPowerTest() != 1)
            return;
    }
    m_run.EndRun();
    m_powerSkip = 0;
    m_stabilitySkip = 0;
    // The instrument is given back what the test changed before the run's end stops the device's view,
    // which may close the link.
    if (m_device && m_device->IsConnected()) {
        if (m_config && m_settings.Get().method == 2 && m_testState == 2)
            ControlIntegration(m_family, Target(), false);
        if (m_config)
            RestoreRate(m_family, Target(), m_savedRate);
    }
    if (failure)
        m_test.Fail(*failure);
    else
        m_test.Stop();
}

void CQwGaugepane::OnTestFinished()
{
    m_reportAllowed = true;
    StopTest();
}

void CQwGaugepane::OnTestError(int item, int kind)
{
    std::wstring text;
    if (m_device)
        text = m_device->GetName() + L": ";
    text += L"[" + TestName(m_mode) + L"]";
    if (item != 0 || kind != 0)
        text += std::wstring(L" 终端设备测量数据“") + kDataItemNames[item] +
                L"”异常;\n测试已停止,请先确认已正确接入被测设备且网络正常!";
    else
        text += L" 终端设备测量数据异常;\n测试已停止,请确认网络是否正常!";
    StopTest(&text);
}

void CQwGaugepane::OnFrameReady()
{
    if (m_testState == 1)
        m_panel->OnStabilityData();
    else if (m_testState == 2)
        m_panel->OnPowerData();
}

int CanCloseAsk(const std::wstring& text)
{
    return wm::MessageBox(nullptr, text, L"提示", wm::MB_OKCANCEL | wm::MB_ICONQUESTION);
}

int CQwGaugepane::CanClose(int force, int)
{
    if (force)
        return 0;
    if (Running() && m_stopAvailable) {
        std::wstring text = m_device ? m_device->GetName() + L": " : std::wstring();
        text += L"[" + TestName(m_mode) + L"] 正在测试;\n关闭窗口将停止测试,是否继续关闭当前视图窗口?";
        if (CanCloseAsk(text) != wm::IDOK)
            return 2;
        m_reportAllowed = true;
        StopTest();
    }
    m_test.Cancel();
    if (m_device)
        m_run.StopMeasure();
    return 0;
}

void CQwGaugepane::Hide()
{
    if (Running())
        ResetIntegrationOnHide(m_family, Target());
    m_run.EndRun();
    m_test.Cancel();
    m_testState = 0;
    StopFollowing();
}

// The data path: the device's updates on the acquisition thread into the capture, their reading on the
// window's thread.

bool CQwGaugepane::SkipSettlingFrame(int state)
{
    // The first frames after a start are left out: three of a power test (none when the instrument
    // integrates), one of the stability test.
    if (state == 2 && m_settings.Get().method != 2 && m_powerSkip < 3) {
        ++m_powerSkip;
        return true;
    }
    if (state == 1 && m_stabilitySkip == 0) {
        ++m_stabilitySkip;
        return true;
    }
    return false;
}

void CQwGaugepane::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    m_run.Handle([&] { m_test.capture().OnFrame(frame); });
}

void CQwGaugepane::OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data)
{
    m_run.Handle([&] { m_test.capture().OnMeasureData(data); });
}

template <class List, class Read> void CQwGaugepane::TakeFirst(const List& updates, Read&& read)
{
    for (const auto& update : updates) {
        const int state = m_testState;
        if (state != 1 && state != 2)
            return;
        if (SkipSettlingFrame(state))
            continue;
        switch (read(*update)) {
        case Taken::dropped:
            continue;
        case Taken::read:
            OnFrameReady();
            return;
        case Taken::failed:
            return;
        }
    }
}

void CQwGaugepane::OnFramesArrived()
{
    // Taken over whatever happens to them, so that a test of hours keeps nothing it has read.
    testkit::Capture& capture = m_test.capture();
    const testkit::FrameList frames = capture.Take();
    const testkit::ReadingList readings = capture.TakeReadings();
    if (!m_panel || !m_run.IsRunning())
        return;
    TakeFirst(frames, [this](const QwLiveFrame& frame) { return TakeAnalyserValues(frame); });
    TakeFirst(readings, [this](const qw40::MeasureData& data) { return TakePMValues(data); });
}

CQwGaugepane::Taken CQwGaugepane::TakeAnalyserValues(const QwLiveFrame& frame)
{
    // A frame without the device information cannot be read: it is dropped, so that the next frame is
    // taken.
    if (!m_info)
        return Taken::dropped;
    const QW_DATA_HDR* header = &frame.Header();
    const QW_DATA* samples = &frame.Samples();
    const QW_DATA_EX* extended = &frame.Extended();
    UpdateElementGroup(*m_info, m_groups, m_info->channel());
    FuncItem::UpdateUIRangeUnder(header, extended, m_info, &m_groups);
    m_item.SetElementLayout(static_cast<int>(m_info->channel()), static_cast<int>(m_groups.groups.size()));
    const int element = m_settings.Get().element;
    m_item.SetElement(element);
    const bool energy = m_settings.Get().method == 2;
    int failed = -1; // the item whose check failed
    auto take = [&](int function, int item, bool validated, double& field) {
        if (failed >= 0)
            return;
        if (validated) {
            std::wstring name, text, unit, elementText, prefix, orderText;
            if (m_item.GetItemContents(header, samples, extended, m_info, &m_groups, function, element, -1,
                                       name, text, unit, elementText, prefix, orderText) != 0) {
                failed = item;
                return;
            }
        }
        double value = 0;
        if (function == kTime) // the instrument's integration time, whole seconds
            value = static_cast<double>(extended->get(qwdataex::integ_time) & 0xffffffffu);
        else
            m_item.GetValue(header, samples, extended, m_info, &m_groups, function, element, -1, value);
        field = std::fabs(value);
    };
    MeasureLogic& logic = m_panel->Logic();
    if (m_testState == 1) {
        StabilityRecord& s = logic.stability;
        take(kUrms, 0, true, s.voltage);
        take(kFreqU, 1, true, s.frequency);
        take(kCfU, 2, true, s.crestFactor);
        take(kUthd, 3, true, s.thd);
    } else {
        PowerRecord& p = logic.power;
        double time = 0;
        take(kP, 4, true, p.power);
        take(kCfU, 2, true, p.crestFactor);
        take(kLambda, 5, true, p.powerFactor);
        take(kWP, 6, energy, p.energy);
        take(kTime, 7, energy, time);
        p.integrationTime = static_cast<int>(time);
        take(kUrms, 0, true, p.voltage);
        take(kIrms, 8, true, p.current);
        take(kFreqU, 1, true, p.frequency);
        take(kS, 9, true, p.apparentPower);
    }
    if (failed < 0)
        return Taken::read;
    OnTestError(failed, 1);
    return Taken::failed;
}

CQwGaugepane::Taken CQwGaugepane::TakePMValues(const qw40::MeasureData& data)
{
    const int element = m_settings.Get().element;
    // A record without the element's readings, harmonics or integration values is dropped (a missing
    // record never reaches here).
    if (element < 0 || static_cast<std::size_t>(element) >= data.normal.size() ||
        static_cast<std::size_t>(element) >= data.harmonics.size() ||
        static_cast<std::size_t>(element) >= data.integ.size())
        return Taken::dropped;
    const auto& normal = data.normal[static_cast<std::size_t>(element)];
    const auto& integ = data.integ[static_cast<std::size_t>(element)];
    const auto& harmonic = data.harmonics[static_cast<std::size_t>(element)];
    const bool energy = m_settings.Get().method == 2;
    int failed = -1; // the item whose check failed
    auto check = [&failed](double value, int item) {
        if (!IsInvalidMeasuredValue(value))
            return true;
        failed = item;
        return false;
    };
    const auto stopped = [&] {
        OnTestError(failed, 1);
        return Taken::failed;
    };
    const double u = normal[qw40::kU];
    MeasureLogic& logic = m_panel->Logic();
    if (m_testState == 1) {
        StabilityRecord& s = logic.stability;
        if (!check(u, 0) || !check(normal[qw40::kFu], 1) || !check(normal[qw40::kUPPeak], 2) ||
            !check(harmonic.thdU, 3))
            return stopped();
        s.voltage = std::fabs(u);
        s.frequency = std::fabs(normal[qw40::kFu]);
        s.crestFactor = std::fabs(u) < 1e-12 ? 0.0 : std::fabs(normal[qw40::kUPPeak] / u);
        s.thd = std::fabs(harmonic.thdU);
        return Taken::read;
    }
    PowerRecord& p = logic.power;
    if (!check(normal[qw40::kP], 4) || !check(normal[qw40::kUPPeak], 2) || !check(normal[qw40::kLambda], 5) ||
        (energy && (!check(integ[qw40::kWh], 6) || !check(integ[qw40::kTime], 7))) ||
        !check(normal[qw40::kI], 8) || !check(normal[qw40::kS], 9))
        return stopped();
    p.power = std::fabs(normal[qw40::kP]);
    p.crestFactor = std::fabs(u) < 1e-12 ? 0.0 : std::fabs(normal[qw40::kUPPeak] / u);
    p.powerFactor = std::fabs(normal[qw40::kLambda]);
    p.energy = std::fabs(integ[qw40::kWh]);
    p.integrationTime = static_cast<int>(std::fabs(integ[qw40::kTime]));
    p.voltage = std::fabs(u);
    p.current = std::fabs(normal[qw40::kI]);
    p.frequency = std::fabs(normal[qw40::kFu]);
    p.apparentPower = std::fabs(normal[qw40::kS]);
    return Taken::read;
}

} // namespace gaugepane
