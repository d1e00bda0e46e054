#include "views/PMTabulon/PMTabulonView.h"

#include "compat/winmsg/WinMsg.h"
#include "base/TextConvert.h"
#include "views/Tabulon/Dialogs.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pmtabulon {

namespace winmsg = compat::winmsg;

namespace {

// The ribbon commands of the view.
enum Command : int {
    kLoad = 101,
    kShowTable = 201,
    kAnalyse = 301,
    kHighlight = 401,
    kShowAbnormal = 402,
    kShowNormal = 403,
    kExport = 501,
};
// At most this many segments make one recording.
constexpr size_t kMaxFiles = 10;

// Configuration tree columns.
enum TreeColumn : int { kName, kMinimum, kMaximum, kUnit, kCheck };
// The item a tree row edits: category, list kind (0 channel, 1 group, 2 no channel), list, item.
constexpr int kItemRole = Qt::UserRole + 1;

QString Limit(double value)
{
    return QString::asprintf("%.4lf", value);
}

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

void FrameTableModel::Reset(bool highlight)
{
    beginResetModel();
    m_highlight = highlight;
    m_captions.clear();
    if (const tabulon::FrameTableContent* content = m_table.content())
        for (const tabulon::TableColumn& column : content->columns)
            m_captions.push_back(Text(column.caption));
    endResetModel();
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_captions.empty() ? 0 : m_table.RowCount();
}

int FrameTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(m_table.CellText(index.column(), index.row()));
    case Qt::ForegroundRole:
        if (m_highlight && (index.column() == 0 ? m_table.RowAbnormal(index.row())
                                                : m_table.CellAbnormal(index.column(), index.row())))
            return QBrush(QColor(255, 0, 0));
        return QBrush(QColor(0, 0, 0));
    case Qt::BackgroundRole:
        return QBrush(index.row() % 2 ? QColor(227, 239, 255) : QColor(255, 255, 255));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<size_t>(section) >= m_captions.size())
        return {};
    return m_captions[static_cast<size_t>(section)];
}

PMTabulonView::PMTabulonView() = default;

PMTabulonView::~PMTabulonView()
{
    delete m_window.data();
}

bool PMTabulonView::QueryInterface(int id, void** out)
{
    void* part = nullptr;
    switch (id) {
    case IID_VIEW:
        part = static_cast<IView*>(static_cast<IAnalysis*>(this));
        break;
    case IID_TOOLBAR:
        part = static_cast<IToolbar*>(this);
        break;
    case IID_PM_VIEW:
        part = static_cast<IPMView*>(this);
        break;
    default:
        break;
    }
    if (out)
        *out = part;
    return part != nullptr;
}

QWidget* PMTabulonView::Create(QWidget* parent)
{
    m_window = new QWidget(parent);
    m_window->setObjectName(QStringLiteral("PMTabulon"));
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_window);
    m_splitter->setObjectName(QStringLiteral("SplitFrame"));
    layout->addWidget(m_splitter);

    m_model = std::make_unique<FrameTableModel>(m_shown);
    m_tableView = new QTableView(m_splitter);
    m_tableView->setObjectName(QStringLiteral("4038"));
    m_tableView->setModel(m_model.get());
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableView->horizontalHeader()->setDefaultSectionSize(100);
    m_tableView->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(162, 193, 233); }"));

    m_configTree = new QTreeWidget(m_splitter);
    m_configTree->setObjectName(QStringLiteral("4039"));
    m_configTree->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("最小值"), QStringLiteral("最大值"),
                                   QStringLiteral("单位"), QStringLiteral("越限")});
    m_configTree->setColumnWidth(kName, 120);
    QObject::connect(m_configTree, &QTreeWidget::itemChanged,
                     [this](QTreeWidgetItem* item, int column) { OnConfigEdited(item, column); });
    m_splitter->setStretchFactor(0, 7);
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setSizes({700, 300});

    m_config.Open();
    m_config.LoadNormal();
    m_config.LoadInteg();
    m_config.LoadHarmonic();
    FillConfigTree();
    // A child made after its parent was shown stays hidden until shown itself.
    m_window->show();
    return m_window;
}

