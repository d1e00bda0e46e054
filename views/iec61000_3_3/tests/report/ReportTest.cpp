// The flicker report as a person makes it, under an X server of the test's own (the CPF picture needs GL,
// the preview a window system): a 12-period test of units 1 and 3 stopped after three periods, unit 1's Plt
// 0.652 over the limit 0.65. The export of both units writes <name>_Element_<n>.docx, which report_check.py
// reads with python-docx against flicker_ref.py's reading of the result file and LibreOffice converts to
// PDF; the preview shows the first unit's document behind two thumbnails; a missing template is said and
// keeps the previous document; a target that cannot be written is named instead of "导出完成". Writes
// screenshots/glimmer33-report-options.png and glimmer33-report-preview.png into the build folder.

#include "tests/support/CommandOutput.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"
#include "views/iec61000_3_3/CurveViews.h"
#include "views/iec61000_3_3/ReportDialogs.h"

#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/Dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace glimmer33;

namespace {

constexpr const char* kChildVariable = "ORVIX_GLIMMER33_REPORT_CHILD";

bool Child()
{
    return std::getenv(kChildVariable) != nullptr;
}

constexpr const char* kFolderVariable = "ORVIX_GLIMMER33_REPORT_FOLDER";

// The parent's folder, which the child inherits and the parent removes.
fs::path Folder()
{
    if (!std::getenv(kFolderVariable))
        ::setenv(kFolderVariable,
                 (fs::temp_directory_path() / ("glimmer33-report-" + std::to_string(::getpid()))).c_str(), 1);
    const fs::path f = std::getenv(kFolderVariable);
    fs::create_directories(f);
    return f;
}

support::ScreenshotApp& App()
{
    static support::ScreenshotApp* app = [] {
        // The work folder app_data/IEC61000 and the cover's values stay in the test's own folder.
        ::setenv("ORVIX_DATA_DIR", (Folder() / "data").c_str(), 1);
        fs::create_directories(Folder() / "data");
        ::setenv("LP_NUM_THREADS", "0", 1);
        for (const char* driver : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            ::dlopen(driver, RTLD_NOW | RTLD_NODELETE);
        return new support::ScreenshotApp("Glimmer33ReportTests");
    }();
    return *app;
}

// Every message box, answered Yes (the logo question); the folder question answered with folder.
struct Boxes {
    std::mutex lock;
    std::vector<std::pair<std::wstring, std::wstring>> seen; // caption, text
    std::wstring folder;
    int yesNo = wm::IDYES;
    Boxes()
    {
        wm::SetAsker([this](const wm::Question& q) {
            std::lock_guard<std::mutex> hold(lock);
            seen.emplace_back(q.caption, q.text);
            return (q.type & 0xF) == wm::MB_YESNO ? yesNo : wm::IDOK;
        });
        wm::SetFileAsker([this](const wm::FileQuestion& q) {
            std::lock_guard<std::mutex> hold(lock);
            seen.emplace_back(q.caption, L"<folder question>");
            return folder.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{folder};
        });
    }
    ~Boxes()
    {
        wm::SetAsker({});
        wm::SetFileAsker({});
    }
    bool Saw(const std::wstring& caption, const std::wstring& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& [c, t] : seen)
            if (c == caption && t == text)
                return true;
        return false;
    }
    bool SawCaption(const std::wstring& caption) { return Count(caption) > 0; }
    int Count(const std::wstring& caption)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const auto& [c, t] : seen)
            n += c == caption ? 1 : 0;
        return n;
    }
};

