/*
 * Drives the main frame window through its life: creation, messages sent and posted to its window
 * handle, message hooks, refused and accepted closes, and the program's commands. Each test builds
 * the three registries, then an App that refers to them, then the frame on that App, and calls
 * App::Exit once the frame has closed. What is sent with SendMessage is handled before the call
 * returns, while what the App posts waits for processEvents. A small view class and a node class
 * give the closing test children whose answers it controls.
 */
#include "app/shell/MainFrame.h"

#include "app/shell/App.h"
#include "app/shell/AppCommands.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/Messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QMdiArea>
#include <QShortcut>
#include <QStatusBar>

using namespace shell;
using namespace compat::winmsg;

namespace {

// A view that answers the close question as told, and the view node that holds it.
class AnsweringView final : public IView {
public:
    explicit AnsweringView(int answer) : answer(answer) {}
    bool QueryInterface(int id, void** out) override
    {
        void* part = id == IID_VIEW ? static_cast<IView*>(this) : nullptr;
        if (out)
            *out = part;
        return part != nullptr;
    }
    // Does nothing because the test owns the view as a local object; deleting it here would
    // destroy a stack object.
    void Release() override {}
    QWidget* Create(QWidget*) override { return &window; }
    QWidget* GetHwnd() override { return &window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return answer; }

    int answer;
    // Held by value, so a Qt parent must have let go of it before that parent is destroyed, or Qt
    // would delete a member.
    QWidget window;
};

class ViewNode final : public ITreeNode, public ITreeInfo {
public:
    explicit ViewNode(IView* view) : m_view(view) {}
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        // Each interface is cast to its own base before it becomes a void pointer: the two bases
        // lie at different addresses, so a plain this would be wrong for one of them.
        if (id == IID_TREE_NODE)
            part = static_cast<ITreeNode*>(this);
        else if (id == IID_TREE_INFO)
            part = static_cast<ITreeInfo*>(this);
        if (out)
            *out = part;
        return part != nullptr;
    }
    ITreeNode* GetParent() override { return nullptr; }
    std::wstring GetKey() override { return L"QWG-T"; }
    void SetView(IView* view) override { m_view = view; }
    IView* GetView() override { return m_view; }
    void SetToolbar(IToolbar*) override {}
    IToolbar* GetToolbar() override { return nullptr; }
    void SetFrame(ChildFrame* frame) override { m_frame = frame; }
    ChildFrame* GetFrame() override { return m_frame; }
    void SetPane(QWidget*) override {}
    QWidget* GetPane() override { return nullptr; }
    void SetInPane(bool) override {}
    bool IsInPane() override { return false; }
    std::wstring GetTitle() override { return L"T"; }

private:
    IView* m_view;
    ChildFrame* m_frame = nullptr;
};

// Links a view into the frame in both directions: the child knows its node and the node its child.
// The node must already have a view, since its window becomes the child's content; the MDI area
// owns the new child.
ChildFrame* Host(CMainFrame& frame, ViewNode& node)
{
    auto* child = new ChildFrame();
    frame.mdiArea()->addSubWindow(child);
    child->setWidget(node.GetView()->GetHwnd());
    child->setNode(&node);
    node.SetFrame(child);
    child->show();
    return child;
}

} // namespace

TEST(MainFrame, CreationInitialisesTheAppAndTheFrameServesItsMessages)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    {
        // The inner scope destroys the frame before the checks below, which expect the global main
        // window to be null again, and before the App exits.
        CMainFrame frame(app);
        ASSERT_TRUE(frame.Create());
        EXPECT_EQ(GetMainWindow(), frame.hwnd());
        EXPECT_EQ(app.MainWindow(), frame.hwnd());

        app.PostStatusText(L"状态");
        app.PostSearchedDevice(L"QW760", L"127.0.1.202", 9988, 0); // freed by the frame
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.StatusPane()->text(), QStringLiteral("状态"));

        // Ctrl+N: an empty child, which closes without a word.
        emit frame.findChild<QShortcut*>()->activated();
        ASSERT_EQ(frame.mdiArea()->subWindowList().size(), 1);

        // While a device connects the frame stays; afterwards it closes with its children.
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 0, kCanCloseMark);
        EXPECT_FALSE(frame.close());
        // The 1 would permit closing if the mark were not compared, and the next expectation would
        // then fail.
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 1, 99); // not the mark: ignored
        EXPECT_FALSE(frame.close());
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 1, kCanCloseMark);
        EXPECT_TRUE(frame.close());
        // This setting is static and outlives the frame, so it is put back for the tests that
        // follow in the same process.
        ChildFrame::SetMainFrameClosing(false);
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
    app.Exit();
}

namespace {
std::vector<UINT> g_hooked;
int RecordHooked(MSG* msg)
{
    // Keeps only the range from WM_OPEN_VIEW to WM_CAN_CLOSE, so other window messages cannot
    // disturb the exact lists compared below. Returning 0 passes the message on.
    if (msg->message >= WM_OPEN_VIEW && msg->message <= WM_CAN_CLOSE)
        g_hooked.push_back(msg->message);
    return 0;
}
int TakePopups(MSG* msg)
{
    return msg->message == WM_POPUP_TEXT ? 1 : 0;
}
} // namespace

