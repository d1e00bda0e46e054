/*
 * Builds the range configuration dialog and moves in-use flags between its check boxes and the
 * tables held by RangeMenus. UpdateRangeLabels picks the tables of a crest factor and fills the
 * boxes, a menu's message updates a single box, and OK writes the boxes back before calling the
 * owner. Until OK the user's clicks live only in the boxes. The tables run from the largest range
 * to the smallest and the boxes the other way, so each transfer mirrors the index.
 */
#include "devprop/powermeter/CConfigeration.h"

#include "app/sdk/IPMDevController.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <span>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// The boxes of each group, smallest range first.
constexpr int kVoltageIds[] = {7014, 7015, 7016, 7017, 7018, 7019, 7045};
// The ids are not in numeric order: their place here gives the box position and must match the
// label at the same place in kResourceLabels.
constexpr int kCurrentIds[] = {7035, 7036, 7037, 7038, 7039, 7040, 7041, 7021, 7022, 7023, 7024, 7025, 7231};
constexpr int kSensorIds[] = {7028, 7029, 7030, 7232, 7031, 7032, 7033, 7042, 7043, 7044};
constexpr const char* kResourceLabels[3][13] = {
    {"15V", "30V", "60V", "150V", "300V", "600V", "1000V"},
    {"  5mA", "10mA", "20mA", "50mA", "100mA", "200mA", "500mA", "    1A", "2A", "  5A", "10A", "20A", "50A"},
    {"Ext 50mV    ", "Ext 100mV    ", "Ext 200mV    ", "Ext 400mV    ", "Ext 500mV    ", "Ext 1V    ",
     "Ext 2V    ", "Ext 2.5V    ", "Ext 5V    ", "Ext 10V    "}};
// The peak-over-jump lists leave out each group's largest range.
constexpr const char* kJumps3[3][13] = {
    {"OFF", "15V", "30V", "60V", "150V", "300V", "600V"},
    {"OFF", "5mA", "10mA", "20mA", "50mA", "100mA", "200mA", "500mA", "1A", "2A", "5A", "10A", "20A"},
    {"OFF", "50mV", "100mV", "250mV", "500mV", "1V", "2V", "2.5V", "5V", "10V"}};
constexpr const char* kJumps6[3][13] = {
    {"OFF", "7.5V", "15V", "30V", "75V", "150V", "300V"},
    {"OFF", "2.5mA", "5mA", "10mA", "25mA", "50mA", "100mA", "250mA", "500mA", "1A", "2.5A", "5A", "10A"},
    {"OFF", "25mV", "50mV", "100mV", "250mV", "500mV", "1V", "1.25V", "2.5V", "5V"}};
// The rows of both list tables are 13 wide, and shorter ones end in null pointers; these counts
// stop the filling before them. Each is "OFF" plus one less than the group's boxes, so 10 sensor
// boxes give 1 + 9 = 10 entries.
constexpr int kJumpCounts[3] = {7, 13, 10};
constexpr int kJumpIds[3] = {7020, 7027, 7034};

// The range menu whose items label a group's ranges: largest first, so the boxes read it backwards.
int MenuOf(int kind, int crestFactor)
{
    // Each kind has two neighbouring menus, crest factor 3 before 6: kind 2 with factor 6 gives
    // kFirstMenu + 2 + 1.
    return RangeMenus::kFirstMenu + 2 * (kind - 1) + (crestFactor == 6 ? 1 : 0);
}

} // namespace

