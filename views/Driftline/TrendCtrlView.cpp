/*
 * Builds and runs a table with one row per trend, whose cells edit the settings held by the view's
 * engine. Fill creates the row widgets and connects them. A user's change goes straight to the
 * engine through ChangeSetting, and cells are refreshed by reading the engine again, so the table
 * keeps no copy of the settings. The item chosen for a trend decides which orders and elements its
 * row offers, so those two lists are rebuilt after the item changes. Two flags steer this:
 * m_filling mutes the table's own edits, and m_locked turns some user changes down.
 */
#include "views/Driftline/TrendCtrlView.h"

#include "compat/winmsg/WinMsg.h"
#include "views/Driftline/TrendInvokeView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

#include <cstdio>
#include <sstream>

namespace driftline {

namespace {

constexpr int kRows = trend::kTrendCount;
const wchar_t* const kScreenNames[4] = {L"分屏一", L"分屏二", L"分屏三", L"分屏四"};

QString Fixed4(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return QString::fromLatin1(text);
}

// The lowest byte is red, then green, then blue: 0x50B000 gives red 0x00, green 0xB0 and blue
// 0x50.
QColor FromColorref(uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A number reads when a double is extracted and at most one character follows it.
bool ReadNumber(const QString& text, double& out)
{
    // The one spare character leaves room for a unit letter: "12.5V" reads as 12.5, while "12.5 V"
    // leaves two characters, the blank included, and is refused. On failure out stays untouched.
    std::istringstream in(text.toStdString());
    double v = 0;
    if (!(in >> v))
        return false;
    std::string rest;
    std::getline(in, rest);
    if (rest.size() > 1)
        return false;
    out = v;
    return true;
}

} // namespace

TrendCtrlView::TrendCtrlView(CTrendInvokeView* view) : m_view(view)
{
    setObjectName(QStringLiteral("TrendControl"));
    setColumnCount(kColumns);
    setHorizontalHeaderLabels({QStringLiteral("全选"), QString(), QStringLiteral("颜色"),
                               QStringLiteral("测试项"), QStringLiteral("单元/组"),
                               QStringLiteral("谐波次数"), QStringLiteral("上限"), QStringLiteral("下限"),
                               QStringLiteral("波形分配")});
    const int widths[kColumns] = {40, 85, 40, 65, 65, 65, 65, 65, 65};
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, widths[c]);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #A2C1E9; }"));
    // itemChanged also fires when the code itself sets an item or its text, so m_filling must be
    // set around such writes; otherwise they would come back here as if the user had typed a
    // limit.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || !item || (item->column() != kUpper && item->column() != kLower))
            return;
        EnterLimit(item->row(), item->column() == kUpper, item->text());
    });
}

QComboBox* TrendCtrlView::Combo(int trend, int column) const
{
    return qobject_cast<QComboBox*>(cellWidget(trend, column));
}

// Returns true, after telling the user, when the change must not go ahead. The caller then leaves
// the engine alone and puts its widget back, since Qt has already shown the new choice by the time
// the slot runs.
bool TrendCtrlView::RefuseWhileLocked()
{
    if (!m_locked)
        return false;
    compat::winmsg::MessageBox(nullptr, L"自动读取数据时部分操作不能执行!", L"提示", compat::winmsg::MB_OK);
    return true;
}

