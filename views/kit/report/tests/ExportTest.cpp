// The trend report's export dialog on recordings of the fixture script, offscreen, with its real cover
// dialog (Dossier.so, its registry in a folder of the test's own) and the shipped template: the documents
// read back by python3-docx (dump_docx.py) and converted to PDF by LibreOffice, counted by pdfinfo.
// Writes the build folder's screenshots/report-trend-export.png and report-trend-series.png (a row's
// picture).
#include "views/kit/report/ExportPanes.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/TrendExportDialog.h"
#include "views/kit/report/TrendFrameWalk.h"
#include "views/kit/report/TrendReportWriter.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportRows.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sstream>
#include <unistd.h>

using namespace tabulon;
namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ReportkitExportTests"));

std::vector<std::string> RunLines(const std::string& command, int* status = nullptr)
{
    std::vector<std::string> lines;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return lines;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, p)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    const int rc = ::pclose(p);
    if (status)
        *status = rc;
    return lines;
}

std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// The cells of table t (the cover's table is 1, the pages' tables follow), row by row: each row its texts
// by column.
std::vector<std::vector<std::string>> Table(const std::vector<std::string>& dump, int t)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : With(dump, "C|" + std::to_string(t) + "|")) {
        std::vector<std::string> f;
        size_t at = 0;
        for (int k = 0; k < 9; ++k) {
            const size_t bar = line.find('|', at);
            f.push_back(line.substr(at, bar - at));
            at = bar + 1;
        }
        const size_t row = std::stoul(f[2]) - 1;
        if (rows.size() <= row)
            rows.resize(row + 1);
        rows[row].push_back(line.substr(at));
    }
    return rows;
}

// Presses 完成(&D) of the report progress dialog whenever it shows it, or 关闭(&C) once it shows a failure
// (remembering the failure's text), for the test's lifetime.
class ProgressCloser {
public:
    ProgressCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("4022"))
                return;
            auto* done = modal->findChild<QAbstractButton*>(QStringLiteral("1"));
            auto* open = modal->findChild<QAbstractButton*>(QStringLiteral("4026"));
            auto* progress = dynamic_cast<CExportProgress*>(modal);
            if (done && done->isVisible()) {
                openShown = open && open->isVisible();
                done->click();
            } else if (progress && progress->IsFailed()) {
                failedCaption = modal->windowTitle().toStdString();
                // A failure shows no progress: neither the bar nor the "已完成:" line.
                for (const QProgressBar* bar : modal->findChildren<QProgressBar*>())
                    progressShown = progressShown || bar->isVisible();
                for (const QLabel* label : modal->findChildren<QLabel*>())
                    progressShown =
                        progressShown || (label->isVisible() && label->text().startsWith("已完成"));
                failedPicture = modal->grab().toImage();
                failure = modal->findChild<QWidget*>(QStringLiteral("failure"))
                              ->property("text")
                              .toString()
                              .toStdString();
                auto* close = modal->findChild<QAbstractButton*>(QStringLiteral("2"));
                closeText = close ? close->text().toStdString() : std::string();
                if (close && close->isVisible())
                    close->click();
            }
        });
        m_timer.start();
    }
    bool openShown = false;
    bool progressShown = false;
    QImage failedPicture;
    std::string failedCaption;
    std::string failure;
    std::string closeText;

private:
    QTimer m_timer;
};

