#include "views/kit/harmonic/FileBrowser.h"

#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>

namespace overtonia {
namespace {

namespace wm = compat::winmsg;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;

const QString kLinks[2] = {QStringLiteral("删除"), QStringLiteral("分析")};

// A row of the browser: its list index and path.
class CTestFileRecord : public ReportRecord {
public:
    CTestFileRecord(int index, std::string path) : m_index(index), m_path(std::move(path)) {}
    int Index() const { return m_index; }
    const std::string& Path() const { return m_path; }

private:
    int m_index;
    std::string m_path;
};

ReportRecordItem* Text(ReportRecord& row, const std::string& text)
{
    auto* item = row.AddItem(std::make_unique<ReportRecordItem>(QString::fromStdString(text)));
    item->SetEditable(false);
    return item;
}

} // namespace

CLinkRecordItem::CLinkRecordItem(std::function<void(int)> onLink)
    : ReportRecordItem(kLinks[0] + QStringLiteral("  ") + kLinks[1]), m_onLink(std::move(onLink))
{
}

QRect CLinkRecordItem::LinkRect(const QRect& cell, const QFont& font, int link)
{
    const QFontMetrics metrics(font);
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    const int w0 = metrics.horizontalAdvance(kLinks[0]), w1 = metrics.horizontalAdvance(kLinks[1]);
    const int left = cell.left() + (cell.width() - (w0 + gap + w1)) / 2;
    return link == 0 ? QRect(left, cell.top(), w0, cell.height())
                     : QRect(left + w0 + gap, cell.top(), w1, cell.height());
}

void CLinkRecordItem::Draw(compat::ui::ReportDrawArgs& args) const
{
    DrawBackground(args);
    QFont font = args.option.font;
    font.setUnderline(true);
    args.painter->save();
    args.painter->setFont(font);
    args.painter->setPen(QColor(0, 0, 255));
    for (int k = 0; k < 2; ++k)
        args.painter->drawText(LinkRect(args.option.rect, args.option.font, k), Qt::AlignCenter, kLinks[k]);
    args.painter->restore();
}

void CLinkRecordItem::OnClick(const compat::ui::ReportClickArgs& click)
{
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

CFileBrower::CFileBrower(TestFileList* list, Loader load, QWidget* parent)
    : QWidget(parent), m_list(list), m_load(std::move(load))
{
    setObjectName(QStringLiteral("6041"));
    m_report = new compat::ui::ReportControl(this);
    m_report->setObjectName(QStringLiteral("6198"));
    m_report->SetGridColor(RGB(162, 193, 233));
    m_report->setRootIsDecorated(false);
    m_report->setSelectionMode(QAbstractItemView::NoSelection);
    const int w = 160;
    m_report->AddColumn(QStringLiteral("文件名称"), w, Qt::AlignCenter);
    m_report->AddColumn(QStringLiteral("测试时间"), w + 10, Qt::AlignCenter);
    m_report->AddColumn(QStringLiteral("测试时长"), w, Qt::AlignCenter);
    m_report->AddColumn(QStringLiteral("受试设备类型"), w, Qt::AlignCenter);
    m_report->AddColumn(QStringLiteral("操作"), w - 10, Qt::AlignCenter);
    m_report->setSortingEnabled(true);
    m_report->sortByColumn(1, Qt::AscendingOrder);
    connect(m_report->header(), &QHeaderView::sortIndicatorChanged, this, [this] { Colour(); });
    auto* button = new QPushButton(QStringLiteral("加载其他测试"), this);
    button->setObjectName(QStringLiteral("6199"));
    m_button = button;
    connect(button, &QPushButton::clicked, this, [this] { LoadOther(); });
    Fill();
}

void CFileBrower::Fill()
{
    m_report->setSortingEnabled(false);
    m_report->RemoveAllRecords();
    if (m_list) {
        for (const auto& [index, file] : m_list->Files()) {
            auto row = std::make_unique<CTestFileRecord>(index, file->GetFilePath());
            const HarmonicStandardSettings& h = file->Settings().standard;
            Text(*row, file->GetFileName());
            Text(*row, file->GetTestTime());
            Text(*row, DurationText(h.durationMs));
            Text(*row, ClassText(h.equipmentClass, h.powerRange));
            row->AddItem(std::make_unique<CLinkRecordItem>([this, index = index](int link) {
                if (link == 0)
                    Delete(index);
                else
                    Analyse(index);
            }));
            m_report->AddRecord(std::move(row));
        }
    }
    m_report->setSortingEnabled(true);
    m_report->Populate();
    Colour();
}

void CFileBrower::Colour()
{
    for (int r = 0; r < m_report->topLevelItemCount(); ++r) {
        if (auto* row = ReportRecord::FromTreeItem(m_report->topLevelItem(r)))
            row->SetBackgroundColor(r % 2 == 1 ? RGB(227, 238, 255) : RGB(255, 255, 255));
    }
    m_report->viewport()->update();
}

void CFileBrower::Delete(int index)
{
    if (wm::MessageBox(nullptr, L"确定删除该测试文件？", L"删除", wm::MB_OKCANCEL | wm::MB_ICONQUESTION) !=
            wm::IDOK ||
        !m_list)
        return;
    if (m_list->Remove(index) == TestFileList::Removal::notDeleted) {
        // The file is still on the disk: its row stays, and the user learns why.
        wm::MessageBox(nullptr, L"删除测试文件失败，文件仍保留在测试目录中！", L"删除",
                       wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    Fill();
}

void CFileBrower::Analyse(int index)
{
    CHarmonicTestFile* file = m_list ? m_list->Find(index) : nullptr;
    if (!file || !m_load)
        return;
    const std::string path = file->GetFilePath();
    hide();
    m_load(path);
}

void CFileBrower::LoadOther()
{
    if (!m_load)
        return;
    wm::FileQuestion q;
    q.kind = wm::FileQuestionKind::OpenFiles;
    q.filter = L"IEC谐波数据 (*.ihd_3_2)";
    q.name = L"LoadTest";
    const auto paths = wm::AskFiles(q);
    if (paths.empty())
        return;
    hide();
    m_load(QString::fromStdWString(paths.front()).toStdString());
}

void CFileBrower::resizeEvent(QResizeEvent*)
{
    m_report->setGeometry(0, 0, width(), std::max(0, height() - 30));
    const QSize size = m_button->sizeHint();
    m_button->setGeometry((width() - size.width()) / 2, height() - 4 - size.height(), size.width(),
                          size.height());
    const int w = width() / 6;
    const int widths[5] = {w, w + 10, w, w, w - 10};
    for (int c = 0; c < 5; ++c)
        m_report->setColumnWidth(c, widths[c]);
}

} // namespace overtonia
