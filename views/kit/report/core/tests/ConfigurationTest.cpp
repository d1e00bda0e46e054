/*
 * Tests how item settings travel between the display settings file, the configuration in memory
 * and the check lists built from it. The helpers write a small XML file, load it through a real
 * store, and read the saved file back with a separate XML reader, so a mistake shared by the
 * store's reading and writing would still show. The first group of tests covers parsing, the view
 * the report filters use, saving and the order item query. The second fills a list model, clicks
 * or edits its nodes, and compares the tree, the configuration and the file. Steps within a test
 * build on each other, so their order matters.
 */
#include "views/kit/report/core/ItemConfiguration.h"
#include "views/kit/report/core/ItemListModel.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include "app/shell/services/TinyXMLConfiger.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

using namespace tabulon;

namespace {

// Forwards to a file store and counts the writes of the file.
class CountingStore final : public DisplayConfiger {
public:
    explicit CountingStore(const std::string& path) : m_store(path) {}
    int GetDisplay(const char* name) override { return m_store.GetDisplay(name); }
    bool HasSetting(int h, const char* n) override { return m_store.HasSetting(h, n); }
    bool GetBool(int h, const char* n, bool d) override { return m_store.GetBool(h, n, d); }
    char GetChar(int h, const char* n, char d) override { return m_store.GetChar(h, n, d); }
    int GetInt(int h, const char* n, int d) override { return m_store.GetInt(h, n, d); }
    double GetDouble(int h, const char* n, double d) override { return m_store.GetDouble(h, n, d); }
    ConfigString* GetString(int h, const char* n, const char* d) override
    {
        return m_store.GetString(h, n, d);
    }
    bool SetBool(int h, const char* n, bool v) override { return m_store.SetBool(h, n, v); }
    bool SetChar(int h, const char* n, char v) override { return m_store.SetChar(h, n, v); }
    bool SetInt(int h, const char* n, int v) override { return m_store.SetInt(h, n, v); }
    bool SetDouble(int h, const char* n, double v) override { return m_store.SetDouble(h, n, v); }
    bool SetString(int h, const char* n, const char* v) override { return m_store.SetString(h, n, v); }
    // Counts the call before forwarding it, so a save that fails is counted as well.
    bool Save() override
    {
        ++saves;
        return m_store.Save();
    }
    int saves = 0;

private:
    TinyXMLConfiger m_store;
};

// Writes names and values without XML escaping, so they must not contain characters such as & or
// <. The map sorts by name, which puts Harmonic before Normal in the file whatever order the test
// lists them in.
void WriteStore(const std::string& path, const std::map<std::string, std::string>& settings)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" ?>\n<Displays>\n  <Display name=\"Tabulon\">\n";
    for (const auto& [name, value] : settings)
        out << "    <Setting name=\"" << name << "\">" << value << "</Setting>\n";
    out << "  </Display>\n</Displays>\n";
}

// The settings of the section as python's XML reader sees the file.
std::map<std::string, std::string> ReadBack(const std::string& path)
{
    // The path goes into the shell command unquoted and must therefore hold no spaces.
    const std::string command =
        std::string("/usr/bin/python3 ") + TABULON_CONFIG_CHECK + " " + path + " Tabulon";
    std::map<std::string, std::string> settings;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return settings;
    // A line of output has to fit this buffer; the rest of a longer one would be taken as a line
    // of its own.
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Splits at the first equals sign, so a value may contain further ones.
        const size_t eq = text.find('=');
        if (eq != std::string::npos)
            settings[text.substr(0, eq)] = text.substr(eq + 1);
    }
    // A failing script also fails the test, instead of passing for a section without settings.
    EXPECT_EQ(::pclose(pipe), 0);
    return settings;
}

