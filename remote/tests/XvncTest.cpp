// RemoteProbe and the viewer's password answers against Xvnc (Debian's tigervnc-standalone-server), a
// server that speaks only RFC 6143: its VncAuth proves the DES, its refusals prove the failure paths.
#include "remote/tests/X11Peer.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace remote::test {
namespace {

constexpr int kW = 320;
constexpr int kH = 240;
const char* kPassword = "rig4pass";

std::string Dir()
{
    return std::getenv("ORVIX_DATA_DIR");
}

std::string PasswordFile()
{
    // vncpasswd -f turns the password on its input into the server's password file.
    const std::string file = Dir() + "/passwd";
    const std::string input = Dir() + "/passwd.txt";
    std::ofstream(input) << kPassword << "\n" << kPassword << "\n";
    RunAndCapture({"sh", "-c", "vncpasswd -f < '" + input + "' > '" + file + "'"}, {});
    return file;
}

struct Probe {
    int code = -1;
    std::string out;
};

// Runs RemoteProbe with the password on its standard input.
Probe RunProbe(int port, const std::string& password, std::vector<std::string> extra)
{
    const std::string input = Dir() + "/probe-input.txt";
    std::ofstream(input) << password << "\n";
    std::string cmd = "'" + Utility::JoinPath(Utility::GetProgramFolder(), "RemoteProbe") +
                      "' 127.0.0.1::" + std::to_string(port) + " --password - ";
    for (const std::string& e : extra)
        cmd += " '" + e + "'";
    cmd += " < '" + input + "' 2>&1; echo \"exit $?\"";
    Probe p;
    p.out = RunAndCapture({"sh", "-c", cmd}, {});
    const auto at = p.out.rfind("exit ");
    if (at != std::string::npos)
        p.code = std::atoi(p.out.c_str() + at + 5);
    return p;
}

std::string Rgb(const std::string& png)
{
    const std::string raw = png + ".rgb";
    RunAndCapture({"convert", png, "-depth", "8", "rgb:" + raw}, {});
    std::ifstream in(raw, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Xvnc : public testing::Test {
protected:
    // A fresh server per test: Xvnc blocks a host after a few failed logons.
    void SetUp() override
    {
        m_peer = std::make_unique<X11vncPeer>(
            kW, kH, std::vector<std::string>{"-SecurityTypes", "VncAuth", "-PasswordFile", PasswordFile()});
        ASSERT_TRUE(m_peer->Ok()) << m_peer->error;
    }
    std::unique_ptr<X11vncPeer> m_peer;
};

TEST_F(Xvnc, StandardAnswerWithTheRightPasswordShowsTheScreen)
{
    m_peer->ShowKnownPicture(Dir());
    const std::string shot = Dir() + "/probe.png";
    const Probe p = RunProbe(m_peer->Port(), kPassword, {"--des-challenge", "--shot", shot});
    ASSERT_EQ(p.code, 0) << p.out;
    EXPECT_NE(p.out.find("desktop "), std::string::npos) << p.out;
    EXPECT_NE(p.out.find(" 320x240\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("security 2\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("encodings "), std::string::npos) << p.out;
    const std::string imported = Dir() + "/import.png";
    RunAndCapture({"import", "-window", "root", imported}, {m_peer->DisplayEnv()});
    const std::string mine = Rgb(shot);
    ASSERT_EQ(mine.size(), std::size_t(kW * kH * 3));
    EXPECT_TRUE(mine == Rgb(imported)) << "the probe's picture differs from the display";
}

double Psnr(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        squares += d * d;
    }
    const double mse = squares / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The probe offering one encoding first: it names the encoding the server used, and its picture is the
// display's (exactly for ZRLE, within 30 dB for Tight with JPEG).
TEST_F(Xvnc, EachOfferedEncodingShowsTheScreen)
{
    m_peer->ShowKnownPicture(Dir());
    const std::string imported = Dir() + "/import.png";
    RunAndCapture({"import", "-window", "root", imported}, {m_peer->DisplayEnv()});
    const std::string display = Rgb(imported);
    struct Case {
        int encoding;
        const char* options;
        double minimumPsnr;
    } cases[] = {{16, "preferred_encoding=16\n", 99}, {7, "preferred_encoding=7\nquality=5\n", 30}};
    for (const Case& c : cases) {
        const std::string options = Dir() + "/probe-options.ini";
        std::ofstream(options) << "[options]\n" << c.options;
        const std::string shot = Dir() + "/probe-" + std::to_string(c.encoding) + ".png";
        const Probe p =
            RunProbe(m_peer->Port(), kPassword, {"--des-challenge", "--options", options, "--shot", shot});
        ASSERT_EQ(p.code, 0) << p.out;
        const auto at = p.out.find("encodings ");
        ASSERT_NE(at, std::string::npos) << p.out;
        const std::string used = p.out.substr(at + 9, p.out.find('\n', at) - at - 9) + " ";
        EXPECT_NE(used.find(" " + std::to_string(c.encoding) + " "), std::string::npos) << p.out;
        const double psnr = Psnr(Rgb(shot), display);
        EXPECT_GE(psnr, c.minimumPsnr) << "encoding " << c.encoding;
        std::printf("encoding %d: PSNR %.2f dB\n", c.encoding, psnr);
    }
}

TEST_F(Xvnc, FailuresTellTheServersReason)
{
    // A wrong password with the standard answer: the server's own reason.
    Probe p = RunProbe(m_peer->Port(), "wrongpwd", {"--des-challenge"});
    EXPECT_EQ(p.code, 1) << p.out;
    EXPECT_EQ(p.out.find("security 2"), std::string::npos);
    EXPECT_NE(p.out.find("uthentication"), std::string::npos) << p.out;
    // The viewer's own 36-byte answer is not RFC 6143's: result 1, told by the server's reason under 3.8.
    p = RunProbe(m_peer->Port(), kPassword, {"--user", "admin"});
    EXPECT_EQ(p.code, 1) << p.out;
    EXPECT_EQ(p.out.find("Empty password"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("uthentication"), std::string::npos) << p.out;
}

TEST(XvncTls, OnlyTlsTypesAreNotSupported)
{
    X11vncPeer peer(kW, kH, {"-SecurityTypes", "TLSNone,X509None"});
    ASSERT_TRUE(peer.Ok()) << peer.error;
    const Probe p = RunProbe(peer.Port(), "x", {});
    EXPECT_EQ(p.code, 1);
    EXPECT_NE(p.out.find("No supported authentication methods!"), std::string::npos) << p.out;
}

} // namespace
} // namespace remote::test
