// The report dialog of a reopened test (offscreen, the real LibreOffice behind the preview): when the units'
// summaries are made again, and a missing summary template, which the preview and the export name and
// which both get over once the template is back.
#include "views/Overtonia/OvertoniaView.h"
#include "views/Overtonia/RealTimeView.h"
#include "views/Overtonia/RepeatView.h"
#include "app/sdk/DisplayHostTable.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/docpreview/CFramerControl.h"
#include "views/kit/harmonic/core/QueryLimits.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ExportProgress.h"
#include "views/kit/harmonic/ReportExport.h"

#include "base/records/QwDataEx.h"
#include "compat/ui/ReportControl.h"
#include "compat/ui/bizchart/CXTPChartControl.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPdfDocument>
#include <QPushButton>
#include <QSlider>
#include <QComboBox>
#include <QFontMetrics>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace overtonia;

// Qt PDF's view leaves its scroller and render thread behind at exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6\n";
}

namespace {

std::string Folder()
{
    static const std::string folder = support::NewTempFolder("overtonia-report");
    return folder;
}

// The test folder and the summary cache of this run's own.
const bool kOwnData = [] {
    ::setenv("ORVIX_DATA_DIR", (Folder() + "data").c_str(), 1);
    return true;
}();

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("OvertoniaReportTests"));

// A stored one-unit class A test, order 5 above its limit; every frame's readings differ, so that a shown
// frame tells which it is.
std::string StoreTest(int frames = 8)
{
    fs::create_directories(TestFolder());
    const std::array<int32_t, 7> unit1{1, 0, 0, 0, 0, 0, 0};
    CHarmonicTestFile record;
    for (int f = 0; f < frames; ++f) {
        QwDataExShape shape;
        shape.elements = 1;
        shape.iec = true;
        shape.iec_subgroups = 41;
        shape.iec_spectra = 410;
        auto ex = QW_DATA_EX::Create(shape);
        std::vector<QwIecHarmonic> h(41);
        h[1] = {230 + f * 0.01, 5 + f * 0.001, 100, 100};
        h[5].i = 1.3 + f * 0.0001;
        h[7] = {0.5 + f * 0.002, 0.04 + f * 1e-5, 0, 0};
        std::vector<QwIecPowerSpec> lines(410);
        lines[10].p = 1000 + f;
        lines[10].q = -(300 + f * 0.5);
        lines[10].s = 1100 + f;
        ex->set(qwdataex::iec_hrm_subgroup, 0, std::span<const QwIecHarmonic>(h));
        ex->set(qwdataex::iec_pwr_spec, 0, std::span<const QwIecPowerSpec>(lines));
        QwIecHrmState state;
        state.u_thd = 1.5 + f * 0.001;
        state.thc = 1.7 + f * 0.01;
        state.pohc = 0.01 * f;
        state.din = 3.25;
        state.extra0 = 0.9 + f * 1e-4;
        ex->set(qwdataex::iec_hrm_state, 0, state);
        record.AddFrame(1, *ex, unit1);
    }
    HarmonicTestSettings s;
    s.SetModelName("QW760");
    s.unitFlags = unit1;
    s.units[0].voltageRange = 6;
    s.units[0].currentRange = 5;
    s.standard.testTime = frames / 4;
    s.standard.durationMs = frames * 250;
    s.standard.useSetRatedPower = 1;
    s.standard.setRatedPower = 50;
    // Judged as a saved test is (the view judges it again when it opens it): the writer takes no test
    // without its evaluation.
    Evaluators judged;
    judged.push_back(CreateQueryLimits(0));
    judged.back()->Evaluate(record.Frames(), 0, s.standard.durationMs);
    const std::string path = TestFolder() + "stored" + std::to_string(frames) + ".ihd_3_2";
    EXPECT_EQ(record.Write(s, path, judged), 0);
    return path;
}

