#pragma once

// The model behind the configuration pane's item lists: the tree the user ticks (a root, its categories,
// the element and sigma-group records below them and one row per configured item), with the two check
// columns, the limits and the shading, and the copy-back into the item configuration. The lists (and the
// later report views that show the same trees) draw and hit-test; every rule lives here, without Qt.
//
// Two kinds: the normal list (a normal recording: Normal, Harmonic, Motor, Userdef, UserDefFunc, saved
// with kind 1) and the IEC harmonic list (SubGroup, ISubGroup, Stat, InterStat per present element,
// saved with kind 2; its limits keep the four decimals they show).
//
// The QW750 series' report fills its lists from the shape of its recording (RecordingShape) instead of the
// analysers' information: the normal list with one record per motor channel, the IEC list, and three more
// kinds, the cycle list (CycleNormal, CycleMotor; save kind 3), the FFT list (FFTNormal; 4) and the flicker
// list (the Flicker elements straight below the root; 5). Its IEC list stores the limits as they are.
//
// User-interface thread only; the configuration and the device information belong to the view and must
// outlive the model's filling.

#include "views/kit/report/core/ItemConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QwInfo;

namespace tabulon {

// The two check columns of a row: the display check (cell 0) and the filter check (cell 2).
enum ReportItemType : int { kDisplayCheck = 0, kFilterCheck = 1 };

struct ItemListNode {
    enum class Level { Root, Category, Group, Item };
    Level level = Level::Root;
    std::string caption; // UTF-8
    bool checked[2] = {false, false};
    // Rows: the limits as the cells hold them.
    double min = 0.0;
    double max = 0.0;
    bool shaded = false; // background RGB(227, 239, 255)
    bool hidden = false; // a category record with nothing to show below it
    ItemListNode* parent = nullptr;
    std::vector<std::unique_ptr<ItemListNode>> children;
};

// What the QW750 lists follow of a recording: its element count E, its sigma-group count G, its motor count
// M and which elements are present (element record there and not marked -1). Element, group and motor
// records show only for channel and group entries the configuration holds and has enabled.
struct RecordingShape {
    uint32_t elements = 0;
    uint32_t groups = 0;
    uint32_t motors = 0;
    std::vector<bool> present; // by element, from 0
};

class ORVIX_EXPORT ItemListModel {
public:
    enum Kind : int { kNormalList = 1, kIecList = 2, kCycleList = 3, kFftList = 4, kFlickerList = 5 };
    explicit ItemListModel(int kind) : m_kind(kind) {}

    int kind() const { return m_kind; }
    // Null until the first filling.
    ItemListNode* root() const { return m_root.get(); }

    // Rebuilds the tree from the configuration. The normal list changes nothing when either pointer is
    // null; the IEC list needs the configuration and shows no element records without the information.
    // False when nothing was rebuilt.
    bool Fill(ItemConfiguration* config, const QwInfo* info);
    // The QW750 lists: nothing changes (false) without the configuration or the shape.
    bool Fill(ItemConfiguration* config, const RecordingShape* shape);
    // A click on a check of a node: toggles it, gives every record and row below the node the new state,
    // makes every record above it checked exactly when one of its children is, and saves. The two check
    // columns never touch each other. Returns what the save returns.
    bool Click(ItemListNode& node, int tag);
    // An edited limit of a row (column 3 the minimum, 4 the maximum), then the save.
    bool SetLimit(ItemListNode& row, int column, double value);
    // Copies every row into its item (a minimum above the maximum swaps the two cells first) and saves
    // the configuration; false when the save fails (the configuration keeps the copied values).
    bool SaveToConfig();

    // The text a limit cell shows.
    static std::string LimitText(double value);

private:
    struct Binding {
        ItemListNode* record; // the element or group record, or the flat category
        std::string category;
        bool group;
        int key;
    };
    void FillNormal(const QwInfo& info);
    void FillIec(const QwInfo* info);
    void FillIecPresent(const std::vector<bool>* present);
    void FillQw75(const RecordingShape& shape);
    // Below record: "单元n" for each enabled channel entry n <= elements, then "∑A".. for each enabled group
    // entry g <= groups; "电机m" for each enabled motor entry m <= motors (motors instead of elements).
    void AddElementRecords(ItemListNode* record, const char* category, uint32_t elements, uint32_t groups,
                           bool motors);
    ItemListNode* AddNode(ItemListNode* parent, ItemListNode::Level level, std::string caption);
    void AddRows(ItemListNode* parent, const ItemEntry& entry, const std::string& category, bool group);

    int m_kind;
    bool m_qw75 = false;
    ItemConfiguration* m_config = nullptr;
    std::unique_ptr<ItemListNode> m_root;
    std::vector<Binding> m_bindings; // in filling order
};

} // namespace tabulon
