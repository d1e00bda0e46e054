// Clipboard transfer in both directions: the plain cut-text messages (one text in the local 8-bit code
// page, GBK) and the extended form that reuses them with a negative length and carries text as UTF-8, RTF,
// HTML and a bitmap, zlib-compressed. The extended form is used once the server has sent one extended
// message.
#include "remote/core/ClientConnection.h"

#include "compat/registry/Registry.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace remote {

namespace {

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

// Converts between UTF-8 and the local 8-bit code page; a character the target cannot hold becomes '?'
// and a byte sequence the source does not allow is skipped, so a stray byte never loses the whole text.
std::string Convert(const std::string& in, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return in;
    std::string out;
    char buf[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, std::size_t(dst - buf));
        if (r == std::size_t(-1) && errno != E2BIG) {
            // EILSEQ: not representable or not valid; EINVAL: cut off at the end.
            if (errno == EILSEQ && std::strcmp(from, "UTF-8") == 0) {
                // Skip one whole UTF-8 character of the source and put a '?' in its place.
                std::size_t n = 1;
                while (n < left && (uint8_t(src[n]) & 0xC0) == 0x80)
                    ++n;
                src += n;
                left -= n;
                out += '?';
            } else {
                ++src;
                --left;
            }
        }
    }
    iconv_close(cd);
    return out;
}

std::string Utf8ToLocal(const std::string& s)
{
    return Convert(s, "GBK", "UTF-8");
}
std::string LocalToUtf8(const std::string& s)
{
    return Convert(s, "UTF-8", "GBK");
}

// Reads the inflated bytes of a provide payload; each read is exact, and nothing is inflated beyond what
// the caller asks for.
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, std::size_t size)
    {
        m_ok = m_init = inflateInit(&m_z) == Z_OK;
        m_z.next_in = const_cast<Bytef*>(data);
        m_z.avail_in = uInt(size);
    }
    ~PayloadReader()
    {
        if (m_init)
            inflateEnd(&m_z);
    }
    PayloadReader(const PayloadReader&) = delete;
    PayloadReader& operator=(const PayloadReader&) = delete;

    bool Read(void* dest, std::size_t n)
    {
        if (!m_ok)
            return false;
        m_z.next_out = static_cast<Bytef*>(dest);
        m_z.avail_out = uInt(n);
        while (m_z.avail_out > 0) {
            const int r = inflate(&m_z, Z_SYNC_FLUSH);
            if (r == Z_STREAM_END && m_z.avail_out > 0)
                return m_ok = false;
            if (r != Z_OK && r != Z_STREAM_END)
                return m_ok = false;
        }
        return true;
    }
    bool Read32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        v = Get32(b);
        return true;
    }

private:
    z_stream m_z{};
    bool m_init = false; // the stream is to be ended, also after a failed read
    bool m_ok = false;
};

} // namespace

ClientConnection::ExtClipboardState ClientConnection::ClipboardState() const
{
    std::scoped_lock lock(m_clipboardLock);
    return m_clip;
}

// The largest size of one format the viewer takes from the server: the largest of its own limits (a format
// it does not send unasked, such as the bitmap, may still arrive when it asks for every format).
static uint32_t ReceiveLimit(const ClientConnection::ExtClipboardState& c)
{
    uint32_t m = c.ownTextLimit;
    for (uint32_t v : {c.ownRtfLimit, c.ownHtmlLimit, c.ownDibLimit})
        if (v > m)
            m = v;
    return m;
}

void ClientConnection::ReadServerCutText()
{
    uint8_t m[7];
    ReadExact(m, 7);
    const uint32_t raw = Get32(m + 3);
    if (raw & 0x80000000u) {
        {
            std::scoped_lock lock(m_clipboardLock);
            m_clip.serverSupportsExtended = true;
        }
        ReadExtendedClipboard(~raw + 1);
        return;
    }
    if (raw > kMaxWorkBuffer)
        throw ErrorException(text::Message(50217), 50217);
    std::string textIn(raw, '\0');
    ReadExact(textIn.data(), raw);
    Log(6, "Read a %d-byte string\n", int(raw));
    UpdateLocalClipboard(std::move(textIn));
}

