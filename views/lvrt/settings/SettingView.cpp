/*
 * Keeps one dialog placed inside a pane: the constructor takes it over and places it, and each
 * resize places it again through Place and repaints the pane around it.
 */
#include "views/lvrt/settings/SettingView.h"

#include "views/lvrt/settings/SettingDlg.h"

#include <QPainter>
#include <QResizeEvent>

namespace lvrt {

CViewUseDlgInflate::CViewUseDlgInflate(QWidget* dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
{
    setObjectName(QStringLiteral("59648")); // 0xE900, the first pane id
    if (m_dialog) {
        m_dialog->setParent(this);
        m_dialog->adjustSize();
        m_dialog->show();
        Place();
    }
}

void CViewUseDlgInflate::Place()
{
    if (!m_dialog)
        return;
    if (m_centre == 1) {
        const QSize size = m_dialog->sizeHint().expandedTo(m_dialog->minimumSizeHint());
        m_dialog->resize(size);
        // A pane 800 wide and a dialog 600 wide give x = 100; a pane of 500 gives -50, so both
        // sides are cut off evenly.
        m_dialog->move((width() - size.width()) / 2, (height() - size.height()) / 2);
    } else {
        m_dialog->setGeometry(rect());
    }
}

void CViewUseDlgInflate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place();
    update();
}

void CViewUseDlgInflate::paintEvent(QPaintEvent* event)
{
    if (!m_dialog || !m_dialog->isVisible()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter(this).fillRect(rect(), QColor(196, 212, 233));
}

// The cast holds because the base class, built first, was given the CSettingDlg made here.
CSettingView::CSettingView(QWidget* parent)
    : CViewUseDlgInflate(new CSettingDlg, parent), m_settingsDialog(static_cast<CSettingDlg*>(hostedDialog()))
{
}

} // namespace lvrt
