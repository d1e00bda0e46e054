// The power-meter report view in one process, offscreen: a QW46 recording written by the core's fixture
// script loaded through the view, the item list of the right-hand pane driven with the mouse and the
// keyboard (every click and limit saved at once, limits as shown with four decimals, read back from
// pm_display.xml by xml.etree and checked against the value grammar), and the analysis behind its
// progress dialog, which the worker reaches only by posted messages 1025 to 1028. The window after the
// analysis, with the pane opened on 单元1, goes to the build folder's screenshots/pm-report-pane.png.
#include "views/PMTabulon/ConfigList.h"
#include "views/PMTabulon/PMTabulonView.h"
#include "views/kit/report/Dialogs.h"

#include "app/shell/sdk/IToolbar.h"
#include "base/ProgramFolder.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "views/PMTabulon/core/tests/RunText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;
namespace ui = compat::ui;
using namespace pmtabulon;
using Node = PmConfigListModel::Node;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PMTabulonViewTests"));

using pm_tests::RunText;

// The shipped configuration in the test's config folder, a QW46 recording of two segments of five frames
// (U of element n in frame f is 200 + 10 n + f / 4), and the view asking for those files.
struct Rig {
    Rig()
    {
        const fs::path config = fs::path(Utility::GetConfigFolder()) / "Current";
        fs::create_directories(config);
        store = (config / "pm_display.xml").string();
        fs::copy_file(Utility::GetProgramFolder() + "/Config/Current/pm_display.xml", store,
                      fs::copy_options::overwrite_existing);
        recording = fs::path(Utility::GetAppDataFolder()) / "pm-recording";
        fs::remove_all(recording);
        const std::string command = std::string("/usr/bin/python3 ") + PM_RECORDING_SCRIPT + " --out '" +
                                    recording.string() + "' --segments 2 --frames 5";
        EXPECT_EQ(std::system(command.c_str()), 0);
        picked = {(recording / "PM_CSV_Data_2.csv").wstring(), (recording / "PM_CSV_Data_1.csv").wstring()};
        previous = winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
            fileQuestion = q;
            return picked;
        });
        previousAsker = winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(q.text);
            questions.push_back(q);
            return winmsg::IDOK;
        });
        window.resize(1200, 700);
        view = new PMTabulonView();
        view->Create(&window);
        view->GetHwnd()->resize(window.size());
    }
    ~Rig()
    {
        view->Release();
        winmsg::SetFileAsker(previous);
        winmsg::SetAsker(previousAsker);
    }
    // Every stored item as "<key> <fields>", read by python's xml.etree.
    std::map<std::string, std::string> Stored() const
    {
        std::map<std::string, std::string> items;
        std::istringstream lines(RunText("/usr/bin/python3 " PM_DISPLAY_READER " '" + store + "'"));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t blank = line.find(' ');
            const std::string fields = line.substr(blank + 1);
            items[line.substr(0, blank) + " " + fields.substr(0, fields.find(':'))] = fields;
        }
        return items;
    }
    std::string store;
    fs::path recording;
    QWidget window;
    PMTabulonView* view = nullptr;
    std::vector<std::wstring> boxes;
    std::vector<winmsg::Question> questions;
    std::vector<std::wstring> picked; // what the file question answers
    winmsg::FileQuestion fileQuestion;
    winmsg::FileAsker previous;
    winmsg::Asker previousAsker;
};

const Node* ChildNamed(const Node* node, const std::string& caption)
{
    for (const auto& child : node->children)
        if (child->caption == caption)
            return child.get();
    return nullptr;
}

std::vector<std::string> Captions(const Node* node)
{
    std::vector<std::string> out;
    for (const auto& child : node->children)
        out.push_back(child->caption);
    return out;
}

void ClickList(CConfigList* list, QPoint point)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

// The glyph of a check cell: at the indent in the show column, centred in the range-check column.
void ClickCheck(CConfigList* list, const Node* node, int column)
{
    const QRect cell = list->GetCellRect(list->RecordOf(node), column);
    ClickList(list, column == 0 ? QPoint(cell.left() + 4 + 6, cell.top() + 9)
                                : QPoint(cell.left() + (cell.width() - 12) / 2 + 6, cell.top() + 9));
}

// Types a limit into a row's cell (3 the minimum, 4 the maximum).
void TypeLimit(CConfigList* list, const Node* row, int column, const QString& text)
{
    ui::ReportRecord* record = list->RecordOf(row);
    ClickList(list, list->GetCellRect(record, column).center());
    auto* edit = qobject_cast<QLineEdit*>(list->GetEditor(record, column));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->GetEditor(record, column); }));
}

bool Checked(CConfigList* list, const Node* node, int column)
{
    return static_cast<ui::CCheckItemBase*>(list->RecordOf(node)->GetItem(column))->IsChecked();
}

} // namespace

