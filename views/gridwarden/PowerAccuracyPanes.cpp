/*
 * Shows an accuracy test in three panes: a dialog with the inputs and live readings, a chart of
 * set points, limits and measured power, and a result table. The maximum power drives the dialog's
 * set points and permitted deviation, and a change by the user is sent on to the test view. The
 * chart keeps its own copy, renewed when either reference curve is drawn. Status publications lock
 * the inputs outside the stopped state, and prompts are copied and shown later through a posted
 * message. The ten steps share one index k in all panes.
 */
#include "views/gridwarden/PowerAccuracyPanes.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "compat/wintypes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <cstdio>
#include <cwchar>

namespace gridwarden {

namespace wm = compat::winmsg;

namespace {

// Text beyond 63 characters is cut by snprintf. With "%.4f", 2.5 becomes "2.5000".
QString Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromUtf8(buffer);
}

// A COLORREF has red in its lowest byte: Rgb(255, 0, 0) is 0x0000FF and Rgb(0, 0, 255) is
// 0xFF0000.
constexpr COLORREF Rgb(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// The ten set-point edits in time order and their captions.
constexpr std::array<int, kAccuracySteps> kSetPointIds = {1024, 1011, 1012, 1013, 1014,
                                                          1015, 1016, 1017, 1018, 1023};
// Index k names the same step here, in kSetPointIds and in m_setPointEdits. The ids do not run in
// time order (1024 is first, 1023 last), so the position tells the step, not the id.
constexpr std::array<const char*, kAccuracySteps> kSetPointLabels = {
    "-2-0min", "0-2min",   "2-4min",   "4-6min",   "6-8min",
    "8-10min", "10-12min", "12-14min", "14-16min", "16-18min"};

} // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CProgressDlg"));
    // The dialog's own message window receives what UpdatePowerAccuracy posts and does the drawing
    // from there.
    m_window = std::make_unique<wm::QtWindow>([this](wm::UINT message, wm::WPARAM, wm::LPARAM) {
        if (message == kPromptReady)
            ShowPrompt();
        return wm::LRESULT{0};
    });
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("最大有功功率"), this), row, 0);
    m_maxPowerEdit = new QLineEdit(this);
    m_maxPowerEdit->setObjectName(QStringLiteral("1008"));
    grid->addWidget(m_maxPowerEdit, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("W"), this), row, 2);
    m_setButton = new QPushButton(QStringLiteral("设置"), this);
    m_setButton->setObjectName(QStringLiteral("1010"));
    grid->addWidget(m_setButton, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("测试通道"), this), row, 4);
    m_channels = new QComboBox(this);
    m_channels->setObjectName(QStringLiteral("1021"));
    grid->addWidget(m_channels, row, 5);
    ++row;
    m_status = new QLabel(QStringLiteral("测试未开始"), this);
    m_status->setObjectName(QStringLiteral("1020"));
    grid->addWidget(m_status, row, 0, 1, 3);
    m_statText = new QLabel(QStringLiteral("统计状态：不统计"), this);
    m_statText->setObjectName(QStringLiteral("1022"));
    grid->addWidget(m_statText, row, 3, 1, 3);
    ++row;
    // The lambda takes row by reference, so each call places its three widgets in the row reached
    // at that moment.
    auto addValue = [&](int id, const char* label, const char* unit, int column) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, column);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setReadOnly(true);
        grid->addWidget(edit, row, column + 1);
        grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, column + 2);
        return edit;
    };
    m_minutesEdit = addValue(1088, "当前时间", "min", 0);
    m_power = addValue(1009, "有功功率测量值", "W", 3);
    ++row;
    m_deviation = addValue(1019, "当前偏差", "W", 0);
    m_permitted = addValue(1025, "允许最大偏差", "W", 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("测试进度："), this), row, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("9300"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    grid->addWidget(m_progress, row, 1, 1, 4);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("9097"));
    grid->addWidget(m_percent, row, 5);
    ++row;
    auto* group = new QGroupBox(QStringLiteral("有功功率调整指定值W"), this);
    auto* points = new QGridLayout(group);
    // Five steps to a line, the caption above its edit: k = 7 gives 7 / 5 * 2 = 2, so the caption
    // is in row 2 and the edit in row 3, both in column 2.
    for (int k = 0; k < kAccuracySteps; ++k) {
        points->addWidget(new QLabel(QString::fromUtf8(kSetPointLabels[static_cast<size_t>(k)]), group),
                          k / 5 * 2, k % 5);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::number(kSetPointIds[static_cast<size_t>(k)]));
        edit->setReadOnly(true);
        points->addWidget(edit, k / 5 * 2 + 1, k % 5);
        m_setPointEdits[static_cast<size_t>(k)] = edit;
    }
    grid->addWidget(group, row, 0, 1, 6);

    // The time starts at -2.0000, the beginning of the first step, "-2-0min".
    m_minutesEdit->setText(Format("%.4f", -2.0));
    connect(m_setButton, &QPushButton::clicked, this, [this] { OnSetMaxPower(); });
    connect(m_channels, &QComboBox::currentIndexChanged, this, [this](int) { OnChannelChange(); });
    // Comes last because it writes to the maximum-power, set-point and permitted-deviation edits,
    // which must all exist.
    ApplyMaxPower(m_maxPower);
}

