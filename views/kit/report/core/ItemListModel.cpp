/*
 * Builds the tree of categories, records and item rows behind the report's item lists and carries
 * the user's edits back into the configuration. A filling drops the old bindings and root, adds
 * nodes category by category, and shades a node's children once they are in place, because shading
 * goes by position. AddRows ties each record to its stored entry through a binding of category
 * name, list and key. Click and SetLimit change only nodes and then call SaveToConfig, which
 * follows the bindings, copies rows into items by position and hands the configuration to
 * SaveItemCategories.
 */
#include "views/kit/report/core/ItemListModel.h"

#include "base/records/QwInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tabulon {

namespace {

// The entry stored under key number `key` (1-based), or null.
ItemEntry* EntryOf(std::vector<ItemEntry>& entries, int key)
{
    // The search goes by key, not by index, since an entry left out on loading leaves a gap: with
    // keys 1 and 3 loaded, key 3 sits at index 1 and key 2 gives null.
    for (ItemEntry& entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// The text "----" marks an item without a unit, so only the name is shown; a name "U" with the
// text "V" becomes "U(V)".
std::string ItemCaption(const ItemSetting& item)
{
    return item.text == "----" ? item.name : item.name + "(" + item.text + ")";
}

// Shades the children at the even (parity 0) or the odd (parity 1) positions.
void ShadeChildren(ItemListNode* node, int parity)
{
    if (!node)
        return;
    // With five children, parity 1 shades positions 1 and 3. The flag is only set here, never
    // cleared, so the nodes must come fresh from the current filling.
    for (size_t k = static_cast<size_t>(parity); k < node->children.size(); k += 2)
        node->children[k]->shaded = true;
}

// The children of each child in turn, starting at parity and flipping after every child.
void ShadeChildrenAlternating(int parity, ItemListNode* node)
{
    // The flip happens after a child without rows too, so the start follows the child's position:
    // from parity 0, child 0 has rows 0, 2, 4 shaded and child 1 has rows 1, 3, 5.
    if (!node)
        return;
    for (const auto& child : node->children) {
        ShadeChildren(child.get(), parity);
        parity ^= 1;
    }
}

// A missing position gives null, which both shading functions accept, so callers can chain them
// without a check.
ItemListNode* Child(ItemListNode* node, size_t k)
{
    return node && k < node->children.size() ? node->children[k].get() : nullptr;
}

// Sets the nodes below only; the caller sets the node itself.
void SetSubtree(ItemListNode& node, int tag, bool state)
{
    for (const auto& child : node.children) {
        child->checked[tag] = state;
        SetSubtree(*child, tag, state);
    }
}

// Every ancestor, from the parent up, is checked exactly when one of its children is.
void UpdateAncestors(ItemListNode& node, int tag)
{
    // The walk must go from the bottom up, because each level's result is the input of the next.
    // Clearing the last checked row of a group clears the group, and the category as well unless
    // another of its groups is still checked.
    for (ItemListNode* above = node.parent; above; above = above->parent)
        above->checked[tag] = std::any_of(above->children.begin(), above->children.end(),
                                          [tag](const auto& child) { return child->checked[tag]; });
}

// The value of a limit through the text it shows.
double ShownValue(double value)
{
    // Formatting and parsing back rounds to four decimals: 1.23456 shows as "1.2346" and comes
    // back as 1.2346.
    return std::strtod(ItemListModel::LimitText(value).c_str(), nullptr);
}

} // namespace

std::string ItemListModel::LimitText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4lf", value);
    return text;
}

ItemListNode* ItemListModel::AddNode(ItemListNode* parent, ItemListNode::Level level, std::string caption)
{
    auto node = std::make_unique<ItemListNode>();
    node->level = level;
    node->caption = std::move(caption);
    node->parent = parent;
    // The address is taken before the pointer moves into the list. The node itself stays put when
    // the list grows, so this pointer, the children's parent links and the bindings hold until the
    // tree is replaced.
    ItemListNode* raw = node.get();
    parent->children.push_back(std::move(node));
    return raw;
}

void ItemListModel::AddRows(ItemListNode* parent, const ItemEntry& entry, const std::string& category,
                            bool group)
{
    // The entry is remembered by name and key rather than by address, so a save looks it up afresh
    // even if the configuration's vectors have been reallocated meanwhile.
    m_bindings.push_back({parent, category, group, entry.key});
    for (const ItemSetting& item : entry.items) {
        ItemListNode* row = AddNode(parent, ItemListNode::Level::Item, ItemCaption(item));
        row->checked[kDisplayCheck] = item.show;
        row->checked[kFilterCheck] = item.filter;
        row->min = item.min;
        row->max = item.max;
        // The row is already linked to its parent, so the checks above it can be derived from it.
        // A record whose entry has no items stays unchecked.
        UpdateAncestors(*row, kDisplayCheck);
        UpdateAncestors(*row, kFilterCheck);
    }
}

bool ItemListModel::Fill(ItemConfiguration* config, const RecordingShape* shape)
{
    if (!config || !shape)
        return false;
    m_config = config;
    // SaveToConfig reads this flag to keep the full precision of the limits in this series' IEC
    // list.
    m_qw75 = true;
    // The bindings point into the old tree, so they go together with it.
    m_bindings.clear();
    m_root = std::make_unique<ItemListNode>();
    m_root->caption = m_kind == kIecList ? "数据项" : "";
    if (m_kind == kIecList)
        FillIecPresent(&shape->present);
    else
        FillQw75(*shape);
    return true;
}

// Captions carry the entry's key, so skipped entries do not renumber the others: with entries 1
// and 3 enabled and 2 disabled, the records read 1 and 3.
void ItemListModel::AddElementRecords(ItemListNode* record, const char* name, uint32_t elements,
                                      uint32_t groups, bool motors)
{
    ItemCategory* category = FindItemCategory(name, *m_config);
    if (!category)
        return;
    // Counts beyond the entries the category holds find no entry: nothing is read past its lists.
    for (uint32_t n = 1; n <= elements; ++n)
        if (ItemEntry* entry = EntryOf(category->channels, static_cast<int>(n)); entry && entry->enabled)
            AddRows(
                AddNode(record, ItemListNode::Level::Group, (motors ? "电机" : "单元") + std::to_string(n)),
                *entry, name, false);
    // Group 1 becomes the letter A, group 3 the letter C. The last argument of AddRows makes the
    // save look in the groups list instead of the channels.
    for (uint32_t g = 1; g <= groups; ++g)
        if (ItemEntry* entry = EntryOf(category->groups, static_cast<int>(g)); entry && entry->enabled)
            AddRows(AddNode(record, ItemListNode::Level::Group, std::string("∑") + char('A' + g - 1)), *entry,
                    name, true);
}

void ItemListModel::FillQw75(const RecordingShape& shape)
{
    ItemListNode* root = m_root.get();
    const auto perElement = [&](const char* caption, const char* name) {
        ItemListNode* record = AddNode(root, ItemListNode::Level::Category, caption);
        AddElementRecords(record, name, shape.elements, shape.groups, false);
        // A category without an element or group to show is hidden (a missing one stays, empty).
        record->hidden = FindItemCategory(name, *m_config) && record->children.empty();
        return record;
    };
    const auto perMotor = [&](const char* name) {
        ItemListNode* record = AddNode(root, ItemListNode::Level::Category, "电机");
        AddElementRecords(record, name, shape.motors, 0, true);
        // Unlike the element records, this one is hidden by the recording's motor count: with
        // motors recorded but their entries disabled, it stays visible without children.
        record->hidden = FindItemCategory(name, *m_config) && shape.motors == 0;
        return record;
    };
    const auto flat = [&](const char* caption, const char* name) {
        ItemListNode* record = AddNode(root, ItemListNode::Level::Category, caption);
        ItemCategory* category = FindItemCategory(name, *m_config);
        // The rows hang straight below the category, from channel entry 1 and regardless of its
        // enabled flag.
        if (ItemEntry* entry = category ? EntryOf(category->channels, 1) : nullptr)
            AddRows(record, *entry, name, false);
        return record;
    };
    switch (m_kind) {
    case kNormalList: {
        ItemListNode* normal = perElement("常规", "Normal");
        ItemListNode* harmonic = perElement("谐波", "Harmonic");
        ItemListNode* motor = perMotor("Motor");
        // The parities continue the root's pattern, where even positions are shaded. Category 0 is
        // shaded, so its children start plain (parity 1), and the rows of its first, plain child
        // start shaded (parity 0). Category 1 is plain, so both parities turn round. A node thus
        // contrasts with its first child.
        ShadeChildren(normal, 1);
        ShadeChildren(harmonic, 0);
        ShadeChildren(motor, 1);
        ShadeChildren(flat("自定义公式", "Userdef"), 0);
        ShadeChildren(flat("自定义测量项", "UserDefFunc"), 1);
        ShadeChildrenAlternating(0, normal);
        ShadeChildrenAlternating(1, harmonic);
        ShadeChildrenAlternating(0, motor);
        break;
    }
    case kCycleList: {
        ItemListNode* normal = perElement("常规", "CycleNormal");
        ItemListNode* motor = perMotor("CycleMotor");
        ShadeChildren(normal, 1);
        ShadeChildren(motor, 0);
        ShadeChildrenAlternating(0, normal);
        ShadeChildrenAlternating(1, motor);
        break;
    }
    case kFftList: {
        ItemListNode* normal = perElement("常规", "FFTNormal");
        ShadeChildren(normal, 1);
        ShadeChildrenAlternating(0, normal);
        break;
    }
    case kFlickerList:
        // There is no category level here, so the root's children are the element records; the
        // first of them is shaded below, hence its rows start plain.
        AddElementRecords(root, "Flicker", shape.elements, 0, false);
        ShadeChildrenAlternating(1, root);
        break;
    default:
        break;
    }
    // Comes after the switch, when the root has its final children. A hidden category still takes
    // up a position in the pattern.
    ShadeChildren(root, 0);
}

bool ItemListModel::Fill(ItemConfiguration* config, const QwInfo* info)
{
    if (!config || (m_kind == kNormalList && !info))
        return false;
    // Clears what an earlier QW750 filling may have set, so that a save of the IEC list rounds the
    // limits again.
    m_qw75 = false;
    m_config = config;
    m_bindings.clear();
    m_root = std::make_unique<ItemListNode>();
    m_root->caption = m_kind == kNormalList ? "" : "数据项";
    if (m_kind == kNormalList)
        FillNormal(*info);
    else
        FillIec(info);
    return true;
}

void ItemListModel::FillNormal(const QwInfo& info)
{
    const int elements = static_cast<int>(info.get(qwinfo::channel));
    const int groups = static_cast<int>(info.get(qwinfo::max_element_group));
    ItemListNode* root = m_root.get();
    const auto perElement = [&](const char* caption, const char* name) {
        ItemListNode* record = AddNode(root, ItemListNode::Level::Category, caption);
        ItemCategory* category = FindItemCategory(name, *m_config);
        if (!category)
            return;
        // The entries' keys bound what can be shown: an element or group beyond them has no items.
        for (int n = 1; n <= elements; ++n)
            if (ItemEntry* entry = EntryOf(category->channels, n); entry && entry->enabled)
                AddRows(AddNode(record, ItemListNode::Level::Group, "单元" + std::to_string(n)), *entry, name,
                        false);
        for (int g = 1; g <= groups; ++g)
            if (ItemEntry* entry = EntryOf(category->groups, g); entry && entry->enabled)
                AddRows(AddNode(record, ItemListNode::Level::Group, std::string("∑") + char('A' + g - 1)),
                        *entry, name, true);
    };
    const auto flat = [&](const char* caption, const char* name) {
        ItemListNode* record = AddNode(root, ItemListNode::Level::Category, caption);
        ItemCategory* category = FindItemCategory(name, *m_config);
        // The first channel entry, whatever its flag says.
        if (ItemEntry* entry = category ? EntryOf(category->channels, 1) : nullptr)
            AddRows(record, *entry, name, false);
    };
    perElement("常规", "Normal");
    perElement("谐波", "Harmonic");
    flat("电机", "Motor");
    flat("自定义公式", "Userdef");
    flat("自定义测量项", "UserDefFunc");

    // The positions passed to Child follow the order of the five calls above; adding or moving a
    // category means adapting them and the parities.
    ItemListNode* normal = Child(root, 0);
    ItemListNode* harmonic = Child(root, 1);
    ShadeChildren(root, 0);
    ShadeChildren(normal, 1);
    ShadeChildren(harmonic, 0);
    ShadeChildrenAlternating(0, normal);
    ShadeChildrenAlternating(1, harmonic);
    ShadeChildren(Child(root, 2), 1);
    ShadeChildren(Child(root, 3), 0);
    ShadeChildren(Child(root, 4), 1);
}

void ItemListModel::FillIec(const QwInfo* info)
{
    std::vector<bool> present;
    if (info) {
        const auto cards = info->get(qwinfo::card_exist);
        for (uint32_t e = 0; e < info->get(qwinfo::channel); ++e)
            present.push_back(cards.value(e, 0) == 1);
    }
    // Null and an empty list differ: without information the four categories are added and no
    // element is looked at.
    FillIecPresent(info ? &present : nullptr);
}

void ItemListModel::FillIecPresent(const std::vector<bool>* elements)
{
    static constexpr const char* kLists[4][2] = {{"谐波子组", "SubGroup"},
                                                 {"间谐波子组", "ISubGroup"},
                                                 {"谐波指标", "Stat"},
                                                 {"间谐波指标", "InterStat"}};
    ItemListNode* root = m_root.get();
    // Gives the reference something to bind to when there are no flags.
    const std::vector<bool> none;
    const std::vector<bool>& present = elements ? *elements : none;
    for (const auto& list : kLists) {
        ItemListNode* record = AddNode(root, ItemListNode::Level::Category, list[0]);
        ItemCategory* category = FindItemCategory(list[1], *m_config);
        if (!category || !elements)
            continue;
        // The presence flags decide which elements appear, not the entries' flags.
        for (size_t e = 0; e < present.size(); ++e) {
            if (!present[e])
                continue;
            ItemListNode* element =
                AddNode(record, ItemListNode::Level::Group, "单元" + std::to_string(e + 1));
            // Element position 0 has key 1. A present element without a stored entry keeps its
            // record, with no rows below it.
            if (ItemEntry* entry = EntryOf(category->channels, static_cast<int>(e + 1)))
                AddRows(element, *entry, list[1], false);
        }
    }
    ShadeChildren(root, 0);
    ShadeChildren(Child(root, 0), 1);
    ShadeChildren(Child(root, 1), 0);
    ShadeChildren(Child(root, 2), 1);
    ShadeChildren(Child(root, 3), 0);
    ShadeChildrenAlternating(0, Child(root, 0));
    ShadeChildrenAlternating(1, Child(root, 1));
    ShadeChildrenAlternating(0, Child(root, 2));
    ShadeChildrenAlternating(1, Child(root, 3));
}

bool ItemListModel::Click(ItemListNode& node, int tag)
{
    // The tag indexes the two-element check array, so other values must stop here.
    if (tag != kDisplayCheck && tag != kFilterCheck)
        return false;
    // The toggle starts from the node's own state: a group checked because one of its rows is
    // checked gets unchecked, and that row with it.
    node.checked[tag] = !node.checked[tag];
    SetSubtree(node, tag, node.checked[tag]);
    UpdateAncestors(node, tag);
    return SaveToConfig();
}

bool ItemListModel::SetLimit(ItemListNode& row, int column, double value)
{
    if (row.level != ItemListNode::Level::Item || (column != 3 && column != 4))
        return false;
    (column == 3 ? row.min : row.max) = value;
    return SaveToConfig();
}

bool ItemListModel::SaveToConfig()
{
    if (!m_config || !m_root)
        return false;
    for (const Binding& binding : m_bindings) {
        ItemCategory* category = FindItemCategory(binding.category, *m_config);
        ItemEntry* entry =
            category ? EntryOf(binding.group ? category->groups : category->channels, binding.key) : nullptr;
        if (!entry)
            continue;
        // Row j belongs to item j. The smaller count bounds the copy in case the entry's item list
        // has changed in length since the filling.
        const size_t count = std::min(entry->items.size(), binding.record->children.size());
        for (size_t j = 0; j < count; ++j) {
            ItemListNode& row = *binding.record->children[j];
            ItemSetting& item = entry->items[j];
            item.show = row.checked[kDisplayCheck];
            item.filter = row.checked[kFilterCheck];
            // The row itself is swapped, so the tree shows the order that is stored: 10 and 5
            // become 5 and 10.
            if (row.min > row.max)
                std::swap(row.min, row.max);
            // Runs after the swap; rounding cannot reverse two ordered limits, so the minimum
            // stays at or below the maximum.
            if (m_kind == kIecList && !m_qw75) {
                // This list stores the limits as it shows them.
                row.min = ShownValue(row.min);
                row.max = ShownValue(row.max);
            }
            item.min = row.min;
            item.max = row.max;
        }
    }
    // The list kinds share their numbers with the save kinds, so only the categories of this list
    // are written.
    return SaveItemCategories(*m_config, m_kind);
}

} // namespace tabulon
