#pragma once

// The pieces the grid-code test views share: the 2 x 2 splitter frame whose cells are stacked widgets
// (so a kept pane can be swapped into a cell), the help pane, the chart cursor labels and the result
// table with its CSV export. User-interface thread only.

#include "chart/ILabelManager.h"
#include "compat/winmsg/WinMsg.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QSplitter>
#include <QStringList>
#include <QStackedWidget>
#include <QTableView>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

namespace gridwarden {

// "SplitFrame": two rows of two cells. The first layout with a positive size gives row 0 a third of the
// height and column 0 four fifths of the width; later sizes keep the user's proportions.
class TestSplitFrame : public QWidget {
public:
    explicit TestSplitFrame(QWidget* parent);

    QStackedWidget* Cell(int row, int column) const;
    // Shows the pane in the cell, adding it there first when the cell does not hold it yet.
    void ShowInCell(int row, int column, QWidget* pane);
    QWidget* CurrentIn(int row, int column) const;
    bool FirstLayoutDone() const { return m_firstLayoutDone; }
    QSplitter* Rows() const { return m_rows; }
    QSplitter* Columns(int row) const { return m_columns[static_cast<size_t>(row)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* m_rows;
    std::array<QSplitter*, 2> m_columns{};
    std::array<QStackedWidget*, 4> m_cells{};
    bool m_firstLayoutDone = false;
};

// The test's operating steps, drawn in "宋体" 14 px with word breaking, centred vertically.
class CHelpView : public QWidget {
public:
    explicit CHelpView(QWidget* parent = nullptr);
    void SetHelpText(const std::wstring& text);
    const std::wstring& HelpText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::wstring m_text;
    QFont m_font;
};

// The texts of a chart's cursor labels: kind 1 "y = %.4f<unit>" and "x = %.6fs" (or "x = %.4f" without an x
// unit); kinds 2 and 3 one line "haha"; kind 4 "hello", an empty line and "Wave %d".
class WaveLabelEventListener final : public chart::ILabelEventListener {
public:
    void SetUnits(const std::wstring& xUnit, const std::wstring& yUnit);
    void EditValues(int, int, double*, int, int) override {}
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;
    void OnLabelAdded(int, int) override {}
    int OnLabelRemoving(int, int) override { return 1; }

    // What FormatText writes for one label (for the chart and the tests): the lines in order.
    std::vector<std::wstring> Lines(int kind, double x, double y, int wave) const;

private:
    std::wstring m_xUnit;
    std::wstring m_yUnit;
};

// A result table: rows of caption cells, each with an optional text colour and background.
class ResultTableModel final : public QAbstractTableModel {
public:
    ResultTableModel(int rows, int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void SetCell(int row, int column, const QString& text, QColor colour = QColor());
    QString Caption(int row, int column) const;
    QColor Colour(int row, int column) const;
    void SetRowBackground(int row, QColor colour);
    void ClearCells(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void SetRowCount(int rows);

private:
    struct Cell {
        QString text;
        QColor colour;
    };
    int m_columns;
    std::vector<std::vector<Cell>> m_cells;
    std::vector<QColor> m_backgrounds;
};

// The export of a result table: asks for a file ("默认报表.csv"), asks before replacing an existing file,
// and writes each row's captions joined by "," as one GBK line ended by a line feed ("创建文件失败",
// "写入文件失败" on failures, which leave what was written). Returns whether a file was written whole.
bool ExportReportCsv(const ResultTableModel& model, compat::winmsg::HWND owner);
// The same for a table given as its rows of captions (a report control's, say).
bool ExportReportCsv(const std::vector<QStringList>& rows, compat::winmsg::HWND owner);

} // namespace gridwarden
