/*
 * Reads and sets the harmonic measurement: orders, THD formulas, PLL sources, the frequency
 * correction and each element's harmonic group. Group 0 is the normal measurement and groups 1 and
 * 2 are the PLLs; PLL sources are indexed 0 and 1 instead. A setting handler checks the
 * connection, sends the setting and then reads it back through a Show method, and it is this
 * reading that updates the record. The Show methods select entries quietly, because a list that
 * raised its signal would send the setting again. Init fills the lists before it shows values in
 * them.
 */
#include "tools/Settlekeeper/pages/HarmonicPage.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/dialogs/DialogCommon.h"
#include "devprop/sheets/HarmonicRules.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace settlekeeper {

namespace {

namespace wm = compat::winmsg;

using compat::winmsg::Named;

void Tell(const char* text)
{
    devprop::PanelBox(text, "异常提示");
}

} // namespace

// The radios are connected to clicked, which Qt raises for the user's clicks and not for
// setChecked, so showing an answer sends nothing. The lists are connected to currentIndexChanged,
// which code raises too, hence the quiet selection elsewhere.
COneKeyCfgHarmicPage::COneKeyCfgHarmicPage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8087"));
    auto* outer = new QVBoxLayout(this);
    // Per group: the two radios, the edit, the order in force, the apply button, the THD list.
    const int ids[3][6] = {{7133, 7134, 7135, 7141, 7140, 7136},
                           {7226, 7227, 7150, 7149, 7151, 7152},
                           {7223, 7158, 7139, 7145, 7144, 7143}};
    const char* titles[3] = {"常规谐波", "PLL1", "PLL2"};
    QGroupBox* boxes[3];
    QGridLayout* grids[3];
    for (int g = 0; g < 3; ++g) {
        boxes[g] = new QGroupBox(QString::fromUtf8(titles[g]), this);
        grids[g] = new QGridLayout(boxes[g]);
    }
    for (int p = 0; p < 2; ++p) {
        // PLL index 0 or 1 belongs to box 1 or 2, because box 0 is the normal measurement.
        QGridLayout* grid = grids[p + 1];
        grid->addWidget(new QLabel(QStringLiteral("PLL源:"), boxes[p + 1]), 0, 0);
        m_pll[p] = Named(new QComboBox(boxes[p + 1]), p ? 7146 : 7142);
        grid->addWidget(m_pll[p], 0, 1, 1, 2);
    }
    for (int g = 0; g < 3; ++g) {
        devprop::OrderControls& o = m_orders[g];
        QWidget* box = boxes[g];
        QGridLayout* grid = grids[g];
        // The PLL boxes have their source list in row 0, so their orders start one row lower. The
        // THD list follows two rows down: row 2 in the normal box and row 3 in the PLL boxes.
        const int row = g == 0 ? 0 : 1;
        o.Build(box, grid, row, ids[g], {.radioStretch = true, .editWidth = 70});
        grid->addWidget(new QLabel(QStringLiteral("Thd公式:"), box), row + 2, 0);
        m_thd[g] = Named(new QComboBox(box), ids[g][5]);
        grid->addWidget(m_thd[g], row + 2, 1, 1, 3);
    }
    grids[0]->addWidget(new QLabel(QStringLiteral("基波频率修正:"), boxes[0]), 3, 0);
    // Radio buttons with the same parent exclude one another in Qt. A widget of their own keeps
    // the on/off pair from unchecking the lowest-order radios in the same box.
    auto* correction = new QWidget(boxes[0]);
    auto* cl = new QHBoxLayout(correction);
    cl->setContentsMargins(0, 0, 0, 0);
    m_correctionOn = Named(new QRadioButton(QStringLiteral("开"), correction), 7224);
    m_correctionOff = Named(new QRadioButton(QStringLiteral("关"), correction), 7225);
    cl->addWidget(m_correctionOn);
    cl->addWidget(m_correctionOff);
    cl->addStretch(1);
    grids[0]->addWidget(correction, 3, 1, 1, 3);
    auto* top = new QHBoxLayout;
    top->addWidget(boxes[0]);
    outer->addLayout(top);
    auto* plls = new QHBoxLayout;
    plls->addWidget(boxes[1]);
    plls->addWidget(boxes[2]);
    outer->addLayout(plls);
    outer->addWidget(m_element.Build(this, true));
    outer->addStretch(1);

    for (int g = 0; g < 3; ++g) {
        connect(m_orders[g].min0, &QRadioButton::clicked, this, [this, g] { OnMinOrder(g, 0); });
        connect(m_orders[g].min1, &QRadioButton::clicked, this, [this, g] { OnMinOrder(g, 1); });
        connect(m_orders[g].apply, &QPushButton::clicked, this, [this, g] { OnApplyMax(g); });
        connect(m_thd[g], &QComboBox::currentIndexChanged, this, [this, g](int row) { OnThd(g, row); });
    }
    connect(m_correctionOn, &QRadioButton::clicked, this, [this] { OnCorrection(true); });
    connect(m_correctionOff, &QRadioButton::clicked, this, [this] { OnCorrection(false); });
    for (int p = 0; p < 2; ++p)
        connect(m_pll[p], &QComboBox::currentIndexChanged, this,
                [this, p](int entry) { OnPllSource(p, entry); });
    connect(m_element.elements, &QComboBox::currentIndexChanged, this, [this] { OnElement(); });
    connect(m_element.group, &QComboBox::currentIndexChanged, this, [this](int row) { OnElementGroup(row); });
}

