/*
 * Shows records as tree rows and leaves drawing, clicks and editing to the item in each cell. An
 * item reaches the control through its record, and gets null while the record is in no tree. A
 * mouse press goes through ClickCell to the item's OnClick, which may call BeginEdit; the view
 * then asks the delegate for an editor, and the delegate notes it in m_editor and m_editIndex.
 * That pair stands for the one open editor until closeEditor clears it.
 */
#include "compat/ui/ReportControl.h"

#include "compat/ui/CReportPaintManager.h"

#include <QApplication>
#include <QColorDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace compat::ui {

namespace {

// The rows are at least this high, so that a 12-pixel glyph keeps a margin above and below it.
constexpr int kMinRowHeight = 20;
// Space between a cell's edges and its text.
constexpr int kTextMargin = 3;

// An option without a widget falls back to the application's style.
QStyle* StyleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

QColor ToQColor(COLORREF colour)
{
    return QColor(static_cast<int>(GetRValue(colour)), static_cast<int>(GetGValue(colour)),
                  static_cast<int>(GetBValue(colour)));
}

// Any alpha is dropped, since a COLORREF carries only red, green and blue.
COLORREF ToColorRef(const QColor& colour)
{
    return RGB(static_cast<unsigned>(colour.red()), static_cast<unsigned>(colour.green()),
               static_cast<unsigned>(colour.blue()));
}

// The control's delegate: every cell with an item draws, edits and commits through its item.
class ReportItemDelegate final : public QStyledItemDelegate {
public:
    // The control is also the QObject parent, so the delegate is deleted with it.
    explicit ReportItemDelegate(ReportControl* control) : QStyledItemDelegate(control), m_control(control) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.displayAlignment = m_control->GetColumnAlignment(index.column()) | Qt::AlignVCenter;
        // Without these two flags the style paints neither a selection highlight nor a focus frame
        // over the cell.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        ReportRecord* record = ReportRecord::FromTreeItem(m_control->itemFromIndex(index));
        if (record && record->GetBackgroundColor())
            opt.backgroundBrush = QBrush(ToQColor(*record->GetBackgroundColor()));
        ReportDrawArgs args{painter, opt, m_control};
        // An item may change the font, pen or brush; saving the painter keeps that from reaching
        // the grid line and the next cell.
        painter->save();
        if (ReportRecordItem* item = m_control->ItemAt(index)) {
            item->Draw(args);
        } else {
            // A column the record has no item for still gets its background, but no text.
            args.option.text.clear();
            StyleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &args.option, painter, opt.widget);
        }
        painter->restore();
        // The grid line comes last, so that the cell's background cannot cover it, and runs along
        // the right edge only.
        if (std::optional<COLORREF> grid = m_control->GetGridColor()) {
            painter->save();
            painter->setPen(ToQColor(*grid));
            painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
            painter->restore();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const CReportPaintManager* paint = m_control->GetPaintManager();
        // A fixed height replaces the measured one. Otherwise the larger counts: a measured 16
        // becomes 20, while 25 stays 25.
        size.setHeight(paint && paint->IsFixedRowHeight() ? paint->RowHeight()
                                                          : std::max(size.height(), kMinRowHeight));
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        ReportRecordItem* item = m_control->ItemAt(index);
        if (!item || !item->CanEdit())
            return nullptr;
        QWidget* editor = item->CreateEditor(parent);
        if (editor) {
            // EditItem reads these two after its call to edit() to learn whether an editor opened.
            // The stored index is persistent: it follows its row when other rows come or go and
            // turns invalid when the row itself is removed.
            m_control->m_editor = editor;
            m_control->m_editIndex = index;
        }
        return editor;
    }

    // Each item fills its editor when it makes it.
    void setEditorData(QWidget*, const QModelIndex&) const override {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The model passed in is not written here. The item takes the text from the editor, and
        // its Redraw copies the resulting caption into the model.
        if (ReportRecordItem* item = m_control->ItemAt(index))
            item->CommitEditor(editor);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        // The editor covers the whole cell rather than just the text area the style would give it.
        editor->setGeometry(option.rect);
    }

private:
    ReportControl* m_control;
};

