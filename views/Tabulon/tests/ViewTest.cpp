// The numeric report view in one process with its real import tool (Harvester.so from the program folder)
// and a display store over files: the import of a recording picked in reverse order, the table analysis,
// the filters and what the table shows; a damaged and a mixed file set; the first activation's single
// offer. The window after the abnormal frames are highlighted goes to the build folder's
// screenshots/report-table-offscreen.png.
#include "views/Tabulon/Dialogs.h"
#include "views/Tabulon/FrameTable.h"
#include "views/Tabulon/TabulonView.h"
#include "views/Tabulon/core/tests/RecordingFixture.h"

#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/ITools.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <deque>
#include <thread>
#include <fstream>

using namespace tabulon;
namespace winmsg = compat::winmsg;

namespace {

// Registered during static initialisation, so it is set up before the first test runs; gtest takes
// ownership of the object.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TabulonViewTests"));

// Presses the local-import button of the import dialog whenever one is up, for the test's lifetime.
class ImportClicker {
public:
    // A modal dialog blocks the test's own code inside exec(), so the press has to come from a
    // timer that the dialog's event loop keeps serving.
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
                    // Marked before the click, because the click may run an event loop in which
                    // this timer fires again. The mark sits on the dialog object, so a dialog
                    // created later is pressed anew.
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
    // The object must be alive when the dialog opens. Its timer is a member, so destroying the
    // object also ends the callback that captures it.
    DialogAnswer(QString dialog, QString button) : m_dialog(std::move(dialog)), m_button(std::move(button))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_dialog)
                return;
            if (auto* button = modal->findChild<QAbstractButton*>(m_button)) {
                ++shown;
                // Stopped before the click: the click may run further events, and a second tick
                // would count and press again.
                m_timer.stop();
                button->click();
            }
        });
        m_timer.start();
    }
    // Stays 0 when no matching dialog with that button came up, which lets a test prove that the
    // dialog was really asked.
    int shown = 0;

private:
    QString m_dialog;
    QString m_button;
    QTimer m_timer;
};

// Holds a view with everything it borrows: stores, host table, device and parent window. Members
// are destroyed in reverse order, so the folder goes last, after the stores that use files in it.
struct Rig {
    Rig()
    {
        current = std::make_unique<TinyXMLConfiger>(folder.path("display.xml"));
        defaults =
            std::make_unique<ReadOnlyConfiger>(std::make_unique<TinyXMLConfiger>(TABULON_DEFAULT_DISPLAY));
        // The host table takes plain pointers; the rig keeps both stores alive until the view has
        // been released.
        table.currentSettings = current.get();
        table.defaultSettings = defaults.get();
        // Installed before the view exists, so no file question can reach a real dialog. A
        // question takes the front entry of the queue; with the queue empty it gets no files, as
        // if nothing had been picked.
        winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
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
        // Message boxes are answered with OK at once and their text is kept, so tests can check
        // the wording and none of them blocks.
        winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(Utility::wstringToString(q.text, Utility::lenientConversion));
            return winmsg::IDOK;
        });
        view = new TabulonView;
        window.resize(1400, 800);
        // The window is created first, then the view is attached to the host table, shown with the
        // analyser info and given its source.
        view->Create(&window);
        view->GetHwnd()->resize(1400, 800);
        EXPECT_EQ(view->Attach(&table, &info), 1);
        view->Show(&info);
        view->SetSource(&device);
    }
    // The view goes first, while its stores and window still exist. The askers are then reset
    // because their callbacks capture this rig.
    ~Rig()
    {
        view->Release();
        winmsg::SetFileAsker({});
        winmsg::SetAsker({});
    }
    // Reads column 0 of the rows now in the model, so the result follows the display filter in
    // force.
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
    ImportClicker clicker;
};

