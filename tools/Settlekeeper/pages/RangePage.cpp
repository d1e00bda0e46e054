/*
 * Reads and sets voltage and current ranges, the external sensor switch and the lists of ranges
 * configured for each element. The switch decides how an element's current is handled: it selects
 * the sensor or the direct range table and the matching commands, so QueryCurrentMode runs before
 * a current range is read or set. The direct table also depends on the element's board, kept in
 * m_highCard, which Init fills before the first current range is shown. Settings are read back
 * through the Show methods, which write the record. The range lists and the sensor switch are
 * handled by shared devprop functions that reach this page through Window.
 */
#include "tools/Settlekeeper/pages/RangePage.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/RangeRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace settlekeeper {

namespace {

using devprop::RangeCheckItem;

} // namespace

COneKeyCfgRangePage::COneKeyCfgRangePage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8085"));
    auto* outer = new QVBoxLayout(this);
    m_groups.Build(this, outer, {"电压量程配置", "电流量程配置", "互感器量程配置"}, nullptr);
    // The group index is cast to Config, so the enumerators must keep the order of the titles
    // above: voltage, current, sensor. The lambdas copy g, because the loop variable is gone when
    // a signal arrives.
    for (int g = 0; g < 3; ++g) {
        const devprop::RangeConfigGroup& group = m_groups.configs[g];
        connect(group.elements, &QComboBox::currentIndexChanged, this,
                [this, g] { OnConfigElement(static_cast<Config>(g)); });
        connect(group.apply, &QPushButton::clicked, this,
                [this, g] { OnApplyConfig(static_cast<Config>(g)); });
    }
    outer->addStretch(1);

    connect(m_groups.voltageElements, &QComboBox::currentIndexChanged, this, [this] { OnVoltageElement(); });
    connect(m_groups.currentElements, &QComboBox::currentIndexChanged, this, [this] { OnCurrentElement(); });
    connect(m_groups.voltageRanges, &QComboBox::currentIndexChanged, this,
            [this](int row) { OnVoltageChosen(row); });
    connect(m_groups.currentRanges, &QComboBox::currentIndexChanged, this,
            [this](int row) { OnCurrentChosen(row); });
    // Connected to clicked, so that setting a radio from code does not send the switch to the
    // instrument.
    connect(m_groups.sensorOn, &QRadioButton::clicked, this, [this] { OnSensorSwitch(true); });
    connect(m_groups.sensorOff, &QRadioButton::clicked, this, [this] { OnSensorSwitch(false); });
}

// The boards must be read before ShowCurrentRange and ShowConfig run, because both pick the
// current table by m_highCard.
void COneKeyCfgRangePage::Init()
{
    ReadInstalled();
    for (QComboBox* list : m_groups.ElementLists())
        devprop::FillElementList(list, m_installed, true);
    devprop::FillRanges(m_groups.voltageRanges, devprop::VoltageRangeCheckItems);
    // A failed board query ends the queries; the boards not read count as standard ones.
    for (int e = 0; Connected() && e < kElements; ++e) {
        int kind = 0, variant = 0, rating = 0;
        if (m_controller->GetSystemVersionCard(e, kind, variant, rating) != 0)
            break;
        m_highCard[static_cast<std::size_t>(e)] = rating == devprop::kHighRatingCard;
    }
    // Gives the first element the list's current entry stands for, or -1 when no installed element
    // matches, in which case nothing is read for that list.
    auto first = [this](QComboBox* list) {
        const std::vector<int> e = devprop::ChosenElements(list, m_installed);
        return e.empty() ? -1 : e.front();
    };
    if (const int e = first(m_groups.voltageElements); e >= 0)
        ShowVoltageRange(e);
    if (const int e = first(m_groups.currentElements); e >= 0)
        ShowCurrentRange({e});
    for (int g = 0; g < 3; ++g)
        if (const int e = first(m_groups.configs[g].elements); e >= 0)
            ShowConfig(static_cast<Config>(g), e);
}

// The element matters only for the direct current table. An index out of range is caught before
// m_highCard is read and gets the standard table. The result is a view of the table, not a copy.
std::span<const RangeCheckItem> COneKeyCfgRangePage::ConfigTable(Config config, int element) const
{
    if (config == Voltage)
        return devprop::VoltageRangeCheckItems;
    if (config == Current)
        return devprop::CurrentRangeTable(element >= 0 && element < kElements &&
                                          m_highCard[static_cast<std::size_t>(element)]);
    return devprop::SensorRangeCheckItems;
}

bool COneKeyCfgRangePage::BoardsDiffer() const
{
    return devprop::BoardsDiffer(m_installed, m_highCard);
}

