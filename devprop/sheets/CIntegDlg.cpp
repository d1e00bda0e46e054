/*
 * Builds the integration sheet: one page starts, stops and resets the integration, the other edits
 * its settings. On the control page, m_common tells whether the elements run together or
 * independently and m_element which one is chosen; a button press checks the display mode, reads
 * the present state and sends the commands that lead from there to the wanted one. On the settings
 * page a choice of element reads its values, and an applied value is sent and read back. Both
 * pages read the installed elements in Init, before the element-based reads that depend on them.
 */
#include "devprop/sheets/CIntegDlg.h"

#include "app/device/IDevController.h"
#include "app/scpi/QwCommandText.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/CQWIntegSet.h"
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

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

constexpr SheetPage::Messages kIntegMessages{"设置提示", winmsg::MB_ICONINFORMATION};
constexpr int kAllPosition = 7; // "所有单元" in the control page's element list

using compat::winmsg::Named;

// Creates two radio buttons in a widget of their own and returns them through the references. Qt
// makes radio buttons with the same parent exclude each other, so the separate widget keeps the
// pair independent of other buttons in the box. The parent widgets own what is created here.
QWidget* RadioPair(QWidget* parent, QRadioButton*& first, const char* firstText, int firstId,
                   QRadioButton*& second, const char* secondText, int secondId)
{
    auto* pair = new QWidget(parent);
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    first = Named(new QRadioButton(QString::fromUtf8(firstText), pair), firstId);
    second = Named(new QRadioButton(QString::fromUtf8(secondText), pair), secondId);
    layout->addWidget(first);
    layout->addWidget(second);
    return pair;
}

QString DateText(const SCPI_COMM::QwDateTime& d)
{
    // The year is printed as it is and the other fields with at least two digits: 2015, 1, 3, 12,
    // 3, 4 gives "2015-01-03 12:03:04".
    return QString::fromStdString(
        FormatStdString("%d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second));
}

} // namespace

// Gives the commands, in sending order, that carry out a button press from the given state when
// the elements run together. State 1 is reset, 2 running and 3 stopped, as in the table of
// ShowState. A start from 3 gives Reset, Start; an empty result means there is nothing to send.
std::vector<IntegCommand> CommonCommands(IntegCommand press, int state)
{
    using C = IntegCommand;
    switch (press) {
    case C::Start:
        // Already reset, so the start needs no preparation. From any other state a reset comes
        // first, and a running integration has to be stopped before that reset.
        if (state == 1)
            return {C::Start};
        if (state == 2)
            return {C::Stop, C::Reset, C::Start};
        return {C::Reset, C::Start};
    case C::Stop:
        // Stopping has an effect on a running integration only; in the other states the press
        // sends nothing.
        if (state == 2)
            return {C::Stop};
        return {};
    case C::Reset:
        if (state == 2)
            return {C::Stop, C::Reset};
        return {C::Reset};
    }
    return {};
}

CIntegControlPage::CIntegControlPage() : SheetPage(kIntegMessages)
{
    setObjectName(QStringLiteral("7030"));
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("积分控制"), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("独立控制:"), box), 0, 0);
    grid->addWidget(RadioPair(box, m_independentOn, "开", 7157, m_independentOff, "关", 7158), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("单元:"), box), 1, 0);
    m_elements = Named(new QComboBox(box), 7159);
    grid->addWidget(m_elements, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("当前积分状态:"), box), 2, 0);
    // This text stands until ShowState gets its first answer from the instrument.
    m_state = Named(new QLabel(QStringLiteral("错误"), box), 7160);
    grid->addWidget(m_state, 2, 1);
    auto* buttons = new QHBoxLayout;
    m_start = Named(new QPushButton(QStringLiteral("开 始"), box), 7154);
    m_stop = Named(new QPushButton(QStringLiteral("停 止"), box), 7155);
    m_reset = Named(new QPushButton(QStringLiteral("重 置"), box), 7156);
    for (QPushButton* b : {m_start, m_stop, m_reset})
        buttons->addWidget(b);
    grid->addLayout(buttons, 3, 0, 1, 3);
    outer->addWidget(box);
    outer->addStretch(1);

    // The handler reacts to clicked, which setChecked does not emit, so ShowIndependent can set
    // the buttons without sending a command.
    for (QRadioButton* r : {m_independentOn, m_independentOff})
        connect(r, &QRadioButton::clicked, this, [this, on = r == m_independentOn] {
            SetAndShow([&] { return m_controller->SetIntegrateIndependent(on ? 1 : 0); },
                       [this] { ShowIndependent(); });
        });
    connect(m_elements, &QComboBox::currentIndexChanged, this, [this](int p) { OnElementChosen(p); });
    connect(m_start, &QPushButton::clicked, this, [this] { OnPress(IntegCommand::Start); });
    connect(m_stop, &QPushButton::clicked, this, [this] { OnPress(IntegCommand::Stop); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnPress(IntegCommand::Reset); });
}

