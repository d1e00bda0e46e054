// The module's own points dialog in the FFT view, in LiveViewDemo on the simulated QW760 under an X server of
// the test's own: choosing 200K there (key 24, its second soft key, down, Enter) reaches the instrument as
// the ribbon's 200K does, and the 100000-line updates are drawn; writes screenshots/fft-points-200k.png.
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAddress = "127.0.4.8";

// The instrument's answer to one query, on a link of the test's own.
std::string Ask(int port, const std::string& query)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, kAddress, &to.sin_addr);
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        const std::string line = query + ";";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char c = 0;
            pollfd p{fd, POLLIN, 0};
            while (::poll(&p, 1, 5000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
                reply += c;
        }
    }
    ::close(fd);
    return reply;
}

} // namespace

TEST(FftPointsDialog, Choosing200KTellsTheInstrumentAndItsUpdatesAreDrawn)
{
    support::SimProcess sim({"--address", kAddress, "--port", "0"});
    ASSERT_TRUE(sim.started());
    ASSERT_EQ(Ask(sim.port(), ":DISPlay:FFT:POINt?"), "20000");
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shot = support::ScreenshotFolder() / "fft-points-200k.png";
    const support::DemoRun demo = support::RunLiveViewDemo(
        x, support::DataRoot("fft-points"),
        {"--plugin", "Spectrapane", "--address", kAddress, "--port", std::to_string(sim.port()), "--start",
         "--keys", "24,50,274,11", "--seconds", "6", "--screenshot", shot.string()},
        ORVIX_GL_DRIVER, 150s);
    EXPECT_EQ(demo.code, 0);
    EXPECT_NE(demo.out.find("(200K)"), std::string::npos) << demo.out;
    // The ribbon's 20K was never used: the dialog's choice alone told the instrument.
    EXPECT_EQ(Ask(sim.port(), ":DISPlay:FFT:POINt?"), "200000");
    // The 50 Hz line of the 1 Hz lines stands left in the graph, in FFT1's orange.
    const QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());
    EXPECT_GT(support::CountPixels(screen, QRect(8, 600, 40, 90),
                                   [](const QColor& c) { return c.hsvSaturation() > 120 && c.value() > 80; }),
              20);
}
