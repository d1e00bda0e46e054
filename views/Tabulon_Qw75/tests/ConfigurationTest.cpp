// The QW750 layout of the report's item configuration over Config/Current/75_display.xml of the test's own
// data folder: the missing file, the thirteen categories, the five save kinds (keys counted by xmllint) and
// the order test.
#include "tests/support/CommandOutput.h"
#include "views/Tabulon_Qw75/Qw75Configuration.h"

#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tabulon;
using tabulon75::Qw75Configuration;
namespace fs = std::filesystem;

namespace {

// Thirteen categories: every channel key 1-7 and group key 1-3 a category has, each entry of 41 items.
void WriteFullConfiguration(const std::string& path)
{
    const std::vector<std::tuple<std::string, int, int>> categories = {
        {"Normal", 7, 3},      {"Harmonic", 7, 3},    {"Motor", 7, 0},      {"Userdef", 1, 0},
        {"UserDefFunc", 1, 0}, {"SubGroup", 7, 0},    {"ISubGroup", 7, 0},  {"Stat", 7, 0},
        {"InterStat", 7, 0},   {"CycleNormal", 7, 3}, {"CycleMotor", 7, 0}, {"FFTNormal", 7, 3},
        {"Flicker", 7, 0}};
    std::string items;
    for (int k = 0; k < 41; ++k)
        items += " i" + std::to_string(k) + ":false:0.0000:0.0000:----:false:false";
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" ?>\n<Displays>\n  <Display name=\"Tabulon\">\n";
    for (const auto& [name, channels, groups] : categories) {
        out << "    <Setting name=\"" << name << "\">true</Setting>\n";
        for (int n = 1; n <= channels; ++n)
            out << "    <Setting name=\"" << name << "_Channel_" << n << "\">E" << n << ":true" << items
                << "</Setting>\n";
        for (int n = 1; n <= groups; ++n)
            out << "    <Setting name=\"" << name << "_Group_" << n << "\">G" << n << ":true" << items
                << "</Setting>\n";
    }
    out << "  </Display>\n</Displays>\n";
}

} // namespace

TEST(Qw75Configuration, AMissingFileMakesTheFolderAndLoadsNothing)
{
    const fs::path current = fs::path(Utility::GetConfigFolder()) / "Current";
    fs::remove_all(current);
    Qw75Configuration config;
    EXPECT_TRUE(fs::is_directory(current));
    EXPECT_FALSE(fs::exists(Qw75Configuration::FilePath()));
    EXPECT_FALSE(config.Load());
    EXPECT_TRUE(config.Items().categories.empty());
}

TEST(Qw75Configuration, SaveKindsWriteTheirCategoriesKeys)
{
    fs::create_directories(fs::path(Utility::GetConfigFolder()) / "Current");
    WriteFullConfiguration(Qw75Configuration::FilePath());
    Qw75Configuration loaded;
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.Items().categories.size(), 13u);
    EXPECT_EQ(FindItemCategory("Motor", loaded.Items())->channels.size(), 7u);
    EXPECT_EQ(FindItemCategory("CycleNormal", loaded.Items())->groups.size(), 3u);

    // Each kind into a store of its own: the keys it writes, counted by xmllint in the saved file.
    const std::vector<std::pair<int, int>> kinds = {{0, 0},  {1, 29}, {2, 28}, {3, 17},
                                                    {4, 10}, {5, 7},  {6, 0}};
    for (const auto& [kind, keys] : kinds) {
        const std::string path =
            Utility::JoinPath(Utility::GetConfigFolder(), "kind" + std::to_string(kind) + ".xml");
        TinyXMLConfiger store(path);
        ItemConfiguration config(&store, ItemLayout::Qw750);
        config.categories = loaded.Items().categories;
        config.section = store.GetDisplay(kTabulonSection);
        ASSERT_TRUE(SaveItemCategories(config, kind)) << kind;
        const std::string counted =
            fs::exists(path) ? support::CommandOutput(
                                   "xmllint --xpath 'count(//Display[@name=\"Tabulon\"]/Setting)' " + path)
                             : "0";
        EXPECT_EQ(std::stoi(counted), keys) << "kind " << kind;
    }
    // The cycle kind writes CycleNormal's groups and CycleMotor's seven channels.
    const std::string cycle = Utility::JoinPath(Utility::GetConfigFolder(), "kind3.xml");
    EXPECT_EQ(std::stoi(support::CommandOutput(
                  "xmllint --xpath 'count(//Setting[starts-with(@name,\"CycleMotor_Channel_\")])' " + cycle)),
              7);
    EXPECT_EQ(std::stoi(support::CommandOutput(
                  "xmllint --xpath 'count(//Setting[starts-with(@name,\"CycleNormal_Group_\")])' " + cycle)),
              3);
}

