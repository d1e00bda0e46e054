/*
 * Turns panel keys into menu changes, setting edits, dialogs and host requests for a cycle
 * measurement. The settings are loaded from the host's store into one struct, and both the setting
 * list and the menu rows hold pointers into it, so keys, dialogs, labels and saving work on the
 * same values. OnPanelEvent offers a key to the open dialog first and then dispatches it; a soft
 * key looks up its row in the current menu and opens a dialog, switches menus or starts a
 * measurement. The run state sits in the same struct, goes through atomic access, and blocks
 * locked rows until the measurement has stopped.
 */
#include "terminal/Roundel/CycControl.h"

#include "app/shell/services/DisplayConfiger.h"
#include "terminal/HostText.h"
#include "terminal/Roundel/CycDialogs.h"
#include "terminal/Roundel/CycTexts.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/glgraph/TrendGraphGL.h"
#include "terminal/Roundel/CycleManager.h"
#include "terminal/Roundel/DlgCycle.h"

#include <QRect>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Indexed by the menu number in m_menu, so the order must match the menu numbers in buildMenus.
constexpr const char* kMenuTitles[] = {"CycForm", "CycItem", "CycleTrigger", "CycItem", "DisplaySetting"};
// In this and the next two tables the position is the stored setting value, so reordering the
// names would change the meaning of settings already saved.
constexpr const char* kSlopes[] = {"CycleUp", "CycleDown"};
constexpr const char* kTriggerSlopes[] = {"CycleUp", "CycleDown", "CycleUpAndDown"};
constexpr const char* kTriggerModes[] = {"CycTrigAudo", "CycTrigNormal"};

} // namespace

// The section is looked up only when there is a store; Load and Write test m_store before they use
// m_section. Without a store the list still works and supplies the defaults.
CSettingList::CSettingList(DisplayConfiger* store, const char* section) : m_store(store)
{
    if (m_store)
        m_section = m_store->GetDisplay(section);
}

// Keeps the raw address of the variable, which must outlive the list and stay where it is. Type 0
// means the address is a 32-bit integer, anything else a double; a wrong type makes Load write the
// wrong number of bytes. The texts are kept as strings of the list's own, so callers may pass
// temporary buffers.
void CSettingList::Bind(void* value, const char* defaultText, int type, const char* key, const char* maximum,
                        const char* minimum)
{
    m_bindings.push_back({value, defaultText, type, key, maximum, minimum});
}

void CSettingList::Load()
{
    for (const Binding& b : m_bindings) {
        // Integers pass through a double as well, which holds each 32-bit value exactly, so one
        // path serves both types.
        double value = 0;
        std::sscanf(b.defaultText.c_str(), "%lf", &value);
        // HasSetting is asked first so that a missing entry keeps its default instead of becoming
        // the 0 given to the getters.
        if (m_store && m_store->HasSetting(m_section, b.key.c_str()))
            value = b.type == 0 ? m_store->GetInt(m_section, b.key.c_str(), 0)
                                : m_store->GetDouble(m_section, b.key.c_str(), 0);
        // The limits hold for defaults as well: a default channel beyond the display's channels would be
        // read past its buffers.
        double limit = 0;
        // An empty limit text means no limit. With 4 elements and 1 group the last channel is 4,
        // so the default channel 6 of the seventh column is loaded as 4.
        if (!b.maximum.empty() && std::sscanf(b.maximum.c_str(), "%lf", &limit) == 1 && value > limit)
            value = limit;
        // Applied after the maximum, so the minimum wins if the two ever contradict each other.
        if (!b.minimum.empty() && std::sscanf(b.minimum.c_str(), "%lf", &limit) == 1 && value < limit)
            value = limit;
        if (b.type == 0)
            *static_cast<std::int32_t*>(b.value) = static_cast<std::int32_t>(value);
        else
            *static_cast<double*>(b.value) = value;
    }
}

// Hands the values to the store without calling the store's own Save; Save does both.
void CSettingList::Write()
{
    if (!m_store)
        return;
    for (const Binding& b : m_bindings) {
        if (b.type == 0)
            m_store->SetInt(m_section, b.key.c_str(), *static_cast<const std::int32_t*>(b.value));
        else
            m_store->SetDouble(m_section, b.key.c_str(), *static_cast<const double*>(b.value));
    }
}

void CSettingList::Save()
{
    Write();
    if (m_store)
        m_store->Save();
}

