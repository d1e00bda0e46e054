/*
 * Runs the window of a power meter: it shows the meter's settings and sends the user's changes to
 * it. A connection report starts FullRefresh, which reads the settings through m_pm and puts them
 * into controls found by name; a disconnection empties them again. Clicks and list choices come in
 * by control name and go through the Handlers table to a member function, while scaling edits have
 * a path of their own. m_pm is null when no device with that interface is attached, and the show
 * methods rely on their caller having tested it. The crest factor is shared with the range menus
 * and the configuration dialog.
 */
#include "devprop/powermeter/CQW4XWnd.h"

#include "app/sdk/IPMDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/ListFill.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/CDevIPAddress.h"
#include "devprop/powermeter/CConfigeration.h"
#include "devprop/powermeter/CStorageSetting.h"
#include "devprop/powermeter/CQW4XWndShared.h"
#include "devprop/powermeter/RangeSteps.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// Kept apart from the other names because ApplyEnableRules can leave these on while it turns the
// rest off.
const char* const kRangeDisplays[] = {"vdisplay", "vunit", "cdisplay", "aunit"};

const char* const kEnableButtons[] = {
    "rms",          "vmean",       "dc",          "vmax",         "vmin",       "vup",       "vdown",
    "ccurrent",     "vcurrent",    "cmax",        "cmin",         "cup",        "cdown",     "cconfig",
    "vconfig",      "vauto",       "extsensor",   "cauto",        "maxholdoff", "maxholdon", "avgoff",
    "avgon",        "lineoff",     "lineon",      "freoff",       "freon",      "scaloff",   "scalon",
    "startstorage", "stopstorage", "storageset",  "storagereset", "cf3",        "cf6",       "paramsave",
    "start_integ",  "stop_integ",  "reset_integ", "set_integ"};
const char* const kEnableLists[] = {"wiringtype", "updaterate", "synsrc", "math", "avgtype", "avgcount",
                                    "linefilter", "maxorder",   "pll",    "thd",  "filesave"};
const char* const kEnableCaptions[] = {
    "rmsl",        "vmeanl",  "dcl",      "vautol",    "extsensorl",  "cautol",     "wiringtypel",
    "updateratel", "synsrcl", "mathl",    "maxholdl",  "maxholdoffl", "maxholdonl", "avgstatu",
    "avgoffl",     "avgonl",  "avgtypel", "avgcountl", "linefilterl", "frel",       "displayl",
    "filesavel",   "cfator",  "cf3l",     "cf6l",      "maxorderl",   "plll",       "thdl",
    "freoffl",     "freonl",  "scall",    "scaloffl",  "scalonl",     "vtl",        "ctl",
    "sfl",         "hgl"};
// The controls held while an integration runs. Math, averaging, storage and the integration
// buttons themselves are not in it, so IntegrationLock leaves them as they are.
const char* const kIntegrationLocked[] = {
    "rms",        "rmsl",        "extsensor",  "extsensorl",  "cauto",       "cautol",    "vauto",
    "vautol",     "vmean",       "vmeanl",     "dc",          "dcl",         "scall",     "scaloffl",
    "scalonl",    "cfator",      "cf3",        "cf6",         "vcurrent",    "vmax",      "vmin",
    "vup",        "vdown",       "ccurrent",   "cmax",        "cmin",        "cup",       "cdown",
    "cconfig",    "vconfig",     "scaloff",    "scalon",      "freoff",      "freon",     "freoffl",
    "freonl",     "linefilterl", "frel",       "wiringtypel", "updateratel", "synsrcl",   "maxholdl",
    "maxholdoff", "maxholdoffl", "maxholdon",  "maxholdonl",  "thdl",        "maxorderl", "plll",
    "linefilter", "wiringtype",  "updaterate", "synsrc",      "thd",         "pll",       "maxorder"};

} // namespace

