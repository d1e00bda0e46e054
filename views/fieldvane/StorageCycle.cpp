#include "views/fieldvane/StorageCycle.h"

#include "app/device/IDevController.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/Logging.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"

#include <log4cplus/loggingmacros.h>

namespace fieldvane {

namespace {

namespace winmsg = compat::winmsg;

const wchar_t kRequester[] = L"Fieldvane";
constexpr int kStoreStart = 0, kStoreStop = 1, kStoreReset = 2;
constexpr int kManual = 0, kOff = 0, kOn = 1;
constexpr int kRateMs = 500;
constexpr int kWaveEndMs = 500;

// The view's own log in the log folder (silent unless the diagnostic setting lowers the threshold).
log4cplus::Logger& Log()
{
    static log4cplus::Logger logger = Utility::CreateTempLogger("Fieldvane.log");
    return logger;
}

// The manual start mode, confirmed. A setting gets no reply, so an instrument that refuses it shows that
// only by dropping the link, and the exchange that meets the drop would be a later step's (or none: the
// settings sent behind the refused one are lost with the link and report success). Reading the mode back
// at once makes the drop this step's failure. A model without the query keeps the setting as sent.
int SetManualStartMode(device::IDevController& c)
{
    int code = c.SetStoreSMode(kManual);
    if (code != 0)
        return code;
    int mode = -1;
    code = c.GetStoreSMode(mode);
    if (code == 15)
        return 0;
    if (code != 0)
        return code;
    return mode == kManual ? 0 : 1;
}

} // namespace

void StorageCycle::Run(IDevice* device, std::function<void()> finished)
{
    if (m_running)
        return;
    m_failures.clear();
    m_storedMs = -1;
    m_finished = std::move(finished);
    m_device = device;
    m_controller = nullptr;
    if (!m_device || !m_device->Connect(kRequester)) {
        End();
        return;
    }
    m_running = true;
    // A view that the device's other views refuse must not reconfigure the instrument under them.
    if (!m_device->StartView(kRequester, 0, false)) {
        LOG4CPLUS_WARN(Log(), "the device refused the view; the storage cycle sent nothing");
        m_device->Disconnect(kRequester);
        End();
        return;
    }
    void* part = nullptr;
    if (!m_device->QueryInterface(IID_DEV_CONTROLLER, &part) || !part) {
        m_failures.push_back(L"获取控制器失败");
        End();
        return;
    }
    auto* c = m_controller = static_cast<device::IDevController*>(static_cast<::IDevController*>(part));
    Step(c->StoreCommand(kStoreStop), L"发送停止储存命令失败", false);
    Step(c->StoreCommand(kStoreReset), L"发送重置储存命令失败", false);
    if (!Step(SetManualStartMode(*c), L"设置存储模式失败", true) ||
        !Step(c->SetStoreNumericMotorAll(kOff), L"设置存储项失败，点击数据", true))
        return;
    c->SetStoreNumericUserAll(kOn);
    c->SetStoreNumericHarmonicAll(kOn);
    c->SetStoreWaveAll(kOn);
    if (!Step(c->SetRate(kRateMs), L"设置更新率失败", true))
        return;
    c->SetDisplayWaveTimeStart(0);
    c->SetDisplayWaveTimeEnd(kWaveEndMs);
    for (int element = 1; element <= 4; ++element)
        c->SetStoreWaveU(element, kOn);
    if (!Step(c->StoreCommand(kStoreStart), L"开始储存失败", true))
        return;
    m_storing.start();
    LOG4CPLUS_INFO(Log(), "storage started");
    m_wait.setSingleShot(true);
    // A timer of the default kind may end up to 5 % early; the storage must last its whole time.
    m_wait.setTimerType(Qt::PreciseTimer);
    m_wait.disconnect(this);
    connect(&m_wait, &QTimer::timeout, this, [this]() { Stop(); });
    m_wait.start(kStorageMs);
}

void StorageCycle::Stop()
{
    const qint64 stored = m_storing.elapsed();
    const bool stopped = Step(m_controller->StoreCommand(kStoreStop), L"停止储存失败", true);
    LOG4CPLUS_INFO(Log(),
                   "storage " << (stopped ? "stopped" : "not stopped") << " after " << stored << " ms");
    if (!stopped)
        return;
    m_storedMs = stored;
    m_device->Disconnect(kRequester);
    End();
}

bool StorageCycle::Step(int result, const wchar_t* text, bool ends)
{
    if (result == 0)
        return true;
    m_failures.push_back(text);
    if (!ends)
        return true;
    m_device->SetState(0);
    End();
    return false;
}

void StorageCycle::End()
{
    m_running = false;
    m_controller = nullptr;
    std::function<void()> finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished)
        finished();
    if (m_failures.empty())
        return;
    std::wstring text;
    for (const std::wstring& failure : m_failures) {
        LOG4CPLUS_WARN(Log(),
                       "storage cycle: " << Utility::wstringToString(failure, Utility::lenientConversion));
        text += (text.empty() ? L"" : L"\n") + failure;
    }
    winmsg::MessageBox(nullptr, text, L"提示", winmsg::MB_OK | winmsg::MB_ICONWARNING);
}

} // namespace fieldvane
