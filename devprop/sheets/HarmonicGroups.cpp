/*
 * Builds the Qt controls for harmonic orders and element groups, and shows orders that were read.
 * Build has to run before Show, which writes through the pointers Build stores. The controls
 * belong to their Qt parents and the structs keep plain pointers to them. No signal is connected
 * here, so the using window does that.
 */
#include "devprop/sheets/HarmonicGroups.h"

#include "devprop/CMyEdit.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace devprop {

namespace {

using compat::winmsg::Named;

} // namespace

void OrderControls::Build(QWidget* parent, QGridLayout* grid, int row, const int ids[5], Look look)
{
    grid->addWidget(new QLabel(QStringLiteral("最小下标:"), parent), row, 0);
    // The radios get a parent of their own because Qt makes radio buttons with the same parent
    // exclude each other; a second pair built on the same parent stays independent.
    auto* radios = new QWidget(parent);
    auto* rl = new QHBoxLayout(radios);
    rl->setContentsMargins(0, 0, 0, 0);
    min0 = Named(new QRadioButton(QStringLiteral("0"), radios), ids[0]);
    min1 = Named(new QRadioButton(QStringLiteral("1"), radios), ids[1]);
    rl->addWidget(min0);
    rl->addWidget(min1);
    if (look.radioStretch)
        rl->addStretch(1);
    grid->addWidget(radios, row, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("最大下标:"), parent), row + 1, 0);
    edit = Named(new QLineEdit(parent), ids[2]);
    new CMyEdit(edit);
    if (look.editWidth > 0)
        edit->setFixedWidth(look.editWidth);
    grid->addWidget(edit, row + 1, 1);
    current = Named(new QLabel(QStringLiteral("当前值:500"), parent), ids[3]);
    grid->addWidget(current, row + 1, 2);
    apply = Named(new QPushButton(QStringLiteral("应 用"), parent), ids[4]);
    grid->addWidget(apply, row + 1, 3);
}

void OrderControls::Show(int lowest, int highest)
{
    if (lowest == 0 || lowest == 1) {
        min0->setChecked(lowest == 0);
        min1->setChecked(lowest == 1);
        min = lowest;
    }
    // The highest order is taken even when the lowest was not: Show(2, 100) keeps min but sets max
    // to 100.
    current->setText(QStringLiteral("当前值:%1").arg(highest));
    edit->setText(QString::number(highest));
    max = highest;
}

QGroupBox* ElementGroupControls::Build(QWidget* parent, bool stretch)
{
    auto* box = new QGroupBox(QStringLiteral("单元配置"), parent);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("单元:"), box), 0, 0);
    elements = Named(new QComboBox(box), 7153);
    grid->addWidget(elements, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("谐波组:"), box), 0, 2);
    group = Named(new QComboBox(box), 7154);
    grid->addWidget(group, 0, 3);
    // Columns 0 to 3 hold the controls, so the empty column 4 takes the spare width.
    if (stretch)
        grid->setColumnStretch(4, 1);
    return box;
}

} // namespace devprop