// Maps a control name to the member function that serves it and a fixed argument, such as 3 or 6
// for the crest factor. The row kind must fit the notification: OnClick runs only Option rows and
// OnItemSelect only Combo rows, so a name alone is not enough. Names must stay unique, since the
// search ends at the first match. The table is built once, on first use.
const std::vector<CQW4XWnd::HandlerRow>& CQW4XWnd::Handlers()
{
    using W = CQW4XWnd;
    constexpr RowKind O = RowKind::Option, C = RowKind::Combo, E = RowKind::Edit;
    static const std::vector<HandlerRow> rows = {
        {"rms", O, &W::OnInputMode, 0},
        {"vmean", O, &W::OnInputMode, 1},
        {"dc", O, &W::OnInputMode, 2},
        {"wiringtype", C, &W::OnWiring, 0},
        {"synsrc", C, &W::OnSynchronize, 0},
        {"math", C, &W::OnMath, 0},
        {"maxholdoff", O, &W::OnMaxHold, 0},
        {"maxholdon", O, &W::OnMaxHold, 1},
        {"avgoff", O, &W::OnAveragingState, 0},
        {"avgon", O, &W::OnAveragingState, 1},
        {"avgtype", C, &W::OnAveragingType, 0},
        {"avgcount", C, &W::OnAveragingCount, 0},
        {"linefilter", C, &W::OnLineFilter, 0},
        {"freoff", O, &W::OnFrequencyFilter, 0},
        {"freon", O, &W::OnFrequencyFilter, 1},
        {"scaloff", O, &W::OnScalingState, 0},
        {"scalon", O, &W::OnScalingState, 1},
        {"updaterate", C, &W::OnRate, 0},
        {"paramsave", O, &W::OnParamSave, 0},
        {"startstorage", O, &W::OnStartStorage, 0},
        {"stopstorage", O, &W::OnStopStorage, 0},
        {"storageset", O, &W::OnStorageSet, 0},
        {"storagereset", O, &W::OnStorageReset, 0},
        {"cf3", O, &W::OnCrestFactor, 3},
        {"cf6", O, &W::OnCrestFactor, 6},
        {"maxorder", C, &W::OnMaxOrder, 0},
        {"pll", C, &W::OnPllSource, 0},
        {"thd", C, &W::OnThd, 0},
        {"vauto", O, &W::OnVoltageAuto, 0},
        {"extsensor", O, &W::OnExtSensor, 0},
        {"cauto", O, &W::OnCurrentAuto, 0},
        {"vmax", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Largest)},
        {"vmin", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Smallest)},
        {"vup", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Up)},
        {"vdown", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Down)},
        {"cmax", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Largest)},
        {"cmin", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Smallest)},
        {"cup", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Up)},
        {"cdown", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Down)},
        {"cconfig", O, &W::OnShowConfig, 0},
        {"node1", O, &W::OnToggleSection, 0},
        {"node2", O, &W::OnToggleSection, 0},
        {"node3", O, &W::OnToggleSection, 0},
        {"node4", O, &W::OnToggleSection, 0},
        {"node5", O, &W::OnToggleSection, 0},
        {"node6", O, &W::OnToggleSection, 0},
        {"node41", O, &W::OnToggleSection, 0},
        {"node42", O, &W::OnToggleSection, 0},
        {"node43", O, &W::OnToggleSection, 0},
        {"node44", O, &W::OnToggleSection, 0},
        {"node45", O, &W::OnToggleSection, 0},
        {"node53", O, &W::OnToggleSection, 0},
        {"node54", O, &W::OnToggleSection, 0},
        {"node55", O, &W::OnToggleSection, 0},
        {"vt_1_edit", E, &W::OnScalingEdit, 0},
        {"vt_2_edit", E, &W::OnScalingEdit, 0},
        {"vt_3_edit", E, &W::OnScalingEdit, 0},
        {"ct_1_edit", E, &W::OnScalingEdit, 0},
        {"ct_2_edit", E, &W::OnScalingEdit, 0},
        {"ct_3_edit", E, &W::OnScalingEdit, 0},
        {"sf_1_edit", E, &W::OnScalingEdit, 0},
        {"sf_2_edit", E, &W::OnScalingEdit, 0},
        {"sf_3_edit", E, &W::OnScalingEdit, 0},
        {"hg_1_eidt", E, &W::OnScalingEdit, 0},
        {"hg_2_eidt", E, &W::OnScalingEdit, 0},
        {"hg_3_eidt", E, &W::OnScalingEdit, 0},
    };
    return rows;
}