struct Rig {
    explicit Rig(const std::string& options, uint32_t elements = 4, uint32_t groups = 0)
    {
        ::setenv("XDG_CONFIG_HOME", folder.path("config").c_str(), 1);
        winmsg::SetAsker([this](const winmsg::Question& q) {
            std::scoped_lock lock(mutex);
            boxes.push_back(Utility::wstringToString(q.text, Utility::lenientConversion));
            return winmsg::IDOK;
        });
        winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
            saveQuestions.push_back(q);
            return std::vector<std::wstring>{Utility::stringToWstring(output)};
        });
        reader = QwReaderRef(new QW_multi_file_reader);
        const QwInfo info = AnalyserInfo(elements, "QW760", groups);
        EXPECT_EQ(reader->Open(MakeRecording(folder, "rec", 1, options), &info), kReaderOk);
        dialog.SetDataSource(reader.get());
        dialog.Prepare();
        dialog.show();
    }
    ~Rig()
    {
        winmsg::SetAsker({});
        winmsg::SetFileAsker({});
    }
    std::vector<std::string> Dump() const
    {
        return RunLines("/usr/bin/python3 " + std::string(TABULON_DOCX_DUMP) + " " + output + " 2>&1");
    }
    // Pages of the document as LibreOffice lays it out.
    int Pages() const
    {
        const std::string work = folder.path("lo");
        fs::create_directories(work);
        int status = 0;
        RunLines("HOME=" + work + " soffice -env:UserInstallation=file://" + work +
                     "/profile --headless --norestore --convert-to pdf --outdir " + work + " " + output +
                     " 2>&1",
                 &status);
        EXPECT_EQ(status, 0);
        for (const std::string& line :
             RunLines("pdfinfo " + work + "/" + fs::path(output).stem().string() + ".pdf"))
            if (line.rfind("Pages:", 0) == 0)
                return std::stoi(line.substr(6));
        return -1;
    }

    TempFolder folder;
    std::string output = folder.path("trend.docx");
    std::mutex mutex;
    std::vector<std::string> boxes;
    std::vector<winmsg::FileQuestion> saveQuestions;
    QwReaderRef reader;
    CTrendExportOptionDlg dialog;
    ProgressCloser closer;
};

TEST(TrendReport, TheDefaultRowsGiveTheFilledCoverAndAPagePerHarmonicRow)
{
    Rig rig("--frames 10");
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written)
        << testing::PrintToString(rig.boxes);
    EXPECT_TRUE(rig.closer.openShown);
    ASSERT_EQ(rig.saveQuestions.size(), 1u);
    EXPECT_EQ(rig.saveQuestions[0].filter, L"趋势报表 (*.docx)");
    EXPECT_EQ(rig.saveQuestions[0].defaultSuffix, L"docx");
    EXPECT_TRUE(rig.boxes.empty()) << rig.boxes.front();

    const std::vector<std::string> dump = rig.Dump();
    const std::pair<const char*, const char*> cover[] = {{"reportTitle", "常规数据分析报告"},
                                                         {"lightSensor", "35.00"},
                                                         {"temperature", "25.00"},
                                                         {"airSpeed", "0.15"},
                                                         {"person", "未填写"},
                                                         {"devName", "QW"}};
    for (const auto& [name, text] : cover)
        EXPECT_EQ(With(dump, std::string("B|") + name + "|"),
                  std::vector<std::string>{std::string("B|") + name + "|" + text});
    // The two default rows: U() and I() of element 1, orders 0 to 5, one table of seven rows each.
    for (int t = 2; t <= 3; ++t) {
        const auto table = Table(dump, t);
        ASSERT_EQ(table.size(), 7u) << t;
        EXPECT_EQ(table[0], (std::vector<std::string>{t == 2 ? "U1()" : "I1()", "最大值", "最大值时间",
                                                      "最小值", "最小值时间"}));
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(table[k + 1].at(0), std::to_string(k) + "次");
    }
    EXPECT_TRUE(Table(dump, 4).empty());
    // Two pictures of 600 x 400 pixels: at 96 dpi 5715000 x 3810000 EMU in the text, and JPEG files
    // whose frame header (read with struct) says 600 x 400.
    EXPECT_EQ(With(dump, "I|"), std::vector<std::string>(2, "I|5715000|3810000"));
    const std::string sizes = rig.folder.path("jpeg_sizes.py");
    std::ofstream(sizes) << "import struct, sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "for name in sorted(n for n in z.namelist() if n.startswith('word/media/')):\n"
                            "    data, i, size = z.read(name), 2, 'not a JPEG'\n"
                            "    while data[:2] == b'\\xff\\xd8' and i + 9 < len(data):\n"
                            "        marker, length = struct.unpack('>HH', data[i:i + 4])\n"
                            "        if marker in (0xFFC0, 0xFFC1, 0xFFC2):\n"
                            "            h, w = struct.unpack('>HH', data[i + 5:i + 9])\n"
                            "            size = '%dx%d' % (w, h)\n"
                            "            break\n"
                            "        i += 2 + length\n"
                            "    print(size)\n";
    EXPECT_EQ(RunLines("/usr/bin/python3 " + sizes + " " + rig.output + " 2>&1"),
              std::vector<std::string>(2, "600x400"));
    EXPECT_FALSE(With(dump, "P|1|电压谐波次数值").empty());
    EXPECT_FALSE(With(dump, "P|0|开始时间：2025-3-1 10:00:00:000").empty());
    EXPECT_FALSE(With(dump, "P|0|结束时间：2025-3-1 10:00:09:000").empty());
    EXPECT_FALSE(With(dump, "P|0|采样数据量：10帧").empty());
    // The cover, then a page per row.
    EXPECT_EQ(rig.Pages(), 3);
    // The pictures went with the export's own folder.
    EXPECT_FALSE(rig.dialog.LastPictureFolder().empty());
    EXPECT_FALSE(fs::exists(rig.dialog.LastPictureFolder()));

    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(rig.dialog.grab().save(QString::fromStdString((shots / "report-trend-export.png").string())));
}

