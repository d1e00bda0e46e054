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

namespace wm = compat::winmsg;
using devprop::RangeCheckItem;

template <class T> T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

void FillRanges(QComboBox* list, std::span<const RangeCheckItem> table)
{
    QStringList texts;
    for (const RangeCheckItem& item : table)
        texts << QString::fromUtf16(item.text);
    devprop::FillTexts(list, texts);
}

QString RowText(std::span<const RangeCheckItem> table, int row)
{
    return QString::fromUtf16(table[static_cast<std::size_t>(row)].text);
}

} // namespace

COneKeyCfgRangePage::COneKeyCfgRangePage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8085"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* voltage = new QGroupBox(QStringLiteral("电压量程"), this);
    auto* vgrid = new QGridLayout(voltage);
    m_voltageElements = Named(new QComboBox(voltage), 7054);
    m_voltageRanges = Named(new QComboBox(voltage), 7056);
    m_voltageCurrent = Named(new QLabel(QStringLiteral("100V"), voltage), 7096);
    vgrid->addWidget(new QLabel(QStringLiteral("单元:"), voltage), 0, 0);
    vgrid->addWidget(m_voltageElements, 0, 1);
    vgrid->addWidget(new QLabel(QStringLiteral("电压量程:"), voltage), 1, 0);
    vgrid->addWidget(m_voltageRanges, 1, 1);
    vgrid->addWidget(new QLabel(QStringLiteral("当前量程:"), voltage), 2, 0);
    vgrid->addWidget(m_voltageCurrent, 2, 1);
    top->addWidget(voltage);
    auto* current = new QGroupBox(QStringLiteral("电流/互感器量程"), this);
    auto* cgrid = new QGridLayout(current);
    m_currentElements = Named(new QComboBox(current), 7055);
    m_currentRanges = Named(new QComboBox(current), 7057);
    m_currentCurrent = Named(new QLabel(QStringLiteral("1A"), current), 7097);
    m_sensorOn = Named(new QRadioButton(QStringLiteral("开"), current), 7059);
    m_sensorOff = Named(new QRadioButton(QStringLiteral("关"), current), 7060);
    cgrid->addWidget(new QLabel(QStringLiteral("单元:"), current), 0, 0);
    cgrid->addWidget(m_currentElements, 0, 1, 1, 2);
    cgrid->addWidget(new QLabel(QStringLiteral("电流/互感器量程:"), current), 1, 0);
    cgrid->addWidget(m_currentRanges, 1, 1, 1, 2);
    cgrid->addWidget(new QLabel(QStringLiteral("当前量程:"), current), 2, 0);
    cgrid->addWidget(m_currentCurrent, 2, 1);
    cgrid->addWidget(new QLabel(QStringLiteral("互感器开关:"), current), 3, 0);
    cgrid->addWidget(m_sensorOn, 3, 1);
    cgrid->addWidget(m_sensorOff, 3, 2);
    top->addWidget(current);
    outer->addLayout(top);

    struct GroupIds {
        const char* title;
        int elements, label, apply;
    };
    const GroupIds ids[] = {{"电压量程配置", 7058, 7101, 7098},
                            {"电流量程配置", 7062, 7102, 7099},
                            {"互感器量程配置", 7075, 7103, 7100}};
    // The current group's boxes hold both current tables (their shared ranges have one box each).
    std::map<int, const char16_t*> boxTexts[3];
    for (const RangeCheckItem& item : devprop::VoltageRangeCheckItems)
        boxTexts[Voltage][item.checkId] = item.text;
    for (auto table : {devprop::CurrentRangeCheckItems, devprop::CurrentRangeCheckItemsHigh})
        for (const RangeCheckItem& item : table)
            boxTexts[Current][item.checkId] = item.text;
    for (const RangeCheckItem& item : devprop::SensorRangeCheckItems)
        boxTexts[Sensor][item.checkId] = item.text;
    for (int g = 0; g < 3; ++g) {
        ConfigGroup& group = m_configs[g];
        auto* box = new QGroupBox(QString::fromUtf8(ids[g].title), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("单元:"), box), 0, 0);
        group.elements = Named(new QComboBox(box), ids[g].elements);
        grid->addWidget(group.elements, 0, 1, 1, 2);
        int column = 0;
        for (const auto& [id, text] : boxTexts[g]) {
            auto* check = Named(new QCheckBox(QString::fromUtf16(text), box), id);
            group.boxes[id] = check;
            grid->addWidget(check, 1, column++);
        }
        grid->addWidget(new QLabel(QStringLiteral("当前配置量程:"), box), 2, 0);
        group.label = Named(new QLabel(box), ids[g].label);
        grid->addWidget(group.label, 2, 1, 1, 8);
        auto* apply = Named(new QPushButton(QStringLiteral("应 用"), box), ids[g].apply);
        grid->addWidget(apply, 2, 10, 1, 2);
        outer->addWidget(box);
        connect(group.elements, &QComboBox::currentIndexChanged, this,
                [this, g] { OnConfigElement(static_cast<Config>(g)); });
        connect(apply, &QPushButton::clicked, this, [this, g] { OnApplyConfig(static_cast<Config>(g)); });
    }
    outer->addStretch(1);

    connect(m_voltageElements, &QComboBox::currentIndexChanged, this, [this] { OnVoltageElement(); });
    connect(m_currentElements, &QComboBox::currentIndexChanged, this, [this] { OnCurrentElement(); });
    connect(m_voltageRanges, &QComboBox::currentIndexChanged, this,
            [this](int row) { OnVoltageChosen(row); });
    connect(m_currentRanges, &QComboBox::currentIndexChanged, this,
            [this](int row) { OnCurrentChosen(row); });
    connect(m_sensorOn, &QRadioButton::clicked, this, [this] { OnSensorSwitch(true); });
    connect(m_sensorOff, &QRadioButton::clicked, this, [this] { OnSensorSwitch(false); });
}

