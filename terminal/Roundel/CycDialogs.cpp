/*
 * Builds the pop-up editors of the cycle display and carries what the user picks into the live
 * settings record. A dialog from CreateCycDialog needs its controller, and for the radio and
 * number kinds also its value pointer, before InitDialog, which otherwise returns false. After
 * that a click or edit writes the settings first and then notifies the controller, so redrawing
 * starts from the new value. Loading defaults ends in the same notifications. The controls are
 * children of their dialog, so the pointers kept in members do not own them.
 */
#include "terminal/Roundel/CycDialogs.h"

#include "terminal/Roundel/CycControl.h"
#include "terminal/Roundel/CycTexts.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwComboBox.h"
#include "terminal/widgets/QwEdit.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The id serves only as the object name, in decimal: item 3 of a choice list becomes "2527". The
// dialog is the button's parent and frees it.
CQwRadioBox* CDlgCycCommon::addRadio(const QString& text, const QRect& at, int id)
{
    auto* radio = new CQwRadioBox(this);
    radio->setObjectName(QString::number(id));
    radio->setText(text);
    radio->setGeometry(at);
    return radio;
}

// Lays out the choices of the command's table row. A source list takes its length from the element
// count, two items each; other lists take it from the row. Returns false when the command has no
// row, the value or controller is unset, or no button could be placed.
bool CDlgRadio::InitDialog()
{
    const ChoiceRow* row = FindChoiceRow(m_command);
    if (!row || !m_value || !m_control)
        return false;
    const bool sources = row->items < 0;
    const int items = sources ? 2 * m_control->ElementCount() : row->items;
    int hidden = 0, shown = 0, bottom = 0;
    m_buttons.assign(static_cast<std::size_t>(std::max(items, 0)), nullptr);
    for (int k = 0; k < items; ++k) {
        // Both sources of an absent element are skipped while k goes on counting, so the item
        // number remains the value stored in the settings and the skipped slots of m_buttons stay
        // null.
        if (sources && !m_control->IsElementPresent(k / 2)) {
            ++hidden;
            continue;
        }
        const int x = 30 + (k % row->columns) * (row->width + 10);
        // Source lists have two columns, so two hidden items are one row to close up. With element
        // 1 absent, k = 2 and 3 are hidden and k = 4 lands at 30 + (2 - 1) * 40 = 70, directly
        // below element 0.
        const int y = 30 + (k / row->columns - hidden / 2) * 40;
        const QString text =
            sources ? Q(m_control->SourceName(k))
                    : (row->lookedUp ? Q(m_control->Text(row->names[k])) : QString(row->names[k]));
        CQwRadioBox* radio = addRadio(text, QRect(x, y, row->width, 30), 2524 + k);
        connect(radio, &QAbstractButton::clicked, this, [this, k] { choose(k); });
        m_buttons[static_cast<std::size_t>(k)] = radio;
        if (row->helpId)
            AddFocusCtrlWithHelp(radio, row->helpId);
        else
            AddFocusCtrl(radio);
        // Counts the buttons placed, not k; a null enters the focus list after the last button of
        // a full row.
        if (++shown % row->columns == 0)
            AddFocusCtrl(nullptr);
        bottom = std::max(bottom, y + 30);
    }
    if (shown == 0)
        return false;
    // A stored value outside the list, or one of an absent element, leaves no button checked; the
    // word itself stays as it is until a choice is made.
    const int current = *m_value;
    if (current >= 0 && current < items && m_buttons[static_cast<std::size_t>(current)]) {
        m_buttons[static_cast<std::size_t>(current)]->CheckExclusive();
        SetFocusCtrl(m_buttons[static_cast<std::size_t>(current)]);
    }
    // Three columns of 90 give 270 + 20 + 70 = 360: 30 to the left of the first button and 40 to
    // the right of the last.
    resize(row->width * row->columns + (row->columns - 1) * 10 + 70, bottom + 30);
    return true;
}