// Runs the view's report command; while the report dialog is the modal window, act (once) with it, then
// close it. The result tips of analyses are accepted, the message boxes kept.
struct Rig {
    Rig()
    {
        previous = wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
            return wm::IDOK;
        });
        wm::SetFileAsker([](const wm::FileQuestion&) {
            return std::vector<std::wstring>{QString::fromStdString(Folder() + "report.docx").toStdWString()};
        });
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* tip = dynamic_cast<CResultTipDlg*>(modal))
                tip->accept();
            else if (auto* progress = dynamic_cast<CExportProgress*>(modal); progress && progress->Finished())
                progress->accept();
            else if (auto* preview = dynamic_cast<CSummayPreview*>(modal)) {
                failure = preview->FailureText();
                shown = preview->ShownIndex();
                preview->reject();
            } else if (auto* report = dynamic_cast<CExportOption*>(modal); report && act) {
                // Queued: the dialogs it opens are answered by later ticks of this timer, which does not
                // fire again while its handler runs.
                QMetaObject::invokeMethod(
                    report,
                    [report, once = std::move(act)] {
                        once(*report);
                        report->reject();
                    },
                    Qt::QueuedConnection);
                act = nullptr;
            }
        });
        timer.start(10);
        host.resize(1000, 700);
        view.Create(&host);
    }
    ~Rig()
    {
        wm::SetAsker(previous);
        wm::SetFileAsker({});
    }
    void Report(std::function<void(CExportOption&)> with)
    {
        act = std::move(with);
        view.OnCommand(401, nullptr, nullptr);
    }
    wm::Asker previous;
    QTimer timer;
    QWidget host;
    COrvixOvertonia view{ViewMode::history};
    std::function<void(CExportOption&)> act;
    std::vector<std::string> boxes;
    QString failure;
    int shown = -2;
};

} // namespace

TEST(Report, TheSummariesAreMadeAgainAfterANewAnalysisOrNewSettingsAndNotWhenNothingChanged)
{
    const std::string stored = StoreTest();
    Rig rig;
    rig.view.LoadTestFile(stored);
    ASSERT_EQ(rig.view.GetEvaluators().size(), 1u);
    int generations = -1;
    auto prepareTwice = [&](CExportOption& report) {
        report.AllUnits()->click();
        EXPECT_TRUE(report.PrepareSummaries());
        EXPECT_TRUE(report.PrepareSummaries()); // nothing changed in between
        generations = report.Generations();
    };
    rig.Report(prepareTwice);
    EXPECT_EQ(generations, 1);
    // The same test analysed anew (a reopened file, a new run): its summary is made again.
    rig.view.LoadTestFile(stored);
    rig.Report(prepareTwice);
    EXPECT_EQ(generations, 2);
    // New settings with the same analysis.
    rig.view.LiveSettings().standard.powerLimit = 1;
    rig.Report(prepareTwice);
    EXPECT_EQ(generations, 3);
    rig.Report(prepareTwice);
    EXPECT_EQ(generations, 3);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{});
}

TEST(Report, AMissingTemplateIsNamedByThePreviewAndTheExportAndBothWorkOnceItIsBack)
{
    const std::string stored = StoreTest();
    const std::string templ = Folder() + "summary.dotx";
    fs::copy_file(COrvixOvertonia::SummaryTemplate(), templ);
    fs::rename(templ, templ + ".away");
    Rig rig;
    rig.view.SetSummaryTemplate(templ);
    rig.view.LoadTestFile(stored);
    const std::string unit1 = Folder() + "report_单元1.docx";
    auto previewAndExport = [](CExportOption& report) {
        report.ViewBox(0)->click(); // the limit table
        report.AllUnits()->click();
        report.Preview();
        report.Export();
    };
    rig.Report(previewAndExport);
    EXPECT_EQ(rig.shown, -1);
    EXPECT_FALSE(rig.failure.isEmpty());
    ASSERT_EQ(rig.boxes.size(), 2u);
    EXPECT_EQ(rig.boxes[0].rfind("预览失败: 单元1的摘要文档无法显示：", 0), 0u) << rig.boxes[0];
    EXPECT_EQ(rig.boxes[1], "导出报表: 单元1没有摘要文档，未导出。");
    EXPECT_FALSE(fs::exists(unit1));

    fs::rename(templ + ".away", templ);
    rig.boxes.clear();
    rig.Report(previewAndExport);
    EXPECT_EQ(rig.shown, 0) << rig.failure.toStdString();
    EXPECT_EQ(rig.boxes, std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(unit1));
}

// Every shown row of a table, its cells separated by tabs.
std::vector<std::string> Rows(compat::ui::ReportControl* table)
{
    std::vector<std::string> rows;
    for (int r = 0; r < table->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->topLevelItem(r)->text(c);
        rows.push_back(cells.join(QLatin1Char('\t')).toStdString());
    }
    return rows;
}