// Four frames a period (three plain updates, then the one with the new Pst) for three of the twelve
// periods; the last update brings the Plt: 0.652 for unit 1, 0.5 for unit 3.
std::string WriteResultFile(const fs::path& path)
{
    FlickerDataStore store;
    FlickerFrame frame;
    frame.units.resize(4);
    // Each unit's CPF falls over the decades (the CPF picture has a curve to draw).
    FlickerFrame withCurves;
    withCurves.cpf.resize(4);
    for (size_t u : {size_t{0}, size_t{2}})
        for (int j = 0; j < 1024; ++j)
            withCurves.cpf[u].push_back({static_cast<float>(0.01 * std::pow(10.0, 6.0 * j / 1023)),
                                         static_cast<float>(100.0 * (1.0 - j / 1023.0))});
    int k = 0;
    for (int period = 0; period < 3; ++period)
        for (int step = 0; step < 4; ++step, ++k) {
            for (int u = 0; u < 4; ++u) {
                FlickerUnitValues& v = frame.units[static_cast<size_t>(u)];
                v = FlickerUnitValues{};
                v.u = 230.0 + 0.25 * u + 0.01 * k;
                v.f = 50.0 - 0.001 * k;
                v.dc = 0.1 * (u + 1) + 0.05 * period + 0.001 * step;
                v.dmax = 0.3 * (u + 1) + 0.1 * period;
                v.dt = 0.02 * (period + 1);
                if (step == 3) {
                    v.cpfCount = u == 0 || u == 2 ? 1024 : 0;
                    v.pstNew = 1;
                    v.pst = 0.3 + 0.125 * period + 0.01 * u;
                }
                if (period == 2 && step == 3) {
                    v.pltNew = 1;
                    v.plt = u == 0 ? 0.652 : 0.5;
                }
            }
            frame.cpf = step == 3 ? withCurves.cpf : std::vector<std::vector<CpfPoint>>{};
            store.AddFrame(frame, 4);
        }
    FlickerSettings settings = FlickerSettings::Defaults();
    settings.units = {1, 0, 1, 0, 0, 0, 0};
    settings.testMode = TEST_MODE_FLICKER;
    settings.periodCount = 12;
    settings.pltLimit = 0.65f;
    settings.pltCheck = 1;
    settings.unValue = 229.9f;
    settings.startTime = 1766200000;
    EXPECT_TRUE(store.SaveFile(VERDICT_FAIL, path.string(), settings));
    return path.string();
}

// The finished test as the view holds it: its store, evaluation and result views (the CPF view shown once,
// so that it can draw its picture).
struct FinishedTest {
    support::ScreenshotApp& app = App();
    QWidget window;
    FlickerDataStore store;
    FlickerEvaluation eval;
    std::unique_ptr<CResultViewManager> manager;
    std::string file;
    FinishedTest()
    {
        file = WriteResultFile(Folder() / "report.f33");
        EXPECT_TRUE(store.LoadFile(file));
        const std::array<uint8_t, kMaxUnits> units = {1, 0, 1, 0, 0, 0, 0};
        window.resize(560, 450);
        manager = std::make_unique<CResultViewManager>(&window);
        manager->testFinished = true;
        const FrameList frames = store.Frames();
        manager->SetSettings(store.Settings());
        eval.Init(frames, store.Settings());
        manager->SetEvaluation(&eval);
        manager->CreateAllViews(frames, &eval);
        manager->SetFrames(frames);
        manager->SetViewVisible(309, true);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        manager->Layout();
        manager->NotifyViews(300, 100, &units);
        manager->NotifyViews(300, 102, &units);
        manager->NotifyViews(309, 103, &store);
    }
};

void Tick(CSummaryChannelDlg& dialog, std::initializer_list<int> units)
{
    for (int u = 0; u < 7; ++u)
        dialog.UnitBox(u)->setChecked(false);
    for (int u : units)
        dialog.UnitBox(u)->setChecked(true);
}

bool WaitForExport(CSummaryChannelDlg& dialog)
{
    CExportDlg* progress = dialog.PreviewDialog().ExportDialog();
    if (!progress)
        return false;
    if (!progress->Running())
        return true;
    QSignalSpy ended(progress, &CExportDlg::exportEnded);
    return ended.wait(120000);
}

std::string Check(const std::string& file, int unit, const fs::path& document)
{
    return support::CommandOutput("/usr/bin/python3 " GLIMMER33_REPORT_CHECK " " + file + " " +
                                  std::to_string(unit) + " '" + document.string() + "' 2>&1");
}

void Shoot(QWidget& widget, const char* name)
{
    // The widget draws itself as it stands now (ticks just set included).
    const QImage shot = widget.grab().toImage();
    const fs::path path = fs::path(GLIMMER33_SHOTS) / name;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(shot.save(QString::fromStdString(path.string())));
}

// Dark pixels of a picture: a page with text has many.
int DarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}

} // namespace