TEST(TrendReport, WithoutTheTemplateTheExportEndsAsFailedAndWritesNothing)
{
    Rig rig("--frames 4");
    rig.dialog.ReportTask().templatePath = Utility::stringToWstring(rig.folder.path("none.dotx"));
    rig.dialog.OnExport();
    EXPECT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Failed);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"报表模板丢失！"});
    EXPECT_FALSE(rig.closer.openShown);
    // The progress dialog stays up as failed and names the document that was not written.
    EXPECT_EQ(rig.closer.failedCaption, "导出失败");
    EXPECT_EQ(rig.closer.failure, "报表未生成：" + rig.output);
    EXPECT_EQ(rig.closer.closeText, "关闭(&C)");
    EXPECT_FALSE(rig.closer.progressShown);
    EXPECT_FALSE(fs::exists(rig.output));
    EXPECT_FALSE(rig.dialog.Progress()->isVisible());
}

// A document aimed at a folder that does not exist is refused before any frame is read, naming the folder,
// with no box of the document engine; the folder is not made. The failed dialog goes to the build
// folder's screenshots/report-trend-export-failed.png.
TEST(TrendReport, AFolderThatDoesNotExistIsRefusedBeforeTheRun)
{
    Rig rig("--frames 6");
    rig.output = rig.folder.path("no/such/trend.docx");
    int captured = 0;
    rig.dialog.SetCaptureObserver([&](int, int) { ++captured; });
    rig.dialog.OnExport();
    EXPECT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Failed);
    EXPECT_EQ(captured, 0);
    EXPECT_TRUE(rig.boxes.empty()) << testing::PrintToString(rig.boxes);
    EXPECT_EQ(rig.closer.failedCaption, "导出失败");
    EXPECT_EQ(rig.closer.failure, "报表无法保存, 文件夹不存在: " + rig.folder.path("no/such"));
    EXPECT_FALSE(rig.closer.progressShown);
    EXPECT_FALSE(rig.closer.openShown);
    EXPECT_FALSE(fs::exists(rig.folder.path("no")));
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(rig.closer.failedPicture.save(
        QString::fromStdString((shots / "report-trend-export-failed.png").string())));
    // The dialog stays for another try: a folder that exists writes the document.
    rig.output = rig.folder.path("trend.docx");
    rig.dialog.OnExport();
    EXPECT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    EXPECT_TRUE(fs::exists(rig.output));
}

