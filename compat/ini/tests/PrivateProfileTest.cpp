/*
 * Tests the ini functions against real files, each test in a new folder of its own. Most checks
 * write a fixed sample, or build a file through the write function, and then compare single reads
 * or the exact bytes on disk. Further tests exchange a file with Python's configparser and let
 * several threads write at once.
 */
#include "compat/ini/PrivateProfile.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring UTF8ToWide(const std::string& s)
{
    return UTF8ToUnicode(s.c_str());
}

// Gives each test an empty folder and the path of a test.ini that does not exist yet, so a test
// that needs content calls write() first and the others see how a missing file is handled.
class Ini : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = Utility::GetDataRoot() + "/ini-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern + "/";
        m_file = m_dir + "test.ini";
    }
    // Binary mode, here and in contents(), keeps "\r\n" as it is, so line ends can be compared
    // exactly.
    void write(const std::string& text) const { std::ofstream(m_file, std::ios::binary) << text; }
    std::string contents() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string get(const char* section, const char* key, const char* def = "", uint32_t size = 256) const
    {
        // Filled with 'x' so that the NUL found at buffer[n] must have been written by the call.
        // The size must be at least 1: with 0 nothing is written and the check fails.
        std::vector<char> buffer(size + 1, 'x');
        uint32_t n = GetPrivateProfileString(section, key, def, buffer.data(), size, m_file.c_str());
        EXPECT_EQ(buffer[n], '\0');
        return std::string(buffer.data(), n);
    }

    std::string m_dir;
    std::string m_file;
};

// Each line serves a case below: Half has an opening quote and no closing one, Big is 2^32 + 1,
// Bare has no '=', and the blanks in "[ Other ]" are not part of the name. The tests of lists and
// writes also depend on the order of the lines.
const char* kSample = "; settings of the test\r\n"
                      "[Main]\r\n"
                      "  Name = Value One  \r\n"
                      "Quoted=\"  spaced  \"\r\n"
                      "Single='x'\r\n"
                      "Half=\"x\r\n"
                      "Empty=\r\n"
                      "Number=  42abc\r\n"
                      "Neg=-1\r\n"
                      "Big=4294967297\r\n"
                      "Word=abc\r\n"
                      "Path=C:\\data\\a b.csv\r\n"
                      "Bare\r\n"
                      "\r\n"
                      "[ Other ]\r\n"
                      "key=1\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