TEST(PMTabulonView, ThePaneShowsTheRecordingsElementsAndSavesEveryClickAndLimitAsShown)
{
    Rig rig;
    rig.window.show();
    CConfigList* list = rig.view->ConfigList();
    ASSERT_NE(list, nullptr);
    // Before a load: the three categories without groups.
    const Node* root = list->Model().root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"常规", "积分", "谐波"}));
    for (const auto& category : root->children)
        EXPECT_TRUE(category->children.empty()) << category->caption;

    ASSERT_TRUE(rig.view->LoadFiles());
    root = list->Model().root();
    const Node* normal = root->children.at(0).get();
    const Node* integ = root->children.at(1).get();
    const Node* harmonic = root->children.at(2).get();
    EXPECT_EQ(Captions(normal), (std::vector<std::string>{"单元1", "单元2", "单元3", "ΣA"}));
    EXPECT_EQ(Captions(integ),
              (std::vector<std::string>{"积分时间", "Math", "单元1", "单元2", "单元3", "ΣA"}));
    EXPECT_EQ(Captions(harmonic), (std::vector<std::string>{"单元1", "单元2", "单元3"}));
    const Node* element1 = ChildNamed(normal, "单元1");
    const Node* u1 = ChildNamed(element1, "U1(V)");
    const Node* i1 = ChildNamed(element1, "I1(A)");
    const Node* p1 = ChildNamed(element1, "P1(W)");
    ASSERT_TRUE(u1 && i1 && p1);
    // A shown item ticks its group and category; no range check is on anywhere in the shipped file.
    EXPECT_TRUE(Checked(list, u1, 0));
    EXPECT_TRUE(Checked(list, element1, 0));
    EXPECT_TRUE(Checked(list, normal, 0));
    EXPECT_FALSE(Checked(list, normal, 2));
    list->RecordOf(normal)->setExpanded(true);
    list->RecordOf(element1)->setExpanded(true);
    const Node* harmonic2 = ChildNamed(harmonic, "单元2");
    list->RecordOf(harmonic)->setExpanded(true);
    QApplication::processEvents();

    // Each click lands in pm_display.xml at once.
    ClickCheck(list, i1, 0);
    EXPECT_EQ(rig.Stored()["Normal_Channel_1 I1"], "I1:false:0.0000:0.0000:A:false:I");
    EXPECT_TRUE(Checked(list, element1, 0)); // U1 is still shown
    ClickCheck(list, element1, 2);           // the group's range check reaches all its items
    auto stored = rig.Stored();
    EXPECT_EQ(stored["Normal_Channel_1 U1"], "U1:true:0.0000:0.0000:V:true:U");
    EXPECT_EQ(stored["Normal_Channel_1 I1"], "I1:false:0.0000:0.0000:A:true:I");
    EXPECT_EQ(stored["Normal_Channel_2 U2"], "U2:true:0.0000:0.0000:V:false:U");
    EXPECT_TRUE(Checked(list, normal, 2));
    EXPECT_FALSE(Checked(list, ChildNamed(normal, "单元2"), 2));
    ClickCheck(list, p1, 2); // P1 (limits 0 to 0) unchecked again; the group keeps its check for U1
    EXPECT_EQ(rig.Stored()["Normal_Channel_1 P1"], "P1:true:0.0000:0.0000:W:false:P");
    EXPECT_TRUE(Checked(list, element1, 2));

    // 谐波's range check sets every harmonic item of every element; unticking the one group's show
    // clears it there and leaves the category ticked by the other groups.
    ClickCheck(list, harmonic, 2);
    ClickCheck(list, harmonic2, 0);
    stored = rig.Stored();
    int harmonicItems = 0;
    for (const auto& [key, fields] : stored) {
        if (key.rfind("Harmonic_", 0) != 0)
            continue;
        ++harmonicItems;
        std::vector<std::string> f;
        std::istringstream parts(fields);
        for (std::string part; std::getline(parts, part, ':');)
            f.push_back(part);
        ASSERT_EQ(f.size(), 7u) << fields;
        EXPECT_EQ(f[5], "true") << key;
        if (key.rfind("Harmonic_Channel_2 ", 0) == 0) {
            EXPECT_EQ(f[1], "false") << key;
        }
    }
    EXPECT_GT(harmonicItems, 20);
    EXPECT_FALSE(Checked(list, harmonic2, 0));
    EXPECT_TRUE(Checked(list, harmonic, 0));
    EXPECT_TRUE(Checked(list, harmonic, 2));

    // Limits: stored as the cell shows them.
    TypeLimit(list, i1, 4, QStringLiteral("5.123456"));
    EXPECT_EQ(list->RecordOf(i1)->GetItem(4)->GetCaption(), QStringLiteral("5.1235"));
    TypeLimit(list, u1, 3, QStringLiteral("210.25"));
    TypeLimit(list, u1, 4, QStringLiteral("211.75"));
    stored = rig.Stored();
    EXPECT_EQ(stored["Normal_Channel_1 I1"], "I1:false:0.0000:5.1235:A:true:I");
    EXPECT_EQ(stored["Normal_Channel_1 U1"], "U1:true:210.2500:211.7500:V:true:U");
    const std::string grammar = RunText("/usr/bin/python3 " PM_DISPLAY_CHECK " '" + rig.store + "' 2>&1");
    EXPECT_EQ(grammar, "OK 12 lists\n");
    const std::string lint = RunText("xmllint --noout '" + rig.store + "' 2>&1; echo rc=$?");
    EXPECT_EQ(lint, "rc=0\n");

    // The analysis reads the edited limits: U1 = 210 + f / 4 leaves frames 0, 8 and 9 outside 210.25 to
    // 211.75 (frames 1 and 7 sit on the limits).
    ASSERT_TRUE(rig.view->Analyse());
    const tabulon::FrameTableData& table = rig.view->ShownTable();
    ASSERT_EQ(table.RowCount(), 10);
    std::vector<int> abnormal;
    for (int r = 0; r < table.RowCount(); ++r)
        if (table.RowAbnormal(r))
            abnormal.push_back(r);
    EXPECT_EQ(abnormal, (std::vector<int>{0, 8, 9}));
    EXPECT_TRUE(rig.boxes.empty());
    // The table as shown: odd rows shaded, no frame painted as shown (there is no waveform pane to show
    // it), the abnormal frame numbers red.
    const auto* shown = rig.window.findChild<QTableView*>(QStringLiteral("4038"));
    ASSERT_NE(shown, nullptr);
    const QAbstractItemModel* model = shown->model();
    for (int r : {0, 1, 2}) {
        EXPECT_EQ(model->data(model->index(r, 1), Qt::BackgroundRole).value<QColor>(),
                  r % 2 ? QColor(227, 239, 255) : QColor(Qt::white))
            << r;
        EXPECT_EQ(model->data(model->index(r, 0), Qt::ForegroundRole).value<QColor>(),
                  r == 0 ? QColor(255, 0, 0) : QColor(Qt::black))
            << r;
    }

    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    QApplication::processEvents();
    EXPECT_TRUE(rig.window.grab().save(QString::fromStdString((shots / "pm-report-pane.png").string())));
}

