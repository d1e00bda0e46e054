// RemoteProbe: a test aid that runs one viewer session without windows and prints what it learnt.
//   RemoteProbe <address> [--options <file>] [--user <name>] [--password <text>|-] [--shot <png>]
//               [--des-challenge] [--keep-going] [file-transfer and chat steps...]
// Prints "desktop <name> <w>x<h>", "security <type>" and "encodings <numbers received>"; on failure the
// failure text on standard error and exit code 1. "--password -" reads the password from standard input.
// A step that fails (a transfer with an item refused or failed, a listing or a command the server refused)
// ends the probe with exit code 1; with --keep-going the steps after it still run, the code staying 1.
// --des-challenge answers security type 2 with RFC 6143's 16-byte answer (only to prove the cipher).
// Then the steps, in the order given, through the viewer's file transfer (remote paths with '\'):
//   --ls <remote folder>          prints "entry <name>|<size>|<folder or file>|<modified>" and "listed <n>"
//   --get <remote path> <folder>  downloads a file, or a folder given as "<parent>\[ <name> ]"; a file's
//                                 folder is listed first (unless it was the last listed), as the window
//                                 shows it, so that a folder asked for as a file is known as one
//   --put <local path> <remote folder>   uploads a file or a folder
//   --stop-after <bytes>          the next transfer is stopped once that many bytes are done
//   --mkdir <path>  --rm <path>  --mv <old> <new>   the remote commands (a folder as "[ name ]")
//   --chat <text>                 opens the chat, sends the text (a line feed added), waits for the answer,
//                                 closes the chat and waits for its end
// Every history line is printed as "history <text>", chat events as "chat ...".
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"
#include "remote/core/LogonArguments.h"
#include "remote/core/ParseDisplay.h"
#include "remote/core/ViewerHost.h"
#include "remote/core/filetransfer/FileTransfer.h"
#include "remote/core/filetransfer/TextChat.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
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

// The window thread of the probe: the update thread's messages 7 and 11 queue here and the main thread
// handles them in order, with the upload pump, while it waits for a step to finish.
class ExtensionQueue : public remote::ExtensionSink {
public:
    void ExtensionMessageArrived(remote::ExtensionMessage message) override
    {
        std::scoped_lock lock(m_lock);
        m_queue.push_back(std::move(message));
        m_cv.notify_all();
    }
    void ExtensionSessionEnded() override
    {
        std::scoped_lock lock(m_lock);
        m_ended = true;
        m_cv.notify_all();
    }
    // The next message, waiting at most until the deadline; empty on time-out or at the session's end.
    std::optional<remote::ExtensionMessage> Next(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_lock);
        m_cv.wait_until(lock, deadline, [&] { return !m_queue.empty() || m_ended; });
        if (m_queue.empty())
            return std::nullopt;
        remote::ExtensionMessage m = std::move(m_queue.front());
        m_queue.pop_front();
        return m;
    }
    bool Ended()
    {
        std::scoped_lock lock(m_lock);
        return m_ended && m_queue.empty();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<remote::ExtensionMessage> m_queue;
    bool m_ended = false;
};

class ProbeTransfer : public remote::filetransfer::TransferObserver, public remote::chat::ChatObserver {
public:
    remote::filetransfer::FileTransfer* ft = nullptr;
    std::optional<std::chrono::steady_clock::time_point> pumpAt;
    uint64_t stopAfter = 0;
    bool ended = false;
    bool listed = false;
    bool quiet = false; // a listing of the probe's own: its entries are not printed
    bool drives = false;
    int chatTexts = 0;
    bool chatClosed = false;
    bool chatFinished = false;

