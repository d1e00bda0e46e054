#pragma once

// The model behind the configuration pane's item list: the tree the user ticks (an unnamed root, the
// categories 常规, 积分 and 谐波, below them the recording's elements "单元n" and, for 常规 and 积分, its
// Σ groups "ΣA"..; under 积分 first the items of no element; then one row per configured item) with the
// show check (tag 0) and the range check (tag 1), the limits and the shading. It edits the item
// configuration in place and saves it after every change. The numeric report view's tree nodes carry the
// state; the pane draws them with the report kit's records and hit-tests.
//
// User-interface thread only; the configuration must outlive the model's filling.

#include "views/PMTabulon/core/PmDisplayConfig.h"
#include "views/kit/report/core/ItemListModel.h"

#include <string>
#include <vector>

namespace pmtabulon {

class PmConfigListModel {
public:
    using Node = tabulon::ItemListNode;

    // Rebuilds the tree. Without a configuration, or with no elements (nothing loaded yet), the categories
    // stand without groups; a category the configuration lacks stays empty, and an element or Σ group
    // whose list is missing gets no group.
    void Fill(PMDisplayConfig* config, int elements, int groups);
    Node* root() const { return m_root.get(); }

    // A click on a check of a node: toggles it, gives every group and row below the node the new state,
    // makes every node above it checked exactly when one of its children is, copies the rows into their
    // items and saves. The two check columns never touch each other. What the save returns.
    bool Click(Node& node, int tag);
    // An edited limit of a row (column 3 the minimum, 4 the maximum): stored as the cell shows it, with
    // four decimals, then the save.
    bool SetLimit(Node& row, int column, double value);

    // The item a row edits, or null for any other node.
    PMItemSetting* ItemOf(const Node* row) const;
    // A row's caption: the item's caption, with "(" unit ")" unless the unit is "----".
    static std::string RowCaption(const PMItemSetting& item);
    // The text a limit cell shows.
    static std::string LimitText(double value);

private:
    Node* AddNode(Node* parent, Node::Level level, std::string caption);
    void AddRows(Node* parent, PMItemList& list);
    void AddGroups(Node* category, std::vector<PMItemList>& lists, int count, bool sigma);
    bool Save();

    PMDisplayConfig* m_config = nullptr;
    std::unique_ptr<Node> m_root;
    std::vector<std::pair<Node*, PMItemSetting*>> m_rows; // in filling order
};

} // namespace pmtabulon
