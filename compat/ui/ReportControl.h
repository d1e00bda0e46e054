#pragma once

// The report control of the control panes, for Qt Widgets: a tree of records (rows), each made of record
// items (cells) in column order. A record is a tree item and owns its items; the control (or the parent
// record) owns the records. The items draw themselves, take the clicks that land in their cell and open
// their own in-place editors, so each kind of cell (check box, drop-down, colour, edit) keeps its whole
// behaviour in its class (CRecordItemCheck.h and its neighbours).
//
// Everything runs on the user-interface thread.

#include "compat/wintypes.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

#define COMPAT_UI_EXPORT __attribute__((visibility("default")))

namespace compat::ui {

class CReportPaintManager;
class ReportControl;
class ReportRecord;

// A colour as QColor, and back; only the low three bytes of a COLORREF count.
COMPAT_UI_EXPORT QColor ToQColor(COLORREF colour);
COMPAT_UI_EXPORT COLORREF ToColorRef(const QColor& colour);

// What an item gets when it draws its cell: the painter, the cell's style option (rectangle, font,
// alignment of its column, background) and the control.
struct ReportDrawArgs {
    QPainter* painter;
    QStyleOptionViewItem option;
    const ReportControl* control;
};

// A click of the left button in a cell: the point and the cell, in the coordinates of the control's viewport.
struct ReportClickArgs {
    QPoint point;
    QRect cell;
};

// One cell: a text item. Kinds of cells derive from it and override what they do differently.
class COMPAT_UI_EXPORT ReportRecordItem {
public:
    explicit ReportRecordItem(const QString& caption = {});
    virtual ~ReportRecordItem();
    ReportRecordItem(const ReportRecordItem&) = delete;
    ReportRecordItem& operator=(const ReportRecordItem&) = delete;

    // The text the cell shows.
    virtual QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);

    // A cell that is not editable takes no clicks and opens no editor; a control whose editing is off
    // (ReportControl::SetAllowEdit) treats all its cells so.
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable);
    // Editable, and in a control that allows editing (or in none yet).
    bool CanEdit() const;

    // The record that holds the item, its column, and the control that shows the record (null while the
    // record is in no control).
    ReportRecord* GetRecord() const { return m_record; }
    int GetIndex() const { return m_index; }
    ReportControl* GetControl() const;

    // Draws the cell; the text item draws its background and its caption.
    virtual void Draw(ReportDrawArgs& args) const;
    // A left click in the cell; the text item ignores it.
    virtual void OnClick(const ReportClickArgs& click);
    // The in-place editor of the cell, a child of parent, or null when the cell has none; the control
    // places it over the cell and deletes it when the edit ends.
    virtual QWidget* CreateEditor(QWidget* parent);
    // The edit ended with a commit (enter, tab, or the focus left the editor): the item takes what it wants.
    virtual void CommitEditor(QWidget* editor);

protected:
    // Lapses when the item is destroyed: an item that hands control to a pane or to a modal dialog checks
    // it before it touches itself again (a pane may rebuild its rows meanwhile).
    std::weak_ptr<const int> Life() const { return m_life; }
    // Shows the item's current state (caption, check, colour) in its cell.
    void Redraw();
    // Opens the in-place editor of the cell; false when the item is in no control or has no editor.
    bool BeginEdit();
    // Draws the cell's background and nothing else.
    static void DrawBackground(ReportDrawArgs& args);
    // Draws text in rect with the font, colour and column alignment of the cell.
    static void DrawText(ReportDrawArgs& args, const QRect& rect, const QString& text);

private:
    friend class ReportRecord;

    QString m_caption;
    bool m_editable = true;
    ReportRecord* m_record = nullptr;
    int m_index = -1;
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

// One row: a tree item that owns its record items, one per column from column 0. Records live only in
// report controls (or below other records), never in another tree widget.
class COMPAT_UI_EXPORT ReportRecord : public QTreeWidgetItem {
public:
    // The tree item type by which the control knows its records.
    static constexpr int kType = QTreeWidgetItem::UserType + 0x5250;

    ReportRecord();
    ~ReportRecord() override;

    // Appends item as the cell of the next column; the record owns it.
    template <class Item> Item* AddItem(std::unique_ptr<Item> item)
    {
        Item* raw = item.get();
        Append(std::move(item));
        return raw;
    }
    // The item of that column, or null.
    ReportRecordItem* GetItem(int column) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    // Appends child below this record; this record owns it.
    template <class Record> Record* AddChildRecord(std::unique_ptr<Record> child)
    {
        Record* raw = child.release();
        addChild(raw);
        return raw;
    }
    // The record above this one in the tree, or null at the top level.
    ReportRecord* GetParentRecord() const;
    ReportRecord* GetChildRecord(int index) const;
    ReportControl* GetControl() const;

