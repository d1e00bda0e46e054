/*
 * Lets the user edit the settings of a harmonic test and writes the input part to the analyser.
 * The dialog owns one settings object; its pages hold references to it and store each accepted
 * input at once, so there is no separate step that collects the values. While a page fills its
 * controls, m_loading keeps their signals from writing back. SetUp has to bind the device first,
 * since the installed units decide which pages, boxes and defaults exist. ApplyToAnalyser then
 * sends the settings one by one and reads them back where it can.
 */
#include "views/kit/harmonic/SettingsDialog.h"

#include "app/device/IDevController.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/SettingsControls.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace overtonia {
namespace {

namespace wm = compat::winmsg;
using namespace form;

// The position in this list is the stored pllSource: 0 is U1, 3 is I2, 14 is EXT. The box shows
// only part of the list, so box indexes and stored values are converted through the names.
const QStringList kPllNames = {"U1", "I1", "U2", "I2", "U3", "I3", "U4",  "I4",
                               "U5", "I5", "U6", "I6", "U7", "I7", "EXT", "NONE"};
// In the order of the voltage box's items, so a stored voltageRange of 6 means 300 V.
constexpr double kVoltageRanges[] = {0.3, 1, 3, 10, 30, 100, 300, 1000};
// The analyser's codes of the line filter list entries 0 off, 1 100 kHz, 2 10 kHz, 3 1 kHz.
constexpr int kLineFilterCodes[] = {0, 5, 3, 2};

} // namespace

const std::vector<double>& CurrentRangeRow(int row)
{
    // Rows 0 to 3 are direct current ranges in amperes, row 4 the ranges of an external sensor in
    // volts. The same index means different values per row: index 5 is 2 A in row 0 and 30 A in
    // row 2.
    static const std::vector<double> rows[5] = {{0.003, 0.01, 0.1, 0.3, 1, 2},
                                                {0.01, 0.03, 0.1, 0.3, 1, 3, 5},
                                                {0.3, 1, 3, 10, 15, 30},
                                                {1, 3, 5, 15, 30, 50},
                                                {0.03, 0.1, 0.3, 1, 3, 10}};
    static const std::vector<double> none;
    // An unknown row gives an empty list, so callers must check before they take front or an
    // index. The references stay valid because the lists are static.
    return row >= 0 && row < 5 ? rows[row] : none;
}

