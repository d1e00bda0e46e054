/*
 * Draws the results of this harmonic test and writes them into reports: live readings, bars per
 * order against their limits, distortion and single-order curves over the frames, a result table
 * per unit and a comparison of repeated tests. CreateResultView() picks the class for a view id.
 * The order charts and the result table read the evaluators behind ViewData, while the frame
 * charts keep the frame list given to SetFrames(). A changed option redraws a chart only while it
 * is visible. The comparison view stands apart: it gets its test files through UpdateData(), and
 * its export needs a finished Analyse().
 */
#include "views/iec61000_3_12/ResultViews.h"

#include "report/word_report/IReport.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ResultTable.h"
#include "views/iec61000_3_12/core/Comparison.h"
#include "views/iec61000_3_12/core/ResultTexts.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include "base/ProgramFolder.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace iec312 {
namespace {

using compat::ui::ChartSeriesKind;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;
using overtonia::view_id::average;
using overtonia::view_id::linearMax;
using overtonia::view_id::normalisedMax;
using overtonia::view_id::pohc;
using overtonia::view_id::singleHarmonic;
using overtonia::view_id::table;
using overtonia::view_id::thc;

// Shared by the bars that COrderView::Draw() paints and by the legend of the same chart, so a
// colour changed here stays the same in both.
const QColor kOverColour(255, 0, 0), kUnassessedColour(0, 0, 255), kLimitColour(255, 255, 0),
    kNoLimitColour(192, 192, 192), kNormal(211, 155, 101), kGreenLine(0, 255, 0);

// The id becomes the object name, by which the list can be found as a child. The parent owns the
// list.
QComboBox* List(QWidget* parent, int id, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::number(id));
    box->setMaxVisibleItems(10);
    box->addItems(items);
    return box;
}

// Takes 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. A value made with the RGB macro has
// red in the low byte and would come out with red and blue swapped.
QColor Colour(uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Turns an evaluator index into the text on the argument axis. Orders keep their number, so 7
// gives "7"; the two indexes after the orders stand for summary values and get a name.
QString Argument(int index)
{
    return index == kThdIndex    ? QStringLiteral("THD")
           : index == kPwhdIndex ? QStringLiteral("PWHD")
                                 : QString::number(index);
}

// Draws a NaN as 0: a chart has no place for it.
double Drawn(double v)
{
    return std::isnan(v) ? 0.0 : v;
}

} // namespace

// Lists the views made for an evaluation. The live view and the comparison view are left out,
// although CreateResultView() can build them too. The static list is built on the first call and
// the reference stays valid afterwards.
const std::vector<int>& EvaluationViewIds()
{
    static const std::vector<int> ids = {linearMax, normalisedMax, average, singleHarmonic, pohc, thc, table};
    return ids;
}

