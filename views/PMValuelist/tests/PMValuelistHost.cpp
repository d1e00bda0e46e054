// A small host for the list view, doing what the main window does for a power-meter leaf: it loads the
// plug-in by name, builds the view's ribbon buttons from the layout the plug-in hands over, creates the
// view, attaches it to a power-meter device and gives it its source. Then it plays the user: confirms the
// settings pane, presses start, takes two screenshots of the screen while readings arrive, presses stop
// and closes the view. It prints what the view showed at each shot.
//
// Usage: PMValuelistHost --address A --port N --shots DIR
#include "app/device/PMDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "compat/module/Module.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Runs one live session of the view and turns its outcome into the exit code: 2 when the view or
// the device could not be set up, 3 when a screenshot command failed, 4 when no readings arrived
// in time, 0 otherwise; a later screenshot failure replaces 4 by 3. Commands go to the view
// through the ribbon actions, whose enabled state the view itself supplies. Waits go through
// WaitFor, which keeps the Qt event loop running, so the view can go on updating the labels and
// cells that Text and Cell read.
struct Options {
    std::string address = "127.0.1.195";
    int port = 5025;
    std::string shots = ".";
};

// Runs the event loop until condition holds or the limit passes.
bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    QEventLoop loop;
    QTimer poll, limit;
    // A condition that holds at once returns before a timer starts. One that stays false makes the
    // call a plain pause with events still handled, as main uses it with 300 and 200 ms.
    bool met = condition();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (met)
        return true;
    // The condition is polled every 20 ms; if the limit fires first, the loop quits with met still
    // false.
    poll.start(20);
    limit.start(limitMs);
    loop.exec();
    return met;
}

QString Text(QWidget* root, const char* name)
{
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("?");
}

