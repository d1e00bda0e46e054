/*
 * Sets up the analyser for a flicker test, starts it, and shows a modal dialog until it is ready.
 * QueryUnits comes first, as it stores the device and the unit count that ApplySettings loops
 * over; exec then waits while the view feeds each update to OnInitUpdate. The wait ends by
 * acceptance, by cancelling or by the timer, and StopFlickerTest releases the device. The methods
 * share m_device, reached through Controller(), and m_initDone, which is set here but must be
 * cleared by the caller before a new wait.
 */
#include "views/iec61000_3_3/FlickerTest.h"

#include "app/device/IDevController.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/Logging.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>

#include <log4cplus/loggingmacros.h>

namespace glimmer33 {
namespace {

namespace wm = compat::winmsg;

// Real time, whereas the 60 steps below count updates. The timer therefore ends the wait even when
// updates stop arriving and nothing else would close the dialog.
constexpr int kInitTimeoutMs = 90000;
constexpr int kInitSteps = 60;

log4cplus::Logger& Trace()
{
    static log4cplus::Logger logger = Utility::CreateTempLogger("Glimmerpane3_3.log");
    return logger;
}

void DebugTrace(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    LOG4CPLUS_DEBUG(Trace(), text);
}

void Tell(QWidget* owner, const std::wstring& text, const std::wstring& caption, wm::UINT type = wm::MB_OK)
{
    (void)owner;
    wm::MessageBox(nullptr, text, caption, type);
}

// A controller operation that the analyser must take: 0 done, 15 a setting the model lacks (nothing sent,
// no refusal). Anything else leaves the analyser set up otherwise than the test is judged against.
bool Took(int result)
{
    return result == 0 || result == 15;
}

} // namespace

COrvixFlickerTest::COrvixFlickerTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("9010"));
    setWindowTitle(QStringLiteral("初始化测试"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("正在准备IEC61000-3-3测试"), this));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("9560"));
    m_progress->setRange(0, kInitSteps);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(cancel, &QPushButton::clicked, this, &COrvixFlickerTest::reject);
    layout->addWidget(cancel);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &COrvixFlickerTest::TimedOut);
}

device::IDevController* COrvixFlickerTest::Controller()
{
    // Asked for each time, never kept: the device may go between two calls.
    void* controller = nullptr;
    // The atomic is read once, so the null test and the call use the same pointer. The void
    // pointer is first cast back to the global interface type and only then down to the device's
    // own class.
    IDevice* device = m_device;
    if (device && device->QueryInterface(IID_DEV_CONTROLLER, &controller) && controller)
        return static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
    return nullptr;
}

