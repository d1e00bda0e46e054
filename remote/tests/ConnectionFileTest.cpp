// Connection and options files, read back by Python's RawConfigParser, crudini and pycryptodome's DES:
// none of them shares code with the viewer.
#include "remote/core/ConnectionFile.h"
#include "remote/core/Credentials.h"

#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <sstream>

#include <fstream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace remote {
namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p.get()))
        out += buf;
    return out;
}

std::string Crudini(const std::string& file, const std::string& section, const std::string& key)
{
    return Shell("crudini --get '" + file + "' " + section + " " + key + " 2>&1");
}

std::string Folder()
{
    return std::getenv("ORVIX_DATA_DIR");
}

TEST(ConnectionFile, SuggestedNames)
{
    struct Case {
        int port;
        const char* name;
    };
    for (const Case& c : {Case{5901, "abcdefghij-1.rvw"}, Case{5999, "abcdefghij-99.rvw"},
                          Case{5900, "abcdefghij-5900.rvw"}, Case{6000, "abcdefghij-6000.rvw"}})
        EXPECT_EQ(SuggestedConnectionFileName("abcdefghijklmnopqrstu", c.port), c.name) << c.port;
}

TEST(ConnectionFile, PasswordOnlyAfterYesPrivateAndRevealedByDes)
{
    ConnectionFileData d;
    d.host = "bench-7";
    d.port = 5901;
    d.proxyHost = "relay";
    d.proxyPort = 5500;
    d.password = ObfuscatePassword("secret12");
    const std::string yes = Folder() + "/yes.rvw";
    ASSERT_TRUE(WriteConnectionFile(yes, d, true, RVWOptions{}));
    struct stat st {};
    ASSERT_EQ(::stat(yes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(yes + ".writing"));
    // The masked password is DES with the built-in key, each key byte bit-mirrored.
    const std::string py =
        "import configparser\n"
        "from Cryptodome.Cipher import DES\n"
        "c = configparser.RawConfigParser(); c.read('" +
        yes +
        "')\n"
        "k = bytes(int('{:08b}'.format(b)[::-1], 2) for b in bytes.fromhex('a3c91f7e0d58b264'))\n"
        "p = DES.new(k, DES.MODE_ECB).decrypt(bytes.fromhex(c['connection']['password']))\n"
        "print(c['connection']['host'], c['connection']['port'], c['connection']['proxyhost'], "
        "p.rstrip(b'\\0').decode())\n";
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"" + py + "\""), "bench-7 5901 relay secret12\n");

    const std::string no = Folder() + "/no.rvw";
    ASSERT_TRUE(WriteConnectionFile(no, d, false, RVWOptions{}));
    EXPECT_EQ(Crudini(no, "connection", "password"), "\n");
    ConnectionFileData back;
    back.password = ObfuscatePassword("stale");
    ASSERT_EQ(ReadConnectionFile(no, back, nullptr), 0);
    EXPECT_EQ(back.password[0], 0);
    ASSERT_EQ(ReadConnectionFile(yes, back, nullptr), 0);
    EXPECT_EQ(RevealPassword(back.password), "secret12");
    EXPECT_EQ(back.proxyPort, 5500);

    // One password in 256 masks to a first byte of zero ("pw294" to 003855c4764608cd, by pycryptodome's
    // DES): it is a password all the same.
    d.password = ObfuscatePassword("pw294");
    const std::string zero = Folder() + "/zero-first.rvw";
    ASSERT_TRUE(WriteConnectionFile(zero, d, true, RVWOptions{}));
    EXPECT_EQ(Crudini(zero, "connection", "password"), "003855c4764608cd\n");
    ASSERT_EQ(ReadConnectionFile(zero, back, nullptr), 0);
    EXPECT_EQ(RevealPassword(back.password), "pw294");

    const std::string noPort = Folder() + "/noport.rvw";
    WritePrivateProfileString("connection", "host", "x", noPort.c_str());
    EXPECT_EQ(ReadConnectionFile(noPort, back, nullptr), -1);
    // A port no server can have names none either (70000 would wrap to 4464).
    for (const char* port : {"0", "-1", "70000", "65536"}) {
        WritePrivateProfileString("connection", "port", port, noPort.c_str());
        EXPECT_EQ(ReadConnectionFile(noPort, back, nullptr), -1) << port;
    }
    WritePrivateProfileString("connection", "port", "65535", noPort.c_str());
    EXPECT_EQ(ReadConnectionFile(noPort, back, nullptr), 0);
}

