/*
 * Shows harmonic frames as a table of orders 1 to 40, a table of summary readings and a bar chart,
 * with controls for unit, scale, quantity and position. Data comes in through UpdateData, whose id
 * tells how the pointer is read; the frame list is kept in m_frames and one frame at a time goes
 * through Display to the tables and the bars. During a live test the newest frame is drawn and the
 * slider is disabled; a read-back list enables it, and ShowFrameAt then picks the frame. Settings
 * and unit flags should arrive before frames, since Display takes the unit's channel, range and
 * set values from them.
 */
#include "views/Overtonia/RealTimeView.h"

#include "compat/ui/ReportControl.h"
#include "compat/ui/bizchart/CXTPChartControl.h"
#include "views/kit/harmonic/core/HarmonicTestSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>

#include <cmath>
#include <cstdio>

namespace overtonia {

using compat::ui::ReportControl;
using compat::ui::ReportRecord;
using compat::ui::ReportRecordItem;

namespace {

// Indexed by the settings' equipmentClass, which FillTables clamps to 0..3, so the order of the
// entries matters.
const char* const kClasses[] = {"A类设备", "B类设备", "C类设备", "D类设备"};
// Indexed by a unit's voltageRange; VoltageRangeName clamps to 0..7, so a changed number of
// entries needs the clamp changed too.
const char* const kVoltageRanges[] = {"0.3V", "1V", "3V", "10V", "30V", "100V", "300V", "1000V"};
const QColor kShade(227, 239, 255);

// A value in its printf format, "------" when it is no number.
QString Value(const char* format, double value)
{
    // Catches both NaN and the infinities, which printf would otherwise print as words.
    if (!std::isfinite(value))
        return QStringLiteral("------");
    // The format must hold exactly one conversion for a double, and a percent sign has to be
    // written "%%". snprintf cuts longer text at 63 characters: "%.4lf A" with 1.5 gives "1.5000
    // A".
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

// Builds a read-only table with all its rows and blank cells up front; later updates only change
// captions through SetCell. The parent widget owns the table.
ReportControl* Table(QWidget* parent, const char* name,
                     const std::vector<std::pair<const char*, int>>& columns, int rows)
{
    auto* table = new ReportControl(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->SetAllowEdit(false);
    table->SetGridColor(RGB(162, 193, 233));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Flat tables: the tree's indentation took 20 pixels of the first column, and "分析标准" showed as "分…".
    table->setRootIsDecorated(false);
    for (const auto& [caption, width] : columns)
        table->AddColumn(QString::fromUtf8(caption), width, Qt::AlignCenter);
    for (int r = 0; r < rows; ++r) {
        auto record = std::make_unique<ReportRecord>();
        // Each column needs its item now, because SetCell finds existing items and creates none.
        for (size_t c = 0; c < columns.size(); ++c)
            record->AddItem(std::make_unique<ReportRecordItem>());
        // Rows count from 0, so the second, fourth and further even rows on screen are shaded.
        if (r % 2 == 1)
            record->SetBackgroundColor(RGB(kShade.red(), kShade.green(), kShade.blue()));
        table->AddRecord(std::move(record));
    }
    table->Populate();
    return table;
}

// A row or column for which the table returns no record or item is skipped silently.
void SetCell(ReportControl* table, int row, int column, const QString& text)
{
    if (ReportRecord* record = table->GetRecord(row))
        if (ReportRecordItem* item = record->GetItem(column))
            item->SetCaption(text);
}

// The captions and labels for the default constructor, built on the first call and shared
// afterwards. Two orders are fixed by other code: the rows of readingLabels must match the row
// numbers written in FillTables, and the voltage entry of quantities must stay at index 1, which
// BarValue and SetValueMaximum test for.
const RealTimeForm& HarmonicForm()
{
    static const RealTimeForm form{
        .orderColumns = {{"谐波次数", 90}, {"电流有效值(A)", 105}, {"电压有效值(V)", 105}},
        .readingColumns = {{"显示项", 60}, {"显示值", 85}, {"显示项", 87}, {"显示值", 85}},
        .readingLabels = {{"分析标准", "THC"},
                          {"设备类型", "POHC"},
                          {"有功功率", "THDV"},
                          {"无功功率", "THDC"},
                          {"视在功率", "PWHD"},
                          {"功率因数", "量程"},
                          {"畸变因数", "设定功率因数"},
                          {"感性负载", "设定额定功率"},
                          {"无功补偿", "设定基波电流"}},
        .quantities = {QStringLiteral("电流"), QStringLiteral("电压")},
        .standard = "IEC61000-3-2",
    };
    return form;
}

// The numeric id becomes the object name in decimal, so the unit list can be found as "6036".
QComboBox* List(QWidget* parent, int id, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    list->addItems(items);
    return list;
}

} // namespace

CRealTimeView::CRealTimeView(QWidget* parent) : CRealTimeView(parent, HarmonicForm()) {}

// Builds the controls from the form's captions and sizes. Table width and pixels per order are
// copied for resizeEvent; no position is set here.
CRealTimeView::CRealTimeView(QWidget* parent, const RealTimeForm& form)
    : CBaseChart(parent), m_tableWidth(form.tableWidth), m_pixelsPerOrder(form.pixelsPerOrder)
{
    m_harmonics = Table(this, "RealTimeHarmonics", form.orderColumns, 40);
    // Order n sits in row n - 1, the same mapping FillTables uses.
    for (int n = 1; n <= 40; ++n)
        SetCell(m_harmonics, n - 1, 0, QString::number(n));
    const int rows = static_cast<int>(form.readingLabels.size());
    m_readings = Table(this, "RealTimeReadings", form.readingColumns, rows);
    for (int r = 0; r < rows; ++r) {
        SetCell(m_readings, r, 0, QString::fromUtf8(form.readingLabels[static_cast<size_t>(r)][0]));
        SetCell(m_readings, r, 2, QString::fromUtf8(form.readingLabels[static_cast<size_t>(r)][1]));
    }
    // The standard's name is written once: FillTables starts column 1 at row 1 and leaves this
    // cell alone.
    SetCell(m_readings, 0, 1, QString::fromUtf8(form.standard));

    m_chart = new compat::ui::CXTPChartControl(this);
    auto& content = m_chart->GetContent();
    content.AddTitle(QStringLiteral("实时视图"));
    content.AddSeries(QStringLiteral("实时视图"), compat::ui::ChartSeriesKind::Bar)
        .SetPointLabelsVisible(false);
    auto& diagram = content.GetDiagram();
    diagram.GetAxisX().SetTitle(QStringLiteral("谐波次数"));
    diagram.GetAxisY().SetTitle(QString::fromUtf8(form.initialTitle));
    // Holds until SetValueMaximum first runs, on a choice in the scale or quantity list.
    diagram.GetAxisY().SetRange(0, form.initialMaximum);
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
    diagram.SetPaneFillMode(1);

    const char* const texts[5] = {"单元:", "Y轴:", "选项:", "帧数:", "时间:"};
    for (int k = 0; k < 5; ++k)
        m_labels[k] = new QLabel(QString::fromUtf8(texts[k]), this);
    m_units = List(this, 6036, {});
    m_scale = List(this, 6037,
                   {QStringLiteral("0.001x"), QStringLiteral("0.01x"), QStringLiteral("0.1x"),
                    QStringLiteral("0.5x"), QStringLiteral("1.0x"), QStringLiteral("2.0x")});
    // Index 4 is "1.0x", the unscaled axis.
    m_scale->setCurrentIndex(4);
    m_quantity = List(this, 6038, form.quantities);
    m_frameNumber = new QLineEdit(QStringLiteral("0"), this);
    m_frameNumber->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_time = new QLabel(QStringLiteral("00:00:00:000  /  00:00:00"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    // The enabled state doubles as the mark for replay: the list handlers redraw a frame only
    // while the slider is enabled.
    m_slider->setEnabled(false);
    m_slider->setSingleStep(1);

    // activated fires only on the user's choice, so refilling the list in UpdateData draws
    // nothing. During a live test the new unit shows with the next frame.
    connect(m_units, &QComboBox::activated, this, [this] {
        if (m_slider->isEnabled())
            ShowFrameAt(m_slider->value());
    });
    connect(m_scale, &QComboBox::activated, this, [this] { SetValueMaximum(); });
    // The axis is set before the frame is redrawn, so the bars appear against the title and range
    // of the new quantity.
    connect(m_quantity, &QComboBox::activated, this, [this] {
        SetValueMaximum();
        if (m_slider->isEnabled())
            ShowFrameAt(m_slider->value());
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int p) { ShowFrameAt(p); });
}

// Hours are not wrapped at a day here. 3723004 ms gives "01:02:03:004  /  ", ready for the total
// to be appended.
QString CRealTimeView::ElapsedText(long long ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld  /  ", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return QString::fromLatin1(text);
}

// Hours wrap at a day: 90061 s is 25 h less 24, with 1 minute and 1 second left, so "01:01:01".
QString CRealTimeView::TotalText(int t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600 - 24 * (t / 86400), t / 60 - 60 * (t / 3600),
                  t - 60 * (t / 60));
    return QString::fromLatin1(text);
}

QString CRealTimeView::FrameNumber() const
{
    return m_frameNumber->text();
}

QString CRealTimeView::TimeText() const
{
    return m_time->text();
}

void CRealTimeView::SetText(ReportControl* table, int row, int column, const QString& text)
{
    SetCell(table, row, column, text);
}

QString CRealTimeView::VoltageRangeName(int range)
{
    return QString::fromUtf8(kVoltageRanges[std::clamp(range, 0, 7)]);
}

// Drops the final "x" and parses the rest, so the list's texts are the factors themselves. Text
// that is no number parses as 0 and falls back to 1.0.
double CRealTimeView::ScaleFactor() const
{
    const double s = m_scale->currentText().chopped(1).toDouble(); // "0.5x"
    return s <= 0 ? 1.0 : s;
}

// Keeps the pointer, not a copy: the settings must outlive their use here, and changes made to
// them show at the next draw.
void CRealTimeView::TakeSettings(const void* data)
{
    m_settings = static_cast<const HarmonicTestSettings*>(data);
}

// Without settings it returns false and leaves both outputs untouched. The first is in seconds,
// the second in milliseconds.
bool CRealTimeView::TestTimes(int& seconds, int& reachedMs) const
{
    if (!m_settings)
        return false;
    seconds = m_settings->standard.testTime;
    reachedMs = m_settings->standard.durationMs;
    return true;
}

double CRealTimeView::BarValue(const HarmonicFrame& frame, uint32_t u, uint32_t n) const
{
    return m_quantity->currentIndex() == 1 ? frame.voltage(u, n) : frame.current(u, n);
}

void CRealTimeView::SetValueMaximum()
{
    const bool voltage = m_quantity->currentIndex() == 1;
    auto& diagram = m_chart->GetContent().GetDiagram();
    diagram.GetAxisY().SetTitle(voltage ? QStringLiteral("V") : QStringLiteral("Amps"));
    // Full scale is 500 V or 16 A times the factor: "0.5x" gives 250 V or 8 A.
    diagram.GetAxisY().SetRange(0, (voltage ? 500.0 : 16.0) * ScaleFactor());
    diagram.GetAxisX().SetViewAutoRange(true);
    diagram.GetAxisY().SetViewAutoRange(true);
    m_chart->Redraw();
}

// The id decides what data is: a pointer to a list, settings or flags, or, for frameCount and
// elapsed, an integer carried in the pointer itself, which must not be dereferenced. Unknown ids
// are ignored.
void CRealTimeView::UpdateData(int id, const void* data)
{
    switch (id) {
    case notify::frames: {
        const auto* frames = static_cast<const FrameList*>(data);
        // A null pointer empties the list; otherwise the view assigns it to its own, and only the
        // last frame is drawn.
        m_frames = frames ? *frames : FrameList{};
        if (!m_frames.empty() && m_frames.back())
            Display(*m_frames.back());
        break;
    }
    case notify::frameCount:
        m_frameNumber->setText(QString::number(reinterpret_cast<intptr_t>(data)));
        m_slider->setEnabled(false);
        break;
    case notify::elapsed:
        m_time->setText(ElapsedText(reinterpret_cast<intptr_t>(data)) + m_total);
        // The bar moves 250 ms per notification, whatever time the notification carries, and stops
        // at its maximum. A 150 s test has a range of 150000, filled after 600 notifications.
        m_progress->setValue(std::min(m_progress->maximum(), m_progress->value() + 250));
        break;
    case notify::settings: {
        TakeSettings(data);
        int t = 0, reached = 0;
        if (TestTimes(t, reached)) {
            m_total = TotalText(t);
            m_time->setText(QStringLiteral("00:00:00:000  /  ") + m_total);
            // Milliseconds, to match the 250 steps of the elapsed case; the read-back case uses
            // seconds instead.
            m_progress->setRange(0, t * 1000);
            m_progress->setValue(0);
        }
        break;
    }
    case notify::unitFlags:
        TakeUnitFlags(data);
        m_units->clear();
        // Only flagged channels are listed, under their channel number. The list index is
        // therefore the position among enabled units, which Display turns back into a channel.
        for (int c = 0; c < 7; ++c)
            if (UnitFlags()[static_cast<size_t>(c)] == 1)
                m_units->addItem(QStringLiteral("单元%1").arg(c + 1));
        m_units->setCurrentIndex(m_units->count() > 0 ? 0 : -1);
        break;
    case notify::readBack: {
        const auto* frames = static_cast<const FrameList*>(data);
        m_frames = frames ? *frames : FrameList{};
        {
            // Changing range or value would emit valueChanged and draw through ShowFrameAt. The
            // signals are held back, and the first frame is drawn once by the explicit call below.
            const QSignalBlocker quiet(m_slider);
            m_slider->setRange(0, static_cast<int>(m_frames.size()));
            m_slider->setValue(0);
        }
        m_slider->setEnabled(true);
        ShowFrameAt(0);
        int t = 0, reached = 0;
        if (TestTimes(t, reached)) {
            m_total = TotalText(t);
            m_time->setText(ElapsedText(reached) + m_total);
            // Seconds here, so the reached milliseconds are divided by 1000. The bar stands still
            // during replay.
            m_progress->setRange(0, t);
            m_progress->setValue(reached / 1000);
        }
        break;
    }
    default:
        break;
    }
}

// Positions count from 0 and the shown number from 1. A position past the last frame, or an empty
// entry, leaves the number and the drawn frame as they were.
void CRealTimeView::ShowFrameAt(int p)
{
    if (p < 0 || p >= static_cast<int>(m_frames.size()) || !m_frames[static_cast<size_t>(p)])
        return;
    m_frameNumber->setText(QString::number(p + 1));
    Display(*m_frames[static_cast<size_t>(p)]);
}

void CRealTimeView::Display(const HarmonicFrame& frame)
{
    // With no unit chosen the index is -1 and the first unit is taken. A unit the frame lacks
    // returns before the points are cleared, so the previous picture stays.
    const uint32_t u = static_cast<uint32_t>(std::max(0, m_units->currentIndex()));
    if (u >= frame.units() || frame.harmonicCount() == 0)
        return;
    auto& points = m_chart->GetContent().GetSeries(0).GetPoints();
    points.RemoveAll();
    // The unit's channel: the channel of the u-th enabled unit (1 when none matches).
    int channel = 0;
    // k counts the enabled channels passed. With channels 1 and 3 enabled, u = 1 skips c = 1,
    // reaches k = 1 at c = 2 and gives channel 3.
    for (int c = 0, k = -1; c < 7 && channel == 0; ++c)
        if (UnitFlags()[static_cast<size_t>(c)] == 1 && ++k == static_cast<int>(u))
            channel = c + 1;
    if (channel == 0)
        channel = 1;
    // Both numbers are needed: the frame is indexed by position among enabled units, the settings
    // by channel.
    FillTables(frame, u, channel);
    for (uint32_t n = 1; n <= 40; ++n) {
        const double shown = BarValue(frame, u, n);
        // The chart gets 0 for a value that is no number, while the table shows dashes for it.
        points.Add(static_cast<double>(n), std::isfinite(shown) ? shown : 0.0);
    }
    m_harmonics->viewport()->update();
    m_readings->viewport()->update();
    m_chart->Redraw();
}

void CRealTimeView::FillTables(const HarmonicFrame& frame, uint32_t u, int channel)
{
    auto summary = [&](Summary which) { return frame.summary(u, which); };
    const HarmonicTestSettings* s = m_settings;
    // Missing settings show as the first class; out-of-range values are clamped to stay inside
    // kClasses.
    const int klass = s ? std::clamp(s->standard.equipmentClass, 0, 3) : 0;
    SetCell(m_readings, 1, 1, QString::fromUtf8(kClasses[klass]));
    // The three powers are shown as magnitudes: -12.5 reads "12.5000 W".
    SetCell(m_readings, 2, 1, Value("%.4lf W", std::fabs(frame.power(u, 1, 0))));
    SetCell(m_readings, 3, 1, Value("%.4lf var", std::fabs(frame.power(u, 1, 1))));
    SetCell(m_readings, 4, 1, Value("%.4f VA", std::fabs(frame.power(u, 1, 2))));
    SetCell(m_readings, 5, 1, Value("%.4lf", summary(Summary::pf)));
    SetCell(m_readings, 6, 1, Value("%.4lf %%", summary(Summary::din)));
    SetCell(m_readings, 7, 1, Value("%.4lf", summary(Summary::thdInd)));
    SetCell(m_readings, 8, 1, Value("%.4lf", summary(Summary::thdCmp)));
    SetCell(m_readings, 0, 3, Value("%.4lf A", summary(Summary::thc)));
    SetCell(m_readings, 1, 3, Value("%.4lf A", summary(Summary::pohc)));
    SetCell(m_readings, 2, 3, Value("%.4lf %%", summary(Summary::thdv)));
    SetCell(m_readings, 3, 3, Value("%.4lf %%", summary(Summary::thdc)));
    SetCell(m_readings, 4, 3, Value("%.4lf %%", summary(Summary::pwhd)));
    QString range, pf = QStringLiteral("------"), rated = QStringLiteral("------"),
                   fundamental = QStringLiteral("------");
    if (s) {
        // Channels count from 1 and the array from 0. Display never passes less than 1, which
        // keeps the index from wrapping.
        const UnitChannelSettings& unit = s->units[static_cast<size_t>(channel - 1)];
        // Voltage range index 6 with a current range of 16 reads "300V/16.0000A"; with an external
        // sensor the second part is in volts.
        range = VoltageRangeName(unit.voltageRange) + QStringLiteral("/") +
                Value(unit.extSensor ? "%0.4fV" : "%0.4fA", unit.currentRange);
        // The set values keep their dashes unless their switch is exactly 1. The power factor is
        // common to the units, the fundamental current is per channel.
        if (s->standard.useSetFundamental == 1) {
            pf = Value("%.4f", s->standard.setPowerFactor);
            fundamental = Value("%.4f A", s->standard.setFundamental[static_cast<size_t>(channel - 1)]);
        }
        if (s->standard.useSetRatedPower == 1)
            rated = Value("%.4f W", s->standard.setRatedPower);
    }
    SetCell(m_readings, 5, 3, range);
    SetCell(m_readings, 6, 3, pf);
    SetCell(m_readings, 7, 3, rated);
    SetCell(m_readings, 8, 3, fundamental);
    for (uint32_t n = 1; n <= 40; ++n) {
        SetCell(m_harmonics, static_cast<int>(n) - 1, 1, Value("%.6lf", frame.current(u, n)));
        SetCell(m_harmonics, static_cast<int>(n) - 1, 2, Value("%.6lf", frame.voltage(u, n)));
    }
}

// Places every control by hand, as there is no layout object. The max calls keep sizes from going
// negative in a small window.
void CRealTimeView::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    const int tables = m_tableWidth;
    m_chart->setGeometry(tables + 3, 30, std::max(0, w - tables - 3), std::max(0, h - 25));
    // The tables split the height about two to one. At a height of 600 this one covers 30 to 412
    // and the readings start at 413.
    m_harmonics->setGeometry(3, 30, tables, std::max(0, 2 * h / 3 - 18));
    m_readings->setGeometry(3, 2 * h / 3 + 13, tables, std::max(0, h / 3 - 15));
    // The visible span of orders follows the whole view's width, not just the chart's.
    m_chart->GetContent().GetDiagram().GetAxisX().SetViewRange(0, w / m_pixelsPerOrder);
    m_labels[0]->setGeometry(3, 8, 32, 20);
    m_units->setGeometry(35, 5, 65, 22);
    m_labels[1]->setGeometry(105, 8, 28, 20);
    m_scale->setGeometry(131, 5, 63, 22);
    m_labels[2]->setGeometry(197, 8, 28, 20);
    m_quantity->setGeometry(225, 5, 59, 22);
    m_labels[3]->setGeometry(285, 8, 28, 20);
    m_frameNumber->setGeometry(317, 3, 45, 25);
    m_labels[4]->setGeometry(370, 8, 30, 20);
    // The progress bar takes the upper strip and the slider the one right below, starting where
    // the bar's 10 pixels end.
    m_progress->setGeometry(405, 5, 200, 10);
    m_slider->setGeometry(398, 15, 214, 15);
    m_time->setGeometry(615, 8, 155, 20);
}

} // namespace overtonia