// The order matters: ShowState indexes m_installed and branches on m_common, so the installed
// elements and the independent setting are read first.
void CIntegControlPage::Init()
{
    FillTable(m_elements, ElementItems);
    m_installed = ReadInstalled(Connected() ? m_controller : nullptr);
    ShowIndependent();
    ShowState(0);
}

// Reads whether the elements are controlled independently and sets m_common to the opposite: 0
// when independent, 1 when together. If the read fails, m_common and the controls keep their
// values.
void CIntegControlPage::ShowIndependent()
{
    bool on = false;
    if (!Connected() || m_controller->GetIntegrateIndependent(on) != 0)
        return;
    if (on) {
        m_common = 0;
        m_independentOn->setChecked(true);
        // The element chosen earlier stays chosen; a negative m_element stands for all elements
        // and selects the last entry.
        SelectQuietly(m_elements, m_element < 0 ? kAllPosition : m_element);
        m_elements->setEnabled(true);
    } else {
        m_common = 1;
        m_independentOff->setChecked(true);
        // When the elements run together there is nothing to choose, so the list is locked on all
        // elements and the earlier choice is dropped. Returning to independent control therefore
        // starts with all elements.
        SelectQuietly(m_elements, kAllPosition);
        m_elements->setEnabled(false);
        m_element = -1;
    }
}

// Shows the integration state and enables the buttons that make sense in it. When the elements run
// together the position is ignored and -1 is asked for; otherwise it is an element index from 0 to
// 6. On an early return the last state shown remains.
void CIntegControlPage::ShowState(int position)
{
    if (!Connected())
        return;
    // An element the instrument does not have is never asked for: the instrument refuses it and the
    // failure takes the link down.
    if (m_common != 1 && (position < 0 || position > 6 || m_installed[static_cast<size_t>(position)] != 1))
        return;
    int state = 0;
    if (m_controller->GetIntegrateState(m_common == 1 ? -1 : position, state) != 0)
        return;
    // The state's text and which of the three buttons can be pressed in it.
    struct Look {
        const char* text;
        bool start, stop, reset;
    };
    static const Look kLooks[] = {{"错误", false, false, true}, {"重置", true, false, false},
                                  {"开始", false, true, false}, {"停止", true, false, true},
                                  {"准备", false, true, true},  {"到时", false, false, true}};
    // States 0 to 4 are their own index, and any other value takes the last entry. State 2,
    // running, allows only the stop button; state 3, stopped, allows start and reset.
    const Look& look = kLooks[state >= 0 && state <= 4 ? state : 5];
    m_state->setText(QString::fromUtf8(look.text));
    m_start->setEnabled(look.start);
    m_stop->setEnabled(look.stop);
    m_reset->setEnabled(look.reset);
}

// Remembers the chosen element for the buttons. The entry with code 0 means all elements:
// m_element becomes -1 and the state shown is that of the first element, standing for the rest.
void CIntegControlPage::OnElementChosen(int position)
{
    const auto value = CodeOfChoice(ElementItems, position);
    if (!value)
        return;
    m_element = *value != 0 ? position : -1;
    ShowState(*value != 0 ? position : 0);
}