bool COrvixFlickerTest::ApplySettings(IDevice& device, const FlickerSettings& s, std::wstring& error)
{
    m_device = &device;
    device::IDevController* c = Controller();
    if (!c)
        return false;
    // The analyser needs a moment in its flicker mode before it takes the settings. The wait blocks: an
    // event loop here would run whatever the window thread has queued (a second start among it) inside
    // the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Each setting must be taken: a test on limits, periods or units the analyser did not take would be
    // judged against other settings than it measured with.
    const char* refused = nullptr;
    // The controller call is an argument, so it runs before this check: after a refusal the
    // remaining settings are still sent, and only the first refused name is kept for the message.
    auto step = [&refused](const char* name, int result) {
        if (!refused && !Took(result))
            refused = name;
    };
    step("FlickerReset", c->FlickerReset());
    if (s.testMode == TEST_MODE_FLICKER) {
        step("SetFlickerMeasurement", c->SetFlickerMeasurement(0));
        step("SetFlickerDmaxLimit", c->SetFlickerDmaxLimit(s.dmaxLimit));
        step("SetFlickerDtLimit", c->SetFlickerDtLimit(s.dtTime, s.dtLimit));
        step("SetFlickerDcLimit", c->SetFlickerDcLimit(s.dcLimit));
        step("SetFlickerPstLimit", c->SetFlickerPstLimit(s.pstLimit));
        step("SetFlickerPltLimit", c->SetFlickerPltLimit(s.pltLimit));
        step("SetFlickerPltNValue", c->SetFlickerPltNValue(s.pltN));
    } else if (s.testMode == TEST_MODE_DMAX) {
        step("SetFlickerMeasurement", c->SetFlickerMeasurement(1));
        step("SetFlickerDmaxLimit", c->SetFlickerDmaxLimit(s.manualDmaxLimit));
    }
    if (s.unMode == UN_MODE_AUTO) {
        step("SetFlickerUnMode", c->SetFlickerUnMode(0));
    } else {
        step("SetFlickerUnMode", c->SetFlickerUnMode(1));
        step("SetFlickerUnValue", c->SetFlickerUnValue(s.unValue));
    }
    std::uint8_t installed[kMaxUnits] = {};
    c->GetElementInstalledList(installed, kMaxUnits);
    for (int i = 0; i < m_unitCount && i < kMaxUnits; ++i) {
        if (s.units[i] != 1)
            continue;
        // A missing card is no refusal: the user is told and the setup goes on without that unit.
        // Index 2 is shown as unit 3.
        if (installed[i]) {
            step("SetFlickerElement", c->SetFlickerElement(i, 1));
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "%d单元没有板卡", i + 1);
            Tell(this, QString::fromUtf8(text).toStdWString(), L"");
        }
    }
    step("SetRate", c->SetRate(1000));
    step("SetFlickerFrequency", c->SetFlickerFrequency(s.frequency));
    step("SetFlickerInterval", c->SetFlickerInterval(s.periodMinutes, s.periodSeconds));
    step("SetFlickerCount", c->SetFlickerCount(s.periodCount));
    step("SetFlickerDminLimit", c->SetFlickerDminLimit(s.dminLimit));
    if (refused) {
        const std::wstring text =
            L"分析仪未接受闪变测试设置:" + QString::fromUtf8(refused).toStdWString() + L"，测试未开始！";
        Tell(this, text, L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        error = text;
        return false;
    }
    // Read back because Took also accepts 15, which would let an unchanged rate through. The view
    // counts every update as 1000 ms, so at another rate its elapsed time would be wrong. Starting
    // from 0 makes a read that writes nothing fail too.
    std::uint32_t rate = 0;
    c->GetRate(rate);
    DebugTrace("更新率：%d", static_cast<int>(rate));
    if (rate != 1000) {
        error = L"设置更新率失败";
        Tell(this, error, L"错误");
        return false;
    }
    // A dmax test is only initialised here; the view calls FlickerStart itself for each further
    // switching. A flicker test starts measuring at once.
    const int result = s.testMode == TEST_MODE_DMAX ? c->FlickerInitialize() : c->FlickerStart();
    DebugTrace("ret_state:%d", result);
    if (result != 0) {
        error = L"启动闪变测试失败！";
        Tell(this, error, L"错误");
        return false;
    }
    return true;
}

int COrvixFlickerTest::QueryUnits(IDevice* device, std::array<uint8_t, kMaxUnits>& units, int& unitCount)
{
    if (!device)
        return 0;
    m_device = device;
    // The second IsConnected accepts a device that is connected although this Connect call
    // reported failure.
    if (!device->IsConnected() && !device->Connect(kRequester) && !device->IsConnected())
        return 2;
    device::IDevController* c = Controller();
    if (!c)
        return 0;
    int mode = 0;
    if (c->GetDisplayMode(mode) == 0 && mode == FLICKER_VIEW_MODE)
        c->FlickerReset(); // a measurement an earlier test left running
    Utility::SmartPtr<Utility::MemBuffer> info(new Utility::MemBuffer);
    Utility::MemBuffer* buffer = info.get();
    // The count is the first four bytes of the info block. If the block cannot be read or is
    // shorter, the previous count stays, which is 6 at first.
    if (device->GetInfoData(0, &buffer, 0) == 0 && buffer && buffer->GetSize() >= 4) {
        std::int32_t count = 0;
        std::memcpy(&count, buffer->GetBuffer(), 4);
        m_unitCount = count;
    }
    std::uint8_t installed[kMaxUnits] = {};
    c->GetElementInstalledList(installed, kMaxUnits);
    units.fill(0);
    for (int i = 0; i < m_unitCount && i < kMaxUnits; ++i)
        units[i] = installed[i] ? 1 : 0;
    // Unlike the reset above, this one does not depend on the mode, so the method must not be
    // called while a measurement should go on.
    c->FlickerReset();
    unitCount = m_unitCount;
    return 1;
}

