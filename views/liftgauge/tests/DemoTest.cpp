// The typed-value rating as a person does it: LiveViewDemo opens 电梯能效视图 on the simulated QW760, the
// wizard's three pages keep their defaults, "否，使用指定值" keeps 40 W and 10.8 Wh, Finish. The class-limit
// and detail tables the view then shows equal vdi4707_ref.py's rating (numpy, written from the guideline's
// tables apart from the C++), and the screenshot screenshots/lift-table.png shows the lift's own class,
// row B of category 1, green; the wizard's three pages go to screenshots/lift-wizard-1.png to -3.png.
#include "base/ProgramFolder.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

std::map<std::string, double> Reference(const std::string& args = {})
{
    std::map<std::string, double> out;
    const std::string command = "/usr/bin/python3 " LIFT_REF " " + args;
    std::istringstream lines(support::CommandOutput(command));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream s(line);
        std::string name;
        double value = 0;
        if (s >> name >> value)
            out[name] = value;
    }
    return out;
}

// One query to the simulator on a link of its own (the demo has ended): its reply line.
std::string AskSimulator(int port, const std::string& query)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
        const std::string text = query + ";";
        if (::send(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
            for (char c = 0; ::recv(fd, &c, 1, 0) == 1 && c != '\n';)
                reply += c;
    }
    ::close(fd);
    return reply;
}

