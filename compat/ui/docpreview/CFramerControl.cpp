/*
 * Shows a document by copying it into a temporary folder, having an external converter turn the
 * copy into a PDF and loading that into a Qt PDF view. The shared state sits in Impl: the window
 * with its children, the work folder and the last error text. A window must exist before a
 * document can be opened, and ShowDocument puts the steps in that order: create, hide the title,
 * open, then optionally activate. Opening blocks the caller but runs a nested event loop during
 * the conversion, so the window can vanish meanwhile and is checked again afterwards.
 */
#include "compat/ui/docpreview/CFramerControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace compat::ui {

namespace {

// A fresh folder under the system's temporary folder; empty when none could be made.
QString MakeWorkFolder()
{
    std::string pattern = QDir::tempPath().toStdString() + "/docpreview-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
    // afterwards the pattern holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return QString::fromStdString(pattern);
}

} // namespace

// The title, view and document are children of the window and are deleted with it. The window is
// held in a QPointer, which turns null when the parent deletes it; the check after the conversion
// relies on that.
struct CFramerControl::Impl {
    QPointer<QWidget> window;
    QLabel* title = nullptr;
    QPdfView* view = nullptr;
    QPdfDocument* document = nullptr;
    QString work; // the conversion's folder while a document is open
    QString error;
    QString converter = QString::fromLatin1(kDefaultConverter);
    int timeoutMs = kDefaultTimeoutMs;

    // The empty check matters: a QDir made from an empty path means the current directory, which
    // would then be deleted. Clearing the path makes a second call harmless.
    void DropWork()
    {
        if (!work.isEmpty())
            QDir(work).removeRecursively();
        work.clear();
    }

    // Runs the converter on the copy in the work folder; the converted file's path, or empty with the error
    // set. LibreOffice starts helpers of its own, so the converter runs in its own process group and a
    // time-out ends the whole group.
    QString Convert(const QString& source)
    {
        // The converter gets its profile and HOME inside the work folder, so it shares no settings
        // or profile lock with an office program the user has running, and DropWork removes its
        // leftovers too.
        const QString profile = work + QStringLiteral("/profile");
        const QString out = work + QStringLiteral("/out");
        QDir().mkpath(profile);
        QDir().mkpath(out);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), work);
        process.setProcessEnvironment(environment);
        // Error output is merged into standard output, so the readAll calls below can quote both
        // in the error text.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setChildProcessModifier([] { setpgid(0, 0); });
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        bool overran = false;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A program that fails to start never emits finished, so this error has to end the loop
        // itself. Other errors do not: after a crash, for example, finished still follows.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            overran = true;
            loop.quit();
        });
        process.start(converter, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                  QStringLiteral("-env:UserInstallation=") +
                                      QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                                  QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                  QStringLiteral("--outdir"), out, source});
        // Waiting here may already process the end of a very short run. Its quit would come before
        // the loop starts and be lost, which is why the state is tested before entering the loop.
        if (!process.waitForStarted(-1)) {
            error = QStringLiteral("The document converter %1 could not be started.").arg(converter);
            return {};
        }
        // The limit counts from the successful start, so launching the program does not use up any
        // of it.
        timer.start(timeoutMs);
        // Paints go on while the converter works; input waits, so the owner cannot close the window
        // from under the open.
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (overran || process.state() != QProcess::NotRunning) {
            // The child made itself a group leader, so its process id is also the group id, and
            // the negative number addresses the whole group. An id of 0 must be kept out, since
            // kill(0) would hit this program's own group.
            const qint64 pid = process.processId();
            if (pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            process.kill();
            // Waits until the killed process has been reaped, so that the QProcess is not
            // destroyed while still running.
            process.waitForFinished(-1);
            error = QStringLiteral("The document converter did not finish within %1 ms.").arg(timeoutMs);
            return {};
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            error = QStringLiteral("The document converter failed (exit code %1): %2")
                        .arg(process.exitCode())
                        .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
            return {};
        }
        // The converter names its output after the input: document.docx gives out/document.pdf.
        const QString pdf =
            out + QStringLiteral("/") + QFileInfo(source).completeBaseName() + QStringLiteral(".pdf");
        // An exit code of 0 does not prove that a file was written, so the result is looked for as
        // well.
        if (!QFileInfo(pdf).isFile()) {
            error = QStringLiteral("The document converter wrote no PDF: %1")
                        .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
            return {};
        }
        return pdf;
    }
};

CFramerControl::CFramerControl() : d(std::make_unique<Impl>()) {}

CFramerControl::~CFramerControl()
{
    DestroyWindow();
}