// Gives the next function for a repeated key. The first press of a key builds the sequence from
// its choices and starts after the current value: with choices 1, 2, 3 and current 2 the presses
// give 3, 1, 2. A current value outside the choices is appended, so with current 0 they give 1, 2,
// 3, 0 and the user gets back to where he began.
std::int32_t FunctionKeyCycler::Step(int key, const std::vector<std::int32_t>& choices, std::int32_t current)
{
    if (key == lastKey && !sequence.empty()) {
        position = (position + 1) % static_cast<int>(sequence.size());
    } else {
        sequence = choices;
        const auto it = std::find(sequence.begin(), sequence.end(), current);
        if (it != sequence.end()) {
            const int i = static_cast<int>(it - sequence.begin());
            position = i + 1 == static_cast<int>(sequence.size()) ? 0 : i + 1;
        } else {
            // Also keeps the sequence from being empty when choices is, so the index in the return
            // is valid.
            sequence.push_back(current);
            position = 0;
        }
    }
    lastKey = key;
    return sequence[static_cast<std::size_t>(position)];
}

CCycControl::CCycControl(const DisplayHostTable* host, CCycleManager* manager, int elements, int groups)
    : m_table(host), m_host(FirstNineEntries(host)), m_manager(manager), m_elements(elements),
      m_groups(groups), m_list(host ? host->currentSettings : nullptr, "cycle")
{
    // The list stores addresses inside m_settings and Load writes through them, so binding comes
    // first. The channel limits need m_elements and m_groups, which are set by now.
    bind(m_list, m_settings);
    m_list.Load();
    // A count above 3 falls back to 0; it is not cut to 3.
    if (m_settings.trendCount > 3)
        m_settings.trendCount = 0;
    buildMenus();
    // This list is needed just to fill m_defaults, which RestoreDefaults later copies; the values
    // outlive the list.
    CSettingList defaults(host ? host->defaultSettings : nullptr, "cycle");
    bind(defaults, m_defaults);
    defaults.Load();
    if (m_defaults.trendCount > 3)
        m_defaults.trendCount = 0;
}

CCycControl::~CCycControl()
{
    m_list.Write();
    CloseConfigDialog();
}

// Called for both the current and the default settings, so the two share keys, default texts and
// limits. The run state is deliberately not among the bindings: it is neither loaded nor saved.
void CCycControl::bind(CSettingList& list, CycSettings& s)
{
    // The last channel: elements first, then the wiring groups.
    const std::string lastChannel = std::to_string(std::max(0, m_elements + m_groups - 1));
    // From here on the order per row is variable, default text, type and key, then maximum and
    // minimum where there are limits. trigLevel is the one double, hence its type 1.
    list.Bind(&s.cycleCount, "10", 0, "cyc_count");
    list.Bind(&s.trigLevel, "0.1", 1, "trig_level");
    list.Bind(&s.syncSlope, "0", 0, "sync_slope");
    list.Bind(&s.syncSource, "0", 0, "sync_sour");
    list.Bind(&s.timeout, "1", 0, "time_out");
    list.Bind(&s.trigMode, "0", 0, "trig_mode");
    list.Bind(&s.trigSlope, "0", 0, "trig_slope");
    list.Bind(&s.trigSource, "0", 0, "trig_sour");
    list.Bind(&s.displayType, "2", 0, "display_type");
    list.Bind(&s.trendCount, "0", 0, "display_count");
    list.Bind(&s.selColumn, "1", 0, "sel_item");
    list.Bind(&s.selRow, "1", 0, "sel_row");
    list.Bind(&s.traceDrawing, "0", 0, "display_inter");
    list.Bind(&s.graticule, "0", 0, "display_grati");
    list.Bind(&s.scaleValues, "0", 0, "display_scale");
    list.Bind(&s.labels, "0", 0, "display_label");
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6"};
    for (int i = 0; i < 7; ++i) {
        char type[32], ele[32];
        std::snprintf(type, sizeof type, "cyc_meas_type_%d", i);
        std::snprintf(ele, sizeof ele, "cyc_meas_ele_%d", i);
        list.Bind(&s.columnFunction[i], kDigits[i], 0, type);
        list.Bind(&s.columnChannel[i], kDigits[i], 0, ele, lastChannel.c_str(), "0");
    }
    for (int i = 0; i < 7; ++i) {
        char en[32], func[32], ele[32];
        std::snprintf(en, sizeof en, "trend_en_%d", i);
        std::snprintf(func, sizeof func, "trend_func_%d", i);
        std::snprintf(ele, sizeof ele, "trend_ele_%d", i);
        list.Bind(&s.traceEnabled[i], "0", 0, en, "1", "0");
        list.Bind(&s.traceFunction[i], "0", 0, func);
        list.Bind(&s.traceChannel[i], "0", 0, ele, lastChannel.c_str(), "0");
    }
    list.Bind(&s.trendConfig, "0", 0, "trend_config_type", "1", "0");
}