TEST(RealTime, AtReadBackTheSliderShowsTheFrameItIsSetToAsTheFileHoldsIt)
{
    const std::string stored = StoreTest(600);
    Rig rig;
    rig.view.LoadTestFile(stored);
    auto* view = dynamic_cast<CRealTimeView*>(rig.view.Manager()->GetView(view_id::realTime));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->Slider()->minimum(), 0);
    EXPECT_EQ(view->Slider()->maximum(), 600);
    EXPECT_EQ(view->FrameNumber().toStdString(), "1");
    EXPECT_EQ(view->TimeText().toStdString(), "00:02:30:000  /  00:02:30");

    view->Slider()->setValue(599);
    EXPECT_EQ(view->FrameNumber().toStdString(), "600");
    std::vector<std::string> expected;
    {
        FILE* pipe =
            ::popen(("/usr/bin/python3 " OVERTONIA_REALTIME_REF " '" + stored + "' 600").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[4096];
        while (std::fgets(line, sizeof line, pipe))
            expected.push_back(QString::fromUtf8(line).trimmed().toStdString());
        EXPECT_EQ(::pclose(pipe), 0);
    }
    ASSERT_EQ(expected.size(), 49u);
    EXPECT_EQ(Rows(view->Readings()), std::vector<std::string>(expected.begin(), expected.begin() + 9));
    // Every label of the readings shows whole: its cell's text area (3 pixels kept on either side) holds
    // it. The tree's indentation left "分…" of "分析标准".
    {
        rig.host.resize(1200, 800);
        rig.host.show();
        QApplication::processEvents();
        compat::ui::ReportControl* readings = view->Readings();
        const QFontMetrics metrics(readings->font());
        for (int r = 0; r < readings->topLevelItemCount(); ++r)
            for (int c : {0, 2}) {
                const QString label = readings->topLevelItem(r)->text(c);
                const int room = readings->visualRect(readings->model()->index(r, c)).width() - 6;
                EXPECT_GE(room, metrics.horizontalAdvance(label)) << label.toStdString();
            }
    }
    EXPECT_EQ(Rows(view->Harmonics()), std::vector<std::string>(expected.begin() + 9, expected.end()));
    const auto& points = view->Chart()->GetContent().GetSeries(0).GetPoints();
    ASSERT_EQ(points.GetCount(), 40);
    EXPECT_NEAR(points.GetAt(4).GetValue(), 1.3 + 599 * 0.0001, 1e-9); // order 5's current

    // Beyond the last frame nothing changes; the voltage at scale 0.5x ends the value axis at 250.
    view->Slider()->setValue(600);
    EXPECT_EQ(view->FrameNumber().toStdString(), "600");
    view->Slider()->setValue(599);
    view->Quantity()->setCurrentIndex(1);
    emit view->Quantity()->activated(1);
    view->Scale()->setCurrentIndex(3);
    emit view->Scale()->activated(3);
    double lo = 0, hi = 0;
    view->Chart()->GetContent().GetDiagram().GetAxisY().GetRange(lo, hi);
    EXPECT_EQ(hi, 250.0);
    EXPECT_NEAR(points.GetAt(6).GetValue(), 0.5 + 599 * 0.002, 1e-9); // order 7's voltage
    EXPECT_EQ(CRealTimeView::ElapsedText(3723456).toStdString(), "01:02:03:456  /  ");
    rig.host.resize(1200, 800);
    rig.host.show();
    QApplication::processEvents();
    rig.host.grab().save(QStringLiteral(OVERTONIA_SHOTS "/overtonia-readback.png"));
}