void COneKeyCfgRangePage::Init()
{
    ReadInstalled();
    for (QComboBox* list : {m_voltageElements, m_currentElements, m_configs[0].elements,
                            m_configs[1].elements, m_configs[2].elements})
        devprop::FillElementList(list, m_installed, true);
    FillRanges(m_voltageRanges, devprop::VoltageRangeCheckItems);
    // A failed board query ends the queries; the boards not read count as standard ones.
    for (int e = 0; Connected() && e < kElements; ++e) {
        int kind = 0, variant = 0, rating = 0;
        if (m_controller->GetSystemVersionCard(e, kind, variant, rating) != 0)
            break;
        m_highCard[static_cast<std::size_t>(e)] = rating == devprop::kHighRatingCard;
    }
    auto first = [this](QComboBox* list) {
        const std::vector<int> e = devprop::ChosenElements(list, m_installed);
        return e.empty() ? -1 : e.front();
    };
    if (const int e = first(m_voltageElements); e >= 0)
        ShowVoltageRange(e);
    if (const int e = first(m_currentElements); e >= 0)
        ShowCurrentRange({e});
    for (int g = 0; g < 3; ++g)
        if (const int e = first(m_configs[g].elements); e >= 0)
            ShowConfig(static_cast<Config>(g), e);
}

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

int COneKeyCfgRangePage::QueryCurrentMode(int element)
{
    bool sensor = false;
    if (!Connected() || m_controller->GetInputCurrentExtSensor(element, sensor) != 0)
        return 0;
    m_record->ExtSwitchState[static_cast<std::size_t>(element)] = sensor ? 1 : 0;
    return sensor ? 1 : 2;
}

std::optional<float> COneKeyCfgRangePage::CurrentRange(int element, int mode)
{
    float value = 0;
    const int read = mode == 1 ? m_controller->GetInputCurrentRangeExtSensor(element, value)
                               : m_controller->GetInputCurrentRangeDirect(element, value);
    if (read != 0)
        return std::nullopt;
    return value;
}