// The lines of the demo's output that begin with the prefix, without it.
std::vector<std::string> Lines(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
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

// The online measurement as a person does it on a simulated QW760 of four elements playing
// sim/scenarios/lift.json (elements 1 to 3: a trip of 1200 W each from 5 s to 15 s, 13.333 W each from 60 s
// on): the wizard's measurement page wires elements 1 to 3 as 3P4W (data units ΣA and 单元4) at 250 ms, the
// running test runs 30 s and the standby test 90 s, the cursors take 1-25 s of the energy and 65-85 s of
// the power, and the data analysis finds 10 Wh and 40 W on ΣA. The rating equals vdi4707_ref.py's for
// those two values, both certificates are exported under the base name "cert", and the simulator saw the
// set-up before each test and the integration ended and the sensors off after each. Writes
// screenshots/lift-trend.png (the chart with the four cursors) and lift-measure.png (the page).
TEST(LiftgaugeDemo, TheOnlineMeasurementRatesTheLiftFromTheChosenStretches)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--elements", "4", "--cards", "5A,5A,5A,5A", "--scenario", LIFT_SCENARIO});
    ASSERT_TRUE(sim.started());
    const fs::path root = support::DataRoot("liftgauge-online");
    fs::create_directories(root);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    const fs::path out = root / "export";
    fs::create_directories(out);
    const fs::path trend = support::ScreenshotFolder() / "lift-trend.png";
    const fs::path measure = support::ScreenshotFolder() / "lift-measure.png";
    fs::remove(trend);
    fs::remove(measure);
    const support::DemoRun run = support::RunLiveViewDemo(x, root, {"--model",    "QW760",
                                                                    "--address",  "127.0.0.1",
                                                                    "--port",     std::to_string(sim.port()),
                                                                    "--elements", "4",
                                                                    "--plugin",   "Liftgauge",
                                                                    "--save",     (out / "cert").string(),
                                                                    "--press",    "配置向导",
                                                                    "--press",    "下一步",
                                                                    "--press",    "下一步",
                                                                    "--press",    "下一步",
                                                                    "--click",    "10068",
                                                                    "--click",    "3P4W",
                                                                    "--do",       "text?:10056",
                                                                    "--do",       "text?:10057",
                                                                    "--do",       "shot:" + measure.string(),
                                                                    "--press",    "完成",
                                                                    "--command",  "201",
                                                                    "--do",       "wait:30000",
                                                                    "--command",  "202",
                                                                    "--command",  "203",
                                                                    "--do",       "wait:90000",
                                                                    "--command",  "204",
                                                                    "--do",       "cursors:运行能耗=1,25",
                                                                    "--do",       "cursors:功率=65,85",
                                                                    "--do",       "shot:" + trend.string(),
                                                                    "--command",  "205",
                                                                    "--do",       "text?:10066",
                                                                    "--do",       "text?:10065",
                                                                    "--press",    "确定",
                                                                    "--command",  "401",
                                                                    "--click",    "10092",
                                                                    "--click",    "10093",
                                                                    "--click",    "10090",
                                                                    "--press",    "关闭",
                                                                    "--seconds",  "1",
                                                                    "--dump",     "10036"},
                                                          {}, 280s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("text 10056 [ΣA]"));
    EXPECT_TRUE(run.Says("text 10057 [250]"));
    EXPECT_TRUE(run.Says("text 10066 [10.0000]"));
    EXPECT_TRUE(run.Says("text 10065 [40.0000]"));
    EXPECT_TRUE(fs::exists(trend));
    EXPECT_TRUE(fs::exists(measure));
    EXPECT_EQ(Lines(run.out, "box 导出: "), (std::vector<std::string>{"导出证书成功,现在是否需要打开？"}));

    const auto ref = Reference("trip_wh=10 standby_w=40");
    ASSERT_TRUE(ref.count("overall_class"));
    const std::vector<QStringList> details = Rows(run.out, "10036");
    ASSERT_GE(details.size(), 7u);
    const QString unit = QStringLiteral(" mWh/(kg \u00b7m)");
    EXPECT_EQ(details[3][3], QString(QChar('A' + static_cast<int>(ref.at("overall_class")))));
    EXPECT_EQ(details[3][5], Fixed("%.3f", ref.at("specific_travel")) + unit);
    EXPECT_EQ(details[6][1], Fixed("%.3f", ref.at("total_specific")) + unit);
    EXPECT_EQ(details[6][3], Fixed("%.3f kWh", ref.at("yearly")));
    EXPECT_EQ(details[4][5], Fixed("%.3f Wh", ref.at("running_energy")));
    EXPECT_EQ(details[5][3], Fixed("%.3f Wh", ref.at("standby_energy")));

    // Both certificates under the base name, with the rating of the two measured values.
    for (const char* name : {"cert_clr.docx", "cert_wb.docx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(out / name));
        const std::string command = std::string("/usr/bin/python3 ") + LIFT_READ_CERTIFICATE + " '" +
                                    (out / name).string() + "' '" + Utility::GetProgramFolder() +
                                    "/skin/EnergyLevel/'";
        const std::string read = support::CommandOutput(command);
        EXPECT_NE(read.find("StandbyDemand=" + Fixed("%.2f W", 40.0).toStdString()), std::string::npos)
            << read;
        EXPECT_NE(read.find("YearDemand=" + Fixed("%.2f kWh", ref.at("yearly")).toStdString()),
                  std::string::npos)
            << read;
        EXPECT_NE(read.find(std::string("picture ") +
                            static_cast<char>('A' + static_cast<int>(ref.at("overall_class")))),
                  std::string::npos)
            << read;
    }

    // What the instrument was told: the set-up before each test, the integration ended and every sensor off
    // after each.
    std::vector<std::string> told;
    std::istringstream history(AskSimulator(sim.port(), ":SIMulator:HISTory?"));
    for (std::string h; history >> h;) {
        if (h.back() == '?')
            continue;
        for (char& c : h)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        told.push_back(h);
    }
    // Each test: the set-up in its order, then at its stop the integration stopped and reset and each
    // element's sensor switched off (the device's own connection commands come before each).
    std::vector<std::string> block = {":INP:INTE", ":INPUT:WIRING", ":INTEGRATE:MODE", ":RATE"};
    for (int e = 1; e <= 4; ++e) {
        const std::string n = std::to_string(e);
        for (const char* h :
             {":INPUT:CURRENT:EXTSENSOR:ELEMENT", ":INPUT:VOLTAGE:RANGE:ELEMENT",
              ":INPUT:CURRENT:RANGE:ELEMENT", ":INPUT:CURRENT:SRATIO:ELEMENT",
              ":INPUT:FILTER:CURRENT:FREQUENCY:ELEMENT", ":INPUT:FILTER:VOLTAGE:FREQUENCY:ELEMENT",
              ":INPUT:FILTER:CURRENT:LINE:ELEMENT", ":INPUT:FILTER:VOLTAGE:LINE:ELEMENT"})
            block.push_back(h + n);
        block.push_back(":INPUT:SCALING:STATE:ALL");
        for (const char* h :
             {":INPUT:SCALING:SFACTOR:ELEMENT", ":INPUT:SCALING:CT:ELEMENT", ":INPUT:SCALING:PT:ELEMENT"})
            block.push_back(h + n);
    }
    for (const char* h : {":INTEGRATE:START", ":INP:LEAV", ":INTEGRATE:STOP", ":INTEGRATE:RESET"})
        block.push_back(h);
    for (int e = 1; e <= 4; ++e)
        block.push_back(":INPUT:CURRENT:EXTSENSOR:ELEMENT" + std::to_string(e));
    const auto join = [](const std::vector<std::string>& headers) {
        std::string text;
        for (const std::string& h : headers)
            text += h + " ";
        return text;
    };
    const std::string all = join(told), one = join(block);
    int tests = 0;
    for (std::size_t at = all.find(one); at != std::string::npos; at = all.find(one, at + one.size()))
        ++tests;
    EXPECT_EQ(tests, 2) << all;
    // Nothing else set the integration going.
    EXPECT_EQ(std::count(told.begin(), told.end(), ":INTEGRATE:START"), 2);
}