TEST(MainFrame, TheApplicationsMessageHooksSeeEveryMessageTheFrameHandles)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    {
        CMainFrame frame(app);
        // As a view library's hook is added while the application object loads the plug-in trees.
        hooks.Add(RecordHooked);
        ASSERT_TRUE(frame.Create());
        QCoreApplication::processEvents(); // what the creation posted
        // Creation has posted messages of its own; they are served and forgotten here so that the
        // list starts with the next send.
        g_hooked.clear();
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 1, kCanCloseMark);
        app.PostStatusText(L"状态");
        QCoreApplication::processEvents();
        SendMessage(frame.hwnd(), WM_POPUP_TEXT, reinterpret_cast<WPARAM>(L"弹出"), kPopupIcon);
        // The order shows both routes: WM_CAN_CLOSE is sent and seen at once, the status text is
        // seen when processEvents delivers it, and the popup is sent after that.
        EXPECT_EQ(g_hooked, (std::vector<UINT>{WM_CAN_CLOSE, WM_STATUS_TEXT, WM_POPUP_TEXT}));
        EXPECT_EQ(frame.StatusPane()->text(), QStringLiteral("状态"));

        // A hook that returns non-zero takes the message; the hooks after it and the frame never see it.
        hooks.Clear();
        // Hooks are asked in the order they were added, so TakePopups has to come first. It
        // answers 1 for the popup, which SendMessage returns, and 0 for WM_CAN_CLOSE, which
        // therefore still reaches RecordHooked.
        hooks.Add(TakePopups);
        hooks.Add(RecordHooked);
        g_hooked.clear();
        EXPECT_EQ(SendMessage(frame.hwnd(), WM_POPUP_TEXT, reinterpret_cast<WPARAM>(L"弹出"), kPopupIcon), 1);
        SendMessage(frame.hwnd(), WM_CAN_CLOSE, 1, kCanCloseMark);
        EXPECT_EQ(g_hooked, (std::vector<UINT>{WM_CAN_CLOSE}));

        // Closing empties the list.
        EXPECT_TRUE(frame.close());
        EXPECT_EQ(hooks.Count(), 0u);
        ChildFrame::SetMainFrameClosing(false);
    }
    app.Exit();
}

TEST(MainFrame, ClosingClosesEachChildUntilAViewRefuses)
{
    // Views and nodes are declared before the frame and so outlive it; its children hold plain
    // pointers to them.
    AnsweringView allows(IDOK), refuses(IDCANCEL);
    ViewNode first(&allows), second(&refuses);
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    CMainFrame frame(app);
    ASSERT_TRUE(frame.Create());
    Host(frame, first);
    ChildFrame* kept = Host(frame, second);

    // The first view answers IDOK and its child goes; the second answers IDCANCEL, which stops the
    // frame's own close.
    EXPECT_FALSE(frame.close());
    // Runs pending deleteLater calls now; a closed child still waiting for its deletion could
    // otherwise be counted in the list below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The child whose view agreed is closed, not left open and empty; the refusing one keeps its view.
    ASSERT_EQ(frame.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame.mdiArea()->subWindowList()[0], kept);
    // The node's link back to its child must be cleared, or it would point at a deleted window.
    EXPECT_EQ(first.GetFrame(), nullptr);
    EXPECT_EQ(kept->widget(), &refuses.window);

    refuses.answer = IDOK;
    EXPECT_TRUE(frame.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.mdiArea()->subWindowList().empty());
    ChildFrame::SetMainFrameClosing(false);
    app.Exit();
}

TEST(AppCommands, AboutShowsTheVersionAndAMissingManualIsSaid)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    CMainFrame frame(app);
    ASSERT_TRUE(frame.Create());

    QString shown, caption;
    // The About command blocks in its dialog, so this timer is started first and fires inside the
    // dialog's event loop, where it reads the texts and accepts. Without it the call would never
    // return.
    QTimer::singleShot(0, [&] {
        // The visibility check passes over dialogs that exist but are hidden, so only the one on
        // screen is read and accepted.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                caption = dialog->windowTitle();
                shown = dialog->findChild<QLabel*>(QStringLiteral("1000"))->text();
                dialog->accept();
            }
    });
    EXPECT_TRUE(RunAppCommand(kCommandAbout, frame));
    EXPECT_EQ(caption, QStringLiteral("关于 Orvix 3.0"));
    EXPECT_EQ(shown, QStringLiteral("软件版本 : ") + QString::fromStdWString(app.GetVersion()));

    std::vector<Question> asked;
    // Questions go to this function instead of a message box, which would wait for a user. It
    // captures the local list by reference, so the previous asker is restored as soon as the call
    // is done.
    Asker previous = SetAsker([&](const Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    EXPECT_FALSE(OpenUserManual(Utility::GetDataRoot())); // no Language folder there
    SetAsker(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, L"软件使用手册缺失,请保证安装文件的完整性!");
    EXPECT_EQ(asked[0].caption, L"帮助提示");
    EXPECT_EQ(asked[0].type, MB_ICONINFORMATION);
    // An id that belongs to no command is reported as not handled.
    EXPECT_FALSE(RunAppCommand(12345, frame));
    frame.close();
    app.Exit();
}
