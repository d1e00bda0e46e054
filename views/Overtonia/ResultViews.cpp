/*
 * Makes the result views by their ids and draws the evaluated test as bar charts, frame curves and
 * a table. The chart classes share one scheme in CChartView: a constructor sets up the chart,
 * UpdateData fills the unit list, and Draw rebuilds the points for the chosen unit from the
 * evaluator or from stored frames. A hidden chart is not redrawn for a changed choice; showEvent
 * catches up. Export selects a unit silently, draws, saves a picture and puts the selection back.
 * The table view is filled in SetFrames and needs the unit flags before that.
 */
#include "views/Overtonia/ResultViews.h"

#include "views/Overtonia/RealTimeView.h"
#include "views/Overtonia/RepeatView.h"

#include "base/ProgramFolder.h"
#include "report/word_report/IReport.h"
#include "views/kit/harmonic/core/LimitCompare.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ResultTable.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace overtonia {
namespace {

using compat::ui::ChartSeriesKind;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;

// Used by the order charts' legend; the normal colour is also that of every series InitChart
// makes.
const QColor kFailColour(255, 0, 0), kNotApplicableColour(0, 0, 255), kNormalColour(211, 155, 101);

QComboBox* List(QWidget* parent, int id)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::number(id));
    box->setMaxVisibleItems(10);
    return box;
}

QLabel* Label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// The table's numbers: eight decimals on the screen; four in a report, whose nine columns share the width
// of a page, where "1.08000000" broke over two lines ("1.0800" above "0000"). Four decimals of an ampere
// are a tenth of a milliampere, finer than any limit of the classes is given.
QString Number(double v, bool report = false)
{
    // A NaN shows as dashes, like a missing limit, and not as the text "nan".
    return std::isnan(v) ? QStringLiteral("------") : QString::asprintf(report ? "%.4lf" : "%.8lf", v);
}

// Cells returns its values in this order. Columns 5 and 6 judge the average against both limits,
// column 8 the maximum against the second limit only.
const QString kTableColumns[9] = {
    QStringLiteral("谐波次数"),   QStringLiteral("限值1"),  QStringLiteral("限值2"),
    QStringLiteral("读数平均值"), QStringLiteral("<限值1"), QStringLiteral("<限值2"),
    QStringLiteral("读数最大值"), QStringLiteral("<限值2"), QStringLiteral("通过/失败")};

// "是" in green when value is within bound, else "否" in red; "------" in black without a limit. Within as
// the judging has it: a current exactly at its limit passes the test and reads "是" beside it.
std::pair<QString, QColor> Below(double value, double bound, bool hasLimit)
{
    if (!hasLimit)
        return {QStringLiteral("------"), Qt::black};
    return WithinLimit(value, bound) ? std::pair{QStringLiteral("是"), QColor(0, 255, 0)}
                                     : std::pair{QStringLiteral("否"), QColor(255, 0, 0)};
}

// Codes other than 0, 1 and 2, among them -1, show dashes. COrderChart::Draw colours its bars by
// the same codes: 1 red, 2 blue.
std::pair<QString, QColor> StatusText(int status)
{
    switch (status) {
    case 0:
        return {QStringLiteral("成功"), QColor(0, 255, 0)};
    case 1:
        return {QStringLiteral("失败"), QColor(255, 0, 0)};
    case 2:
        return {QStringLiteral("不可用"), QColor(0, 0, 255)};
    default:
        return {QStringLiteral("------"), Qt::black};
    }
}

// Builds one order's row for screen and report alike; e must not be null. A limit of -1 means
// there is none, and every cell that depends on it shows dashes. With a limit of 1.08 the second
// limit is 1.62: an average of 1.2 then reads "否" for the first and "是" for the second, and a
// maximum of 1.7 reads "否".
std::vector<std::pair<QString, QColor>> Cells(const CQueryLimits* e, int n, bool report = false)
{
    const double limit = e->GetLimit(n, true, 0), average = e->GetAverage(n), maximum = e->GetMax(n);
    const bool has = limit != -1;
    return {{QString::asprintf("%d", n), Qt::black},
            {has ? Number(limit, report) : QStringLiteral("------"), Qt::black},
            {has ? Number(1.5 * limit, report) : QStringLiteral("------"), Qt::black},
            {Number(average, report), Qt::black},
            Below(average, limit, has),
            Below(average, 1.5 * limit, has),
            {Number(maximum, report), Qt::black},
            Below(maximum, 1.5 * limit, has),
            StatusText(e->GetStatus(n))};
}

} // namespace