TEST(ItemConfiguration, ParsesStoredValues)
{
    // An entry is name:flag followed by items of seven fields: name, show, minimum, maximum, text,
    // filter, per order. The cases show that repeated colons and blanks count as one separator and
    // that an unfinished item is dropped without refusing the entry. E:TRUE parses too, but its
    // flag is off.
    struct Case {
        const char* stored;
        const char* name;
        bool enabled;
        size_t items;
    } const cases[] = {
        {"U1:true", "U1", true, 0},
        {"U1::   true U:true:0:1:V:false:false", "U1", true, 1},
        {"  U1 : false : U:true:0:1:V:false:false Extra:true", "U1", false, 1}, // trailing half block ignored
        {"E:TRUE", "E", false, 0},
    };
    for (const Case& c : cases) {
        // A new entry for each case, so that items of the case before cannot add to the count.
        ItemEntry entry;
        ASSERT_TRUE(ParseItemEntry(c.stored, entry)) << c.stored;
        EXPECT_EQ(entry.name, c.name) << c.stored;
        EXPECT_EQ(entry.enabled, c.enabled) << c.stored;
        EXPECT_EQ(entry.items.size(), c.items) << c.stored;
    }
    ItemEntry entry;
    // A name without a flag is the one form refused here.
    EXPECT_FALSE(ParseItemEntry("lonely", entry));

    // Malformed numbers do not refuse the entry: 1e2x gives 100 from its readable start, and abc
    // gives 0.
    ASSERT_TRUE(
        ParseItemEntry("E:true Urms:TRUE:1e2x:abc:V:true:true Irms:true:-0.5:2.25:----:false:false", entry));
    ASSERT_EQ(entry.items.size(), 2u);
    const ItemSetting& u = entry.items[0];
    EXPECT_FALSE(u.show); // only the exact text "true" is true
    EXPECT_DOUBLE_EQ(u.min, 100.0);
    EXPECT_DOUBLE_EQ(u.max, 0.0);
    EXPECT_EQ(u.text, "V");
    EXPECT_TRUE(u.filter);
    EXPECT_TRUE(u.perOrder);
    EXPECT_TRUE(entry.items[1].show);
    EXPECT_DOUBLE_EQ(entry.items[1].min, -0.5);
    EXPECT_DOUBLE_EQ(entry.items[1].max, 2.25);
}

TEST(ItemConfiguration, TheReportFiltersReadItsCategoriesEntriesAndItems)
{
    // No store is needed, since the filters read only what is held in memory.
    ItemConfiguration config(nullptr);
    ItemCategory harmonic{"Harmonic", true, {}, {}};
    ItemCategory normal{"Normal", true, {}, {}};
    ItemEntry e1, g1;
    ASSERT_TRUE(
        ParseItemEntry("E1:true freqU:false:0:0:Hz:false:false Urms:true:200.5:240:V:true:false", e1));
    ASSERT_TRUE(ParseItemEntry("A:false Urms:false:0:0:V:false:false", g1));
    // Entries are addressed by the key they were stored under: element 2's entry stands alone.
    e1.key = 2;
    // Keys count from 1 while the filter interface counts from 0, so the channel entry with key 2
    // answers at index 1 and this group at index 0.
    g1.key = 1;
    normal.channels = {e1};
    normal.groups = {g1};
    config.categories = {harmonic, normal};
    config.orders = {3, 0, 5};

    // Used through the interface, as the report filters see the configuration.
    const data::IQw75ItemConfig& filters = config;
    using List = data::IQw75ItemConfig::List;
    const int n = filters.FindCategory("Normal");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(filters.FindCategory("Motor"), data::IQw75ItemConfig::kNoCategory);
    // One channel entry is held, yet the count is 2, because it reaches up to the highest key.
    // Index 0 is a gap that reads as not shown and without items.
    EXPECT_EQ(filters.EntryCount(n, List::Channel), 2u);
    EXPECT_FALSE(filters.EntryShown(n, List::Channel, 0));
    EXPECT_TRUE(filters.EntryShown(n, List::Channel, 1));
    // The group does exist at index 0; it is its own flag that is off.
    EXPECT_FALSE(filters.EntryShown(n, List::Group, 0));
    EXPECT_EQ(filters.ItemCount(n, List::Channel, 0), 0u);
    EXPECT_EQ(filters.ItemCount(n, List::Channel, 1), 2u);
    data::Qw75ConfigItem item;
    ASSERT_TRUE(filters.GetItem(n, List::Channel, 1, 1, item));
    EXPECT_TRUE(item.shown);
    EXPECT_EQ(item.lower, 200.5);
    EXPECT_EQ(item.upper, 240.0);
    EXPECT_EQ(item.unit, "V");
    // The range check comes from the item's filter field, the first of the two closing flags.
    EXPECT_TRUE(item.rangeCheck);
    // Refusals: an item past the end, an item of the gap at index 0, and a negative category.
    EXPECT_FALSE(filters.GetItem(n, List::Channel, 1, 2, item));
    EXPECT_FALSE(filters.GetItem(n, List::Channel, 0, 0, item));
    EXPECT_FALSE(filters.GetItem(-1, List::Channel, 0, 0, item));
    // The orders come back in the sequence they were given, the 0 included.
    EXPECT_EQ(std::vector<int32_t>(filters.SelectedOrders().begin(), filters.SelectedOrders().end()),
              (std::vector<int32_t>{3, 0, 5}));
}

