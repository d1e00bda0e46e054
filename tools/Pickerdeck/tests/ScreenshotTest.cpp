// The device file browser as a person sees it: HarvestDemo under an X server of the test's own imports
// from a simulated analyser's FTP service whose folder holds 3001 data files; the screen is taken while
// three of them download (screenshots/file-browser.png). The PC's time zone is Asia/Shanghai, so the
// listing's UTC midnight shows as 08:00.
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(PickerdeckScreenshots, BrowserOverThreeThousandEntriesWithDownloads)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "file-browser.png";
    fs::remove(shot);

    const fs::path base = fs::path(Utility::GetDataRoot()) / "shot";
    const fs::path folder = base / "instrument" / "records";
    const fs::path data = base / "pc";
    fs::create_directories(folder);
    fs::create_directories(data / "Config");
    fs::create_directories(data / "app_data");
    fs::create_directories(base / "run");
    fs::permissions(base / "run", fs::perms::owner_all);
    // 3001 entries, all modified at midnight UTC of 2024-01-01; sizes of every unit (the large ones
    // sparse), and three files of 150 000 bytes to download.
    std::tm midnight{};
    midnight.tm_year = 124;
    midnight.tm_mday = 1;
    const std::time_t stamp = ::timegm(&midnight);
    const uintmax_t sizes[] = {1024, 1536, 3u << 20, 5ull << 30, 150000, 150000, 150000};
    for (int i = 1; i <= 3001; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "run-%04d.qwd", i);
        const fs::path file = folder / name;
        std::ofstream(file).put('x');
        fs::resize_file(file, i <= 7 ? sizes[i - 1] : 2048 + static_cast<uintmax_t>(i));
        const utimbuf times{stamp, stamp};
        ::utime(file.c_str(), &times);
    }

    // The instrument's FTP service, slowed so that the downloads are seen running.
    int ftpOut[2];
    ASSERT_EQ(::pipe(ftpOut), 0);
    const pid_t ftp = support::Spawn({"/usr/bin/python3", FTP_SERVER_SCRIPT, "--root",
                                      (base / "instrument").string(), "--user", "vexu", "--password", "vexu",
                                      "--address", "127.0.3.145", "--port", "0", "--rate", "60000"},
                                     {}, ftpOut[1]);
    ::close(ftpOut[1]);
    std::string line;
    char c = 0;
    pollfd wait{ftpOut[0], POLLIN, 0};
    while (::poll(&wait, 1, 20000) > 0 && ::read(ftpOut[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    ::close(ftpOut[0]);
    ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
    std::ofstream(data / "Config" / "Ftp.ini")
        << "[FTP]\nUser=vexu\nPassword=vexu\nPort=" << line.substr(5) << "\n";

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t demo =
        support::Spawn({Utility::GetProgramFolder() + "/HarvestDemo", "--tool", "Harvester", "--device",
                        "QW760@127.0.3.145", "--device-import", "--browse", "\\records", "--download", "5",
                        "6", "7", "--screenshot", shot.string()},
                       {x.setting(), "ORVIX_DATA_DIR=" + data.string(), "QT_QPA_PLATFORM=xcb",
                        "TZ=Asia/Shanghai", "XDG_RUNTIME_DIR=" + (base / "run").string(),
                        "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1",
                        "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                       out[1]);
    ::close(out[1]);
    const std::string text = support::ReadUntilClosed(out[0], 180s);
    ::close(out[0]);
    EXPECT_EQ(support::WaitForExit(demo, 10s), 0) << text;
    ::kill(ftp, SIGTERM);
    support::WaitForExit(ftp, 10s);

    EXPECT_NE(text.find("screenshot " + shot.string()), std::string::npos) << text;
    // The three files arrived whole and were handed to the import (they are no recordings, so it fails).
    for (const char* name : {"run-0005.qwd", "run-0006.qwd", "run-0007.qwd"}) {
        EXPECT_EQ(fs::file_size(data / "app_data" / name), 150000u) << name;
        EXPECT_NE(text.find(std::string("file ") + (data / "app_data" / name).string()), std::string::npos)
            << text;
    }
    const QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 1280);
}
