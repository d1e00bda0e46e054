// The FFT view's ribbon and control pane on the FFT display's own settings channel (the module itself, on
// a window of its own): what each control writes into the module, what the update pass shows of it, and
// that the trigger group stays hidden.
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/records/QwInfo.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordItemEdit.h"
#include "compat/ui/Ribbon.h"
#include "terminal/HostWindow.h"
#include "terminal/Specula/FftDisplay.h"
#include "tests/support/OffscreenQt.h"
#include "views/Spectrapane/FftControlView.h"
#include "views/Spectrapane/SpectraInvokeView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>

using namespace spectrapane;
namespace fs = std::filesystem;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("SpectrapanePaneTests"));

// The ribbon's service during one call: its controls, and which groups were shown or hidden.
class Bars final : public IToolbarCallback {
public:
    explicit Bars(compat::ui::RibbonBar& bar) : m_bar(bar) {}
    QAction* FindControl(int id) override
    {
        for (compat::ui::RibbonGroup* group : m_bar.Tab(0)->Groups())
            for (const auto& control : group->Controls())
                if (control->Id() == id)
                    return control->Action();
        return nullptr;
    }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int id, bool visible) override { shown[id].push_back(visible); }
    std::map<int, std::vector<bool>> shown;

private:
    compat::ui::RibbonBar& m_bar;
};

struct Rig {
    Rig()
    {
        std::string pattern = (fs::temp_directory_path() / "spectrapaneXXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        store = std::make_unique<TinyXMLConfiger>(folder + "/display.xml");
        host.currentSettings = store.get();
        window.resize(900, 600);
        record.set(qwinfo::client_width, 900u);
        record.set(qwinfo::client_height, 600u);
        record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
        display = std::make_unique<CFftSubDisplayImpl>(&host, &record);
        display->Show(&record);
        pane.Invoker().Bind([this](std::uint32_t code, void* data, std::uint32_t* size) {
            return static_cast<std::uint32_t>(display->OnEvent(0, static_cast<int>(code), data, size));
        });
        pane.Show(&record);
        pane.SetControlPane(&ctrl);
        ctrl.BuildRows();
        QFile layout(QStringLiteral(SPECTRAPANE_RIBBON));
        EXPECT_TRUE(layout.open(QIODevice::ReadOnly));
        std::string xml = layout.readAll().toStdString();
        xml.replace(xml.find("utf-16"), 6, "utf-8");
        EXPECT_TRUE(bar.LoadLayout(xml));
    }
    ~Rig()
    {
        display.reset();
        store.reset();
        fs::remove_all(folder);
    }
    CFftConfiger& Settings() { return display->Dialog()->Settings(); }
    QAction* Control(int id) { return bars.FindControl(id); }
    QComboBox* List(int id) { return compat::ui::RibbonControl::FromAction(Control(id))->ComboBox(); }
    QLineEdit* Edit(int id)
    {
        return compat::ui::RibbonControl::FromAction(Control(id))->Widget()->findChild<QLineEdit*>();
    }
    void Pick(int id, int position)
    {
        List(id)->setCurrentIndex(position);
        pane.OnCommand(id, nullptr, &bars);
    }
    void Type(int id, const QString& text)
    {
        Edit(id)->setText(text);
        pane.OnCommand(id, nullptr, &bars);
    }
    shell::CommandUpdate Update(int id)
    {
        shell::CommandUpdate update;
        update.id = id;
        pane.OnUpdate(&update, &bars);
        return update;
    }
    // Lets the module's posted change notices arrive.
    void Settle()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::string folder;
    std::unique_ptr<TinyXMLConfiger> store;
    DisplayHostTable host;
    QWidget window;
    QwInfo record = *QwInfo::Create(3, 1);
    std::unique_ptr<CFftSubDisplayImpl> display;
    CSpectraInvokeView pane;
    CFFTControlView ctrl{&pane};
    compat::ui::RibbonBar bar;
    Bars bars{bar};
};

} // namespace

