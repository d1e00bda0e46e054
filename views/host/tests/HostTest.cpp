// The display-module host pane against the stand-in modules of terminal/tests (loaded from the program
// folder's Views/qw/), its typed settings channel, the two view shapes with their close query, and the
// plug-in frame's application object. Offscreen; the message boxes are answered by the test.
#include "views/host/CfgInvokerBase.h"
#include "views/host/FrontView.h"
#include "views/host/InvokeViewBase.h"
#include "views/host/MainView.h"
#include "views/host/PluginApp.h"

#include "app/shell/services/TinyXMLConfiger.h"
#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "compat/resource/Resource.h"
#include "compat/ui/Ribbon.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <QApplication>
#include <QFile>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace wm = compat::winmsg;
using views::CInvokeViewBase;

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LiveViewHostTests"));

// The host of the tests: the texts the modules ask for, the lines they log (request 12) and the soft-key
// labels they set. While a widget is watched, each line says whether it was shown when the line came.
struct Host {
    static inline std::vector<std::string> lines;
    static inline QWidget* watched = nullptr;
    static inline std::map<int, std::string> labels;

    static std::int32_t Request(std::int32_t code, void* arg)
    {
        if (code == displayrequest::kText) {
            auto* record = static_cast<DisplayTextRequest*>(arg);
            const std::string name = record->name;
            if (name == "Vector")
                record->text = "向量";
            else if (name == "Hold")
                record->text = "保持";
            return 1;
        }
        if (code == displayrequest::kLog)
            lines.emplace_back(std::string(static_cast<const char*>(arg)) + (!watched ? ""
                                                                             : watched->isVisible()
                                                                                 ? " shown"
                                                                                 : " hidden"));
        return 0;
    }
    static void SetSoftKey(std::int32_t index, const char* text, std::int32_t)
    {
        labels[index] = text ? text : "";
    }
    static bool Logged(const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::string All()
    {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }
};

struct ReleasePane {
    void operator()(CInvokeViewBase* pane) const { pane->Release(); }
};
using PaneHolder = std::unique_ptr<CInvokeViewBase, ReleasePane>;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostPane : public testing::Test {
protected:
    void SetUp() override
    {
        Host::lines.clear();
        Host::labels.clear();
        std::filesystem::create_directories(Utility::GetConfigFolder() + "/Current");
        m_storePath = Utility::GetConfigFolder() + "/Current/display.xml";
        m_store = std::make_unique<TinyXMLConfiger>(m_storePath);
        m_table.SetSoftKey = &Host::SetSoftKey;
        m_table.Request = &Host::Request;
        m_table.currentSettings = m_store.get();
        m_record = *QwInfo::Create(4, 2);
        m_record.set(qwinfo::client_x, 10u);
        m_record.set(qwinfo::client_y, 20u);
        m_record.set(qwinfo::client_width, 30u);
        m_record.set(qwinfo::client_height, 40u);
        m_parent.resize(800, 600);
        m_parent.show();
    }

    PaneHolder MakePane(const char* module,
                        CInvokeViewBase::AttachRecord placement = CInvokeViewBase::AttachRecord::PlacedCopy)
    {
        PaneHolder pane(new CInvokeViewBase(module, kFftDisplayId, placement));
        pane->Create(&m_parent);
        return pane;
    }

    std::string m_storePath;
    std::unique_ptr<TinyXMLConfiger> m_store;
    DisplayHostTable m_table;
    QwInfo m_record;
    QWidget m_parent;
};

TEST_F(HostPane, WithoutADisplayEveryForwardDoesNothing)
{
    PaneHolder pane = MakePane("HostProbe.dll");
    // Before any Attach.
    EXPECT_EQ(pane->ShowModule(&m_record), 0);
    EXPECT_EQ(pane->OnKey(23), terminal::kKeyNotHandled);
    std::uint32_t size = 4;
    int value = 0;
    EXPECT_EQ(pane->SendModuleEvent(1, &value, &size), 0);
    // A null host table: refused, and nothing is loaded.
    EXPECT_EQ(pane->Attach(nullptr, &m_record), 0);
    EXPECT_EQ(pane->ModuleHandle(), nullptr);
    EXPECT_EQ(pane->Display(), nullptr);
    pane->Show(&m_record);
    pane->Hide();
    EXPECT_EQ(pane->OnKey(23), terminal::kKeyNotHandled);
    views::CCfgInvokerBase invoker;
    EXPECT_FALSE(pane->BindSettings(invoker));
    EXPECT_EQ(invoker.GetInt(1), 0);
    // The pane still moves to a new rectangle.
    terminal::DisplayRect rect{5, 6, 300, 200};
    pane->OnChange(terminal::kChangeRectangle, &rect);
    EXPECT_EQ(pane->geometry(), QRect(5, 6, 300, 200));
    EXPECT_TRUE(Host::lines.empty()) << Host::All();
}

TEST_F(HostPane, AttachGivesThePlacedCopyAndShowFillsThePane)
{
    PaneHolder pane = MakePane("HostProbe.dll");
    ASSERT_EQ(pane->Attach(&m_table, &m_record), 1);
    ASSERT_NE(pane->Display(), nullptr);
    EXPECT_TRUE(Host::Logged("create id=11")) << Host::All();
    // The device's record is the device's: the module got a copy.
    EXPECT_EQ(m_record.get(qwinfo::client_x), 10u);

    EXPECT_EQ(pane->ShowModule(&m_record), 1);
    EXPECT_TRUE(Host::Logged("show 0,0,800,600 window=found")) << Host::All();
    EXPECT_EQ(pane->ElementCount(), 4);
    EXPECT_EQ(pane->GroupCount(), 2);

    // The module's texts by name, through the host, on its soft keys.
    EXPECT_TRUE(Host::Logged("text Vector=向量")) << Host::All();
    EXPECT_TRUE(Host::Logged("text Hold=保持")) << Host::All();
    EXPECT_TRUE(Host::Logged("entry 0 SetSoftKey(0, 向量, 0)")) << Host::All();
    EXPECT_EQ(Host::labels, (std::map<int, std::string>{{0, "向量"}, {1, "保持"}}));

    const QImage shot = pane->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(400, 300)), QColor(0, 128, 128));
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(0, 128, 128));
}

