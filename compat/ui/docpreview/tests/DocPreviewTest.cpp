// The report preview against the real LibreOffice: a document written by python-docx is shown as a page
// with its text on it, and every failure of the open (a missing file, a converter that is absent, fails,
// writes nothing or overruns) leaves no window, no open flag and no converted copy behind, after which the
// same control shows a document again.

#include "compat/ui/docpreview/CFramerControl.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <string>

using namespace compat::ui;

// Qt's PDF view leaks its scroller's gesture registration and its renderer's thread until the process ends;
// the suppressions file names them too, but ctest hands the tests only the first of the sanitizer settings.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6\n";
}

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("DocPreviewTests"));

// Pixels clearly darker than the white of an empty page.
int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// A temporary folder that is also the system's temporary folder while the test runs, so the conversion's
// own folders are seen (and must be gone afterwards).
class DocPreview : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedTmp = qgetenv("TMPDIR");
        m_tmp = m_dir.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(m_tmp));
        qputenv("TMPDIR", m_tmp.toLocal8Bit());
        m_parent.resize(700, 900);
        m_parent.show();
    }
    void TearDown() override { qputenv("TMPDIR", m_savedTmp); }

    QString Document(const QString& name)
    {
        const QString path = m_dir.path() + QStringLiteral("/") + name;
        const std::string command =
            std::string("/usr/bin/python3 ") + DOCPREVIEW_MAKE_DOCUMENT + " '" + path.toStdString() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }
    QString Script(const QString& name, const char* body)
    {
        const QString path = m_dir.path() + QStringLiteral("/") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList Leftovers() const { return QDir(m_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
    QByteArray m_savedTmp;
    QString m_tmp;
    QWidget m_parent;
};

TEST_F(DocPreview, ShowsTheDocumentsPageAndClosesWithoutLeftovers)
{
    // A name with spaces and Chinese characters reaches the converter only as a plain copy.
    const QString path = Document(QStringLiteral("报表 单元1.docx"));
    CFramerControl control;
    bool open = false;
    ASSERT_TRUE(ShowDocument(control, &m_parent, path, open)) << control.ErrorText().toStdString();
    EXPECT_TRUE(open);
    ASSERT_NE(control.GetSafeHwnd(), nullptr);
    EXPECT_EQ(control.GetSafeHwnd()->parentWidget(), &m_parent);
    EXPECT_EQ(control.GetSafeHwnd()->geometry(), m_parent.rect());
    ASSERT_NE(control.Document(), nullptr);
    EXPECT_EQ(control.Document()->pageCount(), 1);
    const QImage page = control.Document()->render(0, QSize(595, 842));
    EXPECT_GT(DarkPixels(page), 2000);
    EXPECT_EQ(Leftovers().size(), 1); // the open document's converted copy

    // The window as the user sees it, once the view has drawn the page.
    auto* renderer = control.GetSafeHwnd()->findChild<QPdfPageRenderer*>();
    if (renderer != nullptr) {
        QSignalSpy rendered(renderer, &QPdfPageRenderer::pageRendered);
        control.GetSafeHwnd()->repaint();
        if (rendered.isEmpty())
            rendered.wait(30000);
    }
    // The view paints the rendered page on a later turn of the event loop (late on a loaded machine).
    QImage shot = m_parent.grab().toImage();
    QElapsedTimer waited;
    waited.start();
    while (DarkPixels(shot) <= 1000 && waited.elapsed() < 30000) {
        QTest::qWait(50);
        shot = m_parent.grab().toImage();
    }
    QDir().mkpath(QFileInfo(QStringLiteral(DOCPREVIEW_SCREENSHOT)).path());
    shot.save(QStringLiteral(DOCPREVIEW_SCREENSHOT));
    EXPECT_GT(DarkPixels(shot), 1000);

    // A second show while the flag is set changes nothing; a close removes the converted copy.
    ASSERT_TRUE(ShowDocument(control, &m_parent, QStringLiteral("/nonexistent.docx"), open));
    EXPECT_NE(control.Document(), nullptr);
    control.CloseDocument();
    open = false;
    EXPECT_EQ(control.Document(), nullptr);
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(DocPreview, EveryFailedOpenDestroysTheControlAndALaterShowWorks)
{
    const QString good = Document(QStringLiteral("good.docx"));
    struct Case {
        const char* what;
        QString path;
        QString converter;
        int timeoutMs;
        const char* error;
    };
    const Case cases[] = {
        {"missing file", m_dir.path() + QStringLiteral("/gone.docx"), QString(), 0, "does not exist"},
        {"absent converter", good, m_dir.path() + QStringLiteral("/no-such-office"), 0,
         "could not be started"},
        {"failing converter", good, Script(QStringLiteral("fails"), "echo broken document >&2; exit 3"), 0,
         "exit code 3"},
        {"no PDF written", good, Script(QStringLiteral("silent"), "exit 0"), 0, "wrote no PDF"},
        // The converter's own child keeps sleeping unless the whole group is ended.
        {"time-out", good, Script(QStringLiteral("hangs"), "sleep 300 & sleep 300"), 300, "did not finish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFramerControl control;
        if (!c.converter.isEmpty())
            control.SetConverter(c.converter);
        if (c.timeoutMs > 0)
            control.SetTimeout(c.timeoutMs);
        bool open = true; // a flag left set without a window does not skip the show; the failure clears it
        EXPECT_FALSE(ShowDocument(control, &m_parent, c.path, open));
        EXPECT_FALSE(open);
        EXPECT_EQ(control.GetSafeHwnd(), nullptr);
        EXPECT_EQ(m_parent.findChildren<QWidget*>().size(), 0);
        EXPECT_NE(control.ErrorText().indexOf(QString::fromLatin1(c.error)), -1)
            << control.ErrorText().toStdString();
        EXPECT_TRUE(Leftovers().isEmpty());

        // The next show starts again from the window's creation.
        control.SetConverter(QString::fromLatin1(CFramerControl::kDefaultConverter));
        control.SetTimeout(CFramerControl::kDefaultTimeoutMs);
        ASSERT_TRUE(ShowDocument(control, &m_parent, good, open)) << control.ErrorText().toStdString();
        EXPECT_TRUE(open);
        ASSERT_NE(control.Document(), nullptr);
        EXPECT_GT(DarkPixels(control.Document()->render(0, QSize(595, 842))), 2000);
        control.DestroyWindow();
        EXPECT_TRUE(Leftovers().isEmpty());
    }
}

TEST_F(DocPreview, NoParentNoWindowAndNoCall)
{
    CFramerControl control;
    bool open = false;
    EXPECT_FALSE(control.Create(nullptr, QRect(0, 0, 10, 10)));
    EXPECT_FALSE(ShowDocument(control, nullptr, QStringLiteral("/x.docx"), open));
    EXPECT_FALSE(control.OpenDocument(QStringLiteral("/x.docx")));
    EXPECT_FALSE(open);
    EXPECT_EQ(control.GetSafeHwnd(), nullptr);
}

} // namespace
