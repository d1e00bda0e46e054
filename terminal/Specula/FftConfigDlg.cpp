/*
 * Turns FFT settings into dialogs and soft-key labels. For a choice list, a button's position is
 * the number stored in the settings, so one table of names and one getter/setter pair by kind
 * serve both the lists and the labels. The factory creates a dialog without laying it out; the
 * caller runs Build, after which a control's signal leads to a setter on the first settings and
 * then to notify with a change code. SyncFromSecond takes the same road with values read from the
 * second settings. Dialogs with number edits may still write and post from their destructors, so
 * the settings and the callback must outlive them.
 */
#include "terminal/Specula/FftConfigDlg.h"

#include "terminal/Specula/FftConfiger.h"
#include "terminal/StrResManager.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwEdit.h"
#include "terminal/widgets/QwKeyboard.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kNumberKeyboard = 4002;

// The position of a name in `names` is the value written to the settings, so reordering names
// changes what is stored. `columns` is the number of buttons in a row, and `code` is what
// ChangeCodeOf returns.
struct ChoiceRow {
    std::vector<const char*> names; // text names, translated; or shown as written when literal
    bool literal;
    int columns;
    int code;
};

// One row per dialog kind; kinds with a dialog of their own, and those whose lists are built from the
// record (graphs, sources, trigger sources), have no names here.
const ChoiceRow& RowOf(int kind)
{
    // Indexed directly by kind, so the rows must stay in the order of fftdlg::Kind: kind 5
    // (kLayout) finds Single, Dual, Quad with code 9, and choosing Dual stores 1. The dialogs with
    // a class of their own post their codes as plain numbers, so a code changed here for such a
    // kind must be changed there too.
    static const ChoiceRow kRows[fftdlg::kKinds] = {
        {{"Hide", "Show"}, false, 1, 3},
        {{}, true, 1, 4},
        {{}, true, 4, 5},
        {{}, true, 1, 6},
        {{}, true, 4, 6},
        {{"Single", "Dual", "Quad"}, false, 1, 9},
        {{"20K", "200K"}, true, 1, 10},
        {{"Auto", "Normal"}, false, 2, 14},
        {{}, true, 2, 15},
        {{"Up", "Down", "Up_Down"}, false, 1, 16},
        {{}, true, 1, 17},
        {{"Line", "Point"}, false, 1, 18},
        {{"Grid", "None", "Scale"}, false, 1, 19},
        {{"Off", "On"}, false, 1, 20},
        {{"SpecLine", "SpecBar"}, false, 1, 21},
        {{"FftWndRect", "FftWndHanning", "FftWndHamming", "FftWndBlackman", "FftWndFlatTop"}, false, 1, 11},
        {{}, true, 1, 12},
        {{"SpeculaLiner", "SpeculaLog"}, false, 1, 13},
        {{"Off", "On"}, false, 1, 22},
        {{"FFT1", "FFT2", "FFT3", "FFT4"}, true, 1, 23},
        {{}, true, 1, 24},
    };
    // A kind outside the table gets a row without names, which makes CreateDlg return null, and
    // change code 0.
    static const ChoiceRow kNone{{}, true, 1, 0};
    return kind >= 0 && kind < fftdlg::kKinds ? kRows[kind] : kNone;
}

// The value a choice kind shows, read from a settings object (-1 when it cannot be read).
int ChoiceValue(int kind, IFftConfiger* s, int trace)
{
    // A choice dialog synchronised without second settings arrives here with null; the -1 it gets
    // back makes select() leave the current choice alone.
    if (!s)
        return -1;
    const auto t = static_cast<std::uint32_t>(trace);
    std::int32_t v = -1;
    std::uint32_t u = 0;
    switch (kind) {
    case fftdlg::kTraceShown:
        return s->GetTraceShown(t, &v) ? v : -1;
    case fftdlg::kTraceGraph:
        return s->GetTraceGraph(t, &v) ? v : -1;
    case fftdlg::kTraceSource:
        return s->GetTraceSourceIndex(t, &u) ? static_cast<int>(u) : -1;
    case fftdlg::kLayout:
        return s->GetFormat();
    case fftdlg::kPoints:
        return s->GetPoints();
    case fftdlg::kTriggerMode:
        return s->GetTriggerMode();
    // A negative stored source means the external input, which has no index of its own and is
    // shown as the entry after all U and I. With 3 elements the inputs are choices 0 to 5, so -1
    // becomes choice 6, where TriggerSourceChoices puts "Trig In". SetChoiceValue does the reverse
    // and must change together with this.
    case fftdlg::kTriggerSource: {
        const std::int32_t source = s->GetTriggerSource();
        return source < 0 ? 2 * s->GetElementCount() : source;
    }
    case fftdlg::kTriggerSlope:
        return s->GetTriggerSlope();
    case fftdlg::kInterpolation:
        return s->GetInterpolation();
    case fftdlg::kGraticule:
        return s->GetGraticule();
    case fftdlg::kScaleValue:
        return s->GetScaleValue();
    case fftdlg::kSpectrumType:
        return s->GetSpectrumType();
    case fftdlg::kWindow:
        return s->GetWindow();
    case fftdlg::kVerticalScale:
        return s->GetVerticalScale();
    case fftdlg::kCursorShow:
        return s->GetCursorShow();
    case fftdlg::kCursorTrace:
        return s->GetCursorTrace(t, &v) ? v : -1;
    default:
        return -1;
    }
}