// Returns null for an id that has no view here, so the caller has to check. The order charts and
// the table keep the data pointer, which must therefore outlive them; CFrameView accepts it but
// works from its frames alone.
std::unique_ptr<overtonia::CBaseChart> CreateResultView(int id, QWidget* parent, const ViewData* data)
{
    switch (id) {
    case average:
        return std::make_unique<COrderView>(COrderView::Kind::average, data, parent);
    case linearMax:
        return std::make_unique<COrderView>(COrderView::Kind::maximum, data, parent);
    case normalisedMax:
        return std::make_unique<COrderView>(COrderView::Kind::normalised, data, parent);
    case singleHarmonic:
        return std::make_unique<CSingleHarmCurveView>(parent);
    case pohc:
        return std::make_unique<CFrameView>(true, data, parent);
    case thc:
        return std::make_unique<CFrameView>(false, data, parent);
    case table:
        return std::make_unique<CTableView>(data, parent);
    case overtonia::view_id::realTime:
        return std::make_unique<CRealTimeView>(parent);
    case overtonia::view_id::repeat:
        return std::make_unique<CRepeatView>(parent);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------

namespace {

// The rows of readingLabels belong to left and right in FillTables(), and the order of quantities
// to the indexes in BarValue() and SetValueMaximum(); change them together. The columns add up to
// 395 pixels in either table (45+75+75+65+65+70 and 75+120+90+110), which leaves 20 of the 415 for
// the scroll bar.
const overtonia::RealTimeForm& LiveForm()
{
    static const overtonia::RealTimeForm form{
        // Both tables fit the 415 pixels with the vertical scroll bar beside them.
        .orderColumns = {{"次数", 45},
                         {"电流Rms(A)", 75},
                         {"电压Rms(V)", 75},
                         {"In/I1(%)", 65},
                         {"Un/U1(%)", 65},
                         {"相位角(°)", 70}},
        .readingColumns = {{"显示项", 75}, {"显示值", 120}, {"显示项", 90}, {"显示值", 110}},
        .readingLabels = {{"分析标准", "THC"},
                          {"限值类型", "POHC"},
                          {"有功功率", "THDV"},
                          {"无功功率", "THDC"},
                          {"视在功率", "PWHD"},
                          {"功率因数", "量程"},
                          {"畸变因数", "额定线电流"},
                          {"感性负载", "5次谐波相位角"},
                          {"I7/I1", "I5/I1"},
                          {"无功补偿", "设定基波电流"},
                          {"额定电压", "最小短路比"},
                          {"系统阻抗", "电源短路比"}},
        .quantities = {QStringLiteral("电流rms"), QStringLiteral("电压rms"), QStringLiteral("In/I1"),
                       QStringLiteral("Un/U1")},
        .standard = "IEC61000-3-12",
        .tableWidth = 415,
        .pixelsPerOrder = 35,
        .initialMaximum = 75,
        .initialTitle = "A",
    };
    return form;
}

// The format must take exactly one double; a percent sign to be shown is written as %%.
QString Text(const char* format, double value)
{
    return QString::fromStdString(Number(format, value));
}

} // namespace

CRealTimeView::CRealTimeView(QWidget* parent) : overtonia::CRealTimeView(parent, LiveForm()) {}

// The type is not checked, so data must really point to TestSettings. The pointer alone is kept
// and is read again for each frame. Null is allowed: TestTimes() then returns false and
// FillTables() shows dashes.
void CRealTimeView::TakeSettings(const void* data)
{
    m_settings312 = static_cast<const TestSettings*>(data);
}

// Until settings have arrived it returns false and leaves both arguments as they were.
bool CRealTimeView::TestTimes(int& seconds, int& reachedMs) const
{
    if (!m_settings312)
        return false;
    seconds = m_settings312->standard.durationS;
    reachedMs = m_settings312->standard.testTimeMs;
    return true;
}

// Fills both live tables from one frame. u selects the unit inside the frame, while channel is the
// unit's number, counted from 1, in the instrument settings.
void CRealTimeView::FillTables(const overtonia::HarmonicFrame& frame, uint32_t u, int channel)
{
    using overtonia::Summary;
    auto summary = [&](Summary which) { return frame.summary(u, which); };
    compat::ui::ReportControl* r = Readings();
    const TestSettings* s = m_settings312;
    // These texts stay when there are no settings, or when a setting does not apply; the range
    // starts out empty instead of dashed.
    QString table = QStringLiteral("------"), range, ratedCurrent = QStringLiteral("------"),
            reference = QStringLiteral("------"), rated = QStringLiteral("------"),
            impedance = QStringLiteral("------");
    if (s) {
        // The table a manual choice names; an automatic choice is only known once a test is evaluated.
        if (s->standard.autoLimit != 1)
            table = QString::fromStdString(LimitTableName(s->standard.limitTable));
        // The channel is first held within 1 to kMaxUnits, so 0 reads units[0] and a number that
        // is too large reads the last unit rather than memory past the array.
        const auto& unit = s->instrument.units[static_cast<size_t>(std::clamp(channel, 1, kMaxUnits) - 1)];
        range = VoltageRangeName(unit.voltageRange) + QStringLiteral("/") +
                Text(unit.extSensor == 1 ? "%0.4fV" : "%0.4fA", unit.currentRange);
        ratedCurrent = Text("%.4f A", s->standard.ratedCurrent);
        // The set reference current counts when its source is 1; with another source the dashes
        // remain.
        if (s->standard.referenceSource == 1)
            reference = Text("%.4f A", s->standard.setReference);
        rated = QString::number(s->standard.ratedVoltage) + QStringLiteral(" V");
        impedance = Text("%.4f Ω", s->standard.impedance);
    }
    // Entry k stands beside label pair k of LiveForm(), so neither side can be reordered alone. In
    // power() field 0 is W, 1 var, 2 VA and 3 the phase angle. The three powers are shown without
    // their sign.
    const QString left[12] = {QStringLiteral("IEC61000-3-12"),
                              table,
                              Text("%.4lf W", std::fabs(frame.power(u, 1, 0))),
                              Text("%.4lf var", std::fabs(frame.power(u, 1, 1))),
                              Text("%.4lf VA", std::fabs(frame.power(u, 1, 2))),
                              Text("%.4lf", summary(Summary::pf)),
                              Text("%.4lf", summary(Summary::din)),
                              Text("%.4lf", summary(Summary::thdInd)),
                              Text("%.4lf %%", frame.harmonic(u, 7, 3)),
                              Text("%.4lf", summary(Summary::thdCmp)),
                              rated,
                              impedance};
    // Field 3 of harmonic() is In/I1, so order 5 gives I5/I1 here as order 7 gives I7/I1 on the
    // left. The last two rows have no live value and keep their dashes.
    const QString right[12] = {Text("%.4lf A", summary(Summary::thc)),
                               Text("%.4lf A", summary(Summary::pohc)),
                               Text("%.4lf %%", summary(Summary::thdv)),
                               Text("%.4lf %%", summary(Summary::thdc)),
                               Text("%.4lf %%", summary(Summary::pwhd)),
                               range,
                               ratedCurrent,
                               Text("%.4f°", frame.power(u, 5, 3)),
                               Text("%.4lf %%", frame.harmonic(u, 5, 3)),
                               reference,
                               QStringLiteral("------"),
                               QStringLiteral("------")};
    // Only columns 1 and 3 are written, because columns 0 and 2 hold the labels.
    for (int row = 0; row < 12; ++row) {
        SetText(r, row, 1, left[row]);
        SetText(r, row, 3, right[row]);
    }
    compat::ui::ReportControl* orders = Harmonics();
    // Orders count from 1 and rows from 0: order 5 goes to row 4. Column 0, the order number, is
    // left alone.
    for (uint32_t n = 1; n <= 40; ++n) {
        const int row = static_cast<int>(n) - 1;
        SetText(orders, row, 1, Text("%.6lf", frame.current(u, n)));
        SetText(orders, row, 2, Text("%.6lf", frame.voltage(u, n)));
        SetText(orders, row, 3, Text("%.4lf", frame.harmonic(u, n, 3)));
        SetText(orders, row, 4, Text("%.4lf", frame.harmonic(u, n, 2)));
        SetText(orders, row, 5, Text("%.4lf", frame.power(u, n, 3)));
    }
}

// The cases follow the order of quantities in LiveForm(). The default serves index 0 and also -1,
// which a combo box reports when nothing is selected.
double CRealTimeView::BarValue(const overtonia::HarmonicFrame& frame, uint32_t u, uint32_t n) const
{
    switch (Quantity()->currentIndex()) {
    case 1:
        return frame.voltage(u, n);
    case 2:
        return frame.harmonic(u, n, 3); // In/I1
    case 3:
        return frame.harmonic(u, n, 2); // Un/U1
    default:
        return frame.current(u, n);
    }
}

// Sets the value axis for the chosen quantity. The full span is multiplied by ScaleFactor(), so
// voltage with a factor of 0.5 gets an axis from 0 to 250.
void CRealTimeView::SetValueMaximum()
{
    const int option = Quantity()->currentIndex();
    const double span = option == 0 ? 76.0 : option == 1 ? 500.0 : 100.0;
    auto& diagram = Chart()->GetContent().GetDiagram();
    diagram.GetAxisY().SetTitle(option == 0   ? QStringLiteral("Amps")
                                : option == 1 ? QStringLiteral("V")
                                              : QStringLiteral("%"));
    diagram.GetAxisY().SetRange(0, span * ScaleFactor());
    diagram.GetAxisX().SetViewAutoRange(true);
    diagram.GetAxisY().SetViewAutoRange(true);
    Chart()->Redraw();
}

// ---------------------------------------------------------------------------------------------------

COrderView::COrderView(Kind kind, const ViewData* data, QWidget* parent)
    : CChartView(kind == Kind::average   ? 6042
                 : kind == Kind::maximum ? 6043
                                         : 6044,
                 parent),
      m_kind(kind), m_data(data)
{
    // This is the title for the first option; on the average and maximum charts Draw() replaces it
    // whenever the option changes.
    const QString title = kind == Kind::average   ? QStringLiteral("In/I1平均值")
                          : kind == Kind::maximum ? QStringLiteral("In/I1最大值")
                                                  : QStringLiteral("归一化最大值");
    InitChart(title, ChartSeriesKind::Bar, QStringLiteral("谐波次数"),
              kind == Kind::normalised ? QString() : QStringLiteral("%"));
    auto& content = Chart()->GetContent();
    auto& y = content.GetDiagram().GetAxisY();
    // Each value is divided by its own limit here, so one line at 1 and one at 1.5 serve all
    // orders: a value of 3 with a limit of 2 gives 1.5 and just touches the upper line. The fixed
    // range from 0 to 2 keeps both lines in view.
    if (kind == Kind::normalised) {
        y.SetRange(0, 2);
        y.AddConstantLine(QStringLiteral("归一化限值"), 1.0).SetShowInLegend(false);
        y.AddConstantLine(QStringLiteral("1.5 x 归一化限值"), 1.5).SetShowInLegend(false);
        for (int k = 0; k < 2; ++k)
            y.GetConstantLine(k).SetColor(kGreenLine);
    } else {
        // Must be the second series, because Draw() reaches it as GetSeries(1). The normalised
        // chart has none.
        auto& limit = content.AddSeries(QStringLiteral("限值"), ChartSeriesKind::Bar);
        limit.SetColor(kLimitColour);
        limit.SetPointLabelsVisible(false);
        for (auto* s : {&Series(), &limit})
            s->SetSideBySide(true);
        // Draw() shows these two lines only while the short-circuit ratio is chosen, when the axis
        // runs to 400 and so takes in both.
        y.AddConstantLine(QStringLiteral("33"), 33).SetShowInLegend(false);
        y.AddConstantLine(QStringLiteral("350"), 350).SetShowInLegend(false);
        for (int k = 0; k < 2; ++k)
            y.GetConstantLine(k).SetColor(kGreenLine);
        m_optionLabel = new QLabel(QStringLiteral("选项:"), this);
        m_options = List(this, kind == Kind::average ? 6049 : 6050,
                         {QStringLiteral("In/I1"), QStringLiteral("短路比")});
        // Connected after List() has filled the box, because adding the first entry changes the
        // current index and would otherwise call Draw() from the constructor.
        connect(m_options, &QComboBox::currentIndexChanged, this, [this](int) {
            if (isVisible())
                Draw();
        });
    }
    const std::pair<QColor, QString> legend[5] = {{kNormal, QStringLiteral("正常值")},
                                                  {kUnassessedColour, QStringLiteral("不可用")},
                                                  {kOverColour, QStringLiteral("超出限值")},
                                                  {kLimitColour, QStringLiteral("限值")},
                                                  {kNoLimitColour, QStringLiteral("无限值")}};
    // The last two entries explain the limit bars and the orders without a limit. The normalised
    // chart draws neither, so it stops after three.
    const int entries = kind == Kind::normalised ? 3 : 5;
    for (int k = 0; k < entries; ++k) {
        auto* swatch = new overtonia::COwnStatic(Chart());
        swatch->SetBackColor(legend[k].first);
        auto* text = new overtonia::COwnStatic(Chart());
        text->setText(legend[k].second);
        // Swatch and text go in as a pair; PlaceControls() counts on that order.
        m_legend.push_back(swatch);
        m_legend.push_back(text);
    }
}

void COrderView::PlaceControls(int)
{
    // The normalised chart has no option list, so both pointers are tested through this one.
    if (m_options) {
        m_optionLabel->setGeometry(101, 6, 35, 18);
        m_options->setGeometry(136, 3, 70, 24);
    }
    const int right = Chart()->width();
    const int rows[3] = {0, 14, 29};
    // Pair k sits at 2k and 2k + 1. Pairs 0 to 2 fill the left column and 3 and 4 the right one.
    // For k = 4 the row is rows[1] = 14, which puts the swatch 70 pixels from the right edge at
    // height 16 and its text 55 pixels from it at height 14.
    for (size_t k = 0; k * 2 < m_legend.size(); ++k) {
        const int column = k < 3 ? 0 : 1, row = rows[k % 3];
        m_legend[2 * k]->setGeometry(right - (column == 0 ? 140 : 70), row + 2, 10, 10);
        m_legend[2 * k + 1]->setGeometry(right - (column == 0 ? 125 : 55), row, 50, 14);
    }
}

// Returns null when there are no evaluators or the selected unit lies outside 0 to kMaxUnits - 1.
// Draw() then leaves the chart empty.
const CHarmonicAnalysis* COrderView::Unit312() const
{
    if (!m_data || !m_data->evaluators)
        return nullptr;
    const int u = Unit();
    return u >= 0 && u < kMaxUnits ? &(*m_data->evaluators)[static_cast<size_t>(u)] : nullptr;
}

// The frames themselves are not needed, since the bars come from the evaluators; a new list is
// just the signal to draw again.
int COrderView::SetFrames(const overtonia::FrameList*)
{
    if (isVisible())
        Draw();
    return 0;
}

// Empties the chart and sets titles and axis before it looks for results, so a unit without an
// evaluation shows an empty chart with the right captions rather than the bars of the unit before.
void COrderView::Draw()
{
    PlaceControls(width());
    auto& content = Chart()->GetContent();
    auto& values = Series().GetPoints();
    values.RemoveAll();
    const bool rsce = m_options && m_options->currentIndex() == 1;
    auto& y = content.GetDiagram().GetAxisY();
    // The normalised chart must stay out of this block: it has no second series, and its two lines
    // are always meant to be seen.
    if (m_kind != Kind::normalised) {
        content.GetSeries(1).GetPoints().RemoveAll();
        content.GetTitle(0).SetText(
            m_kind == Kind::average
                ? (rsce ? QStringLiteral("短路比平均值") : QStringLiteral("In/I1平均值"))
                : (rsce ? QStringLiteral("短路比最大值") : QStringLiteral("In/I1最大值")));
        y.SetTitle(rsce ? QString() : QStringLiteral("%"));
        y.SetTitleVisible(!rsce);
        y.SetRange(0, rsce ? 400 : 100);
        for (int k = 0; k < 2; ++k)
            y.GetConstantLine(k).SetVisible(rsce);
    }
    const CHarmonicAnalysis* e = Unit312();
    if (!e || !e->Evaluated())
        return;
    const bool maximum = m_kind != Kind::average;
    // The normalised chart has no limit series, so the reference is bound to its value points just
    // to have a target. Its branch in the loop ends in continue before limits is used.
    auto& limits = m_kind == Kind::normalised ? values : content.GetSeries(1).GetPoints();
    // Starts at 2 because order 1 is the reference of In/I1. The loop ends with the two summary
    // indexes.
    for (int index = 2; index <= kPwhdIndex; ++index) {
        const double value = maximum ? e->MaximumValue(index) : e->AverageValue(index);
        const double limit = e->GetLimit(index);
        if (m_kind == Kind::normalised) {
            // -1 marks a missing limit or value, and a limit of 0 would divide by zero; such an
            // order gets no bar.
            if (limit == -1 || limit == 0 || value == -1)
                continue;
            auto& point = values.Add(index, Drawn(value / limit));
            // Tested before the limit, so a value under 1 is never painted as exceeding: 0.8 with
            // a limit of 0.5 gives a bar of 1.6, yet it is shown as not assessed. A value of 3.5
            // with a limit of 2 is above 3 and turns red.
            if (value < 1)
                point.SetColor(kUnassessedColour);
            else if (value > 1.5 * limit)
                point.SetColor(kOverColour);
            continue;
        }
        if (rsce) {
            // The short-circuit ratio is drawn for the odd orders 3 to 13 and the two summary
            // values: 9 passes, 6 and 15 are skipped.
            const bool odd = index >= 3 && index <= 13 && index % 2 == 1;
            if (!odd && index < kThdIndex)
                continue;
            const SummaryValues& s = e->Summary();
            const double needed = index == kThdIndex ? (maximum ? s.rsceMaxThd : s.rsceAvgThd)
                                  : index == kPwhdIndex
                                      ? (maximum ? s.rsceMaxPwhd : s.rsceAvgPwhd)
                                      : (maximum ? e->Order(index).rsceForMax : e->Order(index).rsceForAvg);
            // -1 stands for no ratio; the argument is then left out altogether, with neither a
            // value bar nor a limit bar.
            if (needed == -1)
                continue;
            values.Add(Argument(index), Drawn(needed));
            // The same limit ratio is repeated at each argument, so that every value bar has its
            // counterpart beside it.
            limits.Add(Argument(index), e->LimitRsce()).SetColor(kLimitColour);
            continue;
        }
        // A check of 0 means over the limit, 2 not assessed and -1 no limit. Any other result
        // keeps the normal colour of the series.
        const int check = maximum ? e->CheckMaximum(index) : e->CheckAverage(index);
        auto& point = values.Add(Argument(index), Drawn(value));
        if (check == 0)
            point.SetColor(kOverColour);
        else if (check == 2)
            point.SetColor(kUnassessedColour);
        else if (check == -1)
            point.SetColor(kNoLimitColour);
        // Maxima are held against 1.5 times the limit: a limit of 8 is drawn as 12 on the maximum
        // chart and as 8 on the average chart. A missing limit is drawn as 0.
        const double shown = limit == -1 ? 0.0 : (maximum ? 1.5 * limit : limit);
        limits.Add(Argument(index), shown).SetColor(kLimitColour);
    }
    // Every index in view after a drawing (the fixed value range stays) until the next resize narrows the
    // argument axis again.
    content.GetDiagram().GetAxisX().SetViewAutoRange(true);
}

int COrderView::ExportTo(report::IReport* report, int unit)
{
    return ExportEachOption(report, unit, m_options);
}

// ---------------------------------------------------------------------------------------------------

CFrameView::CFrameView(bool pwhd, const ViewData*, QWidget* parent)
    : CChartView(pwhd ? 6045 : 6046, parent), m_pwhd(pwhd)
{
    InitChart(pwhd ? QStringLiteral("部分加权谐波畸变") : QStringLiteral("电流总谐波畸变"),
              ChartSeriesKind::Bar, QStringLiteral("帧数"), QStringLiteral("%"));
    // Only the total distortion chart offers a choice between current and voltage. The other one
    // leaves m_options null, which PlaceControls() and Draw() test for.
    if (!pwhd) {
        m_optionLabel = new QLabel(QStringLiteral("选项:"), this);
        m_options = List(this, 6051, {QStringLiteral("电流总谐波畸变"), QStringLiteral("电压总谐波畸变")});
        connect(m_options, &QComboBox::currentIndexChanged, this, [this](int) {
            if (isVisible())
                Draw();
        });
    }
    m_pageLabel = new QLabel(QStringLiteral("显示:"), this);
    // Starts empty; SetFrames() fills in the pages once the number of frames is known.
    m_pages = List(this, pwhd ? 6048 : 6047, {});
    connect(m_pages, &QComboBox::currentIndexChanged, this, [this](int) {
        if (isVisible())
            Draw();
    });
}

void CFrameView::PlaceControls(int)
{
    // The page list moves right to make room for the option list: it stands at 136 without one and
    // at 286 with it.
    int x = 101;
    if (m_options) {
        m_optionLabel->setGeometry(x, 6, 35, 18);
        m_options->setGeometry(x + 35, 3, 110, 24);
        x += 150;
    }
    m_pageLabel->setGeometry(x, 6, 35, 18);
    m_pages->setGeometry(x + 35, 3, 90, 24);
}

int CFrameView::SetFrames(const overtonia::FrameList* frames)
{
    // Keeps a list of its own, so the caller's may change afterwards. Null counts as an empty
    // list.
    m_frames = frames ? *frames : overtonia::FrameList{};
    const int n = static_cast<int>(m_frames.size());
    {
        // Clearing and refilling change the current index several times; unblocked, each change
        // could call Draw() with a half-built page list.
        const QSignalBlocker block(m_pages);
        m_pages->clear();
        m_pages->addItem(QStringLiteral("全部显示"));
        if (n > 0) {
            // Pages hold 40 frames and the last one takes the rest: 95 frames give 1-40, 41-80 and
            // 81-95. With exactly 40 the loop does not run and the single page is 1-40.
            int end = 40;
            for (; end < n; end += 40)
                m_pages->addItem(QStringLiteral("%1-%2帧").arg(end - 39).arg(end));
            m_pages->addItem(QStringLiteral("%1-%2帧").arg(end - 39).arg(n));
        }
        m_pages->setCurrentIndex(0);
    }
    {
        // Goes back to the first unit, or to none when the list is empty, without a signal, so
        // that the one Draw() below does the work.
        const QSignalBlocker block(UnitList());
        UnitList()->setCurrentIndex(UnitList()->count() > 0 ? 0 : -1);
    }
    if (isVisible())
        Draw();
    return 0;
}

void CFrameView::Draw()
{
    const bool voltage = m_options && m_options->currentIndex() == 1;
    if (!m_pwhd)
        Chart()->GetContent().GetTitle(0).SetText(voltage ? QStringLiteral("电压总谐波畸变")
                                                          : QStringLiteral("电流总谐波畸变"));
    auto& points = Series().GetPoints();
    points.RemoveAll();
    const int n = static_cast<int>(m_frames.size()), page = std::max(0, m_pages->currentIndex());
    // Page 0 shows everything. With 95 frames page 3 runs from 81 to min(120, 95) = 95. Without
    // frames first is 1 and last is 0, so the loop adds nothing.
    const int first = page == 0 ? 1 : (page - 1) * 40 + 1, last = page == 0 ? n : std::min(page * 40, n);
    const auto u = static_cast<uint32_t>(Unit());
    const auto which = m_pwhd    ? overtonia::Summary::pwhd
                       : voltage ? overtonia::Summary::thdv
                                 : overtonia::Summary::thdc;
    // The argument is the frame's number in the whole test, not within the page: page 2 starts at
    // 41.
    for (int k = first; k <= last; ++k)
        points.Add(k, Drawn(m_frames[static_cast<size_t>(k - 1)]->summary(u, which)));
    Chart()->GetContent().GetDiagram().GetAxisY().SetAutoRange(true);
}

int CFrameView::ExportTo(report::IReport* report, int unit)
{
    return ExportEachOption(report, unit, m_options);
}

// ---------------------------------------------------------------------------------------------------

CSingleHarmCurveView::CSingleHarmCurveView(QWidget* parent) : CChartView(6039, parent)
{
    // Leaves room above the chart for the lists, which start at 3 and are 24 high.
    m_chartTop = 27;
    InitChart(QStringLiteral("0次谐波Irms曲线"), ChartSeriesKind::Line, QStringLiteral("帧数"),
              QStringLiteral("Amps"));
    Series().SetMarkersVisible(false);
    // Draw() gives each point a number as its argument, so the axis has to be numerical rather
    // than one of text categories.
    Series().SetArgumentScaleType(compat::ui::ChartScaleType::Numerical);
    m_optionLabel = new QLabel(QStringLiteral("选项:"), this);
    m_options = List(this, 6041,
                     {QStringLiteral("电流rms"), QStringLiteral("电压rms"), QStringLiteral("In/I1"),
                      QStringLiteral("Un/U1")});
    m_orderLabel = new QLabel(QStringLiteral("谐波次数:"), this);
    QStringList orders;
    // The list starts at 0 so that its index is the order itself; Draw() uses it without a
    // conversion.
    for (int n = 0; n <= 40; ++n)
        orders << QString::number(n);
    m_order = List(this, 6040, orders);
    for (QComboBox* box : {m_options, m_order}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this](int) {
            if (isVisible())
                Draw();
        });
    }
}

