/*
 * Shows and sets the voltage and current ranges per element or for all of them, and the range
 * configurations for voltage, current and sensor. The constructor reads the installed elements and
 * their cards, because m_highCard decides which current table an element uses; it then shows the
 * first values and connects the signals. Choosing an element leads to a Show method that asks the
 * instrument, and choosing a range sends it and shows the result again. The configurations and the
 * sensor switch are handled by shared functions, which reach this dialog through the RangeWindow
 * made by Window.
 */
#include "devprop/dialogs/CRangeDlg.h"

#include "devprop/dialogs/RangeRules.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace devprop {

CRangeDlg::CRangeDlg(IDevice* device, device::IDevController* controller, QWidget* parent)
    : QDialog(parent), m_device(device), m_controller(controller)
{
    setObjectName(QStringLiteral("7022"));
    setWindowTitle(QStringLiteral("量程设置"));
    auto* outer = new QVBoxLayout(this);
    auto named = [](auto* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_groups.Build(this, outer, {"电压", "电流", "互感器"}, "量程配置");
    auto* done = named(new QPushButton(QStringLiteral("完 成"), this), 7061);
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignRight);

    m_installed = ReadInstalled(m_controller);
    for (QComboBox* list : m_groups.ElementLists())
        FillElementList(list, m_installed, true);
    FillRanges(m_groups.voltageRanges, VoltageRangeCheckItems);
    // One failed card read ends the loop and marks the lot as unread, since current ranges cannot
    // be matched to a table without the card kinds.
    bool cardsRead = IsLinked(m_device, m_controller);
    for (int e = 0; cardsRead && e < 7; ++e) {
        int kind = 0, variant = 0, rating = 0;
        if (m_controller->GetSystemVersionCard(e, kind, variant, rating) != 0)
            cardsRead = false;
        m_highCard[static_cast<size_t>(e)] = rating == kHighRatingCard;
    }
    if (!cardsRead) {
        // Clears every list in the dialog, the element lists included, so no range is shown that
        // was not read.
        for (QComboBox* list : findChildren<QComboBox*>())
            SelectQuietly(list, -1);
    } else {
        // Returns -1 when no chosen element is installed, and the callers below then show nothing.
        auto first = [this](QComboBox* list) {
            const std::vector<int> e = ChosenElements(list, m_installed);
            return e.empty() ? -1 : e.front();
        };
        if (const int e = first(m_groups.voltageElements); e >= 0)
            ShowVoltage(e);
        const std::vector<int> currentElements = ChosenElements(m_groups.currentElements, m_installed);
        if (!currentElements.empty())
            ShowCurrent({currentElements.front()});
        // The loop number serves both as the Config value and as the index into m_groups.configs,
        // so the two must keep the same order.
        for (int g = 0; g < 3; ++g)
            if (const int e = first(m_groups.configs[g].elements); e >= 0)
                ShowConfig(static_cast<Config>(g), e);
    }

    // From here on a changed list sends to the instrument, so the connections come after the
    // initial display.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_groups.voltageElements, &QComboBox::currentIndexChanged, this, [this] { OnVoltageElement(); });
    connect(m_groups.currentElements, &QComboBox::currentIndexChanged, this, [this] { OnCurrentElement(); });
    for (int g = 0; g < 3; ++g) {
        connect(m_groups.configs[g].elements, &QComboBox::currentIndexChanged, this,
                [this, g] { OnConfigElement(static_cast<Config>(g)); });
        connect(m_groups.configs[g].apply, &QPushButton::clicked, this,
                [this, g] { OnApplyConfig(static_cast<Config>(g)); });
    }
    connect(m_groups.voltageRanges, &QComboBox::currentIndexChanged, this,
            [this](int p) { OnVoltageChosen(p); });
    connect(m_groups.currentRanges, &QComboBox::currentIndexChanged, this,
            [this](int p) { OnCurrentChosen(p); });
    // clicked is emitted for the user's click but not when code checks the button, so showing the
    // sensor state does not send it back.
    connect(m_groups.sensorOn, &QRadioButton::clicked, this, [this] { OnSensorSwitch(true); });
    connect(m_groups.sensorOff, &QRadioButton::clicked, this, [this] { OnSensorSwitch(false); });
}