// The inverse of ChoiceValue; a kind readable there needs its case here as well. `s` is used
// unchecked, which holds because CreateDlg makes no dialog without first settings. Kinds without a
// case are ignored.
void SetChoiceValue(int kind, IFftConfiger* s, int trace, int v)
{
    const auto t = static_cast<std::uint32_t>(trace);
    switch (kind) {
    case fftdlg::kTraceShown:
        s->SetTraceShown(t, v);
        break;
    case fftdlg::kTraceGraph:
        s->SetTraceGraph(t, v);
        break;
    case fftdlg::kTraceSource:
        s->SetTraceSourceIndex(t, static_cast<std::uint32_t>(v));
        break;
    case fftdlg::kLayout:
        s->SetFormat(v);
        break;
    case fftdlg::kPoints:
        s->SetPoints(v);
        break;
    case fftdlg::kTriggerMode:
        s->SetTriggerMode(v);
        break;
    case fftdlg::kTriggerSource:
        // The last choice is the external input.
        s->SetTriggerSource(v >= 2 * s->GetElementCount() ? -1 : v);
        break;
    case fftdlg::kTriggerSlope:
        s->SetTriggerSlope(v);
        break;
    case fftdlg::kInterpolation:
        s->SetInterpolation(v);
        break;
    case fftdlg::kGraticule:
        s->SetGraticule(v);
        break;
    case fftdlg::kScaleValue:
        s->SetScaleValue(v);
        break;
    case fftdlg::kSpectrumType:
        s->SetSpectrumType(v);
        break;
    case fftdlg::kWindow:
        s->SetWindow(v);
        break;
    case fftdlg::kVerticalScale:
        s->SetVerticalScale(v);
        break;
    case fftdlg::kCursorShow:
        s->SetCursorShow(v);
        break;
    case fftdlg::kCursorTrace:
        s->SetCursorTrace(t, v);
        break;
    default:
        break;
    }
}

// The highest line number the range and cursor dialogs accept. It depends on the points choice: 1
// (200K) gives 100000, while another choice or missing settings give 10000.
std::uint32_t MaximumLines(IFftConfiger* s)
{
    return s && s->GetPoints() == 1 ? 100000 : 10000;
}

// Sizes the integer part of a number edit to its limit: 10000 needs 5 digits, 9990 only 4.
int DigitsOf(std::uint32_t v)
{
    return static_cast<int>(std::to_string(v).size());
}

std::vector<QString> ToTexts(const std::vector<std::string>& names)
{
    std::vector<QString> out;
    for (const std::string& n : names)
        out.push_back(QString::fromStdString(n));
    return out;
}

// An empty result counts as no translation, so a missing text shows up on screen as its name
// instead of a blank caption.
QString TextOf(IStrResManager* texts, const char* name)
{
    const std::string t = texts ? texts->TextByName(name) : std::string();
    return t.empty() ? QString::fromUtf8(name) : QString::fromStdString(t);
}

// The upper limit comes before the lower one, as in SetRange. Zero decimals also turns the edit
// into an integer-only one.
CQwNumberEdit* MakeNumberEdit(QWidget* parent, const QRect& at, int integerDigits, int decimals, double high,
                              double low)
{
    auto* edit = new CQwNumberEdit(kNumberKeyboard, parent);
    edit->setGeometry(at);
    edit->SetIntegerOnly(decimals == 0);
    edit->SetDigits(integerDigits, decimals);
    edit->SetRange(high, low);
    return edit;
}

} // namespace

namespace fftdlg {

int ChangeCodeOf(int kind)
{
    return RowOf(kind).code;
}

// The position in this list is the source index the settings store. Three elements and one group
// give 4 * 3 + 2 + 2 * 1 = 16 entries, and each name is obtained by way of the index, so list and
// numbering cannot drift apart.
std::vector<std::string> SourceChoices(std::uint32_t elements, std::uint32_t groups)
{
    std::vector<std::string> out;
    const std::uint32_t count = 4 * elements + 2 + 2 * groups;
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(FftSourceName(FftSourceOfIndex(i, elements, groups)));
    return out;
}

// Two elements give U1, I1, U2, I2, Trig In. The external input thus lands at index 2 * elements,
// the number ChoiceValue and SetChoiceValue rely on.
std::vector<std::string> TriggerSourceChoices(std::uint32_t elements)
{
    std::vector<std::string> out;
    for (std::uint32_t e = 1; e <= elements; ++e) {
        out.push_back("U" + std::to_string(e));
        out.push_back("I" + std::to_string(e));
    }
    out.emplace_back("Trig In");
    return out;
}

} // namespace fftdlg

// ---- the base ----

CCfgDlgBase::CCfgDlgBase(QWidget* parent, int kind, int trace, const Context& context)
    : CQwDialog(parent, false), m_kind(kind), m_trace(trace), m_context(context)
{
    setWindowTitle(QStringLiteral("__fft_dlg_title__"));
    setObjectName(QStringLiteral("FftConfigDlg%1").arg(kind));
}