TEST(Qw75Configuration, OrderItemsAreHarmonicPositions17To39AndFftAlwaysAsks)
{
    fs::create_directories(fs::path(Utility::GetConfigFolder()) / "Current");
    WriteFullConfiguration(Qw75Configuration::FilePath());
    Qw75Configuration loaded;
    ASSERT_TRUE(loaded.Load());
    const std::vector<std::pair<size_t, bool>> positions = {{16, false}, {17, true}, {39, true}, {40, false}};
    for (const auto& [position, shown] : positions) {
        ItemConfiguration config = loaded.Items();
        FindItemCategory("Harmonic", config)->channels[2].items[position].show = true;
        EXPECT_EQ(HasOrderItemsShown(1, config), shown) << position;
        EXPECT_FALSE(HasOrderItemsShown(3, config));
        EXPECT_FALSE(HasOrderItemsShown(5, config));
    }
    ItemConfiguration empty(nullptr, ItemLayout::Qw750);
    EXPECT_TRUE(HasOrderItemsShown(4, empty));
    EXPECT_FALSE(HasOrderItemsShown(4, ItemConfiguration(nullptr))); // not in the analysers' layout
}

// The default the program folder ships: all thirteen categories, every entry with the items the report
// filters read, and no order item shown, so a first analysis asks for no orders.
TEST(Qw75Configuration, TheShippedDefaultHoldsEveryCategoryWithTheFiltersItems)
{
    const fs::path shipped = fs::path(Utility::GetProgramFolder()) / "Config/Current/75_display.xml";
    ASSERT_TRUE(fs::exists(shipped));
    fs::create_directories(fs::path(Utility::GetConfigFolder()) / "Current");
    fs::copy_file(shipped, Qw75Configuration::FilePath(), fs::copy_options::overwrite_existing);
    Qw75Configuration config;
    ASSERT_TRUE(config.Load());
    // {category, channel entries, items each, group entries, items each}
    const std::vector<std::tuple<std::string, size_t, size_t, size_t, size_t>> expected = {
        {"Normal", 7, 41, 3, 45},     {"Harmonic", 7, 40, 3, 12},   {"Motor", 7, 12, 0, 0},
        {"Userdef", 1, 8, 0, 0},      {"UserDefFunc", 1, 20, 0, 0}, {"SubGroup", 7, 4, 0, 0},
        {"ISubGroup", 7, 4, 0, 0},    {"Stat", 7, 9, 0, 0},         {"InterStat", 7, 8, 0, 0},
        {"CycleNormal", 7, 12, 3, 6}, {"CycleMotor", 7, 7, 0, 0},   {"FFTNormal", 7, 4, 3, 2},
        {"Flicker", 7, 7, 0, 0}};
    ASSERT_EQ(config.Items().categories.size(), expected.size());
    for (const auto& [name, channels, channelItems, groups, groupItems] : expected) {
        const ItemCategory* category = FindItemCategory(name, config.Items());
        ASSERT_NE(category, nullptr) << name;
        EXPECT_TRUE(category->enabled) << name;
        ASSERT_EQ(category->channels.size(), channels) << name;
        ASSERT_EQ(category->groups.size(), groups) << name;
        for (const ItemEntry& entry : category->channels)
            EXPECT_EQ(entry.items.size(), channelItems) << name << " " << entry.name;
        for (const ItemEntry& entry : category->groups)
            EXPECT_EQ(entry.items.size(), groupItems) << name << " " << entry.name;
    }
    EXPECT_FALSE(HasOrderItemsShown(1, config.Items()));
    EXPECT_FALSE(HasOrderItemsShown(2, config.Items()));
}
