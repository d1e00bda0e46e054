/*
 * Runs a measurement on two devices at once and joins their records into common frames. The user
 * connects two devices, starts and stops; each device's record callback fills its half of m_frame
 * in OnDeviceRecord, outside the user-interface thread. When both halves are filled, one call to
 * OnFrameReady is queued, which computes the formulas, stores, counts and shows the frame and then
 * frees the halves. m_slotFree, m_slotFilled and m_viewFree guard the shared frame, and m_run
 * tells the frames of one run from those of the next. Losing a device ends the test and releases
 * both.
 */
#include "app/shell/online/COnLineTestingDlg.h"

#include "app/sdk/IDevice.h"
#include "base/records/QwDataEx.h"
#include "compat/winmsg/WinMsg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTime>
#include <QVBoxLayout>

namespace online {

namespace {

namespace wm = compat::winmsg;

void Ask(const char* text, const char* caption, wm::UINT icon)
{
    wm::MessageBox(nullptr, QString::fromUtf8(text).toStdWString(), QString::fromUtf8(caption).toStdWString(),
                   wm::MB_OK | icon);
}

// Gives null for a missing device or one without this interface. The cast relies on QueryInterface
// having stored a pointer of exactly this interface type in out.
IDevController* ControllerOf(IDevice* device)
{
    void* out = nullptr;
    if (!device || !device->QueryInterface(IID_DEV_CONTROLLER, &out))
        return nullptr;
    return static_cast<IDevController*>(out);
}

} // namespace

COnLineTestingDlg::COnLineTestingDlg(OnLineHost host, QWidget* parent)
    : QDialog(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("160"));
    setWindowTitle(QStringLiteral("联机测试"));
    setModal(false);
    auto* top = new QVBoxLayout(this);

    auto* controls = new QHBoxLayout;
    auto* devices = new QGroupBox(QStringLiteral("设备配置"), this);
    auto* devGrid = new QGridLayout(devices);
    devGrid->addWidget(new QLabel(QStringLiteral("设备1:"), devices), 0, 0);
    m_device1List = new QComboBox(devices);
    m_device1List->setObjectName(QStringLiteral("1019"));
    m_device1List->setMinimumContentsLength(18);
    devGrid->addWidget(m_device1List, 0, 1);
    devGrid->addWidget(new QLabel(QStringLiteral("设备2:"), devices), 1, 0);
    m_device2List = new QComboBox(devices);
    m_device2List->setObjectName(QStringLiteral("1020"));
    m_device2List->setMinimumContentsLength(18);
    devGrid->addWidget(m_device2List, 1, 1);
    auto makeButton = [](int id, const char* text, QWidget* parent) {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(QString::number(id));
        return b;
    };
    QPushButton* connectButton = makeButton(1039, "连 接", devices);
    devGrid->addWidget(connectButton, 0, 2, 2, 1);
    controls->addWidget(devices);

    auto* formulas = new QGroupBox(QStringLiteral("公式配置"), this);
    (new QVBoxLayout(formulas))->addWidget(makeButton(1037, "效率公式", formulas));
    controls->addWidget(formulas);
    auto* store = new QGroupBox(QStringLiteral("保存配置"), this);
    (new QVBoxLayout(store))->addWidget(makeButton(1034, "保存模式", store));
    controls->addWidget(store);
    auto* run = new QGroupBox(QStringLiteral("操作控制"), this);
    auto* runRow = new QHBoxLayout(run);
    runRow->addWidget(makeButton(1035, "开 始", run));
    runRow->addWidget(makeButton(1036, "停 止", run));
    controls->addWidget(run);
    top->addLayout(controls);