QString CCfgDlgBase::Text(const char* name) const
{
    return TextOf(m_context.texts, name);
}

// Silent while the controls are being filled, so loading a value is not reported as a change by
// the user. The callback is tested because calling an empty std::function throws.
void CCfgDlgBase::notify(int code) const
{
    if (!m_filling && m_context.notify)
        m_context.notify(code, m_trace);
}

// Must be called from the destructor of the class that owns the edit, since `apply` uses that
// class's members and they are gone by the time the base destructor runs. The edit is null when
// Build was never called. `apply` may write to the settings and post a change.
void CCfgDlgBase::finishEdit(CQwNumberEdit* edit, const std::function<void()>& apply)
{
    if (!edit)
        return;
    if (edit->ChangePending())
        apply();
    QObject::disconnect(edit, nullptr, this, nullptr);
}

QLabel* CCfgDlgBase::addCaption(const QString& text, const QRect& at)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(at);
    return label;
}

// The dialog's own key handling comes first, and a key used there goes no further. The result
// tells the caller who acts next, while m_done records that this dialog is finished.
int CCfgDlgBase::OnKey(int key)
{
    using namespace terminal;
    const int first = OnTerminalKey(key);
    if (first == kResultUsed)
        return kResultUsed;
    if (key == key::kBack || key == key::kLeave || first == kResultClosed) {
        m_done = true;
        return kResultClosed;
    }
    // Handed on to the caller without setting m_done, so this key does not finish the dialog.
    if (key == key::kDefaultValue)
        return kResultNotUsed;
    // Keys 49 to 57 are soft keys 0 to 8, so key 51 is soft key 2. The key that opened the dialog
    // stays with it; another one finishes the dialog and is returned as not used, so that the
    // caller can act on it. With m_softKey still -1 no key counts as the dialog's own.
    if (key >= 49 && key <= 57) {
        if (key - 49 == m_softKey)
            return onOwnSoftKey();
        m_done = true;
        return kResultNotUsed;
    }
    // These keys are treated like a foreign soft key: the dialog is done and the key is left to
    // the caller.
    if (key == 23 || key == 24 || key == 61) {
        m_done = true;
        return kResultNotUsed;
    }
    return first;
}

// ---- choices ----

CRadioBoxDlg::CRadioBoxDlg(QWidget* parent, int kind, int trace, const Context& context,
                           std::vector<QString> choices, int columns, std::function<int(IFftConfiger*)> get,
                           std::function<void(int)> set)
    : CCfgDlgBase(parent, kind, trace, context), m_choices(std::move(choices)),
      m_columns(std::max(columns, 1)), m_get(std::move(get)), m_set(std::move(set))
{
}

// Creates one button per choice and then checks the one matching the first settings. The divisions
// and remainders by m_columns are sound because the constructor raises it to at least 1.
void CRadioBoxDlg::Build()
{
    // The buttons are as wide as the widest text and 80 pixels more, in rows of `columns`.
    int widest = 0;
    // A throwaway button supplies the font, so the texts are measured as the real buttons will
    // draw them.
    const QFontMetrics fm(CQwRadioBox(nullptr).font());
    for (const QString& c : m_choices)
        widest = std::max(widest, fm.horizontalAdvance(c));
    const int w = std::max(100, widest + 80);
    const int count = static_cast<int>(m_choices.size());
    // Rounds up so that a partly filled last row counts: 7 choices in 4 columns give (7 + 3) / 4 =
    // 2 rows.
    const int rows = (count + m_columns - 1) / m_columns;
    for (int i = 0; i < count; ++i) {
        auto* b = new CQwRadioBox(this);
        b->setObjectName(QStringLiteral("Choice%1").arg(i));
        b->setText(m_choices[static_cast<std::size_t>(i)]);
        b->setGeometry(20 + (w + 10) * (i % m_columns), 20 + 40 * (i / m_columns), w, 30);
        AddFocusCtrl(b);
        // A null entry follows the last button of each row, also of a short last row, so the focus
        // list is divided the way the buttons are drawn.
        if (i % m_columns == m_columns - 1 || i == count - 1)
            AddFocusCtrl(nullptr);
        // Posts only when apply() really changed the settings; clicking the choice already in
        // force is silent.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            select(i);
            if (apply())
                notify(fftdlg::ChangeCodeOf(m_kind));
        });
        m_buttons.push_back(b);
    }
    // Three choices in one column with w = 100 give a width of 110 - 10 + 60 = 160 and a height of
    // 120 - 10 + 40 = 150. The subtracted 10 is the gap after the last column or row.
    resize(std::min(count, m_columns) * (w + 10) - 10 + 40 + 20, rows * 40 - 10 + 40);
    // Keeps the initial selection from being posted as a change.
    m_filling = true;
    select(m_get ? m_get(m_context.first) : 0);
    m_filling = false;
}

int CRadioBoxDlg::Selected() const
{
    for (std::size_t k = 0; k < m_buttons.size(); ++k)
        if (m_buttons[k]->GetCheck())
            return static_cast<int>(k);
    return -1;
}

