// The waveform view's ribbon tab as the host loads it: the colour gallery in its place and filled by the
// init callback.
#include "views/Tracepane/WaveformRibbon.h"

#include "compat/ui/Ribbon.h"
#include "tests/support/OffscreenQt.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TracepaneRibbonTests"));

// The host's ribbon-initialisation object for the view's tab; layout ids are the ribbon's ids.
struct InitParam final : IToolbarInitParam {
    QWidget* GetCommandBars() override { return &bar; }
    int GetTabId() override { return 4; }
    int MapId(int layoutId) override { return layoutId; }
    compat::ui::RibbonBar bar;
};

TEST(WaveformRibbon, TheColourGalleryStandsBesideTheDefaultColoursAndIsFilledAtInit)
{
    InitParam param;
    param.bar.SetUpdateInterval(0);
    std::string error;
    QFile layout(QStringLiteral(TRACEPANE_RIBBON));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    ASSERT_TRUE(param.bar.LoadLayout(layout.readAll().toStdString(), &error)) << error;
    ASSERT_EQ(param.bar.TabCount(), 1);
    const auto& groups = param.bar.Tab(0)->Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1]->Id(), 10501);
    std::vector<int> ids;
    for (const auto& control : groups[1]->Controls())
        ids.push_back(control->Id());
    EXPECT_EQ(ids, (std::vector<int>{212, 200, 209, 208, 106, 201, 202, 210, 203, 204, 211, 206, 207}));
    compat::ui::RibbonControl* gallery = groups[1]->Controls()[4].get();
    ASSERT_EQ(gallery->Kind(), compat::ui::ControlKind::Gallery);
    QMenu* menu = gallery->PopupBar()->Menu();
    EXPECT_TRUE(menu->findChildren<QAction*>(QRegularExpression("^item")).isEmpty());

    tracepane::InitRibbon(&param);
    // "Theme Colors" over ten cells, "Standard Colors" over ten more; a cell's value is its colour.
    QStringList labels;
    for (QAction* action : menu->actions())
        if (auto* widget = qobject_cast<QWidgetAction*>(action))
            if (auto* label = qobject_cast<QLabel*>(widget->defaultWidget()))
                labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Theme Colors", "Standard Colors"}));
    EXPECT_EQ(menu->findChildren<QAction*>(QRegularExpression("^item")).size(), 20);
    EXPECT_NE(menu->findChild<QAction*>("item255"), nullptr); // standard Red, 0x0000FF

    // The ribbon with the gallery open, for the eye.
    param.bar.resize(1100, 130);
    param.bar.show();
    const QPoint below(gallery->Widget()->mapTo(&param.bar, QPoint(0, gallery->Widget()->height())));
    menu->popup(gallery->Widget()->mapToGlobal(QPoint(0, gallery->Widget()->height())));
    const QPixmap open = menu->grab();
    QImage shot(param.bar.width(), below.y() + open.height() + 4, QImage::Format_RGB32);
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, param.bar.grab());
        painter.drawPixmap(below, open);
    }
    menu->hide();
    shot.save(QStringLiteral(TRACEPANE_SHOTS "/waveform-ribbon-gallery.png"));
}

} // namespace
