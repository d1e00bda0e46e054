/*
 * Edits an instrument's integration settings live and controls the integration run. exec loads the
 * timer, mode, state and both dates through Fill, then lets ApplyEnableRules and ShowValues set up
 * the controls; if Fill fails, the dialog opens with everything but its closing button disabled.
 * Each edit handler passes PassGates, sends its value, reads it back and puts the instrument's
 * answer into the members and fields when it differs. The three buttons ask for the current state
 * first, act on it and finish with ReadState, which renews m_state and the enabling that depends
 * on it.
 */
#include "devprop/dialogs/CQWIntegSet.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/PanelHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// The position in this table is the mode number sent to the instrument, so the order must stay;
// positions 2 and 3 are the ones that use the start and end dates.
constexpr const char* kModeTexts[] = {"标准积分", "循环积分", "实时标准积分", "实时循环积分"};

void Inform(const wchar_t* text)
{
    ShowPanelBox(text, L"设置提示", winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
}

int FieldValue(const QLineEdit* edit)
{
    return edit->text().toInt();
}

// Gives the date's fields by index in the same order as DateFields, so loops can pair a field with
// its edit. The index must be below 6, and the pointer lives no longer than the date passed in.
int32_t* DateSlot(SCPI_COMM::QwDateTime& d, size_t i)
{
    int32_t* fields[] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
    return fields[i];
}

bool SameDate(const SCPI_COMM::QwDateTime& a, const SCPI_COMM::QwDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

} // namespace

// Modes 3 to 5, 11, 12 and anything outside 0 to 19 are refused: 10 passes, 11 does not.
bool CQWIntegSet::IsNormalDisplayMode(int mode)
{
    return mode == 0 || mode == 1 || mode == 2 || (mode >= 6 && mode <= 10) || (mode >= 13 && mode <= 19);
}

CQWIntegSet::CQWIntegSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("7272"));
    setWindowTitle(QStringLiteral("积分设置"));
    auto* outer = new QVBoxLayout(this);
    auto* settings = new QGroupBox(QStringLiteral("设置相关"), this);
    auto* grid = new QGridLayout(settings);
    auto edit = [&](int id) {
        auto* e = new QLineEdit(settings);
        e->setObjectName(QString::number(id));
        e->setFixedWidth(56);
        new CMyEdit(e);
        return e;
    };
    auto label = [&](const char* text) { return new QLabel(QString::fromUtf8(text), settings); };
    m_modeList = new QComboBox(settings);
    m_modeList->setObjectName(QStringLiteral("7044"));
    grid->addWidget(label("积分模式："), 0, 0);
    grid->addWidget(m_modeList, 0, 1, 1, 4);
    grid->addWidget(label("定时器："), 1, 0);
    const int timerIds[] = {7045, 7046, 7047};
    const char* timerUnits[] = {"时", "分", "秒"};
    for (int i = 0; i < 3; ++i) {
        m_timer[static_cast<size_t>(i)] = edit(timerIds[i]);
        grid->addWidget(m_timer[static_cast<size_t>(i)], 1, 1 + 2 * i);
        grid->addWidget(label(timerUnits[i]), 1, 2 + 2 * i);
    }
    const char* dateUnits[] = {"年", "月", "日", "时", "分", "秒"};
    const int startIds[] = {7058, 7059, 7060, 7049, 7050, 7051};
    const int endIds[] = {7061, 7062, 7063, 7052, 7053, 7054};
    grid->addWidget(label("预约开始："), 2, 0);
    grid->addWidget(label("预约结束："), 3, 0);
    for (int i = 0; i < 6; ++i) {
        m_startFields[static_cast<size_t>(i)] = edit(startIds[i]);
        m_endFields[static_cast<size_t>(i)] = edit(endIds[i]);
        grid->addWidget(m_startFields[static_cast<size_t>(i)], 2, 1 + 2 * i);
        grid->addWidget(label(dateUnits[i]), 2, 2 + 2 * i);
        grid->addWidget(m_endFields[static_cast<size_t>(i)], 3, 1 + 2 * i);
        grid->addWidget(label(dateUnits[i]), 3, 2 + 2 * i);
    }
    outer->addWidget(settings);
    auto* control = new QGroupBox(QStringLiteral("积分操作"), this);
    auto* row = new QHBoxLayout(control);
    auto button = [&](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), control);
        b->setObjectName(QString::number(id));
        row->addWidget(b);
        return b;
    };
    m_startButton = button(7048, "开 始");
    m_stopButton = button(7013, "停 止");
    m_resetButton = button(7014, "重 置");
    outer->addWidget(control);
    auto* done = new QPushButton(QStringLiteral("完 成"), this);
    done->setObjectName(QStringLiteral("1"));
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignRight);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_startButton, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] { OnReset(); });
    // A position equal to m_mode needs no sending, and -1 means that the selection was cleared.
    connect(m_modeList, &QComboBox::currentIndexChanged, this, [this](int position) {
        if (position != m_mode && position >= 0)
            OnMode(position);
    });
    // Hours (and year and hour of a date) go when their field is left, the rest at each edit.
    for (size_t i = 0; i < 3; ++i) {
        QLineEdit* e = m_timer[i];
        if (i == 0)
            connect(e, &QLineEdit::editingFinished, this, [this, e] { OnTimer(e, Change::FocusLost); });
        else
            connect(e, &QLineEdit::textEdited, this, [this, e] { OnTimer(e, Change::Edit); });
    }
    // Index 0 is the year and 3 the hour of a date; these two are sent on leaving the field, so
    // half a year such as 20 is not sent while typing.
    for (bool start : {true, false}) {
        DateFields& fields = start ? m_startFields : m_endFields;
        for (size_t i = 0; i < 6; ++i) {
            QLineEdit* e = fields[i];
            if (i == 0 || i == 3)
                connect(e, &QLineEdit::editingFinished, this,
                        [this, start, e] { OnRealTime(start, e, Change::FocusLost); });
            else
                connect(e, &QLineEdit::textEdited, this,
                        [this, start, e] { OnRealTime(start, e, Change::Edit); });
        }
    }
}