// Each row gives menu, soft key, label flags, command, dialog kind, text name, locked and value.
// Kind 0 means OnSoftKey acts on the command itself instead of opening a dialog. A value pointer
// is null where the row has no single integer, as for the function and element, which depend on
// the selected column, or the trigger level, a double. The pointers lead into m_settings, so this
// object must not be copied or moved.
void CCycControl::buildMenus()
{
    CycSettings& s = m_settings;
    m_items = {
        {0, 0, 1, 8, 5, "CycleSyncSour", true, &s.syncSource},
        {0, 1, 1, 9, 5, "CycleSyncSlope", true, &s.syncSlope},
        {0, 2, 1, 10, 1, "CycleCount", true, &s.cycleCount},
        {0, 3, 1, 11, 1, "CycleTimeout", true, &s.timeout},
        {0, 4, 0, 6, 0, "CycleStart", true, nullptr},
        {0, 5, 1, 7, 2, "CycleReset", false, nullptr},
        {0, 6, 1, 21, 5, "CycDisplayType", false, &s.displayType},
        {0, 7, 2, 23, 0, "DisplaySetting", false, nullptr},
        {1, 0, 1, 12, 1, "CycleSelList", false, &s.selColumn},
        {1, 1, 1, 13, 4, "CycleFunction", false, nullptr},
        {1, 2, 1, 14, 3, "Element", false, nullptr},
        {1, 3, 1, 15, 1, "CycleSelRow", false, &s.selRow},
        {4, 0, 1, 24, 5, "Interpolate", false, &s.traceDrawing},
        {4, 1, 1, 25, 5, "Graticule", false, &s.graticule},
        {4, 2, 1, 26, 5, "ScaleValue", false, &s.scaleValues},
        {4, 3, 1, 27, 5, "Label", false, &s.labels},
        {4, 4, 1, 22, 5, "WaveFormat", false, &s.trendCount},
        {4, 5, 1, 29, 8, "CycShowData", false, nullptr},
        // The trigger menu: loaded, saved and sent at start, but no row leads to it.
        {2, 0, 1, 16, 5, "CycleTriggerMode", true, &s.trigMode},
        {2, 1, 1, 17, 5, "CycleTriggerSour", true, &s.trigSource},
        {2, 2, 1, 18, 5, "CycleTriggerSlope", true, &s.trigSlope},
        {2, 3, 1, 19, 7, "CycleTriggerLevel", true, nullptr},
    };
}

// atomic_ref gives atomic access to a field that stays a plain integer, so the settings struct
// remains copyable. The const_cast is there because the reference is made to a non-const integer;
// nothing is written.
std::int32_t CCycControl::State() const
{
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(m_settings.state)).load();
}

void CCycControl::SetState(std::int32_t state)
{
    std::atomic_ref<std::int32_t>(m_settings.state).store(state);
}

std::int32_t CCycControl::Request(std::int32_t code, std::intptr_t value)
{
    return CallRequest(m_host.Request, code, DisplayRequestValue(value));
}

std::string CCycControl::Text(const char* name) const
{
    return terminal::RequestText(m_host, name);
}

// Sources come in pairs per element, voltage then current: 0 is U1, 1 is I1, 4 is U3. With 4
// elements, 8 and above give 8 / 2 = 4, which is no element, and are named as the trigger input,
// as are negative numbers.
std::string CCycControl::SourceName(int source) const
{
    if (source < 0 || source / 2 >= m_elements)
        return "Trig In";
    char text[16];
    std::snprintf(text, sizeof text, "%c%d", source % 2 == 0 ? 'U' : 'I', source / 2 + 1);
    return text;
}

// Elements count from 1, wiring groups are letters: with 4 elements, channel 3 is "4", channel 4
// is "A" and channel 5 is "B". The clamp keeps the letter within A to Z.
std::string CCycControl::ChannelLabel(int channel) const
{
    if (channel < m_elements)
        return std::to_string(channel + 1);
    return std::string(1, static_cast<char>('A' + std::clamp(channel - m_elements, 0, 25)));
}