TEST(Glimmer33Report, RunsUnderAnXServerOfItsOwn)
{
    if (Child())
        GTEST_SKIP() << "the child runs the report tests";
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path folder = Folder();
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "Glimmer33ReportChild.*", kChildVariable, 280s), 0);
    fs::remove_all(folder);
}

TEST(Glimmer33ReportChild, TheExportOfUnits1And3WritesTheirDocumentsAsTheReferenceReadsThem)
{
    if (!Child())
        GTEST_SKIP();
    FinishedTest test;
    Boxes boxes;
    CSummaryChannelDlg dialog;
    dialog.SetTestData({1, 0, 1, 0, 0, 0, 0}, &test.eval, test.manager.get(), nullptr);
    ASSERT_EQ(dialog.Tabs()->count(), 2);
    EXPECT_EQ(dialog.Tabs()->tabText(1), QStringLiteral("单元3"));
    EXPECT_TRUE(dialog.UnitBox(2)->isEnabled());
    EXPECT_FALSE(dialog.UnitBox(1)->isEnabled());
    const std::wstring stamp = dialog.GetReportName(0);
    EXPECT_EQ(stamp.size(), 14u);
    dialog.Tabs()->setCurrentIndex(1);
    dialog.Edit(1)->setText(QStringLiteral("Flicker"));
    EXPECT_EQ(dialog.GetReportName(2), L"Flicker");
    EXPECT_EQ(dialog.GetReportName(0), stamp) << "typing on unit 3's tab changed unit 1's name";
    dialog.Tabs()->setCurrentIndex(0);
    dialog.Edit(1)->setText(QStringLiteral("Flicker"));
    EXPECT_EQ(dialog.GetReportName(1), L"") << "unit 2 took no part";

    // Nothing ticked: said, nothing asked.
    dialog.Export();
    EXPECT_TRUE(boxes.Saw(L"错误", L"请选择导出报表的单元"));
    EXPECT_FALSE(boxes.SawCaption(L"选择文件夹"));

    // "No" to the logo question stops before the folder question.
    Tick(dialog, {0, 2});
    boxes.yesNo = wm::IDNO;
    dialog.Export();
    EXPECT_TRUE(boxes.Saw(L"提示", L"Logo图片路径无效，是否继续生成报表？"));
    EXPECT_FALSE(boxes.SawCaption(L"选择文件夹"));
    boxes.yesNo = wm::IDYES;

    // The folder question cancelled: nothing exported.
    dialog.Export();
    EXPECT_TRUE(boxes.SawCaption(L"选择文件夹"));
    EXPECT_EQ(dialog.PreviewDialog().ExportDialog(), nullptr);

    const fs::path out = Folder() / "export";
    fs::create_directories(out);
    boxes.folder = QString::fromStdString(out.string()).toStdWString();
    dialog.Export();
    CExportDlg* progress = dialog.PreviewDialog().ExportDialog();
    ASSERT_NE(progress, nullptr);
    // While it runs, a second export and a regeneration of the reports it reads are refused.
    EXPECT_TRUE(progress->Running());
    EXPECT_FALSE(dialog.PreviewDialog().GeneratePreviews());
    EXPECT_FALSE(dialog.PreviewDialog().ExportReports(out.string() + "/", {}));
    progress->reject();
    EXPECT_TRUE(progress->isVisible()) << "the dialog closed while its export ran";
    ASSERT_TRUE(WaitForExport(dialog));
    EXPECT_EQ(progress->Text(), QStringLiteral("        导出完成"));
    // Two steps a unit and one for each of the views DMAX, DT, DC and CPF.
    EXPECT_EQ(progress->Maximum(), 2 * 6);
    EXPECT_EQ(progress->Position(), progress->Maximum());
    EXPECT_FALSE(boxes.SawCaption(L"开始失败"));
    for (int unit : {1, 3}) {
        SCOPED_TRACE(unit);
        const fs::path document = out / ("Flicker_Element_" + std::to_string(unit) + ".docx");
        ASSERT_TRUE(fs::exists(document));
        EXPECT_EQ(Check(test.file, unit, document), "ok\n");
    }
    EXPECT_FALSE(fs::exists(out / "Flicker_Element_2.docx"));
    // The CPF view's picture is in unit 1's document: media beside the text.
    EXPECT_NE(support::CommandOutput(
                  "/usr/bin/python3 -c \"import zipfile,sys; print(sum(n.startswith('word/media/') for n in "
                  "zipfile.ZipFile(sys.argv[1]).namelist()))\" '" +
                  (out / "Flicker_Element_1.docx").string() + "'"),
              "0\n");

    // LibreOffice reads them: both convert to PDF.
    const fs::path profile = Folder() / "lo-profile";
    support::CommandOutput(
        "cd '" + out.string() + "' && soffice -env:UserInstallation=file://" + profile.string() +
        " --headless --convert-to pdf Flicker_Element_1.docx Flicker_Element_3.docx >/dev/null 2>&1");
    EXPECT_TRUE(fs::exists(out / "Flicker_Element_1.pdf"));
    EXPECT_TRUE(fs::exists(out / "Flicker_Element_3.pdf"));

    // A target the export cannot write (a folder stands under unit 3's name) is named; unit 1's is written.
    const fs::path blocked = Folder() / "blocked";
    fs::create_directories(blocked / "Flicker_Element_3.docx");
    boxes.folder = QString::fromStdString(blocked.string()).toStdWString();
    progress->hide();
    dialog.Export();
    ASSERT_TRUE(WaitForExport(dialog));
    EXPECT_EQ(progress->Text(), QStringLiteral("以下单元的报表未能导出：单元3"));
    EXPECT_TRUE(fs::is_regular_file(blocked / "Flicker_Element_1.docx"));
    EXPECT_EQ(progress->Failed(), std::vector<int>{2});
}

