/*
 * Runs the vector display's window and connects the host to the filter that fills its phasor
 * graphs. A timer asks for a frame about once a second; the next update is kept in m_taken and a
 * queued Redraw passes it to the filter. Setting commands, record changes and resizes reach the
 * same filter by their own ways, and m_frameLock keeps them apart from the frame copies. Graphs
 * exist once ShowDisplay has found the host's window; until then commands still reach the
 * settings, but redraws are dropped.
 */
#include "terminal/Arrowfield/VectorDisplay.h"

#include "terminal/Arrowfield/ConfigDlg.h"

#include "terminal/HostWindow.h"
#include "terminal/items/FrameCopy.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

#include <chrono>
#include <cstdio>

namespace {

// The module's text names, looked up through the host by name.
constexpr const char* kTextNames[] = {"Vector",     "Item",       "Format", "VectorObject", "VectorNumeric",
                                      "VectorUMag", "VectorIMag", "UMag",   "IMag",         "Sigma",
                                      "Single",     "Dual",       "Show",   "Hide",         "SyncMag"};
constexpr std::uint32_t kTextCount = std::size(kTextNames);

// text is an index into kTextNames; code selects both the value text under the key and the kind of
// dialog the key opens.
struct MenuRow {
    std::int32_t kind;
    std::int32_t text;
    int code;
};
// The two rows are alike, so their position tells the vectors apart: it goes to the dialog as its
// item index.
constexpr MenuRow kItemRows[] = {{menu::kCommand, 0, 8}, {menu::kCommand, 0, 8}};
constexpr MenuRow kFormatRows[] = {{menu::kCommand, 2, 7}, {menu::kCommand, 4, 2}};

// Milliseconds cut to 32 bits, so the count wraps to 0 after about 49.7 days; Redraw only uses
// differences, which survive the wrap.
std::uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

CVectorDlg::CVectorDlg(int, const DisplayHostTable* host, const QwInfo* record)
    : m_table(*host), m_host(FirstNineEntries(host)), m_clock(&SteadyTicks)
{
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // There are no graphs yet, so this filter gets null pointers; windowInit replaces it once they
    // exist.
    m_filter = std::make_unique<CVectorDataFilter>(&m_record, &m_settings, std::array<CVectorGraph*, 2>{});
    m_texts = std::make_shared<CStrResManager>(&m_table, kTextNames, kTextCount);
    m_itemMenu = std::make_shared<CMenuRoot>();
    m_formatMenu = std::make_shared<CMenuRoot>();
    for (CMenuRoot* menu : {m_itemMenu.get(), m_formatMenu.get()}) {
        menu->SetStrResManager(m_texts.get());
        menu->SetHostTable(&m_table);
    }
    m_currentMenu = m_formatMenu.get();
    registerCommands();
    m_counts = CountsOf(record);
    m_record.Assign(record);
    m_filter->SetCounts(m_counts);
    m_settings.SetRecord(m_record.record());
    m_defaults.SetRecord(m_record.record());
    m_settings.Load(m_table.currentSettings);
    m_defaults.Load(m_table.defaultSettings);
}

CVectorDlg::~CVectorDlg()
{
    // Waits for a frame copy in progress before the taken frame is let go.
    std::scoped_lock lock(m_frameLock);
    m_taken.Clear();
}

void CVectorDlg::post(std::function<void()> work)
{
    // Queued even when called on the user-interface thread: the work runs from the event loop
    // after the caller has returned and released its locks. Qt discards work still pending when
    // this window is destroyed.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CVectorDlg::postRedraw()
{
    post([this] { Redraw(); });
}

// A setter's code is its getter's plus 256, and it names that getter in its third argument: 3
// reads the voltage magnitude, 259 writes it. Codes 257 to 260 act on the current vector. The
// lambdas refer to m_settings, which lives as long as this window.
void CVectorDlg::registerCommands()
{
    CVectorConfig& s = m_settings;
    Register<std::int32_t()>(m_commands, 1, -1, -1, [&s] { return s.GetCurrentObject(); });
    Register<int(std::int32_t)>(m_commands, 257, 1, -1,
                                [&s](std::int32_t v) { return s.SetObject(s.GetCurrent(), v) ? 1 : 0; });
    Register<bool()>(m_commands, 2, -1, -1, [&s] { return s.GetCurrentNumeric(); });
    Register<int(bool)>(m_commands, 258, 2, -1,
                        [&s](bool v) { return s.SetNumeric(s.GetCurrent(), v) ? 1 : 0; });
    Register<float()>(m_commands, 3, -1, -1, [&s] { return s.GetCurrentUMag(); });
    Register<int(float)>(m_commands, 259, 3, -1,
                         [&s](float v) { return s.SetUMag(s.GetCurrent(), v) ? 1 : 0; });
    Register<float()>(m_commands, 4, -1, -1, [&s] { return s.GetCurrentIMag(); });
    Register<int(float)>(m_commands, 260, 4, -1,
                         [&s](float v) { return s.SetIMag(s.GetCurrent(), v) ? 1 : 0; });
    Register<std::uint32_t()>(m_commands, 5, -1, -1, [&s] { return s.GetFormat(); });
    Register<int(std::uint32_t)>(m_commands, 261, 5, -1,
                                 [&s](std::uint32_t v) { return s.SetFormat(v) ? 1 : 0; });
    Register<std::uint32_t()>(m_commands, 6, -1, -1, [&s] { return s.GetCurrent(); });
    Register<int(std::uint32_t)>(m_commands, 262, 6, -1,
                                 [&s](std::uint32_t v) { return s.SetCurrent(v) ? 1 : 0; });
    for (std::uint32_t apply : {0u, 256u})
        Register<int(std::uint32_t, std::uint32_t)>(
            m_commands, apply, -1, -1,
            [this](std::uint32_t setting, std::uint32_t) { return NotifySetting(setting); });
}

int CVectorDlg::Command(int code, void* data, std::uint32_t* size)
{
    return m_commands.ExecCmd(static_cast<std::uint32_t>(code), data, size);
}

int CVectorDlg::NotifySetting(std::uint32_t setting)
{
    // Indexed by the getter code of the setting, e.g. 5 gives kFormat. Setting 6, the choice of
    // the current vector, lies past the six entries and becomes kNone, which changes no graph.
    static constexpr int kChanges[] = {kNone, kObject, kNumeric, kUMag, kIMag, kFormat};
    const int change = setting < std::size(kChanges) ? kChanges[setting] : kNone;
    // Nothing needs posting before the window is made, because windowInit reads the settings as
    // they are then.
    if (!m_windowMade)
        return 0;
    post([this, change] { OnSettingChanged(change); });
    return 1;
}

void CVectorDlg::buildMenus()
{
    // Empties the root first, so building again does not double the rows. The lambdas copy row and
    // r because both are gone when the menu calls them.
    const auto build = [this](CMenuRoot& menu, std::int32_t rootText, const MenuRow* rows,
                              std::size_t count) {
        menu.Root()->RemoveAllChildren();
        menu.Root()->SetTextId(rootText);
        for (std::size_t r = 0; r < count; ++r) {
            const MenuRow row = rows[r];
            auto* node = new CMenuNode;
            node->SetKind(row.kind);
            node->SetTextId(row.text);
            // The value goes on a second line in brackets, except for code 8, whose text is just
            // the number: key 0 reads 1.
            node->SetValueText([this, row](std::uint32_t key, std::string& text) {
                const auto braced = [](const std::string& inner) { return "\r\n(" + inner + ")"; };
                switch (row.code) {
                case 2:
                    text = braced(m_texts->TextByIndex(m_settings.GetCurrentNumeric() ? 12 : 13));
                    break;
                case 3:
                case 4: {
                    char value[32];
                    std::snprintf(value, sizeof value, "%.2f",
                                  row.code == 3 ? m_settings.GetCurrentUMag() : m_settings.GetCurrentIMag());
                    text = braced(value);
                    break;
                }
                case 7:
                    text = braced(m_texts->TextByIndex(m_settings.GetFormat() == 2 ? 11 : 10));
                    break;
                case 8:
                    text = std::to_string(key + 1);
                    break;
                default:
                    break;
                }
                return 1;
            });
            // The row's position r serves twice in OpenConfigDialog: as the soft key to place the
            // dialog beside and as the item index.
            node->SetAction(
                [this, row, r](std::uint32_t) { return OpenConfigDialog(row.code, static_cast<int>(r)); });
            // The second vector's key shows only while its graph does: a stored format 0 lays out one
            // graph, as format 1.
            node->SetVisibleTest(
                [this, row, r] { return !(row.text == 0 && r == 1 && m_settings.GetLayoutFormat() == 1); });
            menu.Root()->AddChild(node);
        }
    };
    build(*m_itemMenu, 1, kItemRows, std::size(kItemRows));
    build(*m_formatMenu, 2, kFormatRows, std::size(kFormatRows));
}

void CVectorDlg::moveToRecord(const QwInfo* record)
{
    setGeometry(static_cast<int>(record->get(qwinfo::client_x)),
                static_cast<int>(record->get(qwinfo::client_y)),
                static_cast<int>(record->get(qwinfo::client_width)),
                static_cast<int>(record->get(qwinfo::client_height)));
}

void CVectorDlg::windowInit()
{
    // The layout format is a divisor here, so a stored format of 0 must already count as 1.
    const std::uint32_t format = m_settings.GetLayoutFormat();
    // Whole pixels: a height of 401 with format 2 gives two bands of 200 and leaves the last row
    // to the black background. With format 1 the second graph lies just below the window and is
    // hidden.
    const int h = height() / static_cast<int>(format);
    for (int i = 0; i < 2; ++i) {
        // The window is the parent and deletes the graph; m_graphs only watches it.
        auto* graph = new CVectorGraph(this);
        graph->setObjectName(QStringLiteral("VectorGraph%1").arg(2024 + i));
        graph->setGeometry(0, i * h, width(), h);
        graph->SetRepaintOnData(false);
        graph->ClearTexts();
        graph->SetNumeric(m_settings.GetCurrentNumeric());
        graph->setVisible(static_cast<std::uint32_t>(i) < format);
        m_graphs[static_cast<std::size_t>(i)] = graph;
    }
    // A new filter has neither counts nor items, so it needs SetCounts and a Resolve per graph
    // before the first redraw.
    m_filter = std::make_unique<CVectorDataFilter>(
        &m_record, &m_settings, std::array<CVectorGraph*, 2>{m_graphs[0].data(), m_graphs[1].data()});
    m_filter->SetCounts(m_counts);
    m_filter->Resolve(0);
    m_filter->Resolve(1);
    postRedraw();
    m_timer = startTimer(static_cast<int>(kRedrawInterval));
}

int CVectorDlg::ShowDisplay(const QwInfo* record)
{
    if (!record)
        return 0;
    // A copy taken before Assign overwrites the record, so that the old wiring and synchronisation
    // source can be compared with the new ones below.
    const QwInfo kept = m_record.record() ? *m_record.record() : QwInfo();
    {
        // The acquisition thread copies updates by these counts under the same lock: they never change in
        // the middle of a copy.
        std::scoped_lock lock(m_frameLock);
        m_counts = CountsOf(record);
    }
    m_record.Assign(record);
    m_settings.SetRecord(m_record.record());
    m_defaults.SetRecord(m_record.record());
    m_settings.Load(m_table.currentSettings);
    m_defaults.Load(m_table.defaultSettings);
    DisplayModeRecord mode;
    CallRequest(m_host.Request, displayrequest::kMode, &mode);
    // On a later show the graphs and menus are kept; the window is only moved, shown and brought
    // up to date.
    if (m_windowMade) {
        {
            std::scoped_lock lock(m_frameLock);
            m_filter->SetCounts(m_counts);
        }
        moveToRecord(record);
        show();
        m_visible = true;
        postRedraw();
        // The items shown depend on the wiring, so they are resolved again. The redraw posted
        // above runs after this method returns and already sees them; further ones within the same
        // second are dropped by Redraw.
        const bool wiringChanged =
            kept.get(qwinfo::wiring).toVector() != record->get(qwinfo::wiring).toVector();
        if (wiringChanged) {
            std::scoped_lock lock(m_frameLock);
            m_filter->Resolve(0);
            m_filter->Resolve(1);
            postRedraw();
        }
        if (kept.get(qwinfo::hrm_pll_src) != record->get(qwinfo::hrm_pll_src))
            postRedraw();
        return 1;
    }
    // When the host's window is not found m_windowMade stays false, so the next call tries again
    // from here.
    QWidget* parent = terminal::FindHostWindow(record->get(qwinfo::main_wnd_handle));
    if (!parent)
        return 0;
    // setParent moves the widget to (0, 0) of its new parent and hides it, so the geometry and
    // show() have to come after it.
    setParent(parent);
    moveToRecord(record);
    m_windowMade = true;
    // Comes before show(), whose resize event lays out the graphs through the filter and needs the
    // one that knows them.
    windowInit();
    registerCommands();
    buildMenus();
    show();
    m_visible = true;
    return 1;
}

int CVectorDlg::HideDisplay()
{
    CloseConfigDialog();
    // Makes TakeFrame drop updates from now on. The timer runs on, so after a second hidden a
    // frame is wanted as soon as the display is shown again.
    m_visible = false;
    hide();
    return 1;
}

int CVectorDlg::TakeFrame(const QW_DATA_HDR* header, const QW_DATA_EX* extended)
{
    // These flags are read without the lock, so an update arriving during a redraw is dropped
    // instead of holding up the acquisition thread. m_frameWanted stays set, and a later update is
    // taken.
    if (!m_visible || m_drawing)
        return 1;
    if (m_frameWanted) {
        std::scoped_lock lock(m_frameLock);
        // Copied with this display's own counts and bounded by the update's: a refused copy leaves the
        // display without a frame rather than allocating for absurd counts.
        m_taken.Take(header, extended, m_counts);
        postRedraw();
        // Cleared even if the copy was refused, so the next attempt waits for the next timer tick.
        m_frameWanted = false;
    }
    return 0;
}

int CVectorDlg::TakeFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    if (!m_visible || m_drawing)
        return 1;
    if (m_frameWanted) {
        std::scoped_lock lock(m_frameLock);
        // The frame is kept when it is what the bounded copies would be; else copied as above.
        m_taken.Take(frame, m_counts);
        postRedraw();
        m_frameWanted = false;
    }
    return 0;
}

bool CVectorDlg::FrameShared()
{
    std::scoped_lock lock(m_frameLock);
    return m_taken.Shared();
}

int CVectorDlg::Redraw()
{
    if (!m_windowMade || !isVisible() || m_drawing)
        return 1;
    const std::uint32_t now = m_clock();
    // The unsigned difference stays right when the tick count wraps: from 4294967000 to 704 it is
    // 1000, so the redraw goes ahead. m_redrawnOnce lets the first one through when the clock
    // itself is still below 1000. A dropped call is not queued again.
    if (m_redrawnOnce && now - m_lastRedraw < kRedrawInterval)
        return 1;
    m_lastRedraw = now;
    m_redrawnOnce = true;
    // Set before the lock is requested, so that TakeFrame turns away instead of waiting for it.
    m_drawing = true;
    int result;
    {
        std::scoped_lock lock(m_frameLock);
        result = m_filter->Update(&m_taken.Header(), &m_samples, &m_taken.Extended());
    }
    m_drawing = false;
    return result;
}

int CVectorDlg::OnSettingChanged(int change)
{
    // Told before the visibility test, so it also sees changes that a hidden display does not
    // carry out.
    if (m_changeObserver)
        m_changeObserver(change);
    if (!m_windowMade || !isVisible())
        return 1;
    std::scoped_lock lock(m_frameLock);
    // A change code does not say which vector it concerns, so the operations run for both graphs.
    const auto each = [](auto operation) {
        for (std::uint32_t i = 0; i < 2; ++i)
            operation(i);
    };
    switch (change) {
    case kObject:
        each([this](std::uint32_t i) { m_filter->Resolve(i); });
        postRedraw();
        break;
    case kNumeric:
        // The key's text contains Show or Hide, so it has to be written again.
        m_currentMenu->RefreshSelected();
        for (auto& graph : m_graphs)
            if (graph)
                graph->SetNumeric(m_settings.GetCurrentNumeric());
        postRedraw();
        break;
    case kUMag:
        each([this](std::uint32_t i) { m_filter->ApplyUMag(i); });
        postRedraw();
        break;
    case kIMag:
        each([this](std::uint32_t i) { m_filter->ApplyIMag(i); });
        postRedraw();
        break;
    case kUScale:
        each([this](std::uint32_t i) { m_filter->UpdateUScale(i); });
        break;
    case kIScale:
        each([this](std::uint32_t i) { m_filter->UpdateIScale(i); });
        break;
    case kFormat:
        m_currentMenu->RefreshSelected();
        m_filter->Layout(rect());
        postRedraw();
        break;
    case kBothMag:
        each([this](std::uint32_t i) { m_filter->ApplyUMag(i); });
        each([this](std::uint32_t i) { m_filter->ApplyIMag(i); });
        postRedraw();
        break;
    default:
        break;
    }
    return 0;
}

int CVectorDlg::OpenConfigDialog(int kind, int index)
{
    // Pressing the key of the dialog already open leaves it as it is, with its current state.
    if (m_dialog && m_dialog->GetKind() == kind && m_dialog->GetItemIndex() == index)
        return 1;
    // Only one dialog is open at a time; the old one is closed even if the new kind turns out to
    // have none.
    CloseConfigDialog();
    CConfigDlg* dialog = CreateConfigDlg(kind, this);
    if (!dialog)
        return 2;
    // Stays all zero when the host offers no GetSoftKeyRect; the callout then gets an empty
    // rectangle.
    RECT key{};
    if (m_host.GetSoftKeyRect)
        m_host.GetSoftKeyRect(index, &key);
    dialog->SetSettings(&m_settings, &m_defaults);
    dialog->SetOwner(this);
    dialog->SetHost(&m_host);
    dialog->SetRecord(m_record.record());
    dialog->SetTextResources(m_texts.get());
    dialog->SetItemIndex(index);
    dialog->InitDialog();
    // The key's corner is in screen coordinates and the dialog is a child of this window. With the
    // window at x = 100, a key from 900 to 1000 becomes x = 800, width 100.
    const QPoint topLeft = mapFromGlobal(QPoint(key.left, key.top));
    dialog->ShowCallout(QRect(topLeft, QSize(key.right - key.left, key.bottom - key.top)));
    dialog->show();
    dialog->raise();
    m_dialog = dialog;
    return 1;
}

int CVectorDlg::BackInConfigDialog()
{
    if (!m_dialog)
        return 1;
    m_dialog->OnKey(terminal::kKeyBack);
    // The back key may only leave an inner step of the dialog; it is deleted just when it has
    // hidden itself.
    if (!m_dialog->isVisible())
        CloseConfigDialog();
    return 0;
}

int CVectorDlg::CloseConfigDialog()
{
    if (!m_dialog)
        return 1;
    // Deletes at once, which also sets m_dialog to null, so this must not be reached from inside
    // the dialog's own methods. The result 0 tells DispatchKey that a dialog was really closed.
    delete m_dialog.data();
    return 0;
}

int CVectorDlg::DispatchKey(int key)
{
    // A key is offered to the dialog, then to the current menu, then to the display itself. The
    // leave key skips the dialog, which would otherwise be able to keep it.
    if (m_dialog && key != terminal::kKeyLeave) {
        const int answer = m_dialog->OnKey(key);
        // This answer to the back key means the dialog is finished, so it is removed here, after
        // its OnKey has returned.
        if (key == terminal::kKeyBack && answer == terminal::kKeyHandledClearedSoftKeys) {
            CloseConfigDialog();
            return terminal::kKeyHandledClearedSoftKeys;
        }
        if (answer != terminal::kKeyNotHandled)
            return answer;
    }
    if (m_currentMenu && m_currentMenu->OnKey(static_cast<std::uint32_t>(key)) != terminal::kKeyNotHandled)
        return terminal::kKeyHandled;
    switch (key) {
    case 23:
    case 24:
        m_currentMenu = key == 23 ? m_itemMenu.get() : m_formatMenu.get();
        m_currentMenu->ShowRoot();
        return CloseConfigDialog() == 0 ? terminal::kKeyHandledClearedSoftKeys : terminal::kKeyHandled;
    case terminal::kKeyActivate:
        CloseConfigDialog();
        // Comes before ShowRoot, so that the keys set by the item menu are not overwritten.
        if (m_host.SetSoftKey)
            m_host.SetSoftKey(-1, nullptr, 0);
        m_currentMenu = m_itemMenu.get();
        m_currentMenu->ShowRoot();
        return terminal::kKeyHandledClearedSoftKeys;
    case terminal::kKeyLeave:
        return CloseConfigDialog() == 0 ? terminal::kKeyHandledClearedSoftKeys : terminal::kKeyHandled;
    default:
        return terminal::kKeyNotHandled;
    }
}

void CVectorDlg::ApplyChange(const void* data, int code)
{
    // Changes missed while hidden are made up for by the next ShowDisplay, which assigns the whole
    // record.
    if (!m_windowMade || !isVisible() || !m_record.record())
        return;
    // The record is updated first, because the direct calls below and the posted ones read the new
    // values from it.
    m_record.Update(data, static_cast<std::uint32_t>(code));
    std::scoped_lock lock(m_frameLock);
    switch (code) {
    case 0:
        // Resizing a visible window calls resizeEvent right here, which takes m_frameLock a second
        // time on this thread; that is why the mutex is recursive.
        moveToRecord(m_record.record());
        break;
    case 2:
    case 4:
        post([this] { OnSettingChanged(kUScale); });
        break;
    case 3:
    case 5:
    case 10:
    case 21:
    case 46:
        post([this] { OnSettingChanged(kIScale); });
        break;
    case 6:
        m_filter->Resolve(0);
        m_filter->Resolve(1);
        postRedraw();
        break;
    case 15:
        postRedraw();
        break;
    // The items are resolved at once and the scales updated by posted calls, which therefore work
    // on the new items.
    case CQwInfoWrapper::kBulkDevice:
        m_filter->Resolve(0);
        m_filter->Resolve(1);
        post([this] { OnSettingChanged(kUScale); });
        post([this] { OnSettingChanged(kIScale); });
        break;
    default:
        break;
    }
}

void CVectorDlg::timerEvent(QTimerEvent* event)
{
    // Only asks for a frame: the redraw follows when the next update arrives, so without updates
    // the timer causes none.
    if (event->timerId() == m_timer)
        m_frameWanted = true;
}

void CVectorDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before that the filter has no graphs to lay out.
    if (m_windowMade) {
        std::scoped_lock lock(m_frameLock);
        m_filter->Layout(rect());
    }
}

