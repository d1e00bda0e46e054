// The ride-through plug-in and its test views offscreen: the export's choice of view and its ribbon tab
// as the host builds it, the views' curve lists, and the offline test from a python-written recording
// (import through the form's button, parse on the worker, the result against lvrt_ref.py), a recording
// too long for a small cache, refused files, a stopped parse, the test-data folder after the view, and the
// screenshot tool over the chart.

#include "compat/ui/Ribbon.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/lvrt/settings/SettingDlg.h"
#include "views/lvrt/settings/SettingView.h"
#include "views/lvrt/settings/TestProgressView.h"
#include "views/lvrt/testviews/BaseMainTestView.h"
#include "views/lvrt/tests/RecordFiles.h"
#include "tests/support/TempFolder.h"

#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"
#include "chart/IWaveRow.h"
#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <set>

namespace {

namespace wm = compat::winmsg;
using wm::HeadlessUser;

// The views' report options keep the cover in the per-user store: the tests use one of their own.
struct UserStore : testing::Environment {
    support::TempFolder dir{"lvrt"};
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1); }
};
const auto* const kStore = testing::AddGlobalTestEnvironment(new UserStore);
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("LvrtViewTests"));

bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

std::map<std::string, double> Values(const std::string& text)
{
    std::map<std::string, double> values;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::strtod(line.c_str() + eq + 1, nullptr);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return values;
}

int LeafRows(const QTreeWidget* tree)
{
    int n = 0;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (item->childCount() == 0)
            ++n;
        for (int c = 0; c < item->childCount(); ++c)
            walk(item->child(c));
    };
    for (int k = 0; k < tree->topLevelItemCount(); ++k)
        walk(tree->topLevelItem(k));
    return n;
}

class FileAnswer {
public:
    explicit FileAnswer(std::vector<std::wstring> answer)
    {
        m_previous = wm::SetFileAsker([this, answer](const wm::FileQuestion& q) {
            questions.push_back(q);
            return answer;
        });
    }
    ~FileAnswer() { wm::SetFileAsker(m_previous); }
    std::vector<wm::FileQuestion> questions;

private:
    wm::FileAsker m_previous;
};

TEST(SagriderPlugin, TheExportChoosesTheViewAndTheRibbonHoldsEveryControl)
{
    void* module = dlopen(LVRT_SAGRIDER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto get = reinterpret_cast<GetViewInterfaceFunction>(dlsym(module, "GetInterface"));
    ASSERT_TRUE(get);
    EXPECT_EQ(get(L"空载视图", nullptr), 0);
    ViewPluginDesc noLoad{}, blank{}, load{};
    ASSERT_EQ(get(L"空载视图", &noLoad), 1);
    ASSERT_EQ(get(L"空载视图 ", &blank), 1);
    ASSERT_EQ(get(L"负载视图", &load), 1);
    EXPECT_EQ(noLoad.kind, 8);
    EXPECT_EQ(std::wstring(noLoad.name), L"低电压穿越测试");
    EXPECT_NE(noLoad.create, load.create);
    EXPECT_EQ(blank.create, load.create); // only the exact name opens the no-load test

    ToolbarInfo info{};
    ASSERT_EQ(load.toolbar(&info), 1);
    ASSERT_TRUE(info.ribbon);
    compat::ui::RibbonBar bar;
    std::string error;
    ASSERT_TRUE(bar.LoadLayout(Utility::wstringToString(info.ribbon), &error)) << error;
    ASSERT_EQ(bar.TabCount(), 1);
    EXPECT_EQ(bar.Tab(0)->Caption(), QStringLiteral("低电压穿越测试"));
    std::set<int> ids;
    for (const compat::ui::RibbonGroup* g : bar.Tab(0)->Groups())
        for (const auto& c : g->Controls())
            ids.insert(c->Id());
    EXPECT_EQ(ids, (std::set<int>{1100, 1102, 1103, 1104, 1106, 1107, 1108, 1109, 1110, 1111, 1114,
                                  1115, 1116, 1117, 1118, 1119, 1120, 1121, 1122, 1123, 1124}));
    // The two groups of id 10106 both reach the tab: the host gathers their controls in one group.
    std::set<int> shared;
    for (const auto& c : bar.Tab(0)->FindGroup(10106)->Controls())
        shared.insert(c->Id());
    EXPECT_EQ(shared, (std::set<int>{1116, 1117, 1120, 1121, 1122, 1123}));

    // The view object: made at its window's first non-empty size, its interfaces by id.
    for (auto [create, rows] : {std::pair{noLoad.create, 9}, std::pair{load.create, 72}}) {
        IView* view = create();
        ASSERT_TRUE(view);
        void* part = nullptr;
        EXPECT_TRUE(view->QueryInterface(IID_VIEW, &part));
        EXPECT_EQ(part, view);
        EXPECT_FALSE(view->QueryInterface(0, &part));
        EXPECT_EQ(part, nullptr);
        EXPECT_FALSE(view->QueryInterface(10, &part));
        QWidget parent;
        parent.resize(0, 0);
        parent.show();
        QWidget* window = view->Create(&parent);
        ASSERT_TRUE(window);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->findChild<QTreeWidget*>(QStringLiteral("WaveShowControlView")), nullptr);
        window->resize(1000, 700);
        QCoreApplication::processEvents();
        auto* list = window->findChild<QTreeWidget*>(QStringLiteral("WaveShowControlView"));
        ASSERT_TRUE(list);
        EXPECT_EQ(LeafRows(list), rows);
        EXPECT_EQ(view->CanClose(0, 0), 1);
        view->Release();
    }
}

