// The viewer's file transfer and text chat through RemoteProbe, against x11vnc (its file
// transfer, -ultrafilexfer) serving a folder, and against the Python peer (remote/testpeer/rfb_peer.py with
// rfb_extensions.py), which answers with Python's zlib and zipfile. Files are compared with cmp and diff -r,
// archives checked with unzip -t, and find shows that nothing lands outside the destination.
#include "remote/core/filetransfer/FileTransferMessage.h"
#include "remote/tests/X11Peer.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace remote::test {
namespace {

namespace fs = std::filesystem;

std::string Data()
{
    return std::getenv("ORVIX_DATA_DIR");
}

struct ProbeRun {
    int code = -1;
    std::string out;
    bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProbeRun Probe(int port, const std::vector<std::string>& args)
{
    std::string cmd = Quote(Utility::JoinPath(Utility::GetProgramFolder(), "RemoteProbe")) +
                      " 127.0.0.1::" + std::to_string(port);
    for (const std::string& a : args)
        cmd += " " + Quote(a);
    cmd += " 2>&1; echo \"exit $?\"";
    ProbeRun r;
    // A probe may sit silent through a whole transfer time-out (a stalled download) on a loaded machine.
    r.out = RunAndCapture({"sh", "-c", cmd}, {}, 60000);
    const auto at = r.out.rfind("exit ");
    if (at != std::string::npos)
        r.code = std::atoi(r.out.c_str() + at + 5);
    return r;
}

std::string Shell(const std::string& cmd)
{
    return RunAndCapture({"sh", "-c", cmd + " 2>&1; echo \"exit $?\""}, {});
}

void WriteRandom(const fs::path& file, std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(gen());
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The remote form of a local folder: x11vnc serves the whole file system as drive C:.
std::string Remote(const fs::path& local)
{
    std::string r = "C:" + local.string();
    std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// Every path below root, for a before-and-after comparison.
std::vector<std::string> Find(const fs::path& root)
{
    std::vector<std::string> all;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        all.push_back(it->path().string());
    std::sort(all.begin(), all.end());
    return all;
}

// ---------------------------------------------------------------------------------------------------
// x11vnc

class X11vncFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_peer = std::make_unique<X11vncPeer>(320, 200, X11vncSwitches{{"-ultrafilexfer"}});
    }
    static void TearDownTestSuite() { s_peer.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_peer->Ok()) << s_peer->error;
        m_root = fs::path(Data()) /
                 ("x11vnc-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        m_served = m_root / "served";
        m_local = m_root / "local";
        fs::create_directories(m_served / "sub");
        fs::create_directories(m_local);
        WriteRandom(m_served / "big.bin", 20 * 1000 * 1000, 7);
        std::ofstream(m_served / "a.txt") << "alpha\n";
        std::ofstream(m_served / "sub" / "b.txt") << "beta\n";
    }
    ProbeRun Probe(const std::vector<std::string>& args) { return test::Probe(s_peer->Port(), args); }

    static std::unique_ptr<X11vncPeer> s_peer;
    fs::path m_root, m_served, m_local;
};
std::unique_ptr<X11vncPeer> X11vncFiles::s_peer;

TEST_F(X11vncFiles, ListsDownloadsAndUploads)
{
    std::ofstream(m_local / "up.txt") << "sent by the viewer\n";
    const ProbeRun r = Probe({"--ls", Remote(m_served), "--get", Remote(m_served / "big.bin"),
                              m_local.string(), "--put", (m_local / "up.txt").string(), Remote(m_served)});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("entry big.bin|19.07 Mb|file|")) << r.out;
    EXPECT_TRUE(r.Has("entry a.txt|6 bytes|file|")) << r.out;
    EXPECT_TRUE(r.Has("entry sub|")) << r.out;
    EXPECT_TRUE(r.Has("listed 4")) << r.out; // "..", a.txt, big.bin, sub
    EXPECT_NE(
        Shell("cmp " + Quote((m_local / "big.bin").string()) + " " + Quote((m_served / "big.bin").string()))
            .find("exit 0"),
        std::string::npos);
    // x11vnc dates the file to the minute in its local time, as the process here reads it.
    struct stat src {
    }, got{};
    ASSERT_EQ(::stat((m_served / "big.bin").c_str(), &src), 0);
    ASSERT_EQ(::stat((m_local / "big.bin").c_str(), &got), 0);
    std::tm tm{};
    localtime_r(&src.st_mtime, &tm);
    tm.tm_sec = 0;
    const std::time_t minute = timegm(&tm);
    EXPECT_EQ(got.st_mtime, minute);
    EXPECT_EQ(ReadAll(m_served / "up.txt"), "sent by the viewer\n");
}

TEST_F(X11vncFiles, StoppedDownloadLeavesNoPartialFile)
{
    const ProbeRun r =
        Probe({"--stop-after", "3000000", "--get", Remote(m_served / "big.bin"), m_local.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("Transfer interrupted by user")) << r.out;
    EXPECT_TRUE(fs::is_empty(m_local)) << r.out;
}

// x11vnc answers a file it cannot open (a missing one, or a folder: it packs none) with the header alone,
// the size's high half left out; each refusal is reported with its name, nothing lands locally, and the
// session goes on to a normal download (the probe told to keep going, its code saying that steps failed).
TEST_F(X11vncFiles, RefusedDownloadsAreReportedAndTheSessionGoesOn)
{
    const ProbeRun r = Probe({"--keep-going", "--get", Remote(m_served / "missing.bin"), m_local.string(),
                              "--get", Remote(m_served) + "\\[ sub ]", m_local.string(), "--get",
                              Remote(m_served / "a.txt"), m_local.string()});
    ASSERT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.Has(Remote(m_served / "missing.bin") + " >  is not accessible on Remote Machine")) << r.out;
    EXPECT_TRUE(r.Has("ERROR: Remote Folder < " + Remote(m_served) + "\\sub > was not received")) << r.out;
    EXPECT_FALSE(r.Has("Receiving File < " + (m_local / "missing.bin").string())) << r.out;
    EXPECT_TRUE(r.Has("File < " + (m_local / "a.txt").string() + " > successfully RECEIVED")) << r.out;
    EXPECT_EQ(ReadAll(m_local / "a.txt"), "alpha\n");
    EXPECT_EQ(Find(m_local), std::vector<std::string>{(m_local / "a.txt").string()}) << r.out;
}

// x11vnc keeps a sent folder as the archive it received; fetched back by that name it unpacks into the same
// tree, empty folders included.
TEST_F(X11vncFiles, FolderSentAndFetchedBackKeepsItsTree)
{
    const fs::path tree = m_root / "tree";
    WriteRandom(tree / "deep" / "data.bin", 300000, 11);
    std::ofstream(tree / ".hidden") << "hidden\n";
    fs::create_directories(tree / "empty");
    fs::create_directories(tree / "deep" / "hollow" / "inner");
    const ProbeRun r = Probe({"--put", tree.string(), Remote(m_served), "--get",
                              Remote(m_served / "!XFTMDIR-tree.zip"), m_local.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("Local Folder < tree > successfully SENT.")) << r.out;
    EXPECT_TRUE(r.Has("Remote Folder < tree > successfully RECEIVED")) << r.out;
    // The archive as x11vnc stored it, listed by Info-ZIP's reader.
    const std::string listed = Shell("unzip -Z1 " + Quote((m_served / "!XFTMDIR-tree.zip").string()));
    for (const char* entry : {"empty/", "deep/hollow/", "deep/hollow/inner/", "deep/data.bin", ".hidden"})
        EXPECT_NE(listed.find(std::string(entry) + "\n"), std::string::npos) << entry << "\n" << listed;
    EXPECT_NE(
        Shell("diff -r " + Quote(tree.string()) + " " + Quote((m_local / "tree").string())).find("exit 0"),
        std::string::npos);
    std::vector<std::string> sent, received;
    for (const std::string& p : Find(tree))
        sent.push_back(fs::relative(p, tree).string());
    for (const std::string& p : Find(m_local / "tree"))
        received.push_back(fs::relative(p, m_local / "tree").string());
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(fs::is_directory(m_local / "tree" / "deep" / "hollow" / "inner"));
}

TEST_F(X11vncFiles, MakeFolderRenameDelete)
{
    const ProbeRun r = Probe({"--mkdir", Remote(m_served / "made"), "--mv", Remote(m_served / "a.txt"),
                              Remote(m_served / "renamed.txt"), "--rm", Remote(m_served / "sub" / "b.txt")});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_directory(m_served / "made")) << r.out;
    EXPECT_FALSE(fs::exists(m_served / "a.txt"));
    EXPECT_EQ(ReadAll(m_served / "renamed.txt"), "alpha\n");
    EXPECT_FALSE(fs::exists(m_served / "sub" / "b.txt")) << r.out;
}

bool SameBytes(const fs::path& a, const fs::path& b)
{
    return Shell("cmp " + Quote(a.string()) + " " + Quote(b.string())).find("exit 0") != std::string::npos;
}

// x11vnc reads no block checksums (their bytes would become messages of their own, and it would end the
// session): a partial file an earlier download left, shorter or longer than the file, is replaced by the
// file received whole.
TEST_F(X11vncFiles, PartialFilesOfEarlierDownloadsAreReceivedWhole)
{
    std::string partial = ReadAll(m_served / "big.bin").substr(0, 3 * 8192);
    partial += std::string(50000, 'q');
    std::ofstream(m_local / "!XFTMPFT-big.bin", std::ios::binary) << partial;
    std::ofstream(m_local / "!XFTMPFT-a.txt", std::ios::binary) << std::string(100000, 'z');
    const ProbeRun r = Probe({"--get", Remote(m_served / "big.bin"), m_local.string(), "--get",
                              Remote(m_served / "a.txt"), m_local.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(SameBytes(m_local / "big.bin", m_served / "big.bin")) << r.out;
    EXPECT_TRUE(SameBytes(m_local / "a.txt", m_served / "a.txt")) << r.out;
    EXPECT_EQ(Find(m_local),
              (std::vector<std::string>{(m_local / "a.txt").string(), (m_local / "big.bin").string()}));
}

// A download cut by the server's end (x11vnc killed halfway) keeps its part; the next download of the file,
// from a server that reads no checksums, receives it whole.
TEST_F(X11vncFiles, DownloadCutByKillingTheServerIsReceivedWholeNextTime)
{
    X11vncPeer doomed(320, 200, X11vncSwitches{{"-ultrafilexfer"}});
    ASSERT_TRUE(doomed.Ok()) << doomed.error;
    const fs::path part = m_local / "!XFTMPFT-big.bin";
    const std::string cmd = Quote(Utility::JoinPath(Utility::GetProgramFolder(), "RemoteProbe")) +
                            " 127.0.0.1::" + std::to_string(doomed.Port()) + " --get " +
                            Quote(Remote(m_served / "big.bin")) + " " + Quote(m_local.string()) + " 2>&1";
    ChildProcess first({"sh", "-c", cmd}, {}, true);
    bool cut = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cut && std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        if (fs::file_size(part, ec) >= 1000000 && !ec)
            cut = ::kill(doomed.ServerPid(), SIGKILL) == 0;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(cut) << "the download never had a megabyte to cut after";
    std::string out, line;
    while (first.ReadLine(line, 30000))
        out += line + "\n";
    first.Wait(30000);
    EXPECT_NE(out.find("the session ended during --get"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(part)) << out;
    ASSERT_LT(fs::file_size(part), fs::file_size(m_served / "big.bin")) << out;
    const ProbeRun r = Probe({"--get", Remote(m_served / "big.bin"), m_local.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(SameBytes(m_local / "big.bin", m_served / "big.bin")) << r.out;
    EXPECT_FALSE(fs::exists(part));
}

// x11vnc names files with the bytes Linux keeps, UTF-8: a name outside ASCII is listed as it is, received,
// and sent and made under that name.
TEST_F(X11vncFiles, NamesOutsideAsciiTravelAsTheServerKeepsThem)
{
    const std::string listed = "名字 中文.txt", sent = "上传 文件.txt", made = "新目录";
    std::ofstream(m_served / listed) << "中文内容\n";
    std::ofstream(m_local / sent) << "sent 上传\n";
    const ProbeRun r =
        Probe({"--ls", Remote(m_served), "--get", Remote(m_served / listed), m_local.string(), "--put",
               (m_local / sent).string(), Remote(m_served), "--mkdir", Remote(m_served / made)});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("entry " + listed + "|13 bytes|file|")) << r.out;
    EXPECT_EQ(ReadAll(m_local / listed), "中文内容\n");
    EXPECT_EQ(ReadAll(m_served / sent), "sent 上传\n");
    EXPECT_TRUE(fs::is_directory(m_served / made)) << r.out;
}

// A folder asked for by its plain name, as a file: x11vnc would announce its 4 KiB entry and then send
// nothing. The viewer, which listed the folder, refuses it before anything is written and says how.
TEST_F(X11vncFiles, FolderAskedForAsAFileIsRefusedWithoutAFile)
{
    const ProbeRun r = Probe({"--get", Remote(m_served / "sub"), m_local.string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.Has("ERROR: Remote Folder < " + Remote(m_served / "sub") +
                      " > was not received: the server sends no folder as a file, nor packed (it packs "
                      "none); receive the files in it one by one"))
        << r.out;
    EXPECT_FALSE(r.Has("Receiving File")) << r.out;
    EXPECT_TRUE(fs::is_empty(m_local)) << r.out;
}

// Each step that fails ends the probe with exit code 1, the steps after it not run; a stop it was told to
// make is no failure.
TEST_F(X11vncFiles, AFailedStepEndsTheProbe)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        int code;
    };
    const Case cases[] = {
        {"refused download", {"--get", Remote(m_served / "missing.bin"), m_local.string()}, 1},
        {"missing folder listed", {"--ls", Remote(m_served / "nothing")}, 1},
        {"missing file deleted", {"--rm", Remote(m_served / "missing.bin")}, 1},
        {"missing file renamed", {"--mv", Remote(m_served / "missing.bin"), Remote(m_served / "x.bin")}, 1},
        {"missing local file sent", {"--put", (m_local / "missing.bin").string(), Remote(m_served)}, 1},
        {"stopped download",
         {"--stop-after", "100000", "--get", Remote(m_served / "big.bin"), m_local.string()},
         0},
        {"download", {"--get", Remote(m_served / "a.txt"), m_local.string()}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = c.steps;
        // A download after the step runs only when the step did not fail.
        steps.insert(steps.end(), {"--get", Remote(m_served / "sub" / "b.txt"), m_local.string()});
        const ProbeRun r = Probe(steps);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out;
        EXPECT_EQ(fs::exists(m_local / "b.txt"), c.code == 0) << c.name << "\n" << r.out;
        fs::remove(m_local / "b.txt");
    }
}

// ---------------------------------------------------------------------------------------------------
// The Python peer

class PythonPeer {
public:
    explicit PythonPeer(const std::string& script)
        : m_child({"/usr/bin/python3", RFB_PEER, "--script", script}, {}, true)
    {
        m_port = ReadPeerPort(m_child);
    }
    int Port() const { return m_port; }
    // Everything the peer printed up to its end.
    std::string Output()
    {
        std::string line, all;
        while (m_child.ReadLine(line, 10000)) {
            all += line + "\n";
            if (line == "closed")
                break;
        }
        return all;
    }

private:
    ChildProcess m_child;
    int m_port = 0;
};

struct PeerCase {
    const char* name;
    // The peer's script; "@ROOT@" becomes the served folder.
    std::string script;
    // The probe's steps; "@LOCAL@" becomes the destination folder, "@ROOT@" the served one.
    std::vector<std::string> steps;
    // Lines that the probe (probe:) or the peer (peer:) must print, and must not (!probe:, !peer:).
    std::vector<std::string> expect;
    // Prepares the folders before the run (served root, local destination).
    void (*prepare)(const fs::path& root, const fs::path& local) = nullptr;
    // Checks the folders after the run.
    void (*check)(const fs::path& root, const fs::path& local, const fs::path& base) = nullptr;
};

void Replace(std::string& s, const std::string& what, const std::string& with)
{
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

void StandardTree(const fs::path& root, const fs::path&)
{
    WriteRandom(root / "data" / "f.bin", 100000, 3);
    std::ofstream(root / "data" / "tree" / "one.txt") << "one\n";
    fs::create_directories(root / "data" / "tree" / "deep");
    std::ofstream(root / "data" / "tree" / "deep" / "two.txt") << "two\n";
    std::ofstream(root / "data" / "tree" / ".hidden") << "hidden\n";
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    return ReadAll(a) == ReadAll(b) && fs::exists(a) && fs::exists(b);
}

// A served file and a local one named outside ASCII (the peer keeps its files under UTF-8 names).
void ChineseNames(const fs::path& root, const fs::path& local)
{
    StandardTree(root, local);
    fs::copy_file(root / "data" / "f.bin", root / "data" / "数据 文件.bin");
    std::ofstream(local / "上传.txt") << "sent 中\n";
}

void CheckChineseNames(const fs::path& root, const fs::path& local, const fs::path&)
{
    EXPECT_TRUE(SameFile(local / "数据 文件.bin", root / "data" / "f.bin"));
    EXPECT_EQ(ReadAll(root / "data" / "上传.txt"), "sent 中\n");
    EXPECT_TRUE(fs::is_directory(root / "data" / "新目录"));
}

bool SameTree(const fs::path& a, const fs::path& b)
{
    return Shell("diff -r " + Quote(a.string()) + " " + Quote(b.string())).find("exit 0") !=
           std::string::npos;
}

// The peer as the instrument's own server: it logs the viewer on with a user name and a password.
const std::string kInstrumentScript =
    R"({"layers":[{"offer":[2],"user":"ops","password":"pw"}],"files":{"root":"@ROOT@"}})";

const PeerCase kPeerCases[] = {
    {"Version1",
     R"({"still":true,"files":{"root":"@ROOT@","version":1}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@", "--get", "C:\\data\\[ tree ]", "@LOCAL@"},
     // 100000 bytes are 25 blocks of 4096: acknowledged after blocks 11 and 22; no checksums for the
     // partial file left beside the target; the folder asked for in parentheses.
     {"probe:version 1", "peer:ack 0\nack 0\n", "!peer:checksums", "peer:download C:\\data\\(tree) compress",
      "peer:sent 25 0 0 blocks"},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         std::ofstream(local / "!XFTMPFT-f.bin") << "old partial";
     },
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin"));
         EXPECT_TRUE(SameTree(local / "tree", root / "data" / "tree"));
     }},
    // The refusal here carries both halves of the size as -1; the session goes on to the next download.
    {"RefusalWithBothHalvesKeepsStep",
     R"({"files":{"root":"@ROOT@"}})",
     {"--keep-going", "--get", "C:\\data\\nothing.bin", "@LOCAL@", "--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"probe:ERROR: File < C:\\data\\nothing.bin >  is not accessible", "probe:successfully RECEIVED",
      "probe:exit 1"},
     StandardTree,
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin"));
         EXPECT_EQ(Find(local), std::vector<std::string>{(local / "f.bin").string()});
     }},
    {"Version3",
     R"({"files":{"root":"@ROOT@","version":3}})",
     {"--ls", "C:\\data"},
     {"probe:version 3", "peer:SessionOpen", "peer:SessionClose", "probe:entry f.bin|97.65 Kb|file|",
      "probe:entry tree|0 bytes|folder|", "probe:listed 3"},
     StandardTree,
     nullptr},
    // The instrument's own server (it logs the viewer on with a user name and a password) reads checksums.
    {"ResumeSkipsUnchangedAndTruncates",
     kInstrumentScript,
     {"--user", "ops", "--password", "pw", "--get", "C:\\data\\f.bin", "@LOCAL@"},
     // The partial file: the first 50000 bytes of the source, then 100000 others: six whole blocks are
     // unchanged, the file ends truncated to the source's 100000 bytes.
     {"peer:checksums 19 area 1096", "peer:sent 7 0 6 blocks", "probe:successfully RECEIVED"},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         std::string partial = ReadAll(root / "data" / "f.bin").substr(0, 50000);
         partial += std::string(100000, 'q');
         std::ofstream(local / "!XFTMPFT-f.bin", std::ios::binary) << partial;
     },
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin"));
         EXPECT_FALSE(fs::exists(local / "!XFTMPFT-f.bin"));
     }},
    {"SizeAbove4GiB",
     R"({"files":{"root":"@ROOT@","size":[1,5],"refuse_upload":true}})",
     {"--keep-going", "--get", "C:\\data\\f.bin", "@LOCAL@", "--put", "@LOCAL@/huge.bin", "C:\\data"},
     // The download announces 2^32 + 5 bytes and is accepted with the low half; the upload offer of a
     // sparse file of 2^32 + 10 bytes carries the high half apart.
     {"probe:(4.00 Gb) <<<", "peer:accepted 5", "peer:high 1 low 10",
      "probe:cannot be created on Remote Machine"},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         std::ofstream(local / "huge.bin");
         fs::resize_file(local / "huge.bin", (1ull << 32) + 10);
     },
     nullptr},
    {"FolderSentAndReceived",
     R"({"files":{"root":"@ROOT@"}})",
     {"--get", "C:\\data\\[ tree ]", "@LOCAL@", "--put", "@LOCAL@/out", "C:\\data"},
     {"probe:Remote Folder < tree > successfully RECEIVED", "peer:unpacked out",
      "probe:Local Folder < out > successfully SENT."},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         fs::create_directories(local / "out" / "inner");
         std::ofstream(local / "out" / "inner" / "x.txt") << "x\n";
         std::ofstream(local / "out" / ".dot") << "dot\n";
         WriteRandom(local / "out" / "r.bin", 30000, 9);
     },
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameTree(local / "tree", root / "data" / "tree"));
         EXPECT_FALSE(fs::exists(local / "!XFTMDIR-tree.zip"));
         EXPECT_TRUE(SameTree(root / "data" / "out", local / "out"));
         const std::string t = Shell("unzip -t " + Quote((root / "data" / "!XFTMDIR-out.zip").string()));
         EXPECT_NE(t.find("No errors detected"), std::string::npos) << t;
     }},
    {"UnchangedBlockBeyondTheBufferIgnored",
     R"({"files":{"root":"@ROOT@","hole":100000}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     // An "unchanged" block longer than any block the viewer takes moves nothing: the file is the source.
     {"probe:successfully RECEIVED"},
     StandardTree,
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin"));
     }},
    {"ShortDownloadIsNotComplete",
     R"({"files":{"root":"@ROOT@","size":[0,200000]}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     // 200000 bytes announced, the 100000 of the file sent, then the end: failed, the part kept for a resume.
     {"probe:ERROR: Transfer of File", "!probe:successfully RECEIVED"},
     StandardTree,
     [](const fs::path&, const fs::path& local, const fs::path&) {
         EXPECT_FALSE(fs::exists(local / "f.bin"));
         EXPECT_TRUE(fs::exists(local / "!XFTMPFT-f.bin") &&
                     fs::file_size(local / "!XFTMPFT-f.bin") == 100000);
     }},
    {"NameWithABackslashByte",
     // 乗 is 0x81 0x5C in the code page: its second byte is no separator.
     R"({"files":{"root":"@ROOT@","name":"C:\\data\\乗.bin"}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"probe:successfully RECEIVED"},
     StandardTree,
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "乗.bin", root / "data" / "f.bin"));
     }},
    {"HostileNameKeepsLastComponent",
     R"({"files":{"root":"@ROOT@","name":"..\\..\\../escape.bin"}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"probe:successfully RECEIVED"},
     StandardTree,
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "escape.bin", root / "data" / "f.bin"));
     }},
    {"HostileDotDotRefused",
     R"({"files":{"root":"@ROOT@","name":"C:\\data\\.."}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"probe:ERROR: Invalid remote file name", "peer:refused", "!probe:Insufficient free space"},
     StandardTree,
     [](const fs::path&, const fs::path& local, const fs::path&) { EXPECT_TRUE(fs::is_empty(local)); }},
    {"HostileTrailingSeparatorRefused",
     R"({"files":{"root":"@ROOT@","name":"C:\\data\\"}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"probe:ERROR: Invalid remote file name", "peer:refused"},
     StandardTree,
     [](const fs::path&, const fs::path& local, const fs::path&) { EXPECT_TRUE(fs::is_empty(local)); }},
    {"HostileArchiveFolderRefused",
     R"({"files":{"root":"@ROOT@","name":"C:\\data\\!XFTMDIR-...zip"}})",
     {"--get", "C:\\data\\[ tree ]", "@LOCAL@"},
     {"probe:ERROR: Invalid remote file name", "peer:refused"},
     StandardTree,
     [](const fs::path&, const fs::path& local, const fs::path&) { EXPECT_TRUE(fs::is_empty(local)); }},
    {"HostileArchiveEntriesRefused",
     R"({"files":{"root":"@ROOT@","archive":"@ROOT@/../evil.zip"}})",
     {"--get", "C:\\data\\[ tree ]", "@LOCAL@"},
     {"probe:ERROR during decompression of received Remote Folder < tree >"},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         // Entries that climb out of the folder and one with an absolute name, made by Python's zipfile
         // (Debian's zip refuses to store such names).
         const std::string py = "import zipfile\n"
                                "z = zipfile.ZipFile('" +
                                (root.parent_path() / "evil.zip").string() +
                                "', 'w')\n"
                                "z.writestr('ok.txt', 'fine')\n"
                                "z.writestr('../../outside.txt', 'escaped')\n"
                                "z.writestr('/tmp/absolute-farglass.txt', 'escaped')\n"
                                "z.close()\n";
         std::ofstream(root.parent_path() / "evil.py") << py;
         Shell("/usr/bin/python3 " + Quote((root.parent_path() / "evil.py").string()));
     },
     [](const fs::path&, const fs::path& local, const fs::path&) {
         EXPECT_FALSE(fs::exists(local / "tree"));
         EXPECT_FALSE(fs::exists(local / "!XFTMDIR-tree.zip"));
         EXPECT_FALSE(fs::exists("/tmp/absolute-farglass.txt"));
     }},
    {"IgnoredMessagesKeepTheSessionInStep",
     R"({"files":{"root":"@ROOT@","ignored":true}})",
     {"--ls", "C:\\data", "--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"peer:ignored sent", "probe:listed 3", "probe:successfully RECEIVED", "!probe:Rename failed"},
     StandardTree,
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin"));
     }},
    {"MakeFolderRenameDelete",
     R"({"files":{"root":"@ROOT@"}})",
     {"--keep-going", "--mkdir", "C:\\data\\made", "--mv", "C:\\data\\f.bin", "C:\\data\\g.bin", "--rm",
      "C:\\data\\[ tree ]", "--rm", "C:\\data\\missing.txt", "--mv", "C:\\data\\a", "C:\\data\\b*c"},
     {"probe:Folder < C:\\data\\made > has been created on the Remote Machine",
      "probe:Renamed REMOTE < C:\\data\\f.bin > to < C:\\data\\g.bin >",
      "probe:Unable to delete the folder < C:\\data\\tree > on the Remote Machine",
      "probe:Unable to delete the File < C:\\data\\missing.txt >", "probe:rename not sent", "probe:exit 1"},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         fs::remove_all(root / "data" / "tree" / "deep");
     },
     [](const fs::path& root, const fs::path&, const fs::path&) {
         EXPECT_TRUE(fs::is_directory(root / "data" / "made"));
         EXPECT_TRUE(fs::exists(root / "data" / "g.bin"));
         EXPECT_FALSE(fs::exists(root / "data" / "f.bin"));
         // The peer deletes only empty folders: the folder with files stays.
         EXPECT_TRUE(fs::exists(root / "data" / "tree"));
     }},
    // Names outside ASCII in the code page: with the instrument's own server by default, with another
    // server where the option says so.
    {"InstrumentKeepsTheCodePage",
     kInstrumentScript,
     {"--user", "ops", "--password", "pw", "--ls", "C:\\data", "--get", "C:\\data\\数据 文件.bin", "@LOCAL@",
      "--put", "@LOCAL@/上传.txt", "C:\\data", "--mkdir", "C:\\data\\新目录"},
     {"probe:entry 数据 文件.bin|97.65 Kb|file|", "peer:download C:\\data\\数据 文件.bin",
      "peer:received C:\\data\\上传.txt 9", "peer:mkdir C:\\data\\新目录", "probe:exit 0"},
     ChineseNames,
     CheckChineseNames},
    {"CodePageByOption",
     R"({"files":{"root":"@ROOT@"}})",
     {"--options", "@ROOT@/../names.rvw", "--ls", "C:\\data", "--get", "C:\\data\\数据 文件.bin", "@LOCAL@",
      "--put", "@LOCAL@/上传.txt", "C:\\data", "--mkdir", "C:\\data\\新目录"},
     {"probe:entry 数据 文件.bin|97.65 Kb|file|", "peer:received C:\\data\\上传.txt 9", "probe:exit 0"},
     [](const fs::path& root, const fs::path& local) {
         ChineseNames(root, local);
         std::ofstream(root.parent_path() / "names.rvw") << "[options]\nFileNameEncoding=2\n";
     },
     CheckChineseNames},
    // A server not known to read checksums gets none: the partial file is replaced by the whole file.
    {"NoChecksumsToAnotherServer",
     R"({"files":{"root":"@ROOT@"}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"!peer:checksums", "peer:sent 13 0 0 blocks", "probe:exit 0"},
     [](const fs::path& root, const fs::path& local) {
         StandardTree(root, local);
         std::ofstream(local / "!XFTMPFT-f.bin", std::ios::binary)
             << ReadAll(root / "data" / "f.bin").substr(0, 50000);
     },
     [](const fs::path& root, const fs::path& local, const fs::path&) {
         EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin"));
         EXPECT_FALSE(fs::exists(local / "!XFTMPFT-f.bin"));
     }},
    // A download the server ends before its first byte leaves no partial file: it would hold nothing.
    {"NothingReceivedLeavesNoFile",
     R"({"files":{"root":"@ROOT@","interrupt_after":0}})",
     {"--get", "C:\\data\\f.bin", "@LOCAL@"},
     {"probe:failed on Remote Machine. Canceled.", "probe:exit 1"},
     StandardTree,
     [](const fs::path&, const fs::path& local, const fs::path&) { EXPECT_TRUE(fs::is_empty(local)); }},
    {"AccessDenied",
     R"({"files":{"root":"@ROOT@","deny":true}})",
     {"--ls", "C:\\data"},
     {"probe:access denied", "probe:File Transfer permission denied"},
     StandardTree,
     nullptr},
};