void CSingleHarmCurveView::PlaceControls(int)
{
    m_optionLabel->setGeometry(101, 6, 35, 18);
    m_options->setGeometry(136, 3, 80, 24);
    m_orderLabel->setGeometry(224, 6, 60, 18);
    m_order->setGeometry(284, 3, 60, 24);
}

// Only stores the list. Unlike CFrameView it does not redraw, so the curve changes with the next
// Draw().
int CSingleHarmCurveView::SetFrames(const overtonia::FrameList* frames)
{
    m_frames = frames ? *frames : overtonia::FrameList{};
    return 0;
}

void CSingleHarmCurveView::Draw()
{
    // This table, kAxes and kField are all indexed by the option list and must keep its order.
    // kField turns the option into the field of harmonic(): option 2, In/I1, reads field 3.
    static const char* const kTitles[4] = {"%1次谐波Irms曲线", "%1次谐波Urms曲线", "%1次谐波In/I1曲线",
                                           "%1次谐波Un/U1曲线"};
    static const char* const kAxes[4] = {"Amps", "V", "%", "%"};
    static constexpr uint32_t kField[4] = {1, 0, 3, 2};
    // A combo box without a selection reports -1, which would index in front of the tables; it is
    // taken as the first entry.
    const int order = std::max(0, m_order->currentIndex()), option = std::max(0, m_options->currentIndex());
    auto& content = Chart()->GetContent();
    content.GetTitle(0).SetText(QString::fromUtf8(kTitles[option]).arg(order));
    content.GetDiagram().GetAxisY().SetTitle(QString::fromUtf8(kAxes[option]));
    auto& points = Series().GetPoints();
    // Resizes the points and overwrites them in place. Points from an earlier drawing may still be
    // there, so both argument and value have to be set for each one.
    points.Resize(static_cast<int>(m_frames.size()));
    const auto u = static_cast<uint32_t>(Unit());
    for (int k = 0; k < static_cast<int>(m_frames.size()); ++k) {
        auto& point = points.GetAt(k);
        point.SetArgumentValue(k + 1);
        point.SetValue(Drawn(
            m_frames[static_cast<size_t>(k)]->harmonic(u, static_cast<uint32_t>(order), kField[option])));
    }
    content.GetDiagram().GetAxisY().SetAutoRange(true);
}