// Looks up single values, then the limits of the buffer, a missing file and a path with
// backslashes.
TEST_F(Ini, ReadCases)
{
    write(kSample);
    const ReadCase cases[] = {
        {"Main", "Name", "", "Value One"},
        {"MAIN", "name", "", "Value One"},       // names without regard to case
        {" Main\t", "\tName ", "", "Value One"}, // nor to blanks around them, as in writes
        {"Main", "Quoted", "", "  spaced  "},
        {"Main", "Single", "", "x"},
        {"Main", "Half", "", "\"x"},
        {"Main", "Empty", "def", ""},        // present but empty: not the default
        {"Main", "Missing", "def  ", "def"}, // trailing blanks of the default go
        {"Main", "Missing", nullptr, ""},
        {"Nope", "Name", "d", "d"},
        {"Other", "KEY", "", "1"},
        {"Main", "Path", "", "C:\\data\\a b.csv"},
        {"Main", "Bare", "d", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;

    char small[4];
    // Four characters hold three of "Value One" and the NUL.
    EXPECT_EQ(GetPrivateProfileString("Main", "Name", "", small, 4, m_file.c_str()), 3u);
    EXPECT_STREQ(small, "Val");
    EXPECT_EQ(GetPrivateProfileString("Main", "Name", "", small, 0, m_file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileString("Main", "Name", "", nullptr, 4, m_file.c_str()), 0u);
    // Size 1 has room for the NUL alone, so the value is cut to nothing; the default is not used,
    // as the key exists.
    EXPECT_EQ(get("Main", "Name", "def", 1), "");

    char none[16];
    // A missing file reads as empty, so the default comes back, and 8 is the length of "fallback".
    EXPECT_EQ(GetPrivateProfileString("Main", "Name", "fallback", none, 16, (m_dir + "missing.ini").c_str()),
              8u);
    EXPECT_STREQ(none, "fallback");
    // '\' in the file path is a folder separator.
    std::string backslashed = m_dir + "sub\\..\\test.ini";
    ::mkdir((m_dir + "sub").c_str(), 0755);
    // The path becomes "sub/../test.ini", which leads back to the sample. The folder sub has to
    // exist for the system to resolve it.
    EXPECT_EQ(GetPrivateProfileString("Other", "key", "", none, 16, backslashed.c_str()), 1u);
}

TEST_F(Ini, NameLists)
{
    write(kSample);
    char buffer[64];
    // With a null section the key is not looked at, and the default plays no part in a list.
    uint32_t n = GetPrivateProfileString(nullptr, "ignored", "d", buffer, sizeof buffer, m_file.c_str());
    // The length 12 is given because the literal contains NULs. n is 11, so n + 1 takes in the NUL
    // that ends the list.
    EXPECT_EQ(std::string(buffer, n + 1), std::string("Main\0Other\0\0", 12));
    n = GetPrivateProfileString("other", nullptr, "d", buffer, sizeof buffer, m_file.c_str());
    EXPECT_EQ(std::string(buffer, n + 1), std::string("key\0\0", 5));
    // A list that does not fit ends in two NULs and gives size - 2.
    n = GetPrivateProfileString(nullptr, nullptr, "", buffer, 7, m_file.c_str());
    EXPECT_EQ(n, 5u);
    // Five characters fit, "Main" and its NUL; the last two places are the closing NULs, so
    // nothing of "Other" shows.
    EXPECT_EQ(std::string(buffer, 7), std::string("Main\0O\0", 7).substr(0, 5) + std::string("\0\0", 2));
}

struct IntCase {
    const char* key;
    int def;
    unsigned expected;
};

// Covers leading digits, sign, wrap-around and the default. Big wraps to 4294967297 - 4294967296 =
// 1. Word and Name hold text without leading digits and give 0, while Empty gives the default 7.
TEST_F(Ini, IntCases)
{
    write(kSample);
    const IntCase cases[] = {
        {"Number", 7, 42u}, {"Neg", 7, 0xFFFFFFFFu}, {"Big", 7, 1u},
        {"Word", 7, 0u},    {"Empty", 7, 7u},        {"Missing", -3, static_cast<unsigned>(-3)},
        {"Name", 7, 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("Main", c.key, c.def, m_file.c_str()), c.expected) << c.key;
    // The wide form, with names in another case than the file's.
    EXPECT_EQ(GetPrivateProfileInt(L"other", L"key", 7, UTF8ToWide(m_file).c_str()), 1u);
}

// Makes the edits one after another on one file and then compares all of it, so an unwanted change
// to any other line shows.
TEST_F(Ini, WritesKeepTheRestOfTheFile)
{
    write(kSample);
    // The key keeps the file's spelling "Name", but the blanks around the name and value go, as
    // the line is written anew.
    EXPECT_TRUE(WritePrivateProfileString("main", "NAME", "changed", m_file.c_str()));
    // NewKey is expected after Bare, the last key of the section, and before the blank line that
    // follows it.
    EXPECT_TRUE(WritePrivateProfileString("Main", "NewKey", "n", m_file.c_str()));
    // Third is appended after Other with a blank line between. That blank line belongs to Other
    // and goes with it below, which leaves just the one that stood before "[ Other ]".
    EXPECT_TRUE(WritePrivateProfileString("Third", "a", "b", m_file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Main", "Word", nullptr, m_file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, m_file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Gone", nullptr, nullptr, m_file.c_str())); // nothing to remove
    EXPECT_EQ(contents(), "; settings of the test\r\n"
                          "[Main]\r\n"
                          "Name=changed\r\n"
                          "Quoted=\"  spaced  \"\r\n"
                          "Single='x'\r\n"
                          "Half=\"x\r\n"
                          "Empty=\r\n"
                          "Number=  42abc\r\n"
                          "Neg=-1\r\n"
                          "Big=4294967297\r\n"
                          "Path=C:\\data\\a b.csv\r\n"
                          "Bare\r\n"
                          "NewKey=n\r\n"
                          "\r\n"
                          "[Third]\r\n"
                          "a=b\r\n");
    EXPECT_EQ(get("Third", "A"), "b");
    EXPECT_EQ(get("Other", "key", "gone"), "gone");
}

TEST_F(Ini, WriteCreatesFileButNotFolder)
{
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", m_file.c_str()));
    // A new file has no line ends to follow and gets "\n".
    EXPECT_EQ(contents(), "[S]\nk=v\n");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (m_dir + "no/such.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", m_file.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
    // The lookup uses the other letter case for both names.
    EXPECT_EQ(compat::GetProfileText("s", "K", "d", m_file), "v");
    EXPECT_EQ(compat::GetProfileText("s", "none", "d", m_file), "d");
    // Names are taken without blanks around them, on the way in as on the way out.
    EXPECT_TRUE(WritePrivateProfileString(" T ", " k ", "w", m_file.c_str()));
    EXPECT_EQ(get(" T ", " k "), "w");
    EXPECT_EQ(compat::GetProfileText(" T", "k ", "d", m_file), "w");
}

// Writes and reads names and a value outside ASCII through the wide functions, then reads the same
// value as UTF-8.
TEST_F(Ini, WideTextRoundTrip)
{
    std::wstring file = UTF8ToWide(m_file);
    EXPECT_TRUE(WritePrivateProfileString(L"设置", L"名称", L"功率分析仪", file.c_str()));
    wchar_t buffer[8];
    // Five characters, though the value takes 15 bytes in the file: the result counts wchar_t.
    EXPECT_EQ(GetPrivateProfileString(L"设置", L"名称", L"", buffer, 8, file.c_str()), 5u);
    EXPECT_EQ(std::wstring(buffer), L"功率分析仪");
    // Size 3 leaves two characters and the NUL, so the cut falls between whole characters.
    EXPECT_EQ(GetPrivateProfileString(L"设置", L"名称", L"", buffer, 3, file.c_str()), 2u);
    EXPECT_EQ(std::wstring(buffer), L"功率");
    EXPECT_EQ(get("设置", "名称"), "功率分析仪"); // the file is UTF-8
}

// Shows that Python can read a file written here and that a file Python rewrites can be read here.
TEST_F(Ini, AgreesWithPythonConfigparser)
{
    ASSERT_TRUE(WritePrivateProfileString("SAVE_CFG", "StoreMode", "2", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("SAVE_CFG", "Name", "功率 %d", m_file.c_str()));
    // Interpolation is off so that "%d" stays plain text, and optionxform=str keeps the letter
    // case of keys. The script exits with 3 when a value differs. Python writes "key = value", so
    // the reads afterwards also cover blanks around '='.
    std::string script = "import configparser,sys\n"
                         "p=configparser.ConfigParser(interpolation=None); p.optionxform=str\n"
                         "p.read(sys.argv[1], encoding='utf-8-sig')\n"
                         "ok = p['SAVE_CFG']['StoreMode']=='2' and p['SAVE_CFG']['Name']=='功率 %d'\n"
                         "p['Peer']={'Written':'by python', 'Number':'17'}\n"
                         "p.write(open(sys.argv[1],'w',encoding='utf-8'))\n"
                         "sys.exit(0 if ok else 3)\n";
    std::string scriptFile = m_dir + "peer.py";
    std::ofstream(scriptFile) << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptFile + " " + m_file).c_str()), 0);
    EXPECT_EQ(get("peer", "written"), "by python");
    EXPECT_EQ(GetPrivateProfileInt("Peer", "Number", 0, m_file.c_str()), 17u);
    EXPECT_EQ(get("SAVE_CFG", "Name"), "功率 %d");
}

// Four threads add 25 different keys each to one section. Every write replaces the whole file, so
// a load and save not held under one lock would drop keys another thread had just added.
TEST_F(Ini, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileString("S", key.c_str(), "1", m_file.c_str());
            }
        });
    for (auto& w : writers)
        w.join();
    // The default is 0, so a lost key shows as 0 where 1 is expected.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(GetPrivateProfileInt("S", ("k" + std::to_string(t) + "_" + std::to_string(i)).c_str(),
                                           0, m_file.c_str()),
                      1u);
}

} // namespace