// Tests what a command needs before it is sent: a connection, a display mode that can be read, and
// that mode being a normal one. A failed test shows its own box, so the caller just returns.
bool CIntegControlPage::PassGuard()
{
    if (!Connected()) {
        NetworkBox();
        return false;
    }
    int mode = 0;
    // The connection test above has to come first, because m_controller is used from here on.
    if (m_controller->GetDisplayMode(mode) != 0) {
        FailedBox();
        return false;
    }
    if (!CQWIntegSet::IsNormalDisplayMode(mode)) {
        Box("当前模式不为常规模式,积分设置失败!");
        return false;
    }
    return true;
}

void CIntegControlPage::OnPress(IntegCommand press)
{
    if (!PassGuard())
        return;
    // Uses the control mode last read by ShowIndependent; it is not asked for again at each press.
    if (m_common == 1)
        PressCommon(press);
    else
        PressEach(press);
}

// Reads the common state and sends what CommonCommands gives for it, one after another. A stopped
// integration and the start button give a reset followed by a start.
void CIntegControlPage::PressCommon(IntegCommand press)
{
    int state = 0;
    // A state that cannot be read sends no command, but the function still goes on to ShowState at
    // the end.
    if (m_controller->GetIntegrateState(-1, state) != 0) {
        FailedBox();
    } else {
        for (IntegCommand command : CommonCommands(press, state)) {
            const int result = command == IntegCommand::Start  ? m_controller->IntegrateStart()
                               : command == IntegCommand::Stop ? m_controller->IntegrateStop()
                                                               : m_controller->IntegrateReset();
            // The later commands build on the earlier ones, so a failure ends the sequence: after
            // a failed stop, for example, no reset is sent.
            if (result != 0) {
                FailedBox();
                // The reset button's own reset failing still shows the state.
                if (!(press == IntegCommand::Reset && command == IntegCommand::Reset))
                    return;
            }
        }
    }
    ShowState(m_element < 0 ? 0 : m_element);
}

// Works in two steps: each chosen element is first prepared according to its own state, then the
// start or reset goes out in one call for the whole set. With element 0 running and element 1
// reset, a start press sends stop and reset to element 0, nothing to element 1, and then one start
// for both.
void CIntegControlPage::PressEach(IntegCommand press)
{
    // The installed elements only, whichever were chosen.
    std::vector<int> chosen;
    // A negative m_element takes all seven positions, otherwise just the chosen one; elements that
    // are not installed are left out, so the set can be empty.
    for (int e = 0; e < 7; ++e)
        if ((m_element < 0 || m_element == e) && m_installed[static_cast<size_t>(e)] == 1)
            chosen.push_back(e);
    for (int e : chosen) {
        int state = 0;
        if (m_controller->GetIntegrateState(e, state) != 0) {
            FailedBox();
            continue;
        }
        // The commands that must precede the final one. A running element is stopped, and for a
        // start also reset; an element in another state needs a reset only when a start is wanted
        // and it is not already reset. For the stop button these commands are the whole work.
        std::vector<IntegCommand> before;
        if (state == 2)
            before = press == IntegCommand::Start ? std::vector{IntegCommand::Stop, IntegCommand::Reset}
                                                  : std::vector{IntegCommand::Stop};
        else if (press == IntegCommand::Start && state != 1)
            before = {IntegCommand::Reset};
        for (IntegCommand command : before) {
            const std::vector<int> one = {e};
            const int result = command == IntegCommand::Stop ? m_controller->IntegrateStopEx(one)
                                                             : m_controller->IntegrateResetEx(one);
            // An element that could not be prepared ends the press here, before the call for the
            // whole set.
            if (result != 0) {
                FailedBox();
                return;
            }
        }
    }
    // An empty set is not sent. A failed start returns without a new state display, while a failed
    // reset below is reported and the state is still shown.
    if (press == IntegCommand::Start && !chosen.empty() && m_controller->IntegrateStartEx(chosen) != 0) {
        FailedBox();
        return;
    }
    if (press == IntegCommand::Reset && !chosen.empty() && m_controller->IntegrateResetEx(chosen) != 0)
        FailedBox();
    ShowState(m_element < 0 ? 0 : m_element);
}

