/*
 * Connects to an instrument's file manager, lists its folders and runs the downloads that
 * subclasses define in DownloadItem. exec or StartModeless starts the connection on its own
 * thread; its result comes back as a queued call that starts monitoring and lists the root. Chosen
 * rows go to a batch worker, and transfers that cannot start yet go to a retry worker. Progress
 * arrives on the monitor thread, is queued by the Observer and is applied on the UI thread. m_lock
 * guards the manager pointer and the pending queue, and StopAllTransfers must run before the
 * dialog is destroyed.
 */
#include "tools/Pickerdeck/Pickerdeck.h"

#include "base/TextConvert.h"
#include "compat/module/Module.h"
#include "compat/winmsg/WinMsg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <future>

namespace pickerdeck {

namespace winmsg = compat::winmsg;
using namespace std::chrono_literals;

namespace {

QString Q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

std::wstring W(const QString& text)
{
    return text.toStdWString();
}

// The file name of a local path: the text after its last separator.
std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L"/\\");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

QString ProgressText(double percent)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"正在下载%.2lf %%", percent);
    return Q(text);
}

// Both indexes must agree with the header labels and with the five-text arrays that fill a row.
// The local path column is also used to find a row again.
constexpr int kStatusColumn = 3;
constexpr int kLocalColumn = 2;

} // namespace

// ---- the file list ----

void FileListModel::Reset(std::vector<FTP_FILE_ITEM> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The icons are dropped with the rows, so the cache holds no more than the extensions of the
    // folder shown.
    m_icons.clear();
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent index must answer 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kCaptions[] = {"文件名", "文件类型", "文件大小", "最近修改"};
    return section >= 0 && section < 4 ? QString::fromUtf8(kCaptions[section]) : QVariant();
}

QIcon FileListModel::IconFor(const FTP_FILE_ITEM& item) const
{
    QStyle* style = QApplication::style();
    if (item.type != 1)
        return QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    const std::wstring extension = ExtensionOf(item.name);
    // The key is in upper case, so "a.qwd" and "b.QWD" share one cached icon.
    const std::wstring key = L"." + W(Q(extension).toUpper());
    auto found = m_icons.find(key);
    if (found != m_icons.end())
        return found->second;
    QIcon icon;
    if (!extension.empty()) {
        static const QMimeDatabase mimes;
        // The invented name "x." plus the extension is enough, because MatchExtension looks at the
        // name and opens no file.
        const QMimeType type =
            mimes.mimeTypeForFile(QStringLiteral("x.") + Q(extension), QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
    // Neither a file without an extension nor a theme without the icon may leave the cell blank.
    if (icon.isNull())
        icon = style->standardIcon(QStyle::SP_FileIcon);
    m_icons.emplace(key, icon);
    return icon;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const FTP_FILE_ITEM& item = m_rows[static_cast<std::size_t>(index.row())];
    const bool parentRow = index.row() == 0;
    if (role == Qt::DecorationRole && index.column() == 0)
        return IconFor(item);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return Q(StripCr(item.name));
    case 1:
        // The ".." row has type 0 and would otherwise be labelled as a folder.
        if (parentRow)
            return QString();
        return item.type == 1 ? Q(ExtensionOf(item.name)) : QStringLiteral("文件夹");
    case 2:
        return item.type == 1 ? Q(SizeText(item.size)) : QString();
    case 3:
        // A folder's time is shown as listed; TimeText is applied to files.
        return item.type == 1 ? Q(TimeText(item.time)) : Q(item.time);
    default:
        return {};
    }
}

// ---- progress from the file manager ----

// Copies each report and hands it to the dialog as a queued call; called on the monitor thread with the
// manager's progress lock held, so it only copies and queues.
class CPickerdeck::Observer final : public IFileManagerObserver {
public:
    explicit Observer(CPickerdeck* dialog) : m_dialog(dialog) {}
    int OnProgress(std::list<FTP_TRANSFER_INFO>* transfers) override
    {
        if (!transfers)
            return 0;
        {
            std::scoped_lock lock(m_lock);
            // The report is stored before the call is queued, so the call finds it. One call is
            // queued per report and takes one, which keeps the reports in order.
            m_queue.push_back(*transfers);
        }
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog]() { d->OnRefreshDownloadList(); }, Qt::QueuedConnection);
        return 1;
    }
    // The oldest report, or an empty list.
    std::list<FTP_TRANSFER_INFO> Take()
    {
        std::scoped_lock lock(m_lock);
        if (m_queue.empty())
            return {};
        // Moved out under the lock, so the UI thread can work through the report without holding
        // up the monitor thread.
        std::list<FTP_TRANSFER_INFO> first = std::move(m_queue.front());
        m_queue.pop_front();
        return first;
    }

private:
    CPickerdeck* m_dialog;
    std::mutex m_lock;
    std::deque<std::list<FTP_TRANSFER_INFO>> m_queue;
};

// ---- construction and connection ----

