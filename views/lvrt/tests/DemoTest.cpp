// The load test as a person runs it: LiveViewDemo opens 负载视图 of Sagrider on the simulated QW750, the
// form's "加载文件" is answered with a raw-wave recording written by make_rawwave.py (a dip at 1.0 s for
// 0.5 s to 20 %), "启动测试" parses it behind the progress window. The curve list then holds the test's
// curves (72 rows: every curve but the half-cycle power factor), the chart the parsed waves; the window
// goes to the build folder's screenshots/lvrt-demo-load.png. The no-load view's list holds nine rows.
#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<QStringList> Rows(const std::string& out, const std::string& name)
{
    std::vector<QStringList> rows;
    bool in = false;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'))) {
        if (in && line == QStringLiteral("dump end"))
            return rows;
        if (in)
            rows.push_back(line.split(QLatin1Char('\t')));
        else if (line == QString::fromStdString("dump " + name))
            in = true;
    }
    return {};
}

// The curve rows of a dumped list: lines indented below a group (curves sit one level or two down).
int CurveRows(const std::vector<QStringList>& rows)
{
    int n = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const bool next = k + 1 < rows.size();
        const auto depth = [](const QStringList& r) {
            const QString text = r.value(0).isEmpty() ? r.value(1) : r.value(0);
            int d = 0;
            while (d < text.size() && text[d] == QLatin1Char(' '))
                ++d;
            return d;
        };
        // A row is a curve when the row after it is not deeper (it has no children).
        if (!next || depth(rows[k + 1]) <= depth(rows[k]))
            ++n;
    }
    return n;
}

fs::path Root(const char* name)
{
    const fs::path root = support::DataRoot(name);
    fs::create_directories(root);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    return root;
}

TEST(LvrtDemo, TheLoadTestParsesALoadedRecording)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = Root("lvrt-demo");
    const fs::path csv = root / "dip.csv";
    ASSERT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv.string() +
                           " --seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100")
                              .c_str()),
              0);
    const fs::path shot = fs::path(LVRT_SCREENSHOTS) / "lvrt-demo-load.png";
    fs::create_directories(shot.parent_path());
    fs::remove(shot);
    const support::DemoRun run = support::RunLiveViewDemo(
        x, root,
        {"--model", "QW750", "--plugin", "Sagrider", "--view", "负载视图", "--import", csv.string(),
         "--press", "加载文件", "--command", "1100", "--seconds", "20", "--screenshot", shot.string(),
         "--dump", "WaveShowControlView"},
        {}, std::chrono::seconds(200));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.Says("files open: 1")) << run.out;
    EXPECT_EQ(run.out.find("box "), std::string::npos) << run.out; // no message: the parse succeeded
    EXPECT_TRUE(run.Says("screenshot " + shot.string() + " written")) << run.out;
    const auto rows = Rows(run.out, "WaveShowControlView");
    ASSERT_FALSE(rows.empty()) << run.out;
    EXPECT_EQ(CurveRows(rows), 72) << run.out;
    // The recording stays where the user keeps it.
    EXPECT_TRUE(fs::exists(csv));
}

TEST(LvrtDemo, TheNoLoadViewListsNineCurves)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = Root("lvrt-demo-noload");
    const support::DemoRun run =
        support::RunLiveViewDemo(x, root,
                                 {"--model", "QW750", "--plugin", "Sagrider", "--view", "空载视图",
                                  "--command", "1103", "--seconds", "3", "--dump", "WaveShowControlView"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(CurveRows(Rows(run.out, "WaveShowControlView")), 9) << run.out;
}

} // namespace
