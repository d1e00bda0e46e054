/*
 * Checks CIni's reading and writing of INI files against Python's configparser, so that CIni is
 * not merely tested against itself. One test lets the peer script write a file and reads it
 * through CIni; another has CIni change a file the peer wrote, then asks the peer to check the
 * result. Both run the script as a child process and expect exit status 0. The remaining tests
 * cover a file that does not exist and the text-to-bool rule, without the peer.
 */
#include "app/device/CIni.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Runs the configparser peer (tests/ini_peer.py) with Debian's interpreter; its exit status.
int RunPeer(const std::vector<std::string>& args)
{
    // The argv pointers point into these strings, so this vector must be complete before the
    // pointers are taken and must outlive the spawn.
    std::vector<std::string> all = {"/usr/bin/python3", INI_PEER_SCRIPT};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // The child's argument list has no count; the null pointer marks its end.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status and gives -1, which cannot be mistaken for a
    // real status, as those run from 0 to 255.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class IniPeer : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so afterwards the string holds the real folder
        // name. Each test gets its own folder.
        std::string pattern = Utility::GetDataRoot() + "/ini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Only the path is made here, not the file; MissingFileGivesTheDefaults depends on that.
        m_file = pattern + "/settings.ini";
    }

    std::string m_file;
};

TEST_F(IniPeer, ReadsWhatConfigparserWrote)
{
    const std::string longValue(100, 'x');
    // After the command and the path, the arguments go in threes: section, key, value.
    ASSERT_EQ(RunPeer({"write",    m_file,                              //
                       "App",      "Version",     "3.1.4.1(20250101)",  //
                       "SAVE_CFG", "SplitStore",  "no",                 //
                       "SAVE_CFG", "storemode",   "12",                 // keys compare without case
                       "SAVE_CFG", "StoreTimeH",  "-3",                 //
                       "SAVE_CFG", "StoreCounts", "",                   //
                       "Text",     "Long",        longValue,            //
                       "Text",     "Exactly63",   std::string(63, 'y'), //
                       "Text",     "Formula",     "a=b%c;d",            //
                       "Text",     "Chinese",     "设备已断开连接"}),
              0);
    CIni ini(m_file);

    EXPECT_EQ(ini.GetAppVersion(), "3.1.4.1(20250101)");
    // GetBool takes no key: it answers for SplitStore, written as "no" above. A missing key would
    // give true, so false proves the value was read.
    EXPECT_FALSE(ini.GetBool());
    EXPECT_EQ(ini.GetInt("SAVE_CFG", "StoreMode", 1), 12);
    // Section names compare without case too: the file has SAVE_CFG.
    EXPECT_EQ(ini.GetInt("save_cfg", "StoreTimeH", 1), -3);
    EXPECT_EQ(ini.GetInt("SAVE_CFG", "StoreCounts", 77), 77) << "an empty value gives the default";
    EXPECT_EQ(ini.GetInt("SAVE_CFG", "Missing", 5), 5);

    std::array<char, CIni::kShortValueSize> buffer;
    // With no zeros left in the buffer, the terminating NUL found below must come from GetString.
    buffer.fill('#');
    // 64 is one more than the 63 characters that fit, so a caller can tell a cut value from one of
    // exactly 63, which reports 63.
    EXPECT_EQ(ini.GetString("Text", "Long", &buffer), 64) << "the length is reported up to 64";
    EXPECT_EQ(std::string(buffer.data()), std::string(63, 'x')) << "cut to 63 characters and a NUL";
    EXPECT_EQ(ini.GetString("Text", "Long", nullptr), 100) << "no buffer: the whole length";
    EXPECT_EQ(ini.GetString("Text", "Exactly63", &buffer), 63);
    EXPECT_EQ(std::string(buffer.data()), std::string(63, 'y'));
    // A missing key also empties the buffer, which still held the 63 y's.
    EXPECT_EQ(ini.GetString("Text", "Missing", &buffer), 0);
    EXPECT_EQ(buffer[0], '\0');

    EXPECT_EQ(ini.ReadString("Text", "Long", "d"), longValue);
    // Only the first equals sign separates key from value; later ones, the percent sign and the
    // semicolon belong to the value.
    EXPECT_EQ(ini.ReadString("Text", "Formula", "d"), "a=b%c;d");
    EXPECT_EQ(ini.ReadString("Text", "Chinese", "d"), "设备已断开连接");
    EXPECT_EQ(ini.ReadString("Text", "Missing", "fallback"), "fallback");
}