CPickerdeck::CPickerdeck(std::wstring address, const wchar_t* filter, QWidget* parent)
    : QDialog(parent), m_address(std::move(address)), m_filter(ParseFilter(filter ? filter : L"")),
      m_observer(std::make_unique<Observer>(this))
{
    // The widgets are made here, but nothing is connected yet: the tool buttons stay disabled and
    // the file list hidden until OnConnectResult reports success.
    setObjectName(QStringLiteral("6000"));
    setWindowTitle(QStringLiteral("设备文件浏览器"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    setSizeGripEnabled(true);
    setMinimumSize(350, 250);

    auto button = [this](const char* id, QStyle::StandardPixmap pixmap, const char* tip) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(id));
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolTip(QString::fromUtf8(tip));
        b->setEnabled(false);
        return b;
    };
    m_label = new QLabel(QStringLiteral("地址"), this);
    m_label->setObjectName(QStringLiteral("6003"));
    m_back = button("6004", QStyle::SP_ArrowUp, "返回");
    m_addressBox = new QComboBox(this);
    m_addressBox->setObjectName(QStringLiteral("6002"));
    m_addressBox->setEditable(true);
    // GoToPath fills the list itself, from m_history; Qt must not add typed texts on its own.
    m_addressBox->setInsertPolicy(QComboBox::NoInsert);
    m_go = button("6000", QStyle::SP_ArrowRight, "转到");
    m_download = button("6005", QStyle::SP_ArrowDown, "下载");
    m_refresh = button("6006", QStyle::SP_BrowserReload, "刷新");
    m_paneButton = button("6013", QStyle::SP_FileDialogDetailedView, "下载列表");

    m_files = new QTableView(this);
    m_files->setObjectName(QStringLiteral("6001"));
    m_model = new FileListModel(m_files);
    m_files->setModel(m_model);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->setShowGrid(false);
    m_files->verticalHeader()->hide();
    m_files->verticalHeader()->setDefaultSectionSize(20);
    m_files->horizontalHeader()->setSectionsMovable(true);
    m_files->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {150, 80, 100, 130};
    for (int i = 0; i < 4; ++i)
        m_files->setColumnWidth(i, widths[i]);
    m_files->horizontalHeader()->setStretchLastSection(true);
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    m_files->hide();

    m_downloads = new QTableWidget(0, 5, this);
    m_downloads->setObjectName(QStringLiteral("6012"));
    m_downloads->setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("文件大小"),
                                            QStringLiteral("保存路径"), QStringLiteral("下载状态"),
                                            QStringLiteral("远程路径")});
    const int downloadWidths[] = {150, 100, 100, 150, 130};
    for (int i = 0; i < 5; ++i)
        m_downloads->setColumnWidth(i, downloadWidths[i]);
    m_downloads->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_downloads->setSelectionMode(QAbstractItemView::SingleSelection);
    m_downloads->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_downloads->verticalHeader()->hide();
    m_downloads->verticalHeader()->setDefaultSectionSize(20);
    m_downloads->setWordWrap(false);
    m_downloads->horizontalHeader()->setSectionsMovable(true);
    m_downloads->setContextMenuPolicy(Qt::CustomContextMenu);
    m_downloads->hide();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("6021"));
    m_progress->setRange(0, 0); // a marquee
    m_progress->setTextVisible(false);
    m_progress->hide();

    // A typed path goes through GoToPath, which records it and reports a failure. Choosing an
    // entry of the list calls ListFolder directly and leaves the history as it is.
    connect(m_go, &QPushButton::clicked, this, [this]() { GoToPath(W(m_addressBox->currentText())); });
    connect(m_addressBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this]() { GoToPath(W(m_addressBox->currentText())); });
    connect(m_addressBox, &QComboBox::activated, this,
            [this]() { ListFolder(W(m_addressBox->currentText())); });
    connect(m_back, &QPushButton::clicked, this, &CPickerdeck::GoBack);
    connect(m_refresh, &QPushButton::clicked, this, &CPickerdeck::Refresh);
    connect(m_download, &QPushButton::clicked, this, &CPickerdeck::StartDownloads);
    connect(m_paneButton, &QPushButton::clicked, this, [this]() {
        m_paneShown = !m_paneShown;
        Layout();
    });
    // The call is virtual, so each browser decides what a double-click means.
    connect(m_files, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OnItemDoubleClick(index.row()); });
    connect(m_files, &QWidget::customContextMenuRequested, this, &CPickerdeck::ShowContextMenu);
    connect(m_downloads, &QWidget::customContextMenuRequested, this, &CPickerdeck::ShowDownloadMenu);
    // Comes last because a resize leads to Layout, which uses the widgets made above.
    resize(700, 460);
}

CPickerdeck::~CPickerdeck()
{
    // The manager is released before the module is freed below, as its code may live in that
    // module. The join that follows covers a connect thread still joinable, since destroying such
    // a std::thread would end the process.
    StopAllTransfers();
    if (m_connectThread.joinable())
        m_connectThread.join();
    if (m_linkway)
        compat::FreeModule(m_linkway);
}