void ClientConnection::ReadExtendedClipboard(uint32_t length)
{
    Log(6, "Read remote extended clipboard change\n");
    uint64_t bound;
    {
        std::scoped_lock lock(m_clipboardLock);
        // Every format at its limit, the flags word, the sizes and the compressed stream's own few bytes.
        bound = uint64_t(ReceiveLimit(m_clip)) * 4 + 1024;
    }
    if (length > bound || length < 4) {
        // Too large to take (or without its flags word): read past it, the session goes on.
        Log(1, "Dropping an extended clipboard payload of %u bytes\n", length);
        uint8_t chunk[4096];
        uint64_t left = length;
        while (left > 0) {
            const std::size_t n = left > sizeof chunk ? sizeof chunk : std::size_t(left);
            ReadExact(chunk, n);
            left -= n;
        }
        return;
    }
    std::vector<uint8_t> payload(length);
    ReadExact(payload.data(), length);
    const uint32_t flags = Get32(payload.data());
    const uint32_t action = flags & 0xFF000000u;
    if (flags & kClipCaps) {
        {
            std::scoped_lock lock(m_clipboardLock);
            m_clip.serverCaps = flags;
            uint32_t* limits[4] = {&m_clip.serverTextLimit, &m_clip.serverRtfLimit, &m_clip.serverHtmlLimit,
                                   &m_clip.serverDibLimit};
            std::size_t at = 4;
            for (int bit = 0; bit < 16; ++bit) {
                if (!(flags & (1u << bit))) {
                    if (bit < 4)
                        *limits[bit] = 0;
                    continue;
                }
                const uint32_t size = at + 4 <= payload.size() ? Get32(payload.data() + at) : 0;
                at += 4;
                if (bit < 4)
                    *limits[bit] = size;
            }
        }
        SendClipboardCaps(false);
    } else if (action == kClipNotify) {
        std::scoped_lock lock(m_clipboardLock);
        m_clip.serverFormats = uint16_t(flags & 0xFFFF);
    } else if (action == kClipProvide && !ClipboardBlocked()) {
        std::scoped_lock lock(m_clipboardLock);
        if (PlaceProvidedClipboard(payload))
            Log(6, "Successfuly restored new clipboard data\n");
        else
            Log(1, "Failed to set new clipboard data\n");
    }
}

// Under the clipboard lock.
bool ClientConnection::PlaceProvidedClipboard(const std::vector<uint8_t>& payload)
{
    const uint32_t flags = Get32(payload.data());
    const uint32_t limit = ReceiveLimit(m_clip);
    PayloadReader in(payload.data() + 4, payload.size() - 4);
    ClipboardContents contents;
    std::string* slots[4] = {&contents.text, &contents.rtf, &contents.html, &contents.dib};
    uint32_t textCrc = 0;
    bool haveText = false;
    for (int bit = 0; bit < 4; ++bit) {
        if (!(flags & (1u << bit)))
            continue;
        uint32_t size = 0;
        if (!in.Read32(size))
            break;
        if (size > limit) {
            // A format above every limit of ours is not inflated; what came before it is kept.
            Log(1, "Extended clipboard format %d of %u bytes is too large\n", bit, size);
            break;
        }
        std::string bytes(size, '\0');
        if (size > 0 && !in.Read(bytes.data(), size))
            break;
        if (bit == 0) {
            textCrc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(size)));
            haveText = true;
            const auto end = bytes.find('\0');
            if (end != std::string::npos)
                bytes.resize(end);
        }
        *slots[bit] = std::move(bytes);
    }
    if (!m_hostIf.SetLocalClipboard(std::move(contents)))
        return false;
    if (haveText)
        m_clip.lastCrc = textCrc;
    m_clip.serverFormats = 0;
    return true;
}

