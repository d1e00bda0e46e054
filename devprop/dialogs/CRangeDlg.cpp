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

namespace winmsg = compat::winmsg;

namespace {

void FillRanges(QComboBox* list, std::span<const RangeCheckItem> table)
{
    QStringList texts;
    for (const RangeCheckItem& item : table)
        texts << QString::fromUtf16(item.text);
    FillTexts(list, texts);
}

} // namespace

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
    auto* top = new QHBoxLayout;
    auto* voltage = new QGroupBox(QStringLiteral("电压量程"), this);
    auto* vgrid = new QGridLayout(voltage);
    vgrid->addWidget(new QLabel(QStringLiteral("单元:"), voltage), 0, 0);
    m_voltageElements = named(new QComboBox(voltage), 7054);
    vgrid->addWidget(m_voltageElements, 0, 1);
    vgrid->addWidget(new QLabel(QStringLiteral("电压量程:"), voltage), 1, 0);
    m_voltageRanges = named(new QComboBox(voltage), 7056);
    vgrid->addWidget(m_voltageRanges, 1, 1);
    vgrid->addWidget(new QLabel(QStringLiteral("当前量程:"), voltage), 2, 0);
    m_voltageLabel = named(new QLabel(QStringLiteral("100V"), voltage), 7096);
    vgrid->addWidget(m_voltageLabel, 2, 1);
    top->addWidget(voltage);
    auto* current = new QGroupBox(QStringLiteral("电流/互感器量程"), this);
    auto* cgrid = new QGridLayout(current);
    cgrid->addWidget(new QLabel(QStringLiteral("单元:"), current), 0, 0);
    m_currentElements = named(new QComboBox(current), 7055);
    cgrid->addWidget(m_currentElements, 0, 1, 1, 2);
    cgrid->addWidget(new QLabel(QStringLiteral("电流/互感器量程:"), current), 1, 0);
    m_currentRanges = named(new QComboBox(current), 7057);
    cgrid->addWidget(m_currentRanges, 1, 1, 1, 2);
    cgrid->addWidget(new QLabel(QStringLiteral("当前量程:"), current), 2, 0);
    m_currentLabel = named(new QLabel(QStringLiteral("1A"), current), 7097);
    cgrid->addWidget(m_currentLabel, 2, 1);
    cgrid->addWidget(new QLabel(QStringLiteral("互感器开关:"), current), 3, 0);
    m_sensorOn = named(new QRadioButton(QStringLiteral("开"), current), 7059);
    m_sensorOff = named(new QRadioButton(QStringLiteral("关"), current), 7060);
    cgrid->addWidget(m_sensorOn, 3, 1);
    cgrid->addWidget(m_sensorOff, 3, 2);
    top->addWidget(current);
    outer->addLayout(top);

    auto* configs = new QGroupBox(QStringLiteral("量程配置"), this);
    auto* configLayout = new QVBoxLayout(configs);
    struct GroupIds {
        const char* title;
        int elements, label, apply;
    };
    const GroupIds ids[] = {
        {"电压", 7058, 7101, 7098}, {"电流", 7062, 7102, 7099}, {"互感器", 7075, 7103, 7100}};
    // The current group's boxes hold both current tables (their shared ranges have one box each).
    std::map<int, const char16_t*> boxTexts[3];
    for (const RangeCheckItem& item : VoltageRangeCheckItems)
        boxTexts[Voltage][item.checkId] = item.text;
    for (auto table : {CurrentRangeCheckItems, CurrentRangeCheckItemsHigh})
        for (const RangeCheckItem& item : table)
            boxTexts[Current][item.checkId] = item.text;
    for (const RangeCheckItem& item : SensorRangeCheckItems)
        boxTexts[Sensor][item.checkId] = item.text;
    QPushButton* applies[3] = {};
    for (int g = 0; g < 3; ++g) {
        ConfigGroup& group = m_configs[g];
        auto* box = new QGroupBox(QString::fromUtf8(ids[g].title), configs);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("单元:"), box), 0, 0);
        group.elements = named(new QComboBox(box), ids[g].elements);
        grid->addWidget(group.elements, 0, 1, 1, 2);
        int column = 0;
        for (const auto& [id, text] : boxTexts[g]) {
            auto* check = named(new QCheckBox(QString::fromUtf16(text), box), id);
            group.boxes[id] = check;
            grid->addWidget(check, 1, column++);
        }
        grid->addWidget(new QLabel(QStringLiteral("当前配置量程:"), box), 2, 0);
        group.label = named(new QLabel(box), ids[g].label);
        grid->addWidget(group.label, 2, 1, 1, 8);
        applies[g] = named(new QPushButton(QStringLiteral("应 用"), box), ids[g].apply);
        grid->addWidget(applies[g], 2, 10, 1, 2);
        configLayout->addWidget(box);
    }
    outer->addWidget(configs);
    auto* done = named(new QPushButton(QStringLiteral("完 成"), this), 7061);
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignRight);

    m_installed = ReadInstalled(m_controller);
    for (QComboBox* list : {m_voltageElements, m_currentElements, m_configs[0].elements,
                            m_configs[1].elements, m_configs[2].elements})
        FillElementList(list, m_installed, true);
    FillRanges(m_voltageRanges, VoltageRangeCheckItems);
    bool cardsRead = IsLinked(m_device, m_controller);
    for (int e = 0; cardsRead && e < 7; ++e) {
        int kind = 0, variant = 0, rating = 0;
        if (m_controller->GetSystemVersionCard(e, kind, variant, rating) != 0)
            cardsRead = false;
        m_highCard[static_cast<size_t>(e)] = rating == kHighRatingCard;
    }
    if (!cardsRead) {
        for (QComboBox* list : findChildren<QComboBox*>())
            SelectQuietly(list, -1);
    } else {
        auto first = [this](QComboBox* list) {
            const std::vector<int> e = ChosenElements(list, m_installed);
            return e.empty() ? -1 : e.front();
        };
        if (const int e = first(m_voltageElements); e >= 0)
            ShowVoltage(e);
        const std::vector<int> currentElements = ChosenElements(m_currentElements, m_installed);
        if (!currentElements.empty())
            ShowCurrent({currentElements.front()});
        for (int g = 0; g < 3; ++g)
            if (const int e = first(m_configs[g].elements); e >= 0)
                ShowConfig(static_cast<Config>(g), e);
    }

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_voltageElements, &QComboBox::currentIndexChanged, this, [this] { OnVoltageElement(); });
    connect(m_currentElements, &QComboBox::currentIndexChanged, this, [this] { OnCurrentElement(); });
    for (int g = 0; g < 3; ++g) {
        connect(m_configs[g].elements, &QComboBox::currentIndexChanged, this,
                [this, g] { OnConfigElement(static_cast<Config>(g)); });
        connect(applies[g], &QPushButton::clicked, this,
                [this, g] { OnApplyConfig(static_cast<Config>(g)); });
    }
    connect(m_voltageRanges, &QComboBox::currentIndexChanged, this, [this](int p) { OnVoltageChosen(p); });
    connect(m_currentRanges, &QComboBox::currentIndexChanged, this, [this](int p) { OnCurrentChosen(p); });
    connect(m_sensorOn, &QRadioButton::clicked, this, [this] { OnSensorSwitch(true); });
    connect(m_sensorOff, &QRadioButton::clicked, this, [this] { OnSensorSwitch(false); });
}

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

