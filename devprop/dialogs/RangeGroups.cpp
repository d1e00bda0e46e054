/*
 * Builds the range boxes, shows ranges in them and carries out the steps that send or compare
 * settings. Each step parses the text of an element list, narrows it to the installed elements,
 * calls the controller where it sends, and leaves reading and showing to the callbacks in
 * RangeWindow. Build must have run and the callbacks a step uses must be set, readSwitch excepted.
 * A Config value is also the index into configs, the titles, the id table and the failure texts,
 * so their orders must change together.
 */
#include "devprop/dialogs/RangeGroups.h"

#include "app/device/IDevController.h"
#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/ElementRange.h"
#include "devprop/dialogs/RangeRules.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/ControlId.h"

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

namespace {

using compat::winmsg::Named;

// row is used unchecked. ShowCurrent and ShowConfig rule out negative rows first; ShowVoltage
// leaves that to its caller.
QString RowText(std::span<const RangeCheckItem> table, int row)
{
    return QString::fromUtf16(table[static_cast<size_t>(row)].text);
}

} // namespace

// List row i is table row i, which lets the Show methods use one row number for both.
void FillRanges(QComboBox* list, std::span<const RangeCheckItem> table)
{
    QStringList texts;
    for (const RangeCheckItem& item : table)
        texts << QString::fromUtf16(item.text);
    FillTexts(list, texts);
}

void RangeGroups::Build(QWidget* window, QVBoxLayout* outer, const std::array<const char*, 3>& titles,
                        const char* frame)
{
    auto* top = new QHBoxLayout;
    auto* voltage = new QGroupBox(QStringLiteral("电压量程"), window);
    auto* vgrid = new QGridLayout(voltage);
    vgrid->addWidget(new QLabel(QStringLiteral("单元:"), voltage), 0, 0);
    voltageElements = Named(new QComboBox(voltage), 7054);
    vgrid->addWidget(voltageElements, 0, 1);
    vgrid->addWidget(new QLabel(QStringLiteral("电压量程:"), voltage), 1, 0);
    voltageRanges = Named(new QComboBox(voltage), 7056);
    vgrid->addWidget(voltageRanges, 1, 1);
    vgrid->addWidget(new QLabel(QStringLiteral("当前量程:"), voltage), 2, 0);
    voltageLabel = Named(new QLabel(QStringLiteral("100V"), voltage), 7096);
    vgrid->addWidget(voltageLabel, 2, 1);
    top->addWidget(voltage);
    auto* current = new QGroupBox(QStringLiteral("电流/互感器量程"), window);
    auto* cgrid = new QGridLayout(current);
    cgrid->addWidget(new QLabel(QStringLiteral("单元:"), current), 0, 0);
    currentElements = Named(new QComboBox(current), 7055);
    cgrid->addWidget(currentElements, 0, 1, 1, 2);
    cgrid->addWidget(new QLabel(QStringLiteral("电流/互感器量程:"), current), 1, 0);
    currentRanges = Named(new QComboBox(current), 7057);
    cgrid->addWidget(currentRanges, 1, 1, 1, 2);
    cgrid->addWidget(new QLabel(QStringLiteral("当前量程:"), current), 2, 0);
    currentLabel = Named(new QLabel(QStringLiteral("1A"), current), 7097);
    cgrid->addWidget(currentLabel, 2, 1);
    cgrid->addWidget(new QLabel(QStringLiteral("互感器开关:"), current), 3, 0);
    sensorOn = Named(new QRadioButton(QStringLiteral("开"), current), 7059);
    sensorOff = Named(new QRadioButton(QStringLiteral("关"), current), 7060);
    cgrid->addWidget(sensorOn, 3, 1);
    cgrid->addWidget(sensorOff, 3, 2);
    top->addWidget(current);
    outer->addLayout(top);

    // Without a frame the configuration boxes go straight into outer; with one they become
    // children of the frame and its layout, and the frame joins outer at the end.
    QWidget* configParent = window;
    QVBoxLayout* configLayout = outer;
    QGroupBox* framed = nullptr;
    if (frame) {
        framed = new QGroupBox(QString::fromUtf8(frame), window);
        configParent = framed;
        configLayout = new QVBoxLayout(framed);
    }
    struct GroupIds {
        int elements, label, apply;
    };
    // In Config order: voltage, current, sensor.
    const GroupIds ids[] = {{7058, 7101, 7098}, {7062, 7102, 7099}, {7075, 7103, 7100}};
    // The current group's boxes hold both current tables (their shared ranges have one box each).
    std::map<int, const char16_t*> boxTexts[3];
    for (const RangeCheckItem& item : VoltageRangeCheckItems)
        boxTexts[Voltage][item.checkId] = item.text;
    // Keyed by check id, a range found in both tables takes one entry, and the text from the
    // second table replaces that of the first.
    for (auto table : {CurrentRangeCheckItems, CurrentRangeCheckItemsHigh})
        for (const RangeCheckItem& item : table)
            boxTexts[Current][item.checkId] = item.text;
    for (const RangeCheckItem& item : SensorRangeCheckItems)
        boxTexts[Sensor][item.checkId] = item.text;
    for (int g = 0; g < 3; ++g) {
        RangeConfigGroup& group = configs[g];
        auto* box = new QGroupBox(QString::fromUtf8(titles[static_cast<size_t>(g)]), configParent);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("单元:"), box), 0, 0);
        group.elements = Named(new QComboBox(box), ids[g].elements);
        grid->addWidget(group.elements, 0, 1, 1, 2);
        int column = 0;
        // The map yields ascending check ids, so the boxes stand in id order from the left,
        // whatever the order of the tables.
        for (const auto& [id, text] : boxTexts[g]) {
            auto* check = Named(new QCheckBox(QString::fromUtf16(text), box), id);
            group.boxes[id] = check;
            grid->addWidget(check, 1, column++);
        }
        grid->addWidget(new QLabel(QStringLiteral("当前配置量程:"), box), 2, 0);
        group.label = Named(new QLabel(box), ids[g].label);
        grid->addWidget(group.label, 2, 1, 1, 8);
        group.apply = Named(new QPushButton(QStringLiteral("应 用"), box), ids[g].apply);
        grid->addWidget(group.apply, 2, 10, 1, 2);
        configLayout->addWidget(box);
    }
    if (framed)
        outer->addWidget(framed);
}

