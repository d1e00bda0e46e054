/*
 * Builds the settings dialog of the test, with one tab for the measuring instrument and one for
 * the values of the standard, both working on the dialog's single TestSettings. An edit travels
 * from a control's signal through a check straight into that structure, while ShowConfig goes the
 * other way and fills the controls from it. SetUp has to come first, because it hands over the
 * device and the record, resets the settings and shows them. Import and export of settings files
 * go through that record and fail as long as there is none.
 */
#include "views/iec61000_3_12/SettingsPages.h"

#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/SettingsControls.h"
#include "views/kit/harmonic/SettingsDialog.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace iec312 {
namespace {

namespace wm = compat::winmsg;
using namespace overtonia::form;

// The typed number; a text other than "0" that reads as 0 counts as no number.
std::optional<double> Typed(const QString& text)
{
    const std::optional<double> v = NumberOf(text);
    // Only the exact text "0", blanks around it aside, passes as zero: "0.0" or "00" gives
    // nullopt, and the callers then refuse it like text that is no number.
    if (v && *v == 0 && text.trimmed() != QLatin1String("0"))
        return std::nullopt;
    return v;
}

} // namespace

// The constructor builds the controls and wires them, but shows no stored values; that is left to
// ShowConfig. Most handlers hang on activated, clicked or editingFinished, which Qt does not emit
// when code calls setCurrentIndex, setChecked or setText, so filling the page does not write back
// into the settings.
CHarmonicSet::CHarmonicSet(TestSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("7998"));
    auto* grid = new QGridLayout(this);
    m_standard = Combo(this, 6093, {QStringLiteral("IEC61000-3-12:2004")});
    m_standard->setEnabled(false);
    m_voltage = Combo(this, 6094, {QStringLiteral("230V"), QStringLiteral("400V")});
    m_impedance = Edit(this, 8006);
    m_lineCurrent = Edit(this, 8007);
    // row moves on with the last widget placed in each line, so a new line of controls must
    // increment it exactly once.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("分析标准:"), this), row, 0);
    grid->addWidget(m_standard, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("额定电压:"), this), row, 0);
    grid->addWidget(m_voltage, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("系统阻抗:"), this), row, 0);
    grid->addWidget(m_impedance, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ohm"), this), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("额定线电流:"), this), row, 0);
    grid->addWidget(m_lineCurrent, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("A"), this), row++, 2);

    auto* reference = new QGroupBox(QStringLiteral("参考基波电流"), this);
    auto* rgrid = new QGridLayout(reference);
    // Radio buttons with the same parent exclude each other. The three sources belong to this
    // group box and the manual/automatic pair to the next one, which keeps the two choices
    // independent.
    m_refMeasured = new QRadioButton(QStringLiteral("使用测量得到的基波电流平均值"), reference);
    m_refMeasured->setObjectName(QStringLiteral("6097"));
    m_refSet = new QRadioButton(QStringLiteral("使用设定值:"), reference);
    m_refSet->setObjectName(QStringLiteral("6098"));
    m_refCalculated = new QRadioButton(QStringLiteral("使用计算值"), reference);
    m_refCalculated->setObjectName(QStringLiteral("6099"));
    m_reference = Edit(reference, 6152);
    rgrid->addWidget(m_refMeasured, 0, 0, 1, 3);
    rgrid->addWidget(m_refSet, 1, 0);
    rgrid->addWidget(m_reference, 1, 1);
    rgrid->addWidget(new QLabel(QStringLiteral("A"), reference), 1, 2);
    rgrid->addWidget(m_refCalculated, 2, 0, 1, 3);
    grid->addWidget(reference, row++, 0, 1, 3);

    auto* limits = new QGroupBox(QStringLiteral("限值"), this);
    auto* lgrid = new QGridLayout(limits);
    m_manual = new QRadioButton(QStringLiteral("手动设定:"), limits);
    m_manual->setObjectName(QStringLiteral("8008"));
    // The item's index is stored as limitTable, so the order of these entries is part of the saved
    // meaning.
    m_table = Combo(limits, 8010,
                    {QStringLiteral("非平衡三相设备电流限值"), QStringLiteral("平衡三相设备电流限值"),
                     QStringLiteral("满足特定条件下的平衡三相设备电流限值")});
    m_automatic = new QRadioButton(QStringLiteral("自动设定"), limits);
    m_automatic->setObjectName(QStringLiteral("8009"));
    lgrid->addWidget(m_manual, 0, 0);
    lgrid->addWidget(m_table, 0, 1, 1, 2);
    lgrid->addWidget(m_automatic, 1, 0);
    // The order of this list must match the fields array in the handler below and the flags array
    // in ShowConfig, since all three are tied together only by the index k.
    const std::pair<int, const char*> flags[6] = {
        {8002, "平衡三相设备"}, {8003, "混合设备"},   {8004, "独立于单相或相间部件的平衡三相部件"},
        {8012, "满足条件一"},   {8013, "满足条件二"}, {8014, "满足条件三"}};
    for (int k = 0; k < 6; ++k) {
        m_flags[k] = new QCheckBox(QString::fromUtf8(flags[k].second), limits);
        m_flags[k]->setObjectName(QString::number(flags[k].first));
        // Two boxes go on each line from row 2 on, the right one spanning two columns: k = 3 lands
        // in row 3, column 1.
        lgrid->addWidget(m_flags[k], 2 + k / 2, k % 2 == 0 ? 0 : 1, 1, k % 2 == 0 ? 1 : 2);
        connect(m_flags[k], &QCheckBox::toggled, this, [this, k](bool on) {
            // toggled, unlike clicked, also fires on setChecked, so without this test ShowConfig
            // would write to the settings while it is still reading them.
            if (m_loading)
                return;
            int32_t* fields[6] = {&Standard().balanced,      &Standard().hybrid,
                                  &Standard().balancedPart,  &Standard().conditions[0],
                                  &Standard().conditions[1], &Standard().conditions[2]};
            *fields[k] = on ? 1 : 0;
        });
    }
    grid->addWidget(limits, row++, 0, 1, 3);

    auto* time = new QWidget(this);
    auto* tbox = new QHBoxLayout(time);
    tbox->setContentsMargins(0, 0, 0, 0);
    m_hours = Combo(time, 6157, Range(0, 23));
    m_minutes = Combo(time, 6153, Range(0, 59));
    m_seconds = Combo(time, 6156, Range(0, 59));
    for (auto [box, unit] :
         {std::pair{m_hours, "时"}, std::pair{m_minutes, "分"}, std::pair{m_seconds, "秒"}}) {
        // lineEdit() returns null for a combo box that is not editable, so this must come before
        // the editingFinished connections below.
        box->setEditable(true);
        tbox->addWidget(box);
        tbox->addWidget(new QLabel(QString::fromUtf8(unit), time));
    }
    grid->addWidget(new QLabel(QStringLiteral("测试时间:"), this), row, 0);
    grid->addWidget(time, row++, 1, 1, 2);
    // row now lies one past the last line used, and column 3 is unused too; giving both the
    // stretch keeps the controls together at the top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);

    connect(m_voltage, &QComboBox::activated, this, [this](int index) {
        Standard().ratedVoltage = index == 0 ? 230 : 400;
        // The wiring follows the rated voltage, 0 for 230 V and 1 for 400 V, so the two change
        // together here.
        m_settings.instrument.wiring = index == 0 ? 0 : 1;
    });
    connect(m_impedance, &QLineEdit::editingFinished, this, [this] {
        const auto v = Typed(m_impedance->text());
        // Both bounds are allowed. On a refusal the field goes back to the stored value and the
        // setting stays as it was.
        if (!v || *v < 0.01 || *v > 1000) {
            m_impedance->setText(Number4(Standard().impedance));
            Refuse(L"系统阻抗范围0.01-1000Ω！");
            return;
        }
        Standard().impedance = static_cast<float>(*v);
    });
    connect(m_lineCurrent, &QLineEdit::editingFinished, this, [this] {
        const auto v = Typed(m_lineCurrent->text());
        // Zero is a valid current here, but Typed lets it through only when written as "0".
        if (!v || *v > 1000 || *v < 0) {
            m_lineCurrent->setText(Number4(Standard().ratedCurrent));
            Refuse(L"额定线电流范围0-1000A！");
            return;
        }
        Standard().ratedCurrent = static_cast<float>(*v);
    });
    connect(m_reference, &QLineEdit::editingFinished, this, [this] {
        const auto v = Typed(m_reference->text());
        if (!v || *v > 75 || *v < 16) {
            m_reference->setText(Number4(Standard().setReference));
            Refuse(L"参考基波电流范围16-75A！");
            return;
        }
        Standard().setReference = static_cast<float>(*v);
    });
    for (auto [button, source] :
         {std::pair{m_refMeasured, 0}, std::pair{m_refSet, 1}, std::pair{m_refCalculated, 2}}) {
        // The init-capture copies source into the lambda, because a structured binding cannot be
        // captured by its plain name before C++20.
        connect(button, &QRadioButton::clicked, this, [this, source = source] {
            Standard().referenceSource = source;
            m_reference->setEnabled(source == 1);
        });
    }
    connect(m_manual, &QRadioButton::clicked, this, [this] {
        Standard().autoLimit = 0;
        EnableLimits();
    });
    connect(m_automatic, &QRadioButton::clicked, this, [this] {
        Standard().autoLimit = 1;
        EnableLimits();
    });
    connect(m_table, &QComboBox::activated, this, [this](int index) { Standard().limitTable = index; });
    for (auto* box : {m_hours, m_minutes, m_seconds}) {
        connect(box, &QComboBox::activated, this, [this](int) { StoreDuration(); });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            // The stored duration is split again to give each box its fallback: with 5405 s the
            // hours return to 1, the minutes to 30 and the seconds to 5.
            const int d = Standard().durationS;
            if (box == m_hours)
                CheckTimeBox(box, 23, L"请输入有效测试时间小时！", d / 3600 % 24);
            else if (box == m_minutes)
                CheckTimeBox(box, 59, L"请输入有效测试时间分钟！", d / 60 % 60);
            else
                CheckTimeBox(box, 59, L"请输入有效测试时间秒钟！", d % 60);
        });
    }
}

