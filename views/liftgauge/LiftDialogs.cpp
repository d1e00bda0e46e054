/*
 * Builds the lift measurement's dialogs: a settings wizard, the widget that centres it, a progress
 * dialog, an interval dialog and the result tables. The wizard's sheet owns one settings object;
 * its first three pages write to it through a reference as the user edits, and Finish hands on the
 * page id while the sheet stays open. CheckedEdit stands between typed numbers and those settings,
 * so a refused number never reaches them. CWaitDlg runs a job whose reports move the bar until
 * Finish accepts the dialog. CTableView keeps copies of the analysis and settings, from which its
 * models fetch cell texts on demand.
 */
#include "views/liftgauge/LiftDialogs.h"

#include "app/sdk/IDevice.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/progress/ProgressRun.h"
#include "views/liftgauge/core/Certificates.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace liftgauge {
namespace {

namespace wm = compat::winmsg;

constexpr const wchar_t* kRequester = L"电梯能效视图";

QString Text(const char* format, double value, bool integer)
{
    char buffer[64];
    if (integer)
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    else
        std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromUtf8(buffer);
}

template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QRadioButton* Radio(QWidget* parent, int id, const char* text)
{
    return Named(new QRadioButton(QString::fromUtf8(text), parent), id);
}

// Adding field to the row makes box its parent, whatever parent it was created with. The pages lay
// out the returned box but enable and read the field itself, so the unit label stays as it is when
// the field is switched off.
QWidget* WithUnit(QWidget* parent, QWidget* field, const char* unit)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field);
    row->addWidget(new QLabel(QString::fromUtf8(unit), box));
    return box;
}

QString Program(const char* relative)
{
    return QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), relative));
}

// Column 0 of the load table: the row's radio mark, 12 x 12, 6 right of and 2 below the cell's corner.
class RadioDelegate : public QStyledItemDelegate {
public:
    explicit RadioDelegate(QObject* parent) : QStyledItemDelegate(parent)
    {
        m_checked.load(Program("skin/misc/radio_ck.png"));
        m_unchecked.load(Program("skin/misc/radio_uck.png"));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QPixmap& mark = checked ? m_checked : m_unchecked;
        painter->drawPixmap(QRect(option.rect.left() + 6, option.rect.top() + 2, 12, 12), mark);
    }

private:
    QPixmap m_checked, m_unchecked;
};

// The load table: with w a third of its width, the radio column w / 3 and the two text columns 4w / 3.
class LoadTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTableView::resizeEvent(event);
        // For a viewport 300 wide w is 100, which gives columns of 33, 133 and 133; rounding down
        // keeps their sum within the width.
        const int w = viewport()->width() / 3;
        setColumnWidth(0, w / 3);
        setColumnWidth(1, 4 * w / 3);
        setColumnWidth(2, 4 * w / 3);
    }
};

} // namespace

// strtod takes the number at the start of the text: "12abc" gives 12, and text without a number
// gives 0. Nothing is refused here; where a check is needed, Take does it.
double CheckedEdit::Parse(const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    return std::strtod(bytes.constData(), nullptr);
}

// value is written even when the answer is false, so use it only after true. Integer text is read
// up to the first character that is no digit: "3.7" passes as 3, while "0.5" becomes 0 and is
// refused. For the other kinds NaN fails the comparison with 0.
bool CheckedEdit::Take(const QString& text, Kind kind, double& value)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    if (kind == Kind::Integer) {
        const long long whole = std::strtoll(bytes.constData(), nullptr, 10);
        value = static_cast<double>(whole);
        return whole > 0 && whole <= std::numeric_limits<std::int32_t>::max();
    }
    value = std::strtod(bytes.constData(), nullptr);
    // 1e-50 is above 0 as a double but becomes 0 as a float, which the last test refuses. The
    // upper limit comes first and keeps the cast in range.
    if (kind == Kind::Single)
        return value > 0 && value <= std::numeric_limits<float>::max() && static_cast<float>(value) > 0;
    return value > 0 && std::isfinite(value);
}

