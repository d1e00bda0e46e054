/*
 * Runs one LAN search behind a progress dialog and hands each found instrument on as an Ethernet
 * DeviceEntry. Showing the dialog starts the search; its observer calls arrive on the search
 * thread and are queued, so the widgets, m_found and the state flags are touched only on the
 * dialog's own thread. The ways out that the user has lead to Cancel, which asks a running search
 * to stop and leaves the closing to OnEnded. Finish is the one place that joins the thread and
 * closes the dialog.
 */
#include "app/shell/connect/SearchDevDlg.h"

#include "app/shell/services/GlobalNameTables.h"
#include "app/shell/services/HostMessages.h"
#include "compat/winmsg/WinMsg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace shell::connect {

namespace {

// Shown once per search, and only after the thread has started; bad settings or a failed start
// skip it.
constexpr const char* kSearchHints =
    "搜索设备提示:\n         1.当前搜索终端设备只针对以太网通信方式;\n         "
    "2.终端设备应与当前主机处于同一网段,跨网段搜索可能会失败;\n         3.经过的路由器或交换机应尽可能的少;\n"
    "         4.防火墙可能会阻挡设备搜索,建议暂时关闭防火墙;\n         "
    "5.相同IP地址的设备不会被重复添加到本软件左侧设备列表中;\n         "
    "6.若终端设备被其他客户端连接,则搜索到它的通道数可能不一致,\n           "
    "此属正常情况,仍可继续使用,连接设备后会自动修正通道数等信息.";

QLabel* MakeLabel(QWidget* parent, const char* id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(id);
    // Whatever a reply brought is shown as the characters it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

DeviceEntry EntryOfFound(const FoundInstrument& found)
{
    DeviceEntry entry;
    entry.type = QString::fromStdString(found.model).toStdWString();
    // 0 is Ethernet, the only kind of link this search covers.
    entry.comtype = 0;
    entry.senvenChannel = found.sevenChannel ? 1 : 0;
    // At most the array's size less one is copied, without a terminator, so the entry's ip has to
    // start zero-filled.
    std::memcpy(entry.ip, found.address.data(), std::min(found.address.size(), sizeof entry.ip - 1));
    entry.port = found.port;
    return entry;
}

// Only stores its arguments and builds the controls. Nothing is searched until the dialog is
// shown, so a caller can create it without network traffic.
SearchDevDlg::SearchDevDlg(SearchSettings settings, std::string settingsError,
                           std::function<void(const DeviceEntry&)> onFound, QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)), m_settingsError(std::move(settingsError)),
      m_onFound(std::move(onFound))
{
    setObjectName("152");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromUtf8("搜索设备中"));
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(MakeLabel(this, "countCaption", QString::fromUtf8("已发现设备数:")));
    m_count = MakeLabel(this, "1003", QStringLiteral("0"));
    countRow->addWidget(m_count);
    countRow->addStretch(1);
    layout->addLayout(countRow);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("1006");
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 0); // endless running bar
    layout->addWidget(m_progress);
    m_status = MakeLabel(this, "1029", QString());
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QString::fromUtf8("取 消"), this);
    m_cancel->setObjectName("1001");
    m_cancel->setToolTip(QString::fromUtf8("取消搜索"));
    // Without auto-default the button leaves Enter to the dialog's keyPressEvent, which calls
    // Cancel itself.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The new text is painted at once, before Cancel, which may go straight on to closing the
        // dialog.
        m_cancel->setText(QString::fromUtf8("取 消 中 ..."));
        m_cancel->repaint();
        Cancel();
    });
}

// Reports still queued when the dialog goes are dropped by Qt, because they were posted with the
// dialog as their receiver.
SearchDevDlg::~SearchDevDlg()
{
    // Stops and waits for the thread (bounded by its time-outs) before the observer goes.
    m_search.reset();
}

void SearchDevDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event also comes when a hidden dialog is shown again; the flag keeps that from
    // starting a second search.
    if (!m_started) {
        m_started = true;
        StartSearch();
    }
}

