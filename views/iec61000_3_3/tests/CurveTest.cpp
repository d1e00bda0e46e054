// The curve views as a person sees them, under an X server of the test's own (the GL chart needs a real
// window system): the CPF view of a result file with units 1 and 3 draws its stippled grid in
// RGB(227, 227, 227) and each unit's curve where cpf_pixels.py (written apart, reading the file's CPF
// blocks) puts its points; its bitmap export opens in PIL with the header's fields; a 401-pixel chart
// captures rows of 404 pixels with white beyond the window; paints within 300 ms render once. The trends
// and the IFS view read the same file, the result-file list lists it. Writes screenshots/glimmer33-cpf.png,
// glimmer33-dmax.png and glimmer33-list.png into the build folder.

#include "tests/support/CommandOutput.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"
#include "views/iec61000_3_3/CurveViews.h"
#include "views/iec61000_3_3/DataListPane.h"

#include "compat/ui/bizchart/CXTPChartControl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <dlfcn.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace glimmer33;

namespace {

constexpr const char* kChildVariable = "ORVIX_GLIMMER33_CURVES_CHILD";

fs::path Folder()
{
    const fs::path f = fs::temp_directory_path() / ("glimmer33-curves-" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
}

// A test of 4 units where units 1 and 3 measured: three plain updates, then one with a new Pst that carries
// each unit's CPF points and IFS samples. Unit 1's curve falls linearly over the decades, unit 3's falls
// faster (the share above a level squared).
std::string WriteResultFile(const fs::path& folder, FlickerDataStore& store)
{
    FlickerFrame plain;
    plain.units.resize(4);
    for (int u = 0; u < 4; ++u) {
        plain.units[u].dc = 0.1 * (u + 1);
        plain.units[u].dmax = 0.2 * (u + 1);
        plain.units[u].dt = 0;
    }
    for (int k = 0; k < 3; ++k)
        store.AddFrame(plain, 4);
    FlickerFrame pst = plain;
    pst.ifs.resize(4);
    pst.cpf.resize(4);
    for (int u : {0, 2}) {
        pst.units[u].pstNew = 1;
        pst.units[u].pst = 0.5;
        pst.units[u].cpfCount = 1024;
        pst.units[u].ifsCount = 4800;
        for (int j = 0; j < 1024; ++j) {
            const double share = 1.0 - j / 1023.0;
            pst.cpf[u].push_back({static_cast<float>(0.01 * std::pow(10.0, 6.0 * j / 1023)),
                                  static_cast<float>(100.0 * (u == 0 ? share : share * share))});
        }
        for (int k = 0; k < 4800; ++k)
            pst.ifs[u].push_back(static_cast<float>((u + 1) * 0.001 * (k % 480)));
    }
    store.AddFrame(pst, 4);
    FlickerSettings settings = FlickerSettings::Defaults();
    settings.units = {1, 0, 1, 0, 0, 0, 0};
    const std::string path = (folder / "curves.f33").string();
    EXPECT_TRUE(store.SaveFile(VERDICT_PASS, path, settings));
    return path;
}

void ShowCurves()
{
    // Mesa's driver stays loaded until the process ends, so that what it keeps shows under its own name
    // in the leak report (the suite's suppressions name system libraries only).
    // Its software renderer draws on this thread: worker threads still ending when the process ends upset
    // the leak check's stop of all threads.
    ::setenv("LP_NUM_THREADS", "0", 1);
    for (const char* driver : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        ::dlopen(driver, RTLD_NOW | RTLD_NODELETE);
    support::ScreenshotApp app("Glimmer33CurveTests");
    const fs::path folder = Folder();
    // The running test's store (it keeps the IFS samples, which a result file does not) and the file's.
    FlickerDataStore live;
    const std::string file = WriteResultFile(folder, live);
    FlickerDataStore store;
    ASSERT_TRUE(store.LoadFile(file));
    const std::array<uint8_t, kMaxUnits> units = {1, 0, 1, 0, 0, 0, 0};

    QWidget window;
    window.setWindowTitle(QStringLiteral("CPF视图"));
    window.resize(556, 440);
    CResultViewManager manager(&window);
    manager.testFinished = true;
    manager.ToggleView(309);
    auto* cpf = static_cast<CCPFView*>(manager.View(309));
    ASSERT_NE(cpf, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    manager.Layout();
    manager.NotifyViews(300, 102, &units);
    manager.NotifyViews(300, 103, &store);
    EXPECT_EQ(cpf->Units()->count(), 2);
    EXPECT_EQ(cpf->Units()->itemText(1), QStringLiteral("单元3"));
    ASSERT_NE(cpf->Chart()->context(), nullptr) << "no GL context";

    // Each unit's bitmap export, and cpf_pixels.py maps the file's points into it.
    for (int unit : {0, 2}) {
        SCOPED_TRACE(unit);
        const fs::path unitFolder = folder / ("unit" + std::to_string(unit));
        fs::create_directories(unitFolder);
        EXPECT_EQ(cpf->ExportTo(nullptr, unit, unitFolder.string()), 1);
        const std::string bmp = (unitFolder / "temp.bmp").string();
        ASSERT_TRUE(fs::exists(bmp));
        const std::string out = support::CommandOutput("/usr/bin/python3 " GLIMMER33_CPF_PIXELS " " + file +
                                                       " " + bmp + " " + std::to_string(unit) + " 2>&1");
        EXPECT_NE(out.find("curve found at every point"), std::string::npos) << out;
        EXPECT_NE(out.find("grid 227"), std::string::npos) << out;
        EXPECT_NE(out.find("header ok"), std::string::npos) << out;
    }
    // The export leaves the view as the user had it.
    EXPECT_EQ(cpf->SelectedUnit(), 0);
    EXPECT_EQ(cpf->geometry().width(), 556);

    // Unit 3 chosen in the selector: the series takes its points.
    cpf->Units()->setCurrentIndex(1);
    emit cpf->Units()->activated(1);
    EXPECT_EQ(cpf->SelectedUnit(), 2);
    QTest::qWait(400);
    QPixmap shot = window.screen()->grabWindow(window.winId());
    ASSERT_FALSE(shot.isNull());
    fs::create_directories(fs::path(GLIMMER33_CPF_SHOT).parent_path());
    ASSERT_TRUE(shot.save(QStringLiteral(GLIMMER33_CPF_SHOT)));

    // Paints within 300 ms render once; one more than 300 ms after the last render renders.
    COrvixChartControl* chart = cpf->Chart();
    uint32_t now = 100000;
    chart->SetClock([&now] { return now; });
    const auto paintOnce = [chart] {
        const int paints = chart->PaintCount();
        chart->update();
        return QTest::qWaitFor([&] { return chart->PaintCount() > paints; }, 5000);
    };
    ASSERT_TRUE(paintOnce());
    const int first = chart->RenderCount();
    now += 200;
    ASSERT_TRUE(paintOnce());
    EXPECT_EQ(chart->RenderCount(), first);
    now += 101; // 301 ms after the render
    ASSERT_TRUE(paintOnce());
    EXPECT_EQ(chart->RenderCount(), first + 1);

    // A chart 401 pixels wide: rows of 404 pixels, the three beyond the window white.
    CCPFPointCollection series; // outlives the chart
    COrvixChartControl narrow(&window);
    narrow.AddSeries(&series);
    narrow.setGeometry(0, 0, 401, 120);
    narrow.show();
    QTest::qWait(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return narrow.context() != nullptr; }, 5000));
    EXPECT_EQ(narrow.Plot().right, 399.0f);
    EXPECT_EQ(narrow.Plot().top, 100.0f);
    int w = 0, h = 0;
    const uint8_t* rows = narrow.CaptureImage(w, h);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(w, 404);
    EXPECT_EQ(h, 120);
    bool beyondWhite = true;
    for (int y = 0; y < h; ++y)
        for (int x = 401; x < 404; ++x)
            for (int c = 0; c < 3; ++c)
                beyondWhite = beyondWhite && rows[(static_cast<size_t>(y) * 404 + x) * 3 + c] == 0xFF;
    EXPECT_TRUE(beyondWhite);
    // The frame's bottom line (0.2 grey) runs along y 2 from x 20.
    bool frameLine = false;
    for (int y = 1; y <= 3; ++y) {
        const uint8_t* px = rows + (static_cast<size_t>(y) * 404 + 100) * 3;
        frameLine = frameLine || (px[0] == 51 && px[1] == 51 && px[2] == 51);
    }
    EXPECT_TRUE(frameLine);

    // The trends and the IFS view over the same file.
    manager.SetFrames(store.Frames());
    manager.ToggleView(306);
    manager.ToggleView(310);
    manager.NotifyViews(300, 100, &units);
    manager.NotifyViews(300, 105, &live);
    auto* dmax = static_cast<CResultTrend*>(manager.View(306));
    dmax->SetData(store.Frames());
    auto& points = dmax->Chart()->GetContent().GetSeries(0).GetPoints();
    ASSERT_EQ(points.GetCount(), 4);
    EXPECT_EQ(points.GetAt(0).GetArgumentValue(), 0);
    EXPECT_DOUBLE_EQ(points.GetAt(3).GetValue(), 0.2);
    auto* ifs = static_cast<CCXTPIFSView*>(manager.View(310));
    EXPECT_EQ(ifs->Chart()->GetContent().GetSeries(0).GetPoints().GetCount(), 4800);
    EXPECT_EQ(ifs->ExportTo(nullptr, 2, folder.string()), 0);
    EXPECT_TRUE(fs::exists(folder / "temp.jpg"));
    EXPECT_EQ(ifs->SelectedUnit(), 0);
    // After a trend's export the argument axis shows frames 0 to 20 and scrolls.
    EXPECT_EQ(dmax->ExportTo(nullptr, 2, folder.string()), 1);
    double lo = 0, hi = 0;
    dmax->Chart()->GetContent().GetDiagram().GetAxisX().GetViewRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 20);
    EXPECT_TRUE(dmax->Chart()->GetContent().GetDiagram().IsAllowScroll());
    EXPECT_EQ(dmax->SelectedUnit(), 2);
    // The largest and smallest value beside the curve are unit 3's, not unit 1's.
    EXPECT_EQ(dmax->LargestText(), QStringLiteral("0.600000"));
    EXPECT_EQ(dmax->SmallestText(), QStringLiteral("0.600000"));
    EXPECT_EQ(dmax->findChild<QLabel*>(QStringLiteral("9577"))->text(), QStringLiteral("0.600000"));
    EXPECT_DOUBLE_EQ(dmax->Chart()->GetContent().GetSeries(0).GetPoints().GetAt(3).GetValue(), 0.6);

    // The trend and the result-file list as a person sees them.
    manager.SetViewVisible(309, false);
    manager.SetViewVisible(310, false);
    manager.Layout();
    QTest::qWait(300);
    QPixmap trend = window.screen()->grabWindow(window.winId());
    ASSERT_TRUE(trend.save(QString::fromStdString(
        fs::path(GLIMMER33_CPF_SHOT).replace_filename("glimmer33-dmax.png").string())));
    std::ofstream(folder / "DataList.xml") << "<DataList />";
    CDataList list;
    list.resize(760, 300);
    list.Attach((folder / "DataList.xml").string(), folder.string());
    ASSERT_EQ(list.Table()->rowCount(), 1);
    EXPECT_EQ(list.Table()->item(0, 1)->text(), QStringLiteral("常规模式"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::qWait(200);
    QPixmap listShot = list.screen()->grabWindow(list.winId());
    ASSERT_TRUE(listShot.save(QString::fromStdString(
        fs::path(GLIMMER33_CPF_SHOT).replace_filename("glimmer33-list.png").string())));
    fs::remove_all(folder);
}

} // namespace

TEST(Glimmer33Curves, TheCpfViewDrawsEachUnitsCurveWherePythonPutsItsPoints)
{
    if (std::getenv(kChildVariable)) {
        ShowCurves();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(GLIMMER33_CPF_SHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "Glimmer33Curves.*", kChildVariable, 100s), 0);
    EXPECT_TRUE(std::filesystem::exists(GLIMMER33_CPF_SHOT));
}