std::optional<bool> CRangeDlg::OnSensor(int element)
{
    bool sensor = false;
    if (!IsLinked(m_device, m_controller) || m_controller->GetInputCurrentExtSensor(element, sensor) != 0)
        return std::nullopt;
    return sensor;
}

std::optional<float> CRangeDlg::CurrentRange(int element, bool sensor)
{
    float value = 0;
    const int read = sensor ? m_controller->GetInputCurrentRangeExtSensor(element, value)
                            : m_controller->GetInputCurrentRangeDirect(element, value);
    if (read != 0)
        return std::nullopt;
    return value;
}

std::optional<std::vector<float>> CRangeDlg::ReadConfig(Config config, int element)
{
    if (!IsLinked(m_device, m_controller))
        return std::nullopt;
    std::vector<float> values;
    const int read = config == Voltage   ? m_controller->GetInputVoltageConfig(element, values)
                     : config == Current ? m_controller->GetInputCurrentConfig(element, values)
                                         : m_controller->GetInputCurrentExtSensorConfig(element, values);
    if (read != 0)
        return std::nullopt;
    return values;
}

void CRangeDlg::ShowVoltage(int element)
{
    float value = 0;
    if (!IsLinked(m_device, m_controller) || m_controller->GetInputVoltageRange(element, value) != 0)
        return;
    const int position = RangeRow(VoltageRangeCheckItems, value);
    if (position < 0)
        return;
    SelectQuietly(m_voltageRanges, position);
    m_voltageLabel->setText(QString::fromUtf16(VoltageRangeCheckItems[static_cast<size_t>(position)].text));
}