// Each line "probe:<text>" or "peer:<text>" must be in that output; "!probe:" and "!peer:" must not.
void CheckLines(const std::vector<std::string>& expect, const std::string& probe, const std::string& peer)
{
    for (const std::string& e : expect) {
        const bool negative = e[0] == '!';
        const std::string where = e.substr(negative ? 1 : 0, e.find(':') - (negative ? 1 : 0));
        const std::string what = e.substr(e.find(':') + 1);
        const std::string& text = where == "probe" ? probe : peer;
        EXPECT_EQ(text.find(what) != std::string::npos, !negative) << e.substr(0, 100) << "\n--- probe:\n"
                                                                   << probe.substr(0, 4000) << "\n--- peer:\n"
                                                                   << peer;
    }
}

void PrintTo(const PeerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PeerFiles : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerFiles, Case)
{
    const PeerCase& c = GetParam();
    const fs::path base = fs::path(Data()) / (std::string("peer-") + c.name);
    fs::remove_all(base);
    const fs::path root = base / "served";
    const fs::path local = base / "local";
    fs::create_directories(root / "data");
    fs::create_directories(local);
    if (c.prepare)
        c.prepare(root, local);
    const std::vector<std::string> before = Find(base);
    std::string script = c.script;
    Replace(script, "@ROOT@", root.string());
    PythonPeer peer(script);
    ASSERT_NE(peer.Port(), 0);
    std::vector<std::string> steps = c.steps;
    for (std::string& s : steps) {
        Replace(s, "@LOCAL@", local.string());
        Replace(s, "@ROOT@", root.string());
    }
    const ProbeRun r = Probe(peer.Port(), steps);
    const std::string peerOut = peer.Output();
    CheckLines(c.expect, r.out, peerOut);
    if (c.check)
        c.check(root, local, base);
    // Nothing appeared outside the served folder and the destination.
    for (const std::string& p : Find(base)) {
        if (!std::binary_search(before.begin(), before.end(), p)) {
            EXPECT_TRUE(p.rfind(root.string(), 0) == 0 || p.rfind(local.string(), 0) == 0) << p;
        }
    }
    EXPECT_FALSE(fs::exists(base.parent_path() / "outside.txt"));
}

