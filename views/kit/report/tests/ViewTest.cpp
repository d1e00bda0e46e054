// The numeric report view in one process with its real import tool (Harvester.so from the program folder)
// and a display store over files: the import of a recording picked in reverse order, the table analysis,
// the filters and what the table shows; a damaged and a mixed file set; the first activation's single
// offer. The window after the abnormal frames are highlighted goes to the build folder's
// screenshots/report-table-offscreen.png.
#include "views/kit/report/ConfigLists.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/TabulonView.h"
#include "views/kit/report/TrendExportDialog.h"
#include "views/kit/report/WaveLists.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/kit/report/tests/RunLines.h"

#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/ITools.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/DllLoader.h"
#include "chart/IWaveRow.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportRows.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QMouseEvent>
#include <QApplication>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <unistd.h>
#include <future>
#include <thread>
#include <fstream>

using namespace tabulon;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ReportkitViewTests"));

// Presses the local-import button of the import dialog whenever one is up, for the test's lifetime.
class ImportClicker {
public:
    ImportClicker()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, []() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("HarvesterDlg"))
                return;
            if (auto* button = modal->findChild<QAbstractButton*>(QStringLiteral("8000"));
                button && button->isVisible())
                if (!modal->property("pressed").toBool()) {
                    modal->setProperty("pressed", true);
                    button->click();
                }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Answers the first dialog of that name that comes up with the button of that name, within the test.
class DialogAnswer {
public:
    DialogAnswer(QString dialog, QString button) : m_dialog(std::move(dialog)), m_button(std::move(button))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_dialog)
                return;
            if (auto* button = modal->findChild<QAbstractButton*>(m_button)) {
                ++shown;
                m_timer.stop();
                button->click();
            }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QString m_dialog;
    QString m_button;
    QTimer m_timer;
};

struct Rig {
    Rig()
    {
        current = std::make_unique<TinyXMLConfiger>(folder.path("display.xml"));
        defaults =
            std::make_unique<ReadOnlyConfiger>(std::make_unique<TinyXMLConfiger>(TABULON_DEFAULT_DISPLAY));
        table.currentSettings = current.get();
        table.defaultSettings = defaults.get();
        winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
            if (q.kind == winmsg::FileQuestionKind::SaveFile) {
                saveQuestions.push_back(q);
                return saveAnswer.empty() ? std::vector<std::wstring>{}
                                          : std::vector<std::wstring>{UTF8ToUnicode(saveAnswer.c_str())};
            }
            ++fileQuestions;
            EXPECT_EQ(q.filter, L"qwd数据文件 (*.qwd);;csv数据文件 (*.csv)");
            std::vector<std::wstring> answer;
            if (!answers.empty()) {
                for (const std::string& path : answers.front())
                    answer.push_back(UTF8ToUnicode(path.c_str()));
                answers.pop_front();
            }
            return answer;
        });
        winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(Utility::wstringToString(q.text, Utility::lenientConversion));
            return answer;
        });
        winmsg::SetDocumentOpener([this](const std::wstring& path) {
            opened.push_back(Utility::wstringToString(path, Utility::lenientConversion));
            return true;
        });
        view = new TabulonView;
        window.resize(1400, 800);
        view->Create(&window);
        view->GetHwnd()->resize(1400, 800);
        EXPECT_EQ(view->Attach(&table, &info), 1);
        view->Show(&info);
        view->SetSource(&device);
    }
    ~Rig()
    {
        view->Release();
        winmsg::SetFileAsker({});
        winmsg::SetAsker({});
        winmsg::SetDocumentOpener({});
    }
    std::vector<std::string> FrameNumbers() const
    {
        std::vector<std::string> numbers;
        const FrameTableModel* model = view->Table()->Model();
        for (int r = 0; r < model->rowCount(); ++r)
            numbers.push_back(model->data(model->index(r, 0), Qt::DisplayRole).toString().toStdString());
        return numbers;
    }

    TempFolder folder;
    std::unique_ptr<DisplayConfiger> current;
    std::unique_ptr<DisplayConfiger> defaults;
    DisplayHostTable table;
    QwInfo info = AnalyserInfo(4);
    sdktest::StubDevice device;
    QWidget window;
    TabulonView* view = nullptr;
    std::deque<std::vector<std::string>> answers;
    std::vector<std::string> boxes;
    int fileQuestions = 0;
    std::vector<winmsg::FileQuestion> saveQuestions;
    std::string saveAnswer;
    int answer = winmsg::IDOK;
    std::vector<std::string> opened;
    ImportClicker clicker;
};

// Frame numbers (1-based) whose scripted Urms of element 1 lies above max, computed apart.
std::vector<std::string> ScriptAbove(int frames, double max)
{
    std::vector<std::string> out;
    for (int k = 0; k < frames; ++k)
        if (200.0 + 10 * (k % 10) > max)
            out.push_back(std::to_string(k + 1));
    return out;
}

