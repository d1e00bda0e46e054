/*
 * Shows a fixed-size splash whose labels lie over a painted gradient. A timer steps the progress
 * text through NextText, and the message handler behind hwnd() stops that timer and quits the
 * application loop when kWmDestroy arrives.
 */
#include "start/SplashWindow.h"

#include "compat/winmsg/qt/QtWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace start {

namespace {

// NextText wraps its index at 4, so the number of texts and that modulus must change together.
const char16_t* const kTexts[] = {
    u"Orvix 3.0 正在启动请稍等",
    u"Orvix 3.0 正在启动请稍等 .",
    u"Orvix 3.0 正在启动请稍等 . .",
    u"Orvix 3.0 正在启动请稍等 . . .",
};
constexpr int kTickMs = 350;

} // namespace

SplashWindow::SplashWindow()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setWindowTitle(QStringLiteral("Orvix 3.0---塔维电子"));
    setFixedSize(520, 300);

    auto* title = new QLabel(QStringLiteral("Orvix 3.0"), this);
    title->setObjectName(QStringLiteral("productName"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 34px; font-weight: bold;"));
    auto* subtitle = new QLabel(QStringLiteral("功率分析仪 · 功率计 · 数据记录仪"), this);
    subtitle->setStyleSheet(QStringLiteral("color: #cfe3f5; font-size: 15px;"));
    m_progress = new QLabel(QStringLiteral("Orvix 3.0 正在启动"), this);
    m_progress->setObjectName(QStringLiteral("progressTxt"));
    m_progress->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 48, 36, 28);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addStretch(1);
    layout->addWidget(m_progress);

    // rect() already has the final size here, because setFixedSize ran earlier. Without a primary
    // screen the window is not moved.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The handler captures this and uses m_timer. m_window is declared after m_timer, so it is
    // destroyed first.
    m_window = std::make_unique<compat::winmsg::QtWindow>(
        [this](compat::winmsg::UINT message, compat::winmsg::WPARAM, compat::winmsg::LPARAM) {
            if (message == kWmDestroy) {
                m_timer.stop();
                QApplication::quit();
            }
            return compat::winmsg::LRESULT{0};
        });
    connect(&m_timer, &QTimer::timeout, this, &SplashWindow::NextText);
    // The first tick comes after 350 ms; until then the label keeps the text given above.
    m_timer.start(kTickMs);
}

SplashWindow::~SplashWindow() = default;

compat::winmsg::HWND SplashWindow::hwnd() const
{
    return m_window->hwnd();
}

void SplashWindow::NextText()
{
    m_progress->setText(QString::fromUtf16(kTexts[m_index]));
    // After index 3, (3 + 1) % 4 gives 0 and the dots start again.
    m_index = (m_index + 1) % 4;
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, QColor(0x0b, 0x3d, 0x6b));
    background.setColorAt(1, QColor(0x1f, 0x7a, 0xb8));
    painter.fillRect(rect(), background);
    // The alpha of 60 out of 255 lets the gradient show through. The trace swings 40 pixels around
    // y = 190, from 150 to 230, and one wave takes about 188 pixels (2π · 30).
    painter.setPen(QColor(255, 255, 255, 60));
    for (int x = 0; x < width(); x += 4) // a faint sine trace as the product's picture
        painter.drawPoint(x, static_cast<int>(190 + 40 * std::sin(x / 30.0)));
}

} // namespace start
