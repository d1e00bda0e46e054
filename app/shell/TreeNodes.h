#pragma once

#include "app/sdk/IBase.h"

#include <string>

class IDevice;
class IToolbar;
class IView;
class QWidget;

namespace shell {

class ChildFrame;

// The device tree's node interfaces as the view registry and the frames that host views see them. The
// device tree implements them; the main frame receives the nodes as wParam of messages 1125 to 1128. All
// run on the user-interface thread; nothing handed over here is owned by the receiver.

// IID_TREE_NODE: every node.
class ITreeNode : public IBase {
public:
    // The parent node, or null for a top-level node.
    virtual ITreeNode* GetParent() = 0;
    // The node's view key (see MakeViewKey).
    virtual std::wstring GetKey() = 0;

protected:
    ~ITreeNode() = default;
};

// IID_TREE_INFO: the bookkeeping of a node that shows a view. The node keeps its view until it is
// destroyed; the frame and the pane only while they host it.
class ITreeInfo : public IBase {
public:
    virtual void SetView(IView* view) = 0;
    virtual IView* GetView() = 0;
    virtual void SetToolbar(IToolbar* toolbar) = 0;
    virtual IToolbar* GetToolbar() = 0;
    virtual void SetFrame(ChildFrame* frame) = 0;
    virtual ChildFrame* GetFrame() = 0;
    // The docking pane that holds the view while it floats, and whether the view lives in it.
    virtual void SetPane(QWidget* pane) = 0;
    virtual QWidget* GetPane() = 0;
    virtual void SetInPane(bool inPane) = 0;
    virtual bool IsInPane() = 0;
    // The text of the tree item.
    virtual std::wstring GetTitle() = 0;

protected:
    ~ITreeInfo() = default;
};

// IID_DEVICE_NODE: a node that stands for one device.
class IDeviceNode : public IBase {
public:
    virtual IDevice* GetDevice() = 0;

protected:
    ~IDeviceNode() = default;
};

} // namespace shell