// Defined here, where QtWindow is a complete type, as the unique_ptr needs to delete it.
CProgressDlg::~CProgressDlg() = default;

// A missing key reads as 3.5 and text that does not begin with a number as 0. Unlike
// OnSetMaxPower, this does not notify the test view. The path is kept for saving later changes.
void CProgressDlg::LoadSettings(const std::string& path)
{
    m_settingsPath = path;
    char text[20] = {};
    GetPrivateProfileString("Config", "MaxPower", "3.5", text, sizeof text, path.c_str());
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    ApplyMaxPower(end != text ? value : 0.0);
}

// The one place that changes the maximum power, so that the set points, the permitted deviation
// and their edits always belong to the same value. The 'g' format with 15 digits shows 3.5 as
// "3.5", without trailing zeros.
void CProgressDlg::ApplyMaxPower(double maxPower)
{
    m_maxPower = maxPower;
    m_setPoints = AccuracySetPoints(maxPower);
    m_maxDeviation = AccuracyMaxDeviation(maxPower);
    m_maxPowerEdit->setText(QString::number(maxPower, 'g', 15));
    for (int k = 0; k < kAccuracySteps; ++k)
        m_setPointEdits[static_cast<size_t>(k)]->setText(
            QString::number(m_setPoints[static_cast<size_t>(k)], 'g', 15));
    m_permitted->setText(QString::number(m_maxDeviation, 'g', 15));
}

void CProgressDlg::OnSetMaxPower()
{
    const QString text = m_maxPowerEdit->text().trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    // The edit then returns to the value last applied.
    if (!ok || !(value > 0)) {
        wm::MessageBox(m_window->hwnd(), L"无效的数据", L"提示", wm::MB_OK);
        m_maxPowerEdit->setText(QString::number(m_maxPower, 'g', 15));
        return;
    }
    // Saved as typed, apart from the trimmed blanks; without a path from LoadSettings the value
    // holds for this dialog only.
    if (!m_settingsPath.empty())
        WritePrivateProfileString("Config", "MaxPower", text.toUtf8().constData(), m_settingsPath.c_str());
    ApplyMaxPower(value);
    // Sent after ApplyMaxPower because the message carries the address of m_maxPower, which must
    // already hold the new value. The number is CTestViewBase::kMaxPowerChanged.
    if (m_testView)
        wm::SendMessage(m_testView, 1126, reinterpret_cast<wm::WPARAM>(&m_maxPower), 0);
}

void CProgressDlg::OnChannelChange()
{
    const QString item = m_channels->currentText();
    // An empty list has no current text; the earlier selection then stays.
    if (item.isEmpty())
        return;
    if (item.contains(QStringLiteral("通道"))) {
        m_group = false;
        // The items count from 1 and the selection from 0: "通道3" loses its two leading characters
        // and gives 3 - 1 = 2.
        m_selection = item.mid(2).toInt() - 1;
        return;
    }
    // "∑A", "∑B", ...: the group of that letter.
    const QChar letter = item.size() > 1 ? item.at(1) : QChar();
    m_group = true;
    // "∑B" gives 'B' - 'A' = 1, the zero-based group index. This undoes the naming in
    // UpdateTestStatus, so both must change together.
    m_selection = letter.unicode() - u'A';
}