void COrvixFlickerTest::ResetIfRunning()
{
    device::IDevController* c = Controller();
    if (!c)
        return;
    int state = 0;
    c->GetFlickerState(state);
    // A dmax test waiting between two switchings (state 2) is not reset.
    if (state == kStateInitialising || state == kStateRunning)
        c->FlickerReset();
}

void COrvixFlickerTest::StopFlickerTest()
{
    if (!m_device || !Controller())
        return;
    ResetIfRunning();
    // Copied before the callback runs view code, so that the release goes to the same device the
    // reset went to.
    IDevice* device = m_device;
    if (m_stopped)
        m_stopped();
    device->Disconnect(kRequester);
}

int COrvixFlickerTest::exec()
{
    m_progress->setValue(0);
    // The dialog's own event loop delivers both the updates and the timeout; stopping the timer
    // after it keeps a late timeout from hitting a closed dialog.
    m_timer->start(kInitTimeoutMs);
    const int result = QDialog::exec();
    m_timer->stop();
    return result;
}

bool COrvixFlickerTest::OnInitUpdate(unsigned seconds)
{
    LOG4CPLUS_DEBUG(Trace(), "OnInitUpdate");
    device::IDevController* c = Controller();
    if (!c)
        return false;
    DebugTrace("seconds:%d", static_cast<int>(seconds));
    int state = 0;
    if (c->GetFlickerState(state) != 0)
        state = 0;
    if (state == kStateRunning)
        seconds = 61;
    char text[96];
    std::snprintf(text, sizeof text, "FlickerState:%d,seconds:%u", state, seconds);
    LOG4CPLUS_DEBUG(Trace(), text);
    // 60 counted seconds still wait and 61 end it, whatever the state is by then. The done flag is
    // set even when the dialog is not visible, because the view reads it to tell the test's
    // updates from the earlier ones.
    if (seconds > 60 || state == kStateRunning) {
        m_initDone = true;
        if (isVisible())
            accept();
        return false;
    }
    if (isVisible())
        m_progress->setValue(std::min(m_progress->value() + 1, kInitSteps));
    return true;
}

int COrvixFlickerTest::Progress() const
{
    return m_progress->value();
}

void COrvixFlickerTest::TimedOut()
{
    if (m_initDone)
        return;
    Tell(this, L"初始化超时，请检查终端设备！\r\n\r\n确保终端设备正常运行！", L"错误");
    reject();
}

void COrvixFlickerTest::reject()
{
    // Escape, closing the window and the timeout come through here as well as the button. The
    // device stays connected; the view releases it once exec returns without acceptance.
    ResetIfRunning();
    QDialog::reject();
}

int COrvixFlickerTest::GetTestState()
{
    device::IDevController* c = Controller();
    int v = 0;
    // A failed read and a missing controller both give 0, so callers cannot tell them from a real
    // state 0. The two getters below follow the same rule.
    if (c && c->GetFlickerState(v) != 0)
        v = 0;
    return v;
}

int COrvixFlickerTest::GetMeasuredCount()
{
    device::IDevController* c = Controller();
    std::uint32_t v = 0;
    if (c && c->GetNumericFlickerCount(v) != 0)
        v = 0;
    return static_cast<int>(v);
}

int COrvixFlickerTest::GetPeriodTime()
{
    device::IDevController* c = Controller();
    std::uint32_t v = 0;
    if (c && c->GetFlickerCurrentPeriod(v) != 0)
        v = 0;
    // The view multiplies this by 1000 before handing it to the result views.
    return static_cast<int>(v);
}

} // namespace glimmer33