void ClientConnection::UpdateLocalClipboard(std::string textIn)
{
    if (ClipboardBlocked())
        return;
    std::string crlf;
    crlf.reserve(textIn.size());
    for (char c : textIn) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::scoped_lock lock(m_clipboardLock);
    ClipboardContents contents;
    contents.text = LocalToUtf8(crlf);
    if (!m_hostIf.SetLocalClipboard(std::move(contents))) {
        Log(1, "UpdateLocalClipboard: Failed to open clipboard!\n");
        return;
    }
    m_lastPlainText = std::move(crlf);
}

void ClientConnection::SendClientCutText(const std::string& textOut)
{
    {
        std::scoped_lock lock(m_clipboardLock);
        if (!m_lastPlainText.empty() && m_lastPlainText == textOut) {
            Log(6, "Ignoring SendClientCutText due to identical data\n");
            return;
        }
        m_lastPlainText = textOut;
    }
    const uint32_t n = uint32_t(textOut.size());
    const uint8_t head[8] = {6, 0, 0, 0, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    std::scoped_lock send(m_sendLock);
    WriteExactTyped(head, 6, sizeof head);
    WriteExact(textOut.data(), textOut.size());
    Log(6, "Sent %d bytes of clipboard\n", int(n));
}

void ClientConnection::SendExtendedClipboard(const std::vector<uint8_t>& payload)
{
    const uint32_t n = ~uint32_t(payload.size()) + 1;
    const uint8_t head[8] = {6, 0, 0, 0, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    std::scoped_lock send(m_sendLock);
    WriteExactTyped(head, 6, sizeof head);
    WriteExact(payload.data(), payload.size());
}

void ClientConnection::SendLocalClipboard(uint32_t requested)
{
    // A disabled clipboard or a view-only session gives the server nothing, also when the user asks for
    // every format (the menu's Send Clipboard).
    if (ClipboardBlocked()) {
        Log(6, "Clipboard disabled or view-only: nothing sent\n");
        return;
    }
    std::scoped_lock lock(m_clipboardLock);
    ClipboardContents local;
    if (!m_clip.serverSupportsExtended) {
        Log(6, "Checking clipboard...\n");
        if (!m_hostIf.GetLocalClipboard(local)) {
            Log(1, "Failed to open clipboard!\n");
            return;
        }
        if (local.text.empty()) {
            Log(6, "No CF_TEXT!\n");
            return;
        }
        std::string plain;
        plain.reserve(local.text.size());
        for (char c : local.text)
            if (c != '\r')
                plain += c;
        try {
            SendClientCutText(Utf8ToLocal(plain));
        } catch (const Exception& e) {
            Log(0, "Exception while sending clipboard text : %s\n", e.what());
            throw;
        }
        return;
    }
    if (!m_hostIf.GetLocalClipboard(local) || local.Empty()) {
        Log(1, "Failed to load local clipboard!\n");
        return;
    }
    std::string textZ;
    uint32_t crc = m_clip.lastCrc;
    if (!local.text.empty()) {
        textZ = local.text;
        textZ += '\0';
        crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(textZ.data()), uInt(textZ.size())));
        if (crc == m_clip.lastCrc && requested == 0) {
            Log(6, "Ignoring extended SendClientCutText due to identical data\n");
            return;
        }
    }
    const std::string* formats[4] = {&textZ, &local.rtf, &local.html, &local.dib};
    const uint32_t limits[4] = {m_clip.ownTextLimit, m_clip.ownRtfLimit, m_clip.ownHtmlLimit,
                                m_clip.ownDibLimit};
    uint32_t flags = kClipProvide;
    std::vector<uint8_t> raw;
    for (int bit = 0; bit < 4; ++bit) {
        const std::string& f = *formats[bit];
        if (f.empty() || (f.size() > limits[bit] && !(requested & (1u << bit))))
            continue;
        flags |= 1u << bit;
        Put32(raw, uint32_t(f.size()));
        raw.insert(raw.end(), f.begin(), f.end());
    }
    if (flags != kClipProvide) {
        z_stream z{};
        if (deflateInit(&z, 9) != Z_OK)
            return;
        std::vector<uint8_t> packed(deflateBound(&z, uLong(raw.size())) + 64);
        z.next_in = raw.data();
        z.avail_in = uInt(raw.size());
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        const int r = deflate(&z, Z_SYNC_FLUSH);
        packed.resize(packed.size() - z.avail_out);
        deflateEnd(&z);
        if (r != Z_OK || z.avail_in != 0)
            return;
        m_clip.provideMessage.clear();
        Put32(m_clip.provideMessage, flags);
        m_clip.provideMessage.insert(m_clip.provideMessage.end(), packed.begin(), packed.end());
        m_clip.providePending = true;
    }
    m_clip.lastCrc = crc;
    if (m_clip.providePending) {
        m_clip.providePending = false;
        // Servers that take a client's clipboard only after it announced one (and ignore a provide that
        // comes unannounced) hear of the formats first.
        if (m_clip.serverCaps & kClipNotify) {
            std::vector<uint8_t> notify;
            Put32(notify, kClipNotify | (Get32(m_clip.provideMessage.data()) & 0xFFFF));
            SendExtendedClipboard(notify);
        }
        SendExtendedClipboard(m_clip.provideMessage);
        Log(6, "Sent extended clipboard\n");
        m_clip.provideMessage.clear();
    }
}