// A load test view over a data folder of its own, offscreen, with the answers of a test's user.
struct ViewFixture {
    support::TempFolder dir{"lvrt"};
    HeadlessUser user;
    QWidget host;
    std::unique_ptr<lvrt::LoadTestView> view = std::make_unique<lvrt::LoadTestView>();

    explicit ViewFixture(int cacheMiB = 16)
    {
        const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
        std::filesystem::create_directories(Utility::GetConfigFolder());
        WritePrivateProfileString("LVRT", "CacheMiB", std::to_string(cacheMiB).c_str(), ini.c_str());
        user.AnswerWith([](const wm::Question&) { return wm::IDOK; });
        host.resize(1200, 800);
        view->Create(&host);
        TestSettings& s = view->settings();
        s.ratedVoltage = 230;
        s.ratedPower = 6900;
        s.reactiveCurrent = 9;
        s.dropVoltage = 300;
        s.dataDirPath = dir.File("") + "/";
    }
    std::string Recording(const std::string& name, const char* options)
    {
        const std::string csv = dir.File(name);
        EXPECT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv + " " + options).c_str()), 0);
        return csv;
    }
    void Import(const std::string& path) { Import(std::vector<std::string>{path}); }
    void Import(const std::vector<std::string>& paths) { Import(*view, paths); }
    // Through the form's "加载文件" of that view.
    void Import(lvrt::CBaseMainTestView& into, const std::vector<std::string>& paths)
    {
        std::vector<std::wstring> answer;
        for (const std::string& p : paths)
            answer.push_back(std::filesystem::path(p).wstring());
        FileAnswer files(answer);
        auto* button = into.SettingsPane()->findChild<QPushButton*>(QStringLiteral("1062"));
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(WaitFor([&] { return !files.questions.empty(); }));
        QCoreApplication::processEvents();
    }
    bool Asked(const std::wstring& text) const
    {
        for (const wm::Question& q : user.Questions())
            if (q.text == text)
                return true;
        return false;
    }
};