// An index out of range, such as the -1 of an unreadable value, leaves both the checked button and
// the focus as they were.
void CRadioBoxDlg::select(int k)
{
    if (k < 0 || k >= Buttons())
        return;
    m_buttons[static_cast<std::size_t>(k)]->CheckExclusive();
    SetFocusCtrl(m_buttons[static_cast<std::size_t>(k)]);
}

bool CRadioBoxDlg::apply()
{
    // With no button checked, the first choice counts as selected. Comparing with the first
    // settings before writing makes the return value mean "changed", which the callers use to
    // decide whether to post.
    const int k = std::max(Selected(), 0);
    if (!m_get || !m_set || k == m_get(m_context.first))
        return false;
    m_set(k);
    return true;
}

// The button is checked first and apply() then copies its index to the first settings, so equal
// settings cause neither a write nor a post.
void CRadioBoxDlg::SyncFromSecond()
{
    if (!m_get)
        return;
    select(m_get(m_context.second));
    if (apply())
        notify(fftdlg::ChangeCodeOf(m_kind));
}

int CRadioBoxDlg::onOwnSoftKey()
{
    // The dialog's own soft key again steps a one-column list to its next choice and takes it.
    if (m_columns != 1 || m_buttons.empty())
        return terminal::kResultUsed;
    // Wraps around: with 3 choices, the last one (2) steps to (2 + 1) % 3 = 0.
    const int next = (std::max(Selected(), 0) + 1) % Buttons();
    select(next);
    if (apply())
        notify(fftdlg::ChangeCodeOf(m_kind));
    return terminal::kResultUsed;
}

// ---- the trace label ----

void CFftLableSetting::Build()
{
    const QString title = Text("Fft") + QString::number(m_trace + 1) + QStringLiteral(" ") + Text("FftLable");
    resize(480, 70);
    addCaption(title + QStringLiteral(":"), QRect(12, 20, 110, 30));
    m_edit = new CQwKeyboardEdit(this);
    m_edit->setObjectName(QStringLiteral("LabelEdit"));
    m_edit->setGeometry(130, 18, 330, 32);
    m_edit->SetHost(m_context.host);
    m_edit->SetTitle(title);
    m_edit->SetMaximum(static_cast<int>(IFftConfiger::kMaxLabel));
    std::string label;
    if (m_context.first)
        m_context.first->GetTraceLabel(static_cast<std::uint32_t>(m_trace), &label);
    m_edit->SetText(QString::fromStdString(label));
    // Connected only after SetText above, so that filling in the stored label cannot write it back
    // or post a change.
    m_edit->onChanged = [this] { store(); };
    m_edit->onEdited = [this] { store(); };
    AddFocusCtrl(m_edit);
    SetFocusCtrl(m_edit);
}

// Writes and posts on every call, without comparing with the stored label. Code 6 is the table's
// code for kTraceLabel.
void CFftLableSetting::store()
{
    if (!m_context.first)
        return;
    m_context.first->SetTraceLabel(static_cast<std::uint32_t>(m_trace), m_edit->GetText().toStdString());
    notify(6);
}

void CFftLableSetting::SyncFromSecond()
{
    std::string label;
    if (m_context.second)
        m_context.second->GetTraceLabel(static_cast<std::uint32_t>(m_trace), &label);
    m_edit->SetText(QString::fromStdString(label));
    store();
}

// ---- the trace's items ----

CQwRadioBox* CFftItemDlg::Choice(int row, int k) const
{
    // Also null for the label and zoom rows, which have no buttons; clicked() depends on that when
    // those rows call it with choice 0.
    if (row < 0 || row >= 6 || k < 0 || k >= static_cast<int>(m_rows[row].buttons.size()))
        return nullptr;
    return m_rows[row].buttons[static_cast<std::size_t>(k)];
}

void CFftItemDlg::addChoices(int row, const std::vector<QString>& texts, int top)
{
    constexpr int kColumns = 4, kWidth = 130;
    Row& r = m_rows[row];
    // Each row's buttons in a box of their own, so that one row's choice leaves the others checked.
    r.box = new QWidget(this);
    const int count = static_cast<int>(texts.size());
    const int rows = (count + kColumns - 1) / kColumns;
    // Build reads this height back to place the next row: 16 sources fill 4 rows and give 4 * 40 -
    // 10 = 150.
    r.box->setGeometry(145, top, kColumns * (kWidth + 10), rows * 40 - 10);
    for (int i = 0; i < count; ++i) {
        auto* b = new CQwRadioBox(r.box);
        b->setObjectName(QStringLiteral("Row%1Choice%2").arg(row).arg(i));
        b->setText(texts[static_cast<std::size_t>(i)]);
        b->setGeometry((kWidth + 10) * (i % kColumns), 40 * (i / kColumns), kWidth, 30);
        AddFocusCtrl(b);
        if (i % kColumns == kColumns - 1 || i == count - 1)
            AddFocusCtrl(nullptr);
        connect(b, &QAbstractButton::clicked, this, [this, row, i] { clicked(row, i); });
        r.buttons.push_back(b);
    }
}

CFftItemDlg::~CFftItemDlg()
{
    // Row 4 is the zoom; clicked() compares it with the stored zoom, so a pending edit with an
    // unchanged value posts nothing.
    finishEdit(m_zoom, [this] { clicked(4, 0); });
}

