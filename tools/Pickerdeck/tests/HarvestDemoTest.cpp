// The import from the instrument end to end: HarvestDemo drives the numeric report view's import tool,
// whose device browser downloads from the instruments' FTP test peer; the tool then imports what arrived.
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs HarvestDemo as a separate process and judges it by its exit code, its printed lines and the
// files it leaves behind. Each test lays out an instrument folder and a PC folder of its own.
// StartPeer serves the instrument folder over FTP and writes the port into the PC folder's
// Ftp.ini, so it has to come before RunDemo in a test that downloads. RunDemo points the demo at
// the PC folder and returns what it printed.
class HarvestDemoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's own name is part of the path, so tests of this fixture don't find each
        // other's files.
        m_base =
            fs::path(Utility::GetDataRoot()) / testing::UnitTest::GetInstance()->current_test_info()->name();
        m_root = m_base / "instrument";
        m_data = m_base / "pc";
        fs::create_directories(m_root);
        // Config must exist before StartPeer, because an ofstream doesn't create missing folders
        // and Ftp.ini would silently not be written.
        fs::create_directories(m_data / "Config");
        fs::create_directories(m_data / "app_data");
    }
    void TearDown() override
    {
        // 0 means no peer was started; kill with pid 0 would signal the test's own process group.
        if (m_ftp > 0) {
            ::kill(m_ftp, SIGTERM);
            support::WaitForExit(m_ftp, 10s);
        }
    }
    void StartPeer(const std::string& address)
    {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        // Port 0 lets the system pick a free port, so the real number has to be read back from the
        // script's output.
        m_ftp = support::Spawn({"/usr/bin/python3", FTP_SERVER_SCRIPT, "--root", m_root.string(), "--user",
                                "vexu", "--password", "vexu", "--address", address, "--port", "0"},
                               {}, out[1]);
        ::close(out[1]);
        std::string line;
        char c = 0;
        // The peer keeps running and its pipe stays open, so reading stops at the first newline
        // instead of at the end of the stream. The 20 second limit applies to each byte.
        pollfd wait{out[0], POLLIN, 0};
        while (::poll(&wait, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(out[0]);
        // rfind with position 0 is a prefix test. For "PORT 40001" the number starts at index 5,
        // which is what substr(5) writes below.
        ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
        std::ofstream(m_data / "Config" / "Ftp.ini")
            << "[FTP]\nUser=vexu\nPassword=vexu\nPort=" << line.substr(5) << "\n";
    }
    std::string RunDemo(const std::vector<std::string>& args, int expectedExit = 0)
    {
        std::vector<std::string> all = {Utility::GetProgramFolder() + "/HarvestDemo"};
        all.insert(all.end(), args.begin(), args.end());
        int out[2];
        if (::pipe(out) != 0)
            return {};
        const pid_t demo =
            support::Spawn(all,
                           {"ORVIX_DATA_DIR=" + m_data.string(), "QT_QPA_PLATFORM=offscreen",
                            "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1",
                            "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                           out[1]);
        ::close(out[1]);
        // The output is drained before the exit is waited for; the other way round, a demo that
        // fills the pipe would block and never exit.
        const std::string text = support::ReadUntilClosed(out[0], 180s);
        ::close(out[0]);
        EXPECT_EQ(support::WaitForExit(demo, 10s), expectedExit) << text;
        return text;
    }

    fs::path m_base, m_root, m_data;
    pid_t m_ftp = 0;
};

} // namespace

TEST_F(HarvestDemoTest, AnAnalysersRecordingIsDownloadedAndImported)
{
    fs::create_directories(m_root / "rec");
    // Three files of five frames each give the 15 frames expected at the end.
    const std::string command = std::string("/usr/bin/python3 ") + TABULON_RECORDING_SCRIPT + " " +
                                (m_root / "rec" / "run-").string() + " --files 3 --frames 5 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    StartPeer("127.0.3.146");
    // Row 0 is "..", so rows 1 to 3 are the three recordings in \rec.
    const std::string out = RunDemo({"--tool", "Harvester", "--device", "QW760@127.0.3.146",
                                     "--device-import", "--browse", "\\rec", "--download", "1", "2", "3"});
    EXPECT_NE(out.find("result 0\n"), std::string::npos) << out;
    for (const char* name : {"run-1.qwd", "run-2.qwd", "run-3.qwd"}) {
        const fs::path local = m_data / "app_data" / name;
        EXPECT_NE(out.find("file " + local.string() + "\n"), std::string::npos) << out;
        EXPECT_EQ(fs::file_size(local), fs::file_size(m_root / "rec" / name));
    }
    EXPECT_NE(out.find("frames 15\n"), std::string::npos) << out;
}

TEST_F(HarvestDemoTest, ARecordersFolderArrivesWholeAndOpensAsARecordSet)
{
    const fs::path recording = m_root / "recording-1";
    const pid_t sim = support::Spawn({Utility::GetProgramFolder() + "/qwsim", "--model", "MXR900",
                                      "--write-history", recording.string(), "--seconds", "2"});
    ASSERT_EQ(support::WaitForExit(sim, 60s), 0);
    StartPeer("127.0.3.147");
    // Without --browse the demo stays in the root folder, where row 1 is the recording's folder,
    // the one entry beside "..".
    const std::string out = RunDemo(
        {"--tool", "Harvester", "--device", "MXR900@127.0.3.147", "--device-import", "--download", "1"});
    EXPECT_NE(out.find("result 0\n"), std::string::npos) << out;
    // Five records a second of the recording.
    EXPECT_NE(out.find("records 10\n"), std::string::npos) << out;
    const fs::path local = m_data / "app_data" / "MXR_Download" / "recording-1";
    for (const auto& entry : fs::directory_iterator(recording))
        EXPECT_EQ(fs::file_size(local / entry.path().filename()), fs::file_size(entry.path()))
            << entry.path().filename();
}

// The QW750 tool's local import: its reader is read back as the QW750 reader it is (as the other type the
// sanitizer aborts the demo), each file and the frames of both.
TEST_F(HarvestDemoTest, TheQw750ToolsImportIsReadAsItsOwnReader)
{
    const fs::path recording = m_base / "qw750";
    const pid_t sim = support::Spawn({Utility::GetProgramFolder() + "/qwsim", "--model", "QW750", "--samples",
                                      "4", "--write-recording", recording.string(), "--frames", "6",
                                      "--files", "2", "--store-name", "run"});
    ASSERT_EQ(support::WaitForExit(sim, 60s), 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(recording))
        files.push_back(entry.path().string());
    // directory_iterator gives no fixed order, so the files are sorted to be handed over in the
    // same order on each run.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    const std::string out =
        RunDemo({"--tool", "Harvester_75", "--device", "QW750@127.0.0.1", "--local", files[0], files[1]});
    EXPECT_NE(out.find("result 0\n"), std::string::npos) << out;
    for (const std::string& file : files)
        EXPECT_NE(out.find("file " + file + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("frames 6\n"), std::string::npos) << out; // six frames over the two files
}

// Rows to download are numbers as the list shows them: a name is refused with the usage, never taken for
// row 0 ("..").
TEST_F(HarvestDemoTest, ANameIsNoRowToDownload)
{
    // "run1.qwd" has no leading number, "1x" leaves a character over and "-1" parses but is below
    // 0. Parsing fails before a connection is tried, so no peer is started; 2 is the usage exit
    // code.
    for (const char* row : {"run1.qwd", "1x", "-1"})
        RunDemo(
            {"--tool", "Harvester", "--device", "QW760@127.0.3.148", "--device-import", "--download", row},
            2);
}