int CPickerdeck::exec()
{
    // Started before the event loop: the result is a queued call, so it is handled once
    // QDialog::exec runs.
    StartConnect();
    return QDialog::exec();
}

void CPickerdeck::StartModeless()
{
    StartConnect();
    show();
}

namespace {

std::mutex g_factoryLock;
std::function<IFileManager*()> g_factory;

} // namespace

void CPickerdeck::SetFileManagerFactory(std::function<IFileManager*()> factory)
{
    // Guarded by its own lock because the factory is shared by the browsers of the process. It
    // affects browsers that connect later.
    std::scoped_lock lock(g_factoryLock);
    g_factory = std::move(factory);
}

void CPickerdeck::StartConnect()
{
    // Connects once per browser, even if both exec and StartModeless are called.
    if (m_connectStarted)
        return;
    m_connectStarted = true;
    IFileManager* manager = nullptr;
    std::function<IFileManager*()> factory;
    {
        std::scoped_lock lock(g_factoryLock);
        // Copied under the lock and called outside it, so a factory may take its time or call
        // SetFileManagerFactory itself.
        factory = g_factory;
    }
    if (factory) {
        manager = factory();
    } else {
        if (!m_linkway)
            m_linkway = compat::LoadModule("Linkway.dll");
        if (auto create = compat::GetModuleFunction<CreateLinkwayFMFn>(m_linkway, "CreateLinkwayFM"))
            manager = create();
    }
    {
        std::scoped_lock lock(m_lock);
        m_manager = manager;
    }
    m_progress->show();
    if (!manager) {
        // Without the library or its file manager the connection fails as a refused one would.
        QMetaObject::invokeMethod(
            this, [this]() { OnConnectResult(1); }, Qt::QueuedConnection);
        return;
    }
    // Set before the thread exists, so closeEvent refuses to close from the first moment.
    m_connecting = true;
    m_connectThread = std::thread([this, manager, address = m_address]() {
        // Connect can block, so it runs without m_lock. The raw pointer stays valid because
        // StopAllTransfers joins this thread before it releases the manager.
        const int result = manager->Connect(address.c_str());
        QMetaObject::invokeMethod(
            this, [this, result]() { OnConnectResult(result); }, Qt::QueuedConnection);
    });
}

