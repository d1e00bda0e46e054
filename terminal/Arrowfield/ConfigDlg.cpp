/*
 * Implements the settings dialogs of the vector display, which CreateConfigDlg makes by kind. Each
 * InitDialog builds its controls, names them with number strings so that the text helpers can find
 * them, and loads the stored values; SetSettings therefore has to come first. Later user input is
 * compared with the settings, and a difference is stored and then announced to the owning
 * CVectorDlg through post(). The magnitude edits go through timers, so that a burst of notices is
 * stored together.
 */
#include "terminal/Arrowfield/ConfigDlg.h"

#include "base/records/QwInfo.h"
#include "terminal/Arrowfield/VectorConfig.h"
#include "terminal/Arrowfield/VectorDisplay.h"
#include "terminal/StrResManager.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwComboBox.h"
#include "terminal/widgets/QwEdit.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>

namespace {

// Help ids of the controls, posted to the terminal on the help key.
constexpr int kHelpItemObject = 12001, kHelpItemVoltage = 12002, kHelpItemCurrent = 12003,
              kHelpItemSync = 12004, kHelpFormat = 12005, kHelpNumericOn = 12006, kHelpNumericOff = 12007;

// The number edits show three integer digits and one decimal (the digits of the maximum 100) and take
// 1 to 100; their keyboard is the mini keyboard.
constexpr int kMagKeyboard = 2023;
constexpr float kMagMin = 1.0f, kMagMax = 100.0f;

// Gives six decimals, so 12.5 becomes "12.500000"; the number of digits an edit shows is set
// separately with SetDigits.
QString Print(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return QString::fromLatin1(text);
}

// Counts from the first call and not from the wall clock, so it suits measuring gaps but not
// telling the time.
std::int64_t SteadyMilliseconds()
{
    static const QElapsedTimer start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return start.elapsed();
}

} // namespace

CConfigDlg::CConfigDlg(QWidget* parent) : CQwDialog(parent, true) {}

// Keeps the bare pointers, so both objects must stay alive while the dialog uses them. Either may
// be null: without settings nothing is stored, and without defaults Reset returns early.
void CConfigDlg::SetSettings(CVectorConfig* settings, CVectorConfig* defaults)
{
    m_settings = settings;
    m_defaults = defaults;
}

// Tells the owner which setting changed, through its event queue, so the owner reacts only after
// the calling method has finished its work. With no owner the notice is dropped.
void CConfigDlg::post(int change)
{
    if (!m_owner)
        return;
    // The queued call holds a QPointer, which turns null if the owner is destroyed before the call
    // runs.
    QPointer<CVectorDlg> owner = m_owner;
    QMetaObject::invokeMethod(
        owner.data(),
        [owner, change] {
            if (owner)
                owner->OnSettingChanged(change);
        },
        Qt::QueuedConnection);
}

// Looks the control up by object name and does nothing if it is missing or no text table is set.
// Labels and buttons take the text; other widgets are left alone. A null suffix counts as empty.
void CConfigDlg::SetTextByIndex(const char* id, std::uint32_t index, const char* suffix)
{
    auto* w = findChild<QWidget*>(QString::fromLatin1(id));
    if (!w || !m_texts)
        return;
    const QString text =
        QString::fromStdString(m_texts->TextByIndex(index)) + QString::fromUtf8(suffix ? suffix : "");
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
}

// Works like SetTextByIndex, but takes the text by its name in the table.
void CConfigDlg::SetTextByName(const char* id, const char* name, const char* suffix)
{
    auto* w = findChild<QWidget*>(QString::fromLatin1(id));
    if (!w || !m_texts)
        return;
    const QString text =
        QString::fromStdString(m_texts->TextByName(name)) + QString::fromUtf8(suffix ? suffix : "");
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
}

QLabel* CConfigDlg::addLabel(const char* id, const QRect& at)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(id));
    label->setGeometry(at);
    return label;
}

CQwRadioBox* CConfigDlg::addRadio(const char* id, const QString& text, const QRect& at)
{
    auto* radio = new CQwRadioBox(this);
    radio->setObjectName(QString::fromLatin1(id));
    radio->setText(text);
    radio->setGeometry(at);
    // This fits the text given here. Dialogs that pass an empty text and set it later must call
    // FitToContent again.
    radio->FitToContent();
    return radio;
}

CQwNumberEdit* CConfigDlg::addMagEdit(const char* id, const QRect& at)
{
    auto* edit = new CQwNumberEdit(kMagKeyboard, this);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setGeometry(at);
    return edit;
}