TEST(ItemConfiguration, SaveWritesEachEntryUnderItsOwnKeyOnce)
{
    TempFolder folder;
    const std::string path = folder.path("display.xml");
    // Normal has no channel key 2: the entry read from key 3 must go back to key 3.
    WriteStore(path, {{"Normal", "true"},
                      {"Normal_Channel_1", "U1:false Urms:true:0:300:----:true:false"},
                      {"Normal_Channel_3", "U3:true Urms:true:0.00005:1:----:false:false"},
                      {"Harmonic", "true"},
                      {"Motor", "false"},
                      {"SubGroup", "true"},
                      {"SubGroup_Channel_1", "S1:true U:true:0:1:%:false:true"}});
    CountingStore store(path);
    ItemConfiguration config(&store);
    ASSERT_TRUE(LoadItemCategories(config));
    // The file holds Harmonic and Motor ahead of Normal, so Normal coming first shows that the
    // loader's order decides and not the file's.
    ASSERT_EQ(config.categories.size(), 4u); // the keys that exist, in load order
    EXPECT_EQ(config.categories[0].name, "Normal");
    EXPECT_EQ(config.categories[3].name, "SubGroup");
    ItemCategory* normal = FindItemCategory("Normal", config);
    ASSERT_NE(normal, nullptr);
    // The missing key 2 takes up no place in the vector: position 1 holds key 3, and only the key
    // field tells which setting an entry belongs to.
    ASSERT_EQ(normal->channels.size(), 2u);
    EXPECT_EQ(normal->channels[1].key, 3);
    EXPECT_FALSE(FindItemCategory("Motor", config)->enabled);
    // Category names are matched with regard to case.
    EXPECT_EQ(FindItemCategory("normal", config), nullptr);

    normal->channels[1].items[0].max = 250.5;
    ASSERT_TRUE(SaveItemCategories(config, 1));
    // All entries of one kind go out with a single write of the file.
    EXPECT_EQ(store.saves, 1);
    const auto settings = ReadBack(path);
    EXPECT_EQ(settings.count("Normal_Channel_2"), 0u);
    // U1 was read as off and is written as on: the save does not carry over the entry's flag.
    // Limits always get four decimals, so 300 becomes 300.0000, and in key 3 the minimum 0.00005
    // is rounded to 0.0001.
    EXPECT_EQ(settings.at("Normal_Channel_1"), "U1:true Urms:true:0.0000:300.0000:----:true:false");
    EXPECT_EQ(settings.at("Normal_Channel_3"), "U3:true Urms:true:0.0001:250.5000:----:false:false");
    EXPECT_EQ(settings.at("SubGroup_Channel_1"), "S1:true U:true:0:1:%:false:true"); // kind 2, untouched
    EXPECT_EQ(settings.at("Normal"), "true");

    // Read again: four decimals come back as written.
    CountingStore again(path);
    // A second store reads the file afresh, so the value below cannot come from what the first one
    // still holds.
    ItemConfiguration reread(&again);
    ASSERT_TRUE(LoadItemCategories(reread));
    EXPECT_DOUBLE_EQ(FindItemCategory("Normal", reread)->channels[1].items[0].min, 0.0001);

    ASSERT_TRUE(SaveItemCategories(config, 2));
    EXPECT_EQ(ReadBack(path).at("SubGroup_Channel_1"), "S1:true U:true:0.0000:1.0000:%:false:true");
    // An unknown kind succeeds without touching the file, which is why the count of saves stays at
    // 2.
    EXPECT_TRUE(SaveItemCategories(config, 3)); // writes nothing
    EXPECT_EQ(store.saves, 2);

    ItemConfiguration unloaded(&store);
    // Saving a configuration that was never loaded is refused, although it has a store.
    EXPECT_FALSE(SaveItemCategories(unloaded, 1));
    ItemConfiguration storeless(nullptr);
    EXPECT_FALSE(LoadItemCategories(storeless));
}

