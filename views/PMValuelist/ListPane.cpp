/*
 * Builds the measurement display: a store and integration progress pane above a stack of thirteen
 * tables, with a check tree beside them that picks which tables show. A reading enters through
 * OnMeasureData, which queues a count for the progress pane and, if no other reading is waiting,
 * queues ShowHeld to fill the tables and the integration bar. A tick in the tree changes a bit
 * mask in which bit t stands for table t; the list then restacks its tables and reports the new
 * height so that the scroll content can be resized. The progress pane reads its settings through a
 * pointer, which must be set before Reset has any effect, and Reset must come before each new run
 * because starting does not zero the counters.
 */
#include "views/PMValuelist/ListPane.h"

#include "app/scpi/PmMeasureData.h"
#include "views/PMValuelist/SettingsPane.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QTableWidget>

#include <cmath>

namespace pmview {

namespace {

QString Seconds(long long s)
{
    return QString::fromStdString(FormatSeconds(s));
}

} // namespace

QString FormatListValue(double value)
{
    return QString::fromStdString(FormatValue(value));
}

// Reserved readings are tested first, so they show their own text instead of being formatted as a
// time. NaN, infinities, negative times and anything above 3.6e12 give dashes, which also keeps
// the cast to long long within range.
QString FormatListTime(double seconds)
{
    if (const char* text = ReservedValueText(seconds))
        return QString::fromLatin1(text);
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 3.6e12)
        return QStringLiteral("------");
    const long long s = static_cast<long long>(seconds);
    // Fractions of a second are cut off, and the hours field grows past three digits when needed.
    // For 3725.9, s is 3725: 3725 / 3600 = 1, 62 - 60 = 2 and 3725 % 60 = 5, giving 001:02:05.
    return QString::asprintf("%03lld:%02lld:%02lld", s / 3600, s / 60 - (s / 3600) * 60, s % 60);
}

// ---------------------------------------------------------------------------------------------------------
// Progress pane

StoreStateDlg::StoreStateDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("6008"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(30, 6, 30, 6);
    grid->addWidget(new QLabel(QStringLiteral("存储方式:"), this), 0, 0);
    grid->addWidget(m_mode = Label("6004", QStringLiteral("计时存储")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("存储状态:"), this), 0, 2);
    grid->addWidget(m_state = Label("6002", QStringLiteral("未存储")), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("存储目录:"), this), 1, 0);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("6010"));
    m_folder->setReadOnly(true);
    grid->addWidget(m_folder, 1, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("存储进度:"), this), 2, 0);
    m_storeBar = new QProgressBar(this);
    m_storeBar->setObjectName(QStringLiteral("5153"));
    m_storeBar->setTextVisible(false);
    grid->addWidget(m_storeBar, 2, 1, 1, 2);
    grid->addWidget(m_elapsed = Label("5155", QStringLiteral("000:00:00")), 2, 3);
    grid->addWidget(m_slash = Label("6007", QStringLiteral("/")), 2, 4);
    grid->addWidget(m_total = Label("5157", QStringLiteral("000:00:00")), 2, 5);
    // The count label shares grid cell (2, 3) with the elapsed label. Reset shows one and hides
    // the other according to the store mode, so the two never need separate columns.
    grid->addWidget(m_count = Label("6009", QStringLiteral("0 / 0")), 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("积分进度:"), this), 3, 0);
    m_integBar = new QProgressBar(this);
    m_integBar->setObjectName(QStringLiteral("5154"));
    m_integBar->setTextVisible(false);
    grid->addWidget(m_integBar, 3, 1, 1, 2);
    grid->addWidget(m_integElapsed = Label("5156", QStringLiteral("0000:00:00")), 3, 3);
    grid->addWidget(Label("6008slash", QStringLiteral("/")), 3, 4);
    grid->addWidget(m_integTotal = Label("5159", QStringLiteral("0000:00:00")), 3, 5);
    grid->addWidget(m_dropped = Label("dropped", QString()), 4, 0, 1, 2);
    grid->addWidget(m_writing = Label("writing", QString()), 4, 2, 1, 4);
    grid->addWidget(m_problem = Label("problem", QString()), 5, 0, 1, 6);
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
    m_problem->setWordWrap(true);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &StoreStateDlg::OnTimer);
    Reset();
}

