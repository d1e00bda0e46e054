/*
 * Draws the spectral lines of FFT frames as one, two or four graphs inside a window of the host,
 * with optional lists of the ten largest lines and a two-cursor read-out. Frames pass from
 * CFftSubDisplayImpl to TakeFrame, which filters and buffers them and queues Redraw; Redraw puts
 * each one to the trigger and then fills the waves. The options live in m_settings, and changes to
 * them arrive through PostChange at OnSettingChanged, which lays the graphs out at once or after a
 * delay. ShowDisplay must first find the host window: until then layoutGraphs and PostChange do
 * nothing.
 */
#include "terminal/Specula/FftDisplay.h"

#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "terminal/HostWindow.h"

#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Pixels a column of a spectrum denser than the plot's columns is drawn wide.
constexpr int kDenseStrokeWidth = 3;

// The module's text names, looked up through the host by name.
constexpr const char* kTextNames[] = {"Fft",
                                      "Item",
                                      "Format",
                                      "FftCursor",
                                      "Specula",
                                      "FftPosition",
                                      "FftObject",
                                      "FftLable",
                                      "FftZoom",
                                      "FftNumChart",
                                      "FftFormat",
                                      "FftPoint",
                                      "FftWindow",
                                      "SpeculaRange",
                                      "FftVerticalScale",
                                      "Trigger",
                                      "TriggerMode",
                                      "TriggerSource",
                                      "TriggerSlope",
                                      "TriggerLevel",
                                      "DisplaySetting",
                                      "Interpolate",
                                      "Graticule",
                                      "ScaleValue",
                                      "DispSpecType",
                                      "WaveC1Trace",
                                      "WaveC2Trace",
                                      "WaveC1",
                                      "WaveC2",
                                      "Single",
                                      "Dual",
                                      "Quad",
                                      "Auto",
                                      "Normal",
                                      "Up",
                                      "Down",
                                      "Up_Down",
                                      "Level",
                                      "Line",
                                      "Point",
                                      "Grid",
                                      "None",
                                      "Scale",
                                      "Show",
                                      "Hide",
                                      "Off",
                                      "On",
                                      "SpecLine",
                                      "SpecBar",
                                      "SpeculaStart",
                                      "SpeculaEnd",
                                      "SpeculaLiner",
                                      "SpeculaLog",
                                      "FftWndNone",
                                      "FftWndRect",
                                      "FftWndHanning",
                                      "FftWndHamming",
                                      "FftWndBlackman",
                                      "FftWndFlatTop",
                                      "MenuPrev",
                                      "MenuNext"};
// The menu tables below name their texts by position in this list, e.g. 10 is "FftFormat" and 20
// is "DisplaySetting". A name put in the middle shifts every later position, so the tables have to
// be renumbered with it; the assertion catches only a changed count.
static_assert(std::size(kTextNames) == 61);

// A menu entry: its text, node kind, dialog kind and parameter (the trace or cursor, -1 none).
struct MenuEntry {
    // Position of the entry's name in kTextNames. It is also the id by which the dialog factory is
    // asked whether the entry is visible.
    std::int32_t text;
    std::int32_t kind;
    // -1 for an entry that opens no dialog itself, such as a submenu.
    int dialog;
    int parameter;
};
// The entries appear in this order. The submenu entry has no dialog; buildMenus fills it from
// kDisplaySettings.
constexpr MenuEntry kFormatMenu[] = {{10, menu::kCommand, fftdlg::kLayout, -1},
                                     {11, menu::kCommand, fftdlg::kPoints, -1},
                                     {20, menu::kSubMenu, -1, -1},
                                     {12, menu::kCommand, fftdlg::kWindow, -1},
                                     {13, menu::kCommand, fftdlg::kRange, -1},
                                     {14, menu::kCommand, fftdlg::kVerticalScale, -1}};
constexpr MenuEntry kDisplaySettings[] = {{22, menu::kCommand, fftdlg::kGraticule, -1},
                                          {23, menu::kCommand, fftdlg::kScaleValue, -1},
                                          {24, menu::kCommand, fftdlg::kSpectrumType, -1},
                                          {21, menu::kCommand, fftdlg::kInterpolation, -1}};
constexpr MenuEntry kCursorMenu[] = {{3, menu::kCommand, fftdlg::kCursorShow, -1},
                                     {25, menu::kCommand, fftdlg::kCursorTrace, 0},
                                     {26, menu::kCommand, fftdlg::kCursorTrace, 1},
                                     {27, menu::kCommand, fftdlg::kCursorPosition, 0},
                                     {28, menu::kCommand, fftdlg::kCursorPosition, 1}};

// Milliseconds cut to 32 bits, so the count wraps to 0 after about 49.7 days. Compare two readings
// by unsigned subtraction, as TakeFrame does, and not by which one is larger.
std::uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

CFftDisplayDlg::CFftDisplayDlg(const DisplayHostTable* host, const QwInfo* record)
    : m_table(*host), m_clock(&SteadyTicks)
{
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Both configurers below get a pointer to m_record, so it is filled before they are made and
    // loaded.
    m_record.Assign(record);
    // The trigger's hold-off runs on the display's clock.
    m_settings = std::make_unique<CFftConfiger>(&m_record, host, [this] { return m_clock(); });
    // The lambda reads m_clock at each call, so a clock put in its place later is used by the
    // triggers too.
    m_defaults = std::make_unique<CFftConfiger>(&m_record, host, [this] { return m_clock(); });
    m_settings->SetStore(m_table.currentSettings);
    m_defaults->SetStore(m_table.defaultSettings);
    m_defaults->InitTraces(kTraces);
    m_defaults->Load();
    m_settings->InitTraces(kTraces);
    m_settings->Load();
    m_points = m_settings->GetPoints();
    m_buffer.CreateHeap();
    // Without a record the buffer's counts stay unset here; ShowDisplay sets them from the record
    // it is given.
    if (const QwInfo* r = m_record.record()) {
        m_buffer.SetElementCount(r->get(qwinfo::channel));
        m_buffer.SetGroupCount(r->get(qwinfo::max_element_group));
    }
    registerCommands();
    m_texts = std::make_unique<CStrResManager>(&m_table, kTextNames,
                                               static_cast<std::uint32_t>(std::size(kTextNames)));
    CCfgDlgBase::Context context;
    context.first = m_settings.get();
    context.second = m_defaults.get();
    context.texts = m_texts.get();
    context.host = FirstNineEntries(&m_table);
    // A change reaches the display after the dialog's handler returned, so that the dialog may go meanwhile.
    QPointer<CFftDisplayDlg> self(this);
    // The guarded pointer is tested at each call, so a notification that comes after the display
    // was deleted does nothing.
    context.notify = [self](int code, int trace) {
        if (self)
            self->PostChange(code, trace);
    };
    m_factory.SetContext(context);
    buildMenus();
}