TEST(TabulonView, ImportsAnalysesAndFiltersARecording)
{
    Rig rig;
    const auto files = MakeRecording(rig.folder, "rec", 2, "--frames 10");
    rig.answers.push_back({files[1], files[0]}); // picked in reverse order
    rig.view->Activate(1);
    rig.view->Activate(0);
    rig.view->Activate(1); // offered once
    EXPECT_EQ(rig.fileQuestions, 1);
    ASSERT_EQ(rig.boxes, (std::vector<std::string>{"数据导入成功!"}));
    ASSERT_NE(rig.view->Reader(), nullptr);
    EXPECT_EQ(rig.view->Reader()->GetFileList(), files);

    // The shipped defaults came into the fresh store; a limit on Urms1 is saved back at once.
    ItemConfiguration* config = rig.view->Configuration();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->categories.size(), 9u);
    ItemSetting& urms = FindItemCategory("Normal", *config)->channels[0].items[2];
    EXPECT_EQ(urms.name, "Urms1");
    urms.filter = true;
    urms.max = 260;
    ASSERT_TRUE(SaveItemCategories(*config, 1));
    std::ifstream saved(rig.folder.path("display.xml"));
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Urms1:true:0.0000:260.0000:----:true:false"), std::string::npos);

    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    const FrameTableModel* model = rig.view->Table()->Model();
    ASSERT_EQ(model->rowCount(), 20);
    // Frame number, time, Urms, Irms and P of each of the four elements, then Uthd and Ithd of each; the
    // recording holds no harmonics, so their captions get no unit.
    ASSERT_EQ(model->columnCount(), 22);
    EXPECT_EQ(model->headerData(21, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Ithd4"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Urms1[V]"));
    EXPECT_EQ(model->headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("P4[kW]"));

    rig.view->OnCommand(402, nullptr, nullptr);
    EXPECT_EQ(rig.FrameNumbers(), ScriptAbove(20, 260));
    rig.view->OnCommand(403, nullptr, nullptr);
    EXPECT_EQ(rig.FrameNumbers().size(), 20u - ScriptAbove(20, 260).size());
    rig.view->OnCommand(401, nullptr, nullptr);
    ASSERT_EQ(model->rowCount(), 20);
    for (int r = 0; r < 20; ++r) {
        const bool abnormal = 200.0 + 10 * (r % 10) > 260;
        EXPECT_EQ(model->data(model->index(r, 0), Qt::ForegroundRole).value<QColor>(),
                  abnormal ? QColor(255, 0, 0) : QColor(Qt::black))
            << r;
        EXPECT_EQ(model->data(model->index(r, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black))
            << r;
    }
    // Frame 0 shows in the waveform pane: its row is yellow.
    EXPECT_EQ(model->data(model->index(0, 5), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_EQ(model->data(model->index(1, 5), Qt::BackgroundRole).value<QColor>(), QColor(227, 239, 255));

    rig.window.show();
    QApplication::processEvents();
    namespace fs = std::filesystem;
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    ASSERT_TRUE(
        rig.window.grab().save(QString::fromStdString((shots / "report-table-offscreen.png").string())));
}

TEST(TabulonView, DamagedAndMixedFileSets)
{
    Rig rig;
    const auto good = MakeRecording(rig.folder, "rec", 1, "--frames 4");
    const auto mixed = MakeRecording(rig.folder, "mix", 2, "--frames 3 --mode-of-file 2:131");
    {
        std::ofstream(rig.folder.path("noise.qwd")) << "this is not a record file";
    }
    rig.answers = {good, {rig.folder.path("noise.qwd")}, mixed};
    rig.view->Activate(1);
    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    ASSERT_EQ(rig.view->Table()->Model()->rowCount(), 4);

    // A set without frames clears the view's reader; the table keeps what it showed; 301 warns.
    shell::Notification notify;
    rig.view->OnCommand(101, &notify, nullptr);
    // The file that does not read is named with the reason.
    EXPECT_EQ(rig.boxes.back(),
              "数据导入失败!\r\n" + rig.folder.path("noise.qwd") + ": shorter than its header");
    EXPECT_EQ(rig.view->Reader(), nullptr);
    EXPECT_EQ(rig.view->Table()->Model()->rowCount(), 4);
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(rig.boxes.back(), "当前无有效数据文件,请重新导入文件！");

    // A mixed set's reader holds the first file's frames and replaces the recording.
    rig.view->OnCommand(101, &notify, nullptr);
    EXPECT_EQ(rig.boxes.back(), "通道数据或者文件头不一致!\r\n数据文件可能来自不同设备或配置");
    ASSERT_NE(rig.view->Reader(), nullptr);
    EXPECT_EQ(rig.view->Reader()->GetFrameCount(), 3u);
    EXPECT_FALSE(rig.view->Analysed());
    EXPECT_EQ(rig.view->Table()->Model()->rowCount(), 0);
}

TEST(TabulonView, DescriptorOfThePlugin)
{
    dll_loader library(std::string("Tabulon.dll"));
    const auto get = library.function<GetViewInterfaceFunction>(kViewPluginExport);
    ASSERT_NE(get, nullptr) << library.error();
    EXPECT_EQ(get(L"数值报表", nullptr), 0);
    ViewPluginDesc desc{};
    ASSERT_EQ(get(L"数值报表", &desc), 1);
    EXPECT_STREQ(desc.name, L"数值报表");
    EXPECT_EQ(desc.kind, 1);
    ASSERT_NE(desc.create, nullptr);
    ToolbarInfo first{}, second{};
    ASSERT_NE(desc.toolbar, nullptr);
    desc.toolbar(&first);
    desc.toolbar(&second);
    EXPECT_EQ(first.image, second.image); // made once
    EXPECT_NE(std::wstring(first.ribbon).find(L"离线文件分析"), std::wstring::npos);
    IView* a = desc.create();
    IView* b = desc.create();
    EXPECT_NE(a, b);
    a->Release();
    b->Release();
}

TEST(TabulonDialogs, ProgressShowsTheWorkersShareAndCancelWaitsForIt)
{
    // 100 of 400 steps read 25.00 %; a worker that finishes without steps fills the bar and gives 1.
    CAnalysisProg progress(nullptr);
    std::thread worker;
    progress.SetActions(
        [&]() {
            worker = std::thread([&progress]() {
                QMetaObject::invokeMethod(
                    &progress, [&progress]() { progress.Total(400); }, Qt::QueuedConnection);
                for (int k = 0; k < 60; ++k)
                    QMetaObject::invokeMethod(
                        &progress, [&progress]() { progress.Step(); }, Qt::QueuedConnection);
                // A batch of steps counts as that many; none or fewer count nothing.
                QMetaObject::invokeMethod(
                    &progress,
                    [&progress]() {
                        progress.Step(40);
                        progress.Step(0);
                        progress.Step(-5);
                    },
                    Qt::QueuedConnection);
                QMetaObject::invokeMethod(
                    &progress,
                    [&progress]() {
                        EXPECT_EQ(progress.PercentText(), QStringLiteral("25.00%"));
                        progress.Stopped();
                    },
                    Qt::QueuedConnection);
            });
        },
        {});
    EXPECT_EQ(progress.exec(), QDialog::Rejected);
    worker.join();

    bool cancelled = false;
    progress.SetActions(
        [&]() {
            // Cancel only asks: the dialog stays until the worker answers.
            progress.findChild<QAbstractButton*>(QStringLiteral("2"))->click();
            EXPECT_TRUE(progress.isVisible());
            QMetaObject::invokeMethod(
                &progress, [&progress]() { progress.Finished(); }, Qt::QueuedConnection);
        },
        [&cancelled]() { cancelled = true; });
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("4037"))->text(), QStringLiteral("完成"));
}

