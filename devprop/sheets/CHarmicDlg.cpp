/*
 * Builds the two harmonic pages and keeps their controls in step with the instrument. Constructors
 * create controls and connect signals, Init fills the lists and then reads the current settings,
 * and a user's change is sent and read back, so the page ends up showing the instrument's answer
 * and not the user's wish. The second page handles two PLL groups through one indexed array and
 * also assigns elements to groups, for which it needs the installed elements read in Init. Reads
 * that fail leave the controls as they were.
 */
#include "devprop/sheets/CHarmicDlg.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// Caption and message-box flags that both pages hand to SheetPage. The invalid-number boxes below
// pass their own caption and a warning icon through PanelBox.
constexpr SheetPage::Messages kHarmonicMessages{"异常提示", 0};

using compat::winmsg::Named;

} // namespace

CNormalHarmicPage::CNormalHarmicPage() : SheetPage(kHarmonicMessages)
{
    setObjectName(QStringLiteral("7026"));
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("常规谐波"), this);
    auto* grid = new QGridLayout(box);
    const int ids[5] = {7133, 7134, 7135, 7141, 7140};
    m_orders.Build(box, grid, 0, ids, {});
    grid->addWidget(new QLabel(QStringLiteral("Thd公式:"), box), 2, 0);
    m_thd = Named(new QComboBox(box), 7136);
    grid->addWidget(m_thd, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("基波频率修正:"), box), 3, 0);
    auto* radios = new QWidget(box);
    auto* rl = new QHBoxLayout(radios);
    rl->setContentsMargins(0, 0, 0, 0);
    m_correctionOn = Named(new QRadioButton(QStringLiteral("开"), radios), 7537);
    m_correctionOff = Named(new QRadioButton(QStringLiteral("关"), radios), 7538);
    rl->addWidget(m_correctionOn);
    rl->addWidget(m_correctionOff);
    grid->addWidget(radios, 3, 1, 1, 2);
    outer->addWidget(box);
    outer->addStretch(1);

    // The instrument takes both order limits in one call, so a click on a minimum sends the
    // maximum held in m_orders along with it. Text typed in the edit but not yet applied is not
    // sent.
    auto sendMin = [this](int lowest) {
        SetAndShow(
            [&] {
                return m_controller->SetHarmonicsNormalOrder(static_cast<std::int8_t>(lowest), m_orders.max);
            },
            [this] { ReadOrders(); });
    };
    // clicked is emitted for a user's press and not for setChecked, so ReadOrders can set these
    // buttons without sending the value back to the instrument.
    connect(m_orders.min0, &QRadioButton::clicked, this, [sendMin] { sendMin(0); });
    connect(m_orders.min1, &QRadioButton::clicked, this, [sendMin] { sendMin(1); });
    connect(m_orders.apply, &QPushButton::clicked, this, [this] { OnApplyMax(); });
    connect(m_thd, &QComboBox::currentIndexChanged, this, [this](int position) {
        // A position that has no code, such as -1 for no selection, sends nothing.
        const auto code = CodeOfChoice(ThdFormulaItems, position);
        if (!code)
            return;
        // The lambda holds code by reference, so SetAndShow has to run it before this handler
        // returns.
        SetAndShow([&] { return m_controller->SetHarmonicsNormalThd(*code); }, [this] { ReadThd(); });
    });
    // One handler serves both buttons: on is fixed when connecting, true for the first button and
    // false for the second, and does not depend on the checked state at the time of the click.
    for (QRadioButton* r : {m_correctionOn, m_correctionOff})
        connect(r, &QRadioButton::clicked, this, [this, on = r == m_correctionOn] {
            SetAndShow([&] { return m_controller->SetHarmonicsHarmonicFrequencyState(on ? 1 : 0); },
                       [this] { ReadCorrection(); });
        });
}

