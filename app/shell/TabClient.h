#pragma once

#include <QSplitter>

#include <functional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;

namespace shell {

// The tabs over the main window's MDI children, in tab groups: each group is a tabbed MDI area, the
// groups sit side by side (vertical groups) or one above the other (horizontal groups) in this splitter.
// A right button press on a tab activates that tab's child; the release opens the tab menu: the frame's
// commands 104 "&浮动", 105 "&关闭", 106 "&除此之外全部关闭", then those of the group commands 9157
// "&新建水平选项卡组", 9158 "新建垂直选项卡组", 9155 "移到上一个选项卡组" and 9156 "移到下一个选项卡组" that
// are possible now. User-interface thread only.
class OrvixTabClientWnd : public QSplitter {
    Q_OBJECT
public:
    // frameCommand runs the frame's commands 104 to 106.
    explicit OrvixTabClientWnd(std::function<void(int)> frameCommand, QWidget* parent = nullptr);
    ~OrvixTabClientWnd() override;

    // The group new children open in: the group of the active child, else the first.
    QMdiArea* ActiveArea() const;
    std::vector<QMdiArea*> Areas() const;
    // Every child of every group, the active group's first.
    QList<QMdiSubWindow*> Children() const;
    QMdiSubWindow* ActiveChild() const;
    int GetItemCount() const { return static_cast<int>(Children().size()); }

    bool IsWorkspaceCommandEnabled(int id) const;
    // 9155 to 9158 on the active child; false when not possible now.
    bool RunWorkspaceCommand(int id);

    // The tab menu as a right button release shows it (the caller owns it).
    QMenu* BuildMenu(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* AddArea(int index);
    void WatchTabs(QMdiArea* area);
    void DropEmptyGroups();
    int IndexOfArea(const QMdiArea* area) const;
    void MoveChild(QMdiSubWindow* child, QMdiArea* to);

    std::function<void(int)> m_frameCommand;
    QMdiArea* m_active = nullptr;
};

} // namespace shell