void CFftItemDlg::Build()
{
    IFftConfiger* s = m_context.first;
    const int graphs = s ? GraphsOfFormat(s->GetFormat()) : 1;
    std::vector<QString> graphNames;
    for (int g = 1; g <= graphs; ++g)
        graphNames.push_back(QStringLiteral("Graph%1").arg(g));
    const auto elements = static_cast<std::uint32_t>(s ? s->GetElementCount() : 0);
    const auto groups = static_cast<std::uint32_t>(s ? s->GetGroupCount() : 0);
    const std::vector<QString> shown = {Text("Hide"), Text("Show")};
    const char* const captions[] = {"Specula",  "FftPosition", "FftObject",
                                    "FftLable", "FftZoom",     "FftNumChart"};
    int top = 20;
    // The row number ties everything together: it selects the caption, the controls built here,
    // the entry in m_rows and the case in clicked(). Moving a row means changing all of them.
    for (int row = 0; row < 6; ++row) {
        m_rows[row].caption = addCaption(QStringLiteral("FFT") + Text(captions[row]) + QStringLiteral(":"),
                                         QRect(20, top, 125, 30));
        switch (row) {
        case 0:
        case 5:
            if (row == 5)
                m_chartTop = top;
            addChoices(row, shown, top);
            break;
        case 1:
            addChoices(row, graphNames, top);
            break;
        case 2:
            addChoices(row, ToTexts(fftdlg::SourceChoices(elements, groups)), top);
            break;
        case 3:
            m_label = new CQwKeyboardEdit(this);
            m_label->setObjectName(QStringLiteral("LabelEdit"));
            m_label->setGeometry(145, top, 260, 30);
            m_label->SetHost(m_context.host);
            m_label->SetTitle(Text("Fft") + QString::number(m_trace + 1) + QStringLiteral(" ") +
                              Text("FftLable"));
            m_label->SetMaximum(static_cast<int>(IFftConfiger::kMaxLabel));
            // Set before load() fills the edit, unlike in CFftLableSetting; here it is m_filling
            // that stops clicked() from storing the label during loading.
            m_label->onChanged = [this] { clicked(3, 0); };
            m_label->onEdited = [this] { clicked(3, 0); };
            AddFocusCtrl(m_label);
            AddFocusCtrl(nullptr);
            break;
        case 4:
            m_zoom = MakeNumberEdit(this, QRect(145, top, 100, 30), 3, 1, 100, 0.1);
            m_zoom->setObjectName(QStringLiteral("ZoomEdit"));
            connect(m_zoom, &CQwNumberEdit::valueChanged, this, [this] { clicked(4, 0); });
            AddFocusCtrl(m_zoom);
            AddFocusCtrl(nullptr);
            break;
        default:
            break;
        }
        // The label and zoom rows have no box and count as 30 pixels high; 10 more separate the
        // rows.
        top += (m_rows[row].box ? m_rows[row].box->height() : 30) + 10;
    }
    resize(145 + 4 * 140 + 20, top + 10);
    // Comes after resize() because load() ends in evaluateChartRow(), which changes the height
    // relative to the present one. The size set above includes the chart row, matching
    // m_chartShown, which starts as true.
    load(s);
    for (CQwRadioBox* b : m_rows[0].buttons)
        if (b->GetCheck())
            SetFocusCtrl(b);
}

// Fills the controls from either settings object without writing anything. An item that cannot be
// read keeps its control as it is, and null settings change nothing.
void CFftItemDlg::load(IFftConfiger* from)
{
    if (!from)
        return;
    const auto t = static_cast<std::uint32_t>(m_trace);
    m_filling = true;
    std::int32_t v = 0;
    std::uint32_t u = 0;
    const auto check = [this](int row, int k) {
        if (CQwRadioBox* b = Choice(row, k))
            b->CheckExclusive();
    };
    if (from->GetTraceShown(t, &v))
        check(0, v ? 1 : 0);
    if (from->GetTraceGraph(t, &v))
        check(1, v);
    if (from->GetTraceSourceIndex(t, &u))
        check(2, static_cast<int>(u));
    std::string label;
    if (from->GetTraceLabel(t, &label))
        m_label->SetText(QString::fromStdString(label));
    double zoom = 1;
    if (from->GetTraceZoom(t, &zoom))
        m_zoom->setText(QString::asprintf("%.1f", zoom));
    if (from->GetTraceChart(t, &v))
        check(5, v ? 1 : 0);
    m_filling = false;
    // Judged by the first settings even when the values came from the second; SyncFromSecond gets
    // it evaluated again once rows 0 and 1 have been stored.
    evaluateChartRow();
}

// Loading only moves the controls. The calls with -1 then store each row as it now stands in the
// first settings, and rows other than the zoom are posted even if their value is the same.
void CFftItemDlg::SyncFromSecond()
{
    load(m_context.second);
    for (int row = 0; row < 6; ++row)
        clicked(row, -1);
}