// Fills the command table through which the host reads and writes the settings. A read has number
// n and its write n + 256, with the read's number as third argument: trace shown is read by 3 and
// written by 259. The writes change the settings without posting a change; the caller sends the
// apply command to make the display follow.
void CFftDisplayDlg::registerCommands()
{
    // The handlers keep this reference, so the object m_settings holds must not be replaced
    // without registering the commands again.
    CFftConfiger& s = *m_settings;
    using I = std::int32_t;
    using U = std::uint32_t;
    CQwCmdManager& m = m_commands;
    // Starts from an empty table, so that a repeated call does not register a number twice.
    m.RemoveAll();
    // A trace's settings: {trace, value}. An index outside the traces is refused (0).
    Register<int(I, I&)>(m, 3, -1, -1, [&s](I t, I& v) { return s.GetTraceShown(U(t), &v); });
    // A negative index turns into a huge unsigned one, e.g. -1 into 4294967295, and so falls
    // outside the traces as well.
    Register<int(I, I)>(m, 259, 3, -1, [&s](I t, I v) { return s.SetTraceShown(U(t), v != 0 ? 1 : 0); });
    Register<int(I, I&)>(m, 4, -1, -1, [&s](I t, I& v) { return s.GetTraceGraph(U(t), &v); });
    Register<int(I, I)>(m, 260, 4, -1,
                        [&s](I t, I v) { return v >= 0 && v < 4 ? s.SetTraceGraph(U(t), v) : 0; });
    // The caller's value is written only if the read succeeded; otherwise it keeps what it held.
    Register<int(I, I&)>(m, 5, -1, -1, [&s](I t, I& v) {
        U index = 0;
        const int done = s.GetTraceSourceIndex(U(t), &index);
        if (done)
            v = static_cast<I>(index);
        return done;
    });
    // The sign is tested before the cast, as a negative source would otherwise become a large
    // index.
    Register<int(I, I)>(m, 261, 5, -1,
                        [&s](I t, I v) { return v >= 0 ? s.SetTraceSourceIndex(U(t), U(v)) : 0; });
    // On entry length is the size of the buffer with its terminator, on return the number of bytes
    // written without it. A length of 0 is refused first, since length - 1 would wrap round to the
    // largest value.
    Register<int(U, char*, U&)>(m, 6, -1, -1, [&s](U t, char* buffer, U& length) {
        std::string label;
        if (!buffer || length == 0 || !s.GetTraceLabel(t, &label))
            return 0;
        // Cut between characters only, so that the caller never gets half a character.
        std::size_t n = std::min<std::size_t>(label.size(), length - 1);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. With a label of the two bytes C3
        // A9 and a length of 2, n starts at 1, label[1] is A9, so n drops to 0 and the caller gets
        // an empty text instead of a lone C3.
        while (n > 0 && n < label.size() && (static_cast<unsigned char>(label[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(buffer, label.data(), n);
        buffer[n] = '\0';
        length = static_cast<U>(n);
        return 1;
    });
    Register<int(U, const char*)>(
        m, 262, 6, -1, [&s](U t, const char* text) { return text ? s.SetTraceLabelText(t, text) : 0; });
    Register<int(I, I&)>(m, 8, -1, -1, [&s](I t, I& v) { return s.GetTraceChart(U(t), &v); });
    Register<int(I, I)>(m, 264, 8, -1, [&s](I t, I v) { return s.SetTraceChart(U(t), v != 0 ? 1 : 0); });
    // The display's options: one value each.
    const auto option = [&m](U n, std::function<I()> get, std::function<int(I)> set) {
        // One call registers the pair, e.g. n = 9 gives read 9 and write 265.
        Register<I()>(m, n, -1, -1, std::move(get));
        Register<int(I)>(m, n + 256, static_cast<I>(n), -1, std::move(set));
    };
    option(
        9, [&s] { return s.GetFormat(); }, [&s](I v) { return s.SetFormat(v); });
    option(
        10, [&s] { return s.GetPoints(); }, [&s](I v) { return s.SetPoints(v); });
    option(
        11, [&s] { return s.GetWindow(); }, [&s](I v) { return s.SetWindow(v); });
    option(
        13, [&s] { return s.GetVerticalScale(); }, [&s](I v) { return s.SetVerticalScale(v != 0 ? 1 : 0); });
    option(
        14, [&s] { return s.GetTriggerMode(); }, [&s](I v) { return s.SetTriggerMode(v); });
    // The trigger source: U and I of element e are 2e and 2e + 1, the trigger input -1; the last choice of
    // the list (2 x the element count) is the trigger input too.
    option(
        15, [&s] { return s.GetTriggerSource(); },
        [&s](I v) { return s.SetTriggerSource(v == 2 * s.GetElementCount() ? -1 : v); });
    option(
        16, [&s] { return s.GetTriggerSlope(); }, [&s](I v) { return s.SetTriggerSlope(v); });
    option(
        18, [&s] { return s.GetInterpolation(); }, [&s](I v) { return s.SetInterpolation(v); });
    option(
        19, [&s] { return s.GetGraticule(); }, [&s](I v) { return s.SetGraticule(v); });
    option(
        20, [&s] { return s.GetScaleValue(); }, [&s](I v) { return s.SetScaleValue(v != 0 ? 1 : 0); });
    option(
        21, [&s] { return s.GetSpectrumType(); }, [&s](I v) { return s.SetSpectrumType(v); });
    option(
        22, [&s] { return s.GetCursorShow(); }, [&s](I v) { return s.SetCursorShow(v != 0 ? 1 : 0); });
    // The trigger level is a float, so it does not go through the integer option helper.
    Register<float()>(m, 17, -1, -1, [&s] { return s.GetTriggerLevel(); });
    Register<int(float)>(m, 273, 17, -1, [&s](float v) { return s.SetTriggerLevel(v); });
    // The display range in lines: {start, end}.
    Register<int(I&, I&)>(m, 12, -1, -1, [&s](I& start, I& end) {
        // Both outputs are written whatever the read answers; start from 0 so that a refused read
        // does not hand out random values.
        U a = 0, b = 0;
        const int done = s.GetDisplayRange(&a, &b);
        start = static_cast<I>(a);
        end = static_cast<I>(b);
        return done;
    });
    Register<int(I, I)>(m, 268, 12, -1, [&s](I start, I end) {
        return start >= 0 && end >= 0 ? s.SetDisplayRange(U(start), U(end)) : 0;
    });
    // The cursors: {cursor 0 or 1, trace or line}.
    Register<int(I, I&)>(m, 23, -1, -1, [&s](I c, I& v) { return s.GetCursorTrace(U(c), &v); });
    Register<int(I, I)>(m, 279, 23, -1,
                        [&s](I c, I v) { return v >= 0 && v < 4 ? s.SetCursorTrace(U(c), v) : 0; });
    Register<int(I, I&)>(m, 24, -1, -1, [&s](I c, I& v) {
        U at = 0;
        const int done = s.GetCursorPos(U(c), &at);
        if (done)
            v = static_cast<I>(at);
        return done;
    });
    Register<int(I, I)>(m, 280, 24, -1, [&s](I c, I v) { return v >= 0 ? s.SetCursorPos(U(c), U(v)) : 0; });
    // Apply: {change code, trace or -1}.
    Register<int(I, I)>(m, kApplyCommand, -1, -1,
                        [this](I code, I trace) { return PostChange(code, trace); });
}

// Runs one host command and answers 0 when it is refused. The zoom commands are handled here
// because they carry a double; everything else goes to the table built by registerCommands.
int CFftDisplayDlg::Command(int code, void* data, std::uint32_t* size)
{
    // The zoom of a trace is a double beside its index.
    if (code == terminal::kIndexedRealRead || code == terminal::kIndexedRealWrite) {
        // The block is copied whole in both directions, so its size has to match exactly.
        if (!data || !size || *size != sizeof(terminal::SettingIndexedReal))
            return 0;
        // Works on a local copy, because the caller's bytes need not be aligned for a double.
        terminal::SettingIndexedReal block;
        std::memcpy(&block, data, sizeof block);
        const auto t = static_cast<std::uint32_t>(block.index);
        if (code == terminal::kIndexedRealRead) {
            if (!m_settings->GetTraceZoom(t, &block.value))
                return 0;
            std::memcpy(data, &block, sizeof block);
            return 1;
        }
        // NaN, infinities, zero and negative zooms never reach the settings: configureGraph
        // divides the top of the scale by this value.
        if (!std::isfinite(block.value) || block.value <= 0 || !m_settings->SetTraceZoom(t, block.value))
            return 0;
        // Unlike the writes in the table, a zoom posts its own change, so it needs no apply
        // command.
        PostChange(7, block.index);
        return 1;
    }
    return m_commands.ExecCmd(static_cast<std::uint32_t>(code), data, size);
}

// Queues a settings change for the display's event loop. An answer of 1 means queued, not yet
// applied; 0 means there is no host window to draw in.
int CFftDisplayDlg::PostChange(int code, int trace)
{
    if (!m_windowMade)
        return 0;
    // The display may be deleted between the posting and the running of the call.
    QPointer<CFftDisplayDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, code, trace] {
            if (self)
                self->OnSettingChanged(code, trace);
        },
        Qt::QueuedConnection);
    return 1;
}

// Takes a change of the instrument's record while the display shows. Changes that come while it is
// hidden are dropped, as ShowDisplay assigns the whole record anew.
void CFftDisplayDlg::OnRecordChange(int code, const void* data)
{
    if (!m_windowMade || isHidden() || !m_record.record())
        return;
    // The record is updated for every code, including those that lead to no new layout below.
    m_record.Update(data, static_cast<std::uint32_t>(code));
    switch (code) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 21:
    case 46:
    case 57:
    case 58:
    case 59:
    case 60:
    case 62:
    case 63:
    case 64:
    case 65:
    case 69:
    case 70:
    case 71:
    case 72:
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 87:
    case 88:
        // Ranges, units and counts the traces' scales and names come from.
        PostChange(1, 0);
        break;
    default:
        break;
    }
}

// Puts the default settings in place of the current ones. The record goes first, then the defaults
// are loaded, and only then are they copied over the settings in use; the two posted changes make
// the graphs and cursors follow.
void CFftDisplayDlg::TakeDefaults(const QwInfo* record)
{
    m_record.Assign(record);
    m_defaults->Load();
    CFftConfiger::CopyFrom(*m_defaults, *m_settings);
    PostChange(9, 0);
    PostChange(22, 0);
}

// Tells the host which points and window the instrument should compute with. Answers 0 if nothing
// was sent, either because the display is not visible or because the same state went out before
// and the call is not forced.
int CFftDisplayDlg::SendModeState(bool forced)
{
    if (!m_visible)
        return 0;
    const std::int32_t window = m_settings->GetWindow();
    // The windows 0 to 4 are sent as 1 to 5, so window 2 goes out as 3; a value outside that range
    // is sent as 1.
    const FftModeData now{m_settings->GetPoints() == 1 ? 1 : 0, window >= 0 && window <= 4 ? window + 1 : 1};
    if (!forced && m_modeSent && now.points == m_mode.points && now.window == m_mode.window)
        return 0;
    // The record below gets the address of m_mode, which is a member and so still exists after
    // this call returns.
    m_mode = now;
    m_modeSent = true;
    DisplayModeRecord record{kModeKind, &m_mode};
    CallRequest(m_table.Request, displayrequest::kMode, &record);
    return 1;
}

// Builds the three key menus: 0 holds the traces, 1 the format and 2 the cursors. DispatchKey
// picks them by these positions.
void CFftDisplayDlg::buildMenus()
{
    for (auto& m : m_menus) {
        m = std::make_unique<CMenuRoot>();
        m->SetHostTable(&m_table);
        m->SetStrResManager(m_texts.get());
    }
    // Ties a node to its dialog: pressing it opens the dialog beside that key, and its value text
    // is asked from the factory whenever the menu wants it, so it follows the setting.
    const auto bind = [this](IMenuNode* node, int dialog, int parameter) {
        node->SetAction([this, dialog, parameter](std::uint32_t key) {
            return OpenConfigDialog(dialog, static_cast<int>(key), parameter);
        });
        node->SetValueText([this, dialog, parameter](std::uint32_t, std::string& text) {
            m_factory.GetKeyLabelSuffix(dialog, text, parameter);
            return 1;
        });
    };
    const auto add = [this, &bind](const MenuEntry& e, IMenuNode* parent) {
        auto* node = new CMenuNode;
        node->SetKind(e.kind);
        node->SetTextId(e.text);
        bind(node, e.dialog, e.parameter);
        // Visibility is asked through a callback rather than fixed here, so an entry can come and
        // go with the settings. The text id is copied into the callback.
        node->SetVisibleTest([this, text = e.text] { return m_factory.IsNodeVisible(text) ? 1 : 0; });
        parent->AddChild(node);
    };
    // The item menu: one key per trace.
    m_menus[0]->Root()->SetTextId(1);
    for (int t = 0; t < static_cast<int>(kTraces); ++t) {
        auto* node = new CMenuNode;
        node->SetKind(menu::kCommand);
        // The traces count from 0 but are shown from 1, so trace 0 reads "FFT1 ".
        node->SetName("FFT" + std::to_string(t + 1) + " ");
        // No name of the text table applies; the node shows the name set above.
        node->SetTextId(-1);
        bind(node, fftdlg::kTraceItems, t);
        m_menus[0]->Root()->AddChild(node);
    }
    m_menus[1]->Root()->SetTextId(2);
    for (const MenuEntry& e : kFormatMenu) {
        if (e.kind != menu::kSubMenu) {
            add(e, m_menus[1]->Root());
            continue;
        }
        auto* sub = new CMenuNode;
        sub->SetKind(menu::kSubMenu);
        sub->SetTextId(e.text);
        // The submenu's children are bound like the entries of the main level, each with its own
        // dialog.
        for (const MenuEntry& child : kDisplaySettings)
            add(child, sub);
        m_menus[1]->Root()->AddChild(sub);
    }
    m_menus[2]->Root()->SetTextId(3);
    for (const MenuEntry& e : kCursorMenu)
        add(e, m_menus[2]->Root());
    for (auto& m : m_menus)
        m->Root()->SetMenuManager(m.get());
}

// Opens the dialog of one kind as a callout at a soft key. The dialog open before is closed even
// if the new one cannot be made, so at most one is open.
int CFftDisplayDlg::OpenConfigDialog(int kind, int softKey, int trace)
{
    CloseConfigDialog();
    if (!m_windowMade)
        return 0;
    CCfgDlgBase* dialog = m_factory.CreateDlg(kind, this, softKey, trace);
    if (!dialog)
        return 0;
    dialog->Build();
    // Stays an empty rectangle at the origin if the host offers no way to ask for the key's place.
    RECT key{};
    if (m_table.GetSoftKeyRect)
        m_table.GetSoftKeyRect(softKey, &key);
    // The key's rectangle is in screen coordinates while the dialog is placed inside this widget.
    // The size is the same in both, so only the corner is mapped.
    const QPoint topLeft = mapFromGlobal(QPoint(key.left, key.top));
    dialog->ShowCallout(QRect(topLeft, QSize(key.right - key.left, key.bottom - key.top)));
    dialog->show();
    dialog->raise();
    m_dialog = dialog;
    return 1;
}

void CFftDisplayDlg::CloseConfigDialog()
{
    // Deleting null does nothing, so this may be called with no dialog open.
    delete m_dialog.data();
}

// Offers a key to the open dialog first, then to the current menu, and last to the display's own
// keys. A key that one of them does not handle falls through to the next.
int CFftDisplayDlg::DispatchKey(int key)
{
    if (m_dialog) {
        const int answer = m_dialog->OnKey(key);
        // A key can finish the dialog whether or not it counts as handled, so this is tested
        // before the answer is looked at.
        if (m_dialog->IsDone())
            CloseConfigDialog();
        if (answer != terminal::kKeyNotHandled)
            return answer;
    }
    if (m_currentMenu) {
        const int answer = m_currentMenu->OnKey(static_cast<std::uint32_t>(key));
        // A menu that hid itself on this key is forgotten, so the next key goes straight to the
        // display's own keys.
        if (m_currentMenu->IsHidden())
            m_currentMenu = nullptr;
        if (answer == terminal::kKeyHandled)
            return answer;
    }
    // Key 23 opens the trace menu, 24 the format menu and 61 the cursor menu.
    switch (key) {
    case 23:
    case 24:
    case 61:
        m_currentMenu = m_menus[key == 23 ? 0 : key == 24 ? 1 : 2].get();
        m_currentMenu->ShowRoot();
        return terminal::kKeyHandled;
    case terminal::kKeyActivate:
        // The soft keys are reset before the menu is shown; the other way round the reset would
        // hit the labels the menu has just set. The answer below tells the caller about the reset.
        if (m_table.SetSoftKey)
            m_table.SetSoftKey(-1, nullptr, 0);
        m_currentMenu = m_menus[0].get();
        m_currentMenu->ShowRoot();
        return terminal::kKeyHandledClearedSoftKeys;
    case terminal::kKeyLeave:
        // The menu is dropped, yet the key is answered as not handled, so that the caller can
        // still act on it.
        m_currentMenu = nullptr;
        return terminal::kKeyNotHandled;
    default:
        return terminal::kKeyNotHandled;
    }
}

// Applies a posted change, by its code. The trace is ignored, because each path works on the whole
// display. Some codes lay out at once, some also throw away the drawn lines, and the rest update
// the axes now and leave the full layout to the delayed rebuild.
void CFftDisplayDlg::OnSettingChanged(int code, int)
{
    switch (code) {
    case 1:
        scheduleRebuild();
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 22:
    case 23:
    case 24:
        // Placement, names, scales, charts and cursors follow at once.
        ApplySettings();
        break;
    case 10:
    case 11:
        // The instrument computes other lines now: the old ones stand at other frequencies.
        m_points = m_settings->GetPoints();
        SendModeState(false);
        clearTraceData();
        ApplySettings();
        break;
    case 14:
    case 15:
        // A new trigger mode or source: the block drawn was taken by the old one.
        clearTraceData();
        updateAxes();
        scheduleRebuild();
        break;
    default:
        updateAxes();
        scheduleRebuild();
        break;
    }
    m_settings->Save();
    // The menu shows the settings' values beside its entries, and the selected one may just have
    // changed.
    if (m_currentMenu)
        m_currentMenu->RefreshSelected();
    // ApplySettings raises the charts and the cursor read-out above their siblings, so an open
    // dialog is put back on top of them.
    if (m_dialog)
        m_dialog->raise();
}

// Leaves the layout to a later call after kRebuildDelay, so the handler of a change returns
// without waiting for it.
void CFftDisplayDlg::scheduleRebuild()
{
    Post([this] { rebuild(); }, kRebuildDelay);
}

void CFftDisplayDlg::rebuild()
{
    ++m_rebuilds;
    layoutGraphs();
    // The observer is optional and is called after the layout, so it finds the new graphs in
    // place.
    if (m_rebuildObserver)
        m_rebuildObserver();
}

// The light counterpart of configureGraph: it sets range, grid and range labels on the graphs that
// exist and leaves their traces alone.
void CFftDisplayDlg::updateAxes()
{
    std::uint32_t start = 0, end = 0;
    m_settings->GetDisplayRange(&start, &end);
    for (auto& graph : m_graphs) {
        if (!graph)
            continue;
        graph->SetVisibleRange(end, start);
        // Graticule 0 shows the grid; any other value turns it off.
        graph->ShowGrid(m_settings->GetGraticule() == 0 ? 1 : 0);
        graph->SetTopRangeLabels(m_settings->GetScaleValue() != 0);
        graph->update();
    }
}

// Empties graphs and charts but keeps the widgets, so that no line of an earlier setting stays on
// the screen until the next frame arrives.
void CFftDisplayDlg::clearTraceData()
{
    for (auto& graph : m_graphs)
        if (graph) {
            graph->ClearTraceLayer();
            graph->update();
        }
    for (auto& chart : m_charts)
        if (chart) {
            chart->SetValues({}, {});
            chart->update();
        }
}

CFftDisplayDlg::~CFftDisplayDlg()
{
    // TakeFrame tests this flag before it touches the buffer, so it falls before the buffer's heap
    // goes.
    m_visible = false;
    m_buffer.DestroyHeap();
}

// Shows the display for a record and answers 1, or 0 without a record or host window. The record
// is assigned first because the layout reads settings that depend on it.
int CFftDisplayDlg::ShowDisplay(const QwInfo* record)
{
    if (!record)
        return 0;
    m_record.Assign(record);
    m_buffer.SetElementCount(record->get(qwinfo::channel));
    m_buffer.SetGroupCount(record->get(qwinfo::max_element_group));
    if (!m_windowMade) {
        // The host window is looked up once. If it is not found, m_windowMade stays false and the
        // next call tries again.
        QWidget* parent = terminal::FindHostWindow(record->get(qwinfo::main_wnd_handle));
        if (!parent)
            return 0;
        // Qt hides a widget when its parent changes, so the call of show() further down is needed
        // even if it was visible before.
        setParent(parent);
        m_windowMade = true;
    }
    setGeometry(static_cast<int>(record->get(qwinfo::client_x)),
                static_cast<int>(record->get(qwinfo::client_y)),
                static_cast<int>(record->get(qwinfo::client_width)),
                static_cast<int>(record->get(qwinfo::client_height)));
    // Called here as well as from resizeEvent, because an unchanged size brings no resize event
    // while the settings may have changed meanwhile.
    layoutGraphs();
    show();
    // Set once the graphs exist, since it lets frames in, and before SendModeState, which sends
    // nothing while it is false.
    m_visible = true;
    // The instrument hears the points and window each time the display shows.
    SendModeState(true);
    return 1;
}

// Clearing m_visible stops TakeFrame from accepting frames; the graphs are kept for the next
// ShowDisplay.
int CFftDisplayDlg::HideDisplay()
{
    CloseConfigDialog();
    m_visible = false;
    m_settings->Save();
    hide();
    return 1;
}

// Accepts a frame into the buffer and queues its drawing. The answer is 0 if the frame was taken
// and 1 if it was passed over.
int CFftDisplayDlg::TakeFrame(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended)
{
    if (!m_visible || !header || !samples || !extended)
        return 1;
    // Only the kind the points option asks for: the other one's lines stand at other frequencies.
    const std::uint32_t kind = header->get(qwdatahdr::current_meas_mode);
    const std::uint32_t wanted = m_points == 1 ? terminal::kFrameFft100000 : terminal::kFrameFft10000;
    if (kind != wanted)
        return 1;
    const std::uint32_t now = m_clock();
    // The unsigned difference holds across the wrap of the clock: from 4294967290 to 10 it gives
    // 16. m_frameTaken lets the first frame through whatever the clock reads.
    if (m_frameTaken && now - m_lastFrame < kFrameInterval)
        return 1;
    if (!m_buffer.Push(header, samples, extended))
        return 1;
    // The time moves on only for a frame the buffer took, so a refused one does not hold back the
    // next.
    m_lastFrame = now;
    m_frameTaken = true;
    postRedraw();
    return 0;
}

// Drawing happens later in the widget's own event loop, so the source of the frames does not wait
// for it.
void CFftDisplayDlg::postRedraw()
{
    QPointer<CFftDisplayDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->Redraw();
        },
        Qt::QueuedConnection);
}