void SearchDevDlg::StartSearch()
{
    if (!m_settingsError.empty()) {
        m_status->setText(QString::fromUtf8("搜索设置无效: ") + QString::fromStdString(m_settingsError));
        // A range other than 0 to 0 stops the endless bar. The dialog stays open with the message,
        // and as m_search is null, Cancel closes it directly.
        m_progress->setRange(0, 100);
        return;
    }
    // The cast has to be made inside the class, since SearchObserver is a private base.
    m_search = std::make_unique<LanSearch>(m_settings, static_cast<SearchObserver&>(*this));
    if (!m_search->Start()) {
        // Dropping the search that did not start lets Cancel close at once instead of waiting for
        // an end report that would not come.
        m_search.reset();
        m_progress->setRange(0, 100);
        return;
    }
    ShowPopupMessage(compat::winmsg::GetMainWindow(), QString::fromUtf8(kSearchHints).toStdWString().c_str());
}

// ---- from the search thread: every report is queued to this dialog's thread ----

void SearchDevDlg::OnFound(const FoundInstrument& found)
{
    // The entry is built here and moved into the call by value, because the reference may be gone
    // by the time the dialog's thread runs it.
    QMetaObject::invokeMethod(
        this,
        [this, entry = EntryOfFound(found)] {
            // Added before the callback, so a receiver that looks at Found() already sees the new
            // entry.
            m_found.push_back(entry);
            if (m_onFound)
                m_onFound(entry);
        },
        Qt::QueuedConnection);
}

// Comes for repeated replies as well, so the count is taken from the search and not raised here.
// The text is put together on the search thread; only the labels wait for the queued call.
void SearchDevDlg::OnReply(int foundCount, const std::string& model, const std::string& address)
{
    const QString status =
        QString::fromUtf8("发现设备: ") +
        QString::fromStdWString(GetFamilyPrefix(QString::fromStdString(model).toStdWString())) +
        QString::fromUtf8(" — ") + QString::fromStdString(address);
    QMetaObject::invokeMethod(
        this,
        [this, foundCount, status] {
            m_count->setText(QString::number(foundCount));
            m_status->setText(status);
        },
        Qt::QueuedConnection);
}

void SearchDevDlg::OnEnded(bool complete)
{
    // Queued calls run in the order they were posted, so instruments reported earlier are in
    // m_found before this can close the dialog.
    QMetaObject::invokeMethod(
        this,
        [this, complete] {
            m_ended = true;
            if (complete) {
                m_status->setText(QString::fromUtf8("搜索完毕"));
                m_progress->setRange(0, 100);
                m_progress->setValue(100);
            }
            // A search that could not set up its socket stops where it was; the dialog stays open until
            // the user closes it.
            if (complete || m_cancelling)
                Finish();
        },
        Qt::QueuedConnection);
}

// ---- ways out ----

void SearchDevDlg::Cancel()
{
    // Further presses while a stop is under way, or after the dialog has finished, do nothing.
    if (m_cancelling || m_finished)
        return;
    if (m_search && !m_ended) {
        // The thread ends at its next step; the dialog closes when it has reported its end.
        m_cancelling = true;
        m_cancel->setEnabled(false);
        // Only asks. Joining here would block the event loop and freeze the window until the
        // thread ended.
        m_search->RequestStop();
        return;
    }
    // Reached when no search is running: bad settings, a failed start, or a search that ended
    // without completing.
    Finish();
}

void SearchDevDlg::Finish()
{
    if (m_finished)
        return;
    // Set before the dialog closes, so that a further call to Finish or Cancel from there returns
    // without effect.
    m_finished = true;
    if (m_search)
        m_search->Join(); // it has reported its end, so this returns at once
    // The base version is named on purpose: this class's accept goes to Cancel, which would now
    // return without closing.
    QDialog::accept();
}

// This and accept below replace the base handlers, so that code which closes a dialog the usual
// way can't hide it while the search thread still runs.
void SearchDevDlg::reject()
{
    Cancel();
}

void SearchDevDlg::accept()
{
    Cancel();
}

void SearchDevDlg::closeEvent(QCloseEvent* event)
{
    // Refuses the close itself; the window stays until Finish closes it, at once if no search is
    // running.
    event->ignore();
    Cancel();
}

void SearchDevDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Handled here so that these keys take the same path as the other exits; other keys keep
    // QDialog's behaviour.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        Cancel();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace shell::connect
