// LiveViewDemo: one live view plug-in, or one terminal display module, on a simulated instrument, so that a
// view or a module can be tried by hand and looked at from outside (tests read what it prints and the
// pictures it writes).
//
//   LiveViewDemo [--model M] [--address A --port N | --sim-args "<qwsim options>"]
//                (--plugin NAME [--view VIEW] | --module NAME)
//                [--start] [--mode n] [--keys k,k,...] [--ribbon id=text ...] [--elements n] [--save path]
//                [--do step | --command id | --click id | --import a,b,... | --press caption ...]
//                [--seconds n [--screenshot file.png]] [--dump name]
//
// - Without --address it starts the stage's qwsim for the model on a free port of 127.0.0.1 (and ends it
//   when it ends); with --address and --port it uses a simulator (or instrument) already running there.
//   --sim-args gives the started simulator further options (split at blanks, quotes group), such as
//   "--scenario signal.json".
// - It creates the device of the model's family, as the device list does, with a host of its own.
// - --plugin NAME: the view plug-in NAME.dll of the program folder, with the view the model's device tree
//   names for it, its ribbon tab above it, attached to the device as the main window attaches a view.
//   --start uses the tab's start command (the control whose caption begins with "开始"). --view VIEW takes
//   the leaf whose view string is VIEW (its title with it), for a plug-in that serves several views.
// - --module NAME: the terminal display module Views/qw/NAME.dll in a module pane (the live views' host
//   base) beside a soft-key column: the column shows what the module's SetSoftKey and menu-title request
//   give, answers GetSoftKeyRect with a key's rectangle on the screen, and sends a clicked key to the
//   module; PC keys become terminal keys (F1 to F9 the soft keys, Esc back, the arrows, Enter). --start
//   connects the device and starts live reading in mode --mode (default 0). Only the analysers of the
//   QW760 family give their displays a host table; for another family the demo says so and ends.
// - --keys sends terminal keys to the display once it is shown.
// - --ribbon <control id>=<item text> (repeatable, taken in order, after --start): picks that entry of the
//   view's ribbon list with that layout id as a user would (a check box: "1" checks it, "0" clears it),
//   once the list holds it, and lets the view handle the pick.
// - --elements n: the simulator plays an analyser of n elements, and a view's device is connected before
//   the view is attached, so that the device's information holds the instrument's element count.
// - The steps, one list in command-line order, played from the view's activation on and each after the one
//   before (views/host/HostSteps.h: a command may open a modal dialog, in which the steps after it act; the
//   next command waits until it returns; a step waits at most 60 s for its control, which must be shown):
//   --do <step> is any step of that list or of the demo's own:
//     command:<id>          the view's tab handles command id as if its control was used
//     press:<caption>       presses the shown, usable button with that caption ('&' marks aside): a
//                           ribbon control or a dialog's button
//     import:<a,b,...>      from here on the file question to open files is answered with these paths
//                           (in this order), each time it is asked; a question asked before the first
//                           import step is reached gets that step's paths; an import dialog that
//                           opens while the run has import steps has its local button (8000) pressed
//                           by itself (printed "import presses 8000"), unless a click:8000 step does it
//     cursors:<row>=<l>,<r> places the two cursors of the chart row titled <row> at x = l and x = r
//                           (seconds), by a left and a right click where the chart shows those values
//     tick:<list>=<row>     clicks the check box of the list's row whose first cell reads <row> where a
//                           user clicks it (printed "tick <list>=<row> on|off", as the box then stands)
//     key:<key> [<key> ...] presses the keys on the X server's keyboard (xdotool's names: Return,
//                           BackSpace, Left, a ...): they reach the control with the focus as a keyboard's do
//   --command id, --click id, --import a,b,... and --press caption are short for command:id, click:id,
//   import:a,b,... and press:caption. --start, --keys and --ribbon come first, after the activation.
//   --at <seconds>=<step> is the same step, held until that second of the suite's tick from the view's
//   opening (printed "at <seconds>" when it is played); it stands in the one list with the others.
// - --time-scale n: the suite's tick runs n times faster (Utility::SetTickScale, the device polls as many
//   times faster), and the simulator the demo starts gets "--time-scale n"; a simulator given by
//   --address/--port must run with the same scale.
// - --save path answers the run's questions for a file to save with path, and a view's name dialog (a
//   modal dialog whose one edit is its only input, with a default button) with the path's last part
//   ("name <caption>: <text>"), pressing its default button.
// - --folder path answers the run's folder questions (an export's target folder) with path ("files
//   folder: 1"); without it a folder question gets the --save path as before.
// - With steps or --save, every message box is printed and answered: "box <caption>: <text>" (line breaks
//   as blanks), OK unless an answer step comes before it: answer:yes or answer:ok gives Yes on a box that
//   asks yes or no and OK on another, answer:no its No (Cancel on an OK/Cancel box), answer:cancel its
//   Cancel (No on a yes/no box); the answer taken is printed ("answer yes"). A document the view has the
//   desktop open (a finished report) is printed instead: "open <path>".
// - PC keys pressed in the demo's window go to the module's or the view's display as terminal keys (F1 to
//   F9, Esc, Backspace, the arrows, Enter), except in a control that takes typed text (an edit), which
//   keeps them.
// - A view is activated once it is attached, as the main window activates the frame it opens.
// - --dump <object name> (repeatable, dumped in order): once the picks and --seconds are done, prints the
//   model of the table or list with that object name as it shows: "dump <name>", the header, a line per
//   shown row (cells separated by tabs, child rows indented two blanks per level), then "dump end".
// - --seconds n: after n seconds it writes the window into --screenshot (PNG) and ends; without it, it
//   runs until the window is closed, unless --dump is given: then it ends once the dump is written. Once
//   every step is played, a dialog left open is closed as Esc closes it ("close <title>"), and the run ends
//   then: one the last step's work opened (a finished export's progress, the download's after a 停止) n
//   seconds after it came up; the one the last step acted in (an export's report options) once that work
//   has shown its end (a box answered, or a dialog it opened closed) and nothing of it is shown, n seconds
//   (at least one) later. Each only while its own loop runs.
// Every log line of the display (its DisplayLog), every soft-key label, menu title, status text and log
// line of the device, the attach answer and the live views' own log lines go to standard output, one per
// line, flushed at once.
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/sdk/IConnectingDialog.h"
#include "chart/ChartTypes.h"
#include "chart/Plotsmith.h"
#include "app/sdk/IDeviceHost.h"
#include "app/shell/PluginTrees.h"
#include "app/shell/ProgramDevices.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "app/shell/services/GlobalNameTables.h"
#include "app/shell/services/LanguageTexts.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/ProgramFolder.h"
#include "base/ReleasePtr.h"
#include "base/TickCount.h"
#include "comm/TransportParams.h"
#include "compat/module/Module.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/ReportControl.h"
#include "compat/ui/Ribbon.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/host/HostSteps.h"
#include "views/host/InvokeViewBase.h"
#include "views/host/ViewLog.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/loglevel.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One line on standard output, at once (a test reads it while the demo runs).
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