// The table number becomes part of the object name, so 2 looks for "table2". A missing table and a
// cell without an item both give "?".
QString Cell(QWidget* root, int table, int row, int column)
{
    auto* t = root->findChild<QTableWidget*>(QStringLiteral("table%1").arg(table));
    return t && t->item(row, column) ? t->item(row, column)->text() : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--address"))
            o.address = argv[i + 1];
        else if (!std::strcmp(argv[i], "--port"))
            o.port = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--shots"))
            o.shots = argv[i + 1];
    }
    QApplication app(argc, argv);
    compat::winmsg::QtMessageLayer messages;
    compat::winmsg::QtWindow mainWindowMessages(
        [](compat::winmsg::UINT, compat::winmsg::WPARAM, compat::winmsg::LPARAM) -> compat::winmsg::LRESULT {
            return 0;
        });
    compat::winmsg::SetMainWindow(mainWindowMessages.hwnd());

    // The plug-in, as the device tree names it.
    std::string error;
    compat::ModuleHandle library = compat::LoadModule("PMValuelist.dll", Utility::GetProgramFolder(), &error);
    if (!library) {
        std::printf("cannot load the view library: %s\n", error.c_str());
        return 2;
    }
    auto getInterface = compat::GetModuleFunction<GetViewInterfaceFunction>(library, kViewPluginExport);
    ViewPluginDesc desc;
    // Cleared first, so that the check below finds null in the create and toolbar pointers if the
    // plug-in does not fill them.
    std::memset(&desc, 0, sizeof desc);
    if (!getInterface || getInterface(L"数值列表", &desc) != 1 || !desc.create || !desc.toolbar) {
        std::printf("the view library gives no view\n");
        return 2;
    }
    ToolbarInfo ribbon{};
    desc.toolbar(&ribbon);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QW46 (%1) 数值列表").arg(QString::fromStdString(o.address)));
    window.resize(1260, 780);
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    IView* view = desc.create();
    auto* toolbar = sdk::QueryAs<IToolbar>(view, IID_TOOLBAR);
    QWidget* viewWindow = view->Create(central);

    // The ribbon tab's buttons, from the layout text.
    auto* bar = window.addToolBar(QStringLiteral("ribbon"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    std::map<int, QAction*> actions;
    QXmlStreamReader xml(QString::fromWCharArray(ribbon.ribbon));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("Control")) {
            // The control's Id is both the key in actions and the command number given to
            // OnCommand and OnUpdate.
            const int id = xml.attributes().value(QStringLiteral("Id")).toInt();
            QAction* action = bar->addAction(xml.attributes().value(QStringLiteral("Caption")).toString());
            action->setToolTip(xml.attributes().value(QStringLiteral("TooltipText")).toString());
            actions[id] = action;
            QObject::connect(action, &QAction::triggered,
                             [toolbar, id] { toolbar->OnCommand(id, nullptr, nullptr); });
        }
    }
    // Runs every 100 ms from the timer, and is called directly where the session is about to read
    // or use an enabled state, which could otherwise be out of date.
    auto updateRibbon = [&] {
        for (auto& [id, action] : actions) {
            shell::CommandUpdate update;
            update.id = id;
            toolbar->OnUpdate(&update, nullptr);
            action->setEnabled(update.enabled);
        }
    };
    QTimer ribbonTimer;
    QObject::connect(&ribbonTimer, &QTimer::timeout, updateRibbon);
    ribbonTimer.start(100);

    // The device of the leaf.
    PMDevice device;
    DeviceCreateInfo info;
    const std::wstring name = L"QW46:" + std::wstring(o.address.begin(), o.address.end());
    info.name = name.c_str();
    info.id = L"Name1";
    info.model = L"QW46";
    info.ethernet.SetHost(o.address);
    info.ethernet.port = o.port;
    if (!device.Create(&info)) {
        std::printf("the device cannot be created\n");
        return 2;
    }
    device.AddDisplay(view);
    auto* analysis = sdk::QueryAs<IAnalysis>(view, IID_ANALYSIS);
    analysis->SetSource(&device);
    device.AddAnalysis(analysis);
    window.show();
    QObject::connect(central, &QObject::objectNameChanged, [] {});
    viewWindow->resize(central->size());
    QTimer fit;
    // No layout is set on the central widget here, so a timer keeps the view at its size.
    QObject::connect(&fit, &QTimer::timeout, [&] { viewWindow->resize(central->size()); });
    fit.start(100);

    int code = 0;
    auto shot = [&](int n) {
        const QString file = QString::fromStdString(o.shots) + QStringLiteral("/pmvaluelist_%1.png").arg(n);
        // Takes the whole X screen with ImageMagick's import. The call blocks without running this
        // event loop, so events that arrive meanwhile do not change the texts printed next.
        const int rc = QProcess::execute(QStringLiteral("import"),
                                         {QStringLiteral("-window"), QStringLiteral("root"), file});
        std::printf(
            "shot %d %s rc=%d state=%s mode=%s count=%s U1=%s I1=%s P1=%s Usum=%s Uk1=%s\n", n,
            file.toUtf8().constData(), rc, Text(viewWindow, "6002").toUtf8().constData(),
            Text(viewWindow, "6004").toUtf8().constData(), Text(viewWindow, "6009").toUtf8().constData(),
            Cell(viewWindow, 0, 0, 1).toUtf8().constData(), Cell(viewWindow, 0, 1, 1).toUtf8().constData(),
            Cell(viewWindow, 0, 2, 1).toUtf8().constData(), Cell(viewWindow, 0, 0, 4).toUtf8().constData(),
            Cell(viewWindow, 2, 3, 1).toUtf8().constData());
        std::fflush(stdout);
        if (rc != 0)
            code = 3;
    };
    // Label 6009 is read up to its slash: "12/1000" would give 12. Text without a number gives 0,
    // so a missing label counts as no readings.
    auto count = [&] { return Text(viewWindow, "6009").section(QLatin1Char('/'), 0, 0).trimmed().toInt(); };

    // The user: confirm the settings pane (the list pane comes up), start, watch, stop, close.
    WaitFor([] { return false; }, 300);
    updateRibbon();
    // The layout must hold controls 7001 to 7003, as the map returns a null action for an id it
    // does not have.
    actions[7001]->trigger(); // the settings pane
    updateRibbon();
    WaitFor([] { return false; }, 200);
    if (actions[7002]->isEnabled())
        std::printf("start is offered while the settings pane shows\n");
    shot(0); // the settings pane
    auto* confirm = viewWindow->findChild<QPushButton*>(QStringLiteral("1046"));
    if (confirm)
        confirm->click();
    WaitFor(
        [&] {
            updateRibbon();
            return actions[7002]->isEnabled();
        },
        5000);
    actions[7002]->trigger();
    // The cell is checked as well as the counter, so the first shot waits until the table shows a
    // value.
    if (!WaitFor([&] { return count() >= 4 && Cell(viewWindow, 0, 0, 1) != QString(); }, 30000)) {
        std::printf("no readings arrived: count %d\n", count());
        code = 4;
    }
    shot(1);
    const int first = count();
    // Six more readings give the values time to move between the shots; if the limit passes, the
    // second shot is taken all the same.
    WaitFor([&] { return count() >= first + 6; }, 30000);
    shot(2);
    updateRibbon();
    actions[7003]->trigger();
    std::printf("after stop: state=%s running-stop-enabled=%d\n",
                Text(viewWindow, "6002").toUtf8().constData(), actions[7003]->isEnabled() ? 1 : 0);
    std::printf("close answer %d\n", view->CanClose(0, 0));
    // The device drops the display and the ribbon timer stops before the release, as both call
    // into the view.
    device.RemoveDisplay(view);
    ribbonTimer.stop();
    view->Release();
    device.Close(true);
    compat::winmsg::SetMainWindow(nullptr);
    std::fflush(stdout);
    return code;
}