// Configuration c stands at index 2 + c, so the sensor configuration's list is the last, at 4.
std::array<QComboBox*, 5> RangeGroups::ElementLists() const
{
    return {voltageElements, currentElements, configs[0].elements, configs[1].elements, configs[2].elements};
}

// The list must already hold the voltage table, as Build leaves it empty.
void RangeGroups::ShowVoltage(int row)
{
    SelectQuietly(voltageRanges, row);
    voltageLabel->setText(RowText(VoltageRangeCheckItems, row));
}

void RangeGroups::ClearVoltage()
{
    SelectQuietly(voltageRanges, -1);
    voltageLabel->clear();
}

// Refills the list on each call, because the table may differ from the one shown before. With row
// -1 the label keeps its former text; call ClearCurrent first if it should be blank.
void RangeGroups::ShowCurrent(std::span<const RangeCheckItem> table, int row, bool sensor)
{
    FillRanges(currentRanges, table);
    if (row >= 0) {
        SelectQuietly(currentRanges, row);
        currentLabel->setText(RowText(table, row));
    }
    // Both calls are needed. The two radio buttons share a parent and exclude each other, and Qt
    // will not uncheck the checked one directly: going from on to off, the first call does nothing
    // and the second, by checking sensorOff, clears sensorOn.
    sensorOn->setChecked(sensor);
    sensorOff->setChecked(!sensor);
}