// The installed elements must be read before the source and element lists are built from them, and
// the lists must be filled before the Show calls select entries.
void COneKeyCfgHarmicPage::Init()
{
    for (QComboBox* thd : m_thd)
        devprop::FillTable(thd, devprop::ThdFormulaItems);
    ReadInstalled();
    // The voltage and current input of each installed element, by their channel codes.
    for (QComboBox* pll : m_pll) {
        // Clearing and refilling a combo box changes its current index. Without the blocker
        // OnPllSource would run and send a source to the instrument while the page is still
        // loading.
        const QSignalBlocker quiet(pll);
        pll->clear();
        // Element index e owns codes 2e and 2e+1, so index 2 gives 4 and 5. With only indices 0
        // and 2 installed the rows carry 0, 1, 4 and 5; row and code differ, which is why the code
        // is kept as item data.
        for (int e = 0; e < kElements; ++e)
            if (m_installed[static_cast<std::size_t>(e)] == 1)
                for (int code : {2 * e, 2 * e + 1})
                    pll->addItem(
                        QString::fromUtf16(devprop::ChannelItems[static_cast<std::size_t>(code)].text), code);
        pll->setCurrentIndex(pll->count() > 0 ? 0 : -1);
    }
    devprop::FillElementList(m_element.elements, m_installed, true);
    devprop::FillTable(m_element.group, devprop::PllSourceItems);

    ShowOrder(0);
    ShowThd(0);
    bool on = false;
    if (Connected() && m_controller->GetHarmonicsHarmonicFrequencyState(on) == 0)
        ShowCorrection(on);
    ShowOrder(1);
    ShowThd(1);
    ShowOrder(2);
    ShowThd(2);
    ShowPllSource(0);
    ShowPllSource(1);
    OnElement();
}

// The normal measurement has its own call, while the PLLs share one that takes the group number.
// Neither this nor SetOrder tests the connection; their callers do so first.
int COneKeyCfgHarmicPage::GetOrder(int group, int& lowest, int& highest)
{
    return group == 0 ? m_controller->GetHarmonicsNormalOrder(lowest, highest)
                      : m_controller->GetHarmonicsGroupOrder(group, lowest, highest);
}

int COneKeyCfgHarmicPage::SetOrder(int group, int lowest, int highest)
{
    // The lowest order is narrowed to eight bits for the controller; the 0 and 1 the radios send
    // fit.
    const auto low = static_cast<std::int8_t>(lowest);
    return group == 0 ? m_controller->SetHarmonicsNormalOrder(low, highest)
                      : m_controller->SetHarmonicsGroupOrder(group, low, highest);
}

