/*
 * Keeps a grid of strings in one row-major vector and serves them to Qt views as centred display
 * text. Writers call SetCell, which stores the text at once but sends no signal; it widens a
 * pending rectangle that Flush turns into a single dataChanged. A pass of writes must therefore
 * end with Flush, or attached views are not told of the new texts.
 */
#include "views/Overtonelist/CellTable.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace overtonelist {

CellTable::CellTable(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_columns(columns),
      m_cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
{
    // One empty header per column is added here, so m_headers can be indexed with any column that
    // passes the range checks.
    for (int c = 0; c < columns; ++c)
        m_headers << QString();
}

QVariant CellTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant CellTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CellTable::SetHeader(int column, const QString& text)
{
    if (column < 0 || column >= m_columns || m_headers[column] == text)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

const QString& CellTable::Cell(int row, int column) const
{
    // The result is a reference, so an out-of-range position needs a string that outlives the
    // call.
    static const QString kNone;
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return kNone;
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
}

void CellTable::SetCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return;
    QString& cell = m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                            static_cast<std::size_t>(column)];
    // An unchanged text leaves the pending rectangle alone, so rewriting identical values causes
    // no repaint.
    if (cell == text)
        return;
    cell = text;
    if (m_top < 0) {
        m_top = m_bottom = row;
        m_left = m_right = column;
        return;
    }
    // The rectangle is a bounding box: changes at (2,1) and (5,0) give rows 2 to 5 and columns 0
    // to 1, unchanged cells between them included.
    m_top = std::min(m_top, row), m_bottom = std::max(m_bottom, row);
    m_left = std::min(m_left, column), m_right = std::max(m_right, column);
}

void CellTable::Flush()
{
    if (m_top < 0)
        return;
    const QModelIndex from = index(m_top, m_left), to = index(m_bottom, m_right);
    // Cleared before the signal, so that a SetCell made by a receiver starts a new rectangle.
    m_top = -1;
    emit dataChanged(from, to, {Qt::DisplayRole});
}

QTableView* MakeTableView(QWidget* parent, QAbstractItemModel* model, const QString& objectName)
{
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setWordWrap(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->show();
    return view;
}

} // namespace overtonelist
