#pragma once

// The read-only preview of a finished report inside a test view's own window. The document is converted to
// PDF by LibreOffice headless (a fresh profile and output folder for every open, bounded by a time-out) and
// shown page by page. The owner drives it through the same points as a hosted document control: create the
// window, reset the frame options, open, activate, close, destroy. Whether a document is open is the
// owner's to track.

#include <QRect>
#include <QString>

#include <memory>

#define COMPAT_DOCPREVIEW_EXPORT __attribute__((visibility("default")))

class QWidget;
class QPdfDocument;

namespace compat::ui {

class COMPAT_DOCPREVIEW_EXPORT CFramerControl {
public:
    // The converter run unless the owner names another, and how long one conversion may take.
    static constexpr const char* kDefaultConverter = "soffice";
    static constexpr int kDefaultTimeoutMs = 60000;

    CFramerControl();
    ~CFramerControl();
    CFramerControl(const CFramerControl&) = delete;
    CFramerControl& operator=(const CFramerControl&) = delete;

    // Creates the control's window as a visible child of the parent over the rectangle (the parent's
    // coordinates). False, and no window, without a parent. A window that exists already stays.
    bool Create(QWidget* parent, const QRect& rect);
    // The control's window, or null while it has none: owners test it before every further call.
    QWidget* GetSafeHwnd() const;
    // Closes what is shown and destroys the window; the wrapper stays for a later Create.
    void DestroyWindow();

    // Hides the frame's title bar, tool bar and menu bar. Done before every open.
    void ResetFrameOptions();
    // Converts and loads the document, read-only. False is the automation error: ErrorText says what
    // failed (no window, a missing file, a converter that is absent, fails or overruns its time-out, a
    // result that is no readable PDF). The document that was shown before is closed either way.
    bool OpenDocument(const QString& path);
    // Shows the open document's first page, fitted to the window's width, and gives it the focus.
    void ActivateDocument();
    // Closes the shown document and deletes its converted copy; nothing happens when none is open.
    void CloseDocument();

    QString ErrorText() const;
    // The converted document while one is open (page count, rendering), else null.
    QPdfDocument* Document() const;

    // The converter program (a name looked up on PATH or a full path) and the time-out of one conversion.
    void SetConverter(const QString& program);
    void SetTimeout(int milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The show sequence every preview follows (skipped while the owner's flag says its document is open): create
// the window over the parent's client area when it has none, reset the frame options, open the document
// read-only, record it open and (when asked) activate it. On the automation error the window is closed and
// destroyed and the flag cleared, so a later show starts again; the error text is left in the control. True
// when the document is shown.
COMPAT_DOCPREVIEW_EXPORT bool ShowDocument(CFramerControl& control, QWidget* parent, const QString& path,
                                           bool& openFlag, bool activate = true);

} // namespace compat::ui
