/*
 * Holds the widgets of the flicker test: the settings form, a file-name dialog, the progress
 * strip, the coloured tables with their two number views, and the manager that creates and places
 * result views. In CSetDlg the handlers share m_values: ReadControls takes edits, ticks and units
 * into it, and RefreshValueTexts writes its numbers back. During a test
 * CResultViewManager::OnPeriodData gives the views the new frames, tells them to redraw with code
 * 1000, then counts completed periods and moves the strip. SetSettings must come before a test,
 * since it clears those counts and builds the unit mask.
 */
#include "views/iec61000_3_3/FlickerPanes.h"

#include "views/iec61000_3_3/ConditionPage.h"
#include "views/iec61000_3_3/CurveViews.h"

#include "app/device/IDevController.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/bytes/File.h"
#include "compat/winmsg/WinMsg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace glimmer33 {
namespace {

namespace wm = compat::winmsg;

// The format must take exactly one double. Text longer than 63 bytes is cut, not written past the
// buffer.
QString Fmt(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return QString::fromUtf8(text);
}

// As Fmt, but the format must take one int; mixing the two up would make snprintf read an argument
// of the wrong type.
QString FmtInt(const char* format, int v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return QString::fromUtf8(text);
}

void Tip(const QString& text)
{
    wm::MessageBox(nullptr, text.toStdWString(), L"提示", wm::MB_OK);
}

// Black leaves the switch for the last return, which also serves a value outside the enumeration.
QColor Colour(CellColour c)
{
    switch (c) {
    case CellColour::Failed:
        return QColor(0xEE, 0, 0);
    case CellColour::Passed:
        return QColor(0, 0xEE, 0);
    case CellColour::NotJudged:
        return QColor(0, 0, 0xFF);
    case CellColour::Black:
        break;
    }
    return QColor(0, 0, 0);
}

// The value edits: field, bounds, floating or integer, and the message's format.
struct EditRange {
    int id;
    bool floating;
    // Both bounds are themselves allowed values. Integer fields keep theirs as doubles too, and
    // CheckRange casts them back for its message.
    double low, high;
};
// The minutes 9009 and seconds 9010 are absent because their limits depend on each other;
// CheckMinutes and CheckSeconds handle them.
constexpr EditRange kRanges[] = {
    {9007, true, 0.1, 999.99}, {9023, true, 1, 99.99}, {9025, true, 1, 99.99}, {9024, true, 1, 99.99},
    {9026, true, 0, 99.99},    {9027, true, 0, 99.99}, {9040, true, 1, 99},    {9056, true, 0.1, 9.99},
    {9031, false, 1, 99999},   {9033, false, 1, 99},   {9048, false, 1, 99},
};

} // namespace

// ---- CSetDlg ----

