// The harmonic test view on a QW760 device connected to the simulator, whose scenario sets unit 1's
// harmonic currents (order 5 above class A's limit, a burst on order 21): the standard's settings imported
// from a settings file python wrote (class A, 20 s), a whole run through the lead-in to the verdict, the
// saved file's size and its table read back.
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/sdk/DisplayHostTable.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"
#include "views/Overtonia/OvertoniaView.h"
#include "views/Overtonia/ResultViews.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ExportProgress.h"
#include "views/kit/harmonic/ReportExport.h"
#include "views/kit/harmonic/SettingsDialog.h"
#include "compat/ui/docpreview/CFramerControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;

// Qt PDF's view leaves its scroller and render thread behind at exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6\n";
}
using namespace overtonia;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OvertoniaLiveTests"));

std::string Folder()
{
    static const std::string folder = support::NewTempFolder("overtonia-live");
    return folder;
}

// The test folder and the summary cache of this run's own (the data root is read once, at first use).
const bool kOwnData = [] {
    ::setenv("ORVIX_DATA_DIR", (Folder() + "data").c_str(), 1);
    return true;
}();

// Unit 1: 230 V, 1000 W at λ 0.9 (I1 = 4.83 A), order 3 at 1.0 A, order 5 at 1.3 A (limit 1.14 A), order
// 21 at 0.05 A; unit 2 draws 200 W without harmonics.
std::string Scenario()
{
    const std::string path = Folder() + "scenario.json";
    std::ofstream(path) << R"({"segments": [{"t": 0, "U": [230, 230], "P": [1000, 200], "lambda": [0.9, 1.0],
        "harm": {"3": [1.0, 0], "5": [1.3, 0], "21": [0.05, 0]}}]})";
    return path;
}

