#include "views/iec61000_3_12/FileList.h"

#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/FileBrowser.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <QPushButton>

namespace iec312 {
namespace {

namespace wm = compat::winmsg;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;

void Text(ReportRecord& row, const std::string& text)
{
    auto* item = row.AddItem(std::make_unique<ReportRecordItem>(QString::fromStdString(text)));
    item->SetEditable(false);
}

} // namespace

CFileList::CFileList(TestFileIndex* index, Loader load, QWidget* parent)
    : QWidget(parent), m_index(index), m_load(std::move(load))
{
    setObjectName(QStringLiteral("8020"));
    setAutoFillBackground(true);
    m_report = new compat::ui::ReportControl(this);
    m_report->setObjectName(QStringLiteral("8044"));
    m_report->SetGridColor(RGB(162, 193, 233));
    m_report->setRootIsDecorated(false);
    m_report->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* caption : {"文件名称", "测试时间", "测试时长", "限值类型", "操作"})
        m_report->AddColumn(QString::fromUtf8(caption), 120, Qt::AlignCenter);
    auto* button = new QPushButton(QStringLiteral("加载其他测试"), this);
    button->setObjectName(QStringLiteral("8043"));
    m_button = button;
    connect(button, &QPushButton::clicked, this, [this] { LoadOther(); });
    Fill();
}

void CFileList::Fill()
{
    m_report->RemoveAllRecords();
    if (m_index) {
        int r = 0;
        for (const auto& [index, file] : m_index->Files()) {
            auto row = std::make_unique<ReportRecord>();
            const StandardSettings& s = file->Settings().standard;
            Text(*row, file->GetFileName());
            Text(*row, file->GetTestTime());
            Text(*row, overtonia::DurationText(s.testTimeMs));
            Text(*row, LimitTableName(s.limitTable));
            row->AddItem(std::make_unique<overtonia::CLinkRecordItem>([this, index = index](int link) {
                if (link == 0)
                    Delete(index);
                else
                    Analyse(index);
            }));
            if (r++ % 2 == 1)
                row->SetBackgroundColor(RGB(227, 239, 255));
            m_report->AddRecord(std::move(row));
        }
    }
    m_report->Populate();
}

void CFileList::Delete(int index)
{
    // A file that stays in the list after its removal is still on the disk: its row stays.
    const auto remove = [this, index] { return m_index->Remove(index) || !m_index->Find(index); };
    if (overtonia::ConfirmRemoval(m_index ? std::function<bool()>(remove) : nullptr))
        Fill();
}

void CFileList::Analyse(int index)
{
    overtonia::AnalyseStored(this, m_index, index, m_load);
}

void CFileList::LoadOther()
{
    overtonia::LoadOtherTest(this, L"IEC谐波数据 (*.ihd_3_12)", m_load);
}

void CFileList::resizeEvent(QResizeEvent*)
{
    const int w = width() / 5;
    overtonia::PlaceBrowser(this, m_report, m_button, {w, w, w, w, w});
}

} // namespace iec312
