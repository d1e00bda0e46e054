// A QW750 as a user adds it, under an X server of the test's own: the main window with the program's own
// device families, the new-device dialog filled in by its control ids, the connect command against the
// simulator playing a QW750 on its own loopback address and the analysers' port (the dialog offers no
// other), then a second run of the window in a new process that finds the device in the stored list and
// connects it again. The connected window is written to the build folder's screenshots/Qw750Connected.png.
//
// Each run of the window is this test program started again, with the display, the platform and the
// sanitizer options the X keyboard library needs.
#include "app/device/DeviceManager.h"
#include "app/sdk/IDevice.h"
#include "app/shell/App.h"
#include "app/shell/DeviceHost.h"
#include "app/shell/DeviceTree.h"
#include "app/shell/FrameRibbon.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/ProgramDevices.h"
#include "app/shell/TreeNodes.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "base/ProgramFolder.h"
#include "compat/ui/Ribbon.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/SimProcess.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace shell;
using namespace compat::winmsg;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAddress = "127.0.1.16";
constexpr const char* kLabel = "QW750-IP:127.0.1.16";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the event loop (waiting for events, no sleeps) until done() or the limit.
template <class Done> bool ServeUntil(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The main window as the program puts it together: the application object over the program's own
// registries (this process is one run of the window), the devices' host and the device list at its own
// place in the data folder, with the program's device families.
class ProgramWindow {
public:
    ProgramWindow()
        : app({Utility::GetProgramFolder(), Utility::GetDataRoot()},
              {&ViewRegistry::Instance(), &TreeImageList::Instance(), &MessageHookList::Instance(),
               &ToolbarManager::GetInstance()}),
          host(app), devices(DeviceManager::DefaultFilePath(), &host, app.GetAppFolder())
    {
        app.SetDeviceList(
            {&devices, [this] { devices.LoadDeviceList(); }, [this] { devices.SaveAndClose(); }});
        app.SetFamilyFactories(ProgramFamilyFactories());
        frame = std::make_unique<CMainFrame>(app, &devices);
    }
    ~ProgramWindow()
    {
        frame.reset();
        app.Exit();
        ToolbarManager::DeleteInstance();
    }
    QTreeWidget* tree() const { return frame->deviceTree()->tree(); }
    ManagerRibbon* ribbon() const { return dynamic_cast<ManagerRibbon*>(frame->Ribbon()); }

    // Selects the first device and runs the device tab's connect command; true when it connected and no
    // message box was asked on the way.
    bool ConnectFirst()
    {
        QTreeWidgetItem* item = tree()->topLevelItem(0);
        if (!item || !ribbon())
            return false;
        tree()->setCurrentItem(item);
        emit tree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
        IDevice* device =
            sdk::QueryAs<IDeviceNode>(DeviceTreeView::NodeOf(item), IID_DEVICE_NODE)->GetDevice();
        // The device tab, as the user picks it; its connect button is enabled by the next update pass.
        if (!ribbon()->Manager().SelectToolbar(kDeviceTabKey))
            return false;
        ribbon()->Bar()->RunUpdatePass();
        QAction* connect = ribbon()->Control(kDeviceTabKey, kDeviceConnect)->Action();
        EXPECT_TRUE(connect->isEnabled());
        // A failed connection would ask with a message box: answered here, and the test fails on it.
        std::vector<Question> asked;
        Asker previous = SetAsker([&](const Question& q) {
            asked.push_back(q);
            return IDOK;
        });
        connect->trigger();
        const bool connected = ServeUntil([&] { return device->IsConnected(); }, 30s);
        SetAsker(previous);
        for (const auto& q : asked)
            ADD_FAILURE() << QString::fromStdWString(q.text).toStdString()
                          << "\nstatus: " << frame->StatusPane()->text().toStdString();
        EXPECT_EQ(device->GetModel(), L"QW750");
        if (!connected) {
            QLabel* popup = frame->PopupWindow()
                                ? frame->PopupWindow()->findChild<QLabel*>(QStringLiteral("PopupText"))
                                : nullptr;
            ADD_FAILURE() << "not connected; status: " << frame->StatusPane()->text().toStdString()
                          << "; popup: " << (popup ? popup->text().toStdString() : std::string("none"));
        }
        return connected && asked.empty();
    }

    App app;
    DeviceHost host;
    DeviceManager devices;
    std::unique_ptr<CMainFrame> frame;
};

// The first run: the new-device dialog adds the QW750, the connect command connects it, the close saves
// the list.
void AddAndConnect(const fs::path& shot)
{
    ProgramWindow w;
    ASSERT_TRUE(w.frame->Create());
    w.frame->resize(1280, 800);
    w.frame->show();
    ASSERT_NE(w.ribbon(), nullptr);
    QString port;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        ASSERT_EQ(modal->objectName(), QStringLiteral("155"));
        auto* model = modal->findChild<QComboBox*>(QStringLiteral("1019"));
        model->setCurrentIndex(model->findText(QStringLiteral("QW750")));
        modal->findChild<QLineEdit*>(QStringLiteral("40007"))->setText(QString::fromLatin1(kAddress));
        port = modal->findChild<QLineEdit*>(QStringLiteral("40020"))->text();
        modal->findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    w.ribbon()->Control(L"Begin", kBeginNew)->Action()->trigger();
    EXPECT_EQ(port, QStringLiteral("9988"));
    ASSERT_EQ(w.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QString::fromLatin1(kLabel));
    EXPECT_EQ(w.frame->StatusPane()->text(), QStringLiteral("新建设备【") + QString::fromLatin1(kLabel) +
                                                 QStringLiteral("】成功,已成功添加至设备列表!"));
    EXPECT_NE(ReadFile(DeviceManager::DefaultFilePath()).find("type=\"QW750\""), std::string::npos);

    ASSERT_TRUE(w.ConnectFirst());
    ServeUntil([] { return false; }, 300ms); // the window paints what it has before the shot
    EXPECT_TRUE(support::Screenshot(std::getenv("DISPLAY"), shot));
    EXPECT_TRUE(w.frame->close());
}

// The second run, a new process over the same data folder: the stored QW750 is in the tree and connects.
void ReloadAndConnect()
{
    ProgramWindow w;
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    EXPECT_TRUE(w.frame->SkippedDevices().empty());
    ASSERT_EQ(w.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QString::fromLatin1(kLabel));
    EXPECT_TRUE(w.devices.HasDevice(L"QW750-IP:127.0.1.16"));
    EXPECT_TRUE(w.ConnectFirst());
    EXPECT_TRUE(w.frame->close());
}

// Runs one window run of this test in a new process under the display; its exit code.
int RunWindow(const support::XServer& x, const char* run)
{
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    else
        asan += ":strict_string_checks=0";
    const pid_t child = support::Spawn(
        {"/proc/self/exe", "--gtest_filter=Qw750Window.AnAddedQw750ConnectsAndIsListedAfterARestart"},
        {std::string("QW750_WINDOW_RUN=") + run, x.setting(), "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=" + asan,
         "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS
         ":print_suppressions=0:fast_unwind_on_malloc=0"});
    return child > 0 ? support::WaitForExit(child, 120s) : -1;
}

} // namespace

