#include "devprop/sheets/WiringGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace devprop {

namespace {

constexpr int kButtonIds[7] = {2000, 2001, 2002, 2003, 2005, 2006, 2007};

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
    return QRect(QPoint(r.left(), r.bottom() + 2), QPoint(r.right(), r.bottom() + 2));
}

void WiringGrid::PaintLabels(QWidget* page, const wiring::Kinds& kinds, unsigned count) const
{
    QPainter p(page);
    p.setFont(page->font());
    for (const wiring::Label& label : wiring::GroupLabels(kinds, count)) {
        const QRect first = LabelBand(page, label.first);
        const QRect last = LabelBand(page, label.last);
        const int top = first.top();
        p.drawText(QRect(first.left(), top, 5, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("["));
        p.drawText(QRect(last.right() - 5, top, 6, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("]"));
        const QString text = QString::fromStdU16String(label.text) + QString::fromStdU16String(label.sigma);
        p.drawText(QRect(QPoint(first.left(), top), QPoint(last.right(), top + 30)), Qt::AlignCenter, text);
    }
}

} // namespace devprop