INSTANTIATE_TEST_SUITE_P(Table, PeerFiles, testing::ValuesIn(kPeerCases),
                         [](const testing::TestParamInfo<PeerCase>& i) { return std::string(i.param.name); });

// An interrupted download keeps its partial file; the next download of the name from the instrument's own
// server resumes from it.
TEST(PeerResume, InterruptedDownloadResumes)
{
    const fs::path base = fs::path(Data()) / "peer-resume";
    fs::remove_all(base);
    const fs::path root = base / "served", local = base / "local";
    fs::create_directories(root / "data");
    fs::create_directories(local);
    StandardTree(root, local);
    const std::string logon = R"({"layers":[{"offer":[2],"user":"ops","password":"pw"}],)";
    const std::string first = logon + R"("files":{"root":")" + root.string() + R"(","interrupt_after":5}})";
    {
        PythonPeer peer(first);
        const ProbeRun r = Probe(
            peer.Port(), {"--user", "ops", "--password", "pw", "--get", "C:\\data\\f.bin", local.string()});
        EXPECT_TRUE(r.Has("failed on Remote Machine. Canceled.")) << r.out;
        peer.Output();
    }
    ASSERT_EQ(fs::file_size(local / "!XFTMPFT-f.bin"), 5u * 8192);
    PythonPeer peer(logon + R"("files":{"root":")" + root.string() + R"("}})");
    const ProbeRun r =
        Probe(peer.Port(), {"--user", "ops", "--password", "pw", "--get", "C:\\data\\f.bin", local.string()});
    const std::string out = peer.Output();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(out.find("checksums 5"), std::string::npos) << out;
    EXPECT_NE(out.find("sent 8 0 5 blocks"), std::string::npos) << out;
    EXPECT_TRUE(SameFile(local / "f.bin", root / "data" / "f.bin")) << r.out;
    EXPECT_FALSE(fs::exists(local / "!XFTMPFT-f.bin"));
}