void CRangeDlg::ShowCurrent(const std::vector<int>& elements)
{
    for (int e : elements) {
        const std::optional<bool> sensor = OnSensor(e);
        if (!sensor)
            continue;
        const auto table = *sensor ? SensorRangeCheckItems : CurrentTable(e);
        FillRanges(m_currentRanges, table);
        if (const std::optional<float> value = CurrentRange(e, *sensor)) {
            const int position = RangeRow(table, *value);
            if (position >= 0) {
                SelectQuietly(m_currentRanges, position);
                m_currentLabel->setText(QString::fromUtf16(table[static_cast<size_t>(position)].text));
            }
        }
        m_sensorOn->setChecked(*sensor);
        m_sensorOff->setChecked(!*sensor);
    }
}

void CRangeDlg::ShowConfig(Config config, int element)
{
    const std::optional<std::vector<float>> values = ReadConfig(config, element);
    if (!values)
        return;
    ConfigGroup& group = m_configs[config];
    for (auto& [id, box] : group.boxes)
        box->setChecked(false);
    const auto table = ConfigTable(config, element);
    QStringList texts;
    for (float value : *values) {
        const int position = RangeRow(table, value);
        if (position < 0)
            continue;
        const RangeCheckItem& item = table[static_cast<size_t>(position)];
        if (auto box = group.boxes.find(item.checkId); box != group.boxes.end())
            box->second->setChecked(true);
        texts << QString::fromUtf16(item.text);
    }
    group.label->setText(texts.join(QLatin1Char(';')));
}

void CRangeDlg::ClearCurrent(bool disable)
{
    SelectQuietly(m_currentRanges, -1);
    m_currentLabel->clear();
    if (disable)
        m_currentRanges->setEnabled(false);
}