// The real-time and repeatability views are not among these, though CreateResultView makes them
// too. The vector is static, so the returned reference stays valid.
const std::vector<int>& EvaluationViewIds()
{
    static const std::vector<int> ids = {view_id::linearMax,      view_id::normalisedMax, view_id::average,
                                         view_id::singleHarmonic, view_id::pohc,          view_id::thc,
                                         view_id::table};
    return ids;
}

// Gives null for an unknown id. With a parent, Qt would delete the view as well, so the caller
// must release the pointer or destroy the view before its parent goes.
std::unique_ptr<CBaseChart> CreateResultView(int id, QWidget* parent)
{
    switch (id) {
    case view_id::average:
        return std::make_unique<COrderChart>(COrderChart::Kind::average, parent);
    case view_id::linearMax:
        return std::make_unique<COrderChart>(COrderChart::Kind::linearMax, parent);
    case view_id::normalisedMax:
        return std::make_unique<COrderChart>(COrderChart::Kind::normalisedMax, parent);
    case view_id::thc:
        return std::make_unique<CFrameChart>(false, parent);
    case view_id::pohc:
        return std::make_unique<CFrameChart>(true, parent);
    case view_id::singleHarmonic:
        return std::make_unique<CSingleHarmonicPlot>(parent);
    case view_id::table:
        return std::make_unique<CTableView>(parent);
    case view_id::realTime:
        return std::make_unique<CRealTimeView>(parent);
    case view_id::repeat:
        return std::make_unique<CRepeatView>(parent);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------

CChartView::CChartView(int unitListId, QWidget* parent) : CBaseChart(parent)
{
    m_unitLabel = Label(this, QStringLiteral("单元:"));
    m_units = List(this, unitListId);
    m_chart = new compat::ui::CXTPChartControl(this);
    m_chart->setObjectName(QStringLiteral("chart"));
    // While the view is hidden a new choice draws nothing, since showEvent draws anyway.
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int) {
        if (isVisible())
            Draw();
    });
}

// For a single call from a derived constructor: every call adds another title and another series.
// CSingleHarmonicPlot later rewrites title 0, the one added here.
void CChartView::InitChart(const QString& title, ChartSeriesKind kind, const QString& xTitle,
                           const QString& yTitle)
{
    auto& content = m_chart->GetContent();
    content.AddTitle(title);
    auto& series = content.AddSeries(title, kind);
    series.SetPointLabelsVisible(false);
    series.SetColor(kNormalColour);
    auto& diagram = content.GetDiagram();
    diagram.GetAxisX().SetTitle(xTitle);
    diagram.GetAxisY().SetTitle(yTitle);
    // An empty text hides the title, as the normalised chart wants it, whose values are ratios
    // without a unit.
    diagram.GetAxisY().SetTitleVisible(!yTitle.isEmpty());
    // Twenty arguments in view at first; the user scrolls and zooms through the rest.
    diagram.GetAxisX().SetViewRange(0, 20);
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
}

// An empty list has index -1; callers then get unit 0 and can use the result as an index without a
// check.
int CChartView::Unit() const
{
    return std::max(0, m_units->currentIndex());
}

void CChartView::UpdateData(int id, const void* data)
{
    if (id != notify::unitFlags)
        return;
    TakeUnitFlags(data);
    // Clearing and refilling would otherwise report index changes and draw in between with a
    // half-filled list. The first unit ends up chosen, without a drawing from here.
    const QSignalBlocker block(m_units);
    m_units->clear();
    for (const QString& name : UnitNames())
        m_units->addItem(name);
    m_units->setCurrentIndex(m_units->count() > 0 ? 0 : -1);
}

void CChartView::showEvent(QShowEvent* event)
{
    CBaseChart::showEvent(event);
    Draw();
}

// Gives each argument 25 pixels, so a width of 500 shows 0 to 20 and a width of 1000 shows 0 to
// 40. The derived class places its own controls through PlaceControls.
void CChartView::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    m_unitLabel->setGeometry(3, 6, 35, 18);
    m_units->setGeometry(38, 3, 60, 24);
    PlaceControls(w);
    m_chart->setGeometry(3, m_chartTop, std::max(0, w - 6), std::max(0, h - m_chartTop));
    m_chart->GetContent().GetDiagram().GetAxisX().SetViewRange(0, w / 25);
}