TEST(LvrtTestView, AnOfflineTestParsesAndJudgesTheRecording)
{
    ViewFixture f;
    const std::string csv =
        f.Recording("dip.csv", "--seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100");
    f.Import(csv);
    ASSERT_EQ(f.view->Files(), std::vector<std::string>{csv});
    f.view->OnToolbarCommand(1100, nullptr, 0);
    EXPECT_EQ(f.view->PaneFlags()[3], 1); // behind the progress window
    ASSERT_TRUE(WaitFor([&] { return f.view->testStatus() == 0 && f.view->PaneFlags()[1] == 1; }));
    EXPECT_TRUE(f.user.Questions().empty()) << Utility::wstringToString(f.user.Questions().front().text);

    const auto ref = Values(
        Shell("/usr/bin/python3 " LVRT_REF " " + csv + " --rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300"));
    ASSERT_TRUE(ref.count("StartLowTime"));
    const RideThroughResult& r = f.view->Result();
    EXPECT_NEAR(r.StartLowTime, ref.at("StartLowTime"), 0.002);
    EXPECT_NEAR(r.EndLowTime, ref.at("EndLowTime"), 0.002);
    EXPECT_NEAR(r.QRespondTime, ref.at("QRespondTime"), 0.002);
    EXPECT_NEAR(r.AfterDropU1, ref.at("AfterDropU1"), ref.at("AfterDropU1") * 0.005);

    // The curves: 73, the phase voltages with samples in their traces.
    lvrt::WaveSplitPane* pane = f.view->WavePane();
    ASSERT_EQ(pane->Curves().size(), 73u);
    for (const WaveShowItem& c : pane->Curves())
        if (c.kind == 5) {
            const lvrt::CurveBinding* b = pane->Wave()->FindBinding(c.id);
            ASSERT_TRUE(b);
            EXPECT_GT(b->row->GetSampleCount(b->traceId), 100);
        }
    const uint32_t samples = pane->Cache().SampleCount(0);
    EXPECT_GT(samples, 129000u);                 // 2.6 s at 20 us, in whole blocks
    EXPECT_EQ(pane->Cache().SampleCount(3), 0u); // no DC voltage in a raw-wave recording

    // The raw-wave export of the parsed test: one line per sample and the header.
    const std::string out = f.dir.File("raw.csv");
    {
        FileAnswer files({std::filesystem::path(out).wstring()});
        f.view->OnToolbarCommand(1118, nullptr, 0);
    }
    ASSERT_TRUE(WaitFor([&] { return !f.view->Exporting(); })); // written on the export's worker
    ASSERT_EQ(f.user.Questions().size(), 1u);                   // the one box: the export's end
    EXPECT_EQ(f.user.Questions()[0].text, L"导出完毕！");
    EXPECT_EQ(f.user.Questions()[0].caption, L"提示");
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1]))); "
                    "print(len(r), len(r[1]), r[1][6] == '')\" " +
                    out),
              std::to_string(samples + 1) + " 7 True\n");

    // Closing the view leaves the folder's recordings; only its cache goes.
    const std::string cache = f.dir.File("LVRTLOADWAVE.dat");
    EXPECT_TRUE(std::filesystem::exists(cache));
    f.view.reset();
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_TRUE(std::filesystem::exists(csv));
    EXPECT_TRUE(std::filesystem::exists(out));
}