// Besides showing the orders, this refreshes the pair in m_orders from which OnMinOrder and
// OnApplyMax take the order they do not change.
void COneKeyCfgHarmicPage::ShowOrder(int group)
{
    int lowest = 0, highest = 0;
    if (!Connected() || GetOrder(group, lowest, highest) != 0)
        return;
    devprop::OrderControls& o = m_orders[group];
    int& recordMin = group == 0   ? m_record->minOrder
                     : group == 1 ? m_record->PLL1MinOrder
                                  : m_record->PLL2MinOrder;
    int& recordMax = group == 0   ? m_record->maxOrder
                     : group == 1 ? m_record->PLL1MaxOrder
                                  : m_record->PLL2MaxOrder;
    o.Show(lowest, highest);
    // The two radios stand for 0 and 1. Another lowest order leaves the record's value as it was,
    // while the highest order is stored in either case.
    if (lowest == 0 || lowest == 1)
        recordMin = lowest;
    recordMax = highest;
}

void COneKeyCfgHarmicPage::ShowThd(int group)
{
    int code = -1;
    if (!Connected())
        return;
    const int read =
        group == 0 ? m_controller->GetHarmonicsNormalThd(code) : m_controller->GetHarmonicsThd(group, code);
    // The record is written only after the code was found in the table and shown, so an unlisted
    // formula changes neither.
    if (read != 0 || !devprop::ShowCode(m_thd[group], devprop::ThdFormulaItems, code))
        return;
    (group == 0   ? m_record->thdTypeExpress
     : group == 1 ? m_record->PLL1ThdTypeExpress
                  : m_record->PLL2ThdTypeExpress) = code;
}

void COneKeyCfgHarmicPage::ShowCorrection(bool on)
{
    m_correctionOn->setChecked(on);
    m_correctionOff->setChecked(!on);
    m_record->baseWaveSwitchState = on ? 1 : 0;
}

void COneKeyCfgHarmicPage::ShowPllSource(int pll)
{
    int code = -1;
    if (!Connected() || m_controller->GetHarmonicsPllSource(code, pll) != 0)
        return;
    // A code outside the channel table is dropped before it can reach the record.
    if (devprop::PositionOfCode(devprop::ChannelItems, code) < 0)
        return;
    (pll == 0 ? m_record->PLL1Source : m_record->PLL2Source) = code;
    // A source on an element not installed is stored, and the list keeps its entry.
    if (const int entry = m_pll[pll]->findData(code); entry >= 0)
        devprop::SelectQuietly(m_pll[pll], entry);
}

void COneKeyCfgHarmicPage::ShowElementGroup(int element)
{
    std::uint32_t group = 0;
    if (!Connected() || element < 0 || element >= kElements ||
        m_controller->GetHarmonicsConfigure(element, group) != 0)
        return;
    // Groups 1 and 2 map to rows 0 and 1. Another answer has no row, and neither the record nor
    // the list takes it.
    if (group != 1 && group != 2)
        return;
    m_record->harmGroup[static_cast<std::size_t>(element)] = static_cast<int>(group);
    devprop::SelectQuietly(m_element.group, static_cast<int>(group) - 1);
}

void COneKeyCfgHarmicPage::OnMinOrder(int group, int lowest)
{
    if (!Connected()) {
        Tell("网络异常,设置失败!");
        return;
    }
    if (SetOrder(group, lowest, m_orders[group].max) != 0) {
        Tell("设置失败!");
        return;
    }
    ShowOrder(group);
}

// The text is checked before the connection, so a typing mistake is reported even offline. A text
// that is no valid entry stays in the edit for correction, while a number out of range is replaced
// by the order in force.
void COneKeyCfgHarmicPage::OnApplyMax(int group)
{
    devprop::OrderControls& o = m_orders[group];
    int value = 0;
    switch (devprop::CheckMaxOrder(o.edit->text().toStdString(), value)) {
    case devprop::MaxOrderCheck::Invalid:
        devprop::PanelBox("无效设置!", "设置提示", wm::MB_ICONWARNING);
        o.edit->setFocus();
        return;
    case devprop::MaxOrderCheck::OutOfRange:
        Tell("谐波次数最大下标范围为1-500次!");
        ShowOrder(group); // the edit shows the order in force again
        return;
    case devprop::MaxOrderCheck::Valid:
        break;
    }
    // The lowest order sent along is the one last shown, so applying a new highest order does not
    // change it.
    if (!Connected()) {
        Tell("网络异常,设置失败!");
        return;
    }
    if (SetOrder(group, o.min, value) != 0) {
        Tell("设置失败!");
        return;
    }
    ShowOrder(group);
}