TEST(ConnectionFile, OptionsAreClampedAndCompressLevelFollowsItsFlag)
{
    const std::string in = Folder() + "/in.rvw";
    Shell("crudini --set '" + in + "' options FileTransferTimeout 100 && crudini --set '" + in +
          "' options KeepAliveInterval 100 && crudini --set '" + in +
          "' options SocketKeepAliveTimeout -5 && crudini --set '" + in + "' connection port 5900");
    ConnectionFileData d;
    RVWOptions o;
    ASSERT_EQ(ReadConnectionFile(in, d, &o), 0);
    o.usecompresslevel = false;
    const std::string out = Folder() + "/out.rvw";
    ASSERT_TRUE(WriteConnectionFile(out, d, false, o));
    EXPECT_EQ(Crudini(out, "options", "FileTransferTimeout"), "60\n");
    EXPECT_EQ(Crudini(out, "options", "KeepAliveInterval"), "59\n");
    EXPECT_EQ(Crudini(out, "options", "SocketKeepAliveTimeout"), "0\n");
    EXPECT_NE(Crudini(out, "options", "compresslevel"), "6\n");
    EXPECT_EQ(Crudini(out, "options", "quality"), "6\n");
}

// Saving over a file keeps what else it holds (the default options file's discovery targets), replaces
// the password and drops a level whose flag is off, so that the next load does not turn it on again.
TEST(ConnectionFile, RewritingAFileKeepsItsOtherSections)
{
    const std::string file = Folder() + "/rewritten.rvw";
    std::remove(file.c_str());
    Shell("crudini --set '" + file + "' discovery Targets 10.0.0.255 && crudini --set '" + file +
          "' options compresslevel 3 && crudini --set '" + file + "' options quality 2 && crudini --set '" +
          file + "' connection password 0011223344556677");
    ConnectionFileData d;
    d.host = "bench-8";
    d.port = 5900;
    RVWOptions o;
    o.usecompresslevel = false;
    ASSERT_TRUE(WriteConnectionFile(file, d, false, o));
    EXPECT_EQ(Crudini(file, "discovery", "Targets"), "10.0.0.255\n");
    EXPECT_EQ(Crudini(file, "connection", "host"), "bench-8\n");
    EXPECT_EQ(Crudini(file, "connection", "password"), "\n");
    EXPECT_NE(Crudini(file, "options", "compresslevel"), "3\n");
    EXPECT_EQ(Crudini(file, "options", "quality"), "6\n");
    RVWOptions back;
    back.usecompresslevel = false;
    ASSERT_EQ(ReadConnectionFile(file, d, &back), 0);
    EXPECT_FALSE(back.usecompresslevel);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Connection files open with this program: the MIME type and the desktop entry under XDG_DATA_HOME,
// written only when they differ.
TEST(FileAssociation, WritesTheMimeTypeAndDesktopEntryWhenTheyDiffer)
{
    const std::string data = std::string(std::getenv("ORVIX_DATA_DIR")) + "/xdg-data";
    std::filesystem::remove_all(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string mime = data + "/mime/packages/farglass-rvw.xml";
    const std::string entry = data + "/applications/farglass-rvw.desktop";
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(RVWOptions::RegisterFileAssociation("/opt/far glass/Farglass"));
    EXPECT_NE(read(mime).find("<glob pattern=\"*.rvw\"/>"), std::string::npos) << read(mime);
    EXPECT_NE(read(mime).find("<comment>RVWviewer Config File</comment>"), std::string::npos);
    EXPECT_NE(read(entry).find("\nExec=\"/opt/far glass/Farglass\" -config %f\n"), std::string::npos)
        << read(entry);
    EXPECT_NE(read(entry).find("\nMimeType=application/x-rvwviewer-config;\n"), std::string::npos);

    // The same text again: the files stay as they are (a rewrite would rename a new file over them).
    const ino_t before = inode(entry);
    ASSERT_TRUE(RVWOptions::RegisterFileAssociation("/opt/far glass/Farglass"));
    EXPECT_EQ(inode(entry), before);
    EXPECT_FALSE(std::filesystem::exists(entry + ".new"));

    // Another program path: rewritten; a dollar, a quote and a backslash escaped for the quoted argument
    // and once more for the desktop's string rule; a percent doubled.
    ASSERT_TRUE(RVWOptions::RegisterFileAssociation("/srv/a$b\"c\\d%e/Farglass"));
    EXPECT_NE(inode(entry), before);
    EXPECT_NE(read(entry).find("\nExec=\"/srv/a\\\\$b\\\\\"c\\\\\\\\d%%e/Farglass\" -config %f\n"),
              std::string::npos)
        << read(entry);
    // A line break cannot stand in the entry: nothing is written.
    EXPECT_FALSE(RVWOptions::RegisterFileAssociation("/srv/x\nExec=/bin/evil"));
    EXPECT_EQ(read(entry).find("evil"), std::string::npos);
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace remote