// Holds a lock on a thread of its own from construction until Release, or until a send of its own to a
// window has been served: a window's thread serves sends in its event loop and while it waits for a thread
// to end, so a view that waits for a worker lets the worker have the lock then, and not earlier.
class LockHolder {
public:
    explicit LockHolder(std::mutex& lock)
    {
        std::promise<void> holding;
        std::future<void> held = holding.get_future();
        m_thread = std::thread([this, &lock, holding = std::move(holding)]() mutable {
            std::scoped_lock hold(lock);
            holding.set_value();
            std::unique_lock wait(m_mutex);
            m_changed.wait(wait, [this] { return m_release || m_window; });
            if (!m_release) {
                const wm::HWND window = m_window;
                wait.unlock();
                wm::SendMessage(window, 0, 0, 0); // a message every window ignores
            }
        });
        held.wait();
    }
    ~LockHolder()
    {
        Release();
        m_thread.join();
    }
    void Release()
    {
        Tell([this] { m_release = true; });
    }
    void ReleaseWhenServed(wm::HWND window)
    {
        Tell([this, window] { m_window = window; });
    }

private:
    void Tell(const std::function<void()>& change)
    {
        {
            std::scoped_lock lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_release = false;
    wm::HWND m_window = nullptr;
    std::thread m_thread;
};

// The export asks for its file on the window thread and writes it on a worker that reads the cache under
// the wave pane's lock: the window thread runs on meanwhile (a timer fires while the worker waits for the
// lock, before it wrote a byte), the progress window tells the percent in order up to 100, then "导出完毕！"
// and the wave layout; the file is the one the cache writes on the window thread alone.
// A recording whose dip is still running at its end holds no dip to judge, and one whose voltage never came
// back after its dip (a grid back at 97 %) no return, nor a power back at the power before the dip: the view
// says so once the parse has ended, in one box, a line each, and its result holds neither.
TEST(LvrtTestView, ARecordingWithoutAClosedDipOrWithoutAReturnIsSaidToHoldNone)
{
    const struct {
        const char* shape;
        std::wstring text;
        bool dip;
    } cases[] = {
        {"--seconds 1.3 --dip 1.0,0.5,20", kNoDipText, false},
        {"--seconds 2.6 --dip 1.0,0.5,20 --return 97",
         std::wstring(kNoRecoveryText) + L"\n" + kPowerNotRestoredText, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        ViewFixture f;
        f.Import(f.Recording("open.csv", c.shape));
        f.view->OnToolbarCommand(1100, nullptr, 0);
        ASSERT_TRUE(WaitFor([&] { return f.Asked(c.text); }));
        EXPECT_EQ(f.user.Questions().size(), 1u);
        const RideThroughResult& r = f.view->Result();
        EXPECT_EQ(HasDip(r), c.dip);
        EXPECT_FALSE(HasRecovery(r));
        EXPECT_EQ(r.BeforeDropEnd > 0, c.dip);
        EXPECT_EQ(r.KeepTimes, 0);
        EXPECT_EQ(r.AfterDropStart, 0);
    }
}

TEST(LvrtTestView, TheRawWaveExportWritesOnAWorkerWhileTheWindowRuns)
{
    ViewFixture f;
    const std::string csv = f.Recording("dip.csv", "--seconds 2.6 --dip 1.0,0.5,20");
    f.Import(csv);
    f.view->OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return f.view->testStatus() == 0 && f.view->PaneFlags()[1] == 1; }));
    ASSERT_TRUE(f.user.Questions().empty());
    lvrt::WaveSplitPane* pane = f.view->WavePane();
    const uint32_t samples = pane->Cache().SampleCount(0);
    ASSERT_GT(samples, 129000u);
    const std::string reference = f.dir.File("reference.csv");
    {
        FileAnswer files({std::filesystem::path(reference).wstring()});
        ASSERT_TRUE(pane->Cache().ExportRawWave(L"reference.csv", nullptr));
    }

