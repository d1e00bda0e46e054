/*
 * Builds a docking pane's caption and turns its buttons into operations on the pane. The
 * constructor wires the clicks and the pane's own change signals; Refresh then works out which
 * buttons show from the pane's floating state, features and allowed areas together with
 * m_maximised. Maximise and Restore work as a pair around that flag: the first saves the geometry
 * that the second puts back.
 */
#include "app/shell/PaneTitleBar.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace shell {

namespace {

QToolButton* CaptionButton(QWidget* parent, int id, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    // The object name carries the id as decimal text, which Button converts back to a number to
    // find the button.
    button->setObjectName(QString::number(id));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(16, 16);
    button->setIconSize(QSize(10, 10));
    return button;
}

} // namespace

PaneTitleBar::PaneTitleBar(QDockWidget* pane) : QWidget(pane), m_pane(pane)
{
    setObjectName(QStringLiteral("PaneTitleBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 2, 3, 2);
    row->setSpacing(2);
    m_title = new QLabel(pane->windowTitle(), this);
    // Plain text keeps a pane title that contains markup, such as "<b>", from being rendered as
    // rich text.
    m_title->setTextFormat(Qt::PlainText);
    row->addWidget(m_title, 1);
    m_maximise = CaptionButton(this, 9458, QStyle::SP_TitleBarMaxButton, QStringLiteral("Maximize"));
    m_restore = CaptionButton(this, 9459, QStyle::SP_TitleBarNormalButton, QStringLiteral("Restore"));
    m_float = CaptionButton(this, 9460, QStyle::SP_TitleBarNormalButton, QStringLiteral("浮动"));
    m_close = CaptionButton(this, 9461, QStyle::SP_TitleBarCloseButton, QStringLiteral("关闭"));
    for (QToolButton* button : {m_restore, m_maximise, m_float, m_close})
        row->addWidget(button);
    connect(m_maximise, &QToolButton::clicked, this, &PaneTitleBar::Maximise);
    connect(m_restore, &QToolButton::clicked, this, &PaneTitleBar::Restore);
    connect(m_float, &QToolButton::clicked, this, [this] { m_pane->setFloating(!m_pane->isFloating()); });
    connect(m_close, &QToolButton::clicked, m_pane, &QWidget::close);
    connect(pane, &QWidget::windowTitleChanged, m_title, &QLabel::setText);
    // A pane can be docked while maximised, without Restore running. Clearing the flag here makes
    // the next float start with the maximise button, and the next Maximise saves a new m_normal.
    connect(pane, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (!floating)
            m_maximised = false;
        Refresh();
    });
    connect(pane, &QDockWidget::featuresChanged, this, &PaneTitleBar::Refresh);
    connect(pane, &QDockWidget::allowedAreasChanged, this, &PaneTitleBar::Refresh);
    Refresh();
}

QToolButton* PaneTitleBar::Button(int id) const
{
    for (QToolButton* button : {m_maximise, m_restore, m_float, m_close})
        if (button->objectName().toInt() == id)
            return button;
    return nullptr;
}

void PaneTitleBar::Maximise()
{
    // Returning when already maximised also protects m_normal: a second call would otherwise save
    // the screen-filling geometry, and Restore would have no smaller size to go back to.
    if (!m_pane->isFloating() || m_maximised)
        return;
    m_normal = m_pane->geometry();
    QScreen* screen = m_pane->screen() ? m_pane->screen() : QGuiApplication::primaryScreen();
    if (screen)
        m_pane->setGeometry(screen->availableGeometry());
    m_maximised = true;
    Refresh();
}

void PaneTitleBar::Restore()
{
    if (!m_maximised)
        return;
    m_pane->setGeometry(m_normal);
    m_maximised = false;
    Refresh();
}

void PaneTitleBar::Refresh()
{
    const bool floating = m_pane->isFloating();
    // Exactly one of the two is visible while the pane floats.
    m_maximise->setVisible(floating && !m_maximised);
    m_restore->setVisible(floating && m_maximised);
    // Floating is offered only if the pane also has an area it may dock in, since the same button
    // brings it back.
    m_float->setVisible(m_pane->features().testFlag(QDockWidget::DockWidgetFloatable) &&
                        m_pane->allowedAreas() != Qt::NoDockWidgetArea);
    m_close->setVisible(m_pane->features().testFlag(QDockWidget::DockWidgetClosable));
}

} // namespace shell
