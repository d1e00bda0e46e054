/*
 * Shows the latest online frame in three read-only tables that the constructor builds with their
 * fixed texts. PushFrame copies a frame and queues one Redraw on the event loop; until that has
 * run, m_free is false and further frames are only counted as skipped. Redraw writes the numbers
 * into the existing cells and then frees the slot. All of this relies on running on the
 * user-interface thread, as m_frame and m_free have no lock.
 */
#include "app/shell/online/COnLineListView.h"

#include "app/shell/services/MeasuredValueText.h"
#include "base/NameTables.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QTableWidget>
#include <QVBoxLayout>

namespace online {

namespace {

QStringList Texts(const std::vector<std::wstring>& names)
{
    QStringList texts;
    for (const auto& name : names)
        texts << QString::fromStdWString(name);
    return texts;
}

// The size of firstColumn sets the number of rows, but its texts are not written here; the
// constructor fills them in. The height has to fit the header and all rows, because both scroll
// bars are off.
QTableWidget* MakeTable(QWidget* parent, int id, const QStringList& columns, const QStringList& firstColumn,
                        int height)
{
    auto* table = new QTableWidget(firstColumn.size(), columns.size(), parent);
    table->setObjectName(QString::number(id));
    table->setHorizontalHeaderLabels(columns);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setDefaultSectionSize(100);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The first column (item names) and the unit column need less room than the values.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(static_cast<int>(columns.size()) - 1,
                                                    QHeaderView::ResizeToContents);
    table->verticalHeader()->setDefaultSectionSize(22);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: rgb(162, 193, 233); }"));
    table->setFixedHeight(height);
    // Each cell gets an item now, so the constructor can set texts directly and later updates only
    // change the text.
    for (int r = 0; r < firstColumn.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem());
    return table;
}

} // namespace

COnLineListView::COnLineListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("51599"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* lower = new QHBoxLayout;
    const Utility::NameTables& names = Utility::GetNameTables();
    const QStringList rows = Texts(names.mainListRows);
    // Eight rows of 22 pixels plus 30 for the header give 206. The 22 must match the row height
    // set in MakeTable, and a ninth row would not fit.
    QTableWidget* main = MakeTable(this, 51588, Texts(names.mainListHeader), rows, 8 * 22 + 30);
    layout->addWidget(main);
    layout->addLayout(lower);
    const QStringList units = Texts(names.mainListUnits);
    // Stops at the shorter of the two name tables, so a missing unit leaves its row without texts
    // instead of reading past the end.
    for (int r = 0; r < rows.size() && r < units.size(); ++r) {
        main->item(r, 0)->setText(rows[r]);
        // Column 0 holds the name, columns 1 to 10 the values of one device, and column 11 the
        // unit.
        main->item(r, 11)->setText(units[r]);
    }

    QTableWidget* eta = MakeTable(this, 51589, Texts(names.efficiencyHeader), {QString()}, 22 + 30);
    lower->addWidget(eta, 514);
    // The six quotients fill columns 0 to 5, so the unit goes into column 6.
    eta->item(0, 6)->setText(QString::fromUtf8(kEtaUnit));

    QTableWidget* motor =
        MakeTable(this, 51590, Texts(names.motorHeader),
                  {QStringLiteral("Pm"), QStringLiteral("Speed"), QStringLiteral("Torque")}, 3 * 22 + 30);
    lower->addWidget(motor, 364);
    // The quotient table is lower than the motor table beside it and is kept at the top of the
    // shared row.
    lower->setAlignment(eta, Qt::AlignTop);
    const char* const motorRows[3][2] = {{"Pm", "W"}, {"Speed", "rpm"}, {"Torque", "Nm"}};
    for (int r = 0; r < 3; ++r) {
        motor->item(r, 0)->setText(QString::fromUtf8(motorRows[r][0]));
        motor->item(r, 3)->setText(QString::fromUtf8(motorRows[r][1]));
    }
}

QTableWidget* COnLineListView::Table(int id) const
{
    return findChild<QTableWidget*>(QString::number(id));
}

QString COnLineListView::CellText(int tableId, int row, int column) const
{
    QTableWidget* table = Table(tableId);
    if (!table)
        return {};
    const QTableWidgetItem* item = table->item(row, column);
    // An item can be null for a row or column outside the table, which gives an empty text.
    return item ? item->text() : QString();
}

// If three frames arrive before the event loop runs again, the first is drawn and the other two
// are skipped; the view catches up with the next frame pushed after the redraw.
void COnLineListView::PushFrame(const OnLineFrame& frame)
{
    if (!m_free) {
        ++m_skipped;
        return;
    }
    m_free = false;
    // Copied because the redraw runs after this call has returned, when the caller's frame may be
    // gone.
    m_frame = frame;
    // Queued, so the caller does not wait for the drawing. With this as the context object, Qt
    // drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { Redraw(); }, Qt::QueuedConnection);
}

void COnLineListView::SetCell(QTableWidget* table, int row, int column, double value)
{
    if (QTableWidgetItem* item = table->item(row, column))
        item->setText(QString::fromStdWString(FormatMeasuredValueW(value)));
}

void COnLineListView::Redraw()
{
    QTableWidget* main = Table(51588);
    QTableWidget* eta = Table(51589);
    QTableWidget* motor = Table(51590);
    if (main && eta && motor) {
        // Column c shows index c - 1, with device 1 in rows 1 to 3 and device 2 in rows 5 to 7.
        // Rows 0 and 4 get no numbers. The second device's values start at index kPerDevice of the
        // same arrays.
        for (int c = 1; c <= kPerDevice; ++c) {
            const int k = c - 1;
            SetCell(main, 1, c, m_frame.U[k]);
            SetCell(main, 2, c, m_frame.I[k]);
            SetCell(main, 3, c, m_frame.P[k]);
            SetCell(main, 5, c, m_frame.U[kPerDevice + k]);
            SetCell(main, 6, c, m_frame.I[kPerDevice + k]);
            SetCell(main, 7, c, m_frame.P[kPerDevice + k]);
        }
        for (int q = 0; q < 6; ++q)
            SetCell(eta, 0, q, m_frame.eta[q]);
        for (int d = 0; d < 2; ++d) {
            // Column 0 holds the name, so device d goes into column d + 1.
            SetCell(motor, 0, d + 1, m_frame.Pm[d]);
            SetCell(motor, 1, d + 1, m_frame.Speed[d]);
            SetCell(motor, 2, d + 1, m_frame.Torque[d]);
        }
        ++m_drawn;
    }
    // Set even when a table was not found; otherwise every later frame would be skipped.
    m_free = true;
}

} // namespace online