int CQWIntegSet::exec()
{
    if (Fill()) {
        ApplyEnableRules();
        ShowValues();
    } else {
        // Unfilled: nothing can be set.
        for (QWidget* w : findChildren<QLineEdit*>())
            w->setEnabled(false);
        m_modeList->setEnabled(false);
        m_startButton->setEnabled(false);
        m_stopButton->setEnabled(false);
        m_resetButton->setEnabled(false);
    }
    return QDialog::exec();
}

// Reads everything or reports failure: the chain stops at the first call that fails, and values
// read before it stay in the members. m_controller is set here, so the handlers depend on a call
// of this method.
bool CQWIntegSet::Fill()
{
    if (!m_device || !m_device->IsConnected())
        return false;
    m_controller =
        static_cast<device::IDevController*>(sdk::QueryAs<::IDevController>(m_device, IID_DEV_CONTROLLER));
    if (!m_controller)
        return false;
    if (m_controller->GetIntegrateTimer(m_hours, m_minutes, m_seconds, -1) != 0 ||
        m_controller->GetIntegrateMode(m_mode) != 0 || m_controller->GetIntegrateState(-1, m_state) != 0 ||
        m_controller->GetIntegrateRealTimeStart(-1, &m_start) != 0 ||
        m_controller->GetIntegrateRealTimeEnd(-1, &m_end) != 0)
        return false;
    {
        // Adding the first item to an empty list selects it. Without the blocker, a stored mode of
        // 2 would lead to OnMode(0) and change the instrument while the dialog opens.
        const QSignalBlocker quiet(m_modeList);
        for (const char* text : kModeTexts)
            m_modeList->addItem(QString::fromUtf8(text));
        m_modeList->setCurrentIndex(m_mode >= 0 && m_mode < 4 ? m_mode : -1);
    }
    return true;
}