void CProgressDlg::UpdateTestStatus(const TestStatusInfo* status)
{
    if (!status)
        return;
    // Channel and maximum power can be edited only while stopped; a paused test keeps them locked,
    // so it resumes on the same channel and limits.
    const bool editable = status->status == 0;
    m_channels->setEnabled(editable);
    m_maxPowerEdit->setEnabled(editable);
    m_setButton->setEnabled(editable);
    if (status->status == 2)
        m_status->setText(QStringLiteral("测试暂停中"));
    // A running or paused test keeps its progress. For state 1 no text is set here; the next
    // prompt brings it.
    if (status->status != 0)
        return;
    m_status->setText(QStringLiteral("测试未开始"));
    m_percent->setText(QStringLiteral("0%"));
    m_progress->setValue(0);
    // The list is filled once, from the first publication (the device information's real counts).
    if (m_listFilled)
        return;
    // Set whatever the counts are, so the device information's publication has to come before one
    // by PublishState, which carries zero counts.
    m_listFilled = true;
    {
        // Adding the first item to an empty combo box changes its current index. The signal is
        // held back while the list is incomplete, and OnChannelChange is called once below
        // instead.
        const QSignalBlocker quiet(m_channels);
        for (int c = 1; c <= status->elementCount; ++c)
            m_channels->addItem(QStringLiteral("通道%1").arg(c));
        // With 6 channels and 2 groups the list reads 通道1 to 通道6, then ∑A and ∑B.
        for (int g = 0; g < status->groupCount; ++g)
            m_channels->addItem(QStringLiteral("∑%1").arg(QChar(u'A' + g)));
        m_channels->setCurrentIndex(m_channels->count() > 0 ? 0 : -1);
    }
    OnChannelChange();
}

void CProgressDlg::UpdatePowerAccuracy(const PowerAccuracyPromptInfo* info)
{
    if (!info)
        return;
    // The record is copied, so the publisher's own is not needed once this returns. When several
    // prompts come before the posted message is handled, each overwrites the last and only the
    // newest is shown.
    m_prompt = *info;
    wm::PostMessage(m_window->hwnd(), kPromptReady, 0, 0);
}

void CProgressDlg::ShowPrompt()
{
    m_status->setText(QString::fromStdWString(m_prompt.text));
    m_minutes = m_prompt.minutes;
    m_minutesEdit->setText(Format("%.4f", m_prompt.minutes));
    m_power->setText(Format("%.4f", m_prompt.power));
    // Only %1 is replaced and the last percent sign stays: 45 shows as "45%".
    m_percent->setText(QStringLiteral("%1%").arg(m_prompt.progress));
    m_progress->setValue(m_prompt.progress);
    // Exactly -1 is the mark for a deviation that is not being counted and shows as a word instead
    // of a number.
    m_deviation->setText(m_prompt.deviation == -1 ? QStringLiteral("不统计")
                                                  : Format("%.4f", m_prompt.deviation));
    m_statText->setText(QString::fromStdWString(m_prompt.statText));
}

PowerAccuracyTestStatusView::PowerAccuracyTestStatusView(QWidget* parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_dialog(new CProgressDlg)
{
    setObjectName(QStringLiteral("PowerAccuracyTestStatusView"));
    // A pane lower than the dialog scrolls it, rather than squeezing its rows together.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignCenter);
    // Left unfilled so that the colour from paintEvent shows around the dialog.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_dialog->adjustSize();
    // The dialog has no parent yet, and adjustSize limits a top-level widget to a part of the
    // screen; this gives it its full hint. The scroll area does not resize it afterwards.
    m_dialog->resize(m_dialog->sizeHint());
    m_scroll->setWidget(m_dialog);
}

void PowerAccuracyTestStatusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
}

void PowerAccuracyTestStatusView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(196, 213, 233));
}

