/*
 * Shows frames as table rows, marks some of them as shown and lets the user change that choice
 * from a right-click menu. The model answers each cell from m_data and adds the colours, while the
 * view lays a second table over its first column so that frame numbers stay put when scrolling
 * sideways. A pick travels from OfferFrameMenu through ShowPickedFrames to SetShownFrames, whose
 * signal tells the listeners. Both m_shown and m_picked hold frame numbers from 0, not rows, since
 * a filter can make the two differ.
 */
#include "views/kit/report/FrameTable.h"

#include "compat/winmsg/WinMsg.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace tabulon {

namespace {

constexpr int kMaxShownFrames = 100;
const QColor kOddRow(227, 239, 255);
const QColor kGrid(162, 193, 233);
const QColor kShown(255, 255, 0);
const QColor kAbnormal(255, 0, 0);
const QColor kCpf(255, 128, 0);

} // namespace

void FrameTableModel::SetContent(std::shared_ptr<const FrameTableContent> content)
{
    beginResetModel();
    // Worked out before content is moved away below. An empty first row counts as having no cells,
    // and then no frame is marked.
    const bool cells = content && !content->rows.empty() && !content->rows.front().empty();
    m_content = content;
    m_data.SetContent(std::move(content));
    m_shown.clear();
    if (cells && m_look.shownFrames)
        m_shown.push_back(0);
    endResetModel();
    // Frame 0 is marked shown: the waveform pane must draw it as if the user had picked it.
    if (!m_shown.empty())
        emit shownFramesChanged();
}

bool FrameTableModel::SetFilterMode(int mode)
{
    // Filtering can change the number of rows, so the views are told to start over. The shown
    // frames are left alone because they are kept by frame, not by row.
    beginResetModel();
    const bool changed = m_data.SetFilterMode(mode);
    endResetModel();
    return changed;
}

void FrameTableModel::SetMarking(bool on)
{
    m_marking = on;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The signal is sent even if the choice is unchanged or the table is empty. The cells are
// repainted only when there are rows, as index(0, 0) would be invalid otherwise.
void FrameTableModel::SetShownFrames(std::vector<int> frames)
{
    m_shown = std::move(frames);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit shownFramesChanged();
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_data.RowCount();
}

int FrameTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_data.ColumnCount();
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row(), column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_data.CellText(column, row));
    case Qt::TextAlignmentRole:
        return Qt::AlignCenter;
    case Qt::ForegroundRole:
        // Column 0 stands for its whole row: the frame number turns red if the row counts as
        // abnormal, the other cells by their own state.
        if (m_marking && (column == 0 ? m_data.RowAbnormal(row) : m_data.CellAbnormal(column, row)))
            return kAbnormal;
        return QColor(Qt::black);
    case Qt::BackgroundRole: {
        const int frame = m_data.FrameOfRow(row);
        // The order of these tests is the precedence: a CPF frame keeps its colour in column 0
        // even when shown, while its other cells turn yellow.
        if (column == 0 && m_data.content() && m_data.content()->IsCpfFrame(frame))
            return kCpf;
        if (m_look.shownFrames && std::find(m_shown.begin(), m_shown.end(), frame) != m_shown.end())
            return kShown;
        return row % 2 && m_look.oddRowShade ? kOddRow : QColor(Qt::white);
    }
    default:
        return {};
    }
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_data.content())
        return {};
    const auto& columns = m_data.content()->columns;
    return section >= 0 && static_cast<size_t>(section) < columns.size()
               ? QString::fromStdString(columns[static_cast<size_t>(section)].caption)
               : QVariant();
}