CSetDlg::CSetDlg(QWidget* parent) : QWidget(parent)
{
    // The helpers below create a control, name it by its id and enter it in m_edits, m_checks or
    // m_radios. The other methods find controls only through those maps, so a control made without
    // its helper would be unknown to them.
    setObjectName(QStringLiteral("9005"));
    setAutoFillBackground(true);
    // A child of the dialog's own parent, as its template has it; it stays hidden.
    m_conditionPage = new CQWMeasurementConditionSet(parent ? parent : this);
    auto* grid = new QGridLayout(this);
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setMaximumWidth(110);
        m_edits[id] = e;
        connect(e, &QLineEdit::editingFinished, this, [this, id] {
            // RefreshValueTexts sets this flag while it writes the edits, so its own changes are
            // not checked as if the user had typed them.
            if (m_refreshing)
                return;
            if (id == 9009)
                CheckMinutes();
            else if (id == 9010)
                CheckSeconds();
            else
                CheckRange(id);
        });
        return e;
    };
    auto check = [this](int id, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::number(id));
        m_checks[id] = c;
        return c;
    };
    auto radio = [this](int id, const QString& text, QButtonGroup* group) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        // The button's id in the group is its control id, which is what the idClicked handlers
        // below compare with.
        group->addButton(r, id);
        m_radios[id] = r;
        return r;
    };
    auto row = [](QGroupBox* box) {
        auto* l = new QHBoxLayout(box);
        return l;
    };
    // A box of edits in a row, each followed by its unit.
    auto edits = [&](const QString& title, std::initializer_list<std::pair<int, const char*>> fields) {
        auto* box = new QGroupBox(title, this);
        auto* fieldRow = row(box);
        for (const auto& [id, unit] : fields) {
            fieldRow->addWidget(edit(id));
            fieldRow->addWidget(new QLabel(QString::fromUtf8(unit), this));
        }
        return box;
    };
    // A box of one choice, its buttons in a column.
    auto choices = [&](QGroupBox*& box, const QString& title,
                       std::initializer_list<std::pair<int, const char*>> buttons) {
        // The box goes out through the reference because the return value is the button group,
        // which the caller needs to connect to.
        box = new QGroupBox(title, this);
        auto* group = new QButtonGroup(this);
        auto* column = new QVBoxLayout(box);
        for (const auto& [id, text] : buttons)
            column->addWidget(radio(id, QString::fromUtf8(text), group));
        return group;
    };

    auto* modeBox = new QGroupBox(QStringLiteral("测试模式"), this);
    auto* modes = new QButtonGroup(this);
    auto* modeRow = row(modeBox);
    modeRow->addWidget(radio(9002, QStringLiteral("Flicker模式"), modes));
    modeRow->addWidget(radio(9003, QStringLiteral("DMax模式"), modes));
    // idClicked comes from clicks, not from setChecked. ApplySettings can therefore tick a mode
    // button without SetMode resetting the period it has just loaded.
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) { SetMode(id == 9002 ? 151 : 152); });

    auto* unBox = new QGroupBox(QStringLiteral("Un"), this);
    auto* un = new QButtonGroup(this);
    auto* unRow = row(unBox);
    unRow->addWidget(radio(9005, QStringLiteral("自动"), un));
    unRow->addWidget(radio(9006, QStringLiteral("设置"), un));
    unRow->addWidget(edit(9007));
    unRow->addWidget(new QLabel(QStringLiteral("V"), this));
    // The voltage edit can be typed in only while 9006 is chosen; with 9005 it stays visible but
    // disabled.
    connect(un, &QButtonGroup::idClicked, this, [this](int id) {
        m_values.unMode = id == 9005 ? UN_MODE_AUTO : UN_MODE_SET;
        Edit(9007)->setEnabled(id == 9006);
    });

    auto* freqBox = new QGroupBox(QStringLiteral("频率"), this);
    auto* freq = new QButtonGroup(this);
    auto* freqRow = row(freqBox);
    freqRow->addWidget(radio(9013, QStringLiteral("50Hz"), freq));
    freqRow->addWidget(radio(9014, QStringLiteral("60Hz"), freq));
    connect(freq, &QButtonGroup::idClicked, this,
            [this](int id) { m_values.frequency = id == 9013 ? 50 : 60; });

    auto* periodBox = edits(QStringLiteral("观察周期"), {{9009, "分"}, {9010, "秒"}});
    auto* countBox = edits(QStringLiteral("周期次数"), {{9048, "次"}});

    auto* judgeBox = new QGroupBox(QStringLiteral("判定(常规)"), this);
    auto* judge = new QGridLayout(judgeBox);
    judge->addWidget(check(9018, QStringLiteral("dc")), 0, 0);
    judge->addWidget(edit(9023), 0, 1);
    judge->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
    judge->addWidget(check(9019, QStringLiteral("dmax")), 1, 0);
    judge->addWidget(edit(9025), 1, 1);
    judge->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    judge->addWidget(check(9020, QStringLiteral("d(t)")), 2, 0);
    judge->addWidget(edit(9024), 2, 1);
    judge->addWidget(new QLabel(QStringLiteral("%"), this), 2, 2);
    judge->addWidget(edit(9031), 2, 3);
    judge->addWidget(new QLabel(QStringLiteral("毫秒"), this), 2, 4);
    judge->addWidget(check(9021, QStringLiteral("Pst")), 3, 0);
    judge->addWidget(edit(9026), 3, 1);
    judge->addWidget(check(9022, QStringLiteral("Plt")), 4, 0);
    judge->addWidget(edit(9027), 4, 1);
    judge->addWidget(edit(9033), 4, 3);
    judge->addWidget(new QLabel(QStringLiteral("N值"), this), 4, 4);

    auto* manualBox = new QGroupBox(QStringLiteral("判定(手动)"), this);
    auto* manualRow = row(manualBox);
    manualRow->addWidget(check(9039, QStringLiteral("dmax")));
    manualRow->addWidget(edit(9040));
    manualRow->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* dminBox = edits(QStringLiteral("dmin"), {{9056, "%"}});

    QGroupBox *wiringBox = nullptr, *dmaxBox = nullptr, *manualDmaxBox = nullptr;
    auto* wiring = choices(
        wiringBox, QStringLiteral("接线方式"),
        {{9037, "1P2W 230V 设备"}, {9038, "3P4W 400V 设备"}, {9057, "3P3W 400V 设备"}, {9058, "3V3A  设备"}});
    // The wiring choice also presets the voltage: 9037 gives 230 and wiring 0, the other three
    // give 400 with wiring 3 for 9038, 2 for 9057 and 4 for 9058. Refreshing shows the new voltage
    // in edit 9007.
    connect(wiring, &QButtonGroup::idClicked, this, [this](int id) {
        m_values.unValue = id == 9037 ? 230.0f : 400.0f;
        m_values.wiring = id == 9037 ? 0 : id == 9038 ? 3 : id == 9057 ? 2 : 4;
        RefreshValueTexts();
    });
    auto* dmax = choices(dmaxBox, QStringLiteral("常规模式dMax"),
                         {{9043, "4% 或更少"}, {9044, "6% 或更少"}, {9045, "7% 或更少"}});
    // The button is a preset for dmaxLimit, which edit 9025 shows and can still change by hand;
    // 9044, for instance, puts 6.0000 there.
    connect(dmax, &QButtonGroup::idClicked, this, [this](int id) {
        m_values.dmaxLimit = id == 9043 ? 4.0f : id == 9044 ? 6.0f : 7.0f;
        RefreshValueTexts();
    });
    auto* manualDmax =
        choices(manualDmaxBox, QStringLiteral("手动模式dMax"), {{9047, "6% 或更少"}, {9049, "7% 或更少"}});
    connect(manualDmax, &QButtonGroup::idClicked, this, [this](int id) {
        m_values.manualDmaxLimit = id == 9047 ? 6.0f : 7.0f;
        RefreshValueTexts();
    });

    auto* unitBox = new QGroupBox(QStringLiteral("测试单元"), this);
    unitBox->setObjectName(QStringLiteral("9068"));
    auto* unitRow = row(unitBox);
    const int unitIds[kMaxUnits] = {9050, 9051, 9052, 9053, 9054, 9055, 9070};
    // Made through check(), so each unit box is in m_checks by id as well as in m_unitBoxes by
    // unit index. The index is zero-based while the label counts from 1.
    for (int i = 0; i < kMaxUnits; ++i) {
        m_unitBoxes[i] = check(unitIds[i], QStringLiteral("单元%1").arg(i + 1));
        unitRow->addWidget(m_unitBoxes[i]);
    }
    auto* nameBox = new QGroupBox(QStringLiteral("测试名称"), this);
    auto* nameRow = row(nameBox);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("9072"));
    nameRow->addWidget(m_name);

    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton(QStringLiteral("开始测试"), this);
    start->setObjectName(QStringLiteral("9059"));
    auto* import = new QPushButton(QStringLiteral("导入配置"), this);
    import->setObjectName(QStringLiteral("9060"));
    auto* exportButton = new QPushButton(QStringLiteral("导出配置"), this);
    exportButton->setObjectName(QStringLiteral("9071"));
    buttons->addWidget(start);
    buttons->addWidget(import);
    buttons->addWidget(exportButton);
    // The controls are read first so that the unit test sees the current ticks. With no unit
    // ticked the start callback is not called.
    connect(start, &QPushButton::clicked, this, [this] {
        ReadControls();
        if (std::none_of(m_values.units.begin(), m_values.units.end(), [](uint8_t u) { return u == 1; })) {
            wm::MessageBox(nullptr, L"请选择测试单元！", L"错误", wm::MB_OK);
            return;
        }
        if (m_start)
            m_start();
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        wm::FileQuestion q;
        q.kind = wm::FileQuestionKind::SaveFile;
        q.filter = L"IEC61000-3-3配置 (*.c33)";
        q.confirmOverwrite = false;
        q.name = L"9071";
        const auto chosen = wm::AskFiles(q);
        if (!chosen.empty())
            SaveSettingsFile(QString::fromStdWString(chosen.front()).toStdString());
    });
    connect(import, &QPushButton::clicked, this, [this] {
        wm::FileQuestion q;
        q.filter = L"IEC61000-3-3配置数据 (*.c33)";
        q.name = L"9060";
        const auto chosen = wm::AskFiles(q);
        if (!chosen.empty())
            LoadSettingsFile(QString::fromStdWString(chosen.front()).toStdString());
    });

    grid->addWidget(modeBox, 0, 0);
    grid->addWidget(unBox, 0, 1);
    grid->addWidget(freqBox, 0, 2);
    grid->addWidget(periodBox, 1, 0);
    grid->addWidget(countBox, 1, 1);
    grid->addWidget(dminBox, 1, 2);
    grid->addWidget(judgeBox, 2, 0, 1, 2);
    grid->addWidget(manualBox, 2, 2);
    grid->addWidget(wiringBox, 3, 0);
    grid->addWidget(dmaxBox, 3, 1);
    grid->addWidget(manualDmaxBox, 3, 2);
    grid->addWidget(unitBox, 4, 0, 1, 3);
    grid->addWidget(nameBox, 5, 0, 1, 3);
    grid->addLayout(buttons, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);

    // setChecked emits no idClicked, so none of the handlers above run here: these ticks set only
    // what is shown, and m_values keeps the values it was constructed with.
    for (int id : {9037, 9043, 9047, 9002, 9005, 9013})
        m_radios[id]->setChecked(true);
    Edit(9007)->setEnabled(false);
    for (int id = 9018; id <= 9022; ++id)
        m_checks[id]->setChecked(true);
    m_checks[9039]->setChecked(true);
    m_checks[9039]->setEnabled(false);
    Edit(9040)->setEnabled(false);
    // Units stay unavailable until SetUnits reports which ones are there.
    for (int i = 0; i < kMaxUnits; ++i)
        m_unitBoxes[i]->setEnabled(false);
    RefreshValueTexts();
    SetDefaultTestName();
}