TEST(ItemConfiguration, OrderItemsShown)
{
    // Builds a configuration with one Harmonic entry of 26 rows of which a single one is shown,
    // and asks whether that row counts as an order item.
    const auto harmonicWithShown = [](int position, bool entryEnabled) {
        ItemConfiguration config(nullptr);
        ItemCategory harmonic;
        harmonic.name = "Harmonic";
        ItemEntry entry;
        entry.enabled = entryEnabled;
        entry.items.resize(26);
        entry.items[static_cast<size_t>(position)].show = true;
        harmonic.channels.push_back(entry);
        config.categories.push_back(harmonic);
        return HasOrderItemsShown(1, config);
    };
    // For Harmonic the order rows start at position 9: row 8 does not count, rows 9 and 25 do. A
    // shown row in an entry that is off does not count either.
    EXPECT_FALSE(harmonicWithShown(8, true));
    EXPECT_TRUE(harmonicWithShown(9, true));
    EXPECT_TRUE(harmonicWithShown(25, true));
    EXPECT_FALSE(harmonicWithShown(9, false));

    ItemConfiguration iec(nullptr);
    ItemCategory inter;
    inter.name = "ISubGroup";
    ItemEntry entry;
    entry.enabled = true;
    entry.items.resize(2);
    entry.items[1].show = true;
    inter.channels.push_back(entry);
    iec.categories.push_back(inter);
    // The first argument selects which categories are searched: ISubGroup counts for 2 but not for
    // 1 or 0. Row 1 is enough here, so the limit of nine leading rows does not apply to it.
    EXPECT_TRUE(HasOrderItemsShown(2, iec));
    EXPECT_FALSE(HasOrderItemsShown(1, iec));
    EXPECT_FALSE(HasOrderItemsShown(0, iec));
}

} // namespace

// ---- The configuration pane's item lists

namespace {

// Lists the direct children only, in display order.
std::vector<std::string> Captions(const ItemListNode* node)
{
    std::vector<std::string> out;
    for (const auto& child : node->children)
        out.push_back(child->caption);
    return out;
}

// Follows child positions downwards; an empty path gives the node itself. A position that does not
// exist throws, so a tree of the wrong shape ends the test instead of reading past the end.
ItemListNode& At(ItemListNode* node, std::initializer_list<size_t> path)
{
    for (const size_t k : path)
        node = node->children.at(k).get();
    return *node;
}

struct ListRig {
    explicit ListRig(const std::map<std::string, std::string>& settings, uint32_t elements = 3,
                     uint32_t groups = 1)
        : path(folder.path("display.xml"))
    {
        // The file has to be written before the store and the configuration are made, since the
        // load below reads it.
        WriteStore(path, settings);
        store = std::make_unique<TinyXMLConfiger>(path);
        config = std::make_unique<ItemConfiguration>(store.get());
        EXPECT_TRUE(LoadItemCategories(*config));
        info = *QwInfo::Create(elements, groups);
    }
    // The order of the members matters: path is built from folder, and config keeps a plain
    // pointer to store, so store is declared first and destroyed after it.
    TempFolder folder;
    std::string path;
    std::unique_ptr<DisplayConfiger> store;
    std::unique_ptr<ItemConfiguration> config;
    QwInfo info;
};

// Each setting serves a case: element 2 is off between two that are on, Harmonic has no entries,
// the motor's entry is off but has rows, and there is no Userdef category at all.
const std::map<std::string, std::string> kNormalLists = {
    {"Normal", "true"},
    {"Normal_Channel_1", "E1:true Urms:false:0:1:V:true:false Irms:true:0:2:----:false:false"},
    {"Normal_Channel_2", "E2:false Urms:true:0:1:V:false:false"},
    {"Normal_Channel_3", "E3:true Urms:false:0:1:V:false:false"},
    {"Normal_Group_1", "S1:true Urms:true:0:1:V:false:false"},
    {"Harmonic", "true"},
    {"Motor", "true"},
    {"Motor_Channel_1", "M:false Speed:true:0:1:rpm:false:false Torque:false:0:1:Nm:false:false"},
    {"UserDefFunc", "true"},
    {"UserDefFunc_Channel_1", "F:true F1:false:0:1:----:false:false"}};

} // namespace

