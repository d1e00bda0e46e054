// A small host for the property panel, doing what the main frame does when the user selects a device in
// the tree: it loads the panel plug-in by name, docks its window, makes the device of --model at
// --address/--port (connected by --comtype: 0 Ethernet, 1 GPIB, 3 USB; a QW750 or QW780 is that family's
// device, a QW41 .. QW46H a power meter, an MXR900 the data recorder) and attaches it. It connects through
// the window's own button (the recorder's window has none: the host connects it), unless --no-connect,
// then plays the --do steps in order (views/host/HostSteps.h lists them: select, click, type, text, answer,
// close, lists, enabled, shot, menu, mark, checked, text?, wait) as a user would: a step on a control that
// is hidden or disabled fails the run, and presses and choices move the focus as the mouse's do.
// --status <name> prints every change of that control's text with the milliseconds since the start
// ("status <ms> <text>"), so that a flash of the control can be timed from outside.
// Controls are found by name in the panel and in the dialogs it opened. Every message box prints its text
// on a line ("box <caption>: <text>"). At the end it disconnects, ends the panel and exits.
#include "app/device/MXRDevice.h"
#include "app/device/PMDevice.h"
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/shell/sdk/ITraitbox.h"
#include "base/ProgramFolder.h"
#include "compat/module/Module.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/host/HostSteps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace winmsg = compat::winmsg;

namespace {

struct Options {
    std::string model = "QW760";
    std::string address = "127.0.1.96";
    int port = 9988;
    int comtype = 0;
    bool connect = true;
    std::string status;
    std::deque<std::string> steps;
};

using views::steps::WaitFor;

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

template <class T> T* Find(QWidget* panel, const QString& name)
{
    return views::steps::Find<T>(panel, name);
}

template <class T> T* WaitForControl(QWidget* panel, const QString& name)
{
    T* found = nullptr;
    views::steps::WaitFor([&] { return (found = Find<T>(panel, name)) != nullptr && found->isEnabled(); },
                          5000);
    return found ? found : Find<T>(panel, name);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool value = i + 1 < argc;
        if (name == "--no-connect")
            o.connect = false;
        else if (name == "--model" && value)
            o.model = argv[++i];
        else if (name == "--address" && value)
            o.address = argv[++i];
        else if (name == "--port" && value)
            o.port = std::atoi(argv[++i]);
        else if (name == "--comtype" && value)
            o.comtype = std::atoi(argv[++i]);
        else if (name == "--status" && value)
            o.status = argv[++i];
        else if (name == "--do" && value)
            o.steps.push_back(argv[++i]);
        else {
            std::printf("unknown argument %s\n", name.c_str());
            return 2;
        }
    }
    QApplication app(argc, argv);
    winmsg::QtMessageLayer messages;
    winmsg::QtWindow frameMessages(
        [](winmsg::UINT, winmsg::WPARAM, winmsg::LPARAM) -> winmsg::LRESULT { return 0; });
    winmsg::SetMainWindow(frameMessages.hwnd());
    views::steps::StepRunner* runner = nullptr;
    winmsg::SetAsker([&](const winmsg::Question& q) {
        std::printf("box %s: %s\n", QString::fromStdWString(q.caption).toUtf8().constData(),
                    QString::fromStdWString(q.text).toUtf8().constData());
        std::fflush(stdout);
        return runner && runner->TakeCancel() ? winmsg::IDCANCEL : winmsg::IDOK;
    });

    std::string error;
    compat::ModuleHandle library = compat::LoadModule("Traitbox.dll", Utility::GetProgramFolder(), &error);
    if (!library) {
        std::printf("cannot load the panel: %s\n", error.c_str());
        return 2;
    }
    auto getInterface = compat::GetModuleFunction<GetTraitboxInterfaceFunction>(library, "GetInterface");
    ITraitbox* panel = getInterface ? getInterface() : nullptr;
    if (!panel || panel->Init() != 1 || !panel->GetWindow()) {
        std::printf("the panel library gives no panel\n");
        return 2;
    }