TEST(Glimmer33ReportChild, ThePreviewShowsTheFirstUnitsDocumentAndAMissingTemplateKeepsIt)
{
    if (!Child())
        GTEST_SKIP();
    FinishedTest test;
    Boxes boxes;
    CSummaryChannelDlg dialog;
    dialog.SetTestData({1, 0, 1, 0, 0, 0, 0}, &test.eval, test.manager.get(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Tick(dialog, {0, 2});
    Shoot(dialog, "glimmer33-report-options.png");

    dialog.Preview();
    CSummaryPreView& preview = dialog.PreviewDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.CurrentUnit(), 0);
    ASSERT_NE(preview.Framer(0).GetSafeHwnd(), nullptr) << preview.Framer(0).ErrorText().toStdString();
    EXPECT_TRUE(preview.Framer(0).GetSafeHwnd()->isVisible());
    ASSERT_NE(preview.Framer(2).GetSafeHwnd(), nullptr);
    EXPECT_FALSE(preview.Framer(2).GetSafeHwnd()->isVisible());
    EXPECT_TRUE(preview.Thumbnail(1)->isVisible());
    EXPECT_FALSE(preview.Thumbnail(2)->isVisible());
    EXPECT_EQ(preview.Progress()->Bar()->value(), preview.Progress()->Bar()->maximum());
    ASSERT_NE(preview.Framer(0).Document(), nullptr);
    EXPECT_GT(DarkPixels(preview.Framer(0).Document()->render(0, QSize(595, 842))), 500);
    // The page is drawn by the viewer's own renderer: the shot waits for it.
    if (auto* renderer = preview.Framer(0).GetSafeHwnd()->findChild<QPdfPageRenderer*>()) {
        QSignalSpy rendered(renderer, &QPdfPageRenderer::pageRendered);
        preview.Framer(0).GetSafeHwnd()->repaint();
        if (rendered.isEmpty())
            rendered.wait(30000);
    }
    Shoot(preview, "glimmer33-report-preview.png");

    // The second thumbnail shows unit 3's document.
    QTest::mouseClick(preview.Thumbnail(1), Qt::LeftButton);
    EXPECT_EQ(preview.CurrentUnit(), 2);
    EXPECT_TRUE(preview.Thumbnail(1)->IsSelected());
    EXPECT_TRUE(preview.Framer(2).GetSafeHwnd()->isVisible());

    // Without the template: said, unit 1 not generated, its previous document still shown.
    const std::string before = preview.Report(0).GetDocumentPath();
    ASSERT_TRUE(fs::exists(before));
    preview.Report(0).SetTemplatePath((Folder() / "missing.dotx").string());
    dialog.Preview();
    EXPECT_TRUE(boxes.Saw(L"开始失败", L"报表模板丢失，无法生成结果报表！"));
    EXPECT_FALSE(preview.Report(0).Done());
    EXPECT_TRUE(preview.Report(2).Done());
    EXPECT_EQ(preview.Report(0).GetDocumentPath(), before);
    EXPECT_TRUE(fs::exists(before)) << "the failed generation deleted the previous document";
    EXPECT_NE(preview.Framer(0).GetSafeHwnd(), nullptr);

    // Exporting now names unit 1 instead of writing its old report or calling the export done.
    const fs::path out = Folder() / "export-missing";
    fs::create_directories(out);
    boxes.folder = QString::fromStdString(out.string()).toStdWString();
    dialog.Export();
    ASSERT_TRUE(WaitForExport(dialog));
    EXPECT_EQ(preview.ExportDialog()->Text(), QStringLiteral("以下单元的报表未能导出：单元1"));
    EXPECT_FALSE(fs::exists(
        out / (QString::fromStdWString(dialog.GetReportName(0)).toStdString() + "_Element_1.docx")));
    EXPECT_TRUE(fs::exists(
        out / (QString::fromStdWString(dialog.GetReportName(2)).toStdString() + "_Element_3.docx")));
    preview.hide();
}

namespace {

// The document's labelled values, its conclusion ("测试结论") and its period rows (by their number).
std::map<std::string, std::string> Values(const std::string& document)
{
    std::map<std::string, std::string> values;
    const std::string out =
        support::CommandOutput("/usr/bin/python3 " GLIMMER33_REPORT_CHECK " --values '" + document + "'");
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            values.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return values;
}

} // namespace

TEST(Glimmer33ReportChild, TheDocumentsTextsFollowTheTestModeAndThePltCheck)
{
    if (!Child())
        GTEST_SKIP();
    App();
    FlickerDataStore store;
    ASSERT_TRUE(store.LoadFile(WriteResultFile(Folder() / "texts.f33")));
    struct Case {
        const char* name;
        std::function<void(FlickerSettings&)> change;
        std::map<std::string, std::string> expected;
        size_t frames = 0; // the first frames only (0: all), as a test stopped early has them
    };
    const Case cases[] = {
        {"dmax test",
         [](FlickerSettings& s) {
             s.testMode = TEST_MODE_DMAX;
             s.manualDmaxLimit = 6;
             s.manualDmaxCheck = 1;
         },
         {{"dc限值", "dc (NA)"},
          {"dmax限值", "dmax (6.000000%)"},
          {"d(t)限值", "dt (NA)"},
          {"dc", "dmax模式下不测量"},
          {"d(t)", "dmax模式下不测量"}}},
        {"Plt not checked, rated 230.0 V",
         [](FlickerSettings& s) {
             s.pltCheck = 0;
             s.unValue = 230.0f;
         },
         // Three of its twelve periods: judged on them, it says that it ended early.
         {{"Plt", "0.652000无效数据"},
          {"额定电压", "230 V"},
          {"测试结论", "未完成（提前结束，完成3/12个周期）"}}},
        // Stopped in period 3, before the first Plt: no Plt of 0 judged "通过".
        {"stopped before the first Plt", [](FlickerSettings&) {}, {{"Plt", "未测得Plt"}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlickerSettings settings = store.Settings();
        c.change(settings);
        FrameList frames = store.Frames();
        if (c.frames)
            frames.resize(c.frames);
        FlickerEvaluation eval;
        eval.Init(frames, settings);
        FlickerReport report;
        int steps = 0;
        ASSERT_TRUE(report.Generate(ReportTexts{}, eval, 0, nullptr, ViewFlags{1, 1, 1, 1, 1, 1},
                                    [&steps] { ++steps; }));
        EXPECT_EQ(steps, 8);
        const auto values = Values(report.GetDocumentPath());
        for (const auto& [label, text] : c.expected) {
            const auto found = values.find(label);
            ASSERT_NE(found, values.end()) << label;
            EXPECT_EQ(found->second, text) << label;
        }
    }
}