// A folder that exists but takes no file (sysfs refuses every new file, to root too; a folder without write
// permission does to any other user) is refused before any frame is read, saying why in the suite's
// language, where the document engine's English box came after the whole data pass.
TEST(TrendReport, AFolderThatCannotBeWrittenIsRefusedBeforeTheRun)
{
    std::vector<std::string> folders;
    if (fs::is_directory("/sys"))
        folders.push_back("/sys");
    TempFolder locked;
    const std::string readOnly = locked.path("read-only");
    fs::create_directories(readOnly);
    if (::geteuid() != 0) {
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
        folders.push_back(readOnly);
    }
    ASSERT_FALSE(folders.empty());
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        Rig rig("--frames 6");
        rig.output = folder + "/trend.docx";
        int captured = 0;
        rig.dialog.SetCaptureObserver([&](int, int) { ++captured; });
        rig.dialog.OnExport();
        EXPECT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Failed);
        EXPECT_EQ(captured, 0);
        EXPECT_TRUE(rig.boxes.empty()) << testing::PrintToString(rig.boxes);
        EXPECT_EQ(rig.closer.failure, "报表无法保存, 没有写入权限: " + folder);
        EXPECT_FALSE(rig.closer.progressShown);
        EXPECT_FALSE(fs::exists(rig.output));
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST(TrendReport, ACancelWhileTheSecondOfThreeRowsRunsLeavesNoDocument)
{
    Rig rig("--frames 6");
    ExportItemConfig& items = rig.dialog.Items();
    items.normalRows[0].exported = true; // Urms of element 1, then the two default harmonic rows
    items.normalRows[0].elements[0] = true;
    int captured = 0;
    rig.dialog.SetCaptureObserver([&](int, int) {
        // The user cancels while the first row's picture is taken: the worker stops before the second
        // row's next frame.
        if (captured++ == 0)
            rig.dialog.Progress()->reject();
    });
    rig.dialog.OnExport();
    EXPECT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Cancelled);
    EXPECT_EQ(captured, 1);
    EXPECT_EQ(rig.boxes, std::vector<std::string>{"正在生成报表，您是否要退出？"});
    EXPECT_FALSE(rig.closer.openShown);
    EXPECT_FALSE(fs::exists(rig.output));
    EXPECT_FALSE(fs::exists(rig.dialog.LastPictureFolder()));

    // The next export starts afresh: extremes reset, every row written.
    rig.dialog.SetCaptureObserver({});
    rig.boxes.clear();
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    EXPECT_EQ(With(rig.Dump(), "I|").size(), 3u);
}

TEST(TrendReport, SpeedAndTorqueAreChartedAndComparedAtTheirValues)
{
    Rig rig("--frames 10 --motor");
    ExportItemConfig& items = rig.dialog.Items();
    items.harmonicRows[0].exported = items.harmonicRows[1].exported = false;
    items.normalRows[82].exported = true; // Speed, rpm: 1500 + frame
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    const ExportExtreme& speed = items.normalRows[82].extremes[0];
    EXPECT_DOUBLE_EQ(speed.max, 1509);
    EXPECT_DOUBLE_EQ(speed.min, 1500);
    EXPECT_EQ(speed.maxTime.second, 9);
    EXPECT_EQ(speed.minTime.second, 0);
    ASSERT_EQ(rig.dialog.LastPoints().size(), 10u);
    ASSERT_EQ(rig.dialog.LastPoints()[0].size(), 10u);
    EXPECT_DOUBLE_EQ(rig.dialog.LastPoints()[0][9].second, 1509);

    items.normalRows[82].exported = false;
    items.normalRows[83].exported = true; // Torque, Nm: 2.5 throughout, the first frame kept
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    const ExportExtreme& torque = items.normalRows[83].extremes[0];
    EXPECT_DOUBLE_EQ(torque.max, 2.5);
    EXPECT_EQ(torque.maxTime.second, 0);
    EXPECT_DOUBLE_EQ(rig.dialog.LastPoints()[0][4].second, 2.5);
    const auto table = Table(rig.Dump(), 2);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].at(0), "Torque");
    EXPECT_EQ(table[1].at(1).rfind("2.5", 0), 0u) << table[1].at(1);
    EXPECT_EQ(table[1].at(2), "2025-3-1 10:00:00:000");
}