// Shared by clicks and LoadDefaults. The value is stored even if it has no button, as a default
// source on an absent element would; only the check mark is then left out.
void CDlgRadio::choose(int item)
{
    *m_value = item;
    if (item >= 0 && static_cast<std::size_t>(item) < m_buttons.size() &&
        m_buttons[static_cast<std::size_t>(item)])
        m_buttons[static_cast<std::size_t>(item)]->CheckExclusive();
    m_control->UpdateMenu();
    m_control->WriteSettings();
    m_control->Refresh();
    // Display type and trend count both send the display type now in the settings, not the item
    // chosen. The drawing options need only a trend refresh, and the source, slope and trigger
    // commands send nothing.
    if (m_command == 21 || m_command == 22)
        m_control->Command(CCycControl::kCmdDisplayType, m_control->Settings().displayType);
    else if (m_command >= 24 && m_command <= 27)
        m_control->Command(CCycControl::kCmdRefreshTrends);
}

// m_value points at the live word, so the default is looked up by command in the separate defaults
// record. A command added to the choice table needs a case here, or its default becomes 0.
void CDlgRadio::LoadDefaults()
{
    const CycSettings& d = m_control->Defaults();
    int value = 0;
    switch (m_command) {
    case 8:
        value = d.syncSource;
        break;
    case 9:
        value = d.syncSlope;
        break;
    case 16:
        value = d.trigMode;
        break;
    case 17:
        value = d.trigSource;
        break;
    case 18:
        value = d.trigSlope;
        break;
    case 21:
        value = d.displayType;
        break;
    case 22:
        value = d.trendCount;
        break;
    case 24:
        value = d.traceDrawing;
        break;
    case 25:
        value = d.graticule;
        break;
    case 26:
        value = d.scaleValues;
        break;
    case 27:
        value = d.labels;
        break;
    default:
        break;
    }
    choose(value);
}

namespace {

struct CountRow {
    int command;
    double maximum;
    double minimum; // the selected row's maximum is the cycle count
    const char* unit;
};
// Command 11 admits 0 because a time-out of 0 stands for one day.
constexpr CountRow kCounts[] = {{10, 4000, 10, ""}, {11, 3600, 0, "sec"}, {12, 7, 1, ""}, {15, 4000, 1, ""}};

} // namespace

bool CDlgCycCount::InitDialog()
{
    const CountRow* row = nullptr;
    for (const CountRow& r : kCounts)
        if (r.command == m_command)
            row = &r;
    if (!row || !m_value || !m_control)
        return false;
    m_edit = new CQwNumberEdit(2009, this);
    m_edit->setObjectName(QStringLiteral("2000"));
    m_edit->SetDigits(4, 0);
    // With 25 cycles set, the row number may run from 1 to 25. The max keeps the upper limit from
    // dropping below the minimum of 1 when the cycle count is 0 or less.
    const double maximum = m_command == 15 ? std::max(1, m_control->Settings().cycleCount) : row->maximum;
    m_edit->SetRange(maximum, row->minimum);
    m_edit->SetDefaultValue(defaultValue());
    m_edit->setGeometry(20, 20, 110, 36);
    m_edit->setText(QString::number(*m_value));
    auto* unit = new QLabel(QString::fromUtf8(row->unit), this);
    unit->setObjectName(QStringLiteral("2008"));
    unit->setGeometry(136, 20, 40, 36);
    // Connected after the first setText, so filling in the current value does not run apply.
    connect(m_edit, &CQwNumberEdit::textReformatted, this, [this] { apply(m_edit->Value()); });
    AddFocusCtrl(m_edit);
    SetFocusCtrl(m_edit);
    resize(190, 80);
    return true;
}

// The default branch stands for command 15, since InitDialog has already refused commands that are
// not in kCounts.
std::int32_t CDlgCycCount::defaultValue() const
{
    const CycSettings& d = m_control->Defaults();
    switch (m_command) {
    case 10:
        return d.cycleCount;
    case 11:
        return d.timeout;
    case 12:
        return d.selColumn;
    default:
        return d.selRow;
    }
}

// Takes the edit's number into the settings word. The limits are not checked again here; they rest
// on the range given to the edit.
void CDlgCycCount::apply(double value)
{
    // lround has no defined result for NaN or infinity, so such input leaves the word alone.
    if (!std::isfinite(value))
        return;
    const auto v = static_cast<std::int32_t>(std::lround(value));
    // An edit that is reformatted without a new number ends here and causes no redraw.
    if (v == *m_value)
        return;
    *m_value = v;
    m_control->Refresh();
    if (m_command == 10)
        m_control->Command(CCycControl::kCmdRefreshTrends);
}