// Stores one row in the first settings and posts its own change code. `k` is the choice clicked,
// or -1 to take whichever button is checked, with 0 if none is. Calls made while load() fills the
// controls are dropped.
void CFftItemDlg::clicked(int row, int k)
{
    IFftConfiger* s = m_context.first;
    if (!s || m_filling)
        return;
    const auto t = static_cast<std::uint32_t>(m_trace);
    const auto checked = [this, row, k] {
        if (k >= 0)
            return k;
        for (std::size_t i = 0; i < m_rows[row].buttons.size(); ++i)
            if (m_rows[row].buttons[i]->GetCheck())
                return static_cast<int>(i);
        return 0;
    };
    if (k >= 0 && Choice(row, k))
        Choice(row, k)->CheckExclusive();
    switch (row) {
    case 0:
        s->SetTraceShown(t, checked());
        notify(3);
        // Showing or hiding the trace, like moving it to another graph below, changes how many
        // traces share a graph and so whether the chart row is offered.
        evaluateChartRow();
        break;
    case 1:
        s->SetTraceGraph(t, checked());
        notify(4);
        evaluateChartRow();
        break;
    case 2:
        s->SetTraceSourceIndex(t, static_cast<std::uint32_t>(checked()));
        notify(5);
        break;
    case 3:
        s->SetTraceLabel(t, m_label->GetText().toStdString());
        notify(6);
        break;
    case 4: {
        double zoom = 0;
        s->GetTraceZoom(t, &zoom);
        // Doubles are compared with a tolerance, so a zoom equal to the stored one, perhaps
        // reported again when the dialog closes, is not stored or posted twice.
        if (std::fabs(zoom - m_zoom->Value()) >= 0.0001) {
            s->SetTraceZoom(t, m_zoom->Value());
            notify(7);
        }
        break;
    }
    case 5:
        s->SetTraceChart(t, checked());
        notify(8);
        break;
    default:
        break;
    }
}

void CFftItemDlg::evaluateChartRow()
{
    IFftConfiger* s = m_context.first;
    if (!s)
        return;
    const auto t = static_cast<std::uint32_t>(m_trace);
    std::int32_t graph = 0, shown = 0;
    // Read into variables preset to 0, so a failed read counts as graph 0 and hidden.
    s->GetTraceGraph(t, &graph);
    s->GetTraceShown(t, &shown);
    // The list of the ten largest lines belongs to a trace alone in its graph (or shown in the one graph).
    const bool alone = shown ? s->CountShownInGraph(graph) == 1 : s->CountShownInGraph(graph) == 0;
    // A shown trace is alone when the count is 1, itself; a hidden one when the count is 0, as it
    // would be alone once shown. Two shown traces in one graph of a Quad layout are therefore not
    // offered the row, but with a single graph every shown trace is.
    const bool offer = alone || (shown && GraphsOfFormat(s->GetFormat()) == 1);
    // The height below is changed by a step, so it may only happen when the state flips; otherwise
    // repeated calls would keep growing or shrinking the dialog.
    if (offer == m_chartShown)
        return;
    m_chartShown = offer;
    m_rows[5].caption->setVisible(offer);
    m_rows[5].box->setVisible(offer);
    resize(width(), height() + (offer ? 30 : -30));
}

// ---- the trigger level ----

CTrgLevelDlg::~CTrgLevelDlg()
{
    // ApplyValue() reports whether the level differed, so closing the dialog posts code 17 only
    // for a real change.
    finishEdit(m_edit, [this] {
        if (ApplyValue())
            notify(17);
    });
}

void CTrgLevelDlg::Build()
{
    resize(300, 70);
    addCaption(Text("Level") + QStringLiteral(":"), QRect(20, 20, 90, 30));
    m_edit = MakeNumberEdit(this, QRect(115, 20, 100, 30), 3, 1, 100, -100);
    addCaption(QStringLiteral("%"), QRect(222, 20, 30, 30));
    // The settings hold the level as a fraction and the edit shows percent: 0.25 appears as 25.0.
    // The signal is connected afterwards, so this filling is not taken for an edit.
    if (m_context.first)
        m_edit->setText(QString::asprintf("%.1f", m_context.first->GetTriggerLevel() * 100.0));
    connect(m_edit, &CQwNumberEdit::valueChanged, this, [this] {
        if (ApplyValue())
            notify(17);
    });
    AddFocusCtrl(m_edit);
    SetFocusCtrl(m_edit);
}

bool CTrgLevelDlg::ApplyValue()
{
    if (!m_context.first)
        return false;
    const double v = m_edit->Value();
    // The edit shows one decimal, so a difference under half a step is only rounding. A stored
    // 0.12345 is shown as 12.3; the 0.045 between them is ignored and the finer stored value
    // survives.
    if (std::fabs(v - m_context.first->GetTriggerLevel() * 100.0) < 0.05)
        return false;
    m_context.first->SetTriggerLevel(static_cast<float>(v / 100.0));
    return true;
}

// ---- the display range ----

CDispPeriodDlg::~CDispPeriodDlg()
{
    // Negative input is raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined. The start is finished before the end, so the end is checked against
    // the start just stored.
    finishEdit(m_start, [this] { StartEdited(static_cast<std::uint32_t>(std::max(0.0, m_start->Value()))); });
    finishEdit(m_end, [this] { EndEdited(static_cast<std::uint32_t>(std::max(0.0, m_end->Value()))); });
}