// at() throws for an id that was never created, where operator[] would add an empty entry and is
// not usable in a const method anyway.
QLineEdit* CSetDlg::Edit(int id) const
{
    return m_edits.at(id);
}

namespace {

// The settings' edits and check boxes and the fields they show and take.
const std::pair<int, float FlickerSettings::*> kFloatEdits[] = {
    {9007, &FlickerSettings::unValue},         {9023, &FlickerSettings::dcLimit},
    {9025, &FlickerSettings::dmaxLimit},       {9024, &FlickerSettings::dtLimit},
    {9026, &FlickerSettings::pstLimit},        {9027, &FlickerSettings::pltLimit},
    {9040, &FlickerSettings::manualDmaxLimit}, {9056, &FlickerSettings::dminLimit}};
const std::pair<int, int32_t FlickerSettings::*> kIntEdits[] = {{9031, &FlickerSettings::dtTime},
                                                                {9033, &FlickerSettings::pltN},
                                                                {9048, &FlickerSettings::periodCount},
                                                                {9009, &FlickerSettings::periodMinutes},
                                                                {9010, &FlickerSettings::periodSeconds}};
const std::pair<int, uint8_t FlickerSettings::*> kChecks[] = {
    {9018, &FlickerSettings::dcCheck},  {9019, &FlickerSettings::dmaxCheck},
    {9020, &FlickerSettings::dtCheck},  {9021, &FlickerSettings::pstCheck},
    {9022, &FlickerSettings::pltCheck}, {9039, &FlickerSettings::manualDmaxCheck}};

} // namespace

// Writes the number edits only; check boxes and radio buttons are set by ApplySettings. Floats get
// four decimals, so a limit of 4 reads 4.0000, and a clamped 99.99 reads 99.9900 and passes
// CheckRange again despite being stored as a float.
void CSetDlg::RefreshValueTexts()
{
    m_refreshing = true;
    const FlickerSettings& v = m_values;
    for (const auto& [id, field] : kFloatEdits)
        Edit(id)->setText(Fmt("%.4f", static_cast<double>(v.*field)));
    for (const auto& [id, field] : kIntEdits)
        Edit(id)->setText(FmtInt("%d", v.*field));
    m_refreshing = false;
}

// Takes edits, check boxes and units into m_values. Mode, wiring, frequency and the Un choice are
// not read here, because their button handlers store them on each click. atof and atoi read a
// leading number and give 0 for empty or non-numeric text, so "12abc" becomes 12.
void CSetDlg::ReadControls()
{
    FlickerSettings& v = m_values;
    auto f = [this](int id) {
        return static_cast<float>(std::atof(Edit(id)->text().toLocal8Bit().constData()));
    };
    auto i = [this](int id) { return std::atoi(Edit(id)->text().toLocal8Bit().constData()); };
    for (const auto& [id, field] : kFloatEdits)
        v.*field = f(id);
    for (const auto& [id, field] : kIntEdits)
        v.*field = i(id);
    for (const auto& [id, field] : kChecks)
        v.*field = m_checks[id]->isChecked();
    for (int u = 0; u < kMaxUnits; ++u)
        v.units[u] = m_unitBoxes[u]->isChecked() ? 1 : 0;
}

// Clamps one edit to its range in kRanges. Typing 150 into 9025 gives 99.99, shows the message
// with 1.00~99.99 and leaves 99.9900 in the edit. An id without a range is left alone.
void CSetDlg::CheckRange(int id)
{
    const auto* r =
        std::find_if(std::begin(kRanges), std::end(kRanges), [id](const EditRange& e) { return e.id == id; });
    if (r == std::end(kRanges))
        return;
    const QByteArray text = Edit(id)->text().toLocal8Bit();
    const double typed = r->floating ? std::atof(text.constData()) : std::atoi(text.constData());
    double value = typed;
    if (typed < r->low)
        value = r->low;
    else if (typed > r->high)
        value = r->high;
    // An accepted value is not stored here; it stays in the edit until the next ReadControls.
    if (value == typed)
        return;
    // A cleared floating edit is reset silently; every other value out of range is told.
    const bool silent = r->floating && typed == 0 && value == r->low;
    // Reading comes before the clamped value is stored, because it puts the out-of-range text into
    // m_values as well; the other way round the correction would be lost. It also keeps what was
    // typed in the other edits when the texts are rewritten below.
    ReadControls();
    FlickerSettings& v = m_values;
    switch (id) {
    case 9007:
        v.unValue = static_cast<float>(value);
        break;
    case 9023:
        v.dcLimit = static_cast<float>(value);
        break;
    case 9025:
        v.dmaxLimit = static_cast<float>(value);
        break;
    case 9024:
        v.dtLimit = static_cast<float>(value);
        break;
    case 9026:
        v.pstLimit = static_cast<float>(value);
        break;
    case 9027:
        v.pltLimit = static_cast<float>(value);
        break;
    case 9040:
        v.manualDmaxLimit = static_cast<float>(value);
        break;
    case 9056:
        v.dminLimit = static_cast<float>(value);
        break;
    case 9031:
        v.dtTime = static_cast<int>(value);
        break;
    case 9033:
        v.pltN = static_cast<int>(value);
        break;
    case 9048:
        v.periodCount = static_cast<int>(value);
        break;
    default:
        break;
    }
    if (!silent) {
        char message[64];
        if (r->floating)
            std::snprintf(message, sizeof message, "超出范围:%.2f~%.2f", r->low, r->high);
        else
            std::snprintf(message, sizeof message, "超出范围:%d~%d", static_cast<int>(r->low),
                          static_cast<int>(r->high));
        Tip(QString::fromUtf8(message));
    }
    RefreshValueTexts();
}

// Holds the minutes within 1 to 15 and the whole period at 15:00 or less.
void CSetDlg::CheckMinutes()
{
    ReadControls();
    FlickerSettings& v = m_values;
    if (v.periodMinutes >= 16 || v.periodMinutes <= 0) {
        v.periodMinutes = v.periodMinutes >= 16 ? 15 : 1;
        Tip(QStringLiteral("超出范围:1~15"));
    }
    // Here the minutes give way and the seconds stay: 20 minutes with 30 seconds is first cut to
    // 15, then to 14, ending as 14:30 after two messages.
    if (v.periodMinutes == 15 && v.periodSeconds > 0) {
        v.periodMinutes = 14;
        Tip(QStringLiteral("周期时间范围为1-15分钟"));
    }
    RefreshValueTexts();
}

// Holds the seconds within 0 to 58, so 75 becomes 58 and -1 becomes 0, then applies the limits
// that involve the minutes or evenness.
void CSetDlg::CheckSeconds()
{
    ReadControls();
    FlickerSettings& v = m_values;
    if (v.periodSeconds >= 59 || v.periodSeconds < 0) {
        v.periodSeconds = v.periodSeconds >= 59 ? 58 : 0;
        Tip(QStringLiteral("超出范围:0~58"));
    }
    // At 15 minutes the seconds give way, unlike in CheckMinutes. Otherwise an odd number is
    // lowered by one, 33 to 32; the progress strip moves only on even seconds.
    if (v.periodMinutes == 15 && v.periodSeconds > 0) {
        v.periodSeconds = 0;
        Tip(QStringLiteral("周期时间范围为1-15分钟"));
    } else if (v.periodSeconds % 2 != 0) {
        v.periodSeconds -= 1;
        Tip(QStringLiteral("周期秒数必须为偶数"));
    }
    RefreshValueTexts();
}