// ---- kind 1

void CObjectCfgDlg::InitDialog()
{
    resize(330, 130);
    addLabel("6011", QRect(15, 8, 280, 28));
    // Without a record there are no element groups, and both lists stay empty.
    const std::uint32_t groups = m_record ? m_record->max_element_group() : 0;
    for (int i = 0; i < 2; ++i) {
        addLabel(i == 0 ? "6012" : "6013", QRect(15, 44 + i * 40, 110, 28));
        auto* combo = new CQwComboBox(this);
        combo->setObjectName(QString::fromLatin1(i == 0 ? "6008" : "6009"));
        combo->setGeometry(130, 44 + i * 40, 170, 26);
        // Group 0 appears as ΣA and group 1 as ΣB; the item data holds the group number that Apply
        // stores.
        for (std::uint32_t k = 0; k < groups; ++k)
            combo->addItem(QStringLiteral("Σ%1").arg(QChar(u'A' + k)), static_cast<int>(k));
        m_combos[i] = combo;
        AddFocusCtrl(combo);
        QObject::connect(combo, &CQwComboBox::closedUp, this, [this] { Apply(); });
        if (!m_settings)
            continue;
        // GetCurrentObject reads the vector chosen by SetCurrent, so this call must come first.
        // After the loop vector 1 is the current one.
        m_settings->SetCurrent(static_cast<std::uint32_t>(i));
        const std::int32_t object = m_settings->GetCurrentObject();
        // A stored object outside the list, such as 2 when there are two groups, is not selected.
        if (object >= 0 && static_cast<std::uint32_t>(object) < groups)
            combo->SetCurSel(object);
        char name[32];
        std::snprintf(name, sizeof name, "Vector%d", i + 1);
        SetTextByName(i == 0 ? "6012" : "6013", name, ":");
    }
    SetTextByName("6011", "VectorObject", ":");
}

bool CObjectCfgDlg::Apply()
{
    if (!m_settings)
        return false;
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
        // An empty selection is stored as -1, which InitDialog in turn leaves unselected.
        const int data = m_combos[i]->currentIndex() < 0 ? -1 : m_combos[i]->currentData().toInt();
        m_settings->SetCurrent(static_cast<std::uint32_t>(i));
        if (data != m_settings->GetCurrentObject()) {
            m_settings->SetObject(static_cast<std::uint32_t>(i), data);
            changed = true;
        }
    }
    // One notice covers both vectors, even when both objects changed.
    if (changed)
        post(CVectorDlg::kObject);
    return true;
}

// ---- kind 2

void CNumericCfgDlg::InitDialog()
{
    resize(260, 60);
    m_buttons[0] = addRadio("6003", QString(), QRect(15, 14, 100, 30));
    m_buttons[1] = addRadio("6004", QString(), QRect(125, 14, 100, 30));
    AddFocusCtrlWithHelp(m_buttons[0], kHelpNumericOn);
    AddFocusCtrlWithHelp(m_buttons[1], kHelpNumericOff);
    SetTextByName("6003", "On");
    SetTextByName("6004", "Off");
    // The texts are set by now, so the buttons can be fitted to them; addRadio had only an empty
    // string to measure.
    for (CQwRadioBox* b : m_buttons) {
        b->FitToContent();
        QObject::connect(b, &QAbstractButton::clicked, this, [this] { Apply(); });
    }
    if (m_settings)
        select(m_settings->GetCurrentNumeric() ? 0 : 1);
}

// Checks button 0 for on or button 1 for off and moves the focus there. It stores nothing, so
// Reset calls Apply afterwards.
void CNumericCfgDlg::select(int selection)
{
    m_buttons[selection]->CheckExclusive();
    SetFocusCtrl(m_buttons[selection]);
}

bool CNumericCfgDlg::Apply()
{
    if (!m_settings)
        return false;
    const bool on = m_buttons[0]->GetCheck() != 0;
    // One switch serves both vectors: the current vector's value decides whether there is a
    // change, and the new value is then written to both.
    if (m_settings->GetCurrentNumeric() != on) {
        m_settings->SetNumeric(0, on);
        m_settings->SetNumeric(1, on);
        post(CVectorDlg::kNumeric);
    }
    return true;
}

void CNumericCfgDlg::Reset()
{
    if (!m_defaults)
        return;
    select(m_defaults->GetCurrentNumeric() ? 0 : 1);
    Apply();
}

// ---- kinds 3 and 4

