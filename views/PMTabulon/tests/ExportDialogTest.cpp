// The power-meter trend's export dialog (701) offscreen, on recordings written by the core's fixture
// script: the item pane's disabled slots per model and its header clicks, the harmonic pane's opening
// state, and the export through the view: the default choice's document read back by python-docx
// (read_report_pages.py) and converted by LibreOffice, a cancel during the harmonic pass, a missing
// template (the progress dialog's failed state) and an export with nothing chosen. The dialog goes to the
// build folder's screenshots/trend-export-dialog.png.
#include "views/PMTabulon/PMTabulonView.h"
#include "views/PMTabulon/TrendExportDialog.h"
#include "views/PMTabulon/TrendExportPanes.h"
#include "views/PMTabulon/TrendReport.h"
#include "views/PMTabulon/WndColorDlg.h"
#include "views/PMTabulon/core/PmCsvParser.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "chart/IWaveRow.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportRows.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "views/PMTabulon/core/tests/RunText.h"
#include "views/kit/report/ExportProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;
namespace ui = compat::ui;
using namespace pmtabulon;
using pm_tests::RunText;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PMTabulonExportTests"));

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// The view on a recording of the model (two segments of five frames), its trend shown and run (202, 302);
// boxes noted and answered OK; the save question answered with save.
struct Rig {
    explicit Rig(const std::string& model = "QW46")
    {
        char pattern[] = "/tmp/pm-export-XXXXXX";
        folder = ::mkdtemp(pattern);
        const fs::path config = fs::path(Utility::GetConfigFolder()) / "Current";
        fs::create_directories(config);
        fs::remove(config / "offline_qw41_trend");
        fs::copy_file(Utility::GetProgramFolder() + "/Config/Current/pm_display.xml",
                      config / "pm_display.xml", fs::copy_options::overwrite_existing);
        const std::string command = std::string("/usr/bin/python3 ") + PM_RECORDING_SCRIPT + " --out '" +
                                    (folder / "rec").string() + "' --segments 2 --frames 5 --model " + model;
        EXPECT_EQ(std::system(command.c_str()), 0);
        save = folder / "trend.docx";
        previousFiles = winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
            if (q.kind == winmsg::FileQuestionKind::SaveFile) {
                ++saveQuestions;
                return std::vector<std::wstring>{save.wstring()};
            }
            return std::vector<std::wstring>{(folder / "rec" / "PM_CSV_Data_1.csv").wstring(),
                                             (folder / "rec" / "PM_CSV_Data_2.csv").wstring()};
        });
        previousAsker = winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(Utility::wstringToString(q.text, Utility::lenientConversion));
            return winmsg::IDOK;
        });
        window.resize(1200, 700);
        view = new PMTabulonView();
        view->Create(&window);
        view->GetHwnd()->resize(window.size());
        EXPECT_TRUE(view->LoadFiles());
        view->OnCommand(202, nullptr, nullptr);
        view->OnCommand(302, nullptr, nullptr);
    }
    ~Rig()
    {
        view->Release();
        winmsg::SetFileAsker(previousFiles);
        winmsg::SetAsker(previousAsker);
        fs::remove_all(folder);
    }
    std::vector<std::string> Read() const
    {
        return Lines(RunText("/usr/bin/python3 " PM_REPORT_READER " '" + save.string() + "' 2>&1"));
    }
    fs::path folder;
    fs::path save;
    int saveQuestions = 0;
    std::vector<std::string> boxes;
    winmsg::FileAsker previousFiles;
    winmsg::Asker previousAsker;
    QWidget window;
    PMTabulonView* view = nullptr;
};