int RangeRowOf(double smallest)
{
    // Finds the row by its first entry. Row 4 is left out, as it is chosen by the sensor switch
    // and not by the input element.
    for (int row = 0; row < 4; ++row) {
        // The value comes from a float: 0.01f is about 2e-10 away from the double 0.01, so an
        // exact comparison would miss row 1.
        if (std::fabs(CurrentRangeRow(row).front() - smallest) < 1e-6)
            return row;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------

CChannelSet::CChannelSet(int unit, HarmonicTestSettings& settings, device::IDevController* controller,
                         QWidget* parent)
    : QWidget(parent), m_unit(unit), m_settings(settings), m_controller(controller)
{
    setObjectName(QStringLiteral("6306"));
    const QStringList offOn = {QStringLiteral("关"), QStringLiteral("开")};
    const QStringList freq = {QStringLiteral("关"), QStringLiteral("500Hz")};
    const QStringList line = {QStringLiteral("关"), QStringLiteral("100KHz"), QStringLiteral("10KHz"),
                              QStringLiteral("1KHz")};
    m_voltage = Combo(this, 6308, {"0.3V", "1V", "3V", "10V", "30V", "100V", "300V", "1000V"});
    // The list stays empty until FillRanges, because its entries depend on the unit's input
    // element and the sensor switch.
    m_current = Combo(this, 6309, {});
    m_sensor = Combo(this, 6200, offOn);
    m_ratio = Edit(this, 6310);
    m_vFreq = Combo(this, 6311, freq);
    m_iFreq = Combo(this, 6170, freq);
    m_vLine = Combo(this, 6172, line);
    m_iLine = Combo(this, 6173, line);
    m_scaling = Combo(this, 6312, offOn);
    m_factor = Edit(this, 6313);
    m_vt = Edit(this, 6314);
    m_ct = Edit(this, 6315);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("电压量程:"), this), 0, 0);
    grid->addWidget(m_voltage, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("电流量程:"), this), 1, 0);
    grid->addWidget(m_current, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("外部电流传感器:"), this), 2, 0);
    grid->addWidget(m_sensor, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("传感器比例:"), this), 3, 0);
    grid->addWidget(m_ratio, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("频率滤波 电压:"), this), 4, 0);
    grid->addWidget(m_vFreq, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("频率滤波 电流:"), this), 5, 0);
    grid->addWidget(m_iFreq, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("线路滤波 电压:"), this), 6, 0);
    grid->addWidget(m_vLine, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("线路滤波 电流:"), this), 7, 0);
    grid->addWidget(m_iLine, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("缩放:"), this), 8, 0);
    grid->addWidget(m_scaling, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("缩放因数:"), this), 9, 0);
    grid->addWidget(m_factor, 9, 1);
    grid->addWidget(new QLabel(QStringLiteral("电压互感器比例:"), this), 10, 0);
    grid->addWidget(m_vt, 10, 1);
    grid->addWidget(new QLabel(QStringLiteral("电流互感器比例:"), this), 11, 0);
    grid->addWidget(m_ct, 11, 1);
    // Each pair is a button id and the grid row where its group begins. The ids come back as the
    // case labels of CopyTo and must stay in step with them.
    for (const auto& [id, at] :
         {std::pair{6316, 0}, std::pair{6317, 4}, std::pair{6174, 6}, std::pair{6318, 8}}) {
        auto* apply = new QPushButton(QStringLiteral("应用到所有单元"), this);
        apply->setObjectName(QString::number(id));
        grid->addWidget(apply, at, 2);
        connect(apply, &QPushButton::clicked, this, [this, button = id] {
            // The callback is set by CMeasureSet after construction; the page itself does not know
            // the other units.
            if (m_applyAll)
                m_applyAll(button);
        });
    }
    grid->setRowStretch(12, 1);
    grid->setColumnStretch(3, 1);

    // Ties a box to a field of the record through a member pointer. The guard keeps Refresh from
    // writing back what it has just read, and an index of -1, a box without selection, is not
    // stored.
    auto store = [this](QComboBox* box, int32_t UnitChannelSettings::*field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, field](int index) {
            if (!m_loading && index >= 0)
                Record().*field = index;
        });
    };
    store(m_voltage, &UnitChannelSettings::voltageRange);
    store(m_vFreq, &UnitChannelSettings::voltageFreqFilter);
    store(m_iFreq, &UnitChannelSettings::currentFreqFilter);
    store(m_vLine, &UnitChannelSettings::voltageLineFilter);
    store(m_iLine, &UnitChannelSettings::currentLineFilter);
    store(m_scaling, &UnitChannelSettings::scaling);
    connect(m_current, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The entry is looked up in the present row, since the text alone does not say which list
        // it came from. Index and value are stored together: Refresh selects by the index,
        // ApplyToAnalyser sends the value.
        const auto& entries = CurrentRangeRow(m_row);
        if (m_loading || index < 0 || index >= static_cast<int>(entries.size()))
            return;
        Record().currentRangeIndex = index;
        Record().currentRange = entries[static_cast<size_t>(index)];
    });
    connect(m_sensor, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading || index < 0)
            return;
        // Must be stored before RecomputeRow, which reads it to decide between the sensor row and
        // the element's row.
        Record().extSensor = index;
        RecomputeRow();
        FillRanges();
        const auto& entries = CurrentRangeRow(m_row);
        // The old range belongs to the other list, so the first entry of the new one is taken:
        // switching the sensor on gives index 0 and 0.03 V. Without a known row the range becomes
        // 0.
        Record().currentRangeIndex = 0;
        Record().currentRange = entries.empty() ? 0 : entries.front();
        // The record already holds these values, so the box is set without letting its handler
        // store them again.
        m_loading = true;
        m_current->setCurrentIndex(entries.empty() ? -1 : 0);
        m_loading = false;
    });
    connect(m_ratio, &QLineEdit::editingFinished, this, [this] {
        const auto v = NumberOf(m_ratio->text());
        // The lower limit is the smallest value above zero that four decimals can show.
        if (v && *v >= 0.0001 && *v <= 99999.9999) {
            Record().sensorRatio = static_cast<float>(*v);
            return;
        }
        // The old value goes back before the warning appears. If the message box takes the focus
        // and editingFinished comes once more, the text is already an acceptable one.
        m_ratio->setText(Number4(Record().sensorRatio));
        Refuse(L"传感器比例范围0.0001-99999.9999！");
    });
    // The same check for the ratios that have no upper limit: a positive number is stored,
    // anything else is replaced by the stored value and refused with the given message.
    auto ratio = [this](QLineEdit* edit, float UnitChannelSettings::*field, const wchar_t* message) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field, message] {
            const auto v = NumberOf(edit->text());
            if (v && *v > 0) {
                Record().*field = static_cast<float>(*v);
                return;
            }
            edit->setText(Number4(Record().*field));
            Refuse(message);
        });
    };
    ratio(m_vt, &UnitChannelSettings::vtRatio, L"电压互感器比例应大于0");
    ratio(m_ct, &UnitChannelSettings::ctRatio, L"电流互感器比例应大于0");
    ratio(m_factor, &UnitChannelSettings::scalingFactor, L"缩放因数应大于0");
    RecomputeRow();
}

void CChannelSet::RecomputeRow()
{
    // With an external sensor the element does not matter, so the controller is not asked.
    if (Record().extSensor == 1) {
        m_row = 4;
        return;
    }
    // Stays -1 without a controller, after a failed query or for an unknown element; the range
    // list is then empty. The record is not touched here.
    m_row = -1;
    if (!m_controller)
        return;
    float smallest = 0.01f;
    if (m_controller->GetCachedElementValue2(m_unit, &smallest) != 0)
        return;
    m_row = RangeRowOf(smallest);
}

void CChannelSet::FillRanges()
{
    // The former state is restored instead of simply clearing the flag: Refresh calls this in the
    // middle of its own loading, and the boxes it sets afterwards must still be guarded.
    const bool loading = m_loading;
    m_loading = true;
    m_current->clear();
    for (double v : CurrentRangeRow(m_row))
        m_current->addItem(QString::asprintf(m_row == 4 ? "%0.4fV" : "%0.4fA", v));
    m_loading = loading;
}

