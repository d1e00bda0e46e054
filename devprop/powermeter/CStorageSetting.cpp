/*
 * Lets the user choose which items the meter stores for a channel, with which harmonic orders, and
 * how large the file may be. Two tables describe the items; the constructor makes a box for each
 * entry and files it in m_items under its code, by which ReadSettings and OnOk find it again.
 * ReadSettings fills the boxes from the meter at the start and on each change of channel. OnOk
 * checks the size, then sends every item, ticked or not, and takes the orders of ticked harmonic
 * items from their CHarmSelect.
 */
#include "devprop/powermeter/CStorageSetting.h"

#include "app/sdk/IPMDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/PanelHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <span>

namespace devprop {

namespace {

struct ItemBox {
    int id;
    const char* text;
    // The key that joins the table entry, its box in m_items and the meter's item; the two order
    // lists below are made of these codes.
    int code;
    int selection; // -1 none; else the CHarmSelect whose orders the item sends
    int orders;    // the order sent without a selection
};

constexpr ItemBox kNormal[] = {
    {7013, "电压", 1, -1, 0},          {7014, "电流", 2, -1, 0},        {7015, "有功功率", 3, -1, 0},
    {7016, "无功功率", 5, -1, 0},      {7017, "视在功率", 4, -1, 0},    {7018, "功率因数", 7, -1, 0},
    {7019, "电压电流角度", 37, -1, 0}, {7020, "电压正峰值", 9, -1, 0},  {7021, "电压负峰值", 10, -1, 0},
    {7022, "电流正峰值", 11, -1, 0},   {7023, "电流负峰值", 12, -1, 0}, {7024, "功率正峰值", 13, -1, 0},
    {7025, "功率负峰值", 14, -1, 0},   {7028, "电压频率", 22, -1, 0},   {7029, "电流频率", 23, -1, 0},
    {7030, "积分时间", 6, -1, 0},      {7031, "瓦时", 15, -1, 0},       {7032, "正瓦时", 16, -1, 0},
    {7033, "负瓦时", 17, -1, 0},       {7036, "安时", 18, -1, 0},       {7034, "正安时", 19, -1, 0},
    {7035, "负安时", 20, -1, 0},       {7037, "数学运算", 21, -1, 0}};
constexpr ItemBox kHarmonic[] = {{7038, "一次谐波功率因数", 27, -1, 1},
                                 {7039, "谐波次数", 24, -1, 0},
                                 {7044, "电压", 42, 0, 0},
                                 {7045, "电流", 43, 1, 0},
                                 {7046, "有功功率", 44, 2, 0},
                                 {7047, "电压总失真", 29, -1, 0},
                                 {7048, "电流总失真", 30, -1, 0},
                                 {7051, "电压含有率", 45, 3, 0},
                                 {7052, "电流含有率", 46, 4, 0},
                                 {7053, "功率含有率", 47, 5, 0},
                                 {7054, "电压相位角", 48, 6, 0},
                                 {7056, "电流相位角", 49, 7, 0},
                                 {7057, "电压频率", 40, -1, 0},
                                 {7058, "电流频率", 41, -1, 0}};
// The meter is read and written in these orders of item codes.
constexpr int kReadOrder[] = {3,  5,  4, 7, 37, 9,  10, 11, 12, 13, 14, 22, 23, 6,  15, 16, 17, 19, 20,
                              18, 21, 1, 2, 27, 24, 42, 43, 44, 29, 30, 45, 46, 47, 48, 49, 40, 41};
// Holds the same codes as kReadOrder, each once, in another sequence. A code added here needs an
// entry in one of the two tables, because OnOk uses what ItemOf returns without testing it.
constexpr int kSendOrder[] = {3,  5,  4,  7,  37, 9,  10, 11, 12, 13, 14, 22, 23, 6,  15, 16, 17, 18, 19,
                              20, 21, 24, 27, 29, 30, 40, 41, 1,  2,  42, 43, 44, 45, 46, 47, 48, 49};

const ItemBox* ItemOf(int code)
{
    for (const ItemBox& item : kNormal)
        if (item.code == code)
            return &item;
    for (const ItemBox& item : kHarmonic)
        if (item.code == code)
            return &item;
    return nullptr;
}

// The ids of the order boxes come in three runs with gaps between them: orders 1 to 10 give 7013
// to 7022, 11 to 30 give 7063 to 7082, and 31 to 50 give 7093 to 7112.
int HarmId(int order)
{
    if (order <= 10)
        return 7012 + order;
    if (order <= 30)
        return 7052 + order;
    return 7062 + order;
}

void Paint(QDialog* dialog)
{
    dialog->setAutoFillBackground(true);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, QColor(191, 209, 234));
    dialog->setPalette(palette);
}

} // namespace

