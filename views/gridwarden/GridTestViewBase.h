#pragma once

// The base of every grid-code test view: the view window with its message window, the operations the
// plug-in object drives a test view by (IViewBase), taking the QW760 family's device information and
// frames. It owns the test state the status panes observe (0 stopped, 1 running, 2 paused; published to
// them as TestStatusInfo), the element groups of the device information, the frame intake into its own
// extended-data block, the start/pause/stop enable states of the ribbon, and the test's run on the bench
// (testkit::TestRun): the run hears the attached device's link, connects the device, has the test check its
// sources, starts and stops the test's view, and pauses and resumes; a link lost while the test runs or
// pauses fails the run, which stops the test. The frames reach the run's capture, the device's display while
// the run records; the view takes them over at each of its notices and judges each in turn as it comes (the
// run evaluates live), so that the capture keeps none of a run of hours.
//
// Threads: the user-interface thread only (the capture alone runs on the device's acquisition thread).
// The run takes its device listeners and its display off before the view goes.

#include "views/kit/testview/IViewBase.h"
#include "views/kit/testview/TestStatusPublisher.h"

#include "app/sdk/LiveFrame.h"
#include "app/scpi/DataBlocks.h"
#include "base/SmartPtr.h"
#include "base/bytes/Codec.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IDevController;
class QResizeEvent;
class QString;
class QwInfo;
struct UPDATE_DATA_EX;
namespace compat::winmsg {
class QtWindow;
}
namespace device {
class IDevController;
}
namespace testkit {
class TestRun;
}

namespace gridwarden {

class CTestViewBase : public QWidget, public TestStatusChangedPublisher, public IViewBase {
public:
    // The view window's own messages.
    static constexpr compat::winmsg::UINT kMaxPowerChanged = 1126;
    static constexpr compat::winmsg::UINT kCurveShown = 1127;
    static constexpr compat::winmsg::UINT kPromptArrived = 1130;

    CTestViewBase();
    ~CTestViewBase() override;

    // The operations the plug-in object calls beyond IViewBase's.
    // A null record is ignored; otherwise the counts and element groups follow it, the test stops and the
    // status panes hear {0, channel count, group count}.
    int SetQwInfo(QwInfo* info);
    // 0 close, 2 keep, -1 no opinion.
    virtual int QueryClose(int force, int reserved);

    // IViewBase. Create makes the view's window over the parent's client area (object name 0xE900) and
    // its panes (CreatePanes).
    QWidget* Create(QWidget* parent) override;
    compat::winmsg::HWND GetHwnd() override;
    int SetDeviceInfo(IQwInfo*) override { return 0; } // this family's views take a QwInfo (SetQwInfo)
    void SetDevice(IDevice* device) override;
    void OnToolbarCommand(int, const void*, int) override {}
    int OnUpdateToolbar(shell::CommandUpdate* update, IToolbarCallback* host) override;
    void Start() override {}
    int OnData(int, int) override { return 0; }
    void SetActive(int active) override { m_active = active; }
    int QueryStop() override;
    int QueryClose() override { return QueryClose(0, 0); }

    // The view-level hooks, in this order.
    virtual int CreatePanes() { return 1; }
    virtual void UpdateCommand(shell::CommandUpdate*, IToolbarCallback*) {}
    // Shows or hides the groups the view named with SetRibbonGroups (none: nothing).
    virtual void ShowRibbonGroups(IToolbarCallback* host, int show);
    // After a device is attached and after every successful connection for a test.
    virtual void OnDeviceReady() {}

    // Copies an extended record into the block: refused without bytes, for a data-type code without a
    // layout, and unless the length is the layout's size or exactly 48 bytes per wiring group shorter.
    static bool LoadFrameBlock(SCPI_COMM::QwDataExBlock& block, bytes::Bytes raw, std::uint32_t dataType,
                               std::uint64_t length);