void CChannelSet::WriteDefaults()
{
    UnitChannelSettings& r = Record();
    r.voltageRange = 6;
    // The switch is cleared before RecomputeRow so that the row is the element's own.
    r.extSensor = 0;
    RecomputeRow();
    r.currentRangeIndex = 5;
    const auto& entries = CurrentRangeRow(m_row);
    // The sixth entry is 2 A, 3 A, 30 A or 50 A for rows 0 to 3. With an unknown row the list is
    // empty and currentRange keeps its value. The controls are not updated here; that takes
    // Refresh.
    if (entries.size() > 5)
        r.currentRange = entries[5];
    r.sensorRatio = 1;
    r.voltageFreqFilter = r.currentFreqFilter = r.voltageLineFilter = r.currentLineFilter = 0;
    r.scaling = 0;
    r.vtRatio = r.ctRatio = r.scalingFactor = 1;
}

void CChannelSet::Refresh()
{
    m_loading = true;
    const UnitChannelSettings& r = Record();
    RecomputeRow();
    // The list has to be filled before its index is set below, or the selection would refer to the
    // previous entries.
    FillRanges();
    m_voltage->setCurrentIndex(r.voltageRange);
    // An index the present list does not have, such as 6 when the row has six entries, shows as no
    // selection and the record keeps it.
    m_current->setCurrentIndex(r.currentRangeIndex < m_current->count() ? r.currentRangeIndex : -1);
    m_sensor->setCurrentIndex(r.extSensor);
    m_vFreq->setCurrentIndex(r.voltageFreqFilter);
    m_iFreq->setCurrentIndex(r.currentFreqFilter);
    m_vLine->setCurrentIndex(r.voltageLineFilter);
    m_iLine->setCurrentIndex(r.currentLineFilter);
    m_scaling->setCurrentIndex(r.scaling);
    m_ratio->setText(Number4(r.sensorRatio));
    m_factor->setText(Number4(r.scalingFactor));
    m_vt->setText(Number4(r.vtRatio));
    m_ct->setText(Number4(r.ctRatio));
    m_loading = false;
}

void CChannelSet::CopyTo(CChannelSet& target, int button) const
{
    // Only the target's record and row change; the caller refreshes its controls.
    const UnitChannelSettings& s = Record();
    UnitChannelSettings& t = target.Record();
    switch (button) {
    case 6316: {
        // With the source's element unknown its range cannot be matched to another unit, so
        // nothing of this group is copied.
        if (m_row < 0)
            return;
        t.voltageRange = s.voltageRange;
        t.sensorRatio = s.sensorRatio;
        // Source on an external sensor: the sensor list is the same for every unit, so the target
        // is switched over and takes the range as it is.
        if (m_row == 4) {
            t.extSensor = s.extSensor;
            target.RecomputeRow();
            t.currentRange = s.currentRange;
            t.currentRangeIndex = s.currentRangeIndex;
        } else if (target.m_row == 4) {
            // Here the source measures directly and the target still uses a sensor. The sensor is
            // switched off first, and only then does RecomputeRow find the target's own element.
            t.extSensor = s.extSensor;
            target.RecomputeRow();
            const auto& entries = CurrentRangeRow(target.m_row);
            // The range is copied only between equal elements; otherwise the target starts at its
            // first entry, because its sensor range in volts no longer applies.
            if (target.m_row == m_row) {
                t.currentRange = s.currentRange;
                t.currentRangeIndex = s.currentRangeIndex;
            } else {
                t.currentRangeIndex = 0;
                t.currentRange = entries.empty() ? 0 : entries.front();
            }
        } else if (target.m_row == m_row) {
            // Both measure directly with the same element. For different elements the target keeps
            // its current range and takes just the voltage range and the sensor ratio.
            t.currentRange = s.currentRange;
            t.currentRangeIndex = s.currentRangeIndex;
        }
        break;
    }
    case 6317:
        t.voltageFreqFilter = s.voltageFreqFilter;
        t.currentFreqFilter = s.currentFreqFilter;
        break;
    case 6174:
        t.voltageLineFilter = s.voltageLineFilter;
        t.currentLineFilter = s.currentLineFilter;
        break;
    case 6318:
        t.scaling = s.scaling;
        // The switch travels together with its three factors, so that the target scales exactly
        // like the source.
        t.scalingFactor = s.scalingFactor;
        t.vtRatio = s.vtRatio;
        t.ctRatio = s.ctRatio;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------

CMeasureSet::CMeasureSet(HarmonicTestSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("6300"));
    auto* layout = new QVBoxLayout(this);
    auto* units = new QGroupBox(QStringLiteral("输入单元"), this);
    auto* unitRow = new QHBoxLayout(units);
    constexpr int kUnitIds[kMaxUnits] = {6158, 6159, 6160, 6161, 6162, 6163, 6176};
    for (int i = 0; i < kMaxUnits; ++i) {
        m_units[i] = new QCheckBox(QStringLiteral("输入单元%1").arg(i + 1), units);
        m_units[i]->setObjectName(QString::number(kUnitIds[i]));
        // The boxes stay disabled until Bind knows which units are installed.
        m_units[i]->setEnabled(false);
        unitRow->addWidget(m_units[i]);
        // toggled is also emitted when Load sets the boxes, which is why the handler checks
        // m_loading.
        connect(m_units[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (!m_loading)
                m_settings.unitFlags[i] = on ? 1 : 0;
        });
    }
    layout->addWidget(units);
    auto* form = new QFormLayout;
    m_pll = Combo(this, 6302, {});
    m_crest = Combo(this, 6304, {QStringLiteral("CF3")});
    m_edition = Combo(this, 6305, {QStringLiteral("Ed2.1")});
    form->addRow(QStringLiteral("PLL源:"), m_pll);
    form->addRow(QStringLiteral("波峰因数:"), m_crest);
    form->addRow(QStringLiteral("IEC61000-4-7:"), m_edition);
    layout->addLayout(form);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("6307"));
    layout->addWidget(m_tabs, 1);
    connect(m_pll, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading || index < 0)
            return;
        // The box lists installed units only. With units 1 and 3 it holds U1, I1, U3, I3, EXT, so
        // U3 is item 2 there but is stored as 4. A name not in the list is stored as 14, EXT.
        const int at = static_cast<int>(kPllNames.indexOf(m_pll->itemText(index)));
        m_settings.pllSource = at < 0 ? 14 : at;
    });
    connect(m_crest, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_loading && i >= 0)
            m_settings.crestFactor = i;
    });
    connect(m_edition, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_loading && i >= 0)
            m_settings.iecEdition = i;
    });
}