CHarmSelect::CHarmSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("7009"));
    setWindowTitle(QStringLiteral("谐波次数"));
    Paint(this);
    // All 50 orders count as chosen until the user confirms another set. An item ticked through
    // its group's select-all box, which doesn't open this dialog, is therefore sent with all of
    // them.
    for (int order = 1; order <= 50; ++order)
        m_orders.push_back(order);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("谐波次数"), this);
    auto* grid = new QGridLayout(group);
    for (int order = 1; order <= 50; ++order) {
        auto* box = new QCheckBox(QString::number(order), group);
        box->setObjectName(QString::number(HarmId(order)));
        grid->addWidget(box, (order - 1) / 10, (order - 1) % 10);
        m_boxes[static_cast<size_t>(order - 1)] = box;
    }
    outer->addWidget(group);
    auto* row = new QHBoxLayout;
    m_all = new QCheckBox(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("7043"));
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    row->addWidget(m_all);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    outer->addLayout(row);
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* box : m_boxes)
            box->setChecked(on);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The list changes on OK alone, so Cancel keeps the orders confirmed last. With no box
        // ticked it becomes empty, and OnOk then falls back to the item's own order from the
        // table.
        m_orders.clear();
        for (int order = 1; order <= 50; ++order)
            if (m_boxes[static_cast<size_t>(order - 1)]->isChecked())
                m_orders.push_back(order);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Every opening starts with all boxes ticked, not with the set confirmed last, so after Cancel the
// boxes and m_orders can differ.
int CHarmSelect::exec()
{
    for (QCheckBox* box : m_boxes)
        box->setChecked(true);
    m_all->setChecked(true);
    return QDialog::exec();
}

CStorageSetting::CStorageSetting(IPMDevController* controller, QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("7008"));
    setWindowTitle(QStringLiteral("终端设备存储设置"));
    Paint(this);
    // These must exist before the groups are built, because the click handlers made there copy the
    // pointers.
    for (CHarmSelect*& selection : m_selections)
        selection = new CHarmSelect(this);
    auto* outer = new QVBoxLayout(this);
    auto group = [this](const char* title, std::span<const ItemBox> items, const char* allId,
                        QCheckBox** all) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (const ItemBox& item : items) {
            auto* check = new QCheckBox(QString::fromUtf8(item.text), box);
            check->setObjectName(QString::number(item.id));
            grid->addWidget(check, i / 4, i % 4);
            m_items[item.code] = check;
            if (item.selection >= 0) {
                CHarmSelect* selection = m_selections[static_cast<size_t>(item.selection)];
                // Ticking the item opens its orders; clearing it opens nothing.
                connect(check, &QCheckBox::clicked, this, [selection](bool on) {
                    if (on)
                        selection->exec();
                });
            }
            ++i;
        }
        *all = new QCheckBox(QStringLiteral("全选"), box);
        (*all)->setObjectName(QString::fromLatin1(allId));
        // Rounds up to the first free row: 23 items fill rows 0 to 5 and give (23 + 3) / 4 = 6,
        // and 14 items give 17 / 4 = 4.
        grid->addWidget(*all, (i + 3) / 4, 0);
        // The span is captured by value but only views the table, which has static storage and so
        // outlives the dialog. setChecked doesn't emit clicked, so ticking the whole group opens
        // none of the order dialogs.
        connect(*all, &QCheckBox::clicked, this, [this, items](bool on) {
            for (const ItemBox& item : items)
                if (QCheckBox* check = m_items[item.code])
                    check->setChecked(on);
        });
        return box;
    };
    outer->addWidget(group("常规数据项", kNormal, "7042", &m_allNormal));
    outer->addWidget(group("谐波数据项", kHarmonic, "7049", &m_allHarmonic));
    // The resource's unused boxes.
    for (auto [id, text] : {std::pair{7040, "谐波总电压"}, {7041, "谐波总电流"}, {7043, "谐波总功率"}}) {
        auto* unused = new QCheckBox(QString::fromUtf8(text), this);
        unused->setObjectName(QString::number(id));
        unused->setEnabled(false);
        unused->hide();
    }
    auto* bottom = new QHBoxLayout;
    auto* sizeBox = new QGroupBox(QStringLiteral("文件存储大小"), this);
    auto* sizeRow = new QHBoxLayout(sizeBox);
    sizeRow->addWidget(new QLabel(QStringLiteral("文件大小"), sizeBox));
    m_size = new QLineEdit(sizeBox);
    m_size->setObjectName(QStringLiteral("7026"));
    m_size->setValidator(nullptr);
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(new QLabel(QStringLiteral("(32~65536) KB"), sizeBox));
    bottom->addWidget(sizeBox);
    auto* channelBox = new QGroupBox(QStringLiteral("配置相应通道"), this);
    auto* channelRow = new QHBoxLayout(channelBox);
    channelRow->addWidget(new QLabel(QStringLiteral("通道"), channelBox));
    m_channels = new QComboBox(channelBox);
    m_channels->setObjectName(QStringLiteral("7230"));
    channelRow->addWidget(m_channels);
    bottom->addWidget(channelBox);
    outer->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* done = new QPushButton(QStringLiteral("完 成"), this);
    done->setObjectName(QStringLiteral("2"));
    done->hide();
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(done);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    int first = 0, second = 0;
    // One channel is offered only if the meter answers with first equal to 1. With no controller
    // or a failed read the list has three.
    const bool oneChannel = m_controller && m_controller->GetModelClass(&first, &second) == 0 && first == 1;
    {
        const QSignalBlocker quiet(m_channels);
        m_channels->addItem(QStringLiteral("通道1"));
        if (!oneChannel) {
            m_channels->addItem(QStringLiteral("通道2"));
            m_channels->addItem(QStringLiteral("通道3"));
        }
        m_channels->setCurrentIndex(0);
    }
    // Connected after the list is filled, so the start reads the settings once, through the call
    // below. Row 1 selects channel 2. The read overwrites the boxes, so ticks not yet sent with OK
    // are lost on a change of channel.
    connect(m_channels, &QComboBox::currentIndexChanged, this, [this](int position) {
        m_channel = position + 1;
        ReadSettings();
    });
    ReadSettings();
}