// The dialog the analysis runs behind follows what its worker posts: the total, the steps in percent, and
// the end; its cancel button only asks, and the dialog stays until the worker answers 1028.
TEST(PMTabulonView, TheAnalysisDialogFollowsThePostedMessages)
{
    tabulon::CAnalysisProg dialog(nullptr);
    const winmsg::HWND hwnd = dialog.Handle();
    std::atomic<bool> cancelled{false};
    std::thread worker;
    QString seen;
    bool stayedAfterCancel = false;
    dialog.SetActions(
        [&]() {
            worker = std::thread([&]() {
                winmsg::PostMessage(hwnd, 1025, 4, 0);
                winmsg::PostMessage(hwnd, 1026, 0, 0);
                winmsg::PostMessage(hwnd, 1026, 0, 0);
                while (!cancelled)
                    std::this_thread::yield();
                winmsg::PostMessage(hwnd, 1028, 0, 0);
            });
        },
        [&]() { cancelled = true; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto* percent = dialog.findChild<QLabel*>(QStringLiteral("4037"));
        if (cancelled || !percent || percent->text() != QStringLiteral("50.00%"))
            return;
        seen = percent->text();
        dialog.findChild<QAbstractButton*>(QStringLiteral("2"))->click();
        stayedAfterCancel = dialog.isVisible();
    });
    poll.start(5);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    poll.stop();
    worker.join();
    EXPECT_EQ(seen, QStringLiteral("50.00%"));
    EXPECT_TRUE(stayedAfterCancel);

    // 1027 ends it as done with the bar full.
    dialog.SetActions(
        [&]() {
            worker = std::thread([&]() {
                winmsg::PostMessage(hwnd, 1025, 3, 0);
                winmsg::PostMessage(hwnd, 1026, 0, 0);
                winmsg::PostMessage(hwnd, 1027, 0, 0);
            });
        },
        {});
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    worker.join();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("4037"))->text(), QStringLiteral("完成"));
    const auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("4036"));
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 3);
}

namespace {

// The state the ribbon shows for a command.
// The ribbon's controls as actions: what a view's update pass shows.
class ControlBars final : public IToolbarCallback {
public:
    QAction* FindControl(int id) override
    {
        auto& action = controls[id];
        if (!action)
            action = std::make_unique<QAction>();
        return action.get();
    }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int, bool) override {}
    std::map<int, std::unique_ptr<QAction>> controls;
};

