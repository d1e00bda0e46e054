/*
 * Shows the entries of a folder index as table rows and turns clicks on their links into actions.
 * A click reaches the row's link item, which finds the link hit and calls back with its number;
 * the handler then deletes the entry or passes its path to the load callback. A successful
 * deletion rebuilds the whole table from the index, which stays the single source of the rows.
 */
#include "views/kit/test/TestFileBrowser.h"

#include "compat/winmsg/WinMsg.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace testkit {
namespace {

namespace wm = compat::winmsg;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;

// The position is the link number passed to the handler: Fill takes 0 as deletion and anything
// else as analysis, so the order must not change alone.
const QString kLinks[2] = {QStringLiteral("删除"), QStringLiteral("分析")};

void Text(ReportRecord& row, const QString& text)
{
    row.AddItem(std::make_unique<ReportRecordItem>(text))->SetEditable(false);
}

} // namespace

LinkPairItem::LinkPairItem(std::function<void(int)> onLink)
    : ReportRecordItem(kLinks[0] + QStringLiteral("  ") + kLinks[1]), m_onLink(std::move(onLink))
{
}

// Centres both links and their gap as one block. In a cell at 0, 160 wide, with links of 24 and a
// gap of 6, the block is 54 wide: the links start at 53 and 83.
QRect LinkPairItem::LinkRect(const QRect& cell, const QFont& font, int link)
{
    const QFontMetrics metrics(font);
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    const int w0 = metrics.horizontalAdvance(kLinks[0]), w1 = metrics.horizontalAdvance(kLinks[1]);
    const int left = cell.left() + (cell.width() - (w0 + gap + w1)) / 2;
    return link == 0 ? QRect(left, cell.top(), w0, cell.height())
                     : QRect(left + w0 + gap, cell.top(), w1, cell.height());
}

void LinkPairItem::Draw(compat::ui::ReportDrawArgs& args) const
{
    DrawBackground(args);
    QFont font = args.option.font;
    font.setUnderline(true);
    // Saved and restored so that the blue pen and underlined font do not carry over to whatever is
    // painted next.
    args.painter->save();
    args.painter->setFont(font);
    args.painter->setPen(QColor(0, 0, 255));
    for (int k = 0; k < 2; ++k)
        args.painter->drawText(LinkRect(args.option.rect, args.option.font, k), Qt::AlignCenter, kLinks[k]);
    args.painter->restore();
}

void LinkPairItem::OnClick(const compat::ui::ReportClickArgs& click)
{
    // Hits match the drawn links only while this font measures like the one Draw gets in its
    // options.
    const QFont font = GetControl() ? GetControl()->font() : QFont();
    for (int k = 0; k < 2; ++k) {
        if (LinkRect(click.cell, font, k).contains(click.point) && m_onLink) {
            // The handler may rebuild the rows, this item with them: nothing of it is touched afterwards.
            const auto onLink = m_onLink;
            onLink(k);
            return;
        }
    }
}

// The index is held by reference and must outlive the widget.
TestFileBrowser::TestFileBrowser(TestFolderIndex& index, std::vector<Column> columns, std::wstring filter,
                                 Loader load, QWidget* parent, BrowserLook look)
    : QWidget(parent), m_index(index), m_columns(std::move(columns)), m_filter(std::move(filter)),
      m_load(std::move(load)), m_look(std::move(look))
{
    setObjectName(m_look.window);
    setAutoFillBackground(m_look.fillBackground);
    m_report = new compat::ui::ReportControl(this);
    m_report->setObjectName(m_look.report);
    m_report->SetGridColor(RGB(162, 193, 233));
    m_report->setRootIsDecorated(false);
    m_report->setSelectionMode(QAbstractItemView::NoSelection);
    const int w = m_look.initialWidth;
    m_report->AddColumn(QStringLiteral("文件名称"), w, Qt::AlignCenter);
    for (const Column& c : m_columns)
        m_report->AddColumn(c.title, m_look.evenShares ? w : w + c.extraWidth, Qt::AlignCenter);
    m_report->AddColumn(QStringLiteral("操作"), m_look.evenShares ? w : w - 10, Qt::AlignCenter);
    if (m_look.sorted) {
        m_report->setSortingEnabled(true);
        // Column 0 is the name, so 1 is the test's first column, or the links when the test gives
        // none.
        m_report->sortByColumn(1, Qt::AscendingOrder);
        connect(m_report->header(), &QHeaderView::sortIndicatorChanged, this, [this] { Colour(); });
    }
    auto* button = new QPushButton(QStringLiteral("加载其他测试"), this);
    button->setObjectName(m_look.button);
    m_button = button;
    connect(button, &QPushButton::clicked, this, [this] { LoadOther(); });
    Fill();
}