void CPickerdeck::OnConnectResult(int result)
{
    m_connecting = false;
    m_progress->hide();
    if (result == 0) {
        {
            std::scoped_lock lock(m_lock);
            // The monitor starts before the buttons are enabled, so no download can begin without
            // an observer.
            if (m_manager)
                m_manager->StartMonitor(m_observer.get());
        }
        ListFolder(L"\\");
        for (QPushButton* b : {m_back, m_go, m_refresh, m_download, m_paneButton})
            b->setEnabled(true);
        m_files->show();
        Layout();
        return;
    }
    winmsg::MessageBox(nullptr, result == 1 || result == 2 ? L"连接设备失败！" : L"连接设备错误！", L"提示",
                       winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
    // A failed connection releases the manager and ends the dialog; callers then find an empty
    // result.
    StopAllTransfers();
    done(winmsg::IDOK);
}

// ---- listing and navigation ----

int CPickerdeck::ListRemote(const std::wstring& folder, std::list<FTP_FILE_ITEM>* items)
{
    // The browser writes remote paths with '\', the file manager's List is given '/': "\data\run"
    // is sent as "/data/run".
    std::wstring path = folder.empty() ? L"\\" : folder;
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    // Held for the whole List call, so the manager cannot be released under it. A transfer that is
    // to start meanwhile waits for the listing.
    std::scoped_lock lock(m_lock);
    if (!m_manager)
        return 1;
    return m_manager->List(path.c_str(), items);
}

bool CPickerdeck::ListFolder(const std::wstring& given)
{
    const std::wstring path = given.empty() ? L"\\" : given;
    m_current = path;
    m_addressBox->setEditText(Q(path));
    std::list<FTP_FILE_ITEM> listing;
    if (ListRemote(path, &listing) != 0) {
        // GoToPath, GoBack and EnterItem store m_previous before they call, so after a failure
        // m_current again names the folder whose rows are still shown.
        m_current = m_previous;
        return false;
    }
    m_marqueeForListing = listing.size() > 3000;
    if (m_marqueeForListing) {
        m_progress->show();
        // Lets the progress bar paint before the long fill. User input is held back, so no click
        // can start another listing in the middle of this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    std::vector<FTP_FILE_ITEM> rows;
    rows.reserve(listing.size() + 1);
    // The ".." row is always put at index 0; the tests for row 0 in the download and navigation
    // code rest on that.
    FTP_FILE_ITEM parent;
    parent.type = 0;
    parent.name = L"..";
    parent.size.clear();
    rows.push_back(parent);
    for (FTP_FILE_ITEM& item : listing) {
        if (item.type != 1)
            item.size.clear(); // a folder shows no size
        // The type is tested first, so a folder is listed whatever the filter says and can still
        // be entered.
        if (item.type != 1 || PassesFilter(m_filter, item.name))
            rows.push_back(std::move(item));
    }
    m_model->Reset(std::move(rows));
    m_progress->hide();
    return true;
}

void CPickerdeck::GoToPath(const std::wstring& text)
{
    m_previous = m_current;
    // One entry makes room for the new one, which keeps the history at five entries or fewer.
    if (m_history.size() > 4)
        m_history.pop_back();
    if (ListFolder(text)) {
        m_history.insert(m_history.begin(), text);
        // Rebuilding the box would send change signals; they are blocked until its text is set
        // again, since clear also empties the edit field.
        m_addressBox->blockSignals(true);
        m_addressBox->clear();
        for (const std::wstring& entry : m_history)
            m_addressBox->addItem(Q(entry));
        m_addressBox->setEditText(Q(m_current));
        m_addressBox->blockSignals(false);
    } else {
        winmsg::MessageBox(nullptr, L"找不到路径！", L"错误", winmsg::MB_OK | winmsg::MB_ICONERROR);
    }
}

void CPickerdeck::GoBack()
{
    // Goes to the parent folder, not to the folder visited before; at the root it lists the root
    // again.
    m_previous = m_current;
    ListFolder(ParentRemote(m_current));
}

void CPickerdeck::Refresh()
{
    ListFolder(m_current);
}

void CPickerdeck::EnterItem(int row)
{
    const auto& rows = m_model->Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    // The name is copied, because ListFolder replaces the rows that the reference points into.
    const std::wstring name = row == 0 ? rows[0].name : StripCr(rows[static_cast<std::size_t>(row)].name);
    m_previous = m_current;
    // A listing may hold a ".." of its own besides row 0; both lead to the parent.
    ListFolder(row == 0 || name == L".." ? ParentRemote(m_current) : JoinRemote(m_current, name));
}

void CPickerdeck::OnItemDoubleClick(int row)
{
    const auto& rows = m_model->Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    if (row != 0 && rows[static_cast<std::size_t>(row)].type == 1) {
        // The row is copied together with its folder, so the download does not depend on what the
        // list shows later.
        ChosenRow chosen{row, rows[static_cast<std::size_t>(row)], m_current};
        DownloadItem(chosen, 0, {});
        return;
    }
    EnterItem(row);
}

void CPickerdeck::ShowContextMenu(const QPoint& at)
{
    const QModelIndex index = m_files->indexAt(at);
    if (!index.isValid())
        return;
    QMenu menu(this);
    QAction* download = menu.addAction(QStringLiteral("下载"));
    download->setObjectName(QStringLiteral("32780"));
    const auto& item = m_model->Rows()[static_cast<std::size_t>(index.row())];
    // A folder can be downloaded from this menu in browsers whose filter shows everything;
    // elsewhere the entry is greyed out.
    download->setEnabled(item.type == 1 || m_filter.showAll);
    if (menu.exec(m_files->viewport()->mapToGlobal(at)) == download)
        StartDownloads();
}

// ---- layout and closing ----

void CPickerdeck::Layout()
{
    const int w = width();
    const int h = height();
    m_label->setGeometry(1, 1, 32, 24);
    m_back->setGeometry(33, 1, 24, 24);
    // The address box takes what the fixed parts leave. At a width of 700 it gets 538, so the
    // buttons start at 596 and the last one ends at 692.
    const int boxWidth = std::max(60, w - 10 - 152);
    m_addressBox->setGeometry(58, 2, boxWidth, 24);
    const int right = 58 + boxWidth;
    m_go->setGeometry(right, 1, 24, 24);
    m_download->setGeometry(right + 24, 1, 24, 24);
    m_refresh->setGeometry(right + 48, 1, 24, 24);
    m_paneButton->setGeometry(right + 72, 1, 24, 24);
    if (m_paneShown) {
        // The pane needs 104 of the height: 100 for the table, the rest for gaps. At a height of
        // 460 the list gets 328. The lower bound keeps it usable in a small window.
        m_files->setGeometry(1, 28, w - 2, std::max(40, h - 28 - 104));
        m_downloads->setGeometry(1, m_files->geometry().bottom() + 2, w - 2, 100);
        m_downloads->show();
    } else {
        m_files->setGeometry(1, 28, w - 2, std::max(40, h - 30));
        m_downloads->hide();
    }
    m_progress->setGeometry((w - 200) / 2, (h - 16) / 2, 200, 16);
    // The progress bar lies over the file list, so it has to be on top to be seen.
    m_progress->raise();
}

void CPickerdeck::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CPickerdeck::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Without this QDialog would reject the dialog on Escape and pass by the questions in
        // closeEvent.
        event->accept(); // Escape never closes the browser
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPickerdeck::closeEvent(QCloseEvent* event)
{
    if (m_connecting) {
        event->ignore(); // the browser closes once the connection has answered
        return;
    }
    if (!m_idle && winmsg::MessageBox(nullptr, L"正在下载文件，是否放弃下载？", L"文件下载",
                                      winmsg::MB_YESNO | winmsg::MB_ICONQUESTION) != winmsg::IDYES) {
        event->ignore();
        return;
    }
    // Reached when nothing is running or the user agreed to give up; the workers are joined before
    // the window closes.
    StopAllTransfers();
    QDialog::closeEvent(event);
}

void CPickerdeck::JoinWorkers()
{
    std::vector<std::thread> workers;
    {
        std::scoped_lock lock(m_workerLock);
        // The threads are taken out under the lock and joined outside it: a batch worker may
        // itself need m_workerLock in QueuePending, and joining with the lock held would then
        // never end.
        workers.swap(m_workers);
    }
    for (std::thread& t : workers)
        if (t.joinable())
            t.join();
}

void CPickerdeck::StopAllTransfers()
{
    // The order matters. The flag comes first: it refuses new transfers, ends the retry loop and
    // makes waiting questions give up. The threads are joined next, without m_lock, because they
    // need it to finish. After that the manager can be stopped and released. Call this on the UI
    // thread, not on a worker, which would wait for itself.
    m_closing = true;
    m_retryWake.notify_all();
    // The connect thread uses the file manager until Connect returns.
    if (m_connectThread.joinable() && std::this_thread::get_id() != m_connectThread.get_id())
        m_connectThread.join();
    // The workers give up their questions once the closing flag is set, and take the lock only briefly.
    JoinWorkers();
    std::scoped_lock lock(m_lock);
    // A second call ends here, so both a destructor and an earlier close may call this.
    if (!m_manager)
        return;
    for (const auto& [key, row] : m_rowMap)
        if (key.first != -1 && key.second != -1)
            m_manager->StopTransfer(key.first, key.second);
    m_manager->Release();
    // ListRemote, StartTransfer and the others test for null under the same lock, so late calls
    // fail quietly.
    m_manager = nullptr;
}

// ---- downloads ----

void CPickerdeck::OnDownloadFinished(const FTP_TRANSFER_INFO&)
{
    // Idle only once the last of the started downloads has arrived: closing asks before it abandons
    // any that are still running.
    m_idle = NothingOnItsWay();
}

void CPickerdeck::ResetDownloadCounters()
{
    // The two counters are compared to see whether downloads are still running, so they are
    // cleared together.
    m_started = 0;
    m_finished = 0;
}

std::wstring CPickerdeck::DownloadItem(const ChosenRow&, int, const std::wstring&)
{
    // The base browser downloads nothing. An empty result also tells the batch worker that there
    // is no common folder.
    return {};
}

int CPickerdeck::StartTransfer(const std::wstring& remote, const std::wstring& local)
{
    std::scoped_lock lock(m_lock);
    // A nonzero result means not started. Refusing while closing keeps a transfer from beginning
    // after StopAllTransfers has set the flag.
    if (!m_manager || m_closing)
        return 1;
    return m_manager->Download(remote.c_str(), local.c_str());
}

void CPickerdeck::QueuePending(const std::wstring& local, const std::wstring& remote)
{
    {
        std::scoped_lock lock(m_lock);
        m_pending.emplace_back(local, remote);
        // One retry worker serves the whole queue. The flag is set under m_lock before the thread
        // exists, so two callers cannot both start one.
        if (m_retrying)
            return;
        m_retrying = true;
    }
    // Taken after m_lock has been let go, so the two locks are not nested here.
    std::scoped_lock workers(m_workerLock);
    m_workers.emplace_back([this]() { RetryPending(); });
}

// Takes up the queued downloads one by one, at most one attempt a second, waiting without the lock. A
// download that still cannot start when no other download runs any more is given up: its row shows
// "下载中断".
void CPickerdeck::RetryPending()
{
    std::unique_lock lock(m_lock);
    while (!m_closing && !m_pending.empty()) {
        // The wait gives up the lock, so listings and new downloads can go on in between. Closing
        // wakes it early.
        m_retryWake.wait_for(lock, 1s, [this]() { return m_closing.load(); });
        if (m_closing || !m_manager)
            break;
        // Copied, because the entry is removed below while its paths are still needed. A failed
        // attempt leaves it at the front, so the order is kept.
        auto [local, remote] = m_pending.front();
        if (m_manager->Download(remote.c_str(), local.c_str()) == 0) {
            // Running now: it counts among the started downloads, so that a browser waiting for all of
            // them waits for it too.
            m_pending.pop_front();
            ++m_started;
            m_idle = false;
            continue;
        }
        // While another download runs, its end may make room, so the entry stays queued. With 3
        // started and 3 finished there is nothing left to wait for.
        if (m_finished >= m_started) {
            m_pending.pop_front();
            QMetaObject::invokeMethod(
                this,
                [this, local = local, remote = remote]() {
                    MarkBroken(FileNameOf(local), local, remote);
                    // Giving up an entry may empty the queue without any finished report, so a
                    // browser that waits for its downloads has to be told here.
                    OnDownloadsSettled();
                },
                Qt::QueuedConnection);
        }
    }
    // Cleared in the same hold of the lock that saw the queue empty, so a later QueuePending
    // starts a new worker and no entry is left without one.
    m_retrying = false;
}

std::wstring CPickerdeck::ClaimLocalPath(const std::wstring& folder, const std::wstring& name)
{
    // Held from the check to the insert; otherwise a double-click on the UI thread and the batch
    // worker could both find the same path free.
    std::scoped_lock lock(m_claimLock);
    // Two downloads into one file would mix their bytes: a second one (the same row started again, or
    // a listed name whose last component another already has) gets a copy of its own.
    auto taken = [this](const std::wstring& path) { return m_claimed.count(path) > 0; };
    std::wstring local = folder + name;
    // If "a.qwd" is complete on disk or already claimed, the new download goes to "复件 a.qwd". A
    // partial file, state 2, keeps its path unless it has been claimed.
    if (LocalFileState(local) == 1 || taken(local))
        local = FreeCopyPath(folder, name, taken);
    // The claim is kept after the download ends, so the same name chosen again in this browser
    // gets a new path.
    m_claimed.insert(local);
    return local;
}

std::size_t CPickerdeck::PendingCount()
{
    std::scoped_lock lock(m_lock);
    return m_pending.size();
}

// Takes m_lock itself through PendingCount, so call it without holding that lock.
bool CPickerdeck::NothingOnItsWay()
{
    // The queue first: the retry worker takes a download off it and counts it as started in one hold of
    // the lock, so an empty queue seen here comes with that count.
    return PendingCount() == 0 && m_finished >= m_started;
}

int CPickerdeck::AskYesNo(const std::wstring& text, const std::wstring& caption)
{
    return AskBox(text, caption, winmsg::MB_YESNO | winmsg::MB_ICONQUESTION);
}

int CPickerdeck::AskBox(const std::wstring& text, const std::wstring& caption, unsigned type)
{
    auto ask = [text, caption, type]() { return winmsg::MessageBox(nullptr, text, caption, type); };
    // On the UI thread the question is asked directly: waiting for a queued call here would block
    // the very loop that has to run it.
    if (QThread::currentThread() == thread())
        return ask();
    // Shared with the queued call, which may still run after the worker has given up waiting and
    // left this function.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    QMetaObject::invokeMethod(
        this, [answer, ask]() { answer->set_value(ask()); }, Qt::QueuedConnection);
    // The wait is cut into 100 ms steps to notice closing. The UI thread may then be joining this
    // worker in StopAllTransfers and could not answer; without the way out both would wait
    // forever. Closing counts as a no.
    while (result.wait_for(100ms) != std::future_status::ready)
        if (m_closing)
            return winmsg::IDNO;
    return result.get();
}

std::wstring CPickerdeck::AskSaveName(const std::wstring& suggestion)
{
    auto ask = [suggestion]() {
        winmsg::FileQuestion question;
        question.kind = winmsg::FileQuestionKind::SaveFile;
        question.start = suggestion;
        question.filter = L"文件 (*.*)";
        question.name = L"PickerdeckSave";
        const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
        // An empty text stands for a cancelled question; callers test for it.
        return chosen.empty() ? std::wstring() : chosen.front();
    };
    if (QThread::currentThread() == thread())
        return ask();
    auto answer = std::make_shared<std::promise<std::wstring>>();
    std::future<std::wstring> result = answer->get_future();
    QMetaObject::invokeMethod(
        this, [answer, ask]() { answer->set_value(ask()); }, Qt::QueuedConnection);
    // Polls for closing for the same reason as AskBox; the empty result is then treated like a
    // cancelled question.
    while (result.wait_for(100ms) != std::future_status::ready)
        if (m_closing)
            return {};
    return result.get();
}

void CPickerdeck::ShowDownloadPane()
{
    // Queued because DownloadItem may call it from a worker. The flag is tested inside the call,
    // on the thread that also toggles it.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (!m_paneShown) {
                m_paneShown = true;
                Layout();
            }
        },
        Qt::QueuedConnection);
}