// Exports one picture per entry of a two-entry list, or a single picture when there is no list.
// The entry chosen before comes back at the end and is drawn again.
int CChartView::ExportEachOption(report::IReport* report, int unit, QComboBox* options)
{
    if (!options)
        return CChartView::ExportTo(report, unit);
    const int kept = options->currentIndex();
    for (int option = 0; option < 2; ++option) {
        {
            // The blocker ends with this inner scope, so the choice itself draws nothing and
            // ExportTo does the drawing.
            const QSignalBlocker block(options);
            options->setCurrentIndex(option);
        }
        // Named with its class, the call goes to the base version even when a derived class
        // overrides ExportTo.
        CChartView::ExportTo(report, unit);
    }
    const QSignalBlocker block(options);
    options->setCurrentIndex(kept);
    Draw();
    return 0;
}

// Here unit is an index into the unit list. Selection, scrolling and zooming are changed for the
// picture and set again afterwards, so the steps after the saving must run even when it fails.
int CChartView::ExportTo(report::IReport* report, int unit)
{
    if (!report)
        return 0;
    auto& diagram = m_chart->GetContent().GetDiagram();
    diagram.SetAllowScroll(false);
    diagram.SetAllowZoom(false);
    // Brings every argument into the picture, not just the part the user has scrolled to.
    diagram.GetAxisX().SetViewAutoRange(true);
    const int kept = m_units->currentIndex();
    {
        const QSignalBlocker block(m_units);
        m_units->setCurrentIndex(unit);
    }
    // Has to be called directly: the blocked list sends no signal, and the view may be hidden
    // during an export.
    Draw();
    const std::string folder = Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000");
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = Utility::JoinPath(folder, "temp.jpg");
    // The picture has a fixed size, independent of the window. The file is overwritten by each
    // export, so InsertPicture must have taken it in before the next one.
    if (m_chart->SaveAsImage(QString::fromStdString(path), QSize(1280, 1024)))
        report->InsertPicture(QString::fromStdString(path).toStdWString());
    {
        const QSignalBlocker block(m_units);
        m_units->setCurrentIndex(kept);
    }
    Draw();
    diagram.GetAxisX().SetViewRange(0, 20);
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
    return 0;
}

// ---------------------------------------------------------------------------------------------------

COrderChart::COrderChart(Kind kind, QWidget* parent)
    : CChartView(kind == Kind::average     ? 6042
                 : kind == Kind::linearMax ? 6043
                                           : 6044,
                 parent),
      m_kind(kind)
{
    // One class serves three charts; the kind decides title, series type, axis title and, in Draw,
    // which value an order shows.
    const QString title = kind == Kind::average     ? QStringLiteral("谐波平均值")
                          : kind == Kind::linearMax ? QStringLiteral("线性最大值")
                                                    : QStringLiteral("归一化最大值");
    InitChart(title, kind == Kind::average ? ChartSeriesKind::RangeBar : ChartSeriesKind::StackedBar,
              QStringLiteral("谐波次数"), kind == Kind::normalisedMax ? QString() : QStringLiteral("Amps"));
    if (kind == Kind::average)
        Series().SetRangeBarMarkersVisible(false, false);
    if (kind == Kind::normalisedMax) {
        auto& y = Chart()->GetContent().GetDiagram().GetAxisY();
        // Each value is divided by its own order's limit, so the two lines at 1 and 1.5 hold for
        // all orders at once and one fixed range fits every class.
        y.SetRange(0, 2);
        y.AddConstantLine(QStringLiteral("归一化限值"), 1.0).SetShowInLegend(false);
        y.AddConstantLine(QStringLiteral("1.5 x 归一化限值"), 1.5).SetShowInLegend(false);
    }
    const std::pair<QColor, QString> legend[3] = {{kNormalColour, QStringLiteral("正常值")},
                                                  {kNotApplicableColour, QStringLiteral("不可用")},
                                                  {kFailColour, QStringLiteral("超出限值")}};
    // Places 0 to 2 hold the colour squares and 3 to 5 their texts; PlaceControls relies on this
    // pairing of k and k + 3.
    for (int k = 0; k < 3; ++k) {
        m_legend[k] = new COwnStatic(Chart());
        m_legend[k]->SetBackColor(legend[k].first);
        m_legend[k + 3] = new COwnStatic(Chart());
        m_legend[k + 3]->setText(legend[k].second);
    }
}

