/*
 * Runs a modal, frameless dialog whose outline and background come from one picture. Shape has to
 * succeed before DoModal, since it sets the size, mask, position and the image that paintEvent
 * draws. Keys arrive by two paths, the event filter for watched fields and keyPressEvent for the
 * dialog itself, and both end in the subclass's OnCommand.
 */
#include "remote/app/panel/SkinnedDialog.h"

#include "compat/winmsg/WinMsg.h"
#include "remote/app/panel/Picture.h"
#include "remote/core/Exception.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace remote::panel {

SkinnedDialog::SkinnedDialog(QWidget* owner, const char* className, const char* title) : QDialog(owner)
{
    setObjectName(className);
    setWindowTitle(title);
    setWindowFlag(Qt::FramelessWindowHint, true);
    setModal(true);
}

bool SkinnedDialog::Shape(const std::string& folder, const DialogLayout& layout, const char* which)
{
    if (layout.image.empty()) {
        compat::winmsg::MessageBox(nullptr, L"Not found image", L"error", compat::winmsg::MB_OK);
        throw QuietException(std::string(which) + " Not found image");
    }
    const QImage picture = LoadPicture(ResolvePicture(folder, layout.image));
    if (picture.isNull())
        return false;
    // A layout size that is zero or negative falls back to the picture's own, each dimension
    // separately.
    const int w = layout.width > 0 ? layout.width : picture.width();
    const int h = layout.height > 0 ? layout.height : picture.height();
    setFixedSize(w, h);
    m_background = BackgroundImage(picture, w, h);
    setMask(CreateRegionFromImage(picture, w, h, picture.width()));
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(w / 2, h / 2));
    return true;
}

int SkinnedDialog::DoModal()
{
    show();
    raise();
    activateWindow();
    const int r = exec();
    // Folds each result other than 1 into 2, including the 0 that QDialog gives on rejection.
    return r == 1 ? 1 : 2;
}

void SkinnedDialog::WatchKeys(QWidget* field)
{
    field->installEventFilter(this);
}

bool SkinnedDialog::eventFilter(QObject* watched, QEvent* event)
{
    // While a field's list is open its keys are the list's: Escape closes only the list.
    if (event->type() != QEvent::KeyPress || QApplication::activePopupWidget())
        return QDialog::eventFilter(watched, event);
    // The filter sees the key before the field does, and returning true keeps the field from
    // acting on it as well.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnCommand(1000);
        return true;
    }
    if (key == Qt::Key_Escape) {
        OnCommand(1001);
        return true;
    }
    if (key == Qt::Key_Tab) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SkinnedDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape does not reach QDialog here, which would reject the dialog at once; the subclass
    // decides what closing means.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        OnCommand(1000);
    else if (e->key() == Qt::Key_Escape)
        OnCommand(1001);
    else
        QDialog::keyPressEvent(e);
}

void SkinnedDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_background);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The window system moves the window where it can; manual dragging is the fallback. Pressing
    // at (130, 90) on a window at (100, 50) stores (30, 40), so a pointer at (150, 100) puts the
    // window at (120, 60).
    if (!(windowHandle() && windowHandle()->startSystemMove())) {
        m_dragging = true;
        m_dragFrom = e->globalPosition().toPoint() - pos();
    }
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging)
        move(e->globalPosition().toPoint() - m_dragFrom);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

} // namespace remote::panel