// Calling apply outright makes the default take effect whether or not setText causes the edit to
// report. If it has reported, the second call finds an equal value and returns. Needs the edit
// made by InitDialog.
void CDlgCycCount::LoadDefaults()
{
    m_edit->setText(QString::number(defaultValue()));
    apply(defaultValue());
}

// Works without a value pointer, as it edits no settings word of its own. Both answers send the
// same command; the state word is what tells them apart.
bool CDlgCycReset::InitDialog()
{
    if (!m_control)
        return false;
    auto* first = new QLabel(Q(m_control->Text("FlickerResetText1")), this);
    first->setObjectName(QStringLiteral("1039"));
    first->setGeometry(20, 14, 380, 30);
    auto* second = new QLabel(Q(m_control->Text("FlickerResetText2")), this);
    second->setObjectName(QStringLiteral("1040"));
    second->setGeometry(20, 46, 380, 30);
    auto* no = new CQwButton(22, QStringLiteral("微软雅黑"), 600, this);
    no->setObjectName(QStringLiteral("2003"));
    no->setText(Q(m_control->Text("No")));
    no->setGeometry(60, 86, 120, 40);
    auto* yes = new CQwButton(22, QStringLiteral("微软雅黑"), 600, this);
    yes->setObjectName(QStringLiteral("2002"));
    yes->setText(Q(m_control->Text("Yes")));
    yes->setGeometry(230, 86, 120, 40);
    connect(no, &QAbstractButton::clicked, this, [this] { m_control->Command(CCycControl::kCmdReset); });
    // The state has to be set before the command goes out, so that whatever handles the command
    // already finds kStopped. The No button leaves the state unchanged.
    connect(yes, &QAbstractButton::clicked, this, [this] {
        m_control->SetState(cycle::kStopped);
        m_control->Command(CCycControl::kCmdReset);
    });
    AddFocusCtrl(no);
    AddFocusCtrl(yes);
    // The focus starts on the answer that does not stop the measurement.
    SetFocusCtrl(no);
    resize(420, 145);
    return true;
}