TEST_F(HostPane, TheModuleIsMadeWithAPlacedCopyOrWithTheRecordAsGiven)
{
    struct Case {
        CInvokeViewBase::AttachRecord placement;
        const char* created; // what the module saw in the record GetInterface gave it
    } cases[] = {
        // At (0, 0) with the pane's size (its parent's 800 x 600) and the pane as its window.
        {CInvokeViewBase::AttachRecord::PlacedCopy, "create record 0,0,800,600 window=found"},
        // The device's own record, whose window word names no window; Show places the display later.
        {CInvokeViewBase::AttachRecord::AsGiven, "create record 10,20,30,40 window=missing"},
    };
    for (const auto& c : cases) {
        Host::lines.clear();
        PaneHolder pane = MakePane("HostProbe.dll", c.placement);
        ASSERT_EQ(pane->Attach(&m_table, &m_record), 1);
        EXPECT_TRUE(Host::Logged(c.created)) << c.created << "\n" << Host::All();
        // Either way the device's record stays as the device made it.
        EXPECT_EQ(m_record.get(qwinfo::client_x), 10u);
        EXPECT_EQ(m_record.get(qwinfo::main_wnd_handle), 0u);
    }
}

TEST_F(HostPane, ResizesAndNewRectanglesReachTheModule)
{
    PaneHolder pane = MakePane("HostProbe.dll");
    ASSERT_EQ(pane->Attach(&m_table, &m_record), 1);
    pane->Show(&m_record);
    Host::lines.clear();

    pane->resize(640, 480);
    EXPECT_EQ(Host::lines, std::vector<std::string>{"change 0 0,0,640,480"});

    Host::lines.clear();
    terminal::DisplayRect rect{15, 25, 320, 240};
    pane->OnChange(terminal::kChangeRectangle, &rect);
    EXPECT_EQ(pane->geometry(), QRect(15, 25, 320, 240));
    // Forwarded as given, then the pane's own resize gives the module its client area from (0, 0).
    EXPECT_EQ(Host::lines, (std::vector<std::string>{"change 0 15,25,320,240", "change 0 0,0,320,240"}));

    Host::lines.clear();
    pane->OnChange(terminal::kChangeRectangle, nullptr);
    pane->OnChange(7, &rect);
    EXPECT_EQ(pane->geometry(), QRect(15, 25, 320, 240));
    EXPECT_EQ(Host::lines, (std::vector<std::string>{"change 0 null", "change 7"}));
}