// ---- ReportRecordItem

ReportRecordItem::ReportRecordItem(const QString& caption) : m_caption(caption) {}

ReportRecordItem::~ReportRecordItem() = default;

void ReportRecordItem::SetCaption(const QString& caption)
{
    m_caption = caption;
    Redraw();
}

void ReportRecordItem::SetEditable(bool editable)
{
    m_editable = editable;
    Redraw();
}

bool ReportRecordItem::CanEdit() const
{
    const ReportControl* control = GetControl();
    // An item that is in no control yet goes by its own flag alone, as there is no control to
    // forbid the edit.
    return m_editable && (!control || control->IsAllowEdit());
}

ReportControl* ReportRecordItem::GetControl() const
{
    return m_record ? m_record->GetControl() : nullptr;
}

void ReportRecordItem::Draw(ReportDrawArgs& args) const
{
    DrawBackground(args);
    DrawText(args, args.option.rect, GetCaption());
}

void ReportRecordItem::OnClick(const ReportClickArgs&) {}

QWidget* ReportRecordItem::CreateEditor(QWidget*)
{
    return nullptr;
}

void ReportRecordItem::CommitEditor(QWidget*) {}

void ReportRecordItem::Redraw()
{
    // An item without a record has no cell to update. A caption set that early is not lost,
    // because Append calls Redraw once the item has its place.
    if (!m_record)
        return;
    // The model's text follows the caption, so that the view's own sizing and accessibility see it.
    m_record->setText(m_index, GetCaption());
    if (ReportControl* control = GetControl())
        control->viewport()->update(control->GetCellRect(m_record, m_index));
}

bool ReportRecordItem::BeginEdit()
{
    ReportControl* control = GetControl();
    return control && control->EditItem(*this);
}

void ReportRecordItem::DrawBackground(ReportDrawArgs& args)
{
    // The changes go to a copy, so the caller's option keeps its text and icon for whatever is
    // drawn next.
    QStyleOptionViewItem opt(args.option);
    opt.text.clear();
    opt.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration);
    opt.icon = QIcon();
    StyleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, args.painter, opt.widget);
}

void ReportRecordItem::DrawText(ReportDrawArgs& args, const QRect& rect, const QString& text)
{
    if (text.isEmpty())
        return;
    const QStyleOptionViewItem& opt = args.option;
    // The text is shortened to the width left between the margins: a cell 60 wide leaves 60 - 2 *
    // 3 = 54 pixels.
    QRect area = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    QString shown = opt.fontMetrics.elidedText(text, opt.textElideMode, area.width());
    args.painter->setFont(opt.font);
    StyleOf(opt)->drawItemText(args.painter, area, static_cast<int>(opt.displayAlignment), opt.palette,
                               opt.state.testFlag(QStyle::State_Enabled), shown, QPalette::Text);
}

// ---- ReportRecord

ReportRecord::ReportRecord() : QTreeWidgetItem(kType)
{
    // Editable in the model's sense, so that the view opens in-place editors; which cell really edits is
    // each item's business. Never selectable, never checkable by the view itself.
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

ReportRecord::~ReportRecord()
{
    // Leave the tree while this is still a whole record, so that the view never reaches half-destroyed
    // items through it; records deleted with their parent or the control have been taken out already.
    if (QTreeWidgetItem* above = parent())
        above->removeChild(this);
    else if (QTreeWidget* tree = treeWidget())
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(this));
    // The record has left its tree by now, so an item that asks for its control while being
    // destroyed gets null.
    m_items.clear();
}

void ReportRecord::Append(std::unique_ptr<ReportRecordItem> item)
{
    // Record and index must be set before Redraw, which uses both to find the cell. The index is
    // the number of items before this one is added, so columns fill from 0 without gaps.
    item->m_record = this;
    item->m_index = static_cast<int>(m_items.size());
    m_items.push_back(std::move(item));
    m_items.back()->Redraw();
}