StoreStateDlg::~StoreStateDlg()
{
    m_timer.stop();
}

// Creates a label owned by this pane. The id becomes the Qt object name, which is separate from
// the visible text.
QLabel* StoreStateDlg::Label(const char* id, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(id));
    return label;
}

// Gives -1 when no settings are attached, so callers can compare against the store modes without
// testing the pointer first.
int StoreStateDlg::Mode() const
{
    return m_settings ? m_settings->storeMode : -1;
}

QString StoreStateDlg::StateText() const
{
    return m_state->text();
}

// Brings the pane back to its state before a run, taking folder, mode and limits afresh from the
// settings. It clears m_failed, which otherwise keeps a failure on display, and zeroes both
// counters. Without settings it changes nothing.
void StoreStateDlg::Reset()
{
    if (!m_settings)
        return;
    const auto& s = *m_settings;
    m_state->setText(QStringLiteral("未存储"));
    m_folder->setText(QString::fromStdString(s.folder));
    m_failed = false;
    m_problem->clear();
    m_dropped->clear();
    m_writing->clear();
    const bool timed = s.storeMode == kTimed;
    m_elapsed->setVisible(timed);
    m_slash->setVisible(timed);
    m_total->setVisible(timed);
    m_count->setVisible(!timed);
    switch (s.storeMode) {
    case kTimed:
        // A range of 0 to 0 would turn the QProgressBar into a busy indicator, so a store time of
        // zero still gets a maximum of 1.
        m_storeBar->setRange(0, std::max(1, s.StoreSeconds()));
        m_mode->setText(QStringLiteral("计时存储"));
        m_elapsed->setText(QStringLiteral("000:00:00"));
        m_total->setText(Seconds(s.StoreSeconds()));
        break;
    case kCount:
        m_storeBar->setRange(0, static_cast<int>(s.storeCounts));
        m_mode->setText(QStringLiteral("记录数存储"));
        m_count->setText(QStringLiteral("0 / %1").arg(s.storeCounts));
        break;
    case kTrigger:
    case kUnlimited:
        // These two modes have no known end, so the count label reads NAN and the bar, whose range
        // is left as it was, only goes back to zero below.
        m_mode->setText(s.storeMode == kTrigger ? QStringLiteral("触发存储") : QStringLiteral("无限存储"));
        m_count->setText(QStringLiteral("NAN"));
        break;
    default:
        m_mode->setText(QStringLiteral("不存储只显示"));
        m_folder->setText(QStringLiteral("不可用"));
        m_count->setText(QStringLiteral("NAN"));
        break;
    }
    m_storeBar->setValue(0);
    m_seconds = 0;
    m_readings = 0;
}

// Only timed mode needs the one-second timer; count mode advances through OnReadingCounted
// instead. The counters carry on from their present values, so Reset has to run first for a new
// run to begin at zero.
void StoreStateDlg::MarkStarted()
{
    const int mode = Mode();
    if (mode < 0 || mode == kDisplayOnly)
        return;
    m_state->setText(QStringLiteral("正在进行存储"));
    if (mode == kTimed) {
        // Stopping before starting gives the first tick a full second even if the timer was still
        // active.
        m_timer.stop();
        m_timer.start();
    }
}

void StoreStateDlg::MarkStopped()
{
    // A display-only run was never marked as storing, so its state text stays as Reset left it.
    if (Mode() == kDisplayOnly)
        return;
    m_timer.stop();
    // A failed run keeps its failure text; being stopped afterwards must not hide it.
    if (!m_failed)
        m_state->setText(QStringLiteral("已终止存储"));
}

