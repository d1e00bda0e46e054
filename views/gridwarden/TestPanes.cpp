/*
 * Builds the widgets and data holders that test views put together: a 2 x 2 frame of stacked
 * panes, a help text painter, the line texts of chart labels, a table model and a CSV export. They
 * are independent of each other, except that the export can take its captions from the table
 * model. The frame applies its starting proportions once, on the first usable resize, and the
 * model announces its changes by signals so that an attached view repaints. The export returns
 * false at the first refusal or failure.
 */
#include "views/gridwarden/TestPanes.h"

#include "views/kit/testview/CsvLineWriter.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <cwchar>
#include <sys/stat.h>

namespace gridwarden {

namespace wm = compat::winmsg;

TestSplitFrame::TestSplitFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplitFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QSplitter(Qt::Vertical, this);
    // The name is the number in decimal, "59648", so a lookup by name has to use that form.
    m_rows->setObjectName(QString::number(0xE900));
    m_rows->setChildrenCollapsible(false);
    layout->addWidget(m_rows);
    for (int r = 0; r < 2; ++r) {
        // Giving a QSplitter as the parent inserts the child into it, so neither the column
        // splitters nor the cells below need an addWidget call.
        auto* columns = new QSplitter(Qt::Horizontal, m_rows);
        columns->setChildrenCollapsible(false);
        m_columns[static_cast<size_t>(r)] = columns;
        for (int c = 0; c < 2; ++c) {
            auto* cell = new QStackedWidget(columns);
            cell->setObjectName(QStringLiteral("cell%1%2").arg(r).arg(c));
            m_cells[static_cast<size_t>(r * 2 + c)] = cell;
        }
    }
    // Moving the line between the columns of one row moves the other's: the frame is one 2 x 2 grid.
    for (int r = 0; r < 2; ++r)
        connect(m_columns[static_cast<size_t>(r)], &QSplitter::splitterMoved, this, [this, r] {
            // setSizes does not emit splitterMoved, so the two rows do not keep answering each
            // other.
            m_columns[static_cast<size_t>(1 - r)]->setSizes(m_columns[static_cast<size_t>(r)]->sizes());
        });
}

QStackedWidget* TestSplitFrame::Cell(int row, int column) const
{
    if (row < 0 || row > 1 || column < 0 || column > 1)
        return nullptr;
    // The cells lie row by row: row 1, column 0 is index 2.
    return m_cells[static_cast<size_t>(row * 2 + column)];
}

void TestSplitFrame::ShowInCell(int row, int column, QWidget* pane)
{
    QStackedWidget* cell = Cell(row, column);
    if (!cell || !pane)
        return;
    // addWidget makes the stack the pane's parent. A pane already held is only brought to the
    // front, and the others stay in the stack.
    if (cell->indexOf(pane) < 0)
        cell->addWidget(pane);
    cell->setCurrentWidget(pane);
}

QWidget* TestSplitFrame::CurrentIn(int row, int column) const
{
    QStackedWidget* cell = Cell(row, column);
    return cell ? cell->currentWidget() : nullptr;
}

void TestSplitFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // A zero size is skipped without setting the flag, so the proportions wait for a real size.
    if (m_firstLayoutDone || size.width() <= 0 || size.height() <= 0)
        return;
    m_firstLayoutDone = true;
    // For 1000 x 600 this gives rows of 200 and 400 and columns of 800 and 200. The second part is
    // found by subtraction, so rounding loses no pixel.
    const int top = size.height() / 3;
    const int left = size.width() * 4 / 5;
    m_rows->setSizes({top, size.height() - top});
    for (QSplitter* columns : m_columns)
        columns->setSizes({left, size.width() - left});
}

CHelpView::CHelpView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpView"));
    m_font.setFamily(QStringLiteral("宋体"));
    m_font.setPixelSize(14);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
}

void CHelpView::SetHelpText(const std::wstring& text)
{
    m_text = text;
    // update() only schedules the paint; paintEvent wraps the text afresh to the current width
    // each time.
    update();
}

void CHelpView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.drawText(rect(), Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdWString(m_text));
}

namespace {

// The attribute lets the compiler check the arguments against the format; it stands on a separate
// declaration because GCC rejects it on a definition.
std::wstring Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring Printf(const char* format, ...)
{
    char buffer[160];
    va_list args;
    va_start(args, format);
    // Output over 159 bytes is cut, still with its terminator. The bytes are decoded as UTF-8
    // below, so text passed through %s must be UTF-8.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QString::fromUtf8(buffer).toStdWString();
}

} // namespace

void WaveLabelEventListener::SetUnits(const std::wstring& xUnit, const std::wstring& yUnit)
{
    m_xUnit = xUnit;
    m_yUnit = yUnit;
}

std::vector<std::wstring> WaveLabelEventListener::Lines(int kind, double x, double y, int wave) const
{
    switch (kind) {
    case 1:
        // With y = 2.5, unit "V", x = 0.25 and an x unit set, the lines are "y = 2.5000V" and "x =
        // 0.250000s". The x unit only selects the format; its own text is not printed.
        return {Printf("y = %.4f%s", y, QString::fromStdWString(m_yUnit).toUtf8().constData()),
                m_xUnit.empty() ? Printf("x = %.4f", x) : Printf("x = %.6fs", x)};
    case 2:
    case 3:
        return {L"haha"};
    case 4:
        return {L"hello", L"", Printf("Wave %d", wave)};
    default:
        return {};
    }
}