// Checks a typed time part and falls back to stored when it is not a whole number from 0 to limit.
// Zero must be typed as "0", so "00" is refused.
void CHarmonicSet::CheckTimeBox(QComboBox* box, int limit, const wchar_t* message, int stored)
{
    if (m_loading)
        return;
    bool ok = false;
    const QString text = box->currentText().trimmed();
    const int v = text.toInt(&ok);
    int value = v;
    if (!ok || v < 0 || v > limit || (v == 0 && text != QLatin1String("0"))) {
        Refuse(message);
        value = stored;
    }
    // The value serves directly as the index, which requires the list to start at 0 and run
    // without gaps.
    box->setCurrentIndex(value);
    StoreDuration();
}

void CHarmonicSet::StoreDuration()
{
    if (m_loading)
        return;
    // The whole duration is rebuilt from all three boxes, whichever one changed. A box without a
    // selection has index -1 and counts as 0. Example: 1, 30 and 5 give 3600 + 1800 + 5 = 5405 s.
    Standard().durationS = std::max(0, m_hours->currentIndex()) * 3600 +
                           std::max(0, m_minutes->currentIndex()) * 60 +
                           std::max(0, m_seconds->currentIndex());
}

// The limit table can be chosen only in manual mode, the six equipment flags only in automatic
// mode. Disabling a control leaves its stored value alone, so switching back and forth loses
// nothing.
void CHarmonicSet::EnableLimits()
{
    const bool automatic = Standard().autoLimit == 1;
    m_table->setEnabled(!automatic);
    for (auto* box : m_flags)
        box->setEnabled(automatic);
}

