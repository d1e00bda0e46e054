// The report of an offline load test as a person sees it: a raw-wave recording written by make_rawwave.py
// (a dip at 1.0 s for 0.5 s to 20 %, reactive current after 30 ms) parsed through the view's own flow, the
// report command, "预览报表" in the report options, and the document previewed inside the preview dialog
// (LibreOffice converts it). The document is read back by python-docx against lvrt_ref.py and the preview
// goes to screenshots/lvrt-report-preview.png in the build folder (child process on an Xvfb of the test's
// own, as the other screenshot tests do).

#include "compat/winmsg/headless/HeadlessWindow.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"
#include "views/lvrt/settings/SettingView.h"
#include "views/lvrt/settings/SettingDlg.h"
#include "views/lvrt/testviews/BaseMainTestView.h"
#include "tests/support/TempFolder.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "report/cover_info/IReportBase.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>

using namespace std::chrono_literals;

namespace {

namespace wm = compat::winmsg;

constexpr const char* kChildVariable = "ORVIX_LVRT_REPORT_SCREENSHOT_CHILD";

std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::map<std::string, double> Values(const std::string& text)
{
    std::map<std::string, double> values;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::strtod(line.c_str() + eq + 1, nullptr);
        at = end + 1;
    }
    return values;
}

int DarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}