// Takes one frame from the buffer and draws it if the trigger lets it through. Answers 1 only if a
// frame was taken while the display is hidden or has no window, otherwise 0.
int CFftDisplayDlg::Redraw()
{
    std::unique_ptr<FftFrame> frame;
    if (!m_buffer.Take(&frame))
        return 0;
    // Tested after the frame was taken, so that frames still queued when the display is hidden do
    // not stay in the buffer.
    if (!m_windowMade || isHidden())
        return 1;
    std::int32_t position = 0;
    const TriggerBlock trigger = frame->Trigger();
    // A frame the trigger does not take leaves every trace as it was. In normal mode the block that
    // triggered stays on the screen until a trigger setting changes (which rearms the trigger): the later
    // blocks are not taken; in automatic mode the hold-off lets blocks through.
    if (CQwHardwareTrigger* t = m_settings->GetTrigger()) {
        // Read before Check, so that the very block that fires the trigger does not count as held
        // and is drawn.
        const bool held = t->GetMode() == 1 && t->IsTriggered();
        if (t->Check(&trigger, &position) == 0 || held)
            return 0;
    }
    std::uint32_t start = 0, end = 0;
    m_settings->GetDisplayRange(&start, &end);
    for (int g = 0; g < 4; ++g) {
        glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(g)];
        const std::vector<int>& traces = m_graphTraces[static_cast<std::size_t>(g)];
        if (!graph || traces.empty())
            continue;
        // One pass over the frame's lines into each wave; the graph reduces them to its columns once, and
        // only a graph whose chart is shown has its ten largest searched here.
        for (std::size_t w = 0; w < traces.size() && w < graph->WaveCount(); ++w) {
            // Wave w belongs to the w-th trace of the graph, the order configureGraph has set up.
            FftSource source;
            m_settings->GetTraceSource(static_cast<std::uint32_t>(traces[w]), &source);
            const std::span<const float> lines = LinesOf(*frame, source, start, end);
            // The span begins at line start of the display range, so start is passed along to put
            // the first sample at its true line.
            graph->Wave(w)->SetFloatSamples(lines.size(), lines.data(), start);
        }
        const int t = traces.front();
        // The waves have new samples, so the peaks found earlier no longer hold; Peaks searches
        // again when next asked.
        m_peaksFound[static_cast<std::size_t>(g)] = false;
        if (CHarmNumChart* chart = m_charts[static_cast<std::size_t>(g)]) {
            const TenLines& peaks = Peaks(g);
            // Line k stands at k x 100000 / N Hz.
            const double hz = 100000.0 / m_settings->GetPointCount();
            // peaks.lines counts from the start of the range, so start is added back. With N =
            // 10000 a line is 10 Hz wide: start 100 and peak 5 give 105 x 10 = 1050 Hz. The 0.5
            // rounds to the nearest whole hertz.
            std::vector<histogram::ListEntry> entries;
            for (std::size_t k = 0; k < 10; ++k)
                entries.push_back(
                    {static_cast<std::int32_t>((start + peaks.lines[k]) * hz + 0.5), peaks.values[k]});
            std::string unit;
            m_settings->GetTraceUnit(static_cast<std::uint32_t>(t), &unit);
            chart->SetValues(entries, unit);
            chart->update();
        }
        graph->Refresh();
    }
    // The spans used above refer to the frame's lines, so it goes back to the buffer only after
    // the last graph has read them.
    m_buffer.Free(std::move(frame));
    if (m_redrawObserver)
        m_redrawObserver();
    return 0;
}

