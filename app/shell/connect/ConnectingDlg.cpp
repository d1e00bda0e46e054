#include "app/shell/connect/ConnectingDlg.h"

#include "base/FileHelpers.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

namespace shell::connect {

namespace {

// A picture of the skin composed over opaque black; a null pixmap when the file cannot be loaded.
QPixmap LoadPicture(const wchar_t* relative)
{
    QImage image(QString::fromStdWString(GetCurrentModulePath() + relative));
    if (image.isNull())
        return {};
    QImage composed(image.size(), QImage::Format_ARGB32);
    composed.fill(QColor(0, 0, 0, 255));
    QPainter painter(&composed);
    painter.drawImage(0, 0, image);
    painter.end();
    return QPixmap::fromImage(composed);
}

} // namespace

CConnectingDlg::CConnectingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("159");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromUtf8("正在连接设备"));
    auto* layout = new QHBoxLayout(this);
    m_local = new QLabel(this);
    m_local->setObjectName("1032");
    m_device = new QLabel(this);
    m_device->setObjectName("1031");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("1033");
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(160);
    // Pictures that cannot be loaded leave their places empty.
    const QPixmap local = LoadPicture(L"/skin/misc/local.png");
    const QPixmap device = LoadPicture(L"/skin/misc/device.png");
    if (!local.isNull())
        m_local->setPixmap(local);
    if (!device.isNull())
        m_device->setPixmap(device);
    // Their places stay when a picture is missing, so the bar keeps its spot between them.
    m_local->setMinimumSize(48, 48);
    m_device->setMinimumSize(48, 48);
    layout->addWidget(m_local);
    layout->addWidget(m_progress, 1);
    layout->addWidget(m_device);
}

CConnectingDlg::~CConnectingDlg() = default;

compat::winmsg::HWND CConnectingDlg::Window() const
{
    return m_window ? m_window->hwnd() : nullptr;
}

void CConnectingDlg::RunModal(const std::function<void(compat::winmsg::HWND window)>& start)
{
    using namespace compat::winmsg;
    m_done = false;
    // A new handle for each run: a message meant for an earlier run, or posted before this window
    // existed, reaches no one.
    m_window = std::make_unique<QtWindow>([this](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CONNECT_DONE && isVisible()) {
            m_done = true;
            done(QDialog::Rejected);
        }
        return 0;
    });
    m_progress->setRange(0, 0); // the running bar
    const HWND window = m_window->hwnd();
    QTimer::singleShot(0, this, [start, window] {
        if (start)
            start(window);
    });
    exec();
    m_window.reset();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

void CConnectingDlg::reject()
{
    // Escape does not end the run: the worker's message does, and the device decides by its state.
    if (m_done)
        QDialog::reject();
}

void CConnectingDlg::closeEvent(QCloseEvent* event)
{
    if (!m_done)
        event->ignore();
}

} // namespace shell::connect