std::vector<std::string> SimArgs(std::vector<std::string> more)
{
    std::vector<std::string> args{"--model", "QW760", "--scenario", Scenario()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Bench : devtest::AnalyserBench<device::QwDevice> {
    explicit Bench(std::vector<std::string> more = {})
        : AnalyserBench(SimArgs(std::move(more)), L"QW760-IP:127.0.0.1", L"QW760")
    {
    }
};

using support::PumpUntil;

// A new test's view in a window of its own on the bench's analyser, the display settings of a file of this
// folder over the shipped defaults, set up (101). The test releases the view.
struct LiveView {
    LiveView(Bench& bench, const std::string& settings)
        : current(Folder() + settings), defaults(OVERTONIA_DEFAULT_DISPLAY)
    {
        host.resize(1200, 800);
        table.currentSettings = &current;
        table.defaultSettings = &defaults;
        view->Create(&host);
        view->SetSource(&bench.device);
        view->Attach(&table, nullptr);
        bench.device.AddDisplay(static_cast<IQwDisplay*>(view));
        view->OnCommand(101, nullptr, nullptr);
    }

    QWidget host;
    TinyXMLConfiger current, defaults;
    DisplayHostTable table;
    COrvixOvertonia* view = new COrvixOvertonia(ViewMode::newTest);
};

} // namespace

struct ClassCase {
    int klass;
    int seconds;
    const char* verdict;
    std::map<int, std::pair<const char*, int>> orders; // order: limit 1 text, status
};

// Limits worked by hand from the shipped table for unit 1 (I1 = 1000 / (230 x 0.9) = 4.8309 A, power factor
// 0.9, P = 1000 W): class B 1.5 times class A; class C above 25 W order 3 30 % x 0.9 x I1, order 5 10 % x
// I1; class D the lesser of class A and 3.4, 1.9 mA/W x 1000 W.
const ClassCase kCases[] = {
    {0, 20, "失败", {{3, {"2.30000000", 0}}, {5, {"1.14000000", 1}}, {21, {"0.10714286", 1}}}},
    {1, 5, "成功", {{3, {"3.45000000", 0}}, {5, {"1.71000000", 0}}, {21, {"0.16071429", 0}}}},
    {2, 5, "失败", {{3, {"1.30434783", 0}}, {5, {"0.48309179", 1}}, {4, {"------", -1}}}},
    {3, 5, "失败", {{3, {"2.30000000", 0}}, {5, {"1.14000000", 1}}, {4, {"------", -1}}}},
};

void PrintTo(const ClassCase& c, std::ostream* out)
{
    *out << "class " << static_cast<char>('A' + c.klass) << ", " << c.seconds << " s";
}

class Live : public testing::TestWithParam<ClassCase> {};

TEST_P(Live, ATestRunsThroughItsLeadInToTheVerdictAndIsSaved)
{
    const ClassCase& c = GetParam();
    Bench bench;
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));

    std::vector<std::string> boxes, tips;
    std::string saveName = "live";
    wm::SetAsker([&](const wm::Question& q) {
        boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
        return wm::IDOK;
    });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* tip = dynamic_cast<CResultTipDlg*>(modal)) {
            tips.push_back(tip->Result().toStdString());
            tip->accept();
        } else if (auto* start = dynamic_cast<CStartTestTip*>(modal)) {
            start->accept();
        } else if (auto* save = dynamic_cast<CSaveDlg*>(modal)) {
            save->findChild<QLineEdit*>(QStringLiteral("6196"))->setText(QString::fromStdString(saveName));
            save->accept();
        }
    });
    answer.start(10);

    LiveView live(bench, "current.xml");
    QWidget& host = live.host;
    COrvixOvertonia* view = live.view;
    ASSERT_NE(view->SettingsDialog(), nullptr);
    // Order 21 four times as high in one update of every four: 0.2 A, above 1.5 times its limit.
    ASSERT_EQ(bench.Tell(":SIMulator:HARMonic:BURSt 1,21,4,1,4"), 0);

    const std::string cfg = Folder() + "class" + std::to_string(c.klass) + ".cfg_3_2";
    const std::string make = std::string("/usr/bin/python3 ") + OVERTONIA_MAKE_CFG + " " + cfg + " --class " +
                             std::to_string(c.klass) + " --time " + std::to_string(c.seconds);
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_TRUE(view->SettingsDialog()->ImportFrom(cfg));
    EXPECT_EQ(view->LiveSettings().standard.testTime, c.seconds);
    const size_t frames = static_cast<size_t>(c.seconds) * 4;
    EXPECT_EQ(view->LiveSettings().unitFlags[0], 1);

    view->OnCommand(102, nullptr, nullptr); // through the lead-in
    ASSERT_TRUE(view->Running()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_TRUE(PumpUntil([&] { return !tips.empty(); }, std::chrono::seconds(90)));
    EXPECT_EQ(tips, std::vector<std::string>{c.verdict});
    EXPECT_EQ(view->Record().FrameCount(), frames);
    EXPECT_EQ(view->LiveSettings().standard.durationMs, c.seconds * 1000);
    const CQueryLimits& unit1 = *view->GetEvaluators().at(0);
    EXPECT_NEAR(unit1.GetAverage(5), 1.3, 1e-6);
    EXPECT_NEAR(unit1.GetMax(21), 0.2, 1e-6);
    EXPECT_NEAR(unit1.GetAverage(21), 0.0875, 1e-6); // 0.2 A one update in four, 0.05 A otherwise
    EXPECT_NEAR(unit1.GetMax(1), 1000 / (230 * 0.9), 1e-3);
    if (c.klass == 0) { // a quarter of the test above 1.5 x limit 1: too long
        EXPECT_EQ(unit1.GetNotes().count(2), 1u);
    }

    boxes.clear();
    view->OnCommand(402, nullptr, nullptr);
    const std::string saved = TestFolder() + "live.ihd_3_2";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(fs::file_size(saved), 3176u + frames * 1 * 4136);

    auto* table211 = dynamic_cast<CTableView*>(view->Manager()->GetView(view_id::table));
    ASSERT_NE(table211, nullptr);
    // The table as a reader written apart judges the saved file: every text the same, numbers to 1e-6.
    {
        const std::string command = std::string("/usr/bin/python3 ") + OVERTONIA_REF + " " + saved;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<QStringList> rows;
        char line[4096];
        while (std::fgets(line, sizeof line, pipe)) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (!text.isEmpty() && text[0].isDigit())
                rows.push_back(text.split(QLatin1Char('\t')));
        }
        EXPECT_EQ(::pclose(pipe), 0);
        ASSERT_EQ(rows.size(), 39u);
        for (int n = 2; n <= 40; ++n) {
            const auto mine = table211->RowTexts(0, n);
            const QStringList& ref = rows[static_cast<size_t>(n - 2)];
            ASSERT_EQ(ref.size(), 9) << "order " << n;
            for (int k = 0; k < 9; ++k) {
                bool a = false, b = false;
                const double x = mine[static_cast<size_t>(k)].toDouble(&a), y = ref[k].toDouble(&b);
                if (a && b)
                    EXPECT_NEAR(x, y, 1e-6) << "order " << n << " column " << k;
                else
                    EXPECT_EQ(mine[static_cast<size_t>(k)].toStdString(), ref[k].toStdString())
                        << "order " << n << " column " << k;
            }
        }
    }
    const char* kStatus[] = {"成功", "失败", "不可用"};
    for (const auto& [n, expected] : c.orders) {
        const auto row = table211->RowTexts(0, n);
        ASSERT_EQ(row.size(), 9u);
        EXPECT_EQ(row[1].toStdString(), expected.first) << "order " << n;
        EXPECT_EQ(row[8].toStdString(), expected.second < 0 ? "------" : kStatus[expected.second])
            << "order " << n;
    }
    // Screenshots of the table and of the average chart beside it (into the build folder).
    if (c.klass == 0) {
        host.show();
        QApplication::processEvents();
        host.grab().save(QStringLiteral(OVERTONIA_SHOTS "/overtonia-live-table.png"));
        view->OnCommand(303, nullptr, nullptr);
        QApplication::processEvents();
        host.grab().save(QStringLiteral(OVERTONIA_SHOTS "/overtonia-live-average.png"));
    }

    bench.device.RemoveDisplay(static_cast<IQwDisplay*>(view));
    view->CanClose(1, 0);
    view->Release();
    wm::SetAsker({});
}

