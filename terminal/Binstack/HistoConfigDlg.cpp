/*
 * Builds small dialogs that each edit one histogram setting. After creation the setters hand over
 * the settings, owner and record, and InitDialog then builds the controls from them. A user's
 * change runs Apply, which reads the control, writes the value to the current settings and then
 * posts the setting's id to the owning display. That order matters, because the display is told
 * only once the new value is in place. Reset brings the default in through the same settings and
 * posts. The trace-specific kinds act on whichever trace is current at that moment.
 */
#include "terminal/Binstack/HistoConfigDlg.h"

#include "base/records/QwInfo.h"
#include "terminal/Binstack/HistogramDlg.h"
#include "terminal/Binstack/HistogramSettings.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwComboBox.h"
#include "terminal/widgets/QwEdit.h"

#include <QLabel>

#include <algorithm>
#include <cstdio>

namespace {

// Navigation ids of the controls that ask for the input keyboard.
constexpr int kNavFunction = 13001, kNavElement = 13002, kNavFormat = 13003, kNavStart = 13004,
              kNavEnd = 13005;
constexpr int kOrderKeyboard = 2023;

// Parallel to kHistogramFunctions: a button's index selects both its caption here and its code
// there, so entry 9 is Z with code 25. Both lists must change together.
const char* const kFunctionNames[] = {"U",  "I",  "P", "S",  "Q",  "λ",  "φ",
                                      "φU", "φI", "Z", "Rs", "Xs", "Rp", "Xp"};

// Counts decimal digits by repeated division: 500 goes to 50, then 5, giving 3. Anything below 10,
// zero included, counts as one digit.
int DigitsOf(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

CHistoConfigDlg::CHistoConfigDlg(QWidget* parent, int kind) : CQwDialog(parent, true), m_kind(kind)
{
    setWindowTitle(QStringLiteral("__bar_dlg_title__"));
}

void CHistoConfigDlg::SetSettings(HistogramSettings* settings, HistogramSettings* defaults)
{
    m_settings = settings;
    m_defaults = defaults;
}

// The record is kept as a pointer and must outlive its use in InitDialog, while the counts are
// copied.
void CHistoConfigDlg::SetRecord(const QwInfo* record, const FrameCounts& counts)
{
    m_record = record;
    m_counts = counts;
}

void CHistoConfigDlg::post(int setting)
{
    // m_owner is a QPointer, which turns null when the display is destroyed, so a late change
    // posts nothing. The current trace goes along with the setting id, or 0 without settings.
    if (m_owner)
        m_owner->PostSetting(setting, static_cast<int>(m_settings ? m_settings->CurrentTrace() : 0));
}

void CHistoConfigDlg::SetLabelText(QWidget* control, const char* name, const char* suffix)
{
    if (!control || !m_owner)
        return;
    // An empty host text leaves the built-in caption in place, which is why callers create their
    // controls with a readable text first.
    const std::string text = m_owner->TextByName(name);
    if (text.empty())
        return;
    const QString shown = QString::fromStdString(text) + QString::fromUtf8(suffix ? suffix : "");
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(shown);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(shown);
}

QLabel* CHistoConfigDlg::addLabel(const QString& text, const QRect& at)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(at);
    return label;
}

CQwRadioBox* CHistoConfigDlg::addRadio(const QString& text, const QRect& at)
{
    auto* radio = new CQwRadioBox(this);
    radio->setText(text);
    radio->setGeometry(at);
    return radio;
}

// ---- radio-button choices

void CHistoChoiceDlg::InitDialog()
{
    QStringList texts;
    const char* names[3] = {};
    int nav = 0;
    switch (m_kind) {
    case kFunction:
        for (const char* n : kFunctionNames)
            texts << QString::fromUtf8(n);
        nav = kNavFunction;
        break;
    case kFormat:
        texts << QStringLiteral("Single") << QStringLiteral("Dual") << QStringLiteral("Triad");
        names[0] = "Single", names[1] = "Dual", names[2] = "Triad";
        nav = kNavFormat;
        break;
    case kCursor:
        texts << QStringLiteral("On") << QStringLiteral("Off");
        names[0] = "On", names[1] = "Off";
        break;
    default: // kScale
        texts << QStringLiteral("Normal") << QStringLiteral("Log");
        names[0] = "SpeculaLiner", names[1] = "SpeculaLog";
        break;
    }
    m_count = static_cast<int>(texts.size());
    // The function's fourteen buttons stand in two rows of seven; the others in one row.
    const int perRow = m_count > 7 ? 7 : m_count;
    // Fourteen buttons take 64-pixel cells in a dialog 468 wide (20 + 7 * 64), and button 8 lands
    // in column 1 of the second row, at x 76, y 54. Three format buttons take 100-pixel cells in a
    // width of 320.
    const int cell = m_count > 7 ? 64 : 100;
    resize(20 + perRow * cell, m_count > 7 ? 100 : 60);
    for (int k = 0; k < m_count; ++k) {
        CQwRadioBox* b =
            addRadio(texts[k], QRect(12 + (k % perRow) * cell, 14 + (k / perRow) * 40, cell - 6, 30));
        m_buttons[static_cast<std::size_t>(k)] = b;
        // names has only three slots, so the index is tested first. The function kind leaves them
        // null and keeps its symbols as captions.
        if (k < 3 && names[k])
            SetLabelText(b, names[k], "");
        AddFocusCtrlWithHelp(b, nav);
        // Each button runs the same Apply, which finds the checked one itself. Qt emits clicked
        // for a user's press but not for setChecked, so Reset calls Apply explicitly after
        // selecting.
        QObject::connect(b, &QAbstractButton::clicked, this, [this] { Apply(); });
    }
    const int c = current();
    if (c >= 0)
        select(c);
}

CQwRadioBox* CHistoChoiceDlg::Button(int k) const
{
    return k >= 0 && k < m_count ? m_buttons[static_cast<std::size_t>(k)] : nullptr;
}

// Maps the stored setting to a button index, the inverse of the mapping in Apply. It gives -1 when
// there are no settings, or when the function code or format matches no button; InitDialog then
// leaves all buttons unselected.
int CHistoChoiceDlg::current() const
{
    if (!m_settings)
        return -1;
    switch (m_kind) {
    case kFunction: {
        const std::int32_t code = m_settings->Trace(m_settings->CurrentTrace()).item.code;
        const auto* at = std::find(std::begin(kHistogramFunctions), std::end(kHistogramFunctions), code);
        return at == std::end(kHistogramFunctions) ? -1
                                                   : static_cast<int>(at - std::begin(kHistogramFunctions));
    }
    case kFormat:
        return m_settings->Format() >= 1 && m_settings->Format() <= 3 ? m_settings->Format() - 1 : -1;
    case kCursor:
        return m_settings->ShowCursor() ? 0 : 1;
    default:
        return m_settings->Scale() == 0 ? 0 : 1;
    }
}

void CHistoChoiceDlg::select(int k)
{
    if (CQwRadioBox* b = Button(k)) {
        b->CheckExclusive();
        SetFocusCtrl(b);
    }
}

bool CHistoChoiceDlg::Apply()
{
    if (!m_settings)
        return false;
    int k = -1;
    for (int i = 0; i < m_count; ++i)
        if (m_buttons[static_cast<std::size_t>(i)]->GetCheck())
            k = i;
    // With no button checked there is nothing to store, and this still counts as success; false is
    // kept for missing settings.
    if (k < 0)
        return true;
    const std::uint32_t t = m_settings->CurrentTrace();
    switch (m_kind) {
    case kFunction: {
        const std::int32_t code = kHistogramFunctions[k];
        // An unchanged choice is neither written nor posted, so pressing the active button again
        // causes no work in the display. Format and cursor follow the same rule.
        if (code != m_settings->Trace(t).item.code) {
            m_settings->SetItemFunction(t, code);
            post(CHistogramDlg::kFunction);
        }
        break;
    }
    case kFormat:
        // Buttons count from 0 but formats from 1: button 2, Triad, stores format 3.
        if (k + 1 != m_settings->Format()) {
            m_settings->SetFormat(k + 1);
            post(CHistogramDlg::kFormat);
        }
        break;
    case kCursor:
        if ((k == 0) != m_settings->ShowCursor()) {
            m_settings->SetShowCursor(k == 0);
            post(CHistogramDlg::kShowCursor);
        }
        break;
    default:
        // Unlike the other kinds, the scale is stored and posted on every Apply, even when it is
        // unchanged.
        m_settings->StoreScale(k);
        post(CHistogramDlg::kScale);
        break;
    }
    return true;
}

// Finds the button that stands for the default, selects it and lets Apply do the storing and
// posting. The function default is read from the same trace number that is current in the live
// settings. A default that matches no button changes nothing.
void CHistoChoiceDlg::Reset()
{
    if (!m_defaults || !m_settings)
        return;
    int k = -1;
    switch (m_kind) {
    case kFunction: {
        const std::int32_t code = m_defaults->Trace(m_settings->CurrentTrace()).item.code;
        const auto* at = std::find(std::begin(kHistogramFunctions), std::end(kHistogramFunctions), code);
        k = at == std::end(kHistogramFunctions) ? -1 : static_cast<int>(at - std::begin(kHistogramFunctions));
        break;
    }
    case kFormat:
        k = m_defaults->Format() >= 1 && m_defaults->Format() <= 3 ? m_defaults->Format() - 1 : -1;
        break;
    case kCursor:
        k = m_defaults->ShowCursor() ? 0 : 1;
        break;
    default:
        k = m_defaults->Scale() == 0 ? 0 : 1;
        break;
    }
    if (k < 0)
        return;
    select(k);
    Apply();
}

// ---- combo boxes

void CHistoComboDlg::InitDialog()
{
    resize(300, 60);
    QLabel* label = addLabel(m_kind == kItemNo ? QStringLiteral("Item NO. ") : QStringLiteral("Element:"),
                             QRect(12, 16, 120, 28));
    m_combo = new CQwComboBox(this);
    m_combo->setGeometry(140, 16, 140, 26);
    AddFocusCtrlWithHelp(m_combo, m_kind == kElement ? kNavElement : 0);
    if (m_kind == kItemNo) {
        // The text counts from 1 while the item data holds the trace index from 0. Here row and
        // data agree, so the current trace can be selected by row.
        for (int i = 0; i < 3; ++i)
            m_combo->addItem(QString::number(i + 1), i);
        if (m_settings)
            m_combo->SetCurSel(static_cast<int>(m_settings->CurrentTrace()));
        SetLabelText(label, "BarItemNo", ":");
    } else {
        // Only the installed elements are offered.
        const std::uint32_t channels = m_counts.channels;
        const std::string element = m_owner ? m_owner->TextByName("MElement") : std::string();
        for (std::uint32_t i = 0; i < channels; ++i) {
            // Skipped elements make row and element differ: with elements 0 and 2 fitted, the rows
            // carry data 0 and 2, so element 2 sits in row 1. Selection therefore has to go
            // through findData. Without a record no element is skipped.
            if (m_record && m_record->get(qwinfo::card_exist).value(i) == 0)
                continue;
            m_combo->addItem(QString::fromStdString(element) + QString::number(i + 1), static_cast<int>(i));
        }
        if (m_settings) {
            const int at = m_combo->findData(m_settings->Trace(m_settings->CurrentTrace()).item.element);
            if (at >= 0)
                m_combo->SetCurSel(at);
        }
        SetLabelText(label, "ElementOnly", ":");
    }
    // Connected after the initial selection, so filling the box cannot run Apply. A choice takes
    // effect when the list closes.
    QObject::connect(m_combo, &CQwComboBox::closedUp, this, [this] { Apply(); });
}

bool CHistoComboDlg::Apply()
{
    if (!m_settings)
        return false;
    // An empty selection is left alone and reported as success. Reset depends on this when the
    // default element is not on offer.
    if (m_combo->currentIndex() < 0)
        return true;
    const int data = m_combo->currentData().toInt();
    const std::uint32_t t = m_settings->CurrentTrace();
    if (m_kind == kItemNo) {
        if (data != static_cast<int>(t) && data <= 2)
            m_settings->SetCurrentTrace(static_cast<std::uint32_t>(data));
        // Posted even when the same trace was picked again; only the write is skipped in that
        // case.
        post(CHistogramDlg::kCurrent);
    } else if (data != m_settings->Trace(t).item.element) {
        m_settings->SetItemElement(t, data);
        post(CHistogramDlg::kElement);
    }
    return true;
}

// Only the element kind has a default to restore; for the trace number this does nothing.
void CHistoComboDlg::Reset()
{
    if (m_kind != kElement || !m_settings || !m_defaults)
        return;
    const std::uint32_t t = m_settings->CurrentTrace();
    const std::int32_t element = m_defaults->Trace(t).item.element;
    m_settings->SetItemElement(t, element);
    // The selection is cleared first, so the box stays blank if the default element is not
    // installed. The setting takes the default either way, and the closing Apply then finds
    // nothing left to change.
    m_combo->SetCurSel(-1);
    const int at = m_combo->findData(element);
    if (at >= 0)
        m_combo->SetCurSel(at);
    post(CHistogramDlg::kElement);
    Apply();
}

// ---- numbers

int CHistoNumberDlg::value() const
{
    if (!m_settings)
        return 0;
    switch (m_kind) {
    case kStartOrder:
        return m_settings->StartOrder();
    case kEndOrder:
        return m_settings->EndOrder();
    case kBarC1:
        return m_settings->BarCursor1();
    default:
        return m_settings->BarCursor2();
    }
}

int CHistoNumberDlg::defaultValue() const
{
    if (!m_defaults)
        return 0;
    switch (m_kind) {
    case kStartOrder:
        return m_defaults->StartOrder();
    case kEndOrder:
        return m_defaults->EndOrder();
    case kBarC1:
        return m_defaults->BarCursor1();
    default:
        return m_defaults->BarCursor2();
    }
}

// Writes and posts without comparing or checking for null settings; both callers test m_settings
// first.
void CHistoNumberDlg::store(int v)
{
    switch (m_kind) {
    case kStartOrder:
        m_settings->SetStartOrder(v);
        post(CHistogramDlg::kStart);
        break;
    case kEndOrder:
        m_settings->SetEndOrder(v);
        post(CHistogramDlg::kEnd);
        break;
    case kBarC1:
        m_settings->SetBarCursor1(v);
        post(CHistogramDlg::kBarC1);
        break;
    default:
        m_settings->SetBarCursor2(v);
        post(CHistogramDlg::kBarC2);
        break;
    }
}

void CHistoNumberDlg::InitDialog()
{
    const bool order = m_kind == kStartOrder || m_kind == kEndOrder;
    resize(order ? 300 : 340, 60);
    QLabel* label =
        addLabel(order ? QStringLiteral("Start Order:") : QStringLiteral("Bar C +:"), QRect(12, 16, 130, 28));
    m_edit = new CQwNumberEdit(kOrderKeyboard, this);
    m_edit->setGeometry(150, 16, 90, 28);
    if (!order)
        addLabel(QStringLiteral("order"), QRect(250, 16, 80, 28));
    if (m_settings) {
        int low = 0, high = HistogramSettings::kMaxOrder, digits = 3;
        switch (m_kind) {
        case kStartOrder:
            // Start and end limit each other so that start stays below end: with an end order of
            // 50 the start may reach 49, and with a start of 1 the end may go down to 2. The lower
            // bound of zero keeps the start's range from turning negative.
            high = std::max(m_settings->EndOrder() - 1, 0);
            break;
        case kEndOrder:
            low = m_settings->StartOrder() + 1;
            break;
        default:
            // A bar cursor must lie within the displayed orders, both ends included. Its digit
            // count follows the upper end, so an end order of 50 allows two digits.
            low = m_settings->StartOrder();
            high = m_settings->EndOrder();
            digits = DigitsOf(high);
            break;
        }
        m_edit->SetIntegerOnly(true);
        m_edit->SetDigits(digits, 0);
        // SetRange takes the upper limit first.
        m_edit->SetRange(high, low);
        m_edit->SetDefaultValue(defaultValue());
        m_edit->setText(QString::number(value()));
    }
    static constexpr const char* kNames[] = {"StartOrder", "EndOrder", "", "BarC1", "BarC2"};
    SetLabelText(label,
                 kNames[m_kind == kStartOrder ? 0
                        : m_kind == kEndOrder ? 1
                        : m_kind == kBarC1    ? 3
                                              : 4],
                 ":");
    AddFocusCtrlWithHelp(m_edit, m_kind == kStartOrder ? kNavStart : m_kind == kEndOrder ? kNavEnd : 0);
    SetFocusCtrl(m_edit);
    // Connected last, so setting the initial text cannot trigger Apply.
    QObject::connect(m_edit, &CQwNumberEdit::valueChanged, this, [this] { Apply(); });
}

CHistoNumberDlg::~CHistoNumberDlg()
{
    // m_edit is null when InitDialog never ran, and there is then nothing to apply or disconnect.
    if (!m_edit)
        return;
    if (m_edit->ChangePending())
        Apply();
    // The edit is a child widget and is deleted by the QWidget base destructor, after this class's
    // part is gone. Cutting the connection now keeps a signal sent during that teardown from
    // calling Apply on a half-destroyed dialog.
    QObject::disconnect(m_edit, nullptr, this, nullptr);
}

bool CHistoNumberDlg::Apply()
{
    if (!m_settings)
        return false;
    const int v = static_cast<int>(m_edit->Value());
    // Comparing with the stored value avoids a second write and post when the edit reports a
    // number already in the settings.
    if (v != value())
        store(v);
    return true;
}

void CHistoNumberDlg::Reset()
{
    if (!m_settings || !m_defaults)
        return;
    const int v = defaultValue();
    store(v);
    // The text is read back from the settings, so the edit shows what they now hold.
    m_edit->setText(QString::number(value()));
}

// Three classes cover ten kinds; each instance keeps its kind and branches on it. The caller still
// has to run the setters and InitDialog.
CHistoConfigDlg* CreateHistoConfigDlg(int kind, QWidget* parent)
{
    switch (kind) {
    case CHistoConfigDlg::kFunction:
    case CHistoConfigDlg::kFormat:
    case CHistoConfigDlg::kCursor:
    case CHistoConfigDlg::kScale:
        return new CHistoChoiceDlg(parent, kind);
    case CHistoConfigDlg::kItemNo:
    case CHistoConfigDlg::kElement:
        return new CHistoComboDlg(parent, kind);
    case CHistoConfigDlg::kStartOrder:
    case CHistoConfigDlg::kEndOrder:
    case CHistoConfigDlg::kBarC1:
    case CHistoConfigDlg::kBarC2:
        return new CHistoNumberDlg(parent, kind);
    default:
        return nullptr;
    }
}