void CPickerdeck::AddFolderRow(const std::wstring& name, const std::wstring& local,
                               const std::wstring& remote)
{
    QMetaObject::invokeMethod(
        this,
        [this, name, local, remote]() {
            const int row = m_downloads->rowCount();
            m_downloads->insertRow(row);
            // The folder text in the size column is also a mark: RowForEntry skips such rows, so
            // progress of the files does not overwrite the folder's row.
            const QString texts[] = {Q(name), QStringLiteral("文件夹"), Q(local), QStringLiteral("-"),
                                     Q(remote)};
            for (int c = 0; c < 5; ++c)
                m_downloads->setItem(row, c, new QTableWidgetItem(texts[c]));
        },
        Qt::QueuedConnection);
}

// Changes the table directly, so it has to run on the UI thread; workers queue it.
void CPickerdeck::MarkBroken(const std::wstring& name, const std::wstring& local, const std::wstring& remote)
{
    // A name that was never stored has no local path: each such name gets a row of its own.
    int row = -1;
    for (int r = 0; r < m_downloads->rowCount() && !local.empty(); ++r)
        if (m_downloads->item(r, kLocalColumn) && W(m_downloads->item(r, kLocalColumn)->text()) == local)
            row = r;
    if (row < 0) {
        row = m_downloads->rowCount();
        m_downloads->insertRow(row);
        const QString texts[] = {Q(name), QString(), Q(local), QString(), Q(remote)};
        for (int c = 0; c < 5; ++c)
            m_downloads->setItem(row, c, new QTableWidgetItem(texts[c]));
    }
    // Set after the row is found or made, so an existing row keeps its name and size and changes
    // its status alone.
    SetStatus(row, QStringLiteral("下载中断"));
    if (!m_paneShown) {
        m_paneShown = true;
        Layout();
    }
}

