// A small host for the one-key configuration tool, doing what the main frame does when the user presses the
// tool's button: it loads the plug-in from the program's tools folder by its absolute path, makes the
// device of --model at --address/--port, connects it and runs the tool, playing the --do steps in order:
//   click:<id>        press a button of the tool's windows (7061 ends the tool)
//   file:<path>       the answer to the next file question; a file dialog that opens with no answer
//                     given before fails the run ("file dialog <title> not answered"), as a user's
//                     run would wait there
//   answer:ok|cancel  how the next message box is answered
//   wait:<text>       wait (up to 15 s) until a message box has shown that text, so that the next step
//                     plays after the run that ends with it
//   shot:<file>       a screenshot of the screen
//   page:<caption>    show that page of the configuration sheet
//   select:<id>=<text> choose in a list of a page
//   type:<id>=<text>  clear an edit and type into it key by key, then leave it
//   paste:<id>=<text> paste the text into an edit through the clipboard (the edit's own paste), then leave it
//   read:<id>         print what a label, an edit or a list shows ("text <id>: <text>")
//   raw:<command>     send a command on the tool's own link; with '?' print the reply ("raw <command> ->
//   <reply>") check:<id>        check a radio button or check box of a page (a click, unless it is checked
//   already) pick:<n>|none     answer the wiring picture chooser: picture n (0 1P2W .. 4 3V3A) or a click
//   beside them finish            the sheet's "完 成"
// A step on a control that is disabled fails the run, as a click or a key there would do nothing.
// Each message box prints its text on a line ("box <caption>: <text>"). Steps run from the event loop, so a
// step after one that starts a long run plays inside it (a screenshot while the progress window shows).
#include "app/device/IDevController.h"
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "compat/module/Module.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

template <class T> T* FindVisible(const QString& name)
{
    // The modal window first: a page's controls before the main dialog's.
    if (QWidget* modal = QApplication::activeModalWidget())
        for (T* found : modal->findChildren<T*>(name))
            if (found->isVisible())
                return found;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible())
                    return found;
    return nullptr;
}