    int testState() const { return m_testState; }
    int channelCount() const { return m_channelCount; }
    int groupCount() const { return m_groupCount; }
    IDevice* device() const { return m_device; }
    const std::array<std::uint8_t, 7>& installed() const { return m_installed; }
    // The extended record of the frame taken last.
    const SCPI_COMM::QwDataExBlock& dataBlock() const { return m_dataBlock; }
    // How many frames the intake took into the block since the view was made.
    int framesTaken() const { return m_framesTaken; }

protected:
    // The view window's messages.
    virtual compat::winmsg::LRESULT OnViewMessage(compat::winmsg::UINT, compat::winmsg::WPARAM,
                                                  compat::winmsg::LPARAM)
    {
        return 0;
    }
    void SetTestState(int state) { m_testState = state; }
    // The start from stopped (1100): false when it stopped early and the state stays 0.
    virtual bool StartTest() { return false; }
    // A frame of the running test, its extended record in dataBlock(): the test judges it.
    virtual void OnFrameTaken(const QwLiveFrame&) {}
    // Whether the test's sources exist, asked once the device is connected for the test and before its view
    // starts (CheckTestSource tells the user which does not).
    virtual bool CheckSources() { return true; }
    // Starts the test's run on the device under the test's name: the device connected, its installed flags
    // and element groups read again (OnDeviceReady), the sources checked, the view started in mode (only
    // on a device with a controller where viewNeedsController). False when any of them refused: nothing
    // started. The test sets its state once it is ready for the frames.
    bool OpenRun(const std::wstring& testName, int mode, bool viewNeedsController = false);
    // Ends the run as the test's stop does (the view stopped in mode 0, the device left connected); without
    // a run the test's view is stopped all the same.
    void StopRun(const std::wstring& testName);
    // Ends the run of a test that ended by itself: the test's view keeps running on the analyser until the
    // test's stop or close (StopRun), and a new start takes it on as it runs.
    void EndRunKeepingView();
    // The test-control commands every test handles alike: 1100 starts the test when stopped or resumes it
    // when paused, 1101 pauses, 1102 stops and tells the device that the test's view stops; each publishes
    // the new state. False for any other id.
    bool OnTestControlCommand(int id, const std::wstring& testName);
    // Whether the test's source exists when it starts: a wiring group below the element groups' count, or
    // a channel with a card. Otherwise tells the user which (title "操作提示") and answers false.
    bool CheckTestSource(bool group, int index);
    // The commands of the top-left cell: the status pane's and the result table's are enabled while their
    // pane is not the one shown there, the export while the table is. Other ids are left alone.
    static void EnablePaneCommands(shell::CommandUpdate* update, const QWidget* shown, int statusId,
                                   const QWidget* status, int reportId, const QWidget* report, int exportId);
    // Sets the caption of the test-control group 10101 to the test's when it differs.
    static void SetControlGroupCaption(IToolbarCallback* host, const QString& caption);
    // The close question of a test view: a forced close closes; a running or paused test asks
    // "正在进行<name>, 是否关闭视图？" (No keeps the view: 2) and stops; the test's view then stops and the
    // test's connection is dropped. 0: close.
    int QueryCloseTest(int force, const std::wstring& testName);
    // The ribbon groups of the test (ShowRibbonGroups).
    void SetRibbonGroups(std::vector<int> groups) { m_ribbonGroups = std::move(groups); }
    // The split frame, kept filling the view at every size (its own first layout sets the proportions).
    void SetPaneFrame(QWidget* frame) { m_paneFrame = frame; }
    void resizeEvent(QResizeEvent* event) override;
    // Tells the status panes {status, elements, groups}.
    void PublishStatus(int status, int elementCount, int groupCount);
    // Publishes {state, 0, 0}: only the device information's publication carries the real counts.
    void PublishState(int state) { PublishStatus(state, 0, 0); }
    // The instrument's update rate for a test: 1000 ms.
    void SetUpdateRateForTest();
    void RefillElementGroups();

    IDevice* m_device = nullptr;
    // The element groups of the device information, which the catalogue reads items of groups by.
    std::unique_ptr<UPDATE_DATA_EX> m_updateData;
    QwInfo* m_qwInfo = nullptr;
    int m_channelCount = 0;
    int m_groupCount = 0;
    device::IDevController* m_devController = nullptr;
    std::array<std::uint8_t, 7> m_installed{};

private:
    class RunStandard;
    // The capture's notice: the frames recorded since the last are taken over, and while the test runs
    // each is copied into the block and judged, in the order they came; a frame that came before a stop or
    // pause is not taken.
    void TakeFrames();
    // Copies the frame's extended record into the block; false when no layout of the block fits it.
    bool LoadFrame(const QwLiveFrame& frame);
    // Once the run connected the device: reads the installed flags, refills the element groups and calls
    // OnDeviceReady.
    void OnConnected();

    std::unique_ptr<compat::winmsg::QtWindow> m_window;
    ::IDevController* m_controller = nullptr;
    int m_active = 1;
    int m_testState = 0;
    SCPI_COMM::QwDataExBlock m_dataBlock;
    int m_framesTaken = 0;
    std::vector<int> m_ribbonGroups;
    QWidget* m_paneFrame = nullptr;
    std::unique_ptr<RunStandard> m_standard;
    std::unique_ptr<testkit::TestRun> m_run;
};

} // namespace gridwarden