// Ties the edit to one setting. load and store are called later, when editing ends, so what they
// capture must live as long as the edit. The same holds for the texts behind format and message,
// which are kept as bare pointers.
QLineEdit* CheckedEdit::Make(QWidget* parent, int id, const char* format, Kind kind, const wchar_t* message,
                             Load load, Store store)
{
    auto* edit = Named(new QLineEdit(parent), id);
    // The handler captures by value and could not change a plain bool; the shared one can be
    // changed and lives as long as the connection.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [=] {
        // The box takes the focus from the edit, which must not check it a second time.
        if (*busy)
            return;
        double value = 0;
        if (Take(edit->text(), kind, value)) {
            store(value);
            return;
        }
        *busy = true;
        wm::MessageBox(nullptr, message, L"参数错误", wm::MB_OK | wm::MB_ICONWARNING);
        // The refused text is replaced by the setting, which still holds the last accepted value.
        // setText does not emit editingFinished, so no second check follows.
        edit->setText(Text(format, load(), kind == Kind::Integer));
        *busy = false;
    });
    return edit;
}

// --- page 1 ---------------------------------------------------------------------------------------

CLiftBaseInfo::CLiftBaseInfo(LIFT_TEST_SETTINGS& settings, QWidget* parent)
    : QWizardPage(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("111"));
    setTitle(QStringLiteral("电梯基本信息"));
    auto* info = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* infoForm = new QFormLayout(info);
    struct TextField {
        int id;
        const char* label;
        std::wstring LIFT_TEST_SETTINGS::*field;
    } texts[] = {{10045, "生产商", &LIFT_TEST_SETTINGS::manufacturer},
                 {10046, "公司地址", &LIFT_TEST_SETTINGS::address},
                 {10047, "电梯型号", &LIFT_TEST_SETTINGS::liftModel},
                 {10048, "电梯类型", &LIFT_TEST_SETTINGS::liftTypeText}};
    for (const TextField& t : texts) {
        auto* edit = Named(new QLineEdit(info), t.id);
        // Copied because the handler outlives the local table that t refers to.
        auto field = t.field;
        connect(edit, &QLineEdit::editingFinished, edit,
                [this, edit, field] { m_settings.*field = edit->text().toStdWString(); });
        infoForm->addRow(QString::fromUtf8(t.label), edit);
    }
    auto* params = new QGroupBox(QStringLiteral("基本参数"), this);
    auto* paramForm = new QFormLayout(params);
    // Both functions reach the setting through this and a member pointer, so they still find it
    // after CreateWizard has overwritten the contents of m_settings.
    auto floatField = [this, params](int id, float LIFT_TEST_SETTINGS::*field, const wchar_t* message) {
        return CheckedEdit::Make(
            params, id, "%.2f", CheckedEdit::Kind::Single, message,
            [this, field] { return double(m_settings.*field); },
            [this, field](double v) { m_settings.*field = static_cast<float>(v); });
    };
    m_load = floatField(10026, &LIFT_TEST_SETTINGS::ratedLoadKg, L"电梯额定载荷应大于0 kg！");
    m_speed = floatField(10012, &LIFT_TEST_SETTINGS::speedMps, L"电梯速度应大于0 m/s！");
    m_height = floatField(10013, &LIFT_TEST_SETTINGS::travelHeightM, L"电梯提升高度应大于0 m！");
    paramForm->addRow(QStringLiteral("额定载荷"), WithUnit(params, m_load, "kg"));
    paramForm->addRow(QStringLiteral("速度"), WithUnit(params, m_speed, "m/s"));
    paramForm->addRow(QStringLiteral("提升高度"), WithUnit(params, m_height, "m"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(params);
}

// QWizard calls this when the page is entered going forward or by restart, not by Back. setText
// bypasses the edits' checks, so the stored values appear as they are, rounded to two decimals.
void CLiftBaseInfo::initializePage()
{
    m_load->setText(Text("%.2f", m_settings.ratedLoadKg, false));
    m_speed->setText(Text("%.2f", m_settings.speedMps, false));
    m_height->setText(Text("%.2f", m_settings.travelHeightM, false));
}

// --- page 2 ---------------------------------------------------------------------------------------

CSetLiftInfo::CSetLiftInfo(LIFT_TEST_SETTINGS& settings, QWidget* parent)
    : QWizardPage(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("107"));
    setTitle(QStringLiteral("VDI4707配置"));
    auto* usage = new QGroupBox(QStringLiteral("电梯使用类型"), this);
    auto* usageGrid = new QGridLayout(usage);
    m_given = Radio(usage, 10028, "使用指定类型");
    m_category = Named(new QComboBox(usage), 10049);
    for (int k = 1; k <= 5; ++k)
        m_category->addItem(QString::number(k));
    m_characteristic = Radio(usage, 10029, "使用特征值");
    m_trips = CheckedEdit::Make(
        usage, 10050, "%d", CheckedEdit::Kind::Integer, L"电梯运行行程次数应大于0 次！",
        [this] { return double(m_settings.tripsPerDay); },
        [this](double v) { m_settings.tripsPerDay = static_cast<int>(v); });
    m_distance = CheckedEdit::Make(
        usage, 10051, "%.2f", CheckedEdit::Kind::Single, L"电梯平均运行距离应大于0 m！",
        [this] { return double(m_settings.averageTravelM); },
        [this](double v) { m_settings.averageTravelM = static_cast<float>(v); });
    usageGrid->addWidget(m_given, 0, 0);
    usageGrid->addWidget(m_category, 0, 1);
    usageGrid->addWidget(m_characteristic, 1, 0);
    usageGrid->addWidget(new QLabel(QStringLiteral("运行行程"), usage), 1, 1);
    usageGrid->addWidget(WithUnit(usage, m_trips, "次"), 1, 2);
    usageGrid->addWidget(new QLabel(QStringLiteral("平均运行距离"), usage), 2, 1);
    usageGrid->addWidget(WithUnit(usage, m_distance, "m"), 2, 2);
    // The button ids are the values of usageMode. idClicked reports the user's clicks but not
    // setChecked, which is why initializePage calls ApplyUsage itself.
    auto* usageGroup = new QButtonGroup(this);
    usageGroup->addButton(m_given, 0);
    usageGroup->addButton(m_characteristic, 1);
    connect(usageGroup, &QButtonGroup::idClicked, this, [this](int id) { ApplyUsage(id); });
    // Connected after the items were added: the first item moves the index of an empty box from -1
    // to 0, which would otherwise overwrite the stored category with 1.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_settings.usageCategory = i + 1;
    });

    auto* load = new QGroupBox(QStringLiteral("运行需求"), this);
    auto* loadGrid = new QGridLayout(load);
    m_specificLoad = Radio(load, 10053, "使用特定的载荷");
    m_loadTable = Named(new LoadTable(load), 10023);
    m_loadModel = new QStandardItemModel(5, 3, m_loadTable);
    m_loadModel->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("载荷(/额定载荷)"), QStringLiteral("行程比例")});
    const char* rows[5][2] = {{"0%", "50%"}, {"25%", "30%"}, {"50%", "10%"}, {"75%", "10%"}, {"100%", "0%"}};
    for (int r = 0; r < 5; ++r) {
        auto* mark = new QStandardItem;
        // RadioDelegate draws this state as a radio mark. Row 0 starts as the chosen one, and
        // setItem passes ownership of the item to the model.
        mark->setData(r == 0 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        m_loadModel->setItem(r, 0, mark);
        for (int c = 0; c < 2; ++c) {
            auto* item = new QStandardItem(QString::fromUtf8(rows[r][c]));
            item->setTextAlignment(Qt::AlignCenter);
            m_loadModel->setItem(r, c + 1, item);
        }
    }
    m_loadTable->setModel(m_loadModel);
    m_loadTable->setItemDelegateForColumn(0, new RadioDelegate(m_loadTable));
    m_loadTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_loadTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_loadTable->verticalHeader()->hide();
    m_loadTable->verticalHeader()->setDefaultSectionSize(19); // 15 a text line, 4 with the grid
    m_loadTable->horizontalHeader()->setSectionsMovable(false);
    m_loadTable->setSortingEnabled(false);
    m_loadTable->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(162, 193, 233); }"));
    m_loadTable->setMinimumHeight(19 * 5 + 30);
    // Selection is off, so the click itself is the choice, and it counts in all three columns.
    connect(m_loadTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { SelectLoadRow(index.row()); });
    m_userLoad = Radio(load, 10054, "使用自定义的载荷范围");
    m_emptyCar = Radio(load, 10003, "使用空载轿厢");
    m_kind = Named(new QComboBox(load), 10027);
    m_kind->addItems({QStringLiteral("带有平衡块重量(轿厢质量+40%到50%额定载荷)"),
                      QStringLiteral("没有补偿重量或补偿重量小于30%轿厢质量")});
    m_loadedCar = Radio(load, 10004, "使用非空载轿厢");
    m_userKg = CheckedEdit::Make(
        load, 10025, "%.2f", CheckedEdit::Kind::Single, L"用户自定义载荷应大于0 kg！",
        [this] { return double(m_settings.userLoadKg); },
        [this](double v) { m_settings.userLoadKg = static_cast<float>(v); });
    loadGrid->addWidget(m_specificLoad, 0, 0, 1, 3);
    loadGrid->addWidget(m_loadTable, 1, 0, 1, 3);
    loadGrid->addWidget(m_userLoad, 2, 0, 1, 3);
    loadGrid->addWidget(m_emptyCar, 3, 0);
    loadGrid->addWidget(new QLabel(QStringLiteral("电梯类型"), load), 3, 1);
    loadGrid->addWidget(m_kind, 3, 2);
    loadGrid->addWidget(m_loadedCar, 4, 0);
    loadGrid->addWidget(new QLabel(QStringLiteral("载荷"), load), 4, 1);
    loadGrid->addWidget(WithUnit(load, m_userKg, "kg"), 4, 2);
    // The four radio buttons are children of one box and would exclude each other without groups.
    // With two groups, choosing a car leaves the load mode as it was. The ids are the values of
    // loadMode and carMode.
    auto* loadGroup = new QButtonGroup(this);
    loadGroup->addButton(m_specificLoad, 0);
    loadGroup->addButton(m_userLoad, 1);
    connect(loadGroup, &QButtonGroup::idClicked, this, [this](int id) { ApplyLoad(id); });
    auto* carGroup = new QButtonGroup(this);
    carGroup->addButton(m_emptyCar, 0);
    carGroup->addButton(m_loadedCar, 1);
    connect(carGroup, &QButtonGroup::idClicked, this, [this](int id) { ApplyCar(id); });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_settings.liftKind = i;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(usage);
    layout->addWidget(load);
}

