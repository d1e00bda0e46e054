/*
 * Shows the view's strip settings as table rows and passes the user's changes straight back to the
 * view, which keeps the settings; the cells only mirror them. Build depends on the device's model,
 * so the view calls it from SetSource once the model is known and again for a later device. A
 * colour picked in the ribbon comes back through ShowColour, and RefreshStripTexts re-reads the
 * strips' places after one is shown or hidden.
 */
#include "views/Columnpane/BarGraphCtrl.h"

#include "views/Columnpane/BarGraphView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

namespace columnpane {

namespace {

const wchar_t* const kStripNames[3] = {L"分屏一", L"分屏二", L"分屏三"};

// The low byte is red and the third is blue: 0xA9FF00 gives QColor(0, 255, 169).
QColor FromColorref(COLORREF c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString Caption(int quantity)
{
    return QStringLiteral("谐波柱状图 ") + QString::fromWCharArray(Quantities()[quantity].label);
}

} // namespace

BarGraphCtrl::BarGraphCtrl(ColumnpaneImpl* view) : m_view(view)
{
    setObjectName(QStringLiteral("BarGraphControl"));
    setColumnCount(kColumns);
    setHorizontalHeaderLabels({QStringLiteral("显示"), QStringLiteral("柱状图"), QStringLiteral("颜色"),
                               QStringLiteral("测试项"), QStringLiteral("单元"), QStringLiteral("分屏")});
    const int widths[kColumns] = {30, 140, 30, 65, 65, 65};
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, widths[c]);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #A2C2E9; }"));
}

// Null before Build and for a column whose cell holds no combo box.
QComboBox* BarGraphCtrl::Combo(int strip, int column) const
{
    return qobject_cast<QComboBox*>(cellWidget(strip, column));
}

// Can run again on a filled table: the table owns the items and widgets it is given, so none are
// deleted by hand.
void BarGraphCtrl::Build()
{
    clearContents();
    setRowCount(3);
    const std::wstring& model = m_view->Model();
    for (int k = 0; k < 3; ++k) {
        const Strip& s = m_view->StripAt(k);
        auto* shown = new QCheckBox;
        shown->setChecked(s.shown != 0);
        // Connected after setChecked, so filling the row does not call ShowStrip and rebuild the
        // chart. Hiding one strip renumbers those after it, hence the refresh of all the rows'
        // texts.
        connect(shown, &QCheckBox::toggled, this, [this, k](bool on) {
            m_view->ShowStrip(k, on);
            RefreshStripTexts();
        });
        setCellWidget(k, kShown, shown);
        auto* caption = new QTableWidgetItem(Caption(s.quantity));
        caption->setFlags(Qt::ItemIsEnabled);
        setItem(k, kCaption, caption);
        auto* colour = new QPushButton;
        colour->setStyleSheet(QStringLiteral("background-color: %1;").arg(FromColorref(s.colour).name()));
        connect(colour, &QPushButton::clicked, this, [this, k, colour] {
            // The current colour is read at the click, since the ribbon's gallery may have changed
            // it after Build. A cancelled dialog returns an invalid colour and changes nothing.
            const QColor c = QColorDialog::getColor(FromColorref(m_view->StripAt(k).colour), this);
            if (!c.isValid())
                return;
            m_view->SetStripColour(k, RGB(c.red(), c.green(), c.blue()));
            colour->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
        });
        setCellWidget(k, kColour, colour);
        auto* quantity = new QComboBox;
        for (const Quantity& q : Quantities())
            quantity->addItem(QString::fromWCharArray(q.combo));
        quantity->setCurrentIndex(s.quantity);
        connect(quantity, qOverload<int>(&QComboBox::activated), this, [this, k](int index) {
            m_view->SetStripQuantity(k, index);
            // Read back from the view instead of taken from index, because SetStripQuantity may
            // refuse the value.
            item(k, kCaption)->setText(Caption(m_view->StripAt(k).quantity));
        });
        setCellWidget(k, kQuantity, quantity);
        auto* element = new QComboBox;
        if (m_view->ElementCount() > 0) {
            if (model == L"QW41" || model == L"QW41H") {
                element->addItem(QStringLiteral("单元1"), 0);
            } else if (model == L"QW45") {
                // The QW45's second element slot is empty: its third element is the one after the first.
                element->addItem(QStringLiteral("单元1"), 0);
                element->addItem(QStringLiteral("单元3"), 2);
            } else {
                for (int e = 0; e < 3; ++e)
                    element->addItem(QStringLiteral("单元%1").arg(e + 1), e);
            }
        }
        // Looked up by element number, not by position: on a QW45 element 2 sits at index 1. An
        // element the list lacks gives -1 and a blank box, as for the second strip's default
        // element 1 on a QW41; the strip's setting stays as it was.
        element->setCurrentIndex(element->findData(s.element));
        connect(element, qOverload<int>(&QComboBox::activated), this, [this, k, element](int index) {
            m_view->SetStripElement(k, element->itemData(index).toInt());
        });
        setCellWidget(k, kElement, element);
        auto* strip = new QTableWidgetItem;
        strip->setFlags(Qt::ItemIsEnabled);
        setItem(k, kStripText, strip);
    }
    // Must follow the loop, as it fills only text items that already exist.
    RefreshStripTexts();
}

void BarGraphCtrl::ShowColour(int strip)
{
    if (auto* colour = qobject_cast<QPushButton*>(cellWidget(strip, kColour)))
        colour->setStyleSheet(
            QStringLiteral("background-color: %1;").arg(FromColorref(m_view->StripAt(strip).colour).name()));
}

// A hidden strip has index -1 and gets an empty text. With the middle strip hidden the rows read
// 分屏一, nothing, 分屏二.
void BarGraphCtrl::RefreshStripTexts()
{
    for (int k = 0; k < rowCount() && k < 3; ++k)
        if (QTableWidgetItem* strip = item(k, kStripText)) {
            const int index = m_view->StripAt(k).index;
            strip->setText(index >= 0 && index < 3 ? QString::fromWCharArray(kStripNames[index]) : QString());
        }
}

} // namespace columnpane