TEST(TabulonDialogs, TheReportProgressCountsStepsAsksBeforeCancellingAndOpensTheReport)
{
    std::vector<winmsg::Question> asked;
    int answer = winmsg::IDCANCEL;
    winmsg::SetAsker([&](const winmsg::Question& q) {
        asked.push_back(q);
        return answer;
    });
    CExportProgress progress;
    const auto post = [&progress](std::function<void()> call) {
        QMetaObject::invokeMethod(&progress, std::move(call), Qt::QueuedConnection);
    };
    const auto button = [&progress](const char* id) {
        return progress.findChild<QAbstractButton*>(QString::fromLatin1(id));
    };
    std::promise<void> cancelled;
    int opened = 0;
    std::thread worker;
    progress.SetActions(
        [&]() {
            worker = std::thread([&]() {
                post([&]() { progress.Reset(8); });
                for (int k = 0; k < 3; ++k)
                    post([&]() { progress.Step(); });
                post([&]() {
                    // 3 of 8 steps; only 取消(&C) is offered while the worker runs.
                    const QLabel* percent = progress.findChild<QLabel*>(QStringLiteral("4025"));
                    EXPECT_EQ(percent->text(), QStringLiteral("37.50%"));
                    // The last step's text fits its place whole.
                    EXPECT_LE(percent->fontMetrics().horizontalAdvance(QStringLiteral("100.00%")),
                              percent->contentsRect().width());
                    EXPECT_TRUE(button("2")->isVisible());
                    EXPECT_FALSE(button("1")->isVisible());
                    EXPECT_FALSE(button("4026")->isVisible());
                    // Answered Cancel, the question changes nothing; answered OK, it only asks the worker.
                    button("2")->click();
                    answer = winmsg::IDOK;
                    button("2")->click();
                    EXPECT_TRUE(progress.isVisible());
                    EXPECT_FALSE(progress.IsFinished());
                });
                cancelled.get_future().wait();
                post([&]() { progress.Finished(); });
                post([&]() {
                    EXPECT_EQ(progress.windowTitle(), QStringLiteral("完成"));
                    EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("4025"))->text(),
                              QStringLiteral("100%"));
                    EXPECT_FALSE(button("2")->isVisible());
                    EXPECT_TRUE(button("1")->isVisible());
                    button("4026")->click();
                });
            });
        },
        [&]() { cancelled.set_value(); }, [&]() { ++opened; });
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    worker.join();
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, L"正在生成报表，您是否要退出？");
    EXPECT_EQ(asked[0].caption, L"取消生成");
    EXPECT_EQ(asked[0].type, winmsg::MB_OKCANCEL | winmsg::MB_ICONQUESTION);

    // A reset to 0 counts one step; once finished a cancel closes at once, without asking; without
    // actions nothing runs; Close ends the dialog as a cancel.
    progress.SetActions({}, {}, {});
    post([&]() {
        // A run after a finished one starts at 0%, not at the last run's 100%.
        EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("4025"))->text(), QStringLiteral("0%"));
        EXPECT_EQ(progress.findChild<QProgressBar*>(QStringLiteral("4024"))->value(), 0);
        progress.Reset(0);
        EXPECT_EQ(progress.Total(), 1);
        EXPECT_FALSE(progress.IsFinished());
        progress.Finished();
        progress.reject();
    });
    EXPECT_EQ(progress.exec(), QDialog::Rejected);
    EXPECT_EQ(asked.size(), 2u);
    post([&]() { progress.Close(); });
    EXPECT_EQ(progress.exec(), QDialog::Rejected);
    winmsg::SetAsker({});
}