CMagCfgDlg::CMagCfgDlg(QWidget* parent, int kind)
    : CConfigDlg(parent), m_kind(kind), m_clock(&SteadyMilliseconds)
{
    // Single shot, because Apply starts it again whenever a notice comes too early.
    m_deferred.setSingleShot(true);
    m_deferred.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_deferred, &QTimer::timeout, this, [this] { Apply(); });
}

CMagCfgDlg::~CMagCfgDlg()
{
    m_deferred.stop();
    // Left to the QWidget destructor, the edit would be deleted only after m_deferred and m_clock
    // are gone, though its signal leads to Apply, which uses both.
    delete m_edit; // a change it still has pending is applied while this dialog is whole
}

void CMagCfgDlg::InitDialog()
{
    resize(300, 60);
    addLabel("6007", QRect(15, 14, 120, 30));
    m_edit = addMagEdit("6005", QRect(140, 14, 120, 30));
    if (m_settings) {
        const bool voltage = m_kind == kUMagKind;
        const float value = voltage ? m_settings->GetCurrentUMag() : m_settings->GetCurrentIMag();
        if (m_defaults)
            m_edit->SetDefaultValue(voltage ? m_defaults->GetCurrentUMag() : m_defaults->GetCurrentIMag());
        m_edit->setText(Print(value));
    }
    SetTextByName("6007", m_kind == kUMagKind ? "UMag" : "IMag", ":");
    m_edit->SetRange(kMagMax, kMagMin);
    m_edit->SetDigits(3, 1);
    AddFocusCtrl(m_edit);
    // Connected after the text, range and digits are set, so the set-up itself does not run Apply.
    QObject::connect(m_edit, &CQwNumberEdit::textReformatted, this, [this] { Apply(); });
}

// Stores the magnitude for the current vector. Returns false without settings or an edit, and also
// when the work was only postponed to the timer.
bool CMagCfgDlg::Apply()
{
    if (!m_settings || !m_edit)
        return false;
    // Notices closer than 100 ms are taken together: the last one is applied once the gap has passed, so
    // that the value the edit shows is the one stored.
    const std::int64_t now = m_clock();
    // With a gap of 100 ms, after a notice applied at 1000 one at 1030 starts the timer with 70 ms
    // and one at 1060 restarts it with 40 ms, so both aim at 1100. If the timer fires slightly
    // early, this same test starts it again for the rest.
    if (now - m_lastNotice < kNoticeGap) {
        m_deferred.start(static_cast<int>(kNoticeGap - (now - m_lastNotice)));
        return false;
    }
    // Moves only when a notice is applied, not when one is postponed. A steady stream of notices
    // therefore cannot put off storing for good.
    m_lastNotice = now;
    m_deferred.stop();
    // Narrowed to float because the settings hold floats: 12.3 as a double differs from 12.3 as a
    // float and would look like a change.
    const float value = static_cast<float>(m_edit->Value());
    const std::uint32_t e = m_settings->GetCurrent();
    if (m_kind == kUMagKind && value != m_settings->GetCurrentUMag()) {
        m_settings->SetUMag(e, value);
        post(CVectorDlg::kUMag);
    } else if (m_kind == kIMagKind && value != m_settings->GetCurrentIMag()) {
        m_settings->SetIMag(e, value);
        post(CVectorDlg::kIMag);
    }
    return true;
}

// ---- kind 7

void CVectorFormat::InitDialog()
{
    resize(220, 96);
    m_buttons[0] = addRadio("6009", QString(), QRect(15, 10, 160, 30));
    m_buttons[1] = addRadio("6010", QString(), QRect(15, 52, 160, 30));
    SetTextByIndex("6009", 10);
    SetTextByIndex("6010", 11);
    // The texts must be in place before this loop, since FitToContent sizes each button by its
    // text.
    for (CQwRadioBox* b : m_buttons) {
        b->FitToContent();
        AddFocusCtrlWithHelp(b, kHelpFormat);
        AddFocusCtrl(nullptr);
        QObject::connect(b, &QAbstractButton::clicked, this, [this] { Apply(); });
    }
    // A stored format 0 draws as one diagram: its button is checked.
    if (m_settings)
        m_buttons[m_settings->GetLayoutFormat() == 2 ? 1 : 0]->CheckExclusive();
}