// Order matters: ApplyUsage reads the category back from the combo box and ApplyLoad asks
// m_emptyCar, so these must be set first. The clamps make sure that an item is selected for an
// out-of-range setting: category 0 selects item 0, which in usage mode 0 is then stored as 1.
void CSetLiftInfo::initializePage()
{
    m_given->setChecked(m_settings.usageMode == 0);
    m_characteristic->setChecked(m_settings.usageMode == 1);
    m_category->setCurrentIndex(std::clamp(m_settings.usageCategory, 1, 5) - 1);
    m_kind->setCurrentIndex(std::clamp(m_settings.liftKind, 0, 1));
    m_trips->setText(Text("%d", m_settings.tripsPerDay, true));
    m_distance->setText(Text("%.2f", m_settings.averageTravelM, false));
    m_userKg->setText(Text("%.2f", m_settings.userLoadKg, false));
    m_specificLoad->setChecked(m_settings.loadMode == 0);
    m_userLoad->setChecked(m_settings.loadMode == 1);
    m_emptyCar->setChecked(m_settings.carMode == 0);
    m_loadedCar->setChecked(m_settings.carMode == 1);
    ApplyUsage(m_settings.usageMode);
    ApplyLoad(m_settings.loadMode);
}

void CSetLiftInfo::ApplyUsage(int mode)
{
    m_settings.usageMode = mode;
    // On return to the given type, the category shown is the one that counts, whatever the setting
    // held meanwhile.
    if (mode == 0)
        m_settings.usageCategory = m_category->currentIndex() + 1;
    m_category->setEnabled(mode == 0);
    m_trips->setEnabled(mode == 1);
    m_distance->setEnabled(mode == 1);
}