// Returns the ten largest lines of a graph's Trace(), searched on the first request after new data
// and kept until the next. The positions count from the first sample shown. With no graph in the
// slot it returns what was last stored.
const TenLines& CFftDisplayDlg::Peaks(int i) const
{
    const auto g = static_cast<std::size_t>(i);
    if (!m_peaksFound[g] && m_graphs[g]) {
        const std::vector<double>& lines = m_graphs[g]->Trace()->Samples();
        m_peaks[g] = TenLargest(lines.data(), lines.size());
        m_peaksFound[g] = true;
    }
    return m_peaks[g];
}

// Brings the graphs in line with the settings immediately, where scheduleRebuild would wait.
void CFftDisplayDlg::ApplySettings()
{
    m_points = m_settings->GetPoints();
    m_settings->Save();
    layoutGraphs();
}

// Sets up one graph from the settings: which traces it draws, its axes, and the look of each wave.
// The graph must already exist; layoutGraphs creates it before calling this.
void CFftDisplayDlg::configureGraph(int g)
{
    glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(g)];
    std::vector<int>& traces = m_graphTraces[static_cast<std::size_t>(g)];
    // The list is rebuilt in trace order, and a trace's place in it is its wave number: if traces
    // 0 and 2 are shown here, trace 2 is wave 1. Redraw and WaveOfTrace rely on this.
    traces.clear();
    for (std::uint32_t i = 0; i < m_settings->GetTraceCount(); ++i) {
        std::int32_t at = -1, shown = 0;
        if (m_settings->GetTraceGraph(i, &at) && at == g && m_settings->GetTraceShown(i, &shown) && shown)
            traces.push_back(static_cast<int>(i));
    }
    // Another trace may now come first, so peaks found for the former one are dropped.
    m_peaksFound[static_cast<std::size_t>(g)] = false;
    std::uint32_t start = 0, end = 0;
    m_settings->GetDisplayRange(&start, &end);
    graph->SetVisibleRange(end, start);
    graph->ShowGrid(m_settings->GetGraticule() == 0 ? 1 : 0);
    graph->SetTopRangeLabels(m_settings->GetScaleValue() != 0);
    // At least one wave is kept even without traces, so that there is one to blank below.
    graph->SetWaveCount(std::max<std::size_t>(traces.size(), 1));
    if (traces.empty()) {
        glgraph::CWaveSingleGraphGL* trace = graph->Trace();
        trace->SetName("");
        trace->SetSamples(0, nullptr, 0);
        return;
    }
    for (std::size_t w = 0; w < traces.size(); ++w) {
        glgraph::CWaveSingleGraphGL* trace = graph->Wave(w);
        const auto i = static_cast<std::uint32_t>(traces[w]);
        std::string label, unit;
        FftSource source;
        std::uint32_t colour = 0;
        // These values stand if the settings refuse a read. A zoom of 1 keeps the full scale,
        // while a zoom of 4 turns a top of 400 into 100.
        double top = 0, bottom = 0, zoom = 1;
        m_settings->GetTraceLabel(i, &label);
        m_settings->GetTraceSource(i, &source);
        m_settings->GetTraceColour(i, &colour);
        m_settings->GetTraceUnit(i, &unit);
        m_settings->GetTraceTop(i, &top);
        m_settings->GetTraceBottom(i, &bottom);
        m_settings->GetTraceZoom(i, &zoom);
        trace->SetName((label + " " + FftSourceName(source)).c_str());
        trace->SetUnit(unit.c_str());
        trace->SetColour(colour);
        trace->SetPrefixMode(1);
        // A bar spectrum, or a line spectrum drawn joined (line) or as its points.
        trace->SetDrawMode(m_settings->GetSpectrumType() == 1    ? glgraph::CWaveSingleGraphGL::kBars
                           : m_settings->GetInterpolation() == 1 ? glgraph::CWaveSingleGraphGL::kPoints
                                                                 : glgraph::CWaveSingleGraphGL::kLine);
        trace->SetLogarithmic(m_settings->GetVerticalScale() != 0);
        // Over more lines than pixel columns (the shipped range, lines 0 .. 10000, in any graph) each
        // column shows the largest line it holds three pixels wide and clear of the frame: a spectrum's
        // lone lines, its fundamental in the first column among them, were one-pixel strokes against the
        // frame's left edge, and the graph looked empty.
        trace->SetStrokeWidth(kDenseStrokeWidth);
        // A zoom of z shows the lower 1/z of the full scale.
        trace->SetYRange(zoom > 0 ? top / zoom : top, bottom);
    }

    // The cursor read-out places its cursors in hertz (line k at k x 100000 / N Hz).
    const double hz = 100000.0 / m_settings->GetPointCount();
    // The same hertz per line as in updateCursors, which has to agree for a cursor to land on its
    // line. With N = 10000 one place is 10 Hz.
    for (std::size_t w = 0; w < graph->WaveCount(); ++w)
        graph->Wave(w)->SetCursorUnitsPerPlace(hz);
}