TEST(ItemLists, NormalTreeFollowsTheEnabledEntriesAndTheRowsTheirFlags)
{
    ListRig rig(kNormalLists);
    ItemListModel list(ItemListModel::kNormalList);
    list.Fill(nullptr, &rig.info);
    EXPECT_EQ(list.root(), nullptr); // nothing without a configuration
    list.Fill(rig.config.get(), &rig.info);
    ItemListNode* root = list.root();
    ASSERT_NE(root, nullptr);
    // All five category records appear even when they have no rows, so a path's first number means
    // the same category whatever the file holds.
    EXPECT_EQ(Captions(root),
              (std::vector<std::string>{"常规", "谐波", "电机", "自定义公式", "自定义测量项"}));
    // Element 2's entry is off: element 3 keeps its number.
    EXPECT_EQ(Captions(&At(root, {0})), (std::vector<std::string>{"单元1", "单元3", "∑A"}));
    // The unit is added in brackets, and the text ---- stands for no unit.
    EXPECT_EQ(Captions(&At(root, {0, 0})), (std::vector<std::string>{"Urms(V)", "Irms"}));
    EXPECT_TRUE(At(root, {1}).children.empty());
    // The motor rows come from its first entry though that entry is off; no Userdef: no rows.
    EXPECT_EQ(Captions(&At(root, {2})), (std::vector<std::string>{"Speed(rpm)", "Torque(Nm)"}));
    EXPECT_TRUE(At(root, {3}).children.empty());

    // Records above the rows: checked when one child is, per column; childless records unchecked.
    struct Check {
        std::initializer_list<size_t> path;
        bool display, filter;
    } const checks[] = {{{}, true, true},      {{0}, true, true},        {{0, 1}, false, false},
                        {{0, 2}, true, false}, {{1}, false, false},      {{3}, false, false},
                        {{4}, false, false},   {{0, 0, 0}, false, true}, {{2}, true, false}};
    // The two columns are worked out separately. 单元1 is checked for display through Irms and for
    // filter through Urms, while 单元3 at {0, 1} has neither. ∑A at {0, 2} shows its row but does
    // not filter it.
    for (const Check& c : checks) {
        const ItemListNode& node = At(root, c.path);
        EXPECT_EQ(node.checked[kDisplayCheck], c.display) << node.caption;
        EXPECT_EQ(node.checked[kFilterCheck], c.filter) << node.caption;
    }

    // Shading: categories 0, 2, 4; below 常规 the second record; rows of 单元1 at even positions, of
    // 单元3 at odd ones; the motor's odd rows.
    struct Shade {
        std::initializer_list<size_t> path;
        bool shaded;
    } const shades[] = {{{0}, true},       {{1}, false},       {{2}, true},       {{3}, false},
                        {{4}, true},       {{0, 0}, false},    {{0, 1}, true},    {{0, 2}, false},
                        {{0, 0, 0}, true}, {{0, 0, 1}, false}, {{0, 2, 0}, true}, {{2, 0}, false},
                        {{2, 1}, true},    {{4, 0}, false}};
    // Wherever a record and its first child are both listed, their shades differ: 常规 is shaded and
    // 单元1 is not, 单元1 is not and its row 0 is. Rows then alternate from there.
    for (const Shade& s : shades)
        EXPECT_EQ(At(root, s.path).shaded, s.shaded) << At(root, s.path).caption;
}

