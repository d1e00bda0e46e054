// A small host for the property panel, doing what the main frame does when the user selects a device in
// the tree: it loads the panel plug-in by name, docks its window, makes the device of --model at
// --address/--port (connected by --comtype: 0 Ethernet, 1 GPIB, 3 USB; a QW750 or QW780 is that family's
// device, a QW41 .. QW46H a power meter, an MXR900 the data recorder) and attaches it. It connects through
// the window's own button (the recorder's window has none: the host connects it), unless --no-connect,
// then plays the --do steps in order:
//   select:<name>=<item text> or select:<name>=#<position>   choose in a list (also a sheet's navigator)
//   click:<name>                                             press a button
//   type:<name>=<text>                                       type into an edit key by key, then leave it
//   text:<name>=<text>                                       paste into an edit, then leave it
//   answer:ok|cancel                                         how the next message box is answered
//   close                                                    Esc to the top dialog
//   lists                                                    print every list of the panel and its dialogs
//   enabled:<name>                                           print whether a control can be used
//   shot:<file>                                              a screenshot of the screen
//   menu:<item text>                                         choose the item of the open popup menu
//   mark:<menu>=<item text>                                  print whether a range menu's item is checked
//   checked:<name>                                           print whether a check box is ticked
//   text?:<name>                                             print a control's text
//   wait:<ms>                                                let the event loop run that long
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

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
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

bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll, limit;
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.start(limitMs);
    loop.exec();
    return met;
}

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// The control of that name in a dialog: a shown one before a hidden one (a dialog's own sub-dialogs may
// use the same ids).
template <class T> T* FindIn(QDialog* dialog, const QString& name)
{
    if (dialog->objectName() == name)
        return qobject_cast<T*>(dialog);
    const QList<T*> found = dialog->findChildren<T*>(name);
    for (T* control : found)
        if (control->isVisible())
            return control;
    return found.isEmpty() ? nullptr : found.front();
}