// The list is filled before the connection test, so the choices are there without an instrument
// too; the reads need both the list and the connection.
void CNormalHarmicPage::Init()
{
    FillTable(m_thd, ThdFormulaItems);
    if (!Connected())
        return;
    ReadOrders();
    ReadThd();
    ReadCorrection();
}

void CNormalHarmicPage::ReadOrders()
{
    // The values are shown after a successful read only; the zeros here do not reach the controls
    // on failure.
    int lowest = 0, highest = 0;
    if (Connected() && m_controller->GetHarmonicsNormalOrder(lowest, highest) == 0)
        m_orders.Show(lowest, highest);
}

void CNormalHarmicPage::ReadThd()
{
    int code = -1;
    if (Connected() && m_controller->GetHarmonicsNormalThd(code) == 0)
        ShowCode(m_thd, ThdFormulaItems, code);
}

void CNormalHarmicPage::ReadCorrection()
{
    bool on = false;
    if (Connected() && m_controller->GetHarmonicsHarmonicFrequencyState(on) == 0) {
        // Both calls are needed. With on false, Qt ignores the unchecking of the checked button of
        // an exclusive pair, and it is the second call, checking the other button, that switches
        // the pair over.
        m_correctionOn->setChecked(on);
        m_correctionOff->setChecked(!on);
    }
}

// Sends the typed maximum with the minimum held in m_orders: with minimum 1 and "50" typed, the
// call gets 1 and 50. Text that is no valid number stays in the edit for correction, while a
// number out of range is replaced by the instrument's current limits.
void CNormalHarmicPage::OnApplyMax()
{
    int value = 0;
    switch (CheckMaxOrder(m_orders.edit->text().toStdString(), value)) {
    case MaxOrderCheck::Invalid:
        PanelBox("无效设置!", "设置提示", winmsg::MB_ICONWARNING);
        m_orders.edit->setFocus();
        return;
    case MaxOrderCheck::OutOfRange:
        Box("谐波次数最大下标范围为1-500次!");
        ReadOrders();
        return;
    case MaxOrderCheck::Valid:
        break;
    }
    SetAndShow(
        [&] { return m_controller->SetHarmonicsNormalOrder(static_cast<std::int8_t>(m_orders.min), value); },
        [this] { ReadOrders(); });
}

