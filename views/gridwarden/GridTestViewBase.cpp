#include "views/gridwarden/GridTestViewBase.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "base/catalogue/ElementGroups.h"
#include "base/records/QwInfo.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/kit/test/TestRun.h"

#include <QLabel>
#include <QResizeEvent>

#include <cstdio>

namespace gridwarden {

namespace wm = compat::winmsg;

// The grid tests on the bench: the test's name and mode, the sources checked once connected; the frames
// are judged as they come, so there is nothing to evaluate after the run.
class CTestViewBase::RunStandard final : public testkit::ITestStandard {
public:
    explicit RunStandard(CTestViewBase& view) : m_view(view) {}
    std::wstring Name() const override { return name; }
    int Mode() const override { return mode; }
    bool Check(IDevice&, std::wstring&) override
    {
        m_view.OnConnected();
        return m_view.CheckSources();
    }
    bool Apply(IDevice&, std::wstring&) override { return true; }
    testkit::Evaluation MakeEvaluation(testkit::FrameList) override { return {}; }
    // The tests go on while the analyser's reading stops, and a disconnection while a test connects and
    // starts is not the test's: the device may renew its link at the test's connection.
    testkit::LinkRule Link() const override { return {.readingStopped = false, .whileStarting = false}; }

    std::wstring name;
    int mode = 0;

private:
    CTestViewBase& m_view;
};

CTestViewBase::CTestViewBase()
    : m_updateData(std::make_unique<UPDATE_DATA_EX>()),
      m_window(std::make_unique<wm::QtWindow>([this](wm::UINT message, wm::WPARAM wParam, wm::LPARAM lParam) {
          return OnViewMessage(message, wParam, lParam);
      })),
      m_dataBlock(QwDataExCapacities{129, 260, 100001, 4000, 257, 1025}, 0, 0),
      m_standard(std::make_unique<RunStandard>(*this)), m_run(std::make_unique<testkit::TestRun>(*m_standard))
{
    connect(&m_run->capture(), &testkit::Capture::framesArrived, this, [this] { TakeFrames(); });
    // A run that failed lost its link: the test stops, the device left as the link left it.
    connect(m_run.get(), &testkit::TestRun::stateChanged, this, [this](testkit::TestState state) {
        if (state != testkit::TestState::failed || testState() == 0)
            return;
        SetTestState(0);
        PublishState(0);
    });
}

CTestViewBase::~CTestViewBase()
{
    // Before any member goes: the run takes its listeners and its capture off the device, so once this
    // returns no callback or frame runs or comes.
    m_run.reset();
}

QWidget* CTestViewBase::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QString::number(0xE900));
    if (parent)
        setGeometry(parent->rect());
    show();
    CreatePanes();
    return this;
}

wm::HWND CTestViewBase::GetHwnd()
{
    return m_window->hwnd();
}

void CTestViewBase::PublishStatus(int status, int elementCount, int groupCount)
{
    const TestStatusInfo info{status, elementCount, groupCount};
    NotifyTestStatus(&info);
}

int CTestViewBase::SetQwInfo(QwInfo* info)
{
    if (!info)
        return 0;
    m_qwInfo = info;
    RefillElementGroups();
    SetTestState(0);
    PublishStatus(0, m_channelCount, m_groupCount);
    return 0;
}

void CTestViewBase::RefillElementGroups()
{
    if (!m_qwInfo)
        return;
    // The device brings its information up to date when it connects: the counts are read again.
    m_channelCount = static_cast<int>(m_qwInfo->get(qwinfo::channel));
    const size_t count = m_channelCount > 0 ? static_cast<size_t>(m_channelCount) : 0;
    m_updateData->u_range_under.assign(4, std::vector<uint8_t>(count, 0));
    m_updateData->i_range_under.assign(4, std::vector<uint8_t>(count, 0));
    UpdateElementGroup(*m_qwInfo, *m_updateData, static_cast<unsigned>(count));
    // The instrument lays its records out for all its wiring groups, whatever the wiring makes of them.
    m_groupCount = static_cast<int>(m_qwInfo->get(qwinfo::max_element_group));
    m_dataBlock.SetCounts(static_cast<uint32_t>(count), static_cast<uint32_t>(m_groupCount));
}