// Plays the user in the dialogs' own loops: in the export dialog (5005) onShown runs once, then 导出(&E)
// is pressed once and 取消(&C) after; the progress dialog (4022) is closed by 完成(&D) once finished, or by
// its close button once failed.
class Driver {
public:
    explicit Driver(std::function<void(CTrendExportOptionDlg&)> onShown = {}) : m_onShown(std::move(onShown))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Tick(); });
        m_timer.start();
    }
    bool sawFinishedButtons = false;

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        QAbstractButton* b = nullptr;
        if (auto* dialog = dynamic_cast<CTrendExportOptionDlg*>(modal)) {
            if (m_pressed == 0 && m_onShown)
                m_onShown(*dialog);
            b = modal->findChild<QAbstractButton*>(
                m_pressed++ == 0 ? QStringLiteral("1") : QStringLiteral("2"), Qt::FindDirectChildrenOnly);
        } else if (auto* progress = dynamic_cast<tabulon::CExportProgress*>(modal)) {
            if (progress->IsFailed())
                b = modal->findChild<QAbstractButton*>(QStringLiteral("2"));
            else if (progress->IsFinished()) {
                sawFinishedButtons = modal->findChild<QAbstractButton*>(QStringLiteral("4026"))->isVisible();
                b = modal->findChild<QAbstractButton*>(QStringLiteral("1"));
            }
        }
        // Clicked from the event loop, so that this timer runs on inside the dialogs' own loops.
        if (b && b->isVisible())
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
    }
    std::function<void(CTrendExportOptionDlg&)> m_onShown;
    int m_pressed = 0;
    QTimer m_timer;
};

bool Checked(CItemCfgReport& r, int row, int column)
{
    return r.CheckAt(row, column)->IsChecked();
}

} // namespace

// A QW41 recording has element 1 alone: 单元2, 单元3 and ΣA are disabled in every row and their choices
// cleared, even where the data had them; a QW46 recording (three elements, one Σ group) keeps them all.
TEST(PMTabulonExportPanes, SlotsTheModelLacksAreDisabledAndCleared)
{
    struct Case {
        int elements, groups;
        std::array<bool, 4> enabled;
    };
    for (const Case& c : {Case{1, 0, {true, false, false, false}}, Case{3, 1, {true, true, true, true}}}) {
        SCOPED_TRACE(c.elements);
        QWidget parent;
        TrendReportData data;
        for (TrendReportItem& item : data.normal)
            item.elementChosen = {true, true, true, true};
        CNoOrderCfgDlg pane(&parent);
        ASSERT_TRUE(pane.Open(&data, QRect(0, 0, 540, 260), c.elements, c.groups));
        for (int r = 0; r < kReportItems; ++r)
            for (int s = 0; s < 4; ++s) {
                EXPECT_EQ(pane.Report()->CheckAt(r, 2 + s)->IsCheckEnabled(), c.enabled[s]) << r << " " << s;
                EXPECT_EQ(data.normal[r].elementChosen[s], c.enabled[s]) << r << " " << s;
            }
    }
    // Without a parent or a table nothing is made.
    TrendReportData data;
    CNoOrderCfgDlg orphan;
    EXPECT_FALSE(orphan.Open(&data, QRect(0, 0, 540, 260), 3, 1));
    QWidget parent;
    CNoOrderCfgDlg noTable(&parent);
    EXPECT_FALSE(noTable.Open(nullptr, QRect(0, 0, 540, 260), 3, 1));
    EXPECT_EQ(noTable.Report(), nullptr);
}

