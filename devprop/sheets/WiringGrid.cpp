/*
 * Lays out seven element buttons, paints the wiring group labels below them and carries a wiring
 * choice to the instrument with a message box for each failure. Build must run before PaintLabels,
 * which takes its positions from the buttons. SendWiringChoice works on the caller's kinds and
 * instrument data and leaves the grouping rules to ChangeWiring. It does not repaint; the caller
 * acts on the returned result.
 */
#include "devprop/sheets/WiringGrid.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/dialogs/DialogCommon.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace devprop {

namespace {

// Indexed by element. The ids skip 2004, so they cannot be computed as 2000 plus the index.
constexpr int kButtonIds[7] = {2000, 2001, 2002, 2003, 2005, 2006, 2007};
// The grouping's boxes carry the information icon.
constexpr unsigned kWiringIcon = compat::winmsg::MB_ICONINFORMATION;

} // namespace

void WiringGrid::Build(QWidget* page, QVBoxLayout* outer)
{
    auto* box = new QGroupBox(QStringLiteral("接线方式"), page);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("单元:"), box));
    for (size_t n = 0; n < 7; ++n) {
        buttons[n] = new QPushButton(QString::number(n + 1), box);
        buttons[n]->setObjectName(QString::number(kButtonIds[n]));
        buttons[n]->setFixedSize(62, 30);
        row->addWidget(buttons[n]);
    }
    row->addStretch(1);
    layout->addLayout(row);
    layout->addSpacing(44); // the band the group labels are painted in
    outer->addWidget(box);
}

QRect WiringGrid::LabelBand(const QWidget* page, int element) const
{
    const QPushButton* button = buttons[static_cast<size_t>(element)];
    const QRect r(button->mapTo(page, QPoint(0, 0)), button->size());
    // Gives a line one pixel high, of which the callers use left, right and top. A 62 by 30 button
    // at (10, 20) has its bottom at 49 and its right at 71, so the line runs from 10 to 71 at
    // height 51. The page must be an ancestor of the button for mapTo.
    return QRect(QPoint(r.left(), r.bottom() + 2), QPoint(r.right(), r.bottom() + 2));
}

void WiringGrid::PaintLabels(QWidget* page, const wiring::Kinds& kinds, unsigned count) const
{
    // Qt allows painting on a widget only during its paint event, so this has to be called from
    // the page's.
    QPainter p(page);
    p.setFont(page->font());
    for (const wiring::Label& label : wiring::GroupLabels(kinds, count)) {
        const QRect first = LabelBand(page, label.first);
        const QRect last = LabelBand(page, label.last);
        // One top serves the whole label because the buttons stand in a single row.
        const int top = first.top();
        p.drawText(QRect(first.left(), top, 5, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("["));
        p.drawText(QRect(last.right() - 5, top, 6, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("]"));
        const QString text = QString::fromStdU16String(label.text) + QString::fromStdU16String(label.sigma);
        p.drawText(QRect(QPoint(first.left(), top), QPoint(last.right(), top + 30)), Qt::AlignCenter, text);
    }
}

wiring::WiringChange SendWiringChoice(device::IDevController* controller, wiring::Kinds& kinds,
                                      wiring::Instrument& instrument,
                                      const std::array<std::uint8_t, 7>& installed, int e, int code)
{
    // Tested before the connection, so an empty choice brings up no box even when offline.
    if (code == -1)
        return wiring::WiringChange::None;
    if (!controller) {
        PanelBox("网络异常,设置接线方式失败!", "异常提示", kWiringIcon);
        return wiring::WiringChange::None;
    }
    bool independent = false;
    // The switch is read afresh because it decides whether types may mix; if the read fails, the
    // value already held stays in use.
    if (controller->GetInputIndependent(independent) == 0)
        instrument.independent = independent;
    // Ends as the highest installed index: installed elements 0, 1 and 3 give 3. With none
    // installed it stays -1, which matches no element.
    int last = -1;
    for (int n = 0; n < 7; ++n)
        if (installed[static_cast<size_t>(n)] == 1)
            last = n;
    const wiring::WiringChange change =
        wiring::ChangeWiring(kinds, instrument, last, e, code, [&](const wiring::Kinds& sent) {
            // The kinds of the instrument's own elements: groups named for elements it does not have
            // make it refuse the whole wiring, unanswered, while the page would show it as taken.
            return controller->SetInputWiring(sent.data(), static_cast<int>(instrument.count));
        });
    switch (change) {
    case wiring::WiringChange::None:
    case wiring::WiringChange::Changed:
        break;
    case wiring::WiringChange::LastElement:
        PanelBox("该输入单位是最后一个单元,不能选择为接线组的第一个单元！", "设置错误", kWiringIcon);
        break;
    case wiring::WiringChange::Refused:
        // With the switch on, ApplyWiring does not compare types, so the refusal cannot come from
        // a mix of them.
        PanelBox(instrument.independent ? "板卡不存在,不能设置接线组！"
                                        : "接线组单独设置开关为【关】时，类型不一致的板卡不能设置为接线组！",
                 "设置错误", kWiringIcon);
        break;
    // ChangeWiring has already put the previous kinds back here, so the caller can paint from
    // them.
    case wiring::WiringChange::SendFailed:
        PanelBox("设置接线方式失败!", "异常提示", kWiringIcon);
        break;
    }
    return change;
}

} // namespace devprop