// The sensor switch is left as it stands. Passing false does not enable the list, it only leaves
// its state alone.
void RangeGroups::ClearCurrent(bool disable)
{
    SelectQuietly(currentRanges, -1);
    currentLabel->clear();
    if (disable)
        currentRanges->setEnabled(false);
}

void RangeGroups::ShowConfig(Config config, std::span<const RangeCheckItem> table,
                             const std::vector<float>& values)
{
    RangeConfigGroup& group = configs[config];
    // The loop below only ever checks boxes, so those of the previous element have to be cleared
    // first.
    UncheckConfig(config);
    QStringList texts;
    for (float value : values) {
        // A value the table does not hold gets neither box nor text.
        const int row = RangeRow(table, value);
        if (row < 0)
            continue;
        if (auto box = group.boxes.find(table[static_cast<size_t>(row)].checkId); box != group.boxes.end())
            box->second->setChecked(true);
        texts << RowText(table, row);
    }
    group.label->setText(texts.join(QLatin1Char(';')));
}

// The label stays, so a refused apply still shows the ranges in force; ClearConfig empties it too.
void RangeGroups::UncheckConfig(Config config)
{
    for (auto& [id, box] : configs[config].boxes)
        box->setChecked(false);
}

void RangeGroups::ClearConfig(Config config)
{
    UncheckConfig(config);
    configs[config].label->clear();
}

// A checked box whose id is not in table is passed over. This matters for the current group, whose
// boxes cover two tables: only ranges of the table given can be returned.
std::vector<float> RangeGroups::CheckedRanges(Config config, std::span<const RangeCheckItem> table) const
{
    const RangeConfigGroup& group = configs[config];
    std::vector<float> ranges;
    for (const RangeCheckItem& item : table)
        if (auto box = group.boxes.find(item.checkId); box != group.boxes.end() && box->second->isChecked())
            ranges.push_back(item.value);
    return ranges;
}

// Voltage and Current are tested by name and the remaining value, Sensor, takes the last branch.
// The controller's result is returned unchanged.
int GetRangeConfig(device::IDevController& controller, RangeGroups::Config config, int element,
                   std::vector<float>& values)
{
    return config == RangeGroups::Voltage   ? controller.GetInputVoltageConfig(element, values)
           : config == RangeGroups::Current ? controller.GetInputCurrentConfig(element, values)
                                            : controller.GetInputCurrentExtSensorConfig(element, values);
}

int SetRangeConfig(device::IDevController& controller, RangeGroups::Config config, int element,
                   const std::vector<float>& ranges)
{
    return config == RangeGroups::Voltage   ? controller.SetInputVoltageConfig(ranges, element, 0)
           : config == RangeGroups::Current ? controller.SetInputCurrentConfig(ranges, element, 0)
                                            : controller.SetInputCurrentExtSensorConfig(ranges, element, 0);
}

int GetCurrentRange(device::IDevController& controller, int element, bool sensor, float& value)
{
    return sensor ? controller.GetInputCurrentRangeExtSensor(element, value)
                  : controller.GetInputCurrentRangeDirect(element, value);
}

// Works in three stages: check the connection, send to each element, then refresh the group. An
// early return skips the refresh, so the controls keep what they showed.
void SendSensorSwitch(RangeGroups& groups, const RangeWindow& window, bool on)
{
    if (!window.controller) {
        PanelBox("网络异常,设置外部互感器开关失败!", "异常提示");
        return;
    }
    const auto range = ParseElementRange(groups.currentElements->currentText());
    const std::vector<int> elements = InstalledIn(range, *window.installed);
    // Stops at the first refusal with no rollback: if elements 1 to 3 are listed and 2 refuses, 1
    // keeps the new switch and 3 is never sent one.
    for (int e : elements)
        if (window.controller->SetInputCurrentExtSensor(e, on ? 1 : 0) != 0) {
            PanelBox("设置外部互感器开关失败!", "异常提示");
            return;
        }
    // Only a choice of all elements can be cleared here; for a single element boardsDiffer is not
    // even asked.
    if (IsAllElements(range) && window.boardsDiffer()) {
        // Calling an empty std::function throws, hence the test.
        if (window.readSwitch)
            for (int e : elements)
                window.readSwitch(e);
        groups.ClearCurrent(true);
    } else {
        // Gets the whole list in one call, even when no listed element is installed and it is
        // empty.
        window.showCurrent(elements);
    }
}

