#include "views/PMTabulon/TrendExportDialog.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"
#include "views/PMTabulon/TrendExportPanes.h"
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/Tabulon/Dialogs.h"
#include "views/Tabulon/ExportProgress.h"

#include <QGroupBox>
#include <QMetaObject>
#include <QPushButton>

#include <cmath>
#include <thread>

namespace pmtabulon {

namespace winmsg = compat::winmsg;

namespace {

// By slot number (element slot or order slot), wrapping after sixteen.
constexpr COLORREF kSeriesColours[16] = {
    RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(0, 0, 255),   RGB(255, 0, 255),
    RGB(255, 128, 0), RGB(0, 255, 255),   RGB(128, 64, 0),  RGB(128, 128, 128),
    RGB(128, 0, 255), RGB(255, 128, 255), RGB(255, 255, 0), RGB(0, 128, 128),
    RGB(128, 128, 0), RGB(128, 0, 128),   RGB(255, 0, 128), RGB(0, 255, 128)};

COLORREF SeriesColour(int n)
{
    return kSeriesColours[((n % 16) + 16) % 16];
}

void Tell(const wchar_t* text)
{
    winmsg::MessageBox(nullptr, text, L"导出提示", winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
}

// "U1", "UΣA"; a harmonic entry "Harm_U1(3)".
std::wstring MakeSeriesCaption(const std::wstring& key, int slot, int order)
{
    if (order < 0)
        return key + (slot < 3 ? std::to_wstring(slot + 1) : std::wstring(L"ΣA"));
    return key + std::to_wstring(slot + 1) + L"(" + std::to_wstring(order) + L")";
}

} // namespace

CTrendExportOptionDlg::CTrendExportOptionDlg(QWidget* parent)
    : QDialog(parent), m_colours(DefaultTrendViewColours()), m_cover(GetDlgObjInterface()),
      m_templatePath(TrendReportTemplatePath())
{
    setObjectName(QStringLiteral("5005"));
    setWindowTitle(QStringLiteral("导出趋势"));
    resize(1011, 569);
    m_coverBox = new QGroupBox(QStringLiteral("封面信息"), this);
    m_coverBox->setGeometry(10, 5, 433, 543);
    auto* exportButton = new QPushButton(QStringLiteral("导出(&E)"), this);
    exportButton->setObjectName(QStringLiteral("1"));
    exportButton->setDefault(true);
    exportButton->setGeometry(780, 540, 100, 24);
    auto* cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("2"));
    cancelButton->setGeometry(890, 540, 100, 24);
    connect(exportButton, &QPushButton::clicked, this, [this]() { OnExport(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_progress = new tabulon::CExportProgress(this);
}

CTrendExportOptionDlg::~CTrendExportOptionDlg()
{
    m_pictures.End();
    if (m_chart)
        DeleteChartform(m_chart);
    // The cover's window is a child of this dialog: released before the dialog's children go.
    m_cover.reset();
}

void CTrendExportOptionDlg::SetSource(CPMCsvFileParaser* parser, const TrendViewColours& colours)
{
    m_parser = parser;
    m_colours = colours;
}

int CTrendExportOptionDlg::exec()
{
    Prepare();
    return QDialog::exec();
}

void CTrendExportOptionDlg::Prepare()
{
    CreateTrendChart();
    CreateCoverPane();
    CreatePanes();
}

void CTrendExportOptionDlg::CreateTrendChart()
{
    // Made again on every opening, in the colours the trend shows now.
    if (m_chart)
        DeleteChartform(m_chart);
    m_chart = CreateChartform();
    m_row = nullptr;
    if (!m_chart)
        return;
    QWidget* window = m_chart->Create(this, 0, L"", 1);
    m_chart->SetXLabelFormat(1);
    m_chart->SetBackColor(m_colours.background);
    m_chart->SetAxisColor(m_colours.rulerTicks);
    m_chart->SetGridColor(m_colours.grid);
    m_chart->SetReserveColor(m_colours.rulerArea);
    m_row = chart::ToWaveRow(CreateChartRow(L"", window, 0, L"", 0.0, 0));
    if (m_row) {
        m_row->SetGridColor(m_colours.grid);
        m_row->SetAxisColor(m_colours.rulerTicks);
        m_row->ShowLegend(1);
        m_chart->AddRow(m_row);
    }
    // The chart is only ever painted into the pictures.
    if (window)
        window->hide();
}

void CTrendExportOptionDlg::CreateCoverPane()
{
    if (!m_cover || m_cover->GetHwnd())
        return;
    if (QWidget* window = m_cover->Create(this)) {
        window->move(20, 20);
        window->show();
    }
}

void CTrendExportOptionDlg::CreatePanes()
{
    // Opened afresh on every opening: the parser is the view's one object whatever recording it holds now,
    // so the panes take the model's counts again (clearing the slots it lacks), and every harmonic entry
    // starts on the first element.
    delete m_items;
    delete m_harmonics;
    m_items = nullptr;
    m_harmonics = nullptr;
    if (!m_parser)
        return;
    m_harmonics = new CHarmCfgDlg(this);
    m_harmonics->Open(&m_data, QRect(QPoint(460, 270), QPoint(1000, 540)), m_parser->GetElementCount());
    m_items = new CNoOrderCfgDlg(this);
    m_items->Open(&m_data, QRect(QPoint(460, 0), QPoint(1000, 260)), m_parser->GetElementCount(),
                  m_parser->GetSigmaCount());
}

int CTrendExportOptionDlg::CountSelectedItems() const
{
    int n = 0;
    for (const TrendReportItem& item : m_data.normal)
        n += item.chosen ? 1 : 0;
    for (const TrendReportHarmonic& entry : m_data.harmonic)
        n += entry.chosen ? 1 : 0;
    return n;
}

void CTrendExportOptionDlg::OnExport()
{
    if (!TestInstallWord()) {
        winmsg::MessageBox(nullptr, L"建立word应用程序错误,请确认已安装Word产品!", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return;
    }
    if (!m_chart || !m_row || !m_parser) {
        Tell(L"导出报表功能异常，请联系开发商！");
        return;
    }
    m_parser->Rewind();
    const uint32_t frames = m_parser->GetFrameCount();
    if (frames == 0) {
        Tell(L"数据文件中没有数据！");
        return;
    }
    if (CountSelectedItems() == 0) {
        Tell(L"请选择需要导出的趋势项！");
        return;
    }
    const std::wstring path = tabulon::AskSavePath(L"趋势报表 (*.docx)", L"docx", L"TrendReportFile");
    if (path.empty())
        return;
    m_outputPath = path;
    m_outcome = Outcome::None;
    m_cancel = false;
    m_secondsPerFrame = m_parser->FrameInterval() / 1000.0;
    m_chart->SetXRange(0, (frames + 5) * m_secondsPerFrame);
    m_pictures.Begin(m_chart);
    m_lastPictureFolder = m_pictures.Folder();
    m_entryPictures.clear();
    if (m_cover)
        m_cover->GetInfo(&m_coverInfo);

    std::thread worker;
    m_progress->SetActions([this, &worker]() { worker = std::thread([this]() { ExportThread(); }); },
                           [this]() { m_cancel = true; }, [this]() { winmsg::OpenDocument(m_outputPath); });
    m_progress->exec();
    // The dialog closes only after the worker's last report; a box the worker still asks is answered here.
    if (worker.joinable())
        winmsg::JoinServingSends([&worker]() { worker.join(); });
    m_parser->Rewind();
    m_pictures.End();
}

void CTrendExportOptionDlg::ExportThread()
{
    tabulon::CExportProgress* progress = m_progress;
    const auto post = [progress](auto call) {
        QMetaObject::invokeMethod(progress, call, Qt::QueuedConnection);
    };
    tabulon::ExportTimeSpan span;
    ReadTrendReportSpan(*m_parser, span);
    const uint32_t frames = m_parser->GetFrameCount();
    const int total = CountSelectedItems() * static_cast<int>(frames + 1);
    post([progress, total]() { progress->Reset(total); });
    m_data.Reset();
    if (!CollectItems(0) || !CollectItems(1)) {
        m_outcome = Outcome::Cancelled;
        post([progress]() { progress->Close(); });
        return;
    }
    const bool written =
        ExportWordReport(m_coverInfo, span, m_outputPath, m_templatePath, m_data, m_entryPictures, &m_cancel);
    if (!written && m_cancel) {
        m_outcome = Outcome::Cancelled;
        post([progress]() { progress->Close(); });
        return;
    }
    if (!written) {
        // Nothing to open: the dialog names what was not written and offers only to close.
        m_outcome = Outcome::Failed;
        const QString path = QString::fromStdWString(m_outputPath);
        post([progress, path]() { progress->Failed(path); });
        return;
    }
    m_outcome = Outcome::Written;
    post([progress]() { progress->Finished(); });
}

bool CTrendExportOptionDlg::CollectItems(int kind)
{
    tabulon::CExportProgress* progress = m_progress;
    const int count = kind == 0 ? kReportItems : kReportHarmonics;
    for (int entry = 0; entry < count; ++entry) {
        if (!(kind == 0 ? m_data.normal[static_cast<size_t>(entry)].chosen
                        : m_data.harmonic[static_cast<size_t>(entry)].chosen))
            continue;
        EntryPoints points(kind == 0 ? kReportSlots : kReportOrders);
        int64_t lastFrame = -1;
        const auto point = [&](int slot, double value, uint32_t frame) {
            if (static_cast<int64_t>(frame) != lastFrame) {
                lastFrame = frame;
                QMetaObject::invokeMethod(
                    progress, [progress]() { progress->Step(); }, Qt::QueuedConnection);
            }
            if (!std::isnan(value) && slot >= 0 && static_cast<size_t>(slot) < points.size())
                points[static_cast<size_t>(slot)].emplace_back(frame * m_secondsPerFrame, value);
        };
        if (!CollectTrendReportEntry(*m_parser, m_data, kind, entry, &m_cancel, point))
            return false;
        // The picture is taken on the user-interface thread while the worker waits; it holds no lock.
        std::wstring picture;
        QMetaObject::invokeMethod(
            this, [&]() { picture = OnItemDone(kind, entry, points); }, Qt::BlockingQueuedConnection);
        if (!picture.empty())
            m_entryPictures[kind == 0 ? entry : kReportItems + entry] = picture;
    }
    return true;
}

std::wstring CTrendExportOptionDlg::OnItemDone(int kind, int entry, const EntryPoints& points)
{
    if (!m_row)
        return {};
    const TrendReportHarmonic* harm = kind == 1 ? &m_data.harmonic[static_cast<size_t>(entry)] : nullptr;
    const std::wstring key =
        PmReportItemKey(harm ? kReportItems + std::clamp(harm->itemIndex, 0, kReportHarmonics - 1) : entry);
    std::vector<int> handles;
    for (size_t s = 0; s < points.size(); ++s) {
        const bool chosen = harm || m_data.normal[static_cast<size_t>(entry)].elementChosen[s];
        if (!chosen)
            continue;
        const int slot = static_cast<int>(s);
        const int handle = m_row->AddChannel(L"", SeriesColour(slot), 0.0, -1.0);
        if (handle < 0)
            continue;
        handles.push_back(handle);
        for (const auto& [x, y] : points[s])
            m_row->AddSample(handle, y, x, true, false);
        const std::wstring name =
            harm ? MakeSeriesCaption(key, harm->element, harm->orders[s]) : MakeSeriesCaption(key, slot, -1);
        m_row->SetChannelName(handle, name.c_str());
        m_row->FitChannel(handle);
    }
    m_chart->Redraw();
    const std::wstring picture = m_pictures.Capture();
    m_row->ClearAllData();
    for (const int handle : handles)
        m_row->RemoveChannel(handle);
    if (m_captured)
        m_captured(kind, entry);
    return picture;
}

} // namespace pmtabulon