    void History(const std::string& line) override { std::printf("history %s\n", line.c_str()); }
    void Progress(uint64_t done, uint64_t) override
    {
        if (stopAfter > 0 && done >= stopAfter && ft) {
            stopAfter = 0;
            std::printf("stopping at %llu\n", (unsigned long long)done);
            ft->Stop();
        }
    }
    void AccessAnswered(bool granted) override { std::printf("access %s\n", granted ? "granted" : "denied"); }
    void VersionChanged(int version) override { std::printf("version %d\n", version); }
    void RemoteDrives(const std::vector<std::pair<std::string, std::string>>& items) override
    {
        for (const auto& [text, type] : items)
            std::printf("drive %s|%s\n", text.c_str(), type.c_str());
        drives = true;
    }
    void RemoteEntry(const remote::filetransfer::ListEntry& e) override
    {
        if (quiet)
            return;
        std::printf(
            "entry %s|%s|%s|%s\n", e.name.c_str(), remote::filetransfer::SizeText(e.size).c_str(),
            e.IsFolder() ? "folder" : "file",
            remote::filetransfer::DateText(remote::filetransfer::FiletimeToUnix(e.writeTime), true).c_str());
    }
    void RemoteListEnded(int count) override
    {
        if (!quiet)
            std::printf("listed %d\n", count);
        listed = true;
    }
    void RemoteStatus(const std::string& text) override
    {
        if (!quiet)
            std::printf("status %s\n", text.c_str());
    }
    void TransferEnded(bool stopped) override
    {
        std::printf("transfer ended%s\n", stopped ? " (stopped)" : "");
        ended = true;
    }
    void SchedulePump(int ms) override
    {
        if (ms < 0)
            pumpAt.reset();
        else
            pumpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    }
    void OpenRequested() override { std::printf("chat open requested\n"); }
    void CloseRequested() override
    {
        std::printf("chat closed by the server\n");
        chatClosed = true;
    }
    void Finished() override
    {
        std::printf("chat finished\n");
        chatFinished = true;
    }
    void Show(const std::string& name, const std::string& text, bool remote) override
    {
        std::printf("chat %s <%s>: %s\n", remote ? "in" : "out", name.c_str(), text.c_str());
        if (remote)
            ++chatTexts;
    }
};

// Handles queued messages and pump steps until done() holds (true), the session ends or time runs out.
bool RunUntil(ExtensionQueue& queue, ProbeTransfer& obs, remote::filetransfer::FileTransfer& ft,
              remote::chat::TextChat& chat, const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        if (obs.pumpAt && *obs.pumpAt <= now) {
            obs.pumpAt.reset();
            ft.PumpStep();
            std::fflush(stdout);
            continue;
        }
        auto until = end;
        if (obs.pumpAt && *obs.pumpAt < until)
            until = *obs.pumpAt;
        if (auto m = queue.Next(until)) {
            if (m->type == 7)
                ft.Handle(*m);
            else
                chat.Handle(*m);
            std::fflush(stdout);
        } else if (queue.Ended()) {
            // As the window does: whatever ran is closed (a partial download stays only for a resume).
            ft.SessionEnded();
            return done();
        }
    }
    return true;
}

struct Step {
    std::string what;
    std::vector<std::string> args;
};

// "C:\a\b" gives folder "C:\a\" and item "b"; "C:\a\[ b ]" a folder item.
void SplitRemote(const std::string& path, std::string& folder, std::string& item)
{
    const std::size_t cut = path.rfind('\\');
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    item = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithBackslash(std::string path)
{
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: RemoteProbe <address> [--options <file>] [--user <name>] [--password <text>|-] "
                 "[--shot <png>] [--des-challenge] [--ls <folder>] [--get <path> <folder>] [--put <path> "
                 "<folder>] [--stop-after <bytes>] [--mkdir <path>] [--rm <path>] [--mv <old> <new>] "
                 "[--chat <text>] [--keep-going]\n");
    return 2;
}

