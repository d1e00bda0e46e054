#pragma once

// The model behind the display strategies' tables: a fixed grid of texts with a header text per column.
// A data pass writes the cells one by one into the model; Flush then tells the view of the rectangle of the
// cells that changed, once, so that a pass over hundreds of rows costs the texts and one repaint.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

class QTableView;

namespace overtonelist {

class CellTable final : public QAbstractTableModel {
public:
    CellTable(int rows, int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetHeader(int column, const QString& text);
    const QString& Cell(int row, int column) const;
    // Writes the text; a changed cell joins the rectangle the next Flush reports.
    void SetCell(int row, int column, const QString& text);
    void Flush();

private:
    int m_rows;
    int m_columns;
    std::vector<QString> m_cells;
    QStringList m_headers;
    int m_top = -1, m_left = 0, m_bottom = 0, m_right = 0; // the changed rectangle, none while m_top < 0
};

// A table view over a model as the strategies show one: no row header, no editing, no selection, centred
// texts in fixed-width columns.
QTableView* MakeTableView(QWidget* parent, QAbstractItemModel* model, const QString& objectName);

} // namespace overtonelist
