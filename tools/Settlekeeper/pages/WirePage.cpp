/*
 * Lets the user regroup the instrument's elements and records a grouping once it has changed. Init
 * reads the installed elements, channel count, independent switch, current ranges and grouping. A
 * button click then carries the chosen code through OnWiringChosen, and a repaint draws the
 * resulting m_kinds. The compensation controls take another path: their commands go through Send,
 * while separate callbacks write the choices to m_record.
 */
#include "tools/Settlekeeper/pages/WirePage.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/OptionTables.h"
#include "devprop/dialogs/DialogCommon.h"
#include "devprop/sheets/CWiringDlg.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace settlekeeper {

namespace wiring = devprop::wiring;

COneKeyCfgWirePage::COneKeyCfgWirePage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8081"));
    auto* outer = new QVBoxLayout(this);

    m_grid.Build(this, outer);
    for (std::size_t n = 0; n < 7; ++n) {
        // Buttons stay off until Init finds their element installed, so without a connection none
        // can be clicked.
        m_grid.buttons[n]->setEnabled(false);
        // Capturing n by value gives each button its own element index after the loop ends; a
        // cancelled dialog passes -1.
        connect(m_grid.buttons[n], &QPushButton::clicked, this, [this, n] {
            devprop::CWireTypeDlg chooser(this);
            chooser.SetChoice(m_kinds[n]);
            OnWiringChosen(static_cast<int>(n), chooser.exec() == QDialog::Accepted ? chooser.Choice() : -1);
        });
    }

    // The groups keep to the left, and the independent switch reads 关 before 开.
    m_groups.Build(
        this, outer, {.offFirst = true, .leftAligned = true},
        [this]() { return Connected() ? m_controller : nullptr; },
        [this](const std::function<int()>& set, const std::function<void()>& show) { Send(set, show); },
        {.way = [this](int element,
                       int code) { m_record->wiringCompWay[static_cast<std::size_t>(element)] = code; },
         .efficiency = [this](bool on) { m_record->wiringCompSwitch = on ? 1 : 0; },
         .independent = [this](bool on) { m_record->wiringIndependent = on ? 1 : 0; }});
}

void COneKeyCfgWirePage::Init()
{
    QStringList elements;
    for (int n = 1; n <= 7; ++n)
        elements << QStringLiteral("单元%1").arg(n);
    devprop::FillTexts(m_groups.elements, elements);
    devprop::FillTable(m_groups.ways, devprop::WiringCompItems);
    if (Connected()) {
        ReadInstalled();
        for (std::size_t n = 0; n < 7; ++n)
            m_grid.buttons[n]->setEnabled(m_installed[n] == 1);
        std::uint32_t count = 0;
        // The cap keeps later indexing by count inside the seven-element arrays: a reported 9
        // becomes 7. A failed read leaves the former count.
        if (m_controller->GetSystemChannelCount(count) == 0)
            m_instrument.count = count > 7 ? 7 : count;
        bool independent = false;
        if (m_controller->GetInputIndependent(independent) == 0)
            m_instrument.independent = independent;
        // Emptied first so that a repeated Init keeps no range of an element that is gone; keys
        // are 0-based element indexes.
        m_instrument.ranges.clear();
        for (int n = 0; n < static_cast<int>(m_instrument.count); ++n)
            if (m_installed[static_cast<std::size_t>(n)] == 1) {
                float range = 0;
                m_controller->GetInputCurrentRangeDirect(n, range);
                m_instrument.ranges[n] = range;
            }
        ReadGrouping();
    }
    m_groups.ShowAll();
}

void COneKeyCfgWirePage::ReadGrouping()
{
    int kinds = 7;
    wiring::Kinds read{};
    // Reading into a local means a failed read cannot leave m_kinds half overwritten; the old
    // grouping stays and is repainted.
    if (Connected() && m_controller->GetInputWiring(read.data(), kinds) == 0)
        m_kinds = read;
    update();
}

// Only a Changed result touches the record. With four elements and m_kinds starting 0,1,1,0,
// wiringVec receives just those four codes.
void COneKeyCfgWirePage::OnWiringChosen(int e, int code)
{
    switch (devprop::SendWiringChoice(Connected() ? m_controller : nullptr, m_kinds, m_instrument,
                                      m_installed, e, code)) {
    case wiring::WiringChange::SendFailed:
        // The instrument kept a grouping of its own: show what it has, not the one it refused.
        ReadGrouping();
        break;
    case wiring::WiringChange::Changed:
        // One code for each of the instrument's elements, as a read stores them: an instrument of fewer
        // than seven elements refuses a wiring of seven, so an export must not carry one.
        m_record->wiringVec.assign(m_kinds.begin(), m_kinds.begin() + m_instrument.count);
        m_record->totalChannelNum = kElements;
        update();
        break;
    default:
        break;
    }
}

// Runs show only after set has returned 0, so a lost connection or a refused command ends in a
// message box without it.
void COneKeyCfgWirePage::Send(const std::function<int()>& set, const std::function<void()>& show)
{
    if (!Connected()) {
        devprop::PanelBox("网络异常,设置失败!", "异常提示");
        return;
    }
    if (set() != 0) {
        devprop::PanelBox("设置失败!", "异常提示");
        return;
    }
    show();
}

void COneKeyCfgWirePage::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the labels land on top of its drawing.
    OneKeyPage::paintEvent(event);
    m_grid.PaintLabels(this, m_kinds, m_instrument.count);
}

} // namespace settlekeeper