// Keeps the legend at the chart's right edge, in the chart's own coordinates. In a chart 600 wide
// the squares stand at 520 and the texts run from 535 to 585.
void COrderChart::PlaceControls(int)
{
    const int w = Chart()->width();
    const int squares[3] = {3, 18, 32}, labels[3] = {0, 14, 29};
    for (int k = 0; k < 3; ++k) {
        m_legend[k]->setGeometry(w - 80, squares[k], 10, 10);
        m_legend[k + 3]->setGeometry(w - 65, labels[k], 50, k == 2 ? 14 : 13);
    }
}

// The frames themselves are not used, because Draw asks the evaluator. The two maximum charts
// follow at once when visible; the average chart is left as it stands.
int COrderChart::SetFrames(const FrameList*)
{
    if (m_kind != Kind::average && isVisible())
        Draw();
    return 0;
}

// Replaces all points with those of the chosen unit; without an evaluator the chart stays empty.
// The value -1 stands for "none", and an order lacking what its kind needs gets no bar at all.
void COrderChart::Draw()
{
    // The legend hangs on the chart's width, which resizeEvent sets only after its own call of
    // PlaceControls, so it is placed again here.
    PlaceControls(width());
    auto& points = Series().GetPoints();
    points.RemoveAll();
    const CQueryLimits* e = Evaluator(Unit());
    if (e) {
        for (int n = 2; n <= 40; ++n) {
            const int status = e->GetStatus(n);
            const double limit = e->GetLimit(n, true, 0), average = e->GetAverage(n), maximum = e->GetMax(n);
            double value = 0;
            if (m_kind == Kind::average) {
                // The average chart does not ask for a limit, so an order without one can still
                // appear here while the other two kinds leave it out.
                if (status == -1 || average == -1)
                    continue;
                value = average;
            } else if (m_kind == Kind::linearMax) {
                if (limit == -1 || maximum == -1)
                    continue;
                value = maximum;
            } else {
                if (limit == -1 || status == -1 || maximum == -1)
                    continue;
                // A maximum of 1.62 A at a limit of 1.08 A gives 1.5 and just reaches the upper
                // line.
                value = maximum / limit;
            }
            auto& point = points.Add(n, value);
            if (status == 1)
                point.SetColor(QColor(0xFF, 0, 0, 0xFF));
            else if (status == 2)
                point.SetColor(QColor(0, 0, 0xFF, 0xFF));
        }
    }
    // Every order in view after a drawing: the visible ranges follow the points (the normalised chart's
    // whole value range stays its fixed 0 to 2) until the next resize narrows the argument axis again.
    auto& diagram = Chart()->GetContent().GetDiagram();
    diagram.GetAxisX().SetViewAutoRange(true);
    diagram.GetAxisY().SetViewAutoRange(true);
}

// ---------------------------------------------------------------------------------------------------

CFrameChart::CFrameChart(bool pohc, QWidget* parent) : CChartView(pohc ? 6045 : 6046, parent), m_pohc(pohc)
{
    // The flag picks one of two summary values per frame, odd harmonics or total; apart from ids,
    // title and the chart's top, both variants run the same code.
    m_chartTop = pohc ? 30 : 27;
    InitChart(pohc ? QStringLiteral("奇次谐波电流") : QStringLiteral("总谐波电流"),
              ChartSeriesKind::StackedBar, QStringLiteral("帧数"), QStringLiteral("Amps"));
    m_blockLabel = Label(this, QStringLiteral("显示:"));
    m_blocks = List(this, pohc ? 6048 : 6047);
    connect(m_blocks, &QComboBox::currentIndexChanged, this, [this](int) {
        if (isVisible())
            Draw();
    });
}

void CFrameChart::PlaceControls(int)
{
    m_blockLabel->setGeometry(101, 6, 35, 18);
    m_blocks->setGeometry(136, 3, 90, 24);
}