    auto* statusRow = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    statusRow->addWidget(m_status, 1);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("frames"));
    statusRow->addWidget(m_progress);
    top->addLayout(statusRow);

    auto* updates = new QGroupBox(QStringLiteral("更新列表"), this);
    auto* updatesBox = new QVBoxLayout(updates);
    // Made before the panel and the store, which both keep the address of its settings.
    m_saveCfg = new COnLineSaveCfgDlg(this);
    m_panel = new COnLineStoreStateDlg(
        &m_saveCfg->settings, [this] { StopStore(); }, updates);
    m_panel->ApplySettings();
    updatesBox->addWidget(m_panel);
    m_list = new COnLineListView(updates);
    m_list->setMinimumWidth(1040);
    updatesBox->addWidget(m_list);
    top->addWidget(updates);

    m_store = std::make_unique<COnLineStoreManager>(&m_saveCfg->settings);
    // The report text is copied into the queued call, since the reference is gone by the time it
    // runs. With the dialog as context object, Qt drops calls still waiting when the dialog is
    // destroyed.
    m_store->SetReporter([this](const std::wstring& text) {
        // Writer threads: only queue; the panel and the status bar are written on the user-interface thread.
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                const QString shown = QString::fromStdWString(text);
                m_panel->ShowProblem(shown);
                m_panel->SetDropped(m_store->Dropped());
                ShowStatus(shown);
            },
            Qt::QueuedConnection);
    });
    m_formulas = new COnLineConfigurationDlg(this);
    m_formulas->setWindowFlag(Qt::Window);
    m_formulas->hide();

    connect(connectButton, &QPushButton::clicked, this, &COnLineTestingDlg::OnConnectButton);
    connect(Button(1035), &QPushButton::clicked, this, &COnLineTestingDlg::StartTest);
    connect(Button(1036), &QPushButton::clicked, this, &COnLineTestingDlg::StopTest);
    connect(Button(1037), &QPushButton::clicked, this, &COnLineTestingDlg::ShowFormulas);
    connect(Button(1034), &QPushButton::clicked, this, &COnLineTestingDlg::ShowStoreSettings);
    UpdateButtons();
}

COnLineTestingDlg::~COnLineTestingDlg()
{
    // Cleared first, so a record that still arrives during the teardown is turned away at the top
    // of OnDeviceRecord.
    m_running = false;
    ClearCallbacks();
    StopStore();
    // The writers end before the objects their reports go to.
    m_store.reset();
    ReleaseDevices();
}

QPushButton* COnLineTestingDlg::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

QString COnLineTestingDlg::StatusText() const
{
    return m_status->text();
}

void COnLineTestingDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
    if (m_host.status)
        m_host.status(text.toStdWString());
}

void COnLineTestingDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        // The first showing centres the dialog on its screen; later ones keep where the user put it.
        m_placed = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // With a connection open the lists stay as they are, since they show the devices in use.
    if (!m_connected)
        RefreshDeviceList();
}

void COnLineTestingDlg::NotifyDeviceListChanged()
{
    // Rebuilding the lists now would lose the selection that stands for the connected devices. The
    // request is remembered, and DisconnectDevices carries it out.
    if (m_connected)
        m_refreshPending = true;
    else
        RefreshDeviceList();
}

int COnLineTestingDlg::CanRemoveDevice(const std::wstring& name) const
{
    // The whole condition belongs to the question mark: 0 only for a device connected here, 1 for
    // any other name or without a connection.
    return m_connected && (name == m_name[0] || name == m_name[1]) ? 0 : 1;
}

void COnLineTestingDlg::CloseTest()
{
    if (m_running)
        StopTest();
    if (m_connected)
        DisconnectDevices();
}

// Row n of both lists stands for m_candidates[n], which ConnectDevices relies on, so the three are
// cleared and filled together and skipped devices enter none of them.
void COnLineTestingDlg::RefreshDeviceList()
{
    m_candidates.clear();
    m_device1List->clear();
    m_device2List->clear();
    if (m_host.devices) {
        for (IDevice* device : m_host.devices()) {
            if (!device)
                continue;
            const std::wstring name = device->GetName();
            // Only the analysers reached over Ethernet carry "QW-IP" in their label.
            if (name.find(L"QW-IP") == std::wstring::npos)
                continue;
            m_candidates.push_back(device);
            m_device1List->addItem(QString::fromStdWString(name));
            m_device2List->addItem(QString::fromStdWString(name));
        }
    }
    if (!m_candidates.empty()) {
        // Both lists start on the same device, so the user has to choose another in one of them
        // before ConnectDevices agrees.
        m_device1List->setCurrentIndex(0);
        m_device2List->setCurrentIndex(0);
    }
    m_refreshPending = false;
}