bool CVectorFormat::Apply()
{
    if (!m_settings)
        return false;
    // The first button stands for format 1 and the second for format 2, hence the k + 1 below.
    const std::uint32_t k = m_buttons[1]->GetCheck() ? 1 : 0;
    // Compares with the stored format, not the layout format. A stored 0 shows the first button
    // checked, yet clicking it still stores 1 and posts a notice.
    if (k + 1 != m_settings->GetFormat()) {
        m_settings->SetFormat(k + 1);
        post(CVectorDlg::kFormat);
    }
    return true;
}

void CVectorFormat::Reset()
{
    if (!m_defaults)
        return;
    // GetLayoutFormat maps the default to a button as InitDialog does; Apply then stores it if it
    // differs.
    m_buttons[m_defaults->GetLayoutFormat() == 2 ? 1 : 0]->CheckExclusive();
    Apply();
}

// ---- kind 8

CVectorItemDlg::CVectorItemDlg(QWidget* parent) : CConfigDlg(parent)
{
    // Both edits share this timer. Each notice restarts it, so ApplyMags runs once, after the last
    // notice of a burst.
    m_magTimer.setSingleShot(true);
    m_magTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_magTimer, &QTimer::timeout, this, [this] { ApplyMags(); });
}

CVectorItemDlg::~CVectorItemDlg()
{
    // The edits are deleted here while m_magTimer still exists, because their signal starts it.
    m_magTimer.stop();
    delete m_voltage;
    delete m_current;
}

void CVectorItemDlg::InitDialog()
{
    // While m_busy is set ApplyMags returns at once, so half-filled controls are not taken for
    // user input.
    m_busy = true;
    resize(400, 170);
    addLabel("6011", QRect(15, 10, 150, 30));
    addLabel("6012", QRect(15, 60, 90, 30));
    addLabel("6013", QRect(15, 110, 90, 30));
    static const char* const kIds[3] = {"6000", "6001", "6002"};
    for (int k = 0; k < 3; ++k) {
        m_objects[k] =
            addRadio(kIds[k], QStringLiteral("Σ%1").arg(QChar(u'A' + k)), QRect(165 + k * 70, 10, 64, 30));
        QObject::connect(m_objects[k], &QAbstractButton::clicked, this, [this] { objectClicked(); });
    }
    m_voltage = addMagEdit("6005", QRect(110, 60, 110, 30));
    m_current = addMagEdit("6006", QRect(110, 110, 110, 30));
    m_sync = new CQwCheckBox(this);
    m_sync->setObjectName(QStringLiteral("6016"));
    m_sync->setGeometry(235, 60, 140, 30);
    SetTextByIndex("6011", 3, ":");
    SetTextByIndex("6012", 7, ":");
    SetTextByIndex("6013", 8, ":");
    SetTextByIndex("6016", 14);
    m_sync->FitToContent();
    for (CQwRadioBox* b : m_objects)
        AddFocusCtrlWithHelp(b, kHelpItemObject);
    AddFocusCtrl(nullptr);
    AddFocusCtrlWithHelp(m_voltage, kHelpItemVoltage);
    AddFocusCtrlWithHelp(m_sync, kHelpItemSync);
    AddFocusCtrl(nullptr);
    AddFocusCtrlWithHelp(m_current, kHelpItemCurrent);
    // The choice is stored without a notice to the owner; ApplyMags reads it at the next magnitude
    // change.
    QObject::connect(m_sync, &QAbstractButton::clicked, this, [this] {
        if (m_settings)
            m_settings->SetMagSync(static_cast<std::uint32_t>(m_index), m_sync->GetCheck() == 1);
    });
    for (CQwNumberEdit* edit : {m_voltage, m_current}) {
        edit->SetRange(kMagMax, kMagMin);
        edit->SetDigits(3, 1);
        QObject::connect(edit, &CQwNumberEdit::textReformatted, this,
                         [this] { m_magTimer.start(kMagTimer); });
    }
    fill();
    m_busy = false;
}

// Writes the text only if the value differs, so an edit that already holds the value is left
// untouched.
void CVectorItemDlg::show(CQwNumberEdit* edit, float value)
{
    if (static_cast<float>(edit->Value()) != value)
        edit->setText(Print(value));
}

void CVectorItemDlg::checkObject(std::int32_t object)
{
    // An object beyond the three buttons (set through a command) checks none.
    if (object < 0 || object > 2) {
        for (CQwRadioBox* b : m_objects)
            b->Uncheck();
        return;
    }
    m_objects[object]->CheckExclusive();
    SetFocusCtrl(m_objects[object]);
}