TEST(TabulonDialogs, OrderListsStartAtTheFirstTenOrders)
{
    COrderSelected orders(128, QStringLiteral("谐波次数"), nullptr);
    EXPECT_EQ(orders.windowTitle(), QStringLiteral("谐波次数"));
    auto* first = orders.findChild<QComboBox*>(QStringLiteral("6013"));
    auto* fifth = orders.findChild<QComboBox*>(QStringLiteral("6017"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(first->count(), 129);
    EXPECT_EQ(first->itemText(128), QStringLiteral("128"));
    orders.accept();
    EXPECT_EQ(orders.Orders(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    fifth->setCurrentIndex(0);
    orders.accept();
    EXPECT_EQ(orders.Orders(), (std::vector<int>{0, 1, 2, 3, 0, 5, 6, 7, 8, 9})); // duplicates kept
}

TEST(TabulonDialogs, ImportToolWithoutADevice)
{
    dll_loader library(std::string("Harvester.dll"));
    const auto get = library.function<GetToolInterfaceFunction>("GetInterface");
    ASSERT_NE(get, nullptr) << library.error();
    ITools* tool = get();
    ASSERT_EQ(tool, get());
    EXPECT_EQ(tool->GetVersion(), L"0.0.0.123");
    EXPECT_EQ(tool->Init(), 1);
    EXPECT_EQ(tool->OnNotify(nullptr, nullptr), 0ul); // no dialog
    EXPECT_EQ(tool->Exit(), 1);
}

TEST(TabulonView, OrderItemsAskForOrdersAndCancellingChangesNothing)
{
    Rig rig;
    const auto files = MakeRecording(rig.folder, "rec", 1, "--frames 3");
    rig.answers.push_back(files);
    rig.view->Activate(1);
    ASSERT_NE(rig.view->Reader(), nullptr);
    ItemConfiguration* config = rig.view->Configuration();
    FindItemCategory("Harmonic", *config)->channels[0].items[9].show = true; // U(k), by order

    {
        DialogAnswer cancel(QStringLiteral("4018"), QStringLiteral("2"));
        rig.view->OnCommand(301, nullptr, nullptr);
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_FALSE(rig.view->Analysed());
    EXPECT_TRUE(config->orders.empty());
    EXPECT_EQ(rig.view->Table()->Model()->rowCount(), 0);

    DialogAnswer ok(QStringLiteral("4018"), QStringLiteral("1"));
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(ok.shown, 1);
    ASSERT_TRUE(rig.view->Analysed());
    EXPECT_EQ(config->orders, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const FrameTableModel* model = rig.view->Table()->Model();
    // The ten orders of U1 follow Uthd1 and Ithd1: captions end in -dc, -1 .. -9.
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_TRUE(captions.contains(QStringLiteral("U1-dc"))) << captions.join(' ').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("U1-9"))) << captions.join(' ').toStdString();
}

TEST(TabulonView, PicksAtMostAHundredFrames)
{
    Rig rig;
    const auto files = MakeRecording(rig.folder, "rec", 1, "--frames 101");
    rig.answers.push_back(files);
    rig.view->Activate(1);
    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    FrameTable* table = rig.view->Table();
    const auto rightClick = [table](int row) {
        const QRect cell = table->visualRect(table->model()->index(row, 3));
        QMouseEvent press(QEvent::MouseButtonPress, cell.center(),
                          table->viewport()->mapToGlobal(cell.center()), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QTimer::singleShot(50, []() {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QApplication::sendEvent(table->viewport(), &press);
    };
    rig.window.show();
    QApplication::processEvents();

    // An unselected row is picked alone, even while other rows are selected.
    table->selectRow(0);
    rightClick(2);
    EXPECT_EQ(table->PickedFrames(), (std::vector<int>{2}));
    table->ShowPickedFrames();
    EXPECT_EQ(table->Model()->ShownFrames(), (std::vector<int>{2}));

    // A selected row picks every selected row: 100 are shown, 101 refused with the box.
    table->selectAll();
    table->clearSelection();
    table->selectionModel()->select(QItemSelection(table->model()->index(0, 0), table->model()->index(99, 0)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rightClick(1);
    EXPECT_EQ(table->PickedFrames().size(), 100u);
    table->ShowPickedFrames();
    EXPECT_EQ(table->Model()->ShownFrames().size(), 100u);
    table->selectAll();
    rightClick(1);
    ASSERT_EQ(table->PickedFrames().size(), 101u);
    table->ShowPickedFrames();
    EXPECT_EQ(rig.boxes.back(), "一次最多显示100帧数据，请重新选择！");
    EXPECT_EQ(table->Model()->ShownFrames().size(), 100u);
}

// The analysis marks frame 1 as shown and the waveform pane draws it at once; a right click on a frame number
// (the column that stays in place) offers the same menu as the other columns.
TEST(TabulonView, AnalysisDrawsFrameOneAndTheFrameNumberOffersTheMenu)
{
    Rig rig;
    rig.answers.push_back(MakeRecording(rig.folder, "rec", 1, "--frames 4"));
    rig.view->Activate(1);
    rig.window.show();
    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    FrameTable* table = rig.view->Table();
    EXPECT_EQ(table->Model()->ShownFrames(), (std::vector<int>{0}));
    CWaveformDisplay* display = rig.view->WaveDisplay();
    ASSERT_TRUE(QTest::qWaitFor([display]() { return display->LastTotal() == 2; })); // U1 and I1 of frame 1
    EXPECT_EQ(display->Row()->GetSampleCount(display->Series(0, 0)), 64);

    auto* frozen = table->findChild<QTableView*>(QStringLiteral("FrameTableFrozen"));
    ASSERT_NE(frozen, nullptr);
    ASSERT_TRUE(frozen->isVisible());
    const QRect cell = frozen->visualRect(table->model()->index(2, 0));
    QMouseEvent press(QEvent::MouseButtonPress, cell.center(), frozen->viewport()->mapToGlobal(cell.center()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QString menu;
    QTimer::singleShot(50, [&menu]() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menu = popup->objectName();
            popup->close();
        }
    });
    QApplication::sendEvent(frozen->viewport(), &press);
    EXPECT_EQ(menu, QStringLiteral("4004"));
    EXPECT_EQ(table->PickedFrames(), (std::vector<int>{2}));
}

// Frames 3, 4 and 7 picked in the analysed table are drawn in the waveform pane with the items its list
// beside it ticks (U1 and I1 of the four elements' U and I): 64 samples a frame, frame n over n .. n + 1 s.
// A tick in the list draws that item over the same frames.
TEST(TabulonView, PickedFramesAreDrawnWithTheItemsOfTheWaveformList)
{
    Rig rig;
    rig.answers.push_back(MakeRecording(rig.folder, "rec", 1, "--frames 8"));
    rig.view->Activate(1);
    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    rig.window.show();
    QApplication::processEvents();
    CWaveConfigList* list = rig.view->WaveList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(rig.view->IecWaveList()->isVisible());
    QStringList captions, ticked;
    for (const compat::ui::CChannelRecord* row : list->ItemRows()) {
        captions << row->GetItem(1)->GetCaption();
        if (row->GetCheck()->IsChecked())
            ticked << row->GetItem(1)->GetCaption();
    }
    EXPECT_EQ(captions, QStringList({"U1", "I1", "U2", "I2", "U3", "I3", "U4", "I4"}));
    EXPECT_EQ(ticked, QStringList({"U1", "I1"}));

    FrameTable* table = rig.view->Table();
    table->clearSelection();
    for (int row : {2, 3, 6})
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QRect cell = table->visualRect(table->model()->index(3, 3));
    QMouseEvent press(QEvent::MouseButtonPress, cell.center(), table->viewport()->mapToGlobal(cell.center()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QTimer::singleShot(50, []() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QApplication::sendEvent(table->viewport(), &press);
    ASSERT_EQ(table->PickedFrames(), (std::vector<int>{2, 3, 6}));
    table->ShowPickedFrames();
    CWaveformDisplay* display = rig.view->WaveDisplay();
    ASSERT_TRUE(QTest::qWaitFor([display]() { return display->LastTotal() == 2 * 3; }));
    chart::IWaveRow* wave = display->Row();
    for (int kind : {0, 1})
        ASSERT_EQ(wave->GetSampleCount(display->Series(0, kind)), 3 * 64) << kind;
    double x = 0, y = 0;
    wave->GetSample(display->Series(0, 0), 64, &x, &y);
    EXPECT_DOUBLE_EQ(x, 3 + 1.0 / 32); // frame 4's first pair
    wave->GetSample(display->Series(0, 0), 128, &x, &y);
    EXPECT_DOUBLE_EQ(x, 6 + 1.0 / 32); // frame 7's

    // Ticking U3 in the list draws it over the three frames.
    compat::ui::CChannelRecord* u3 = list->FindRow(2, 0);
    const QRect glyph = list->GetCellRect(u3, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(glyph.left() + WaveItemList::kIndent + 6, glyph.top() + 9));
    EXPECT_TRUE(u3->GetCheck()->IsChecked());
    EXPECT_EQ(display->LastTotal(), 3);
    EXPECT_EQ(wave->GetSampleCount(display->Series(2, 0)), 3 * 64);
}

} // namespace

// ---- The configuration pane's item lists and the workbook export (501)

namespace {

using tabulon_tests::RunLines;

// One setting of the section as python's XML reader sees display.xml.
std::string StoredSetting(const std::string& file, const std::string& key)
{
    for (const std::string& line : RunLines("/usr/bin/python3 " TABULON_CONFIG_CHECK " " + file + " Tabulon"))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// What read_workbook.py (python3-openpyxl and the package's XML) finds in a workbook.
std::vector<std::string> Workbook(const std::string& file)
{
    return RunLines("/usr/bin/python3 " TABULON_WORKBOOK_CHECK " " + file);
}
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

// Clicks a point of a list's viewport.
void ClickList(ItemList* list, QPoint point)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

// Types a limit into a row's cell (3 the minimum, 4 the maximum).
void TypeLimit(ItemList* list, compat::ui::ReportRecord* row, int column, const QString& text)
{
    const QRect cell = list->GetCellRect(row, column);
    ClickList(list, cell.center());
    auto* edit = qobject_cast<QLineEdit*>(list->GetEditor(row, column));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->GetEditor(row, column); }));
}

// Presses a button of the export's progress dialog once it shows.
class ProgressAnswer {
public:
    explicit ProgressAnswer(QString button) : m_button(std::move(button))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("4022"))
                return;
            auto* button = modal->findChild<QAbstractButton*>(m_button);
            if (!button || !button->isVisible())
                return;
            auto* open = modal->findChild<QAbstractButton*>(QStringLiteral("4026"));
            openShown = open && open->isVisible();
            caption = modal->windowTitle();
            percent = modal->findChild<QLabel*>(QStringLiteral("4025"))->text();
            m_timer.stop();
            button->click();
        });
        m_timer.start();
    }
    bool openShown = false;
    QString caption;
    QString percent;

private:
    QString m_button;
    QTimer m_timer;
};

TEST(TabulonView, TheItemListsSaveEveryClickAndLimitAndTheExportWritesThreeSheets)
{
    Rig rig;
    const auto files = MakeRecording(rig.folder, "rec", 2, "--frames 10");
    rig.answers.push_back(files);
    rig.view->Activate(1);
    ASSERT_NE(rig.view->Reader(), nullptr);
    rig.window.show();
    ItemList* list = rig.view->NormalList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(rig.view->IecList()->isVisible());
    const ItemListNode* root = list->Model().root();
    ASSERT_NE(root, nullptr);
    const ItemListNode* element = root->children.at(0)->children.at(0).get();
    ASSERT_EQ(element->caption, "单元1");
    const ItemListNode* urms = element->children.at(2).get();
    const ItemListNode* irms = element->children.at(3).get();
    ASSERT_EQ(urms->caption, "Urms1");
    list->RecordOf(root->children.at(0).get())->setExpanded(true);
    list->RecordOf(element)->setExpanded(true);
    QApplication::processEvents();
    const std::string store = rig.folder.path("display.xml");
    const auto stored = [&](const std::string& name) {
        const std::string entry = StoredSetting(store, "Normal_Channel_1");
        const size_t at = entry.find(name + ":");
        return at == std::string::npos ? std::string() : entry.substr(at, entry.find(' ', at) - at);
    };

    // Each click lands in display.xml at once: the display check, then the filter check.
    compat::ui::ReportRecord* urmsRow = list->RecordOf(urms);
    const QRect show = list->GetCellRect(urmsRow, 0), filter = list->GetCellRect(urmsRow, 2);
    ClickList(list, {show.left() + 4 + 12, show.top() + 8}); // one pixel beside the glyph: nothing
    EXPECT_EQ(stored("Urms1"), "Urms1:true:0.0000:0.0000:----:false:false");
    ClickList(list, {show.left() + 4, show.top() + 8});
    EXPECT_EQ(stored("Urms1"), "Urms1:false:0.0000:0.0000:----:false:false");
    ClickList(list, {show.left() + 15, show.top() + 8});
    EXPECT_EQ(stored("Urms1"), "Urms1:true:0.0000:0.0000:----:false:false");
    ClickList(list, {filter.left() + (filter.width() - 12) / 2, filter.top() + 8});
    EXPECT_EQ(stored("Urms1"), "Urms1:true:0.0000:0.0000:----:true:false");
    EXPECT_TRUE(list->RecordOf(element)->GetItem(2) &&
                static_cast<compat::ui::CCheckItemBase*>(list->RecordOf(element)->GetItem(2))->IsChecked());

    // A maximum of 5 and then a minimum of 10 are swapped: the cells show 5.0000 and 10.0000.
    compat::ui::ReportRecord* irmsRow = list->RecordOf(irms);
    TypeLimit(list, irmsRow, 4, QStringLiteral("5"));
    TypeLimit(list, irmsRow, 3, QStringLiteral("10"));
    EXPECT_EQ(irmsRow->GetItem(3)->GetCaption(), QStringLiteral("5.0000"));
    EXPECT_EQ(irmsRow->GetItem(4)->GetCaption(), QStringLiteral("10.0000"));
    EXPECT_EQ(stored("Irms1"), "Irms1:true:5.0000:10.0000:----:false:false");
    TypeLimit(list, urmsRow, 4, QStringLiteral("260"));
    EXPECT_EQ(stored("Urms1"), "Urms1:true:0.0000:260.0000:----:true:false");

    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    const FrameTableModel* model = rig.view->Table()->Model();
    ASSERT_EQ(model->rowCount(), 20);
    const std::vector<std::string> abnormal = ScriptAbove(20, 260);
    ASSERT_FALSE(abnormal.empty());

    namespace fs = std::filesystem;
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    QApplication::processEvents();
    ASSERT_TRUE(
        rig.window.grab().save(QString::fromStdString((shots / "report-lists-offscreen.png").string())));

    // 501: the save question, the dialog's finished state, 打开报表 hands the file to the desktop.
    rig.saveAnswer = rig.folder.path("报表.xlsx");
    {
        ProgressAnswer open(QStringLiteral("4026"));
        rig.view->OnCommand(501, nullptr, nullptr);
        EXPECT_TRUE(open.openShown);
        EXPECT_EQ(open.caption, QStringLiteral("完成"));
        EXPECT_EQ(open.percent, QStringLiteral("100%"));
    }
    ASSERT_EQ(rig.saveQuestions.size(), 1u);
    EXPECT_EQ(rig.saveQuestions[0].filter, L"Excel文件(*.xlsx)");
    EXPECT_EQ(rig.saveQuestions[0].defaultSuffix, L"xlsx");
    EXPECT_EQ(rig.opened, (std::vector<std::string>{rig.saveAnswer}));
    ASSERT_TRUE(rig.view->LastExport().FileWritten());

    const auto book = Workbook(rig.saveAnswer);
    EXPECT_EQ(Matching(book, "sheet ").size(), 3u);
    // Every sheet: the table's captions with their units, then the rows of its filter mode, each cell the
    // text the table shows; the frame numbers are the recording's.
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(captions.first(), QStringLiteral("帧序列"));
    EXPECT_TRUE(captions.contains(QStringLiteral("Urms1[V]")));
    std::vector<std::string> normal;
    for (int f = 1; f <= 20; ++f)
        if (std::find(abnormal.begin(), abnormal.end(), std::to_string(f)) == abnormal.end())
            normal.push_back(std::to_string(f));
    const std::vector<std::string>* frames[3] = {nullptr, &abnormal, &normal};
    for (int sheet = 0; sheet < 3; ++sheet) {
        rig.view->OnCommand(sheet == 0 ? 401 : 401 + sheet, nullptr, nullptr);
        if (sheet == 0 && !model->Marking())
            rig.view->OnCommand(401, nullptr, nullptr);
        std::vector<std::string> expected;
        // Row 1 begins with the tab written into A1 before the captions replace it.
        expected.push_back("1 " + captions.join('|').toStdString());
        ASSERT_EQ(model->rowCount(), frames[sheet] ? static_cast<int>(frames[sheet]->size()) : 20);
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->data(model->index(r, c), Qt::DisplayRole).toString();
            if (frames[sheet]) {
                EXPECT_EQ(cells.first().toStdString(), (*frames[sheet])[static_cast<size_t>(r)]);
            }
            expected.push_back(std::to_string(r + 2) + " " + cells.join('|').toStdString());
        }
        EXPECT_EQ(Matching(book, "row " + std::to_string(sheet) + " "), expected) << sheet;
    }
    // Style 1 exactly on the frame-number cell and the failing Urms1 cell of each abnormal frame, on
    // sheet 0 only.
    const int urmsColumn = static_cast<int>(captions.indexOf(QStringLiteral("Urms1[V]")));
    ASSERT_LT(urmsColumn, 26);
    std::vector<std::string> styled;
    for (const std::string& frame : abnormal) {
        const std::string row = std::to_string(std::stoi(frame) + 1);
        styled.push_back("0 A" + row);
        styled.push_back("0 " + std::string(1, char('A' + urmsColumn)) + row);
    }
    EXPECT_EQ(Matching(book, "styled "), styled);

    // LibreOffice reads the same texts (its CSV of the first sheet).
    const std::string csvFolder = rig.folder.path("csv");
    fs::create_directories(csvFolder);
    const std::string convert = "cd " + csvFolder + " && HOME=" + csvFolder +
                                " soffice --headless --norestore -env:UserInstallation=file://" + csvFolder +
                                "/profile --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                                csvFolder + " '" + rig.saveAnswer + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    std::ifstream csv(csvFolder + "/报表.csv");
    std::string header, first;
    std::getline(csv, header);
    std::getline(csv, first);
    EXPECT_EQ(header, captions.join(',').toStdString());
    EXPECT_EQ(first.substr(0, 2), "1,");
    EXPECT_NE(first.find(model->data(model->index(0, 1), Qt::DisplayRole).toString().toStdString()),
              std::string::npos);

    // Without a filter no frame is abnormal: sheet 1 holds only the tab in A1, sheet 2 every frame.
    FindItemCategory("Normal", *rig.view->Configuration())->channels[0].items[2].filter = false;
    rig.view->OnCommand(301, nullptr, nullptr);
    rig.saveAnswer = rig.folder.path("all.xlsx");
    {
        ProgressAnswer done(QStringLiteral("1"));
        rig.view->OnCommand(501, nullptr, nullptr);
    }
    const auto all = Workbook(rig.saveAnswer);
    EXPECT_EQ(Matching(all, "row 1 "), (std::vector<std::string>{"1 \\t"}));
    EXPECT_EQ(Matching(all, "row 2 ").size(), 21u);
    EXPECT_TRUE(Matching(all, "styled ").empty());
    EXPECT_EQ(rig.opened.size(), 1u);
}

// A content of 5 frames and 3 columns, frames 1 and 3 (0-based) abnormal in column 2.
std::shared_ptr<FrameTableContent> SmallContent()
{
    auto content = std::make_shared<FrameTableContent>();
    content->columns = {{"帧序列"}, {"帧时间"}, {"Urms1[V]"}};
    for (int f = 0; f < 5; ++f)
        content->rows.push_back({"2025-3-1  10:00:0" + std::to_string(f) + ":000", std::to_string(200 + f)});
    content->abnormal = {{1, {2}}, {3, {2}}};
    content->normal = {0, 2, 4};
    return content;
}

// Closes the dialog once it has finished: with 完成(&D), or as a cancel (which then asks nothing).
void CloseWhenFinished(CNumericProgress& progress, bool cancel)
{
    auto* wait = new QTimer(&progress);
    QObject::connect(wait, &QTimer::timeout, &progress, [&progress, wait, cancel]() {
        if (!progress.IsFinished())
            return;
        wait->stop();
        if (cancel)
            progress.reject();
        else
            progress.findChild<QAbstractButton*>(QStringLiteral("1"))->click();
    });
    wait->start(5);
}

struct CountingSteps final : ExportSteps {
    void Step() override
    {
        if (++steps == cancelAt && cancel)
            *cancel = true;
    }
    int steps = 0;
    int cancelAt = -1;
    std::atomic<bool>* cancel = nullptr;
};

TEST(TabulonExport, FailuresWriteNoFileAndSayWhatFailed)
{
    TempFolder folder;
    const std::string shipped = Utility::JoinPath(Utility::GetProgramFolder(), "Config/template.xlsx");
    const auto content = SmallContent();
    std::atomic<bool> cancel{false};
    {
        std::ofstream(folder.path("broken.xlsx")) << "not a package";
    }
    std::string readOnly = folder.path("locked");
    std::filesystem::create_directories(readOnly);
    std::filesystem::permissions(readOnly,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Permissions do not stop the superuser: there the kernel's own read-only folder stands in.
    if (::geteuid() == 0)
        readOnly = "/proc";
    struct Case {
        std::string templatePath, target;
        ExportStatus status;
        std::string text;
    } const cases[] = {
        {folder.path("missing.xlsx"), folder.path("a.xlsx"), ExportStatus::TemplateUnreadable,
         "报表模板无法读取"},
        {folder.path("broken.xlsx"), folder.path("b.xlsx"), ExportStatus::TemplateUnreadable,
         "报表模板无法读取"},
        {shipped, readOnly + "/c.xlsx", ExportStatus::SaveFailed, "报表无法保存"},
        // A folder that does not exist is not made, neither in a folder of the test's nor at the root.
        {shipped, folder.path("no/such/d.xlsx"), ExportStatus::FolderMissing,
         "报表无法保存, 文件夹不存在: " + folder.path("no/such")},
        {shipped, "/orvix-no-such-folder/e.xlsx", ExportStatus::FolderMissing,
         "报表无法保存, 文件夹不存在: /orvix-no-such-folder"},
    };
    for (const Case& c : cases) {
        const ExportResult result = ExportFrameTable(content, c.templatePath, c.target, cancel, nullptr);
        EXPECT_EQ(result.status, c.status) << c.target;
        EXPECT_FALSE(result.FileWritten());
        EXPECT_FALSE(std::filesystem::exists(c.target)) << c.target;
        if (c.status == ExportStatus::FolderMissing) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.target).parent_path())) << c.target;
        }
        EXPECT_EQ(ExportFailureText(result, c.templatePath, c.target).rfind(c.text, 0), 0u);
    }
    EXPECT_TRUE(std::filesystem::exists(readOnly));
    EXPECT_FALSE(std::filesystem::exists(folder.path("no")));

    // The dialog ends saying so in place of the progress, with nothing to open.
    CNumericProgress progress(content, folder.path("missing.xlsx"), folder.path("a.xlsx"), nullptr);
    CloseWhenFinished(progress, false);
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_EQ(progress.Result().status, ExportStatus::TemplateUnreadable);
    EXPECT_TRUE(progress.IsFinished());
    EXPECT_FALSE(progress.findChild<QAbstractButton*>(QStringLiteral("4026"))->isVisibleTo(&progress));
    EXPECT_TRUE(progress.findChild<QAbstractButton*>(QStringLiteral("1"))->isVisibleTo(&progress));
    EXPECT_TRUE(progress.findChild<QLabel*>(QStringLiteral("4025"))
                    ->text()
                    .startsWith(QStringLiteral("报表模板无法读取")));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("生成报表失败"));
    EXPECT_FALSE(progress.findChild<QProgressBar*>(QStringLiteral("4024"))->isVisibleTo(&progress));
    for (const QLabel* label : progress.findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisibleTo(&progress) && label->text() == QStringLiteral("已完成:"));
    std::filesystem::permissions(folder.path("locked"), std::filesystem::perms::owner_all);
}

TEST(TabulonExport, ACancelInTheFirstSheetSavesWhatWasWrittenAndStepsMatchTheTotal)
{
    TempFolder folder;
    const std::string shipped = Utility::JoinPath(Utility::GetProgramFolder(), "Config/template.xlsx");
    const auto content = SmallContent();
    // All three sheets: one step per row (fewer than 50 columns), 5 + 2 + 3 in all.
    {
        std::atomic<bool> cancel{false};
        CountingSteps steps;
        EXPECT_EQ(ExportFrameTable(content, shipped, folder.path("full.xlsx"), cancel, &steps).status,
                  ExportStatus::Written);
        EXPECT_EQ(steps.steps, 10);
        EXPECT_EQ(ExportStepCount(*content), 10);
    }
    // Cancelled after the third row of sheet 0: that sheet holds the captions and three rows, the others
    // are as in the template, and the file is saved.
    std::atomic<bool> cancel{false};
    CountingSteps steps;
    steps.cancelAt = 3;
    steps.cancel = &cancel;
    const std::string target = folder.path("cancelled.xlsx");
    EXPECT_EQ(ExportFrameTable(content, shipped, target, cancel, &steps).status, ExportStatus::Cancelled);
    const auto book = Workbook(target);
    EXPECT_EQ(Matching(book, "row 0 "),
              (std::vector<std::string>{"1 帧序列|帧时间|Urms1[V]", "2 1|2025-3-1  10:00:00:000|200",
                                        "3 2|2025-3-1  10:00:01:000|201", "4 3|2025-3-1  10:00:02:000|202"}));
    EXPECT_TRUE(Matching(book, "row 1 ").empty());
    EXPECT_TRUE(Matching(book, "row 2 ").empty());
    // The row the cancel stopped in has its marks already (they come before its cells), not its texts.
    EXPECT_EQ(Matching(book, "styled "), (std::vector<std::string>{"0 A3", "0 C3", "0 A5", "0 C5"}));

    // 120 columns: two steps a row (cells 50 and 100), and the total says so.
    auto wide = std::make_shared<FrameTableContent>();
    wide->columns.resize(120, TableColumn{"c"});
    wide->rows.assign(4, std::vector<std::string>(119, "x"));
    wide->normal = {0, 1, 2, 3};
    CountingSteps wideSteps;
    std::atomic<bool> no{false};
    EXPECT_EQ(ExportFrameTable(wide, shipped, folder.path("wide.xlsx"), no, &wideSteps).status,
              ExportStatus::Written);
    EXPECT_EQ(wideSteps.steps, 16);
    EXPECT_EQ(ExportStepCount(*wide), 16);
}

TEST(TabulonExport, TheDialogAsksBeforeCancellingAndClosesAtOnceWhenFinished)
{
    TempFolder folder;
    const std::string shipped = Utility::JoinPath(Utility::GetProgramFolder(), "Config/template.xlsx");
    std::vector<winmsg::Question> asked;
    int answer = winmsg::IDCANCEL;
    winmsg::SetAsker([&](const winmsg::Question& q) {
        asked.push_back(q);
        return answer;
    });
    {
        // Answered Cancel: the export runs on and writes everything.
        CNumericProgress progress(SmallContent(), shipped, folder.path("kept.xlsx"), nullptr);
        progress.reject();
        const size_t questions = asked.size();
        CloseWhenFinished(progress, true);
        EXPECT_EQ(progress.exec(), QDialog::Rejected);
        EXPECT_EQ(asked.size(), questions); // the finished dialog's Cancel closes without asking
        EXPECT_EQ(progress.Result().status, ExportStatus::Written);
    }
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, L"正在生成报表，您是否要退出？");
    EXPECT_EQ(asked[0].caption, L"取消生成");
    EXPECT_EQ(asked[0].type, winmsg::MB_OKCANCEL | winmsg::MB_ICONQUESTION);
    const size_t before = asked.size();
    {
        // Answered OK before the worker wrote a cell: the file holds the captions of sheet 0 only.
        answer = winmsg::IDOK;
        CNumericProgress progress(SmallContent(), shipped, folder.path("stopped.xlsx"), nullptr);
        progress.reject();
        EXPECT_EQ(asked.size(), before + 1);
        CloseWhenFinished(progress, true);
        progress.exec();
        EXPECT_EQ(asked.size(), before + 1);
        EXPECT_EQ(progress.Result().status, ExportStatus::Cancelled);
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("完成"));
    }
    EXPECT_EQ(Matching(Workbook(folder.path("stopped.xlsx")), "row 0 "),
              (std::vector<std::string>{"1 帧序列|帧时间|Urms1[V]"}));
    winmsg::SetAsker({});
}

} // namespace