// An element outside 0 to 6 counts as one without the high card, which also keeps the index within
// m_highCard.
std::span<const RangeCheckItem> CRangeDlg::CurrentTable(int element) const
{
    return CurrentRangeTable(element >= 0 && element < 7 && m_highCard[static_cast<size_t>(element)]);
}

std::span<const RangeCheckItem> CRangeDlg::ConfigTable(Config config, int element) const
{
    switch (config) {
    case Voltage:
        return VoltageRangeCheckItems;
    case Current:
        return CurrentTable(element);
    case Sensor:
        break;
    }
    return SensorRangeCheckItems;
}

bool CRangeDlg::CardsDiffer() const
{
    return BoardsDiffer(m_installed, m_highCard);
}

// Three results: on, off, or empty when the link is down or the read fails. Callers test for empty
// first, since an unknown input must not be taken for a direct one.
std::optional<bool> CRangeDlg::OnSensor(int element)
{
    bool sensor = false;
    if (!IsLinked(m_device, m_controller) || m_controller->GetInputCurrentExtSensor(element, sensor) != 0)
        return std::nullopt;
    return sensor;
}

// Uses m_controller unchecked. Its callers ask OnSensor first and come here only with an answer,
// which implies a link.
std::optional<float> CRangeDlg::CurrentRange(int element, bool sensor)
{
    float value = 0;
    const int read = GetCurrentRange(*m_controller, element, sensor, value);
    if (read != 0)
        return std::nullopt;
    return value;
}

std::optional<std::vector<float>> CRangeDlg::ReadConfig(Config config, int element)
{
    if (!IsLinked(m_device, m_controller))
        return std::nullopt;
    std::vector<float> values;
    const int read = GetRangeConfig(*m_controller, config, element, values);
    if (read != 0)
        return std::nullopt;
    return values;
}

void CRangeDlg::ShowVoltage(int element)
{
    float value = 0;
    if (!IsLinked(m_device, m_controller) || m_controller->GetInputVoltageRange(element, value) != 0)
        return;
    // A value that matches no row leaves the list as it was.
    const int position = RangeRow(VoltageRangeCheckItems, value);
    if (position < 0)
        return;
    m_groups.ShowVoltage(position);
}

// Elements that do not answer are skipped, and the others are passed on in turn, each with its own
// table. A range that cannot be read or matched is passed as -1, while the table and the sensor
// state are still handed over.
void CRangeDlg::ShowCurrent(const std::vector<int>& elements)
{
    for (int e : elements) {
        const std::optional<bool> sensor = OnSensor(e);
        if (!sensor)
            continue;
        const auto table = *sensor ? SensorRangeCheckItems : CurrentTable(e);
        const std::optional<float> value = CurrentRange(e, *sensor);
        m_groups.ShowCurrent(table, value ? RangeRow(table, *value) : -1, *sensor);
    }
}

void CRangeDlg::ShowConfig(Config config, int element)
{
    const std::optional<std::vector<float>> values = ReadConfig(config, element);
    if (!values)
        return;
    m_groups.ShowConfig(config, ConfigTable(config, element), *values);
}