INSTANTIATE_TEST_SUITE_P(Classes, Live, testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(1, static_cast<char>('A' + info.param.klass));
});

// The analyser refuses the first filter setting of the start (unit 1's current frequency filter) and
// closes its link, as an instrument that rejects a setting does; a setting write gets no answer, so only
// its read-back shows the refusal. The start stops naming that setting, and the analyser is left out of
// the harmonic mode. The analyser holds another filter than the start asks for (the one filter setting the
// fault lets through), so that the read-back refuses also where the device has its link back before it
// reads.
TEST(LiveRefusal, ASettingTheAnalyserRefusesStopsTheStartNamingIt)
{
    Bench bench({"--fault", "kind=refuse,target=filter,after=1"});
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    std::vector<std::string> boxes;
    wm::SetAsker([&](const wm::Question& q) {
        boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
        return wm::IDOK;
    });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* start = dynamic_cast<CStartTestTip*>(QApplication::activeModalWidget()))
            start->accept();
    });
    answer.start(10);
    LiveView live(bench, "refusal.xml");
    COrvixOvertonia* view = live.view;
    ASSERT_NE(view->SettingsDialog(), nullptr);
    view->LiveSettings().standard.testTime = 5;
    ASSERT_EQ(view->LiveSettings().unitFlags[0], 1);
    ASSERT_EQ(bench.Tell(":INPut:FILTer:CURRent:FREQuency:ELEMent1 500Hz"), 0);
    ASSERT_EQ(bench.Ask(":INPut:FILTer:CURRent:FREQuency:ELEMent1?"), "500HZ");

    view->OnCommand(102, nullptr, nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"开始失败: 分析仪未接受设置:频率滤波(单元1)，测试未开始！"});
    EXPECT_FALSE(view->Running());
    EXPECT_FALSE(bench.device.IsConnected()); // its view mode stopped, nobody else holds it

    bench.device.RemoveDisplay(static_cast<IQwDisplay*>(view));
    view->CanClose(1, 0);
    view->Release();
    wm::SetAsker({});
}

namespace {

// Every line a command prints.
std::vector<std::string> Lines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe))
        lines.push_back(QString::fromUtf8(line).trimmed().toStdString());
    ::pclose(pipe);
    return lines;
}

template <class T> T* Child(QWidget* parent, int id)
{
    return parent->findChild<T*>(QString::number(id));
}

} // namespace

