#pragma once

#include "remote/core/filetransfer/ExtensionMessage.h"

#include <cstdint>
#include <string>

namespace remote {
class ClientConnection;
}

namespace remote::chat {

// What the chat tells its window (or RemoteProbe); called on the window thread.
class ChatObserver {
public:
    virtual ~ChatObserver() = default;
    // The server asks for the chat: open the window as the menu command does.
    virtual void OpenRequested() {}
    // The server closed the chat: close the window without answering.
    virtual void CloseRequested() {}
    // The server ended the chat (screen updates resume).
    virtual void Finished() {}
    // A text to show under a name (UTF-8); remote texts in red, own ones in blue. The window shows it and
    // comes to the front for a remote text.
    virtual void Show(const std::string& name, const std::string& text, bool remote) = 0;
};

// The text chat of one session (message 11). Runs on the window thread: received messages come through
// Handle (copies the update thread read whole). Texts are UTF-8 here and the 8-bit code page on the wire.
class TextChat {
public:
    TextChat(ClientConnection& connection, ChatObserver& observer, const std::string& localName);

    // The window opened (the open flag is set and ChatOpen goes out).
    void Opened();
    // The user closed the window: ChatClose goes out. The open flag stays until ChatFinished.
    void ClosedByUser();
    // The server's ChatClose closed the window: nothing is sent.
    void ClosedByServer()
    {
        m_windowUp = false;
        UpdatePause();
    }
    // The window was minimised (false) or shown again.
    void SetShown(bool shown);
    // Sends text (cut to 16383 bytes on the wire) and shows it under the local name.
    void SendText(const std::string& text);
    void Handle(const ExtensionMessage& message);
    void SessionEnded();

    bool Open() const { return m_open; }
    const std::string& RemoteName() const { return m_remoteName; }
    const std::string& LocalName() const { return m_localName; }
    // The remote name as the caption shows it (before the cut at "(").
    const std::string& CaptionName() const { return m_captionName; }
    // The conversation's opening warning when the session is not encrypted by a plug-in (else empty).
    std::string OpeningText() const;

    // The remote name of a desktop name: at most 127 characters (else the first 124 and "..."), cut at its
    // first "(" together with the character before it.
    static std::string RemoteNameOf(const std::string& desktopName, std::string* captionName = nullptr);

private:
    void UpdatePause();

    ClientConnection& m_conn;
    ChatObserver& m_observer;
    std::string m_localName;
    std::string m_remoteName;
    std::string m_captionName;
    bool m_open = false;
    bool m_windowUp = false;
    bool m_shown = true;
};

} // namespace remote::chat
