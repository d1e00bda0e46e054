/*
 * Hosts a display that a loaded module supplies inside a Qt widget and passes the host's calls on
 * to it. Attach loads the module, obtains the display from its GetInterface export and stores it
 * in m_display; Show, frames, keys, changes and settings then go through that pointer. Before a
 * successful Attach, or after ReleaseDisplay, those calls do nothing or return a neutral value.
 * Records are copied into m_record and given this widget's size before Show hands them to the
 * display. Ribbon calls stay in the view and go to its own hooks.
 */
#include "views/host/InvokeViewBase.h"

#include "compat/module/Module.h"
#include "terminal/HostWindow.h"
#include "views/host/CfgInvokerBase.h"
#include "views/host/ViewLog.h"
#include "views/host/ViewParts.h"

#include <log4cplus/loggingmacros.h>

#include <QResizeEvent>
#include <QShowEvent>

namespace views {

namespace {

// Where the modules lie, below the program folder. They are loaded by absolute path from there; the
// process's library search path is never changed for them.
constexpr const char* kModuleFolder = "Views/qw";

} // namespace

CInvokeViewBase::CInvokeViewBase(std::string moduleFile, int interfaceId, AttachRecord attachRecord,
                                 QWidget* parent)
    : LivePane(parent), m_moduleFile(std::move(moduleFile)), m_interfaceId(interfaceId),
      m_attachRecord(attachRecord)
{
}

CInvokeViewBase::~CInvokeViewBase()
{
    // The display's code lives in the module, so the display must be gone before the library is
    // unloaded.
    ReleaseDisplay();
    compat::FreeModule(m_module);
    m_module = nullptr;
}

void CInvokeViewBase::ReleaseDisplay()
{
    // The pointer is taken out before Hide and Release run, so a call coming back in meanwhile
    // finds no display, and a second ReleaseDisplay does nothing.
    if (IQwSubDisplay* display = m_display.exchange(nullptr)) {
        display->Hide();
        display->Release();
    }
}

int CInvokeViewBase::RecreateDisplay(const QwInfo* record)
{
    if (!m_module)
        return 0;
    // The old display goes first; if GetInterface then gives none, the view stays without a
    // display while the module remains loaded.
    ReleaseDisplay();
    const auto getInterface = compat::GetModuleFunction<GetInterfaceFunction>(m_module, kGetInterfaceExport);
    IQwSubDisplay* display = getInterface ? getInterface(m_interfaceId, &m_host, record) : nullptr;
    if (!display)
        return Refuse("GetInterface gave no display");
    m_display = display;
    return 1;
}

bool CInvokeViewBase::QueryInterface(int id, void** out)
{
    // With several bases, each interface has its own address within the object, so the cast to the
    // right base has to happen here, before the pointer leaves as void*.
    LivePane* self = this;
    return AnswerPart(id, out,
                      {{IID_SELF, self},
                       {IID_DEV_CONTROLLER, self},
                       {IID_DISPLAY, static_cast<IQwDisplay*>(this)},
                       {IID_VIEW, static_cast<IAnalysis*>(this)},
                       {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                       {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

int CInvokeViewBase::Refuse(const char* step, const std::string& detail)
{
    LOG4CPLUS_ERROR(ViewLogger(), "display module " << m_moduleFile << ": " << step
                                                    << (detail.empty() ? "" : ": ") << detail);
    return 0;
}

void CInvokeViewBase::Place(QwInfo& record)
{
    // The origin is 0,0 wherever the widget sits in its parent, because the window number passed
    // below is asked for this widget.
    record.set(qwinfo::client_x, 0u);
    record.set(qwinfo::client_y, 0u);
    record.set(qwinfo::client_width, static_cast<std::uint32_t>(width()));
    record.set(qwinfo::client_height, static_cast<std::uint32_t>(height()));
    record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(this));
}

int CInvokeViewBase::Attach(const void* hostTable, QwInfo* info)
{
    // Set before any check, so even a refused or repeated Attach changes what ShowLastRecord
    // shows, and a null info clears it. Only the pointer is kept: the record must live until it is
    // replaced.
    m_lastRecord = info;
    if (m_display.load())
        return 1;
    if (m_moduleFile.empty())
        return Refuse("no module file named");
    // The modules are the program's own, in Views/qw/: a name with a folder part (an absolute path, a step
    // up) would load whatever library it reaches.
    if (m_moduleFile.find_first_of("/\\") != std::string::npos)
        return Refuse("not a file name of Views/qw/, nothing loaded");
    if (!hostTable)
        return Refuse("no host table given, nothing loaded");
    // The module is given the address of this member copy, not of the caller's table.
    m_host = *static_cast<const DisplayHostTable*>(hostTable);

    std::string error;
    // A module loaded by an earlier attempt that failed later is reused, not loaded again.
    if (!m_module) {
        m_module = compat::LoadModule(m_moduleFile, kModuleFolder, &error);
        if (!m_module)
            return Refuse("library not loaded",
                          compat::ResolveModulePath(m_moduleFile, kModuleFolder) + ": " + error);
    }
    const auto getInterface =
        compat::GetModuleFunction<GetInterfaceFunction>(m_module, kGetInterfaceExport, &error);
    if (!getInterface)
        return Refuse("export GetInterface missing", error);

    const QwInfo* record = info;
    // With PlacedCopy the module sees the copy holding size and window, and the caller's record
    // stays unchanged; otherwise it gets the caller's pointer, which may be null.
    if (info && m_attachRecord == AttachRecord::PlacedCopy) {
        m_record = *info;
        Place(m_record);
        record = &m_record;
    }
    IQwSubDisplay* display = getInterface(m_interfaceId, &m_host, record);
    if (!display)
        return Refuse("GetInterface gave no display");
    m_display = display;
    return 1;
}

void CInvokeViewBase::Show(QwInfo* info)
{
    // A null info keeps the earlier record for ShowLastRecord, though ShowModule shows nothing for
    // it.
    if (info)
        m_lastRecord = info;
    ShowModule(info);
}

void CInvokeViewBase::ShowLastRecord()
{
    if (m_lastRecord)
        Show(m_lastRecord);
}

int CInvokeViewBase::ShowModule(QwInfo* info)
{
    IQwSubDisplay* display = m_display.load();
    if (!info || !display)
        return 0;
    m_elements = static_cast<int>(info->get(qwinfo::channel));
    m_groups = static_cast<int>(info->get(qwinfo::max_element_group));
    // The display gets a pointer to this member, whose contents the next ShowModule overwrites.
    m_record = *info;
    Place(m_record);
    return display->Show(&m_record);
}

void CInvokeViewBase::OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended,
                             int, int, int)
{
    // All three parts are dereferenced to build the frame, so a call lacking one is dropped.
    if (header && samples && extended)
        OnFrame(QwLiveFrame::Make(*header, *samples, *extended));
}

void CInvokeViewBase::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    ForwardFrame(frame);
}

void CInvokeViewBase::ForwardFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    IQwSubDisplay* display = m_display.load();
    if (display && frame)
        display->OnFrame(frame);
}

void CInvokeViewBase::Hide()
{
    if (IQwSubDisplay* display = m_display.load())
        display->Hide();
}

int CInvokeViewBase::OnKey(int key)
{
    IQwSubDisplay* display = m_display.load();
    return display ? display->OnKey(key) : terminal::kKeyNotHandled;
}

void CInvokeViewBase::OnChange(int code, void* data)
{
    // The display hears of the change first, with the host's rectangle. For 10,20,300,200 it gets
    // those values, and if setGeometry changes the size of the visible widget, resizeEvent then
    // sends it 0,0,300,200.
    if (IQwSubDisplay* display = m_display.load())
        display->OnChange(code, data);
    if (code == terminal::kChangeRectangle && data) {
        const auto* rect = static_cast<const terminal::DisplayRect*>(data);
        setGeometry(rect->x, rect->y, rect->width, rect->height);
        update();
    }
}

int CInvokeViewBase::SendModuleEvent(int code, void* data, std::uint32_t* size)
{
    IQwSubDisplay* display = m_display.load();
    return display ? display->OnEvent(0, code, data, size) : 0;
}

bool CInvokeViewBase::BindSettings(CCfgInvokerBase& invoker)
{
    if (!m_display.load()) {
        // An empty binding replaces any earlier one, so the invoker keeps no callback from before.
        invoker.Bind({});
        return false;
    }
    // The display is looked up at each call, so the binding still works after RecreateDisplay. It
    // captures this view, so the invoker must not call it once the view is deleted.
    invoker.Bind([this](std::uint32_t code, void* data, std::uint32_t* size) -> std::uint32_t {
        IQwSubDisplay* display = m_display.load();
        return display ? static_cast<std::uint32_t>(display->OnEvent(0, static_cast<int>(code), data, size))
                       : 0;
    });
    return true;
}

void CInvokeViewBase::OnCommand(int id, void*, IToolbarCallback* bars)
{
    // m_bars is set only while the hook runs, so hooks must not count on it later.
    m_bars = bars;
    OnRibbonCommand(id, bars ? bars->FindControl(id) : nullptr);
    m_bars = nullptr;
}

void CInvokeViewBase::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (!update)
        return;
    m_bars = bars;
    QAction* control = bars ? bars->FindControl(update->id) : nullptr;
    // The list is filled before the update hook runs, and the control is adjusted last, from the
    // update that hook has filled in.
    FillRibbonList(update->id, control);
    OnRibbonUpdate(update);
    UpdateRibbonControl(update, control);
    m_bars = nullptr;
}

void CInvokeViewBase::FillRibbonList(int, QAction*) {}
void CInvokeViewBase::UpdateRibbonControl(shell::CommandUpdate*, QAction*) {}
void CInvokeViewBase::OnRibbonCommand(int, QAction*) {}
void CInvokeViewBase::OnRibbonUpdate(shell::CommandUpdate*) {}

void CInvokeViewBase::Release()
{
    // The view must have been created with new, and the caller must not touch it afterwards.
    delete this;
}

QWidget* CInvokeViewBase::Create(QWidget* parent)
{
    // A parent also deletes its children in Qt, so Release has to come before the parent's
    // destruction or not at all.
    setParent(parent);
    setObjectName(QStringLiteral("0xE900"));
    if (parent)
        setGeometry(parent->rect());
    // setParent hides the widget, so it has to be shown again; doing it after setGeometry lets
    // showEvent report the final size.
    show();
    return this;
}

QWidget* CInvokeViewBase::GetHwnd()
{
    return this;
}

void CInvokeViewBase::resizeEvent(QResizeEvent* event)
{
    LivePane::resizeEvent(event);
    IQwSubDisplay* display = m_display.load();
    if (!display)
        return;
    const terminal::DisplayRect rect{0, 0, event->size().width(), event->size().height()};
    display->OnChange(terminal::kChangeRectangle, &rect);
}

void CInvokeViewBase::showEvent(QShowEvent* event)
{
    LivePane::showEvent(event);
    IQwSubDisplay* display = m_display.load();
    if (!display)
        return;
    // A resize that came before the display existed was not passed on, so the current size is sent
    // again whenever the widget is shown.
    const terminal::DisplayRect rect{0, 0, width(), height()};
    display->OnChange(terminal::kChangeRectangle, &rect);
}

} // namespace views
