/*
 * Checks how item settings are parsed, loaded, saved and queried for shown order items. The save
 * test writes a small XML store by hand, loads it through a wrapper that counts file writes,
 * changes one limit and saves one kind at a time. What reached the disk is read by a separate
 * python script, so an error shared by the program's own reader and writer would still show. The
 * last test builds its configurations in memory and needs no store.
 */
#include "views/Tabulon/core/ItemConfiguration.h"
#include "views/Tabulon/core/tests/RecordingFixture.h"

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
    // Counted before forwarding, so a save that fails in the file store is counted as well.
    bool Save() override
    {
        ++saves;
        return m_store.Save();
    }
    int saves = 0;

private:
    TinyXMLConfiger m_store;
};

// Values go into the XML unescaped, so a setting must not contain characters such as < or &. The
// stream closes on return, which completes the file before a store opens it.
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
    // The command passes through a shell without quoting, so the path must hold no spaces or shell
    // characters.
    const std::string command =
        std::string("/usr/bin/python3 ") + TABULON_CONFIG_CHECK + " " + path + " Tabulon";
    std::map<std::string, std::string> settings;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If the pipe can't be opened the map comes back empty, and a later at() on it throws and
    // fails the test.
    if (!pipe)
        return settings;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Split at the first '=', so a value may itself contain one. A line without '=' is
        // skipped.
        const size_t eq = text.find('=');
        if (eq != std::string::npos)
            settings[text.substr(0, eq)] = text.substr(eq + 1);
    }
    // A script that exits with an error fails the test here, but the settings read so far are
    // still returned.
    EXPECT_EQ(::pclose(pipe), 0);
    return settings;
}

TEST(ItemConfiguration, ParsesStoredValues)
{
    // An item block has seven fields split by colons: name, show, min, max, text, filter,
    // perOrder. The cases vary the blanks around the entry's head and the case of its flag.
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
        ItemEntry entry;
        ASSERT_TRUE(ParseItemEntry(c.stored, entry)) << c.stored;
        EXPECT_EQ(entry.name, c.name) << c.stored;
        EXPECT_EQ(entry.enabled, c.enabled) << c.stored;
        EXPECT_EQ(entry.items.size(), c.items) << c.stored;
    }
    ItemEntry entry;
    // A name with no colon and flag after it is refused.
    EXPECT_FALSE(ParseItemEntry("lonely", entry));

    // Numbers are read as far as they make sense: 1e2x gives 100, and abc gives 0 instead of
    // failing the entry.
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
    // The first store stays open through the test, so its counter covers both later saves made
    // through config.
    CountingStore store(path);
    ItemConfiguration config(&store);
    ASSERT_TRUE(LoadItemCategories(config));
    ASSERT_EQ(config.categories.size(), 4u); // the keys that exist, in load order
    EXPECT_EQ(config.categories[0].name, "Normal");
    EXPECT_EQ(config.categories[3].name, "SubGroup");
    ItemCategory* normal = FindItemCategory("Normal", config);
    ASSERT_NE(normal, nullptr);
    ASSERT_EQ(normal->channels.size(), 2u);
    // The position in the vector and the stored key differ here: index 1 holds key 3. Saving must
    // use the key, or the entry would land under Normal_Channel_2.
    EXPECT_EQ(normal->channels[1].key, 3);
    EXPECT_FALSE(FindItemCategory("Motor", config)->enabled);
    // Category names are matched with regard to case.
    EXPECT_EQ(FindItemCategory("normal", config), nullptr);

    // The object returned by the lookup belongs to config, so this edit is what the save below
    // writes.
    normal->channels[1].items[0].max = 250.5;
    ASSERT_TRUE(SaveItemCategories(config, 1));
    EXPECT_EQ(store.saves, 1);
    const auto settings = ReadBack(path);
    EXPECT_EQ(settings.count("Normal_Channel_2"), 0u);
    // The entry flag is expected as true although the store held false; the limits gain four
    // decimals.
    EXPECT_EQ(settings.at("Normal_Channel_1"), "U1:true Urms:true:0.0000:300.0000:----:true:false");
    // At four decimals 0.00005 rounds up to 0.0001, and the changed maximum appears as 250.5000.
    EXPECT_EQ(settings.at("Normal_Channel_3"), "U3:true Urms:true:0.0001:250.5000:----:false:false");
    EXPECT_EQ(settings.at("SubGroup_Channel_1"), "S1:true U:true:0:1:%:false:true"); // kind 2, untouched
    EXPECT_EQ(settings.at("Normal"), "true");

    // Read again: four decimals come back as written.
    CountingStore again(path);
    ItemConfiguration reread(&again);
    ASSERT_TRUE(LoadItemCategories(reread));
    // The rounded value is what remains: a fresh load gives 0.0001, not the 0.00005 first stored.
    EXPECT_DOUBLE_EQ(FindItemCategory("Normal", reread)->channels[1].items[0].min, 0.0001);

    // Kind 2 covers SubGroup, whose plain 0 and 1 are now rewritten with four decimals.
    ASSERT_TRUE(SaveItemCategories(config, 2));
    EXPECT_EQ(ReadBack(path).at("SubGroup_Channel_1"), "S1:true U:true:0.0000:1.0000:%:false:true");
    EXPECT_TRUE(SaveItemCategories(config, 3)); // writes nothing
    // One write for kind 1 and one for kind 2; kind 3 reports success without touching the file.
    EXPECT_EQ(store.saves, 2);

    // A configuration that was not loaded refuses to save even with a store at hand, and one
    // without a store refuses to load.
    ItemConfiguration unloaded(&store);
    EXPECT_FALSE(SaveItemCategories(unloaded, 1));
    ItemConfiguration storeless(nullptr);
    EXPECT_FALSE(LoadItemCategories(storeless));
}

TEST(ItemConfiguration, OrderItemsShown)
{
    // Builds one Harmonic entry of 26 items, positions 0 to 25, with a single item shown. The
    // items get no names, so the answer has to come from the position.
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
    // The border lies between 8 and 9: position 8 does not count as an order item, 9 to the end
    // does.
    EXPECT_FALSE(harmonicWithShown(8, true));
    EXPECT_TRUE(harmonicWithShown(9, true));
    EXPECT_TRUE(harmonicWithShown(25, true));
    // A disabled entry contributes nothing, even when one of its order items is shown.
    EXPECT_FALSE(harmonicWithShown(9, false));

    // For kind 2 the shown item at position 1 of ISubGroup is enough. Kinds 1 and 0 do not look at
    // that category.
    ItemConfiguration iec(nullptr);
    ItemCategory inter;
    inter.name = "ISubGroup";
    ItemEntry entry;
    entry.enabled = true;
    entry.items.resize(2);
    entry.items[1].show = true;
    inter.channels.push_back(entry);
    iec.categories.push_back(inter);
    EXPECT_TRUE(HasOrderItemsShown(2, iec));
    EXPECT_FALSE(HasOrderItemsShown(1, iec));
    EXPECT_FALSE(HasOrderItemsShown(0, iec));
}

} // namespace