CStorageSetting::~CStorageSetting() = default;

QCheckBox* CStorageSetting::BoxOf(int code) const
{
    const auto found = m_items.find(code);
    return found != m_items.end() ? found->second : nullptr;
}

// A failed item read counts as off, and a failed size read leaves the field as it is. A select-all
// box is ticked only if its whole group is on: one normal item off clears 7042 and doesn't affect
// 7049. The chosen orders are not read from the meter, so they survive a change of channel.
void CStorageSetting::ReadSettings()
{
    bool allNormal = true, allHarmonic = true;
    for (int code : kReadOrder) {
        int state = 0;
        const bool read = m_controller && m_controller->GetStoreItem(code, m_channel, state) == 0;
        const bool on = read && state != 0;
        if (QCheckBox* box = BoxOf(code))
            box->setChecked(on);
        const bool normal = ItemOf(code) >= kNormal && ItemOf(code) < kNormal + std::size(kNormal);
        (normal ? allNormal : allHarmonic) &= on;
    }
    m_allNormal->setChecked(allNormal);
    m_allHarmonic->setChecked(allHarmonic);
    int bytes = 0;
    if (m_controller && m_controller->GetStoreFileSize(bytes) == 0)
        m_size->setText(QString::number(bytes / 1024));
}

void CStorageSetting::OnOk()
{
    bool number = false;
    const long long kb = m_size->text().trimmed().toLongLong(&number);
    // The size is checked before anything is sent, so a wrong entry leaves the meter as it was and
    // the dialog open. Text that is no whole number is refused the same way.
    if (!number || kb < kMinKb || kb > kMaxKb) {
        ShowPanelBox(L"请确保文件介于32K到64M(即32~65536)", L"存储提示", compat::winmsg::MB_OK);
        m_size->setFocus();
        return;
    }
    if (!m_controller)
        return;
    for (int code : kSendOrder) {
        const ItemBox* item = ItemOf(code);
        QCheckBox* box = BoxOf(code);
        const bool on = box && box->isChecked();
        // Starts as the table's single order and is replaced, not extended, by a chosen set. Item
        // 42 ticked with orders 1 and 3 sends {1, 3}, and unticked it sends {0}; item 27, which
        // has no selection, sends {1}.
        std::vector<int32_t> orders{item->orders};
        if (item->selection >= 0 && on) {
            const std::vector<int>& chosen = m_selections[static_cast<size_t>(item->selection)]->Orders();
            if (!chosen.empty())
                orders.assign(chosen.begin(), chosen.end());
        }
        m_controller->SetStoreItem(code, m_channel, on ? 1 : 0, orders);
    }
    // The size is sent without a channel. At 65536, the upper limit the message names, the product
    // is 67108864, which fits an int.
    m_controller->SetStoreFileSize(static_cast<int>(kb * 1024));
    accept();
}

// Return and Enter end here, so QDialog doesn't also press its default button and run OnOk again.
// Other keys, such as Escape, keep their usual effect.
void CStorageSetting::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOk();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace devprop
