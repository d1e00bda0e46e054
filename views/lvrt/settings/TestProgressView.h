#pragma once

// The progress window of a running ride-through test: the caption, a status line, the elapsed time or the
// percentage, the auto-stop warning and a progress bar, as five named children. A child whose name is
// missing is skipped by ShowProgress, so that any layout with some of the five serves.

#include "views/kit/testview/TestRecords.h"

#include <QWidget>

namespace lvrt {

class TestProgressView : public QWidget {
public:
    // Builds the window hidden, as a child of `parent`, with the five children "testcaption",
    // "teststatustext", "testpercent", "timewarninglabel" and "testprogress".
    explicit TestProgressView(QWidget* parent = nullptr);
};

// Writes the record into the window's children, found by name.
void ShowProgress(const TestProgressInfo& info, QWidget* window);

} // namespace lvrt