FrameTable::FrameTable(QWidget* parent) : QTableView(parent), m_model(new FrameTableModel(this))
{
    setObjectName(QStringLiteral("FrameTable"));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(kGrid.name()));

    // The frozen frame-number column: a second view over the same model that shows only column 0.
    m_frozen = new QTableView(this);
    m_frozen->setObjectName(QStringLiteral("FrameTableFrozen"));
    m_frozen->setModel(m_model);
    // With one selection model, a click in either table selects the row in both.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setStyleSheet(styleSheet());
    viewport()->stackUnder(m_frozen);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    // Connected after both setModel calls, so that the views have rebuilt their columns before the
    // widths are set.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FrameTable::ApplyColumns);
    // The frozen column lies over the table's own first column, so a right click on a frame number reaches
    // the frozen view, not this one: it offers the same menu.
    m_frozen->viewport()->installEventFilter(this);
    m_frozen->hide();
}

void FrameTable::ApplyColumns()
{
    const FrameTableContent* content = m_model->Data().content();
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c) {
        setColumnWidth(c, content->columns[static_cast<size_t>(c)].width);
        m_frozen->setColumnHidden(c, c != 0);
    }
    if (columns > 0)
        m_frozen->setColumnWidth(0, columnWidth(0));
    m_frozen->setVisible(columns > 0);
    PlaceFrozenColumn();
}

void FrameTable::PlaceFrozenColumn()
{
    // The frozen view has its own header, so its height is viewport plus header: 300 and 24 give
    // 324. Equal header heights keep the rows of both tables level.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
}

void FrameTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    PlaceFrozenColumn();
}

void FrameTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    PlaceFrozenColumn();
}

void FrameTable::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the press first, so the selection is up to date when the menu code
    // reads it.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        OfferFrameMenu(indexAt(event->position().toPoint()), event->globalPosition().toPoint());
}

bool FrameTable::eventFilter(QObject* watched, QEvent* event)
{
    // Also called while the base class is built, before the frozen view exists.
    if (m_frozen && watched == m_frozen->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            OfferFrameMenu(m_frozen->indexAt(press->position().toPoint()), press->globalPosition().toPoint());
            // Consumed, so the frozen view does not handle the press as well.
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void FrameTable::OfferFrameMenu(const QModelIndex& hit, QPoint global)
{
    if (!hit.isValid())
        return;
    m_picked.clear();
    // Column 0 shows frame numbers from 1, so the text 57 gives frame 56. Text that is not a
    // number gives frame 0.
    const auto frameOf = [this](int row) {
        bool ok = false;
        const int number = QString::fromStdString(m_model->Data().CellText(0, row)).toInt(&ok);
        return (ok ? number : 1) - 1;
    };
    // A click inside the selection keeps it and picks all its rows; a click outside selects and
    // picks that row alone.
    if (selectionModel()->isRowSelected(hit.row(), {})) {
        for (const QModelIndex& row : selectionModel()->selectedRows())
            m_picked.push_back(frameOf(row.row()));
    } else {
        selectionModel()->setCurrentIndex(hit,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_picked.push_back(frameOf(hit.row()));
    }
    if (m_kind != 1 && m_kind != 2)
        return;
    QMenu menu(this);
    menu.setObjectName(m_kind == 1 ? QStringLiteral("4004") : QStringLiteral("4006"));
    QAction* show = menu.addAction(m_kind == 1 ? m_waveItem : QStringLiteral("显示功率谱(&V)"));
    show->setObjectName(m_kind == 1 ? QString::number(m_waveCommand) : QStringLiteral("32771"));
    if (menu.exec(global) == show)
        ShowPickedFrames();
}

void FrameTable::ShowPickedFrames()
{
    // No frame is marked as shown when the content has no cells or the look does not mark frames;
    // a pick then has no effect.
    if (m_model->ShownFrames().empty() || m_picked.empty())
        return;
    // Exactly 100 frames pass; with 101 the message appears and the shown frames stay as they
    // were.
    if (m_picked.size() > kMaxShownFrames) {
        compat::winmsg::MessageBox(nullptr, L"一次最多显示100帧数据，请重新选择！", L"重新选择",
                                   compat::winmsg::MB_OK | compat::winmsg::MB_ICONINFORMATION);
        return;
    }
    m_model->SetShownFrames(m_picked);
}

} // namespace tabulon