namespace {

TEST(TabulonView, AnIecRecordingShowsTheIecItemList)
{
    Rig rig;
    rig.answers.push_back(MakeRecording(rig.folder, "iec", 1, "--frames 3 --mode 131"));
    rig.view->Activate(1);
    ASSERT_NE(rig.view->Reader(), nullptr);
    rig.window.show();
    EXPECT_TRUE(rig.view->IecList()->isVisible());
    EXPECT_FALSE(rig.view->NormalList()->isVisible());
    const ItemListNode* root = rig.view->IecList()->Model().root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->caption, "数据项");
    ASSERT_EQ(root->children.size(), 4u);
    // The four elements of the recording are present in every sub-list.
    for (const auto& list : root->children)
        EXPECT_EQ(list->children.size(), 4u) << list->caption;
    // Below the lists, the power-spectrum items of the four elements in place of the waveform items.
    EXPECT_TRUE(rig.view->IecWaveList()->isVisible());
    EXPECT_FALSE(rig.view->WaveList()->isVisible());
    EXPECT_EQ(rig.view->IecWaveList()->ItemRows().size(), 16u);
    // 201/202: the list shows in the table mode only.
    rig.view->OnCommand(202, nullptr, nullptr);
    EXPECT_FALSE(rig.view->IecList()->isVisible());
    rig.view->OnCommand(201, nullptr, nullptr);
    EXPECT_TRUE(rig.view->IecList()->isVisible());
}