// Sends one set of ranges to each chosen element, and shows the configurations only after the last
// was accepted.
void ApplyRangeConfig(RangeGroups& groups, const RangeWindow& window, RangeGroups::Config config)
{
    static const char* const kNetwork[] = {"网络异常,设置电压量程配置失败!", "网络异常,设置电流量程配置失败!",
                                           "网络异常,设置外部互感器量程失败!"};
    static const char* const kFailed[] = {"设置电压量程配置失败!", "设置电流量程配置失败!",
                                          "设置互感器量程配置失败!"};
    if (!window.controller) {
        PanelBox(kNetwork[config], "异常提示");
        return;
    }
    const auto range = ParseElementRange(groups.configs[config].elements->currentText());
    const std::vector<int> elements = InstalledIn(range, *window.installed);
    // Comes before any sending, so a refusal changes nothing on the instrument. Only the current
    // configuration is held to this, its boxes being the ones drawn from two tables.
    if (config == RangeGroups::Current && IsAllElements(range) && window.boardsDiffer()) {
        PanelBox("板卡类型不一致,无法设置所有单元!", "设置提示", compat::winmsg::MB_ICONERROR);
        groups.UncheckConfig(config);
        return;
    }
    // The first installed element picks the table for all of them. With none installed configTable
    // is asked for element 0, so it must cope with that number, and both loops below do nothing.
    // With no box checked the list sent is empty.
    const std::vector<float> ranges =
        groups.CheckedRanges(config, window.configTable(config, elements.empty() ? 0 : elements.front()));
    // Elements before the refusing one keep their new ranges, and the group is not refreshed.
    for (int e : elements)
        if (SetRangeConfig(*window.controller, config, e, ranges) != 0) {
            PanelBox(kFailed[config], "异常提示");
            return;
        }
    // Goes through the window instead of keeping the boxes as checked, so the group can show what
    // the instrument holds.
    for (int e : elements)
        window.showConfig(config, e);
}

// A single element is shown without comparison; a choice of all elements must first pass the
// checks on boards and values. With no installed element the group stays as it was.
void ShowConfigElements(RangeGroups& groups, const RangeWindow& window, RangeGroups::Config config)
{
    const auto range = ParseElementRange(groups.configs[config].elements->currentText());
    const std::vector<int> elements = InstalledIn(range, *window.installed);
    if (elements.empty())
        return;
    if (IsAllElements(range)) {
        if (config == RangeGroups::Current && window.boardsDiffer()) {
            groups.ClearConfig(config);
            return;
        }
        // Holds the first non-empty answer, against which later ones are compared. If elements 1,
        // 2 and 3 answer with list A, nothing and A, the group is shown; if 3 answers with a
        // different list B, it is cleared.
        std::optional<std::vector<float>> reference;
        for (int e : elements) {
            std::optional<std::vector<float>> values = window.readConfig(config, e);
            // A failed read and an empty configuration count alike as no answer and cannot cause a
            // mismatch.
            if (!values || values->empty())
                continue;
            // values is moved from here, which is fine because the comparison sits in the else
            // branch and never sees it afterwards.
            if (!reference)
                reference = std::move(values);
            else if (!RangeListsEqual(*reference, *values)) {
                groups.ClearConfig(config);
                return;
            }
        }
    }
    // Also reached when no element gave an answer, since then nothing disagreed.
    for (int e : elements)
        window.showConfig(config, e);
}

} // namespace devprop