void CDispPeriodDlg::Build()
{
    // Needed before the edits are made, and kept because limits() uses it again after every
    // change.
    m_maximum = MaximumLines(m_context.first);
    resize(220, 190);
    addCaption(Text("SpeculaStart") + QStringLiteral(":"), QRect(20, 15, 180, 28));
    m_start = MakeNumberEdit(this, QRect(20, 45, 160, 30), DigitsOf(m_maximum - 10), 0, m_maximum - 10, 0);
    m_start->setObjectName(QStringLiteral("StartEdit"));
    addCaption(Text("SpeculaEnd") + QStringLiteral(":"), QRect(20, 95, 180, 28));
    m_end = MakeNumberEdit(this, QRect(20, 125, 160, 30), DigitsOf(m_maximum), 0, m_maximum, 10);
    m_end->setObjectName(QStringLiteral("EndEdit"));
    std::uint32_t s = 0, e = 0;
    if (m_context.first)
        m_context.first->GetDisplayRange(&s, &e);
    m_start->setText(QString::number(s));
    m_end->setText(QString::number(e));
    limits();
    connect(m_start, &CQwNumberEdit::valueChanged, this,
            [this] { StartEdited(static_cast<std::uint32_t>(std::max(0.0, m_start->Value()))); });
    connect(m_end, &CQwNumberEdit::valueChanged, this,
            [this] { EndEdited(static_cast<std::uint32_t>(std::max(0.0, m_end->Value()))); });
    AddFocusCtrl(m_start);
    AddFocusCtrl(nullptr);
    AddFocusCtrl(m_end);
    SetFocusCtrl(m_start);
}

// Each edit's limit follows from the other's stored value: a range of 100 to 200 lets the start go
// from 0 to 190 and the end from 110 to the maximum. Call it after every change of the range.
void CDispPeriodDlg::limits()
{
    std::uint32_t s = 0, e = 0;
    if (m_context.first)
        m_context.first->GetDisplayRange(&s, &e);
    // Raising the end to at least 10 before subtracting keeps the upper limit from going below 0.
    m_start->SetRange(std::max<double>(e, 10) - 10, 0);
    m_end->SetRange(m_maximum, s + 10);
}

// An unchanged start, or a range that cannot be read, is neither stored nor posted. With the end
// at 100, a start of 95 is pulled back to 90. Testing s >= end first keeps the unsigned difference
// from wrapping.
void CDispPeriodDlg::StartEdited(std::uint32_t s)
{
    IFftConfiger* c = m_context.first;
    std::uint32_t start = 0, end = 0;
    if (!c || !c->GetDisplayRange(&start, &end) || s == start)
        return;
    // The range keeps at least 10 lines.
    if (s >= end || end - s <= 9)
        s = end >= 10 ? end - 10 : 0;
    c->SetDisplayRange(s, end);
    notify(12);
    limits();
}

// The mirror of StartEdited, with the start held fixed: start 100 and a typed end of 105 give 110.
// Here too the order test comes before the unsigned subtraction.
void CDispPeriodDlg::EndEdited(std::uint32_t e)
{
    IFftConfiger* c = m_context.first;
    std::uint32_t start = 0, end = 0;
    if (!c || !c->GetDisplayRange(&start, &end) || e == end)
        return;
    if (start >= e || e - start <= 9)
        e = start + 10;
    c->SetDisplayRange(start, e);
    notify(12);
    limits();
}

void CDispPeriodDlg::SyncFromSecond()
{
    std::uint32_t s = 0, e = 0;
    if (!m_context.second || !m_context.second->GetDisplayRange(&s, &e) || !m_context.first)
        return;
    // Stored before the edits are refilled, so a valueChanged raised by setText with the same
    // number finds nothing to change, and code 12 is posted once at the end.
    m_context.first->SetDisplayRange(s, e);
    m_start->setText(QString::number(s));
    m_end->setText(QString::number(e));
    limits();
    notify(12);
}

// ---- a cursor's position ----

CCursorXPosDlg::~CCursorXPosDlg()
{
    finishEdit(m_edit, [this] { store(); });
}

// Serves both the edit's signal and the destructor. m_trace is the cursor's index here, and a
// position that is unchanged or cannot be read leads to no write and no post.
void CCursorXPosDlg::store()
{
    std::uint32_t position = 0;
    const auto cursor = static_cast<std::uint32_t>(m_trace);
    const auto typed = static_cast<std::uint32_t>(std::max(0.0, m_edit->Value()));
    if (!m_context.first || !m_context.first->GetCursorPos(cursor, &position) || position == typed)
        return;
    m_context.first->SetCursorPos(cursor, typed);
    notify(24);
}

