// The QW750 trend report's export dialog offscreen over recordings of the simulator's storage: a flicker
// recording's document titled 闪变分析报告 with a page per chosen flicker item, a cycle recording's
// 周期分析报告 with its cycle and motor pages, an FFT recording refused; the documents read back by
// python-docx (read_report_pages.py).
#include "views/Tabulon_Qw75/FileInfo.h"
#include "views/Tabulon_Qw75/Qw75ExportPanes.h"
#include "views/Tabulon_Qw75/Qw75TrendExport.h"

#include "base/ProgramFolder.h"
#include "chart/IWaveRow.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/kit/report/tests/RunLines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;
using namespace tabulon75;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonQw75TrendExportTests"));

// A simulator recording of one file in a storage mode, opened as the view opens it; boxes noted and
// answered OK, the save question answered with the folder's trend.docx.
struct Rig {
    explicit Rig(int storageMode, int frames = 6)
    {
        const std::string dir = folder.path("rec");
        EXPECT_EQ(support::SimProcess::runToEnd({"--model", "QW750", "--samples", "1024", "--write-recording",
                                                 dir, "--frames", std::to_string(frames), "--storage-mode",
                                                 std::to_string(storageMode), "--store-name", "run"}),
                  0);
        std::vector<std::string> paths;
        for (const auto& entry : fs::directory_iterator(dir))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        reader = tabulon::Qw75ReaderRef(new tabulon::QW75_multi_file_reader);
        EXPECT_EQ(reader->Open(nullptr, paths), tabulon::kReaderOk);
        kind = ReportKindOf(StorageModeOf(reader->FileInfo()));
        save = folder.path("trend.docx");
        previousFiles = winmsg::SetFileAsker([this](const winmsg::FileQuestion&) {
            ++saveQuestions;
            return std::vector<std::wstring>{fs::path(save).wstring()};
        });
        previousAsker = winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(QString::fromStdWString(q.text).toStdString());
            return winmsg::IDOK;
        });
    }
    ~Rig()
    {
        winmsg::SetFileAsker(previousFiles);
        winmsg::SetAsker(previousAsker);
    }
    std::vector<std::string> Pages() const { return Lines({"PAGE|", "B|reportTitle|"}); }
    // The table rows of every page: "ROW|<page from 1>|<cells , >".
    std::vector<std::string> Rows() const { return Lines({"ROW|"}); }
    std::vector<std::string> Lines(std::initializer_list<const char*> kinds) const
    {
        std::vector<std::string> out;
        for (const std::string& line :
             tabulon_tests::RunLines("/usr/bin/python3 " QW75_REPORT_READER " '" + save + "' --rows 2>&1"))
            for (const char* kind : kinds)
                if (line.rfind(kind, 0) == 0)
                    out.push_back(line);
        return out;
    }
    TempFolder folder;
    tabulon::Qw75ReaderRef reader;
    int kind = 0;
    std::string save;
    int saveQuestions = 0;
    std::vector<std::string> boxes;
    winmsg::FileAsker previousFiles;
    winmsg::Asker previousAsker;
};

// Runs the dialog as a user: choose runs once it is shown, 导出(&E) is pressed, the progress dialog's
// 完成(&D) (or its close button after a failure) closes it, then 取消(&C) closes the dialog. closed: set to
// whether the progress dialog had gone, leaving the export dialog open, after its 完成(&D).
void RunExport(CTrendExportOptionDlg& dialog, const std::function<void(CTrendExportOptionDlg&)>& choose,
               bool* closed = nullptr)
{
    int pressed = 0;
    bool done = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        QWidget* modal = QApplication::activeModalWidget();
        QAbstractButton* b = nullptr;
        if (modal == &dialog) {
            if (done && closed)
                *closed = !dialog.Progress()->isVisible() && dialog.isVisible();
            if (pressed == 0 && choose)
                choose(dialog);
            b = modal->findChild<QAbstractButton*>(pressed++ == 0 ? QStringLiteral("1") : QStringLiteral("2"),
                                                   Qt::FindDirectChildrenOnly);
        } else if (auto* progress = dynamic_cast<tabulon::CExportProgress*>(modal)) {
            if (progress->IsFailed() || progress->IsFinished())
                b = modal->findChild<QAbstractButton*>(progress->IsFailed() ? QStringLiteral("2")
                                                                            : QStringLiteral("1"));
            done = b != nullptr && progress->IsFinished();
        }
        if (b && b->isVisible())
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
    });
    timer.start();
    dialog.exec();
}

} // namespace

