// RemoteProbe: a test aid that runs one viewer session without windows and prints what it learnt.
//   RemoteProbe <address> [--options <file>] [--user <name>] [--password <text>|-] [--shot <png>]
//               [--des-challenge]
// Prints "desktop <name> <w>x<h>", "security <type>" and "encodings <numbers received>"; on failure the
// failure text on standard error and exit code 1. "--password -" reads the password from standard input.
// --des-challenge answers security type 2 with RFC 6143's 16-byte answer (only to prove the cipher).
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"
#include "remote/core/LogonArguments.h"
#include "remote/core/ParseDisplay.h"
#include "remote/core/ViewerHost.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {

class ProbeHost : public remote::ViewerHost {
public:
    remote::ClientConnection* conn = nullptr;
    std::string user;
    std::string password;

    void PostUpdateRequest(int kind) override
    {
        if (conn)
            conn->OnUpdateRequestMessage(kind);
        std::scoped_lock lock(m_lock);
        if (kind == -1)
            ++m_updates;
        m_cv.notify_all();
    }
    // Marks what the updates have drawn, to know when the whole framebuffer has arrived once.
    void InvalidateRects(std::vector<remote::Rect> rects) override
    {
        std::scoped_lock lock(m_lock);
        for (const remote::Rect& r : rects)
            for (int y = std::max(0, r.top); y < std::min(m_h, r.bottom); ++y)
                for (int x = std::max(0, r.left); x < std::min(m_w, r.right); ++x)
                    if (!m_covered[std::size_t(y) * m_w + x]) {
                        m_covered[std::size_t(y) * m_w + x] = true;
                        ++m_coveredCount;
                    }
    }
    void SetSize(int w, int h)
    {
        std::scoped_lock lock(m_lock);
        m_w = w;
        m_h = h;
        m_covered.assign(std::size_t(w) * h, false);
        m_coveredCount = 0;
    }
    // A new pixel format (the automatic encoding choice) starts the framebuffer anew: its full update is
    // the one to wait for.
    void FramebufferRecreated() override
    {
        std::scoped_lock lock(m_lock);
        std::fill(m_covered.begin(), m_covered.end(), false);
        m_coveredCount = 0;
        m_updates = 0;
    }
    void Bell() override {}
    void ConnectionLost(int) override
    {
        std::scoped_lock lock(m_lock);
        m_lost = true;
        m_cv.notify_all();
    }
    void ShowWarning(std::string text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void StartTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    bool AskPassword(bool, std::string& p) override
    {
        p = password;
        return !password.empty();
    }
    bool AskLogon(bool, std::string& u, std::string& p) override
    {
        u = user;
        p = password;
        return !password.empty();
    }
    bool WaitForUpdate(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_lock);
        auto whole = [&] { return m_coveredCount == std::size_t(m_w) * m_h; };
        return m_cv.wait_for(lock, limit, [&] { return (m_updates > 0 && whole()) || m_lost; }) && !m_lost;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    int m_updates = 0;
    bool m_lost = false;
    int m_w = 0;
    int m_h = 0;
    std::vector<bool> m_covered;
    std::size_t m_coveredCount = 0;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: RemoteProbe <address> [--options <file>] [--user <name>] [--password <text>|-] "
                 "[--shot <png>] [--des-challenge]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string address, optionsFile, user, password, shot;
    bool desChallenge = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (a == "--options") {
            if (!next(optionsFile))
                return Usage();
        } else if (a == "--user") {
            if (!next(user))
                return Usage();
        } else if (a == "--password") {
            std::string arg;
            if (!next(arg) || !remote::PasswordFromArgument(arg, std::cin, password))
                return Usage();
        } else if (a == "--shot") {
            if (!next(shot))
                return Usage();
        } else if (a == "--des-challenge") {
            desChallenge = true;
        } else if (address.empty() && a.rfind("--", 0) != 0) {
            address = a;
        } else {
            return Usage();
        }
    }
    std::string host;
    int port = 0;
    if (address.empty() || !remote::ParseDisplay(address, host, port))
        return Usage();

    remote::RVWOptions options;
    options.AutoReconnect = 0;
    if (!optionsFile.empty())
        options.Load(optionsFile);
    ProbeHost probe;
    probe.user = user;
    probe.password = password;
    remote::ClientConnection conn(probe, options, host, port);
    probe.conn = &conn;
    conn.SetLogon(user, password);
    conn.SetStandardChallengeAnswer(desChallenge);
    int code = 0;
    try {
        conn.NegotiateConnection();
        std::printf("desktop %s %dx%d\n", conn.DesktopName().c_str(), conn.FbWidth(), conn.FbHeight());
        std::printf("security %u\n", conn.SecurityType());
        probe.SetSize(conn.FbWidth(), conn.FbHeight());
        conn.StartUpdateThread();
        if (!probe.WaitForUpdate(std::chrono::seconds(20)))
            throw remote::WarningException("No framebuffer update arrived");
        std::string encodings;
        for (uint32_t e = 0; e < 18; ++e)
            if (conn.RectanglesDecoded(e) > 0)
                encodings += " " + std::to_string(e);
        std::printf("encodings%s\n", encodings.c_str());
        if (!shot.empty()) {
            QImage image;
            conn.WithFramebuffer([&](const remote::Framebuffer* fb) {
                if (!fb)
                    return;
                image = QImage(fb->Width(), fb->Height(), QImage::Format_RGB32);
                for (int y = 0; y < fb->Height(); ++y)
                    for (int x = 0; x < fb->Width(); ++x)
                        image.setPixel(x, y, 0xFF000000u | fb->Rgb(x, y));
            });
            if (image.isNull() || !image.save(QString::fromStdString(shot), "PNG"))
                throw remote::WarningException("Cannot write " + shot);
        }
    } catch (const remote::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Text().c_str());
        code = 1;
    }
    std::fflush(stdout);
    conn.FinalClose();
    probe.conn = nullptr;
    return code;
}
