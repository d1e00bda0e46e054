#pragma once

// What the report views' two progress dialogs (the analysis's and the document export's) share: the
// "已完成" line with its percentage, the bar without text and the cancel button, each placed where its
// dialog puts it; the percentage's text; and the start action that runs once the dialog is up.

#include <QRect>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tabulon {

struct ProgressFaceLayout {
    QString doneText; // the caption before the percentage
    QRect done;
    QString percentId; // object names of the percentage and the bar
    QRect percent;
    QString barId;
    QRect bar;
    QRect cancel; // the button "取消(&C)", object name "2"
};

struct ProgressFace {
    QLabel* done = nullptr;
    QLabel* percent = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
};

// The document exports' layout ("已完成:", 4025, 4024).
ProgressFaceLayout ExportProgressLayout();

// The widgets on dialog; the cancel button's click rejects it.
ProgressFace MakeProgressFace(QDialog& dialog, const ProgressFaceLayout& layout);

// "%.2f%" of value out of total; 0 for a total of 0 or less.
QString ProgressPercentText(int value, int total);

// Runs start (when set) from dialog's event loop, so that a worker's first report finds the dialog up.
void StartWhenShown(QDialog& dialog, const std::function<void()>& start);

} // namespace tabulon