    QWidget* progress = f.view->ProgressWindow();
    auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("testprogress"));
    auto* caption = progress->findChild<QLabel*>(QStringLiteral("testcaption"));
    auto* status = progress->findChild<QLabel*>(QStringLiteral("teststatustext"));
    auto* percent = progress->findChild<QLabel*>(QStringLiteral("testpercent"));
    ASSERT_TRUE(bar && caption && status && percent);
    struct Step {
        int value;
        QString caption, status, percent;
    };
    std::vector<Step> steps;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        steps.push_back({value, caption->text(), status->text(), percent->text()});
    });
    int barAtTheEnd = -1;
    f.user.AnswerWith([&](const wm::Question& q) {
        if (q.text == L"导出完毕！")
            barAtTheEnd = bar->value();
        return wm::IDOK;
    });

    const std::string out = f.dir.File("raw.csv");
    auto holder = std::make_unique<LockHolder>(pane->Lock());
    {
        FileAnswer files({std::filesystem::path(out).wstring()});
        f.view->OnToolbarCommand(1118, nullptr, 0);
        ASSERT_EQ(files.questions.size(), 1u);
        EXPECT_EQ(files.questions[0].start, L"原始电压电流波形.csv");
    }
    // Back from the command with the file asked for, its writing not begun: nothing said yet, the
    // progress window up with the preparation's texts.
    EXPECT_TRUE(f.view->Exporting());
    EXPECT_TRUE(f.user.Questions().empty());
    EXPECT_EQ(f.view->PaneFlags()[1], 0);
    EXPECT_EQ(f.view->PaneFlags()[3], 1);
    EXPECT_EQ(caption->text(), QStringLiteral("原始电压波形准备导出"));
    EXPECT_EQ(status->text(), QStringLiteral("    请选择导出路径"));
    EXPECT_EQ(percent->text(), QStringLiteral("0%"));
    // Neither a second export nor a test starts meanwhile.
    f.view->OnToolbarCommand(1118, nullptr, 0);
    f.view->OnToolbarCommand(1100, nullptr, 0);
    EXPECT_EQ(f.view->testStatus(), 0);

    bool fired = false;
    std::uintmax_t sizeWhenFired = 1;
    QTimer::singleShot(0, bar, [&] {
        fired = true;
        std::error_code ec;
        sizeWhenFired = std::filesystem::file_size(out, ec);
        holder->Release();
    });
    ASSERT_TRUE(WaitFor([&] { return !f.view->Exporting(); }));
    holder.reset();
    EXPECT_TRUE(fired);
    EXPECT_EQ(sizeWhenFired, 0u);

    ASSERT_EQ(f.user.Questions().size(), 1u);
    EXPECT_EQ(f.user.Questions()[0].text, L"导出完毕！");
    EXPECT_EQ(f.user.Questions()[0].caption, L"提示");
    EXPECT_EQ(f.user.Questions()[0].owner, nullptr);
    EXPECT_EQ(barAtTheEnd, 100);
    EXPECT_EQ(f.view->PaneFlags()[1], 1);
    EXPECT_EQ(f.view->PaneFlags()[3], 0);
    // The worker's steps, in order, each shown as the export's. Every hundredth of 130 000 lines holds
    // many hundreds of lines, so each percent from 1 to 100 is told (once: a repeat is not posted).
    std::vector<int> values;
    for (const Step& step : steps)
        if (step.value > 0) {
            values.push_back(step.value);
            EXPECT_EQ(step.caption, QStringLiteral("原始电压波形导出中... ..."));
            EXPECT_EQ(step.status, QStringLiteral("         正在导出... ..."));
            EXPECT_EQ(step.percent, QString::number(step.value) + QLatin1Char('%'));
        }
    std::vector<int> everyPercent(100);
    std::iota(everyPercent.begin(), everyPercent.end(), 1);
    EXPECT_EQ(values, everyPercent);

    EXPECT_EQ(bytes::ReadWholeFile(out), bytes::ReadWholeFile(reference));
    EXPECT_EQ(
        Shell("/usr/bin/python3 -c \"import csv,sys; print(len(list(csv.reader(open(sys.argv[1])))))\" " +
              out),
        std::to_string(samples + 1) + "\n");
}