// The regular limits and the period fields belong to flicker mode, the manual dmax check and its
// edit to the other mode. The voltage edit 9007 is not touched, as it depends on the Un choice
// instead.
void CSetDlg::EnableForMode()
{
    const bool flicker = m_values.testMode == TEST_MODE_FLICKER;
    for (int id = 9018; id <= 9022; ++id)
        m_checks[id]->setEnabled(flicker);
    for (int id : {9023, 9025, 9024, 9031, 9033, 9027, 9026, 9009, 9010, 9048})
        Edit(id)->setEnabled(flicker);
    m_checks[9039]->setEnabled(!flicker);
    Edit(9040)->setEnabled(!flicker);
}

// Typed values are read before anything changes, so the refresh at the end writes them back. The
// period is then reset to 1:00, with 12 periods in flicker mode and 24 otherwise.
void CSetDlg::SetMode(int mode)
{
    ReadControls();
    m_values.testMode = mode;
    // This mode has only the manual dmax check to judge by, so it is switched on in both m_values
    // and the box.
    if (mode == TEST_MODE_DMAX) {
        m_values.manualDmaxCheck = 1;
        m_checks[9039]->setChecked(true);
    }
    m_values.periodMinutes = 1;
    m_values.periodSeconds = 0;
    m_values.periodCount = mode == TEST_MODE_FLICKER ? 12 : 24;
    EnableForMode();
    RefreshValueTexts();
}

// Returns the settings as they stand in the controls, corrected where an edit's own check may not
// have run. dmin above 9.999 becomes 9.999 and below 0.1 becomes 0, so 0.05 comes back as 0.
FlickerSettings CSetDlg::GetSettings()
{
    ReadControls();
    bool rewrite = false;
    if (m_values.dminLimit > 9.999f) {
        m_values.dminLimit = 9.999f;
        rewrite = true;
    } else if (m_values.dminLimit < 0.1f) {
        m_values.dminLimit = 0;
        rewrite = true;
    }
    // One second becomes 2, not 0. Other odd values are left to CheckSeconds.
    if (m_values.periodSeconds == 1) {
        m_values.periodSeconds = 2;
        rewrite = true;
    }
    if (rewrite)
        RefreshValueTexts();
    FlickerSettings s = m_values;
    // The conditions live on their own page, not in m_values, so they are fetched for each copy
    // returned. The start time is always handed out as 0.
    s.conditions = m_conditionPage->Conditions();
    s.startTime = 0;
    return s;
}

// Puts a settings block into the form. It normalises a copy, stores that in m_values, then sets
// the buttons and texts to match; the ticks trigger no click handlers, so the stored values are
// not altered on the way.
void CSetDlg::ApplySettings(const FlickerSettings& in)
{
    FlickerSettings s = in;
    // The loaded block's conditions and start time are not taken over; the conditions already in
    // m_values stay.
    s.conditions = m_values.conditions;
    s.startTime = 0;
    // Any mode other than flicker is treated as dmax mode, with its check switched on as SetMode
    // does. An unknown Un mode likewise counts as set by hand.
    if (s.testMode != TEST_MODE_FLICKER) {
        s.testMode = TEST_MODE_DMAX;
        s.manualDmaxCheck = 1;
    }
    if (s.unMode != UN_MODE_AUTO)
        s.unMode = UN_MODE_SET;
    m_values = s;
    m_checks[9018]->setChecked(s.dcCheck);
    m_checks[9019]->setChecked(s.dmaxCheck);
    m_checks[9020]->setChecked(s.dtCheck);
    m_checks[9021]->setChecked(s.pstCheck);
    m_checks[9022]->setChecked(s.pltCheck);
    m_checks[9039]->setChecked(s.manualDmaxCheck);
    for (int u = 0; u < kMaxUnits; ++u)
        m_unitBoxes[u]->setChecked(s.units[u] == 1);
    // Values other than 0, 2 and 4 show as 9038. Ticking one button clears the others of its
    // group, so no button has to be unticked.
    const int wiring = s.wiring == 0 ? 9037 : s.wiring == 2 ? 9057 : s.wiring == 4 ? 9058 : 9038;
    m_radios[wiring]->setChecked(true);
    // Only limits that match a preset move the buttons. The values 4, 6 and 7 are exact in a
    // float, so comparing with == works; a limit of 5 leaves the previous button ticked and shows
    // only in the edit.
    if (s.dmaxLimit == 4.0f || s.dmaxLimit == 6.0f || s.dmaxLimit == 7.0f)
        m_radios[s.dmaxLimit == 4.0f ? 9043 : s.dmaxLimit == 6.0f ? 9044 : 9045]->setChecked(true);
    if (s.manualDmaxLimit == 6.0f || s.manualDmaxLimit == 7.0f)
        m_radios[s.manualDmaxLimit == 6.0f ? 9047 : 9049]->setChecked(true);
    m_radios[s.frequency == 60 ? 9014 : 9013]->setChecked(true);
    m_radios[s.testMode == TEST_MODE_FLICKER ? 9002 : 9003]->setChecked(true);
    m_radios[s.unMode == UN_MODE_AUTO ? 9005 : 9006]->setChecked(true);
    Edit(9007)->setEnabled(s.unMode == UN_MODE_SET);
    EnableForMode();
    RefreshValueTexts();
}

// Ticks and enables the units that are present, and clears and disables the rest. The last
// ReadControls brings m_values.units in line with the new ticks.
void CSetDlg::SetUnits(const std::array<uint8_t, kMaxUnits>& units)
{
    for (int u = 0; u < kMaxUnits; ++u) {
        m_unitBoxes[u]->setChecked(units[u] != 0);
        m_unitBoxes[u]->setEnabled(units[u] != 0);
    }
    m_conditionPage->SetUnits(units);
    ReadControls();
}

void CSetDlg::SetDefaultTestName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Starts empty, so if the local time cannot be had the name is just the fixed text without its
    // 14 digits.
    char stamp[32] = "";
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    m_name->setText(QStringLiteral("闪变测试") + QString::fromUtf8(stamp));
}

QString CSetDlg::GetTestName() const
{
    return m_name->text();
}

// Appends the suffix unless the text after the last dot is exactly c33. So "a.c33" stays, "a.b"
// becomes "a.b.c33", and since the comparison is case-sensitive "a.C33" becomes "a.C33.c33".
std::string CSetDlg::SettingsFileName(const std::string& chosen)
{
    const size_t dot = chosen.rfind('.');
    if (dot != std::string::npos && chosen.substr(dot + 1) == "c33")
        return chosen;
    return chosen + ".c33";
}

// Goes through GetSettings, so the file holds the corrected values and the form is updated along
// with them. Returns what the write reports.
bool CSetDlg::SaveSettingsFile(const std::string& chosen)
{
    const auto block = GetSettings().Encode();
    return bytes::WriteFileAtomically(SettingsFileName(chosen), block);
}

// The form changes only after the file has been read and decoded. A missing, short or undecodable
// file returns false and leaves it as it was; bytes beyond kSettingsSize are ignored.
bool CSetDlg::LoadSettingsFile(const std::string& path)
{
    const auto content = bytes::ReadWholeFile(path);
    if (!content || content->size() < kSettingsSize)
        return false;
    const auto s =
        FlickerSettings::Decode(std::span(reinterpret_cast<const uint8_t*>(content->data()), kSettingsSize));
    if (!s)
        return false;
    ApplySettings(*s);
    return true;
}