struct Options {
    std::string model = "QW760";
    std::string address;
    int port = 0;
    std::string plugin;
    std::string module;
    bool start = false;
    int mode = 0;
    std::vector<int> keys;
    int seconds = -1;
    std::string screenshot;
    std::vector<std::pair<int, std::string>> ribbon;
    std::vector<std::string> dump;
    int elements = 0;
    std::string save;
    std::string folder;
    std::string view;
    QStringList simArgs;
    // The steps in command-line order; import steps' paths also in imports.
    std::deque<std::string> steps;
    std::vector<std::vector<std::string>> imports;
    int timeScale = 0;
};

constexpr const char* kUsage =
    "usage: LiveViewDemo [--model M] [--address A --port N | --sim-args \"<qwsim options>\"]\n"
    "                    (--plugin NAME [--view VIEW] | --module NAME)\n"
    "                    [--start] [--mode n] [--keys k,k,...] [--ribbon id=text ...] [--elements n]\n"
    "                    [--save path] [--folder path] [--do step | --command id | --click id | --import "
    "a,b,... |\n"
    "                     --press caption ... | --at seconds=step ...] [--time-scale n]\n"
    "                    [--seconds n [--screenshot file.png]] [--dump name]\n";

// The paths of an import step.
std::vector<std::string> ImportPaths(const std::string& list)
{
    std::vector<std::string> paths;
    for (const QString& path : QString::fromStdString(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        paths.push_back(path.toStdString());
    return paths;
}

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--start") {
            o.start = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (name == "--model")
            o.model = value;
        else if (name == "--address")
            o.address = value;
        else if (name == "--port")
            o.port = std::atoi(value.c_str());
        else if (name == "--plugin")
            o.plugin = value;
        else if (name == "--module")
            o.module = value;
        else if (name == "--mode")
            o.mode = std::atoi(value.c_str());
        else if (name == "--seconds")
            o.seconds = std::atoi(value.c_str());
        else if (name == "--screenshot")
            o.screenshot = value;
        else if (name == "--dump")
            o.dump.push_back(value);
        else if (name == "--elements")
            o.elements = std::atoi(value.c_str());
        else if (name == "--save")
            o.save = value;
        else if (name == "--folder")
            o.folder = value;
        else if (name == "--view")
            o.view = value;
        else if (name == "--sim-args")
            o.simArgs = QProcess::splitCommand(QString::fromStdString(value));
        else if (name == "--click")
            o.steps.push_back("click:" + value);
        else if (name == "--command")
            o.steps.push_back("command:" + value);
        else if (name == "--press")
            o.steps.push_back("press:" + value);
        else if (name == "--time-scale") {
            o.timeScale = std::atoi(value.c_str());
            if (o.timeScale < 1)
                return std::nullopt;
        } else if (name == "--import" || name == "--do" || name == "--at") {
            std::string step = name == "--do" ? value : "import:" + value;
            if (name == "--at") {
                // A wait for the second, then the step itself.
                const std::size_t equals = value.find('=');
                if (equals == std::string::npos || equals == 0 || equals + 1 >= value.size())
                    return std::nullopt;
                o.steps.push_back("at:" + value.substr(0, equals));
                step = value.substr(equals + 1);
            }
            if (step.rfind("import:", 0) == 0)
                o.imports.push_back(ImportPaths(step.substr(7)));
            o.steps.push_back(step);
        } else if (name == "--ribbon") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                return std::nullopt;
            o.ribbon.emplace_back(std::atoi(value.substr(0, equals).c_str()), value.substr(equals + 1));
        } else if (name == "--keys") {
            for (const QString& key :
                 QString::fromStdString(value).split(QLatin1Char(','), Qt::SkipEmptyParts))
                o.keys.push_back(key.trimmed().toInt());
        } else
            return std::nullopt;
    }
    if (o.plugin.empty() == o.module.empty() || (o.address.empty() != (o.port == 0)) || o.seconds < -1)
        return std::nullopt;
    return o;
}

// The stage's simulator for one model on a free port, ended with the object.
class Simulator {
public:
    bool Start(const std::string& model, int elements, const QStringList& more)
    {
        m_process.setProgram(QString::fromStdString(Utility::GetProgramFolder() + "/qwsim"));
        QStringList arguments{QStringLiteral("--model"),   QString::fromStdString(model),
                              QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("--port"),    QStringLiteral("0")};
        if (elements > 0)
            arguments << QStringLiteral("--elements") << QString::number(elements);
        arguments << more;
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // Its first line names the port it bound.
        while (m_process.waitForReadyRead(10000) || m_process.canReadLine()) {
            if (!m_process.canReadLine())
                continue;
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("port ")) {
                m_port = line.mid(5).toInt();
                return m_port > 0;
            }
        }
        return false;
    }
    int Port() const { return m_port; }
    ~Simulator()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// The program around the device: its texts go to standard output, calls that wait keep the window
// painting, and its displays get the program's settings stores and language texts.
class DemoHost final : public IDeviceHost {
public:
    void PostStatusText(const std::wstring& text) override { Say("status %s", Utf8(text).c_str()); }
    void AddAppLog(const std::wstring& text) override { Say("device log %s", Utf8(text).c_str()); }
    void SetWaitCursor(bool) override {}
    void DetachFromPropertyPanel(IDevice*) override {}
    std::unique_ptr<IConnectingDialog> CreateConnectingDialog() override { return nullptr; }
    void WaitForCall(const std::function<bool()>& done) override
    {
        if (done())
            return;
        // A step started inside this wait (a press that waits for its button, say) would hold the call,
        // and all the view does after it, until the step ended: no step starts while a call waits for
        // the link.
        struct Held {
            views::steps::StepRunner* steps;
            bool was;
            ~Held()
            {
                if (steps)
                    steps->Hold(was);
            }
        } held{steps, steps && steps->Held()};
        if (steps)
            steps->Hold(true);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            compat::winmsg::ServePendingSends();
            if (done())
                loop.quit();
        });
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    std::shared_ptr<DisplayConfiger> OpenDisplayStore(const std::string& folder, const std::string& file,
                                                      bool readOnly) override
    {
        return ::OpenDisplayStore(folder, file, readOnly);
    }
    DisplayRequestFunction DisplayRequests() override
    {
        return static_cast<int (*)(int, void*)>(&LookupLanguageText);
    }
    // The step runner, while it plays.
    views::steps::StepRunner* steps = nullptr;
};

