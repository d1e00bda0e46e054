/*
 * Shows the site folder as a two-level tree and turns a right click into a list of paths. Populate
 * stores each file's full path on its row, the context menu picks a row, and FilesOf reads the
 * paths back for the owner's callback. The parent widget creates the tree, fills it and lays it
 * out beside a fixed-width panel.
 */
#include "views/fieldvane/SiteList.h"

#include "views/fieldvane/SiteFolder.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>

namespace fieldvane {

namespace {

// Set in column 0 of file rows only; a date row has no value here, which is how FilesOf tells the
// two apart.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kPanelWidth = 200;

} // namespace

CTestFileList::CTestFileList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TestFileList"));
    setColumnCount(5);
    setHeaderLabels({QStringLiteral("测试数据"), QStringLiteral("车型"), QStringLiteral("车号"),
                     QStringLiteral("测试位"), QStringLiteral("操作")});
    for (int c = 1; c < 5; ++c)
        headerItem()->setTextAlignment(c, Qt::AlignCenter);
    // The file names show whole; the other columns share the rest of the width.
    header()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call above, which sets the mode of every column and would override this one.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The vertical grid lines of the terminal's list, in its colour.
    setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #A2C1E9; }"));
}

void CTestFileList::Populate(const std::string& folder)
{
    clear();
    for (const SiteDate& date : ScanSiteFolder(folder)) {
        auto* dateRow = new QTreeWidgetItem(this, {QString::fromStdString(date.date), {}, {}, {}, {}});
        for (const SiteFile& file : date.files) {
            auto* row = new QTreeWidgetItem(dateRow, {QString::fromStdString(file.name), {}, {}, {}, {}});
            row->setData(0, kPathRole, QString::fromStdString(file.path));
            for (int c = 1; c < 5; ++c)
                row->setTextAlignment(c, Qt::AlignCenter);
        }
        dateRow->setExpanded(true);
    }
    // Leaves no row chosen after a refill, so nothing looks selected until the user picks a row.
    setCurrentItem(nullptr);
    clearSelection();
}

// One rule serves both levels: a file row gives its own path and has no children, while a date row
// has no path and gives its children's in display order. A date with two files yields two paths, a
// null item an empty list.
std::vector<std::string> CTestFileList::FilesOf(const QTreeWidgetItem* item)
{
    std::vector<std::string> paths;
    if (!item)
        return paths;
    const QString own = item->data(0, kPathRole).toString();
    if (!own.isEmpty())
        paths.push_back(own.toStdString());
    for (int n = 0; n < item->childCount(); ++n) {
        const QString child = item->child(n)->data(0, kPathRole).toString();
        if (!child.isEmpty())
            paths.push_back(child.toStdString());
    }
    return paths;
}

void CTestFileList::OnViewContent(QTreeWidgetItem* item)
{
    if (m_owner)
        m_owner(FilesOf(item));
}

void CTestFileList::contextMenuEvent(QContextMenuEvent* event)
{
    // The position is the viewport's, as the rows are laid out there.
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item)
        return; // outside every row: no menu
    setCurrentItem(item);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("4004"));
    QAction* view = menu.addAction(QStringLiteral("查看内容(&V)"));
    view->setObjectName(QStringLiteral("32771"));
    // exec blocks until the menu closes and returns null when it is dismissed, which matches no
    // action, so nothing opens.
    if (menu.exec(event->globalPos()) == view)
        OnViewContent(item);
}

CTestParentWnd::CTestParentWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SiteList"));
    m_panel = new QLabel(QStringLiteral("站点列表"), this);
    m_panel->setObjectName(QStringLiteral("SitePanel"));
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_list = new CTestFileList(this);
    // The folder is read once, at construction; files added later appear only after another
    // Populate call.
    m_list->Populate(SiteFolder());
}

void CTestParentWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    m_panel->setGeometry(0, 0, kPanelWidth, cy);
    // The clamp keeps the width from going negative in a narrow window: at 150 wide, 150 - 200 =
    // -50 becomes 0.
    m_list->setGeometry(kPanelWidth, 0, std::max(cx - kPanelWidth, 0), cy);
}

} // namespace fieldvane