// The car buttons and their fields belong to load mode 1. Mode 0 disables them but keeps carMode
// and the checked button, so coming back to mode 1 reopens the field that was in use: the lift
// kind for the empty car, the weight for the loaded one.
void CSetLiftInfo::ApplyLoad(int mode)
{
    m_settings.loadMode = mode;
    m_loadTable->setEnabled(mode == 0);
    m_emptyCar->setEnabled(mode == 1);
    m_loadedCar->setEnabled(mode == 1);
    if (mode == 1) {
        m_kind->setEnabled(m_emptyCar->isChecked());
        m_userKg->setEnabled(!m_emptyCar->isChecked());
    } else {
        m_kind->setEnabled(false);
        m_userKg->setEnabled(false);
    }
}

// The load mode needs no test here: the car buttons can be clicked only while ApplyLoad has them
// enabled.
void CSetLiftInfo::ApplyCar(int mode)
{
    m_settings.carMode = mode;
    m_kind->setEnabled(mode == 0);
    m_userKg->setEnabled(mode == 1);
}

// The marks are plain item states, not an exclusive button group, so every row is written: the
// chosen one checked, the others cleared. The range test also keeps out the row -1 of an invalid
// index.
void CSetLiftInfo::SelectLoadRow(int row)
{
    if (row < 0 || row >= m_loadModel->rowCount())
        return;
    m_settings.loadRow = row;
    for (int r = 0; r < m_loadModel->rowCount(); ++r)
        m_loadModel->item(r, 0)->setData(r == row ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// QWizard asks this before it leaves the page forwards, and false keeps it there. Only usage mode
// 1 can fail, when the hours worked out from trips and distance match no category, which
// UsageCategoryByHours reports as 0.
bool CSetLiftInfo::validatePage()
{
    if (m_settings.usageMode != 1 || UsageCategoryByHours(CharacteristicRunningHours(m_settings)) != 0)
        return true;
    wm::MessageBox(nullptr, L"运行行程与平均运行距离得出的每天运行时间超过24小时，无法确定使用类型！",
                   L"参数错误", wm::MB_OK | wm::MB_ICONWARNING);
    return false;
}

// --- page 3 ---------------------------------------------------------------------------------------

CEnergyConfig::CEnergyConfig(LIFT_TEST_SETTINGS& settings, QWidget* parent)
    : QWizardPage(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("10016"));
    setTitle(QStringLiteral("测量能耗值"));
    auto* question = new QLabel(QStringLiteral("是否需要测量电梯的待机输出需求和特定运行能量消耗值？"), this);
    m_measure = Radio(this, 10031, "是，我需要重新测量(使用在线测量功能)");
    m_typed = Radio(this, 10032, "否，使用指定值(不使用在线测量功能)");
    m_standby = CheckedEdit::Make(
        this, 10033, "%.4f", CheckedEdit::Kind::Double, L"待机输出需求应大于0 W！",
        [this] { return m_settings.standbyPowerW; }, [this](double v) { m_settings.standbyPowerW = v; });
    m_energy = CheckedEdit::Make(
        this, 10034, "%.4f", CheckedEdit::Kind::Double, L"特定运行能量消耗应大于0 Wh！",
        [this] { return m_settings.runEnergyWh; }, [this](double v) { m_settings.runEnergyWh = v; });
    auto* group = new QButtonGroup(this);
    group->addButton(m_measure, 0);
    group->addButton(m_typed, 1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { ApplyMode(id); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("待机功率:"), WithUnit(this, m_standby, "W"));
    form->addRow(QStringLiteral("运行能量消耗:"), WithUnit(this, m_energy, "Wh"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(m_measure);
    layout->addWidget(m_typed);
    layout->addLayout(form);
    layout->addStretch();
}

void CEnergyConfig::initializePage()
{
    // Opened the first time: the two values, and measuring chosen. Entered again: the user's choice
    // stands, and the buttons follow it.
    if (!m_opened) {
        m_opened = true;
        m_standby->setText(Text("%.4f", m_settings.standbyPowerW, false));
        m_energy->setText(Text("%.4f", m_settings.runEnergyWh, false));
        m_measure->setChecked(true);
    }
    // setChecked does not fire idClicked, and CreateWizard may have reset energyMode since the
    // last visit, so the checked button decides the mode again here.
    ApplyMode(m_typed->isChecked() ? 1 : 0);
}

// The mode settles three things together: which edits are open, whether this page may finish the
// wizard, and whether validatePage asks the device for a connection.
void CEnergyConfig::ApplyMode(int mode)
{
    m_settings.energyMode = mode;
    m_standby->setEnabled(mode == 1);
    m_energy->setEnabled(mode == 1);
    // Typed values make this the last page: the wizard offers Finish in place of Next at once.
    setFinalPage(mode == 1);
}

bool CEnergyConfig::validatePage()
{
    if (m_settings.energyMode == 1)
        return true;
    // The measurement page needs the instrument: a refused connection keeps the wizard here (the
    // device's own dialog says why).
    return !m_device || m_device->Connect(kRequester);
}

// --- the wizard and its host ----------------------------------------------------------------------

CSetPorpertSheet::CSetPorpertSheet(QWidget* parent) : QWizard(parent)
{
    // The first three pages keep a reference to m_settings, so CreateWizard has to overwrite that
    // object in place; the fourth receives its address through Bind.
    m_base = new CLiftBaseInfo(m_settings, this);
    m_usage = new CSetLiftInfo(m_settings, this);
    m_energy = new CEnergyConfig(m_settings, this);
    m_measure = new CMeasureSet(this);
    // The ids are used elsewhere: CBackGroundDlg steps back until it reaches 0, and done passes
    // the current one to the finish callback.
    setPage(0, m_base);
    setPage(1, m_usage);
    setPage(2, m_energy);
    setPage(3, m_measure);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoCancelButton, true);
    setOption(QWizard::NoDefaultButton, true);
    // Back and Next share the row evenly: with w a button's width, a third of the rest of the row before
    // Back, between them and after Next; Finish takes Next's place. On the first page Back is there but
    // off.
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::Stretch, QWizard::NextButton,
                     QWizard::FinishButton, QWizard::Stretch});
    button(QWizard::BackButton)->setObjectName(QStringLiteral("wizard.back"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("wizard.next"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("wizard.finish"));
    setButtonText(QWizard::BackButton, QStringLiteral("上一步"));
    setButtonText(QWizard::NextButton, QStringLiteral("下一步"));
    setButtonText(QWizard::FinishButton, QStringLiteral("完成"));
}

// Starts a new run. The settings are reset and the device handed out before restart, because
// restart runs the first page's initializePage, which shows what the settings hold at that moment.
void CSetPorpertSheet::CreateWizard(IDevice* device, int elementCount)
{
    m_settings = LIFT_TEST_SETTINGS{};
    m_energy->SetDevice(device);
    m_measure->Bind(&m_settings, device, elementCount);
    restart();
}

// The base class's done is not called, so neither result closes the sheet; Escape, which arrives
// here as a rejection, has no effect. The page id tells the callback where the user finished: 2 is
// the energy page with typed values, 3 the measurement page.
void CSetPorpertSheet::done(int result)
{
    // Finish hands the settings to the view and the wizard stays where it is.
    if (result == QDialog::Accepted) {
        if (m_finish)
            m_finish(currentId());
        return;
    }
}

CBackGroundDlg::CBackGroundDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("112"));
    m_sheet = new CSetPorpertSheet(this);
    // A wizard is a window of its own by default. This flag embeds it as a child, so that Centre
    // can place it in this widget's coordinates.
    m_sheet->setWindowFlags(Qt::Widget);
    m_sheet->setObjectName(QStringLiteral("CSetPorpertSheet"));
    m_sheet->resize(640, 520);
    // A page that needs more room than the others grows the sheet: it stays centred.
    m_sheet->installEventFilter(this);
}

void CBackGroundDlg::Init(IDevice* device, int elementCount, std::function<void(int)> finish)
{
    m_sheet->CreateWizard(device, elementCount);
    m_sheet->SetFinish(std::move(finish));
    m_sheet->show();
    Relayout();
}

// Covers the parent completely. Setting an unchanged size causes no resize event, so the sheet is
// centred explicitly afterwards. Without a parent the widget keeps its own size.
void CBackGroundDlg::Relayout()
{
    if (parentWidget())
        setGeometry(QRect(QPoint(0, 0), parentWidget()->size()));
    Centre();
}

// A sheet of 640 x 520 in a widget of 800 x 600 goes to (80, 40). When the sheet is larger the
// position stops at 0, so its top left corner stays in view.
void CBackGroundDlg::Centre()
{
    const QSize size = m_sheet->size();
    m_sheet->move(std::max(0, (width() - size.width()) / 2), std::max(0, (height() - size.height()) / 2));
}

// Centre only moves the sheet, which sends no resize event, so it does not set off this filter
// again. The event is passed on because the wizard needs it to lay itself out.
bool CBackGroundDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet && event->type() == QEvent::Resize)
        Centre();
    return QWidget::eventFilter(watched, event);
}

