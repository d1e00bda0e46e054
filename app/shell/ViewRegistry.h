#pragma once

#include "app/shell/TreeNodes.h"

#include <QMdiSubWindow>

#include <cstdint>
#include <map>
#include <string>

class IView;
class QIcon;
class QMdiArea;

namespace shell {

// The MDI child window that hosts one view of a tree node, or nothing (an empty child). Closing it asks
// the view first; the view survives, hidden and detached, with its node.
class ChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget* parent = nullptr);
    ~ChildFrame() override;

    ITreeNode* node() const { return m_node; }
    void setNode(ITreeNode* node) { m_node = node; }
    // 0 skips the view's close question once (moving a view into a pane).
    void setAskBeforeClosing(int ask) { m_askBeforeClosing = ask; }

    // Asks the view (unless skipped), hides and detaches its window, forgets the frame in the node and
    // sends WM_NODE_CLOSED to the main window. False when the view refused (nothing changed).
    bool PrepareClose();

    // While the main frame runs its close sequence, activation sends nothing to it.
    static void SetMainFrameClosing(bool closing);
    // While set, a running view is stopped without asking: the close was asked for by a signal (the
    // session ending), and nobody may be there to answer.
    static void SetCloseForced(bool forced);
    // While one of these lives, a child that becomes active or inactive tells its view but sends the main
    // window nothing: the frame is moving the focus back where the user had it, and the children activated
    // on the way are none of the user's choosing.
    class QuietActivation {
    public:
        QuietActivation();
        ~QuietActivation();
        QuietActivation(const QuietActivation&) = delete;
        QuietActivation& operator=(const QuietActivation&) = delete;
    };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onActivation(bool active);

    ITreeNode* m_node = nullptr;
    int m_askBeforeClosing = 1;
    bool m_active = false;
    QMetaObject::Connection m_stateWatch;
};

// View key -> the view library's create function and icon, filled while the plug-in trees load and read
// afterwards. Every operation runs on the user-interface thread.
class ViewRegistry {
public:
    using CreateFunction = IView* (*)();

    static ViewRegistry& Instance();

    // Adds the entry when key is new; the first registration of a key wins.
    void Register(const std::wstring& key, CreateFunction create, const QIcon* icon, std::intptr_t kind);
    // A new view object of key's library (the caller holds it in a ReleasePtr), or null for an unknown key.
    IView* CreateView(const std::wstring& key) const;
    const QIcon* GetIcon(const std::wstring& key) const;
    bool IsRegistered(const std::wstring& key) const;
    std::size_t Count() const { return m_entries.size(); }

    // The window title of node's view: its key, or, under a device node, the device's name, one space and
    // the node's title.
    static std::wstring GetTitle(ITreeNode* node);

    // Opens node's view in a new child of mdi: the existing view again, or a new one. A null node, a node
    // without tree information or an unregistered key does nothing.
    void OpenView(ITreeNode* node, QMdiArea* mdi);
    void OpenInFrame(ITreeNode* node, QMdiArea* mdi);
    void OpenInPane(ITreeNode* node, QMdiArea* mdi);

private:
    struct Entry {
        std::intptr_t kind;
        const QIcon* icon;
        CreateFunction create;
    };
    ChildFrame* NewFrame(ITreeNode* node, const std::wstring& key, QMdiArea* mdi) const;
    static void ShowFrame(ChildFrame* frame, QMdiArea* mdi);

    std::map<std::wstring, Entry> m_entries;
};

} // namespace shell
