// The standby-power report dialog offscreen over a configuration pane and a panel whose records hold known
// values: the item-state file both ways (python's configparser), the document by the shipped template and
// as tables without it (read back by python-docx), the cover dialog filled or missing, and an export that
// cannot be written.
#include "views/gaugepane/MeasureConfigPane.h"
#include "views/gaugepane/MeasurePanel.h"
#include "views/gaugepane/MeasureReport.h"
#include "views/gaugepane/tests/ReportDocument.h"

#include "base/ProgramFolder.h"
#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SuiteProgram.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace gaugepane;
using namespace gaugepane_tests;
namespace fs = std::filesystem;
namespace wm = compat::winmsg;

// Qt's PDF view (the preview) leaks its scroller's gesture registration and its renderer's thread until the
// process ends; the suppressions file names them too, but ctest hands the tests only the first of the
// sanitizer settings.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6\n";
}

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GaugepaneReportTests"));

fs::path Fresh(const std::string& name)
{
    const fs::path folder = support::DataRoot("report") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The test's data folder's item-state file.
fs::path States()
{
    return ItemStatePath();
}

// The shipped template copied into the test's data folder, or taken out of it.
void InstallTemplate(bool on)
{
    const fs::path data = ReportTemplatePath();
    const fs::path shipped = Utility::GetProgramFolder() + "/Config/Gaugepane/IEC62301 Dossier.dotx";
    ASSERT_NE(data, shipped);
    fs::remove(data);
    if (on) {
        fs::create_directories(data.parent_path());
        fs::copy_file(shipped, data);
    }
}

// A configuration pane and a panel whose records hold what a finished test left; message boxes and the
// save question answered and noted.
struct Rig {
    Rig()
    {
        // The cover dialog keeps its values in a registry of the test's own.
        ::setenv("XDG_CONFIG_HOME", (support::DataRoot("report") / "xdg").c_str(), 1);
        config = new MeasureConfigPane(&parent, L"QW46", 0, [](int) {});
        panel = new MeasurePanel(
            &parent, config->Settings(), [] {}, [] {});
        MeasureSettings& rated = config->Settings();
        rated.ratedVoltage = 230;
        rated.ratedFrequency = 50;
        rated.ratedCurrent = 0.5;
        rated.ratedPower = 1.25;
        rated.testMode = L"待机模式";
        StabilityRecord& s = panel->Logic().stability;
        s.voltage = 231;
        s.voltageVerdict = L"稳定";
        s.frequency = 50;
        s.frequencyVerdict = L"稳定";
        s.crestFactor = 1.41;
        s.crestVerdict = L"通过";
        s.thd = 0.8;
        s.thdVerdict = L"通过";
        PowerRecord& p = panel->Logic().power;
        p.power = p.powerMin = p.powerMax = 0.8;
        p.powerVerdict = L"稳定";
        p.crestFactor = p.crestMin = p.crestMax = 1.41;
        p.crestVerdict = L"通过";
        p.powerFactor = 0.3;
        p.energy = 0.0089584;
        p.voltage = 231;
        p.current = 0.011544;
        p.frequency = 50;
        p.apparentPower = 2.666667;
        p.resultPower = 0.8;
        p.testTime = L"00:00:40";
        p.methodName = L"直接抄表法";
        previousAsker = wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(q.caption + L": " + q.text);
            std::fprintf(stderr, "box %s\n", QString::fromStdWString(boxes.back()).toUtf8().constData());
            return wm::IDOK;
        });
        previousFiles = wm::SetFileAsker([this](const wm::FileQuestion& q) {
            questions.push_back(q);
            return target.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{target.wstring()};
        });
    }
    ~Rig()
    {
        wm::SetAsker(previousAsker);
        wm::SetFileAsker(previousFiles);
    }
    std::unique_ptr<CMeasureReport> Dialog(int mode = -1, const std::string& cover = "Dossier.dll")
    {
        auto dialog = std::make_unique<CMeasureReport>(config, panel, &parent, mode, cover);
        dialog->OnInitDialog();
        return dialog;
    }
    bool Said(const std::wstring& box) const
    {
        for (const std::wstring& b : boxes)
            if (b == box)
                return true;
        return false;
    }
    void Untick(CMeasureReport& dialog, std::initializer_list<int> ids)
    {
        for (int id : ids)
            dialog.Box(id)->click();
    }

    QWidget parent;
    MeasureConfigPane* config = nullptr;
    MeasurePanel* panel = nullptr;
    std::vector<std::wstring> boxes;
    std::vector<wm::FileQuestion> questions;
    fs::path target;
    wm::Asker previousAsker;
    wm::FileAsker previousFiles;
};

