// A small host for the one-key configuration tool, doing what the main frame does when the user presses the
// tool's button: it loads the plug-in from the program's tools folder by its absolute path, makes the
// device of --model at --address/--port, connects it and runs the tool, playing the --do steps in order:
//   click:<id>        press a button of the tool's windows (7061 ends the tool)
//   file:<path>       the answer to the next file question
//   answer:ok|cancel  how the next message box is answered
//   shot:<file>       a screenshot of the screen
// Each message box prints its text on a line ("box <caption>: <text>"). Steps run from the event loop, so a
// step after one that starts a long run plays inside it (a screenshot while the progress window shows).
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "compat/module/Module.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

namespace winmsg = compat::winmsg;

namespace {

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

QAbstractButton* FindButton(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto* found = top->findChild<QAbstractButton*>(name); found && found->isVisible())
                return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    std::string model = "QW750", address = "127.0.0.1";
    int port = 9988;
    std::deque<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool value = i + 1 < argc;
        if (name == "--model" && value)
            model = argv[++i];
        else if (name == "--address" && value)
            address = argv[++i];
        else if (name == "--port" && value)
            port = std::atoi(argv[++i]);
        else if (name == "--do" && value)
            steps.push_back(argv[++i]);
        else {
            std::printf("unknown argument %s\n", name.c_str());
            return 2;
        }
    }
    QApplication app(argc, argv);
    winmsg::QtMessageLayer messages;
    int nextAnswer = winmsg::IDOK;
    winmsg::SetAsker([&](const winmsg::Question& q) {
        std::printf("box %s: %s\n", QString::fromStdWString(q.caption).toUtf8().constData(),
                    QString::fromStdWString(q.text).toUtf8().constData());
        std::fflush(stdout);
        const int answer = nextAnswer;
        nextAnswer = winmsg::IDOK;
        return answer;
    });
    std::deque<std::wstring> files;
    winmsg::SetFileAsker([&](const winmsg::FileQuestion& q) -> std::vector<std::wstring> {
        std::printf("file question %s\n", QString::fromStdWString(q.name).toUtf8().constData());
        std::fflush(stdout);
        if (files.empty())
            return {};
        std::wstring path = files.front();
        files.pop_front();
        return {path};
    });

    std::string error;
    compat::ModuleHandle library =
        compat::LoadModule(Utility::JoinPath(Utility::GetProgramFolder(), "tools/Settlekeeper.so"),
                           Utility::GetProgramFolder(), &error);
    if (!library) {
        std::printf("cannot load the tool: %s\n", error.c_str());
        return 2;
    }
    auto getInterface = compat::GetModuleFunction<GetToolInterfaceFunction>(library, "GetInterface");
    ITools* tool = getInterface ? getInterface() : nullptr;
    ToolInfo info;
    if (!tool || tool->Init() != 1 || tool->GetToolInfo(&info) != 1) {
        std::printf("the library gives no tool\n");
        return 2;
    }
    std::printf("tool %s (%s) families %d icon %d\n",
                QString::fromStdWString(info.caption).toUtf8().constData(),
                QString::fromStdWString(info.tooltip).toUtf8().constData(), info.families,
                info.icon && !info.icon->isNull() ? 1 : 0);

    const bool qw750 = model.find("QW750") != std::string::npos || model.find("QW780") != std::string::npos;
    device::QwDevice analyser;
    device::Qw750Device qw750Device;
    IDevice& device = qw750 ? static_cast<IDevice&>(qw750Device) : analyser;
    DeviceCreateInfo create;
    const std::wstring wname = Q(model + "-IP:" + address).toStdWString();
    const std::wstring wmodel = Q(model).toStdWString();
    create.name = wname.c_str();
    create.id = L"Name1";
    create.model = wmodel.c_str();
    create.ethernet.SetHost(address);
    create.ethernet.port = port;
    if (!device.Create(&create)) {
        std::printf("the device cannot be created\n");
        return 2;
    }
    if (!device.Connect(L"host")) {
        std::printf("not connected\n");
        return 3;
    }
    std::printf("connected\n");

    int code = 0;
    std::function<void()> next;
    next = [&] {
        if (steps.empty())
            return;
        const std::string step = steps.front();
        steps.pop_front();
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string rest = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        std::printf("step %s\n", step.c_str());
        std::fflush(stdout);
        if (verb == "click") {
            if (auto* button = FindButton(Q(rest)))
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            else {
                std::printf("no button %s\n", rest.c_str());
                code = 4;
            }
        } else if (verb == "file") {
            files.push_back(Q(rest).toStdWString());
        } else if (verb == "answer") {
            nextAnswer = rest == "cancel" ? winmsg::IDCANCEL : winmsg::IDOK;
        } else if (verb == "shot") {
            const int rc = QProcess::execute(QStringLiteral("import"),
                                             {QStringLiteral("-window"), QStringLiteral("root"), Q(rest)});
            std::printf("shot %s rc=%d\n", rest.c_str(), rc);
            if (rc != 0)
                code = 5;
        } else {
            std::printf("unknown step %s\n", step.c_str());
            code = 4;
        }
        std::fflush(stdout);
        QTimer::singleShot(150, next);
    };
    QTimer::singleShot(300, next);
    tool->OnNotify(nullptr, &device); // the tool's dialog, modal, until 7061
    std::printf("tool ended\n");

    device.Disconnect(L"host");
    tool->Exit();
    device.Close(true);
    winmsg::SetAsker({});
    winmsg::SetFileAsker({});
    std::printf("end\n");
    std::fflush(stdout);
    return code;
}