// Drives the trend report's dialog: 导出(&E) once, then 取消(&C); 完成(&D) of its progress dialog.
class TrendExportDriver {
public:
    TrendExportDriver()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            const QString name = modal->objectName();
            const char* button = name == QStringLiteral("4023")   ? (pressed++ == 0 ? "1" : "2")
                                 : name == QStringLiteral("4022") ? "1"
                                                                  : nullptr;
            if (!button)
                return;
            // The dialog's own buttons: its progress dialog, a child of it, has a button "1" too.
            auto* b = modal->findChild<QAbstractButton*>(
                QString::fromLatin1(button),
                name == QStringLiteral("4023") ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively);
            // Clicked from the event loop, so that this timer runs on inside the dialogs' own loops.
            if (b && b->isVisible())
                QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            else if (name == QStringLiteral("4023"))
                --pressed;
        });
        m_timer.start();
    }
    int pressed = 0;

private:
    QTimer m_timer;
};

TEST(TabulonView, TheTrendDisplaysReportCommandWritesTheTrendReport)
{
    Rig rig;
    ::setenv("XDG_CONFIG_HOME", rig.folder.path("config").c_str(), 1);
    const auto files = MakeRecording(rig.folder, "rec", 1, "--frames 8");
    rig.answers.push_back({files[0]});
    rig.view->Activate(1);
    ASSERT_NE(rig.view->Reader(), nullptr);
    rig.saveAnswer = rig.folder.path("trend.docx");
    // 趋势图, 开始分析, 报表 and 导出 with the rows the dialog starts with.
    rig.view->OnCommand(202, nullptr, nullptr);
    rig.view->OnCommand(302, nullptr, nullptr);
    TrendExportDriver driver;
    rig.view->OnCommand(701, nullptr, nullptr);
    ASSERT_NE(rig.view->TrendExport(), nullptr);
    EXPECT_EQ(rig.view->TrendExport()->LastOutcome(), CTrendExportOptionDlg::Outcome::Written);
    const std::vector<std::string> dump =
        RunLines("/usr/bin/python3 " + std::string(TABULON_DOCX_DUMP) + " " + rig.saveAnswer + " 2>&1");
    EXPECT_EQ(Matching(dump, "B|reportTitle|"), std::vector<std::string>{"常规数据分析报告"});
    EXPECT_EQ(Matching(dump, "C|3|1|2|").size(), 1u); // the cover's table, then the two rows' tables
    EXPECT_EQ(Matching(dump, "I|").size(), 2u);
}