// The 导出 header: none checked checks every row and its enabled slots, all checked clears them, a mix
// alternates starting with checking; an element column's header sets that slot and each row's export
// check follows its slots; one slot alone makes its row chosen.
TEST(PMTabulonExportPanes, HeaderClicksTickWholeColumnsAndRowsFollowTheirSlots)
{
    QWidget parent;
    TrendReportData data;
    for (TrendReportItem& item : data.normal) {
        item.chosen = false;
        item.elementChosen = {};
    }
    for (int r : {2, 5, 9})
        data.normal[r].chosen = data.normal[r].elementChosen[0] = true;
    CNoOrderCfgDlg pane(&parent);
    ASSERT_TRUE(pane.Open(&data, QRect(0, 0, 540, 260), 1, 0));
    CItemCfgReport& report = *pane.Report();
    const auto chosenCount = [&]() {
        return std::count_if(data.normal.begin(), data.normal.end(), [](const auto& i) { return i.chosen; });
    };
    // Three of 22: the first click checks all (element 1 with them, the disabled slots stay clear).
    report.HeaderClicked(0);
    EXPECT_EQ(chosenCount(), 22);
    for (int r = 0; r < kReportItems; ++r) {
        EXPECT_TRUE(data.normal[r].elementChosen[0] && Checked(report, r, 2) && Checked(report, r, 0));
        EXPECT_FALSE(data.normal[r].elementChosen[1] || data.normal[r].elementChosen[3] ||
                     Checked(report, r, 5));
    }
    // All checked: cleared; none checked: checked again.
    report.HeaderClicked(0);
    EXPECT_EQ(chosenCount(), 0);
    EXPECT_FALSE(data.normal[7].elementChosen[0] || Checked(report, 7, 2));
    report.HeaderClicked(0);
    EXPECT_EQ(chosenCount(), 22);
    // The 单元1 header over all checked clears the column, and with it every row's export.
    report.HeaderClicked(2);
    EXPECT_EQ(chosenCount(), 0);
    EXPECT_FALSE(Checked(report, 0, 0));
    // A disabled column's header changes nothing.
    report.HeaderClicked(5);
    EXPECT_EQ(chosenCount(), 0);

    // Row P (2) on a QW46: 单元2 alone chooses it, clearing it again unchooses it.
    QWidget parent46;
    TrendReportData data46;
    CNoOrderCfgDlg pane46(&parent46);
    ASSERT_TRUE(pane46.Open(&data46, QRect(0, 0, 540, 260), 3, 1));
    pane46.Report()->OnCheckChanged({1, 2, 2});
    EXPECT_TRUE(data46.normal[2].chosen);
    EXPECT_TRUE(Checked(*pane46.Report(), 2, 0));
    pane46.Report()->OnCheckChanged({0, 2, 2});
    EXPECT_FALSE(data46.normal[2].chosen);
    EXPECT_FALSE(Checked(*pane46.Report(), 2, 0));
    // The ΣA header over none checked sets ΣA of every row, and so chooses every row.
    pane46.Report()->HeaderClicked(5);
    for (int r = 0; r < kReportItems; ++r)
        EXPECT_TRUE(data46.normal[r].chosen && data46.normal[r].elementChosen[3] &&
                    !data46.normal[r].elementChosen[1]);
}

// Opening the harmonic pane starts every entry on element 1 (position 0); the element combo offers the
// model's elements, each order combo 0 to 50; combos and checks write the entry; the 导出 header follows
// the three-way rule.
TEST(PMTabulonExportPanes, TheHarmonicPaneStartsOnTheFirstElementAndWritesItsEntries)
{
    QWidget parent;
    TrendReportData data;
    for (TrendReportHarmonic& h : data.harmonic)
        h.element = 2;
    CHarmCfgDlg pane(&parent);
    ASSERT_TRUE(pane.Open(&data, QRect(0, 270, 540, 270), 3));
    CHarmCfgReport& report = *pane.Report();
    for (int r = 0; r < kReportHarmonics; ++r) {
        EXPECT_EQ(data.harmonic[r].element, 0) << r;
        EXPECT_EQ(report.Row(r)->GetUnitCombo()->GetItemCount(), 3);
        EXPECT_EQ(report.Row(r)->GetItemCombo()->GetItemCount(), 10);
        for (ui::CReportItemCombox* order : report.Row(r)->GetOrderCombos())
            EXPECT_EQ(order->GetItemCount(), 51);
    }
    report.OnComboChanged({4, 1, 3});
    report.OnComboChanged({2, 2, 3});
    report.OnComboChanged({50, 8, 3});
    EXPECT_EQ(data.harmonic[3].itemIndex, 4);
    EXPECT_EQ(data.harmonic[3].element, 2);
    EXPECT_EQ(data.harmonic[3].orders[5], 50);
    // Two of ten chosen (the defaults): check all, then clear all.
    report.HeaderClicked(0);
    EXPECT_TRUE(
        std::all_of(data.harmonic.begin(), data.harmonic.end(), [](const auto& h) { return h.chosen; }));
    report.HeaderClicked(0);
    EXPECT_TRUE(
        std::none_of(data.harmonic.begin(), data.harmonic.end(), [](const auto& h) { return h.chosen; }));
    EXPECT_FALSE(report.Row(0)->GetCheck()->IsChecked());
}