TEST(GaugepaneReport, TheItemStateFileTicksWhatItSaysAndMissingValuesTick)
{
    fs::remove(States());
    Rig rig;
    {
        auto dialog = rig.Dialog();
        for (const ReportItem& item : ReportItemTable)
            EXPECT_TRUE(dialog->Box(item.id)->isChecked()) << item.id;
        // Unticking an item clears its group's "全选"; ticking it again sets it.
        rig.Untick(*dialog, {6010, 6020, 6030});
        EXPECT_FALSE(dialog->Box(5087)->isChecked());
        EXPECT_FALSE(dialog->Box(5088)->isChecked());
        EXPECT_FALSE(dialog->Box(5089)->isChecked());
        EXPECT_TRUE(dialog->Box(5085)->isChecked());
        rig.Untick(*dialog, {6010});
        EXPECT_TRUE(dialog->Box(5087)->isChecked());
        dialog->OnFinish();
    }
    // Read with python's configparser: every key "%d" of the tick.
    const std::string read = support::CommandOutput(
        "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
        "c.optionxform=str; c.read(sys.argv[1], encoding='utf-8'); "
        "print(' '.join(k+'='+v for k,v in c['SAVE_ITEM_CFG'].items()))\" '" +
        States().string() + "'");
    std::string expected;
    for (int k = 0; k <= 34; ++k)
        expected += "ItemIndex" + std::to_string(k) + "=" + (k == 20 || k == 30 ? "0 " : "1 ");
    expected += "All2=1 All4=1 All5=0 All6=0\n";
    EXPECT_EQ(read, expected);

    // Written by python: only 1 ticks; an empty or missing value ticks too.
    support::CommandOutput(
        "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
        "c['SAVE_ITEM_CFG']={'ItemIndex0':'0','ItemIndex1':'','ItemIndex2':'abc','ItemIndex3':'2',"
        "'ItemIndex4':'1','ItemIndex5':' 1','All2':'0'}; c.write(open(sys.argv[1],'w'))\" '" +
        States().string() + "'");
    const struct {
        int id;
        bool ticked;
    } cases[] = {{6000, false}, {6001, true}, {6002, false}, {6003, false}, {6004, true},
                 {6005, true},  {6006, true}, {5085, false}, {5087, true}};
    auto dialog = rig.Dialog();
    for (const auto& c : cases)
        EXPECT_EQ(dialog->Box(c.id)->isChecked(), c.ticked) << c.id;
    // Esc keeps the ticks as well.
    rig.Untick(*dialog, {6033});
    dialog->reject();
    EXPECT_EQ(LoadItemStates(States().string()).at("method"), 0);
    fs::remove(States());
}