// ---- CFilePathDialog ----

CFilePathDialog::CFilePathDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("9024"));
    setWindowTitle(QStringLiteral("保存文件名"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("文件名："), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("9153"));
    m_edit->setMinimumWidth(260);
    row->addWidget(m_edit);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CFilePathDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CFilePathDialog::reject);
}

void CFilePathDialog::SetFileName(const QString& name)
{
    m_edit->setText(name);
}

// The name is taken over only on accepting, so after a cancel m_fileName still has its earlier
// value rather than the text in the edit.
void CFilePathDialog::accept()
{
    m_fileName = m_edit->text();
    QDialog::accept();
}

// ---- CPeriodProgressDlg ----

CPeriodProgressDlg::CPeriodProgressDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("9013"));
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    // A row of the grid: its name, its bar and the bar's text.
    const auto bar = [this, grid](int row, const QString& name, const char* barId, QLabel*& text,
                                  const char* textId, const QString& initial) {
        grid->addWidget(new QLabel(name, this), row, 0);
        auto* progress = new QProgressBar(this);
        progress->setObjectName(QLatin1String(barId));
        progress->setTextVisible(false);
        grid->addWidget(progress, row, 1);
        // The text label goes out through the reference, as the return value is already the bar.
        text = new QLabel(initial, this);
        text->setObjectName(QLatin1String(textId));
        grid->addWidget(text, row, 2);
        return progress;
    };
    m_count = bar(0, QStringLiteral("次数"), "9560", m_countText, "9057", QStringLiteral("0/24"));
    m_done = new QLabel(QStringLiteral("完成"), this);
    m_done->setObjectName(QStringLiteral("9159"));
    m_done->hide();
    grid->addWidget(m_done, 0, 3);
    m_period =
        bar(1, QStringLiteral("周期间隔"), "9561", m_timeText, "9058", QStringLiteral("00：00/00：00"));
    // CResultViewManager::Layout uses this height as the strip it keeps free above the views.
    setFixedHeight(sizeHint().height());
}

// Gives elapsed over period time, padded to two digits: 2 and 4 with a ten-minute period give
// "02:04/10:00". The second half comes from the values Start stored.
QString CPeriodProgressDlg::Time(int minutes, int seconds) const
{
    QString t =
        FmtInt(minutes < 10 ? "0%d:" : "%d:", minutes) + FmtInt(seconds < 10 ? "0%d/" : "%d/", seconds);
    t += FmtInt(m_periodMinutes < 10 ? "0%d:" : "%d:", m_periodMinutes);
    t += FmtInt(m_periodSeconds < 10 ? "0%d" : "%d", m_periodSeconds);
    return t;
}

// Sets the ranges and totals for a test. Reset has to follow, because Start leaves the bars'
// values, the counters and the full period in the time text.
void CPeriodProgressDlg::Start(int minutes, int seconds, int count)
{
    m_periodMinutes = minutes;
    m_periodSeconds = seconds;
    m_periodCount = count;
    // A maximum of at least 1 matters because QProgressBar shows a busy animation when minimum and
    // maximum are both 0.
    m_period->setRange(0, std::max(minutes * 60 + seconds, 1));
    m_count->setRange(0, std::max(count, 1));
    m_countText->setText(QStringLiteral("0/%1").arg(count));
    m_timeText->setText(Time(minutes, seconds));
}

// Clears progress but keeps the totals from Start, which the two texts still need.
void CPeriodProgressDlg::Reset()
{
    m_count->setValue(0);
    m_period->setValue(0);
    elapsedMs = 0;
    completed = 0;
    m_countText->setText(QStringLiteral("0/%1").arg(m_periodCount));
    m_timeText->setText(Time(0, 0));
    m_done->hide();
}

// Takes seconds before minutes, the reverse of Time and Start. The bar follows elapsedMs, which
// the caller sets beforehand, while the text follows the arguments.
void CPeriodProgressDlg::Tick(int seconds, int minutes)
{
    // Bar and text move only on even seconds: 2:05 is 125 seconds and is skipped, 2:04 is shown.
    if ((minutes * 60 + seconds) % 2 != 0)
        return;
    // At 0 the bar keeps its position. An elapsed time past the period's end stops at the bar's
    // maximum.
    if (elapsedMs > 0)
        m_period->setValue(std::min(elapsedMs / 1000, m_period->maximum()));
    m_timeText->setText(Time(minutes, seconds));
}

// The count bar moves by one per call while the text shows n, so the two agree only if this is
// called once for each completed period, as OnPeriodData does.
void CPeriodProgressDlg::SetCompletedPeriods(int n)
{
    m_count->setValue(std::min(m_count->value() + 1, m_count->maximum()));
    m_period->setValue(0);
    m_countText->setText(QStringLiteral("%1/%2").arg(n).arg(m_periodCount));
    if (n == m_periodCount)
        m_done->show();
}

QString CPeriodProgressDlg::CountText() const
{
    return m_countText->text();
}

QString CPeriodProgressDlg::TimeText() const
{
    return m_timeText->text();
}

// ---- CColorListCtrl ----

class CColorListCtrl::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // A table has no child rows, so a valid parent gets 0, as Qt's table models require;
    // columnCount does the same.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || static_cast<size_t>(index.row()) >= rows.size())
            return {};
        const TableRow& row = rows[index.row()];
        // Rows may be shorter than the header. A missing cell reads as empty text and has no
        // colour.
        if (static_cast<size_t>(index.column()) >= row.size())
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        const TableCell& cell = row[index.column()];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(cell.text);
        if (role == Qt::ForegroundRole) {
            // A colour set through SetCellColor wins over the one the cell itself carries.
            const auto it = colours.find({index.row(), index.column()});
            return it != colours.end() ? it->second : Colour(cell.colour);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
            return headers[section];
        return {};
    }
    // Changes to headers or rows have to run inside the reset, so that the view drops its old
    // indexes instead of using them on the new data.
    void Reset(std::function<void()> change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    QStringList headers;
    std::vector<TableRow> rows;
    // Keyed by row and column position, not by content.
    std::map<std::pair<int, int>, QColor> colours;
};