// Returns 0 when the switch could not be read, 1 for the external sensor and 2 for direct input.
// Each successful call also stores the switch in the record, and some callers want just that.
int COneKeyCfgRangePage::QueryCurrentMode(int element)
{
    bool sensor = false;
    if (!Connected() || m_controller->GetInputCurrentExtSensor(element, sensor) != 0)
        return 0;
    m_record->ExtSwitchState[static_cast<std::size_t>(element)] = sensor ? 1 : 0;
    return sensor ? 1 : 2;
}

// Call it only with a mode of 1 or 2 from QueryCurrentMode: that result proves the connection, and
// m_controller is used here without a test.
std::optional<float> COneKeyCfgRangePage::CurrentRange(int element, int mode)
{
    float value = 0;
    const int read = devprop::GetCurrentRange(*m_controller, element, mode == 1, value);
    if (read != 0)
        return std::nullopt;
    return value;
}

// No value means that the read failed; an empty list is a successful answer and is passed on as
// such.
std::optional<std::vector<float>> COneKeyCfgRangePage::ReadConfig(Config config, int element)
{
    if (!Connected())
        return std::nullopt;
    std::vector<float> values;
    const int read = devprop::GetRangeConfig(*m_controller, config, element, values);
    if (read != 0)
        return std::nullopt;
    return values;
}

void COneKeyCfgRangePage::ShowVoltageRange(int element)
{
    float value = 0;
    if (!Connected() || m_controller->GetInputVoltageRange(element, value) != 0)
        return;
    const int row = devprop::RangeRow(devprop::VoltageRangeCheckItems, value);
    // A range that is not in the table is neither shown nor stored.
    if (row < 0)
        return;
    m_record->VRange[static_cast<std::size_t>(element)] = value;
    m_groups.ShowVoltage(row);
}

// Reads the elements in the order given, so the controls end up showing the last one that could be
// read, while each listed range goes into its own record entry.
void COneKeyCfgRangePage::ShowCurrentRange(const std::vector<int>& elements)
{
    for (int e : elements) {
        const int mode = QueryCurrentMode(e);
        // Without the switch the right table and query are unknown, so the element is passed over.
        if (mode == 0)
            continue;
        const auto index = static_cast<std::size_t>(e);
        const auto table = ConfigTable(mode == 1 ? Sensor : Current, e);
        // Stays -1 when the range cannot be read or is not in the table. The table and the mode
        // are shown even then, but the record's range is left alone.
        int row = -1;
        if (const std::optional<float> value = CurrentRange(e, mode)) {
            row = devprop::RangeRow(table, *value);
            if (row >= 0) {
                if (mode == 1) {
                    m_record->ExtRange[index] = *value;
                } else {
                    m_record->CRange[index] = *value;
                    // The board's kind is stored with the direct range, since the same current
                    // range can only be looked up in the table of that board.
                    m_record->C50ARangeType[index] = m_highCard[index] ? 1 : 0;
                }
            }
        }
        m_groups.ShowCurrent(table, row, mode == 1);
    }
}

void COneKeyCfgRangePage::ShowConfig(Config config, int element)
{
    const std::optional<std::vector<float>> values = ReadConfig(config, element);
    // A failed read returns before either the record or the controls are touched.
    if (!values)
        return;
    const auto index = static_cast<std::size_t>(element);
    (config == Voltage   ? m_record->VRangeCfg
     : config == Current ? m_record->CRangeCfg
                         : m_record->ExtRangeCfg)[index] = *values;
    m_groups.ShowConfig(config, ConfigTable(config, element), *values);
}