TEST(TrendReport, AFourElementRecordingWritesNoRowsForElementsFiveToSevenNorForAbsentGroups)
{
    Rig rig("--frames 6 --elements 4", 4);
    ExportItemConfig& items = rig.dialog.Items();
    items.harmonicRows[0].exported = items.harmonicRows[1].exported = false;
    // Choices kept from a recording of seven elements and three Σ groups (this one has none).
    items.normalRows[0].exported = true;
    for (int e = 0; e < 10; ++e)
        items.normalRows[0].elements[static_cast<size_t>(e)] = true;
    items.normalRows[1].exported = true; // Irms of element 3 only
    items.normalRows[1].elements[2] = true;
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    const std::vector<std::string> dump = rig.Dump();
    const auto urms = Table(dump, 2);
    ASSERT_EQ(urms.size(), 5u);
    for (size_t e = 0; e < 4; ++e)
        EXPECT_EQ(urms[e + 1].at(0), "单元" + std::to_string(e + 1));
    // Urms 200 + 10 (k % 10) V over frames 0 to 5: 250 at 10:00:05, 200 at 10:00:00.
    EXPECT_EQ(urms[1].at(1).rfind("250", 0), 0u) << urms[1].at(1);
    EXPECT_EQ(urms[1].at(2), "2025-3-1 10:00:05:000");
    EXPECT_EQ(urms[1].at(3).rfind("200", 0), 0u) << urms[1].at(3);
    EXPECT_EQ(items.normalRows[0].seriesCount, 4);
    const auto irms = Table(dump, 3);
    ASSERT_EQ(irms.size(), 2u);
    EXPECT_EQ(irms[1].at(0), "单元3");
    // Each row its own picture.
    EXPECT_EQ(With(dump, "I|").size(), 2u);
}

// The pictures of the document in reading order, as python-docx finds them.
std::vector<QImage> DocumentPictures(const Rig& rig)
{
    std::vector<QImage> pictures;
    for (const std::string& path : RunLines("/usr/bin/python3 " + std::string(TABULON_DOCX_PICTURES) + " " +
                                            rig.output + " " + rig.folder.path("pictures") + " 2>&1"))
        pictures.emplace_back(QString::fromStdString(path));
    return pictures;
}

// A row whose series lie far apart is scaled over all of them: each of the six series (elements 1 to 4,
// ΣA and ΣB, 200 V to 1.79 kV) has its own colour's curve on the picture, in the order of their values,
// right of the legend.
TEST(TrendReport, EverySeriesOfARowIsOnItsPicture)
{
    Rig rig("--frames 10 --wiring 1,1,1,1 --u-offset 2:300 --u-offset 3:600 --u-offset 4:900 "
            "--sigma-u 1:1200 --sigma-u 2:1500",
            4, 2);
    ExportItemConfig& items = rig.dialog.Items();
    items.harmonicRows[0].exported = items.harmonicRows[1].exported = false;
    items.normalRows[0].exported = true; // Urms
    for (const size_t slot : {0, 1, 2, 3, 7, 8})
        items.normalRows[0].elements[slot] = true;
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written)
        << testing::PrintToString(rig.boxes);
    const std::vector<QImage> pictures = DocumentPictures(rig);
    ASSERT_EQ(pictures.size(), 1u);
    const QImage& picture = pictures[0];
    ASSERT_EQ(picture.size(), QSize(600, 400));
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    picture.save(QString::fromStdString((shots / "report-trend-series.png").string()));

    // Each series' colour in the picture: a JPEG, whose chroma spreads a thin line's colour over its
    // neighbours, so a pixel counts by its hue where it is bright and coloured enough (grid and text are
    // grey or white), right of the legend's names.
    const struct {
        const char* name;
        int hue;
    } series[] = {{"Urms1", 0},   {"Urms2", 120}, {"Urms3", 240},
                  {"Urms4", 300}, {"UrmsΣA", 30}, {"UrmsΣB", 180}};
    double previousY = 1e9;
    for (const auto& s : series) {
        long count = 0;
        double ySum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 160; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.value() < 90 || c.hsvSaturation() < 35 || c.hsvHue() < 0)
                    continue;
                const int apart = std::abs(c.hsvHue() - s.hue) % 360;
                if (std::min(apart, 360 - apart) <= 12) {
                    ++count;
                    ySum += y;
                }
            }
        EXPECT_GE(count, 40) << s.name << " has no curve on the picture";
        if (count == 0)
            continue;
        // A larger value is drawn higher up.
        const double y = ySum / double(count);
        EXPECT_LT(y, previousY) << s.name;
        previousY = y;
    }
}