// The ribbon as a view's update pass leaves it: the groups shown or hidden and the controls as actions.
class GroupBars final : public IToolbarCallback {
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
    void ShowGroup(int id, bool visible) override { shown[id] = visible; }
    std::map<int, bool> shown;
    std::map<int, std::unique_ptr<QAction>> controls;
};

// 开始分析 of the table (301) shows only with the table and that of the trend (302) only with the trend, so
// that the start a user sees in 趋势图 is the trend's; the groups follow the display as before.
TEST(TabulonView, EachAnalysisStartShowsInItsOwnDisplayMode)
{
    Rig rig;
    rig.answers.push_back(MakeRecording(rig.folder, "rec", 1, "--frames 4"));
    rig.view->Activate(1);
    ASSERT_NE(rig.view->Reader(), nullptr);
    for (const int mode : {1, 0, 1}) {
        rig.view->OnCommand(mode == 0 ? 201 : 202, nullptr, nullptr);
        GroupBars bars;
        shell::CommandUpdate update;
        update.id = 302;
        rig.view->OnUpdate(&update, &bars);
        EXPECT_EQ(bars.FindControl(301)->isVisible(), mode == 0) << mode;
        EXPECT_EQ(bars.FindControl(302)->isVisible(), mode == 1) << mode;
        EXPECT_TRUE(update.enabled);
        EXPECT_EQ(update.text, L"开始分析");
        EXPECT_EQ(bars.shown,
                  (std::map<int, bool>{{4, mode == 0}, {5, mode == 0}, {6, mode == 1}, {7, mode == 1}}))
            << mode;
    }
}

} // namespace

