// The bar-graph pane offscreen: the order range rules, the strips' places and the bars drawn from a frame.
#include "views/Columnpane/BarGraphCtrl.h"
#include "views/Columnpane/BarGraphRibbon.h"
#include "views/Columnpane/BarGraphView.h"

#include "app/scpi/PmMeasureData.h"
#include "chart/IChartRow.h"
#include "compat/ui/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "ColumnpaneTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new QtEnvironment);

int Bars(const columnpane::ColumnpaneImpl& v, int k)
{
    return v.Row(k) ? v.Row(k)->GetChannelCount() : -1;
}

TEST(BarGraph, OrderRangeKeepsAtLeastTenOrders)
{
    columnpane::ColumnpaneImpl v;
    EXPECT_EQ(Bars(v, 0), 50);
    struct Step {
        bool start;
        int value;
        bool accepted;
        int wantStart, wantEnd;
    } steps[] = {
        {true, 41, true, 41, 50},   {true, 42, false, 41, 50}, {true, 1, true, 1, 50},
        {false, 40, true, 1, 40},   {true, 35, true, 35, 44},  {false, 43, false, 35, 44},
        {false, 51, false, 35, 44}, {true, 0, false, 35, 44},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(s.start ? v.ChooseStart(s.value) : v.ChooseEnd(s.value), s.accepted);
        EXPECT_EQ(v.StartOrder(), s.wantStart);
        EXPECT_EQ(v.EndOrder(), s.wantEnd);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Bars(v, k), s.wantEnd - s.wantStart + 1);
    }
}

TEST(BarGraph, HidingAStripMovesTheOthersUp)
{
    columnpane::ColumnpaneImpl v;
    columnpane::BarGraphCtrl ctrl(&v);
    v.SetControlPane(&ctrl);
    ctrl.Build();
    v.ShowStrip(0, false);
    ctrl.RefreshStripTexts();
    EXPECT_EQ(v.Row(0), nullptr);
    EXPECT_EQ(v.StripAt(0).index, -1);
    EXPECT_EQ(v.StripAt(1).index, 0);
    EXPECT_EQ(v.StripAt(2).index, 1);
    EXPECT_EQ(ctrl.item(0, columnpane::BarGraphCtrl::kStripText)->text(), QString());
    EXPECT_EQ(ctrl.item(1, columnpane::BarGraphCtrl::kStripText)->text(), QStringLiteral("分屏一"));
    EXPECT_EQ(ctrl.item(2, columnpane::BarGraphCtrl::kStripText)->text(), QStringLiteral("分屏二"));
}

TEST(BarGraph, BarsFollowTheFramesHarmonicTable)
{
    columnpane::ColumnpaneImpl v;
    Utility::SmartPtr<qw40::MeasureData> frame(new qw40::MeasureData(1));
    frame->harmonics.resize(1);
    auto& table = frame->harmonics[0].table;
    for (int n = 1; n <= 50; ++n) {
        table[n - 1][0] = 230.0 / n;                  // U
        table[n - 1][1] = n == 3 ? 9.91e37 : 5.0 / n; // I, order 3 not measured
    }
    v.SetStripElement(1, 0); // strip 1 starts on element 2
    v.HandOver(frame);
    v.Refresh();
    double top = 0, bottom = 0;
    for (int n = 1; n <= 50; ++n) {
        v.Row(0)->GetBarValues(static_cast<unsigned>(n - 1), &top, &bottom);
        EXPECT_DOUBLE_EQ(top, 230.0 / n) << n;
        v.Row(1)->GetBarValues(static_cast<unsigned>(n - 1), &top, &bottom);
        EXPECT_DOUBLE_EQ(top, n == 3 ? 0.0 : 5.0 / n) << n;
    }
    // Strip 2 still reads element 3, which a one-element meter lacks: all its bars stay at 0 and its range
    // stays the default.
    for (int n = 1; n <= 50; ++n) {
        v.Row(2)->GetBarValues(static_cast<unsigned>(n - 1), &top, &bottom);
        EXPECT_EQ(top, 0.0);
    }
    double lo = 0, hi = 0;
    v.Row(0)->GetXRange(&lo, &hi);
    EXPECT_DOUBLE_EQ(hi, 230.0 * 1.1);
    EXPECT_DOUBLE_EQ(lo, -230.0 * 1.1 / 10);
    v.Row(2)->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 50);
}