CHarmicHarmicPage::CHarmicHarmicPage() : SheetPage(kHarmonicMessages)
{
    setObjectName(QStringLiteral("7027"));
    auto* outer = new QVBoxLayout(this);
    // One row of control ids per PLL group: the PLL source list first, then the five order
    // controls in the order Build expects, the THD list last.
    const int ids[2][7] = {{7142, 7147, 7148, 7150, 7149, 7151, 7152},
                           {7146, 7137, 7138, 7139, 7145, 7144, 7143}};
    auto* pllRow = new QHBoxLayout;
    for (int g = 0; g < 2; ++g) {
        Group& group = m_groups[g];
        auto* box = new QGroupBox(g ? QStringLiteral("PLL2") : QStringLiteral("PLL1"), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("PLL源:"), box), 0, 0);
        group.pll = Named(new QComboBox(box), ids[g][0]);
        grid->addWidget(group.pll, 0, 1, 1, 2);
        const int orderIds[5] = {ids[g][1], ids[g][2], ids[g][3], ids[g][4], ids[g][5]};
        group.orders.Build(box, grid, 1, orderIds, {});
        grid->addWidget(new QLabel(QStringLiteral("Thd公式:"), box), 3, 0);
        group.thd = Named(new QComboBox(box), ids[g][6]);
        grid->addWidget(group.thd, 3, 1, 1, 3);
        pllRow->addWidget(box);
    }
    outer->addLayout(pllRow);
    outer->addWidget(m_element.Build(this, false));
    outer->addStretch(1);

    for (int g = 0; g < 2; ++g) {
        Group& group = m_groups[g];
        const int number = g + 1; // the order and THD operations' group
        // The reference to group stays valid because it names an element of the member array
        // m_groups, which lives as long as the page that receives the signals.
        auto sendMin = [this, number, &group](int lowest) {
            SetAndShow(
                [&] {
                    return m_controller->SetHarmonicsGroupOrder(number, static_cast<std::int8_t>(lowest),
                                                                group.orders.max);
                },
                [this, number] { ReadOrders(number - 1); });
        };
        connect(group.orders.min0, &QRadioButton::clicked, this, [sendMin] { sendMin(0); });
        connect(group.orders.min1, &QRadioButton::clicked, this, [sendMin] { sendMin(1); });
        connect(group.orders.apply, &QPushButton::clicked, this, [this, g] { OnApplyMax(g); });
        connect(group.thd, &QComboBox::currentIndexChanged, this, [this, g, number](int position) {
            const auto code = CodeOfChoice(ThdFormulaItems, position);
            if (!code)
                return;
            SetAndShow([&] { return m_controller->SetHarmonicsThd(number, *code); },
                       [this, g] { ReadThd(g); });
        });
        connect(group.pll, &QComboBox::currentIndexChanged, this, [this, g, &group](int position) {
            // Without this test itemData(-1) would convert to 0, which is itself a channel code,
            // and an empty selection would be sent as a source.
            if (position < 0)
                return;
            const int code = group.pll->itemData(position).toInt();
            // The PLL source calls count the groups from 0, the order and THD calls from 1: PLL2
            // is 1 here and 2 there.
            SetAndShow([&] { return m_controller->SetHarmonicsPllSource(code, g); },
                       [this, g] { ReadPll(g); });
        });
    }
    // Choosing elements only reads their group; choosing a group writes it to those elements.
    connect(m_element.elements, &QComboBox::currentIndexChanged, this, [this] { ShowElementGroup(); });
    connect(m_element.group, &QComboBox::currentIndexChanged, this,
            [this](int position) { OnElementGroupChosen(position); });
}

void CHarmicHarmicPage::Init()
{
    for (Group& group : m_groups)
        FillTable(group.thd, ThdFormulaItems);
    // Has to come before the PLL lists and the element list are filled, as both are built from it.
    m_installed = ReadInstalled(Connected() ? m_controller : nullptr);
    for (Group& group : m_groups) {
        // The first item added to an empty list becomes current and emits currentIndexChanged.
        // Unblocked, that would send the first channel to the instrument as the PLL source before
        // the real one was read.
        const QSignalBlocker quiet(group.pll);
        for (size_t n = 0; n < m_installed.size(); ++n)
            if (m_installed[n] == 1)
                for (int code : {static_cast<int>(2 * n), static_cast<int>(2 * n + 1)})
                    group.pll->addItem(QString::fromUtf16(ChannelItems[static_cast<size_t>(code)].text),
                                       code);
        group.pll->setCurrentIndex(group.pll->count() > 0 ? 0 : -1);
    }
    FillElementList(m_element.elements, m_installed, true);
    FillTable(m_element.group, PllSourceItems);
    if (!Connected())
        return;
    // The reads come after the filling, since ReadPll looks the answered code up among the list's
    // items.
    ReadOrders(0);
    ReadThd(0);
    ReadOrders(1);
    ReadThd(1);
    ReadPll(0);
    ReadPll(1);
    ShowElementGroup();
}

// The parameter is the index into m_groups, from 0; the controller's group number is one higher.
void CHarmicHarmicPage::ReadOrders(int group)
{
    int lowest = 0, highest = 0;
    if (Connected() && m_controller->GetHarmonicsGroupOrder(group + 1, lowest, highest) == 0)
        m_groups[group].orders.Show(lowest, highest);
}

void CHarmicHarmicPage::ReadThd(int group)
{
    int code = -1;
    if (Connected() && m_controller->GetHarmonicsThd(group + 1, code) == 0)
        ShowCode(m_groups[group].thd, ThdFormulaItems, code);
}