std::optional<std::vector<float>> COneKeyCfgRangePage::ReadConfig(Config config, int element)
{
    if (!Connected())
        return std::nullopt;
    std::vector<float> values;
    const int read = config == Voltage   ? m_controller->GetInputVoltageConfig(element, values)
                     : config == Current ? m_controller->GetInputCurrentConfig(element, values)
                                         : m_controller->GetInputCurrentExtSensorConfig(element, values);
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
    if (row < 0)
        return;
    m_record->VRange[static_cast<std::size_t>(element)] = value;
    devprop::SelectQuietly(m_voltageRanges, row);
    m_voltageCurrent->setText(RowText(devprop::VoltageRangeCheckItems, row));
}

void COneKeyCfgRangePage::ShowCurrentRange(const std::vector<int>& elements)
{
    for (int e : elements) {
        const int mode = QueryCurrentMode(e);
        if (mode == 0)
            continue;
        const auto index = static_cast<std::size_t>(e);
        const auto table = ConfigTable(mode == 1 ? Sensor : Current, e);
        FillRanges(m_currentRanges, table);
        if (const std::optional<float> value = CurrentRange(e, mode)) {
            const int row = devprop::RangeRow(table, *value);
            if (row >= 0) {
                if (mode == 1) {
                    m_record->ExtRange[index] = *value;
                } else {
                    m_record->CRange[index] = *value;
                    m_record->C50ARangeType[index] = m_highCard[index] ? 1 : 0;
                }
                devprop::SelectQuietly(m_currentRanges, row);
                m_currentCurrent->setText(RowText(table, row));
            }
        }
        m_sensorOn->setChecked(mode == 1);
        m_sensorOff->setChecked(mode == 2);
    }
}

void COneKeyCfgRangePage::ShowConfig(Config config, int element)
{
    const std::optional<std::vector<float>> values = ReadConfig(config, element);
    if (!values)
        return;
    const auto index = static_cast<std::size_t>(element);
    (config == Voltage   ? m_record->VRangeCfg
     : config == Current ? m_record->CRangeCfg
                         : m_record->ExtRangeCfg)[index] = *values;
    ConfigGroup& group = m_configs[config];
    for (auto& [id, box] : group.boxes)
        box->setChecked(false);
    const auto table = ConfigTable(config, element);
    QStringList texts;
    for (float value : *values) {
        const int row = devprop::RangeRow(table, value);
        if (row < 0)
            continue;
        if (auto box = group.boxes.find(table[static_cast<std::size_t>(row)].checkId);
            box != group.boxes.end())
            box->second->setChecked(true);
        texts << RowText(table, row);
    }
    group.label->setText(texts.join(QLatin1Char(';')));
}

void COneKeyCfgRangePage::ClearCurrent(bool disable)
{
    devprop::SelectQuietly(m_currentRanges, -1);
    m_currentCurrent->clear();
    if (disable)
        m_currentRanges->setEnabled(false);
}