// Closing the view while its export's worker waits for the cache: the stop question answered "no" keeps
// the export; the view going cancels the worker and waits for it before the cache goes, and the begun file
// is deleted, never reported as exported.
TEST(LvrtTestView, AnExportEndsWithTheViewAndLeavesNoHalfFile)
{
    ViewFixture f;
    const std::string csv = f.Recording("dip.csv", "--seconds 2.6 --dip 1.0,0.5,20");
    f.Import(csv);
    f.view->OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return f.view->testStatus() == 0 && f.view->PaneFlags()[1] == 1; }));
    ASSERT_TRUE(f.user.Questions().empty());

    const std::string out = f.dir.File("raw.csv");
    LockHolder holder(f.view->WavePane()->Lock());
    {
        FileAnswer files({std::filesystem::path(out).wstring()});
        f.view->OnToolbarCommand(1118, nullptr, 0);
    }
    ASSERT_TRUE(f.view->Exporting());
    EXPECT_TRUE(std::filesystem::exists(out));
    f.host.setAttribute(Qt::WA_DontShowOnScreen);
    f.host.show(); // the stop question is asked while the progress window is seen
    ASSERT_TRUE(f.view->ProgressWindow()->isVisible()); // else the close would wait for the held lock
    f.user.AnswerWith(
        [](const wm::Question& q) { return q.text == L"测试正在进行中，是否停止" ? wm::IDNO : wm::IDOK; });
    EXPECT_EQ(f.view->QueryClose(), 0);
    EXPECT_TRUE(f.view->Exporting());

    holder.ReleaseWhenServed(f.view->GetHwnd());
    f.view.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(f.Asked(L"导出完毕！"));
    EXPECT_TRUE(std::filesystem::exists(csv));
}

TEST(LvrtTestView, ARecordingTooLongForTheCacheIsRefused)
{
    ViewFixture f(1); // 1 MiB: 149 796 samples a channel
    const std::string csv = f.Recording("long.csv", "--seconds 3.5 --dip 1.0,0.5,20");
    f.Import(csv);
    f.view->OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return f.user.Questions().size() == 1; }));
    EXPECT_EQ(f.user.Questions()[0].text, lvrt::kRecordingTooLongText);
    ASSERT_TRUE(WaitFor([&] { return f.view->testStatus() == 0; }));
    EXPECT_TRUE(std::filesystem::exists(csv));
}

TEST(LvrtTestView, RefusedFilesKeepTheirPathsAndAStoppedParseIsNotAFailure)
{
    ViewFixture f;
    // A record file that is no recording: refused, the chosen path kept.
    const std::string junk = f.dir.File("junk_0001.qwd");
    ASSERT_TRUE(
        bytes::WriteFileAtomically(junk, bytes::Bytes(reinterpret_cast<const uint8_t*>("not a record"), 12)));
    f.Import(junk);
    ASSERT_TRUE(WaitFor([&] { return f.Asked(L"数据导入失败!"); }));
    EXPECT_EQ(f.view->Files(), std::vector<std::string>{junk});
    EXPECT_TRUE(std::filesystem::exists(junk));

    // Record files that do not continue each other: "数据文件不连续!", both paths kept.
    const std::string folder = f.dir.File("rec");
    ASSERT_EQ(std::system((std::string(LVRT_QWSIM) +
                           " --model QW750 --update-ms 20 --samples 64 --elements 7 "
                           "--updates 20 --files 2 --store-name gap --write-recording " +
                           folder + " > /dev/null")
                              .c_str()),
              0);
    const std::string f1 = folder + "/gap_0001.qwd", f2 = folder + "/gap_0002.qwd";
    lvrt::test::StampRecords(f1, 0);
    lvrt::test::StampRecords(f2, 150); // starts before the first one ends
    f.Import({f1, f2});
    ASSERT_TRUE(WaitFor([&] { return f.Asked(L"数据文件不连续!"); }));
    EXPECT_EQ(f.view->Files(), (std::vector<std::string>{f1, f2}));
    EXPECT_TRUE(std::filesystem::exists(f1) && std::filesystem::exists(f2));

    // Stopped while it parses: back to idle on the wave pane, no failure told.
    const std::string csv = f.Recording("dip.csv", "--seconds 2.6");
    f.Import(csv);
    const std::size_t asked = f.user.Questions().size();
    f.view->OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(f.view->Parsing());
    f.view->OnToolbarCommand(1102, nullptr, 0);
    EXPECT_EQ(f.view->testStatus(), 0);
    EXPECT_FALSE(f.view->Parsing());
    // The worker is joined: whatever it posted is queued already and is handled now.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.user.Questions().size(), asked);
    EXPECT_EQ(f.view->PaneFlags()[1], 1);
}