// Changes the settings only; the controls keep their old contents until ShowConfig runs. The
// wiring is not part of StandardSettings and needs its own reset.
void CHarmonicSet::SetDefaults()
{
    m_settings.instrument.wiring = 0;
    m_settings.standard = StandardSettings{};
}

void CHarmonicSet::ShowConfig()
{
    // Holds off the flag handlers and the time box handlers until every control is filled.
    m_loading = true;
    const StandardSettings& s = Standard();
    m_standard->setCurrentIndex(0);
    m_voltage->setCurrentIndex(s.ratedVoltage == 230 ? 0 : 1);
    m_impedance->setText(Number4(s.impedance));
    m_lineCurrent->setText(Number4(s.ratedCurrent));
    m_reference->setText(Number4(s.setReference));
    m_manual->setChecked(s.autoLimit == 0);
    m_automatic->setChecked(s.autoLimit == 1);
    // The clicked handlers do not run on setChecked, so the enabled states have to be set here,
    // and likewise for m_reference further down.
    EnableLimits();
    // A stored number outside 0 to 2 clears the selection instead of showing a table that was not
    // chosen.
    m_table->setCurrentIndex(s.limitTable >= 0 && s.limitTable <= 2 ? s.limitTable : -1);
    m_refMeasured->setChecked(s.referenceSource == 0);
    m_refSet->setChecked(s.referenceSource == 1);
    m_refCalculated->setChecked(s.referenceSource == 2);
    m_reference->setEnabled(s.referenceSource == 1);
    const int32_t flags[6] = {s.balanced,      s.hybrid,        s.balancedPart,
                              s.conditions[0], s.conditions[1], s.conditions[2]};
    for (int k = 0; k < 6; ++k)
        m_flags[k]->setChecked(flags[k] == 1);
    m_hours->setCurrentIndex(s.durationS / 3600 % 24);
    m_minutes->setCurrentIndex(s.durationS / 60 % 60);
    m_seconds->setCurrentIndex(s.durationS % 60);
    m_loading = false;
}