shell::CommandUpdate Update(PMTabulonView& view, int id)
{
    shell::CommandUpdate update;
    update.id = id;
    view.OnUpdate(&update, nullptr);
    return update;
}

} // namespace

// Loading: more than ten files, and a refused load, each say why with a warning and keep what was loaded;
// after a load the analysis is offered afresh and the filters wait for it. The filters: 402 and 403 show
// only the abnormal or the normal frames, plain (the highlight off), a second press changes nothing; 401
// shows every frame again with the highlight toggled. A cancelled new analysis keeps offering to analyse
// again but leaves the filters disabled.
TEST(PMTabulonView, TheRibbonFollowsTheLoadTheAnalysisAndTheFilters)
{
    Rig rig;
    rig.window.show();
    PMTabulonView& view = *rig.view;
    ASSERT_TRUE(view.LoadFiles());
    EXPECT_EQ(rig.fileQuestion.filter, L"功率计数据文件 (*.csv)");
    EXPECT_TRUE(rig.questions.empty());

    const std::vector<std::wstring> two = rig.picked;
    rig.picked.assign(11, two[0]);
    EXPECT_FALSE(view.LoadFiles());
    rig.picked = {two[0], (rig.recording / "missing.csv").wstring()};
    EXPECT_FALSE(view.LoadFiles());
    ASSERT_EQ(rig.questions.size(), 2u);
    EXPECT_EQ(rig.questions[0].text, L"请选择1至10个功率计csv文件！");
    EXPECT_EQ(rig.questions[0].caption, L"加载");
    EXPECT_EQ(rig.questions[1].text, L"加载的文件不存在!");
    EXPECT_EQ(rig.questions[1].caption, L"加载失败");
    for (const auto& q : rig.questions)
        EXPECT_EQ(q.type & 0xF0u, winmsg::MB_ICONWARNING);

    EXPECT_TRUE(Update(view, 301).enabled);
    EXPECT_EQ(Update(view, 301).text, L"开始分析");
    EXPECT_EQ(Update(view, 201).checked, 1);
    for (int id : {401, 402, 403, 501})
        EXPECT_FALSE(Update(view, id).enabled) << id;

    ASSERT_TRUE(view.Analyse());
    EXPECT_EQ(Update(view, 301).text, L"重新分析");
    const tabulon::FrameTableData& table = view.ShownTable();
    ASSERT_EQ(table.RowCount(), 10);
    EXPECT_EQ(Update(view, 401).checked, 1);
    view.OnCommand(402, nullptr, nullptr);
    EXPECT_EQ(table.FilterMode(), tabulon::kAbnormalFrames);
    EXPECT_EQ(Update(view, 402).checked, 1);
    EXPECT_EQ(Update(view, 401).checked, 0);
    view.OnCommand(402, nullptr, nullptr);
    EXPECT_EQ(table.FilterMode(), tabulon::kAbnormalFrames);
    view.OnCommand(403, nullptr, nullptr);
    EXPECT_EQ(table.FilterMode(), tabulon::kNormalFrames);
    EXPECT_EQ(Update(view, 403).checked, 1);
    EXPECT_EQ(Update(view, 402).checked, 0);
    view.OnCommand(401, nullptr, nullptr);
    EXPECT_EQ(table.FilterMode(), tabulon::kAllFrames);
    EXPECT_EQ(table.RowCount(), 10);
    EXPECT_EQ(Update(view, 401).checked, 1);

    // Each start shows in its own view mode: 301 with the table, 302 with the trend.
    for (const int mode : {1, 0}) {
        view.OnCommand(mode == 0 ? 201 : 202, nullptr, nullptr);
        ASSERT_EQ(view.ViewMode(), mode);
        ControlBars bars;
        shell::CommandUpdate update;
        update.id = 301;
        view.OnUpdate(&update, &bars);
        EXPECT_EQ(bars.FindControl(301)->isVisible(), mode == 0) << mode;
        EXPECT_EQ(bars.FindControl(302)->isVisible(), mode == 1) << mode;
    }

    // A cancel before the first frame: the dialog's cancel button pressed as soon as it shows.
    QTimer::singleShot(0, &rig.window, [&rig]() {
        if (auto* dialog = rig.window.findChild<tabulon::CAnalysisProg*>(QStringLiteral("4003")))
            dialog->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
    });
    EXPECT_FALSE(view.Analyse());
    EXPECT_EQ(Update(view, 301).text, L"重新分析");
    for (int id : {401, 402, 403, 501})
        EXPECT_FALSE(Update(view, id).enabled) << id;

    // A new load offers the first analysis again.
    rig.picked = two;
    ASSERT_TRUE(view.LoadFiles());
    EXPECT_EQ(Update(view, 301).text, L"开始分析");
}
