/*
 * Runs one session's chat on three flags: conversation open, window up and window shown. The
 * window's calls and the server's messages in Handle change them, and each change is followed by
 * UpdatePause, which asks for the pause of screen updates only while all three are set. Text is
 * converted to the wire form on its way out and back on its way in.
 */
#include "remote/core/filetransfer/TextChat.h"

#include "remote/core/ClientConnection.h"
#include "remote/core/filetransfer/FileTransferMessage.h"
#include "remote/core/filetransfer/TextChatMessage.h"

namespace remote::chat {

namespace {

// The opening warning of a conversation that no data-stream plug-in protects.
constexpr char kUnencryptedWarning[] =
    "WARNING: By default, this session does not use any encryption whatsoever. Please do not use it to "
    "send sensitive data unless you are sure your connection is secure (by using an encryption plugin, for "
    "instance).\n\n";

std::string Limited(const std::string& name)
{
    return name.size() > 127 ? name.substr(0, 124) + "..." : name;
}

} // namespace

std::string TextChat::RemoteNameOf(const std::string& desktopName, std::string* captionName)
{
    std::string name = Limited(desktopName);
    if (captionName)
        *captionName = name;
    const std::size_t paren = name.find('(');
    // Position 0 is handled apart because paren - 1 would wrap around. "PC (1)" has its bracket at
    // 3 and is cut to "PC".
    if (paren != std::string::npos)
        name.resize(paren == 0 ? 0 : paren - 1);
    return name;
}

TextChat::TextChat(ClientConnection& connection, ChatObserver& observer, const std::string& localName)
    : m_conn(connection), m_observer(observer), m_localName(Limited(localName))
{
}

std::string TextChat::OpeningText() const
{
    return m_conn.PluginActive() ? std::string() : std::string(kUnencryptedWarning);
}

void TextChat::UpdatePause()
{
    m_conn.SetUpdatePause(ClientConnection::kPauseForChat, m_open && m_windowUp && m_shown);
}

void TextChat::Opened()
{
    const std::string desktop = filetransfer::WireToLocal(m_conn.DesktopName());
    m_remoteName = RemoteNameOf(desktop, &m_captionName);
    m_open = true;
    m_windowUp = true;
    m_shown = true;
    UpdatePause();
    const auto h = EncodeHeader(kChatOpen);
    m_conn.WriteExactTyped(h.data(), kMessageType, h.size());
}

void TextChat::ClosedByUser()
{
    m_windowUp = false;
    UpdatePause();
    const auto h = EncodeHeader(kChatClose);
    m_conn.WriteExactTyped(h.data(), kMessageType, h.size());
}

void TextChat::SetShown(bool shown)
{
    const bool was = m_shown;
    m_shown = shown;
    UpdatePause();
    // Only the change from shown to hidden asks for an update; a repeated false does not.
    if (was && !shown)
        m_conn.OnUpdateRequestMessage(-1);
}

void TextChat::SendText(const std::string& text)
{
    std::string wire = filetransfer::LocalToWire(text);
    if (wire.size() > kMaxText - 1)
        wire.resize(kMaxText - 1);
    // Shown from the wire bytes, not from the text passed in, so the user sees the cut as well.
    m_observer.Show(m_localName, filetransfer::WireToLocal(wire), false);
    const auto h = EncodeHeader(uint32_t(wire.size()));
    // Lives until the function returns, so the hold spans the header and the text that must follow
    // it.
    const auto whole = m_conn.HoldSend();
    m_conn.WriteExactTyped(h.data(), kMessageType, h.size(), !wire.empty());
    if (!wire.empty())
        m_conn.WriteExact(wire.data(), wire.size(), false);
}

void TextChat::Handle(const ExtensionMessage& m)
{
    if (m.type != kMessageType)
        return;
    const uint32_t value = DecodeLength(m.header);
    if (value == kChatOpen) {
        m_observer.OpenRequested();
    } else if (value == kChatClose) {
        // Once the user has closed the window, the server's close changes nothing here. Otherwise
        // the state is settled before the observer is called.
        if (m_windowUp) {
            ClosedByServer();
            m_observer.CloseRequested();
        }
    } else if (value == kChatFinished) {
        if (m_open) {
            m_open = false;
            UpdatePause();
            m_observer.Finished();
            m_conn.OnUpdateRequestMessage(-1);
        }
    } else if (value >= 1 && value <= kMaxText && !m.dropped && m_windowUp) {
        // Arriving text counts a minimised window as shown again, so the pause is requested before
        // the text is displayed.
        m_shown = true;
        UpdatePause();
        m_observer.Show(m_remoteName, filetransfer::WireToLocal(std::string(m.data.begin(), m.data.end())),
                        true);
    }
}

void TextChat::SessionEnded()
{
    m_open = false;
    m_windowUp = false;
    UpdatePause();
}

} // namespace remote::chat