// A view's frame sizes the pane inside its window before showing the window, while a module window takes
// rectangles only when shown: showing the pane hands the module the pane's size once more.
TEST_F(HostPane, ShowingThePaneGivesTheModuleItsSizeAgain)
{
    QWidget frame;
    frame.resize(800, 700);
    PaneHolder pane(
        new CInvokeViewBase("HostProbe.dll", kFftDisplayId, CInvokeViewBase::AttachRecord::AsGiven));
    pane->Create(&frame);
    ASSERT_EQ(pane->Attach(&m_table, &m_record), 1);
    pane->Show(&m_record);
    Host::watched = pane.get();
    pane->resize(546, 627);
    frame.show();
    Host::watched = nullptr;
    ASSERT_FALSE(Host::lines.empty());
    EXPECT_EQ(Host::lines.back(), "change 0 0,0,546,627 shown") << Host::All();
}

TEST_F(HostPane, KeysReachTheModuleAndKey23SavesTheCurrentSettings)
{
    PaneHolder pane = MakePane("HostProbe.dll");
    ASSERT_EQ(pane->Attach(&m_table, &m_record), 1);
    EXPECT_EQ(pane->OnKey(5), terminal::kKeyNotHandled);
    EXPECT_EQ(pane->OnKey(23), terminal::kKeyHandled);
    EXPECT_TRUE(Host::Logged("entry 9 SetInt(HostProbe, key23, 23)=1 Save()=1")) << Host::All();

    // The file as another reader sees it.
    QFile file(QString::fromStdString(m_storePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString display, value;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Display"))
            display = xml.attributes().value("name").toString();
        if (xml.isStartElement() && xml.name() == QLatin1String("Setting") &&
            xml.attributes().value("name") == QLatin1String("key23") && display == QLatin1String("HostProbe"))
            value = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(value, QStringLiteral("23"));
}

TEST_F(HostPane, AModuleThatGivesNoDisplayIsRefusedAndLogged)
{
    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    Utility::SetLogThreshold(0);
    struct Case {
        const char* module;
        const char* step;
        bool staysLoaded;
    } cases[] = {
        {"NoExportProbe.dll", "export GetInterface missing", true},
        {"NullDisplayProbe.dll", "GetInterface gave no display", true},
        {"AbsentProbe.dll", "library not loaded", false},
        // A name with a folder part would reach a library outside Views/qw/ (here the program's own
        // Groundwork.so): refused before anything is loaded.
        {"../../Groundwork.dll", "not a file name of Views/qw/", false},
    };
    for (const auto& c : cases) {
        PaneHolder pane = MakePane(c.module);
        EXPECT_EQ(pane->Attach(&m_table, &m_record), 0) << c.module;
        EXPECT_EQ(pane->Display(), nullptr) << c.module;
        EXPECT_EQ(pane->ModuleHandle() != nullptr, c.staysLoaded) << c.module;
        EXPECT_EQ(pane->OnKey(23), terminal::kKeyNotHandled) << c.module;
        views::CCfgInvokerBase invoker;
        EXPECT_FALSE(pane->BindSettings(invoker)) << c.module;
        EXPECT_EQ(invoker.GetInt(1), 0) << c.module;
    }
    Utility::SetLogThreshold(log4cplus::OFF_LOG_LEVEL);
    const std::string log = ReadFile(folder + "LiveViews.log");
    for (const auto& c : cases)
        EXPECT_NE(log.find(std::string("display module ") + c.module + ": " + c.step), std::string::npos)
            << c.module << "\n"
            << log;
}

TEST_F(HostPane, TypedSettingsCallsPassTheirBlocksWithTheirSizes)
{
    PaneHolder pane = MakePane("HostProbe.dll", CInvokeViewBase::AttachRecord::AsGiven);
    ASSERT_EQ(pane->Attach(&m_table, &m_record), 1);
    views::CCfgInvokerBase invoker;
    ASSERT_TRUE(pane->BindSettings(invoker));
    Host::lines.clear();

    EXPECT_EQ(invoker.GetInt(1), 41);
    invoker.SetInt(257, -5);
    EXPECT_EQ(invoker.GetInt(1), -5);
    EXPECT_EQ(invoker.GetReal(2), 2.5f);
    invoker.SetReal(258, 0.75f);
    EXPECT_EQ(invoker.GetReal(2), 0.75f);

    int first = 0, second = 0;
    EXPECT_TRUE(invoker.GetPair(3, first, second));
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(7, 8));
    EXPECT_EQ(invoker.SetPair(259, 1, 2), 1u);
    EXPECT_TRUE(invoker.GetPair(3, first, second));
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 2));

    int value = -1;
    EXPECT_TRUE(invoker.GetIndexed(4, 2, value));
    EXPECT_EQ(value, 102);
    value = -1;
    EXPECT_FALSE(invoker.GetIndexed(4, 9, value)); // refused: the value stays
    EXPECT_EQ(value, -1);

    double real = 0;
    EXPECT_TRUE(invoker.GetIndexedReal(1, real));
    EXPECT_EQ(real, 1.25);
    EXPECT_EQ(invoker.SetIndexedReal(3, 9.5), 1u);
    EXPECT_TRUE(invoker.GetIndexedReal(3, real));
    EXPECT_EQ(real, 9.5);

    char buffer[16] = {};
    std::uint32_t length = sizeof buffer;
    EXPECT_TRUE(invoker.GetText(2, buffer, length));
    EXPECT_EQ(std::string(buffer), "two");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(invoker.SetText(1, "向量"), 1u);
    length = 5; // room for one of the two characters and the NUL
    EXPECT_TRUE(invoker.GetText(1, buffer, length));
    EXPECT_EQ(std::string(buffer), "向");
    EXPECT_EQ(length, 3u);

    int third = 0;
    EXPECT_TRUE(invoker.GetTriple(5, 3, 4, third));
    EXPECT_EQ(third, 34);

    // Each block went with its size: one int or float 4 bytes, pairs and indexed ints 8, an indexed real
    // 16 (index, padding, double), a triple 12; the text blocks carry a pointer, a word each.
    const std::string word = std::to_string(sizeof(void*));
    const std::vector<std::string> expected = {
        "event 1 size=4 result=1",
        "event 257 size=4 result=1",
        "event 1 size=4 result=1",
        "event 2 size=4 result=1",
        "event 258 size=4 result=1",
        "event 2 size=4 result=1",
        "event 3 size=8 result=1",
        "event 259 size=8 result=1",
        "event 3 size=8 result=1",
        "event 4 size=8 result=1",
        "event 4 size=8 result=0",
        "event 7 size=16 result=1",
        "event 263 size=16 result=1",
        "event 7 size=16 result=1",
        "event 6 size=" + std::to_string(3 * sizeof(void*)) + " result=1",
        "event 262 size=" + std::to_string(2 * sizeof(void*)) + " result=1",
        "event 6 size=" + std::to_string(3 * sizeof(void*)) + " result=1",
        "event 5 size=12 result=1"};
    EXPECT_EQ(Host::lines, expected) << Host::All();

    // Unbound: nothing is called and every output stays.
    invoker.Bind({});
    first = second = 77;
    EXPECT_FALSE(invoker.GetPair(3, first, second));
    EXPECT_EQ(first, 77);
    EXPECT_EQ(invoker.GetInt(1), 0);
    EXPECT_EQ(invoker.SetText(1, "x"), 0u);
    EXPECT_EQ(Host::lines.size(), expected.size());
}