void CPickerdeck::StartDownloads()
{
    if (m_closing)
        return;
    std::vector<ChosenRow> chosen;
    // The chosen rows are copied with their folder: the user may open another folder while the
    // worker runs, which replaces the model's rows.
    const auto& rows = m_model->Rows();
    QModelIndexList selected = m_files->selectionModel()->selectedRows();
    // The selection comes in the order the user made it; sorting gives the downloads the order of
    // the list.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected)
        chosen.push_back({index.row(), rows[static_cast<std::size_t>(index.row())], m_current});
    ResetDownloadCounters();
    // Set before the worker exists, so a quick first download cannot make the browser think the
    // batch is complete.
    m_starting = true;
    std::scoped_lock workers(m_workerLock);
    m_workers.emplace_back([this, chosen = std::move(chosen)]() {
        // 0 means a single row, 2 the first of several.
        int mode = chosen.size() < 2 ? 0 : 2;
        std::wstring folder;
        for (const ChosenRow& row : chosen) {
            if (m_closing)
                break;
            const bool first = mode == 2;
            folder = DownloadItem(row, mode, folder);
            // The first row decides for the rest: a folder returned by it switches to mode 1,
            // which reuses that folder, and an empty one to mode 0, which treats each row on its
            // own.
            if (first)
                mode = folder.empty() ? 0 : 1;
        }
        // Until now a download that finished early could not tell whether others were still to come.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                m_starting = false;
                // Covers the case where the downloads finished while m_starting was still set, so
                // that no further report would end the browser.
                OnDownloadsSettled();
            },
            Qt::QueuedConnection);
    });
}

