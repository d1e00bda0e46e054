// The report export behind its progress dialog, with result views that write a marked paragraph: one
// document per ticked unit (its summary first, then the views in order, written on the user-interface
// thread), a unit without summary or with an unreadable one left out with a message naming it and nothing
// half-written kept, a cancel that lets the job end before the dialog closes, and the comparison document.

#include "views/kit/harmonic/ExportProgress.h"

#include "compat/ui/docpreview/CFramerControl.h"

#include "compat/winmsg/WinMsg.h"
#include "report/word_report/IReport.h"
#include "views/kit/harmonic/BaseChart.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPdfDocument>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace overtonia;
namespace wm = compat::winmsg;

// Qt's PDF view keeps its scroller and renderer thread to the end; ctest passes the tests only the first
// sanitizer setting, so the suppressions file alone does not reach them.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6\n";
}

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OvertoniaExportTests"));

// A result view that writes "视图<id>-单元<unit>" and notes the thread it ran on.
class MarkView : public CBaseChart {
public:
    explicit MarkView(int id) : m_id(id) {}
    int ExportTo(report::IReport* report, int unit) override
    {
        onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        report->MoveToEnd();
        report->TypeParagraphs(1);
        report->WriteParagraph(L"视图" + std::to_wstring(m_id) + L"-单元" + std::to_wstring(unit), 0);
        if (then)
            then();
        return 0;
    }
    bool onUiThread = true;
    std::function<void()> then;

private:
    int m_id;
};

std::vector<std::string> Paragraphs(const std::string& path)
{
    std::vector<std::string> lines;
    const std::string command = "/usr/bin/python3 -c \"import docx,sys\nfor p in docx.Document(sys.argv[1])"
                                ".paragraphs:\n    print(p.text)\" '" +
                                path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    if (pipe != nullptr)
        ::pclose(pipe);
    return lines;
}

class Export : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = wm::SetAsker([this](const wm::Question& q) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_messages.push_back(QString::fromStdWString(q.text).toStdString());
            return wm::IDOK;
        });
    }
    void TearDown() override { wm::SetAsker(m_previous); }

    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    std::wstring WPath(const std::string& name) const
    {
        return QString::fromStdString(Path(name)).toStdWString();
    }
    std::wstring Summary(const std::string& name, const std::string& text)
    {
        const std::string command =
            "/usr/bin/python3 -c \"import docx,sys\nd=docx.Document()\nd.add_paragraph("
            "sys.argv[2])\nd.save(sys.argv[1])\" '" +
            Path(name) + "' '" + text + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return WPath(name);
    }
    // Runs the dialog modally and presses "确定(&D)" once it says "完成".
    int Run(CExportProgress& dialog)
    {
        QObject::connect(&dialog, &QWidget::windowTitleChanged, &dialog, [&dialog](const QString& title) {
            if (title == QStringLiteral("完成"))
                QMetaObject::invokeMethod(&dialog, &QDialog::accept, Qt::QueuedConnection);
        });
        return dialog.exec();
    }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_messages;
    }

    QTemporaryDir m_dir;
    std::mutex m_lock;
    std::vector<std::string> m_messages;
    wm::Asker m_previous;
    MarkView m_average{view_id::average};
    MarkView m_table{view_id::table};
};