TEST(TrendReport, AnIecHarmonicRecordingGivesItsIndexAndSubGroupPages)
{
    // The fixture's IEC frames: u_thd k % 10 for frame k; sub-group order o of element 1 has the voltage o
    // and the current (k % 10) + o / 10.
    Rig rig("--frames 10 --mode 131");
    ExportItemConfig& items = rig.dialog.Items();
    items.iecRows[0].exported = true; // Uthd of element 2
    items.iecRows[0].elements[1] = true;
    rig.dialog.OnExport();
    ASSERT_EQ(rig.dialog.LastOutcome(), CTrendExportOptionDlg::Outcome::Written)
        << testing::PrintToString(rig.boxes);
    const std::vector<std::string> dump = rig.Dump();
    EXPECT_EQ(With(dump, "B|reportTitle|"), std::vector<std::string>{"B|reportTitle|IEC谐波分析报告"});
    EXPECT_EQ(Table(dump, 2),
              (std::vector<std::vector<std::string>>{
                  {"Uthd", "最大值", "最大值时间", "最小值", "最小值时间"},
                  {"单元2", "9.0000%", "2025-3-1 10:00:09:000", "0.0000%", "2025-3-1 10:00:00:000"}}));
    // The default sub-group rows: HrmU and HrmI of element 1, orders 0 to 5.
    const auto voltage = Table(dump, 3), current = Table(dump, 4);
    ASSERT_EQ(voltage.size(), 7u);
    ASSERT_EQ(current.size(), 7u);
    EXPECT_EQ(voltage[0].at(0), "HrmU1");
    EXPECT_EQ(current[0].at(0), "HrmI1");
    for (int o = 0; o < 6; ++o) {
        char v[32], high[32], low[32];
        std::snprintf(v, sizeof v, "%d.0000V", o);
        std::snprintf(high, sizeof high, "%d.%d000A", 9, o);
        std::snprintf(low, sizeof low, "0.%d000A", o);
        // A constant voltage keeps its first frame for both extremes.
        EXPECT_EQ(voltage[static_cast<size_t>(o) + 1],
                  (std::vector<std::string>{std::to_string(o) + "次", v, "2025-3-1 10:00:00:000", v,
                                            "2025-3-1 10:00:00:000"}));
        EXPECT_EQ(current[static_cast<size_t>(o) + 1],
                  (std::vector<std::string>{std::to_string(o) + "次", high, "2025-3-1 10:00:09:000", low,
                                            "2025-3-1 10:00:00:000"}));
    }
    EXPECT_EQ(With(dump, "I|").size(), 3u);
}

TEST(TrendReport, ARowWithoutAPictureLeavesTheNextRowsPictureOnItsOwnPage)
{
    // The two default harmonic rows, only the second with a picture (the first one's capture failed).
    TempFolder folder;
    ExportItemConfig items;
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const std::string jpeg = folder.path("second.jpeg");
    ASSERT_TRUE(picture.save(QString::fromStdString(jpeg), "JPEG"));
    const RowPictures pictures{{{kHarmonicRow, 1}, Utility::stringToWstring(jpeg)}};
    WordReportTask task;
    const std::string output = folder.path("rows.docx");
    ReportCoverInfo cover;
    ExportTimeSpan span;
    span.frames = 1;
    ASSERT_TRUE(ExportWordReport(items, cover, task, Utility::stringToWstring(output), 1, span, nullptr,
                                 pictures, {}));
    // As LibreOffice lays it out: the cover, the first row's page without a picture, the second's with it.
    const std::string work = folder.path("lo");
    fs::create_directories(work);
    RunLines("HOME=" + work + " soffice -env:UserInstallation=file://" + work +
             "/profile --headless --norestore --convert-to pdf --outdir " + work + " " + output + " 2>&1");
    const std::vector<std::string> listed = RunLines("pdfimages -list " + work + "/rows.pdf");
    ASSERT_GE(listed.size(), 2u) << testing::PrintToString(listed);
    // After the two header lines, one line per picture, its page first.
    std::vector<int> pages;
    for (size_t n = 2; n < listed.size(); ++n) {
        int page = 0;
        std::istringstream(listed[n]) >> page;
        pages.push_back(page);
    }
    EXPECT_EQ(pages, std::vector<int>{3}) << testing::PrintToString(listed);
}