TEST(FftViewRibbon, ListsEditsAndTheCheckBoxWriteTheModulesSettingsAndTheUpdateShowsThem)
{
    Rig r;
    CFftConfiger& s = r.Settings();
    // Each list's entries in the module's order.
    struct Pick {
        int id;
        int position;
        std::function<int()> stored;
    };
    const Pick picks[] = {{127, 2, [&] { return s.GetWindow(); }},        // 海明窗
                          {128, 1, [&] { return s.GetVerticalScale(); }}, // 指数
                          {131, 1, [&] { return s.GetInterpolation(); }}, // 点
                          {132, 2, [&] { return s.GetGraticule(); }},     // 刻度
                          {133, 1, [&] { return s.GetSpectrumType(); }},  // 棒状图
                          {135, 1, [&] { return s.GetTriggerMode(); }},   // 常规
                          {137, 2, [&] { return s.GetTriggerSlope(); }}}; // 上升&下降
    for (const Pick& p : picks) {
        r.Pick(p.id, p.position);
        EXPECT_EQ(p.stored(), p.position) << p.id;
    }
    EXPECT_EQ(r.List(127)->itemText(2), QStringLiteral("海明窗"));

    // A start position typed as 12.9 is line 12; the end as typed.
    s.SetDisplayRange(0, 10000);
    r.Type(129, QStringLiteral("12.9"));
    r.Type(130, QStringLiteral("900"));
    std::uint32_t start = 0, end = 0;
    s.GetDisplayRange(&start, &end);
    EXPECT_EQ(start, 12u);
    EXPECT_EQ(end, 900u);
    r.Type(129, QStringLiteral("abc"));
    s.GetDisplayRange(&start, &end);
    EXPECT_EQ(start, 12u) << "no number, no change";
    EXPECT_FALSE(r.Update(129).textSet) << "the edit shows it already";
    // A range the module's own dialog changed shows at the next update.
    s.SetDisplayRange(12, 800);
    EXPECT_EQ(r.Update(130).text, L"800");

    // 刻度值 turns the scale values over; the trigger level is a number of its own.
    const int scale = s.GetScaleValue();
    r.pane.OnCommand(134, nullptr, &r.bars);
    EXPECT_EQ(s.GetScaleValue(), scale ? 0 : 1);
    EXPECT_EQ(r.Update(134).checked, scale ? 0 : 1);
    r.Type(138, QStringLiteral("0.5"));
    EXPECT_FLOAT_EQ(s.GetTriggerLevel(), 0.5f);

    // The trigger sources of three elements: U1 I1 U2 I2 U3 I3 and ExtClk, written in the module's
    // numbering (ExtClk is -1) and shown back at their positions.
    r.Update(136);
    ASSERT_EQ(r.List(136)->count(), 7);
    EXPECT_EQ(r.List(136)->itemText(6), QStringLiteral("ExtClk"));
    r.Pick(136, 6);
    EXPECT_EQ(s.GetTriggerSource(), -1);
    r.Pick(136, 3);
    EXPECT_EQ(s.GetTriggerSource(), 3);
    s.SetTriggerSource(-1);
    r.Update(136);
    EXPECT_EQ(r.List(136)->currentIndex(), 6);

    // A setting changed in the module shows in its list at the next update.
    s.SetWindow(4);
    r.Update(127);
    EXPECT_EQ(r.List(127)->currentIndex(), 4);

    // The trigger group is hidden on every update, whatever the control.
    const std::size_t before = r.bars.shown[CSpectraInvokeView::kTriggerGroup].size();
    r.Update(7001);
    r.Update(127);
    const std::vector<bool>& hidden = r.bars.shown[CSpectraInvokeView::kTriggerGroup];
    ASSERT_EQ(hidden.size(), before + 2);
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), true), 0);

    // Applied: the graphs take the drawing (bars, no grid) once the notices have arrived.
    r.Settle();
    EXPECT_EQ(r.display->Dialog()->Graph(0)->Trace()->DrawMode(), glgraph::CWaveSingleGraphGL::kBars);
}