// The model's look: the odd rows' shade and the shown frames' colour each only where asked, and a model
// that paints no shown frames marks none when its content arrives.
TEST(FrameTableModel, TheLookPaintsOddRowsAndShownFramesOnlyWhereAsked)
{
    auto content = std::make_shared<FrameTableContent>();
    content->columns = {{"No.", 50}, {"Time", 150}};
    content->rows = {{"t0"}, {"t1"}, {"t2"}};
    content->normal = {0, 1, 2};
    const QColor white(Qt::white), shade(227, 239, 255), shown(255, 255, 0);
    struct Case {
        FrameTableLook look;
        std::vector<QColor> rows; // rows 0 to 2 with frames 0 (at the content's arrival) and 2 shown
    };
    for (const Case& c : std::vector<Case>{{{true, true}, {shown, shade, shown}},
                                           {{false, true}, {shown, white, shown}},
                                           {{true, false}, {white, shade, white}},
                                           {{false, false}, {white, white, white}}}) {
        FrameTableModel model(nullptr, c.look);
        int told = 0;
        QObject::connect(&model, &FrameTableModel::shownFramesChanged, [&told]() { ++told; });
        model.SetContent(content);
        EXPECT_EQ(told, c.look.shownFrames ? 1 : 0);
        EXPECT_EQ(model.ShownFrames(), c.look.shownFrames ? std::vector<int>{0} : std::vector<int>{});
        model.SetShownFrames({0, 2});
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(model.data(model.index(r, 1), Qt::BackgroundRole).value<QColor>(), c.rows[r])
                << "row " << r << " shade " << c.look.oddRowShade << " shown " << c.look.shownFrames;
    }
}