TEST(TrendReport, ThePanesShowThePresentElementsAndHandTheirChecksToTheRecord)
{
    Rig rig("--frames 2");
    CItemCfgReport* general = rig.dialog.GeneralPane()->Report();
    ASSERT_NE(general, nullptr);
    QStringList headers;
    for (int c = 0; c < general->columnCount(); ++c)
        headers << general->headerItem()->text(c);
    EXPECT_EQ(headers.mid(0, 6), (QStringList{"导出", "趋势项", "单元1", "单元2", "单元3", "单元4"}));
    EXPECT_EQ(general->GetRecordCount(), 113);
    ExportItemConfig& items = rig.dialog.Items();
    // One element checked exports the row; cleared again, the row is not exported.
    general->CheckAt(0, 4)->SetChecked(true); // 单元3, as a click leaves it
    general->OnCheckChanged({1, 3, 0});
    EXPECT_TRUE(items.normalRows[0].elements[2]);
    EXPECT_TRUE(items.normalRows[0].exported);
    EXPECT_TRUE(general->CheckAt(0, 0)->IsChecked());
    general->CheckAt(0, 4)->SetChecked(false);
    general->OnCheckChanged({0, 3, 0});
    EXPECT_FALSE(items.normalRows[0].exported);
    // Speed has only its export check; ΔF1(Rms) only Σ checks; F9 has no checks at all.
    EXPECT_FALSE(general->CheckAt(82, 2)->IsCheckEnabled());
    EXPECT_FALSE(general->CheckAt(52, 2)->IsCheckEnabled());
    EXPECT_EQ(general->CheckAt(101, 0), nullptr);
    // The export header: none checked -> all, then all -> none.
    general->HeaderClicked(0);
    EXPECT_EQ(items.CountExported(1), 101 + 2);
    general->HeaderClicked(0);
    EXPECT_EQ(items.CountExported(1), 2);

    CHarmCfgReport* harmonic = rig.dialog.HarmonicPane()->Report();
    ASSERT_NE(harmonic, nullptr);
    EXPECT_EQ(harmonic->GetRecordCount(), 10);
    EXPECT_EQ(harmonic->Row(0)->GetOrderCombos()[0]->GetItemCount(), 129);
    harmonic->OnComboChanged({3, 2, 1});
    harmonic->OnComboChanged({7, 5, 1});
    EXPECT_EQ(items.harmonicRows[1].element, 3);
    EXPECT_EQ(items.harmonicRows[1].orders[2], 7);
}

// The Σ columns are the groups the elements' wiring forms, within the analyser's group count: a recording
// of an analyser of two groups that wires none offers none (its frame table has no Σ column either).
TEST(TrendReport, ThePaneOffersTheSigmaGroupsTheWiringForms)
{
    const struct {
        uint32_t groups; // the analyser's Σ-group count
        const char* wiring;
        QStringList sigma;
    } cases[] = {
        {2, "", {}},
        {2, "3,3,3,0", {"ΣA"}},
        {2, "1,1,1,1", {"ΣA", "ΣB"}},
        {1, "1,1,1,1", {"ΣA"}},
    };
    for (const auto& c : cases) {
        Rig rig(std::string("--frames 2 --wiring '") + c.wiring + "'", 4, c.groups);
        CItemCfgReport* general = rig.dialog.GeneralPane()->Report();
        ASSERT_NE(general, nullptr);
        QStringList sigma;
        for (int col = 0; col < general->columnCount(); ++col)
            if (general->headerItem()->text(col).startsWith(QStringLiteral("Σ")))
                sigma << general->headerItem()->text(col);
        EXPECT_EQ(sigma, c.sigma) << c.groups << " " << c.wiring;
    }
}