void WaveLabelEventListener::FormatText(int kind, int, int channel, chart::LabelValues values,
                                        chart::LabelText* text, int)
{
    if (!text)
        return;
    const double x = kind == 1 ? values.dot.x : 0.0;
    const double y = kind == 1 ? values.dot.y : 0.0;
    const std::vector<std::wstring> lines = Lines(kind, x, y, channel);
    // Kind 1 and 4 write their lines from the top; kinds 2 and 3 add theirs below what is there.
    int at = (kind == 2 || kind == 3) ? text->lineCount : 0;
    for (const std::wstring& line : lines) {
        // Only indices 0 to 9 are written. A kind 2 label with lineCount 2 puts its line at index
        // 2 and ends with lineCount 3; with ten lines present nothing is added.
        if (at < 0 || at >= 10)
            break;
        std::wcsncpy(text->lines[at], line.c_str(), 99);
        // wcsncpy leaves out the terminator when the line has 99 characters or more, so it is set
        // here.
        text->lines[at][99] = L'\0';
        ++at;
    }
    // An unknown kind gives no lines and so leaves the label's text and count untouched.
    if (!lines.empty())
        text->lineCount = at;
}

ResultTableModel::ResultTableModel(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns),
      m_cells(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(columns))),
      m_backgrounds(static_cast<size_t>(rows))
{
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    const Cell& cell = m_cells[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ForegroundRole:
        // An unset colour gives an empty QVariant, which leaves the choice to the view.
        return cell.colour.isValid() ? QVariant(cell.colour) : QVariant();
    case Qt::BackgroundRole: {
        const QColor& back = m_backgrounds[static_cast<size_t>(index.row())];
        return back.isValid() ? QVariant(back) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

// The colour is replaced along with the text: a call without one drops the cell's earlier colour.
void ResultTableModel::SetCell(int row, int column, const QString& text, QColor colour)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    Cell& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
    cell.text = text;
    cell.colour = colour;
    emit dataChanged(index(row, column), index(row, column));
}

QString ResultTableModel::Caption(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)].text;
}

QColor ResultTableModel::Colour(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)].colour;
}

void ResultTableModel::SetRowBackground(int row, QColor colour)
{
    if (row < 0 || row >= rowCount())
        return;
    m_backgrounds[static_cast<size_t>(row)] = colour;
    // The whole row is reported, as the background belongs to the row and not to a cell.
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

// Both ends are included. Cells outside the table are skipped by SetCell, and row backgrounds stay
// as they are.
void ResultTableModel::ClearCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            SetCell(r, c, QString());
}

// Drops every caption, colour and background, even when the count stays the same; a negative count
// gives an empty table. The assignments must lie between beginResetModel and endResetModel, or
// attached views would keep indexes to rows that are gone.
void ResultTableModel::SetRowCount(int rows)
{
    beginResetModel();
    m_cells.assign(static_cast<size_t>(rows > 0 ? rows : 0),
                   std::vector<Cell>(static_cast<size_t>(m_columns)));
    m_backgrounds.assign(m_cells.size(), QColor());
    endResetModel();
}

bool ExportReportCsv(const ResultTableModel& model, wm::HWND owner)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.Caption(r, c);
        rows.push_back(row);
    }
    return ExportReportCsv(rows, owner);
}

bool ExportReportCsv(const std::vector<QStringList>& rows, wm::HWND owner)
{
    wm::FileQuestion question;
    question.owner = owner;
    question.kind = wm::FileQuestionKind::SaveFile;
    question.start = L"默认报表.csv";
    question.filter = L"(*.*) (*.csv*)";
    // The replace question is the export's own.
    question.confirmOverwrite = false;
    question.name = L"ExportReportCsv";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    if (chosen.empty() || chosen.front().empty())
        return false;
    const std::string path = QString::fromStdWString(chosen.front()).toStdString();
    struct stat info {};
    // The question comes only when the path exists and is not a directory; any answer but OK ends
    // the export before Create is called.
    if (::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
        wm::MessageBox(owner, L"文件已存在是否替换？", L"提示", wm::MB_OKCANCEL) != wm::IDOK)
        return false;
    std::optional<lvrt::CsvLineWriter> writer = lvrt::CsvLineWriter::Create(path);
    if (!writer) {
        wm::MessageBox(owner, L"创建文件失败", L"提示", wm::MB_OK);
        return false;
    }
    for (const QStringList& row : rows) {
        const std::wstring line = row.join(QLatin1Char(',')).toStdWString();
        if (!writer->WriteLine(line)) {
            wm::MessageBox(owner, lvrt::kWriteFailedText, L"提示", wm::MB_OK);
            return false;
        }
    }
    // The result of Close decides as well, so success does not rest on the written lines alone.
    return writer->Close();
}

} // namespace gridwarden