// A served tree and a local folder below the data folder's <name>, with an options file of that transfer
// time-out in seconds.
struct TimeoutRig {
    TimeoutRig(const char* name, int timeout) : base(fs::path(Data()) / name)
    {
        fs::remove_all(base);
        fs::create_directories(root / "data");
        fs::create_directories(local);
        StandardTree(root, local);
        std::ofstream(options) << "[options]\nFileTransferTimeout=" << timeout << "\n";
    }
    const fs::path base;
    const fs::path root = base / "served", local = base / "local", options = base / "options.rvw";
};

// A server that stops sending in the middle of a download: the session ends after the transfer time-out
// (3 s here; the check allows far more). Version 2 keeps the partial file for a resume; version 1 keeps
// none, and a session that ends during a download deletes it.
struct StallCase {
    const char* name;
    const char* folder;
    const char* files; // the peer's file settings beside its root
    bool keepsPartial;
};

const StallCase kStallCases[] = {
    {"KeepsThePartialFileForAResume", "peer-stall", R"("stall_after":3)", true},
    {"Version1LeavesNoPartialFile", "peer-stall-v1", R"("version":1,"stall_after":3)", false},
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

class StalledDownload : public testing::TestWithParam<StallCase> {};

TEST_P(StalledDownload, EndsAfterTheTransferTimeOut)
{
    const StallCase& c = GetParam();
    const TimeoutRig rig(c.folder, 3);
    PythonPeer peer(R"({"files":{"root":")" + rig.root.string() + R"(",)" + c.files + "}}");
    const auto start = std::chrono::steady_clock::now();
    const ProbeRun r = Probe(
        peer.Port(), {"--options", rig.options.string(), "--get", "C:\\data\\f.bin", rig.local.string()});
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("the session ended during --get")) << r.out;
    EXPECT_LT(seconds.count(), 40) << r.out;
    EXPECT_NE(peer.Output().find("stalled"), std::string::npos);
    if (!c.keepsPartial) {
        EXPECT_TRUE(fs::is_empty(rig.local)) << r.out;
        return;
    }
    // The three blocks the peer sent (fewer only when a loaded machine let a gap between them pass the
    // time-out), whole blocks each.
    const auto kept = fs::file_size(rig.local / "!XFTMPFT-f.bin");
    EXPECT_TRUE(kept > 0 && kept <= 3u * 8192 && kept % 8192 == 0) << kept;
}