// The edit that took Return keeps the focus, where the update pass leaves it alone: it shows at once the
// line the module keeps, within the 10000 lines of 20K and at least 10 lines wide, not what was typed.
TEST(FftViewRibbon, ARangeEditShowsTheLineTheModuleKeptRightAfterItsCommand)
{
    Rig r;
    CFftConfiger& s = r.Settings();
    const struct Case {
        std::uint32_t start, end; // the range before
        int id;                   // 129 起始位置, 130 结束位置
        const char* typed;
        std::uint32_t keptStart, keptEnd;
        const char* shown;
    } cases[] = {
        {0, 10000, 130, "20000", 0, 10000, "10000"},  // beyond the last line
        {0, 10000, 129, "9995", 9990, 10000, "9990"}, // closer than 10 lines to the end
        {0, 10000, 130, "5", 0, 10, "10"},            // fewer than 10 lines
        {0, 1000, 130, "300.7", 0, 300, "300"},
        {40, 1000, 129, "abc", 40, 1000, "40"}, // no line: the one before
        {40, 1000, 130, "-5", 40, 1000, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id == 129 ? "start " : "end ") + c.typed);
        s.SetDisplayRange(c.start, c.end);
        r.Type(c.id, QString::fromUtf8(c.typed));
        std::uint32_t start = 0, end = 0;
        s.GetDisplayRange(&start, &end);
        EXPECT_EQ(start, c.keptStart);
        EXPECT_EQ(end, c.keptEnd);
        EXPECT_EQ(r.Edit(c.id)->text(), QString::fromUtf8(c.shown));
    }
}

TEST(FftViewPane, TracesRowsWriteTheModuleAndFourScreensGiveFourPositions)
{
    Rig r;
    CFftConfiger& s = r.Settings();
    const CFFTControlView::Row& second = r.ctrl.RowAt(1);
    EXPECT_EQ(second.name->GetCaption(), QStringLiteral("FFT2"));
    EXPECT_EQ(second.label->GetCaption(), QStringLiteral("FFT2"));
    EXPECT_EQ(second.zoom->GetCaption(), QStringLiteral("1.00"));
    // Three elements and one group: U1 .. Q3, Speed, Torque, PΣA, QΣA.
    ASSERT_EQ(second.source->GetEntries().size(), 16u);
    EXPECT_EQ(second.source->GetEntries()[5].text, QStringLiteral("I2"));
    EXPECT_EQ(second.source->GetEntries()[14].text, QStringLiteral("PΣA"));
    EXPECT_EQ(second.position->GetEntries().size(), 1u) << "one screen";

    // "四分屏": four positions, 分屏一 .. 分屏四.
    r.pane.OnCommand(CSpectraInvokeView::kQuad, nullptr, &r.bars);
    EXPECT_EQ(s.GetFormat(), 2);
    ASSERT_EQ(second.position->GetEntries().size(), 4u);
    EXPECT_EQ(second.position->GetEntries()[3].text, QStringLiteral("分屏四"));

    // The row's cells: shown, source, position, label, zoom.
    r.ctrl.OnCheckChanged({0, CFFTControlView::kShown, 1});
    std::int32_t shown = 1;
    s.GetTraceShown(1, &shown);
    EXPECT_EQ(shown, 0);
    r.ctrl.OnComboChanged({5, CFFTControlView::kSource, 1});
    FftSource source;
    s.GetTraceSource(1, &source);
    EXPECT_EQ(FftSourceName(source), "I2");
    r.ctrl.OnComboChanged({3, CFFTControlView::kPosition, 1});
    std::int32_t graph = 0;
    s.GetTraceGraph(1, &graph);
    EXPECT_EQ(graph, 3);
    EXPECT_TRUE(r.ctrl.OnTextChanged({QStringLiteral("电流 二"), CFFTControlView::kLabel, 1}));
    std::string label;
    s.GetTraceLabel(1, &label);
    EXPECT_EQ(label, "电流 二");
    EXPECT_TRUE(r.ctrl.OnTextChanged({QStringLiteral("2.5"), CFFTControlView::kZoom, 1}));
    double zoom = 0;
    s.GetTraceZoom(1, &zoom);
    EXPECT_EQ(zoom, 2.5);
    EXPECT_EQ(second.zoom->GetCaption(), QStringLiteral("2.50"));
    EXPECT_FALSE(r.ctrl.OnTextChanged({QStringLiteral("zwei"), CFFTControlView::kZoom, 1}));
    s.GetTraceZoom(1, &zoom);
    EXPECT_EQ(zoom, 2.5);

    // The display follows: FFT2, shown again, alone in the fourth graph, named by its new label.
    r.ctrl.OnCheckChanged({1, CFFTControlView::kShown, 1});
    r.Settle();
    EXPECT_EQ(r.display->Dialog()->GraphTraces(3), (std::vector<int>{1}));
    EXPECT_EQ(r.display->Dialog()->Graph(3)->Trace()->GetName(), "电流 二 I2");

    // Back to one screen: one position, and every trace's position read again.
    r.pane.OnCommand(CSpectraInvokeView::kSingle, nullptr, &r.bars);
    EXPECT_EQ(second.position->GetEntries().size(), 1u);
    EXPECT_EQ(second.position->GetSelectedValue(), 0);
}