void CMeasureSet::Bind(IDevice* device, int unitCount)
{
    m_unitCount = std::min(unitCount, kMaxUnits);
    void* controller = nullptr;
    // The pointer arrives as void*, so it is first cast back to the interface that was asked for
    // and then down to the class. Casting straight to the class could give a wrong address if the
    // two do not start at the same place.
    if (device && device->QueryInterface(IID_DEV_CONTROLLER, &controller) && controller)
        m_controller = static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
    // Cleared beforehand, so without a controller no unit counts as installed.
    std::uint8_t installed[kMaxUnits] = {};
    if (m_controller)
        m_controller->GetElementInstalledList(installed, kMaxUnits);
    // A unit must be reported as installed and lie below the device's unit count.
    for (int i = 0; i < kMaxUnits; ++i)
        m_installed[i] = installed[i] != 0 && i < m_unitCount;
    // Clearing and filling the box changes its index, which would otherwise overwrite the stored
    // pllSource.
    m_loading = true;
    m_pll->clear();
    for (int i = 0; i < kMaxUnits; ++i) {
        m_units[i]->setEnabled(m_installed[i]);
        if (m_installed[i])
            m_pll->addItems({QStringLiteral("U%1").arg(i + 1), QStringLiteral("I%1").arg(i + 1)});
    }
    m_pll->addItem(QStringLiteral("EXT"));
    m_loading = false;
    for (int i = 0; i < kMaxUnits; ++i) {
        // Pages are made for installed units and only once, so a repeated Bind adds no second tab
        // for the same unit.
        if (!m_installed[i] || m_pages[i])
            continue;
        m_pages[i] = new CChannelSet(i, m_settings, m_controller, m_tabs);
        m_pages[i]->SetApplyAll([this](int button) { ApplyToAll(button); });
        m_tabs->addTab(m_pages[i], QStringLiteral("单元%1").arg(i + 1));
    }
}

void CMeasureSet::ApplyToAll(int button)
{
    const CChannelSet* source = nullptr;
    for (CChannelSet* page : m_pages) {
        // The button pressed belongs to the page in front, so the current tab is the source.
        if (page && page == m_tabs->currentWidget())
            source = page;
    }
    if (!source)
        return;
    for (CChannelSet* page : m_pages) {
        if (page && page != source) {
            // The copy changes the record alone; Refresh then brings the target's range list and
            // boxes into line with it.
            source->CopyTo(*page, button);
            page->Refresh();
        }
    }
}

void CMeasureSet::WriteDefaults()
{
    // Position 1 in kPllNames, I1.
    m_settings.pllSource = 1;
    m_settings.unitFlags.fill(0);
    // Exactly the first installed unit is enabled; with units 2 and 3 installed that is unit 2.
    // With none installed no flag is set.
    for (int i = 0; i < kMaxUnits; ++i) {
        if (m_installed[i]) {
            m_settings.unitFlags[i] = 1;
            break;
        }
    }
    m_settings.crestFactor = 0;
    m_settings.iecEdition = 0;
    for (CChannelSet* page : m_pages) {
        if (page)
            page->WriteDefaults();
    }
}

void CMeasureSet::Load()
{
    m_loading = true;
    // The stored position is turned into a name and looked up in the box. A source whose unit is
    // not installed is not found, and the box shows no selection while the setting stays.
    m_pll->setCurrentIndex(m_pll->findText(kPllNames.value(m_settings.pllSource)));
    for (int i = 0; i < kMaxUnits; ++i) {
        // A unit that is not installed takes no part, whatever a loaded file said.
        if (!m_installed[i])
            m_settings.unitFlags[i] = 0;
        m_units[i]->setChecked(m_settings.unitFlags[i] == 1);
    }
    m_crest->setCurrentIndex(m_settings.crestFactor);
    m_edition->setCurrentIndex(m_settings.iecEdition);
    m_loading = false;
    // Each page guards its own signals, so this can run after m_loading has been cleared.
    for (CChannelSet* page : m_pages) {
        if (page)
            page->Refresh();
    }
}