// Frame numbers (1-based) whose scripted Urms of element 1 lies above max, computed apart.
std::vector<std::string> ScriptAbove(int frames, double max)
{
    // The scripted voltage runs from 200 to 290 and repeats after ten frames. With 20 frames and a
    // limit of 260, k = 7, 8, 9, 17, 18 and 19 lie above it, giving frames 8, 9, 10, 18, 19 and
    // 20.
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
    // The files were picked in reverse, so equality here shows that the reader lists them in
    // recording order.
    EXPECT_EQ(rig.view->Reader()->GetFileList(), files);

    // The shipped defaults came into the fresh store; a limit on Urms1 is saved back at once.
    ItemConfiguration* config = rig.view->Configuration();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->categories.size(), 9u);
    // A reference into the configuration, so the edits below change the view's own settings. The
    // name check guards against the index meaning another item.
    ItemSetting& urms = FindItemCategory("Normal", *config)->channels[0].items[2];
    EXPECT_EQ(urms.name, "Urms1");
    urms.filter = true;
    urms.max = 260;
    ASSERT_TRUE(SaveItemCategories(*config, 1));
    // Read as plain text, so the check covers the file on disk and not a value held in memory.
    std::ifstream saved(rig.folder.path("display.xml"));
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Urms1:true:0.0000:260.0000:----:true:false"), std::string::npos);

    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    const FrameTableModel* model = rig.view->Table()->Model();
    // Two files of ten frames each.
    ASSERT_EQ(model->rowCount(), 20);
    // Frame number, time, Urms, Irms and P of each of the four elements, then Uthd and Ithd of each; the
    // recording holds no harmonics, so their captions get no unit.
    ASSERT_EQ(model->columnCount(), 22);
    // The columns add up as 2 + 4 * 3 + 4 * 2 = 22, so 21 is the last one.
    EXPECT_EQ(model->headerData(21, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Ithd4"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Urms1[V]"));
    // Element 4 starts at column 2 + 3 * 3 = 11 with Urms; its P stands two further on, at 13.
    EXPECT_EQ(model->headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("P4[kW]"));

    rig.view->OnCommand(402, nullptr, nullptr);
    EXPECT_EQ(rig.FrameNumbers(), ScriptAbove(20, 260));
    rig.view->OnCommand(403, nullptr, nullptr);
    // 403 shows the complement of 402: 20 frames less the 6 above the limit leave 14.
    EXPECT_EQ(rig.FrameNumbers().size(), 20u - ScriptAbove(20, 260).size());
    rig.view->OnCommand(401, nullptr, nullptr);
    ASSERT_EQ(model->rowCount(), 20);
    for (int r = 0; r < 20; ++r) {
        // With the full list shown, row r is frame r + 1, so the script's formula can be applied
        // to the row. Rows 7 to 9 and 17 to 19 are the red ones.
        const bool abnormal = 200.0 + 10 * (r % 10) > 260;
        EXPECT_EQ(model->data(model->index(r, 0), Qt::ForegroundRole).value<QColor>(),
                  abnormal ? QColor(255, 0, 0) : QColor(Qt::black))
            << r;
        // The red mark belongs to the frame number; a value cell of the same abnormal row stays
        // black.
        EXPECT_EQ(model->data(model->index(r, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black))
            << r;
    }
    // Frame 0 shows in the waveform pane: its row is yellow.
    EXPECT_EQ(model->data(model->index(0, 5), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_EQ(model->data(model->index(1, 5), Qt::BackgroundRole).value<QColor>(), QColor(227, 239, 255));

    rig.window.show();
    // Lets pending layout and paint events run before the window is grabbed for the picture.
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
    // The second file differs from the first in its mode, which is what makes the set a mixed one.
    const auto mixed = MakeRecording(rig.folder, "mix", 2, "--frames 3 --mode-of-file 2:131");
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the import reads it.
        std::ofstream(rig.folder.path("noise.qwd")) << "this is not a record file";
    }
    // Used up in this order: the activation takes the good set, the first 101 the noise and the
    // second 101 the mixed set.
    rig.answers = {good, {rig.folder.path("noise.qwd")}, mixed};
    rig.view->Activate(1);
    // Analysed first so that the table holds four rows; otherwise keeping the rows and clearing
    // them would look the same below.
    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    ASSERT_EQ(rig.view->Table()->Model()->rowCount(), 4);

    // A set without frames clears the view's reader; the table keeps what it showed; 301 warns.
    shell::Notification notify;
    // Command 101 asks for files again, although the offer made on activation comes once.
    rig.view->OnCommand(101, &notify, nullptr);
    EXPECT_EQ(rig.boxes.back(), "数据导入失败,请检查文件是否被破坏!");
    EXPECT_EQ(rig.view->Reader(), nullptr);
    EXPECT_EQ(rig.view->Table()->Model()->rowCount(), 4);
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(rig.boxes.back(), "当前无有效数据文件,请重新导入文件！");

    // A mixed set's reader holds the first file's frames and replaces the recording.
    rig.view->OnCommand(101, &notify, nullptr);
    EXPECT_EQ(rig.boxes.back(), "通道数据或者文件头不一致!\r\n数据文件可能来自不同设备或配置");
    ASSERT_NE(rig.view->Reader(), nullptr);
    // Three frames, not six: the second file of the mixed set adds none.
    EXPECT_EQ(rig.view->Reader()->GetFrameCount(), 3u);
    // A new reader drops the earlier analysis and empties the table, unlike the failed import
    // above, which left the rows in place.
    EXPECT_FALSE(rig.view->Analysed());
    EXPECT_EQ(rig.view->Table()->Model()->rowCount(), 0);
}

TEST(TabulonView, DescriptorOfThePlugin)
{
    // The library is asked for by its .dll name and the loader has to find Tabulon.so for it. It
    // is declared first so that it outlives the views created from it.
    dll_loader library(std::string("Tabulon.dll"));
    const auto get = library.function<GetViewInterfaceFunction>(kViewPluginExport);
    ASSERT_NE(get, nullptr) << library.error();
    // The export ignores the name and hands the descriptor pointer on; a null pointer is answered
    // with 0, a filled descriptor with 1.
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
    // Two calls must give two separate views. Both are released before the library leaves scope,
    // because their code lives in it.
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
    // The first action starts the work once exec() runs, the second is called on cancel. The
    // worker posts its calls to the dialog's thread, as widgets must not be touched from another
    // one.
    progress.SetActions(
        [&]() {
            worker = std::thread([&progress]() {
                QMetaObject::invokeMethod(
                    &progress, [&progress]() { progress.Total(400); }, Qt::QueuedConnection);
                for (int k = 0; k < 100; ++k)
                    QMetaObject::invokeMethod(
                        &progress, [&progress]() { progress.Step(); }, Qt::QueuedConnection);
                // Posted calls to one object run in the order they were sent, so the total and all
                // 100 steps have been handled when the text is checked.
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
    // Stopped ends the dialog as rejected; the second run below ends with Finished and is
    // accepted.
    EXPECT_EQ(progress.exec(), QDialog::Rejected);
    // The worker does not wait for the dialog, so joining here cannot hang. It is also required:
    // destroying a joinable thread ends the program.
    worker.join();

    bool cancelled = false;
    // The same dialog runs again with new actions, so the share and text left by the first run
    // must not carry over.
    progress.SetActions(
        [&]() {
            // Cancel only asks: the dialog stays until the worker answers.
            progress.findChild<QAbstractButton*>(QStringLiteral("2"))->click();
            EXPECT_TRUE(progress.isVisible());
            // Queued so that it arrives after this action has returned; the checks above it see
            // the dialog still waiting.
            QMetaObject::invokeMethod(
                &progress, [&progress]() { progress.Finished(); }, Qt::QueuedConnection);
        },
        [&cancelled]() { cancelled = true; });
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("4037"))->text(), QStringLiteral("完成"));
}

TEST(TabulonDialogs, OrderListsStartAtTheFirstTenOrders)
{
    COrderSelected orders(128, QStringLiteral("谐波次数"), nullptr);
    EXPECT_EQ(orders.windowTitle(), QStringLiteral("谐波次数"));
    auto* first = orders.findChild<QComboBox*>(QStringLiteral("6013"));
    auto* fifth = orders.findChild<QComboBox*>(QStringLiteral("6017"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fifth, nullptr);
    // Orders 0 to 128 make 129 entries, and the index of an entry equals its order.
    EXPECT_EQ(first->count(), 129);
    EXPECT_EQ(first->itemText(128), QStringLiteral("128"));
    orders.accept();
    EXPECT_EQ(orders.Orders(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The fifth list supplies the fifth result, so its 4 turns into 0 while the other nine keep
    // their defaults.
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
    // Both calls return one shared object, so the test does not release it.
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
    // Position 9 is the first of the Harmonic items that count as order items, so showing it makes
    // the analysis ask for orders.
    FindItemCategory("Harmonic", *config)->channels[0].items[9].show = true; // U(k), by order

    {
        // Button 2 cancels and button 1 accepts. The block ends this helper before the next one
        // for the same dialog starts.
        DialogAnswer cancel(QStringLiteral("4018"), QStringLiteral("2"));
        rig.view->OnCommand(301, nullptr, nullptr);
        EXPECT_EQ(cancel.shown, 1);
    }
    // A cancelled choice must leave nothing half done: no analysis, no stored orders and no rows.
    EXPECT_FALSE(rig.view->Analysed());
    EXPECT_TRUE(config->orders.empty());
    EXPECT_EQ(rig.view->Table()->Model()->rowCount(), 0);

    DialogAnswer ok(QStringLiteral("4018"), QStringLiteral("1"));
    rig.view->OnCommand(301, nullptr, nullptr);
    EXPECT_EQ(ok.shown, 1);
    ASSERT_TRUE(rig.view->Analysed());
    // Accepting the untouched lists stores their defaults, the first ten orders, in the
    // configuration.
    EXPECT_EQ(config->orders, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const FrameTableModel* model = rig.view->Table()->Model();
    // The ten orders of U1 follow Uthd1 and Ithd1: captions end in -dc, -1 .. -9.
    QStringList captions;
    // Captions are gathered and searched by text, so the check does not depend on where the order
    // columns stand.
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_TRUE(captions.contains(QStringLiteral("U1-dc"))) << captions.join(' ').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("U1-9"))) << captions.join(' ').toStdString();
}

TEST(TabulonView, PicksAtMostAHundredFrames)
{
    Rig rig;
    // One frame more than the limit, so the same recording serves both the accepted and the
    // refused selection.
    const auto files = MakeRecording(rig.folder, "rec", 1, "--frames 101");
    rig.answers.push_back(files);
    rig.view->Activate(1);
    rig.view->OnCommand(301, nullptr, nullptr);
    ASSERT_TRUE(rig.view->Analysed());
    FrameTable* table = rig.view->Table();
    // The press goes straight to the viewport, which is where a table view receives its mouse
    // events.
    const auto rightClick = [table](int row) {
        const QRect cell = table->visualRect(table->model()->index(row, 3));
        QMouseEvent press(QEvent::MouseButtonPress, cell.center(),
                          table->viewport()->mapToGlobal(cell.center()), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        // Set before the press is sent: an open context menu can hold up sendEvent, and this timer
        // closes it from inside the menu's event loop.
        QTimer::singleShot(50, []() {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QApplication::sendEvent(table->viewport(), &press);
    };
    // Shown and laid out first, since the click position comes from the cell's rectangle on
    // screen.
    rig.window.show();
    QApplication::processEvents();

    // An unselected row is picked alone, even while other rows are selected.
    table->selectRow(0);
    // Row 0 is selected but row 2 is clicked, so the pick must follow the click and not the
    // selection.
    rightClick(2);
    EXPECT_EQ(table->PickedFrames(), (std::vector<int>{2}));
    table->ShowPickedFrames();
    EXPECT_EQ(table->Model()->ShownFrames(), (std::vector<int>{2}));

    // A selected row picks every selected row: 100 are shown, 101 refused with the box.
    table->selectAll();
    table->clearSelection();
    // Rows 0 to 99, exactly the hundred that may be shown at once.
    table->selectionModel()->select(QItemSelection(table->model()->index(0, 0), table->model()->index(99, 0)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 1 lies inside the selection, so the click picks the whole selection instead of one row.
    rightClick(1);
    EXPECT_EQ(table->PickedFrames().size(), 100u);
    table->ShowPickedFrames();
    EXPECT_EQ(table->Model()->ShownFrames().size(), 100u);
    table->selectAll();
    rightClick(1);
    ASSERT_EQ(table->PickedFrames().size(), 101u);
    table->ShowPickedFrames();
    EXPECT_EQ(rig.boxes.back(), "一次最多显示100帧数据，请重新选择！");
    // The refused request changes nothing: the hundred frames shown before it remain.
    EXPECT_EQ(table->Model()->ShownFrames().size(), 100u);
}

} // namespace