// The implementation pane of the view tests: the probe's host pane with a measurement to run.
class RunningPane final : public CInvokeViewBase {
public:
    RunningPane() : CInvokeViewBase("HostProbe.dll", kVectorDisplayId, AttachRecord::AsGiven) {}
    bool IsRunning() const override { return running; }
    void StopMeasure() override
    {
        running = false;
        ++stops;
    }
    bool running = false;
    int stops = 0;
};

views::ViewShape ProbeShape(RunningPane** made)
{
    views::ViewShape shape;
    shape.name = L"向量视图";
    shape.makePane = [made] { return *made = new RunningPane; };
    shape.leftWidth = views::ThreeQuartersWidth;
    return shape;
}

class ProbeFrontView final : public views::FrontView {
public:
    explicit ProbeFrontView(RunningPane** made) : FrontView(ProbeShape(made)) {}
};
class ProbeMainView final : public views::MainView<IQwDisplay> {
public:
    explicit ProbeMainView(RunningPane** made) : MainView(ProbeShape(made)) {}
};

struct ReleaseView {
    void operator()(IView* view) const { view->Release(); }
};

TEST(ViewShapes, FrontViewAnswersForItsPaneAndMainViewOnlyForItsParts)
{
    QWidget parent;
    parent.resize(800, 600);
    RunningPane* frontPane = nullptr;
    std::unique_ptr<IView, ReleaseView> front(new ProbeFrontView(&frontPane));
    void* out = &parent;
    EXPECT_FALSE(front->QueryInterface(IID_SELF, &out)); // no pane before Create
    EXPECT_EQ(out, nullptr);
    front->Create(&parent);
    ASSERT_NE(frontPane, nullptr);
    EXPECT_EQ(sdk::QueryAs<IView>(front.get(), IID_VIEW), front.get());
    for (int id : {IID_SELF, IID_DEV_CONTROLLER})
        EXPECT_EQ(sdk::QueryAs<views::LivePane>(front.get(), id), frontPane) << id;
    EXPECT_EQ(sdk::QueryAs<IQwDisplay>(front.get(), IID_DISPLAY), static_cast<IQwDisplay*>(frontPane));
    EXPECT_EQ(sdk::QueryAs<IAnalysis>(front.get(), IID_ANALYSIS), static_cast<IAnalysis*>(frontPane));
    EXPECT_EQ(sdk::QueryAs<IToolbar>(front.get(), IID_TOOLBAR), static_cast<IToolbar*>(frontPane));
    EXPECT_FALSE(front->QueryInterface(1, &out));
    EXPECT_EQ(out, nullptr);
    // The view window fills its parent; the pane's column takes three quarters of it.
    QWidget* window = front->GetHwnd();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("0xE900"));
    EXPECT_EQ(window->size(), QSize(800, 600));
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("0xE900"));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->sizes().value(0), 600);
    EXPECT_NE(frontPane->ControlPane(), nullptr);

    RunningPane* mainPane = nullptr;
    auto* mainView = new ProbeMainView(&mainPane);
    std::unique_ptr<IView, ReleaseView> main(static_cast<IAnalysis*>(mainView));
    main->Create(&parent);
    ASSERT_NE(mainPane, nullptr);
    for (int id : {IID_SELF, IID_DEV_CONTROLLER, 1}) {
        out = &parent;
        EXPECT_FALSE(main->QueryInterface(id, &out)) << id;
        EXPECT_EQ(out, nullptr) << id;
    }
    auto* display = sdk::QueryAs<IQwDisplay>(main.get(), IID_DISPLAY);
    EXPECT_EQ(display, static_cast<IQwDisplay*>(mainView)); // its own part, not the pane's
    EXPECT_EQ(sdk::QueryAs<IAnalysis>(main.get(), IID_VIEW), static_cast<IAnalysis*>(mainView));
    EXPECT_EQ(sdk::QueryAs<IAnalysis>(main.get(), IID_ANALYSIS), static_cast<IAnalysis*>(mainView));
    EXPECT_EQ(sdk::QueryAs<IToolbar>(main.get(), IID_TOOLBAR), static_cast<IToolbar*>(mainView));

    // The main view's display part is the pane's: attaching through it gives the pane its module.
    DisplayHostTable table;
    table.Request = &Host::Request;
    QwInfo record = *QwInfo::Create(2, 1);
    ASSERT_EQ(display->Attach(&table, &record), 1);
    EXPECT_NE(mainPane->Display(), nullptr);
    EXPECT_EQ(display->OnKey(5), terminal::kKeyNotHandled);
}