// The host's side of the ribbon for the view's tab: the layout ids are the ribbon's ids, and FindControl
// finds a control of the loaded tab.
struct Host final : IToolbarInitParam, IToolbarCallback {
    QWidget* GetCommandBars() override { return &bar; }
    int GetTabId() override { return 3; }
    int MapId(int layoutId) override { return layoutId; }
    QAction* FindControl(int id) override
    {
        for (compat::ui::RibbonGroup* group : bar.Tab(0)->Groups())
            for (const auto& control : group->Controls())
                if (control->Id() == id)
                    return control->Action();
        return nullptr;
    }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int, bool) override {}
    compat::ui::RibbonBar bar;
};

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST(BarGraph, EachStripsRibbonGalleryRecoloursItsBars)
{
    // The window goes last: the ribbon, a member of the host, leaves it before it goes.
    QWidget window;
    Host host;
    host.bar.SetUpdateInterval(0);
    std::string error;
    QFile ribbonFile(QStringLiteral(COLUMNPANE_RIBBON));
    ASSERT_TRUE(ribbonFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(host.bar.LoadLayout(ribbonFile.readAll().toStdString(), &error)) << error;
    columnpane::InitRibbon(&host);
    // The galleries stand in a group of their own after the display settings, one per strip, each with
    // ten theme and ten standard colours under their labels.
    const auto& groups = host.bar.Tab(0)->Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]->Id(), 10300);
    EXPECT_EQ(groups[1]->Id(), 10000);
    EXPECT_EQ(groups[2]->Id(), 10001);
    ASSERT_EQ(groups[2]->Controls().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto& gallery = groups[2]->Controls()[static_cast<std::size_t>(k)];
        EXPECT_EQ(gallery->Id(), 900 + k);
        ASSERT_EQ(gallery->Kind(), compat::ui::ControlKind::Gallery);
        EXPECT_EQ(gallery->PopupBar()->Menu()->findChildren<QAction*>(QRegularExpression("^item")).size(),
                  20);
    }

    // The view with a frame whose U, I and P bars all stand above 0, so every strip draws its colour.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&host.bar);
    auto* view = new columnpane::ColumnpaneImpl;
    layout->addWidget(view, 1);
    columnpane::BarGraphCtrl ctrl(view);
    view->SetControlPane(&ctrl);
    ctrl.Build();
    window.resize(1000, 700);
    window.show();
    Utility::SmartPtr<qw40::MeasureData> frame(new qw40::MeasureData(3));
    frame->harmonics.resize(3);
    for (int e = 0; e < 3; ++e)
        for (int n = 1; n <= 50; ++n)
            for (int q = 0; q < 3; ++q)
                frame->harmonics[static_cast<std::size_t>(e)].table[n - 1][q] = 100.0;
    // Without a device the meter counts one element: every strip reads element 1.
    view->SetStripElement(1, 0);
    view->SetStripElement(2, 0);
    view->HandOver(frame);
    view->Refresh();
    host.bar.SetCommandSink([&](int id, compat::ui::RibbonControl*) { view->OnCommand(id, nullptr, &host); });

    // Picks, in order; each colour is the cell's as the gallery lists it (0x00BBGGRR), and what the chart
    // draws is that colour read the other way round.
    struct Pick {
        int gallery;
        unsigned bgr;
        QRgb drawn;
        const char* cell; // the control pane's colour cell
    } picks[] = {
        {900, 0x50B000, qRgb(0x00, 0xB0, 0x50), "#00b050"}, // standard Green
        {901, 0xA26480, qRgb(0x80, 0x64, 0xA2), "#8064a2"}, // theme Purple
        {902, 0x602000, qRgb(0x00, 0x20, 0x60), "#002060"}, // standard Dark Blue
    };
    std::map<int, unsigned> want = {{0, 0x0000FF}, {1, 0x00FFFF}, {2, 0xA9FF00}}; // the defaults
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.gallery);
        const int k = p.gallery - 900;
        host.bar.Tab(0)
            ->Groups()[2]
            ->Controls()[static_cast<std::size_t>(k)]
            ->PopupBar()
            ->Menu()
            ->findChild<QAction*>(QStringLiteral("item%1").arg(p.bgr))
            ->trigger();
        want[k] = p.bgr;
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(view->StripAt(s).colour, want[s]) << "strip " << s;
            for (int j = 0; j < 50; ++j)
                ASSERT_EQ(view->Row(s)->GetChannelColor(j), want[s]) << "strip " << s << " bar " << j;
        }
        EXPECT_TRUE(qobject_cast<QPushButton*>(ctrl.cellWidget(k, columnpane::BarGraphCtrl::kColour))
                        ->styleSheet()
                        .contains(QString::fromLatin1(p.cell)));
        const QImage drawn = view->grab().toImage();
        EXPECT_GT(CountColour(drawn, p.drawn), 5000); // 50 bars of some 10 x 150 pixels
    }
    // No bar keeps a default colour on screen.
    const QImage drawn = view->grab().toImage();
    EXPECT_EQ(CountColour(drawn, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(CountColour(drawn, qRgb(255, 255, 0)), 0);
    EXPECT_EQ(CountColour(drawn, qRgb(0, 255, 169)), 0);

    // The ribbon with strip 1's gallery open over the view, for the eye.
    QMenu* menu = host.bar.Tab(0)->Groups()[2]->Controls()[1]->PopupBar()->Menu();
    QWidget* button = host.bar.Tab(0)->Groups()[2]->Controls()[1]->Widget();
    const QPoint below = button->mapTo(&window, QPoint(0, button->height()));
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QImage shot = window.grab().toImage();
    {
        QPainter painter(&shot);
        painter.drawPixmap(below, menu->grab());
    }
    menu->hide();
    shot.save(QStringLiteral(COLUMNPANE_SHOTS "/bar-view-gallery.png"));
}

} // namespace