void TrendCtrlView::Fill()
{
    m_filling = true;
    trend::CQwSubdisplay& e = m_view->Engine();
    setRowCount(kRows);
    for (int t = 0; t < kRows; ++t) {
        auto* on = new QCheckBox;
        on->setChecked(e.ReadSetting(t, trend::kEnabled) != 0);
        // The box has already toggled when clicked arrives, so a refusal has to undo it.
        // setChecked does not emit clicked, so the undo does not come back here.
        connect(on, &QCheckBox::clicked, this, [this, t, on](bool checked) {
            if (!CheckTrend(t, checked))
                on->setChecked(!checked);
        });
        setCellWidget(t, kOn, on);
        auto* caption = new QTableWidgetItem(QStringLiteral("趋势%1").arg(t + 1));
        caption->setFlags(Qt::ItemIsEnabled);
        setItem(t, kCaption, caption);
        auto* colour = new QPushButton;
        // The lambda holds the button's pointer by value because the click slot keeps a copy of it
        // long after Fill has returned.
        const auto paint = [colour](uint32_t c) {
            colour->setStyleSheet(QStringLiteral("background-color: %1;").arg(FromColorref(c).name()));
        };
        paint(static_cast<uint32_t>(e.ReadSetting(t, trend::kColour)));
        connect(colour, &QPushButton::clicked, this, [this, t, paint] {
            const QColor c = QColorDialog::getColor(
                FromColorref(static_cast<uint32_t>(m_view->Engine().ReadSetting(t, trend::kColour))), this);
            // A cancelled dialog returns an invalid colour, and the setting stays as it was.
            if (!c.isValid())
                return;
            const uint32_t ref = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
            m_view->Engine().ChangeSetting(t, trend::kColour, ref);
            paint(static_cast<uint32_t>(m_view->Engine().ReadSetting(t, trend::kColour)));
        });
        setCellWidget(t, kColour, colour);
        auto* item = new QComboBox;
        // The table's last two rows are held back here; RefreshLists adds them once the view
        // reports a motor. Each entry carries its table row as data.
        for (int r = 0; r < trend::kItemRows - 2; ++r)
            item->addItem(QString::fromWCharArray(trend::TrendItemTable()[r].name), r);
        item->setCurrentIndex(static_cast<int>(e.ReadSetting(t, trend::kItem)));
        // activated fires only for a user's choice, not for setCurrentIndex, so restoring the
        // stored item after a refusal does not start another change.
        connect(item, qOverload<int>(&QComboBox::activated), this, [this, t, item](int index) {
            if (!ChooseItem(t, item->itemData(index).toInt()))
                item->setCurrentIndex(
                    item->findData(static_cast<int>(m_view->Engine().ReadSetting(t, trend::kItem))));
        });
        setCellWidget(t, kItem, item);
        auto* element = new QComboBox;
        connect(element, qOverload<int>(&QComboBox::activated), this, [this, t](int index) {
            if (!ChooseElement(t, index))
                FillElements(t);
        });
        setCellWidget(t, kElement, element);
        auto* order = new QComboBox;
        connect(order, qOverload<int>(&QComboBox::activated), this, [this, t, order](int index) {
            if (RefuseWhileLocked()) {
                order->setCurrentIndex(static_cast<int>(m_view->Engine().ReadSetting(t, trend::kOrder)));
                return;
            }
            m_view->Engine().ChangeSetting(t, trend::kOrder, index);
        });
        setCellWidget(t, kOrder, order);
        // Both calls find their combo boxes through the cells, so they must follow the
        // setCellWidget calls; earlier they would return without filling anything.
        FillOrders(t);
        FillElements(t);
        setItem(t, kUpper, new QTableWidgetItem);
        setItem(t, kLower, new QTableWidgetItem);
        // ShowLimits uses the two limit items without a null check, so they have to be in the row
        // first.
        ShowLimits(t);
        auto* screen = new QComboBox;
        connect(screen, qOverload<int>(&QComboBox::activated), this,
                [this, t](int index) { m_view->Engine().ChangeSetting(t, trend::kScreen, index); });
        setCellWidget(t, kScreen, screen);
    }
    m_filling = false;
    RebuildScreenLists();
}

void TrendCtrlView::FillOrders(int t)
{
    QComboBox* order = Combo(t, kOrder);
    if (!order)
        return;
    order->clear();
    const auto& row =
        trend::TrendItemTable()[static_cast<int>(m_view->Engine().ReadSetting(t, trend::kItem))];
    // An item without orders keeps an empty, disabled list, and its stored order is left alone.
    order->setEnabled(row.hasOrder);
    if (!row.hasOrder)
        return;
    for (int k = row.lowestOrder; k <= row.highestOrder; ++k)
        order->addItem(QString::number(k), k);
    order->setCurrentIndex(order->findData(static_cast<int>(m_view->Engine().ReadSetting(t, trend::kOrder))));
}

// Rebuilds the element list for the trend's current item and also writes the resulting choice to
// the engine. Functions 73 and 74 list motor units only. Otherwise a connected view offers its
// installed elements and then its groups, numbered on from the element count: with four elements,
// ΣB has the value 5. Without a connection, seven elements and three groups stand in, with values
// 0 to 9.
void TrendCtrlView::FillElements(int t)
{
    QComboBox* list = Combo(t, kElement);
    if (!list)
        return;
    list->clear();
    trend::CQwSubdisplay& e = m_view->Engine();
    const int function = trend::TrendItemTable()[static_cast<int>(e.ReadSetting(t, trend::kItem))].function;
    const bool connected = m_view->Info() != nullptr;
    if (function == 73 || function == 74) {
        for (int k = 0; k < m_view->MotorCount(); ++k)
            list->addItem(QStringLiteral("单元%1").arg(k + 1), k);
    } else if (connected) {
        for (int k = 0; k < m_view->ElementCount(); ++k)
            if (m_view->ElementInstalled(k))
                list->addItem(QStringLiteral("单元%1").arg(k + 1), k);
        for (int g = 0; g < m_view->GroupCount(); ++g)
            list->addItem(QStringLiteral("Σ%1").arg(QChar(u'A' + g)), m_view->ElementCount() + g);
    } else {
        for (int k = 0; k < 7; ++k)
            list->addItem(QStringLiteral("单元%1").arg(k + 1), k);
        for (int g = 0; g < 3; ++g)
            list->addItem(QStringLiteral("Σ%1").arg(QChar(u'A' + g)), 7 + g);
    }
    // A stored element that the new list lacks falls back to the first entry, and an empty list
    // stores 0.
    int at = list->findData(static_cast<int>(e.ReadSetting(t, trend::kElement)));
    if (at < 0)
        at = 0;
    list->setCurrentIndex(list->count() ? at : -1);
    e.ChangeSetting(t, trend::kElement, list->count() ? list->itemData(at).toInt() : 0);
}