void CPickerdeck::SetStatus(int row, const QString& status)
{
    QTableWidgetItem* item = m_downloads->item(row, kStatusColumn);
    if (!item)
        m_downloads->setItem(row, kStatusColumn, new QTableWidgetItem(status));
    else
        item->setText(status);
}

int CPickerdeck::AddDownloadRow(const FTP_TRANSFER_INFO& entry)
{
    const int row = m_downloads->rowCount();
    // Rows are appended and not removed, so the row numbers kept in m_rowMap stay valid.
    m_downloads->insertRow(row);
    std::wstring name = FileNameOf(entry.local);
    if (entry.fileIndex != -2)
        name = L"--" + name;
    wchar_t size[64];
    // The size is a number here, not a listing's text, and is shown in kb whatever its amount:
    // 1536 gives "1.50 kb".
    std::swprintf(size, 64, L"%.2f kb", static_cast<double>(entry.size) / 1024.0);
    const QString texts[] = {Q(name), Q(size), Q(entry.local), QString(), Q(entry.remote)};
    for (int c = 0; c < 5; ++c)
        m_downloads->setItem(row, c, new QTableWidgetItem(texts[c]));
    return row;
}

int CPickerdeck::RowForEntry(const FTP_TRANSFER_INFO& entry, bool* found)
{
    *found = false;
    // A transfer is known by its id and file index together, since one folder transfer can report
    // several files.
    auto mapped = m_rowMap.find({entry.id, entry.fileIndex});
    if (mapped != m_rowMap.end()) {
        *found = true;
        return mapped->second;
    }
    // A new transfer into a path already in the table, such as a second fetch or one marked broken
    // before, takes over that row.
    for (int r = 0; r < m_downloads->rowCount(); ++r)
        if (m_downloads->item(r, kLocalColumn) &&
            W(m_downloads->item(r, kLocalColumn)->text()) == entry.local && m_downloads->item(r, 1) &&
            m_downloads->item(r, 1)->text() != QStringLiteral("文件夹")) {
            *found = true;
            m_rowMap[{entry.id, entry.fileIndex}] = r; // later reports of the key reach the same row
            return r;
        }
    const int row = AddDownloadRow(entry);
    m_rowMap[{entry.id, entry.fileIndex}] = row;
    return row;
}