// Creates the controls group by group and connects them at the end, when all the pointers the
// handlers use are set.
CIntegSettingPage::CIntegSettingPage() : SheetPage(kIntegMessages)
{
    setObjectName(QStringLiteral("7031"));
    auto* outer = new QGridLayout(this);
    auto edit = [](QWidget* parent, int id) {
        auto* e = Named(new QLineEdit(parent), id);
        new CMyEdit(e);
        e->setFixedWidth(44);
        return e;
    };
    auto label = [](QWidget* parent, const char* text) {
        return new QLabel(QString::fromUtf8(text), parent);
    };

    auto* modeBox = new QGroupBox(QStringLiteral("模式与调零"), this);
    auto* mgrid = new QGridLayout(modeBox);
    mgrid->addWidget(label(modeBox, "积分模式："), 0, 0);
    m_mode = Named(new QComboBox(modeBox), 7161);
    mgrid->addWidget(m_mode, 0, 1);
    mgrid->addWidget(label(modeBox, "自动调零："), 1, 0);
    mgrid->addWidget(RadioPair(modeBox, m_autoZeroOff, "关", 7162, m_autoZeroOn, "开", 7163), 1, 1);
    outer->addWidget(modeBox, 0, 0);

    auto* timerBox = new QGroupBox(QStringLiteral("定时器"), this);
    auto* tgrid = new QGridLayout(timerBox);
    tgrid->addWidget(label(timerBox, "单元："), 0, 0);
    m_timerElements = Named(new QComboBox(timerBox), 7164);
    tgrid->addWidget(m_timerElements, 0, 1, 1, 3);
    tgrid->addWidget(label(timerBox, "定时器："), 1, 0);
    // A sample text that ShowTimer replaces with the first value it reads; the two date labels
    // below work the same way with ShowRealTime.
    m_timerLabel = Named(new QLabel(QStringLiteral("23:01:11"), timerBox), 7188);
    tgrid->addWidget(m_timerLabel, 1, 1, 1, 3);
    const int timerIds[] = {7174, 7175, 7176};
    const char* timerUnits[] = {"时", "分", "秒"};
    auto* timerRow = new QHBoxLayout;
    for (size_t i = 0; i < 3; ++i) {
        // The index fixes the meaning: 0 hours, 1 minutes, 2 seconds. ShowTimer and OnApplyTimer
        // rely on it.
        m_timer[i] = edit(timerBox, timerIds[i]);
        timerRow->addWidget(m_timer[i]);
        timerRow->addWidget(label(timerBox, timerUnits[i]));
    }
    auto* timerApply = Named(new QPushButton(QStringLiteral("应 用"), timerBox), 7187);
    timerRow->addWidget(timerApply);
    tgrid->addLayout(timerRow, 2, 0, 1, 4);
    outer->addWidget(timerBox, 0, 1);

    auto* realBox = new QGroupBox(QStringLiteral("预约时间"), this);
    auto* rgrid = new QGridLayout(realBox);
    rgrid->addWidget(label(realBox, "单元："), 0, 0);
    m_realTimeElements = Named(new QComboBox(realBox), 7165);
    rgrid->addWidget(m_realTimeElements, 0, 1, 1, 4);
    rgrid->addWidget(label(realBox, "开始时间："), 1, 0);
    m_startLabel = Named(new QLabel(QStringLiteral("2015-01-03 12:03:04"), realBox), 7191);
    rgrid->addWidget(m_startLabel, 1, 1, 1, 4);
    rgrid->addWidget(label(realBox, "结束时间："), 2, 0);
    m_endLabel = Named(new QLabel(QStringLiteral("2015-11-03 12:23:34"), realBox), 7192);
    rgrid->addWidget(m_endLabel, 2, 1, 1, 4);
    const char* dateUnits[] = {"年", "月", "日", "时", "分", "秒"};
    const int startIds[] = {7177, 7178, 7179, 7180, 7181, 7182};
    const int endIds[] = {7062, 7063, 7064, 7183, 7184, 7185};
    // Needed only until the connections below are made: index 0 applies the start time, index 1
    // the end time.
    QPushButton* realApply[2] = {};
    for (int s = 0; s < 2; ++s) {
        rgrid->addWidget(label(realBox, s == 0 ? "预约开始：" : "预约结束："), 3 + s, 0);
        auto* row = new QHBoxLayout;
        // A reference, so that the loop fills the member array itself; with a copy the pointers
        // would be lost. The six edits run from year to second, the order in which ShowRealTime
        // and OnApplyRealTime use them.
        DateEdits& edits = s == 0 ? m_startEdits : m_endEdits;
        for (size_t i = 0; i < 6; ++i) {
            edits[i] = edit(realBox, s == 0 ? startIds[i] : endIds[i]);
            row->addWidget(edits[i]);
            row->addWidget(label(realBox, dateUnits[i]));
        }
        realApply[s] = Named(new QPushButton(QStringLiteral("应 用"), realBox), s == 0 ? 7189 : 7190);
        row->addWidget(realApply[s]);
        rgrid->addLayout(row, 3 + s, 1, 1, 4);
    }
    outer->addWidget(realBox, 1, 0, 1, 2);

    // Builds a box with an element list and a value list and hands both back through the
    // references. Q mode and WP type share this layout, as they share ShowPerElement and
    // OnPerElementChosen.
    auto pairBox = [&](const char* title, int elementsId, const char* valueLabel, int valueId,
                       QComboBox*& elements, QComboBox*& values) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(label(box, "单元："), 0, 0);
        elements = Named(new QComboBox(box), elementsId);
        grid->addWidget(elements, 0, 1);
        grid->addWidget(label(box, valueLabel), 1, 0);
        values = Named(new QComboBox(box), valueId);
        grid->addWidget(values, 1, 1);
        return box;
    };
    outer->addWidget(pairBox("Q 模式", 7166, "模式：", 7167, m_qElements, m_qMode), 2, 0);
    outer->addWidget(pairBox("WP± 类型", 7168, "充放电/买卖电：", 7169, m_wpElements, m_wpType), 2, 1);

    auto* mpptBox = new QGroupBox(QStringLiteral("MPPT 设置"), this);
    auto* pgrid = new QGridLayout(mpptBox);
    pgrid->addWidget(label(mpptBox, "单元："), 0, 0);
    m_mpptElements = Named(new QComboBox(mpptBox), 7170);
    pgrid->addWidget(m_mpptElements, 0, 1);
    pgrid->addWidget(label(mpptBox, "最大功率值设定："), 0, 2);
    m_mpptLabel = Named(new QLabel(QStringLiteral("0.00 W"), mpptBox), 7186);
    pgrid->addWidget(m_mpptLabel, 0, 3);
    pgrid->addWidget(RadioPair(mpptBox, m_mpptAuto, "自动", 7171, m_mpptSet, "设置", 7193), 1, 0, 1, 2);
    m_mpptValue = Named(new QLineEdit(mpptBox), 7172);
    new CMyEdit(m_mpptValue);
    pgrid->addWidget(m_mpptValue, 1, 2);
    pgrid->addWidget(label(mpptBox, "W"), 1, 3);
    m_mpptApply = Named(new QPushButton(QStringLiteral("应 用"), mpptBox), 7173);
    pgrid->addWidget(m_mpptApply, 1, 4);
    outer->addWidget(mpptBox, 3, 0, 1, 2);

    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int position) {
        if (const auto code = CodeOfChoice(IntegModeItems, position))
            SetAndShow([&] { return m_controller->SetIntegrateMode(*code); }, [this] { ShowMode(); });
    });
    for (QRadioButton* r : {m_autoZeroOff, m_autoZeroOn})
        connect(r, &QRadioButton::clicked, this, [this, on = r == m_autoZeroOn] {
            SetAndShow([&] { return m_controller->SetIntegrateAutoCal(on ? 1 : 0); },
                       [this] { ShowAutoZero(); });
        });
    connect(m_timerElements, &QComboBox::currentIndexChanged, this, [this] { ShowTimer(); });
    connect(timerApply, &QPushButton::clicked, this, [this] { OnApplyTimer(); });
    // One element list serves both times, so a new choice reads the start and the end again.
    connect(m_realTimeElements, &QComboBox::currentIndexChanged, this, [this] {
        ShowRealTime(true);
        ShowRealTime(false);
    });
    connect(realApply[0], &QPushButton::clicked, this, [this] { OnApplyRealTime(true); });
    connect(realApply[1], &QPushButton::clicked, this, [this] { OnApplyRealTime(false); });
    connect(m_qElements, &QComboBox::currentIndexChanged, this,
            [this] { ShowPerElement(m_qElements, m_qMode, true); });
    // The new position is not passed on; OnPerElementChosen takes the current index from the list
    // itself.
    connect(m_qMode, &QComboBox::currentIndexChanged, this,
            [this] { OnPerElementChosen(m_qElements, m_qMode, true); });
    connect(m_wpElements, &QComboBox::currentIndexChanged, this,
            [this] { ShowPerElement(m_wpElements, m_wpType, false); });
    connect(m_wpType, &QComboBox::currentIndexChanged, this,
            [this] { OnPerElementChosen(m_wpElements, m_wpType, false); });
    connect(m_mpptElements, &QComboBox::currentIndexChanged, this, [this] { ShowMppt(); });
    connect(m_mpptAuto, &QRadioButton::clicked, this, [this] { OnMpptMode(false); });
    connect(m_mpptSet, &QRadioButton::clicked, this, [this] { OnMpptMode(true); });
    connect(m_mpptApply, &QPushButton::clicked, this, [this] { OnApplyMppt(); });
}