TEST_F(IniPeer, ConfigparserReadsWhatCIniWrote)
{
    // An existing file of configparser's, so that CIni must keep what it does not touch.
    ASSERT_EQ(RunPeer({"write", m_file, "SAVE_CFG", "StoreMode", "1", "Other", "Keep", "this text"}), 0);
    CIni ini(m_file);
    // The writes cover three cases: replacing a value, adding keys to an existing section, and
    // starting a new section (Item_Normal).
    ASSERT_TRUE(ini.WriteInt("SAVE_CFG", "StoreMode", 3));
    ASSERT_TRUE(ini.WriteInt("SAVE_CFG", "SplitStore", 0));
    ASSERT_TRUE(ini.WriteInt("SAVE_CFG", "StoreTimeS", -59));
    // INT_MIN is the edge case for number formatting, as its positive counterpart does not fit in
    // an int.
    ASSERT_TRUE(ini.WriteInt("Item_Normal", "ItemIndex5", INT_MIN));
    ASSERT_TRUE(ini.WriteInt("Item_Normal", "ItemIndex0", INT_MAX));
    // In the Windows profile functions a null key deletes the section. Here the call is refused,
    // and the check below still finds SAVE_CFG's keys.
    EXPECT_FALSE(ini.WriteInt("SAVE_CFG", nullptr, 1)) << "never a whole section by accident";

    EXPECT_EQ(RunPeer({"check",       m_file,                      //
                       "SAVE_CFG",    "StoreMode",  "3",           //
                       "SAVE_CFG",    "SplitStore", "0",           //
                       "SAVE_CFG",    "StoreTimeS", "-59",         //
                       "Item_Normal", "ItemIndex5", "-2147483648", //
                       "Item_Normal", "ItemIndex0", "2147483647",  //
                       "Other",       "Keep",       "this text"}),
              0);
    EXPECT_FALSE(ini.GetBool());
    EXPECT_EQ(ini.GetInt("Item_Normal", "ItemIndex5", 0), INT_MIN);
}

TEST_F(IniPeer, MissingFileGivesTheDefaults)
{
    CIni ini(m_file);
    EXPECT_EQ(ini.Path(), m_file);
    EXPECT_EQ(ini.GetAppVersion(), ORVIX_VERSION);
    EXPECT_TRUE(ini.GetBool()) << "a missing SplitStore counts as on";
    EXPECT_EQ(ini.GetInt("SAVE_CFG", "StoreMode", 4), 4);
    EXPECT_EQ(ini.GetString("SAVE_CFG", "StoreMode", nullptr), 0);
    EXPECT_EQ(ini.ReadString(nullptr, "Key", "d"), "d");
}

TEST(ParseIniBool, Values)
{
    // The cases fix the rule: empty text is true, as are the whole words "true" and "yes" in the
    // letter cases listed; otherwise the leading integer decides. So "5x" counts as 5 and "007" as
    // 7, both true, while "-0" is 0 and "truex" has no number, both false.
    const std::pair<const char*, bool> cases[] = {
        {"", true},       {"TRUE", true}, {"true", true}, {"True", true},  {"yes", true},
        {"YES", true},    {"1", true},    {"5x", true},   {"-1", true},    {" 2", true},
        {"007", true},    {"0", false},   {"00", false},  {"-0", false},   {"no", false},
        {"false", false}, {"abc", false}, {"y", false},   {"truex", false}};
    for (auto [text, expected] : cases)
        EXPECT_EQ(ParseIniBool(text), expected) << '"' << text << '"';
}

} // namespace