// The view keeps one parser for whatever it loads: each opening of the dialog opens its panes again, so a
// QW41 recording after a QW46 one disables and clears 单元2, 单元3 and ΣA, and every harmonic entry
// starts on element 1 again also when the same recording stays loaded.
TEST(PMTabulonExportDialog, EachOpeningTakesTheLoadedModelAndTheFirstElement)
{
    char pattern[] = "/tmp/pm-reopen-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const auto files = [&](const std::string& model) {
        const fs::path out = folder / model;
        EXPECT_EQ(std::system(("/usr/bin/python3 " PM_RECORDING_SCRIPT " --out '" + out.string() +
                               "' --frames 3 --model " + model)
                                  .c_str()),
                  0);
        return std::vector<std::string>{(out / "PM_CSV_Data_1.csv").string()};
    };
    CPMCsvFileParaser parser;
    std::string message;
    ASSERT_TRUE(parser.Load(files("QW46"), message)) << message;
    CTrendExportOptionDlg dialog;
    dialog.SetSource(&parser, DefaultTrendViewColours());
    dialog.Prepare();
    ASSERT_NE(dialog.ItemPane(), nullptr);
    dialog.ItemPane()->Report()->OnCheckChanged({1, 3, 0});
    dialog.ItemPane()->Report()->OnCheckChanged({1, 4, 0});
    dialog.HarmonicPane()->Report()->OnComboChanged({2, 2, 0});
    EXPECT_TRUE(dialog.Data().normal[0].elementChosen[2]);
    EXPECT_EQ(dialog.Data().harmonic[0].element, 2);

    dialog.Prepare();
    EXPECT_EQ(dialog.Data().harmonic[0].element, 0);
    EXPECT_TRUE(dialog.Data().normal[0].elementChosen[2]);

    ASSERT_TRUE(parser.Load(files("QW41"), message)) << message;
    dialog.Prepare();
    for (int s = 1; s < 4; ++s) {
        EXPECT_FALSE(dialog.ItemPane()->Report()->CheckAt(0, 2 + s)->IsCheckEnabled()) << s;
        EXPECT_FALSE(dialog.Data().normal[0].elementChosen[static_cast<size_t>(s)]) << s;
    }
    EXPECT_EQ(dialog.HarmonicPane()->Report()->Row(0)->GetUnitCombo()->GetItemCount(), 1);
    fs::remove_all(folder);
}

// 701 with the default choice (U of element 1, Harm_U and Harm_I of element 1): the cover titled
// 功率计趋势图报告, a page for U with its header and 单元1 row, pages for Harm_U and Harm_I with their
// header and six order rows, each with its picture; the progress dialog offers 打开报表(&O); the pictures'
// folder is gone; LibreOffice opens the document. The dialog's screenshot is taken as shown.
TEST(PMTabulonExportDialog, TheReportCommandWritesThePagesOfTheDefaultChoice)
{
    Rig rig;
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "trend-export-dialog.png";
    fs::remove(shot);
    Driver driver([&shot](CTrendExportOptionDlg& dialog) {
        dialog.grab().save(QString::fromStdString(shot.string()), "PNG");
    });
    rig.view->OnCommand(701, nullptr, nullptr);
    CTrendExportOptionDlg* dialog = rig.view->TrendExportDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    EXPECT_TRUE(driver.sawFinishedButtons);
    EXPECT_TRUE(rig.boxes.empty()) << rig.boxes.front();
    EXPECT_FALSE(dialog->LastPictureFolder().empty());
    EXPECT_FALSE(fs::exists(dialog->LastPictureFolder()));
    EXPECT_EQ(dialog->ChartRow()->GetChannelId(0), -1);
    const std::vector<std::string> lines = rig.Read();
    EXPECT_EQ(Starting(lines, "B|reportTitle|"), std::vector<std::string>{"B|reportTitle|功率计趋势图报告"});
    const std::vector<std::string> pages = Starting(lines, "PAGE|");
    ASSERT_EQ(pages.size(), 3u) << RunText("/usr/bin/python3 " PM_REPORT_READER " '" + rig.save.string() +
                                           "'");
    EXPECT_EQ(pages[0].rfind("PAGE|电压|2|U,单元1|单元1,", 0), 0u) << pages[0];
    EXPECT_EQ(pages[1].rfind("PAGE|谐波电压有效值|7|Harm_U1(),0次,1次,2次,3次,4次,5次|", 0), 0u) << pages[1];
    EXPECT_EQ(pages[2].rfind("PAGE|谐波电流有效值|7|Harm_I1(),0次,1次,2次,3次,4次,5次|", 0), 0u) << pages[2];
    for (const std::string& page : pages)
        EXPECT_EQ(page.back(), '1') << page;
    QImage image(QString::fromStdString(shot.string()));
    EXPECT_FALSE(image.isNull());
    // LibreOffice lays it out: the cover and the three pages.
    const fs::path work = rig.folder / "lo";
    fs::create_directories(work);
    RunText("HOME=" + work.string() + " soffice -env:UserInstallation=file://" + work.string() +
            "/profile --headless --norestore --convert-to pdf --outdir '" + work.string() + "' '" +
            rig.save.string() + "' 2>&1");
    EXPECT_TRUE(fs::exists(work / "trend.pdf"));
}