TEST(GaugepaneReport, TheTemplateGetsTheTickedItemsAndTheCoverByItsBookmarks)
{
    fs::remove(States());
    InstallTemplate(true);
    Rig rig;
    const fs::path out = Fresh("template");
    rig.target = out / "r.docx";
    auto dialog = rig.Dialog();
    ASSERT_TRUE(dialog->HasCover());
    const std::map<std::string, QString> cover = {
        {"5003", "标准实验室"}, {"5005", "三号厅"},  {"5026", "张三 李四"}, {"5029", "QW46"},
        {"5006", "350.5"},      {"5009", "23"},      {"5012", "0.15"},      {"5015", "电饭煲"},
        {"5014", "SN-0042"},    {"5016", "某电器厂"}};
    for (const auto& [id, text] : cover) {
        auto* edit = dialog->findChild<QLineEdit*>(QString::fromStdString(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
        edit->editingFinished();
    }
    // The logo: a picture file the cover names is placed on the cover.
    auto* logo = dialog->findChild<QLineEdit*>(QStringLiteral("7001"));
    ASSERT_NE(logo, nullptr);
    logo->setText(QString::fromStdString(Utility::GetProgramFolder() + "/skin/misc/Guide2.png"));
    logo->editingFinished();
    rig.Untick(*dialog, {6010, 6020, 6030});
    // An earlier file of that name is replaced without a further question.
    std::ofstream(rig.target) << "an earlier file";
    dialog->OnExport();
    // The progress window went to 100 % and is gone again.
    EXPECT_EQ(dialog->Progress()->PercentText(), QStringLiteral("100 %"));
    EXPECT_FALSE(dialog->Progress()->isVisible());
    ASSERT_EQ(rig.questions.size(), 1u);
    EXPECT_TRUE(rig.questions[0].confirmOverwrite);
    EXPECT_EQ(rig.questions[0].start, L"Reports.docx");
    EXPECT_EQ(rig.boxes, std::vector<std::wstring>{L"保存提示: 报表已成功保存!"});

    const ReportDocument d = ReadReport(rig.target);
    const std::map<std::string, std::string> expected = {
        {"reportTitle", "IEC62301 待机功耗测试报告"},
        {"labName", "标准实验室"},
        {"labPosition", "三号厅"},
        {"person", "张三 李四"},
        {"devName", "QW46"},
        {"lightSensor", "350.50000"},
        {"temperature", "23.00000"},
        {"airSpeed", "0.15000"},
        {"mdevName", "电饭煲"},
        {"mdevSerialNumber", "SN-0042"},
        {"mdevManufacturer", "某电器厂"},
        {"rated_voltage", "230"},
        {"rated_freq", "50"},
        {"rated_current", "0.5000000"},
        {"rated_power", "1.2500000"},
        {"measure_mode", "待机模式"},
        {"stableVoltage", "231.0000000"},
        {"stableVResultStr", "稳定"},
        {"stableFreq", "50.0000000"},
        {"stableFreqResultStr", "稳定"},
        {"stableCFValue", "1.4100000"},
        {"stableCFLowerValue", ""}, // unticked
        {"stableCFUpperValue", "1.4900000"},
        {"stableCFResultStr", "通过"},
        {"stableVTHCValue", "0.8000000"},
        {"stableVTHCLowerValue", "0.0000000"},
        {"stableVTHCUpperValue", "2.0000000"},
        {"stableVTHCResultStr", "通过"},
        {"powerLastValue", "0.8000000"},
        {"powerMinValue", "0.8000000"},
        {"powerMaxValue", "0.8000000"},
        {"powerResultStr", ""}, // unticked
        {"vcfLastValue", "1.4100000"},
        {"vcfMinValue", "1.4100000"},
        {"vcfMaxValue", "1.4100000"},
        {"vcfResultStr", "通过"},
        {"rpfPowerLastValue", "0.3000000"},
        {"accumnEnergy", "0.0089584"},
        {"vrmsValue", "231.0000000"},
        {"armsValue", "0.0115440"},
        {"applyFerq", "50.0000000"},
        {"vaValue", ""}, // unticked
        {"avgPowerValue", "0.8000000"},
        {"updateRange", "1000"},
        {"method", "直接抄表法"},
        {"timeStr", "00:00:40"},
    };
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(d.bookmarks.count(name)) << name;
        EXPECT_EQ(d.bookmarks.at(name), text) << name;
    }
    EXPECT_EQ(d.pictures, 1);
    // The cover's test time is the dialog's clock: a date and a time.
    EXPECT_EQ(d.bookmarks.at("time").size(), std::string("2026-12-20  03:40:00").size());
    ASSERT_EQ(d.header.rfind("IEC62301 待机功耗测试编号: ", 0), 0u) << d.header;
    EXPECT_EQ(d.header.size(), std::string("IEC62301 待机功耗测试编号: ").size() + 14);
    // The preview document lives in a private folder that goes with the dialog.
    const fs::path preview = dialog->PreviewFile();
    EXPECT_EQ(preview.filename(), "PreViewReports.docx");
    EXPECT_TRUE(fs::exists(preview));
    EXPECT_NE(preview.parent_path(), fs::path(Utility::GetAppDataFolder()) / "tempFile");
    dialog.reset();
    EXPECT_FALSE(fs::exists(preview.parent_path()));
    InstallTemplate(false);
}

// A box the report object shows while the document is written (here: the logo names a file that is no
// picture) stands over the progress window, and the progress window must not hold the keyboard and the
// next click to itself as a pop-up menu would: the box takes them.
TEST(GaugepaneReport, ABoxDuringTheWritingGetsTheUsersKeysAndClicks)
{
    fs::remove(States());
    InstallTemplate(true);
    Rig rig;
    const fs::path out = Fresh("progress");
    std::ofstream(out / "logo.png") << "no picture";
    rig.target = out / "r.docx";
    auto dialog = rig.Dialog();
    auto* logo = dialog->findChild<QLineEdit*>(QStringLiteral("7001"));
    ASSERT_NE(logo, nullptr);
    logo->setText(QString::fromStdString((out / "logo.png").string()));
    logo->editingFinished();
    bool progressShown = false;
    QWidget* popup = nullptr;
    const wm::Asker noting = wm::SetAsker([&](const wm::Question& q) {
        if (q.caption != L"保存提示") {
            progressShown = dialog->Progress()->isVisible();
            popup = QApplication::activePopupWidget();
        }
        return wm::IDOK;
    });
    dialog->OnExport();
    wm::SetAsker(noting);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(popup, nullptr);
    EXPECT_FALSE(dialog->Progress()->isVisible());
    InstallTemplate(false);
}

// Without the template the document is written as tables: each section's heading and header row (also
// for a section with nothing ticked), the ticked rows only; with "全选" of the monitoring data unticked its
// ticked rows go on in the instrument table. The appliance-efficiency mode titles it so.
TEST(GaugepaneReport, WithoutTheTemplateTheSectionsAreTablesOfTheTickedRows)
{
    const std::vector<std::string> coverRows = {"单位名称|",
                                                "测试地点|",
                                                "测试人员|",
                                                "测试仪器|",
                                                "光照强度(lx)|0.00000",
                                                "温度(℃)|0.00000",
                                                "风速(m/s)|0.00000",
                                                "测试时间|",
                                                "被测设备名称|",
                                                "被测设备编号|",
                                                "被测设备制造商|",
                                                "|"};
    const std::vector<std::string> stability = {"项目|数据",
                                                "额定电压(V)|231.0000000",
                                                "额定电压测试结果|稳定",
                                                "额定频率(Hz)|50.0000000",
                                                "额定频率测试结果|稳定",
                                                "电压峰值因数|1.4100000",
                                                "电压峰值因数下界|1.3400000",
                                                "电压峰值因数上界|1.4900000",
                                                "电压峰值因数测试结果|通过",
                                                "电压总谐波畸变率(%)|0.8000000",
                                                "电压总谐波畸变率下界(%)|0.0000000",
                                                "电压总谐波畸变率上界(%)|2.0000000",
                                                "电压总谐波畸变率测试结果|通过"};
    const std::vector<std::string> instrument = {"项目|数据",
                                                 "当前功率值(w)|0.8000000",
                                                 "最小功率值(w)|0.8000000",
                                                 "最大功率值(w)|0.8000000",
                                                 "功率测试结果|稳定",
                                                 "当前电压峰值因数|1.4100000",
                                                 "电压峰值因数最小值|1.4100000",
                                                 "电压峰值因数最大值|1.4100000",
                                                 "电压峰值因数测试结果|通过",
                                                 "功率因数|0.3000000",
                                                 "能量积累|0.0089584"};
    const std::vector<std::string> monitoring = {"项目|数据",
                                                 "有效电压值(V)|231.0000000",
                                                 "有效电流值(A)|0.0115440",
                                                 "供应频率(Hz)|50.0000000",
                                                 "视在功率(VA)|2.6666670",
                                                 "平均功率值(w)|0.8000000",
                                                 "采样时间间隔(ms)|1000",
                                                 "测试方法|直接抄表法",
                                                 "测试时间(h:m:s)|00:00:40"};
    const std::vector<std::string> monitoringTwo = {"有效电压值(V)|231.0000000", "平均功率值(w)|0.8000000"};

    InstallTemplate(false);
    for (const bool monitoringGroup : {true, false}) {
        SCOPED_TRACE(monitoringGroup ? "monitoring table" : "monitoring rows in the instrument table");
        fs::remove(States());
        Rig rig;
        rig.target = Fresh("tables") / "r.docx";
        // Once with the cover dialog, which names a missing logo by a text (no picture is placed, nothing
        // more is said); once with a cover library that is not there: no cover dialog, said in its place,
        // an empty cover.
        const bool withCover = monitoringGroup;
        auto dialog = rig.Dialog(monitoringGroup ? -1 : -2, withCover ? "Dossier.dll" : "NoSuchDossier.dll");
        EXPECT_EQ(dialog->HasCover(), withCover);
        auto* missing = dialog->findChild<QLabel*>(QStringLiteral("5100-missing"));
        if (withCover) {
            EXPECT_EQ(missing, nullptr);
            auto* logo = dialog->findChild<QLineEdit*>(QStringLiteral("7001"));
            ASSERT_NE(logo, nullptr);
            logo->setText(QString::fromWCharArray(kNoLogoText));
            logo->editingFinished();
        } else {
            ASSERT_NE(missing, nullptr);
            EXPECT_TRUE(missing->text().contains(QStringLiteral("封面")));
        }
        // Every rated item unticked by its "全选"; the monitoring data whole, or only U and the result
        // (which unticks its "全选").
        dialog->Box(5085)->click();
        if (!monitoringGroup) {
            dialog->Box(5089)->click();
            rig.Untick(*dialog, {6027, 6031});
        }
        EXPECT_EQ(dialog->Box(5089)->isChecked(), monitoringGroup);
        dialog->OnExport();
        EXPECT_EQ(rig.boxes, (std::vector<std::wstring>{L"提示: 缺失部分安装文件,生成报表格式将变得异常",
                                                        L"保存提示: 报表已成功保存!"}));
        EXPECT_EQ(dialog->States().at("check2"), 0);

        const ReportDocument d = ReadReport(rig.target);
        const size_t tables = monitoringGroup ? 5 : 4;
        ASSERT_EQ(d.tables.size(), tables);
        if (withCover) {
            ASSERT_EQ(d.tables[0].size(), coverRows.size());
            for (size_t r = 0; r < coverRows.size(); ++r)
                EXPECT_EQ(d.tables[0][r].substr(0, d.tables[0][r].find('|')),
                          coverRows[r].substr(0, coverRows[r].find('|')));
        } else {
            EXPECT_EQ(d.tables[0], coverRows);
        }
        EXPECT_EQ(d.pictures, 0);
        EXPECT_EQ(d.tables[1], std::vector<std::string>{"项目|数据"});
        EXPECT_EQ(d.tables[2], stability);
        std::vector<std::string> instrumentRows = instrument;
        if (monitoringGroup) {
            EXPECT_EQ(d.tables[4], monitoring);
        } else {
            instrumentRows.insert(instrumentRows.end(), monitoringTwo.begin(), monitoringTwo.end());
        }
        EXPECT_EQ(d.tables[3], instrumentRows);
        std::vector<std::string> headings = {
            monitoringGroup ? "\t\t\t\t\tIEC62301 待机功耗测试报告" : "\t\t\t\t\t     电器能效测试报告",
            "被测设备信息", "常规条件下测试数据信息", "测试设备分析数据信息-仪器数据"};
        if (monitoringGroup)
            headings.push_back("测试设备分析数据信息-监视数据");
        EXPECT_EQ(d.paragraphs, headings);
        EXPECT_EQ(d.header.rfind(monitoringGroup ? "IEC62301 待机功耗测试编号: " : "电器能效测试编号: ", 0),
                  0u);
    }
}

// A target that cannot be written (a read-only folder; for root, who writes there anyway, a folder that is
// a file): the failure is said with its reason, and nothing is left behind. The next export, after the
// template is installed, is written from the template afresh.
TEST(GaugepaneReport, AnExportThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    fs::remove(States());
    InstallTemplate(false);
    Rig rig;
    const fs::path locked = Fresh("locked");
    const bool root = ::geteuid() == 0;
    if (root) {
        std::ofstream(locked / "folder") << "not a folder";
        rig.target = locked / "folder" / "r.docx";
    } else {
        rig.target = locked / "r.docx";
        ::chmod(locked.c_str(), 0555);
    }
    auto dialog = rig.Dialog();
    dialog->OnExport();
    ::chmod(locked.c_str(), 0755);
    ASSERT_EQ(rig.boxes.size(), 2u);
    EXPECT_EQ(rig.boxes[1].rfind(L"保存提示: 报表保存失败!\n", 0), 0u);
    EXPECT_NE(rig.boxes[1].find(L"r.docx"), std::wstring::npos);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(locked))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, root ? std::vector<fs::path>{"folder"} : std::vector<fs::path>{});

    rig.target = locked / "r.docx";

    InstallTemplate(true);
    rig.boxes.clear();
    dialog->OnExport();
    EXPECT_EQ(rig.boxes, std::vector<std::wstring>{L"保存提示: 报表已成功保存!"});
    EXPECT_EQ(ReadReport(rig.target).bookmarks.at("rated_voltage"), "230");
    InstallTemplate(false);
}