// With a window already there, parent and rect are ignored and the call succeeds. Once the parent
// has deleted the window, a new one is built.
bool CFramerControl::Create(QWidget* parent, const QRect& rect)
{
    if (d->window)
        return true;
    if (parent == nullptr)
        return false;
    auto* window = new QWidget(parent);
    window->setObjectName(QStringLiteral("FramerControl"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->title = new QLabel(window);
    layout->addWidget(d->title);
    d->document = new QPdfDocument(window);
    d->view = new QPdfView(window);
    d->view->setPageMode(QPdfView::PageMode::MultiPage);
    d->view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    d->view->setDocument(d->document);
    layout->addWidget(d->view, 1);
    window->setGeometry(rect);
    window->show();
    d->window = window;
    return true;
}

QWidget* CFramerControl::GetSafeHwnd() const
{
    return d->window.data();
}

// The document is closed first, while it still exists, because deleting the window deletes it too.
// The error text stays readable afterwards.
void CFramerControl::DestroyWindow()
{
    CloseDocument();
    delete d->window.data();
    d->window = nullptr;
    d->title = nullptr;
    d->view = nullptr;
    d->document = nullptr;
}

void CFramerControl::ResetFrameOptions()
{
    // A read-only preview: no title bar, no tool bar and no menu bar of the frame (only the title exists
    // here).
    if (d->title != nullptr)
        d->title->hide();
}

// The previous document is closed before anything is checked, so a failed open leaves none shown.
// After success the work folder stays until CloseDocument; the failures after its creation remove
// it at once.
bool CFramerControl::OpenDocument(const QString& path)
{
    CloseDocument();
    d->error.clear();
    if (!d->window) {
        d->error = QStringLiteral("The document control has no window.");
        return false;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        d->error = QStringLiteral("The document %1 does not exist.").arg(path);
        return false;
    }
    d->work = MakeWorkFolder();
    if (d->work.isEmpty()) {
        d->error = QStringLiteral("No folder for the converted document could be made.");
        return false;
    }
    // The converter works on a copy with a plain name: the owner's file is never locked or touched, and
    // no character of its name reaches the converter's command line.
    const QString copy = d->work + QStringLiteral("/document.") + info.suffix();
    if (!QFile::copy(path, copy)) {
        d->error = QStringLiteral("The document %1 cannot be read.").arg(path);
        d->DropWork();
        return false;
    }
    const QString pdf = d->Convert(copy);
    // The open may have waited long; the owner's window may be gone.
    if (pdf.isEmpty() || !d->window || d->document == nullptr) {
        // Convert's own message takes precedence; the text is still empty only if the conversion
        // succeeded but the window had gone.
        if (d->error.isEmpty())
            d->error = QStringLiteral("The document control's window went away during the open.");
        d->DropWork();
        return false;
    }
    // A PDF that loads but has no pages counts as unreadable too.
    if (d->document->load(pdf) != QPdfDocument::Error::None || d->document->pageCount() < 1) {
        d->error = QStringLiteral("The converted document %1 cannot be read.").arg(path);
        d->document->close();
        d->DropWork();
        return false;
    }
    d->title->setText(info.fileName());
    return true;
}

// Goes back to the first page at the current zoom and takes the keyboard focus; without a loaded
// page it does nothing.
void CFramerControl::ActivateDocument()
{
    if (d->view == nullptr || d->document == nullptr || d->document->pageCount() < 1)
        return;
    d->view->pageNavigator()->jump(0, {}, d->view->pageNavigator()->currentZoom());
    d->view->setFocus();
}

// The PDF is closed before its folder is deleted. Calling this with nothing open is harmless.
void CFramerControl::CloseDocument()
{
    if (d->document != nullptr)
        d->document->close();
    d->DropWork();
}

QString CFramerControl::ErrorText() const
{
    return d->error;
}

// Null unless a document is fully loaded. The pointer belongs to the window, so callers must not
// delete it or keep it past DestroyWindow.
QPdfDocument* CFramerControl::Document() const
{
    if (d->document == nullptr || d->document->status() != QPdfDocument::Status::Ready)
        return nullptr;
    return d->document;
}

void CFramerControl::SetConverter(const QString& program)
{
    d->converter = program;
}

// Read when a conversion starts its timer, so a change does not affect one already being timed.
void CFramerControl::SetTimeout(int milliseconds)
{
    d->timeoutMs = milliseconds;
}

// While openFlag is set and the window exists, path is not compared and activate has no effect;
// showing another file needs the flag cleared first. If the open fails, the window is removed and
// the flag cleared, but ErrorText still gives the reason.
bool ShowDocument(CFramerControl& control, QWidget* parent, const QString& path, bool& openFlag,
                  bool activate)
{
    // A document already shown is not opened again until its owner closed it.
    if (openFlag && control.GetSafeHwnd() != nullptr)
        return true;
    if (control.GetSafeHwnd() == nullptr && parent != nullptr)
        control.Create(parent, parent->rect());
    if (control.GetSafeHwnd() == nullptr)
        return false;
    control.ResetFrameOptions();
    if (!control.OpenDocument(path)) {
        control.CloseDocument();
        openFlag = false;
        control.DestroyWindow();
        return false;
    }
    openFlag = true;
    if (activate)
        control.ActivateDocument();
    return true;
}

} // namespace compat::ui