// ---------------------------------------------------------------------------------------------------

CTableView::CTableView(const ViewData* data, QWidget* parent) : CBaseChart(parent), m_data(data)
{
    m_table = new compat::ui::ReportControl(this);
    m_table->setObjectName(QStringLiteral("6012"));
    m_table->SetAllowEdit(false);
    m_table->SetGridColor(RGB(162, 193, 233));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* caption : kResultCaptions)
        m_table->AddColumn(QString::fromUtf8(caption), 100, Qt::AlignCenter);
    m_table->SetTreeColumn(0);
}

// Keeps the flags for the next SetFrames(), which builds the rows from them; other notifications
// are ignored.
void CTableView::UpdateData(int id, const void* data)
{
    if (id == overtonia::notify::unitFlags)
        TakeUnitFlags(data);
}

// Rebuilds the table from the evaluators and does not look at the frames. A unit that has not been
// evaluated contributes no result rows.
int CTableView::SetFrames(const overtonia::FrameList*)
{
    overtonia::FillUnitTable(*m_table, UnitFlags(), kResultColumns, [this](int k) {
        std::vector<overtonia::ResultRow> rows;
        // k is used as an array index unchecked, so FillUnitTable() has to pass a valid unit
        // index.
        if (m_data && m_data->evaluators && (*m_data->evaluators)[static_cast<size_t>(k)].Evaluated())
            for (const auto& cells : ResultRows((*m_data->evaluators)[static_cast<size_t>(k)])) {
                overtonia::ResultRow& row = rows.emplace_back();
                for (const Cell& cell : cells)
                    row.emplace_back(QString::fromStdString(cell.text), Colour(cell.rgb));
            }
        return rows;
    });
    return 0;
}