INSTANTIATE_TEST_SUITE_P(Table, StalledDownload, testing::ValuesIn(kStallCases),
                         [](const testing::TestParamInfo<StallCase>& i) {
                             return std::string(i.param.name);
                         });

// The time-out holds only while a download runs: a server silent for longer once it ended keeps the session.
TEST(PeerTimeout, SilenceAfterADownloadKeepsTheSession)
{
    const TimeoutRig rig("peer-quiet", 2);
    PythonPeer peer(R"({"still":true,"files":{"root":")" + rig.root.string() +
                    R"("},"chat":{"answer":"late","delay":5}})");
    const ProbeRun r = Probe(peer.Port(), {"--options", rig.options.string(), "--get", "C:\\data\\f.bin",
                                           rig.local.string(), "--chat", "ping"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("chat in")) << r.out;
    EXPECT_TRUE(SameFile(rig.local / "f.bin", rig.root / "data" / "f.bin"));
    peer.Output();
}

// ---------------------------------------------------------------------------------------------------
// Chat

struct ChatCase {
    const char* name;
    std::string script;
    std::vector<std::string> expect; // as in PeerCase
};

const ChatCase kChatCases[] = {
    // Text both ways; the viewer closes, the server's ChatFinished resumes the screen updates.
    {"TextBothWaysViewerCloses",
     R"({"still":true,"chat":{"answer":"pong 你好"}})",
     {"peer:chat open\n", "peer:chat text ping\\n", "probe:chat out <probe>: ping",
      "probe:chat in <rfb peer>: pong 你好", "peer:chat close\nupdate", "probe:chat finished"}},
    // The server closes: the viewer sends nothing back.
    {"ServerCloses",
     R"({"chat":{"close":true}})",
     {"peer:chat text ping", "probe:chat closed by the server", "probe:chat finished", "!peer:chat close"}},
    // 16384 bytes are shown; 16385 are read and dropped, and the answer after them still arrives.
    {"LongTexts",
     R"({"chat":{"long":[16385,16384]}})",
     {"probe:chat in <rfb peer>: " + std::string(16384, 'x') + "\n", "!probe:" + std::string(16385, 'x'),
      "probe:chat finished"}},
};