// False when the session could not go on (or a step failed without keepGoing); failed tells whether any
// step failed.
bool RunSteps(const std::vector<Step>& steps, ExtensionQueue& queue, ProbeTransfer& obs,
              remote::filetransfer::FileTransfer& ft, remote::chat::TextChat& chat, bool keepGoing,
              bool& failed)
{
    namespace fs = std::filesystem;
    const auto limit = std::chrono::seconds(120);
    auto run = [&](const std::function<bool()>& done) { return RunUntil(queue, obs, ft, chat, done, limit); };
    bool needFiles = false;
    for (const Step& s : steps)
        needFiles = needFiles || s.what != "--chat";
    if (needFiles) {
        ft.RequestAccess();
        if (!run([&] { return ft.AccessAnswered(); }) || !ft.AccessGranted()) {
            std::fprintf(stderr, "file transfer not allowed\n");
            return false;
        }
        if (!run([&] { return obs.drives; }))
            return false;
    }
    for (const Step& s : steps) {
        bool ok = true;
        bool stepFailed = false;
        if (s.what == "--stop-after") {
            obs.stopAfter = std::stoull(s.args[0]);
        } else if (s.what == "--ls") {
            obs.listed = false;
            ft.ListFolder(WithBackslash(s.args[0]));
            ok = run([&] { return obs.listed || !ft.Busy(); });
            // A listing that never started (the folder is missing, or the drive holds no medium) failed.
            stepFailed = !obs.listed;
        } else if (s.what == "--get" || s.what == "--put") {
            obs.ended = false;
            if (s.what == "--get") {
                std::string folder, item;
                SplitRemote(s.args[0], folder, item);
                const bool bracketed = item.size() >= 4 && item.rfind("[ ", 0) == 0 &&
                                       item.compare(item.size() - 2, 2, " ]") == 0;
                if (!bracketed && WithBackslash(ft.ListedFolder()) != WithBackslash(folder)) {
                    obs.quiet = true;
                    obs.listed = false;
                    ft.ListFolder(WithBackslash(folder));
                    ok = run([&] { return obs.listed || !ft.Busy(); });
                    obs.quiet = false;
                }
                std::string local = fs::absolute(s.args[1]).string();
                if (local.back() != '/')
                    local += '/';
                if (ok)
                    ft.Receive(folder, {item}, local);
            } else {
                const fs::path local = fs::absolute(s.args[0]);
                const std::string name = local.filename().string();
                const std::string item = fs::is_directory(local) ? "[ " + name + " ]" : name;
                ft.Send(local.parent_path().string() + "/", {item}, WithBackslash(s.args[1]));
            }
            ok = ok && run([&] { return obs.ended; });
            // A stop the probe was told to make is no failure.
            stepFailed = ft.LastTransferFailed() && !ft.LastTransferStopped();
        } else if (s.what == "--mkdir" || s.what == "--rm" || s.what == "--mv") {
            if (s.what == "--mkdir")
                ft.MakeFolder(s.args[0]);
            else if (s.what == "--rm")
                ft.Delete(s.args[0]);
            else if (!ft.Rename(s.args[0], s.args[1])) {
                std::printf("rename not sent\n");
                stepFailed = true;
            }
            ok = run([&] { return !ft.Busy(); });
            stepFailed = stepFailed || ft.LastCommandFailed();
        } else if (s.what == "--chat") {
            obs.chatTexts = 0;
            chat.Opened();
            chat.SendText(s.args[0] + "\n");
            ok = run([&] { return obs.chatTexts > 0 || obs.chatClosed; });
            if (ok && !obs.chatClosed)
                chat.ClosedByUser();
            ok = ok && run([&] { return obs.chatFinished; });
        }
        std::fflush(stdout);
        if (queue.Ended()) {
            std::fprintf(stderr, "the session ended during %s\n", s.what.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "%s did not finish\n", s.what.c_str());
            return false;
        }
        if (stepFailed) {
            std::fprintf(stderr, "%s failed\n", s.what.c_str());
            failed = true;
            if (!keepGoing)
                break;
        }
    }
    if (needFiles)
        ft.Close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string address, optionsFile, user, password, shot;
    bool desChallenge = false;
    bool keepGoing = false;
    std::vector<Step> steps;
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
        } else if (a == "--ls" || a == "--mkdir" || a == "--rm" || a == "--chat" || a == "--stop-after") {
            Step step{a, {""}};
            if (!next(step.args[0]))
                return Usage();
            steps.push_back(step);
        } else if (a == "--get" || a == "--put" || a == "--mv") {
            Step step{a, {"", ""}};
            if (!next(step.args[0]) || !next(step.args[1]))
                return Usage();
            steps.push_back(step);
        } else if (a == "--des-challenge") {
            desChallenge = true;
        } else if (a == "--keep-going") {
            keepGoing = true;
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
    ExtensionQueue queue;
    conn.SetExtensionSink(&queue);
    ProbeTransfer obs;
    remote::filetransfer::FileTransfer ft(conn, obs);
    obs.ft = &ft;
    remote::chat::TextChat chat(conn, obs, "probe");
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
        bool failed = false;
        if (!RunSteps(steps, queue, obs, ft, chat, keepGoing, failed) || failed)
            code = 1;
    } catch (const remote::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Text().c_str());
        code = 1;
    }
    std::fflush(stdout);
    conn.FinalClose();
    probe.conn = nullptr;
    return code;
}