// Elapsed time is the number of one-second ticks, not a clock reading. With a store time of 90
// seconds, the 90th tick fills the bar, stops the timer and calls the limit callback. Without a
// callback the label keeps counting while the bar stays at its maximum.
void StoreStateDlg::OnTimer()
{
    ++m_seconds;
    m_elapsed->setText(Seconds(m_seconds));
    m_storeBar->setValue(static_cast<int>(std::min<long long>(m_seconds, m_storeBar->maximum())));
    if (m_settings && m_limit && m_seconds >= m_settings->StoreSeconds()) {
        m_timer.stop();
        // The callback runs before the state text is written. If it ends up in MarkStopped, the
        // completed text below still replaces the terminated one, and if it leads to a failure,
        // m_failed keeps the completed text away.
        m_limit();
        if (!m_failed)
            m_state->setText(QStringLiteral("已完成存储"));
    }
}

// Advances the run only in count mode; in other modes the reading is ignored here. With a limit of
// 100, the 100th reading shows "100 / 100", fills the bar and calls the limit callback, and then
// the state changes in the same order as in OnTimer.
void StoreStateDlg::OnReadingCounted()
{
    if (Mode() != kCount)
        return;
    ++m_readings;
    m_count->setText(QStringLiteral("%1 / %2").arg(m_readings).arg(m_settings->storeCounts));
    m_storeBar->setValue(static_cast<int>(std::min<long long>(m_readings, m_storeBar->maximum())));
    if (m_limit && m_readings >= static_cast<long long>(m_settings->storeCounts)) {
        m_limit();
        if (!m_failed)
            m_state->setText(QStringLiteral("已完成存储"));
    }
}

// A total of zero or less means there is no set end: the label reads NAN and the bar gets a fixed
// maximum of 35999999 seconds, which is 9999:59:59. A positive total is capped at the largest int,
// because QProgressBar takes int ranges.
void StoreStateDlg::SetIntegTotal(long long s)
{
    if (s > 0) {
        m_integTotal->setText(Seconds(s));
        m_integBar->setRange(0, static_cast<int>(std::min<long long>(s, 2147483647)));
    } else {
        m_integTotal->setText(QStringLiteral("NAN"));
        m_integBar->setRange(0, 35999999);
    }
    m_integBar->setValue(0);
}

void StoreStateDlg::OnIntegElapsed(long long s)
{
    m_integElapsed->setText(Seconds(s));
    // The clamp keeps the value inside the bar's range, since QProgressBar ignores a value outside
    // it. The label still shows the full elapsed time.
    m_integBar->setValue(static_cast<int>(std::clamp<long long>(s, 0, m_integBar->maximum())));
}

// Reports carry a run number, because a writer can still be finishing an earlier run when a new
// one is current. Only a report for m_storeRun may change the state text or set m_failed.
void StoreStateDlg::OnStoreReport(const StoreReport& report)
{
    // A report from another run is shown as news of the previous store, in the problem or writing
    // label, and leaves the current run's state and dropped count alone.
    if (report.run != m_storeRun) {
        if (report.kind == StoreReport::kFailed)
            m_problem->setText(QStringLiteral("上次存储: ") + QString::fromStdString(report.text));
        else if (report.kind == StoreReport::kFinished)
            m_writing->setText(QStringLiteral("上次存储的剩余读数已全部写入 (共 %1 条, 丢弃 %2 条)")
                                   .arg(report.written)
                                   .arg(report.dropped));
        return;
    }
    // The label stays blank until something has been dropped, so a run without losses shows no
    // zero count.
    if (report.dropped)
        m_dropped->setText(QStringLiteral("丢弃的读数: %1").arg(report.dropped));
    if (report.kind == StoreReport::kFailed) {
        // A run that cannot write is never shown as storing.
        m_failed = true;
        m_state->setText(QStringLiteral("存储失败"));
        // The finished branch below writes its message only if the writing label already has text,
        // such as that set by MarkStillWriting. A run that ends with nothing announced as left
        // over stays quiet.
        m_problem->setText(QString::fromStdString(report.text));
    } else if (report.kind == StoreReport::kFinished && !m_writing->text().isEmpty()) {
        m_writing->setText(QStringLiteral("剩余读数已全部写入 (%1 条)").arg(report.written));
    }
}