namespace {

// The analyser answers no setting: a write is "done" once it is sent, and one it refuses shows only as the
// old value (or as a link it closed) when the setting is read back. So each setting is confirmed by its
// query. 15: the model has no such setting (nothing was sent, nothing to read), which is no refusal.

template <class T> bool Same(T a, T b)
{
    // Values travel as float or double and may come back rounded, so they are compared with a
    // tolerance: relative above 1 and absolute below it. For 300 V it is 0.003, for 0.003 A it is
    // 0.00001.
    if constexpr (std::is_floating_point_v<T>)
        return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <=
               1e-5 * std::max(1.0, std::fabs(static_cast<double>(b)));
    else
        return a == b;
}

// The setter's code, then the read-back: a read-back that fails, or answers another value, refuses.
template <class T, class Set, class Get> bool Taken(Set set, Get get, T expected)
{
    const int code = set();
    if (code == 15)
        return true;
    if (code != 0)
        return false;
    // Success of the write is not enough; the value read back decides.
    T value{};
    const int read = get(value);
    if (read == 15)
        return true;
    return read == 0 && Same(value, expected);
}

// A setting whose query answers for something else than the write named: a query behind the write, on
// the same link, shows at least that the analyser did not drop the link over it.
template <class Set, class Query> bool Answered(Set set, Query query)
{
    const int code = set();
    if (code == 15)
        return true;
    // The answer's content is not compared, only whether the query succeeds. The query is not sent
    // when the write already failed.
    return code == 0 && query() == 0;
}

} // namespace