CPowerWaveView::CPowerWaveView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CPowerWaveView"));
    m_labels.SetUnits(L"s", L"W");
    m_chart = CreateChartform();
    // Without a chart both m_chart and m_row stay unset, and the methods below test for that
    // before drawing.
    if (!m_chart)
        return;
    m_chartWindow = m_chart->Create(this, 12896, L"", 1);
    m_chart->SetBackColor(0);
    m_chart->SetReserveColor(Rgb(128, 128, 128));
    m_chart->SetXRange(0, 20);
    m_chart->SetXLabelFormat(1);
    m_row = chart::ToWaveRow(CreateChartRow(L"", m_chartWindow, 0, L"W", 0.0, 1));
    if (m_row) {
        m_chart->AddRow(m_row);
        if (chart::ILabelManager* labels = m_row->GetLabelManager()) {
            labels->SetEventListener(&m_labels);
            labels->SetLabelsClosable(1);
            labels->SetMultipleDots(1);
        }
    }
    DrawLimitCurve(m_maxPower);
    DrawSetPointCurve(m_maxPower);
    // Added once and kept, whereas the two reference traces are removed and added again at each
    // drawing and so get new indices.
    if (m_row)
        m_traces[kMeasured] = m_row->AddChannel(L"P测量值---", Rgb(0, 255, 0), 0.0, -1.0);
    if (m_chartWindow) {
        m_chartWindow->setGeometry(rect());
        m_chartWindow->show();
    }
}

CPowerWaveView::~CPowerWaveView()
{
    // The label manager was given the address of the member m_labels, so it is detached before the
    // chart is deleted.
    if (m_row)
        if (chart::ILabelManager* labels = m_row->GetLabelManager())
            labels->ClearEventListener();
    DeleteChartform(m_chart);
}

int CPowerWaveView::Trace(int curve) const
{
    return curve >= 0 && curve < 3 ? m_traces[static_cast<size_t>(curve)] : -1;
}

void CPowerWaveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_chartWindow)
        m_chartWindow->setGeometry(rect());
}

// For changed samples: the scale and rows are brought up to date before painting. Redraw alone
// paints without touching the scale, which is enough when only visibility changes.
void CPowerWaveView::Rescale()
{
    if (!m_chart)
        return;
    m_chart->UpdateScale();
    m_chart->UpdateRows();
    m_chart->Redraw();
}

void CPowerWaveView::Redraw()
{
    if (m_chart)
        m_chart->Redraw();
}

void CPowerWaveView::DrawSetPointCurve(double maxPower)
{
    // Stored even when there is no row, as ResetCurves draws from this value.
    m_maxPower = maxPower;
    if (!m_row)
        return;
    // The old trace goes first, or every new maximum power would leave another staircase in the
    // row.
    if (m_traces[kSetPoint] >= 0)
        m_row->RemoveChannel(m_traces[kSetPoint]);
    m_traces[kSetPoint] = m_row->AddChannel(L"P指定值---", Rgb(255, 0, 255), 0.0, -1.0);
    for (int k = 0; k < kAccuracySteps; ++k) {
        // Step k runs for 120 s at (10 - k) tenths of the maximum: with 3500 W, k = 3 gives 2450 W
        // from 240 s to 360 s. Each step ends at the second where the next one starts, so the
        // trace forms a staircase from -120 s to 1080 s.
        const double y = (10 - k) * 0.1 * maxPower;
        m_row->AddSample(m_traces[kSetPoint], y, -120.0 + 120.0 * k, true, false);
        m_row->AddSample(m_traces[kSetPoint], y, 120.0 * k, true, false);
    }
    // The trace is a new one, so the visibility chosen by the user has to be applied to it again.
    m_row->SetChannelVisible(m_traces[kSetPoint], m_visible[kSetPoint] ? 1 : 0);
    Rescale();
}

void CPowerWaveView::DrawLimitCurve(double maxPower)
{
    m_maxPower = maxPower;
    if (!m_row)
        return;
    if (m_traces[kLimit] >= 0)
        m_row->RemoveChannel(m_traces[kLimit]);
    m_traces[kLimit] = m_row->AddChannel(L"P限定值---", Rgb(255, 0, 0), 0.0, -1.0);
    for (int k = 0; k < kAccuracySteps; ++k) {
        // The limit lies 5 % of the maximum power above the set point: with 3500 W, k = 3 gives
        // 0.75 * 3500 = 2625 W, drawn from 300 s to 360 s, the second minute of that step.
        const double y = ((10 - k) * 0.1 + 0.05) * maxPower;
        // Only the judged minute; the chart draws no line from a segment's end to the next segment.
        m_row->AddSample(m_traces[kLimit], y, -60.0 + 120.0 * k, true, false);
        m_row->AddSample(m_traces[kLimit], y, 120.0 * k, false, false);
    }
    m_row->SetChannelVisible(m_traces[kLimit], m_visible[kLimit] ? 1 : 0);
    Rescale();
}