namespace {

// The class of a stored comparable test and what its unit draws: the fundamental current, P and S.
struct Drawn {
    int klass = 0, powerRange = 0;
    double i1 = 5, p = 1000, s = 1100;
};

// A stored 2-second test (class A unless drawn says otherwise) whose order 5 draws `order5` A in every
// frame and order 3 a little more in each later frame; its header holds the averages its evaluation found.
std::string StoreComparable(const std::string& name, double order5, const HarmonicLimitTable& limits,
                            const Drawn& drawn = {})
{
    fs::create_directories(TestFolder());
    const std::array<int32_t, 7> unit1{1, 0, 0, 0, 0, 0, 0};
    CHarmonicTestFile record;
    for (int f = 0; f < 8; ++f) {
        QwDataExShape shape;
        shape.elements = 1;
        shape.iec = true;
        shape.iec_subgroups = 41;
        shape.iec_spectra = 410;
        auto ex = QW_DATA_EX::Create(shape);
        std::vector<QwIecHarmonic> h(41);
        h[1] = {230, drawn.i1, 100, 100};
        h[3].i = 0.5 + 0.01 * f;
        h[5].i = order5;
        std::vector<QwIecPowerSpec> lines(410);
        lines[10].p = drawn.p;
        lines[10].s = drawn.s;
        ex->set(qwdataex::iec_hrm_subgroup, 0, std::span<const QwIecHarmonic>(h));
        ex->set(qwdataex::iec_pwr_spec, 0, std::span<const QwIecPowerSpec>(lines));
        record.AddFrame(1, *ex, unit1);
    }
    HarmonicTestSettings s;
    s.SetModelName("QW760");
    s.unitFlags = unit1;
    s.standard.testTime = 2;
    s.standard.durationMs = 2000;
    s.standard.equipmentClass = drawn.klass;
    s.standard.powerRange = drawn.powerRange;
    Evaluators evaluators;
    evaluators.push_back(CreateQueryLimits(drawn.klass));
    evaluators[0]->SetLimitTable(&limits, drawn.powerRange);
    evaluators[0]->Evaluate(record.Frames(), 0, 2000);
    const std::string path = TestFolder() + name;
    EXPECT_EQ(record.Write(s, path, evaluators), 0);
    return path;
}

// The view in comparison mode in a host window, attached to the table's settings; view is its comparison.
struct CompareView {
    explicit CompareView(DisplayHostTable& table)
    {
        host.resize(1200, 800);
        compare.Create(&host);
        compare.Attach(&table, nullptr);
        view = dynamic_cast<CRepeatView*>(compare.Manager()->GetRepeatView());
    }
    COrvixOvertonia compare{ViewMode::compare};
    QWidget host;
    CRepeatView* view = nullptr;
};

// Ticks the rows of the named files (and clears the others).
void TickFiles(CRepeatView& view, const std::vector<std::string>& names)
{
    for (int r = 0; r < view.Files()->topLevelItemCount(); ++r) {
        const std::string name = view.Files()->topLevelItem(r)->text(0).toStdString();
        view.Tick(r, std::find(names.begin(), names.end(), name) != names.end());
    }
}

} // namespace

TEST(Repeat, ThreeTestsCompareOrderByOrderAndTheCountAndTheDocumentAreChecked)
{
    TinyXMLConfiger current(Folder() + "current.xml"), defaults(OVERTONIA_DEFAULT_DISPLAY);
    HarmonicLimitTable limits;
    limits.Load(&current, &defaults);
    std::vector<std::string> paths;
    for (const auto& [name, order5] :
         {std::pair{"r1.ihd_3_2", 1.0}, std::pair{"r2.ihd_3_2", 1.1}, std::pair{"r3.ihd_3_2", 0.9}})
        paths.push_back(StoreComparable(name, order5, limits));
    for (int k = 4; k <= 11; ++k)
        StoreComparable("r" + std::to_string(k) + ".ihd_3_2", 1.0, limits);

    Rig rig; // a history view, not used here
    DisplayHostTable table;
    table.currentSettings = &current;
    table.defaultSettings = &defaults;
    CompareView opened(table);
    COrvixOvertonia& compare = opened.compare;
    QWidget& host = opened.host;
    CRepeatView* view = opened.view;
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->CanExport());

    // One ticked file, and eleven: the count warning, nothing analysed.
    std::vector<std::string> eleven;
    for (int k = 1; k <= 11; ++k)
        eleven.push_back("r" + std::to_string(k) + ".ihd_3_2");
    for (const auto& ticked : {std::vector<std::string>{"r1.ihd_3_2"}, eleven}) {
        rig.boxes.clear();
        TickFiles(*view, ticked);
        view->Analyse();
        EXPECT_EQ(rig.boxes, std::vector<std::string>{"对比文件: 请选择2-10个测试文件进行对比分析!"});
        EXPECT_FALSE(view->CanExport());
    }

    rig.boxes.clear();
    TickFiles(*view, {"r1.ihd_3_2", "r2.ihd_3_2", "r3.ihd_3_2"});
    view->Analyse();
    EXPECT_EQ(rig.boxes, std::vector<std::string>{});
    ASSERT_TRUE(view->CanExport());
    EXPECT_NEAR(view->Mean(5), 1.0, 1e-9);
    auto texts = [&](int n) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << view->Results()->topLevelItem(n - 2)->text(c);
        return cells;
    };
    EXPECT_EQ(texts(5)[3].toStdString(), "10.00 %");
    EXPECT_EQ(texts(5)[4].toStdString(), "-10.00 %");
    EXPECT_EQ(texts(5)[2].toStdString(), "1.140000"); // class A's limit
    EXPECT_EQ(texts(4)[3].toStdString(), "------");   // no test drew order 4
    // Both bars of order 5 are red; the chart holds orders 2 to 40.
    const auto& high = view->Chart()->GetContent().GetSeries(0).GetPoints();
    ASSERT_EQ(high.GetCount(), 39);
    EXPECT_EQ(high.GetAt(3).GetColor(), QColor(255, 0, 0));

    // Every order as python reads the three files.
    {
        std::string command = "/usr/bin/python3 " OVERTONIA_REPEAT_REF;
        for (const std::string& p : paths)
            command += " '" + p + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[1024];
        int n = 2;
        while (std::fgets(line, sizeof line, pipe)) {
            const QStringList ref = QString::fromUtf8(line).trimmed().split(QLatin1Char('\t'));
            ASSERT_EQ(ref.size(), 4);
            const QStringList mine = texts(n);
            EXPECT_EQ(mine[0], ref[0]);
            EXPECT_NEAR(mine[1].toDouble(), ref[1].toDouble(), 1e-6) << "order " << n;
            EXPECT_EQ(mine[3], ref[2]) << "order " << n;
            EXPECT_EQ(mine[4], ref[3]) << "order " << n;
            ++n;
        }
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_EQ(n, 41);
    }

    // The comparison document (command 501), opened by LibreOffice.
    const std::string chosen = Folder() + "compare.docx";
    wm::SetFileAsker([&](const wm::FileQuestion&) {
        return std::vector<std::wstring>{QString::fromStdString(chosen).toStdWString()};
    });
    compare.OnCommand(501, nullptr, nullptr);
    ASSERT_TRUE(fs::exists(chosen));
    compat::ui::CFramerControl office;
    QWidget shown;
    ASSERT_TRUE(office.Create(&shown, QRect(0, 0, 400, 500)));
    EXPECT_TRUE(office.OpenDocument(QString::fromStdString(chosen))) << office.ErrorText().toStdString();
    ASSERT_NE(office.Document(), nullptr);
    EXPECT_GT(office.Document()->pageCount(), 0);
    office.DestroyWindow();
    host.show();
    QApplication::processEvents();
    host.grab().save(QStringLiteral(OVERTONIA_SHOTS "/overtonia-repeat.png"));
}

