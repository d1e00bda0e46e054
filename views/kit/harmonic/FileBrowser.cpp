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
    // A file still on the disk keeps its row.
    const auto remove = [this, index] { return m_list->Remove(index) != TestFileList::Removal::notDeleted; };
    if (ConfirmRemoval(m_list ? std::function<bool()>(remove) : nullptr))
        Fill();
}

void CFileBrower::Analyse(int index)
{
    AnalyseStored(this, m_list, index, m_load);
}

void CFileBrower::LoadOther()
{
    LoadOtherTest(this, L"IEC谐波数据 (*.ihd_3_2)", m_load);
}

void CFileBrower::resizeEvent(QResizeEvent*)
{
    const int w = width() / 6;
    PlaceBrowser(this, m_report, m_button, {w, w + 10, w, w, w - 10});
}

bool ConfirmRemoval(const std::function<bool()>& remove)
{
    if (wm::MessageBox(nullptr, L"确定删除该测试文件？", L"删除", wm::MB_OKCANCEL | wm::MB_ICONQUESTION) !=
            wm::IDOK ||
        !remove)
        return false;
    if (!remove()) {
        wm::MessageBox(nullptr, L"删除测试文件失败，文件仍保留在测试目录中！", L"删除",
                       wm::MB_OK | wm::MB_ICONWARNING);
        return false;
    }
    return true;
}

void LoadOtherTest(QWidget* browser, const wchar_t* filter, const TestLoader& load)
{
    if (!load)
        return;
    wm::FileQuestion q;
    q.kind = wm::FileQuestionKind::OpenFiles;
    q.filter = filter;
    q.name = L"LoadTest";
    const auto paths = wm::AskFiles(q);
    if (paths.empty())
        return;
    browser->hide();
    load(QString::fromStdWString(paths.front()).toStdString());
}

void PlaceBrowser(QWidget* browser, compat::ui::ReportControl* report, QWidget* button,
                  std::initializer_list<int> widths)
{
    report->setGeometry(0, 0, browser->width(), std::max(0, browser->height() - 30));
    const QSize size = button->sizeHint();
    button->setGeometry((browser->width() - size.width()) / 2, browser->height() - 4 - size.height(),
                        size.width(), size.height());
    int c = 0;
    for (const int w : widths)
        report->setColumnWidth(c++, w);
}

} // namespace overtonia
