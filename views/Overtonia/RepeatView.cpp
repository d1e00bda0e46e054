/*
 * Compares the stored tests ticked in a file list and shows how far their averages spread, order
 * by order. UpdateData delivers the limit table and the file list, both borrowed; FillFiles and
 * AddFiles turn the list into rows that carry a file's key. Analyse goes from the ticked rows back
 * to the files by key, works out mean, maximum, minimum and deviations for orders 2 to 40, and
 * writes them to the results table and the chart. ExportTo reads the captions and the chart it
 * left behind, so it has to run after Analyse. Without a file list, adding and analysing do
 * nothing.
 */
#include "views/Overtonia/RepeatView.h"

#include "base/ProgramFolder.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/ReportControl.h"
#include "compat/ui/bizchart/CXTPChartControl.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/IReport.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/core/QueryLimits.h"
#include "views/kit/harmonic/Dialogs.h"

#include <QDir>
#include <QPushButton>

#include <cmath>
#include <cstdio>

namespace overtonia {

namespace wm = compat::winmsg;
using compat::ui::CCheckRecordItem;
using compat::ui::ReportControl;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;

namespace {

// The order here is the order in which AddRow appends its cells; ExportTo uses the captions again
// as the report's first heading row.
const QString kFileColumns[5] = {QStringLiteral("结果名称"), QStringLiteral("测试时间"),
                                 QStringLiteral("测试时长"), QStringLiteral("受试设备类型"),
                                 QStringLiteral("限值判定")};
// Analyse writes its cells by these positions: 1 mean, 2 limit, 3 and 4 the deviations upwards and
// downwards.
const QString kResultColumns[5] = {QStringLiteral("谐波次数"), QStringLiteral("平均值(A)"),
                                   QStringLiteral("限值(A)"), QStringLiteral("最大平均值溢出"),
                                   QStringLiteral("最小平均值溢出")};
// The first two colour the bars of the two series and their legend squares; the third marks single
// bars beyond the 5 % lines.
const QColor kMaxColour(211, 155, 101), kMinColour(153, 166, 109), kOverColour(255, 0, 0);

// A list row that knows its test file.
class CRepeatFileRecord : public ReportRecord {
public:
    explicit CRepeatFileRecord(int key) : m_key(key) {}
    int Key() const { return m_key; }

private:
    // The file's key in the TestFileList. Analyse looks the file up by it each time and passes
    // over a key that is no longer found, so a row never holds a pointer to a file; sorting the
    // rows does not disturb the link either.
    int m_key;
};

// The format must take exactly one double. A longer result is cut at 63 characters instead of
// running over the buffer. Text("%.2f %%", 4.1667) gives "4.17 %".
QString Text(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

ReportControl* MakeTable(QWidget* parent, int id, const QString (&columns)[5])
{
    auto* table = new ReportControl(parent);
    table->setObjectName(QString::number(id));
    // No cell opens an editor; the file list still takes the clicks on its check boxes, which a list
    // that refuses editing would refuse as well.
    table->SetAllowEdit(id == 6030);
    table->SetGridColor(RGB(162, 193, 233));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int c = 0; c < 5; ++c)
        table->AddColumn(columns[c], 100, c == 0 && id == 6030 ? Qt::AlignLeft : Qt::AlignCenter);
    return table;
}

// Analyse calls this before it changes any result, so a refused choice leaves the previous
// comparison on the screen and ready for export.
void Warn(const wchar_t* text)
{
    wm::MessageBox(nullptr, text, L"对比文件", wm::MB_OK | wm::MB_ICONWARNING);
}

} // namespace

CRepeatView::CRepeatView(QWidget* parent) : CBaseChart(parent)
{
    m_files = MakeTable(this, 6030, kFileColumns);
    m_results = MakeTable(this, 6031, kResultColumns);
    // The 39 rows are made once and stay: order n sits in row n - 2, and Analyse changes their
    // captions only.
    for (int n = 2; n <= 40; ++n) {
        auto row = std::make_unique<ReportRecord>();
        row->AddItem(std::make_unique<ReportRecordItem>(QString::number(n)));
        for (int c = 1; c < 5; ++c)
            row->AddItem(std::make_unique<ReportRecordItem>());
        m_results->AddRecord(std::move(row));
    }
    m_results->Populate();
    m_add = new QPushButton(QStringLiteral("添加其他测试"), this);
    m_add->setObjectName(QStringLiteral("6028"));
    m_start = new QPushButton(QStringLiteral("开始分析"), this);
    m_start->setObjectName(QStringLiteral("6026"));
    connect(m_add, &QPushButton::clicked, this, [this] { AddFiles(); });
    connect(m_start, &QPushButton::clicked, this, [this] { Analyse(); });

    m_chart = new compat::ui::CXTPChartControl(this);
    auto& content = m_chart->GetContent();
    content.AddTitle(QStringLiteral("重复性测试"));
    // The order of the two series counts: Analyse takes series 0 as the upward deviations and
    // series 1 as the downward ones.
    auto& high = content.AddSeries(QStringLiteral("最大平均值溢出"), compat::ui::ChartSeriesKind::Bar);
    high.SetPointLabelsVisible(false);
    high.SetColor(kMaxColour);
    auto& low = content.AddSeries(QStringLiteral("最小平均值溢出"), compat::ui::ChartSeriesKind::Bar);
    low.SetPointLabelsVisible(false);
    low.SetColor(kMinColour);
    auto& diagram = content.GetDiagram();
    diagram.GetAxisX().SetTitle(QStringLiteral("谐波次数"));
    diagram.GetAxisX().SetViewRange(0, 20);
    diagram.GetAxisY().SetTitle(QStringLiteral("%"));
    // The smallest test lies at or below the mean, so its bars point downwards and the axis needs
    // a negative half.
    diagram.GetAxisY().SetRange(-20, 20);
    diagram.SetAllowScroll(false);
    diagram.SetAllowZoom(true);
    diagram.SetPaneFillMode(1);
    const QColor colours[3] = {kMaxColour, kMinColour, kOverColour};
    const QString texts[3] = {QStringLiteral("最大平均值溢出"), QStringLiteral("最小平均值溢出"),
                              QStringLiteral("超出限值")};
    // Red belongs to single bars and not to a series, so the legend is made of separate controls.
    // They are children of the chart, and resizeEvent places them in the chart's coordinates.
    for (int k = 0; k < 3; ++k) {
        m_squares[k] = new COwnStatic(m_chart);
        m_squares[k]->SetBackColor(colours[k]);
        m_labels[k] = new COwnStatic(m_chart);
        m_labels[k]->setText(texts[k]);
    }
}

// Both pointers are kept, not copied, so the objects must live until the view is gone or another
// notification replaces them. A new limit table changes nothing on the screen until the next
// Analyse.
void CRepeatView::UpdateData(int id, const void* data)
{
    if (id == notify::limitSource) {
        m_limits = static_cast<const HarmonicLimitTable*>(data);
    } else if (id == notify::fileList) {
        // The notification hands over a const pointer, but AddFiles puts the chosen files into
        // this same list.
        m_list = const_cast<TestFileList*>(static_cast<const TestFileList*>(data));
        FillFiles();
    }
}

// Rebuilds every row from the list, so ticks set before are lost. Entries without a file get no
// row.
void CRepeatView::FillFiles()
{
    if (!m_list)
        return;
    m_files->RemoveAllRecords();
    for (const auto& [key, file] : m_list->Files())
        if (file)
            AddRow(key, *file);
    m_files->Populate();
    // Sorts by test time. Shade must follow, since it colours by position; AddFiles does not sort,
    // so its rows are not moved into time order.
    m_files->sortItems(1, Qt::AscendingOrder);
    Shade();
}

// Appends the row only; the caller has to call Populate and Shade once its rows are in.
void CRepeatView::AddRow(int key, const CHarmonicTestFile& file)
{
    auto row = std::make_unique<CRepeatFileRecord>(key);
    auto check = std::make_unique<CCheckRecordItem>(0, 15);
    check->SetCaption(QString::fromStdString(file.GetFileName()));
    row->AddItem(std::move(check));
    const HarmonicTestSettings& s = file.Settings();
    // The file list as a whole allows editing for the sake of its check boxes, so each text cell
    // is locked by itself.
    for (const std::string& text :
         {file.GetTestTime(), DurationText(s.standard.durationMs),
          ClassText(s.standard.equipmentClass, s.standard.powerRange), file.GetResult()})
        row->AddItem(std::make_unique<ReportRecordItem>(QString::fromStdString(text)))->SetEditable(false);
    m_files->AddRecord(std::move(row));
}

// Stripes by the row's present position, odd rows bluish, and therefore has to run again whenever
// rows are added or sorted.
void CRepeatView::Shade()
{
    for (ReportControl* table : {m_files, m_results})
        for (int r = 0; r < table->topLevelItemCount(); ++r)
            if (ReportRecord* row = ReportRecord::FromTreeItem(table->topLevelItem(r)))
                row->SetBackgroundColor(r % 2 == 1 ? RGB(227, 239, 255) : RGB(255, 255, 255));
}

void CRepeatView::AddFiles()
{
    if (!m_list)
        return;
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::OpenFiles;
    question.filter = L"IEC谐波数据 (*.ihd_3_2)";
    for (const std::wstring& chosen : wm::AskFiles(question)) {
        // The list keeps the file and the row only its key. When the key finds no file, no row
        // appears for that choice.
        const int key = m_list->Add(QString::fromStdWString(chosen).toStdString());
        if (CHarmonicTestFile* added = m_list->Find(key))
            AddRow(key, *added);
    }
    m_files->Populate();
    Shade();
}

// Only the box changes here; Analyse reads the boxes afresh when it starts.
void CRepeatView::Tick(int row, bool on)
{
    if (ReportRecord* record = ReportRecord::FromTreeItem(m_files->topLevelItem(row)))
        if (auto* check = dynamic_cast<CCheckRecordItem*>(record->GetItem(0))) {
            check->SetChecked(on);
            m_files->viewport()->update();
        }
}

// Works in stages: collect the ticked files, refuse unsuitable choices, gather sums and extremes,
// then write table and chart. Nothing of the last comparison is touched before both checks have
// passed.
void CRepeatView::Analyse()
{
    if (!m_list)
        return;
    std::vector<const CHarmonicTestFile*> files;
    std::vector<int> keys;
    for (int r = 0; r < m_files->topLevelItemCount(); ++r) {
        auto* row = dynamic_cast<CRepeatFileRecord*>(ReportRecord::FromTreeItem(m_files->topLevelItem(r)));
        auto* check = row ? dynamic_cast<CCheckRecordItem*>(row->GetItem(0)) : nullptr;
        if (!check || !check->IsChecked())
            continue;
        if (const CHarmonicTestFile* file = m_list->Find(row->Key())) {
            files.push_back(file);
            keys.push_back(row->Key());
        }
    }
    if (files.size() < 2 || files.size() > 10) {
        Warn(L"请选择2-10个测试文件进行对比分析!");
        return;
    }
    // All files are measured against the first. The power range has to agree only for equipment
    // class 2; in other classes tests with different ranges are accepted, and the first file's
    // range goes to the limits below.
    const HarmonicStandardSettings& first = files.front()->Settings().standard;
    for (const CHarmonicTestFile* file : files) {
        const HarmonicStandardSettings& s = file->Settings().standard;
        if (s.equipmentClass != first.equipmentClass || s.durationMs != first.durationMs ||
            (first.equipmentClass == 2 && s.powerRange != first.powerRange)) {
            Warn(L"请加载相同测试条件下的测试结果文件!");
            return;
        }
    }
    const double t = static_cast<double>(files.size());
    // Indexed by the order itself, hence 41 places with 0 and 1 unused. The sums start at zero
    // here, while the member arrays still hold the last run and must be refilled.
    std::array<double, 41> sum{};
    m_max.fill(0);
    // No order's average reaches 16 A: the standard covers at most 16 A per phase.
    m_min.fill(16.0);
    double pf = 0, fundamental = 0, power = 0;
    // Remembers which files went into the result, so that ticks changed later do not alter the
    // report's file rows.
    m_compared = keys;
    for (const CHarmonicTestFile* file : files) {
        for (int n = 2; n <= 40; ++n) {
            const double v = file->Average(0, n);
            sum[n] += v;
            m_max[n] = std::max(m_max[n], v);
            m_min[n] = std::min(m_min[n], v);
        }
        pf += file->MaxPowerFactor(0);
        fundamental += file->MaxFundamental(0);
        power += file->MaxPower(0);
    }
    pf /= t;
    fundamental /= t;
    power /= t;
    // Without limits for the class, or without a limit table, the limit stays -1 and its cell
    // shows dashes; the deviations are still worked out.
    std::unique_ptr<CQueryLimits> limits = CreateQueryLimits(first.equipmentClass);
    if (limits)
        limits->SetLimitTable(m_limits, first.powerRange);
    auto& content = m_chart->GetContent();
    auto& high = content.GetSeries(0).GetPoints();
    auto& low = content.GetSeries(1).GetPoints();
    high.RemoveAll();
    low.RemoveAll();
    auto& diagram = content.GetDiagram();
    diagram.SetAllowScroll(true);
    // The lines are added on every run, so the old pair has to go first or they would pile up.
    diagram.GetAxisY().RemoveAllConstantLines();
    for (double at : {5.0, -5.0}) {
        auto& line = diagram.GetAxisY().AddConstantLine(QStringLiteral("限值1"), at);
        line.SetColor(QColor(0, 255, 0));
        line.SetShowInLegend(false);
    }
    for (int n = 2; n <= 40; ++n) {
        m_mean[n] = sum[n] / t;
        // The limits the judging sets, on the means of the tests' maxima: class C above 25 W from the
        // fundamental current (order 3 with the power factor), at 25 W or less and class D from the power.
        const double limit =
            limits && m_limits ? limits->GetLimitFor(n, LimitBasis{fundamental, pf, power}) : -1;
        ReportRecord* row = m_results->GetRecord(n - 2);
        row->GetItem(1)->SetCaption(Text("%f", m_mean[n]));
        row->GetItem(2)->SetCaption(limit == -1 ? QStringLiteral("------") : Text("%f", limit));
        // A mean of 0 has no deviation: no test drew that order.
        if (m_mean[n] == 0) {
            m_dx[n] = m_dn[n] = 0;
            row->GetItem(3)->SetCaption(QStringLiteral("------"));
            row->GetItem(4)->SetCaption(QStringLiteral("------"));
        } else {
            // Per cent of the mean. Averages of 0.9, 1.0 and 1.1 A have the mean 1.0, which gives
            // "10.00 %" and "-10.00 %"; both bars turn red, being beyond 5 and -5.
            m_dx[n] = (m_max[n] - m_mean[n]) / m_mean[n] * 100;
            m_dn[n] = (m_min[n] - m_mean[n]) / m_mean[n] * 100;
            row->GetItem(3)->SetCaption(Text("%.2f %%", m_dx[n]));
            row->GetItem(4)->SetCaption(Text("%.2f %%", m_dn[n]));
        }
        // An order with mean 0 still gets its point, at height 0, so both series hold all 39
        // orders.
        high.Add(n, m_dx[n]);
        if (m_mean[n] != 0 && m_dx[n] > 5)
            high.GetAt(high.GetCount() - 1).SetColor(kOverColour);
        low.Add(n, m_dn[n]);
        if (m_mean[n] != 0 && m_dn[n] < -5)
            low.GetAt(low.GetCount() - 1).SetColor(kOverColour);
    }
    diagram.GetAxisX().SetViewAutoRange(true);
    diagram.GetAxisY().SetViewAutoRange(true);
    m_results->viewport()->update();
    m_chart->Redraw();
    Shade();
    // From here on CanExport answers true; nothing in the view resets it.
    m_analysed = true;
}

// Writes one table with both lists, then the chart as a picture. The unit argument is ignored,
// because the comparison is not kept per unit.
int CRepeatView::ExportTo(report::IReport* report, int)
{
    if (!report)
        return 0;
    // The picture needs all orders in view and no scrolling; the settings for the screen come back
    // at the end.
    auto& diagram = m_chart->GetContent().GetDiagram();
    diagram.SetAllowScroll(false);
    diagram.SetAllowZoom(false);
    diagram.GetAxisX().SetViewAutoRange(true);
    const int k = static_cast<int>(m_compared.size()), r = m_results->topLevelItemCount();
    // Report rows count from 1: heading, k files, second heading, r results. With 3 files and 39
    // orders that is 44 rows: files in 2 to 4, the second heading in 5, results in 6 to 44.
    report::ReportTable* table = report->AddTable(r + k + 2, 5, 1);
    for (int c = 0; c < 5; ++c)
        report->SetCellText(table, 1, c + 1, kFileColumns[c].toStdWString(), false, false);
    int at = 2;
    for (int i = 0; i < m_files->topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<CRepeatFileRecord*>(ReportRecord::FromTreeItem(m_files->topLevelItem(i)));
        if (!row || std::find(m_compared.begin(), m_compared.end(), row->Key()) == m_compared.end())
            continue;
        for (int c = 0; c < 5; ++c)
            report->SetCellText(table, at, c + 1, row->GetItem(c)->GetCaption().toStdWString(), false, false);
        ++at;
    }
    for (int c = 0; c < 5; ++c)
        report->SetCellText(table, k + 2, c + 1, kResultColumns[c].toStdWString(), false, false);
    for (int i = 0; i < r; ++i) {
        ReportRecord* row = m_results->GetRecord(i);
        for (int c = 0; c < 5; ++c)
            report->SetCellText(table, k + 3 + i, c + 1, row->GetItem(c)->GetCaption().toStdWString(), false,
                                false);
    }
    const std::string folder = Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000");
    QDir().mkpath(QString::fromStdString(folder));
    // Each export overwrites the same file, so the report must have taken the picture in before
    // the next one is saved. If saving fails, the report keeps the table and gets no picture.
    const std::string path = Utility::JoinPath(folder, "temp.jpg");
    if (m_chart->SaveAsImage(QString::fromStdString(path), m_chart->size()))
        report->InsertPicture(QString::fromStdString(path).toStdWString());
    diagram.GetAxisX().SetViewRange(0, 20);
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
    return 0;
}

// The list takes the top third, then come the buttons, then results and chart side by side. At a
// height of 600 the list is 200 high, the buttons start at 207 and the lower part at 235 with 365
// left. The max calls keep sizes from going negative in a tiny window.
void CRepeatView::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    m_files->setGeometry(3, 3, std::max(0, w - 6), h / 3);
    const int c = std::max(30, w / 5);
    // The offsets add up to zero, so the columns still fill 5c. At a width of 900, c is 180 and
    // the widths are 180, 210, 160, 170 and 180. The floor of 30 keeps the narrowest at 10.
    const int fileWidths[5] = {c, c + 30, c - 20, c - 10, c};
    for (int k = 0; k < 5; ++k)
        m_files->setColumnWidth(k, fileWidths[k]);
    const int m = (w - 270) / 2;
    m_add->setGeometry(m + 20, h / 3 + 7, 90, 25);
    m_start->setGeometry(m + 170, h / 3 + 7, 70, 25);
    m_results->setGeometry(3, h / 3 + 35, std::max(0, w / 3 - 3), std::max(0, h - h / 3 - 35));
    const int rc = std::max(30, (w / 3 - 3) / 5);
    const int resultWidths[5] = {rc - 20, rc, rc, rc + 10, rc + 10};
    for (int k = 0; k < 5; ++k)
        m_results->setColumnWidth(k, resultWidths[k]);
    m_chart->setGeometry(w / 3, h / 3 + 35, std::max(0, w - w / 3), std::max(0, h - h / 3 - 35));
    // Counted from the chart's left edge. At a width of 900 the chart is 600 wide, the squares
    // stand at 496 and the texts end at 592, just inside its right edge.
    const int x = 2 * w / 3 - 104;
    const int ys[3] = {3, 18, 32}, ly[3] = {0, 14, 29};
    for (int k = 0; k < 3; ++k) {
        m_squares[k]->setGeometry(x, ys[k], 10, 10);
        m_labels[k]->setGeometry(x + 15, ly[k], 81, k == 2 ? 14 : 13);
    }
}

} // namespace overtonia
