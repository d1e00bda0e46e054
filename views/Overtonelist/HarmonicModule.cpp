#include "views/Overtonelist/HarmonicModule.h"

#include "app/device/IDevController.h"
#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "app/sdk/IDevice.h"
#include "compat/ui/Ribbon.h"
#include "views/Overtonelist/GraphMgr.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/Worker.h"
#include "views/host/PluginApp.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <chrono>

namespace overtonelist {

namespace {

// The ribbon controls of the module's own.
enum : int {
    kStandardCombo = 100,
    kViewCombo = 101,
    kFrequencyCombo = 102,
    kStartButton = 7001,
    kStopButton = 7002,
};

// The ribbon group each view mode shows (-1 none): first and last order in mode 0, the device class in
// mode 2, the spectrum display in mode 4.
constexpr std::array<int, 7> kModeGroups = {10085, -1, 10086, -1, 10087, -1, -1};

// The view modes of the view combo's entries under each standard.
constexpr std::array<int, 3> kModesOfStandard[2] = {{0, 5, 4}, {2, 5, 6}};

} // namespace

// A combo box whose list is open is still being chosen from: the module neither overrides it nor acts on
// it then.
bool IsChoosing(const QComboBox* combo)
{
    return combo && combo->view() && combo->view()->isVisible();
}

std::uint64_t GetTickMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

CHarmonicModlue::CHarmonicModlue(CHarmContainerView& view) : m_view(view)
{
    m_worker = new Worker;
    m_worker->AddRef();
    m_workerControl = m_worker->start(0);
}

CHarmonicModlue::~CHarmonicModlue()
{
    // The listeners capture this module: Leave returns once no call of them runs.
    m_run.Leave(nullptr);
    m_worker->Post(m_worker->Stop());
    m_workerControl.join();
    m_worker->Release();
}

bool CHarmonicModlue::QueryInterface(int id, void** out)
{
    if (!out)
        return false;
    switch (id) {
    case IID_DISPLAY:
        *out = static_cast<IQw750Display*>(&m_display);
        return true;
    case IID_TOOLBAR:
        *out = static_cast<IToolbar*>(&m_toolbar);
        return true;
    case IID_ANALYSIS:
        *out = static_cast<IAnalysis*>(&m_analysis);
        return true;
    default:
        return false;
    }
}

void CHarmonicModlue::SetSource(IDevice* device)
{
    if (!device || m_run.Device())
        return;
    m_controller = views::AnalyserControllerOf(device);
    // A link that ends while running stops the view (the ribbon's start and stop follow); one that ends
    // while stopped tells the device nothing.
    m_run.SetStopViewOnEnd(false);
    m_run.Attach(device, {[this] { OnConnected(); },
                          [this](bool wasRunning) {
                              if (wasRunning)
                                  Stop();
                          }});
    // An open connection is taken as a fresh one.
    m_run.PostConnectedIfConnected();
}

void CHarmonicModlue::OnConnected()
{
    // The layout and the strategies belong to the user-interface thread; the frequency job is the worker's,
    // with the frequency the view holds when the connect is handled.
    m_installedFilled = false;
    RebuildLayout();
    m_view.Graphs()->NotifyConnected(true);
    const int freq = m_view.Settings().iecFrequency;
    m_worker->Post([this, freq] { ApplyIecFrequency(freq); });
}

int CHarmonicModlue::GetElementCount() const
{
    if (Device() && Device()->IsConnected() && m_info)
        return static_cast<int>(records::get(m_info->GetGeneralInfo(), device::layout::general::kChannel));
    return 7;
}

bool CHarmonicModlue::IsElementAvailable(int element)
{
    const int n = GetElementCount();
    if (element < 0 || element >= n || element >= 7)
        return false;
    const auto e = static_cast<std::size_t>(element);
    if (!Device() || !Device()->IsConnected())
        return m_installedFilled ? m_installed[e] != 0 : true;
    if (!m_controller)
        return false;
    m_installedFilled = true;
    std::array<std::uint8_t, 7> flags{};
    if (m_controller->GetElementInstalledList(flags.data(), std::min(n, 7)) == 0) {
        m_installed = flags;
        return m_installed[e] != 0;
    }
    m_installed[e] = 0;
    return false;
}

void CHarmonicModlue::Start()
{
    // A refused connect or start leaves the view stopped; the device reports its own errors.
    m_run.Start();
}

void CHarmonicModlue::Stop()
{
    // The connection stays.
    m_run.StopView();
}

void CHarmonicModlue::Close()
{
    m_run.StopMeasure();
}

void CHarmonicModlue::RebuildLayout()
{
    if (!m_info)
        return;
    const int n = GetElementCount();
    data::CreateLowSignalTables(m_layout, static_cast<std::uint32_t>(n));
    data::BuildSigmaGroups(*m_info, m_layout, static_cast<std::uint32_t>(n));
}

void CHarmonicModlue::CQwDisplay::Show(IQwInfo* cache)
{
    m_module.m_info = cache;
    m_module.RebuildLayout();
}

void CHarmonicModlue::CQwDisplay::OnData(const void* bytes, int length)
{
    // A frame while stopped is dropped before it moves the last-accepted time.
    m_module.m_run.Handle([&] { m_module.AcceptFrame(bytes, length); });
}

void CHarmonicModlue::AcceptFrame(const void* bytes, int length)
{
    // Acquisition thread: never wait here, every display of the device waits with it.
    if (!bytes || length <= 0)
        return;
    const std::uint64_t now = GetTickMs();
    const std::uint64_t last = m_lastAccepted.load();
    if (last != 0 && (now < last || now - last < kFrameSpacingMs))
        return;
    bool idle = false;
    if (!m_inFlight.compare_exchange_strong(idle, true))
        return; // the previous frame is still on its way: this one is dropped, the time stays
    m_lastAccepted = now;
    {
        std::scoped_lock lock(m_incomingLock);
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        m_incoming.assign(begin, begin + length);
    }
    m_view.Tasks().Post([this] { OnFrame(); });
}

void CHarmonicModlue::OnFrame()
{
    std::vector<std::uint8_t> frame;
    {
        std::scoped_lock lock(m_incomingLock);
        frame.swap(m_incoming);
    }
    TakeFrame(std::move(frame));
    // The next frame may come in now; the acquisition thread never writes the frame being shown.
    m_inFlight = false;
}

void CHarmonicModlue::TakeFrame(std::vector<std::uint8_t> frame)
{
    ++m_framesTaken;
    m_frame = std::move(frame);
    if (!ParseFrame())
        return;
    m_view.Tasks().PostRefreshAll();
    Refresh(false, false);
}

bool CHarmonicModlue::ParseFrame()
{
    if (m_frame.empty())
        return false;
    m_container.Reset();
    if (!m_container.Parse(bytes::Bytes(m_frame.data(), m_frame.size())))
        return false;
    m_layout.dataValid = 1;
    data::UpdateLowSignalMasks(m_container, m_indexMap, m_info, &m_layout);
    m_iecData = m_container.GetData<data::CQwIECHarmonicData>();
    return m_iecData != nullptr;
}

void CHarmonicModlue::Refresh(bool relayout, bool repopulate)
{
    m_view.Graphs()->Update(m_view.Settings().mode, repopulate);
    if (relayout && m_view.Window())
        m_view.Graphs()->OnSize(m_view.Window()->rect());
}

bool CHarmonicModlue::SetIecFrequency(int freq, std::wstring& error)
{
    const int value = freq == IEC_FREQ_60HZ ? 1 : 0;
    // A failed set or a failed read-back is a failed change: the read-back starts at no frequency at all.
    int readBack = -1;
    const bool sent = m_controller && m_controller->SetHarmonicsIecFormFrequency(value) == 0;
    const bool read = sent && m_controller->GetHarmonicsIecFormFrequency(readBack) == 0;
    if (!read || readBack != value) {
        error = L"设置频率失败!";
        return false;
    }
    return true;
}

bool CHarmonicModlue::CallIfConnected(const std::function<bool(std::wstring&)>& job)
{
    if (Device() && Device()->IsConnected()) {
        std::wstring error;
        if (!job(error)) {
            m_view.Tasks().PostMessageBox(error);
            return false;
        }
        return true;
    }
    m_view.Tasks().PostMessageBox(L"设备未连接!");
    return false;
}

bool CHarmonicModlue::ChangeIecFrequency(int freq)
{
    return CallIfConnected([this, freq](std::wstring& error) { return SetIecFrequency(freq, error); });
}

bool CHarmonicModlue::ApplyIecFrequency(int freq)
{
    if (!Device() || !Device()->IsConnected())
        return false;
    const bool changed = ChangeIecFrequency(freq);
    m_view.Tasks().PostRefresh(false, false);
    return changed;
}

void CHarmonicModlue::FillViewCombo(int standard, QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    if (standard == 1)
        combo->addItems({QStringLiteral("列表"), QStringLiteral("谐波指标视图"), QStringLiteral("图形视图")});
    else
        combo->addItems(
            {QStringLiteral("谐波/间谐波子组"), QStringLiteral("谐波/间谐波指标"), QStringLiteral("功率谱")});
}

void CHarmonicModlue::OnToolbarUpdate(shell::CommandUpdate* cmd, IToolbarCallback* callbacks)
{
    if (!cmd || !callbacks)
        return;
    HarmViewSettings& settings = m_view.Settings();
    QAction* control = callbacks->FindControl(cmd->id);
    for (int mode = 0; mode < static_cast<int>(kModeGroups.size()); ++mode)
        if (kModeGroups[static_cast<std::size_t>(mode)] != -1)
            callbacks->ShowGroup(kModeGroups[static_cast<std::size_t>(mode)], mode == settings.mode);
    QComboBox* combo = views::RibbonComboBox(control);
    const int standard = settings.standard == 1 ? 1 : 0;
    if (views::UpdateStartStop(*cmd, IsRunning()))
        return;
    switch (cmd->id) {
    case kStandardCombo:
        if (!combo || IsChoosing(combo))
            return;
        if (combo->currentIndex() != settings.standard)
            combo->setCurrentIndex(settings.standard);
        if (QComboBox* viewList = views::RibbonComboBox(callbacks->FindControl(kViewCombo));
            viewList && viewList->count() == 0) {
            FillViewCombo(standard, viewList);
            settings.mode = standard == 1 ? 2 : 0;
            m_view.Tasks().PostRefresh(true, false);
        }
        return;
    case kViewCombo: {
        if (!combo || IsChoosing(combo))
            return;
        const auto& modes = kModesOfStandard[standard];
        const auto at = std::find(modes.begin(), modes.end(), settings.mode);
        const int position = at == modes.end() ? 0 : static_cast<int>(at - modes.begin());
        if (combo->currentIndex() != position)
            combo->setCurrentIndex(position);
        return;
    }
    case kFrequencyCombo:
        if (combo && !IsChoosing(combo) && combo->currentIndex() != settings.iecFrequency)
            combo->setCurrentIndex(settings.iecFrequency);
        return;
    default:
        m_view.Graphs()->OnToolbarUpdate(cmd->id, control, callbacks);
        // The ribbon applies the update's check state after the pass: a check box keeps what the
        // strategy set.
        if (compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control))
            if (const QCheckBox* check = ribbon->CheckBox())
                cmd->SetCheck(check->isChecked() ? 1 : 0);
        return;
    }
}