// Finds the wave that draws a trace, or null if no graph shows it; a trace of -1 is found nowhere
// and gives null too.
glgraph::CWaveSingleGraphGL* CFftDisplayDlg::WaveOfTrace(int trace)
{
    for (std::size_t g = 0; g < m_graphs.size(); ++g) {
        const std::vector<int>& traces = m_graphTraces[g];
        const auto found = std::find(traces.begin(), traces.end(), trace);
        if (m_graphs[g] && found != traces.end())
            return m_graphs[g]->Wave(static_cast<std::size_t>(found - traces.begin()));
    }
    return nullptr;
}

// Gives the read-out's place as margins in per cent of the area. For an area of 1000 x 600 at the
// origin, format 0 uses 80 and 35: the read-out spans x 800 to 999 and y 210 to 599.
QRect FftCursorRect(int format, const QRect& area, bool chart)
{
    // Per cent of the graph area (left and right of its width, top and bottom of its height): the
    // read-out keeps to the right, clear of a chart that lists the last graph's largest lines.
    struct Margins {
        int left, top, right, bottom;
    };
    // Below 500 pixels the read-out takes the full height; on a higher area it leaves the top 35
    // per cent free.
    const bool small = area.height() < 500;
    Margins m{0, 0, 0, 0};
    // A format outside the tables keeps margins of 0, and the read-out gets the whole area.
    if (format >= 0 && format <= 2) {
        static constexpr Margins kSmall[3][2] = {{{80, 0, 0, 0}, {60, 0, 20, 0}},
                                                 {{80, 0, 0, 0}, {62, 0, 18, 0}},
                                                 {{80, 0, 0, 0}, {62, 0, 18, 0}}};
        static constexpr Margins kLarge[3][2] = {{{80, 35, 0, 0}, {80, 35, 0, 0}},
                                                 {{80, 35, 0, 0}, {62, 35, 18, 0}},
                                                 {{80, 35, 0, 0}, {62, 35, 18, 0}}};
        m = (small ? kSmall : kLarge)[format][chart ? 1 : 0];
    }
    // Multiplied before dividing, because the integer division would otherwise cut the per cent
    // share to 0.
    const int left = area.left() + area.width() * m.left / 100;
    const int right = area.left() + area.width() * (100 - m.right) / 100;
    const int top = area.top() + area.height() * m.top / 100;
    const int bottom = area.top() + area.height() * (100 - m.bottom) / 100;
    // A QRect made from two points includes both of them, so the right and bottom edges are drawn
    // in by one pixel.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Attaches both cursors to the waves of the traces they follow and shows or hides the read-out.
// The waves come from the current layout, so this runs after the graphs are configured.
void CFftDisplayDlg::updateCursors()
{
    // Made on first use as a child of this widget, so Qt deletes it along with the display.
    if (!m_cursorWnd) {
        m_cursorWnd = new CLogCursorWnd(this);
        m_cursorWnd->setObjectName(QStringLiteral("FftCursor"));
    }
    CLogCursorWnd& readout = *m_cursorWnd;
    // Cursor C1 is the read-out's A ("+"), C2 its B ("x"), each on the wave of the trace it follows and
    // placed at its spectral line in hertz.
    const double points = m_settings->GetPointCount();
    for (std::uint32_t c = 0; c < 2; ++c) {
        std::int32_t followed = -1;
        std::uint32_t line = 0;
        m_settings->GetCursorTrace(c, &followed);
        m_settings->GetCursorPos(c, &line);
        // Null if the followed trace is not drawn in any graph; the cursor then has no source.
        glgraph::CWaveSingleGraphGL* wave = WaveOfTrace(followed);
        std::string unit;
        if (followed >= 0)
            m_settings->GetTraceUnit(static_cast<std::uint32_t>(followed), &unit);
        const auto hz = static_cast<double>(static_cast<std::uint32_t>(line * 100000.0 / points));
        if (c == 0) {
            if (readout.GetSourceA() != wave)
                readout.SetSourceA(wave);
            readout.SetXUnitA("Hz");
            readout.SetYUnitA(unit.c_str());
            readout.SetPositionA(hz);
        } else {
            if (readout.GetSourceB() != wave)
                readout.SetSourceB(wave);
            readout.SetXUnitB("Hz");
            readout.SetYUnitB(unit.c_str());
            readout.SetPositionB(hz);
        }
    }
    const int format = m_settings->GetFormat();
    // The read-out lies over the last graph's side of the display, so only that graph's chart
    // decides whether it has to move aside.
    const int last = GraphsOfFormat(format) - 1;
    const QRect place = FftCursorRect(format, rect(), m_settings->GetGraphChart(last) != 0);
    if (m_settings->GetCursorShow() != 0 && m_windowMade) {
        readout.Create(place, this);
        readout.raise();
    } else {
        readout.SetCursorsVisible(0);
        readout.hide();
    }
    for (const auto& graph : m_graphs)
        if (graph)
            graph->update();
}

// Creates, configures and places the graphs the format asks for and deletes the rest. It can be
// called repeatedly: graphs and charts that are still needed are kept.
void CFftDisplayDlg::layoutGraphs()
{
    if (!m_windowMade)
        return;
    const int graphs = GraphsOfFormat(m_settings->GetFormat());
    // One graph fills the widget, two stand one above the other, and four form a 2 x 2 grid. On
    // 800 x 600 with four graphs each cell is 400 x 300 and the last one starts at (400, 300).
    const int rows = graphs == 1 ? 1 : 2;
    const int columns = graphs == 4 ? 2 : 1;
    const int w = width() / columns, h = height() / rows;
    for (int g = 0; g < 4; ++g) {
        auto& slot = m_graphs[static_cast<std::size_t>(g)];
        if (g >= graphs) {
            // Slots the format no longer uses lose their chart and graph, and their trace list is
            // emptied so that WaveOfTrace does not look there.
            delete m_charts[static_cast<std::size_t>(g)].data();
            delete slot.data();
            m_graphTraces[static_cast<std::size_t>(g)].clear();
            continue;
        }
        if (!slot) {
            slot = new glgraph::CWaveGraphGL(this);
            slot->setObjectName(QStringLiteral("FftGraph%1").arg(g + 1));
        }
        configureGraph(g);
        // A trace alone in its graph (or in the one graph) with its chart on lists its ten largest lines
        // over the graph's right edge.
        auto& chart = m_charts[static_cast<std::size_t>(g)];
        const int t = GraphTrace(g);
        if (t >= 0 && m_settings->GetGraphChart(g)) {
            if (!chart) {
                chart = new CHarmNumChart(this);
                chart->setObjectName(QStringLiteral("FftChart%1").arg(g + 1));
            }
            std::string label;
            FftSource source;
            m_settings->GetTraceLabel(static_cast<std::uint32_t>(t), &label);
            m_settings->GetTraceSource(static_cast<std::uint32_t>(t), &source);
            chart->SetTitle(label + " " + FftSourceName(source) + " (Hz)");
            // The chart keeps 8 pixels from the right edge of its cell and starts 40 below its
            // top. A cell 300 high gives a chart of 252, which leaves 8 pixels below it; from a
            // cell height of 348 on the chart stays at 300.
            chart->setGeometry((g % columns) * w + w - kChartWidth - 8, (g / columns) * h + 40, kChartWidth,
                               std::min(h - 48, 300));
            chart->show();
            // The chart overlaps its graph, so it has to be stacked above it.
            chart->raise();
        } else {
            delete chart.data();
        }
        slot->setGeometry((g % columns) * w, (g / columns) * h, w, h);
        slot->show();
        slot->update();
    }
    // Comes last, because graphs and waves may have been created or deleted above and the cursors
    // must be tied to the present ones.
    updateCursors();
}

void CFftDisplayDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Also reached before the display has a host window; layoutGraphs then returns without doing
    // anything.
    layoutGraphs();
}