// The soft-key column beside a module: the menu title on top, then the nine soft keys.
class SoftKeyColumn final : public QWidget {
public:
    static constexpr int kKeys = 9;

    explicit SoftKeyColumn(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("softKeys"));
        setFixedWidth(140);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("menuTitle"));
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setWordWrap(true);
        layout->addWidget(m_title);
        for (int i = 0; i < kKeys; ++i) {
            m_keys[static_cast<std::size_t>(i)] = new QPushButton(this);
            QPushButton* key = m_keys[static_cast<std::size_t>(i)];
            key->setObjectName(QStringLiteral("softKey%1").arg(i + 1));
            key->setFocusPolicy(Qt::NoFocus);
            key->setMinimumHeight(48);
            key->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            QObject::connect(key, &QPushButton::clicked, this, [this, i] {
                if (m_press)
                    m_press(i);
            });
            layout->addWidget(key);
        }
    }

    void SetKey(int index, const char* text)
    {
        if (index == -1) {
            for (QPushButton* key : m_keys)
                key->setText(QString());
            return;
        }
        // A label is the instrument's text ("Numeric & Graphic"): a push button would take its '&' for a
        // mnemonic marker, drop it and underline the next letter, so each one is doubled.
        if (index >= 0 && index < kKeys)
            m_keys[static_cast<std::size_t>(index)]->setText(
                QString::fromUtf8(text ? text : "").replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    void SetTitle(const char* title) { m_title->setText(QString::fromUtf8(title ? title : "")); }
    // The labels as the keys read them now (their accessible names: the texts as shown, without mnemonic
    // markers), joined by '|'.
    std::string Labels() const
    {
        QStringList labels;
        for (QPushButton* key : m_keys) {
            QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(key);
            labels << (shown ? shown->text(QAccessible::Name) : key->text());
        }
        return labels.join(QLatin1Char('|')).toStdString();
    }
    // The key's rectangle on the screen; false for an index outside the column.
    bool KeyRect(int index, RECT* out) const
    {
        if (index < 0 || index >= kKeys || !out)
            return false;
        const QPushButton* key = m_keys[static_cast<std::size_t>(index)];
        const QPoint origin = key->mapToGlobal(QPoint(0, 0));
        *out = RECT{origin.x(), origin.y(), origin.x() + key->width(), origin.y() + key->height()};
        return true;
    }
    void OnPress(std::function<void(int)> press) { m_press = std::move(press); }

private:
    QLabel* m_title = nullptr;
    std::array<QPushButton*, kKeys> m_keys{};
    std::function<void(int)> m_press;
};

// The demo's own entries of the device's host table. The table holds plain functions, so they reach the
// column and the entry they replaced through these globals. The soft-key entries and the menu title come
// on the user-interface thread; log lines may come from the acquisition thread too, and only go to
// standard output.
SoftKeyColumn* g_column = nullptr;
DisplayRequestFunction g_deviceRequest = nullptr;

void DemoSetSoftKey(std::int32_t index, const char* text, std::int32_t flags)
{
    Say("softkey %d %s flags=%d", index, text ? text : "(null)", flags);
    if (g_column)
        g_column->SetKey(index, text);
}

void DemoGetSoftKeyRect(std::int32_t index, RECT* out)
{
    if (g_column && g_column->KeyRect(index, out))
        Say("softkey rect %d %ld,%ld,%ld,%ld", index, static_cast<long>(out->left),
            static_cast<long>(out->top), static_cast<long>(out->right), static_cast<long>(out->bottom));
}

std::int32_t DemoRequest(std::int32_t code, void* arg)
{
    switch (code) {
    case displayrequest::kLog:
    case displayrequest::kLogVerbose:
        Say("display log %s", arg ? static_cast<const char*>(arg) : "");
        return 0;
    case displayrequest::kMenuTitle:
        Say("menu title %s", arg ? static_cast<const char*>(arg) : "");
        if (g_column)
            g_column->SetTitle(static_cast<const char*>(arg));
        return 0;
    default:
        return g_deviceRequest ? g_deviceRequest(code, arg) : 0;
    }
}

// The module pane, saying what Attach answered.
class DemoPane final : public views::CInvokeViewBase {
public:
    DemoPane(std::string moduleFile, int interfaceId)
        : CInvokeViewBase(std::move(moduleFile), interfaceId, AttachRecord::PlacedCopy)
    {
    }
    int Attach(const void* hostTable, QwInfo* info) override
    {
        const int answer = CInvokeViewBase::Attach(hostTable, info);
        Say("attach %s=%d", ModuleFile().c_str(), answer);
        return answer;
    }
};

// The interface id the live views give each module; 0 for a module no view hosts.
int ModuleInterfaceId(const std::string& module)
{
    if (module == "Roundel")
        return kCycleDisplayId;
    if (module == "Specula")
        return kFftDisplayId;
    if (module == "Arrowfield")
        return kVectorDisplayId;
    if (module == "Binstack")
        return kHistogramDisplayId;
    return 0;
}

// PC keys as terminal keys; -1 for a key that has none.
int TerminalKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F9)
        return 49 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        return terminal::kKeyBack;
    case Qt::Key_Up:
        return 272;
    case Qt::Key_Down:
        return 273;
    case Qt::Key_Left:
        return 274;
    case Qt::Key_Right:
        return 275;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return terminal::kKeyEnter;
    default:
        return -1;
    }
}

// The button a message box of that type gets for an answer step's word: ok and yes are the box's
// affirmative button (OK, or Yes where it asks yes or no), no and cancel its negative one (No where it has
// one, else Cancel; cancel is Cancel where the box has both). Without an answer step every box gets OK, as
// it always did (a yes-or-no box that compares with Yes reads it as No).
int ButtonFor(views::steps::StepRunner::Answer answer, compat::winmsg::UINT type)
{
    namespace wm = compat::winmsg;
    using Answer = views::steps::StepRunner::Answer;
    const wm::UINT buttons = type & wm::MB_TYPEMASK;
    const bool yesNo = buttons == wm::MB_YESNO || buttons == wm::MB_YESNOCANCEL;
    switch (answer) {
    case Answer::ok:
    case Answer::yes:
        return yesNo ? wm::IDYES : wm::IDOK;
    case Answer::no:
        return yesNo ? wm::IDNO : buttons == wm::MB_OK ? wm::IDOK : wm::IDCANCEL;
    case Answer::cancel:
        return buttons == wm::MB_YESNO ? wm::IDNO : buttons == wm::MB_OK ? wm::IDOK : wm::IDCANCEL;
    case Answer::none:
        break;
    }
    return wm::IDOK;
}

