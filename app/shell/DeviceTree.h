#pragma once

#include "app/shell/TreeNodes.h"
#include "compat/winmsg/WinMsg.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IDevice;
class IToolbar;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class DeviceNode;

// The parts of a node the tree and the main frame share: its item in the tree (null once the item is gone)
// and, for view and device nodes, the open-view bookkeeping. Nodes live on the user-interface thread.
class TreeNodeBase : public ITreeNode {
public:
    virtual ~TreeNodeBase() = default;
    // Posts the main window the node's messages (device node: 1126, 1127, 1131; view node: 1125, 1126,
    // 1127, 1131; group node: 1131 only).
    virtual void Activate() = 0;
    virtual void AddChild(std::unique_ptr<TreeNodeBase> child) = 0;
    virtual std::size_t GetChildCount() const { return 0; }
    virtual TreeNodeBase* GetChild(std::size_t) const { return nullptr; }
    // The device node at the top of this node's subtree (itself for a device node), or null.
    virtual DeviceNode* TopDeviceNode() = 0;

    QTreeWidgetItem* GetData() const { return m_item; }
    void SetData(QTreeWidgetItem* item) { m_item = item; }

private:
    QTreeWidgetItem* m_item = nullptr;
};

// The open-view bookkeeping shared by device and view nodes.
class ViewBookkeeping : public ITreeInfo {
public:
    void SetView(IView* view) override { m_view = view; }
    IView* GetView() override { return m_view; }
    void SetToolbar(IToolbar* toolbar) override { m_toolbar = toolbar; }
    IToolbar* GetToolbar() override { return m_toolbar; }
    void SetFrame(ChildFrame* frame) override { m_frame = frame; }
    ChildFrame* GetFrame() override { return m_frame; }
    void SetPane(QWidget* pane) override { m_pane = pane; }
    QWidget* GetPane() override { return m_pane; }
    void SetInPane(bool inPane) override { m_inPane = inPane; }
    bool IsInPane() override { return m_inPane; }

protected:
    IView* m_view = nullptr;
    IToolbar* m_toolbar = nullptr;
    ChildFrame* m_frame = nullptr;
    QWidget* m_pane = nullptr;
    bool m_inPane = false;
};

// The root node of one device: key "Begin", the device's groups and views below it. It owns the device
// and its children: deleting it closes the views' windows, releases the views, closes the device quietly
// and deletes it.
class DeviceNode final : public TreeNodeBase, public ViewBookkeeping, public IDeviceNode {
public:
    explicit DeviceNode(std::unique_ptr<IDevice> device);
    ~DeviceNode() override;

    bool QueryInterface(int id, void** out) override;
    ITreeNode* GetParent() override { return nullptr; }
    std::wstring GetKey() override { return L"Begin"; }
    std::wstring GetTitle() override { return {}; }
    IDevice* GetDevice() override { return m_device.get(); }

    void Activate() override;
    void AddChild(std::unique_ptr<TreeNodeBase> child) override { m_children.push_back(std::move(child)); }
    std::size_t GetChildCount() const override { return m_children.size(); }
    TreeNodeBase* GetChild(std::size_t index) const override
    {
        return index < m_children.size() ? m_children[index].get() : nullptr;
    }
    DeviceNode* TopDeviceNode() override { return this; }

    // The number that names this node's device item in WM_TREE_ITEM_TEXT (a worker may post it after the
    // item is gone; the frame finds no node for it then).
    std::uint64_t Serial() const { return m_serial; }

private:
    std::vector<std::unique_ptr<TreeNodeBase>> m_children;
    std::unique_ptr<IDevice> m_device;
    std::uint64_t m_serial;
};

// A group (folder) of a plug-in tree; its tree information keeps nothing.
class FunctionNode final : public TreeNodeBase, public ITreeInfo {
public:
    FunctionNode(std::wstring name, TreeNodeBase* parent) : m_name(std::move(name)), m_parent(parent) {}
    ~FunctionNode() override;