TEST(ItemLists, ClicksPropagateInTheirOwnColumnAndSaveAtOnce)
{
    ListRig rig(kNormalLists);
    ItemListModel list(ItemListModel::kNormalList);
    list.Fill(rig.config.get(), &rig.info);
    ItemListNode* root = list.root();

    // Unticking Irms, the last shown row of 单元1, unticks 单元1; ∑A keeps 常规 and the root ticked.
    ASSERT_TRUE(list.Click(At(root, {0, 0, 1}), kDisplayCheck));
    // Urms was not shown to begin with, so Irms was the only row holding this check.
    EXPECT_FALSE(At(root, {0, 0}).checked[kDisplayCheck]);
    EXPECT_TRUE(At(root, {0}).checked[kDisplayCheck]);
    EXPECT_TRUE(At(root, {0, 0}).checked[kFilterCheck]); // the other column is untouched
    // No save is called in this test; the click itself has written the file.
    auto saved = ReadBack(rig.path);
    EXPECT_EQ(saved["Normal_Channel_1"], "E1:true Urms:false:0.0000:1.0000:V:true:false "
                                         "Irms:false:0.0000:2.0000:----:false:false");
    // Then ∑A's row and the motor's Speed: nothing is shown any more, up to the root.
    list.Click(At(root, {0, 2, 0}), kDisplayCheck);
    // 单元3 never had a shown row, so ∑A was the last support of 常规. The root stays checked through
    // the motor's Speed until the next click.
    EXPECT_FALSE(At(root, {0}).checked[kDisplayCheck]);
    EXPECT_TRUE(root->checked[kDisplayCheck]);
    list.Click(At(root, {2, 0}), kDisplayCheck);
    EXPECT_FALSE(root->checked[kDisplayCheck]);

    // The root's filter check ticks every filter of the tree, and nothing else.
    ASSERT_TRUE(root->checked[kFilterCheck]);
    // The root starts out checked because one row, Urms of 单元1, is filtered. The first click
    // therefore clears the whole column, and the second sets it on every row.
    list.Click(*root, kFilterCheck); // clears
    list.Click(*root, kFilterCheck); // ticks
    saved = ReadBack(rig.path);
    // Both rows now filter, while their show flags keep the false left by the clicks above.
    EXPECT_EQ(saved["Normal_Channel_1"], "E1:true Urms:false:0.0000:1.0000:V:true:false "
                                         "Irms:false:0.0000:2.0000:----:true:false");
    EXPECT_EQ(saved["Normal_Channel_3"], "E3:true Urms:false:0.0000:1.0000:V:true:false");
    EXPECT_EQ(saved["Normal_Group_1"], "S1:true Urms:false:0.0000:1.0000:V:true:false");
    // M was read as off and has no shown row left, yet it is written as on, so the flag follows
    // neither of them.
    EXPECT_EQ(saved["Motor_Channel_1"], "M:true Speed:false:0.0000:1.0000:rpm:true:false "
                                        "Torque:false:0.0000:1.0000:Nm:true:false");
    // Element 2's entry, not shown, is written back as it was read.
    EXPECT_EQ(saved["Normal_Channel_2"], "E2:true Urms:true:0.0000:1.0000:V:false:false");

    // A category record passes its state to its records and rows; the categories beside it stay.
    list.Click(At(root, {0}), kDisplayCheck);
    // This row was off in the file and is reached through two levels, category and element. The
    // motor's Speed stays off, and the root is checked again through 常规 alone.
    EXPECT_TRUE(At(root, {0, 1, 0}).checked[kDisplayCheck]);
    EXPECT_FALSE(At(root, {2, 0}).checked[kDisplayCheck]);
    EXPECT_TRUE(root->checked[kDisplayCheck]);
}