TEST(TrendReport, ThePanesSizeTheirColumnsToTheirWidth)
{
    // Columns share the pane's width in proportion to their widths: the harmonic pane's nine columns
    // (50 + 70 + 70 + 6 x 60) are wider than it, the general pane's six narrower.
    Rig rig("--frames 2");
    QApplication::processEvents();
    const auto fits = [](compat::ui::ReportControl* control, const std::vector<int>& widths) {
        const int room = control->viewport()->width();
        const int total = std::accumulate(widths.begin(), widths.end(), 0);
        int sum = 0;
        for (int c = 0; c < control->columnCount(); ++c) {
            const int expected = widths[static_cast<size_t>(c)] * room / total;
            EXPECT_LE(std::abs(control->header()->sectionSize(c) - expected), 1) << c;
            sum += control->header()->sectionSize(c);
        }
        EXPECT_EQ(sum, room);
    };
    CHarmCfgReport* harmonic = rig.dialog.HarmonicPane()->Report();
    ASSERT_EQ(harmonic->columnCount(), 9);
    fits(harmonic, {50, 70, 70, 60, 60, 60, 60, 60, 60});
    CItemCfgReport* general = rig.dialog.GeneralPane()->Report();
    ASSERT_EQ(general->columnCount(), 6); // 导出, 趋势项, 单元1..4
    fits(general, std::vector<int>(6, 60));
}

// The frame walk of every trend export: a frame that gives nothing draws nothing and moves no extreme, a
// gap is drawn but is no extreme, equal values keep the earlier frame, and a cancel stops before the next
// frame is read.
TEST(ReportkitTrendFrameWalk, ExtremesKeepTheirFramesAndGapsAndCancelsStopTheWalk)
{
    // Frame k: slot 0 and slot 1 values (NaN a gap); frame 2 gives nothing.
    const double values[5][2] = {{3, 1}, {7, NAN}, {100, 100}, {7, -2}, {-1, 4}};
    std::array<ExportExtreme, 2> extremes;
    TrendRowPoints points(2);
    std::vector<uint32_t> read;
    std::atomic<bool> cancel{false};
    TrendFrameWalk walk;
    walk.frames = 5;
    walk.cancel = &cancel;
    walk.extremes = [&](int s) -> ExportExtreme& { return extremes[static_cast<size_t>(s)]; };
    walk.draw = DrawInto(points);
    walk.read = [&](uint32_t k, TrendFrameValues& out) {
        read.push_back(k);
        if (k == 2)
            return false;
        out.x = 0.5 * k;
        out.time.second = static_cast<uint16_t>(k);
        for (int s = 0; s < 2; ++s)
            out.values.push_back({s, values[k][s], L"v" + std::to_wstring(k)});
        return true;
    };
    ASSERT_TRUE(WalkTrendFrames(walk));
    EXPECT_EQ(read, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(extremes[0].max, 7);
    EXPECT_EQ(extremes[0].maxText, L"v1");
    EXPECT_EQ(extremes[0].maxTime.second, 1);
    EXPECT_EQ(extremes[0].min, -1);
    EXPECT_EQ(extremes[0].minTime.second, 4);
    EXPECT_EQ(extremes[1].max, 4);
    EXPECT_EQ(extremes[1].min, -2);
    EXPECT_EQ(extremes[1].minText, L"v3");
    ASSERT_EQ(points[0].size(), 4u);
    EXPECT_EQ(points[0][2], (std::pair<double, double>{1.5, 7}));
    ASSERT_EQ(points[1].size(), 4u);
    EXPECT_TRUE(std::isnan(points[1][1].second));

    // A cancel set while frame 1 is read: frame 2 is never read and the walk says so.
    read.clear();
    walk.read = [&](uint32_t k, TrendFrameValues& out) {
        read.push_back(k);
        if (k == 1)
            cancel = true;
        out.values.push_back({0, 1000.0 + k, L"late"});
        return true;
    };
    EXPECT_FALSE(WalkTrendFrames(walk));
    EXPECT_EQ(read, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(extremes[0].max, 1001);
}

} // namespace