void CRangeDlg::OnVoltageElement()
{
    const auto range = ParseElementRange(m_voltageElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (IsAllElements(range) && IsLinked(m_device, m_controller)) {
        float reference = 0;
        for (int e : elements) {
            float value = 0;
            if (m_controller->GetInputVoltageRange(e, value) != 0)
                continue;
            if (reference == 0)
                reference = value;
            else if (!RangesEqual(reference, value)) {
                SelectQuietly(m_voltageRanges, -1);
                m_voltageLabel->clear();
                return;
            }
        }
    }
    ShowVoltage(elements.front());
}

void CRangeDlg::OnCurrentElement()
{
    m_currentRanges->setEnabled(true);
    const auto range = ParseElementRange(m_currentElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (IsAllElements(range)) {
        if (CardsDiffer()) {
            ClearCurrent(true);
            return;
        }
        float reference = 0;
        for (int e : elements) {
            const std::optional<bool> sensor = OnSensor(e);
            const std::optional<float> value = sensor ? CurrentRange(e, *sensor) : std::nullopt;
            if (!value)
                continue;
            if (reference == 0)
                reference = *value;
            else if (!RangesEqual(reference, *value)) {
                ClearCurrent(false);
                return;
            }
        }
    }
    ShowCurrent(elements);
}

void CRangeDlg::OnConfigElement(Config config)
{
    ConfigGroup& group = m_configs[config];
    const auto range = ParseElementRange(group.elements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    auto clear = [&group] {
        for (auto& [id, box] : group.boxes)
            box->setChecked(false);
        group.label->clear();
    };
    if (IsAllElements(range)) {
        if (config == Current && CardsDiffer()) {
            clear();
            return;
        }
        std::optional<std::vector<float>> reference;
        for (int e : elements) {
            std::optional<std::vector<float>> values = ReadConfig(config, e);
            if (!values || values->empty())
                continue;
            if (!reference) {
                reference = std::move(values);
                continue;
            }
            if (!RangeListsEqual(*reference, *values)) {
                clear();
                return;
            }
        }
    }
    for (int e : elements)
        ShowConfig(config, e);
}

void CRangeDlg::OnVoltageChosen(int position)
{
    if (!IsLinked(m_device, m_controller)) {
        PanelBox("网络异常,设置电压量程失败!", "异常提示");
        return;
    }
    if (position < 0 || position >= static_cast<int>(VoltageRangeCheckItems.size()))
        return;
    const std::vector<int> elements = ChosenElements(m_voltageElements, m_installed);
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
    const std::vector<int> elements = ChosenElements(m_currentElements, m_installed);
    for (int e : elements) {
        const std::optional<bool> sensor = OnSensor(e);
        if (!sensor)
            continue;
        const auto table = *sensor ? SensorRangeCheckItems : CurrentTable(e);
        if (position >= static_cast<int>(table.size()))
            continue;
        const float value = table[static_cast<size_t>(position)].value;
        const int result = *sensor ? m_controller->SetInputCurrentRangeExtSensor(e, value)
                                   : m_controller->SetInputCurrentRangeDirect(e, value);
        if (result != 0) {
            PanelBox(*sensor ? "设置互感器量程失败!" : "设置电流量程失败!", "异常提示");
            return;
        }
    }
    ShowCurrent(elements);
}

void CRangeDlg::OnSensorSwitch(bool on)
{
    if (!IsLinked(m_device, m_controller)) {
        PanelBox("网络异常,设置外部互感器开关失败!", "异常提示");
        return;
    }
    const auto range = ParseElementRange(m_currentElements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    for (int e : elements)
        if (m_controller->SetInputCurrentExtSensor(e, on ? 1 : 0) != 0) {
            PanelBox("设置外部互感器开关失败!", "异常提示");
            return;
        }
    if (IsAllElements(range) && CardsDiffer())
        ClearCurrent(true);
    else
        ShowCurrent(elements);
}

void CRangeDlg::OnApplyConfig(Config config)
{
    static const char* const kNetwork[] = {"网络异常,设置电压量程配置失败!", "网络异常,设置电流量程配置失败!",
                                           "网络异常,设置外部互感器量程失败!"};
    static const char* const kFailed[] = {"设置电压量程配置失败!", "设置电流量程配置失败!",
                                          "设置互感器量程配置失败!"};
    if (!IsLinked(m_device, m_controller)) {
        PanelBox(kNetwork[config], "异常提示");
        return;
    }
    ConfigGroup& group = m_configs[config];
    const auto range = ParseElementRange(group.elements->currentText());
    const std::vector<int> elements = InstalledIn(range, m_installed);
    if (config == Current && IsAllElements(range) && CardsDiffer()) {
        PanelBox("板卡类型不一致,无法设置所有单元!", "设置提示", winmsg::MB_ICONERROR);
        for (auto& [id, box] : group.boxes)
            box->setChecked(false);
        return;
    }
    std::vector<float> ranges;
    for (const RangeCheckItem& item : ConfigTable(config, elements.empty() ? 0 : elements.front()))
        if (auto box = group.boxes.find(item.checkId); box != group.boxes.end() && box->second->isChecked())
            ranges.push_back(item.value);
    for (int e : elements) {
        const int result = config == Voltage   ? m_controller->SetInputVoltageConfig(ranges, e, 0)
                           : config == Current ? m_controller->SetInputCurrentConfig(ranges, e, 0)
                                               : m_controller->SetInputCurrentExtSensorConfig(ranges, e, 0);
        if (result != 0) {
            PanelBox(kFailed[config], "异常提示");
            return;
        }
    }
    for (int e : elements)
        ShowConfig(config, e);
}

} // namespace devprop