// Fills the lists first, offline too, and reads the settings afterwards. The installed elements
// come before the element lists built from them, and the value lists before the reads that select
// in them.
void CIntegSettingPage::Init()
{
    FillTable(m_mode, IntegModeItems);
    m_installed = ReadInstalled(Connected() ? m_controller : nullptr);
    for (QComboBox* list : {m_timerElements, m_realTimeElements, m_mpptElements})
        FillElementList(list, m_installed, false);
    // Q mode and WP type are read and written for a range of elements, whereas the three lists
    // above are used through FirstElement, for one element at a time.
    for (QComboBox* list : {m_qElements, m_wpElements})
        FillElementList(list, m_installed, true);
    FillTable(m_qMode, IntegQModeItems);
    FillTable(m_wpType, WpTypeItems);
    if (!Connected())
        return;
    ShowMode();
    ShowAutoZero();
    ShowTimer();
    ShowRealTime(true);
    ShowRealTime(false);
    ShowPerElement(m_qElements, m_qMode, true);
    ShowPerElement(m_wpElements, m_wpType, false);
    ShowMppt();
}

// Gives the element that stands for the list's choice, or -1 when the choice covers no installed
// one. Callers test for a negative value and then neither read nor send.
int CIntegSettingPage::FirstElement(const QComboBox* list) const
{
    const std::vector<int> elements = ChosenElements(list, m_installed);
    return elements.empty() ? -1 : elements.front();
}