// For all elements a first pass only compares the answers. If they agree, or a single element is
// chosen, a second pass reads again through ShowVoltageRange, which shows and stores them.
void COneKeyCfgRangePage::OnVoltageElement()
{
    const auto range = devprop::ParseElementRange(m_groups.voltageElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (devprop::IsAllElements(range) && Connected()) {
        // Zero stands for no answer yet, so the first range read becomes the reference. Answers of
        // 100, 100 and 300 clear the display at the third.
        float reference = 0;
        for (int e : elements) {
            float value = 0;
            if (m_controller->GetInputVoltageRange(e, value) != 0)
                continue;
            if (reference == 0)
                reference = value;
            else if (!devprop::RangesEqual(reference, value)) {
                m_groups.ClearVoltage();
                return;
            }
        }
    }
    // Each element's own entry of the record follows what it answers; the last one stays shown.
    for (int e : elements)
        ShowVoltageRange(e);
}

void COneKeyCfgRangePage::OnCurrentElement()
{
    // Done before the early returns, so each change of element starts with a usable list.
    m_groups.currentRanges->setEnabled(true);
    const auto range = devprop::ParseElementRange(m_groups.currentElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (devprop::IsAllElements(range)) {
        // Boards of different kinds have different current tables, so one row would not mean the
        // same range for all elements and no common list is shown.
        if (BoardsDiffer()) {
            m_groups.ClearCurrent(true);
            return;
        }
        float reference = 0;
        for (int e : elements) {
            const int mode = QueryCurrentMode(e);
            // Elements whose mode or range cannot be read take no part in the comparison.
            const std::optional<float> value = mode != 0 ? CurrentRange(e, mode) : std::nullopt;
            if (!value)
                continue;
            if (reference == 0)
                reference = *value;
            else if (!devprop::RangesEqual(reference, *value)) {
                m_groups.ClearCurrent(false);
                return;
            }
        }
    }
    // Reached for a single element and for all elements that agree; the values are read again here
    // so that they are shown and stored.
    ShowCurrentRange(elements);
}

void COneKeyCfgRangePage::OnConfigElement(Config config)
{
    devprop::ShowConfigElements(m_groups, Window(), config);
}

void COneKeyCfgRangePage::OnVoltageChosen(int row)
{
    // The row indexes the table directly, so both ends are checked; -1 is what the list reports
    // when its selection is cleared.
    if (row < 0 || row >= static_cast<int>(devprop::VoltageRangeCheckItems.size()))
        return;
    if (!Connected()) {
        devprop::PanelBox("网络异常,设置电压量程失败!", "异常提示");
        return;
    }
    const std::vector<int> elements = devprop::ChosenElements(m_groups.voltageElements, m_installed);
    for (int e : elements)
        if (m_controller->SetInputVoltageRange(
                e, devprop::VoltageRangeCheckItems[static_cast<std::size_t>(row)].value) != 0) {
            // The first refusal ends the sending, with the elements before it already set.
            devprop::PanelBox("设置失败!", "异常提示");
            return;
        }
    // Every element sent is read back, so that the record the next export writes holds each one's range.
    for (int e : elements)
        ShowVoltageRange(e);
}

void COneKeyCfgRangePage::OnCurrentChosen(int row)
{
    if (row < 0 || !Connected())
        return;
    // Installed elements only: the instrument refuses an element it does not have and drops the link.
    const std::vector<int> elements = devprop::ChosenElements(m_groups.currentElements, m_installed);
    QStringList skipped;
    for (int e : elements) {
        // The mode is asked for anew for each element, because two elements may differ in it, and
        // it decides both the table in which the row is looked up and the command that is sent.
        const int mode = QueryCurrentMode(e);
        if (mode == 0)
            continue;
        const auto table = ConfigTable(mode == 1 ? Sensor : Current, e);
        // A row chosen for all elements may lie beyond this element's own table: it is left as it was.
        if (row >= static_cast<int>(table.size())) {
            // Names are collected here and reported once after the loop, so the message does not
            // hold up the other elements. Index 2 is named as element 3.
            skipped << QStringLiteral("单元%1").arg(e + 1);
            continue;
        }
        const float value = table[static_cast<std::size_t>(row)].value;
        const int result = mode == 1 ? m_controller->SetInputCurrentRangeExtSensor(e, value)
                                     : m_controller->SetInputCurrentRangeDirect(e, value);
        if (result != 0) {
            devprop::PanelBox(mode == 1 ? "设置互感器量程失败!" : "设置电流量程失败!", "异常提示");
            return;
        }
    }
    // Skipped elements are read back too, so their record entries show the range they kept.
    ShowCurrentRange(elements);
    if (!skipped.isEmpty())
        devprop::PanelBox(QStringLiteral("%1没有该量程,未设置!")
                              .arg(skipped.join(QStringLiteral(",")))
                              .toUtf8()
                              .constData(),
                          "异常提示");
}

// Built anew for each call, so the connection and the controller are those of the moment. The
// callbacks capture this page and installed points into it, so the bundle must not outlive the
// page.
devprop::RangeWindow COneKeyCfgRangePage::Window()
{
    devprop::RangeWindow window;
    // A null controller tells the shared functions that there is no connection.
    window.controller = Connected() ? m_controller : nullptr;
    window.installed = &m_installed;
    window.boardsDiffer = [this] { return BoardsDiffer(); };
    window.showCurrent = [this](const std::vector<int>& elements) { ShowCurrentRange(elements); };
    window.configTable = [this](Config config, int element) { return ConfigTable(config, element); };
    window.readConfig = [this](Config config, int element) { return ReadConfig(config, element); };
    window.showConfig = [this](Config config, int element) { ShowConfig(config, element); };
    // Nothing is shown over mixed boards, but each element's switch is read back for the record the next
    // export writes.
    window.readSwitch = [this](int element) { QueryCurrentMode(element); };
    return window;
}

void COneKeyCfgRangePage::OnSensorSwitch(bool on)
{
    // The page's part is done through the callbacks: showCurrent reads the ranges back into the
    // record, and readSwitch stores the switch alone.
    devprop::SendSensorSwitch(m_groups, Window(), on);
}

void COneKeyCfgRangePage::OnApplyConfig(Config config)
{
    devprop::ApplyRangeConfig(m_groups, Window(), config);
}

} // namespace settlekeeper
