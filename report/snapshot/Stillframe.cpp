#include "report/snapshot/Stillframe.h"

#include "compat/winmsg/WinMsg.h"
#include "report/snapshot/CStillframedlg.h"
#include "report/snapshot/CTracker.h"
#include "report/snapshot/SnapshotFile.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace report::snapshot {

namespace {

// The snapshot object. What persists between snapshots (target, dimming, colour, the last rectangle) lives
// here; the overlay window is made for each snapshot, so that no window outlives the program's
// QApplication when the library is unloaded after it.
class Cstillframeer final : public ISnapShoter {
public:
    Cstillframeer()
    {
        // Solid border, handles outside the rectangle.
        m_tracker.style = CTracker::kSolidLine | CTracker::kResizeOutside | 0x40;
        m_tracker.rect = kNoSelection;
        m_tracker.color = RGB(0, 0, 255);
    }

    void SetTarget(QWidget* target) override
    {
        m_target = target;
        m_tracker.rect = kNoSelection;
        m_started = false;
    }

    void Snap() override
    {
        QWidget* target = m_target.data();
        if (!target)
            return;
        // The picture and the overlay cover one rectangle: the target's own, as it is now.
        QImage picture = target->grab().toImage();
        CStillframedlg overlay(m_tracker, m_started, std::move(picture), m_dimming);
        overlay.setGeometry(QRect(target->mapToGlobal(QPoint(0, 0)), target->size()));
        if (overlay.exec() != QDialog::Accepted)
            return;

        compat::winmsg::FileQuestion question;
        question.kind = compat::winmsg::FileQuestionKind::SaveFile;
        question.filter = kBitmapFilter;
        question.confirmOverwrite = false;
        question.name = L"StillframeSave";
        const std::vector<std::wstring> chosen = compat::winmsg::AskFiles(question);
        if (chosen.empty())
            return;
        WriteBitmap(overlay.Result(), QString::fromStdWString(BitmapPath(chosen.front())).toStdString());
    }

    void SetAlpha(double a) override
    {
        // A dimming that is no number stays as given and shows black (CStillframedlg::GreyLevel).
        m_dimming = a > 1 ? 1 : (a < 0 ? 0 : a);
    }

    void SetColor(COLORREF color) override { m_tracker.color = color; }

private:
    // Where the rectangle rests after SetTarget: outside the overlay.
    static constexpr RECT kNoSelection{-1, -2, -3, -4};

    QPointer<QWidget> m_target;
    CTracker m_tracker;
    bool m_started = false;
    double m_dimming = 0.56;
};

} // namespace

} // namespace report::snapshot

report::ISnapShoter* GetStillframeer()
{
    static report::snapshot::Cstillframeer snapshot;
    return &snapshot;
}