void CVectorDlg::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

// The dialog starts without a parent and belongs to this object. Once shown, the host's window may
// delete it as its child; m_guard then turns null, which keeps the destructor from deleting it
// twice.
CVectorSubDisplayImpl::CVectorSubDisplayImpl(int id, const DisplayHostTable* host, const QwInfo* record)
    : m_dialog(new CVectorDlg(id, host, record)), m_guard(m_dialog)
{
}

CVectorSubDisplayImpl::~CVectorSubDisplayImpl()
{
    delete m_guard.data(); // gone already when the host's window took it along
}

int CVectorSubDisplayImpl::Show(const QwInfo* record)
{
    return m_guard ? m_guard->ShowDisplay(record) : 1;
}

int CVectorSubDisplayImpl::OnData(const QW_DATA_HDR* header, const QW_DATA*, const QW_DATA_EX* extended)
{
    // Only the atomics and the frame lock are touched here, on the acquisition thread.
    return m_dialog ? m_dialog->TakeFrame(header, extended) : 1;
}

int CVectorSubDisplayImpl::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    // An empty frame counts as dropped, and the last one taken stays in use.
    if (!frame)
        return 1;
    return m_dialog ? m_dialog->TakeFrame(frame) : 1;
}

int CVectorSubDisplayImpl::Hide()
{
    if (m_guard)
        m_guard->HideDisplay();
    return 1;
}

int CVectorSubDisplayImpl::OnKey(int key)
{
    return m_guard ? m_guard->DispatchKey(key) : terminal::kKeyNotHandled;
}

void CVectorSubDisplayImpl::OnChange(int code, const void* data)
{
    if (m_guard)
        m_guard->ApplyChange(data, code);
}

int CVectorSubDisplayImpl::OnEvent(int, int code, void* data, std::uint32_t* size)
{
    return m_guard ? m_guard->Command(code, data, size) : 0;
}

int CVectorSubDisplayImpl::SetRecord(const QwInfo*)
{
    // Stores nothing: the display takes its record through Show and OnChange.
    return 0;
}