void CTableView::resizeEvent(QResizeEvent*)
{
    // The lower bound of 0 keeps a very small view from asking for a negative size.
    m_table->setGeometry(3, 3, std::max(0, width() - 6), std::max(0, height() - 6));
    // Shares the width equally among the columns but never goes below 10 pixels each, so a narrow
    // view scrolls instead of losing its columns.
    const int c = std::max(10, (width() - 9) / kResultColumns);
    for (int k = 0; k < kResultColumns; ++k)
        m_table->setColumnWidth(k, c);
}

// Writes one unit's results as a table whose cells count from 1: captions in row 1, the unit's
// name in row 2, results from row 3. With 16 rows that leaves 14 for results, so ResultRows() must
// not return more.
int CTableView::ExportTo(report::IReport* report, int unit)
{
    if (!report || !m_data || !m_data->evaluators || unit < 0 || unit >= kMaxUnits)
        return 0;
    report::ReportTable* t = report->AddTable(16, kResultColumns, 1);
    for (int c = 0; c < kResultColumns; ++c)
        report->SetCellText(t, 1, c + 1,
                            QString::fromUtf8(kResultCaptions[static_cast<size_t>(c)]).toStdWString(), false,
                            false);
    // The name comes from the table on screen, whose top-level record number is the unit. If
    // SetFrames() has not filled it, the cell stays empty.
    if (ReportRecord* parent = m_table->GetRecord(unit); parent && parent->GetItem(0))
        report->SetCellText(t, 2, 1, parent->GetItem(0)->GetCaption().toStdWString(), false, false);
    int r = 3;
    for (const auto& cells : ResultRows((*m_data->evaluators)[static_cast<size_t>(unit)])) {
        for (int c = 0; c < kResultColumns; ++c)
            report->SetCellText(t, r, c + 1,
                                QString::fromStdString(cells[static_cast<size_t>(c)].text).toStdWString(),
                                false, false);
        ++r;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// A file row: the list index of its test and the check box with its name.
class CFileRecord : public ReportRecord {
public:
    explicit CFileRecord(int index) : m_index(index) {}
    int Index() const { return m_index; }
    // Points to the item in column 0, which the record itself owns; never delete it through this
    // pointer.
    compat::ui::CCheckRecordItem* check = nullptr;

private:
    int m_index;
};

// FillFiles() adds its cells in this order, and ExportTo() copies them by the same column number.
const char* const kFileColumns[8] = {"结果名称", "测试时间",   "测试时长", "限值类型",
                                     "系统阻抗", "额定线电流", "接线方式", "限值判定"};
const char* const kDeviationColumns[4] = {"谐波次数", "平均值(A)", "最大平均值溢出", "最小平均值溢出"};

// Appends one read-only cell. The position follows from the order of the calls, and the record
// takes over the item.
void Text(ReportRecord& row, const QString& text)
{
    row.AddItem(std::make_unique<ReportRecordItem>(text))->SetEditable(false);
}

} // namespace

CRepeatView::CRepeatView(QWidget* parent) : CBaseChart(parent)
{
    m_files = new compat::ui::ReportControl(this);
    m_files->setObjectName(QStringLiteral("6010"));
    m_files->SetGridColor(RGB(162, 193, 233));
    m_files->setRootIsDecorated(false);
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* c : kFileColumns)
        m_files->AddColumn(QString::fromUtf8(c), 100, Qt::AlignCenter);
    m_deviations = new compat::ui::ReportControl(this);
    m_deviations->setObjectName(QStringLiteral("6011"));
    m_deviations->SetGridColor(RGB(162, 193, 233));
    m_deviations->setRootIsDecorated(false);
    m_deviations->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* c : kDeviationColumns)
        m_deviations->AddColumn(QString::fromUtf8(c), 80, Qt::AlignCenter);
    auto* add = new QPushButton(QStringLiteral("添加其他测试"), this);
    add->setObjectName(QStringLiteral("30"));
    auto* start = new QPushButton(QStringLiteral("开始分析"), this);
    start->setObjectName(QStringLiteral("33"));
    m_add = add;
    m_start = start;
    connect(add, &QPushButton::clicked, this, [this] { AddOther(); });
    connect(start, &QPushButton::clicked, this, [this] { Analyse(); });
    m_chart = new compat::ui::CXTPChartControl(this);
    m_chart->setObjectName(QStringLiteral("chart"));
    auto& content = m_chart->GetContent();
    content.AddTitle(QStringLiteral("重复性测试"));
    // The order of the two series matters: Analyse() fills series 0 with the largest deviations
    // and series 1 with the smallest.
    auto& high = content.AddSeries(QStringLiteral("最大平均值溢出"), ChartSeriesKind::Bar);
    high.SetColor(QColor(211, 155, 101));
    auto& low = content.AddSeries(QStringLiteral("最小平均值溢出"), ChartSeriesKind::Bar);
    low.SetColor(QColor(153, 166, 109));
    for (auto* series : {&high, &low}) {
        series->SetPointLabelsVisible(false);
        series->SetSideBySide(true);
        series->SetArgumentScaleType(compat::ui::ChartScaleType::Numerical);
    }
    auto& diagram = content.GetDiagram();
    diagram.GetAxisX().SetTitle(QStringLiteral("谐波次数"));
    // These ranges give the empty chart its shape; Analyse() switches both axes to automatic.
    diagram.GetAxisX().SetRange(0, 20);
    auto& y = diagram.GetAxisY();
    y.SetTitle(QStringLiteral("%"));
    y.SetRange(-20, 20);
    // Deviations go both ways, so each limit gets a line above and one below zero.
    for (auto [text, value] : {std::pair{"限值1", 5.0}, {"限值1", -5.0}, {"限值2", 10.0}, {"限值2", -10.0}}) {
        auto& line = y.AddConstantLine(QString::fromUtf8(text), value);
        line.SetShowInLegend(false);
        line.SetColor(kGreenLine);
    }
}