void ClientConnection::SendClipboardCaps(bool savePrefs)
{
    std::scoped_lock lock(m_clipboardLock);
    if (!m_clip.serverSupportsExtended)
        return;
    std::vector<uint8_t> payload;
    if (ClipboardBlocked()) {
        // Nothing is accepted: every announced format has the size 0.
        Put32(payload, kClipCaps | 0xF);
        for (int i = 0; i < 4; ++i)
            Put32(payload, 0);
    } else {
        if (savePrefs)
            SaveClipboardPrefs();
        Put32(payload, m_clip.ownCaps);
        for (uint32_t v : {m_clip.ownTextLimit, m_clip.ownRtfLimit, m_clip.ownHtmlLimit, m_clip.ownDibLimit})
            Put32(payload, v);
    }
    SendExtendedClipboard(payload);
}

void ClientConnection::RequestServerClipboard()
{
    std::scoped_lock lock(m_clipboardLock);
    if (!m_clip.serverSupportsExtended)
        return;
    std::vector<uint8_t> payload;
    Put32(payload, kClipRequest | 0xF);
    SendExtendedClipboard(payload);
}

void ClientConnection::ToggleClipboardFormat(uint32_t format)
{
    {
        std::scoped_lock lock(m_clipboardLock);
        uint32_t* limit = format == kClipText  ? &m_clip.ownTextLimit
                          : format == kClipRtf ? &m_clip.ownRtfLimit
                                               : &m_clip.ownHtmlLimit;
        *limit = *limit == 0 ? 2097152 : 0;
    }
    SendClipboardCaps(true);
}

void ClientConnection::LoadClipboardPrefs()
{
    std::scoped_lock lock(m_clipboardLock);
    uint32_t prefs = 7;
    if (auto key = compat::RegistryKey::Open(kSettingsKey, false))
        key->GetDword("ClipboardPrefs", prefs);
    // Text always travels; RTF and HTML only when their bits are set.
    if (!(prefs & 2))
        m_clip.ownRtfLimit = 0;
    if (!(prefs & 4))
        m_clip.ownHtmlLimit = 0;
}

void ClientConnection::SaveClipboardPrefs()
{
    std::scoped_lock lock(m_clipboardLock);
    uint32_t prefs = 0;
    if (m_clip.ownTextLimit > 0)
        prefs |= 1;
    if (m_clip.ownRtfLimit > 0)
        prefs |= 2;
    if (m_clip.ownHtmlLimit > 0)
        prefs |= 4;
    if (auto key = compat::RegistryKey::Open(kSettingsKey, true))
        key->SetDword("ClipboardPrefs", prefs);
}

void ClientConnection::OnClipboardChanged(bool ownedByViewer)
{
    Log(6, "Clipboard changed\n");
    if (!m_running) {
        Log(6, "Ignore Clipboard while initializing!\n");
        return;
    }
    if (ownedByViewer) {
        Log(6, "We changed it - ignore!\n");
        return;
    }
    if (!ClipboardBlocked())
        SendLocalClipboard(0);
}

} // namespace remote
