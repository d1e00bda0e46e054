/*
 * Puts the state of a MeasureLogic on screen and passes the view's calls on to it. Loading, reset,
 * incoming data and the end of a phase share one shape: call the logic, then Refresh, which copies
 * texts, progress and log into the widgets and has both tables repainted. The table models hold no
 * cells of their own; they reach into the logic's tables through a callback whenever a view asks.
 * LoadConfiguration gives the progress bars their ranges from the two durations, so it belongs
 * before the first data.
 */
#include "views/gaugepane/MeasurePanel.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace gaugepane {

// A result table's cells as the logic holds them: texts, colours and the result cell's weight.
class CellModel final : public QAbstractTableModel {
public:
    // The row count is fixed for the model's life, so no row insert or remove signals are needed.
    // The callback is asked anew for every role of every cell, and its pointer is used only during
    // that one data() call.
    CellModel(const std::array<const wchar_t*, kTableColumns>& headers,
              std::function<const Cell*(int, int)> cell, int rows)
        : m_headers(headers), m_cell(std::move(cell)), m_rows(rows)
    {
    }
    // A valid parent means a child of a cell; a flat table has none, so the answer is 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : kTableColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A null cell shows as blank with the default look.
        const Cell* c = m_cell(index.row(), index.column());
        if (!c)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdWString(c->text);
        case Qt::ForegroundRole:
            // The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
            return QBrush(QColor((c->colour >> 16) & 0xFF, (c->colour >> 8) & 0xFF, c->colour & 0xFF));
        case Qt::FontRole: {
            QFont font(QStringLiteral("宋体"));
            font.setPixelSize(12);
            font.setBold(c->bold);
            return font;
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < kTableColumns)
            return QString::fromWCharArray(m_headers[section]);
        return {};
    }
    // Announces the whole table as changed, since the model keeps no old values to compare. The
    // views then fetch the visible cells again through data().
    void Changed() { emit dataChanged(index(0, 0), index(m_rows - 1, kTableColumns - 1)); }

private:
    std::array<const wchar_t*, kTableColumns> m_headers;
    std::function<const Cell*(int, int)> m_cell;
    int m_rows;
};

namespace {

// The model stays the caller's: setModel does not take ownership, so it must outlive the table
// made here.
QTableView* MakeTable(QWidget* parent, int id, CellModel* model)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QString::number(id));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setShowGrid(true);
    table->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: rgb(162, 193, 233); background: white; }"));
    table->verticalHeader()->setDefaultSectionSize(20);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row stays in sight: the table is as tall as its header and rows.
    table->horizontalHeader()->setFixedHeight(24);
    // 24 and 20 repeat the header height and row size set above and must change with them. With 5
    // rows and a frame 1 wide this is 24 + 100 + 2 + 4 = 130. Minimum and maximum are both set to
    // it, as the vertical scroll bar is switched off and a cut row could not be reached.
    const int height = 24 + 20 * model->rowCount() + 2 * table->frameWidth() + 4;
    table->setMinimumHeight(height);
    table->setMaximumHeight(height);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

} // namespace

// The settings are held by reference, not copied, so they must outlive the panel, and a later edit
// of them is seen at the next LoadConfiguration.
MeasurePanel::MeasurePanel(QWidget* parent, const MeasureSettings& settings,
                           std::function<void()> stabilityComplete, std::function<void()> powerComplete)
    : QWidget(parent), m_settings(settings),
      m_logic(settings, std::move(stabilityComplete), std::move(powerComplete))
{
    setObjectName(QStringLiteral("Gaugepane"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    auto* head = new QGridLayout;
    auto named = [this](int id, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::number(id));
        return label;
    };
    head->addWidget(new QLabel(QStringLiteral("测试方法："), this), 0, 0);
    m_method = named(5151, {});
    head->addWidget(m_method, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("测试状态："), this), 0, 2);
    m_status = named(5152, QString::fromStdWString(m_logic.status()));
    head->addWidget(m_status, 0, 3, 1, 2);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 2);
    // Builds one timing row: caption, bar, then "elapsed / total". The last three parameters are
    // references to the member pointers, which Refresh later writes through.
    auto bar = [&](int row, const char* label, int barId, int elapsedId, int totalId, QProgressBar*& b,
                   QLabel*& elapsed, QLabel*& total) {
        head->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        b = new QProgressBar(this);
        b->setObjectName(QString::number(barId));
        b->setTextVisible(false);
        head->addWidget(b, row, 1, 1, 3);
        elapsed = named(elapsedId, QStringLiteral("00:00:00"));
        total = named(totalId, QStringLiteral("00:00:00"));
        auto* times = new QHBoxLayout;
        times->addWidget(elapsed);
        times->addWidget(new QLabel(QStringLiteral("/"), this));
        times->addWidget(total);
        times->addStretch();
        head->addLayout(times, row, 4);
    };
    bar(1, "电源稳定性测试计时：", 5153, 5155, 5157, m_stabilityBar, m_stabilityElapsed, m_stabilityTotal);
    bar(2, "功耗测试计时：", 5154, 5156, 5158, m_powerBar, m_powerElapsed, m_powerTotal);
    layout->addLayout(head);

    // The callbacks capture this and read m_logic at paint time. m_logic is declared before the
    // models and so is destroyed after them.
    m_stabilityModel = std::make_unique<CellModel>(
        StabilityColumns, [this](int r, int c) { return &m_logic.stabilityTable()[r][c]; }, kStabilityRows);
    m_powerModel = std::make_unique<CellModel>(
        PowerColumns, [this](int r, int c) { return &m_logic.powerTable()[r][c]; }, kPowerRows);
    auto* stabilityGroup = new QGroupBox(QStringLiteral("电源稳定性测试"), this);
    auto* sg = new QVBoxLayout(stabilityGroup);
    m_stabilityTable = MakeTable(stabilityGroup, 5161, m_stabilityModel.get());
    sg->addWidget(m_stabilityTable);
    layout->addWidget(stabilityGroup);
    auto* powerGroup = new QGroupBox(QStringLiteral("功耗测试"), this);
    auto* pg = new QVBoxLayout(powerGroup);
    m_powerTable = MakeTable(powerGroup, 5162, m_powerModel.get());
    pg->addWidget(m_powerTable);
    layout->addWidget(powerGroup);
    auto* logGroup = new QGroupBox(QStringLiteral("异常状态记录"), this);
    auto* lg = new QHBoxLayout(logGroup);
    m_log = new QPlainTextEdit(logGroup);
    m_log->setObjectName(QStringLiteral("5159"));
    m_log->setReadOnly(true);
    m_log->setMinimumHeight(48);
    lg->addWidget(m_log);
    auto* clear = new QPushButton(QStringLiteral("清空记录"), logGroup);
    clear->setObjectName(QStringLiteral("5160"));
    // The log text lives in the logic; clearing only the widget would bring the old text back at
    // the next Refresh.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_logic.ClearLog();
        Refresh();
    });
    lg->addWidget(clear, 0, Qt::AlignBottom);
    layout->addWidget(logGroup, 1);
}