    bool QueryInterface(int id, void** out) override;
    ITreeNode* GetParent() override { return m_parent; }
    std::wstring GetKey() override { return m_name; }
    void Activate() override;
    void AddChild(std::unique_ptr<TreeNodeBase> child) override { m_children.push_back(std::move(child)); }
    std::size_t GetChildCount() const override { return m_children.size(); }
    TreeNodeBase* GetChild(std::size_t index) const override
    {
        return index < m_children.size() ? m_children[index].get() : nullptr;
    }
    DeviceNode* TopDeviceNode() override { return m_parent ? m_parent->TopDeviceNode() : nullptr; }

    void SetView(IView*) override {}
    IView* GetView() override { return nullptr; }
    void SetToolbar(IToolbar*) override {}
    IToolbar* GetToolbar() override { return nullptr; }
    void SetFrame(ChildFrame*) override {}
    ChildFrame* GetFrame() override { return nullptr; }
    void SetPane(QWidget*) override {}
    QWidget* GetPane() override { return nullptr; }
    void SetInPane(bool) override {}
    bool IsInPane() override { return false; }
    std::wstring GetTitle() override { return {}; }

private:
    std::vector<std::unique_ptr<TreeNodeBase>> m_children;
    std::wstring m_name;
    TreeNodeBase* m_parent;
};

// One view of a plug-in tree. Its parent is the device node at the top (not the group it sits in).
class DisplayNode final : public TreeNodeBase, public ViewBookkeeping {
public:
    DisplayNode(std::wstring key, std::wstring title, DeviceNode* parent);
    ~DisplayNode() override;

    bool QueryInterface(int id, void** out) override;
    ITreeNode* GetParent() override;
    std::wstring GetKey() override { return m_key; }
    std::wstring GetTitle() override { return m_title; }
    void Activate() override;
    void AddChild(std::unique_ptr<TreeNodeBase>) override {}
    DeviceNode* TopDeviceNode() override { return m_parent; }

    // The device was renamed: the caption of the view's pane or child follows (user-interface thread).
    void RefreshCaption();
    // Alive while the node lives: a queued caption refresh checks it first.
    std::weak_ptr<void> Token() const { return m_token; }

private:
    std::wstring m_key;
    std::wstring m_title;
    DeviceNode* m_parent;
    std::shared_ptr<void> m_token = std::make_shared<int>(0);
};

// The device list window of pane 102: a tree (control 3999) with one top-level item per device and below
// it the device family's plug-in tree. Every item's data is its node; the main frame owns the device
// nodes. User-interface thread only.
class DeviceTreeView : public QWidget {
    Q_OBJECT
public:
    // configFolder: where the plug-in tree files are (Config/).
    explicit DeviceTreeView(std::string configFolder, QWidget* parent = nullptr);
    ~DeviceTreeView() override;

    QTreeWidget* tree() const { return m_tree; }

    // Adds the device's item and subtree; the caller keeps the returned node in its device-node list.
    // The device's name and connection events post WM_TREE_ITEM_TEXT with the node's serial.
    std::unique_ptr<DeviceNode> BuildDeviceTree(std::unique_ptr<IDevice> device, IToolbar* toolbar);
    // Removes a device node's top-level item and everything below it (the node itself is the caller's).
    void RemoveDeviceItem(DeviceNode& node);

    // Activates the first visible item's node, or posts 1131 with 0 when the tree is empty.
    void ActivateFirstItem();
    // Activates the node of item as a click on its label does: posts its messages, toggles the item's
    // expansion and highlights it.
    void ActivateItem(QTreeWidgetItem* item);

    static TreeNodeBase* NodeOf(QTreeWidgetItem* item);
    // The top-level item above item (item itself at the top).
    static QTreeWidgetItem* TopItem(QTreeWidgetItem* item);
    // Selects the node's item and shows it highlighted (the tree does not move for a null item).
    void SelectNode(TreeNodeBase* node);

    // True when at (in the tree's viewport) lies on item's icon or label, not beside them in its row.
    bool IsOnIconOrLabel(QTreeWidgetItem* item, QPoint at) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLevel(const void* element, const std::string& group, TreeNodeBase& parentNode,
                    QTreeWidgetItem* parentItem, DeviceNode& deviceNode, int mask);
    void OnClicked(QTreeWidgetItem* item, int column);

    std::string m_configFolder;
    QTreeWidget* m_tree = nullptr;
    // Where the mouse button of the click the tree reports went up (viewport coordinates).
    std::optional<QPoint> m_clickAt;
};

} // namespace shell