std::string CMeasureSet::ApplyToAnalyser() const
{
    // An empty result means that nothing was refused, which includes having no controller.
    // Otherwise the text names the setting, and the unit where there is one.
    if (!m_controller)
        return {};
    device::IDevController& c = *m_controller;
    // A test on inputs other than those shown would be judged wrongly: the first setting the analyser
    // does not take stops the start, and is named.
    if (!Taken<std::uint32_t>([&] { return c.SetRate(250); }, [&](std::uint32_t& v) { return c.GetRate(v); },
                              250u))
        return "更新周期250ms";
    int first = m_settings.EnabledUnit(0);
    // Without an enabled unit the write still needs a valid index, so unit 0 is used.
    if (first < 0)
        first = 0;
    const int pll = m_settings.pllSource;
    // The write names the first enabled unit's group; the family's query answers for the whole instrument.
    if (!Answered([&] { return c.SetHarmonicsPllSource(pll, first); },
                  [&] {
                      int v = 0;
                      return c.GetHarmonicsPllSource(v, first);
                  }))
        return "PLL源";
    for (int i = 0; i < kMaxUnits; ++i) {
        // Units with a page are set up whether or not they take part in the test; units that are
        // not installed have no page and are skipped.
        if (!m_pages[i])
            continue;
        const UnitChannelSettings& u = m_settings.units[i];
        const std::string unit = "(单元" + std::to_string(i + 1) + ")";
        // The sensor switch goes first, since it decides which of the two range settings below
        // applies.
        if (!Taken<bool>([&] { return c.SetInputCurrentExtSensor(i, static_cast<std::int8_t>(u.extSensor)); },
                         [&](bool& v) { return c.GetInputCurrentExtSensor(i, v); }, u.extSensor != 0))
            return "外部电流传感器" + unit;
        // The stored index is limited to the table, so an odd value cannot read past its end.
        const float volts = static_cast<float>(kVoltageRanges[std::clamp(u.voltageRange, 0, 7)]);
        if (!Taken<float>([&] { return c.SetInputVoltageRange(i, volts); },
                          [&](float& v) { return c.GetInputVoltageRange(i, v); }, volts))
            return "电压量程" + unit;
        const float range = static_cast<float>(u.currentRange);
        // The same field is sent as a sensor range in volts or as a direct range in amperes,
        // depending on the switch.
        const bool rangeTaken =
            u.extSensor ? Taken<float>([&] { return c.SetInputCurrentRangeExtSensor(i, range); },
                                       [&](float& v) { return c.GetInputCurrentRangeExtSensor(i, v); }, range)
                        : Taken<float>([&] { return c.SetInputCurrentRangeDirect(i, range); },
                                       [&](float& v) { return c.GetInputCurrentRangeDirect(i, v); }, range);
        if (!rangeTaken)
            return "电流量程" + unit;
        if (!Taken<double>([&] { return c.SetInputCurrentSensorRatio(i, u.sensorRatio); },
                           [&](double& v) { return c.GetInputCurrentSensorRatio(i, v); }, u.sensorRatio))
            return "传感器比例" + unit;
        if (!Taken<int>([&] { return c.SetInputFilterCurrentFrequency(i, u.currentFreqFilter); },
                        [&](int& v) { return c.GetInputFilterCurrentFrequency(i, v); },
                        u.currentFreqFilter) ||
            !Taken<int>([&] { return c.SetInputFilterVoltageFrequency(i, u.voltageFreqFilter); },
                        [&](int& v) { return c.GetInputFilterVoltageFrequency(i, v); }, u.voltageFreqFilter))
            return "频率滤波" + unit;
        // The filter is stored as a list position and sent as the analyser's code: position 1, 100
        // kHz, goes out as 5. The read-back is compared with the code as well.
        const int currentLine = kLineFilterCodes[std::clamp(u.currentLineFilter, 0, 3)];
        const int voltageLine = kLineFilterCodes[std::clamp(u.voltageLineFilter, 0, 3)];
        if (!Taken<int>([&] { return c.SetInputFilterCurrentLine(i, currentLine); },
                        [&](int& v) { return c.GetInputFilterCurrentLine(i, v); }, currentLine) ||
            !Taken<int>([&] { return c.SetInputFilterVoltageLine(i, voltageLine); },
                        [&](int& v) { return c.GetInputFilterVoltageLine(i, v); }, voltageLine))
            return "线路滤波" + unit;
        if (!Taken<std::uint8_t>(
                [&] { return c.SetInputScalingStateAll(static_cast<std::int8_t>(u.scaling)); },
                [&](std::uint8_t& v) { return c.GetInputScalingStateAll(v); },
                static_cast<std::uint8_t>(u.scaling != 0)))
            return "缩放" + unit;
        // Kind 2 the scaling factor, 1 the current transformer ratio, 0 the voltage transformer ratio.
        for (const auto& [kind, value] :
             {std::pair{2, u.scalingFactor}, std::pair{1, u.ctRatio}, std::pair{0, u.vtRatio}})
            if (!Taken<double>([&, kind = kind, value = value] { return c.SetInputScaling(kind, i, value); },
                               [&, kind = kind](double& v) { return c.GetInputScaling(kind, i, v); },
                               static_cast<double>(value)))
                return "缩放比例" + unit;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------

CHarmonicConfig::CHarmonicConfig(HarmonicTestSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("6090"));
    auto* grid = new QGridLayout(this);
    m_standard = Combo(this, 6093, {QStringLiteral("IEC61000-3-2:2009")});
    // There is a single standard to choose, so the box only displays it.
    m_standard->setEnabled(false);
    m_class = Combo(this, 6094,
                    {QStringLiteral("A类设备"), QStringLiteral("B类设备"), QStringLiteral("C类设备"),
                     QStringLiteral("D类设备")});
    m_wiring = Combo(this, 6200, {QStringLiteral("1相2线 230 V设备"), QStringLiteral("3相4线 400 V设备")});
    m_powerLimit = Combo(this, 6095, {QStringLiteral("75W"), QStringLiteral("50W")});
    m_powerRange = Combo(this, 6096, {QStringLiteral(">25W"), QStringLiteral("≤25W")});
    m_method = Combo(this, 6099,
                     {QStringLiteral("使用D类设备限值"), QStringLiteral("使用3次谐波和5次谐波波形判断")});
    int row = 0;
    for (const auto& [label, box] :
         {std::pair{QStringLiteral("标准:"), m_standard}, std::pair{QStringLiteral("设备类型:"), m_class},
          std::pair{QStringLiteral("接线方式:"), m_wiring},
          std::pair{QStringLiteral("功率限值:"), m_powerLimit},
          std::pair{QStringLiteral("功率范围:"), m_powerRange},
          std::pair{QStringLiteral("C类判定:"), m_method}}) {
        grid->addWidget(new QLabel(label, this), row, 0);
        // row keeps counting through the groups below, so a box added to the list moves them down
        // by itself.
        grid->addWidget(box, row++, 1, 1, 3);
    }
    auto* fundamental = new QGroupBox(QStringLiteral("基波电流和功率因数"), this);
    auto* fgrid = new QGridLayout(fundamental);
    m_fundMeasured = new QRadioButton(QStringLiteral("使用测量最大值"), fundamental);
    m_fundMeasured->setObjectName(QStringLiteral("6097"));
    m_fundSet = new QRadioButton(QStringLiteral("使用设定值:"), fundamental);
    m_fundSet->setObjectName(QStringLiteral("6098"));
    fgrid->addWidget(m_fundMeasured, 0, 0);
    fgrid->addWidget(m_fundSet, 0, 1);
    constexpr int kFundIds[kMaxUnits] = {6141, 6143, 6144, 6145, 6146, 6148, 6175};
    for (int i = 0; i < kMaxUnits; ++i) {
        m_fundamental[i] = Edit(fundamental, kFundIds[i]);
        m_fundamental[i]->setEnabled(false);
        // Four units per row, each a label and an edit: unit 6 has i = 5 and lands in row 2,
        // columns 2 and 3. Seven units fill rows 1 and 2, which leaves row 3 for the power factor.
        fgrid->addWidget(new QLabel(QStringLiteral("单元%1:").arg(i + 1), fundamental), 1 + i / 4,
                         (i % 4) * 2);
        fgrid->addWidget(m_fundamental[i], 1 + i / 4, (i % 4) * 2 + 1);
        connect(m_fundamental[i], &QLineEdit::editingFinished, this, [this, i] {
            const auto v = NumberOf(m_fundamental[i]->text());
            if (v && *v > 0) {
                Standard().setFundamental[i] = static_cast<float>(*v);
                return;
            }
            m_fundamental[i]->setText(Number4(Standard().setFundamental[i]));
            Refuse(L"基波电流应大于0！");
        });
    }
    m_powerFactor = Edit(fundamental, 6149);
    fgrid->addWidget(new QLabel(QStringLiteral("功率因数:"), fundamental), 3, 0);
    fgrid->addWidget(m_powerFactor, 3, 1);
    grid->addWidget(fundamental, row++, 0, 1, 4);
    auto* rated = new QGroupBox(QStringLiteral("额定功率"), this);
    auto* rgrid = new QHBoxLayout(rated);
    m_ratedMeasured = new QRadioButton(QStringLiteral("使用测量最大值"), rated);
    m_ratedMeasured->setObjectName(QStringLiteral("6150"));
    m_ratedSet = new QRadioButton(QStringLiteral("使用设定值:"), rated);
    m_ratedSet->setObjectName(QStringLiteral("6151"));
    m_ratedPower = Edit(rated, 6152);
    rgrid->addWidget(m_ratedMeasured);
    rgrid->addWidget(m_ratedSet);
    rgrid->addWidget(m_ratedPower);
    grid->addWidget(rated, row++, 0, 1, 4);
    m_hours = Combo(this, 6157, Range(0, 23));
    m_minutes = Combo(this, 6153, Range(0, 59));
    m_seconds = Combo(this, 6156, Range(0, 59));
    auto* time = new QHBoxLayout;
    for (const auto& [box, unit] :
         {std::pair{m_hours, QStringLiteral("时")}, std::pair{m_minutes, QStringLiteral("分")},
          std::pair{m_seconds, QStringLiteral("秒")}}) {
        box->setEditable(true);
        box->setMaxVisibleItems(30);
        time->addWidget(box);
        time->addWidget(new QLabel(unit, this));
    }
    grid->addWidget(new QLabel(QStringLiteral("测试时间:"), this), row, 0);
    grid->addLayout(time, row++, 1, 1, 3);
    grid->setRowStretch(row, 1);

    // reenable marks the fields on which the availability of other controls depends, the equipment
    // class and the power range; the others are just stored.
    auto store = [this](QComboBox* box, int32_t HarmonicStandardSettings::*field, bool reenable) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, field, reenable](int i) {
            if (m_loading || i < 0)
                return;
            Standard().*field = i;
            if (reenable)
                EnableByClass();
        });
    };
    store(m_class, &HarmonicStandardSettings::equipmentClass, true);
    store(m_powerRange, &HarmonicStandardSettings::powerRange, true);
    store(m_method, &HarmonicStandardSettings::classCMethod, false);
    store(m_powerLimit, &HarmonicStandardSettings::powerLimit, false);
    connect(m_wiring, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_loading && i >= 0)
            m_settings.wiring = i;
    });
    // A change of choice toggles both radio buttons, so only the one switched on acts; otherwise
    // each change would be handled twice.
    connect(m_fundMeasured, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && on) {
            Standard().useSetFundamental = 0;
            EnableByClass();
        }
    });
    connect(m_fundSet, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && on) {
            Standard().useSetFundamental = 1;
            EnableByClass();
        }
    });
    connect(m_ratedMeasured, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && on) {
            Standard().useSetRatedPower = 0;
            EnableByClass();
        }
    });
    connect(m_ratedSet, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && on) {
            Standard().useSetRatedPower = 1;
            EnableByClass();
        }
    });
    connect(m_powerFactor, &QLineEdit::editingFinished, this, [this] {
        const auto v = NumberOf(m_powerFactor->text());
        // A power factor of exactly 1 is allowed, 0 is not.
        if (v && *v > 0 && *v <= 1) {
            Standard().setPowerFactor = static_cast<float>(*v);
            return;
        }
        m_powerFactor->setText(Number4(Standard().setPowerFactor));
        Refuse(L"功率因数应大于0且小于等于1！");
    });
    connect(m_ratedPower, &QLineEdit::editingFinished, this, [this] {
        const auto v = NumberOf(m_ratedPower->text());
        if (v && *v > 0) {
            Standard().setRatedPower = static_cast<float>(*v);
            return;
        }
        m_ratedPower->setText(Number4(Standard().setRatedPower));
        Refuse(L"额定功率应大于0！");
    });
    for (QComboBox* box : {m_hours, m_minutes, m_seconds}) {
        // A value picked from the list is known to be in range and is stored directly; a typed one
        // goes through CheckTimeBox first.
        connect(box, &QComboBox::activated, this, [this](int) { StoreTime(); });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            if (box == m_hours)
                CheckTimeBox(box, 23, L"请输入有效测试时间小时！");
            else if (box == m_minutes)
                CheckTimeBox(box, 59, L"请输入有效测试时间分钟！");
            else
                CheckTimeBox(box, 59, L"请输入有效测试时间秒钟！");
        });
    }
}