// Keeps its own copy of the list, or an empty one for null, and offers the frames in blocks of 40.
// The blocker holds back drawings while the entries change; one follows at the end if the view is
// visible.
int CFrameChart::SetFrames(const FrameList* frames)
{
    m_frames = frames ? *frames : FrameList{};
    const int n = static_cast<int>(m_frames.size());
    const QSignalBlocker block(m_blocks);
    m_blocks->clear();
    m_blocks->addItem(QStringLiteral("全部显示"));
    if (n > 0) {
        int b = 40;
        // Full blocks are added while more frames follow; the last entry ends at n. 100 frames
        // give 1-40, 41-80 and 81-100, and 80 frames give 1-40 and 41-80 with no empty block after
        // them.
        for (; b < n; b += 40)
            m_blocks->addItem(QStringLiteral("%1-%2帧").arg(b - 39).arg(b));
        m_blocks->addItem(QStringLiteral("%1-%2帧").arg(b - 39).arg(n));
    }
    m_blocks->setCurrentIndex(0);
    if (isVisible())
        Draw();
    return 0;
}

void CFrameChart::Draw()
{
    auto& points = Series().GetPoints();
    points.RemoveAll();
    // Entry 0, or no entry at all, means every frame. Entry 3 of 100 frames runs from 81 to 100,
    // as 120 is cut to n. With no frames, last is 0 and the loop does not run.
    const int n = static_cast<int>(m_frames.size()), e = std::max(0, m_blocks->currentIndex());
    const int first = e == 0 ? 1 : (e - 1) * 40 + 1, last = e == 0 ? n : std::min(e * 40, n);
    const auto u = static_cast<uint32_t>(Unit());
    // Frames count from 1 on the axis and from 0 in the list.
    for (int k = first; k <= last; ++k)
        points.Add(k,
                   m_frames[static_cast<size_t>(k - 1)]->summary(u, m_pohc ? Summary::pohc : Summary::thc));
    Chart()->GetContent().GetDiagram().GetAxisY().SetAutoRange(true);
}

// ---------------------------------------------------------------------------------------------------

CSingleHarmonicPlot::CSingleHarmonicPlot(QWidget* parent) : CChartView(6039, parent)
{
    m_chartTop = 27;
    InitChart(QStringLiteral("单次谐波曲线"), ChartSeriesKind::Line, QStringLiteral("帧数"),
              QStringLiteral("Amps"));
    Series().SetMarkersVisible(false);
    // The arguments are frame numbers, set as numbers point by point in Draw.
    Series().SetArgumentScaleType(compat::ui::ChartScaleType::Numerical);
    m_quantityLabel = Label(this, QStringLiteral("显示类型:"));
    m_quantity = List(this, 6041);
    m_quantity->addItems({QStringLiteral("电流"), QStringLiteral("电压")});
    m_orderLabel = Label(this, QStringLiteral("谐波次数:"));
    m_order = List(this, 6040);
    // Starting at 0 makes the list index equal to the order, which Draw relies on.
    for (int n = 0; n <= 40; ++n)
        m_order->addItem(QString::number(n));
    for (QComboBox* box : {m_quantity, m_order}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this](int) {
            if (isVisible())
                Draw();
        });
    }
}

void CSingleHarmonicPlot::PlaceControls(int)
{
    m_quantityLabel->setGeometry(101, 6, 60, 18);
    m_quantity->setGeometry(161, 3, 60, 24);
    m_orderLabel->setGeometry(224, 6, 60, 18);
    m_order->setGeometry(284, 3, 60, 24);
}

// Only stores a copy; the curve is drawn when the view is shown, a choice changes or an export
// runs.
int CSingleHarmonicPlot::SetFrames(const FrameList* frames)
{
    m_frames = frames ? *frames : FrameList{};
    return 0;
}