void CHarmonicModlue::OnToolbarCommand(int id, IToolbarCallback* callbacks)
{
    HarmViewSettings& settings = m_view.Settings();
    QAction* control = callbacks ? callbacks->FindControl(id) : nullptr;
    QComboBox* combo = views::RibbonComboBox(control);
    switch (id) {
    case kStandardCombo: {
        if (!combo)
            return;
        const int a = combo->currentIndex();
        if (a < 0 || a == settings.standard)
            return;
        FillViewCombo(a, views::RibbonComboBox(callbacks->FindControl(kViewCombo)));
        settings.standard = a;
        // Until a view is chosen the three-pane frame shows, with no strategy.
        settings.mode = a != 0 ? 3 : 1;
        m_view.Tasks().PostRefresh(true, false);
        return;
    }
    case kViewCombo: {
        if (!combo || IsChoosing(combo))
            return;
        const int s = combo->currentIndex();
        if (s < 0 || s > 2)
            return;
        settings.mode = kModesOfStandard[settings.standard == 1 ? 1 : 0][static_cast<std::size_t>(s)];
        m_view.Tasks().PostRefresh(true, false);
        return;
    }
    case kFrequencyCombo: {
        if (!combo)
            return;
        const int s = combo->currentIndex();
        if (s < 0 || s == settings.iecFrequency)
            return;
        if (ChangeIecFrequency(s)) {
            settings.iecFrequency = s;
            m_view.Tasks().PostRefreshAll();
        } else {
            combo->setCurrentIndex(settings.iecFrequency);
        }
        return;
    }
    case kStartButton:
        Start();
        return;
    case kStopButton:
        Stop();
        return;
    default:
        m_view.Graphs()->OnToolbarCommand(id, control, callbacks);
        return;
    }
}

} // namespace overtonelist