ReportRecordItem* ReportRecord::GetItem(int column) const
{
    // A row may have fewer items than the control has columns; asking for one of the missing ones
    // gives null.
    if (column < 0 || column >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(column)].get();
}

ReportRecord* ReportRecord::GetParentRecord() const
{
    return FromTreeItem(parent());
}

ReportRecord* ReportRecord::GetChildRecord(int index) const
{
    return index >= 0 && index < childCount() ? FromTreeItem(child(index)) : nullptr;
}

ReportControl* ReportRecord::GetControl() const
{
    // Only report controls hold records.
    return static_cast<ReportControl*>(treeWidget());
}

void ReportRecord::SetBackgroundColor(COLORREF colour)
{
    m_background = colour;
    if (ReportControl* control = GetControl())
        control->viewport()->update(control->visualItemRect(this));
}

ReportRecord* ReportRecord::FromTreeItem(QTreeWidgetItem* item)
{
    // The type number is what makes the cast valid: a plain tree item gives null, and so does a
    // null pointer.
    return item && item->type() == kType ? static_cast<ReportRecord*>(item) : nullptr;
}

// ---- ReportControl

ReportControl::ReportControl(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new ReportItemDelegate(this));
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Cells open their editors on a click, through their items; nothing else starts an edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view measures one row and uses its height for all, so rows cannot differ in height.
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    m_chooser = [](COLORREF current, QWidget* owner) -> std::optional<COLORREF> {
        QColor chosen = QColorDialog::getColor(ToQColor(current), owner);
        // A cancelled dialog returns an invalid colour, which is passed on as no choice.
        if (!chosen.isValid())
            return std::nullopt;
        return ToColorRef(chosen);
    };
}

ReportControl::~ReportControl()
{
    // The records go while the control and its delegate are still whole.
    clear();
}

int ReportControl::AddColumn(const QString& caption, int width, Qt::Alignment alignment)
{
    // There is one alignment per column, so the number of alignments so far is also the new
    // column's number.
    int column = static_cast<int>(m_alignments.size());
    // Only the horizontal part is kept; the vertical centring is added where the header and the
    // cells are drawn.
    m_alignments.push_back(alignment & Qt::AlignHorizontal_Mask);
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
    headerItem()->setTextAlignment(column, m_alignments.back() | Qt::AlignVCenter);
    setColumnWidth(column, width);
    return column;
}

Qt::Alignment ReportControl::GetColumnAlignment(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_alignments.size()))
        return Qt::AlignLeft;
    return m_alignments[static_cast<std::size_t>(column)];
}

void ReportControl::SetTreeColumn(int column)
{
    setTreePosition(column);
}

ReportRecord* ReportControl::GetRecord(int index) const
{
    return ReportRecord::FromTreeItem(topLevelItem(index));
}

void ReportControl::RemoveAllRecords()
{
    clear();
}

void ReportControl::Populate()
{
    viewport()->update();
}

void ReportControl::SetAllowEdit(bool allow)
{
    m_allowEdit = allow;
    // Switching editing off closes an open editor without a commit, so the text typed so far is
    // dropped.
    if (!allow && m_editor)
        FinishEdit(m_editor, false);
}

void ReportControl::SetGridColor(COLORREF colour)
{
    m_grid = colour;
    viewport()->update();
}

void ReportControl::SetPaintManager(std::unique_ptr<CReportPaintManager> manager)
{
    m_paint = std::move(manager);
    viewport()->update();
}

void ReportControl::NotifyValueChanged(ReportRecordItem& item)
{
    if (m_valueChanged)
        m_valueChanged(item);
}

void ReportControl::SetColorChooser(ColorChooser chooser)
{
    m_chooser = std::move(chooser);
}

std::optional<COLORREF> ReportControl::ChooseColor(COLORREF current)
{
    return m_chooser ? m_chooser(current, window()) : std::nullopt;
}

