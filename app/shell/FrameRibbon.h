#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IToolbar;
class QTabBar;
class QToolButton;

namespace shell {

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
    // The frame closes: the ribbon stops routing and updating.
    virtual void Shutdown() = 0;
};

// The plain command bar that stands in for the ribbon until the ribbon widget is attached: the "开始" tab
// with the device commands, a tab per shown node key, and the font-size choices. Its buttons call the
// selected tab's IToolbar::OnCommand with the tab's layout ids; a short timer runs the update pass
// (IToolbar::OnUpdate) that enables and checks them.
class CommandBarRibbon final : public QWidget, public FrameRibbon {
    Q_OBJECT
public:
    // fontCommand: runs a font-size command (32785 to 32787) of the frame.
    CommandBarRibbon(std::function<void(int)> fontCommand, QWidget* parent = nullptr);
    ~CommandBarRibbon() override;

    QWidget* Widget() override { return this; }
    void SetToolbarHandler(const std::wstring& key, IToolbar* handler) override;
    void ShowToolbar(const std::wstring& key) override;
    void RemoveToolbar(const std::wstring& key) override;
    void SelectToolbar(const std::wstring& key) override;
    void SetFontHeight(int pixels) override;
    int FontHeight() const override { return m_fontHeight; }
    void Shutdown() override;

    // The keys of the tabs, "Begin" first.
    std::vector<std::wstring> Tabs() const;
    std::wstring SelectedTab() const;
    // One update pass now (the timer runs it too).
    void UpdatePass();
    // The button of a "Begin" command id, or null.
    QToolButton* Button(int id) const;

private:
    struct Tab {
        std::wstring key;
        IToolbar* handler = nullptr;
    };
    void RunCommand(int id);
    int IndexOf(const std::wstring& key) const;

    std::vector<Tab> m_tabs;
    QTabBar* m_tabBar = nullptr;
    std::vector<std::pair<int, QToolButton*>> m_buttons;
    std::function<void(int)> m_fontCommand;
    int m_fontHeight = 14;
    bool m_shutdown = false;
};

} // namespace shell