void CCursorXPosDlg::Build()
{
    const std::uint32_t maximum = MaximumLines(m_context.first);
    resize(400, 70);
    addCaption(Text("Fft") + QStringLiteral(" C%1 ").arg(m_trace + 1) + Text("FftPosition") +
                   QStringLiteral(":"),
               QRect(20, 20, 220, 30));
    m_edit = MakeNumberEdit(this, QRect(245, 20, 130, 30), DigitsOf(maximum), 0, maximum, 0);
    std::uint32_t position = 0;
    if (m_context.first)
        m_context.first->GetCursorPos(static_cast<std::uint32_t>(m_trace), &position);
    // Filled before the signal is connected, so showing the stored position does not call store().
    m_edit->setText(QString::asprintf("%u", position));
    connect(m_edit, &CQwNumberEdit::valueChanged, this, [this] { store(); });
    AddFocusCtrl(m_edit);
    SetFocusCtrl(m_edit);
}

// ---- the factory ----

QString CCfgDlgFactory::Text(const char* name) const
{
    return TextOf(m_context.texts, name);
}

// Built anew on each call, because the graph, source and trigger lists depend on the current
// layout, elements and groups. The index in the result is the value ChoiceValue returns, so the
// order must not change.
std::vector<QString> CCfgDlgFactory::Choices(int kind) const
{
    IFftConfiger* s = m_context.first;
    switch (kind) {
    case fftdlg::kTraceGraph: {
        // As many graphs as the layout has.
        std::vector<QString> out;
        const int graphs = s ? GraphsOfFormat(s->GetFormat()) : 1;
        for (int g = 1; g <= graphs; ++g)
            out.push_back(Text(("Graph" + std::to_string(g)).c_str()));
        return out;
    }
    case fftdlg::kTraceSource:
        return ToTexts(fftdlg::SourceChoices(static_cast<std::uint32_t>(s ? s->GetElementCount() : 0),
                                             static_cast<std::uint32_t>(s ? s->GetGroupCount() : 0)));
    case fftdlg::kTriggerSource:
        return ToTexts(
            fftdlg::TriggerSourceChoices(static_cast<std::uint32_t>(s ? s->GetElementCount() : 0)));
    default:
        break;
    }
    const ChoiceRow& row = RowOf(kind);
    std::vector<QString> out;
    for (const char* name : row.names)
        out.push_back(row.literal ? QString::fromUtf8(name) : Text(name));
    return out;
}

// The caller still has to call Build() on the result. The dialog copies the context, so a later
// SetContext on the factory does not reach dialogs already made.
CCfgDlgBase* CCfgDlgFactory::CreateDlg(int kind, QWidget* parent, int softKey, int trace) const
{
    if (!m_context.first)
        return nullptr;
    CCfgDlgBase* dialog = nullptr;
    switch (kind) {
    case fftdlg::kTraceLabel:
        dialog = new CFftLableSetting(parent, kind, trace, m_context);
        break;
    case fftdlg::kTraceItems:
        dialog = new CFftItemDlg(parent, kind, trace, m_context);
        break;
    case fftdlg::kTriggerLevel:
        dialog = new CTrgLevelDlg(parent, kind, trace, m_context);
        break;
    case fftdlg::kRange:
        dialog = new CDispPeriodDlg(parent, kind, trace, m_context);
        break;
    case fftdlg::kCursorPosition:
        dialog = new CCursorXPosDlg(parent, kind, trace, m_context);
        break;
    default: {
        std::vector<QString> choices = Choices(kind);
        // Tested before anything is allocated; an unknown kind has no names and ends here.
        if (choices.empty())
            return nullptr;
        // Captured by value so the setter needs no factory. The getter takes the settings as an
        // argument instead, because the dialog reads both the first and the second with it, while
        // writes go only to the first.
        IFftConfiger* first = m_context.first;
        dialog = new CRadioBoxDlg(
            parent, kind, trace, m_context, std::move(choices), RowOf(kind).columns,
            [kind, trace](IFftConfiger* s) { return ChoiceValue(kind, s, trace); },
            [kind, trace, first](int v) { SetChoiceValue(kind, first, trace, v); });
        break;
    }
    }
    dialog->SetSoftKey(softKey);
    return dialog;
}

// On false, `text` is left untouched. The stored value is used as an index into the choices, so
// layout 1 gives the second name, Dual, in brackets; an unreadable or out-of-range value gives no
// suffix.
bool CCfgDlgFactory::GetKeyLabelSuffix(int kind, std::string& text, int trace) const
{
    IFftConfiger* s = m_context.first;
    if (!s)
        return false;
    std::string value;
    // The level has no list of choices and is formatted as a number: 0.25 gives "(25.0%)" on the
    // second line.
    if (kind == fftdlg::kTriggerLevel) {
        char level[32];
        std::snprintf(level, sizeof level, "%.1f", static_cast<double>(s->GetTriggerLevel()) * 100.0);
        text = "\r\n(" + std::string(level) + "%)";
        return true;
    }
    const std::vector<QString> choices = Choices(kind);
    const int v = ChoiceValue(kind, s, trace);
    if (choices.empty() || v < 0 || v >= static_cast<int>(choices.size()))
        return false;
    value = choices[static_cast<std::size_t>(v)].toStdString();
    text = "\r\n(" + value + ")";
    return true;
}

// Spectrum type 0 is SpecLine, the first name in its table row. Without first settings every node
// is reported visible.
bool CCfgDlgFactory::IsNodeVisible(int textId) const
{
    return textId != 21 || !m_context.first || m_context.first->GetSpectrumType() == 0;
}
