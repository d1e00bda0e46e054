/*
 * Builds a page of range, sensor, filter and scaling controls and fills it from the measurement
 * conditions held for each unit. The controls are kept by number in m_combos and m_edits, and the
 * constructor has to create them all before ShowUnit looks them up. SetUnits records which units
 * are present, shows the first unit's values again and rebuilds the tabs. Values flow one way
 * here, from m_conditions to the controls. On a resize the controls move sideways with the page's
 * centre, by offsets remembered once.
 */
#include "views/iec61000_3_3/ConditionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>

namespace glimmer33 {

CQWMeasurementConditionSet::CQWMeasurementConditionSet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("6306"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("9137"));
    // The number serves both as object name and as key in m_combos, and ShowUnit uses the same
    // numbers, so a change here has to be made there too. The control starts 95 pixels right of
    // its label: x = 20 puts it at 115 to 215, clear of the second column at 240.
    const auto combo = [this](int id, const QStringList& items, int x, int y, const QString& label) {
        auto* l = new QLabel(label, this);
        l->setGeometry(x, y, 90, 22);
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        c->addItems(items);
        c->setGeometry(x + 95, y, 100, 22);
        m_combos[id] = c;
    };
    const auto edit = [this](int id, int x, int y, const QString& label) {
        auto* l = new QLabel(label, this);
        l->setGeometry(x, y, 90, 22);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setGeometry(x + 95, y, 100, 22);
        m_edits[id] = e;
    };
    // Off comes first so that a stored 0 or 1 can be used directly as the list index.
    const QStringList onOff = {QStringLiteral("关"), QStringLiteral("开")};
    // The conditions store a position in this list, not a voltage: index 2 is 3V. Reordering the
    // items would change what stored values mean, and the same goes for the other range lists.
    combo(6228,
          {QStringLiteral("0.3V"), QStringLiteral("1V"), QStringLiteral("3V"), QStringLiteral("10V"),
           QStringLiteral("30V"), QStringLiteral("100V"), QStringLiteral("300V"), QStringLiteral("1000V")},
          20, 40, QStringLiteral("电压量程"));
    combo(6229,
          {QStringLiteral("0.3A"), QStringLiteral("1A"), QStringLiteral("3A"), QStringLiteral("10A"),
           QStringLiteral("15A"), QStringLiteral("30A")},
          20, 70, QStringLiteral("电流量程"));
    combo(6242, onOff, 20, 100, QStringLiteral("电流传感器"));
    combo(6243,
          {QStringLiteral("0.03V"), QStringLiteral("0.1V"), QStringLiteral("0.3V"), QStringLiteral("1V"),
           QStringLiteral("3V"), QStringLiteral("10V")},
          20, 130, QStringLiteral("传感器量程"));
    edit(6230, 20, 160, QStringLiteral("传感器变比"));
    combo(6234, onOff, 240, 40, QStringLiteral("频率滤波器"));
    combo(6239, onOff, 240, 70, QStringLiteral("线路滤波器"));
    combo(6235, onOff, 240, 100, QStringLiteral("比例"));
    edit(6237, 240, 130, QStringLiteral("VT比"));
    edit(6238, 240, 160, QStringLiteral("CT比"));
    edit(6236, 240, 190, QStringLiteral("比例系数"));
    auto* group = new QGroupBox(QStringLiteral("单元选择"), this);
    // Hiding the group hides its six check boxes with it, whatever SetUnits does to them later.
    group->hide();
    for (int u = 0; u < 6; ++u) {
        m_unitBoxes[u] = new QCheckBox(QStringLiteral("单元%1").arg(u + 1), group);
        m_unitBoxes[u]->setObjectName(QString::number(6244 + u));
    }
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("6241"));
    ok->setGeometry(120, 230, 80, 26);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("6240"));
    cancel->setGeometry(240, 230, 80, 26);
    ShowUnit(0);
    // The dialog's template leaves the page hidden; nothing shows it.
    hide();
}

void CQWMeasurementConditionSet::ShowUnit(int unit)
{
    const MeasurementConditions& c = m_conditions;
    // A unit out of range is pulled to the nearest end, -1 to 0 and kMaxUnits to the last, so the
    // array reads below stay in bounds.
    const auto u = static_cast<size_t>(std::clamp(unit, 0, kMaxUnits - 1));
    m_combos[6228]->setCurrentIndex(c.voltageRange[u]);
    m_combos[6229]->setCurrentIndex(c.currentRange[u]);
    m_combos[6243]->setCurrentIndex(c.sensorRange[u]);
    m_combos[6242]->setCurrentIndex(c.sensorOn[u]);
    m_combos[6234]->setCurrentIndex(c.frequencyFilter[u]);
    m_combos[6239]->setCurrentIndex(c.lineFilter[u]);
    m_combos[6235]->setCurrentIndex(c.scalingOn[u]);
    m_edits[6230]->setText(QString::number(c.sensorRatio[u]));
    m_edits[6237]->setText(QString::number(c.vtRatio[u]));
    m_edits[6238]->setText(QString::number(c.ctRatio[u]));
    m_edits[6236]->setText(QString::number(c.scalingFactor[u]));
}

// Takes one byte per unit, where any value but 0 means present, and stores it as 0 or 1 in both
// the conditions and the page's own flags.
void CQWMeasurementConditionSet::SetUnits(const std::array<uint8_t, kMaxUnits>& units)
{
    for (int i = 0; i < kMaxUnits; ++i) {
        const int present = units[static_cast<size_t>(i)] != 0 ? 1 : 0;
        m_conditions.unitUsed[static_cast<size_t>(i)] = present;
        m_unitFlags[static_cast<size_t>(i)] = present;
        // Unit 7 has no check box.
        if (i < 6) {
            m_unitBoxes[static_cast<size_t>(i)]->setChecked(present != 0);
            m_unitBoxes[static_cast<size_t>(i)]->setEnabled(present != 0);
        }
    }
    ShowUnit(0);
    // Tabs move down as one is removed, so index 0 is removed until none is left.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    // Only present units get a tab, so a tab's index is not the unit's: with units 1 and 3
    // present, tab 1 is unit 3.
    for (int i = 0; i < kMaxUnits; ++i)
        if (m_unitFlags[static_cast<size_t>(i)])
            m_tabs->addTab(QStringLiteral("单元%1").arg(i + 1));
}

void CQWMeasurementConditionSet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The offsets are taken only once. Taking them again from moved controls would let the
    // rounding of the halved width add up.
    if (!m_remembered) {
        // The controls' places are those of the template's width until the first resize.
        const int centre = event->oldSize().width() > 0 ? event->oldSize().width() / 2 : 200;
        // Direct children only: the check boxes move with their group. The tab bar is left out
        // because it spans the full width.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != m_tabs)
                m_offsets[child] = child->x() - centre;
        m_remembered = true;
    }
    m_tabs->setGeometry(0, 0, event->size().width(), m_tabs->sizeHint().height());
    const int centre = event->size().width() / 2;
    for (const auto& [child, offset] : m_offsets)
        child->move(centre + offset, child->y());
}

} // namespace glimmer33