// Flicker items PST and PLT of element 1 and DC of elements 1 and 2: the title, three pages in item order
// with their captions, row counts and pictures; no series stays in the chart.
TEST(Qw75TrendExport, AFlickerRecordingExportsItsChosenItems)
{
    Rig rig(5);
    ASSERT_EQ(rig.kind, 5);
    CTrendExportOptionDlg dialog;
    dialog.SetSource(rig.reader.get(), rig.kind);
    bool closed = false;
    RunExport(
        dialog,
        [](CTrendExportOptionDlg& d) {
            Qw75ExportItemConfig& items = d.Items();
            for (int r : {2, 5, 6})
                items.flickerRows[static_cast<size_t>(r)].exported = true;
            items.flickerRows[2].elements[0] = items.flickerRows[2].elements[1] = true;
            items.flickerRows[5].elements[0] = true;
            items.flickerRows[6].elements[0] = true;
        },
        &closed);
    EXPECT_EQ(dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    EXPECT_TRUE(closed); // 完成(&D) closed the progress dialog, not the export dialog
    EXPECT_TRUE(rig.boxes.empty()) << rig.boxes.front();
    EXPECT_EQ(dialog.ChartRow()->GetChannelId(0), -1);
    const std::vector<std::string> pages = rig.Pages();
    ASSERT_EQ(pages.size(), 4u) << testing::PrintToString(pages);
    EXPECT_EQ(pages[0], "B|reportTitle|闪变分析报告");
    EXPECT_EQ(pages[1].rfind("PAGE|相对稳态电压变化|3|DC,单元1,单元2|单元1,", 0), 0u) << pages[1];
    EXPECT_EQ(pages[2].rfind("PAGE|短时间闪变值|2|PST,单元1|单元1,", 0), 0u) << pages[2];
    EXPECT_EQ(pages[3].rfind("PAGE|长时间闪变值|2|PLT,单元1|单元1,", 0), 0u) << pages[3];
    for (size_t p = 1; p < pages.size(); ++p)
        EXPECT_EQ(pages[p].back(), '1') << pages[p];
}

// A cycle recording: Urms of element 1 and ΣA, FreqU (no Σ values: its ΣA choice is dropped), the cycle
// motor item Speed of motor 1: the title and the pages with their rows. The dialog with its general and
// motor panes goes to the build folder's screenshots/qw750-trend-export-dialog.png.
TEST(Qw75TrendExport, ACycleRecordingExportsCycleAndMotorPages)
{
    Rig rig(4);
    ASSERT_EQ(rig.kind, 3);
    CTrendExportOptionDlg dialog;
    dialog.SetSource(rig.reader.get(), rig.kind);
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "qw750-trend-export-dialog.png";
    fs::remove(shot);
    RunExport(dialog, [&shot](CTrendExportOptionDlg& d) {
        d.grab().save(QString::fromStdString(shot.string()), "PNG");
        Qw75ExportItemConfig& items = d.Items();
        items.cycleRows[4].exported = true;
        items.cycleRows[4].elements[0] = items.cycleRows[4].elements[7] = true;
        items.cycleRows[10].exported = true;
        items.cycleRows[10].elements[0] = items.cycleRows[10].elements[7] = true;
        items.cycleMotorRows[4].exported = true;
        items.cycleMotorRows[4].elements[0] = true;
    });
    EXPECT_EQ(dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    const std::vector<std::string> pages = rig.Pages();
    ASSERT_GE(pages.size(), 3u) << testing::PrintToString(pages);
    EXPECT_EQ(pages[0], "B|reportTitle|周期分析报告");
    EXPECT_EQ(pages[1].rfind("PAGE|电压真有效值|3|Urms,单元1,ΣA|单元1,", 0), 0u) << pages[1];
    EXPECT_EQ(pages[2].rfind("PAGE|电压频率|2|FreqU,单元1|单元1,", 0), 0u) << pages[2];
    ASSERT_EQ(pages.size(), 4u) << testing::PrintToString(pages);
    EXPECT_EQ(pages[3].rfind("PAGE|转速|", 0), 0u) << pages[3];
    EXPECT_TRUE(fs::exists(shot));
}

// An FFT recording has no panes and nothing to export: refused before the save question.
TEST(Qw75TrendExport, AnFftRecordingIsRefused)
{
    Rig rig(1, 3);
    ASSERT_EQ(rig.kind, 4);
    CTrendExportOptionDlg dialog;
    dialog.SetSource(rig.reader.get(), rig.kind);
    RunExport(dialog, {});
    EXPECT_TRUE(dialog.Panes().empty());
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"请选择需要导出的趋势项！"});
    EXPECT_EQ(rig.saveQuestions, 0);
    EXPECT_FALSE(fs::exists(rig.save));
}