// A document that cannot be written (here a file-size limit, standing for a full disk, that lets the
// earlier, smaller document through but not this one) fails the generation: the export says "报表保存失败!"
// and writes nothing, instead of passing the previous document off as this report; nor is there anything
// to preview.
TEST(GaugepaneReport, AReportThatCannotBeWrittenIsNeitherExportedNorShown)
{
    fs::remove(States());
    InstallTemplate(false);
    Rig rig;
    const fs::path out = Fresh("unwritten");
    auto dialog = rig.Dialog();
    rig.target = out / "whole.docx";
    dialog->OnExport();
    rig.Untick(*dialog, {5087, 5088, 5089});
    rig.target = out / "short.docx";
    dialog->OnExport();
    ASSERT_EQ(std::count(rig.boxes.begin(), rig.boxes.end(), L"保存提示: 报表已成功保存!"), 2);
    const auto whole = fs::file_size(out / "whole.docx");
    const auto shorter = fs::file_size(out / "short.docx");
    ASSERT_GT(whole, shorter + 40);

    rig.Untick(*dialog, {5087, 5088, 5089});
    rig.boxes.clear();
    rig.target = out / "again.docx";
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    limit.rlim_cur = (whole + shorter) / 2;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    dialog->OnExport();
    const std::vector<std::wstring> said = rig.boxes;
    const int generated = dialog->GenerateReport();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), L"保存提示: 报表保存失败!");
    EXPECT_FALSE(rig.Said(L"保存提示: 报表已成功保存!"));
    EXPECT_FALSE(fs::exists(rig.target));
    EXPECT_EQ(generated, 0);
}

