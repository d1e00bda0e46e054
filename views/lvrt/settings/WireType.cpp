/*
 * Lets the user pick one of five wiring kinds by clicking its picture. The constructor loads the
 * skin's pictures and creates one label per kind, with the dialog as the labels' event filter. The
 * caller sets the position and m_selection before showing the dialog, and showEvent applies both.
 * A click stores the new index and redraws before accepting, so m_selection already holds the
 * choice when the dialog ends.
 */
#include "views/lvrt/settings/WireType.h"

#include "base/ProgramFolder.h"
#include "views/lvrt/settings/WiringGroups.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace lvrt {

namespace {

constexpr int kPictureIds[5] = {10074, 10075, 10076, 10077, 10078};
constexpr QRgb kBackground = qRgb(162, 194, 233);

QPixmap DrawnPicture(int index, bool chosen)
{
    QPixmap pixmap(96, 64);
    pixmap.fill(chosen ? QColor(255, 214, 120) : QColor(240, 244, 250));
    QPainter p(&pixmap);
    p.setPen(QPen(chosen ? QColor(200, 90, 0) : QColor(70, 90, 130), chosen ? 3 : 1));
    // The frame's upright lines fall on columns 1 and 94 of 0 to 95, so the 3-pixel pen of a
    // chosen picture covers 0 to 2 and 93 to 95 and is not clipped.
    p.drawRect(pixmap.rect().adjusted(1, 1, -2, -2));
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(12);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromStdWString(WiringKindName(index)));
    return pixmap;
}

} // namespace

CWireType::CWireType(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("116"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kBackground));
    setPalette(palette);
    const QString folder =
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/wiring/"));
    auto* grid = new QGridLayout(this);
    for (int k = 0; k < 5; ++k) {
        const QString name = QString::fromStdWString(WiringKindName(k));
        // A failed load leaves the pixmap null, which Picture takes as the sign to draw one
        // instead; the normal and the chosen picture fall back separately.
        m_pictures[k].load(folder + name + QStringLiteral(".png"));
        m_selectedPictures[k].load(folder + name + QStringLiteral("Sel.png"));
        m_statics[k] = new QLabel(this);
        m_statics[k]->setObjectName(QString::number(kPictureIds[k]));
        m_statics[k]->installEventFilter(this);
        grid->addWidget(m_statics[k], k / 3, k % 3);
    }
}

QPixmap CWireType::Picture(int index, bool chosen) const
{
    const QPixmap& skin = chosen ? m_selectedPictures[index] : m_pictures[index];
    return skin.isNull() ? DrawnPicture(index, chosen) : skin;
}

void CWireType::ShowPictures()
{
    for (int k = 0; k < 5; ++k)
        m_statics[k]->setPixmap(Picture(k, k == m_selection));
}

void CWireType::showEvent(QShowEvent* event)
{
    move(m_x, m_y);
    ShowPictures();
    QDialog::showEvent(event);
}

void CWireType::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The visibility test keeps a dialog that is already hidden, as after accept, from being
    // rejected.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        reject();
}

bool CWireType::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int k = 0; k < 5; ++k)
            if (watched == m_statics[k]) {
                m_selection = k;
                ShowPictures();
                accept();
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

} // namespace lvrt