void PMTabulonView::FillConfigTree()
{
    m_filling = true;
    m_configTree->clear();
    for (size_t c = 0; c < m_config.categories.size(); ++c) {
        PMItemCategory& category = m_config.categories[c];
        auto* top = new QTreeWidgetItem(m_configTree, {Text(category.name)});
        const std::vector<PMItemList>* kinds[] = {&category.channels, &category.groups, &category.noChannel};
        for (int kind = 0; kind < 3; ++kind) {
            for (size_t l = 0; l < kinds[kind]->size(); ++l) {
                const PMItemList& list = (*kinds[kind])[l];
                auto* node = new QTreeWidgetItem(top, {Text(list.name)});
                for (size_t i = 0; i < list.items.size(); ++i) {
                    const PMItemSetting& item = list.items[i];
                    auto* row = new QTreeWidgetItem(
                        node, {Text(item.caption), Limit(item.minimum), Limit(item.maximum),
                               Text(item.unit == "----" ? std::string() : item.unit), QString()});
                    row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
                    row->setCheckState(kName, item.shown ? Qt::Checked : Qt::Unchecked);
                    row->setCheckState(kCheck, item.rangeCheck ? Qt::Checked : Qt::Unchecked);
                    row->setData(kName, kItemRole, QVariantList{int(c), kind, int(l), int(i)});
                }
            }
        }
        top->setExpanded(true);
    }
    m_filling = false;
}

void PMTabulonView::OnConfigEdited(QTreeWidgetItem* row, int column)
{
    if (m_filling)
        return;
    const QVariantList where = row->data(kName, kItemRole).toList();
    if (where.size() != 4)
        return;
    PMItemCategory& category = m_config.categories[static_cast<size_t>(where[0].toInt())];
    std::vector<PMItemList>* kinds[] = {&category.channels, &category.groups, &category.noChannel};
    PMItemSetting& item = (*kinds[where[1].toInt()])[static_cast<size_t>(where[2].toInt())]
                              .items[static_cast<size_t>(where[3].toInt())];
    switch (column) {
    case kName:
        item.shown = row->checkState(kName) == Qt::Checked;
        break;
    case kCheck:
        item.rangeCheck = row->checkState(kCheck) == Qt::Checked;
        break;
    case kMinimum:
    case kMaximum: {
        // A limit is kept as it is shown: four decimals.
        const QString shown = Limit(std::strtod(row->text(column).toUtf8().constData(), nullptr));
        (column == kMinimum ? item.minimum : item.maximum) = shown.toDouble();
        m_filling = true;
        row->setText(column, shown);
        m_filling = false;
        break;
    }
    default:
        return;
    }
    m_config.Save();
}

void PMTabulonView::Activate(int on)
{
    // Only the first activation asks for files; later ones keep the recording.
    if (!on || m_filesAsked)
        return;
    m_filesAsked = true;
    QTimer::singleShot(0, m_window, [this]() { LoadFiles(); });
}