void StoreStateDlg::MarkStillWriting()
{
    m_writing->setText(QStringLiteral("正在写入剩余读数..."));
}

// ---------------------------------------------------------------------------------------------------------
// Measurement tables

namespace {

// Entry i names harmonic table i + 2 and also row i of the harmonic group in the tree, so the
// order here must match the units below and the value maps in ShowReading.
const char* const kHarmItems[11] = {"U(k)",    "I(k)",    "P(k)",    "PF(k)(1)", "Udegree(k)", "Idegree(k)",
                                    "Uhdf(k)", "Ihdf(k)", "Phdf(k)", "Uthd",     "Ithd"};
const char* const kHarmUnits[11] = {"V", "A", "W", " ", "°", "°", "%", "%", "%", "%", "%"};
const char* const kNormalRows[18] = {"U",      "I",      "P",      "S",      "Q",      "Lambda",
                                     "Phi",    "FreqU",  "FreqI",  "Uppeak", "Umpeak", "Ippeak",
                                     "Impeak", "Pppeak", "Pmpeak", "MATH",   "URange", "IRange"};
const char* const kNormalUnits[18] = {"V", "A", "W", "Va", "var", " ", "°", "Hz", "Hz",
                                      "V", "V", "A", "A",  "W",   "W", " ", "V",  "A"};
const char* const kIntegRows[7] = {"TIME", "WP", "WP+", "WP-", "q", "q+", "q-"};
const char* const kIntegUnits[7] = {"H:M:S", "Wh", "Wh", "Wh", "Ah", "Ah", "Ah"};

// The only flag given is enabled, which leaves out selecting and editing for the cell itself,
// whatever the table's own settings are.
QTableWidgetItem* Cell(const QString& text, bool centred)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

SubListView::SubListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("6006"));
    BuildTables();
}

// Creates all thirteen tables once, with an item in every cell, because SetText skips cells that
// have none. Table 0 holds the normal values, table 1 the integration values, and tables 2 to 12
// one harmonic item each. The same numbers are the bit positions in the display mask.
void SubListView::BuildTables()
{
    for (int t = 0; t < 13; ++t) {
        QStringList columns;
        std::vector<std::pair<QString, QString>> rows;
        int height = 50;
        if (t == 0) {
            columns = {QStringLiteral("常规数据项"), QStringLiteral("单元1"),  QStringLiteral("单元2"),
                       QStringLiteral("单元3"),      QStringLiteral("接线组"), QStringLiteral("单位")};
            for (int r = 0; r < 18; ++r)
                rows.emplace_back(QString::fromUtf8(kNormalRows[r]), QString::fromUtf8(kNormalUnits[r]));
            height = 370;
        } else if (t == 1) {
            columns = {QStringLiteral("积分数据项"), QStringLiteral("单元1"),  QStringLiteral("单元2"),
                       QStringLiteral("单元3"),      QStringLiteral("接线组"), QStringLiteral("单位")};
            for (int r = 0; r < 7; ++r)
                rows.emplace_back(QString::fromUtf8(kIntegRows[r]), QString::fromUtf8(kIntegUnits[r]));
            height = 170;
        } else {
            const int i = t - 2;
            columns = {QStringLiteral("谐波 ") + QString::fromUtf8(kHarmItems[i]), QStringLiteral("单元1"),
                       QStringLiteral("单元2"), QStringLiteral("单元3"), QStringLiteral("单位")};
            const QString unit = QString::fromUtf8(kHarmUnits[i]);
            // Item 3 gets a single row for order 1, and items 9 and 10 a single value row. The
            // others get 52 rows: total, DC, then orders 1 to 50, so order k sits in row k + 1.
            if (i == 3) {
                rows.emplace_back(QStringLiteral("1"), unit);
            } else if (i >= 9) {
                rows.emplace_back(QStringLiteral("Value"), unit);
            } else {
                rows.emplace_back(QStringLiteral("Total"), unit);
                rows.emplace_back(QStringLiteral("DC"), unit);
                for (int k = 1; k <= 50; ++k)
                    rows.emplace_back(QString::number(k), unit);
                height = 520;
            }
        }
        auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(columns.size()), this);
        table->setObjectName(QStringLiteral("table%1").arg(t));
        table->setHorizontalHeaderLabels(columns);
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(18);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setFocusPolicy(Qt::NoFocus);
        table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: rgb(162, 193, 233); }"));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            table->setItem(r, 0, Cell(rows[r].first, false));
            for (int c = 1; c + 1 < columns.size(); ++c)
                table->setItem(r, c, Cell(QString(), false));
            table->setItem(r, static_cast<int>(columns.size()) - 1, Cell(rows[r].second, true));
        }
        // Every row shows: the list scrolls as a whole, a table never scrolls on its own.
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The fixed height is only a minimum, since a table without scroll bars would cut off rows
        // that do not fit. A full harmonic table needs 52 * 18 = 936 pixels for its rows alone, so
        // there the computed height replaces 520.
        height = std::max(height, table->horizontalHeader()->sizeHint().height() +
                                      table->rowCount() * table->verticalHeader()->defaultSectionSize() +
                                      2 * table->frameWidth());
        table->setGeometry(0, 0, 480, height);
        m_tables[t] = table;
        m_heights[t] = height;
    }
}