TEST(ItemLists, LimitsAreSwappedWhenInvertedAndTheIecListKeepsFourDecimals)
{
    ListRig rig(kNormalLists);
    ItemListModel list(ItemListModel::kNormalList);
    list.Fill(rig.config.get(), &rig.info);
    ItemListNode& urms = At(list.root(), {0, 0, 0});
    list.SetLimit(urms, 3, 10); // above the maximum 1: swapped at once
    // Column 3 is the minimum and column 4 the maximum. Setting the minimum to 10 over a range of
    // 0 to 1 leaves 10 and 1, which are exchanged to 1 and 10.
    EXPECT_EQ(urms.min, 1.0);
    EXPECT_EQ(urms.max, 10.0);
    // Widens the range to 1 to 300 so that the minimum of 10 fits without a swap. The maximum of 5
    // then falls below it, and 10 and 5 become 5 and 10.
    list.SetLimit(urms, 4, 300);
    list.SetLimit(urms, 3, 10);
    ASSERT_TRUE(list.SetLimit(urms, 4, 5));
    EXPECT_EQ(ItemListModel::LimitText(urms.min), "5.0000");
    EXPECT_EQ(ItemListModel::LimitText(urms.max), "10.0000");
    // A reference into the configuration: the later checks see each edit arrive there and not just
    // in the list's node.
    const ItemSetting& item = FindItemCategory("Normal", *rig.config)->channels[0].items[0];
    EXPECT_EQ(item.min, 5.0);
    EXPECT_EQ(item.max, 10.0);
    // The normal list keeps the typed value in memory; the file has four decimals.
    list.SetLimit(urms, 4, 1.23456e1);
    EXPECT_EQ(item.max, 12.3456);
    list.SetLimit(urms, 4, 12.345678);
    EXPECT_EQ(item.max, 12.345678);
    // In the file 12.345678 is rounded to 12.3457, although memory still holds every digit.
    EXPECT_NE(ReadBack(rig.path)["Normal_Channel_1"].find("Urms:false:5.0000:12.3457:V"), std::string::npos);

    ListRig iec({{"SubGroup", "true"},
                 {"SubGroup_Channel_1", "S1:false U:true:0:1:%:false:true"},
                 {"SubGroup_Channel_2", "S2:false U:true:0:1:%:false:true"},
                 {"SubGroup_Channel_4", "S4:false U:false:3:-3:%:false:true"},
                 {"Stat", "true"},
                 {"Stat_Channel_4", "T4:true THD:false:0:1:----:false:false"}},
                4, 0);
    // Cards are present for elements 1, 2 and 4 (the index counts from 0). With element 3 absent,
    // 单元4 is the third record and its position differs from its number.
    for (const uint32_t e : {0u, 1u, 3u})
        iec.info.set(qwinfo::card_exist, e, int8_t{1});
    ItemListModel harmonics(ItemListModel::kIecList);
    harmonics.Fill(iec.config.get(), &iec.info);
    ItemListNode* root = harmonics.root();
    EXPECT_EQ(root->caption, "数据项");
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"谐波子组", "间谐波子组", "谐波指标", "间谐波指标"}));
    // Present elements, whatever the entries' flags; no entry gives an element record without rows.
    EXPECT_EQ(Captions(&At(root, {0})), (std::vector<std::string>{"单元1", "单元2", "单元4"}));
    // Stat has an entry for element 4 alone, yet all three present elements get a record; the
    // first two stay empty.
    EXPECT_EQ(Captions(&At(root, {2})), (std::vector<std::string>{"单元1", "单元2", "单元4"}));
    EXPECT_TRUE(At(root, {2, 0}).children.empty());
    EXPECT_TRUE(At(root, {1}).children.empty());
    ItemListNode& u4 = At(root, {0, 2, 0});
    EXPECT_EQ(u4.caption, "U(%)");
    // The stored limits of 3 and -3 were inverted in the file and are still so after loading and
    // filling. Setting the maximum again, even to the same value, is what puts them in order.
    harmonics.SetLimit(u4, 4, -3); // min 3, max -3: swapped
    EXPECT_EQ(ItemListModel::LimitText(u4.min), "-3.0000");
    // Position 2 holds the entry of key 4, because key 3 is missing from the file.
    const ItemSetting& stored = FindItemCategory("SubGroup", *iec.config)->channels[2].items[0];
    EXPECT_EQ(stored.min, -3.0);
    EXPECT_EQ(stored.max, 3.0);
    harmonics.SetLimit(u4, 4, 1.23456);
    // Unlike the normal list, this one rounds before storing: 1.23456 is kept as 1.2346 in memory
    // too.
    EXPECT_EQ(stored.max, 1.2346);
    // Checking 谐波指标 reaches its records and rows only.
    harmonics.Click(At(root, {2}), kDisplayCheck);
    // THD of 单元4 is the only row below 谐波指标, and the click reaches it through the element record.
    EXPECT_TRUE(At(root, {2, 2, 0}).checked[kDisplayCheck]);
    EXPECT_TRUE(root->checked[kDisplayCheck]);
    EXPECT_FALSE(At(root, {0, 0, 0}).checked[kFilterCheck]);
    // The click has also saved the file, here for the IEC categories.
    EXPECT_EQ(ReadBack(iec.path)["Stat_Channel_4"], "T4:true THD:true:0.0000:1.0000:----:false:false");
    // Shading: sub-lists 0 and 2; the second element record of 谐波子组.
    EXPECT_TRUE(At(root, {0}).shaded);
    // Rows take the shade opposite to their element record: 单元2 is shaded, so its row 0 is not,
    // and for 单元1 it is the other way round.
    EXPECT_FALSE(At(root, {1}).shaded);
    EXPECT_TRUE(At(root, {0, 1}).shaded);
    EXPECT_TRUE(At(root, {0, 0, 0}).shaded);
    EXPECT_FALSE(At(root, {0, 1, 0}).shaded);
}