// The offline test is the bench's run: it only evaluates, and ends done with the parse or cancelled by the
// stop, as the run tells every listener.
TEST(LvrtTestView, TheOfflineTestIsARunOfTheBenchThatOnlyEvaluates)
{
    ViewFixture f;
    const std::string csv = f.Recording("dip.csv", "--seconds 2.6 --dip 1.0,0.5,20");
    std::vector<testkit::TestState> states;
    QObject::connect(&f.view->Run(), &testkit::TestRun::stateChanged,
                     [&](testkit::TestState s) { states.push_back(s); });
    f.Import(csv);
    f.view->OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return f.view->testStatus() == 0 && f.view->PaneFlags()[1] == 1; }));
    EXPECT_EQ(states,
              (std::vector<testkit::TestState>{testkit::TestState::evaluating, testkit::TestState::done}));
    EXPECT_TRUE(f.view->Run().Recorded().empty()); // no frame: the recording is the files
    EXPECT_EQ(f.view->Run().ElapsedMs(), 0);

    states.clear();
    f.view->OnToolbarCommand(1100, nullptr, 0);
    f.view->OnToolbarCommand(1102, nullptr, 0);
    EXPECT_EQ(states, (std::vector<testkit::TestState>{testkit::TestState::evaluating,
                                                       testkit::TestState::cancelled}));
    EXPECT_FALSE(f.view->Run().Active());
}

