#pragma once

// The site list in front of the portable-inverter report: a "站点列表" panel 200 wide on the left and, over
// the rest, the tree of the site folder's record files grouped by test date (SiteFolder.h). A right click
// on a row offers menu 4004 with "查看内容(&V)" (32771), which hands the row's files (a date row: all its
// files in time order) to the owner.
//
// The terminal's files carry no vehicle type, vehicle number or test position, so those columns and the
// operation column stay empty.

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QMenu;

namespace fieldvane {

using OpenFiles = std::function<void(std::vector<std::string> paths)>;

class CTestFileList final : public QTreeWidget {
public:
    explicit CTestFileList(QWidget* parent);
    // Who opens the files of "查看内容(&V)"; without an owner the command does nothing.
    void SetOwner(OpenFiles owner) { m_owner = std::move(owner); }
    // Fills the list from folder (the date rows expanded).
    void Populate(const std::string& folder);
    // Command 32771 on item: its files to the owner.
    void OnViewContent(QTreeWidgetItem* item);
    // The paths a row stands for.
    static std::vector<std::string> FilesOf(const QTreeWidgetItem* item);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    OpenFiles m_owner;
};

class CTestParentWnd final : public QWidget {
public:
    explicit CTestParentWnd(QWidget* parent);
    CTestFileList* FileList() const { return m_list; }
    QLabel* Panel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_panel;
    CTestFileList* m_list;
};

} // namespace fieldvane
