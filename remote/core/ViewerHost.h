#pragma once

#include "remote/core/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

// Clipboard contents as they travel between the session and the local clipboard: text in UTF-8 (no
// terminating zero), RTF and HTML bytes unchanged, the bitmap as a device-independent bitmap (its info
// header, any colour masks and table, then the pixels). An empty member is a format that is not there.
struct ClipboardContents {
    std::string text;
    std::string rtf;
    std::string html;
    std::string dib;
    bool Empty() const { return text.empty() && rtf.empty() && html.empty() && dib.empty(); }
};

// What a session needs of the windows that show it. The window layer implements it; tests and tools
// implement it without windows. Unless a method says otherwise it may be called from any thread (mostly
// the session's update thread) and must only hand the work to the window thread, never block on it.
class ViewerHost {
public:
    virtual ~ViewerHost() = default;

    // An update request for the window thread to send: kind 1 incremental, -1 the appropriate one, any other
    // value a full request. The window thread answers with ClientConnection::OnUpdateRequestMessage(kind).
    virtual void PostUpdateRequest(int kind) = 0;
    // Window rectangles (already scaled) whose pixels changed in the local framebuffer.
    virtual void InvalidateRects(std::vector<Rect> windowRects) = 0;
    // The local framebuffer was made anew (new size or pixel format): size the windows again.
    virtual void FramebufferRecreated() = 0;
    virtual void Bell() = 0;
    // The connection was lost; attemptsLeft reconnections are still allowed (the reconnection decision).
    virtual void ConnectionLost(int attemptsLeft) = 0;
    // A warning box to show at once (the text of a lost connection).
    virtual void ShowWarning(std::string text) = 0;
    // Puts the server's clipboard on the local clipboard (called on the update thread; the window thread
    // does the work). False when there is no local clipboard.
    virtual bool SetLocalClipboard(ClipboardContents contents)
    {
        (void)contents;
        return false;
    }
    // Reads the local clipboard (called on the window thread). False when there is none.
    virtual bool GetLocalClipboard(ClipboardContents& contents)
    {
        (void)contents;
        return false;
    }
    // The server's cursor shape or position changed.
    virtual void CursorChanged() {}
    // The instrument switched front-panel LED led on or off (0: every LED, always off). Called on the update
    // thread.
    virtual void PanelLed(uint32_t led, bool lit)
    {
        (void)led;
        (void)lit;
    }
    // A ServerState message changed the input or keep-alive state (the toolbar is rebuilt).
    virtual void ServerStateChanged() {}
    // Timers of the viewer window: after StartTimer the window thread calls ClientConnection::OnTimer(id)
    // every ms milliseconds until KillTimer. Both may be called from any thread.
    virtual void StartTimer(int id, unsigned ms) = 0;
    virtual void KillTimer(int id) = 0;
    // A question during the handshake (called on the handshake's thread; may block for the answer).
    virtual bool AskYesNo(const std::string& text, const std::string& caption)
    {
        (void)text;
        (void)caption;
        return false;
    }
    // The credential prompts of the handshake (called on the handshake's thread; they block for the answer
    // and answer false, as Cancel does, when the session is being closed meanwhile).
    // The password alone; passphrase allows a long one (else at most 8 characters are typed).
    virtual bool AskPassword(bool passphrase, std::string& password)
    {
        (void)passphrase;
        (void)password;
        return false;
    }
    // User name and password; unsecure warns that the password travels unprotected.
    virtual bool AskLogon(bool unsecure, std::string& user, std::string& password)
    {
        (void)unsecure;
        (void)user;
        (void)password;
        return false;
    }
    // The server's list of sessions to join: the chosen entry's index + 1, or 0 for Cancel.
    virtual int SelectSession(const std::vector<std::string>& names)
    {
        (void)names;
        return 0;
    }
    // An error box shown during the handshake before it fails (may block until it is closed).
    virtual void ShowError(const std::string& text, const std::string& caption)
    {
        (void)text;
        (void)caption;
    }
};

} // namespace remote