CQW4XWnd::CQW4XWnd(QWidget* panel, RangeMenus& ranges) : AnalyserWindow(panel), m_ranges(ranges)
{
    setObjectName(QStringLiteral("CQW4XWnd"));
    // At most two jobs of this window run at the same time; more wait in the pool's queue.
    m_pool.setMaxThreadCount(2);
    // The call is queued so that it runs from the event loop, after the dialog's OK handler has
    // returned. With this window as its context, Qt drops the call if the window is destroyed
    // first.
    m_config = std::make_unique<CConfigeration>(m_ranges, [this] {
        // Message 1055: the menus' marks follow the flags the dialog stored.
        QMetaObject::invokeMethod(
            this, [this] { m_ranges.SyncChecks(m_crest); }, Qt::QueuedConnection);
    });
    m_sections = {
        {L1("node1"), L1("node1outter"), L1("node1container"), {}, 60},
        {L1("node2"), L1("node2outter"), L1("node2container"), {}, 117},
        {L1("node3"), L1("node3outter"), L1("node3container"), {}, 117},
        {L1("node4"), L1("node4outter"), L1("node4container"), {}, 0},
        {L1("node5"), L1("node5outter"), L1("node5container"), {}, 0},
        {L1("node6"), L1("node6outter"), L1("node6container"), {}, 80},
        {L1("node41"), {}, L1("node41container"), L1("node4"), 105},
        {L1("node42"), {}, L1("node42container"), L1("node4"), 66},
        {L1("node43"), {}, L1("node43container"), L1("node4"), 50},
        {L1("node44"), {}, L1("node44container"), L1("node4"), 300},
        {L1("node45"), {}, L1("node45container"), L1("node4"), 76},
        {L1("node53"), {}, L1("node53container"), L1("node5"), 45},
        {L1("node54"), {}, L1("node54container"), L1("node5"), 61},
        {L1("node55"), {}, L1("node55container"), L1("node5"), 40},
    };
    // The controls have to exist before ResetDisconnected at the end: it reaches them by name, and
    // SetText and Enable silently pass over a name they do not find.
    Build();
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { OnRefreshTimer(); });
    m_storageFlash.setInterval(kStorageFlashMs);
    connect(&m_storageFlash, &QTimer::timeout, this, [this] {
        // The refused start: one period "失败", the next "存储" again.
        ++m_storageTicks;
        // The first tick shows the failure and holds the button, the second restores it and stops
        // the timer. Setting the count back to 0 lets the next refused start begin at tick 1
        // again.
        if (m_storageTicks == 1) {
            SetText("startstorage", QStringLiteral("失败"));
            Enable("startstorage", false);
        } else if (m_storageTicks >= 2) {
            SetText("startstorage", QStringLiteral("存储"));
            Enable("startstorage", true);
            m_storageFlash.stop();
            m_storageTicks = 0;
        }
    });
    m_ranges.SetDialogWindow(m_config->MessageWindow());
    ResetDisconnected();
}

CQW4XWnd::~CQW4XWnd()
{
    // Jobs still running must end while the window's members exist, so this comes before anything
    // is taken down.
    m_pool.waitForDone();
    // m_ranges is only referenced and can outlive this window, whereas the dialog's message window
    // goes with m_config; the handle has to be withdrawn before that.
    m_ranges.SetDialogWindow(nullptr);
}

// --- controls ---

QWidget* CQW4XWnd::Control(const QString& name) const
{
    // Searches all descendants by object name and gives null when there is none, so callers test
    // the result.
    return findChild<QWidget*>(name);
}