void CRangeDlg::OnVoltageElement()
{
    const auto range = ParseElementRange(m_groups.voltageElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (IsAllElements(range) && IsLinked(m_device, m_controller)) {
        // Zero stands for "nothing read yet". Readings of 100, a failure and 100 count as alike
        // and the first element is shown; 100 and 300 clear the list.
        float reference = 0;
        for (int e : elements) {
            float value = 0;
            if (m_controller->GetInputVoltageRange(e, value) != 0)
                continue;
            if (reference == 0)
                reference = value;
            else if (!RangesEqual(reference, value)) {
                m_groups.ClearVoltage();
                return;
            }
        }
    }
    ShowVoltage(elements.front());
}

void CRangeDlg::OnCurrentElement()
{
    // Done before the early returns, so a list disabled for an earlier choice of element becomes
    // usable again.
    m_groups.currentRanges->setEnabled(true);
    const auto range = ParseElementRange(m_groups.currentElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (IsAllElements(range)) {
        // With different cards, one list position would mean different ranges, so no common list
        // is offered and no range is read.
        if (CardsDiffer()) {
            m_groups.ClearCurrent(true);
            return;
        }
        float reference = 0;
        for (int e : elements) {
            const std::optional<bool> sensor = OnSensor(e);
            // The range is asked for in the way that fits the element's input, direct or sensor;
            // without a known input there is no value and the element is skipped.
            const std::optional<float> value = sensor ? CurrentRange(e, *sensor) : std::nullopt;
            if (!value)
                continue;
            if (reference == 0)
                reference = *value;
            else if (!RangesEqual(reference, *value)) {
                m_groups.ClearCurrent(false);
                return;
            }
        }
    }
    ShowCurrent(elements);
}

void CRangeDlg::OnConfigElement(Config config)
{
    ShowConfigElements(m_groups, Window(), config);
}

void CRangeDlg::OnVoltageChosen(int position)
{
    // The link is tested before the position, so the message also appears when the list has merely
    // lost its selection.
    if (!IsLinked(m_device, m_controller)) {
        PanelBox("网络异常,设置电压量程失败!", "异常提示");
        return;
    }
    if (position < 0 || position >= static_cast<int>(VoltageRangeCheckItems.size()))
        return;
    const std::vector<int> elements = ChosenElements(m_groups.voltageElements, m_installed);
    // The first refusal ends the loop, and elements before it keep the new range.
    for (int e : elements)
        if (m_controller->SetInputVoltageRange(
                e, VoltageRangeCheckItems[static_cast<size_t>(position)].value) != 0) {
            PanelBox("设置失败!", "异常提示");
            return;
        }
    if (!elements.empty())
        ShowVoltage(elements.front());
}

void CRangeDlg::OnCurrentChosen(int position)
{
    if (position < 0 || !IsLinked(m_device, m_controller))
        return;
    // Installed elements only: an element beyond the instrument's count is refused by it and the
    // failure would take the link down.
    const std::vector<int> elements = ChosenElements(m_groups.currentElements, m_installed);
    for (int e : elements) {
        const std::optional<bool> sensor = OnSensor(e);
        if (!sensor)
            continue;
        // The position is looked up in each element's own table, so the same row can send
        // different values. If row 9 is picked and a table has 8 rows, that element is passed
        // over.
        const auto table = *sensor ? SensorRangeCheckItems : CurrentTable(e);
        if (position >= static_cast<int>(table.size()))
            continue;
        const float value = table[static_cast<size_t>(position)].value;
        // The sensor has a setter of its own, so the value must go the same way as the table it
        // was taken from.
        const int result = *sensor ? m_controller->SetInputCurrentRangeExtSensor(e, value)
                                   : m_controller->SetInputCurrentRangeDirect(e, value);
        if (result != 0) {
            PanelBox(*sensor ? "设置互感器量程失败!" : "设置电流量程失败!", "异常提示");
            return;
        }
    }
    ShowCurrent(elements);
}

// Made anew for each action, so the link is checked at that moment; a null controller tells the
// shared functions that it is down. The result points to m_installed and its functions hold this
// dialog, so it must not outlive the dialog.
RangeWindow CRangeDlg::Window()
{
    RangeWindow window;
    window.controller = IsLinked(m_device, m_controller) ? m_controller : nullptr;
    window.installed = &m_installed;
    window.boardsDiffer = [this] { return CardsDiffer(); };
    window.showCurrent = [this](const std::vector<int>& elements) { ShowCurrent(elements); };
    window.configTable = [this](Config config, int element) { return ConfigTable(config, element); };
    window.readConfig = [this](Config config, int element) { return ReadConfig(config, element); };
    window.showConfig = [this](Config config, int element) { ShowConfig(config, element); };
    return window;
}

// Takes the clicked state from the caller, as each of the two radio buttons has its own
// connection.
void CRangeDlg::OnSensorSwitch(bool on)
{
    SendSensorSwitch(m_groups, Window(), on);
}

// The boxes to send are found through the group of the given configuration, so voltage, current
// and sensor share this one path.
void CRangeDlg::OnApplyConfig(Config config)
{
    ApplyRangeConfig(m_groups, Window(), config);
}

} // namespace devprop