// A normal recording with the default choice (harmonic rows 0 and 1) and Urms of element 1 and ΣA; an IEC
// recording with its default sub-group rows: the kind's title, the pages in section order, six order rows
// per harmonic page.
// Each opening shows the panes of the kind handed in with the recording, also when the reader is the
// same object as at the last opening (a recording loaded since may sit at the old one's address).
TEST(Qw75TrendExport, EachOpeningShowsThePanesOfTheKindHandedIn)
{
    Rig rig(0, 3);
    ASSERT_EQ(rig.kind, 1);
    CTrendExportOptionDlg dialog;
    for (const int kind : {1, 5, 4}) {
        SCOPED_TRACE(kind);
        dialog.SetSource(rig.reader.get(), kind);
        dialog.Prepare();
        const std::vector<Qw75PanePlace> places = Qw75PanesOfKind(kind);
        ASSERT_EQ(dialog.Panes().size(), places.size());
        for (size_t p = 0; p < places.size(); ++p)
            EXPECT_EQ(dialog.Panes()[p]->geometry(), places[p].rect) << p;
    }
}

TEST(Qw75TrendExport, NormalAndIecRecordingsExportTheirSections)
{
    struct Case {
        int storageMode;
        int kind;
        const char* title;
        std::vector<const char*> pages;
    };
    const Case cases[] = {
        {0, 1, "常规数据分析报告", {"PAGE|电压真有效值|3|Urms,单元1,ΣA|", "PAGE|", "PAGE|"}},
        {3, 2, "IEC谐波分析报告", {"PAGE|", "PAGE|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig(c.storageMode, 4);
        ASSERT_EQ(rig.kind, c.kind);
        CTrendExportOptionDlg dialog;
        dialog.SetSource(rig.reader.get(), rig.kind);
        RunExport(dialog, [](CTrendExportOptionDlg& d) {
            tabulon::ItemCfgRow& urms = d.Items().normalRows[0];
            urms.exported = urms.elements[0] = urms.elements[7] = true;
        });
        EXPECT_EQ(dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
        EXPECT_TRUE(rig.boxes.empty()) << rig.boxes.front();
        const std::vector<std::string> pages = rig.Pages();
        ASSERT_EQ(pages.size(), c.pages.size() + 1) << testing::PrintToString(pages);
        EXPECT_EQ(pages[0], std::string("B|reportTitle|") + c.title);
        for (size_t p = 0; p < c.pages.size(); ++p)
            EXPECT_EQ(pages[p + 1].rfind(c.pages[p], 0), 0u) << pages[p + 1];
        // The first page's rows hold measured extremes (Urms of element 1 and ΣA; a sub-group value).
        EXPECT_EQ(pages[1].find("------"), std::string::npos) << pages[1];
        if (c.kind == 1) {
            // The ΣA row of Urms (the simulator wires elements 1 to 3 as 3P4W) holds measured values too.
            const std::vector<std::string> rows = rig.Rows();
            const auto sigma = std::find_if(
                rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("ROW|1|ΣA,", 0) == 0; });
            ASSERT_NE(sigma, rows.end()) << testing::PrintToString(rows);
            EXPECT_EQ(sigma->find("------"), std::string::npos) << *sigma;
            EXPECT_NE(sigma->find("V,"), std::string::npos) << *sigma;
        }
        // The harmonic pages: a header and six order rows.
        for (size_t p = pages.size() - 2; p < pages.size(); ++p)
            EXPECT_NE(pages[p].find("|7|"), std::string::npos) << pages[p];
    }
}

// A cancel once the first flicker row's picture is taken: no document, no series in the chart; a missing
// template ends the run failed with the path and no 打开报表(&O).
TEST(Qw75TrendExport, ACancelLeavesNoDocumentAndAMissingTemplateFails)
{
    const auto choose = [](CTrendExportOptionDlg& d) {
        for (int r : {5, 6})
            d.Items().flickerRows[static_cast<size_t>(r)].exported =
                d.Items().flickerRows[static_cast<size_t>(r)].elements[0] = true;
    };
    {
        Rig rig(5);
        CTrendExportOptionDlg dialog;
        dialog.SetSource(rig.reader.get(), rig.kind);
        dialog.SetCaptureObserver([&dialog](int, int) { dialog.Progress()->reject(); });
        RunExport(dialog, choose);
        EXPECT_EQ(dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Cancelled);
        EXPECT_EQ(rig.boxes, std::vector<std::string>{"正在生成报表，您是否要退出？"});
        EXPECT_FALSE(fs::exists(rig.save));
        EXPECT_EQ(dialog.ChartRow()->GetChannelId(0), -1);
    }
    Rig rig(5);
    CTrendExportOptionDlg dialog;
    dialog.SetSource(rig.reader.get(), rig.kind);
    dialog.SetTemplatePath(fs::path(rig.folder.path("none.dotx")).wstring());
    RunExport(dialog, choose);
    EXPECT_EQ(dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Failed);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"报表模板丢失！"});
    EXPECT_TRUE(dialog.Progress()->IsFailed());
    EXPECT_FALSE(dialog.Progress()->findChild<QAbstractButton*>(QStringLiteral("4026"))->isVisible());
    EXPECT_FALSE(fs::exists(rig.save));
}
