/*
 * Places the widgets of a progress dialog from a layout record, words its percentage and defers
 * its work until the event loop runs. The widgets are children of the dialog, which deletes them,
 * so the returned face only points at them and must not outlive it.
 */
#include "views/kit/report/ProgressFace.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tabulon {

ProgressFaceLayout ExportProgressLayout()
{
    // The percentage has room for "100.00%".
    return {QStringLiteral("已完成:"), QRect(22, 21, 44, 14),  QStringLiteral("4025"), QRect(69, 20, 70, 14),
            QStringLiteral("4024"),    QRect(22, 39, 428, 23), QRect(324, 81, 75, 23)};
}

ProgressFace MakeProgressFace(QDialog& dialog, const ProgressFaceLayout& layout)
{
    ProgressFace face;
    face.done = new QLabel(layout.doneText, &dialog);
    face.done->setGeometry(layout.done);
    face.percent = new QLabel(QStringLiteral("0%"), &dialog);
    face.percent->setObjectName(layout.percentId);
    face.percent->setGeometry(layout.percent);
    face.bar = new QProgressBar(&dialog);
    face.bar->setObjectName(layout.barId);
    face.bar->setGeometry(layout.bar);
    face.bar->setTextVisible(false);
    face.cancel = new QPushButton(QStringLiteral("取消(&C)"), &dialog);
    face.cancel->setObjectName(QStringLiteral("2"));
    face.cancel->setGeometry(layout.cancel);
    QObject::connect(face.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return face;
}

QString ProgressPercentText(int value, int total)
{
    // The cast comes before the division, which would otherwise drop the fraction: 1 of 3 gives
    // "33.33%", not "0.00%".
    const double share = total > 0 ? static_cast<double>(value) / total * 100.0 : 0.0;
    return QString::asprintf("%.2f", share) + QStringLiteral("%");
}

void StartWhenShown(QDialog& dialog, const std::function<void()>& start)
{
    // The zero timer fires once control is back in the event loop, and not at all if the dialog is
    // destroyed first. The lambda keeps its own copy of start.
    QTimer::singleShot(0, &dialog, [start]() {
        if (start)
            start();
    });
}

} // namespace tabulon