void COneKeyCfgRangePage::OnVoltageElement()
{
    const auto range = devprop::ParseElementRange(m_voltageElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (devprop::IsAllElements(range) && Connected()) {
        float reference = 0;
        for (int e : elements) {
            float value = 0;
            if (m_controller->GetInputVoltageRange(e, value) != 0)
                continue;
            if (reference == 0)
                reference = value;
            else if (!devprop::RangesEqual(reference, value)) {
                devprop::SelectQuietly(m_voltageRanges, -1);
                m_voltageCurrent->clear();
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
    m_currentRanges->setEnabled(true);
    const auto range = devprop::ParseElementRange(m_currentElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    if (devprop::IsAllElements(range)) {
        if (BoardsDiffer()) {
            ClearCurrent(true);
            return;
        }
        float reference = 0;
        for (int e : elements) {
            const int mode = QueryCurrentMode(e);
            const std::optional<float> value = mode != 0 ? CurrentRange(e, mode) : std::nullopt;
            if (!value)
                continue;
            if (reference == 0)
                reference = *value;
            else if (!devprop::RangesEqual(reference, *value)) {
                ClearCurrent(false);
                return;
            }
        }
    }
    ShowCurrentRange(elements);
}

void COneKeyCfgRangePage::OnConfigElement(Config config)
{
    ConfigGroup& group = m_configs[config];
    const auto range = devprop::ParseElementRange(group.elements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (elements.empty())
        return;
    auto clear = [&group] {
        for (auto& [id, box] : group.boxes)
            box->setChecked(false);
        group.label->clear();
    };
    if (devprop::IsAllElements(range)) {
        if (config == Current && BoardsDiffer()) {
            clear();
            return;
        }
        std::optional<std::vector<float>> reference;
        for (int e : elements) {
            std::optional<std::vector<float>> values = ReadConfig(config, e);
            if (!values || values->empty())
                continue;
            if (!reference)
                reference = std::move(values);
            else if (!devprop::RangeListsEqual(*reference, *values)) {
                clear();
                return;
            }
        }
    }
    for (int e : elements)
        ShowConfig(config, e);
}

void COneKeyCfgRangePage::OnVoltageChosen(int row)
{
    if (row < 0 || row >= static_cast<int>(devprop::VoltageRangeCheckItems.size()))
        return;
    if (!Connected()) {
        devprop::PanelBox("网络异常,设置电压量程失败!", "异常提示");
        return;
    }
    const std::vector<int> elements = devprop::ChosenElements(m_voltageElements, m_installed);
    for (int e : elements)
        if (m_controller->SetInputVoltageRange(
                e, devprop::VoltageRangeCheckItems[static_cast<std::size_t>(row)].value) != 0) {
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
    const std::vector<int> elements = devprop::ChosenElements(m_currentElements, m_installed);
    QStringList skipped;
    for (int e : elements) {
        const int mode = QueryCurrentMode(e);
        if (mode == 0)
            continue;
        const auto table = ConfigTable(mode == 1 ? Sensor : Current, e);
        // A row chosen for all elements may lie beyond this element's own table: it is left as it was.
        if (row >= static_cast<int>(table.size())) {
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
    ShowCurrentRange(elements);
    if (!skipped.isEmpty())
        devprop::PanelBox(QStringLiteral("%1没有该量程,未设置!")
                              .arg(skipped.join(QStringLiteral(",")))
                              .toUtf8()
                              .constData(),
                          "异常提示");
}

void COneKeyCfgRangePage::OnSensorSwitch(bool on)
{
    if (!Connected()) {
        devprop::PanelBox("网络异常,设置外部互感器开关失败!", "异常提示");
        return;
    }
    const auto range = devprop::ParseElementRange(m_currentElements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    for (int e : elements)
        if (m_controller->SetInputCurrentExtSensor(e, on ? 1 : 0) != 0) {
            devprop::PanelBox("设置外部互感器开关失败!", "异常提示");
            return;
        }
    if (devprop::IsAllElements(range) && BoardsDiffer()) {
        // Nothing is shown over mixed boards, but each element's switch is read back for the record the
        // next export writes.
        for (int e : elements)
            QueryCurrentMode(e);
        ClearCurrent(true);
    } else {
        ShowCurrentRange(elements);
    }
}

void COneKeyCfgRangePage::OnApplyConfig(Config config)
{
    static const char* const kNetwork[] = {"网络异常,设置电压量程配置失败!", "网络异常,设置电流量程配置失败!",
                                           "网络异常,设置外部互感器量程失败!"};
    static const char* const kFailed[] = {"设置电压量程配置失败!", "设置电流量程配置失败!",
                                          "设置互感器量程配置失败!"};
    if (!Connected()) {
        devprop::PanelBox(kNetwork[config], "异常提示");
        return;
    }
    ConfigGroup& group = m_configs[config];
    const auto range = devprop::ParseElementRange(group.elements->currentText());
    const std::vector<int> elements = devprop::InstalledIn(range, m_installed);
    if (config == Current && devprop::IsAllElements(range) && BoardsDiffer()) {
        devprop::PanelBox("板卡类型不一致,无法设置所有单元!", "设置提示", wm::MB_ICONERROR);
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
            devprop::PanelBox(kFailed[config], "异常提示");
            return;
        }
    }
    for (int e : elements)
        ShowConfig(config, e);
}

} // namespace settlekeeper