void CHarmicHarmicPage::ReadPll(int group)
{
    int code = -1;
    if (!Connected() || m_controller->GetHarmonicsPllSource(code, group) != 0)
        return;
    // Position and code differ once an element is missing: with elements 0 and 2 installed the
    // codes 0, 1, 4, 5 stand at positions 0 to 3. A code that is not in the list leaves the
    // selection unchanged.
    const int position = m_groups[group].pll->findData(code);
    if (position >= 0)
        SelectQuietly(m_groups[group].pll, position);
}

// Works as on the normal page, for the group with index g; the controller gets g + 1 and the
// minimum this group holds.
void CHarmicHarmicPage::OnApplyMax(int g)
{
    OrderControls& orders = m_groups[g].orders;
    int value = 0;
    switch (CheckMaxOrder(orders.edit->text().toStdString(), value)) {
    case MaxOrderCheck::Invalid:
        PanelBox("无效设置!", "设置提示", winmsg::MB_ICONWARNING);
        orders.edit->setFocus();
        return;
    case MaxOrderCheck::OutOfRange:
        Box("谐波次数最大下标范围为1-500次!");
        ReadOrders(g);
        return;
    case MaxOrderCheck::Valid:
        break;
    }
    SetAndShow(
        [&] {
            return m_controller->SetHarmonicsGroupOrder(g + 1, static_cast<std::int8_t>(orders.min), value);
        },
        [this, g] { ReadOrders(g); });
}

// Shows the PLL group shared by the chosen elements. For the choice of all elements, answers 1, 1,
// 2 clear the selection at the third, as no single entry would be true; for any other choice the
// first element that answers decides. If none answers, the selection stays.
void CHarmicHarmicPage::ShowElementGroup()
{
    if (!Connected())
        return;
    const auto range = ParseElementRange(m_element.elements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    std::optional<std::uint32_t> shown;
    for (int e : elements) {
        std::uint32_t group = 0;
        if (m_controller->GetHarmonicsConfigure(e, group) != 0)
            continue;
        if (!shown)
            shown = group;
        else if (*shown != group) {
            SelectQuietly(m_element.group, -1);
            return;
        }
        if (!IsAllElements(range))
            break;
    }
    if (shown)
        ShowCode(m_element.group, PllSourceItems, static_cast<std::int32_t>(*shown));
}

// Writes the chosen group to the installed elements of the range. The position is sent plus one,
// so the first entry means group 1 and the entries of PllSourceItems have to keep that order.
void CHarmicHarmicPage::OnElementGroupChosen(int position)
{
    if (position < 0)
        return;
    if (!Connected()) {
        NetworkBox();
        return;
    }
    const auto range = ParseElementRange(m_element.elements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    std::optional<int> set;
    for (int e : elements) {
        // A refused element is reported and the loop goes on, so the others still get the new
        // group.
        if (m_controller->SetHarmonicsConfigure(e, position + 1) != 0)
            NetworkBox();
        else if (!set)
            set = e;
    }
    // Read back from an element that was set, else from the first installed one of the range.
    const int shown = set ? *set : elements.empty() ? -1 : elements.front();
    std::uint32_t group = 0;
    // The range holds no installed element, so there is nothing to read back.
    if (shown < 0)
        return;
    if (m_controller->GetHarmonicsConfigure(shown, group) == 0)
        ShowCode(m_element.group, PllSourceItems, static_cast<std::int32_t>(group));
}

CHarmicDlg::CHarmicDlg(QWidget* parent) : SettingsSheet(QStringLiteral("谐波设置"), parent)
{
    setObjectName(QStringLiteral("CHarmicDlg"));
}

void CHarmicDlg::InitPages()
{
    // The factory returns a page without a parent, so its ownership has to pass to the sheet.
    AddPage(QStringLiteral("常规谐波"), [] { return new CNormalHarmicPage; });
    AddPage(QStringLiteral("谐波/IEC谐波"), [] { return new CHarmicHarmicPage; });
}

} // namespace devprop