CSetDlg::CSetDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CSetDlg"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("6201"));
    m_measure = new overtonia::CMeasureSet(m_settings.instrument, m_tabs);
    m_standard = new CHarmonicSet(m_settings, m_tabs);
    m_tabs->addTab(m_measure, QStringLiteral("QW测量仪器"));
    m_tabs->addTab(m_standard, QStringLiteral("标准"));
    layout->addWidget(m_tabs);
    // The callbacks look at m_record when they are called, not now, so the buttons can be built
    // before SetUp supplies the record.
    AddSettingsFileButtons(
        this, layout, L".cfg_3_12", [this](const std::string& path) { return ImportFrom(path); },
        [this](const std::string& path) { return ExportTo(path); }, [this] { return m_record != nullptr; });
}

// Starts the dialog afresh: earlier entries on the standard page are dropped at each call. The
// record is kept as a plain pointer and not deleted here, so it must stay alive while the dialog
// uses it.
void CSetDlg::SetUp(IDevice* device, int unitCount, CHarmonicTestFile* record)
{
    m_record = record;
    m_measure->Bind(device, unitCount);
    // The loop stops at the smaller of the two counts, so a larger unitCount cannot run past
    // kMaxUnits.
    for (int i = 0; i < kMaxUnits && i < unitCount; ++i)
        m_settings.instrument.unitFlags[i] = 0;
    m_measure->WriteDefaults();
    // Runs after WriteDefaults, so the wiring ends up as 0 whatever the instrument page has set.
    m_standard->SetDefaults();
    ShowPages();
}

void CSetDlg::ShowPages()
{
    m_measure->Load();
    m_standard->ShowConfig();
}

bool CSetDlg::ImportFrom(const std::string& path)
{
    // Without a record or after a failed load, the dialog's settings and pages stay unchanged.
    if (!m_record || !m_record->LoadConfigFile(path))
        return false;
    // Only the standard's part is taken over from the record; the dialog's instrument settings are
    // kept.
    m_settings.standard = m_record->Settings().standard;
    ShowPages();
    return true;
}

bool CSetDlg::ExportTo(std::string path)
{
    if (!m_record)
        return false;
    // What is saved is the dialog's current settings, not those held by the record.
    return m_record->SaveConfigFile(m_settings, WithSuffix(std::move(path), kConfigFileSuffix));
}

} // namespace iec312