void CFftDisplayDlg::paintEvent(QPaintEvent*)
{
    // Shows where no graph lies, e.g. the pixel left over when an odd width is split into two
    // columns.
    QPainter(this).fillRect(rect(), Qt::black);
}

// Hands the host's calls on to the display widget. Once shown, the widget is a child of the host
// window, and Qt deletes it with that window; m_guard then turns null and the calls answer without
// it.
CFftSubDisplayImpl::CFftSubDisplayImpl(const DisplayHostTable* host, const QwInfo* record)
    : m_dialog(new CFftDisplayDlg(host, record)), m_guard(m_dialog)
{
}

CFftSubDisplayImpl::~CFftSubDisplayImpl()
{
    // Deletes the widget only if its parent window has not done so already.
    delete m_guard.data();
}

// Answers 1 when the widget no longer exists and 0 otherwise; ShowDisplay's own answer is not
// passed on.
int CFftSubDisplayImpl::Show(const QwInfo* record)
{
    if (!m_guard)
        return 1;
    m_guard->ShowDisplay(record);
    return 0;
}

int CFftSubDisplayImpl::OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended)
{
    return m_dialog ? m_dialog->TakeFrame(header, samples, extended) : 1;
}

int CFftSubDisplayImpl::Hide()
{
    if (m_guard)
        m_guard->HideDisplay();
    return 1;
}

int CFftSubDisplayImpl::OnKey(int key)
{
    return m_guard ? m_guard->DispatchKey(key) : terminal::kKeyNotHandled;
}

// A new rectangle moves the widget directly, also while it is hidden; a changed size then leads to
// a new layout through resizeEvent. The other codes concern the record and go to OnRecordChange.
void CFftSubDisplayImpl::OnChange(int code, const void* data)
{
    if (!m_guard)
        return;
    if (code == terminal::kChangeRectangle) {
        if (data) {
            const auto* r = static_cast<const terminal::DisplayRect*>(data);
            m_guard->setGeometry(r->x, r->y, r->width, r->height);
        }
        return;
    }
    m_guard->OnRecordChange(code, data);
}

int CFftSubDisplayImpl::OnEvent(int, int code, void* data, std::uint32_t* size)
{
    return m_guard ? m_guard->Command(code, data, size) : 0;
}

// A new record here also resets the options: the current settings are overwritten with the
// defaults loaded for it.
int CFftSubDisplayImpl::SetRecord(const QwInfo* record)
{
    if (!m_guard || !record)
        return 0;
    m_guard->TakeDefaults(record);
    return 1;
}