// The format chosen in the module's own format menu (not on the ribbon): the next update pass gives the
// pane's position lists as many screens and shows each trace's screen, so that a trace can be moved to any
// of them from the pane.
TEST(FftViewPane, AFormatChosenInTheModuleGivesThePanesPositionsAtTheNextUpdate)
{
    Rig r;
    CFftConfiger& s = r.Settings();
    // FFT4 placed in the fourth screen of four; one screen now.
    s.SetFormat(2);
    s.SetTraceGraph(3, 3);
    s.SetFormat(0);
    const CFFTControlView::Row& fourth = r.ctrl.RowAt(3);
    ASSERT_EQ(fourth.position->GetEntries().size(), 1u);
    for (const auto& [format, screens, at] :
         {std::tuple{1, 2u, 1}, std::tuple{2, 4u, 3}, std::tuple{0, 1u, 0}}) {
        uint32_t size = sizeof(std::int32_t);
        std::int32_t value = format;
        ASSERT_EQ(r.display->OnEvent(0, CFftCfgInvoker::kWrite + CFftCfgInvoker::kFormat, &value, &size), 1);
        r.Update(CSpectraInvokeView::kSingle + format);
        EXPECT_EQ(fourth.position->GetEntries().size(), screens) << format;
        EXPECT_EQ(fourth.position->GetSelectedValue(), at) << format;
    }
}

// A label typed into the pane shows as the module keeps it: an empty one is the trace's name (FFT2), a long
// one its first 128 characters, whole Chinese characters.
TEST(FftViewPane, ALabelCellShowsTheLabelTheModuleKept)
{
    Rig r;
    const CFFTControlView::Row& second = r.ctrl.RowAt(1);
    second.label->OnEditChanged(QStringLiteral("电流"));
    EXPECT_EQ(second.label->GetCaption(), QStringLiteral("电流"));
    second.label->OnEditChanged(QString());
    EXPECT_EQ(second.label->GetCaption(), QStringLiteral("FFT2"));
    std::string kept;
    r.Settings().GetTraceLabel(1, &kept);
    EXPECT_EQ(kept, "FFT2");
    second.label->OnEditChanged(QString(130, QChar(0x7535))); // 电 x 130
    EXPECT_EQ(second.label->GetCaption(), QString(128, QChar(0x7535)));
}

// 开始 asks the device for the view's connection and then for its FFT reading: when the reading is refused
// (another view holds the instrument in another mode), the view lets the connection go again, so that it
// closes once every other requester has let go; a reading that starts keeps it.
TEST(FftViewStart, AReadingTheDeviceRefusesLetsTheViewsConnectionGo)
{
    struct Device final : sdktest::StubDevice {
        bool Connect(const std::wstring& who) override
        {
            requests.push_back(L"connect " + who);
            return true;
        }
        bool StartView(const std::wstring&, int mode, bool) override { return mode == 11 && reads; }
        bool Disconnect(const std::wstring& who) override
        {
            requests.push_back(L"disconnect " + who);
            return true;
        }
        bool reads = false;
        std::vector<std::wstring> requests;
    };
    for (const bool reads : {false, true}) {
        Device device;
        device.reads = reads;
        {
            CSpectraInvokeView pane;
            pane.SetSource(&device);
            pane.StartMeasure();
            EXPECT_EQ(pane.IsRunning(), reads);
            const std::vector<std::wstring> expected =
                reads ? std::vector<std::wstring>{L"connect FFT视图"}
                      : std::vector<std::wstring>{L"connect FFT视图", L"disconnect FFT视图"};
            EXPECT_EQ(device.requests, expected) << reads;
        }
    }
}