// Works purely from m_state and m_mode, so it must run after either changes. In state 1 the
// settings and start are open, in 2 only stop, in 3 start and reset, and in the remaining states
// only reset.
void CQWIntegSet::ApplyEnableRules()
{
    const bool reset = m_state == 1;
    m_modeList->setEnabled(reset);
    for (QLineEdit* e : m_timer)
        e->setEnabled(reset);
    // The dates need both the reset state and a real-time mode; in mode 0 or 1 they stay disabled.
    const bool realTime = reset && (m_mode == 2 || m_mode == 3);
    for (QLineEdit* e : m_startFields)
        e->setEnabled(realTime);
    for (QLineEdit* e : m_endFields)
        e->setEnabled(realTime);
    m_startButton->setEnabled(m_state == 1 || m_state == 3);
    m_stopButton->setEnabled(m_state == 2);
    m_resetButton->setEnabled(m_state != 1 && m_state != 2);
}

void CQWIntegSet::ShowValues()
{
    // Fields already showing the number are left alone, because setText would move the cursor to
    // the end while the user types. setText does not emit textEdited, so showing a value does not
    // send it again.
    auto show = [](QLineEdit* e, int value) {
        if (e->text() != QString::number(value))
            e->setText(QString::number(value));
    };
    show(m_timer[0], m_hours);
    show(m_timer[1], m_minutes);
    show(m_timer[2], m_seconds);
    for (size_t i = 0; i < 6; ++i) {
        show(m_startFields[i], *DateSlot(m_start, i));
        show(m_endFields[i], *DateSlot(m_end, i));
    }
    // The list does signal a change made by code, so it is silenced to keep OnMode from being
    // called for a mode that came from the instrument.
    const QSignalBlocker quiet(m_modeList);
    m_modeList->setCurrentIndex(m_mode >= 0 && m_mode < 4 ? m_mode : -1);
}

// A lost connection and an unsuitable display mode are reported to the user; a failed read of the
// display mode stops the action without a message.
bool CQWIntegSet::PassGates()
{
    if (!m_controller || !m_device || !m_device->IsConnected()) {
        Inform(L"网络已断开连接,设置失败!");
        return false;
    }
    int mode = 0;
    if (m_controller->GetDisplayMode(mode) != 0)
        return false;
    if (!IsNormalDisplayMode(mode)) {
        Inform(L"当前模式不为常规模式,积分设置失败!");
        return false;
    }
    return true;
}

void CQWIntegSet::OnMode(int position)
{
    m_mode = position;
    if (PassGates() && m_controller->SetIntegrateMode(position) == 0) {
        // Starts at the requested mode and counts only if the read succeeds. If 2 was picked and
        // the instrument answers 0, the list goes back to 0 and the user is told.
        int read = position;
        if (m_controller->GetIntegrateMode(read) == 0 && read != position) {
            m_mode = read;
            ShowValues();
            Inform(L"设置失败!");
        }
    }
    // Needed even without an error, since going from mode 0 to 2 opens the date fields and going
    // back closes them.
    ApplyEnableRules();
}

// Sends all three parts together, whichever of them changed. Minutes and seconds are limited while
// typing, so 75 goes out as 59; hours arrive on leaving their field and are sent as typed.
void CQWIntegSet::OnTimer(QLineEdit* edit, Change change)
{
    if (change == Change::Edit && FieldValue(edit) >= 60)
        edit->setText(QStringLiteral("59"));
    const int hours = FieldValue(m_timer[0]), minutes = FieldValue(m_timer[1]),
              seconds = FieldValue(m_timer[2]);
    if (!PassGates())
        return;
    if (m_controller->SetIntegrateTimer(hours, minutes, seconds, -1) != 0)
        return; // the fields keep what was typed
    m_hours = hours;
    m_minutes = minutes;
    m_seconds = seconds;
    int h = hours, m = minutes, s = seconds;
    // The instrument's answer wins over the typed time. The message is tied to edits; a correction
    // after leaving the hours field shows up in the fields alone.
    if (m_controller->GetIntegrateTimer(h, m, s, -1) == 0 && (h != hours || m != minutes || s != seconds)) {
        m_hours = h;
        m_minutes = m;
        m_seconds = s;
        ShowValues();
        if (change == Change::Edit)
            Inform(L"设置失败!");
    }
}