    // The background of every cell of the row (the control's own otherwise).
    void SetBackgroundColor(COLORREF colour);
    std::optional<COLORREF> GetBackgroundColor() const { return m_background; }

    // The record behind a tree item of a report control, or null.
    static ReportRecord* FromTreeItem(QTreeWidgetItem* item);

private:
    void Append(std::unique_ptr<ReportRecordItem> item);

    std::vector<std::unique_ptr<ReportRecordItem>> m_items;
    std::optional<COLORREF> m_background;
};

// The colour choice that colour cells open: the current colour in, the chosen one out, nothing when the user
// cancels.
using ColorChooser = std::function<std::optional<COLORREF>(COLORREF current, QWidget* parent)>;

// The report control: columns, the records at its top level, and the clicks and edits of their cells.
class COMPAT_UI_EXPORT ReportControl : public QTreeWidget {
public:
    explicit ReportControl(QWidget* parent = nullptr);
    ~ReportControl() override;

    // Appends a column; its cells (and its header) align their text as given. Returns its index.
    int AddColumn(const QString& caption, int width, Qt::Alignment alignment = Qt::AlignLeft);
    Qt::Alignment GetColumnAlignment(int column) const;
    // The column that shows the tree's indentation and expand buttons (0 unless set).
    void SetTreeColumn(int column);

    // Appends record at the top level; the control owns it.
    template <class Record> Record* AddRecord(std::unique_ptr<Record> record)
    {
        Record* raw = record.release();
        addTopLevelItem(raw);
        return raw;
    }
    int GetRecordCount() const { return topLevelItemCount(); }
    ReportRecord* GetRecord(int index) const;
    // Deletes every record (and the items they hold).
    void RemoveAllRecords();
    // Shows every cell's current state again.
    void Populate();

    // With editing off no cell takes a click or opens an editor (a pane is read-only while its view runs).
    void SetAllowEdit(bool allow);
    bool IsAllowEdit() const { return m_allowEdit; }

    // Vertical lines between the columns, in that colour; none unless set.
    void SetGridColor(COLORREF colour);
    std::optional<COLORREF> GetGridColor() const { return m_grid; }

    // The paint manager of the check cells and row heights; the control owns it. Null: none.
    void SetPaintManager(std::unique_ptr<CReportPaintManager> manager);
    const CReportPaintManager* GetPaintManager() const { return m_paint.get(); }

    // Told when an in-place edit changed a cell's value (after the cell took it); the handler may rebuild
    // the rows.
    using ValueChangedHandler = std::function<void(ReportRecordItem& item)>;
    void SetValueChangedHandler(ValueChangedHandler handler) { m_valueChanged = std::move(handler); }
    void NotifyValueChanged(ReportRecordItem& item);

    // The colour choice of the colour cells; by default the toolkit's modal colour dialog. Tests and panes
    // with their own choice set another.
    void SetColorChooser(ColorChooser chooser);
    std::optional<COLORREF> ChooseColor(COLORREF current);

    // The cell of an item in the viewport's coordinates (empty while its row is not shown).
    QRect GetCellRect(const ReportRecord* record, int column) const;
    // The in-place editor open over a cell, or null.
    QWidget* GetEditor(const ReportRecord* record, int column) const;

    // The item of a cell (for the control's delegate).
    ReportRecordItem* ItemAt(const QModelIndex& index) const;
    // Opens the in-place editor of an item's cell.
    bool EditItem(const ReportRecordItem& item);
    // Ends the edit in editor, taking its value first when commit is set.
    void FinishEdit(QWidget* editor, bool commit);
    // Whether editor is the open in-place editor of a cell that still exists.
    bool IsOpenEditor(const QWidget* editor) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    friend class ReportItemDelegate;
    bool ClickCell(QMouseEvent* event);

    std::vector<Qt::Alignment> m_alignments;
    std::optional<COLORREF> m_grid;
    bool m_allowEdit = true;
    ColorChooser m_chooser;
    std::unique_ptr<CReportPaintManager> m_paint;
    ValueChangedHandler m_valueChanged;
    QPointer<QWidget> m_editor; // the open in-place editor
    QPersistentModelIndex m_editIndex;
};

} // namespace compat::ui
