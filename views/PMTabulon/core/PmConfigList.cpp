#include "views/PMTabulon/core/PmConfigList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pmtabulon {

namespace {

using Node = PmConfigListModel::Node;

void SetSubtree(Node& node, int tag, bool state)
{
    for (const auto& child : node.children) {
        child->checked[tag] = state;
        SetSubtree(*child, tag, state);
    }
}

// Every node above, from the parent up, is checked exactly when one of its children is.
void UpdateAncestors(Node& node, int tag)
{
    for (Node* above = node.parent; above; above = above->parent)
        above->checked[tag] = std::any_of(above->children.begin(), above->children.end(),
                                          [tag](const auto& child) { return child->checked[tag]; });
}

// After filling: a node above the rows is checked exactly when one of its children is (bottom up, so
// an empty group or category stays unchecked).
void SummariseChecks(Node& node)
{
    if (node.level == Node::Level::Item)
        return;
    for (const auto& child : node.children)
        SummariseChecks(*child);
    for (int tag : {0, 1})
        node.checked[tag] = std::any_of(node.children.begin(), node.children.end(),
                                        [tag](const auto& child) { return child->checked[tag]; });
}

Node* Child(Node* node, size_t k)
{
    return node && k < node->children.size() ? node->children[k].get() : nullptr;
}

// The shading: the categories 常规 and 谐波, the odd children of 常规 and 谐波 and the even ones of
// 积分, and inside each group its rows alternately, the first group of 常规 and 谐波 from its first row
// and that of 积分 from its second, the next group the other way.
void Stripe(Node& root)
{
    static constexpr int kChildParity[3] = {1, 0, 1};
    static constexpr int kRowParity[3] = {0, 1, 0};
    for (size_t c = 0; c < 3; ++c) {
        Node* category = Child(&root, c);
        if (!category)
            continue;
        category->shaded = c != 1;
        int rows = kRowParity[c];
        for (size_t k = 0; k < category->children.size(); ++k) {
            Node& child = *category->children[k];
            child.shaded = static_cast<int>(k % 2) == kChildParity[c];
            if (child.level != Node::Level::Group)
                continue;
            for (size_t j = 0; j < child.children.size(); ++j)
                child.children[j]->shaded = static_cast<int>(j % 2) == rows;
            rows ^= 1;
        }
    }
}

} // namespace

std::string PmConfigListModel::LimitText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4lf", value);
    return text;
}

std::string PmConfigListModel::RowCaption(const PMItemSetting& item)
{
    return item.unit == "----" ? item.caption : item.caption + "(" + item.unit + ")";
}

Node* PmConfigListModel::AddNode(Node* parent, Node::Level level, std::string caption)
{
    auto node = std::make_unique<Node>();
    node->level = level;
    node->caption = std::move(caption);
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

void PmConfigListModel::AddRows(Node* parent, PMItemList& list)
{
    for (PMItemSetting& item : list.items) {
        Node* row = AddNode(parent, Node::Level::Item, RowCaption(item));
        row->checked[0] = item.shown;
        row->checked[1] = item.rangeCheck;
        row->min = item.minimum;
        row->max = item.maximum;
        m_rows.emplace_back(row, &item);
    }
}

void PmConfigListModel::AddGroups(Node* category, std::vector<PMItemList>& lists, int count, bool sigma)
{
    for (int k = 0; k < count; ++k) {
        PMItemList* list = ListFor(lists, k + 1);
        if (!list)
            continue;
        char caption[32];
        if (sigma)
            std::snprintf(caption, sizeof caption, "Σ%c", 'A' + k);
        else
            std::snprintf(caption, sizeof caption, "单元%d", k + 1);
        AddRows(AddNode(category, Node::Level::Group, caption), *list);
    }
}

void PmConfigListModel::Fill(PMDisplayConfig* config, int elements, int groups)
{
    m_config = config;
    m_rows.clear();
    m_root = std::make_unique<Node>();
    Node* normal = AddNode(m_root.get(), Node::Level::Category, "常规");
    Node* integ = AddNode(m_root.get(), Node::Level::Category, "积分");
    Node* harmonic = AddNode(m_root.get(), Node::Level::Category, "谐波");
    if (config && elements > 0) {
        if (PMItemCategory* category = FindItemCategory("Normal", *config)) {
            AddGroups(normal, category->channels, elements, false);
            AddGroups(normal, category->groups, groups, true);
        }
        if (PMItemCategory* category = FindItemCategory("Integ", *config)) {
            if (!category->noChannel.empty())
                AddRows(integ, category->noChannel.front());
            AddGroups(integ, category->channels, elements, false);
            AddGroups(integ, category->groups, groups, true);
        }
        if (PMItemCategory* category = FindItemCategory("Harmonic", *config))
            AddGroups(harmonic, category->channels, elements, false);
    }
    SummariseChecks(*m_root);
    Stripe(*m_root);
}

PMItemSetting* PmConfigListModel::ItemOf(const Node* row) const
{
    for (const auto& [node, item] : m_rows)
        if (node == row)
            return item;
    return nullptr;
}

bool PmConfigListModel::Save()
{
    // Every row goes back into its item, so that a click on a group reaches all the items below it.
    for (const auto& [row, item] : m_rows) {
        item->shown = row->checked[0];
        item->rangeCheck = row->checked[1];
        item->minimum = row->min;
        item->maximum = row->max;
    }
    return m_config && m_config->Save();
}

bool PmConfigListModel::Click(Node& node, int tag)
{
    if (tag != 0 && tag != 1)
        return false;
    node.checked[tag] = !node.checked[tag];
    SetSubtree(node, tag, node.checked[tag]);
    UpdateAncestors(node, tag);
    return Save();
}

bool PmConfigListModel::SetLimit(Node& row, int column, double value)
{
    if (row.level != Node::Level::Item || (column != 3 && column != 4))
        return false;
    // The limit is what the cell shows: the typed value with four decimals.
    const double shown = std::strtod(LimitText(value).c_str(), nullptr);
    (column == 3 ? row.min : row.max) = shown;
    return Save();
}

} // namespace pmtabulon