void CQW4XWnd::SetText(const char* name, const QString& text)
{
    // Only labels and buttons take a text here; for another kind of control the call does nothing.
    QWidget* control = Control(L1(name));
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

void CQW4XWnd::Enable(const char* name, bool enable)
{
    if (QWidget* control = Control(L1(name)))
        control->setEnabled(enable);
}

void CQW4XWnd::SelectOption(std::initializer_list<const char*> names, int value)
{
    // -1: nothing was read, so none is selected; a value outside the group changes nothing.
    if (value != -1 && (value < 0 || value >= static_cast<int>(names.size())))
        return;
    // The order of names gives the values: with {"cf3", "cf6"}, value 1 checks cf6 and unchecks
    // cf3.
    int i = 0;
    for (const char* name : names) {
        if (auto* option = Find<QAbstractButton>(name))
            option->setChecked(i == value);
        ++i;
    }
}

void CQW4XWnd::SelectList(const char* name, int position)
{
    // The window's own selection never reaches the instrument.
    SelectQuietly(Find<QComboBox>(name), position);
}

void CQW4XWnd::SetCheck(const char* name, bool checked)
{
    // These boxes are push buttons with a picture and no check state of their own, so the state is
    // kept here by name.
    m_checks[L1(name)] = checked;
    if (auto* box = Find<QPushButton>(name))
        box->setIcon(Picture(checked ? "checked-n.png" : "check-n.png"));
}

const Qw4XModel* CQW4XWnd::Model() const
{
    // Null without a device, so callers test the result before filling lists that depend on the
    // model.
    return Device() ? CreateModelDescription(Device()->GetModel()) : nullptr;
}

// --- device ---

void CQW4XWnd::AttachDevice(IDevice* device)
{
    // Jobs started for the previous device have to finish before the device is exchanged under
    // them.
    WaitForJobs();
    if (!AttachTo(device, {DevEvent::Connected, DevEvent::Disconnected}))
        return;
    // The device can lack this interface. Its model and name are still shown then, but no report
    // is sent and nothing is read.
    m_pm = sdk::QueryAs<IPMDevController>(device, IID_DEV_CONTROLLER);
    Enable("connect_set", ConnectionType() != 3);
    SetText("qwtype", QString::fromStdWString(device->GetModel()));
    SetText("qwname", QString::fromStdWString(device->GetName()));
    if (!m_pm)
        return;
    m_config->SetController(m_pm);
    // The present state is reported the same way as a later change, so the first fill of the
    // window also goes through OnConnectionReport.
    if (device->IsConnected())
        PostConnectionReport(true);
    else
        PostConnectionReport(false);
}

void CQW4XWnd::ClearDevice()
{
    // The order matters: jobs end and both timers stop before the device and m_pm go, so nothing
    // still at work finds them missing.
    m_pool.waitForDone();
    m_refresh.stop();
    m_storageFlash.stop();
    // A flash cut off after its first tick would otherwise make the next one begin at its second.
    m_storageTicks = 0;
    AnalyserWindow::ClearDevice();
    m_pm = nullptr;
    // The dialog holds a copy of the pointer and tests it for null before sending defaults, so it
    // has to be cleared along with m_pm.
    m_config->SetController(nullptr);
}

void CQW4XWnd::OnConnectionReport(bool connected)
{
    // Event 7 and 8 of the shown device only (the base drops the others).
    if (!Device())
        return;
    // The interface is asked for anew at each report, and the dialog gets the same pointer, null
    // included, so that the two never disagree.
    m_pm = sdk::QueryAs<IPMDevController>(Device(), IID_DEV_CONTROLLER);
    m_config->SetController(m_pm);
    SetText("qwstatu", connected ? QStringLiteral("在线") : QStringLiteral("离线"));
    if (!m_pm)
        return;
    if (connected) {
        // Read into a local first: when the call fails (a result other than 0), the last known
        // factor stays.
        int crest = m_crest;
        if (m_pm->GetInputCrestFactor(crest) == 0)
            m_crest = crest;
        if (!m_refresh.isActive())
            m_refresh.start();
        FullRefresh();
    } else {
        m_refresh.stop();
        ResetDisconnected();
    }
    // Connection type 3 leaves the settings button off. The enable rules do not touch this button,
    // so it is set here after both branches.
    Enable("connect_set", ConnectionType() != 3);
}

void CQW4XWnd::OnRefreshTimer()
{
    // m_pm stays set when the meter goes offline, so the connection is tested separately.
    if (!m_pm || !Connected())
        return;
    int ms = 0;
    // Only the rate is followed between full refreshes. A failed read or an unlisted rate leaves
    // the list as it stands, since clearOther is false.
    if (m_pm->GetRate(&ms) == 0)
        ShowRate(ms, false);
}

// Reads everything from the meter and shows it. The enable rules turn whole groups on without
// regard to auto ranges or a running integration, so what depends on those is applied after them,
// near the end.
void CQW4XWnd::FullRefresh()
{
    if (!m_pm)
        return;
    ExpandAll();
    ApplyEnableRules(true, false);
    ShowInputMode();
    ShowRangesAndAuto();
    ShowGeneralSettings();
    ShowHarmonicStorageCrest();
    CollapseSubSections();
    if (Connected()) {
        Enable("connect_dev", false);
        Enable("disconnect_dev", true);
        const std::wstring model = Device()->GetModel();
        if (model.find(L"QW41") != std::wstring::npos)
            if (auto* rates = Find<QComboBox>("updaterate")) {
                const QSignalBlocker quiet(rates);
                // Rows are cut from the end, so positions 0 to 5 keep the meaning ShowRate gives
                // them, and a second refresh finds nothing more to remove. Signals are blocked
                // because removing the selected row changes the selection, which would otherwise
                // look like a user's choice.
                while (rates->count() > 6)
                    rates->removeItem(rates->count() - 1);
            }
        ApplyEnableRules(true, false);
        // The range buttons follow the auto states, but an integration holds them locked like the
        // other range controls: the lock comes last.
        if (m_voltagePending)
            SetRangeButtons(true, *m_voltagePending);
        if (m_currentPending)
            SetRangeButtons(false, *m_currentPending);
        int state = 0;
        m_pm->GetIntegrateState(state);
        // ShowIntegrationState locks the controls for state 1 but not for state 2, so both are
        // locked here before its buttons are set.
        if (state == 1 || state == 2)
            IntegrationLock(false);
        ShowIntegrationState(state);
    } else {
        Enable("connect_dev", true);
        Enable("disconnect_dev", false);
        ApplyEnableRules(false, false);
    }
    // Emptied so that a later refresh, whose auto state reads as neither 0 nor 1, does not apply
    // the answer of this one.
    m_voltagePending.reset();
    m_currentPending.reset();
}

void CQW4XWnd::ResetDisconnected()
{
    ExpandAll();
    Enable("connect_dev", true);
    Enable("disconnect_dev", false);
    // Position -1 clears the choice here and in the lists below, so that no setting of the meter
    // seems to be known while it is offline.
    SelectOption({"rms", "vmean", "dc"}, -1);
    SetText("aunitpre", QStringLiteral("m"));
    SetText("aunit", QStringLiteral("A"));
    SetText("vdisplay", QStringLiteral("0 "));
    SetText("cdisplay", QStringLiteral("0 "));
    SetCheck("vauto", false);
    SetCheck("extsensor", false);
    SetCheck("cauto", false);
    m_external = false;
    m_currentAuto = false;
    for (const char* list : {"wiringtype", "updaterate", "synsrc", "math", "avgtype", "avgcount",
                             "linefilter", "maxorder", "pll", "thd"})
        SelectList(list, -1);
    // Not a setting read from the meter: it is put on its first row here as well as in the full
    // refresh.
    SelectList("filesave", 0);
    SelectOption({"maxholdoff", "maxholdon"}, -1);
    SelectOption({"avgoff", "avgon"}, -1);
    SelectOption({"freoff", "freon"}, -1);
    SelectOption({"scaloff", "scalon"}, -1);
    SelectOption({"cf3", "cf6"}, -1);
    SetText("startstorage", QStringLiteral("存储"));
    CollapseSubSections();
    ApplyEnableRules(false, false);
}

// Switches the whole panel on or off. With enable false, keep true leaves the range displays on;
// with enable true, keep suppresses the new show of the scaling values. The connect and disconnect
// buttons always get opposite states.
void CQW4XWnd::ApplyEnableRules(bool enable, bool keep)
{
    Enable("disconnect_dev", enable);
    Enable("connect_dev", !enable);
    for (const char* name : kEnableButtons)
        Enable(name, enable);
    for (const char* name : kEnableLists)
        Enable(name, enable);
    for (const char* name : kEnableCaptions)
        Enable(name, enable);
    // Covers the 12 scaling edits and their captions: four kinds, numbered from 0, by three
    // elements, numbered from 1, the same numbering ScalingEditOf uses.
    for (int kind = 0; kind < 4; ++kind)
        for (int e = 1; e <= 3; ++e) {
            if (QWidget* edit = Control(ScalingEditName(kind, e)))
                edit->setEnabled(enable);
            if (QWidget* caption = Control(ScalingCaptionName(kind, e)))
                caption->setEnabled(enable);
        }
    for (const char* name : kRangeDisplays)
        Enable(name, enable || keep);
    // With both flags false the prefix is off; otherwise it depends on the current range: 0.5
    // turns it on, 1 or 5 turns it off.
    Enable("aunitpre", !enable && !keep ? false : m_current < 1);
    if (enable && !keep)
        if (const Qw4XModel* model = Model())
            ShowScaling(*model, this, m_pm);
}

void CQW4XWnd::IntegrationLock(bool enable)
{
    for (const char* name : kIntegrationLocked)
        Enable(name, enable);
}

// --- shows of the full refresh ---

void CQW4XWnd::ShowInputMode()
{
    // Starts outside the valid modes, so a read that leaves it untouched keeps the present
    // selection.
    int mode = -1;
    m_pm->GetInputMode(mode);
    if (mode >= 0 && mode <= 2)
        SelectOption({"rms", "vmean", "dc"}, mode);
}

// Shows both ranges as values first and then writes AUTO over them where the auto state is 1; in
// the other order the range text and unit would replace AUTO. The current read belongs to the
// external sensor or to the direct input, depending on the flag returned with it, and only that
// one of m_sensor and m_current is updated.
void CQW4XWnd::ShowRangesAndAuto()
{
    double voltage = 0, current = 0;
    bool external = false;
    int vauto = 0, cauto = 0;
    m_pm->GetInputVoltageRange(voltage);
    m_pm->GetInputCurrentRange(&current, &external);
    m_pm->GetInputVoltageAuto(vauto);
    m_pm->GetInputCurrentAuto(cauto);
    m_currentAuto = cauto == 1;
    m_voltage = voltage;
    (external ? m_sensor : m_current) = current;
    SetText("aunit", external ? QStringLiteral("V") : QStringLiteral("A"));
    m_external = external;
    SetText("vdisplay", QString::fromStdString(VoltageRangeText(m_voltage)));
    SetText("cdisplay", QString::fromStdString(CurrentRangeText(current, nullptr)));
    if (vauto == 0) {
        SetCheck("vauto", false);
        // The range buttons are usable only with auto off. Setting them here would be undone by
        // the enable rules that FullRefresh applies later, so the wanted state is kept until then.
        m_voltagePending = true;
    } else if (vauto == 1) {
        SetCheck("vauto", true);
        SetText("vdisplay", QStringLiteral("AUTO"));
        SetText("vunit", QString());
        m_voltagePending = false;
    }
    SetCheck("extsensor", external);
    if (cauto == 0) {
        SetCheck("cauto", false);
        ShowCurrentReadWithRatio();
        m_currentPending = true;
    } else if (cauto == 1) {
        SetCheck("cauto", true);
        m_currentAuto = true;
        SetText("cdisplay", QStringLiteral("AUTO"));
        SetText("aunitpre", QString());
        SetText("aunit", QString());
        m_currentPending = false;
    }
}

void CQW4XWnd::ShowGeneralSettings()
{
    // These start values stand when a read fails without writing its variable. Most are valid
    // settings and would be shown, whereas avgState starts at -1, which the pair check below
    // skips.
    int wiring = 0, ms = 0, sync = 0, math = 0, hold = 0, avgState = -1, avgType = 0, avgCount = 0,
        lineFilter = 0, frequency = 0, scaling = 0;
    m_pm->GetInputWiring(wiring);
    m_pm->GetRate(&ms);
    m_pm->GetInputSynchronize(sync);
    m_pm->GetMath(math);
    m_pm->GetMeasureMaxHold(hold);
    m_pm->GetMeasureAveragingState(avgState);
    m_pm->GetMeasureAveragingType(avgType);
    m_pm->GetMeasureAveragingCount(avgCount);
    m_pm->GetInputFilterLine(lineFilter);
    m_pm->GetInputFilterFrequency(frequency);
    m_pm->GetInputScalingState(scaling);
    if (wiring >= 0 && wiring <= 6)
        SelectList("wiringtype", wiring);
    SelectList("filesave", 0);
    ShowRate(ms, false);
    if (sync >= 0 && sync <= 2)
        SelectList("synsrc", sync);
    const Qw4XModel* model = Model();
    if (model) {
        // The rows depend on the model, so the list is filled before the meter's code is turned
        // into a position in it. The line filter and the PLL sources are handled in the same way.
        FillMathList(*model, Find<QComboBox>("math"));
        SelectList("math", MathCodeToIndex(*model, math));
    }
    // Shows a two-button setting; a value other than 0 or 1 leaves the buttons as they are.
    auto pair = [this](const char* off, const char* on, int value) {
        if (value == 0 || value == 1)
            SelectOption({off, on}, value);
    };
    pair("maxholdoff", "maxholdon", hold);
    pair("avgoff", "avgon", avgState);
    if (avgType == 0 || avgType == 1)
        SelectList("avgtype", avgType);
    // The four rows stand for 8, 16, 32 and 64, so a count of 32 selects row 2. Another count
    // matches none and keeps the selection.
    for (int p = 0; p < 4; ++p)
        if (avgCount == 8 << p)
            SelectList("avgcount", p);
    pair("freoff", "freon", frequency);
    if (model) {
        FillLineFilterList(*model, Find<QComboBox>("linefilter"));
        SelectList("linefilter", LineFilterValueToIndex(*model, lineFilter));
    }
    pair("scaloff", "scalon", scaling);
}

void CQW4XWnd::ShowHarmonicStorageCrest()
{
    ShowStorageState();
    int crest = 0;
    m_pm->GetInputCrestFactor(crest);
    m_crest = crest;
    // Menus and dialog have to work with the same factor. The dialog returns early when it is
    // unchanged, so a refresh does not disturb it while open.
    m_ranges.SetCrestFactor(m_crest);
    m_config->UpdateRangeLabels(m_crest);
    if (crest == 3 || crest == 6)
        SelectOption({"cf3", "cf6"}, crest == 3 ? 0 : 1);
    int order = 0;
    m_pm->GetHarmonicsOrder(&order);
    // Orders count from 1 and rows from 0: order 50 selects row 49, and an order left at 0 gives
    // -1, no selection.
    SelectList("maxorder", order - 1);
    int source = 0;
    m_pm->GetHarmonicsPllSource(source);
    if (const Qw4XModel* model = Model()) {
        FillPllSourceList(*model, Find<QComboBox>("pll"));
        SelectList("pll", PllCodeToIndex(*model, source));
    }
    int thd = 0;
    m_pm->GetHarmonicsThd(thd);
    SelectList("thd", thd);
}

void CQW4XWnd::ShowStorageState()
{
    int state = 0;
    m_pm->GetStoreState(state);
    if (state == 1) {
        ShowStoring();
    } else {
        // Only the buttons around the start are set for a meter that is not storing; the start
        // button's text and state are left to the code that changes them.
        Enable("stopstorage", false);
        Enable("storageset", true);
        Enable("storagereset", true);
    }
}

void CQW4XWnd::ShowStoring()
{
    SetText("startstorage", QStringLiteral("存储中"));
    Enable("startstorage", false);
    Enable("stopstorage", true);
    Enable("storageset", false);
    Enable("storagereset", false);
}

// The first eight entries of kRateMs must stand in the order of the list's rows, because the index
// found is used as the row. For a rate not among them the caller chooses between keeping the
// selection and clearing it.
void CQW4XWnd::ShowRate(int milliseconds, bool clearOther)
{
    for (int p = 0; p < 8; ++p)
        if (kRateMs[p] == milliseconds) {
            SelectList("updaterate", p);
            return;
        }
    if (clearOther)
        SelectList("updaterate", -1);
}

void CQW4XWnd::ShowIntegrationState(int state)
{
    // The values below are in this order, so state 2 with {true, false, true, true} turns off only
    // the stop button. State 1 also locks the settings and state 3 releases them; state 2 leaves
    // the lock to the caller.
    struct Buttons {
        bool start, stop, reset, set;
    };
    Buttons b{};
    switch (state) {
    case 1:
        b = {false, true, false, true};
        IntegrationLock(false);
        break;
    case 2:
        b = {true, false, true, true};
        break;
    case 3:
        b = {true, false, false, true};
        IntegrationLock(true);
        break;
    default:
        b = {false, false, true, false};
        break;
    }
    Enable("start_integ", b.start);
    Enable("stop_integ", b.stop);
    Enable("reset_integ", b.reset);
    Enable("set_integ", b.set);
}

// --- notifications ---

void CQW4XWnd::OnClick(const QString& name)
{
    // Served before the table is searched, and without the test of m_pm made there, so the dialog
    // also opens when no meter interface is present.
    if (name == QLatin1String("vconfig") || name == QLatin1String("cconfig")) {
        OnShowConfig(0, 0);
        return;
    }
    if (name == QLatin1String("vcurrent") || name == QLatin1String("ccurrent")) {
        OpenRangeMenu(name == QLatin1String("vcurrent"));
        return;
    }
    if (name == QLatin1String("start_integ"))
        OnIntegrateCommand(1);
    else if (name == QLatin1String("stop_integ"))
        OnIntegrateCommand(2);
    else if (name == QLatin1String("reset_integ"))
        OnIntegrateCommand(3);
    else if (name == QLatin1String("set_integ"))
        OnIntegrationSettings();
    else if (name == QLatin1String("connect_set")) {
        if (ConnectionType() != 3)
            OnConnectionSettings();
    } else if (name == QLatin1String("connect_dev"))
        ConnectDevice();
    else if (name == QLatin1String("disconnect_dev"))
        DisconnectDevice();
    // Sections fold without a device, so they too are taken before the table and its test of m_pm.
    if (name.startsWith(QLatin1String("node"))) {
        SetSectionCollapsed(name, !IsCollapsed(name));
        return;
    }
    for (const HandlerRow& row : Handlers())
        if (name == QLatin1String(row.name)) {
            // Handlers started from here, or from OnItemSelect, can count on m_pm being set. The
            // test does not cover a connection that is down.
            if (row.kind == RowKind::Option && m_pm)
                (this->*row.run)(row.arg, 0);
            return;
        }
}

void CQW4XWnd::OnItemSelect(const QString& name, int position)
{
    // Only the user's choices arrive here: the window selects with the list's signals blocked.
    for (const HandlerRow& row : Handlers())
        if (name == QLatin1String(row.name)) {
            if (row.kind == RowKind::Combo && m_pm)
                (this->*row.run)(row.arg, position);
            return;
        }
}

namespace {

// The kind (0 VT, 1 CT, 2 SF, 3 sensor ratio) and element of a scaling edit; false for another name.
bool ScalingEditOf(const QString& name, int* kind, int* element)
{
    // Builds the name of each of the 12 edits and compares, instead of taking the given name
    // apart; kind and element are written only on a match.
    for (int k = 0; k < 4; ++k)
        for (int e = 1; e <= 3; ++e)
            if (name == ScalingEditName(k, e)) {
                *kind = k;
                *element = e;
                return true;
            }
    return false;
}

} // namespace

// Sends the ratio while it is being typed: entering 25 sends 2 and then 25. Text that is not yet a
// number is passed over, and the meter's answer is left to OnEditFinished.
void CQW4XWnd::OnTextChanged(const QString& name)
{
    int kind = 0, element = 0;
    auto* edit = findChild<QLineEdit*>(name);
    if (!edit || !ScalingEditOf(name, &kind, &element) || !m_pm)
        return;
    // Set before the text is checked, so the edit counts as changed even if its text is no number
    // at the moment.
    m_editing[name] = true;
    bool number = false;
    const double value = edit->text().trimmed().toDouble(&number);
    if (!number || !std::isfinite(value))
        return; // nothing to send ("inf" and "nan" are no ratios); the edit's end shows the meter's value
    // Kinds 0 to 2 share one call that takes the kind; kind 3, the sensor ratio, has its own.
    // Reading back below splits them the same way.
    if (kind < 3)
        m_pm->SetInputScaling(kind, element, value);
    else
        m_pm->SetInputCurrentSensorRatio(element, value);
    // The read-back is not written over the text being typed ("1." stays): the edit's end shows it.
}

// Ends an edit by sending the typed value once more and then showing what the meter holds. An edit
// left without a change sends nothing and is only read back. This needs a live connection as well
// as m_pm, as the value comes from the meter.
void CQW4XWnd::OnEditFinished(const QString& name)
{
    int kind = 0, element = 0;
    auto* edit = findChild<QLineEdit*>(name);
    if (!edit || !ScalingEditOf(name, &kind, &element) || !m_pm || !Connected())
        return;
    const bool edited = m_editing[name];
    // Cleared before the value is checked, so an invalid entry does not count as a pending change
    // the next time the edit is left.
    m_editing[name] = false;
    bool number = false;
    const double typed = edit->text().trimmed().toDouble(&number);
    if (edited && number && std::isfinite(typed)) {
        if (kind < 3)
            m_pm->SetInputScaling(kind, element, typed);
        else
            m_pm->SetInputCurrentSensorRatio(element, typed);
    }
    double value = 0;
    const int result = kind < 3 ? m_pm->GetInputScaling(kind, element, &value)
                                : m_pm->GetInputCurrentSensorRatio(element, &value);
    // A refused or rounded value is replaced by the meter's own, and so is text that was no
    // number. When the read fails the typed text stays, and equal text is not written again, which
    // would only move the cursor.
    if (result == 0 && ScalingText(value) != edit->text())
        edit->setText(ScalingText(value));
}

} // namespace devprop