TEST(ViewShapes, CloseAsksARunningViewUnlessForced)
{
    struct Case {
        bool running;
        int force;
        int answer; // to the question, when one is asked
        int result;
        std::size_t questions;
        bool runningAfter;
    } cases[] = {
        {true, 1, 0, 1, 0, false},
        {true, 0, wm::IDOK, 1, 1, false},
        {true, 0, wm::IDCANCEL, 2, 1, true},
        {false, 0, 0, 1, 0, false},
    };
    for (bool front : {true, false}) {
        for (const auto& c : cases) {
            wm::HeadlessUser user;
            user.Answer(c.answer);
            RunningPane* pane = nullptr;
            std::unique_ptr<IView, ReleaseView> view(
                front ? static_cast<IView*>(new ProbeFrontView(&pane))
                      : static_cast<IView*>(static_cast<IAnalysis*>(new ProbeMainView(&pane))));
            QWidget parent;
            view->Create(&parent);
            ASSERT_NE(pane, nullptr);
            pane->running = c.running;
            const std::string where = std::string(front ? "front" : "main") +
                                      " running=" + std::to_string(c.running) +
                                      " force=" + std::to_string(c.force);
            EXPECT_EQ(view->CanClose(c.force, 0), c.result) << where;
            EXPECT_EQ(user.Questions().size(), c.questions) << where;
            EXPECT_EQ(pane->running, c.runningAfter) << where;
            EXPECT_EQ(pane->stops, c.result == 1 ? 1 : 0) << where;
            if (!user.Questions().empty()) {
                const wm::Question q = user.Questions().front();
                EXPECT_EQ(q.text, L"向量视图正在运行，确定关闭?");
                EXPECT_EQ(q.caption, L"提示");
                EXPECT_EQ(q.type, wm::MB_OKCANCEL);
            }
        }
    }
}