void TrendCtrlView::ShowLimits(int t)
{
    // The old flag is put back rather than cleared, because Fill calls this while it is still
    // filling and needs the flag to stay set.
    const bool was = m_filling;
    m_filling = true;
    item(t, kUpper)->setText(Fixed4(m_view->Engine().ReadSetting(t, trend::kUpperChecked)));
    item(t, kLower)->setText(Fixed4(m_view->Engine().ReadSetting(t, trend::kLowerChecked)));
    m_filling = was;
}

void TrendCtrlView::RefreshLists()
{
    // Before Fill has made the rows there is nothing to refresh.
    if (rowCount() != kRows)
        return;
    for (int t = 0; t < kRows; ++t)
        if (QComboBox* item = Combo(t, kItem)) {
            // The count check keeps a repeated call from adding the motor rows twice.
            if (m_view->MotorCount() > 0 && item->count() < trend::kItemRows) {
                for (int r = item->count(); r < trend::kItemRows; ++r)
                    item->addItem(QString::fromWCharArray(trend::TrendItemTable()[r].name), r);
            }
            // Selected again because a stored item among the added rows had no entry until now.
            item->setCurrentIndex(
                item->findData(static_cast<int>(m_view->Engine().ReadSetting(t, trend::kItem))));
            FillElements(t);
        }
}

void TrendCtrlView::RebuildScreenLists()
{
    const int n = m_view->Engine().ScreenCount();
    for (int t = 0; t < rowCount(); ++t) {
        QComboBox* list = Combo(t, kScreen);
        if (!list)
            continue;
        list->clear();
        for (int k = 0; k < std::min(n, 4); ++k)
            list->addItem(QString::fromWCharArray(kScreenNames[k]), k);
        int screen = static_cast<int>(m_view->Engine().ReadSetting(t, trend::kScreen));
        // A negative screen means none has been assigned yet, so the trends are dealt out in turn:
        // with two screens, trends 0, 1, 2 and 3 go to screens 0, 1, 0 and 1. The result is
        // stored, so later rebuilds keep it.
        if (screen < 0) {
            screen = t % n;
            m_view->Engine().ChangeSetting(t, trend::kScreen, screen);
        }
        list->setCurrentIndex(screen);
    }
}

bool TrendCtrlView::CheckTrend(int t, bool on)
{
    if (RefuseWhileLocked())
        return false;
    m_view->Engine().ChangeSetting(t, trend::kEnabled, on ? 1 : 0);
    if (auto* box = qobject_cast<QCheckBox*>(cellWidget(t, kOn)))
        box->setChecked(on);
    return true;
}

bool TrendCtrlView::ChooseItem(int t, int v)
{
    if (RefuseWhileLocked())
        return false;
    trend::CQwSubdisplay& e = m_view->Engine();
    // The engine must hold the new item first, since FillOrders and FillElements read it back to
    // find their table row.
    e.ChangeSetting(t, trend::kItem, v);
    FillOrders(t);
    if (QComboBox* item = Combo(t, kItem))
        item->setCurrentIndex(item->findData(v));
    FillElements(t);
    if (QComboBox* list = Combo(t, kElement); list && list->count())
        list->setCurrentIndex(0);
    e.ChangeSetting(t, trend::kElement, 0);
    return true;
}

bool TrendCtrlView::ChooseElement(int t, int index)
{
    if (RefuseWhileLocked())
        return false;
    QComboBox* list = Combo(t, kElement);
    // The position in the list is not the element number: with only elements 0 and 2 installed,
    // position 1 carries the value 2. A position outside the list counts as 0.
    const int value = list && index >= 0 && index < list->count() ? list->itemData(index).toInt() : 0;
    m_view->Engine().ChangeSetting(t, trend::kElement, value);
    return true;
}

// Takes a typed limit unless the trend scales automatically or the text is not a number; the
// result tells whether it was passed on.
bool TrendCtrlView::EnterLimit(int t, bool upper, const QString& text)
{
    bool accepted = false;
    if (m_view->Engine().ReadSetting(t, trend::kAutoScale) != 0) {
        compat::winmsg::MessageBox(nullptr, L"自动刻度模式下，无法修改!", L"提示", compat::winmsg::MB_OK);
    } else {
        double v = 0;
        if (ReadNumber(text, v)) {
            m_view->Engine().ChangeSetting(t, upper ? trend::kUpperChecked : trend::kLowerChecked, v);
            accepted = true;
        }
    }
    // Runs on every path, so refused text gives way to the stored limit and an accepted one
    // appears as the engine holds it, with four decimals.
    ShowLimits(t);
    return accepted;
}

} // namespace driftline