CColorListCtrl::CColorListCtrl(QWidget* parent) : QTableView(parent), m_model(new Model(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void CColorListCtrl::SetColumns(const QStringList& headers, const std::vector<int>& widths)
{
    m_model->Reset([&] { m_model->headers = headers; });
    // Widths come after the reset: the header has sections to size only once the model reports its
    // columns.
    for (size_t c = 0; c < widths.size(); ++c)
        setColumnWidth(static_cast<int>(c), widths[c]);
}

void CColorListCtrl::SetRows(const std::vector<TableRow>& rows)
{
    m_model->Reset([&] {
        m_model->rows = rows;
        // The special colours belong to positions in the old rows and would otherwise tint
        // unrelated cells of the new ones.
        m_model->colours.clear();
    });
}

void CColorListCtrl::Clear()
{
    SetRows({});
}

// Only this cell is announced as changed, so the view repaints it without a reset and keeps its
// selection. The colour lasts until the next SetRows.
void CColorListCtrl::SetCellColor(int row, int column, const QColor& colour)
{
    m_model->colours[{row, column}] = colour;
    const QModelIndex at = m_model->index(row, column);
    emit m_model->dataChanged(at, at);
}

// Outside the table the model returns an invalid index, and the result is an empty string; Color
// gives an invalid QColor in the same case.
QString CColorListCtrl::Text(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

QColor CColorListCtrl::Color(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::ForegroundRole).value<QColor>();
}

int CColorListCtrl::RowCount() const
{
    return m_model->rowCount();
}

// ---- the number views ----

namespace {

// The frame both number views share: the window 9008 and its title 数值视图 above what the view adds.
QVBoxLayout* NumberViewLayout(QWidget& view)
{
    view.setObjectName(QStringLiteral("9008"));
    view.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&view);
    auto* title = new QLabel(QStringLiteral("数值视图"), &view);
    title->setObjectName(QStringLiteral("9565"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    return layout;
}

} // namespace

CGeneralNumberView::CGeneralNumberView(QWidget* parent) : CResultView(301, parent)
{
    auto* layout = NumberViewLayout(*this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("单元："), this));
    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("9083"));
    row->addWidget(m_units);
    row->addSpacing(20);
    row->addWidget(new QLabel(QStringLiteral("U(V):"), this));
    m_u = new QLabel(this);
    m_u->setObjectName(QStringLiteral("9155"));
    row->addWidget(m_u);
    row->addWidget(new QLabel(QStringLiteral("Freq(Hz):"), this));
    m_f = new QLabel(this);
    m_f->setObjectName(QStringLiteral("9154"));
    row->addWidget(m_f);
    row->addStretch(1);
    layout->addLayout(row);
    m_list = new CColorListCtrl(this);
    m_list->setObjectName(QStringLiteral("9550"));
    m_list->SetColumns({QStringLiteral("No."), QStringLiteral("dc[%]"), QStringLiteral("dmax[%]"),
                        QStringLiteral("d(t)[ms]"), QStringLiteral("Pst"), QStringLiteral("Plt")},
                       {40, 110, 110, 110, 110, 110});
    layout->addWidget(m_list, 1);
    // The box lists only units whose flag is 1, so its position k has to be turned back into a
    // unit index. With units 0, 2 and 5 present, k = 1 passes unit 0 with seen at 0, then matches
    // unit 2 with seen at 1.
    connect(m_units, &QComboBox::activated, this, [this](int k) {
        int seen = 0;
        for (int u = 0; u < kMaxUnits; ++u)
            if (m_flags[u] == 1 && seen++ == k)
                m_unit = u;
        Draw(m_mode == 101);
    });
}

// Fills table, voltage and frequency for m_unit. Without an evaluation or frames it returns and
// leaves the previous contents standing.
void CGeneralNumberView::Draw(bool finalForm)
{
    if (!m_eval || m_frames.empty())
        return;
    m_settings = m_eval->Settings();
    m_list->SetRows(GeneralTable(*m_eval, m_frames, m_unit, finalForm));
    m_u->setText(Fmt("%.2f ", m_eval->LastU(m_unit)));
    m_f->setText(Fmt("%.2f ", m_eval->LastF(m_unit)));
}

// Reacts to its own id 301 and to 300, which both number views accept. What data means depends on
// the code: for 100 it points to the unit flags, while 104 and 1003 carry a plain number in the
// pointer, which must not be dereferenced.
void CGeneralNumberView::UpdateData(int viewId, int code, const void* data)
{
    if (viewId != 301 && viewId != 300)
        return;
    switch (code) {
    case 100: {
        m_flags = *static_cast<const std::array<uint8_t, kMaxUnits>*>(data);
        m_units->clear();
        bool first = true;
        for (int u = 0; u < kMaxUnits; ++u) {
            if (m_flags[u] != 1)
                continue;
            m_units->addItem(QStringLiteral("单元%1").arg(u + 1));
            // The first unit present becomes the current one, matching the entry the refilled box
            // selects by itself.
            if (first)
                m_unit = u;
            first = false;
        }
        m_mode = 100;
        break;
    }
    case 104:
        if (reinterpret_cast<intptr_t>(data) == 1) {
            m_mode = 101;
            Draw(true);
        } else {
            m_mode = 100;
        }
        break;
    case 1000:
    // New data redraws the table only in mode 100; in mode 101 the final table stays as it is.
    case 1005:
        if (m_mode == 100)
            Draw(false);
        break;
    // Here data is the zero-based unit to show, drawn at once in the final form.
    case 1003:
        m_unit = static_cast<int>(reinterpret_cast<intptr_t>(data));
        m_mode = 101;
        Draw(true);
        break;
    case 1004:
        m_list->Clear();
        break;
    default:
        break;
    }
}

CManualNumberView::CManualNumberView(QWidget* parent) : CResultView(302, parent)
{
    auto* layout = NumberViewLayout(*this);
    const QStringList headers = {QString(),
                                 QStringLiteral("单元一"),
                                 QStringLiteral("单元二"),
                                 QStringLiteral("单元三"),
                                 QStringLiteral("单元四"),
                                 QStringLiteral("单元五"),
                                 QStringLiteral("单元六"),
                                 QStringLiteral("单元七")};
    const std::vector<int> widths = {80, 110, 110, 110, 110, 110, 110, 110};
    m_live = new CColorListCtrl(this);
    m_live->setObjectName(QStringLiteral("9549"));
    m_live->SetColumns(headers, widths);
    m_final = new CColorListCtrl(this);
    m_final->setObjectName(QStringLiteral("9550"));
    m_final->SetColumns(headers, widths);
    // The live and final lists share the same place; code 104 swaps which of them is visible.
    m_final->hide();
    layout->addWidget(m_live, 1);
    layout->addWidget(m_final, 1);
    Clear();
}

// Goes back to the five fixed rows, the last being the "No." heading above the numbered ones.
// LiveRows counts on exactly five when it numbers rows, and so does OnPeriodData. m_highest
// returns to 0 so that a new test can add rows from the start.
void CManualNumberView::Clear()
{
    m_highest = 0;
    m_rows = {{{"设置电压"}}, {{"设置频率"}}, {{"测试电压"}}, {{"测试频率"}}, {{"No."}}};
    for (auto& r : m_rows)
        r.resize(kMaxUnits + 1);
    m_live->SetRows(m_rows);
    m_final->SetRows(m_rows);
}

// Updates the four value rows from the newest frame and appends a numbered row when the device's
// count has grown. Each bit of mask stands for a unit; without units or a newest frame nothing
// changes.
void CManualNumberView::LiveRows(int mask)
{
    if (m_frames.empty() || !m_frames.back() || (mask & 0x7F) == 0)
        return;
    void* controller = nullptr;
    device::IDevController* c = nullptr;
    // The void pointer is first taken as the global IDevController and only then converted to
    // device::IDevController. The second cast can adjust the address between the related classes,
    // which a direct cast from void* would not do.
    if (m_device && m_device->QueryInterface(IID_DEV_CONTROLLER, &controller) && controller)
        c = static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
    int n = 0;
    if (c) {
        // In dmax mode the count is used only if both calls return 0 and the state is 2; otherwise
        // n stays 0 and no row is added.
        if (m_settings.testMode == TEST_MODE_DMAX) {
            int state = 0;
            std::uint32_t count = 0;
            if (c->GetFlickerState(state) == 0 && state == 2 && c->GetNumericFlickerCount(count) == 0)
                n = static_cast<int>(count);
        } else {
            std::uint32_t count = 0;
            c->GetFlickerCurrentCount(count);
            // A count of 1 gives 0, so the first row appears when the count reaches 2.
            n = static_cast<int>(count) - 1;
        }
    }
    const FrameValues& newest = *m_frames.back();
    const int position = static_cast<int>(m_frames.size()) - 1;
    // This runs at every redraw, so a row is added only when n passes the highest seen so far; an
    // unchanged count does not repeat the row.
    if (n > m_highest) {
        m_highest = n;
        TableRow row(kMaxUnits + 1);
        // With only the five fixed rows present this gives 1, with six it gives 2.
        row[0].text = std::to_string(m_rows.size() - 4);
        int column = 1;
        for (int j = 0; j < kMaxUnits; ++j) {
            // A unit outside the mask takes no column: mask 5 puts unit 0 in column 1 and unit 2
            // in column 2. The loop further down packs its columns the same way, so values and
            // results of a unit line up.
            if (!(mask & (1 << j)))
                continue;
            if (static_cast<size_t>(j) < newest.size()) {
                const double dmax = newest[j].dmax;
                // A dmax that is not a number leaves the figure out, so the cell shows just the
                // verdict.
                std::string text = std::isnan(dmax) ? std::string() : Fmt("%f ", dmax).toStdString();
                // Without an evaluation the cell counts as not judged and reads "---" in that
                // colour.
                const int verdict = m_eval ? m_eval->JudgeFrameDmax(j, position) : VERDICT_NOT_JUDGED;
                text += verdict == VERDICT_FAIL ? "Fail" : verdict == VERDICT_PASS ? "Pass" : "---";
                row[column] = {text, verdict == VERDICT_FAIL   ? CellColour::Failed
                                     : verdict == VERDICT_PASS ? CellColour::Passed
                                                               : CellColour::NotJudged};
            }
            // Advances even if the frame has no values for this unit, which leaves an empty cell
            // and keeps the later units in their columns.
            ++column;
        }
        m_rows.push_back(row);
    }
    int column = 1;
    for (int i = 0; i < kMaxUnits; ++i) {
        if (!(mask & (1 << i)))
            continue;
        if (static_cast<size_t>(i) < newest.size()) {
            m_rows[0][column].text = Fmt("%f V", m_settings.unValue).toStdString();
            m_rows[1][column].text = FmtInt("%d Hz", m_settings.frequency).toStdString();
            m_rows[2][column].text = Fmt("%.2lf V", newest[i].u).toStdString();
            m_rows[3][column].text = Fmt("%.2lf Hz", newest[i].f).toStdString();
        }
        ++column;
    }
    m_live->SetRows(m_rows);
}

// As in the other number view, data is a plain number for 104 and 1000 but a pointer for 106 and
// 1002.
void CManualNumberView::UpdateData(int viewId, int code, const void* data)
{
    if (viewId != 302 && viewId != 300)
        return;
    switch (code) {
    case 104:
        if (reinterpret_cast<intptr_t>(data) == 1) {
            // Clear empties both lists, so it has to come before the final rows are set.
            Clear();
            m_final->SetRows(ManualFinalList(m_frames, m_settings));
            m_final->show();
            m_live->hide();
        } else {
            m_live->show();
            m_final->hide();
        }
        break;
    case 106:
        // Kept for LiveRows, which asks this device for its count on each later code 1000; without
        // one no numbered rows are added.
        m_device = static_cast<IDevice*>(const_cast<void*>(data));
        break;
    case 1000:
        // The number is the unit mask that OnPeriodData sends.
        LiveRows(static_cast<int>(reinterpret_cast<intptr_t>(data)));
        break;
    case 1002:
        SetSettings(*static_cast<const FlickerSettings*>(data));
        break;
    case 1004:
        Clear();
        break;
    default:
        break;
    }
}

// ---- CResultViewManager ----

CResultViewManager::CResultViewManager(QWidget* parent) : m_parent(parent) {}

CResultViewManager::~CResultViewManager() = default; // the views are children of the parent window

// Default for views that do not override it: nothing is exported and the result is 0.
int CResultView::ExportTo(report::IReport*, int, const std::string&)
{
    return 0;
}

// Builds the view for an id and returns null for an unknown one. The view belongs to the parent
// window and starts hidden, as Layout is what shows it. The caller enters it in m_views.
CResultView* CResultViewManager::CreateView(int id)
{
    CResultView* view = nullptr;
    if (id == 301)
        view = new CGeneralNumberView(m_parent);
    else if (id == 302)
        view = new CManualNumberView(m_parent);
    else if (id >= 305 && id <= 308)
        view = new CResultTrend(static_cast<TrendKind>(id), m_parent);
    else if (id == 309)
        view = new CCPFView(m_parent);
    else if (id == 310)
        view = new CCXTPIFSView(m_parent);
    if (view && m_eval)
        view->SetEvaluation(m_eval);
    if (view)
        view->hide();
    return view;
}

CResultView* CResultViewManager::View(int id) const
{
    const auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : it->second;
}

// Creates the view on first use and gives it the current settings and frames, which it missed by
// not being in m_views earlier. It becomes visible only when Layout runs, so ShownChanged has to
// follow.
void CResultViewManager::Show(int id, CResultView* view)
{
    if (!view) {
        view = CreateView(id);
        if (!view)
            return;
        view->SetSettings(m_settings);
        view->SetData(m_frames);
        m_views[id] = view;
    }
    m_shown.push_back(view);
    view->shownMark = true;
}

// The strip appears as soon as a view is shown, unless the test has finished; then it stays as
// NotifyViews left it.
int CResultViewManager::ShownChanged()
{
    if (!m_shown.empty() && !testFinished)
        showProgress = true;
    Layout();
    return 1;
}

// Shows a hidden view or hides a visible one. A hidden view loses its mark here and leaves m_shown
// in the Layout that follows.
int CResultViewManager::ToggleView(int id)
{
    CResultView* view = View(id);
    if (!view || !view->isVisible()) {
        Show(id, view);
    } else if (m_shown.size() > 1) {
        // The last shown view stays.
        view->shownMark = false;
        view->hide();
    }
    return ShownChanged();
}

// Unlike ToggleView this may hide the last view too, which leaves m_shown empty.
int CResultViewManager::SetViewVisible(int id, bool show)
{
    CResultView* view = View(id);
    if (show) {
        if (!view || !view->isVisible())
            Show(id, view);
    } else if (view) {
        view->shownMark = false;
        view->hide();
    }
    return ShownChanged();
}

// Brings m_shown, the progress strip and the positions of the views up to date. Order matters: the
// strip's height must be known before the views share out what is left below it.
void CResultViewManager::Layout()
{
    m_shown.erase(
        std::remove_if(m_shown.begin(), m_shown.end(), [](CResultView* v) { return !v->shownMark; }),
        m_shown.end());
    // A view can be entered twice, since isVisible is also false while the parent window is hidden
    // and Show then adds it again. The first entry is kept, and with it the view's place.
    std::vector<CResultView*> unique;
    for (CResultView* v : m_shown)
        if (std::find(unique.begin(), unique.end(), v) == unique.end())
            unique.push_back(v);
    m_shown = unique;
    // The strip is created at the first layout that has a parent. Until then SetSettings finds
    // none, so the totals are passed on here.
    if (m_parent && !m_progress) {
        m_progress = new CPeriodProgressDlg(m_parent);
        m_progress->hide();
        m_progress->Start(m_settings.periodMinutes, m_settings.periodSeconds, m_settings.periodCount);
        m_progress->Reset();
    }
    if (!m_parent)
        return;
    const int W = m_parent->width(), H = m_parent->height();
    const int P = showProgress && m_progress ? m_progress->height() : 0;
    if (m_progress) {
        m_progress->setVisible(showProgress);
        if (showProgress) {
            m_progress->setGeometry(0, 0, W, P);
            m_progress->raise();
        }
    }
    const int n = static_cast<int>(m_shown.size());
    for (int k = 0; k < n; ++k) {
        QRect r;
        if (n == 1) {
            // A QRect made of two points includes both corners, hence the -1 on the right and
            // bottom edges.
            r = QRect(QPoint(0, P), QPoint(W - 1, H - 1));
        } else if (n == 4) {
            // Four views form a grid. With a width of 800, a height of 630 and a strip of 30, X is
            // 400 and Y is 330, so the first cell runs from (0, 30) to (399, 329).
            const int X = W / 2, Y = P + (H - P) / 2;
            const QRect cells[4] = {
                QRect(QPoint(0, P), QPoint(X - 1, Y - 1)), QRect(QPoint(X, P), QPoint(W - 1, Y - 1)),
                QRect(QPoint(0, Y), QPoint(X - 1, H - 1)), QRect(QPoint(X, Y), QPoint(W - 1, H - 1))};
            r = cells[k];
        } else {
            // Two, three or more than four views are stacked at full width. With the same sizes
            // three views are 200 high each and start at 30, 230 and 430; a remainder of the
            // division stays free at the bottom.
            const int h = (H - P) / n;
            r = QRect(0, P + k * h, W, h);
        }
        m_shown[k]->setGeometry(r);
        m_shown[k]->show();
        m_shown[k]->raise();
    }
}

// The views are only hidden and stay in m_views with their data, so showing one again needs no new
// view.
void CResultViewManager::HideAll()
{
    if (m_progress)
        m_progress->hide();
    showProgress = false;
    for (CResultView* v : m_shown)
        v->hide();
    m_shown.clear();
}

bool CResultViewManager::IsViewVisible(int id) const
{
    CResultView* v = View(id);
    return v && v->isVisible();
}

void CResultViewManager::SetEvaluation(FlickerEvaluation* evaluation)
{
    m_eval = evaluation;
    if (evaluation)
        for (auto& [id, v] : m_views)
            v->SetEvaluation(evaluation);
}

void CResultViewManager::SetFrames(const FrameList& frames)
{
    m_frames = frames;
    for (auto& [id, v] : m_views)
        v->SetData(frames);
}

// Prepares the next test: completed count and end mark are cleared, the strip gets its new totals,
// and the views get the settings. Start comes before Reset because Reset writes texts from the
// totals.
void CResultViewManager::SetSettings(const FlickerSettings& settings)
{
    m_settings = settings;
    m_completed = 0;
    m_endReached = false;
    if (m_progress) {
        m_progress->Start(settings.periodMinutes, settings.periodSeconds, settings.periodCount);
        m_progress->Reset();
    }
    // Bit i stands for unit i, so units 0 and 2 give 5. OnPeriodData passes this mask to the
    // views.
    m_unitMask = 0;
    for (int i = 0; i < kMaxUnits; ++i)
        if (settings.units[i] != 0)
            m_unitMask |= 1 << i;
    for (auto& [id, v] : m_views)
        v->SetSettings(m_settings);
}

// Creates those of the listed views that do not exist yet, all hidden. One that exists is skipped
// and does not receive the frames or evaluation given here.
int CResultViewManager::CreateAllViews(const FrameList& frames, FlickerEvaluation* evaluation)
{
    m_frames = frames;
    m_eval = evaluation;
    for (int id : {301, 302, 308, 307, 306}) {
        if (m_views.count(id))
            continue;
        CResultView* v = CreateView(id);
        v->SetData(frames);
        v->SetEvaluation(evaluation);
        m_views[id] = v;
        v->SetSettings(m_settings);
    }
    return 1;
}

// Each view gets the message and decides by viewId whether it is meant.
void CResultViewManager::NotifyViews(int viewId, int code, const void* data)
{
    for (auto& [id, v] : m_views)
        v->UpdateData(viewId, code, data);
    // The end of the test, sent to all views, also removes the strip. This comes after the loop,
    // so the views have switched to their final form before they are laid out over the freed
    // space.
    if (viewId == 300 && code == 104 && reinterpret_cast<intptr_t>(data) == 1) {
        testFinished = true;
        showProgress = false;
        Layout();
    }
}

// Handles the frames of a running test and returns 1 while periods remain, 0 once periodCount is
// reached.
int CResultViewManager::OnPeriodData(const FrameList& frames, int elapsedMs)
{
    m_frames = frames;
    bool ended = false;
    // In flicker mode a period ends when a selected unit's pstNew is set in the newest frame but
    // not in the one before. Comparing the two counts a flag that stays set only once, and several
    // units ending together still count as one period.
    if (m_settings.testMode == TEST_MODE_FLICKER && frames.size() > 2) {
        const auto& newest = frames.back();
        const auto& before = frames[frames.size() - 2];
        for (int i = 0; i < kMaxUnits; ++i) {
            if (m_settings.units[i] == 0 || !newest || !before || static_cast<size_t>(i) >= newest->size() ||
                static_cast<size_t>(i) >= before->size())
                continue;
            if ((*newest)[i].pstNew && !(*before)[i].pstNew) {
                // The evaluation is brought up to date before the views redraw below, so they
                // already show the verdicts for the period just ended.
                if (m_eval)
                    m_eval->Init(frames, m_settings);
                ended = true;
            }
        }
    }
    // Each view is addressed by its own id, which passes its check in UpdateData, and the mask
    // travels as a number in the pointer.
    for (auto& [id, v] : m_views) {
        v->SetData(frames);
        v->UpdateData(id, 1000, reinterpret_cast<const void*>(static_cast<intptr_t>(m_unitMask)));
    }
    // In dmax mode periods are counted by the numbered rows of the live list, so this must follow
    // the loop in which view 302 adds its row. Six rows less the five fixed ones make 1, which is
    // more than 0 and completes the first period.
    if (m_settings.testMode == TEST_MODE_DMAX) {
        if (auto* manual = static_cast<CManualNumberView*>(View(302))) {
            const int rows = manual->Live()->RowCount() - 5;
            if (rows > m_completed || ended)
                ++m_completed;
        } else if (ended) {
            ++m_completed;
        }
    } else if (ended) {
        ++m_completed;
    }
    // elapsedMs is set first because Tick reads it for the bar. 124000 ms splits into 4 seconds
    // and 2 minutes. Once the end is reached later calls leave the strip alone.
    if (!m_endReached && m_progress) {
        m_progress->elapsedMs = elapsedMs;
        m_progress->Tick(elapsedMs / 1000 % 60, elapsedMs / 60000);
        // The strip is told only when the count has changed, since every call to
        // SetCompletedPeriods moves its count bar and empties the period bar.
        if (m_completed != m_progress->completed) {
            m_progress->completed = m_completed;
            m_progress->elapsedMs = 0;
            m_progress->SetCompletedPeriods(m_completed);
        }
    }
    if (m_completed < m_settings.periodCount)
        return 1;
    m_endReached = true;
    return 0;
}

} // namespace glimmer33