QRect ReportControl::GetCellRect(const ReportRecord* record, int column) const
{
    // A record that is in another tree, or in none, has no cell here and gives an empty rectangle.
    if (!record || record->treeWidget() != this)
        return {};
    return visualRect(indexFromItem(record, column));
}

QWidget* ReportControl::GetEditor(const ReportRecord* record, int column) const
{
    if (!m_editor || !m_editIndex.isValid() || !record || record->treeWidget() != this)
        return nullptr;
    // Only the cell being edited gets the editor; other cells of the same row get null.
    return QModelIndex(m_editIndex) == indexFromItem(record, column) ? m_editor.data() : nullptr;
}

bool ReportControl::IsOpenEditor(const QWidget* editor) const
{
    // The index turns invalid when its row is removed, so an editor whose row is gone no longer
    // counts as open.
    return editor && m_editor == editor && m_editIndex.isValid();
}

ReportRecordItem* ReportControl::ItemAt(const QModelIndex& index) const
{
    ReportRecord* record = ReportRecord::FromTreeItem(itemFromIndex(index));
    return record ? record->GetItem(index.column()) : nullptr;
}

bool ReportControl::EditItem(const ReportRecordItem& item)
{
    if (!item.GetRecord() || item.GetRecord()->treeWidget() != this)
        return false;
    QModelIndex index = indexFromItem(item.GetRecord(), item.GetIndex());
    if (!index.isValid())
        return false;
    edit(index);
    // The view's edit() returns nothing, so success is read from what createEditor stored. The
    // index is compared too, because an editor left open in another cell would otherwise pass for
    // this one.
    return IsOpenEditor(m_editor) && QModelIndex(m_editIndex) == index;
}

void ReportControl::FinishEdit(QWidget* editor, bool commit)
{
    if (!IsOpenEditor(editor))
        return;
    // The commit has to come before the close, which gives up the editor together with the text in
    // it.
    if (commit)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ReportControl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == m_editor) {
        // The pair is cleared before the base class closes the editor, so anything that runs
        // during the closing already finds no open editor. An editor other than the noted one
        // leaves the pair alone.
        m_editor = nullptr;
        m_editIndex = QPersistentModelIndex();
    }
    QTreeWidget::closeEditor(editor, hint);
}

void ReportControl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // A row's own background runs under the tree's indentation too.
    ReportRecord* record = ReportRecord::FromTreeItem(itemFromIndex(index));
    if (record && record->GetBackgroundColor())
        painter->fillRect(rect, ToQColor(*record->GetBackgroundColor()));
    QTreeWidget::drawBranches(painter, rect, index);
}

// Returns true once the press has hit a cell with an item, even if that row is gone after the
// focus has moved; the callers then keep the event from the base class. False leaves the press to
// the view, as for other buttons or the expand button.
bool ReportControl::ClickCell(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    QPoint point = event->position().toPoint();
    QModelIndex index = indexAt(point);
    if (!index.isValid() || !ItemAt(index) || !visualRect(index).contains(point))
        return false; // beside the cell's rectangle lie the tree's indentation and expand button: the view's
    // Taking the focus ends an edit open elsewhere, and its pane may rebuild the rows: look again after it.
    setFocus(Qt::MouseFocusReason);
    // The index and item found before the focus change may be stale, so the index, item and
    // rectangle are all fetched anew from the same point.
    index = indexAt(point);
    ReportRecordItem* item = index.isValid() ? ItemAt(index) : nullptr;
    QRect cell = index.isValid() ? visualRect(index) : QRect();
    if (!item || !cell.contains(point))
        return true;
    // The item may hand control to its pane, which may rebuild the rows: nothing here touches it afterwards.
    item->OnClick({point, cell});
    return true;
}

void ReportControl::mousePressEvent(QMouseEvent* event)
{
    if (ClickCell(event)) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ReportControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a click of its own, as on the toolkit's cells.
    if (ClickCell(event)) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

} // namespace compat::ui