// The limit column of classes C and D, against the standard's figures worked by hand on the means of the
// tests' maxima. Class C at 25 W or less read the fundamental current as watts and multiplied order 3 by
// the power factor: 0.000306 A where 3.4 mA/W x 20 W gives 0.068 A.
TEST(Repeat, TheLimitColumnIsTheLimitTheJudgingSetsInClassesCAndD)
{
    TinyXMLConfiger current(Folder() + "current.xml"), defaults(OVERTONIA_DEFAULT_DISPLAY);
    HarmonicLimitTable limits;
    limits.Load(&current, &defaults);
    struct Case {
        const char* name;
        Drawn drawn;
        std::vector<std::pair<int, const char*>> shown; // order, limit column
    };
    const Case cases[] = {
        // 20 W at 0.1 A, power factor 0.8: 3.4, 1.9 mA/W and 3.85 / 21 mA/W x 20 W; no even order.
        {"c25", {2, 1, 0.1, 20, 25}, {{3, "0.068000"}, {5, "0.038000"}, {21, "0.003667"}, {4, "------"}}},
        // 5 A at 1000 / 1100: order 3 30 % x the power factor, order 5 10 %, order 21 3 % of 5 A.
        {"c", {2, 0, 5, 1000, 1100}, {{3, "1.363636"}, {5, "0.500000"}, {21, "0.150000"}, {2, "0.100000"}}},
        // 300 W: the lesser of 3.4 mA/W x 300 W and class A's 2.30 A; order 13 3.85 / 13 mA/W x 300 W.
        {"d", {3, 0, 1.5, 300, 300}, {{3, "1.020000"}, {13, "0.088846"}, {21, "0.055000"}, {4, "------"}}},
    };
    Rig rig;
    DisplayHostTable table;
    table.currentSettings = &current;
    table.defaultSettings = &defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = std::string("limits-") + c.name + "-1.ihd_3_2",
                          b = std::string("limits-") + c.name + "-2.ihd_3_2";
        StoreComparable(a, 0.02, limits, c.drawn);
        StoreComparable(b, 0.03, limits, c.drawn);
        CompareView opened(table);
        CRepeatView* view = opened.view;
        ASSERT_NE(view, nullptr);
        TickFiles(*view, {a, b});
        rig.boxes.clear();
        view->Analyse();
        EXPECT_EQ(rig.boxes, std::vector<std::string>{});
        ASSERT_TRUE(view->CanExport());
        for (const auto& [order, text] : c.shown)
            EXPECT_EQ(view->Results()->topLevelItem(order - 2)->text(2).toStdString(), text) << order;
    }
}