CConfigeration::CConfigeration(RangeMenus& ranges, std::function<void()> afterOk)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint), m_ranges(ranges),
      m_afterOk(std::move(afterOk))
{
    setObjectName(QStringLiteral("7006"));
    setWindowTitle(QStringLiteral("量程配置"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(191, 209, 234));
    setPalette(palette);
    auto* outer = new QVBoxLayout(this);
    m_use = new QCheckBox(QStringLiteral("使用量程配置"), this);
    m_use->setObjectName(QStringLiteral("7013"));
    outer->addWidget(m_use);
    const char* titles[] = {"电压量程配置", "电流量程配置", "外部互感器配置"};
    const std::span<const int> ids[] = {kVoltageIds, kCurrentIds, kSensorIds};
    for (int kind = 1; kind <= 3; ++kind) {
        auto* group = new QGroupBox(QString::fromUtf8(titles[kind - 1]), this);
        auto* grid = new QGridLayout(group);
        int i = 0;
        for (int id : ids[kind - 1]) {
            auto* box = new QCheckBox(QString::fromUtf8(kResourceLabels[kind - 1][i]), group);
            box->setObjectName(QString::number(id));
            grid->addWidget(box, i / 7, i % 7);
            m_boxes[static_cast<size_t>(kind - 1)].push_back(box);
            ++i;
        }
        auto* jumpRow = new QHBoxLayout;
        jumpRow->addWidget(new QLabel(QStringLiteral("Peak Over Jump"), group));
        auto* jump = new QComboBox(group);
        jump->setObjectName(QString::number(kJumpIds[kind - 1]));
        m_jumps[static_cast<size_t>(kind - 1)] = jump;
        jumpRow->addWidget(jump);
        jumpRow->addStretch(1);
        // Row 2 is free in each group: at seven boxes to a row, even the 13 current boxes end in
        // row 1.
        grid->addLayout(jumpRow, 2, 0, 1, 7);
        outer->addWidget(group);
    }
    // A hidden box of the resource that nothing reads.
    auto* spare = new QCheckBox(QStringLiteral("40A"), this);
    spare->setObjectName(QStringLiteral("7026"));
    spare->hide();
    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(QStringLiteral("全部默认设置"), this);
    defaults->setObjectName(QStringLiteral("7012"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // Qt emits clicked for the user's action but not for setChecked, so CheckAllRanges can tick
    // the use box without running this handler.
    connect(m_use, &QCheckBox::clicked, this, [this] { OnUseRangeConfig(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnAllDefaults(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOkClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A menu's change arrives as a window message, with the 1-based position in wParam and the
    // kind in lParam; other messages are answered with 0 and ignored.
    m_messages = std::make_unique<winmsg::QtWindow>(
        [this](winmsg::UINT message, winmsg::WPARAM wParam, winmsg::LPARAM lParam) -> winmsg::LRESULT {
            if (message == RangeMenus::kRangeMarked)
                OnRangeStateChanged(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        });
    // The initialisation: every range box on and checked, the peak-over-jump lists off.
    m_use->setChecked(true);
    EnableRangeControls();
    CheckAllRanges();
}

CConfigeration::~CConfigeration() = default;

winmsg::HWND CConfigeration::MessageWindow() const
{
    return m_messages->hwnd();
}

QCheckBox* CConfigeration::Box(int kind, int position) const
{
    if (kind < 1 || kind > 3)
        return nullptr;
    const auto& boxes = m_boxes[static_cast<size_t>(kind - 1)];
    return position >= 0 && position < static_cast<int>(boxes.size()) ? boxes[static_cast<size_t>(position)]
                                                                      : nullptr;
}

// The pointer leads into the tables m_ranges holds, so OnOkClicked changes the shared flags
// through it. A kind other than 1 or 2 means the sensors, and a crest factor other than 6 takes
// the tables of factor 3.
std::vector<RangeEntry>* CConfigeration::TableOf(int kind, int crestFactor)
{
    const bool six = crestFactor == 6;
    switch (kind) {
    case 1:
        return &m_ranges.Table(six ? RangeTable::Voltage6 : RangeTable::Voltage3);
    case 2:
        return &m_ranges.Table(six ? RangeTable::Current6 : RangeTable::Current3);
    default:
        return &m_ranges.Table(six ? RangeTable::Sensor6 : RangeTable::Sensor3);
    }
}

void CConfigeration::UpdateRangeLabels(int crestFactor)
{
    // A repeated refresh with the same crest factor must not overwrite choices the user has not
    // confirmed yet. Before the first call m_applied is empty and equals no number, so that call
    // goes through.
    if (m_applied == crestFactor)
        return;
    if (crestFactor == 3 || crestFactor == 6) {
        for (int kind = 1; kind <= 3; ++kind) {
            const QList<QAction*> items = m_ranges.Menu(MenuOf(kind, crestFactor))->actions();
            const std::vector<RangeEntry>& table = *TableOf(kind, crestFactor);
            const auto& boxes = m_boxes[static_cast<size_t>(kind - 1)];
            for (size_t n = 0; n < boxes.size() && n < table.size(); ++n) {
                // Mirrors the index: with 7 voltage entries, box 0 (smallest) takes entry 6 and
                // box 6 takes entry 0. The menu's items share the table's order, so the same index
                // finds the label.
                const size_t entry = table.size() - 1 - n;
                boxes[n]->setText(items.value(static_cast<int>(entry))->text());
                boxes[n]->setChecked(table[entry].inUse);
            }
            QComboBox* jump = m_jumps[static_cast<size_t>(kind - 1)];
            const QSignalBlocker quiet(jump);
            jump->clear();
            for (int i = 0; i < kJumpCounts[kind - 1]; ++i)
                jump->addItem(QString::fromUtf8((crestFactor == 6 ? kJumps6 : kJumps3)[kind - 1][i]));
        }
    }
    for (QComboBox* jump : m_jumps) {
        const QSignalBlocker quiet(jump);
        jump->setCurrentIndex(jump->count() > 0 ? 0 : -1);
    }
    // Another factor is remembered too: after a 0, OK stores nothing, and a following 3 or 6 fills
    // the boxes from the flags again, even if it was the one before.
    m_applied = crestFactor;
}

// Leaves the checks as they are, so switching the use box off and on again brings the boxes back
// enabled but unchecked.
void CConfigeration::EnableRangeControls()
{
    for (const auto& boxes : m_boxes)
        for (QCheckBox* box : boxes)
            box->setEnabled(true);
    for (QComboBox* jump : m_jumps)
        jump->setEnabled(false);
}

void CConfigeration::DisableRangeControls()
{
    for (const auto& boxes : m_boxes)
        for (QCheckBox* box : boxes) {
            // OK stores what the boxes show, so confirming with the use box off clears the in-use
            // flags of the applied tables.
            box->setChecked(false);
            box->setEnabled(false);
        }
    for (QComboBox* jump : m_jumps)
        jump->setEnabled(false);
}

void CConfigeration::CheckAllRanges()
{
    m_use->setChecked(true);
    for (const auto& boxes : m_boxes)
        for (QCheckBox* box : boxes)
            box->setChecked(true);
}

void CConfigeration::OnUseRangeConfig()
{
    if (m_use->isChecked())
        EnableRangeControls();
    else
        DisableRangeControls();
}

void CConfigeration::OnAllDefaults()
{
    EnableRangeControls();
    CheckAllRanges();
    // Without a controller only the boxes change. With one the defaults go out at once, not on OK,
    // and Cancel does not take them back; the flags still wait for OK.
    if (!m_controller)
        return;
    m_controller->SetInputVoltageConfig({0});
    m_controller->SetInputCurrentConfig({0});
    m_controller->SetInputCurrentExtSensorConfig({"0"});
}

void CConfigeration::OnOkClicked()
{
    // The boxes belong to the tables of the factor applied last; with none or another one applied
    // there is no table to write to.
    if (m_applied == 3 || m_applied == 6)
        for (int kind = 1; kind <= 3; ++kind) {
            std::vector<RangeEntry>& table = *TableOf(kind, *m_applied);
            const auto& boxes = m_boxes[static_cast<size_t>(kind - 1)];
            for (size_t n = 0; n < boxes.size() && n < table.size(); ++n)
                table[table.size() - 1 - n].inUse = boxes[n]->isChecked();
        }
    // Must come after the flags are stored, because the owner sets its menus' marks from them.
    if (m_afterOk)
        m_afterOk();
    accept();
}

void CConfigeration::OnRangeStateChanged(int position, int kind)
{
    // Any factor but 3, including none applied yet, is taken as 6, unlike TableOf, which falls
    // back to 3.
    const int crestFactor = m_applied == 3 ? 3 : 6;
    const int group = kind == 1 || kind == 2 ? kind : 3;
    const std::vector<RangeEntry>& table = *TableOf(group, crestFactor);
    if (position < 1 || position > static_cast<int>(table.size()))
        return;
    const size_t entry = static_cast<size_t>(position - 1);
    // The table already holds the new state when the message arrives, so the box only copies it.
    // Position 1 of 7 is entry 0, the largest range, and lands in box 6.
    if (QCheckBox* box = Box(group, static_cast<int>(table.size() - 1 - entry)))
        box->setChecked(table[entry].inUse);
}

} // namespace devprop