// Cancelling once Harm_U's picture is taken: the run stops in Harm_I's pass, no document is written, no
// series is left in the chart and the pictures' folder is gone.
TEST(PMTabulonExportDialog, ACancelDuringTheHarmonicPassLeavesNoDocumentAndNoSeries)
{
    Rig rig;
    Driver driver([](CTrendExportOptionDlg& dialog) {
        dialog.SetCaptureObserver([&dialog](int kind, int entry) {
            // The user's cancel, on the user-interface thread while the worker waits for the picture.
            if (kind == 1 && entry == 0)
                dialog.Progress()->reject();
        });
    });
    rig.view->OnCommand(701, nullptr, nullptr);
    CTrendExportOptionDlg* dialog = rig.view->TrendExportDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LastOutcome(), CTrendExportOptionDlg::Outcome::Cancelled);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"正在生成报表，您是否要退出？"});
    EXPECT_FALSE(fs::exists(rig.save));
    EXPECT_EQ(dialog->ChartRow()->GetChannelId(0), -1);
    EXPECT_FALSE(fs::exists(dialog->LastPictureFolder()));
}

// A missing template is told, and the progress dialog ends failed: its caption and text name the run as
// failed with the path, 完成(&D) and 打开报表(&O) never show; nothing is written (the failed dialog goes to
// the build folder's screenshots/pm-trend-export-failed.png). Nothing chosen is refused before the save
// question.
TEST(PMTabulonExportDialog, AMissingTemplateFailsWithThePathAndNothingChosenIsRefused)
{
    Rig rig;
    bool sawDone = false;
    QString failure;
    Driver driver([&](CTrendExportOptionDlg& dialog) {
        dialog.SetTemplatePath((rig.folder / "none.dotx").wstring());
        QObject::connect(dialog.Progress(), &QWidget::windowTitleChanged, [&](const QString& title) {
            sawDone = sawDone || title == QStringLiteral("完成");
            if (title == QStringLiteral("导出失败")) {
                failure = dialog.Progress()
                              ->findChild<QWidget*>(QStringLiteral("failure"))
                              ->property("text")
                              .toString();
                dialog.Progress()->grab().save(
                    QString::fromStdString((fs::path(Utility::GetProgramFolder()).parent_path() /
                                            "screenshots" / "pm-trend-export-failed.png")
                                               .string()));
            }
        });
    });
    rig.view->OnCommand(701, nullptr, nullptr);
    CTrendExportOptionDlg* dialog = rig.view->TrendExportDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LastOutcome(), CTrendExportOptionDlg::Outcome::Failed);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"报表模板丢失！"});
    EXPECT_FALSE(sawDone);
    EXPECT_TRUE(failure.contains(QString::fromStdString(rig.save.string()))) << failure.toStdString();
    EXPECT_FALSE(dialog->Progress()->findChild<QAbstractButton*>(QStringLiteral("4026"))->isVisible());
    EXPECT_FALSE(fs::exists(rig.save));

    rig.boxes.clear();
    const int asked = rig.saveQuestions;
    Driver none([](CTrendExportOptionDlg& d) {
        for (TrendReportItem& item : d.Data().normal)
            item.chosen = false;
        for (TrendReportHarmonic& h : d.Data().harmonic)
            h.chosen = false;
    });
    rig.view->OnCommand(701, nullptr, nullptr);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"请选择需要导出的趋势项！"});
    EXPECT_EQ(rig.saveQuestions, asked);
}
