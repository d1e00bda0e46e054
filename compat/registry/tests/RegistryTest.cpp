// The registry stand-in: typed values round-trip through the ini file, a plain text written by earlier
// versions (the online storage dialog's store folder) reads as a string, and Python's RawConfigParser reads
// the same file.
#include "compat/registry/Registry.h"

#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace compat {
namespace {

class Registry : public testing::Test {
protected:
    // RegistryFile() looks at XDG_CONFIG_HOME first, so this keeps the tests away from the user's
    // own values; ORVIX_DATA_DIR must be set before the run.
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1); }
    // The file goes after each test, so the next one starts without values.
    void TearDown() override { std::remove(RegistryFile().c_str()); }
};

// The code is put between single quotes for the shell, so it must not hold one itself. Python's
// error output is not captured; a failure shows as missing text.
std::string Python(const std::string& code)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(("/usr/bin/python3 -c '" + code + "'").c_str(), "r"),
                                            ::pclose);
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p.get()))
        out += buf;
    return out;
}

TEST_F(Registry, ValuesKeepTheirTypeAndText)
{
    EXPECT_FALSE(RegistryKey::Open("Software\\Quillon\\RVWviewer\\MRU", false));
    auto key = RegistryKey::Open("Software\\Quillon\\RVWviewer\\MRU", true);
    ASSERT_TRUE(key);
    // These texts try the rules of SurvivesPlain: blanks at the ends, a leading quote, a type
    // prefix and a line end force the escaped form, while the address, the empty text and the last
    // one, with its inner ';' and lone '%', go out plain.
    const std::string texts[] = {
        "192.168.1.20",        "", " padded ", "\"quoted\"", "dword:not a number", "两行\n文字",
        "100% ; not a comment"};
    for (const std::string& t : texts) {
        ASSERT_TRUE(key->SetString("A", t));
        std::string back;
        ASSERT_TRUE(key->GetString("A", back)) << t;
        EXPECT_EQ(back, t);
        EXPECT_EQ(key->TypeOf("a"), RegistryType::String) << "names ignore letter case";
    }
    ASSERT_TRUE(key->SetDword("ClipboardPrefs", 0xDEADBEEF));
    uint32_t d = 0;
    EXPECT_TRUE(key->GetDword("ClipboardPrefs", d));
    EXPECT_EQ(d, 0xDEADBEEFu);
    std::string wrongType;
    EXPECT_FALSE(key->GetString("ClipboardPrefs", wrongType));

    const std::vector<uint8_t> bytes{0, 1, 0x7f, 0x80, 0xff};
    ASSERT_TRUE(key->SetBinary("Bin", bytes));
    std::vector<uint8_t> b;
    EXPECT_TRUE(key->GetBinary("Bin", b));
    EXPECT_EQ(b, bytes);

    // No items and one empty item must stay apart: they are stored as "multi:" and "multi:|".
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, {""}, {"a|b", "", "c%d e"}, {"one"}}) {
        ASSERT_TRUE(key->SetMultiString("Multi", list));
        // The old item shows that the getter replaces the vector's content and does not append to
        // it.
        std::vector<std::string> m{"stale"};
        EXPECT_TRUE(key->GetMultiString("Multi", m));
        EXPECT_EQ(m, list);
    }
    EXPECT_TRUE(RegistryKey::Open("Software\\Quillon\\RVWviewer\\MRU", false));
    // The names come in the order of their first write; A was written seven times and keeps its
    // place.
    EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"A", "ClipboardPrefs", "Bin", "Multi"}));
    EXPECT_TRUE(key->DeleteValue("Bin"));
    EXPECT_EQ(key->TypeOf("Bin"), RegistryType::None);
}

TEST_F(Registry, EarlierPlainValueReadsAsString)
{
    // What the online storage dialog wrote before it used the registry stand-in.
    const std::string file = RegistryFile();
    ::system(("mkdir -p \"$(dirname '" + file + "')\"").c_str());
    // Writes past RegistryKey, so the text gets no prefix, and the folder that WriteRaw would make
    // is made above.
    ASSERT_TRUE(WritePrivateProfileString("Software\\Tarvel\\OnLineSaveCfgPath", "OnLineSAVE_CFG",
                                          "/data/存储/run 1", file.c_str()));
    auto key = RegistryKey::Open("Software\\Tarvel\\OnLineSaveCfgPath", false);
    ASSERT_TRUE(key);
    std::string folder;
    EXPECT_TRUE(key->GetString("OnLineSAVE_CFG", folder));
    EXPECT_EQ(folder, "/data/存储/run 1");
}

TEST_F(Registry, PythonReadsTheFile)
{
    auto key = RegistryKey::Open("Software\\Quillon\\RVWviewer\\MRU", true);
    ASSERT_TRUE(key);
    key->SetString("index", "BA");
    key->SetString("A", "bench-1::5901");
    key->SetDword("N", 42);
    // RawConfigParser lowers option names, hence "a" and "n", and leaves values as text, so 42
    // comes back in hex with its prefix.
    const std::string out =
        Python("import configparser; c = configparser.RawConfigParser(); c.read(\"" + RegistryFile() +
               "\"); s = c[r\"Software\\Quillon\\RVWviewer\\MRU\"]; print(s[\"index\"], "
               "s[\"a\"], s[\"n\"])");
    EXPECT_EQ(out, "BA bench-1::5901 dword:0000002a\n");
}

} // namespace
} // namespace compat