// Columns are only hidden here, never shown again, so a later call with another model adds to the
// earlier hiding. Models other than 1 and 2 keep every column.
void SubListView::HideColumnsForModel(int model)
{
    for (int t = 0; t < 13; ++t) {
        QTableWidget* table = m_tables[t];
        if (model == 1) {
            table->setColumnHidden(2, true);
            table->setColumnHidden(3, true);
            // Column 4 is the wiring group only in the first two tables. In the harmonic tables it
            // is the unit, which must stay visible.
            if (t < 2)
                table->setColumnHidden(4, true);
        } else if (model == 2) {
            table->setColumnHidden(2, true);
        }
    }
}

// Stacks the tables whose mask bit is set, without gaps, and hides the rest. The listener gets the
// requested width and the summed height; it resizes this widget, which can lead back here through
// resizeEvent.
void SubListView::Layout(int width)
{
    int y = 0;
    for (int t = 0; t < 13; ++t) {
        if (m_mask & (1 << t)) {
            m_tables[t]->setGeometry(30, y, std::max(0, width), m_heights[t]);
            m_tables[t]->show();
            y += m_heights[t];
        } else {
            m_tables[t]->hide();
        }
    }
    if (m_laidOut)
        m_laidOut(width, y);
}

void SubListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a change of width causes a new layout. Layout itself changes the height through its
    // listener, and reacting to that would repeat the work. The round trip settles: at a width of
    // 700 the tables get 620, and the listener adds the 80 back, giving 700 again.
    if (event->size().width() != event->oldSize().width())
        Layout(event->size().width() - 80);
}

void SubListView::SetText(int table, int row, int column, const QString& text)
{
    QTableWidgetItem* item = m_tables[table]->item(row, column);
    // Unchanged text is not written again, which saves the change signal and repaint for cells
    // that hold steady between readings. A row or column outside the table yields no item and is
    // ignored.
    if (item && item->text() != text)
        item->setText(text);
}

void SubListView::SetCell(int table, int row, int column, double value)
{
    SetText(table, row, column, FormatListValue(value));
}

