#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IToolbar;
class QToolButton;

namespace compat::ui {
class RibbonBar;
class RibbonControl;
} // namespace compat::ui

namespace shell {

class ToolbarManager;
class ToolHost;
struct ToolHostServices;

// What the main frame asks of its ribbon: the node tabs under their view keys (the device node's key
// "Begin" is the frame's own tab and is never removed), the tab handlers, and the ribbon's font height.
// The ribbon widget sits at the top of the frame (CMainFrame::AttachRibbon) and from then on routes the
// commands of its controls itself: to the handler of the selected tab, through IToolbar. User-interface
// thread only.
class FrameRibbon {
public:
    virtual ~FrameRibbon() = default;

    // The widget placed at the top of the frame (owned by the ribbon object).
    virtual QWidget* Widget() = 0;
    virtual void SetToolbarHandler(const std::wstring& key, IToolbar* handler) = 0;
    virtual void ShowToolbar(const std::wstring& key) = 0;
    // Removes the tab of key; "Begin" stays.
    virtual void RemoveToolbar(const std::wstring& key) = 0;
    virtual void SelectToolbar(const std::wstring& key) = 0;
    virtual void SetFontHeight(int pixels) = 0;
    virtual int FontHeight() const = 0;
    // The frame closes: the ribbon stops routing and updating, and the tools are shut down.
    virtual void Shutdown() = 0;
};

// The program's ribbon: the ribbon widget with the tabs that the toolbar manager merged from every
// registered provider ("Begin", "QW", the views'), the tool buttons of the tool host on the "Begin" tab, and
// at the right end of the tab row the frame's own buttons: the font sizes ("字体": "默认", "较大", "特大"),
// the user manual and the about box. Commands of the merged tabs and the tools go through the manager to
// the owner of the selected tab; the corner buttons run frameCommand.
class ManagerRibbon final : public QWidget, public FrameRibbon {
    Q_OBJECT
public:
    // frameCommand: runs a command of the frame or the application (32785 to 32787, 56567, 57664).
    ManagerRibbon(ToolbarManager& manager, std::function<void(int)> frameCommand, QWidget* parent = nullptr);
    ~ManagerRibbon() override;

    // Builds the ribbon from the providers registered so far, gives the "Begin" tab to begin, selects it,
    // and then loads the tools of tools (its toolbar is this ribbon's manager). Once; false when the
    // ribbon was built before.
    bool Build(IToolbar* begin, ToolHostServices tools);

    QWidget* Widget() override { return this; }
    void SetToolbarHandler(const std::wstring& key, IToolbar* handler) override;
    void ShowToolbar(const std::wstring& key) override;
    void RemoveToolbar(const std::wstring& key) override;
    void SelectToolbar(const std::wstring& key) override;
    void SetFontHeight(int pixels) override;
    int FontHeight() const override { return m_fontHeight; }
    void Shutdown() override;

    compat::ui::RibbonBar* Bar() const { return m_bar; }
    ToolbarManager& Manager() const { return m_manager; }
    const ToolHost* Tools() const { return m_tools.get(); }
    // The keys of the visible tabs in tab order, and the key of the selected tab.
    std::vector<std::wstring> Tabs() const;
    std::wstring SelectedTab() const;
    // The control of a layout id on the tab of key (null without one).
    compat::ui::RibbonControl* Control(const std::wstring& key, int layoutId) const;
    // A corner button by command id (147 for the font menu, 56567, 57664), or null.
    QToolButton* CornerButton(int id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Remember(const std::wstring& key);
    void PlaceCorner();
    void RefreshTabs();

    ToolbarManager& m_manager;
    compat::ui::RibbonBar* m_bar = nullptr;
    QWidget* m_corner = nullptr;
    std::unique_ptr<ToolHost> m_tools;
    std::function<void(int)> m_frameCommand;
    std::vector<std::wstring> m_keys; // every key the frame named, for Tabs()
    int m_fontHeight = 14;
    bool m_built = false;
    bool m_shutdown = false;
};

} // namespace shell
