// The typed-value rating as a person does it: LiveViewDemo opens 电梯能效视图 on the simulated QW760, the
// wizard's three pages keep their defaults, "否，使用指定值" keeps 40 W and 10.8 Wh, Finish. The class-limit
// and detail tables the view then shows equal vdi4707_ref.py's rating (numpy, written from the guideline's
// tables apart from the C++), and the screenshot screenshots/lift-table.png shows the lift's own class,
// row B of category 1, green; the wizard's three pages go to screenshots/lift-wizard-1.png to -3.png.
#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

std::map<std::string, double> Reference()
{
    std::map<std::string, double> out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen("/usr/bin/python3 " LIFT_REF, "r"), ::pclose);
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream s(line);
        std::string name;
        double value = 0;
        if (s >> name >> value)
            out[name] = value;
    }
    return out;
}

QString Fixed(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromUtf8(buffer);
}

} // namespace

TEST(LiftgaugeDemo, TypedValuesShowTheReferenceRatingWithTheLiftsClassGreen)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = support::DataRoot("liftgauge-demo");
    fs::create_directories(root);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    const fs::path shot = support::ScreenshotFolder() / "lift-table.png";
    fs::remove(shot);
    std::vector<std::string> pages;
    for (int k = 1; k <= 3; ++k) {
        pages.push_back(
            (support::ScreenshotFolder() / ("lift-wizard-" + std::to_string(k) + ".png")).string());
        fs::remove(pages.back());
    }
    const support::DemoRun run = support::RunLiveViewDemo(x, root, {"--model",      "QW760",
                                                                    "--plugin",     "Liftgauge",
                                                                    "--press",      "配置向导",
                                                                    "--do",         "shot:" + pages[0],
                                                                    "--press",      "下一步",
                                                                    "--do",         "shot:" + pages[1],
                                                                    "--press",      "下一步",
                                                                    "--click",      "10032",
                                                                    "--do",         "shot:" + pages[2],
                                                                    "--press",      "完成",
                                                                    "--seconds",    "1",
                                                                    "--dump",       "10035",
                                                                    "--dump",       "10036",
                                                                    "--screenshot", shot.string()},
                                                          {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    for (const std::string& page : pages)
        EXPECT_TRUE(fs::exists(page)) << page;

    const auto ref = Reference();
    ASSERT_TRUE(ref.count("overall_class"));
    const std::vector<QStringList> classes = Rows(run.out, "10035");
    ASSERT_GE(classes.size(), 8u);
    EXPECT_EQ(classes[0].join(QLatin1Char('|')), QStringLiteral("能效等级|1|2|3|4|5"));
    for (int j = 0; j < 7; ++j) {
        ASSERT_EQ(classes[j + 1].size(), 6) << j;
        EXPECT_EQ(classes[j + 1][0], QString(QChar('A' + j)));
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(classes[j + 1][k],
                      Fixed(j < 6 ? "≤ %.2f" : "> %.2f",
                            ref.at("limit_" + std::to_string(k) + "_" + std::to_string(j))))
                << j << " " << k;
    }
    const std::vector<QStringList> details = Rows(run.out, "10036");
    ASSERT_GE(details.size(), 7u);
    const QString unit = QStringLiteral(" mWh/(kg \u00b7m)");
    EXPECT_EQ(details[3][3], QString(QChar('A' + static_cast<int>(ref.at("overall_class")))));
    EXPECT_EQ(details[3][3], QStringLiteral("B"));
    EXPECT_EQ(details[3][5], Fixed("%.3f", ref.at("specific_travel")) + unit);
    EXPECT_EQ(details[6][1], Fixed("%.3f", ref.at("total_specific")) + unit);
    EXPECT_EQ(details[6][1], QStringLiteral("3.884") + unit);
    EXPECT_EQ(details[6][3], Fixed("%.3f kWh", ref.at("yearly")));
    EXPECT_EQ(details[6][3], QStringLiteral("643.130 kWh"));
    EXPECT_EQ(details[4][5], Fixed("%.3f Wh", ref.at("running_energy")));
    EXPECT_EQ(details[5][3], Fixed("%.3f Wh", ref.at("standby_energy")));

    // The green cell: one sixth of the table wide, in the second row of the upper table, second column.
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    QRect green;
    for (int y = 0; y < image.height(); ++y)
        for (int px = 0; px < image.width(); ++px)
            if (image.pixel(px, y) == qRgb(0, 255, 0))
                green |= QRect(px, y, 1, 1);
    ASSERT_FALSE(green.isNull());
    EXPECT_NEAR(green.left(), image.width() / 6.0, 12) << green.left();
    EXPECT_NEAR(green.width(), image.width() / 6.0, 12) << green.width();
    EXPECT_LT(green.bottom(), image.height() / 2);
    EXPECT_GT(green.height(), 15);
}
