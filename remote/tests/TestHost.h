#pragma once

#include "remote/core/ClientConnection.h"
#include "remote/core/ViewerHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace remote::test {

// A window layer without windows: update requests are answered at once on the calling thread, and the
// number of finished framebuffer updates can be waited for.
class TestHost : public ViewerHost {
public:
    ClientConnection* conn = nullptr;

    void PostUpdateRequest(int kind) override
    {
        if (conn)
            conn->OnUpdateRequestMessage(kind);
        std::scoped_lock lock(m_lock);
        if (kind == -1)
            ++m_updates;
        m_cv.notify_all();
    }
    void InvalidateRects(std::vector<Rect> rects) override
    {
        std::scoped_lock lock(m_lock);
        invalidated.insert(invalidated.end(), rects.begin(), rects.end());
    }
    void FramebufferRecreated() override {}
    void Bell() override { ++bells; }
    void ConnectionLost(int attemptsLeft) override
    {
        // The window layer's reconnection decision, made at once.
        if (reconnect && conn && conn->StartReconnect(attemptsLeft)) {
            ++reconnects;
            return;
        }
        std::scoped_lock lock(m_lock);
        lost = true;
        m_cv.notify_all();
    }
    void ShowWarning(std::string text) override
    {
        std::scoped_lock lock(m_lock);
        warnings.push_back(std::move(text));
    }
    void StartTimer(int id, unsigned ms) override
    {
        std::scoped_lock lock(m_lock);
        timersStarted.push_back({id, ms});
    }
    void KillTimer(int id) override
    {
        std::scoped_lock lock(m_lock);
        timersKilled.push_back(id);
    }
    bool AskYesNo(const std::string& text, const std::string&) override
    {
        std::scoped_lock lock(m_lock);
        questions.push_back(text);
        return answerYes;
    }
    bool AskPassword(bool passphrase, std::string& password) override
    {
        std::scoped_lock lock(m_lock);
        prompts.push_back(passphrase ? "passphrase" : "password");
        password = promptPassword;
        return promptOk;
    }
    bool AskLogon(bool unsecure, std::string& user, std::string& password) override
    {
        std::scoped_lock lock(m_lock);
        prompts.push_back(unsecure ? "logon unsecure" : "logon");
        user = promptUser;
        password = promptPassword;
        return promptOk;
    }
    int SelectSession(const std::vector<std::string>& names) override
    {
        std::scoped_lock lock(m_lock);
        sessions = names;
        return sessionChoice;
    }
    void ShowError(const std::string& text, const std::string&) override
    {
        std::scoped_lock lock(m_lock);
        errors.push_back(text);
    }

    // The local clipboard: what the session placed (counted) and what it reads.
    bool SetLocalClipboard(ClipboardContents contents) override
    {
        std::scoped_lock lock(m_lock);
        placed.push_back(std::move(contents));
        m_cv.notify_all();
        return true;
    }
    bool GetLocalClipboard(ClipboardContents& contents) override
    {
        std::scoped_lock lock(m_lock);
        contents = local;
        return true;
    }
    // Waits until the session placed n clipboard contents (or the connection was lost).
    bool WaitForPlaced(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, limit, [&] { return placed.size() >= n || lost; }) && placed.size() >= n;
    }
    std::vector<ClipboardContents> Placed()
    {
        std::scoped_lock lock(m_lock);
        return placed;
    }
    ClipboardContents local;

    // Waits until at least n updates have been read (or the connection was lost); false on time-out.
    bool WaitForUpdates(int n, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, limit, [&] { return m_updates >= n || lost; }) && m_updates >= n;
    }
    bool WaitForLost(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, limit, [&] { return lost; });
    }
    int Updates()
    {
        std::scoped_lock lock(m_lock);
        return m_updates;
    }

    std::atomic<int> bells{0};
    bool answerYes = false;
    // Answers of the credential prompts and the session list, and what was asked.
    bool promptOk = false;
    std::string promptUser;
    std::string promptPassword;
    int sessionChoice = 0;
    std::vector<std::string> questions;
    std::vector<std::string> prompts;
    std::vector<std::string> sessions;
    std::vector<std::string> errors;
    bool reconnect = false;
    std::atomic<int> reconnects{0};
    bool lost = false;
    std::vector<Rect> invalidated;
    std::vector<std::string> warnings;
    std::vector<std::pair<int, unsigned>> timersStarted;
    std::vector<int> timersKilled;

private:
    std::vector<ClipboardContents> placed;
    std::mutex m_lock;
    std::condition_variable m_cv;
    int m_updates = 0;
};

} // namespace remote::test