bool PMTabulonView::LoadFiles()
{
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::OpenFiles;
    question.caption = L"加载数据";
    question.filter = L"CSV文件(*.csv)";
    question.name = L"LoadCsvFiles";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    if (chosen.empty())
        return false;
    if (chosen.size() > kMaxFiles) {
        winmsg::MessageBox(nullptr, L"最多只能选择10个文件！", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    std::vector<std::string> paths;
    for (const std::wstring& path : chosen)
        paths.push_back(QString::fromStdWString(path).toStdString());
    std::string message;
    if (!m_parser.Load(paths, message)) {
        winmsg::MessageBox(nullptr, QString::fromStdString(message).toStdWString().c_str(), L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    m_loaded = true;
    m_analysed = false;
    m_shown.Clear();
    ResetTable();
    return true;
}

bool PMTabulonView::Analyse()
{
    if (!m_loaded)
        return false;
    m_analysed = false;
    m_shown.Clear();
    if (m_table.Prepare(m_config, m_parser) == 0) {
        ResetTable();
        winmsg::MessageBox(nullptr, L"请选择显示至少一项数据！", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    tabulon::CAnalysisProg progress(m_window);
    std::atomic<bool> cancel{false};
    std::thread worker;
    const int frames = static_cast<int>(m_table.Content()->rows.size());
    progress.SetActions(
        [&]() {
            // The worker reaches the dialog only by queued calls; it touches no widget.
            worker = std::thread([&]() {
                QMetaObject::invokeMethod(
                    &progress, [&progress, frames]() { progress.Total(frames); }, Qt::QueuedConnection);
                const bool finished = m_table.Analyse(cancel, [&progress](int) {
                    QMetaObject::invokeMethod(
                        &progress, [&progress]() { progress.Step(); }, Qt::QueuedConnection);
                });
                QMetaObject::invokeMethod(
                    &progress,
                    [&progress, finished]() { finished ? progress.Finished() : progress.Stopped(); },
                    Qt::QueuedConnection);
            });
        },
        [&cancel]() { cancel = true; });
    const int result = progress.exec();
    if (worker.joinable())
        worker.join();
    m_analysed = result == QDialog::Accepted;
    // The table takes the content over whole once the worker has ended.
    if (m_analysed)
        m_shown.SetContent(m_table.Content());
    ResetTable();
    return m_analysed;
}

void PMTabulonView::ResetTable()
{
    m_model->Reset(m_highlight);
    // The frame number and its time are narrower and wider than the value columns.
    // (Queued: the header lays its sections out anew once the reset is handled.)
    QTimer::singleShot(0, m_tableView, [view = m_tableView]() {
        if (view->model()->columnCount() > 1) {
            view->setColumnWidth(0, 50);
            view->setColumnWidth(1, 150);
        }
    });
}

void PMTabulonView::ShowFrames(int mode)
{
    if (!m_analysed)
        return;
    m_shown.SetFilterMode(mode);
    ResetTable();
}

void PMTabulonView::ExportTable()
{
    if (!m_analysed || !m_shown.content())
        return;
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::SaveFile;
    question.filter = L"Excel文件(*.xlsx)";
    question.defaultSuffix = L"xlsx";
    question.name = L"ExcelReportFile";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    if (chosen.empty())
        return;
    // A cancelled export leaves no partial workbook at the chosen path.
    tabulon::ExportToSpreadsheet(m_table.Content(),
                                 Utility::wstringToString(chosen.front(), Utility::lenientConversion),
                                 m_window, false);
}

void PMTabulonView::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case kLoad:
        LoadFiles();
        break;
    case kShowTable:
        break;
    case kExport:
        ExportTable();
        break;
    case kAnalyse:
        Analyse();
        break;
    case kHighlight:
        m_highlight = !m_highlight;
        ResetTable();
        break;
    case kShowAbnormal:
        // A second press shows every frame again.
        ShowFrames(m_shown.FilterMode() == tabulon::kAbnormalFrames ? tabulon::kAllFrames
                                                                    : tabulon::kAbnormalFrames);
        break;
    case kShowNormal:
        ShowFrames(m_shown.FilterMode() == tabulon::kNormalFrames ? tabulon::kAllFrames
                                                                  : tabulon::kNormalFrames);
        break;
    default:
        break;
    }
}

void PMTabulonView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback*)
{
    if (!update)
        return;
    switch (update->id) {
    case kAnalyse:
        update->Enable(m_loaded);
        update->SetText(m_analysed ? L"重新分析" : L"开始分析");
        break;
    case kHighlight:
        update->Enable(m_analysed);
        update->SetCheck(m_highlight ? 1 : 0);
        break;
    case kShowAbnormal:
        update->Enable(m_analysed);
        update->SetCheck(m_analysed && m_shown.FilterMode() == tabulon::kAbnormalFrames ? 1 : 0);
        break;
    case kShowNormal:
        update->Enable(m_analysed);
        update->SetCheck(m_analysed && m_shown.FilterMode() == tabulon::kNormalFrames ? 1 : 0);
        break;
    case kExport:
        update->Enable(m_analysed);
        break;
    case 302:
    case 701:
        // The trend charts and their Word report are not part of this view yet.
        update->Enable(false);
        break;
    default:
        break;
    }
}

} // namespace pmtabulon