void PrintTo(const ChatCase& c, std::ostream* os)
{
    *os << c.name;
}

class Chat : public testing::TestWithParam<ChatCase> {};

TEST_P(Chat, Case)
{
    const ChatCase& c = GetParam();
    PythonPeer peer(c.script);
    ASSERT_NE(peer.Port(), 0);
    const ProbeRun r = Probe(peer.Port(), {"--chat", "ping"});
    const std::string peerOut = peer.Output();
    EXPECT_EQ(r.code, 0) << r.out;
    CheckLines(c.expect, r.out, peerOut);
}

INSTANTIATE_TEST_SUITE_P(Table, Chat, testing::ValuesIn(kChatCases),
                         [](const testing::TestParamInfo<ChatCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------------
// The codec's texts and names

TEST(FileTransferCodec, SizeTextsAndNames)
{
    using filetransfer::SafeLastComponent;
    using filetransfer::SizeText;
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0 bytes"},
        {1024, "1024 bytes"},
        {1025, "1.00 Kb"},
        {1048576, "1024.00 Kb"},
        {1048577, "1.00 Mb"},
        {1ull << 30, "1024.00 Mb"},
        {(1ull << 30) + 1, "1.00 Gb"},
        {(5ull << 32) + (1ull << 29), "20.50 Gb"},
    };
    for (const auto& [n, text] : sizes)
        EXPECT_EQ(SizeText(n), text) << n;
    const std::pair<const char*, const char*> names[] = {
        {"C:\\a\\b.txt", "b.txt"}, {"a/../b", "b"}, {"..", ""},         {"C:\\a\\.", ""},
        {"C:\\a\\", ""},           {"x\x01y", ""},  {"plain", "plain"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(SafeLastComponent(path), name) << path;
    // A listing entry without data reads as the zero-filled record.
    const filetransfer::ListEntry none = filetransfer::ParseListEntry({});
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.size, 0u);
    // The detail is the one little-endian field: bytes 01 00 are detail 1, 00 01 detail 256.
    std::array<uint8_t, 12> h{7, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(filetransfer::DecodeHeader(h).detail, 1);
    h[2] = 0;
    h[3] = 1;
    EXPECT_EQ(filetransfer::DecodeHeader(h).detail, 256);
}

} // namespace
} // namespace remote::test
