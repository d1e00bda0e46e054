// The QW750 report's item lists over device information the fixture lays out byte by byte: which element,
// group and motor records each of the five lists shows, the hidden category records, the entry
// availability the view sets from a recording, and counts beyond the entries a configuration holds.
#include "views/Tabulon_Qw75/Qw75Table.h"

#include "data/tests/FakeQwInfo.h"
#include "views/kit/report/core/ItemConfiguration.h"
#include "views/kit/report/core/ItemListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tabulon;
using data::test::FakeQwInfo;

namespace {

ItemEntry Entry(int key, bool enabled, int items = 3)
{
    ItemEntry entry;
    entry.name = "E" + std::to_string(key);
    entry.enabled = enabled;
    entry.key = key;
    for (int k = 0; k < items; ++k)
        entry.items.push_back(
            {"i" + std::to_string(key) + "_" + std::to_string(k), false, 0, 1, "----", false, false});
    return entry;
}

// channels entries 1..channels, groups 1..groups, all enabled.
ItemCategory Category(const std::string& name, int channels, int groups)
{
    ItemCategory category;
    category.name = name;
    category.enabled = true;
    for (int n = 1; n <= channels; ++n)
        category.channels.push_back(Entry(n, true));
    for (int n = 1; n <= groups; ++n)
        category.groups.push_back(Entry(n, true));
    return category;
}

// Every category of the QW750 layout; element and motor categories with `channels` entries.
ItemConfiguration Configuration(int channels = 7)
{
    ItemConfiguration config(nullptr, ItemLayout::Qw750);
    for (const char* name : kQw75CategoryNames) {
        const std::string n = name;
        const bool grouped = n == "Normal" || n == "Harmonic" || n == "CycleNormal" || n == "FFTNormal";
        const bool single = n == "Userdef" || n == "UserDefFunc";
        config.categories.push_back(Category(n, single ? 1 : channels, grouped ? 3 : 0));
    }
    return config;
}

// The captions below each record of the root, "caption: child, child" (hidden records marked "-").
std::vector<std::string> Tree(const ItemListNode& root)
{
    std::vector<std::string> out;
    for (const auto& record : root.children) {
        std::string line = (record->hidden ? "-" : "") + record->caption + ":";
        for (const auto& child : record->children)
            if (child->level != ItemListNode::Level::Item)
                line += " " + child->caption;
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(Qw75ItemLists, ShowOnlyPresentElementsAndEnabledMotors)
{
    // Three elements, the second an empty slot, wired 1P2W each (no sigma group), three motor channels.
    FakeQwInfo info(3);
    info.SetEmptySlot(1);
    info.SetMotors(3);
    ItemConfiguration config = Configuration();
    tabulon75::AlignEntriesWithRecording(config, info);
    const RecordingShape shape = tabulon75::ShapeOf(info);
    EXPECT_EQ(shape.elements, 3u);
    EXPECT_EQ(shape.groups, 0u);
    EXPECT_EQ(shape.motors, 3u);
    EXPECT_EQ(shape.present, (std::vector<bool>{true, false, true}));
    // The empty slot disables its entries, elements past the records keep theirs, motor 4 on is disabled.
    EXPECT_FALSE(FindItemCategory("Normal", config)->channels[1].enabled);
    EXPECT_TRUE(FindItemCategory("Normal", config)->channels[5].enabled);
    EXPECT_FALSE(FindItemCategory("Normal", config)->groups[0].enabled);
    EXPECT_TRUE(FindItemCategory("Motor", config)->channels[2].enabled);
    EXPECT_FALSE(FindItemCategory("Motor", config)->channels[3].enabled);
    // The user turns motor 2 off.
    FindItemCategory("Motor", config)->channels[1].enabled = false;
    FindItemCategory("CycleMotor", config)->channels[1].enabled = false;

    ItemListModel normal(ItemListModel::kNormalList);
    ASSERT_TRUE(normal.Fill(&config, &shape));
    EXPECT_EQ(Tree(*normal.root()),
              (std::vector<std::string>{"常规: 单元1 单元3", "谐波: 单元1 单元3", "电机: 电机1 电机3",
                                        "自定义公式:", "自定义测量项:"}));
    // Checks below the second motor record land in motor entry 3.
    ItemListNode& motor3 = *normal.root()->children[2]->children[1];
    normal.Click(*motor3.children[1], kDisplayCheck);
    EXPECT_TRUE(FindItemCategory("Motor", config)->channels[2].items[1].show);
    EXPECT_FALSE(FindItemCategory("Motor", config)->channels[0].items[1].show);

    ItemListModel iec(ItemListModel::kIecList);
    ASSERT_TRUE(iec.Fill(&config, &shape));
    EXPECT_EQ(Tree(*iec.root()),
              (std::vector<std::string>{"谐波子组: 单元1 单元3", "间谐波子组: 单元1 单元3",
                                        "谐波指标: 单元1 单元3", "间谐波指标: 单元1 单元3"}));

    // No motor: the motor record is hidden in the normal and the cycle list; a cycle recording whose
    // CycleNormal entries are all off hides 常规 and still shows 电机.
    FakeQwInfo still(3);
    still.SetWiring({3, 0, 0}); // 3P4W over the three elements: one sigma group
    ItemConfiguration second = Configuration();
    tabulon75::AlignEntriesWithRecording(second, still);
    const RecordingShape noMotor = tabulon75::ShapeOf(still);
    EXPECT_EQ(noMotor.groups, 1u);
    ASSERT_TRUE(normal.Fill(&second, &noMotor));
    EXPECT_EQ(Tree(*normal.root())[0], "常规: 单元1 单元2 单元3 ∑A");
    EXPECT_EQ(Tree(*normal.root())[2], "-电机:");
    for (ItemEntry& entry : FindItemCategory("CycleNormal", config)->channels)
        entry.enabled = false;
    ItemListModel cycle(ItemListModel::kCycleList);
    ASSERT_TRUE(cycle.Fill(&config, &shape));
    EXPECT_EQ(Tree(*cycle.root()), (std::vector<std::string>{"-常规:", "电机: 电机1 电机3"}));
    ASSERT_TRUE(cycle.Fill(&second, &noMotor));
    EXPECT_EQ(Tree(*cycle.root()), (std::vector<std::string>{"常规: 单元1 单元2 单元3 ∑A", "-电机:"}));

    ItemListModel fft(ItemListModel::kFftList);
    ASSERT_TRUE(fft.Fill(&config, &shape));
    EXPECT_EQ(Tree(*fft.root()), (std::vector<std::string>{"常规: 单元1 单元3"}));

    // The flicker list: its elements straight below the root; checking the root checks every record and
    // row, and the rows land in their entries.
    ItemListModel flicker(ItemListModel::kFlickerList);
    ASSERT_TRUE(flicker.Fill(&config, &shape));
    ASSERT_EQ(flicker.root()->children.size(), 2u);
    EXPECT_EQ(flicker.root()->children[1]->caption, "单元3");
    flicker.Click(*flicker.root(), kFilterCheck);
    for (const ItemEntry& entry : FindItemCategory("Flicker", config)->channels)
        for (const ItemSetting& item : entry.items)
            EXPECT_EQ(item.filter, entry.key == 1 || entry.key == 3) << entry.key;
}

TEST(Qw75ItemLists, CountsBeyondTheConfiguredEntriesReadNothingPastThem)
{
    // Seven present elements, three sigma groups and seven motors over a configuration of two channel
    // entries (and its three group entries): only those show; nothing is read past the lists.
    FakeQwInfo info(7);
    info.SetWiring({1, 0, 1, 0, 1, 0, 0});
    info.SetMotors(7);
    ItemConfiguration config = Configuration(2);
    for (ItemCategory& category : config.categories)
        category.groups.resize(std::min<size_t>(category.groups.size(), 1));
    tabulon75::AlignEntriesWithRecording(config, info);
    const RecordingShape shape = tabulon75::ShapeOf(info);
    EXPECT_EQ(shape.groups, 3u);
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {ItemListModel::kNormalList,
         {"常规: 单元1 单元2 ∑A", "谐波: 单元1 单元2 ∑A", "电机: 电机1 电机2",
          "自定义公式:", "自定义测量项:"}},
        {ItemListModel::kIecList,
         {"谐波子组: 单元1 单元2 单元3 单元4 单元5 单元6 单元7",
          "间谐波子组: 单元1 单元2 单元3 单元4 单元5 单元6 单元7",
          "谐波指标: 单元1 单元2 单元3 单元4 单元5 单元6 单元7",
          "间谐波指标: 单元1 单元2 单元3 单元4 单元5 单元6 单元7"}},
        {ItemListModel::kCycleList, {"常规: 单元1 单元2 ∑A", "电机: 电机1 电机2"}},
        {ItemListModel::kFftList, {"常规: 单元1 单元2 ∑A"}},
        {ItemListModel::kFlickerList, {"单元1:", "单元2:"}},
    };
    for (const auto& [kind, tree] : cases) {
        ItemListModel list(kind);
        ASSERT_TRUE(list.Fill(&config, &shape)) << kind;
        EXPECT_EQ(Tree(*list.root()), tree) << kind;
        // The IEC list's element records beyond the entries have no rows.
        list.Click(*list.root(), kDisplayCheck);
    }
    for (const ItemCategory& category : config.categories)
        EXPECT_LE(category.channels.size(), 2u);
}

TEST(Qw75ItemLists, ShapeBelievesNoMoreElementsThanTheRecordsHold)
{
    FakeQwInfo info(2);
    FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kChannel, 100000);
    const RecordingShape shape = tabulon75::ShapeOf(info);
    EXPECT_EQ(shape.elements, 2u);
    EXPECT_EQ(shape.present.size(), 2u);
}