// Loads the controls from the vector m_index, addressed directly, so the settings' current vector
// plays no part.
void CVectorItemDlg::fill()
{
    if (!m_settings)
        return;
    const auto e = static_cast<std::uint32_t>(m_index);
    m_sync->SetCheck(m_settings->GetMagSync(e) ? 1 : 0);
    checkObject(m_settings->GetObject(e));
    if (m_defaults) {
        m_voltage->SetDefaultValue(m_defaults->GetUMag(e));
        m_current->SetDefaultValue(m_defaults->GetIMag(e));
    }
    show(m_voltage, m_settings->GetUMag(e));
    show(m_current, m_settings->GetIMag(e));
}

void CVectorItemDlg::objectClicked()
{
    if (!m_settings)
        return;
    int k = 0;
    for (int i = 0; i < 3; ++i)
        if (m_objects[i]->GetCheck())
            k = i;
    const auto e = static_cast<std::uint32_t>(m_index);
    // Clicking the button of the object already stored changes nothing and posts nothing.
    if (k != m_settings->GetObject(e)) {
        m_settings->SetObject(e, k);
        post(CVectorDlg::kObject);
    }
}

// Takes both edits together, because with sync on a change in one also moves the other. Does
// nothing when both values equal the stored ones.
void CVectorItemDlg::ApplyMags()
{
    if (m_busy || !m_settings)
        return;
    m_busy = true;
    const auto e = static_cast<std::uint32_t>(m_index);
    float u = static_cast<float>(m_voltage->Value()), i = static_cast<float>(m_current->Value());
    const float su = m_settings->GetUMag(e), si = m_settings->GetIMag(e);
    if (u != su || i != si) {
        int change;
        // With sync on and 50 and 30 stored, a voltage of 55 is a step of +5 and moves the current
        // to 35. A current of 40 instead is a step of +10 and moves the voltage to 60.
        if (!m_settings->GetMagSync(e)) {
            change = u != su ? CVectorDlg::kUMag : CVectorDlg::kIMag;
        } else {
            // The step of the edit that changed moves the other one alike.
            if (u == su)
                u += i - si;
            else
                i += u - su;
            change = CVectorDlg::kBothMag;
        }
        // The step can carry the other value out of range. With 95 and 50 stored, a current of 60
        // would give a voltage of 105; it becomes 100, and the distance between the two shrinks
        // from 45 to 40.
        u = std::clamp(u, kMagMin, kMagMax);
        i = std::clamp(i, kMagMin, kMagMax);
        // The edits receive the final values before these are stored, so a further pass finds no
        // difference.
        show(m_voltage, u);
        show(m_current, i);
        m_settings->SetUMag(e, u);
        m_settings->SetIMag(e, i);
        post(change);
    }
    m_busy = false;
}

// Writes the defaults for this vector straight to controls and settings. Going through ApplyMags
// with sync on would add one edit's step to the other instead of restoring both.
void CVectorItemDlg::Reset()
{
    if (!m_settings || !m_defaults)
        return;
    m_busy = true;
    const auto e = static_cast<std::uint32_t>(m_index);
    m_sync->SetCheck(m_defaults->GetMagSync(e) ? 1 : 0);
    m_settings->SetMagSync(e, m_defaults->GetMagSync(e));
    m_settings->SetObject(e, m_defaults->GetObject(e));
    checkObject(m_defaults->GetObject(e));
    show(m_voltage, m_defaults->GetUMag(e));
    m_settings->SetUMag(e, m_defaults->GetUMag(e));
    show(m_current, m_defaults->GetIMag(e));
    m_settings->SetIMag(e, m_defaults->GetIMag(e));
    m_busy = false;
    // Posted once everything is stored, and whether or not a value really changed.
    post(CVectorDlg::kObject);
    post(CVectorDlg::kUMag);
    post(CVectorDlg::kIMag);
}

// Returns a new dialog for the kind, or null for an unknown one, so the caller must check. A
// non-null parent deletes the dialog along with itself, as usual in Qt.
CConfigDlg* CreateConfigDlg(int kind, QWidget* parent)
{
    switch (kind) {
    case CConfigDlg::kObject:
        return new CObjectCfgDlg(parent);
    case CConfigDlg::kNumeric:
        return new CNumericCfgDlg(parent);
    case CConfigDlg::kUMagKind:
    case CConfigDlg::kIMagKind:
        return new CMagCfgDlg(parent, kind);
    case CConfigDlg::kFormat:
        return new CVectorFormat(parent);
    case CConfigDlg::kItem:
        return new CVectorItemDlg(parent);
    default:
        return nullptr;
    }
}