QAbstractButton* FindButton(const QString& name)
{
    return FindVisible<QAbstractButton>(name);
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
    std::wstring boxes; // every text shown so far, one a line
    winmsg::SetAsker([&](const winmsg::Question& q) {
        boxes += q.text + L"\n";
        std::printf("box %s: %s\n", QString::fromStdWString(q.caption).toUtf8().constData(),
                    QString::fromStdWString(q.text).toUtf8().constData());
        std::fflush(stdout);
        const int answer = nextAnswer;
        nextAnswer = winmsg::IDOK;
        return answer;
    });
    int code = 0;
    std::deque<std::wstring> files;
    winmsg::SetFileAsker([&](const winmsg::FileQuestion& q) -> std::vector<std::wstring> {
        std::printf("file question %s\n", QString::fromStdWString(q.name).toUtf8().constData());
        if (files.empty()) {
            std::printf("file dialog %s not answered\n",
                        QString::fromStdWString(q.caption).toUtf8().constData());
            std::fflush(stdout);
            code = 4;
            return {};
        }
        std::fflush(stdout);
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
    auto* controller =
        static_cast<device::IDevController*>(sdk::QueryAs<::IDevController>(&device, IID_DEV_CONTROLLER));

    int waits = 0;
    std::function<void()> next;
    next = [&] {
        if (steps.empty())
            return;
        const std::string step = steps.front();
        steps.pop_front();
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string rest = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        // A step on a control not there yet (the sheet opens after the read) waits for it, up to 15 s.
        const size_t eq0 = rest.find('=');
        const QString target = verb == "page"     ? QStringLiteral("navigator")
                               : verb == "finish" ? QStringLiteral("1")
                               : verb == "pick"   ? QStringLiteral("116")
                                                  : Q(rest.substr(0, eq0));
        const bool needsControl = verb == "click" || verb == "page" || verb == "select" || verb == "type" ||
                                  verb == "paste" || verb == "read" || verb == "finish" || verb == "check" ||
                                  verb == "pick";
        const bool notYet = verb == "wait" ? boxes.find(Q(rest).toStdWString() + L"\n") == std::wstring::npos
                                           : needsControl && !FindVisible<QWidget>(target);
        if (notYet && ++waits < 100) {
            steps.push_front(step);
            QTimer::singleShot(150, next);
            return;
        }
        waits = 0;
        std::printf("step %s\n", step.c_str());
        std::fflush(stdout);
        const bool acts = needsControl && verb != "read" && verb != "page" && verb != "pick";
        if (QWidget* control = acts ? FindVisible<QWidget>(target) : nullptr;
            control && !control->isEnabled()) {
            std::printf("control %s disabled\n", target.toUtf8().constData());
            code = 4;
        } else if (verb == "click") {
            if (auto* button = FindButton(Q(rest)))
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            else {
                std::printf("no button %s\n", rest.c_str());
                code = 4;
            }
        } else if (verb == "check") {
            if (auto* button = FindButton(Q(rest))) {
                if (!button->isChecked())
                    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            } else {
                std::printf("no button %s\n", rest.c_str());
                code = 4;
            }
        } else if (verb == "pick") {
            auto* chooser = FindVisible<QDialog>(QStringLiteral("116"));
            QAbstractButton* picture =
                rest == "none" || !chooser
                    ? nullptr
                    : chooser->findChild<QAbstractButton*>(QString::number(10074 + std::atoi(rest.c_str())));
            if (!chooser) {
                std::printf("no picture chooser\n");
                code = 4;
            } else if (picture) {
                QMetaObject::invokeMethod(picture, &QAbstractButton::click, Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(chooser, &QDialog::reject, Qt::QueuedConnection);
            }
        } else if (verb == "page") {
            auto* list = FindVisible<QListWidget>(QStringLiteral("navigator"));
            const auto items = list ? list->findItems(Q(rest), Qt::MatchExactly) : QList<QListWidgetItem*>();
            if (items.isEmpty()) {
                std::printf("no page %s\n", rest.c_str());
                code = 4;
            } else {
                list->setCurrentItem(items.front());
            }
        } else if (verb == "read") {
            QString shown;
            bool found = true;
            if (auto* label = FindVisible<QLabel>(target))
                shown = label->text();
            else if (auto* edit = FindVisible<QLineEdit>(target))
                shown = edit->text();
            else if (auto* list = FindVisible<QComboBox>(target))
                shown = list->currentText();
            else
                found = false;
            if (found) {
                std::printf("text %s: %s\n", target.toUtf8().constData(), shown.toUtf8().constData());
            } else {
                std::printf("no control %s\n", target.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "paste") {
            const size_t eq = rest.find('=');
            if (auto* edit = FindVisible<QLineEdit>(target)) {
                QGuiApplication::clipboard()->setText(eq == std::string::npos ? QString()
                                                                              : Q(rest.substr(eq + 1)));
                edit->setFocus();
                edit->selectAll();
                edit->paste();
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(edit, &out);
            } else {
                std::printf("no edit %s\n", target.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "raw") {
            std::string reply;
            const int rc = controller
                               ? controller->QueryRawCommand(rest, reply, rest.find('?') != std::string::npos)
                               : -1;
            std::printf("raw %s -> %s (%d)\n", rest.c_str(), reply.c_str(), rc);
            if (rc != 0)
                code = 4;
        } else if (verb == "select" || verb == "type") {
            const size_t eq = rest.find('=');
            const QString name = Q(rest.substr(0, eq));
            const QString value = eq == std::string::npos ? QString() : Q(rest.substr(eq + 1));
            if (auto* list = verb == "select" ? FindVisible<QComboBox>(name) : nullptr) {
                const int position = list->findText(value);
                if (position < 0) {
                    std::printf("no entry %s in %s\n", value.toUtf8().constData(), name.toUtf8().constData());
                    code = 4;
                } else {
                    list->setCurrentIndex(position);
                }
            } else if (auto* edit = verb == "type" ? FindVisible<QLineEdit>(name) : nullptr) {
                edit->setFocus();
                edit->selectAll();
                // What the edit held goes first, as the user's Backspace over the selection takes it.
                QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
                QCoreApplication::sendEvent(edit, &erase);
                for (QChar c : value) {
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                    QCoreApplication::sendEvent(edit, &press);
                }
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(edit, &out);
            } else {
                std::printf("no control %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "finish") {
            if (auto* done = FindVisible<QAbstractButton>(QStringLiteral("1")))
                QMetaObject::invokeMethod(done, &QAbstractButton::click, Qt::QueuedConnection);
            else {
                std::printf("no sheet\n");
                code = 4;
            }
        } else if (verb == "file") {
            files.push_back(Q(rest).toStdWString());
        } else if (verb == "wait") {
            // the text was shown: nothing more to do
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