const char* ButtonName(int button)
{
    namespace wm = compat::winmsg;
    return button == wm::IDYES ? "yes" : button == wm::IDNO ? "no" : button == wm::IDCANCEL ? "cancel" : "ok";
}

// A control that takes typed text: a key pressed in it is the control's (Return, Backspace, the arrows
// edit there as a keyboard's do), not the terminal's.
bool TakesText(const QWidget* widget)
{
    return widget &&
           (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
            qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
            widget->testAttribute(Qt::WA_InputMethodEnabled));
}

// Presses the local button of every import dialog that opens, as the user of an import run would.
class LocalImportPresser final : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(object);
        if (!dialog)
            return false;
        if (auto* local = dialog->findChild<QAbstractButton*>(QStringLiteral("8000"))) {
            Say("import presses 8000");
            // Queued: the dialog's own loop has to run before the press.
            QMetaObject::invokeMethod(local, &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }
};

// Hands the PC keys pressed in the demo's window to send as terminal keys, except in a control that takes
// text.
class KeyFilter final : public QObject {
public:
    KeyFilter(QWidget* window, std::function<void(int)> send) : m_window(window), m_send(std::move(send)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->window() != m_window || TakesText(widget))
            return false;
        const int key = TerminalKey(static_cast<QKeyEvent*>(event)->key());
        if (key < 0)
            return false;
        m_send(key);
        return true;
    }

private:
    QWidget* m_window;
    std::function<void(int)> m_send;
};

// The view name and the title the model's device tree gives the plug-in's leaf (the data folder's tree
// first, then the program folder's), the leaf of that view string when one is given; the plug-in's own
// name (or the view string) when no leaf names it.
std::pair<std::wstring, std::wstring> LeafOf(int family, const std::string& plugin, const std::string& wanted)
{
    const std::wstring name = QString::fromStdString(wanted.empty() ? plugin : wanted).toStdWString();
    for (const shell::PluginTree& tree : shell::kPluginTrees) {
        if (tree.mask != family)
            continue;
        for (const std::string& folder :
             {Utility::GetConfigFolder(), Utility::JoinPath(Utility::GetProgramFolder(), "Config")}) {
            QFile file(QString::fromStdString(Utility::JoinPath(folder, tree.file)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QXmlStreamReader xml(&file);
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const auto attributes = xml.attributes();
                const QString module = attributes.value(QStringLiteral("module")).toString();
                if (module.compare(QString::fromStdString(plugin) + QStringLiteral(".dll"),
                                   Qt::CaseInsensitive))
                    continue;
                const QString view = attributes.value(QStringLiteral("view")).toString();
                if (!wanted.empty() && view != QString::fromStdString(wanted))
                    continue;
                QString title = attributes.value(QStringLiteral("title")).toString();
                if (title.isEmpty())
                    title = attributes.value(QStringLiteral("name")).toString();
                return {view.toStdWString(), title.toStdWString()};
            }
        }
    }
    return {name, name};
}

// Runs the event loop for a while.
void Pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The control of the view's tab with that layout id (the ribbon gives it a program-wide command id).
compat::ui::RibbonControl* RibbonControlOf(const shell::ToolbarManager& toolbars, const std::wstring& key,
                                           int layoutId)
{
    const shell::ToolbarTabRecord* record = toolbars.Record(key);
    compat::ui::RibbonTab* tab = toolbars.TabOf(key);
    if (!record || !tab)
        return nullptr;
    const auto at = std::find(record->layoutIds.begin(), record->layoutIds.end(), layoutId);
    if (at == record->layoutIds.end())
        return nullptr;
    const int command = record->baseId + static_cast<int>(at - record->layoutIds.begin());
    for (const compat::ui::RibbonGroup* group : tab->Groups())
        for (const auto& control : group->Controls())
            if (control && control->Id() == command)
                return control.get();
    return nullptr;
}

// Picks text in a ribbon list (or sets a check box) as a user would, once the list holds it (the view may
// fill it on a later update pass); false when it never does.
bool PickRibbonEntry(compat::ui::RibbonControl* control, const std::string& text)
{
    if (!control)
        return false;
    if (QCheckBox* check = control->CheckBox()) {
        if (check->isChecked() != (text == "1"))
            check->click();
        return true;
    }
    QComboBox* combo = control->ComboBox();
    if (!combo)
        return false;
    const QString wanted = QString::fromStdString(text);
    for (int waited = 0; waited <= 5000; waited += 50) {
        const int index = combo->findText(wanted);
        if (index >= 0) {
            combo->setCurrentIndex(index);
            emit combo->activated(index);
            return true;
        }
        Pause(50);
    }
    return false;
}

// The shown rows of a model under parent, depth levels deep.
void DumpRows(const QAbstractItemView& view, const QModelIndex& parent, int depth)
{
    const QAbstractItemModel* model = view.model();
    const auto* table = qobject_cast<const QTableView*>(&view);
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    for (int r = 0; r < model->rowCount(parent); ++r) {
        if ((table && table->isRowHidden(r)) || (tree && tree->isRowHidden(r, parent)))
            continue;
        QStringList cells;
        for (int c = 0; c < model->columnCount(parent); ++c) {
            if ((table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c)))
                continue;
            cells << model->index(r, c, parent).data(Qt::DisplayRole).toString();
        }
        Say("%s%s", QString(2 * depth, QLatin1Char(' ')).toStdString().c_str(),
            cells.join(QLatin1Char('\t')).toStdString().c_str());
        const QModelIndex child = model->index(r, 0, parent);
        if (model->hasChildren(child))
            DumpRows(view, child, depth + 1);
    }
}