// Gives the text shown in brackets under a soft key. Out-of-range choices and commands without a
// value give an empty text, for which UpdateMenu leaves the brackets out.
std::string CCycControl::ValueText(const CycMenuItem& item) const
{
    const CycSettings& s = m_settings;
    const auto pick = [this](const auto& names, std::int32_t v) {
        return v >= 0 && static_cast<std::size_t>(v) < std::size(names) ? Text(names[v]) : std::string();
    };
    // Choice names come from the row table shared by command number; a row says whether its names
    // are keys for the host's texts or are shown as they are.
    const auto option = [this](int command, std::int32_t v) {
        const ChoiceRow* row = FindChoiceRow(command);
        if (!row || v < 0 || v >= row->items || !row->names)
            return std::string();
        return row->lookedUp ? Text(row->names[v]) : std::string(row->names[v]);
    };
    char text[64];
    switch (item.command) {
    case 8:
        return SourceName(s.syncSource);
    case 17:
        return SourceName(s.trigSource);
    case 9:
        return pick(kSlopes, s.syncSlope);
    case 10:
    case 12:
    case 15:
        std::snprintf(text, sizeof text, "%d", item.value ? *item.value : 0);
        return text;
    case 11:
        std::snprintf(text, sizeof text, "%dsec", s.timeout);
        return text;
    case 13: {
        // selColumn counts from 1 and the arrays from 0; the clamp is needed because selColumn is
        // loaded without limits.
        const int column = std::clamp(s.selColumn, 1, 7) - 1;
        return FunctionName(s.columnFunction[column]);
    }
    case 14: {
        const int column = std::clamp(s.selColumn, 1, 7) - 1;
        return Text("MElement") + ChannelLabel(s.columnChannel[column]);
    }
    case 16:
        return pick(kTriggerModes, s.trigMode);
    case 18:
        return pick(kTriggerSlopes, s.trigSlope);
    case 19:
        std::snprintf(text, sizeof text, "%.1lf%%", s.trigLevel);
        return text;
    case 21:
    case 22:
    case 24:
    case 25:
    case 26:
    case 27:
        return option(item.command, item.value ? *item.value : 0);
    default:
        return {};
    }
}

// Answers 1 for a key that was used and 2 for one that was not, or whatever the open dialog
// answers to Back. An open dialog sees a key first, except Back, which goes through OnBack, and
// Leave, which closes it.
int CCycControl::OnPanelEvent(int key)
{
    // A reset merely hides the dialog; it is deleted here, before the key could reach it.
    if (m_open && m_hidden)
        CloseConfigDialog();
    if (m_open && key != terminal::kKeyBack && key != terminal::kKeyLeave && m_open->HandleKey(key) == 1)
        return 1;
    int answer = 2;
    CycSettings& s = m_settings;
    const int column = std::clamp(s.selColumn, 1, 7) - 1;
    const int channels = std::max(1, m_elements + m_groups);
    // Keys 49 to 57 are soft keys 0 to 8.
    if (key >= 49 && key <= 57) {
        answer = OnSoftKey(key - 49);
    } else if (key == terminal::kKeyBack) {
        answer = OnBack();
    } else if (key == 7 || key == 272 || key == 8 || key == 273) {
        // Rows run from 1 to the cycle count and wrap: with 10 cycles, up from 1 gives 10 and down
        // from 10 gives 1. At least one row is assumed, so a count of 0 leaves row 1.
        const int count = std::max(1, s.cycleCount);
        if (key == 7 || key == 272)
            s.selRow = s.selRow - 1 < 1 ? count : s.selRow - 1;
        else
            s.selRow = s.selRow + 1 > count ? 1 : s.selRow + 1;
        answer = 1;
    } else if (key == 9 || key == 274 || key == 10 || key == 275) {
        if (key == 9 || key == 274)
            s.selColumn = s.selColumn - 1 < 1 ? 7 : s.selColumn - 1;
        else
            s.selColumn = s.selColumn + 1 > 7 ? 1 : s.selColumn + 1;
        answer = 1;
    } else if (key == 23 || key == 24) {
        m_active = true;
        answer = SelectMenu(key == 23 ? 1 : 0);
    } else if (key == 25 || key == 28 || key == 29 || key == 27) {
        // Key 27 steps the column's channel through elements and groups, wrapping to 0 after the
        // last; the others step its function. Each column has its own cycler, so pressing the same
        // key on another column starts a new sequence there.
        if (key == 27) {
            s.columnChannel[column] =
                s.columnChannel[column] + 1 > channels - 1 ? 0 : s.columnChannel[column] + 1;
        } else {
            static const std::vector<std::int32_t> kGroups[] = {{1, 2, 3}, {5, 4, 6}, {0}};
            const std::vector<std::int32_t>& group = kGroups[key == 25 ? 0 : key == 28 ? 1 : 2];
            s.columnFunction[column] = m_cyclers[column].Step(key, group, s.columnFunction[column]);
        }
        Command(kCmdRefreshTrends);
        SaveSettings();
        answer = 1;
    } else if (key == terminal::kKeyActivate) {
        CloseConfigDialog();
        m_active = true;
        ShowMenu();
        answer = 1;
    } else if (key == terminal::kKeyLeave) {
        CloseConfigDialog();
        // While inactive, Refresh no longer writes soft-key labels, which then belong to whoever
        // took over the panel.
        m_active = false;
        answer = 2;
    }
    // Soft keys that switch menus also answer 2; ShowMenu has already drawn their labels.
    if (answer != 2)
        Refresh();
    return answer;
}