// Left to Qt, the tables would go only in the QWidget destructor, after the unique_ptr members had
// already destroyed the models. Deleting a child widget here also takes it off its parent's list,
// so it is not deleted twice.
MeasurePanel::~MeasurePanel()
{
    // The views go before their models.
    delete m_stabilityTable;
    delete m_powerTable;
}

void MeasurePanel::LoadConfiguration()
{
    m_logic.LoadConfiguration();
    // A negative duration is raised to 0, which keeps the range from running backwards.
    m_stabilityBar->setRange(0, std::max(0, m_settings.StabilitySeconds()));
    m_powerBar->setRange(0, std::max(0, m_settings.PowerSeconds()));
    Refresh();
}

void MeasurePanel::ResetTest()
{
    m_logic.ResetTest();
    Refresh();
}

void MeasurePanel::OnStabilityData()
{
    m_logic.OnStabilityData();
    Refresh();
}

void MeasurePanel::OnPowerData()
{
    m_logic.OnPowerData();
    Refresh();
}

// The logic's result is kept across the Refresh, so the caller gets it with the panel already
// showing the new state.
int MeasurePanel::StopStabilityTest()
{
    const int result = m_logic.StopStabilityTest();
    Refresh();
    return result;
}

int MeasurePanel::FinishPowerTest()
{
    const int result = m_logic.FinishPowerTest();
    Refresh();
    return result;
}

void MeasurePanel::Refresh()
{
    m_method->setText(QString::fromStdWString(m_logic.methodText()));
    m_status->setText(QString::fromStdWString(m_logic.status()));
    m_stabilityElapsed->setText(QString::fromStdWString(m_logic.stabilityElapsedText()));
    m_stabilityTotal->setText(QString::fromStdWString(m_logic.stabilityTotalText()));
    m_powerElapsed->setText(QString::fromStdWString(m_logic.powerElapsedText()));
    m_powerTotal->setText(QString::fromStdWString(m_logic.powerTotalText()));
    // QProgressBar ignores a value above its maximum and would stay at its old mark. Capped, a
    // progress of 305 on a bar of 300 shows as full.
    m_stabilityBar->setValue(std::min(m_logic.stabilityProgress(), m_stabilityBar->maximum()));
    m_powerBar->setValue(std::min(m_logic.powerProgress(), m_powerBar->maximum()));
    m_stabilityModel->Changed();
    m_powerModel->Changed();
    const QString log = QString::fromStdWString(m_logic.log());
    // setPlainText resets the cursor and the scroll position, so the text is replaced only when it
    // differs.
    if (m_log->toPlainText() != log) {
        // Follows the end while the reader is near it, else keeps the reader's place.
        QScrollBar* bar = m_log->verticalScrollBar();
        const int position = bar->value();
        // The scroll bar counts lines here. With a maximum of 40, position 30 is 10 from the end
        // and follows it; position 20 is kept. This must be worked out before the text is
        // replaced.
        const bool atEnd = bar->maximum() - position < 16;
        m_log->setPlainText(log);
        // The maximum is read again because the new text has changed it; a kept position past a
        // shorter log is clamped by the scroll bar.
        bar->setValue(atEnd ? bar->maximum() : position);
    }
}

} // namespace gaugepane
