/*
 * Builds three groups of compensation controls, sends a changed choice through the window's Sender
 * and shows what the instrument then reports. Build must run first: it stores the callbacks and
 * creates the controls that the Show methods use. A handler passes the Sender a set and the
 * matching Show method, which reads the value, updates the controls and hands it to the window's
 * Kept callback if there is one. The selected element is kept in m_element and shared by reading
 * and sending. The handlers capture this object, so it must live as long as the page can emit
 * signals.
 */
#include "devprop/sheets/WiringCompGroup.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/qt/ControlId.h"
#include "devprop/OptionTables.h"
#include "devprop/dialogs/DialogCommon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace devprop {

namespace {

using compat::winmsg::Named;

QRadioButton* Radio(const char* text, int id, QWidget* parent)
{
    return Named(new QRadioButton(QString::fromUtf8(text), parent), id);
}

// A switch's two buttons in their group: side by side in a row of their own (the row left-aligned with a
// stretch after it).
void AddSwitch(QGroupBox* group, QRadioButton* first, QRadioButton* second, bool leftAligned)
{
    auto* row = new QHBoxLayout(group);
    if (leftAligned) {
        row->addWidget(first);
        row->addWidget(second);
        row->addStretch(1);
        return;
    }
    // Both radios move to the same new parent, since Qt lets radio buttons exclude each other
    // among siblings.
    auto* pair = new QWidget(group);
    auto* inner = new QHBoxLayout(pair);
    inner->setContentsMargins(0, 0, 0, 0);
    first->setParent(pair);
    second->setParent(pair);
    inner->addWidget(first);
    inner->addWidget(second);
    row->addWidget(pair);
}

} // namespace

void WiringCompGroup::Build(QWidget* page, QVBoxLayout* outer, const Layout& layout, Controller controller,
                            Sender send, Kept kept)
{
    // The callbacks are stored before the signals are connected, because the handlers use them.
    m_controller = std::move(controller);
    m_send = std::move(send);
    m_kept = std::move(kept);

    auto* comp = new QGroupBox(QStringLiteral("接线补偿"), page);
    auto* grid = new QGridLayout(comp);
    elements = Named(new QComboBox(comp), 7214);
    ways = Named(new QComboBox(comp), 7215);
    current = Named(new QLabel(QStringLiteral("OFF"), comp), 7221);
    grid->addWidget(new QLabel(QStringLiteral("单元:"), comp), 0, 0);
    grid->addWidget(elements, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("补偿方式:"), comp), 1, 0);
    grid->addWidget(ways, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前值:"), comp), 2, 0);
    grid->addWidget(current, 2, 1);
    if (layout.leftAligned)
        grid->setColumnStretch(2, 1);
    outer->addWidget(comp);

    auto* efficiency = new QGroupBox(QStringLiteral("效率补偿"), page);
    efficiencyOn = Radio("开", 7217, efficiency);
    efficiencyOff = Radio("关", 7218, efficiency);
    AddSwitch(efficiency, efficiencyOn, efficiencyOff, layout.leftAligned);
    outer->addWidget(efficiency);

    auto* independent = new QGroupBox(QStringLiteral("接线组单独设置"), page);
    // Made in the order they show, which is also their focus order.
    if (layout.offFirst) {
        independentOff = Radio("关", 7219, independent);
        independentOn = Radio("开", 7220, independent);
        AddSwitch(independent, independentOff, independentOn, layout.leftAligned);
    } else {
        independentOn = Radio("开", 7220, independent);
        independentOff = Radio("关", 7219, independent);
        AddSwitch(independent, independentOn, independentOff, layout.leftAligned);
    }
    outer->addWidget(independent);
    outer->addStretch(1);

    QObject::connect(elements, &QComboBox::currentIndexChanged, page, [this](int position) {
        // The list position is used as the element index, so the list must hold the elements in
        // order from 0 without gaps. Filling the empty list moves its index from -1 to 0, which
        // also triggers a read unless its signals are blocked.
        m_element = position < 0 ? 0 : position;
        ShowWay();
    });
    QObject::connect(ways, &QComboBox::currentIndexChanged, page, [this](int position) {
        // A position without a code sends nothing. The set captures code by reference, so the
        // Sender has to run it before returning, and it dereferences the controller, so the Sender
        // may run it only while connected.
        if (const auto code = CodeOfChoice(WiringCompItems, position))
            m_send([&] { return m_controller()->SetMeasureCompensationWiring(m_element, *code); },
                   [this] { ShowWay(); });
    });
    for (QRadioButton* r : {efficiencyOn, efficiencyOff})
        QObject::connect(r, &QRadioButton::clicked, page, [this, on = r == efficiencyOn] {
            m_send([&] { return m_controller()->SetMeasureCompensationEfficiency(on ? 1 : 0); },
                   [this] { ShowEfficiency(); });
        });
    for (QRadioButton* r : {independentOn, independentOff})
        QObject::connect(r, &QRadioButton::clicked, page, [this, on = r == independentOn] {
            m_send([&] { return m_controller()->SetInputIndependent(on ? 1 : 0); },
                   [this] { ShowIndependent(); });
        });
}

void WiringCompGroup::ShowAll()
{
    ShowWay();
    ShowEfficiency();
    ShowIndependent();
}

void WiringCompGroup::ShowWay()
{
    device::IDevController* controller = m_controller();
    int code = -1;
    // A failed read leaves the controls and the window's kept value as they were.
    if (!controller || controller->GetMeasureCompensationWiring(m_element, code) != 0)
        return;
    const int position = PositionOfCode(WiringCompItems, code);
    if (position < 0)
        return;
    // The handler of ways sends on an index change, so a plain setCurrentIndex would send back the
    // way just read.
    SelectQuietly(ways, position);
    current->setText(QString::fromUtf16(WiringCompItems[static_cast<std::size_t>(position)].text));
    if (m_kept.way)
        m_kept.way(m_element, code);
}

void WiringCompGroup::ShowEfficiency()
{
    device::IDevController* controller = m_controller();
    std::uint8_t on = 0;
    if (!controller || controller->GetMeasureCompensationEfficiency(on) != 0)
        return;
    // Only 1 counts as on. Qt ignores unchecking the chosen radio of an exclusive pair, so going
    // from on to off works through the second call, which checks the other button.
    efficiencyOn->setChecked(on == 1);
    efficiencyOff->setChecked(on != 1);
    if (m_kept.efficiency)
        m_kept.efficiency(on == 1);
}

void WiringCompGroup::ShowIndependent()
{
    device::IDevController* controller = m_controller();
    bool on = false;
    if (!controller || controller->GetInputIndependent(on) != 0)
        return;
    independentOn->setChecked(on);
    independentOff->setChecked(!on);
    // The window gets the value the instrument reported, not the one clicked.
    if (m_kept.independent)
        m_kept.independent(on);
}

} // namespace devprop