void CPickerdeck::OnRefreshDownloadList()
{
    if (m_closing)
        return;
    // Takes one report, as one call is queued per report; an empty list does nothing.
    const std::list<FTP_TRANSFER_INFO> report = m_observer->Take();
    for (const FTP_TRANSFER_INFO& entry : report) {
        if (entry.state == kFtpStoppedByUser || entry.state == kFtpWaiting)
            continue;
        bool found = false;
        const int row = RowForEntry(entry, &found);
        switch (entry.state) {
        case kFtpDownloading: {
            // A report the monitor took while the transfer was being stopped still says it runs.
            if (m_paused.count({entry.id, entry.fileIndex}))
                break;
            const QTableWidgetItem* status = m_downloads->item(row, kStatusColumn);
            // A paused or ended row keeps its status until the transfer runs again with new progress.
            if (status &&
                (status->text() == QStringLiteral("暂停") || status->text() == QStringLiteral("任务终止")) &&
                entry.percent <= 0)
                break;
            // A negative percentage is shown as 0.
            SetStatus(row, ProgressText(entry.percent < 0 ? 0 : entry.percent));
            break;
        }
        case kFtpStopped:
            // Pausing stops the transfer, so a stopped report is expected there and must not
            // replace the paused status with the broken one.
            if (m_downloads->item(row, kStatusColumn) &&
                m_downloads->item(row, kStatusColumn)->text() == QStringLiteral("暂停"))
                break;
            SetStatus(row, QStringLiteral("下载中断"));
            break;
        case kFtpFailed:
            SetStatus(row, QStringLiteral("连接中断"));
            break;
        case kFtpFinished:
            SetStatus(row, QStringLiteral("下载完成"));
            // Counted before the virtual call, because overrides compare the counters. The idle
            // flag is set here as well, since an override need not call the base, and it may take
            // the flag back.
            ++m_finished;
            m_idle = NothingOnItsWay();
            OnDownloadFinished(entry);
            break;
        default:
            break;
        }
        if (m_closing)
            return; // the finished download ended the dialog
    }
}

// The numbers are the ids given in ShowDownloadMenu. A paused row can be resumed or restarted, a
// finished one restarted, and a row just restarted takes no command until progress changes its
// status. Any other row can be paused or restarted.
bool CPickerdeck::CommandEnabled(int command, const std::wstring& status)
{
    if (status == L"任务终止")
        return false;
    if (status == L"暂停")
        return command == 32775 || command == 32779;
    if (status == L"下载完成")
        return command == 32779;
    return command == 32776 || command == 32779;
}

void CPickerdeck::RunDownloadCommand(int command)
{
    const QModelIndexList selected = m_downloads->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.front().row();
    const QTableWidgetItem* statusItem = m_downloads->item(row, kStatusColumn);
    // Checked again, because the menu runs an event loop and the row's status may have changed
    // while it was open.
    if (!CommandEnabled(command, statusItem ? W(statusItem->text()) : std::wstring()))
        return;
    std::pair<int, int> key{-1, -1};
    for (const auto& [k, r] : m_rowMap)
        if (r == row)
            key = k;
    // A folder's own row, or one for a file that never started, has no transfer behind it.
    if (key.first == -1 || key.second == -1)
        return;
    if (command == 32776) {
        // The status and the paused mark are set before StopTransfer, so a report already under
        // way finds them and does not show the row as running.
        SetStatus(row, QStringLiteral("暂停"));
        m_paused.insert(key);
    } else {
        // Without this the progress of a resumed or restarted transfer would go on being ignored.
        m_paused.erase(key);
        if (command == 32779)
            SetStatus(row, QStringLiteral("任务终止"));
    }
    std::scoped_lock lock(m_lock);
    if (!m_manager)
        return;
    if (command == 32775) {
        m_manager->ResumeTransfer(key.first, key.second);
        m_idle = false;
    } else if (command == 32776) {
        m_manager->StopTransfer(key.first, key.second);
    } else if (command == 32779) {
        m_manager->RestartTransfer(key.first, key.second);
    }
}

void CPickerdeck::ShowDownloadMenu(const QPoint& at)
{
    const int row = m_downloads->rowAt(at.y());
    if (row < 0)
        return;
    // Selected first, since RunDownloadCommand acts on the selected row and not on the mouse
    // position.
    m_downloads->selectRow(row);
    const QTableWidgetItem* statusItem = m_downloads->item(row, kStatusColumn);
    const std::wstring status = statusItem ? W(statusItem->text()) : std::wstring();
    QMenu menu(this);
    const std::pair<int, const char*> commands[] = {
        {32775, "继续下载"}, {32776, "暂停下载"}, {32779, "重新下载"}};
    std::map<QAction*, int> actions;
    for (const auto& [id, text] : commands) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        action->setEnabled(CommandEnabled(id, status));
        actions[action] = id;
    }
    // A menu closed without a choice gives null, and nothing happens.
    if (QAction* chosen = menu.exec(m_downloads->viewport()->mapToGlobal(at)))
        RunDownloadCommand(actions[chosen]);
}

} // namespace pickerdeck