void CHarmonicConfig::StoreTime()
{
    if (m_loading)
        return;
    // The three boxes make one number of seconds: 1 h 2 min 30 s gives 3600 + 120 + 30 = 3750.
    // Text that is not a number counts as 0.
    Standard().testTime = m_hours->currentText().toInt() * 3600 + m_minutes->currentText().toInt() * 60 +
                          m_seconds->currentText().toInt();
}

void CHarmonicConfig::CheckTimeBox(QComboBox* box, int limit, const wchar_t* message)
{
    const QString text = box->currentText().trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    // A number that is not 0, or exactly "0", within the box's range.
    if (!ok || v < 0 || v > limit || (v == 0 && text != QStringLiteral("0"))) {
        const int t = Standard().testTime;
        // Takes the box's own share out of the stored seconds: 150 gives 0 hours, 2 minutes and 30
        // seconds.
        const int stored = box == m_hours ? t / 3600 % 24 : box == m_minutes ? t / 60 % 60 : t % 60;
        m_loading = true;
        box->setCurrentText(QString::number(stored));
        m_loading = false;
        Refuse(message);
    }
    // Runs after a refusal too; the box then holds its old share again, so it adds the same amount
    // as before.
    StoreTime();
}

void CHarmonicConfig::WriteDefaults()
{
    HarmonicStandardSettings& h = Standard();
    // Position 0 is the first item of each box: class A, 75 W and above 25 W.
    h.standard = h.equipmentClass = h.powerLimit = h.powerRange = h.classCMethod = 0;
    h.useSetFundamental = 0;
    h.setFundamental.fill(1.0f);
    h.setPowerFactor = 1.0f;
    h.useSetRatedPower = 0;
    h.setRatedPower = 50;
    // In seconds: 2 minutes 30 seconds.
    h.testTime = 150;
}