// Offers functions or channels for the selected table column. Channel numbers run through the
// elements first and then the groups: with 4 elements, channel 5 is the second group.
bool CDlgChannelOrFunction::InitDialog()
{
    if (!m_control)
        return false;
    // selColumn counts from 1 while the arrays count from 0. The clamp keeps the index within the
    // seven entries: 0 gives index 0 and 9 gives index 6.
    const int column = std::clamp(m_control->Settings().selColumn, 1, 7) - 1;
    const int count =
        m_functions ? cycle::kFunctionCount : m_control->ElementCount() + m_control->GroupCount();
    m_buttons.assign(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    int shown = 0, bottom = 0;
    for (int v = 0; v < count; ++v) {
        QRect at;
        QString text;
        if (m_functions) {
            at = QRect(30 + 90 * (v % 2), 30 + 40 * (v / 2), v == cycle::kTorque ? 95 : 90, 30);
            text = Q(FunctionName(v));
        } else {
            // Only elements can be absent; groups are listed without a check. Channels are placed
            // by shown instead of v, so a skipped element leaves no gap.
            if (v < m_control->ElementCount() && !m_control->IsElementPresent(v))
                continue;
            at = QRect(30, 30 + 40 * shown, 150, 30);
            text = Q(m_control->Text("MElement") + m_control->ChannelLabel(v));
        }
        CQwRadioBox* radio = addRadio(text, at, (m_functions ? 2124 : 2224) + v);
        connect(radio, &QAbstractButton::clicked, this, [this, v] { choose(v); });
        m_buttons[static_cast<std::size_t>(v)] = radio;
        AddFocusCtrl(radio);
        ++shown;
        if (m_functions ? shown % 2 == 0 : true)
            AddFocusCtrl(nullptr);
        // QRect::bottom() is top + height - 1, so the added 1 gives the real lower edge: 60 for a
        // button at 30 with height 30.
        bottom = std::max(bottom, at.bottom() + 1);
    }
    const std::int32_t current = m_functions ? m_control->Settings().columnFunction[column]
                                             : m_control->Settings().columnChannel[column];
    if (current >= 0 && current < count && m_buttons[static_cast<std::size_t>(current)]) {
        m_buttons[static_cast<std::size_t>(current)]->CheckExclusive();
        SetFocusCtrl(m_buttons[static_cast<std::size_t>(current)]);
    }
    resize(m_functions ? 240 : 210, bottom + 20);
    return shown > 0;
}

// The column is read again at each choice, so the value goes to the column selected at that
// moment.
void CDlgChannelOrFunction::choose(int value)
{
    CycSettings& s = m_control->Settings();
    const int column = std::clamp(s.selColumn, 1, 7) - 1;
    (m_functions ? s.columnFunction : s.columnChannel)[column] = value;
    m_control->Refresh();
    m_control->WriteSettings();
    // Disabled buttons take no clicks, so choose cannot be entered again through them if the
    // command lets events run. The buttons are used once more afterwards, so the dialog must
    // outlive the command.
    for (CQwRadioBox* b : m_buttons)
        if (b)
            b->setEnabled(false);
    m_control->Command(CCycControl::kCmdRefreshTrends);
    for (CQwRadioBox* b : m_buttons)
        if (b)
            b->setEnabled(true);
}

void CDlgChannelOrFunction::LoadDefaults()
{
    const CycSettings& d = m_control->Defaults();
    const int column = std::clamp(m_control->Settings().selColumn, 1, 7) - 1;
    choose(m_functions ? d.columnFunction[column] : d.columnChannel[column]);
}

// Edits the trend words of the settings directly and needs no value pointer. Handlers store their
// change, call sync where other controls depend on it, and then ask for a trend refresh.
bool CDlgShowConfig::InitDialog()
{
    if (!m_control)
        return false;
    m_all = new CQwCheckBox(this);
    m_all->setObjectName(QStringLiteral("2007"));
    m_all->setText(QStringLiteral("All"));
    m_all->setGeometry(20, 20, 100, 30);
    m_auto = addRadio(Q(m_control->Text("Auto")), QRect(140, 20, 100, 30), 2006);
    m_set = addRadio(Q(m_control->Text("Set")), QRect(250, 20, 100, 30), 2005);
    AddFocusCtrlWithHelp(m_all, 14012);
    AddFocusCtrlWithHelp(m_auto, 14003);
    AddFocusCtrlWithHelp(m_set, 14004);
    AddFocusCtrl(nullptr);
    for (int i = 0; i < 7; ++i) {
        auto* box = new CQwCheckBox(this);
        box->setObjectName(QString::number(4024 + i));
        box->setText(QStringLiteral("T%1").arg(i + 1));
        box->setGeometry(20, 65 + 45 * i, 80, 30);
        connect(box, &QAbstractButton::clicked, this, [this, i] {
            m_control->Settings().traceEnabled[i] = m_traces[i]->GetCheck() == 1 ? 1 : 0;
            sync();
            m_control->Command(CCycControl::kCmdRefreshTrends);
        });
        m_traces[i] = box;
        AddFocusCtrlWithHelp(box, 14013);
        auto* channels = new CQwComboBox(this);
        channels->setObjectName(QString::number(3024 + i));
        channels->setGeometry(100, 65 + 45 * i, 120, 30);
        // Absent elements are left out, so the list index is not the channel number. With element
        // 1 absent, index 1 is channel 2, which is why the channel travels as item data.
        for (int c = 0; c < m_control->ElementCount() + m_control->GroupCount(); ++c)
            if (c >= m_control->ElementCount() || m_control->IsElementPresent(c))
                channels->addItem(Q(m_control->Text("MElement") + m_control->ChannelLabel(c)), c);
        auto* functions = new CQwComboBox(this);
        functions->setObjectName(QString::number(3524 + i));
        functions->setGeometry(240, 65 + 45 * i, 120, 30);
        // All functions are added in code order, so here the index is the function code itself.
        for (int fn = 0; fn < cycle::kFunctionCount; ++fn)
            functions->addItem(Q(FunctionName(fn)));
        // A combo without a selection leaves the trace's word as it is.
        connect(channels, &CQwComboBox::closedUp, this, [this, i] {
            const QVariant data = m_channels[i]->currentData();
            if (!data.isValid() || data.toInt() == m_control->Settings().traceChannel[i])
                return;
            m_control->Settings().traceChannel[i] = data.toInt();
            m_control->Command(CCycControl::kCmdRefreshTrends);
        });
        connect(functions, &CQwComboBox::closedUp, this, [this, i] {
            const int index = m_functions[i]->currentIndex();
            if (index < 0 || index == m_control->Settings().traceFunction[i])
                return;
            m_control->Settings().traceFunction[i] = index;
            m_control->Command(CCycControl::kCmdRefreshTrends);
        });
        m_channels[i] = channels;
        m_functions[i] = functions;
        AddFocusCtrlWithHelp(channels, 14014);
        AddFocusCtrlWithHelp(functions, 14015);
        AddFocusCtrl(nullptr);
    }
    connect(m_auto, &QAbstractButton::clicked, this, [this] {
        m_control->Settings().trendConfig = 0;
        sync();
        m_control->Command(CCycControl::kCmdRefreshTrends);
    });
    connect(m_set, &QAbstractButton::clicked, this, [this] {
        m_control->Settings().trendConfig = 1;
        sync();
        m_control->Command(CCycControl::kCmdRefreshTrends);
    });
    connect(m_all, &QAbstractButton::clicked, this, [this] {
        const int on = m_all->GetCheck() == 1 ? 1 : 0;
        std::fill(std::begin(m_control->Settings().traceEnabled),
                  std::end(m_control->Settings().traceEnabled), on);
        sync();
        m_control->Command(CCycControl::kCmdRefreshTrends);
    });
    // Comes after the loop because sync touches the controls of all seven traces.
    sync();
    SetFocusCtrl(m_auto);
    resize(400, 65 + 45 * 6 + 50);
    return true;
}

// Brings the controls in line with the settings, never the reverse. The trace rows and the All box
// are visible only while the traces are set by hand.
void CDlgShowConfig::sync()
{
    const CycSettings& s = m_control->Settings();
    const bool set = s.trendConfig == 1;
    (set ? m_set : m_auto)->CheckExclusive();
    bool all = true;
    for (int i = 0; i < 7; ++i) {
        m_traces[i]->SetCheck(s.traceEnabled[i] ? 1 : 0);
        m_traces[i]->setVisible(set);
        // findData gives -1 for a channel that is not in the list, such as an absent element; the
        // combo then shows no selection and the stored channel is kept.
        m_channels[i]->SetCurSel(m_channels[i]->findData(s.traceChannel[i]));
        m_channels[i]->setVisible(set);
        m_functions[i]->SetCurSel(
            s.traceFunction[i] >= 0 && s.traceFunction[i] < cycle::kFunctionCount ? s.traceFunction[i] : -1);
        m_functions[i]->setVisible(set);
        // One trace switched off is enough to clear the All box.
        all = all && s.traceEnabled[i];
    }
    m_all->SetCheck(all ? 1 : 0);
    m_all->setVisible(set);
}

// Restores the four trend groups together and sends one refresh for all of them.
void CDlgShowConfig::LoadDefaults()
{
    CycSettings& s = m_control->Settings();
    const CycSettings& d = m_control->Defaults();
    s.trendConfig = d.trendConfig;
    std::copy(std::begin(d.traceEnabled), std::end(d.traceEnabled), std::begin(s.traceEnabled));
    std::copy(std::begin(d.traceFunction), std::end(d.traceFunction), std::begin(s.traceFunction));
    std::copy(std::begin(d.traceChannel), std::end(d.traceChannel), std::begin(s.traceChannel));
    sync();
    m_control->Command(CCycControl::kCmdRefreshTrends);
}

// The dialog comes back bare: SetContext, and SetValue for kinds 1 and 5, must precede InitDialog.
// Callers have to expect null, for instance for kinds 6 and 7.
CDlgCycCommon* CreateCycDialog(int kind, QWidget* parent)
{
    switch (kind) {
    case 1:
        return new CDlgCycCount(parent);
    case 2:
        return new CDlgCycReset(parent);
    case 3:
        return new CDlgChannelOrFunction(parent, false);
    case 4:
        return new CDlgChannelOrFunction(parent, true);
    case 5:
        return new CDlgRadio(parent);
    case 8:
        return new CDlgShowConfig(parent);
    default:
        return nullptr;
    }
}
