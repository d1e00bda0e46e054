/*
 * Fills a table with the stored results and lets the user open, import or delete them. Refresh
 * reloads m_store and rebuilds the rows from its entries, so a table row number doubles as the
 * index into those entries, and OpenEntry, DeleteEntry and the links in each row rely on that.
 * Opening goes out through the m_open callback; importing and confirmed deleting change the stored
 * files or the index and then call Refresh to show the result. Attach has to come first, since it
 * tells the store where its index is.
 */
#include "views/iec61000_3_3/DataListPane.h"

#include "compat/winmsg/WinMsg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>

#include <filesystem>
#include <system_error>

namespace wm = compat::winmsg;

namespace glimmer33 {

namespace {

// The store keeps names and paths as UTF-8, while the message box takes wide text; going through
// QString keeps Chinese names intact.
std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

void Tell(const std::wstring& text, wm::UINT type = wm::MB_OK)
{
    wm::MessageBox(nullptr, text, L"提示", type);
}

const QColor kManageColour(183, 231, 233);

} // namespace

CDataList::CDataList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("9021"));
    setAutoFillBackground(true);
    m_table = new QTableWidget(0, 8, this);
    m_table->setObjectName(QStringLiteral("9022"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("测试模式"),
                                        QStringLiteral("接线方式"), QStringLiteral("周期时间"),
                                        QStringLiteral("周期次数"), QStringLiteral("测试结果"),
                                        QStringLiteral("测试日期"), QStringLiteral("管理")});
    const int widths[8] = {50, 80, 50, 80, 100, 80, 80, 80};
    for (int c = 0; c < 8; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(true);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: rgb(162, 193, 233); }"));
    // Rows must stay in the store's order: a sorted table would make a row number point at another
    // entry, and the wrong file would be opened or deleted.
    m_table->setSortingEnabled(false);
    m_openButton = new QPushButton(QStringLiteral("打开"), this);
    m_openButton->setObjectName(QStringLiteral("9098"));
    m_importButton = new QPushButton(QStringLiteral("导入文件"), this);
    m_importButton->setObjectName(QStringLiteral("9144"));
    // Single selection yields at most one row here; with none selected the button does nothing.
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        const auto rows = m_table->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            OpenEntry(rows.first().row());
    });
    connect(m_importButton, &QPushButton::clicked, this, [this] { Import(); });
}

void CDataList::Attach(const std::string& indexPath, const std::string& dataFolder)
{
    m_store.Attach(indexPath, dataFolder);
    Refresh();
}

void CDataList::Refresh()
{
    m_store.Reload();
    // Dropping to zero rows first deletes the old items and link labels, so that nothing from the
    // previous list survives in the rows built next.
    m_table->setRowCount(0);
    const auto& entries = m_store.Entries();
    m_table->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
        const auto texts = DataListStore::RowTexts(entries[static_cast<size_t>(r)]);
        for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(texts[static_cast<size_t>(c)]));
            item->setBackground(Qt::white);
            m_table->setItem(r, c, item);
        }
        auto* manage = new QTableWidgetItem;
        manage->setBackground(kManageColour);
        m_table->setItem(r, 7, manage);
        // The href texts "0" and "1" come back through linkActivated and are the link numbers
        // ActivateLink takes. The table owns the label once setCellWidget has it.
        auto* links = new QLabel(
            QStringLiteral("<a href=\"0\">删除</a>&nbsp;&nbsp;&nbsp;&nbsp;<a href=\"1\">打开</a>"));
        links->setObjectName(QStringLiteral("manage%1").arg(r));
        links->setAutoFillBackground(true);
        QPalette palette = links->palette();
        palette.setColor(QPalette::Window, kManageColour);
        links->setPalette(palette);
        // Queued: a link's work refreshes the list, which deletes this label.
        connect(
            links, &QLabel::linkActivated, this,
            [this, r](const QString& link) { ActivateLink(r, link.toInt()); }, Qt::QueuedConnection);
        m_table->setCellWidget(r, 7, links);
    }
}