// The preview says why it shows nothing: the document missing (or a folder in its place), or the preview
// control unable to convert it; the dialog still opens and closes.
TEST(GaugepaneReport, APreviewThatCannotShowTheDocumentSaysWhy)
{
    Rig rig;
    const fs::path folder = Fresh("preview");
    std::ofstream(folder / "PreViewReports.docx") << "not looked at";
    const struct {
        fs::path path;
        const char* converter;
        std::wstring box;
    } cases[] = {
        {folder / "missing.docx", nullptr,
         L"预览提示: 生成临时文件PreViewReports.docx 异常或被删除,预览失败!"},
        {folder, nullptr, L"预览提示: 生成临时文件PreViewReports.docx 异常或被删除,预览失败!"},
        {folder / "PreViewReports.docx", "/nonexistent/converter",
         L"预览提示: 预览失败!(原因可能为文档预览组件不可用)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        rig.boxes.clear();
        ReportReview review(&rig.parent, QString::fromStdString(c.path.string()));
        if (c.converter)
            review.Framer().SetConverter(QString::fromUtf8(c.converter));
        QTimer::singleShot(0, &review, [&review] { review.reject(); });
        review.exec();
        ASSERT_EQ(rig.boxes.size(), 1u);
        EXPECT_EQ(rig.boxes[0].substr(0, c.box.size()), c.box);
        EXPECT_FALSE(review.Shown());
    }
}

} // namespace