    // The main frame's shape: the device tree, the panel docked beside it.
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Traitbox"));
    frame.resize(900, 640);
    auto* tree = new QTreeWidget(&frame);
    tree->setHeaderHidden(true);
    const QString label = Q(o.model + "-IP:" + o.address);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{label}));
    frame.setCentralWidget(tree);
    auto* dock = new QDockWidget(QStringLiteral("属性"), &frame);
    dock->setObjectName(QStringLiteral("112"));
    QWidget* window = panel->GetWindow();
    dock->setWidget(window);
    dock->setMinimumWidth(380);
    frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
    frame.show();

    const bool qw750 =
        o.model.find("QW750") != std::string::npos || o.model.find("QW780") != std::string::npos;
    const bool recorder = o.model.find("MXR") != std::string::npos;
    const bool meter = !recorder && o.model.find("QW4") != std::string::npos;
    device::QwDevice analyser;
    device::Qw750Device qw750Device;
    PMDevice meterDevice;
    MXRDevice recorderDevice;
    IDevice& device = qw750      ? static_cast<IDevice&>(qw750Device)
                      : meter    ? static_cast<IDevice&>(meterDevice)
                      : recorder ? static_cast<IDevice&>(recorderDevice)
                                 : analyser;
    DeviceCreateInfo info;
    const std::wstring wname = label.toStdWString();
    const std::wstring wmodel = Q(o.model).toStdWString();
    info.name = wname.c_str();
    info.id = L"Name1";
    info.model = wmodel.c_str();
    info.comtype = o.comtype;
    info.ethernet.SetHost(o.address);
    info.ethernet.port = o.port;
    info.gpib.primaryAddress = 5;
    info.usb.interfaceNumber = 1;
    if (!device.Create(&info)) {
        std::printf("the device cannot be created\n");
        return 2;
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    panel->AttachDevice(&device);

    QElapsedTimer clock;
    clock.start();
    QTimer statusPoll;
    QString statusText;
    bool statusSeen = false;
    if (!o.status.empty()) {
        QObject::connect(&statusPoll, &QTimer::timeout, [&] {
            QWidget* control = Find<QWidget>(window, Q(o.status));
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(control))
                text = label->text();
            if (!statusSeen || text != statusText) {
                statusSeen = true;
                statusText = text;
                std::printf("status %lld %s\n", static_cast<long long>(clock.elapsed()),
                            text.toUtf8().constData());
                std::fflush(stdout);
            }
        });
        statusPoll.start(5);
    }

    int code = 0;
    if (o.connect) {
        auto* connect = WaitForControl<QAbstractButton>(window, meter ? QStringLiteral("connect_dev")
                                                                      : QStringLiteral("connectQWDev"));
        if (recorder)
            device.Connect(L"ForceConnect");
        else if (connect)
            connect->click();
        // Connected once the window shows it: the analysers' lists are filled, the QW750 family's
        // disconnect button opens.
        auto* rates = window->findChild<QComboBox*>(QStringLiteral("updaRateUI"));
        auto* disconnect = Find<QAbstractButton>(window, QStringLiteral("disconnectQWDev"));
        auto* meterDisconnect = Find<QAbstractButton>(window, QStringLiteral("disconnect_dev"));
        auto* state = Find<QLineEdit>(window, QStringLiteral("qwstatu"));
        auto shown = [&] {
            if (meter)
                return meterDisconnect && meterDisconnect->isEnabled() && meterDisconnect->isVisible();
            if (recorder)
                return state && state->text() == QStringLiteral("在线");
            return qw750 ? disconnect && disconnect->isEnabled() && disconnect->isVisible()
                         : rates && rates->count() > 0;
        };
        if (!WaitFor([&] { return device.IsConnected() && shown(); }, 20000)) {
            std::printf("not connected\n");
            code = 3;
        } else {
            std::printf("connected\n");
        }
    }

    // The steps, each from the event loop, so that a step that opens a modal dialog leaves the next one
    // to run inside the dialog's loop.
    // The steps act as the user would: only on controls that are shown and usable, and a press or a choice
    // takes the focus as the mouse's does.
    views::steps::StepRunner::Settings settings;
    settings.asUser = true;
    views::steps::StepRunner steps(
        window,
        [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        },
        settings);
    runner = &steps;
    steps.Start(std::move(o.steps));
    views::steps::WaitFor([&] { return steps.Done() && !QApplication::activeModalWidget(); }, 120000);
    if (steps.Code() != 0)
        code = steps.Code();
    std::printf("name %s\n", QString::fromStdWString(device.GetName()).toUtf8().constData());

    device.Disconnect(L"ForceConnect");
    dock->setWidget(nullptr);
    window->setParent(nullptr);
    panel->DetachDevice(&device);
    panel->Exit();
    device.Close(true);
    runner = nullptr;
    winmsg::SetAsker({});
    winmsg::SetMainWindow(nullptr);
    std::printf("end\n");
    std::fflush(stdout);
    return code;
}