// Handles one field of the start or end date, but sends the whole date. The edit must belong to
// the chosen group, because its position there decides the limits.
void CQWIntegSet::OnRealTime(bool start, QLineEdit* edit, Change change)
{
    DateFields& fields = start ? m_startFields : m_endFields;
    const size_t index = static_cast<size_t>(std::find(fields.begin(), fields.end(), edit) - fields.begin());
    if (change == Change::Edit) {
        int value = FieldValue(edit);
        // Year and hour come with FocusLost and skip this, so the last case is minutes and
        // seconds. Month 13 becomes 12 and day 0 becomes 1; the day limit is 31 whatever the
        // month.
        const int clamped = index == 1   ? std::clamp(value, 1, 12)
                            : index == 2 ? std::clamp(value, 1, 31)
                                         : std::min(value, 59);
        // An empty field reads as 0, which for minutes equals the clamped value, so emptiness is
        // tested separately to get a visible "0".
        if (clamped != value || edit->text().isEmpty())
            edit->setText(QString::number(clamped));
    }
    SCPI_COMM::QwDateTime typed;
    for (size_t i = 0; i < 6; ++i)
        *DateSlot(typed, i) = FieldValue(fields[i]);
    if (!PassGates())
        return;
    const int sent = start ? m_controller->SetIntegrateRealTimeStart(-1, &typed)
                           : m_controller->SetIntegrateRealTimeEnd(-1, &typed);
    if (sent != 0)
        return;
    // A reference, so both assignments below update m_start or m_end itself, which ShowValues then
    // displays.
    SCPI_COMM::QwDateTime& kept = start ? m_start : m_end;
    kept = typed;
    SCPI_COMM::QwDateTime read = typed;
    const int got = start ? m_controller->GetIntegrateRealTimeStart(-1, &read)
                          : m_controller->GetIntegrateRealTimeEnd(-1, &read);
    if (got == 0 && !SameDate(read, typed)) {
        kept = read;
        ShowValues();
        if (change == Change::Edit)
            Inform(L"设置失败!");
    }
}

// Call this after PassGates has succeeded, since m_controller is used unchecked. If the read
// fails, the buttons are set from the m_state already held.
void CQWIntegSet::ReadState()
{
    m_controller->GetIntegrateState(-1, m_state);
    ApplyEnableRules();
}

void CQWIntegSet::OnStart()
{
    if (!PassGates())
        return;
    // Asked afresh, because m_state is renewed just by Fill and ReadState and the run may have
    // moved on since.
    int state = 0;
    if (m_controller->GetIntegrateState(-1, state) != 0)
        return;
    // A stopped run (3) continues without a reset. A running one (2) gets no command, and any
    // other state is reset before the start.
    if (state == 3) {
        if (m_controller->IntegrateStart() != 0)
            return;
    } else if (state != 2) {
        if (m_controller->IntegrateReset() != 0 || m_controller->IntegrateStart() != 0)
            return;
    }
    ReadState();
}

void CQWIntegSet::OnStop()
{
    if (!PassGates())
        return;
    int state = 0;
    if (m_controller->GetIntegrateState(-1, state) != 0)
        return;
    // Stop is sent to a running integration alone; in another state the click merely refreshes the
    // buttons.
    if (state == 2 && m_controller->IntegrateStop() != 0)
        return;
    ReadState();
}

void CQWIntegSet::OnReset()
{
    if (!PassGates())
        return;
    int state = 0;
    if (m_controller->GetIntegrateState(-1, state) != 0)
        return;
    // A running integration is stopped before its reset, and a failed stop prevents the reset.
    if (state == 2 && m_controller->IntegrateStop() != 0)
        return;
    if (m_controller->IntegrateReset() != 0)
        return;
    ReadState();
}

} // namespace devprop
