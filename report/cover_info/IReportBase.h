#pragma once

// The cover dialog of the reports, as Dossier.so hands it out: GetDlgObjInterface makes the object
// (without a window), Create makes its window (dialog 7000) as a child of the caller's export dialog,
// GetInfo copies the current values into the caller's record (and stores them for the next start), and
// Release ends it. Every operation runs on the user-interface thread.

#include "report/cover_info/ReportCoverInfo.h"

class QWidget;

#define DOSSIER_EXPORT __attribute__((visibility("default")))

class IReportBase {
public:
    // 0: destroys the window (when there is one) and deletes the object.
    virtual void Release() = 0;
    // 1: the dialog's window as a child of parent, made on the first call; null when it cannot be made.
    virtual QWidget* Create(QWidget* parent) = 0;
    // 2: the window, null before Create (or after its parent destroyed it).
    virtual QWidget* GetHwnd() = 0;
    // 3: shows (nonzero) or hides (0) the window when there is one.
    virtual void Show(int command) = 0;
    // 4: the values into out and into the stored value; false (out untouched) without a window.
    virtual bool GetInfo(ReportCoverInfo* out) = 0;

protected:
    virtual ~IReportBase() = default;
};

// The exported factory; the caller owns the object and ends it with Release.
extern "C" DOSSIER_EXPORT IReportBase* GetDlgObjInterface();