// back() does not run initializePage on the pages it returns to, so their edits are left as they
// stand. An id of -1 means that no page is current yet.
void CBackGroundDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again: the wizard starts over at its first page, with what was entered kept.
    if (m_sheet->currentId() != 0 && m_sheet->currentId() != -1)
        while (m_sheet->currentId() > 0)
            m_sheet->back();
}

void CBackGroundDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Centre();
}

// --- the wait dialog ------------------------------------------------------------------------------

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("114"));
    setWindowTitle(QStringLiteral("请稍后..."));
    setModal(true);
    m_text = Named(new QLabel(QStringLiteral("正在进行数据分析:"), this), 10059);
    m_bar = Named(new QProgressBar(this), 10060);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    resize(360, 90);
}

CWaitDlg::~CWaitDlg()
{
    // The job may use what the dialog owns: it has ended before that goes.
    if (m_run)
        m_run->Join();
}

// Wraps a job that has no use for the worker. An empty job has to stay an empty function: a lambda
// around it would pass the test in exec and then throw when called.
void CWaitDlg::SetTask(std::function<void()> job, int steps)
{
    SetTask(job ? [job = std::move(job)](const views::ProgressWorker&) { job(); }
                : std::function<void(const views::ProgressWorker&)>(),
            steps);
}