bool WaitFor(const std::function<bool()>& done, int ms = 90000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void PreviewTheReport()
{
    support::TempFolder data;
    ::setenv("ORVIX_DATA_DIR", data.File("").c_str(), 1);
    // The cover dialog keeps what it shows in the per-user store: here one of the test's own.
    ::setenv("XDG_CONFIG_HOME", data.File("config").c_str(), 1);
    support::ScreenshotApp app("LvrtReportScreenshotTests");
    wm::QtMessageLayer layer;
    wm::HeadlessUser user;
    user.AnswerWith([](const wm::Question&) { return wm::IDOK; });

    support::TempFolder dir{"lvrt"};
    const std::string csv = dir.File("dip.csv");
    ASSERT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv +
                           " --seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100")
                              .c_str()),
              0);
    std::filesystem::create_directories(Utility::GetConfigFolder());
    WritePrivateProfileString("LVRT", "CacheMiB", "16",
                              Utility::JoinPath(Utility::GetConfigFolder(), "App.ini").c_str());

    QWidget host;
    host.resize(1200, 800);
    lvrt::LoadTestView view;
    view.Create(&host);
    host.show();
    TestSettings& s = view.settings();
    s.ratedVoltage = 230;
    s.ratedPower = 6900;
    s.reactiveCurrent = 9;
    s.dropVoltage = 300;
    s.dataDirPath = dir.File("") + "/";

    const auto previous = wm::SetFileAsker([&csv](const wm::FileQuestion&) {
        return std::vector<std::wstring>{std::filesystem::path(csv).wstring()};
    });
    auto* load = view.SettingsPane()->findChild<QPushButton*>(QStringLiteral("1062"));
    ASSERT_TRUE(load);
    load->click();
    ASSERT_TRUE(WaitFor([&] { return !view.Files().empty(); }));
    wm::SetFileAsker(previous);
    view.OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return view.testStatus() == 0 && view.PaneFlags()[1] == 1; }));
    ASSERT_TRUE(user.Questions().empty());

    // The report command builds the report of the new test, then the options run until they are closed:
    // "预览报表" asks for the preview.
    lvrt::CReportConfig* options = view.ReportOptions();
    ASSERT_TRUE(options);
    // Pressed once the options are shown: the build before them runs its own conversion loop.
    QTimer press;
    press.setInterval(50);
    QObject::connect(&press, &QTimer::timeout, options, [&press, options] {
        if (!options->isVisible())
            return;
        press.stop();
        options->findChild<QPushButton*>(QStringLiteral("1059"))->click();
        QTimer::singleShot(300, options, [options] { options->reject(); });
    });
    press.start();
    view.OnToolbarCommand(1104, nullptr, 0);
    EXPECT_FALSE(options->isVisible());
    lvrt::CSummaryPreView* preview = view.ReportPreview();
    ASSERT_TRUE(WaitFor([&] { return preview->isVisible(); }));
    lvrt::CDocReportView* document = view.ReportWindow();
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->IsOpen()) << document->ErrorText().toStdString();
    ASSERT_TRUE(document->Document());
    EXPECT_GE(document->Document()->pageCount(), 1);
    // The page is rendered and painted on later turns of the event loop: the picture waits for its text.
    host.hide(); // the preview opens where the view is
    preview->raise();
    QImage shot;
    WaitFor([&] { return DarkPixels(preview->grab().toImage()) > 1000; }, 30000);
    WaitFor(
        [&] {
            shot = preview->screen()->grabWindow(preview->winId()).toImage();
            return DarkPixels(shot) > 1000;
        },
        30000);
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QStringLiteral(LVRT_REPORT_SCREENSHOT)));
    EXPECT_GT(DarkPixels(shot), 1000);

    // The document against the recording's own evaluation of the marks the parse found (nobody moved one).
    const auto ref = Values(Shell("/usr/bin/python3 " LVRT_REF " " + csv +
                                  " --rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300 --evaluated"));
    ASSERT_TRUE(ref.count("StartLowTime"));
    const QJsonObject read =
        QJsonDocument::fromJson(QByteArray::fromStdString(Shell("/usr/bin/python3 " LVRT_READ_REPORT " '" +
                                                                document->DocumentPath() + "'")))
            .object();
    const QJsonObject marks = read.value("bookmarks").toObject();
    auto number = [&](const char* mark) { return marks.value(mark).toString().toDouble(); };
    const struct {
        const char* mark;
        double expected, tolerance;
    } checks[] = {
        {"StartLowTime", ref.at("StartLowTime"), 0.002},
        {"EndLowTime", ref.at("EndLowTime"), 0.002},
        {"KeepTimes", ref.at("KeepTimes") * 1000, 2},
        {"QRespondTime", ref.at("QRespondTime") * 1000, 2},
        {"PRestoreTime", ref.at("PRestoreTime"), 0.02},
        {"BeforeDropU1", ref.at("BeforeDropU1"), ref.at("BeforeDropU1") * 0.005},
        {"OnDropU1", ref.at("OnDropU1"), ref.at("OnDropU1") * 0.005},
        {"AfterDropU1", ref.at("AfterDropU1"), ref.at("AfterDropU1") * 0.005},
        {"BetweenUa", ref.at("BetweenUa"), ref.at("BetweenUa") * 0.005},
        {"BetweenIa", ref.at("BetweenIa"), ref.at("BetweenIa") * 0.005},
        {"BeforeDropP", ref.at("BeforeDropP") / 1000, ref.at("BeforeDropP") / 1000 * 0.005},
        {"BetweenP", ref.at("BetweenP") / 1000, ref.at("BetweenP") / 1000 * 0.01},
        {"IQRespondAve", ref.at("IQRespondAve"), 0.05},
        {"PRespondSpeed", ref.at("PRespondSpeed"), std::fabs(ref.at("PRespondSpeed")) * 0.01},
    };
    for (const auto& c : checks) {
        ASSERT_TRUE(marks.contains(c.mark)) << c.mark;
        EXPECT_NEAR(number(c.mark), c.expected, c.tolerance) << c.mark;
    }
    // The reactive current lasts about 455 ms here: the nearest step is 625 (the next ones lie at 150 and
    // 1018, so anything between 388 and 821 gives it).
    const double lasting = (ref.at("IQWindowEnd") - ref.at("QRespondEnd")) * 1000;
    ASSERT_GT(lasting, 388);
    ASSERT_LT(lasting, 821);
    EXPECT_EQ(marks.value("ULowResponseTime").toString(), QStringLiteral("625.00 "));
    EXPECT_EQ(marks.value("IQRespond").toString(), QStringLiteral("9.00 "));
    EXPECT_EQ(marks.value("RunThroughWaveText").toString(), QStringLiteral("图1 穿越波形"));
    EXPECT_EQ(marks.value("BeforeDropUdc").toString(), QStringLiteral("------")); // no DC in a raw-wave file
    EXPECT_EQ(read.value("pictures").toInt(), 3);
    // Each chart, drawn at the chart's size on the screen, is shown whole in the page's text column.
    EXPECT_EQ(std::system(("/usr/bin/python3 " LVRT_CHECK_PICTURE_FIT " --no-frames '" +
                           document->DocumentPath() + "' 3")
                              .c_str()),
              0);

    // A second preview without a change shows the same document; a new unit name rebuilds it, on the
    // preview and on the export.
    // The cover's test time follows the clock until then: it is held, as a person would leave it.
    for (QTimer* clock : options->findChildren<QTimer*>())
        clock->stop();
    view.OnMessage(lvrt::kMsgReportPreview, 0, 0);
    const std::string first = view.ReportWindow()->DocumentPath();
    view.OnMessage(lvrt::kMsgReportPreview, 0, 0);
    EXPECT_EQ(view.ReportWindow()->DocumentPath(), first);
    auto* unit = options->findChild<QLineEdit*>(QStringLiteral("5003"));
    ASSERT_TRUE(unit);
    unit->setText(QStringLiteral("新单位"));
    view.OnMessage(lvrt::kMsgReportPreview, 0, 0);
    const std::string second = view.ReportWindow()->DocumentPath();
    EXPECT_NE(second, first);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_NE(Shell("/usr/bin/python3 " LVRT_READ_REPORT " '" + second + "'").find("\"labName\": \"新单位\""),
              std::string::npos);
    EXPECT_TRUE(view.ReportWindow()->IsOpen());

    const std::string exported = dir.File("report");
    const auto before = wm::SetFileAsker([&exported](const wm::FileQuestion&) {
        return std::vector<std::wstring>{std::filesystem::path(exported).wstring()};
    });
    unit->setText(QStringLiteral("第三单位"));
    view.OnMessage(lvrt::kMsgReportExport, 0, 0);
    wm::SetFileAsker(before);
    EXPECT_NE(view.ReportWindow()->DocumentPath(), second);
    EXPECT_NE(Shell("/usr/bin/python3 " LVRT_READ_REPORT " '" + exported + ".docx'").find("第三单位"),
              std::string::npos);
    ASSERT_GE(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].text, lvrt::kExportDoneText);
    const std::vector<wm::Question> asked = user.Questions();
    for (std::size_t k = 1; k < asked.size(); ++k)
        ADD_FAILURE() << "asked: " << QString::fromStdWString(asked[k].text).toStdString();
    preview->hide();

    // New ratings applied to the parsed test change its result: the next report is built from it, not
    // the document of the old ratings shown again.
    const std::string exportedDocument = view.ReportWindow()->DocumentPath();
    view.OnToolbarCommand(1114, nullptr, 0);
    s.reactiveCurrent = 12;
    view.OnMessage(lvrt::kMsgSettingsApplied, 0, 0);
    QTimer close;
    close.setInterval(50);
    QObject::connect(&close, &QTimer::timeout, options, [&close, options] {
        if (options->isVisible()) {
            close.stop();
            options->reject();
        }
    });
    close.start();
    view.OnToolbarCommand(1104, nullptr, 0);
    const std::string rated = view.ReportWindow()->DocumentPath();
    EXPECT_NE(rated, exportedDocument);
    const QJsonObject again =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(Shell("/usr/bin/python3 " LVRT_READ_REPORT " '" + rated + "'")))
            .object()
            .value("bookmarks")
            .toObject();
    EXPECT_EQ(again.value("IQRespond").toString(), QStringLiteral("12.00 "));
    const auto ref12 = Values(Shell("/usr/bin/python3 " LVRT_REF " " + csv +
                                    " --rate-u 230 --rate-p 6.9 --rate-q 12 --drop-u 300 --evaluated"));
    ASSERT_TRUE(ref12.count("QRespondTime"));
    EXPECT_NEAR(again.value("QRespondTime").toString().toDouble(), ref12.at("QRespondTime") * 1000, 2);
    preview->hide();
}