void TestFileBrowser::Fill()
{
    // With sorting on, the tree would reorder itself as rows are added; switching it back on below
    // sorts them once.
    m_report->setSortingEnabled(false);
    m_report->RemoveAllRecords();
    for (const auto& [index, entry] : m_index.Entries()) {
        auto row = std::make_unique<ReportRecord>();
        Text(*row, QString::fromStdString(entry.name));
        for (const Column& c : m_columns)
            Text(*row, c.text ? c.text(entry) : QString());
        // The handler keeps the entry's index, not the row's position, so sorting cannot make a
        // link act on another entry.
        row->AddItem(std::make_unique<LinkPairItem>([this, index = index](int link) {
            if (link == 0)
                Delete(index);
            else
                Analyse(index);
        }));
        m_report->AddRecord(std::move(row));
    }
    m_report->setSortingEnabled(m_look.sorted);
    m_report->Populate();
    // Must follow the sorting, because stripes go by position: rows 1, 3, 5 get the stripe, the
    // others white.
    Colour();
}

void TestFileBrowser::Colour()
{
    for (int r = 0; r < m_report->topLevelItemCount(); ++r) {
        if (auto* row = ReportRecord::FromTreeItem(m_report->topLevelItem(r)))
            row->SetBackgroundColor(r % 2 == 1 ? m_look.stripe : RGB(255, 255, 255));
    }
    m_report->viewport()->update();
}

void TestFileBrowser::Delete(int index)
{
    if (wm::MessageBox(nullptr, L"确定删除该测试文件？", L"删除", wm::MB_OKCANCEL | wm::MB_ICONQUESTION) !=
        wm::IDOK)
        return;
    if (m_index.Remove(index) == TestFolderIndex::Removal::notDeleted) {
        // The file is still on the disk: its row stays, and the user learns why.
        wm::MessageBox(nullptr, L"删除测试文件失败，文件仍保留在测试目录中！", L"删除",
                       wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    Fill();
}

void TestFileBrowser::Analyse(int index)
{
    const TestFolderIndex::Entry* entry = m_index.Find(index);
    if (!entry || !m_load)
        return;
    // Copied so that the path stays valid even if the loader changes the index.
    const std::string path = entry->path;
    hide();
    m_load(path);
}

void TestFileBrowser::LoadOther()
{
    if (!m_load)
        return;
    wm::FileQuestion q;
    q.kind = wm::FileQuestionKind::OpenFiles;
    q.filter = m_filter;
    q.name = L"LoadTest";
    const auto paths = wm::AskFiles(q);
    // Without a chosen file the browser stays visible; otherwise only the first path is loaded.
    if (paths.empty())
        return;
    hide();
    m_load(QString::fromStdWString(paths.front()).toStdString());
}

void TestFileBrowser::resizeEvent(QResizeEvent*)
{
    // The lower 30 pixels are left for the button; a window shorter than that gives the table
    // height 0, not a negative one.
    m_report->setGeometry(0, 0, width(), std::max(0, height() - 30));
    const QSize size = m_button->sizeHint();
    m_button->setGeometry((width() - size.width()) / 2, height() - 4 - size.height(), size.width(),
                          size.height());
    // An even share for the name, the test's columns and the links, and (unless every share is even) one
    // more share spread as the columns ask.
    const int columns = static_cast<int>(m_columns.size()) + 2;
    // With two test columns and a width of 1000, even shares are 250 each; otherwise the share is
    // 200 and the links get 190.
    const int w = width() / (m_look.evenShares ? columns : columns + 1);
    m_report->setColumnWidth(0, w);
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c)
        m_report->setColumnWidth(c + 1, m_look.evenShares ? w : w + m_columns[c].extraWidth);
    m_report->setColumnWidth(columns - 1, m_look.evenShares ? w : w - 10);
}

} // namespace testkit