// The plug-in frame with this program's own resources: icon 2000 and layout 2001.
int ProbeToolbar(ToolbarInfo*)
{
    return 1;
}
IView* ProbeCreate()
{
    return nullptr;
}
void ProbeRibbonInit(IToolbarInitParam*) {}
int HostsHook(wm::MSG*)
{
    return 0;
}

TEST(PluginFrame, TheDescriptorAndTheToolbarRecordAsTheHostReadsThem)
{
    views::PluginSpec spec;
    spec.name = L"向量视图";
    spec.kind = 1;
    spec.iconId = 2000;
    spec.layoutId = 2001;
    spec.picture = "skin/toolbar/QW41QW44Numeric.png";
    spec.create = ProbeCreate;
    spec.toolbar = ProbeToolbar;
    views::PluginApp app(spec, compat::CurrentModule());
    EXPECT_FALSE(app.Icon().isNull());

    EXPECT_EQ(app.FillDesc(nullptr), 0);
    ViewPluginDesc first{}, second{};
    first.hook = second.hook = HostsHook; // the tool entry is the host's
    EXPECT_EQ(app.FillDesc(&first), 1);
    EXPECT_EQ(app.FillDesc(&second), 1); // the view name is not looked at: one descriptor for all
    for (const ViewPluginDesc* desc : {&first, &second}) {
        EXPECT_STREQ(desc->name, L"向量视图");
        EXPECT_EQ(desc->icon, &app.Icon());
        EXPECT_EQ(desc->create, &ProbeCreate);
        EXPECT_EQ(desc->toolbar, &ProbeToolbar);
        EXPECT_EQ(desc->kind, 1);
        EXPECT_EQ(desc->hook, &HostsHook);
    }

    EXPECT_EQ(app.FillToolbarInfo(nullptr), 0);
    ToolbarInfo info{};
    ASSERT_EQ(app.FillToolbarInfo(&info), 1);
    ASSERT_NE(info.image, nullptr);
    EXPECT_EQ(info.image->size(), QSize(96, 32));
    EXPECT_EQ(info.image->toImage().pixelColor(0, 0).alpha(), 255); // drawn over opaque black
    ASSERT_NE(info.ribbon, nullptr);
    const std::wstring layout = info.ribbon;
    EXPECT_NE(layout.find(L"Caption=\"探针视图\""), std::wstring::npos);
    EXPECT_EQ(info.init, nullptr);

    // A missing picture gives no picture; a ribbon init callback, where there is one, is handed over.
    spec.picture = "skin/toolbar/absent.png";
    spec.pictureTime = views::PictureTime::FirstCall;
    spec.ribbonInit = ProbeRibbonInit;
    views::PluginApp other(spec, compat::CurrentModule());
    ToolbarInfo second_info{};
    ASSERT_EQ(other.FillToolbarInfo(&second_info), 1);
    EXPECT_EQ(second_info.image, nullptr);
    EXPECT_EQ(second_info.init, &ProbeRibbonInit);
}