void COneKeyCfgHarmicPage::OnThd(int group, int row)
{
    // A row without a code, such as the -1 of an empty selection, ends here without a message.
    const auto code = devprop::CodeOfChoice(devprop::ThdFormulaItems, row);
    if (!code)
        return;
    if (!Connected()) {
        Tell("网络异常,设置失败!");
        return;
    }
    const int result =
        group == 0 ? m_controller->SetHarmonicsNormalThd(*code) : m_controller->SetHarmonicsThd(group, *code);
    if (result != 0) {
        Tell("设置失败!");
        return;
    }
    ShowThd(group);
}

void COneKeyCfgHarmicPage::OnCorrection(bool on)
{
    if (!Connected()) {
        Tell("网络异常,设置失败!");
        return;
    }
    if (m_controller->SetHarmonicsHarmonicFrequencyState(on ? 1 : 0) != 0) {
        Tell("设置失败!");
        return;
    }
    // The state is asked for again and not assumed from the click; if that read fails, the record
    // keeps its earlier value.
    bool state = false;
    if (m_controller->GetHarmonicsHarmonicFrequencyState(state) == 0)
        ShowCorrection(state);
}

void COneKeyCfgHarmicPage::OnPllSource(int pll, int entry)
{
    // The list has no current entry when no element is installed.
    if (entry < 0)
        return;
    if (!Connected()) {
        Tell("网络异常,设置失败!");
        return;
    }
    // The channel code comes from the item data, as the row number depends on which elements are
    // installed.
    if (m_controller->SetHarmonicsPllSource(m_pll[pll]->itemData(entry).toInt(), pll) != 0) {
        Tell("设置失败!");
        return;
    }
    ShowPllSource(pll);
}

// Only reads: a change of element sends no setting. One element is shown directly; for all
// elements the first answer is the reference for the later ones.
void COneKeyCfgHarmicPage::OnElement()
{
    if (m_element.elements->currentIndex() < 0)
        return;
    const auto range = devprop::ParseElementRange(m_element.elements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (!devprop::IsAllElements(range)) {
        ShowElementGroup(elements.front());
        return;
    }
    // All elements: every answer goes into the record; one group shown only when they agree.
    std::optional<std::uint32_t> reference;
    int firstAnswered = -1;
    if (Connected())
        for (int e : elements) {
            std::uint32_t group = 0;
            if (m_controller->GetHarmonicsConfigure(e, group) != 0)
                continue;
            if (group == 1 || group == 2)
                m_record->harmGroup[static_cast<std::size_t>(e)] = static_cast<int>(group);
            // The comparison uses the raw answer, even one that is neither 1 nor 2 and was not
            // stored above.
            if (!reference) {
                reference = group;
                firstAnswered = e;
            } else if (*reference != group) {
                // Answers of 1 and then 2 leave the list without a selection, since no single
                // group holds for all.
                devprop::SelectQuietly(m_element.group, -1);
                return;
            }
        }
    // When no element answered, the first is tried once more; offline that call returns at once.
    ShowElementGroup(firstAnswered >= 0 ? firstAnswered : elements.front());
}

void COneKeyCfgHarmicPage::OnElementGroup(int row)
{
    if (row < 0)
        return;
    // Each element that fails is told and the others still go out.
    const std::vector<int> elements = devprop::ChosenElements(m_element.elements, m_installed);
    std::vector<int> set;
    for (int e : elements) {
        // The connection is tested for each element, because it can drop between two commands. Row
        // 0 sends group 1 and row 1 sends group 2.
        if (!Connected() || m_controller->SetHarmonicsConfigure(e, row + 1) != 0)
            Tell("网络异常,设置失败!");
        else
            set.push_back(e);
    }
    // Every element that took the group is read back for the record; the first of them stays shown.
    if (set.empty() && !elements.empty())
        set.push_back(elements.front());
    // Reading backwards leaves the first element's answer in the list: indices 0, 2 and 3 are read
    // as 3, 2, 0. If no element took the group, the first one alone is read, so that the list can
    // return to the group in force.
    for (auto e = set.rbegin(); e != set.rend(); ++e)
        ShowElementGroup(*e);
}

} // namespace settlekeeper