TEST_F(Export, EveryTickedUnitGetsItsSummaryThenTheViews)
{
    const std::wstring one = Summary("s0bak.docx", "摘要0");
    const std::wstring three = Summary("s1bak.docx", "摘要1");
    const std::wstring base = CExportProgress::BasePath(WPath("report.a.docx"));
    EXPECT_EQ(base, WPath("report.a"));
    CExportProgress dialog(nullptr, base, {{1, 0, one}, {3, 1, three}}, {&m_average, &m_table});
    EXPECT_EQ(dialog.StepCount(), 6);
    EXPECT_EQ(Run(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.Position(), 6);
    EXPECT_EQ(dialog.PercentText(), QStringLiteral("100.00%"));
    EXPECT_TRUE(m_average.onUiThread && m_table.onUiThread);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(dialog.ReportToOpen(), WPath("report.a_单元1.docx"));
    EXPECT_EQ(Files(),
              QStringList({"report.a_单元1.docx", "report.a_单元3.docx", "s0bak.docx", "s1bak.docx"}));
    EXPECT_EQ(Paragraphs(Path("report.a_单元1.docx")),
              (std::vector<std::string>{"摘要0", "视图202-单元0", "视图211-单元0"}));
    EXPECT_EQ(Paragraphs(Path("report.a_单元3.docx")),
              (std::vector<std::string>{"摘要1", "视图202-单元1", "视图211-单元1"}));
    // LibreOffice reads what was written: the preview shows both documents.
    QWidget parent;
    parent.resize(400, 500);
    for (const char* name : {"report.a_单元1.docx", "report.a_单元3.docx"}) {
        compat::ui::CFramerControl control;
        bool open = false;
        EXPECT_TRUE(compat::ui::ShowDocument(control, &parent, QString::fromStdString(Path(name)), open))
            << name << " " << control.ErrorText().toStdString();
        EXPECT_TRUE(control.Document() != nullptr && control.Document()->pageCount() >= 1) << name;
    }
}

TEST_F(Export, AUnitThatCannotBeWrittenIsNamedAndLeavesNothing)
{
    const std::wstring good = Summary("good.docx", "摘要");
    QFile bad(QString::fromStdString(Path("bad.docx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a document");
    bad.close();
    struct Case {
        const char* what;
        std::wstring summary;
        const char* message;
    };
    const Case cases[] = {
        {"no summary made", std::wstring(), "单元2没有摘要文档，未导出。"},
        {"summary gone", WPath("gone.docx"), "单元2没有摘要文档，未导出。"},
        {"summary unreadable", WPath("bad.docx"), "单元2的报表文档无法建立，未导出。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_messages.clear();
        }
        CExportProgress dialog(nullptr, WPath("out"), {{2, 0, c.summary}}, {&m_table});
        EXPECT_EQ(Run(dialog), QDialog::Accepted); // the dialog still ends with "完成"
        EXPECT_TRUE(dialog.Written().empty());
        EXPECT_EQ(Files(), QStringList({"bad.docx", "good.docx"}));
        const std::vector<std::string> messages = Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.message);
    }

    // A unit left out does not keep the next one from being written.
    CExportProgress dialog(nullptr, WPath("out"), {{2, 0, std::wstring()}, {4, 1, good}}, {&m_table});
    EXPECT_EQ(Run(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.Written(), std::vector<std::wstring>{WPath("out_单元4.docx")});
}

TEST_F(Export, CancelLetsTheJobEndBeforeTheDialogCloses)
{
    const std::wstring summary = Summary("s.docx", "摘要");
    auto dialog = std::make_unique<CExportProgress>(nullptr, WPath("out"),
                                                    std::vector<ExportUnit>{{1, 0, summary}, {2, 1, summary}},
                                                    std::vector<CBaseChart*>{&m_average, &m_table});
    // Escape while the first view is being written: the job still runs and posts to the dialog.
    m_average.then = [&] {
        dialog->reject();
        EXPECT_TRUE(dialog->isVisible());
    };
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_TRUE(dialog->Finished());
    EXPECT_TRUE(dialog->Written().empty());
    dialog.reset(); // deleted right away, as its owner does
    QCoreApplication::processEvents();
    EXPECT_EQ(Files(), QStringList({"s.docx"}));
}

// The finished progress box closes on a click of its visible 确定(&D), and of 打开报表(&O), which opens the
// first unit's document: the dialog that ran it is left, not the box.
TEST_F(Export, TheFinishedBoxClosesOnItsOwnButtons)
{
    const std::wstring summary = Summary("s.docx", "摘要");
    std::vector<std::wstring> opened;
    wm::SetDocumentOpener([&opened](const std::wstring& path) {
        opened.push_back(path);
        return true;
    });
    for (const char* name : {"1", "6022"}) {
        SCOPED_TRACE(name);
        CExportProgress dialog(nullptr, WPath("out"), {{1, 0, summary}}, {&m_table});
        bool shown = false;
        QObject::connect(&dialog, &QWidget::windowTitleChanged, &dialog, [&](const QString& title) {
            if (title != QStringLiteral("完成"))
                return;
            // Clicked as a user does, once the finished box shows the button.
            auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
            QMetaObject::invokeMethod(
                button,
                [&shown, button] {
                    shown = button->isVisible() && button->isEnabled();
                    button->click();
                },
                Qt::QueuedConnection);
        });
        // A box that stays open ends the wait here, failed, instead of at the test's time-out.
        QTimer::singleShot(60000, &dialog, [&dialog] { dialog.done(-1); });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(dialog.isVisible());
    }
    wm::SetDocumentOpener({});
    EXPECT_EQ(opened, std::vector<std::wstring>{WPath("out_单元1.docx")});
}

TEST_F(Export, TheComparisonIsOneNewDocument)
{
    CExportProgress dialog(nullptr, WPath("compare"), {}, {&m_table});
    EXPECT_EQ(dialog.StepCount(), 1);
    EXPECT_EQ(Run(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.ReportToOpen(), WPath("compare.docx"));
    EXPECT_EQ(Paragraphs(Path("compare.docx")), (std::vector<std::string>{"视图211-单元0"}));
}

} // namespace