// The load view and the no-load view each parse with an analyser of their own. While the load view parses
// a long recording, the no-load view starts a test of its own, with other ratings and another recording,
// parses it to its end and is closed: the no-load view judges its recording as lvrt_ref.py does with its
// ratings, and the load view's parse goes on past the other's start and close to the judgement of its own
// recording, with no box in either.
TEST(LvrtTestView, TwoViewsParseWithAnalysersOfTheirOwn)
{
    ViewFixture f(64); // room for the long recording
    const std::string longCsv = f.Recording("long.csv", "--seconds 9 --dip 6.0,0.5,20 --iq 10 --q-delay 30");
    const std::string shortCsv = f.Recording("short.csv", "--seconds 2.6 --dip 1.0,0.3,50 --iq 6");
    QWidget otherHost;
    otherHost.resize(1200, 800);
    auto other = std::make_unique<lvrt::NoLoadTestView>();
    other->Create(&otherHost);
    other->settings() = f.view->settings();
    other->settings().reactiveCurrent = 5;
    other->settings().dropVoltage = 350;
    f.Import(*other, {shortCsv});
    f.Import(longCsv);

    // The load view's parse under way: its percent moved.
    f.view->OnToolbarCommand(1100, nullptr, 0);
    auto* bar = f.view->ProgressWindow()->findChild<QProgressBar*>(QStringLiteral("testprogress"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WaitFor([&] { return bar->value() > 0 || !f.view->Parsing(); }));
    other->OnToolbarCommand(1100, nullptr, 0);
    ASSERT_TRUE(other->Parsing());
    ASSERT_TRUE(WaitFor([&] { return other->testStatus() == 0 && other->PaneFlags()[1] == 1; }));
    const RideThroughResult otherResult = other->Result();
    EXPECT_EQ(other->QueryClose(), 1);
    other.reset();
    // On a machine so fast that the long parse has ended already, the close met no parse of the other
    // view: the recording is then too short for this test.
    ASSERT_TRUE(f.view->Parsing()) << "the load view's parse ended before the other view closed";
    ASSERT_TRUE(WaitFor([&] { return f.view->testStatus() == 0 && f.view->PaneFlags()[1] == 1; }));
    for (const wm::Question& q : f.user.Questions())
        ADD_FAILURE() << "a box: " << Utility::wstringToString(q.text);

    struct Judged {
        const RideThroughResult& result;
        std::string csv, settings;
    };
    for (const Judged& j :
         {Judged{otherResult, shortCsv, "--rate-u 230 --rate-p 6.9 --rate-q 5 --drop-u 350"},
          Judged{f.view->Result(), longCsv, "--rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300"}}) {
        SCOPED_TRACE(j.csv);
        const auto ref = Values(Shell("/usr/bin/python3 " LVRT_REF " " + j.csv + " " + j.settings));
        ASSERT_TRUE(ref.count("StartLowTime"));
        EXPECT_NEAR(j.result.StartLowTime, ref.at("StartLowTime"), 0.002);
        EXPECT_NEAR(j.result.EndLowTime, ref.at("EndLowTime"), 0.002);
        EXPECT_NEAR(j.result.QRespondTime, ref.at("QRespondTime"), 0.002);
        EXPECT_NEAR(j.result.AfterDropU1, ref.at("AfterDropU1"), ref.at("AfterDropU1") * 0.005);
    }
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(LvrtTestView, TheScreenshotToolCutsTheChartIntoABitmap)
{
    ViewFixture f;
    f.host.setAttribute(Qt::WA_DontShowOnScreen);
    f.host.show();
    f.view->OnToolbarCommand(1103, nullptr, 0); // the wave pane
    lvrt::BaseWaveView* wave = f.view->WavePane()->Wave();
    ASSERT_TRUE(wave && wave->isVisible());
    QCoreApplication::processEvents();
    const QImage picture = wave->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(picture.width(), 200);
    const std::string cut = f.dir.File("cut");
    FileAnswer files({std::filesystem::path(cut).wstring()});

    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* overlay = QApplication::activeModalWidget();
        if (shown || !overlay || overlay->objectName() != QStringLiteral("Stillframe") ||
            !overlay->isVisible())
            return;
        shown = true;
        EXPECT_EQ(overlay->size(), picture.size());
        // The rubber band starts four pixels right of and below the press: x 30 .. 89, y 12 .. 61.
        Mouse(overlay, QEvent::MouseButtonPress, QPoint(86, 58));
        Mouse(overlay, QEvent::MouseMove, QPoint(58, 35));
        Mouse(overlay, QEvent::MouseMove, QPoint(30, 12));
        Mouse(overlay, QEvent::MouseButtonRelease, QPoint(30, 12));
        const QImage seen = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The chart's picture dimmed to grey 0.3 x 255 = 76 away from the rectangle and its handles, the
        // frame in dark blue.
        int undimmed = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (x >= 100 || y >= 72) {
                    const QRgb c = picture.pixel(x, y);
                    undimmed += seen.pixel(x, y) != qRgb(qRed(c) & 76, qGreen(c) & 76, qBlue(c) & 76);
                }
        EXPECT_EQ(undimmed, 0);
        EXPECT_EQ(seen.pixel(29, 30), qRgb(40, 40, 160));
        Mouse(overlay, QEvent::MouseButtonPress, QPoint(50, 30));
        Mouse(overlay, QEvent::MouseButtonRelease, QPoint(50, 30));
        Mouse(overlay, QEvent::MouseButtonDblClick, QPoint(50, 30));
    });
    poll.start(5);
    f.view->OnToolbarCommand(1119, nullptr, 0);
    poll.stop();
    ASSERT_TRUE(shown);
    EXPECT_EQ(wave->ScreenshotTaken(), 1);
    ASSERT_EQ(files.questions.size(), 1u);
    const QImage bitmap(QString::fromStdString(cut + ".bmp"));
    ASSERT_EQ(bitmap.size(), QSize(60, 50));
    EXPECT_EQ(bitmap.convertToFormat(QImage::Format_RGB32), picture.copy(30, 12, 60, 50));
}

TEST(LvrtTestView, NoLoadViewHoldsNineCurves)
{
    QWidget host;
    host.resize(900, 600);
    lvrt::NoLoadTestView view;
    view.Create(&host);
    EXPECT_EQ(view.WavePane()->Curves().size(), 9u);
    EXPECT_EQ(view.WavePane()->List()->CurveCount(), 9);
    EXPECT_EQ(view.PaneFlags()[0], 1); // the settings pane first
}

} // namespace