// A class A test of units 1 and 2 (20 s), then its report: the preview of the first unit's summary, and
// the export with the average chart and the limit table ticked, one document per unit, each read back by
// python-docx against the reference's judgement of the saved file and converted by LibreOffice.
TEST(LiveReport, ATwoUnitTestIsPreviewedAndExportedOneDocumentPerUnit)
{
    Bench bench;
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    std::vector<std::string> boxes, tips;
    wm::SetAsker([&](const wm::Question& q) {
        boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
        return wm::IDOK;
    });
    const std::string chosen = Folder() + "report.a.docx";
    wm::SetFileAsker([&](const wm::FileQuestion&) {
        return std::vector<std::wstring>{QString::fromStdString(chosen).toStdWString()};
    });
    std::vector<std::wstring> opened;
    wm::SetDocumentOpener([&](const std::wstring& path) {
        opened.push_back(path);
        return true;
    });
    // The report dialog's steps, one per tick while it is the modal window: preview, then export.
    enum class Stage { start, previewAsked, previewSeen, exportAsked, exported, closed };
    Stage stage = Stage::start;
    int previewOpens = 0, previewTicks = 0, buttons = 0;
    QString previewFailure;
    bool pageShown = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* tip = dynamic_cast<CResultTipDlg*>(modal)) {
            tips.push_back(tip->Result().toStdString());
            tip->accept();
        } else if (auto* start = dynamic_cast<CStartTestTip*>(modal)) {
            start->accept();
        } else if (auto* save = dynamic_cast<CSaveDlg*>(modal)) {
            save->findChild<QLineEdit*>(QStringLiteral("6196"))->setText(QStringLiteral("two"));
            save->accept();
        } else if (auto* report = dynamic_cast<CExportOption*>(modal)) {
            if (stage == Stage::start) {
                report->ViewBox(0)->click(); // 表格视图 211
                report->ViewBox(1)->click(); // 平均值视图 202
                report->AllUnits()->click();
                stage = Stage::previewAsked;
                QMetaObject::invokeMethod(Child<QPushButton>(report, 6193), &QPushButton::click,
                                          Qt::QueuedConnection);
            } else if (stage == Stage::previewSeen) {
                stage = Stage::exportAsked;
                QMetaObject::invokeMethod(Child<QPushButton>(report, 6301), &QPushButton::click,
                                          Qt::QueuedConnection);
            } else if (stage == Stage::exported) {
                stage = Stage::closed;
                report->reject();
            }
        } else if (auto* preview = dynamic_cast<CSummayPreview*>(modal)) {
            if (stage != Stage::previewAsked)
                return;
            previewOpens = preview->Opens();
            previewFailure = preview->FailureText();
            buttons = 0;
            for (int k = 0; k < 7; ++k)
                buttons += preview->Picture(k)->isVisible() ? 1 : 0;
            // The page is drawn by the viewer's own thread: the dialog is shot once its page shows ink
            // inside the control (at most 10 s of ticks).
            const QWidget* framer = preview->Framer().GetSafeHwnd();
            const QImage shot = preview->grab().toImage();
            int inked = 0;
            if (framer) {
                const QRect frame = framer->geometry();
                for (int y = frame.top(); y < frame.bottom(); y += 3)
                    for (int x = frame.left(); x < frame.right(); x += 3)
                        inked += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
            }
            pageShown = inked > 50;
            if (!pageShown && framer && ++previewTicks < 500)
                return;
            shot.save(QStringLiteral(OVERTONIA_SHOTS "/overtonia-summary-preview.png"));
            stage = Stage::previewSeen;
            Child<QPushButton>(preview, 2)->click();
        } else if (auto* progress = dynamic_cast<CExportProgress*>(modal)) {
            if (progress->Finished()) {
                stage = Stage::exported;
                Child<QPushButton>(progress, 6022)->click(); // 打开报表(&O)
            }
        }
    });
    answer.start(20);

    LiveView live(bench, "report.xml");
    COrvixOvertonia* view = live.view;
    ASSERT_NE(view->SettingsDialog(), nullptr);
    const std::string cfg = Folder() + "report.cfg_3_2";
    ASSERT_EQ(std::system(
                  (std::string("/usr/bin/python3 ") + OVERTONIA_MAKE_CFG + " " + cfg + " --class 0 --time 20")
                      .c_str()),
              0);
    ASSERT_TRUE(view->SettingsDialog()->ImportFrom(cfg));
    view->LiveSettings().unitFlags[1] = 1;
    view->OnCommand(102, nullptr, nullptr);
    ASSERT_TRUE(view->Running()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_TRUE(PumpUntil([&] { return !tips.empty(); }, std::chrono::seconds(90)));
    EXPECT_EQ(tips, std::vector<std::string>{"失败"});
    view->OnCommand(402, nullptr, nullptr);
    const std::string saved = TestFolder() + "two.ihd_3_2";
    ASSERT_TRUE(fs::exists(saved));

    boxes.clear();
    view->OnCommand(401, nullptr, nullptr);
    EXPECT_EQ(stage, Stage::closed);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_TRUE(pageShown) << previewFailure.toStdString();
    EXPECT_EQ(previewOpens, 1);
    EXPECT_EQ(buttons, 2); // one picture button per enabled unit
    ASSERT_NE(view->ReportDialog(), nullptr);
    EXPECT_EQ(view->ReportDialog()->Generations(), 1); // the export used the summaries the preview made

    const std::string unit1 = Folder() + "report.a_单元1.docx", unit2 = Folder() + "report.a_单元2.docx";
    EXPECT_EQ(opened, std::vector<std::wstring>{QString::fromStdString(unit1).toStdWString()});
    struct Expected {
        std::string path;
        int channel;
        const char* verdict;
        const char* colour;
    };
    // Unit 1 fails on orders 5 and 21; unit 2 draws no harmonic current.
    for (const Expected& e : {Expected{unit1, 1, "失败", "FF0000"}, Expected{unit2, 2, "成功", "008000"}}) {
        ASSERT_TRUE(fs::exists(e.path)) << e.path;
        const auto lines = Lines(std::string("/usr/bin/python3 ") + OVERTONIA_CHECK_REPORT + " '" + e.path +
                                 "' '" + saved + "' " + std::to_string(e.channel));
        auto has = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has("bookmark element\t单元" + std::to_string(e.channel) + "\t000000")) << e.path;
        EXPECT_TRUE(has(std::string("bookmark resultName\t") + e.verdict + "\t" + e.colour)) << e.path;
        EXPECT_TRUE(has("bookmark TestDuration\t00:00:20:000\t000000")) << e.path;
        EXPECT_TRUE(has("table 41 9")) << e.path;
        EXPECT_TRUE(has("cells ok")) << e.path << ": " << (lines.empty() ? "" : lines.back());
        EXPECT_TRUE(has("inline 1")) << e.path; // the average chart
        compat::ui::CFramerControl office;
        QWidget shown;
        ASSERT_TRUE(office.Create(&shown, QRect(0, 0, 400, 500)));
        EXPECT_TRUE(office.OpenDocument(QString::fromStdString(e.path))) << office.ErrorText().toStdString();
        QPdfDocument* pdf = office.Document();
        EXPECT_NE(pdf, nullptr);
        const auto numbers = std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("numbers ", 0) == 0; });
        EXPECT_NE(numbers, lines.end()) << e.path;
        if (pdf && numbers != lines.end()) {
            EXPECT_GT(pdf->pageCount(), 0);
            // As LibreOffice lays the document out, each number of the table stands on one line of its
            // cell: whole among the words of a page, not broken in two ("1.0800" above "0000").
            const QStringList printed = QString::fromStdString(numbers->substr(8)).split(QLatin1Char(' '));
            EXPECT_GT(printed.size(), 100) << e.path;
            QStringList words;
            int tablePage = -1;
            for (int p = 0; p < pdf->pageCount(); ++p) {
                const QStringList on = pdf->getAllText(p).text().split(
                    QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
                if (tablePage < 0 && on.contains(printed.front()))
                    tablePage = p;
                words += on;
            }
            QStringList broken;
            for (const QString& number : printed)
                if (!words.contains(number))
                    broken << number;
            EXPECT_TRUE(broken.isEmpty()) << e.path << ": " << broken.size() << " of " << printed.size()
                                          << " numbers are not whole on their page, the first "
                                          << (broken.isEmpty() ? "" : broken.front().toStdString());
            // The table's first page as it prints, for a look.
            if (tablePage >= 0) {
                const QImage page = pdf->render(tablePage, (pdf->pagePointSize(tablePage) * 1.5).toSize());
                EXPECT_TRUE(page.save(QString::fromStdString(std::string(OVERTONIA_SHOTS) +
                                                             "/overtonia-report-table-" +
                                                             std::to_string(e.channel) + ".png")));
            }
        }
        office.DestroyWindow();
    }

    bench.device.RemoveDisplay(static_cast<IQwDisplay*>(view));
    view->CanClose(1, 0);
    view->Release();
    wm::SetAsker({});
    wm::SetFileAsker({});
    wm::SetDocumentOpener({});
}