// The host's ribbon-initialisation object over a loaded ribbon: the view's tab is 4, and its layout ids
// are moved up by 10000 as the toolbar manager moves them.
struct InitParam final : IToolbarInitParam {
    QWidget* GetCommandBars() override { return bars; }
    int GetTabId() override { return tab; }
    int MapId(int layoutId) override { return layoutId == 106 || layoutId == 107 ? 10000 + layoutId : -1; }
    compat::ui::RibbonBar* bars = nullptr;
    int tab = 4;
};

TEST(PluginFrame, TheColourGalleryInitFillsTheNamedGalleriesOfTheViewsOwnTabOnly)
{
    compat::ui::RibbonBar bar;
    bar.SetUpdateInterval(0);
    ASSERT_TRUE(bar.LoadLayout(R"(<Settings><CommandBars><CommandBars><CommandBar Class="CXTPRibbonBar"><Tabs>
 <Tab Id="3" Caption="其他"><Groups><Group Id="1"><Controls>
  <Control Class="CXTPControlGallery" Id="10106"/></Controls></Group></Groups></Tab>
 <Tab Id="4" Caption="波形视图"><Groups><Group Id="1"><Controls>
  <Control Class="CXTPControlGallery" Id="10106"/>
  <Control Class="CXTPControlGallery" Id="10107"/>
  <Control Class="CXTPControlButton" Id="10106"/>
 </Controls></Group></Groups></Tab>
</Tabs></CommandBar></CommandBars></CommandBars></Settings>)"));
    InitParam param;
    param.bars = &bar;
    EXPECT_EQ(views::FillColorGalleries(&param, {106}), 1);
    const auto cells = [&](int tab, int index) {
        auto* popup = bar.Tab(tab)->Groups()[0]->Controls()[static_cast<std::size_t>(index)]->PopupBar();
        return popup ? popup->Menu()->findChildren<QAction*>(QRegularExpression("^item")).size() : -1;
    };
    EXPECT_EQ(cells(1, 0), 20); // ten theme and ten standard colours
    EXPECT_EQ(cells(1, 1), 0);  // 107 was not asked for
    EXPECT_EQ(cells(0, 0), 0);  // another view's tab
    EXPECT_EQ(bar.Tab(1)->Groups()[0]->Controls()[2]->Kind(), compat::ui::ControlKind::Button);
    // A provider whose layout was not merged, or no object at all, fills nothing.
    param.tab = -1;
    EXPECT_EQ(views::FillColorGalleries(&param, {106}), 0);
    EXPECT_EQ(views::FillColorGalleries(nullptr, {106}), 0);
}

// The toolbar callback a spec names reaches the application object its App() returns.
views::PluginApp& ToolbarProbeApp()
{
    static views::PluginApp app({.layoutId = 2001, .toolbar = views::ToolbarOf<ToolbarProbeApp>},
                                compat::CurrentModule());
    return app;
}

TEST(PluginFrame, ToolbarOfHandsTheRecordToTheApplicationObject)
{
    EXPECT_EQ(ToolbarProbeApp().Spec().toolbar(nullptr), 0);
    ToolbarInfo info{};
    ASSERT_EQ(ToolbarProbeApp().Spec().toolbar(&info), 1);
    ASSERT_NE(info.ribbon, nullptr);
    EXPECT_NE(std::wstring(info.ribbon).find(L"Caption=\"探针视图\""), std::wstring::npos);
}

} // namespace