void CTestViewBase::SetDevice(IDevice* device)
{
    if (!device)
        return;
    // The run hears the device from now on; a replaced device keeps no listener of this view, and a run on
    // it goes.
    m_run->Attach(device);
    m_device = device;
    void* controller = nullptr;
    m_controller = device->QueryInterface(IID_DEV_CONTROLLER, &controller)
                       ? static_cast<IDevController*>(controller)
                       : nullptr;
    m_devController = static_cast<device::IDevController*>(m_controller);
    OnDeviceReady();
}

int CTestViewBase::OnUpdateToolbar(shell::CommandUpdate* update, IToolbarCallback* host)
{
    if (update) {
        const int state = testState();
        switch (update->id) {
        case 1100:
            update->Enable(state == 0 || state == 2);
            break;
        case 1101:
            update->Enable(state == 1);
            break;
        case 1102:
            update->Enable(state != 0);
            break;
        default:
            break;
        }
    }
    ShowRibbonGroups(host, m_active);
    UpdateCommand(update, host);
    return 0;
}

void CTestViewBase::ShowRibbonGroups(IToolbarCallback* host, int show)
{
    if (!host)
        return;
    for (int group : m_ribbonGroups)
        host->ShowGroup(group, show != 0);
}

void CTestViewBase::EnablePaneCommands(shell::CommandUpdate* update, const QWidget* shown, int statusId,
                                       const QWidget* status, int reportId, const QWidget* report,
                                       int exportId)
{
    if (!update)
        return;
    const bool reportShown = report && shown == report;
    if (update->id == statusId)
        update->Enable(shown != status);
    else if (update->id == reportId)
        update->Enable(!reportShown);
    else if (update->id == exportId)
        update->Enable(reportShown);
}

void CTestViewBase::SetControlGroupCaption(IToolbarCallback* host, const QString& caption)
{
    if (!host)
        return;
    if (QWidget* group = host->FindGroup(10101))
        if (auto* label = group->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->text() != caption)
                label->setText(caption);
}

bool CTestViewBase::OnTestControlCommand(int id, const std::wstring& testName)
{
    switch (id) {
    case 1100:
        if (testState() == 0) {
            StartTest();
        } else if (testState() == 2) {
            m_run->Resume();
            SetTestState(1);
        }
        PublishState(testState());
        return true;
    case 1101:
        m_run->Pause();
        // What the capture recorded before the pause is not the paused test's.
        m_run->capture().Take();
        SetTestState(2);
        PublishState(2);
        return true;
    case 1102:
        SetTestState(0);
        PublishState(0);
        StopRun(testName);
        return true;
    default:
        return false;
    }
}

bool CTestViewBase::CheckTestSource(bool group, int index)
{
    if (group) {
        if (index >= 0 && index < static_cast<int>(m_updateData->groups.size()))
            return true;
        const std::wstring text =
            L"不存在接线组∑" + std::wstring(1, static_cast<wchar_t>(L'A' + index)) + L",请正确设置接线方式。";
        wm::MessageBox(GetHwnd(), text, L"操作提示", wm::MB_OK);
        return false;
    }
    if (index >= 0 && index < static_cast<int>(m_installed.size()) &&
        m_installed[static_cast<size_t>(index)] != 0)
        return true;
    char text[200];
    std::snprintf(text, sizeof text, "测试通道%d不存在板卡,请选择其它通道测试。", index + 1);
    wm::MessageBox(GetHwnd(), QString::fromUtf8(text).toStdWString(), L"操作提示", wm::MB_OK);
    return false;
}

int CTestViewBase::QueryCloseTest(int force, const std::wstring& testName)
{
    if (force)
        return 0;
    if (testState() != 0) {
        const std::wstring question = L"正在进行" + testName + L",是否关闭视图？";
        if (wm::MessageBox(GetHwnd(), question, L"提示", wm::MB_YESNO) == wm::IDNO)
            return 2;
        SetTestState(0);
        PublishState(0);
    }
    StopRun(testName);
    if (m_device)
        m_device->Disconnect(testName);
    return 0;
}

void CTestViewBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_paneFrame) {
        m_paneFrame->setGeometry(0, 0, event->size().width(), event->size().height());
        m_paneFrame->show();
    }
}

int CTestViewBase::QueryStop()
{
    if (testState() != 1)
        return 1;
    if (wm::MessageBox(GetHwnd(), L"测试正在进行中,测试将停止，是否继续？", L"提示", wm::MB_OKCANCEL) !=
        wm::IDOK)
        return 0;
    SetTestState(0);
    PublishState(0);
    if (m_run->Active())
        m_run->Stop();
    return 1;
}

int CTestViewBase::QueryClose(int, int)
{
    return -1;
}

bool CTestViewBase::LoadFrameBlock(SCPI_COMM::QwDataExBlock& block, bytes::Bytes raw, std::uint32_t dataType,
                                   std::uint64_t length)
{
    if (raw.empty() || length == 0 || length > raw.size())
        return false;
    const std::uint64_t needed = block.GetSize(dataType);
    if (needed == 0)
        return false;
    // The instrument sends its wiring-group records 48 bytes shorter than the block keeps them.
    const bool whole = length == needed;
    const bool groupsCut = needed > length && needed - length == 48ull * block.groups();
    if (!whole && !groupsCut)
        return false;
    return block.Load(raw.first(static_cast<size_t>(length)), dataType);
}

void CTestViewBase::TakeFrames()
{
    // Taken whatever the state: the capture keeps nothing the test will not judge.
    const testkit::FrameList frames = m_run->capture().Take();
    for (const auto& frame : frames) {
        // The test may have ended at the frame before.
        if (testState() != 1)
            return;
        if (!LoadFrame(*frame))
            continue;
        ++m_framesTaken;
        OnFrameTaken(*frame);
    }
}

bool CTestViewBase::LoadFrame(const QwLiveFrame& frame)
{
    const std::uint32_t dataType = frame.Header().get(qwdatahdr::current_meas_mode);
    const bytes::Bytes raw = frame.Extended().bytes();
    // The device laid the record out for the instrument's wiring groups, which the device information need
    // not name: when the record fits no form of the block's count, the block takes the count whose layout
    // it has.
    const std::uint64_t needed = m_dataBlock.GetSize(dataType);
    if (needed != 0 && needed != raw.size() && needed != raw.size() + 48ull * m_dataBlock.groups()) {
        const std::uint32_t given = m_dataBlock.groups();
        std::uint32_t groups = 0;
        for (; groups <= 8; ++groups) {
            m_dataBlock.SetCounts(m_dataBlock.elements(), groups);
            if (m_dataBlock.GetSize(dataType) == raw.size())
                break;
        }
        if (groups > 8)
            m_dataBlock.SetCounts(m_dataBlock.elements(), given);
    }
    return LoadFrameBlock(m_dataBlock, raw, dataType, raw.size());
}

bool CTestViewBase::OpenRun(const std::wstring& testName, int mode, bool viewNeedsController)
{
    if (!m_device)
        return false;
    m_standard->name = testName;
    m_standard->mode = mode;
    m_run->SetPolicy({.viewNeedsController = viewNeedsController, .stopMode = 0, .evaluatesLive = true});
    // A run left running while the test went back to stopped (new device information) ends, and the new
    // start takes its view on as it runs (stopping it, the device's last view, would drop the link).
    if (m_run->Active())
        m_run->CancelKeepingView();
    return m_run->Start(*m_device, {});
}

void CTestViewBase::StopRun(const std::wstring& testName)
{
    if (m_run->Active())
        m_run->Stop();
    else if (m_device)
        m_device->StopView(testName, 0);
}

void CTestViewBase::EndRunKeepingView()
{
    if (!m_run->Active())
        return;
    m_run->KeepView();
    m_run->Stop();
}

void CTestViewBase::OnConnected()
{
    m_installed.fill(0);
    if (m_controller)
        m_controller->GetElementInstalledList(m_installed.data(), static_cast<int>(m_installed.size()));
    RefillElementGroups();
    OnDeviceReady();
}

void CTestViewBase::SetUpdateRateForTest()
{
    if (m_devController)
        m_devController->SetRate(1000);
}

} // namespace gridwarden