void CSingleHarmonicPlot::Draw()
{
    const int order = std::max(0, m_order->currentIndex());
    // Entry 1 is the voltage, by the order in which the constructor adds the entries; both the
    // axis unit and the value read from each frame depend on it.
    const bool voltage = m_quantity->currentIndex() == 1;
    auto& content = Chart()->GetContent();
    content.GetTitle(0).SetText(QStringLiteral("%1次谐波曲线").arg(order));
    content.GetDiagram().GetAxisY().SetTitle(voltage ? QStringLiteral("V") : QStringLiteral("A"));
    auto& points = Series().GetPoints();
    // The points are resized once and then overwritten in place, so GetAt(k) is valid for each
    // frame and surplus points of a longer test disappear.
    points.Resize(static_cast<int>(m_frames.size()));
    const auto u = static_cast<uint32_t>(Unit());
    for (int k = 0; k < static_cast<int>(m_frames.size()); ++k) {
        const auto& f = *m_frames[static_cast<size_t>(k)];
        auto& point = points.GetAt(k);
        point.SetArgumentValue(k + 1);
        point.SetValue(voltage ? f.voltage(u, static_cast<uint32_t>(order))
                               : f.current(u, static_cast<uint32_t>(order)));
    }
    content.GetDiagram().GetAxisY().SetAutoRange(true);
    m_drawn = true;
}

// ---------------------------------------------------------------------------------------------------

CTableView::CTableView(QWidget* parent) : CBaseChart(parent)
{
    // A tree of units: each unit has a parent row, with its orders as rows beneath it. The table
    // is for reading only, without editing or selection.
    m_table = new compat::ui::ReportControl(this);
    m_table->setObjectName(QStringLiteral("6012"));
    m_table->SetAllowEdit(false);
    m_table->SetGridColor(RGB(162, 193, 233));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& caption : kTableColumns)
        m_table->AddColumn(caption, 100, Qt::AlignCenter);
    m_table->SetTreeColumn(0);
}

// Keeps the flags only; the rows appear with the next SetFrames.
void CTableView::UpdateData(int id, const void* data)
{
    if (id == notify::unitFlags)
        TakeUnitFlags(data);
}

// Empty when the unit has no evaluator, so callers must go by the size and not assume nine texts.
// With report set, the numbers have four decimals.
std::vector<QString> CTableView::RowTexts(int unit, int n, bool report) const
{
    std::vector<QString> texts;
    if (const CQueryLimits* e = Evaluator(unit)) {
        for (const auto& [text, colour] : Cells(e, n, report))
            texts.push_back(text);
    }
    return texts;
}

// The frames are ignored: the rows come from the evaluators. The function passed in is asked for
// the rows of unit k and returns none if that unit has no evaluator.
int CTableView::SetFrames(const FrameList*)
{
    FillUnitTable(*m_table, UnitFlags(), 9, [this](int k) {
        std::vector<ResultRow> rows;
        if (const CQueryLimits* e = Evaluator(k))
            for (int n = 2; n <= 40; ++n)
                rows.push_back(Cells(e, n));
        return rows;
    });
    return 0;
}

void CTableView::resizeEvent(QResizeEvent*)
{
    m_table->setGeometry(3, 3, std::max(0, width() - 6), std::max(0, height() - 6));
    const int c = std::max(10, (width() - 9) / 9);
    // The offsets cancel out, giving the wider number columns what the two yes/no columns save. At
    // a width of 909, c is 100 and the nine columns take 900.
    const int widths[9] = {c, c, c, c + 10, c - 10, c - 10, c + 10, c, c};
    for (int k = 0; k < 9; ++k)
        m_table->setColumnWidth(k, widths[k]);
}

// The 41 rows are the heading, the unit's name and the 39 orders, so order n stands in row n + 1:
// order 2 in row 3, order 40 in row 41.
int CTableView::ExportTo(report::IReport* report, int unit)
{
    if (!report)
        return 0;
    report::ReportTable* table = report->AddTable(41, 9, 1);
    for (int c = 0; c < 9; ++c)
        report->SetCellText(table, 1, c + 1, kTableColumns[c].toStdWString(), false, false);
    // The name comes from the table on the screen and is left out if that has no such record. The
    // numbers are built anew, because the report takes fewer decimals than the screen shows.
    ReportRecord* parent = m_table->GetRecord(unit);
    if (parent && parent->GetItem(0))
        report->SetCellText(table, 2, 1, parent->GetItem(0)->GetCaption().toStdWString(), false, false);
    for (int n = 2; n <= 40; ++n) {
        const auto texts = RowTexts(unit, n, true);
        for (int c = 0; c < static_cast<int>(texts.size()); ++c)
            report->SetCellText(table, n + 1, c + 1, texts[static_cast<size_t>(c)].toStdWString(), false,
                                false);
    }
    return 0;
}

} // namespace overtonia
