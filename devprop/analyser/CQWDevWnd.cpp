/*
 * Shows an analyser's settings in lists and writes each choice back to the device. A connection
 * report leads to RefreshAll, which reads the element count, fitted cards and range sets and then
 * refills the lists from the device's records. Most settings have two lists: the left one picks an
 * element or wiring group, remembered in an index member, and the right one shows and sets the
 * value for it. OnNotify routes choices to handlers by object name. Handlers translate list
 * positions with the same tables, groups and skips that the fill used, so each fill and its
 * handler have to change together.
 */
#include "devprop/analyser/CQWDevWnd.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/ListFill.h"
#include "devprop/OptionTables.h"
#include "devprop/PanelHelpers.h"
#include "devprop/analyser/InfoPart.h"
#include "devprop/dialogs/CDevIPAddress.h"
#include "devprop/dialogs/CQWIntegSet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// Ranges are compared with a tolerance of 0.000001, because a float reported by the device need
// not equal the table's constant bit for bit.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}

} // namespace

CQWDevWnd::CQWDevWnd(QWidget* panel) : AnalyserWindow(panel)
{
    setObjectName(QStringLiteral("QWDevControl"));
    m_notify = new NotifyAdapter(this, [this](const Notify& n) { OnNotify(n); });
    // -1 marks an element whose range set is unknown; FillCurrentRange and OnCRange both test for
    // it.
    m_rangeSet.fill(-1);

    auto* outer = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    m_model = new QLabel(this);
    m_model->setObjectName(QStringLiteral("model"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    head->addWidget(label("型号:"), 0, 0);
    head->addWidget(m_model, 0, 1);
    head->addWidget(label("名称:"), 1, 0);
    head->addWidget(m_name, 1, 1);
    head->addWidget(label("状态:"), 2, 0);
    head->addWidget(m_state, 2, 1);
    outer->addLayout(head);

    // Creates a button, files it under its object name and has it watched. OnClick and
    // SetControlsEnabled look for these same names, so a name changed here has to change there
    // too.
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        m_buttons[b->objectName()] = b;
        m_notify->Watch(b);
        return b;
    };
    auto* connectRow = new QHBoxLayout;
    connectRow->addWidget(button("connectQWDev", "连接"));
    connectRow->addWidget(button("disconnectQWDev", "断开"));
    outer->addLayout(connectRow);

    // The object name is the key in m_lists and also the sender name that OnNotify looks up. A
    // name that differs from the handler table would leave the list without effect, and List would
    // return null for the old one.
    auto list = [this](const char* name) {
        auto* l = new QComboBox(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumContentsLength(8);
        m_lists[l->objectName()] = l;
        m_notify->Watch(l);
        return l;
    };
    auto* grid = new QGridLayout;
    struct Row {
        const char* caption;
        const char* elements;
        const char* values;
    };
    static constexpr Row kRows[] = {{"外部传感器:", "ExtSensorUIIndex", "ExtSensorUI"},
                                    {"电压量程:", "VRangeUIIndex", "VRangeUI"},
                                    {"电流量程:", "CRangeUIIndex", "CRangeUI"},
                                    {"电压线路滤波:", "VlineFilterUIIndex", "VlineFilterUI"},
                                    {"电流线路滤波:", "ClineFilterUIIndex", "ClineFilterUI"},
                                    {"同步源:", "syncSrouceIndex", "syncSrouceUI"}};
    int r = 0;
    // Each row puts the element or group list in column 1 and its value list in column 2. The
    // update rate and PLL source below apply to the whole device, so they have a value list only.
    for (const Row& row : kRows) {
        grid->addWidget(label(row.caption), r, 0);
        grid->addWidget(list(row.elements), r, 1);
        grid->addWidget(list(row.values), r, 2);
        ++r;
    }
    grid->addWidget(label("数据更新率:"), r, 0);
    grid->addWidget(list("updaRateUI"), r, 2);
    ++r;
    grid->addWidget(label("PLL源:"), r, 0);
    grid->addWidget(list("pllSrouceUI"), r, 2);
    outer->addLayout(grid);

    auto* integRow = new QHBoxLayout;
    integRow->addWidget(button("configInteg", "积分设置"));
    outer->addLayout(integRow);
    auto* connectSet = new QGroupBox(QStringLiteral("连接参数"), this);
    connectSet->setObjectName(QStringLiteral("connect_set"));
    m_connectSet = connectSet;
    auto* setRow = new QHBoxLayout(connectSet);
    setRow->addWidget(button("configConnect", "连接参数设置"));
    outer->addWidget(connectSet);
    outer->addStretch();

    // No device is attached yet, so this leaves the lists empty and the state at disconnected. It
    // has to come after every list and button exists, because both calls reach them by name.
    RefreshAll();
    SetControlsEnabled(false);
}

QComboBox* CQWDevWnd::List(const char* name) const
{
    const auto found = m_lists.find(QString::fromLatin1(name));
    return found == m_lists.end() ? nullptr : found->second;
}

void CQWDevWnd::AttachDevice(IDevice* device)
{
    // ReadingStarted has no case in the base window's switch, so it goes to OnOtherEvent; the
    // other three are handled there.
    if (!AttachTo(device, {DevEvent::Connected, DevEvent::Disconnected, DevEvent::ReadingStopped,
                           DevEvent::ReadingStarted}))
        return;
    // Kept for the update rate list, which is filled later, when the posted report arrives.
    m_mini = device->GetModel().find(L"mini") != std::wstring::npos;
    m_model->setText(QString::fromStdWString(device->GetModel()));
    m_name->setText(QString::fromStdWString(device->GetName()));
    // Type 3 is the USB connection, for which the connection settings group is disabled.
    m_connectSet->setEnabled(ConnectionType() != 3);
    // The lists are filled through the posted report and not here. Without a controller no report
    // is posted and they keep their previous content.
    if (Controller())
        PostConnectionReport(device->IsConnected());
}

void CQWDevWnd::OnConnectionReport(bool connected)
{
    // The contents are rebuilt according to the device's present state, while the enabling below
    // follows the state carried by the report.
    RefreshAll();
    SetControlsEnabled(connected);
}

void CQWDevWnd::SetControlsEnabled(bool connected)
{
    // Everything that writes to the device follows the connection; the connect button is the
    // opposite of the disconnect button, so just one of the two can be pressed.
    for (const auto& [name, list] : m_lists)
        list->setEnabled(connected);
    m_buttons[QStringLiteral("configInteg")]->setEnabled(connected);
    m_buttons[QStringLiteral("disconnectQWDev")]->setEnabled(connected);
    m_buttons[QStringLiteral("connectQWDev")]->setEnabled(!connected);
    if (Device())
        m_name->setText(QString::fromStdWString(Device()->GetName()));
    m_state->setText(connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
}

void CQWDevWnd::RefreshAll()
{
    // Every element or group list is rebuilt with its first entry selected, so the remembered
    // positions return to 0 with them. Fitted cards and range sets are cleared too, so nothing of
    // an earlier device remains when a read fails.
    m_extIndex = m_vIndex = m_cIndex = m_vFilterIndex = m_cFilterIndex = m_syncIndex = 0;
    m_extState = 0;
    m_elements = 0;
    m_fitted.fill(0);
    m_rangeSet.fill(-1);
    if (IsDeviceConnected()) {
        InfoPart count, hardware, settings;
        // The element count has to be read first, since it is needed to address the per-element
        // fields of the other parts. If it cannot be read it stays 0 and the lists that depend on
        // it stay empty.
        if (count.Read(Device(), 0))
            m_elements = static_cast<int>(count.Get(qwinfo::channel).value_or(0));
        const auto elements = static_cast<std::uint32_t>(m_elements);
        if (hardware.Read(Device(), 6))
            for (std::uint32_t e = 0; e < elements && e < kMaxElements; ++e)
                m_fitted[e] = hardware.Get(qwinfo::card_exist, e, elements).value_or(0) != 0;
        if (settings.Read(Device(), 2))
            for (std::uint32_t e = 0; e < elements && e < kMaxElements; ++e)
                if (const auto minimum = settings.Get(qwinfo::c_min_range, e, elements))
                    m_rangeSet[e] = CurrentRangeSetOf(*minimum);
    }
    FillGroupedList(List("ExtSensorUIIndex"));
    FillExtSensor();
    FillGroupedList(List("VRangeUIIndex"));
    FillVoltageRange();
    FillGroupedList(List("CRangeUIIndex"));
    // This group list has just been filled, so m_groups is current when the range list asks for
    // the group's first element.
    FillCurrentRange(m_cIndex);
    FillUpdateRate();
    FillPlainElementList(List("VlineFilterUIIndex"));
    FillLineFilter(List("VlineFilterUI"), m_vFilterIndex, true);
    FillPlainElementList(List("ClineFilterUIIndex"));
    FillLineFilter(List("ClineFilterUI"), m_cFilterIndex, false);
    FillGroupedList(List("syncSrouceIndex"));
    FillSyncSource();
    FillPllSource();
}

// Translates a position in a grouped list into its first and last element, both inclusive. A
// position outside the groups means all elements: with 3 elements that is 0 to 2. With no elements
// the result is 0 to -1, over which the handlers' loops do not run.
ElementGroup CQWDevWnd::GroupAt(int position) const
{
    if (position >= 0 && position < static_cast<int>(m_groups.size()))
        return m_groups[static_cast<size_t>(position)];
    return {0, m_elements - 1};
}

void CQWDevWnd::FillGroupedList(QComboBox* list)
{
    {
        const QSignalBlocker quiet(list);
        list->clear();
    }
    // The grouped lists share this one vector. Each refill rebuilds it from the device's wiring,
    // and positions in any of those lists are looked up in it.
    m_groups.clear();
    if (!IsDeviceConnected() || m_elements <= 0)
        return;
    InfoPart settings;
    // An element whose wiring cannot be read counts as code 0.
    std::vector<std::int32_t> wiring(static_cast<size_t>(m_elements), 0);
    if (settings.Read(Device(), 2))
        for (int e = 0; e < m_elements; ++e)
            wiring[static_cast<size_t>(e)] = settings
                                                 .Get(qwinfo::wiring, static_cast<std::uint32_t>(e),
                                                      static_cast<std::uint32_t>(m_elements))
                                                 .value_or(0);
    GroupedElements grouped = BuildGroupedElementList(wiring, m_elements);
    {
        const QSignalBlocker quiet(list);
        for (const QString& entry : grouped.entries)
            list->addItem(entry);
    }
    m_groups = std::move(grouped.groups);
    SelectQuietly(list, 0);
}

// Lists single elements without regard to wiring, followed by one entry for all. With 3 elements,
// positions 0 to 2 are the elements and position 3 is all of them, which is why FillLineFilter and
// the filter handlers compare the position with m_elements.
void CQWDevWnd::FillPlainElementList(QComboBox* list)
{
    {
        const QSignalBlocker quiet(list);
        list->clear();
        if (IsDeviceConnected())
            for (int n = 1; n <= m_elements; ++n)
                list->addItem(QStringLiteral("单元%1").arg(n));
        if (IsDeviceConnected() && m_elements > 0)
            list->addItem(QStringLiteral("所有单元"));
    }
    SelectQuietly(list, list->count() ? 0 : -1);
}

void CQWDevWnd::FillExtSensor()
{
    QComboBox* list = List("ExtSensorUI");
    FillList(list, OnOffItems);
    if (!IsDeviceConnected() || m_elements <= 0) {
        const QSignalBlocker quiet(list);
        list->clear();
        return;
    }
    InfoPart settings;
    settings.Read(Device(), 2);
    // A group is shown by its first element's setting, although a choice is written to every
    // element of the group.
    const auto first = static_cast<std::uint32_t>(GroupAt(m_extIndex).first);
    const int state =
        settings.Get(qwinfo::ext_sensor, first, static_cast<std::uint32_t>(m_elements)).value_or(0);
    // A state missing from the table falls back to the first entry, and m_extState follows the
    // entry shown, not the raw code.
    const int position = std::max(0, PositionOfCode(OnOffItems, state));
    SelectQuietly(list, position);
    m_extState = CodeOfChoice(OnOffItems, position).value_or(0) == 1 ? 1 : 0;
}

// Shows the voltage range of the selected group's first element. The list is filled from the table
// first and emptied again if there is no connected device or no element.
void CQWDevWnd::FillVoltageRange()
{
    QComboBox* list = List("VRangeUI");
    FillList(list, VoltageRangeItems);
    if (!IsDeviceConnected() || m_elements <= 0) {
        const QSignalBlocker quiet(list);
        list->clear();
        return;
    }
    InfoPart settings;
    settings.Read(Device(), 2);
    const auto first = static_cast<std::uint32_t>(GroupAt(m_vIndex).first);
    const float range =
        settings.Get(qwinfo::v_range, first, static_cast<std::uint32_t>(m_elements)).value_or(0);
    SelectQuietly(list, std::max(0, PositionOfCode(VoltageRangeItems, range)));
}

void CQWDevWnd::FillCurrentRange(int groupPosition)
{
    QComboBox* list = List("CRangeUI");
    {
        const QSignalBlocker quiet(list);
        list->clear();
    }
    // Until a row is chosen below, OnCRange ignores the list, so an early return cannot leave it
    // reading positions against an old row.
    m_cRow = -1;
    if (!IsDeviceConnected() || m_elements <= 0)
        return;
    const int first = GroupAt(groupPosition).first;
    if (first < 0 || first >= kMaxElements)
        return;
    InfoPart settings;
    settings.Read(Device(), 2);
    const auto e = static_cast<std::uint32_t>(first);
    const auto n = static_cast<std::uint32_t>(m_elements);
    // The kind of range is the group's own: its first element on the sensor lists the sensor's ranges,
    // whatever element the sensor switch's own list stands on.
    const bool external = settings.Get(qwinfo::ext_sensor, e, n).value_or(0) == 1;
    // On the sensor the shared sensor row applies whatever the card is; otherwise the row found
    // for this element's card in RefreshAll does.
    const int row = external ? kSensorRangeRow : m_rangeSet[static_cast<size_t>(first)];
    if (row < 0)
        return; // a card whose ranges the window does not know
    // The row and the kind are remembered because OnCRange has to read a position against the very
    // row this list was filled from.
    m_cRow = row;
    m_cSensor = external;
    const float value =
        (external ? settings.Get(qwinfo::c_ext_range, e, n) : settings.Get(qwinfo::c_range, e, n))
            .value_or(0);
    const auto& ranges = CurrentRangeSets()[static_cast<size_t>(row)];
    // The first range stays selected when the device's value matches none in the row.
    int selected = 0;
    {
        const QSignalBlocker quiet(list);
        for (size_t i = 0; i < ranges.size(); ++i) {
            list->addItem(CurrentRangeText(ranges[i], row == kSensorRangeRow));
            if (Near(ranges[i], value))
                selected = static_cast<int>(i);
        }
    }
    SelectQuietly(list, selected);
}

void CQWDevWnd::FillUpdateRate()
{
    QComboBox* list = List("updaRateUI");
    const int skip = m_mini ? 1 : 0; // the mini models have no 10 ms rate
    FillList(list, UpdateRateItems, skip);
    if (!IsDeviceConnected()) {
        const QSignalBlocker quiet(list);
        list->clear();
        return;
    }
    InfoPart settings;
    settings.Read(Device(), 2);
    const auto rate = static_cast<std::int32_t>(settings.Get(qwinfo::update_rate).value_or(0));
    // The skip shifts the positions: with 1 skipped, the table's second entry stands at position
    // 0. A rate that is not listed is passed on as a negative position, not replaced by the first
    // entry.
    SelectQuietly(list, PositionOfCode(UpdateRateItems, rate, skip));
}

void CQWDevWnd::FillLineFilter(QComboBox* list, int position, bool voltage)
{
    FillList(list, LineFilterItems);
    if (!IsDeviceConnected() || m_elements <= 0) {
        const QSignalBlocker quiet(list);
        list->clear();
        return;
    }
    InfoPart settings;
    settings.Read(Device(), 2);
    const auto n = static_cast<std::uint32_t>(m_elements);
    // Reads one element's filter code for voltage or current; a missing field counts as 0.
    auto filterOf = [&](std::uint32_t e) {
        return static_cast<std::int32_t>(
            (voltage ? settings.Get(qwinfo::u_line_filter, e, n) : settings.Get(qwinfo::i_line_filter, e, n))
                .value_or(0));
    };
    if (position >= m_elements) {
        // "所有单元": the record holds no setting for all elements together; the list shows the filter they
        // share, and nothing when they differ.
        const std::int32_t common = filterOf(0);
        for (std::uint32_t e = 1; e < n; ++e)
            if (filterOf(e) != common)
                return SelectQuietly(list, -1);
        return SelectQuietly(list, std::max(0, PositionOfCode(LineFilterItems, common)));
    }
    SelectQuietly(
        list, std::max(0, PositionOfCode(LineFilterItems, filterOf(static_cast<std::uint32_t>(position)))));
}

// Offers two sources for each fitted element, from table entries 2e and 2e+1. With elements 0 and
// 2 fitted, rows 0 to 3 show entries 0, 1, 4 and 5, so a row is not a channel code and has to be
// converted with Fitted(). The table's last entry is added only on request.
void CQWDevWnd::FillChannels(QComboBox* list, bool withNone)
{
    const QSignalBlocker quiet(list);
    list->clear();
    if (!IsDeviceConnected())
        return;
    for (int e = 0; e < m_elements && e < kMaxElements; ++e)
        if (m_fitted[static_cast<size_t>(e)]) {
            list->addItem(TextOf(SyncSourceItems[static_cast<size_t>(2 * e)].text));
            list->addItem(TextOf(SyncSourceItems[static_cast<size_t>(2 * e + 1)].text));
        }
    if (withNone)
        list->addItem(TextOf(SyncSourceItems.back().text));
    // Adding to an empty combo box selects its first item; this undoes that, so nothing is
    // selected until the caller picks a row.
    list->setCurrentIndex(-1);
}

void CQWDevWnd::FillSyncSource()
{
    QComboBox* list = List("syncSrouceUI");
    FillChannels(list, true);
    if (!IsDeviceConnected() || m_elements <= 0)
        return;
    InfoPart settings;
    settings.Read(Device(), 2);
    const auto first = static_cast<std::uint32_t>(GroupAt(m_syncIndex).first);
    // A missing field counts as 15, the code OnSyncSource writes for the last row.
    const int code = settings.Get(qwinfo::sync, first, static_cast<std::uint32_t>(m_elements)).value_or(15);
    const int position = PositionOfChannelCode(Fitted(), code);
    // A code that belongs to no fitted element, a negative position here, selects the last row,
    // the one added by withNone.
    SelectQuietly(list, position < 0 ? list->count() - 1 : position);
}

void CQWDevWnd::FillPllSource()
{
    QComboBox* list = List("pllSrouceUI");
    FillChannels(list, false);
    if (!IsDeviceConnected() || list->count() == 0)
        return;
    InfoPart math;
    math.Read(Device(), 3);
    // This list has no extra last row, so a missing or unmatched code falls back to the first
    // channel.
    const int position = PositionOfChannelCode(Fitted(), math.Get(qwinfo::hrm_pll_src).value_or(-1));
    SelectQuietly(list, std::max(0, position));
}

void CQWDevWnd::OnNotify(const Notify& n)
{
    if (n.kind == Notify::Kind::Click)
        return OnClick(n);
    // Clicks are let through without a connection, since connecting starts with one. Choices need
    // a connected device, and the handlers below rely on this check instead of repeating it.
    if (n.kind != Notify::Kind::ItemSelect || !IsDeviceConnected())
        return;
    static const std::map<QString, Handler> kHandlers = {
        {QStringLiteral("ExtSensorUIIndex"), &CQWDevWnd::OnExtSensorIndex},
        {QStringLiteral("ExtSensorUI"), &CQWDevWnd::OnExtSensor},
        {QStringLiteral("VRangeUIIndex"), &CQWDevWnd::OnVRangeIndex},
        {QStringLiteral("VRangeUI"), &CQWDevWnd::OnVRange},
        {QStringLiteral("CRangeUIIndex"), &CQWDevWnd::OnCRangeIndex},
        {QStringLiteral("CRangeUI"), &CQWDevWnd::OnCRange},
        {QStringLiteral("VlineFilterUIIndex"), &CQWDevWnd::OnVFilterIndex},
        {QStringLiteral("ClineFilterUIIndex"), &CQWDevWnd::OnCFilterIndex},
        {QStringLiteral("VlineFilterUI"), &CQWDevWnd::OnVFilter},
        {QStringLiteral("ClineFilterUI"), &CQWDevWnd::OnCFilter},
        {QStringLiteral("updaRateUI"), &CQWDevWnd::OnUpdateRate},
        {QStringLiteral("syncSrouceIndex"), &CQWDevWnd::OnSyncIndex},
        {QStringLiteral("syncSrouceUI"), &CQWDevWnd::OnSyncSource},
        {QStringLiteral("pllSrouceUI"), &CQWDevWnd::OnPllSource},
    };
    // A sender without an entry in the table is ignored.
    const auto found = kHandlers.find(n.sender);
    if (found != kHandlers.end())
        (this->*found->second)(n);
}

void CQWDevWnd::OnExtSensorIndex(const Notify& n)
{
    m_extIndex = n.position;
    FillExtSensor();
}

void CQWDevWnd::OnExtSensor(const Notify& n)
{
    m_extState = CodeOfChoice(OnOffItems, n.position).value_or(0) == 1 ? 1 : 0;
    // The choice goes to every element of the group. The writes come before the refill below,
    // which reads the sensor switch back from the device.
    const ElementGroup group = GroupAt(m_extIndex);
    for (int e = group.first; e <= group.last; ++e)
        Controller()->SetInputCurrentExtSensor(e, static_cast<std::int8_t>(m_extState));
    // The switch may be the current-range group's too (the same group, one overlapping it, all elements):
    // its list shows the kind of range its switch stands on now.
    FillCurrentRange(m_cIndex);
}

void CQWDevWnd::OnVRangeIndex(const Notify& n)
{
    m_vIndex = n.position;
    FillVoltageRange();
}

void CQWDevWnd::OnVRange(const Notify& n)
{
    // A position without a code, such as no selection, writes nothing.
    const auto range = CodeOfChoice(VoltageRangeItems, n.position);
    if (!range)
        return;
    const ElementGroup group = GroupAt(m_vIndex);
    for (int e = group.first; e <= group.last; ++e)
        Controller()->SetInputVoltageRange(e, *range);
}

void CQWDevWnd::OnCRangeIndex(const Notify& n)
{
    m_cIndex = n.position;
    // The refill also replaces m_cRow and m_cSensor, so the next choice is read against the new
    // group's row.
    FillCurrentRange(m_cIndex);
}

void CQWDevWnd::OnCRange(const Notify& n)
{
    // The range the user chose is the one the list shows, from the row it was filled with: the sensor's
    // ranges or the first element's own. It goes to each element of the group as that kind of range; an
    // element whose card has no such range keeps its own (another position of its card would be another
    // range than the one chosen), and the user is told which kept theirs.
    if (m_cRow < 0 || n.position < 0)
        return;
    const auto& shown = CurrentRangeSets()[static_cast<size_t>(m_cRow)];
    if (n.position >= static_cast<int>(shown.size()))
        return;
    const float range = shown[static_cast<size_t>(n.position)];
    const ElementGroup group = GroupAt(m_cIndex);
    QStringList kept;
    // If range 10 is chosen for elements 0 to 2 and element 1's row lacks it, elements 0 and 2 are
    // set and the message names channel 2, counted from 1. On the sensor no card is compared, as
    // all elements share the sensor's row.
    for (int e = group.first; e <= group.last && e < kMaxElements; ++e) {
        if (m_cSensor) {
            Controller()->SetInputCurrentRangeExtSensor(e, range);
            continue;
        }
        const int row = m_rangeSet[static_cast<size_t>(e)];
        // An element with an unknown row counts as not having the range and keeps its own.
        const bool fits = row >= 0 && std::ranges::any_of(CurrentRangeSets()[static_cast<size_t>(row)],
                                                          [range](float r) { return Near(r, range); });
        if (fits)
            Controller()->SetInputCurrentRangeDirect(e, range);
        else
            kept.push_back(QStringLiteral("通道%1").arg(e + 1));
    }
    if (!kept.isEmpty())
        ShowPanelBox(QStringLiteral("%1没有%2量程,保持原量程")
                         .arg(kept.join(QStringLiteral("、")), CurrentRangeText(range, false))
                         .toStdWString(),
                     L"设置提示", winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
}

void CQWDevWnd::OnVFilterIndex(const Notify& n)
{
    m_vFilterIndex = n.position;
    FillLineFilter(List("VlineFilterUI"), m_vFilterIndex, true);
}

void CQWDevWnd::OnCFilterIndex(const Notify& n)
{
    m_cFilterIndex = n.position;
    FillLineFilter(List("ClineFilterUI"), m_cFilterIndex, false);
}

void CQWDevWnd::OnVFilter(const Notify& n)
{
    const auto code = CodeOfChoice(LineFilterItems, n.position);
    if (!code)
        return;
    const bool all = m_vFilterIndex >= m_elements;
    // With 3 elements, position 3 runs the loop from 0 to 2, and position 1 runs it for element 1
    // alone.
    for (int e = all ? 0 : m_vFilterIndex; e <= (all ? m_elements - 1 : m_vFilterIndex); ++e)
        Controller()->SetInputFilterVoltageLine(e, *code);
}

void CQWDevWnd::OnCFilter(const Notify& n)
{
    const auto code = CodeOfChoice(LineFilterItems, n.position);
    if (!code)
        return;
    // The same rule as for the voltage filter, with the current filter's own position.
    const bool all = m_cFilterIndex >= m_elements;
    for (int e = all ? 0 : m_cFilterIndex; e <= (all ? m_elements - 1 : m_cFilterIndex); ++e)
        Controller()->SetInputFilterCurrentLine(e, *code);
}

void CQWDevWnd::OnUpdateRate(const Notify& n)
{
    // The skip has to equal the one in FillUpdateRate, or a mini model would be given the rate
    // next to the one chosen.
    const auto rate = CodeOfChoice(UpdateRateItems, n.position, m_mini ? 1 : 0);
    if (!rate)
        return;
    Controller()->SetRate(static_cast<std::uint32_t>(*rate));
}

void CQWDevWnd::OnSyncIndex(const Notify& n)
{
    m_syncIndex = n.position;
    FillSyncSource();
}

void CQWDevWnd::OnSyncSource(const Notify& n)
{
    QComboBox* list = List("syncSrouceUI");
    if (n.position < 0)
        return;
    // The last row is tested first because it stands for no channel and has the fixed code 15; the
    // rows before it are converted through the fitted elements.
    const int code = n.position == list->count() - 1 ? 15 : ChannelCodeOfPosition(Fitted(), n.position);
    if (code < 0)
        return;
    const ElementGroup group = GroupAt(m_syncIndex);
    for (int e = group.first; e <= group.last; ++e)
        Controller()->SetInputSynchronize(e, code);
}

void CQWDevWnd::OnPllSource(const Notify& n)
{
    // Every row here is a channel, so there is no special last row as in OnSyncSource, and a
    // negative code means that nothing is written.
    const int code = ChannelCodeOfPosition(Fitted(), n.position);
    if (code < 0)
        return;
    Controller()->SetHarmonicsPllSource(code, 0);
}

void CQWDevWnd::OnClick(const Notify& n)
{
    // Every button acts on the shown device, so without one a click does nothing.
    if (!Device())
        return;
    QWidget* panel = parentWidget();
    if (n.sender == QLatin1String("configInteg")) {
        CQWIntegSet dialog(panel);
        dialog.SetDevice(Device());
        RunDeviceDialog(dialog);
    } else if (n.sender == QLatin1String("connectQWDev")) {
        ConnectDevice();
    } else if (n.sender == QLatin1String("disconnectQWDev")) {
        DisconnectDevice();
    } else if (n.sender == QLatin1String("configConnect")) {
        CDevIPAddress dialog(panel);
        dialog.SetDevice(Device());
        // The dialog hands its settings back through ApplyConnectParams of this window, which also
        // renames the device; the name label is therefore read again afterwards.
        dialog.SetOwner(this);
        RunDeviceDialog(dialog);
        if (Device()) // detached while the dialog was open
            m_name->setText(QString::fromStdWString(Device()->GetName()));
    }
}

} // namespace devprop