void CRepeatView::UpdateData(int id, const void* data)
{
    if (id == overtonia::notify::fileList) {
        // Borrows the index, which has to outlive its use here. The const is cast away because
        // AddOther() adds files to it.
        m_index = static_cast<TestFileIndex*>(const_cast<void*>(data));
        FillFiles();
    }
}

void CRepeatView::FillFiles()
{
    // Done before the test for an index, so that losing the index also empties the list. The rows
    // are built anew and take over no ticks from the old ones.
    m_files->RemoveAllRecords();
    if (!m_index)
        return;
    // In the order of their start times.
    std::vector<std::pair<std::string, int>> order;
    for (const auto& [index, file] : m_index->Files())
        order.emplace_back(file->GetTestTime(), index);
    // Sorts by the time as text and then by index, so equal times keep a fixed order. This is
    // chronological only as long as GetTestTime() gives a text that sorts by date.
    std::stable_sort(order.begin(), order.end());
    for (const auto& [time, index] : order) {
        const CHarmonicTestFile* file = m_index->Find(index);
        const StandardSettings& s = file->Settings().standard;
        // After sorting, the row number no longer matches the file's index, so the record carries
        // the index with it.
        auto row = std::make_unique<CFileRecord>(index);
        auto* check = row->AddItem(std::make_unique<compat::ui::CCheckRecordItem>(0, 4));
        check->SetCaption(QString::fromStdString(file->GetFileName()));
        // Kept so that Tick() and Analyse() can reach the box without searching through the cells.
        row->check = check;
        Text(*row, QString::fromStdString(file->GetTestTime()));
        Text(*row, QString::fromStdString(overtonia::DurationText(s.testTimeMs)));
        Text(*row, QString::fromStdString(LimitTableName(s.limitTable)));
        Text(*row, QString::asprintf("%.4f", s.impedance));
        Text(*row, QString::asprintf("%.4f", s.ratedCurrent));
        Text(*row, file->Settings().Supply() == 1 ? QStringLiteral("3相4线") : QStringLiteral("1相2线"));
        Text(*row, QString::fromStdString(file->GetResult()));
        m_files->AddRecord(std::move(row));
    }
    m_files->Populate();
}