// The state without a running test: the lists are open only while disconnected, the formulas,
// store settings and start only while connected, and stop is off.
void COnLineTestingDlg::UpdateButtons()
{
    Button(1039)->setText(m_connected ? QStringLiteral("断 开") : QStringLiteral("连 接"));
    Button(1039)->setEnabled(true);
    m_device1List->setEnabled(!m_connected);
    m_device2List->setEnabled(!m_connected);
    for (int id : {1037, 1034, 1035})
        Button(id)->setEnabled(m_connected);
    Button(1036)->setEnabled(false);
}

void COnLineTestingDlg::SetRunControls(bool running)
{
    if (!running) {
        UpdateButtons();
        return;
    }
    m_device1List->setEnabled(false);
    m_device2List->setEnabled(false);
    // During a run stop is the only button left. Locking 1034 also keeps the store settings
    // unchanged while the store and the panel read them.
    for (int id : {1039, 1037, 1034, 1035})
        Button(id)->setEnabled(false);
    Button(1036)->setEnabled(true);
}

void COnLineTestingDlg::OnConnectButton()
{
    if (m_connected)
        DisconnectDevices();
    else
        ConnectDevices();
}

void COnLineTestingDlg::ClearCallbacks()
{
    // An empty function detaches the dialog from the device. Entries are null while nothing is
    // connected.
    for (IDevice* device : m_device)
        if (device)
            device->SetDataCallback({});
}

void COnLineTestingDlg::ConnectDevices()
{
    const int s1 = m_device1List->currentIndex();
    const int s2 = m_device2List->currentIndex();
    const int count = static_cast<int>(m_candidates.size());
    // An empty list has the current row -1, so this also catches a connect without any device.
    if (s1 < 0 || s2 < 0 || s1 >= count || s2 >= count) {
        Ask("选择设备异常,请尝试其他设备!", "异常提示", wm::MB_ICONERROR);
        return;
    }
    IDevice* d1 = m_candidates[static_cast<std::size_t>(s1)];
    IDevice* d2 = m_candidates[static_cast<std::size_t>(s2)];
    // Names are compared because OnDeviceRecord assigns records by name: two devices of one name
    // would both match, and one record would fill both halves.
    if (d1->GetName() == d2->GetName()) {
        Ask("请选择不同的设备!", "连接提示", wm::MB_ICONWARNING);
        return;
    }
    ClearCallbacks();
    m_device[0] = d1;
    m_device[1] = d2;
    m_name[0] = d1->GetName();
    m_name[1] = d2->GetName();
    // Either both devices are connected or neither: the second is tried only after the first
    // succeeded, and its failure disconnects the first again.
    bool ok = d1->Connect(kOnLineView);
    if (ok) {
        ok = d2->Connect(kOnLineView);
        if (!ok)
            d1->Disconnect(kOnLineView);
    }
    if (!ok) {
        m_device[0] = m_device[1] = nullptr;
        m_name[0].clear();
        m_name[1].clear();
        ShowStatus(QStringLiteral("联机测试: 设备连接失败"));
        UpdateButtons();
        return;
    }
    for (int d = 0; d < 2; ++d) {
        // Reset first, so a device without a controller interface gets the default layout and not
        // that of the device connected before it.
        m_layout[d] = DeviceLayout{};
        if (IDevController* controller = ControllerOf(m_device[d])) {
            controller->GetElementInstalledList(m_layout[d].elements, kElements);
            controller->GetSystemVersionCardMotor(&m_layout[d].motor);
        }
        // A device that loses its link while connected here: the dialog shows it and ends the test.
        const std::wstring name = m_name[d];
        // The notice is queued because OnDeviceLost unsubscribes and disconnects the device, which
        // would otherwise happen inside the device's own notification. The name is captured by
        // value, since m_name may be cleared by then.
        m_lostSubscription[d] = m_device[d]->Subscribe(DevEvent::Disconnected, [this, name](void*) {
            QMetaObject::invokeMethod(
                this, [this, name] { OnDeviceLost(name); }, Qt::QueuedConnection);
        });
    }
    m_formulas->SetDeviceLayout(m_layout[0], m_layout[1]);
    m_saveCfg->SetDeviceLayout(m_layout[0], m_layout[1]);
    m_connected = true;
    ShowStatus(QStringLiteral("联机测试: 已连接 %1 和 %2")
                   .arg(QString::fromStdWString(m_name[0]), QString::fromStdWString(m_name[1])));
    UpdateButtons();
}