// The control of that name in the panel or in a dialog the panel opened (the modal one on top first).
template <class T> T* Find(QWidget* panel, const QString& name)
{
    if (auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        if (T* found = FindIn<T>(top, name))
            return found;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            if (T* found = FindIn<T>(dialog, name))
                return found;
    // Both analyser windows have connect buttons: the shown family window's count.
    const QList<T*> found = panel->findChildren<T*>(name);
    for (T* control : found)
        if (control->isVisible())
            return control;
    return found.isEmpty() ? nullptr : found.front();
}

template <class T> T* WaitForControl(QWidget* panel, const QString& name)
{
    T* found = nullptr;
    WaitFor([&] { return (found = Find<T>(panel, name)) != nullptr && found->isEnabled(); }, 5000);
    return found ? found : Find<T>(panel, name);
}

void Leave(QLineEdit* edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

void PrintLists(QWidget* panel)
{
    // The panel's lists, then those of the dialogs it opened.
    QList<QComboBox*> lists = panel->findChildren<QComboBox*>();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            lists += dialog->findChildren<QComboBox*>();
    for (QComboBox* list : lists) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        std::printf("list %s [%s] = %s\n", list->objectName().toUtf8().constData(),
                    items.join(QLatin1Char('|')).toUtf8().constData(),
                    list->currentText().toUtf8().constData());
    }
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
    int nextAnswer = winmsg::IDOK;
    winmsg::SetAsker([&](const winmsg::Question& q) {
        std::printf("box %s: %s\n", QString::fromStdWString(q.caption).toUtf8().constData(),
                    QString::fromStdWString(q.text).toUtf8().constData());
        std::fflush(stdout);
        const int answer = nextAnswer;
        nextAnswer = winmsg::IDOK;
        return answer;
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
    std::function<void()> next;
    bool done = false;
    next = [&] {
        if (o.steps.empty()) {
            done = true;
            return;
        }
        const std::string step = o.steps.front();
        o.steps.pop_front();
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string rest = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        const size_t eq = rest.find('=');
        const QString name = Q(rest.substr(0, eq));
        const QString value = eq == std::string::npos ? QString() : Q(rest.substr(eq + 1));
        std::printf("step %s\n", step.c_str());
        std::fflush(stdout);
        if (verb == "select" && Find<QListWidget>(window, name)) {
            auto* list = Find<QListWidget>(window, name);
            const auto items = list->findItems(value, Qt::MatchExactly);
            if (value.startsWith(QLatin1Char('#')))
                list->setCurrentRow(value.mid(1).toInt());
            else if (!items.isEmpty())
                list->setCurrentItem(items.front());
            else {
                std::printf("no entry %s in %s\n", value.toUtf8().constData(), name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "select") {
            if (auto* list = WaitForControl<QComboBox>(window, name)) {
                const int position =
                    value.startsWith(QLatin1Char('#')) ? value.mid(1).toInt() : list->findText(value);
                if (position < 0 || position >= list->count()) {
                    std::printf("no entry %s in %s\n", value.toUtf8().constData(), name.toUtf8().constData());
                    code = 4;
                } else {
                    list->setCurrentIndex(position);
                }
            } else {
                std::printf("no list %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "click") {
            if (auto* button = WaitForControl<QAbstractButton>(window, name))
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            else {
                std::printf("no button %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "type" || verb == "text") {
            if (auto* edit = WaitForControl<QLineEdit>(window, name)) {
                edit->setFocus();
                edit->selectAll();
                if (verb == "type") {
                    for (QChar c : value) {
                        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                        QCoreApplication::sendEvent(edit, &press);
                    }
                } else {
                    QGuiApplication::clipboard()->setText(value);
                    edit->paste();
                }
                Leave(edit);
            } else {
                std::printf("no edit %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "answer") {
            nextAnswer = rest == "cancel" ? winmsg::IDCANCEL : winmsg::IDOK;
        } else if (verb == "close") {
            if (QWidget* top = QApplication::activeModalWidget()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &escape);
            }
        } else if (verb == "lists") {
            PrintLists(window);
        } else if (verb == "enabled") {
            QWidget* control = nullptr;
            WaitFor([&] { return (control = Find<QWidget>(window, name)) != nullptr; }, 5000);
            if (control)
                std::printf("enabled %s %d\n", name.toUtf8().constData(), control->isEnabled() ? 1 : 0);
            else {
                std::printf("no control %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "menu") {
            QMenu* open = nullptr;
            WaitFor(
                [&] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                            open = menu;
                    return open != nullptr;
                },
                5000);
            QAction* item = nullptr;
            for (QAction* action : open ? open->actions() : QList<QAction*>())
                if (action->text() == Q(rest))
                    item = action;
            if (item)
                item->trigger();
            else {
                std::printf("no menu item %s\n", rest.c_str());
                code = 4;
            }
        } else if (verb == "mark") {
            QMenu* menu = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && qobject_cast<QMenu*>(top))
                    menu = qobject_cast<QMenu*>(top);
            QAction* item = nullptr;
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                if (action->text() == value)
                    item = action;
            if (item)
                std::printf("mark %s %s %d\n", name.toUtf8().constData(), value.toUtf8().constData(),
                            item->isChecked() ? 1 : 0);
            else {
                std::printf("no menu item %s\n", rest.c_str());
                code = 4;
            }
        } else if (verb == "checked") {
            if (auto* box = Find<QAbstractButton>(window, name))
                std::printf("checked %s %d\n", name.toUtf8().constData(), box->isChecked() ? 1 : 0);
            else {
                std::printf("no box %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "text?") {
            QWidget* control = Find<QWidget>(window, name);
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(control))
                text = label->text();
            else if (auto* edit = qobject_cast<QLineEdit*>(control))
                text = edit->text();
            else if (auto* list = qobject_cast<QComboBox*>(control))
                text = list->currentText();
            if (control)
                std::printf("text %s [%s]\n", name.toUtf8().constData(), text.toUtf8().constData());
            else {
                std::printf("no control %s\n", name.toUtf8().constData());
                code = 4;
            }
        } else if (verb == "wait") {
            WaitFor([] { return false; }, std::atoi(rest.c_str()));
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
        // A pass of the event loop between steps, so that what a step posted is handled first.
        QTimer::singleShot(100, next);
    };
    QTimer::singleShot(300, next);
    WaitFor([&] { return done && !QApplication::activeModalWidget(); }, 120000);
    std::printf("name %s\n", QString::fromStdWString(device.GetName()).toUtf8().constData());

    device.Disconnect(L"ForceConnect");
    dock->setWidget(nullptr);
    window->setParent(nullptr);
    panel->DetachDevice(&device);
    panel->Exit();
    device.Close(true);
    winmsg::SetAsker({});
    winmsg::SetMainWindow(nullptr);
    std::printf("end\n");
    std::fflush(stdout);
    return code;
}