void CIntegSettingPage::ShowMode()
{
    int code = -1;
    if (Connected() && m_controller->GetIntegrateMode(code) == 0)
        ShowCode(m_mode, IntegModeItems, code);
}

void CIntegSettingPage::ShowAutoZero()
{
    bool on = false;
    if (!Connected() || m_controller->GetIntegrateAutoCal(on) != 0)
        return;
    // Setting both buttons works in either direction: Qt ignores the unchecking of the checked
    // button in a pair, and checking the other one then releases it.
    m_autoZeroOn->setChecked(on);
    m_autoZeroOff->setChecked(!on);
}

void CIntegSettingPage::ShowTimer()
{
    const int e = FirstElement(m_timerElements);
    int h = 0, m = 0, s = 0;
    if (e < 0 || !Connected() || m_controller->GetIntegrateTimer(h, m, s, e) != 0)
        return;
    // The edits get plain numbers and the label two digits each: 1, 2, 3 fills the edits with "1",
    // "2", "3" and the label with "01:02:03".
    m_timer[0]->setText(QString::number(h));
    m_timer[1]->setText(QString::number(m));
    m_timer[2]->setText(QString::number(s));
    m_timerLabel->setText(QString::fromStdString(FormatStdString("%02d:%02d:%02d", h, m, s)));
}