void CPowerWaveView::ResetCurves()
{
    if (!m_row)
        return;
    // This empties the reference traces along with the measured one, which is why the visible ones
    // are drawn again below.
    m_row->ClearAllData();
    // A hidden curve stays empty until it is drawn again for a new PEmax.
    if (m_visible[kLimit])
        DrawLimitCurve(m_maxPower);
    if (m_visible[kSetPoint])
        DrawSetPointCurve(m_maxPower);
    Redraw();
}

void CPowerWaveView::ShowCurve(int curve, bool shown)
{
    if (curve < 0 || curve > 2 || !m_row)
        return;
    // Remembered as well as applied, because the drawing methods and ResetCurves read it later.
    m_visible[static_cast<size_t>(curve)] = shown;
    m_row->SetChannelVisible(m_traces[static_cast<size_t>(curve)], shown ? 1 : 0);
    Redraw();
}

void CPowerWaveView::AddMeasuredPoint(double seconds, double power)
{
    if (!m_row || m_traces[kMeasured] < 0)
        return;
    // AddSample takes the value before the time, the reverse of this method's own parameters.
    m_row->AddSample(m_traces[kMeasured], power, seconds, true, false);
    Rescale();
}

// Column 0 holds the row titles and columns 1 to 10 the steps; the rows are set point, one-minute
// mean, largest deviation and verdict.
CPowerReportView::CPowerReportView(QWidget* parent)
    : QTableView(parent), m_model(new ResultTableModel(4, 11, this))
{
    setObjectName(QStringLiteral("CPowerReportView"));
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    for (int c = 0; c < 11; ++c)
        setColumnWidth(c, 120);
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(true);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(162, 193, 233); }"));
    m_model->SetRowBackground(1, QColor(227, 239, 255));
    m_model->SetRowBackground(3, QColor(227, 239, 255));
    const char* titles[] = {"有功功率设定值", "1min测量均值", "最大测量偏差", "是否通过测试"};
    for (int r = 0; r < 4; ++r)
        m_model->SetCell(r, 0, QString::fromUtf8(titles[r]));
}

void CPowerReportView::SetSetPoints(const std::vector<double>& points)
{
    m_setPoints = points;
    // Step k goes to column k + 1. Points beyond the tenth are not shown, and a shorter list
    // leaves the remaining cells as they were.
    for (size_t k = 0; k < points.size() && k < 10; ++k)
        m_model->SetCell(0, static_cast<int>(k) + 1, Format("%.4f W", points[k]));
}

void CPowerReportView::SetMeans(const std::vector<double>& means)
{
    for (size_t k = 0; k < means.size() && k < 10; ++k)
        m_model->SetCell(1, static_cast<int>(k) + 1, Format("%.4f W", means[k]));
}

// Each call writes and judges again all deviations it is given, so a list that grows during the
// test also refreshes the earlier verdicts. The permitted value is not kept.
void CPowerReportView::SetDeviations(const std::vector<double>& deviations, double permitted)
{
    for (size_t k = 0; k < deviations.size() && k < 10; ++k) {
        const int column = static_cast<int>(k) + 1;
        m_model->SetCell(2, column, Format("%.4f W", deviations[k]));
        if (AccuracyDeviationPasses(deviations[k], permitted))
            m_model->SetCell(3, column, QStringLiteral("通过"), QColor(10, 234, 10));
        else
            m_model->SetCell(3, column, QStringLiteral("不通过"), QColor(234, 10, 10));
    }
}

void CPowerReportView::ClearResults()
{
    // Clears means, deviations and verdicts of the ten steps; the titles in column 0 and the set
    // points in row 0 stay for the next run.
    m_model->ClearCells(1, 3, 1, 10);
}

} // namespace gridwarden