TEST(LvrtReportScreenshot, TheReportOfAnOfflineTestIsPreviewedInsideTheView)
{
    if (std::getenv(kChildVariable)) {
        PreviewTheReport();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(LVRT_REPORT_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "LvrtReportScreenshot.TheReportOfAnOfflineTest*",
                                        kChildVariable, 200s),
              0);
    EXPECT_TRUE(std::filesystem::exists(LVRT_REPORT_SCREENSHOT));
}

// name=value lines as they stand.
std::map<std::string, std::string> Lines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            lines[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return lines;
}

// The report of an offline load test of one record file, as its report command builds it (the options it
// shows are closed once they show): the document's bookmarks, read by python-docx; what the test asked.
struct JudgedInTheView {
    QJsonObject marks;
    std::vector<wm::Question> asked;
};

JudgedInTheView JudgeInTheView(const std::string& file, const std::string& folder)
{
    JudgedInTheView judged;
    wm::HeadlessUser user;
    user.AnswerWith([](const wm::Question&) { return wm::IDOK; });
    QWidget host;
    host.resize(1200, 800);
    lvrt::LoadTestView view;
    view.Create(&host);
    host.show();
    TestSettings& s = view.settings();
    s.ratedVoltage = 230;
    s.ratedPower = 6900;
    s.reactiveCurrent = 9;
    s.dropVoltage = 300;
    s.dataDirPath = folder + "/";
    const auto previous = wm::SetFileAsker([&file](const wm::FileQuestion&) {
        return std::vector<std::wstring>{std::filesystem::path(file).wstring()};
    });
    view.SettingsPane()->findChild<QPushButton*>(QStringLiteral("1062"))->click();
    const bool imported = WaitFor([&] { return !view.Files().empty(); });
    wm::SetFileAsker(previous);
    if (!imported)
        return judged;
    view.OnToolbarCommand(1100, nullptr, 0);
    if (!WaitFor([&] { return view.testStatus() == 0 && view.PaneFlags()[1] == 1; }))
        return judged;
    lvrt::CReportConfig* options = view.ReportOptions();
    QTimer close;
    close.setInterval(50);
    QObject::connect(&close, &QTimer::timeout, options, [&close, options] {
        if (options->isVisible()) {
            close.stop();
            options->reject();
        }
    });
    close.start();
    view.OnToolbarCommand(1104, nullptr, 0);
    if (view.ReportWindow())
        judged.marks = QJsonDocument::fromJson(
                           QByteArray::fromStdString(Shell("/usr/bin/python3 " LVRT_READ_REPORT " '" +
                                                           view.ReportWindow()->DocumentPath() + "'")))
                           .object()
                           .value("bookmarks")
                           .toObject();
    view.ReportPreview()->hide();
    judged.asked = user.Questions();
    return judged;
}