TEST(Qw750Window, AnAddedQw750ConnectsAndIsListedAfterARestart)
{
    const fs::path shot =
        fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots" / "Qw750Connected.png";
    if (const char* run = std::getenv("QW750_WINDOW_RUN")) {
        int argc = 1;
        char name[] = "Qw750WindowTests";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        QtMessageLayer messages;
        if (std::string(run) == "add")
            AddAndConnect(shot);
        else
            ReloadAndConnect();
        return;
    }
    support::SimProcess sim({"--model", "QW750", "--address", kAddress, "--port", "9988"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The plug-in trees the program ships, in this test's data folder; an empty device list.
    const fs::path config = fs::path(Utility::GetConfigFolder()) / "dev";
    fs::create_directories(config.parent_path());
    fs::copy(fs::path(Utility::GetProgramFolder()) / "Config" / "dev", config,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(DeviceManager::DefaultFilePath());
    fs::create_directories(shot.parent_path());

    ASSERT_EQ(RunWindow(x, "add"), 0);
    const std::string list = ReadFile(DeviceManager::DefaultFilePath());
    EXPECT_NE(list.find("name=\"QW750-IP:127.0.1.16\""), std::string::npos) << list;
    EXPECT_NE(list.find("ETHERNET_PORT=\"9988\""), std::string::npos) << list;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(RunWindow(x, "reload"), 0);
}
