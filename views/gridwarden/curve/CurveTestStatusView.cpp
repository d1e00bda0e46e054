#include "views/gridwarden/curve/CurveTestStatusView.h"

#include "views/gridwarden/curve/CurveTestStatusDlg.h"

#include <QPalette>
#include <QResizeEvent>

CurveTestStatusView::CurveTestStatusView(QWidget* parent)
    : QWidget(parent), m_dialog(new CCurveTestStatusDlg(this))
{
    setObjectName(QStringLiteral("CurveTestStatusView"));
    // The pane around the dialog in the dialog panes' colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(196, 212, 233));
    setPalette(pal);
    setAutoFillBackground(true);
    m_dialog->setWindowFlags(Qt::Widget);
    m_dialog->show();
}

void CurveTestStatusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The dialog keeps its size and stays centred (at the top left when the pane is smaller).
    const QSize d = m_dialog->size();
    m_dialog->move(std::max(0, (width() - d.width()) / 2), std::max(0, (height() - d.height()) / 2));
}
