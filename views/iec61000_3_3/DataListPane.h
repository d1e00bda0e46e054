#pragma once

// The pane that lists the stored flicker result files (dialog 9021): a grid of name, test mode, period time
// and count, result and date, with "删除" and "打开" links in each row's "管理" cell, and the buttons "打开"
// and "导入文件". The rows come from the index DataList.xml (DataListStore) each time the list is
// refreshed.
//
// Deleting asks first and deletes only result files (.f33); an index that cannot be read says so instead
// of calling every import already listed. User-interface thread only.

#include "views/iec61000_3_3/core/DataList.h"

#include <QWidget>

#include <functional>
#include <string>

class QPushButton;
class QTableWidget;

namespace glimmer33 {

class CDataList : public QWidget {
public:
    explicit CDataList(QWidget* parent = nullptr);

    // indexPath: DataList.xml; dataFolder: the folder a new index lists. Refreshes.
    void Attach(const std::string& indexPath, const std::string& dataFolder);
    void Refresh();
    // The view's loader of a result file.
    void SetOpenCallback(std::function<bool(const std::string&)> open) { m_open = std::move(open); }
    void OpenEntry(int index);
    // "导入文件": asks for result files and adds each to the index.
    void Import();
    // The row's "删除" link: asks, then deletes the row's result file.
    void DeleteEntry(int index);
    // A row's link: 0 delete, 1 open.
    void ActivateLink(int row, int link);

    QTableWidget* Table() const { return m_table; }
    const DataListStore& Store() const { return m_store; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DataListStore m_store;
    QTableWidget* m_table;
    QPushButton* m_openButton;
    QPushButton* m_importButton;
    std::function<bool(const std::string&)> m_open;
};

} // namespace glimmer33