// Copies one reading into the tables. Without normal values nothing is updated, and without
// integration values the update ends after the normal table, so the harmonics are left alone too.
void SubListView::ShowReading(const qw40::MeasureData& m)
{
    if (m.normal.empty())
        return;
    // A count of 1 fills just the first value column. Otherwise up to four are filled, the fourth
    // being the wiring group, and never more than the reading holds.
    const size_t columns = std::min<size_t>(m.count == 1 ? 1 : 4, m.normal.size());
    // Rows 11 and 12 take their values crosswise: row 11 (Ippeak) reads element 12 and row 12
    // (Impeak) reads element 11. The other rows use their own index.
    for (size_t e = 0; e < columns; ++e)
        for (int r = 0; r < 18; ++r)
            SetCell(0, r, static_cast<int>(e) + 1, m.normal[e][r == 11 ? 12 : r == 12 ? 11 : r]);
    if (m.integ.empty())
        return;
    for (size_t e = 0; e < std::min(columns, m.integ.size()); ++e) {
        SetText(1, 0, static_cast<int>(e) + 1, FormatListTime(m.integ[e][0]));
        for (int r = 1; r < 7; ++r)
            SetCell(1, r, static_cast<int>(e) + 1, m.integ[e][r]);
    }
    // These map a harmonic item to its column in the order table and to its place in the totals.
    // Item 4, for example, reads column 5 and total 3. The -1 entries belong to items handled by
    // the other branches and must never be used as an index.
    static constexpr int kValue[11] = {0, 1, 2, 3, 5, 6, 7, 8, 9, -1, -1};
    static constexpr int kTotal[11] = {0, 1, 2, -1, 3, 4, 5, 6, 7, -1, -1};
    for (size_t e = 0; e < std::min<size_t>(m.harmonics.size(), 3); ++e) {
        const auto& h = m.harmonics[e];
        const int column = static_cast<int>(e) + 1;
        // The tables have rows for 50 orders, so a larger count is cut to 50 and a negative one
        // becomes 0.
        const int n = std::clamp(h.orderCount, 0, 50);
        for (int i = 0; i < 11; ++i) {
            const int t = i + 2;
            if (i == 3) {
                SetCell(t, 0, column, h.table[0][3]);
            } else if (i == 9 || i == 10) {
                SetCell(t, 0, column, i == 9 ? h.thdU : h.thdI);
            } else {
                SetCell(t, 0, column, h.totals[kTotal[i]]);
                // The DC value is read from row n + 1 of the order table, while order k is in row
                // k - 1. With 50 orders that is row 51, held to the last existing row so that the
                // index stays within the array.
                SetCell(t, 1, column, h.table[std::min(n + 1, qw40::kHarmonicRows - 1)][kValue[i]]);
                for (int k = 1; k <= n; ++k)
                    SetCell(t, k + 1, column, h.table[k - 1][kValue[i]]);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Display-item tree

namespace {
constexpr int kGroupId = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
} // namespace

// Builds three checkable groups and the harmonic rows under the third. Group rows carry a negative
// id; harmonic rows carry id 0 plus their item index, which is how OnCheckChanged tells them
// apart.
NumbericCtrlView::NumbericCtrlView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("itemTree"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("全(是/否)"), QStringLiteral("显示项")});
    setColumnWidth(0, 60);
    setColumnWidth(1, 120);
    setSelectionMode(QAbstractItemView::NoSelection);
    setStyleSheet(QStringLiteral("QTreeWidget { gridline-color: rgb(162, 193, 233); }"));
    const struct {
        const char* caption;
        int id;
    } groups[] = {{"常规数据项", -999}, {"积分数据项", -998}, {"谐波数据项", -997}};
    for (const auto& g : groups) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(1, QString::fromUtf8(g.caption));
        item->setData(0, kGroupId, g.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        item->setExpanded(true);
    }
    for (int i = 0; i < 11; ++i) {
        auto* row = new QTreeWidgetItem(topLevelItem(2));
        row->setText(1, QString::fromUtf8(kHarmItems[i]));
        row->setData(0, kGroupId, 0);
        row->setData(0, kIndexRole, i);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
    }
    expandAll();
    // Connected last, so that setting the initial check states above does not run the handler on a
    // half-built tree.
    connect(this, &QTreeWidget::itemChanged, this, &NumbericCtrlView::OnItemChanged);
}

void NumbericCtrlView::SetState(QTreeWidgetItem* item, int state)
{
    item->setCheckState(0, state ? Qt::Checked : Qt::Unchecked);
}

void NumbericCtrlView::OnItemChanged(QTreeWidgetItem* item, int column)
{
    // Check states changed by OnCheckChanged emit itemChanged as well. The flag stops those from
    // coming back in here, and changes in the caption column are no concern of the mask.
    if (m_updating || column != 0)
        return;
    const int state = item->checkState(0) == Qt::Checked ? 1 : 0;
    OnCheckChanged(state, item->data(0, kGroupId).toInt(), item->data(0, kIndexRole).toInt());
}

// Applies one tick to the mask, brings the related boxes into line and lays the list out again.
// The boxes are set even if they already match, so the method gives the same result when called
// directly as when it follows a click.
void NumbericCtrlView::OnCheckChanged(int v, int id, int index)
{
    m_updating = true;
    QTreeWidgetItem* harmonics = topLevelItem(2);
    if (id == -999 || id == -998) {
        const int bit = id == -999 ? 1 : 2;
        m_mask = v ? (m_mask | bit) : (m_mask & ~bit);
        SetState(topLevelItem(id == -999 ? 0 : 1), v);
    } else if (id == -997) {
        for (int i = 0; i < harmonics->childCount(); ++i)
            SetState(harmonics->child(i), v);
        SetState(harmonics, v);
        // 0x1FFC covers bits 2 to 12, all the harmonic tables, and the value 3 keeps only the
        // normal and integration bits.
        m_mask = v ? (m_mask | 0x1FFC) : (m_mask & 3);
    } else if (index >= 0 && index < 11) {
        // Harmonic item 0 belongs to table 2, hence the start at 4. Item 3 gives 4 << 3 = 32,
        // which is bit 5 and so table 5.
        const int bit = 4 << index;
        m_mask = v ? (m_mask | bit) : (m_mask & ~bit);
        SetState(harmonics->child(index), v);
        // The group box follows its rows once the last row that differed is brought into line; it is not
        // cleared while only some rows are.
        int differing = 0;
        for (int i = 0; i < harmonics->childCount(); ++i)
            if ((harmonics->child(i)->checkState(0) == Qt::Checked ? 1 : 0) != v)
                ++differing;
        if (differing == 0)
            SetState(harmonics, v);
    }
    m_updating = false;
    if (m_target) {
        // The mask has to be in place before Layout, which decides from it which tables to show.
        // The 80 taken off matches the margin that OnListLaidOut adds back.
        m_target->List()->SetDisplayMask(m_mask);
        m_target->List()->Layout(m_target->List()->width() - 80);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Numeric sub-view

SubNurmicView::SubNurmicView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("6030"));
    m_content = new QWidget;
    m_progress = new StoreStateDlg(m_content);
    m_list = new SubListView(m_content);
    // The listener is attached before the first Layout call below, as that call is what gives the
    // content widget its initial size.
    m_list->SetLayoutListener([this](int w, int h) { OnListLaidOut(w, h); });
    setWidget(m_content);
    // The scroll area must not size the content itself, because OnListLaidOut sets its size from
    // the height of the stacked tables.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Base);
    m_list->Layout(480);
}

SubNurmicView::~SubNurmicView() = default;

// Puts the progress pane on top at its preferred height and the list beneath it. The content is at
// least as wide as the viewport, so a narrow list leaves no bare strip at the right.
void SubNurmicView::OnListLaidOut(int width, int height)
{
    const int top = m_progress->sizeHint().height();
    const int w = std::max(width + 80, viewport()->width());
    m_progress->setGeometry(0, 0, w, top);
    m_list->setGeometry(0, top, w, height);
    m_content->resize(w, top + height);
}

// Both queued calls run later on the thread that owns this view, so no widget is touched here. If
// three readings arrive before that thread gets to run, all three are counted, but only the first
// is displayed.
void SubNurmicView::OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& reading)
{
    // Every reading is counted; only one at a time waits for the list.
    QMetaObject::invokeMethod(
        this, [this] { m_progress->OnReadingCounted(); }, Qt::QueuedConnection);
    // The exchange succeeds for just one caller while the view is idle and marks it busy in the
    // same step. Later readings return here until ShowHeld sets the flag again.
    bool expected = true;
    if (!m_idle.compare_exchange_strong(expected, false))
        return;
    {
        std::scoped_lock lock(m_heldLock);
        m_held = reading.get();
    }
    QMetaObject::invokeMethod(
        this, [this] { ShowHeld(); }, Qt::QueuedConnection);
}

void SubNurmicView::ShowHeld()
{
    Utility::SmartPtr<qw40::MeasureData> held;
    {
        std::scoped_lock lock(m_heldLock);
        // The lock covers only taking the reference. Filling the tables happens outside it, so a
        // caller storing a reading does not wait for the drawing.
        held = m_held;
    }
    if (held) {
        m_list->ShowReading(*held);
        // The progress pane follows the integration time of the first element. A missing,
        // reserved, non-finite or negative time counts as zero, which also keeps the cast below
        // valid.
        double t = held->integ.empty() ? 0 : held->integ[0][0];
        if (ReservedValueText(t) || !std::isfinite(t) || t < 0)
            t = 0;
        // Adding 0.5 rounds to the nearest second: 12.6 becomes 13.1 and is cut to 13.
        m_progress->OnIntegElapsed(static_cast<long long>(t + 0.5));
        ++m_shown;
    }
    // Released only after the reading has been shown, so at most one display call is queued at a
    // time however fast readings arrive.
    m_idle = true;
}

// ---------------------------------------------------------------------------------------------------------
// Split frame

SubViewManager::SubViewManager(QWidget* parent, const SaveCfgDlg* settings, int model) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplitPMFrame"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_numeric = new SubNurmicView(m_splitter);
    m_tree = new NumbericCtrlView(m_splitter);
    m_splitter->addWidget(m_numeric);
    m_splitter->addWidget(m_tree);
    // Settings come before Reset, which does nothing without them. The progress pane reads them
    // through a pointer for as long as it is used, so the settings object must outlive it.
    m_numeric->Progress()->SetSettings(settings ? &settings->Settings() : nullptr);
    m_numeric->Progress()->Reset();
    m_numeric->List()->HideColumnsForModel(model);
    m_tree->SetTarget(m_numeric);
}

void SubViewManager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    const int w = event->size().width();
    m_splitter->setGeometry(0, 0, w, event->size().height());
    // Splits the width four to one and fits the tables to the left part. At a width of 1000 the
    // panes get 800 and 200, and the list is laid out at 800 - 80 - 20 = 700.
    m_splitter->setSizes({w * 4 / 5, w / 5});
    m_numeric->List()->Layout(std::max(0, w * 4 / 5 - 80 - 20));
}

void SubViewManager::ResetProgress()
{
    m_numeric->Progress()->Reset();
}

// The integration total is used only when a run starts. Counters and an earlier failure are not
// cleared here, so ResetProgress belongs before the start of a new run.
void SubViewManager::MarkRunStarted(bool started, long long integrationTotal)
{
    if (started) {
        m_numeric->Progress()->MarkStarted();
        m_numeric->SignalFrame();
        m_numeric->Progress()->SetIntegTotal(integrationTotal);
    } else {
        m_numeric->Progress()->MarkStopped();
    }
}

void SubViewManager::SetLimitListener(std::function<void()> listener)
{
    m_numeric->Progress()->SetOwner(std::move(listener));
}

} // namespace pmview