void Dump(const QWidget& window, const std::string& name)
{
    const auto* view = window.findChild<QAbstractItemView*>(QString::fromStdString(name));
    if (!view || !view->model()) {
        Say("dump %s: no such table", name.c_str());
        return;
    }
    Say("dump %s", name.c_str());
    const auto* table = qobject_cast<const QTableView*>(view);
    const auto* tree = qobject_cast<const QTreeView*>(view);
    QStringList header;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!((table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c))))
            header << view->model()->headerData(c, Qt::Horizontal).toString();
    Say("%s", header.join(QLatin1Char('\t')).toStdString().c_str());
    DumpRows(*view, QModelIndex(), 0);
    Say("dump end");
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Options& o = *parsed;
    // Qt reads options of its own from the command line, "--plugin" among them: it gets none of the demo's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    compat::winmsg::QtMessageLayer messages;
    // The devices' popups have a main window to go to; the demo only prints their status texts.
    compat::winmsg::QtWindow mainWindowMessages(
        [](compat::winmsg::UINT, compat::winmsg::WPARAM, compat::winmsg::LPARAM) -> compat::winmsg::LRESULT {
            return 0;
        });
    compat::winmsg::SetMainWindow(mainWindowMessages.hwnd());

    // The live views' log (a refused module among it) on standard output as well.
    {
        log4cplus::Logger logger = views::ViewLogger();
        log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(false, true));
        console->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT("view log %m%n")));
        logger.addAppender(console);
        logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    }
    // The demo answers the questions a view asks: files to open or to save, and every message box. The
    // open question takes the paths of the import step reached last (the first before any is reached).
    views::steps::StepRunner* runner = nullptr;
    std::size_t importsReached = 0;
    // A message box answered since the last step began: the work that step started has reached its end
    // (or a question on its way), which the closer below takes as a sign that it may be done.
    bool boxAnswered = false;
    QElapsedTimer sinceBox;
    if (!o.steps.empty() || !o.save.empty() || !o.folder.empty()) {
        compat::winmsg::SetFileAsker([&o, &importsReached](const compat::winmsg::FileQuestion& q) {
            std::vector<std::wstring> answer;
            if (q.kind == compat::winmsg::FileQuestionKind::OpenFiles) {
                if (!o.imports.empty())
                    for (const std::string& path : o.imports[std::max<std::size_t>(importsReached, 1) - 1])
                        answer.push_back(QString::fromStdString(path).toStdWString());
            } else if (q.kind == compat::winmsg::FileQuestionKind::Folder && !o.folder.empty()) {
                answer.push_back(QString::fromStdString(o.folder).toStdWString());
            } else if (!o.save.empty()) {
                answer.push_back(QString::fromStdString(o.save).toStdWString());
            }
            const bool folder = q.kind == compat::winmsg::FileQuestionKind::Folder && !o.folder.empty();
            Say("files %s: %zu",
                q.kind == compat::winmsg::FileQuestionKind::OpenFiles ? "open"
                : folder                                              ? "folder"
                                                                      : "save",
                answer.size());
            return answer;
        });
        compat::winmsg::SetAsker([&runner, &boxAnswered, &sinceBox](const compat::winmsg::Question& q) {
            QString text = QString::fromStdWString(q.text);
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            Say("box %s: %s", Utf8(q.caption).c_str(), text.toStdString().c_str());
            boxAnswered = true;
            sinceBox.start();
            const auto answer = runner ? runner->TakeAnswer() : views::steps::StepRunner::Answer::none;
            const int button = ButtonFor(answer, q.type);
            if (answer != views::steps::StepRunner::Answer::none)
                Say("answer %s", ButtonName(button));
            return button;
        });
        compat::winmsg::SetDocumentOpener([](const std::wstring& path) {
            Say("open %s", Utf8(path).c_str());
            return true;
        });
    }
    // A view's name dialog, answered with the last part of --save.
    QTimer namer;
    QDialog* named = nullptr;
    if (!o.save.empty()) {
        namer.setInterval(50);
        QObject::connect(&namer, &QTimer::timeout, [&o, &named] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == named || !dialog->isVisible())
                return;
            QList<QLineEdit*> edits;
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (edit->isVisible())
                    edits << edit;
            QPushButton* button = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->isVisible() && b->isDefault())
                    button = b;
            const bool otherInput = !dialog->findChildren<QComboBox*>().isEmpty() ||
                                    !dialog->findChildren<QAbstractItemView*>().isEmpty();
            if (edits.size() != 1 || !button || otherInput)
                return;
            named = dialog;
            const QString name = QFileInfo(QString::fromStdString(o.save)).fileName();
            edits.front()->setText(name);
            Say("name %s: %s", dialog->windowTitle().toStdString().c_str(), name.toStdString().c_str());
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        });
        namer.start();
    }
    shell::CompleteLanguageFilePath(Utility::GetProgramFolder());
    LoadLanguageFile(GetLanguageDocument());

    Simulator simulator;
    std::string address = o.address;
    int port = o.port;
    QStringList simArgs = o.simArgs;
    if (o.timeScale > 0) {
        Utility::SetTickScale(static_cast<unsigned>(o.timeScale));
        simArgs << QStringLiteral("--time-scale") << QString::number(o.timeScale);
    }
    if (address.empty()) {
        if (!simulator.Start(o.model, o.elements, simArgs)) {
            Say("the simulator for %s did not start", o.model.c_str());
            return 2;
        }
        address = "127.0.0.1";
        port = simulator.Port();
    }
    Say("instrument %s at %s:%d", o.model.c_str(), address.c_str(), port);

    // The device, as the device list makes it.
    const std::wstring model = QString::fromStdString(o.model).toStdWString();
    const int family = shell::GetModelFamilyMask(model);
    const shell::FamilyFactories factories = shell::ProgramFamilyFactories();
    device::QwDevice* analyser = nullptr;
    std::unique_ptr<IDevice> device;
    if (family == shell::kFamilyAnalyser) {
        auto made = std::make_unique<device::QwDevice>();
        analyser = made.get();
        device = std::move(made);
    } else {
        DeviceFactory factory = family == shell::kFamilyPowerMeter ? factories.powerMeter
                                : family == shell::kFamilyQw750    ? factories.qw750
                                                                   : factories.recorder;
        device.reset(factory ? factory() : nullptr);
    }
    if (!device) {
        Say("no device for the model %s", o.model.c_str());
        return 2;
    }
    DemoHost host;
    DeviceCreateInfo info;
    const std::wstring name = model + L"-IP:" + QString::fromStdString(address).toStdWString();
    const std::wstring folder = QString::fromStdString(Utility::GetProgramFolder() + "/").toStdWString();
    info.appFolder = folder.c_str();
    info.name = name.c_str();
    info.id = L"Name1";
    info.model = model.c_str();
    info.ethernet.SetHost(address);
    info.ethernet.port = port;
    info.host = &host;
    if (!device->Create(&info)) {
        Say("the device for %s cannot be created", o.model.c_str());
        return 2;
    }
    // The demo sees what the displays ask of the device's table: its own soft-key entries, and a request
    // entry that prints the displays' log lines and menu titles and passes the rest on.
    if (analyser) {
        DisplayHostTable& table = analyser->HostTable();
        g_deviceRequest = table.Request;
        table.SetSoftKey = &DemoSetSoftKey;
        table.GetSoftKeyRect = &DemoGetSoftKeyRect;
        table.Request = &DemoRequest;
    }

    QMainWindow window;
    window.resize(1100, 700);
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Utility::ReleasePtr<IView> view;
    DemoPane* pane = nullptr;
    std::unique_ptr<shell::ToolbarManager> toolbars;
    compat::ui::RibbonBar* ribbon = nullptr;
    std::wstring viewKey;
    // The terminal keys' receiver: the module pane, or the view's display of its family's kind.
    std::function<int(int)> keyTarget;
    bool connectedForView = false;

    // The steps: the shared list and the demo's own command, press and import.
    views::steps::StepRunner::Settings stepSettings;
    stepSettings.controlWaitMs = 60000;
    stepSettings.shownControls = true;
    stepSettings.echoClicks = true;
    // The dialog open when the last step began (one that step acts in, not one it opened) and the windows
    // shown then.
    QPointer<QWidget> modalAtStep;
    QList<QPointer<QWidget>> windowsAtStep;
    views::steps::StepRunner steps(
        &window,
        [&](const std::string& line) {
            if (line.rfind("step ", 0) == 0) {
                modalAtStep = QApplication::activeModalWidget();
                windowsAtStep.clear();
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible())
                        windowsAtStep << top;
                boxAnswered = false;
            }
            Say("%s", line.c_str());
        },
        stepSettings);
    runner = &steps;
    host.steps = &steps;
    steps.AddVerb(
        "command",
        [&view](const std::string& rest) {
            const int id = std::atoi(rest.c_str());
            auto* toolbar = view ? sdk::QueryAs<IToolbar>(view.get(), IID_TOOLBAR) : nullptr;
            Say("command %d%s", id, toolbar ? "" : ": no tab");
            if (!toolbar)
                return;
            shell::Notification notification;
            notification.id = id;
            toolbar->OnCommand(id, &notification, nullptr);
        },
        true);
    steps.AddVerb("press", [&steps](const std::string& caption) {
        const QString wanted = QString::fromStdString(caption);
        auto matches = [&wanted](QAbstractButton* b) {
            QString text = b->text();
            text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove(QLatin1Char('&'));
            return b->isVisible() && b->isEnabled() && (b->text() == wanted || text == wanted);
        };
        // Pressed from inside the wait: a dialog that opens meanwhile runs its loop above it.
        bool pressed = false;
        views::steps::WaitFor(
            [&] {
                if (pressed)
                    return true;
                QList<QWidget*> tops;
                if (QWidget* modal = QApplication::activeModalWidget())
                    tops << modal;
                tops << QApplication::topLevelWidgets();
                for (QWidget* top : tops) {
                    if (!top->isVisible())
                        continue;
                    for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                        if (matches(b)) {
                            Say("press %s", caption.c_str());
                            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
                            pressed = true;
                            return true;
                        }
                }
                return false;
            },
            steps.settings().controlWaitMs);
        if (!pressed) {
            Say("no button %s", caption.c_str());
            steps.Fail(4);
        }
    });
    steps.AddVerb("import", [&importsReached](const std::string&) { ++importsReached; });
    // at:<seconds>: the next step waits until the suite's tick stands that long after the view's opening.
    std::uint32_t openedTick = Utility::GetTickCount32();
    steps.AddVerb("at", [&openedTick](const std::string& rest) {
        const double seconds = std::atof(rest.c_str());
        const auto due = static_cast<std::uint32_t>(seconds * 1000.0);
        // Bounded by the tick's own wrap (unsigned differences), and by ten hours of real time.
        views::steps::WaitFor([&] { return Utility::GetTickCount32() - openedTick >= due; }, 36000000);
        Say("at %s", rest.c_str());
    });
    // key:<key> [<key> ...]: the keys pressed on the X server's keyboard (XTest, by xdotool's names: Return,
    // BackSpace, Left, a ...), as a user's keyboard presses them: they reach the control with the focus
    // through the whole program, its filters included. The pointer rests on the active window first (without
    // a window manager the keyboard goes to the window under it).
    steps.AddVerb("key", [&steps, &window](const std::string& rest) {
        QWidget* active = QApplication::activeWindow() ? QApplication::activeWindow() : &window;
        const QPoint centre = active->mapToGlobal(active->rect().center());
        QProcess::execute(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
        args += QString::fromStdString(rest).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int rc = QProcess::execute(QStringLiteral("xdotool"), args);
        // The keys are taken in before the next step.
        QGuiApplication::sync();
        if (rc != 0) {
            Say("keys %s not pressed: xdotool rc=%d", rest.c_str(), rc);
            steps.Fail(4);
        }
    });
    // cursors:<row title>=<left>,<right>: the row's two cursors placed at those x values (seconds) as the
    // user places them, a left click for the left one and a right click for the right one, at the pixels
    // the chart shows the values at.
    steps.AddVerb("cursors", [&steps](const std::string& rest) {
        const std::size_t equals = rest.rfind('=');
        const std::wstring title = QString::fromStdString(rest.substr(0, equals)).toStdWString();
        double left = 0, right = 0;
        if (equals == std::string::npos ||
            std::sscanf(rest.c_str() + equals + 1, "%lf,%lf", &left, &right) != 2) {
            Say("bad cursors step %s", rest.c_str());
            steps.Fail(4);
            return;
        }
        QWidget* chartWindow = nullptr;
        chart::RowLayout layout;
        views::steps::WaitFor(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (w->isVisible() && GetChartRowLayout(w, title.c_str(), &layout)) {
                        chartWindow = w;
                        return true;
                    }
                return false;
            },
            steps.settings().controlWaitMs);
        if (!chartWindow || !(layout.xMax > layout.xMin)) {
            Say("no chart row %s", rest.substr(0, equals).c_str());
            steps.Fail(4);
            return;
        }
        const auto& r = layout.rowRect;
        const auto click = [&](double x, Qt::MouseButton button) {
            const double at = r.left + (x - layout.xMin) / (layout.xMax - layout.xMin) * (r.right - r.left);
            const QPointF point(std::round(at), (r.top + r.bottom) / 2.0);
            const QPointF global = chartWindow->mapToGlobal(point);
            QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(chartWindow, &press);
            QApplication::sendEvent(chartWindow, &release);
        };
        click(left, Qt::LeftButton);
        click(right, Qt::RightButton);
        Say("cursors %s", rest.c_str());
    });
    // tick:<list>=<row text>: a left click at the centre of the check box in the first cell of the row, sent
    // to the list as the mouse sends it, so that the list's own rules decide whether it toggles.
    steps.AddVerb("tick", [&steps, &window](const std::string& rest) {
        const std::size_t equals = rest.find('=');
        if (equals == std::string::npos) {
            Say("bad tick step %s", rest.c_str());
            steps.Fail(4);
            return;
        }
        const QString name = QString::fromStdString(rest.substr(0, equals));
        const QString text = QString::fromStdString(rest.substr(equals + 1));
        compat::ui::ReportControl* list = nullptr;
        QTreeWidgetItem* row = nullptr;
        int number = -1;
        views::steps::WaitFor(
            [&] {
                list =
                    dynamic_cast<compat::ui::ReportControl*>(views::steps::Find<QTreeWidget>(&window, name));
                row = nullptr;
                if (list && list->isVisible())
                    for (int r = 0; r < list->topLevelItemCount() && !row; ++r)
                        if (list->topLevelItem(r)->text(0) == text) {
                            row = list->topLevelItem(r);
                            number = r;
                        }
                return row != nullptr;
            },
            steps.settings().controlWaitMs);
        compat::ui::ReportRecord* record = row ? compat::ui::ReportRecord::FromTreeItem(row) : nullptr;
        auto* check = record ? dynamic_cast<compat::ui::CCheckRecordItem*>(record->GetItem(0)) : nullptr;
        if (!check) {
            Say("no check box in row %s of %s", text.toStdString().c_str(), name.toStdString().c_str());
            steps.Fail(4);
            return;
        }
        list->scrollToItem(row);
        const QPoint at = check->HitRect(list->visualRect(list->model()->index(number, 0))).center();
        const QPointF point(at), global = list->viewport()->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
        QApplication::sendEvent(list->viewport(), &release);
        Say("tick %s %s", rest.c_str(), check->IsChecked() ? "on" : "off");
    });
    LocalImportPresser localImport;
    if (!o.imports.empty() && std::find(o.steps.begin(), o.steps.end(), "click:8000") == o.steps.end())
        app.installEventFilter(&localImport);

    if (!o.module.empty()) {
        if (!analyser) {
            Say("a %s gives its displays no host table: a display module runs only on an analyser of the "
                "QW760 family",
                o.model.c_str());
            device->Close(true);
            return 2;
        }
        window.setWindowTitle(QStringLiteral("%1 (%2) %3")
                                  .arg(QString::fromStdString(o.model), QString::fromStdString(address),
                                       QString::fromStdString(o.module)));
        pane = new DemoPane(o.module + ".dll", ModuleInterfaceId(o.module));
        pane->setObjectName(QStringLiteral("modulePane"));
        row->addWidget(pane, 1);
        g_column = new SoftKeyColumn(central);
        row->addWidget(g_column);
        keyTarget = [pane](int key) { return pane->OnKey(key); };
        g_column->OnPress([pane](int index) {
            const int key = 49 + index;
            Say("key %d=%d", key, pane->OnKey(key));
        });
        // The pane has its size before the module is made in it.
        window.show();
        central->layout()->activate();
        QCoreApplication::processEvents();
        device->AddDisplay(static_cast<IAnalysis*>(pane));
        steps.Start(o.steps);
    } else {
        const auto [viewName, title] = LeafOf(family, o.plugin, o.view);
        std::string error;
        compat::ModuleHandle library =
            compat::LoadModule(o.plugin + ".dll", Utility::GetProgramFolder(), &error);
        auto getInterface =
            library ? compat::GetModuleFunction<GetViewInterfaceFunction>(library, kViewPluginExport, &error)
                    : nullptr;
        ViewPluginDesc desc;
        std::memset(&desc, 0, sizeof desc);
        if (!getInterface || getInterface(viewName.c_str(), &desc) != 1 || !desc.create) {
            Say("the view library %s gives no view: %s", o.plugin.c_str(), error.c_str());
            device->Close(true);
            return 2;
        }
        window.setWindowTitle(QStringLiteral("%1 (%2) %3")
                                  .arg(QString::fromStdString(o.model), QString::fromStdString(address),
                                       QString::fromStdWString(title)));
        // The view's ribbon tab, merged and routed by the program's toolbar manager.
        viewKey = shell::MakeViewKey(family, "", QString::fromStdWString(viewName).toStdString());
        toolbars = std::make_unique<shell::ToolbarManager>();
        toolbars->SetProblemSinks(
            {[](const std::wstring& text) { Say("ribbon %s", Utf8(text).c_str()); }, nullptr});
        if (desc.toolbar)
            toolbars->RegisterProvider(viewKey, desc.toolbar);
        ribbon = new compat::ui::RibbonBar(&window);
        window.setMenuWidget(ribbon);
        toolbars->BuildRibbon(ribbon);

        view.reset(desc.create());
        if (!view) {
            Say("the view library %s made no view", o.plugin.c_str());
            device->Close(true);
            return 2;
        }
        if (o.elements > 0 && !o.start) {
            connectedForView = device->Connect(L"LiveViewDemo");
            Say("connected=%d", connectedForView ? 1 : 0);
        }
        auto* frame = new QWidget(central);
        row->addWidget(frame, 1);
        window.show();
        central->layout()->activate();
        QWidget* viewWindow = view->Create(frame);
        auto fit = [frame, viewWindow] {
            if (viewWindow)
                viewWindow->setGeometry(frame->rect());
        };
        fit();
        auto* fitter = new QTimer(&window);
        QObject::connect(fitter, &QTimer::timeout, fitter, fit);
        fitter->start(100);
        if (auto* toolbar = sdk::QueryAs<IToolbar>(view.get(), IID_TOOLBAR)) {
            toolbars->SetToolbarHandler(viewKey, toolbar);
            toolbars->ShowToolbar(viewKey);
            toolbars->SelectToolbar(viewKey);
        }
        // A QW750-family view's display is an IQw750Display, not an IQwDisplay.
        if (family == shell::kFamilyQw750) {
            if (auto* display = sdk::QueryAs<IQw750Display>(view.get(), IID_DISPLAY))
                keyTarget = [display](int key) { return display->OnKey(key); };
        } else {
            if (auto* display = sdk::QueryAs<IQwDisplay>(view.get(), IID_DISPLAY))
                keyTarget = [display](int key) { return display->OnKey(key); };
        }
        device->AddDisplay(view.get());
        if (auto* analysis = sdk::QueryAs<IAnalysis>(view.get(), IID_ANALYSIS)) {
            analysis->SetSource(device.get());
            device->AddAnalysis(analysis);
        }
        // The steps begin with the activation: a view may ask at once (a report view offers its import).
        openedTick = Utility::GetTickCount32();
        steps.Start(o.steps);
        view->Activate(1);
    }

    // The start, the keys and the ribbon picks come before the steps (those the activation needed aside).
    steps.Hold(true);
    KeyFilter keys(&window, [&keyTarget](int key) {
        if (keyTarget)
            Say("key %d=%d", key, keyTarget(key));
    });
    app.installEventFilter(&keys);
    QCoreApplication::processEvents();

    if (o.start) {
        if (pane) {
            const bool connected = device->Connect(L"LiveViewDemo");
            // As a view does once its device is connected: the module is shown the record again, now
            // holding the instrument's counts, wiring and ranges, which it was made without.
            if (connected && analyser)
                pane->Show(analyser->Record());
            const bool started = connected && device->StartView(L"LiveViewDemo", o.mode, true);
            Say("start connected=%d reading=%d", connected ? 1 : 0, started ? 1 : 0);
        } else {
            compat::ui::RibbonControl* start = nullptr;
            if (compat::ui::RibbonTab* tab = toolbars->TabOf(viewKey))
                for (const compat::ui::RibbonGroup* group : tab->Groups())
                    for (const auto& control : group->Controls())
                        if (!start && control && control->Caption().startsWith(QStringLiteral("开始")))
                            start = control.get();
            if (start) {
                Say("start %s", start->Caption().toStdString().c_str());
                start->Action()->trigger();
            } else {
                Say("start: the view's tab has no start command");
            }
        }
    }
    for (int key : o.keys)
        Say("key %d=%d", key, keyTarget ? keyTarget(key) : terminal::kKeyNotHandled);
    for (const auto& [id, text] : o.ribbon) {
        const bool picked = toolbars && PickRibbonEntry(RibbonControlOf(*toolbars, viewKey, id), text);
        Say("ribbon %d=%s %s", id, text.c_str(), picked ? "picked" : "not found");
        // The view handles the pick and what it posts before the next one.
        Pause(300);
    }
    steps.Hold(false);
    // Once every step is played, a dialog left open that no step answers is closed as Esc closes it, so
    // that whatever waits in it returns and the run ends as its steps say:
    // - a dialog the last step's work opened (a finished export's progress waiting for its "确定", the
    //   download's progress after a 停止): --seconds after it came on top;
    // - the dialog the last step acted in (the report options of an export): once the work that step
    //   started has shown its end (a message box answered, or a dialog it opened closed again) and nothing
    //   of it is still shown, --seconds (at least one) after the later of its coming on top and that box.
    // A dialog is closed only while its own loop runs, so that nothing waiting inside it is cut short; a
    // dialog the last step acted in whose work shows no end is the run's own business and is left alone.
    QTimer closer;
    QPointer<QWidget> onTop;
    bool stepWorkEnded = false, otherOnTop = false;
    QElapsedTimer onTopFor;
    bool closed = false;
    const qint64 holdMs = o.seconds >= 0 ? o.seconds * 1000LL : 1000;
    const auto workShown = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = top->windowType();
            if (top->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
                !windowsAtStep.contains(top) && top != QApplication::activeModalWidget())
                return true;
        }
        return false;
    };
    if (o.seconds >= 0 || !o.dump.empty()) {
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!steps.Played()) {
                onTop = nullptr;
                otherOnTop = stepWorkEnded = false;
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != onTop || (!onTop && otherOnTop)) {
                // Back on the dialog the last step acted in from one its work opened: that work has ended.
                if (otherOnTop && modal && modal == modalAtStep)
                    stepWorkEnded = true;
                otherOnTop = modal && modal != modalAtStep;
                onTop = modal;
                onTopFor.start();
            }
            if (!modal)
                return;
            const int own = steps.OwnLoopLevel(modal);
            if (own >= 0 && QThread::currentThread()->loopLevel() != own) {
                onTopFor.start(); // something runs inside it
                return;
            }
            qint64 hold = holdMs;
            if (modal == modalAtStep) {
                if (!(stepWorkEnded || boxAnswered) || workShown()) {
                    onTopFor.start();
                    return;
                }
                hold = std::max<qint64>(hold, 1000);
                if (boxAnswered && sinceBox.elapsed() < hold)
                    return;
            }
            if (onTopFor.elapsed() < hold)
                return;
            Say("close %s", modal->windowTitle().toStdString().c_str());
            closed = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        closer.start(200);
    }
    views::steps::WaitFor([&steps] { return steps.Done(); }, 900000);
    if (!steps.Done())
        Say("steps: not done in 900 s");

    int result = 0;
    // A dump asked for without --seconds is written once the steps are done, and the demo ends then.
    if (o.seconds >= 0 || !o.dump.empty()) {
        if (!closed)
            Pause(std::max(o.seconds, 0) * 1000);
        // Where the module pane lies in the picture and what the soft-key column reads in it.
        if (pane) {
            const QPoint at = pane->mapTo(&window, QPoint(0, 0));
            Say("pane %d,%d %dx%d", at.x(), at.y(), pane->width(), pane->height());
            Say("softkeys %s", g_column->Labels().c_str());
        }
        for (const std::string& name : o.dump)
            Dump(window, name);
        if (!o.screenshot.empty()) {
            const bool saved = window.grab().save(QString::fromStdString(o.screenshot), "PNG");
            Say("screenshot %s %s", o.screenshot.c_str(), saved ? "written" : "not written");
            if (!saved)
                result = 3;
        }
    } else {
        QApplication::exec();
    }
    // An answer step that no box came for did not do what it says: the run says so and fails.
    if (const auto answer = steps.PendingAnswer(); answer != views::steps::StepRunner::Answer::none) {
        using Answer = views::steps::StepRunner::Answer;
        Say("answer %s not taken: no message box came", answer == Answer::yes  ? "yes"
                                                        : answer == Answer::no ? "no"
                                                        : answer == Answer::ok ? "ok"
                                                                               : "cancel");
        if (result == 0)
            result = 4;
    }

    // The way back: the device stops and lets its displays go before the view or the pane goes.
    closer.stop();
    app.removeEventFilter(&keys);
    if (o.start || connectedForView)
        device->Disconnect(L"LiveViewDemo");
    if (toolbars)
        toolbars->SetToolbarHandler(viewKey, nullptr);
    device->Close(true);
    g_column = nullptr;
    delete pane;
    view.reset();
    if (toolbars)
        toolbars->Destroy();
    device.reset();
    runner = nullptr;
    host.steps = nullptr;
    compat::winmsg::SetMainWindow(nullptr);
    Say("end %d", result);
    return result;
}