void CIntegSettingPage::ShowRealTime(bool start)
{
    const int e = FirstElement(m_realTimeElements);
    // The -1 fields are shown nowhere on a failed read, as the function returns before using them.
    SCPI_COMM::QwDateTime d{-1, -1, -1, -1, -1, -1};
    if (e < 0 || !Connected())
        return;
    const int read =
        start ? m_controller->GetIntegrateRealTimeStart(e, &d) : m_controller->GetIntegrateRealTimeEnd(e, &d);
    if (read != 0)
        return;
    const DateEdits& edits = start ? m_startEdits : m_endEdits;
    // The order has to match that of the edits, from year to second.
    const int values[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    for (size_t i = 0; i < 6; ++i)
        edits[i]->setText(QString::number(values[i]));
    (start ? m_startLabel : m_endLabel)->setText(DateText(d));
}

// Shows the value shared by the installed elements of the chosen range, Q mode or WP type
// depending on qmode. Answers 0, 0, 1 clear the selection, since no single entry holds for the
// whole range. Elements that do not answer are passed over, and if none does the selection stays.
void CIntegSettingPage::ShowPerElement(QComboBox* elements, QComboBox* values, bool qmode)
{
    if (!Connected())
        return;
    const auto range = ParseElementRange(elements->currentText());
    std::optional<int> shown;
    for (int e : InstalledIn(range, m_installed)) {
        int code = -1;
        const int read =
            qmode ? m_controller->GetIntegrateQMode(e, code) : m_controller->GetIntegrateWpType(e, code);
        if (read != 0)
            continue;
        if (!shown)
            shown = code;
        else if (*shown != code) {
            SelectQuietly(values, -1);
            return;
        }
    }
    if (shown)
        ShowCode(values, qmode ? IntegQModeItems : WpTypeItems, *shown);
}

// Sends the chosen value to the elements of the range one by one. The test for a code comes before
// the connection test, so an empty selection raises no box.
void CIntegSettingPage::OnPerElementChosen(QComboBox* elements, QComboBox* values, bool qmode)
{
    const auto code = CodeOfChoice(qmode ? IntegQModeItems : WpTypeItems, values->currentIndex());
    if (!code)
        return;
    if (!Connected()) {
        NetworkBox();
        return;
    }
    for (int e : ChosenElements(elements, m_installed)) {
        const int result = qmode ? m_controller->SetIntegrateQModeAll(e, *code)
                                 : m_controller->SetIntegrateWpTypeAll(e, *code);
        // The loop goes on after a failure, so there can be one box per refusing element. The read
        // at the end then shows what the elements really hold, with no selection if they differ.
        if (result != 0)
            FailedBox();
    }
    ShowPerElement(elements, values, qmode);
}

// Reads whole numbers from the edits in the given order. At the first text that is none it
// reports, puts the focus there and returns false; values then holds just the numbers before it,
// so callers must not use it.
bool CIntegSettingPage::ReadEdits(const std::vector<QLineEdit*>& edits, std::vector<int>& values)
{
    values.clear();
    for (QLineEdit* e : edits) {
        const std::optional<int> value = WholeNumber(e->text());
        if (!value) {
            Box("设置失败,含无效字符!");
            e->setFocus();
            return false;
        }
        values.push_back(*value);
    }
    return true;
}

void CIntegSettingPage::OnApplyTimer()
{
    std::vector<int> v;
    if (!ReadEdits({m_timer[0], m_timer[1], m_timer[2]}, v))
        return;
    const int e = FirstElement(m_timerElements);
    if (e < 0)
        return;
    // The values follow the order of the edits: "1", "30", "0" sends one hour and thirty minutes.
    // The lambda holds v and e by reference and has to run before this function returns.
    SetAndShow([&] { return m_controller->SetIntegrateTimer(v[0], v[1], v[2], e); }, [this] { ShowTimer(); });
}

void CIntegSettingPage::OnApplyRealTime(bool start)
{
    const DateEdits& edits = start ? m_startEdits : m_endEdits;
    std::vector<int> v;
    if (!ReadEdits(std::vector<QLineEdit*>(edits.begin(), edits.end()), v))
        return;
    const int e = FirstElement(m_realTimeElements);
    if (e < 0)
        return;
    // Filled by position, so the order of the edits, year to second, has to be the order of the
    // structure's fields.
    const SCPI_COMM::QwDateTime d{v[0], v[1], v[2], v[3], v[4], v[5]};
    SetAndShow(
        [&] {
            return start ? m_controller->SetIntegrateRealTimeStart(e, &d)
                         : m_controller->SetIntegrateRealTimeEnd(e, &d);
        },
        [this, start] { ShowRealTime(start); });
}

// Reads the power value and the mode separately, so a failure of one still lets the other be
// shown. A value of 12.5 gives "12.50W" in the label and "12.50" in the edit.
void CIntegSettingPage::ShowMppt()
{
    const int e = FirstElement(m_mpptElements);
    if (e < 0 || !Connected())
        return;
    double watts = 0;
    if (m_controller->GetIntegrateMpptValue(e, watts) == 0) {
        m_mpptLabel->setText(QString::fromStdString(FormatStdString("%0.2fW", watts)));
        m_mpptValue->setText(QString::fromStdString(FormatStdString("%0.2f", watts)));
    }
    int mode = 0;
    if (m_controller->GetIntegrateMpptMode(e, mode) == 0) {
        // Mode 0 is automatic; any other value counts as set by hand, and just then the value can
        // be edited and applied.
        m_mpptAuto->setChecked(mode == 0);
        m_mpptSet->setChecked(mode != 0);
        m_mpptValue->setEnabled(mode != 0);
        m_mpptApply->setEnabled(mode != 0);
    }
}

// Switches the edit and its button at once, then sends the mode as 0 or 1. The following ShowMppt
// sets them again from the mode the instrument answers, which corrects them if it kept the old
// one.
void CIntegSettingPage::OnMpptMode(bool set)
{
    m_mpptValue->setEnabled(set);
    m_mpptApply->setEnabled(set);
    const int e = FirstElement(m_mpptElements);
    if (e < 0)
        return;
    SetAndShow([&] { return m_controller->SetIntegrateMpptModeAll(e, set ? 1 : 0); }, [this] { ShowMppt(); });
}

void CIntegSettingPage::OnApplyMppt()
{
    // Unlike the timer and date edits, this one takes a decimal fraction. Text that is no number
    // is reported and keeps the focus, and nothing is sent.
    const std::optional<double> watts = DecimalNumber(m_mpptValue->text());
    if (!watts) {
        Box("设置失败,含无效字符!");
        m_mpptValue->setFocus();
        return;
    }
    const int e = FirstElement(m_mpptElements);
    if (e < 0)
        return;
    SetAndShow([&] { return m_controller->SetIntegrateMpptValueAll(e, *watts); }, [this] { ShowMppt(); });
}

CIntegDlg::CIntegDlg(QWidget* parent) : SettingsSheet(QStringLiteral("积分相关设置"), parent)
{
    setObjectName(QStringLiteral("CIntegDlg"));
}

// The order of the calls puts the control page before the settings page; the factories hand over
// pages that have no parent yet.
void CIntegDlg::InitPages()
{
    AddPage(QStringLiteral("积分控制"), [] { return new CIntegControlPage; });
    AddPage(QStringLiteral("积分设置"), [] { return new CIntegSettingPage; });
}

} // namespace devprop