int CCycControl::OnSoftKey(int k)
{
    for (CycMenuItem& item : m_items) {
        if (item.menu != m_menu || item.keyIndex != k)
            continue;
        // Locked rows are refused in any state but stopped, with a notice from the host, so a
        // running measurement keeps the settings it was started with.
        if (item.locked && State() != cycle::kStopped) {
            Request(displayrequest::kNotice, 601);
            return 2;
        }
        // Another row's key replaces the open dialog. The same key leaves it open, and the m_open
        // test below prevents a second one.
        if (item.command != m_lastCommand)
            CloseConfigDialog();
        m_lastCommand = item.command;
        if (item.dialogKind != 0) {
            // A host without soft keys leaves the rectangle as it is: it starts empty.
            RECT key{0, 0, 0, 0};
            if (m_host.GetSoftKeyRect)
                m_host.GetSoftKeyRect(item.keyIndex, &key);
            if (!m_open)
                OpenConfigDialog(item.dialogKind, item.command, item.value,
                                 QRect(key.left, key.top, key.right - key.left, key.bottom - key.top));
            return 1;
        }
        switch (item.command) {
        case 5:
            m_menu = 2;
            ShowMenu();
            return 2;
        case 6:
            CloseConfigDialog();
            StartMeasurement();
            return 1;
        case 23:
            m_menu = 4;
            ShowMenu();
            return 2;
        case 31:
        case 32:
            if (m_dialog)
                m_dialog->StepPage(item.command == 32);
            continue;
        default:
            return 2;
        }
    }
    return 2;
}

// Back leaves one level at a time: first the open dialog, then a submenu (2 or 4) to menu 0.
// Elsewhere 2 hands the key back to the caller.
int CCycControl::OnBack()
{
    if (m_open) {
        const int answer = m_open->HandleKey(terminal::kKeyBack);
        if (answer == 3 || !m_open->isVisible())
            CloseConfigDialog();
        return answer;
    }
    if (m_menu == 2 || m_menu == 4) {
        m_menu = 0;
        ShowMenu();
        return 1;
    }
    return 2;
}

int CCycControl::SelectMenu(int menu)
{
    m_menu = menu;
    ShowMenu();
    CloseConfigDialog();
    return menu == 2 ? 2 : 1;
}

void CCycControl::ShowMenu()
{
    // Comes before the labels because UpdateMenu writes just the keys that have rows: menu 0 has
    // eight, menu 1 four, and the others would not be touched.
    if (m_host.SetSoftKey)
        m_host.SetSoftKey(-1, nullptr, 0);
    const std::string title = m_menu >= 0 && m_menu < 5 ? Text(kMenuTitles[m_menu]) : std::string();
    // The host gets a pointer into the local title, valid only until this function returns.
    CallRequest(m_host.Request, displayrequest::kMenuTitle, const_cast<char*>(title.c_str()));
    UpdateMenu();
}

void CCycControl::UpdateMenu()
{
    if (!m_host.SetSoftKey)
        return;
    for (const CycMenuItem& item : m_items) {
        if (item.menu != m_menu)
            continue;
        std::string label = Text(item.textName);
        const std::string value = ValueText(item);
        if (!value.empty())
            label += " \n(" + value + ")";
        // Leaves one byte for the terminating zero and cuts on a character boundary, so a long
        // translation does not end in half a UTF-8 character.
        label.resize(terminal::Utf8Prefix(label, kSoftKeyLabelBytes - 1));
        m_host.SetSoftKey(item.keyIndex, label.c_str(), item.labelFlags);
    }
}