// Does nothing for an index outside the list or while no open callback is set.
void CDataList::OpenEntry(int index)
{
    const auto& entries = m_store.Entries();
    if (index < 0 || index >= static_cast<int>(entries.size()) || !m_open)
        return;
    // The loader may refresh this list (a file that fails to load): it gets its own copy of the path.
    const std::string path = entries[static_cast<size_t>(index)].path;
    m_open(path);
}

// Files are added one by one and the refused ones gathered by reason, so three files already
// listed give one message with three lines, not three messages. A cancelled question gives no
// files and just refreshes.
void CDataList::Import()
{
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::OpenFiles;
    question.caption = L"导入文件";
    question.filter = L"闪变文件 (*.f33)";
    question.defaultSuffix = L"f33";
    question.name = L"flickerImport";
    const auto chosen = wm::AskFiles(question);
    std::wstring listed, unreadable;
    for (const std::wstring& wide : chosen) {
        const std::string path = QString::fromStdWString(wide).toStdString();
        switch (m_store.AddFile(path)) {
        case AddResult::AlreadyListed:
            listed += wide + L"\n";
            break;
        case AddResult::IndexUnreadable:
            unreadable += wide + L"\n";
            break;
        default:
            break;
        }
    }
    if (!listed.empty())
        Tell(listed + L"已存在列表中!");
    // Not "already listed": the files were not added because the index could not be read.
    if (!unreadable.empty())
        Tell(L"结果文件列表无法读取：" + Wide(m_store.IndexPath()) + L"\n以下文件未能导入：\n" + unreadable,
             wm::MB_OK | wm::MB_ICONWARNING);
    Refresh();
}

void CDataList::DeleteEntry(int index)
{
    const auto& entries = m_store.Entries();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    // Path and name are copied, so the messages below can use them whatever happens to the store's
    // list in the meantime.
    const std::string path = entries[static_cast<size_t>(index)].path;
    const std::string name = entries[static_cast<size_t>(index)].name;
    // An index names whatever paths it holds: only a result file is deleted, and only when the user agrees.
    if (!DataListStore::IsResultFile(path)) {
        Tell(L"只能删除闪变结果文件（*.f33）：" + Wide(path), wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (wm::MessageBox(nullptr, L"确定要删除结果文件“" + Wide(name) + L"”吗？\n" + Wide(path), L"提示",
                       wm::MB_YESNO | wm::MB_ICONQUESTION) != wm::IDYES)
        return;
    std::error_code ec;
    // With an error code, remove reports failure by returning false instead of throwing. It also
    // returns false when the file does not exist, so an entry whose file is already gone gets this
    // message too. The list is refreshed either way.
    if (!std::filesystem::remove(path, ec))
        Tell(L"文件删除失败：" + Wide(path), wm::MB_OK | wm::MB_ICONWARNING);
    Refresh();
}

// The call arrives queued, so the list may have shrunk since the click; the range checks in
// DeleteEntry and OpenEntry catch a row that no longer exists. Other link numbers are ignored.
void CDataList::ActivateLink(int row, int link)
{
    if (link == 0)
        DeleteEntry(row);
    else if (link == 1)
        OpenEntry(row);
}

// Centres the buttons at one and two thirds of the width, 8 pixels above the bottom, and gives the
// table the rest. At 900 by 500 with 80 by 24 buttons, y is 468, the buttons start at x 260 and
// 560, and the table is 466 high. The table height stops at 0 in a very low pane.
void CDataList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    const QSize button = m_openButton->sizeHint().expandedTo(QSize(80, 24));
    const int bw = button.width(), bh = button.height();
    const int y = cy - bh - 8;
    m_openButton->setGeometry(cx / 3 - bw / 2, y, 2 * (bw / 2), bh);
    m_importButton->setGeometry(2 * cx / 3 - bw / 2, y, 2 * (bw / 2), bh);
    m_table->setGeometry(0, 0, cx, std::max(0, y - 2));
}

} // namespace glimmer33