// The deep dips of LvrtRun's table (the simulator's supply at 20, 10, 5, 2 and 0 % from 0.5 s for 0.5 s,
// 15 A of reactive current after 0, 20 or 50 ms; its default 1024 points a record): the load view's report
// of the offline test prints the figures LvrtRun prints for the same record file, to the report's five
// decimals, and its reactive current is the reference's of the raw-wave twin (python and numpy): the mean
// within 2 %, the response within 2 ms. Without a voltage the view says the reactive current cannot be
// measured and the report writes 无法测量 in its figures.
void JudgeTheDeepDips()
{
    support::TempFolder data;
    ::setenv("ORVIX_DATA_DIR", data.File("").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", data.File("config").c_str(), 1);
    support::ScreenshotApp app("LvrtReportScreenshotTests");
    wm::QtMessageLayer layer;
    std::filesystem::create_directories(Utility::GetConfigFolder());
    WritePrivateProfileString("LVRT", "CacheMiB", "16",
                              Utility::JoinPath(Utility::GetConfigFolder(), "App.ini").c_str());
    const struct {
        int residual, delayMs;
    } cases[] = {{20, 0}, {20, 20}, {20, 50}, {10, 0}, {10, 20}, {10, 50}, {5, 0},
                 {5, 20}, {5, 50},  {2, 0},   {2, 20}, {2, 50},  {0, 20}};
    const char* const settings = " --rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300";
    // Report bookmark, LvrtRun's field, its scale in the report.
    const struct {
        const char* mark;
        const char* field;
        double scale;
    } figures[] = {
        {"StartLowTime", "StartLowTime", 1}, {"EndLowTime", "EndLowTime", 1},
        {"KeepTimes", "KeepTimes", 1000},    {"QRespondTime", "QRespondTime", 1000},
        {"IQRespondAve", "IQRespondAve", 1}, {"IQRespondMax", "IQRespondMax", 1},
        {"PRestoreTime", "PRestoreTime", 1}, {"PRespondSpeed", "PRespondSpeed", 1},
        {"BeforeDropU1", "BeforeDropU1", 1}, {"OnDropU1", "OnDropU1", 1},
        {"AfterDropU1", "AfterDropU1", 1},   {"BeforeDropUa", "BeforeDropUa", 1},
        {"BetweenUa", "BetweenUa", 1},       {"BetweenIc", "BetweenIc", 1},
        {"AfterDropIb", "AfterDropIb", 1},   {"BeforeDropP", "BeforeDropP", 0.001},
        {"BetweenP", "BetweenP", 0.001},     {"BetweenQ", "BetweenQ", 0.001},
        {"AfterDropP", "AfterDropP", 0.001},
    };
    const char* const reactive[] = {"QRespondTime", "IQRespondAve", "IQRespondMax", "IQRespondlastTime",
                                    "ULowResponseTime"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.residual) + " %, " + std::to_string(c.delayMs) + " ms");
        support::TempFolder dir{"lvrt"};
        const std::string folder = dir.File("rec"), csv = dir.File("dip.csv");
        ASSERT_EQ(
            std::system((std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --frames 170" +
                         " --dip 0.5,0.5," + std::to_string(c.residual) + " --dip-iq 15 --dip-q-delay " +
                         std::to_string(c.delayMs) + " --p-ramp 200 --write-recording " + folder +
                         " --write-rawwave " + csv + " >/dev/null")
                            .c_str()),
            0);
        const std::string file = folder + "/data_0001.qwd";
        // The shell's judgement and the reference run while the view parses.
        auto run = std::async(std::launch::async,
                              [&] { return Shell(LVRT_RUN " --files " + file + settings + " 2>/dev/null"); });
        auto ref = std::async(std::launch::async, [&] {
            return Shell("/usr/bin/python3 " LVRT_REF " " + csv + settings + " --evaluated");
        });
        const JudgedInTheView view = JudgeInTheView(file, dir.File(""));
        const auto shell = Lines(run.get()), expected = Lines(ref.get());
        ASSERT_FALSE(view.marks.isEmpty());
        ASSERT_TRUE(shell.count("StartLowTime") && expected.count("StartLowTime"));
        const auto mark = [&](const char* m) { return view.marks.value(m).toString().toStdString(); };
        if (c.residual == 0) {
            ASSERT_EQ(view.asked.size(), 1u);
            EXPECT_EQ(view.asked[0].text, kReactiveUnmeasuredText);
            for (const char* m : reactive)
                EXPECT_EQ(mark(m), "无法测量") << m;
            for (const char* m : {"QRespondTime", "IQRespondAve", "IQRespondMax"})
                EXPECT_EQ(shell.at(m), "") << m;
        } else {
            EXPECT_TRUE(view.asked.empty());
            EXPECT_NEAR(std::stod(mark("IQRespondAve")), std::stod(expected.at("IQRespondAve")),
                        0.02 * std::stod(expected.at("IQRespondAve")));
            EXPECT_NEAR(std::stod(mark("QRespondTime")), std::stod(expected.at("QRespondTime")) * 1000, 2);
        }
        for (const auto& fig : figures) {
            const std::string text = mark(fig.mark);
            if (c.residual == 0 && text == "无法测量")
                continue;
            ASSERT_FALSE(shell.at(fig.field).empty()) << fig.field;
            // LvrtRun prints six decimals, the report five of its own unit.
            EXPECT_NEAR(std::stod(text), std::stod(shell.at(fig.field)) * fig.scale,
                        0.5e-5 + 0.5e-6 * fig.scale + 1e-9)
                << fig.mark << " " << text;
        }
    }
}

TEST(LvrtReportScreenshot, TheReportOfEachDeepDipPrintsWhatLvrtRunPrints)
{
    if (std::getenv(kChildVariable)) {
        JudgeTheDeepDips();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "LvrtReportScreenshot.TheReportOfEachDeepDip*",
                                        kChildVariable, 280s),
              0);
}

} // namespace