// A second call does nothing, because the pointers are cleared at the end of the first.
void COnLineTestingDlg::ReleaseDevices()
{
    for (int d = 0; d < 2; ++d) {
        IDevice* device = m_device[d];
        if (!device)
            continue;
        device->SetDataCallback({});
        // Unsubscribed before the disconnect below, so that this deliberate parting is not taken
        // for a lost device.
        if (!m_lostSubscription[d].empty())
            device->Unsubscribe(m_lostSubscription[d]);
        m_lostSubscription[d].clear();
        device->StopView(kOnLineView, kOnLineMode);
        device->Disconnect(kOnLineView);
        m_device[d] = nullptr;
        m_name[d].clear();
    }
}

void COnLineTestingDlg::DisconnectDevices()
{
    // Cleared before anything is released: a loss notice already queued for either device then
    // finds no connection and is ignored.
    m_connected = false;
    m_running = false;
    StopStore();
    ReleaseDevices();
    if (m_refreshPending)
        RefreshDeviceList();
    m_slotFilled[0] = m_slotFilled[1] = false;
    m_slotFree[0] = m_slotFree[1] = true;
    m_viewFree = true;
    UpdateButtons();
}

void COnLineTestingDlg::StartTest()
{
    if (!m_connected || !m_device[0] || !m_device[1]) {
        Ask("设备已断开连接,请连接设备后重试!", "通信提示", wm::MB_ICONERROR);
        return;
    }
    const bool started1 = m_device[0]->StartView(kOnLineView, kOnLineMode, true);
    // The second device is not started when the first one failed.
    const bool started2 = started1 && m_device[1]->StartView(kOnLineView, kOnLineMode, true);
    if (!started1 || !started2) {
        // The devices are let go, and the dialog says so: it never claims a connection it lost here.
        ClearCallbacks();
        DisconnectDevices();
        ShowStatus(QStringLiteral("联机测试: 设备未能开始测量, 已断开连接"));
        return;
    }
    // The flags, the run number and m_running are set before the callbacks are installed, since a
    // record may arrive on another thread as soon as they are.
    m_slotFilled[0] = m_slotFilled[1] = false;
    m_slotFree[0] = m_slotFree[1] = true;
    m_viewFree = true;
    ++m_run;
    m_running = true;
    for (IDevice* device : m_device)
        device->SetDataCallback(
            [this](const std::wstring& name, void* record) { OnDeviceRecord(name, record); });
    // The store may start after the callbacks because OnFrameReady is queued to this thread: a
    // frame that is complete by now waits until this method has returned to the event loop.
    m_store->Start();
    m_panel->SetStoring(true);
    SetRunControls(true);
    ShowStatus(QStringLiteral("联机测试: 正在测试"));
}

void COnLineTestingDlg::StopTest()
{
    // Ends the handling of records but keeps the connection; the views are stopped in
    // ReleaseDevices. A frame already queued finds m_running false, or a new run number if the
    // next test has started, and is not stored.
    m_running = false;
    ClearCallbacks();
    StopStore();
    SetRunControls(false);
    m_slotFilled[0] = m_slotFilled[1] = false;
    m_slotFree[0] = m_slotFree[1] = true;
    m_viewFree = true;
    if (m_connected)
        ShowStatus(QStringLiteral("联机测试: 已停止"));
}