void CWaitDlg::SetTask(std::function<void(const views::ProgressWorker&)> job, int steps)
{
    m_job = std::move(job);
    m_steps = steps;
}

// Range, position and text are set anew, so one dialog can serve several jobs in turn. m_running
// brackets the job, which makes reject ignore the user until the job has returned. The last
// argument names QDialog::exec outright, since a plain exec() would come back to this override.
// With no job set the task just returns true.
int CWaitDlg::exec()
{
    m_bar->setRange(0, m_steps);
    m_bar->setValue(0);
    m_text->setText(QStringLiteral("正在进行数据分析:"));
    // The job's own last report closes the dialog; the run joins it, serving what it still sends.
    return views::ProgressRun::ExecDialog(
        *this, m_run,
        [this](const views::ProgressWorker& worker) {
            if (m_job) {
                m_running = true;
                m_job(worker);
                m_running = false;
            }
            return true;
        },
        {}, [this]() { return QDialog::exec(); });
}

// Escape and the window's close button both end up here, so neither closes the dialog while the
// job runs. Finish goes through accept and is not held back.
void CWaitDlg::reject()
{
    if (!m_running)
        QDialog::reject();
}

// Like the other reports, this does nothing while the dialog is hidden. The cap holds the bar at
// its end when more steps are reported than were announced.
void CWaitDlg::Step()
{
    if (isVisible())
        m_bar->setValue(std::min(m_bar->value() + 1, m_steps));
}