void CCycControl::Refresh()
{
    if (m_active)
        UpdateMenu();
    if (m_dialog)
        m_dialog->RefreshTable();
}

void CCycControl::OpenConfigDialog(int kind, int command, std::int32_t* value, const QRect& key)
{
    if (!m_dialog)
        return;
    CDlgCycCommon* dialog = CreateCycDialog(kind, m_dialog);
    if (!dialog)
        return;
    // Command and value are set before InitDialog, which can refuse; the dialog is then deleted
    // and m_open stays as it was.
    dialog->SetContext(command, this);
    dialog->SetValue(value);
    if (!dialog->InitDialog()) {
        delete dialog;
        return;
    }
    // The soft-key rectangle is in screen coordinates, while the callout is placed in those of the
    // parent window.
    const QPoint topLeft = m_dialog->mapFromGlobal(key.topLeft());
    dialog->ShowCallout(QRect(topLeft, key.size()));
    dialog->show();
    dialog->raise();
    m_open = dialog;
}

// Saves on each close, however the dialog was ended. The dialog is deleted at once, so this must
// not run from inside one of its own handlers; m_open becomes null by itself when the dialog goes.
void CCycControl::CloseConfigDialog()
{
    if (!m_open)
        return;
    SaveSettings();
    delete m_open.data();
    m_hidden = false;
}

void CCycControl::emptyBuffers()
{
    if (m_manager)
        m_manager->EmptyBuffers();
    Command(kCmdClearTrends);
}

void CCycControl::StartMeasurement()
{
    // A second start while measuring does nothing, so the buffers being filled are not emptied.
    if (State() == cycle::kMeasuring)
        return;
    SetState(cycle::kMeasuring);
    // Every start begins with empty buffers: a start from a finished or timed-out measurement must not show
    // the old cycles beside the new ones.
    emptyBuffers();
    Refresh();
    const CycSettings& s = m_settings;
    Request(displayrequest::kTriggerSource, EncodeSource(s.trigSource));
    Request(displayrequest::kSyncSource, EncodeSource(s.syncSource));
    Request(displayrequest::kSyncSlope, s.syncSlope);
    Request(displayrequest::kCycleCount, s.cycleCount);
    // Timeout 0 is sent as 86400 seconds, one day; other values go unchanged. The start request
    // follows last, when the host has all the parameters.
    Request(displayrequest::kCycleTimeout, s.timeout == 0 ? 86400 : s.timeout);
    Request(displayrequest::kCycleStart, 0);
    if (m_dialog)
        m_dialog->StartClock();
}

void CCycControl::Command(int code, int argument)
{
    // Reset is handled here, other codes go to the display window and are dropped without one. The
    // dialog is hidden rather than deleted, so it survives if the command came from its own
    // handler. Data is cleared only when stopped; otherwise just the menu is redrawn.
    if (code == kCmdReset) {
        if (m_open) {
            m_open->hide();
            m_hidden = true;
        }
        ShowMenu();
        if (State() == cycle::kStopped) {
            if (m_dialog)
                m_dialog->RefreshTable();
            Request(displayrequest::kCycleState, 0);
            emptyBuffers();
        }
        return;
    }
    if (m_dialog)
        m_dialog->Command(code, argument);
}

int CCycControl::RestoreDefaults()
{
    SetState(cycle::kStopped);
    Request(displayrequest::kCycleState, 0);
    // Copying by value keeps the addresses, so menu rows, setting list and an open dialog still
    // point at live fields. The copy also overwrites the state, which is why it is set to stopped
    // again.
    m_settings = m_defaults;
    m_settings.state = cycle::kStopped;
    // The buffers go whether or not the menu is shown, so that the next measurement starts empty.
    emptyBuffers();
    if (m_active) {
        CloseConfigDialog();
        if (m_dialog)
            m_dialog->RefreshTable();
        ShowMenu();
    }
    SaveSettings();
    return 0;
}

// The index counts from 0 and covers elements only; wiring groups, and any index without a
// manager, give false.
bool CCycControl::IsElementPresent(int index) const
{
    return m_manager && index >= 0 && index < m_elements && m_manager->ElementPresent(index);
}