void CHarmonicConfig::Load()
{
    m_loading = true;
    const HarmonicStandardSettings& h = Standard();
    m_class->setCurrentIndex(h.equipmentClass);
    m_wiring->setCurrentIndex(m_settings.wiring);
    m_powerLimit->setCurrentIndex(h.powerLimit);
    m_powerRange->setCurrentIndex(h.powerRange);
    m_method->setCurrentIndex(h.classCMethod);
    (h.useSetFundamental ? m_fundSet : m_fundMeasured)->setChecked(true);
    (h.useSetRatedPower ? m_ratedSet : m_ratedMeasured)->setChecked(true);
    for (int i = 0; i < kMaxUnits; ++i)
        m_fundamental[i]->setText(Number4(h.setFundamental[i]));
    m_powerFactor->setText(Number4(h.setPowerFactor));
    m_ratedPower->setText(Number4(h.setRatedPower));
    // The hour box ends at 23, so whole days are dropped from the display: 90000 s shows as 1
    // hour.
    m_hours->setCurrentText(QString::number(h.testTime / 3600 % 24));
    m_minutes->setCurrentText(QString::number(h.testTime / 60 % 60));
    m_seconds->setCurrentText(QString::number(h.testTime % 60));
    m_loading = false;
    // Comes last because it works from the loaded settings and may still correct them.
    EnableByClass();
}

void CHarmonicConfig::EnableByClass()
{
    HarmonicStandardSettings& h = Standard();
    // The class is the position in the class box: 2 is class C, 3 is class D.
    const int c = h.equipmentClass;
    const bool classC = c == 2, classD = c == 3;
    m_powerLimit->setEnabled(!classC);
    m_powerRange->setEnabled(classC);
    // The choice of method applies to class C with the second power range, up to 25 W.
    m_method->setEnabled(classC && h.powerRange == 1);
    m_fundMeasured->setEnabled(classC);
    m_fundSet->setEnabled(classC);
    m_ratedMeasured->setEnabled(classC || classD);
    m_ratedSet->setEnabled(classC || classD);
    if (!classC && h.useSetFundamental) {
        // Classes A, B and D judge the measured maxima only.
        h.useSetFundamental = 0;
        // Without the guard the button's handler would call EnableByClass again from within
        // itself.
        m_loading = true;
        m_fundMeasured->setChecked(true);
        m_loading = false;
    }
    // Evaluated after the correction above, so the edits follow the value that is finally stored.
    const bool setFundamental = classC && h.useSetFundamental == 1;
    for (int i = 0; i < kMaxUnits; ++i)
        m_fundamental[i]->setEnabled(setFundamental && m_installed[i]);
    m_powerFactor->setEnabled(setFundamental);
    // The rated power edit opens for classes C and D with a set value. For A and B it is only
    // disabled; the stored choice stays and applies again when the class changes back.
    m_ratedPower->setEnabled((classC || classD) && h.useSetRatedPower == 1);
}

// ---------------------------------------------------------------------------------------------------

CSetDlg::CSetDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("6200"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("6201"));
    // Both pages work on the dialog's own m_settings, so a change on either is in the object at
    // once.
    m_measure = new CMeasureSet(m_settings, m_tabs);
    m_standard = new CHarmonicConfig(m_settings, m_tabs);
    m_tabs->addTab(m_measure, QStringLiteral("QW测量仪器"));
    m_tabs->addTab(m_standard, QStringLiteral("标准"));
    layout->addWidget(m_tabs, 1);
    AddSettingsFileButtons(
        this, layout, L".cfg_3_2", [this](const std::string& path) { return ImportFrom(path); },
        [this](const std::string& path) { return ExportTo(path); });
}

void CSetDlg::SetUp(IDevice* device, int unitCount, CHarmonicTestFile* record)
{
    m_record = record;
    // Bind comes first: the standard page needs the list of installed units, and the defaults
    // below choose among them and write through the unit pages.
    m_measure->Bind(device, unitCount);
    m_standard->SetInstalled(m_measure->Installed());
    for (int i = 0; i < kMaxUnits && i < unitCount; ++i)
        m_settings.unitFlags[i] = 0;
    // The wiring belongs to neither page's WriteDefaults, so it is reset here.
    m_settings.wiring = 0;
    m_measure->WriteDefaults();
    m_standard->WriteDefaults();
    // The defaults have only changed the settings; this shows them.
    LoadPages();
}

void CSetDlg::LoadPages()
{
    m_measure->Load();
    m_standard->Load();
}

bool CSetDlg::ImportFrom(const std::string& path)
{
    if (!m_record)
        return false;
    // The file is read into an object of its own, so a failed load leaves the present settings
    // untouched.
    HarmonicTestSettings loaded;
    if (!m_record->LoadConfigFile(loaded, path))
        return false;
    // Only the standard's part comes from a settings file; the inputs stay as this analyser has them.
    m_settings.standard = loaded.standard;
    // Shows the imported values and lets EnableByClass adapt the controls to the new class.
    LoadPages();
    return true;
}

bool CSetDlg::ExportTo(std::string path)
{
    if (!m_record)
        return false;
    // The whole settings object is handed over, although an import takes back just the standard's
    // part. A name without the suffix gets it: "a" becomes "a.cfg_3_2".
    return m_record->SaveConfigFile(m_settings, WithSuffix(std::move(path), ".cfg_3_2"));
}

} // namespace overtonia