// Finds the row by the file's index, not its position, since the list is sorted by time. An index
// that is not listed changes nothing.
void CRepeatView::Tick(int index, bool on)
{
    for (int r = 0; r < m_files->GetRecordCount(); ++r) {
        auto* row = dynamic_cast<CFileRecord*>(m_files->GetRecord(r));
        if (row && row->Index() == index && row->check)
            row->check->SetChecked(on);
    }
}

void CRepeatView::AddOther()
{
    if (!m_index)
        return;
    compat::winmsg::FileQuestion q;
    q.kind = compat::winmsg::FileQuestionKind::OpenFiles;
    q.filter = L"IEC谐波数据 (*.ihd_3_12)";
    q.name = L"AddTests";
    // An empty answer adds no file; the list is still refilled afterwards.
    for (const std::wstring& path : compat::winmsg::AskFiles(q)) {
        // Only a test that reads joins the comparison.
        const std::string chosen = QString::fromStdWString(path).toStdString();
        if (CHarmonicTestFile().ReadHeader(chosen) == ReadStatus::ok)
            m_index->Add(chosen);
    }
    FillFiles();
}

// Compares the ticked tests and shows the deviation of each order in the table and the chart. Both
// refusals return before anything is cleared, so an earlier result stays on screen and can still
// be exported.
void CRepeatView::Analyse()
{
    std::vector<const CHarmonicTestFile*> tests;
    std::vector<int> indices;
    for (int r = 0; r < m_files->GetRecordCount(); ++r) {
        auto* row = dynamic_cast<CFileRecord*>(m_files->GetRecord(r));
        if (!row || !row->check || !row->check->IsChecked() || !m_index)
            continue;
        // A row whose file has left the index is passed over. Both lists grow together, so that
        // indices names exactly the tests being compared.
        if (const CHarmonicTestFile* file = m_index->Find(row->Index())) {
            tests.push_back(file);
            indices.push_back(row->Index());
        }
    }
    const Comparison c = CompareTests(tests);
    if (c.status == Comparison::Status::count) {
        compat::winmsg::MessageBox(nullptr, L"请选择2-10个测试文件进行对比分析!", L"对比文件",
                                   compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
        return;
    }
    if (c.status == Comparison::Status::conditions) {
        compat::winmsg::MessageBox(nullptr, L"请加载相同测试条件下的测试结果文件!", L"对比文件",
                                   compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
        return;
    }
    m_deviations->RemoveAllRecords();
    auto& content = m_chart->GetContent();
    auto& high = content.GetSeries(0).GetPoints();
    auto& low = content.GetSeries(1).GetPoints();
    high.RemoveAll();
    low.RemoveAll();
    // The order itself is the index into rows, so entry 0 is not used and at least 41 entries are
    // needed.
    for (int n = 1; n <= 40; ++n) {
        const ComparisonRow& r = c.rows[static_cast<size_t>(n)];
        auto row = std::make_unique<ReportRecord>();
        Text(*row, QString::number(n));
        Text(*row, QString::asprintf("%f", r.average));
        Text(*row, QString::fromStdString(DeviationText(r, true)));
        Text(*row, QString::fromStdString(DeviationText(r, false)));
        m_deviations->AddRecord(std::move(row));
        // An order without deviation gets no point: there is nothing to draw for it.
        if (!r.hasDeviation)
            continue;
        // Points are red when the comparison marks the deviation as over. Largest and smallest are
        // judged separately, so one bar of a pair can be red alone.
        auto& hp = high.Add(n, r.maxDeviation);
        if (r.maxOver)
            hp.SetColor(QColor(255, 0, 0));
        auto& lp = low.Add(n, r.minDeviation);
        if (r.minOver)
            lp.SetColor(QColor(255, 0, 0));
    }
    m_deviations->Populate();
    content.GetDiagram().GetAxisX().SetAutoRange(true);
    content.GetDiagram().GetAxisY().SetAutoRange(true);
    // Kept for ExportTo(), which then lists the tests of this analysis even if other rows are
    // ticked later.
    m_analysedFiles = indices;
    m_analysed = true;
}

void CRepeatView::resizeEvent(QResizeEvent*)
{
    // The files and buttons take the top third, the results the rest. At a height of 600 the list
    // ends at 167, the buttons run from 170 to 196 and the lower part starts at 200, with the
    // table on the left third and the chart beside it.
    const int w = width(), h = height(), third = h / 3;
    m_files->setGeometry(3, 3, std::max(0, w - 6), std::max(0, third - 36));
    m_add->setGeometry(3, third - 30, 110, 26);
    m_start->setGeometry(118, third - 30, 90, 26);
    m_deviations->setGeometry(3, third, std::max(0, w / 3 - 3), std::max(0, h - third - 3));
    m_chart->setGeometry(w / 3 + 3, third, std::max(0, w - w / 3 - 6), std::max(0, h - third - 3));
}

// Writes nothing before a successful Analyse(). The unit is ignored, because the comparison is one
// result for all chosen tests.
int CRepeatView::ExportTo(report::IReport* report, int)
{
    if (!report || !m_analysed)
        return 0;
    report::ReportTable* files = report->AddTable(static_cast<int>(m_analysedFiles.size()) + 1, 8, 1);
    for (int c = 0; c < 8; ++c)
        report->SetCellText(files, 1, c + 1, QString::fromUtf8(kFileColumns[c]).toStdWString(), false, false);
    int r = 2;
    for (int index : m_analysedFiles) {
        // Looks the row up again by file index, since the list may have been refilled and sorted
        // since the analysis. A file no longer listed leaves its row empty, because r moves on
        // regardless.
        for (int row = 0; row < m_files->GetRecordCount(); ++row) {
            auto* rec = dynamic_cast<CFileRecord*>(m_files->GetRecord(row));
            if (!rec || rec->Index() != index)
                continue;
            for (int c = 0; c < 8 && c < rec->GetItemCount(); ++c)
                report->SetCellText(files, r, c + 1, rec->GetItem(c)->GetCaption().toStdWString(), false,
                                    false);
        }
        ++r;
    }
    // One caption row and 40 orders; the bound of 40 in the loop below keeps the cells inside the
    // table.
    report::ReportTable* table = report->AddTable(41, 4, 1);
    for (int c = 0; c < 4; ++c)
        report->SetCellText(table, 1, c + 1, QString::fromUtf8(kDeviationColumns[c]).toStdWString(), false,
                            false);
    for (int row = 0; row < m_deviations->GetRecordCount() && row < 40; ++row) {
        ReportRecord* rec = m_deviations->GetRecord(row);
        for (int c = 0; c < 4 && rec && c < rec->GetItemCount(); ++c)
            report->SetCellText(table, row + 2, c + 1, rec->GetItem(c)->GetCaption().toStdWString(), false,
                                false);
    }
    const std::string folder = Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000");
    // The folder may not exist yet, and the picture could not be saved without it. mkpath() also
    // succeeds when the folder is already there.
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = Utility::JoinPath(folder, "temp.jpg");
    // The report takes its picture from a file, so the chart is saved first and inserted only if
    // that worked. The name is fixed, so each export overwrites the picture of the last one.
    if (m_chart->SaveAsImage(QString::fromStdString(path), size()))
        report->InsertPicture(QString::fromStdString(path).toStdWString());
    return 0;
}

} // namespace iec312