void COnLineTestingDlg::StopStore()
{
    // There is no store yet while the constructor runs, so the panel's callback must cope with
    // that.
    if (!m_store)
        return;
    m_panel->SetStoring(false);
    m_store->Stop();
    // Read after the stop, so the number shown includes frames dropped up to the end.
    m_panel->SetDropped(m_store->Dropped());
}

void COnLineTestingDlg::ShowFormulas()
{
    if (m_running)
        return;
    m_formulas->show();
    m_formulas->raise();
}

void COnLineTestingDlg::ShowStoreSettings()
{
    if (m_running)
        return;
    m_saveCfg->Run();
    // Applied however the dialog ended, because its controls write into the shared settings while
    // it is open.
    m_panel->ApplySettings();
}

void COnLineTestingDlg::OnDeviceRecord(const std::wstring& name, void* record)
{
    if (!m_running.load())
        return;
    if (record) {
        const auto& ex = *static_cast<const QW_DATA_EX*>(record);
        for (int d = 0; d < 2; ++d) {
            if (name != m_name[d])
                continue;
            bool expected = true;
            // Claims the half if it is free, otherwise skips the record. If device 1 sends three
            // records while device 2 sends one, the first of the three is paired and the other two
            // are passed over, so a frame never mixes two records in one half.
            if (m_slotFree[d].compare_exchange_strong(expected, false)) {
                FillFrame(m_frame, d, m_layout[d], ex);
                if (m_fillHook)
                    m_fillHook(d);
                m_slotFilled[d].store(true);
            }
        }
    }
    // A half is counted only once it is written, so the frame is never handed over while the other
    // thread is still filling its half.
    if (m_slotFilled[0].load() && m_slotFilled[1].load()) {
        // One test-and-clear: when both threads arrive here together only one of them posts.
        if (m_viewFree.exchange(false))
            QMetaObject::invokeMethod(
                this, [this, run = m_run.load()] { OnFrameReady(run); }, Qt::QueuedConnection);
    }
}

void COnLineTestingDlg::OnFrameReady(unsigned run)
{
    // A frame of an earlier run: that run's stop already freed the halves, which may be the new run's now.
    if (run != m_run.load())
        return;
    if (m_running.load()) {
        // Reading the shared frame needs no lock: both halves are still claimed, so the device
        // threads do not write to it until they are freed below.
        OnLineFrame frame = m_frame;
        // The formulas work on the local copy and come first, so that the store and the list both
        // get the computed results.
        m_formulas->ComputeFormulas(frame);
        m_store->AddFrame(frame);
        m_panel->CountFrame();
        m_panel->SetDropped(m_store->Dropped());
        m_list->PushFrame(frame);
        ++m_framesHandled;
        m_progress->setText(QStringLiteral("已更新 %1 帧  %2")
                                .arg(m_framesHandled)
                                .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
    }
    // Filled is cleared before free is set. The other way round a device could claim and fill its
    // half in between, and clearing the mark would then leave that half neither free nor filled,
    // with no further frame in this run.
    m_slotFilled[0] = m_slotFilled[1] = false;
    m_slotFree[0] = true;
    m_slotFree[1] = true;
    m_viewFree = true;
}

void COnLineTestingDlg::OnDeviceLost(const std::wstring& name)
{
    // The notice was queued, so the user may have disconnected or connected other devices since; a
    // name that is no longer in use is ignored.
    if (!m_connected || (name != m_name[0] && name != m_name[1]))
        return;
    // Read before the flag is cleared, because the message below says whether a test was stopped.
    const bool wasRunning = m_running.load();
    m_running = false;
    ClearCallbacks();
    // Releases the remaining device too, since a frame needs both halves.
    DisconnectDevices();
    ShowStatus(
        QStringLiteral("联机测试: 设备 %1 连接已断开%2")
            .arg(QString::fromStdWString(name), wasRunning ? QStringLiteral(", 测试已停止") : QString()));
}

} // namespace online
