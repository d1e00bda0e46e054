// The recent-servers list in the registry stand-in: tidying at opening, reading, adding; and the bell
// sound registered beside it.
#include "remote/core/MRU.h"

#include "remote/core/BellSound.h"

#include "compat/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace remote {
namespace {

// Each test starts without a registry file, so the list holds only what the test itself stores.
class Mru : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
        std::remove(compat::RegistryFile().c_str());
    }
    // Writes the index and the values through the registry key and not through MRU, so a test can
    // store states that the list would tidy away, such as the index "AAB".
    static void Put(const std::string& index, const std::map<std::string, std::string>& values)
    {
        auto key = compat::RegistryKey::Open(MRU::kKey, true);
        key->SetString("index", index);
        for (const auto& [name, text] : values)
            key->SetString(name, text);
    }
};

TEST_F(Mru, TidiesTheIndexAndTheValues)
{
    struct Case {
        const char* name;
        std::string index;
        std::map<std::string, std::string> values;
        std::string tidied;
    };
    const std::map<std::string, std::string> cab{{"C", "c:1"}, {"A", "a:2"}, {"B", "b::5901"}};
    std::map<std::string, std::string> all;
    std::string alphabet;
    for (char c = 'A'; c <= 'Z'; ++c) {
        all[std::string(1, c)] = std::string("host-") + c;
        alphabet += c;
    }
    const Case cases[] = {
        {"a value no letter names goes",
         "CAB",
         {{"C", "c:1"}, {"A", "a:2"}, {"B", "b::5901"}, {"D", "d"}},
         "CAB"},
        {"a repeated letter goes", "AAB", cab, "AB"},
        {"27 letters are cut to 26", alphabet + "A", all, alphabet},
        {"an index too long to read is emptied", alphabet + "ABC", all, ""},
        {"a letter with an empty text goes", "CAB", {{"C", "c:1"}, {"A", ""}, {"B", "b::5901"}}, "CB"},
        {"a letter without a value goes", "CXB", cab, "CB"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test and Put only adds or overwrites, so without this the
        // value D of the first case would still be there in the second.
        std::remove(compat::RegistryFile().c_str());
        Put(c.index, c.values);
        {
            MRU mru;
            EXPECT_EQ(mru.Index(), c.tidied) << c.name;
        }
        // Values of letters dropped by the first tidying go with the second, when the list closes.
        auto key = compat::RegistryKey::Open(MRU::kKey, false);
        ASSERT_TRUE(key);
        // A name left over may only be "index" or a letter of the tidied index. Where that index
        // is empty, find gives npos for each letter, so no letter's value may remain.
        for (const std::string& name : key->ValueNames())
            EXPECT_TRUE(name == "index" || c.tidied.find(name) != std::string::npos)
                << c.name << ": " << name;
    }
}

TEST_F(Mru, ReadsAndAddsMostRecentFirst)
{
    // The letters stand most recent first: item 0 is "c:1", item 1 "a:2" and item 2 "b::5901".
    Put("CAB", {{"C", "c:1"}, {"A", "a:2"}, {"B", "b::5901"}});
    {
        MRU mru;
        ASSERT_EQ(mru.NumItems(), 3);
        std::string text;
        // GetItem gives the length of the text, 7 for "b::5901", and 0 for a position past the
        // last item.
        EXPECT_EQ(mru.GetItem(2, text), 7);
        EXPECT_EQ(text, "b::5901");
        EXPECT_EQ(mru.GetItem(3, text), 0);
        // A known text moves its letter to the front, CAB to ACB; a new one takes the free letter
        // D, which makes DACB.
        mru.AddItem("a:2");
        mru.AddItem("new-host");
        EXPECT_EQ(mru.Index(), "DACB");
    }
    // The first list has closed by now, so this one can know the order only from the registry.
    MRU again;
    std::string first;
    EXPECT_GT(again.GetItem(0, first), 0);
    EXPECT_EQ(first, "new-host");
}

// The bell sound is registered at every start: the labels say "Bell", and a sound the user chose for
// ".current" stays (".default" too), while missing ones get "ding.wav".
TEST_F(Mru, TheBellSoundKeepsTheUsersChoice)
{
    RegisterBellSound();
    EXPECT_EQ(BellSoundFile(), "ding.wav");
    // One sound is changed and the other deleted, so the second registration has one value to keep
    // and one to fill in again.
    compat::RegistryKey::Open(bell::kCurrentKey, false)->SetString(bell::kDefaultValue, "chime.wav");
    compat::RegistryKey::Open(bell::kDefaultKey, false)->DeleteValue(bell::kDefaultValue);
    RegisterBellSound();
    EXPECT_EQ(BellSoundFile(), "chime.wav");
    std::string text;
    ASSERT_TRUE(compat::RegistryKey::Open(bell::kDefaultKey, false)->GetString(bell::kDefaultValue, text));
    EXPECT_EQ(text, "ding.wav");
    for (const char* key : {bell::kLabelKey, bell::kEventKey}) {
        ASSERT_TRUE(compat::RegistryKey::Open(key, false)->GetString(bell::kDefaultValue, text)) << key;
        EXPECT_EQ(text, "Bell");
    }
}

} // namespace
} // namespace remote