void CWaitDlg::ShowCertificateStage()
{
    if (isVisible())
        m_text->setText(QStringLiteral("正在生成能效等级证书:"));
}

// Counts as one step besides changing the text, unlike ShowCertificateStage, so the number given
// to SetTask has to include it.
void CWaitDlg::ShowTableStage()
{
    if (!isVisible())
        return;
    Step();
    m_text->setText(QStringLiteral("正在创建分析表格:"));
}

// Fills the bar even if fewer steps were reported than announced, then closes the dialog as
// accepted. A second call finds it hidden and does nothing.
void CWaitDlg::Finish()
{
    if (!isVisible())
        return;
    m_text->setText(QStringLiteral("完成"));
    m_bar->setValue(m_steps);
    accept();
}

QString CWaitDlg::Text() const
{
    return m_text->text();
}

int CWaitDlg::Position() const
{
    return m_bar->value();
}

// --- the interval dialog --------------------------------------------------------------------------

CDataRegion::CDataRegion(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("113"));
    setWindowTitle(QStringLiteral("数据详情"));
    auto* form = new QFormLayout;
    // This order, left and right of the run and then of the standby, also holds in SetValues and
    // accept, which pair edits and fields by index: change all three together.
    const char* labels[] = {"运行左边界:", "运行右边界:", "待机左边界:", "待机右边界:"};
    for (int k = 0; k < 4; ++k) {
        m_edits[k] = Named(new QLineEdit(this), 10061 + k);
        form->addRow(QString::fromUtf8(labels[k]), WithUnit(this, m_edits[k], "s"));
    }
    m_energy = Named(new QLabel(this), 10066);
    m_power = Named(new QLabel(this), 10065);
    form->addRow(QStringLiteral("运行消耗:"), WithUnit(this, m_energy, "Wh"));
    form->addRow(QStringLiteral("待机功率:"), WithUnit(this, m_power, "W"));
    auto* ok = Named(new QPushButton(QStringLiteral("确定(&D)"), this), 1);
    auto* cancel = Named(new QPushButton(QStringLiteral("取消(&C)"), this), 2);
    connect(ok, &QPushButton::clicked, this, &CDataRegion::accept);
    connect(cancel, &QPushButton::clicked, this, &CDataRegion::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void CDataRegion::SetValues(double runLeft, double runRight, double standbyLeft, double standbyRight,
                            double energyWh, double powerW)
{
    const double values[] = {runLeft, runRight, standbyLeft, standbyRight};
    for (int k = 0; k < 4; ++k)
        m_edits[k]->setText(QString::number(values[k]));
    runLeftS = runLeft;
    runRightS = runRight;
    standbyLeftS = standbyLeft;
    standbyRightS = standbyRight;
    m_energy->setText(Text("%.4f", energyWh, false));
    m_power->setText(Text("%.4f", powerW, false));
}

// The edits are read only on acceptance, so after Cancel the fields still hold what SetValues gave
// them. An empty edit reads as 0, and the order of the bounds is left to the caller.
void CDataRegion::accept()
{
    double* fields[] = {&runLeftS, &runRightS, &standbyLeftS, &standbyRightS};
    for (int k = 0; k < 4; ++k)
        *fields[k] = CheckedEdit::Parse(m_edits[k]->text());
    QDialog::accept();
}

// --- the result tables ----------------------------------------------------------------------------

VirtualTableModel::VirtualTableModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

// The reset makes attached views ask again for rows, texts and colours, which is also how a second
// analysis comes to be shown. A marked row or column of -1 matches no cell.
void VirtualTableModel::SetSource(TextFunction text, int markedRow, int markedColumn)
{
    beginResetModel();
    m_text = std::move(text);
    m_markedRow = markedRow;
    m_markedColumn = markedColumn;
    endResetModel();
}

int VirtualTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows. Before SetSource there are none
    // either, and a view shows just the headers.
    return parent.isValid() || !m_text ? 0 : 14;
}

int VirtualTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

// The text function runs for each role because its result matters beyond the text: true means that
// the cell may carry the mark. The green mark is tested before the stripe, so it shows on odd rows
// too; other even cells return nothing and keep the view's own background.
QVariant VirtualTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_text)
        return {};
    std::wstring text;
    const bool marks = m_text(index.row(), index.column(), text);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdWString(text);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (marks && index.row() == m_markedRow && index.column() == m_markedColumn)
            return QColor(0, 255, 0);
        if (index.row() % 2 == 1)
            return QColor(227, 239, 255);
        return {};
    default:
        return {};
    }
}

QVariant VirtualTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

namespace {

// setModel does not take ownership, so the model needs a parent of its own, which CTableView gives
// it. Stretch shares the width equally among the columns.
QTableView* ResultTable(QWidget* parent, int id, QAbstractItemModel* model)
{
    auto* table = Named(new QTableView(parent), id);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSortingEnabled(false);
    table->setFrameShape(QFrame::StyledPanel);
    table->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(162, 193, 233); }"));
    return table;
}

} // namespace

CTableView::CTableView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("109"));
    setAutoFillBackground(true);
    m_classModel =
        new VirtualTableModel({QStringLiteral("能效等级"), QStringLiteral("1"), QStringLiteral("2"),
                               QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")},
                              this);
    m_detailModel =
        new VirtualTableModel({QStringLiteral("显示项"), QStringLiteral("显示值"), QStringLiteral("显示项"),
                               QStringLiteral("显示值"), QStringLiteral("显示项"), QStringLiteral("显示值")},
                              this);
    m_classTable = ResultTable(this, 10035, m_classModel);
    m_detailTable = ResultTable(this, 10036, m_detailModel);
    m_classCaption = Named(
        new QLabel(QStringLiteral("该电梯所有能效等级和使用分类极限值表格  单位 : mWh/(kg.m)"), this), 10037);
    m_detailCaption = Named(new QLabel(QStringLiteral("该电梯详细信息"), this), 10038);
}

// The models fetch texts whenever the tables paint, when the caller's objects may be gone, so the
// lambdas read the copies made here. These must be in place before SetSource, which triggers the
// new read. The class table's headers put categories 1 to 5 in columns 1 to 5, so usageCategory
// serves unchanged as the column to mark.
void CTableView::SetData(const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings)
{
    m_analysis = analysis;
    m_settings = settings;
    m_classModel->SetSource(
        [this](int r, int c, std::wstring& text) { return ClassTableText(m_analysis, r, c, text); },
        m_analysis.overallClass, m_settings.usageCategory);
    m_detailModel->SetSource(
        [this](int r, int c, std::wstring& text) {
            return DetailTableText(m_analysis, m_settings, r, c, text);
        },
        -1, -1);
}

// Each half keeps a band of 30 for its caption above the table. With a height of 660, h is 300:
// the tables start at 30 and 360, the captions at 8 and 338. adjustSize comes before move because
// the centring uses the caption's own width.
void CTableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width(), cy = height();
    const int h = (cy - 60) / 2;
    m_classTable->setGeometry(0, 30, cx, h);
    m_detailTable->setGeometry(0, cy / 2 + 30, cx, h);
    for (QLabel* caption : {m_classCaption, m_detailCaption}) {
        caption->adjustSize();
        const int y = caption == m_classCaption ? 8 : cy / 2 + 8;
        caption->move((cx - caption->width()) / 2, y);
    }
}

} // namespace liftgauge
