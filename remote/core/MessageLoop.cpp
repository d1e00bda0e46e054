// The update thread: server messages, and the client messages of the core (pixel format, encodings,
// update requests, scale, server input, single window, keep-alive).
#include "remote/core/ClientConnection.h"
#include "remote/core/PanelMessages.h"

#include "remote/core/Encodings.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/FdInStream.h"

#include <cstring>
#include <utility>

namespace remote {

namespace {

void Put16(uint8_t* p, unsigned v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Requested pixel formats by colour level 1..6 (level 0 is the server's own, or the 16-bit row).
struct FormatRow {
    uint8_t bits, depth;
    uint16_t redMax, greenMax, blueMax;
    uint8_t redShift, greenShift, blueShift, grey;
};
// Red fills bits 0 to 5, green bits 6 to 10 and blue bits 11 to 15, which uses all 16 bits.
constexpr FormatRow kSixteenBit{16, 16, 63, 31, 31, 0, 6, 11, 0};
// Indexed by colour level. Levels 4 to 6 repeat the layouts of 1 to 3 with the grey flag set.
constexpr FormatRow kLevels[7] = {
    kSixteenBit,
    {8, 8, 7, 7, 3, 0, 3, 6, 0},
    {8, 6, 3, 3, 3, 4, 2, 0, 0},
    {8, 3, 1, 1, 1, 2, 1, 0, 0},
    {8, 8, 7, 7, 3, 0, 3, 6, 1},
    {8, 6, 3, 3, 3, 4, 2, 0, 1},
    {8, 3, 1, 1, 1, 2, 1, 0, 1},
};

PixelFormat FromRow(const FormatRow& r)
{
    PixelFormat f;
    f.bitsPerPixel = r.bits;
    f.depth = r.depth;
    f.bigEndian = false;
    f.trueColour = true;
    f.redMax = r.redMax;
    f.greenMax = r.greenMax;
    f.blueMax = r.blueMax;
    f.redShift = r.redShift;
    f.greenShift = r.greenShift;
    f.blueShift = r.blueShift;
    f.grey = r.grey;
    return f;
}

bool ComponentFits(uint16_t max, uint8_t shift, uint8_t bits)
{
    // With 16 bits, max 31 at shift 11 reaches 63488 and fits, while max 63 there reaches 129024
    // and does not. The sums are done in 64 bits because 1 << 32 must be representable for 32-bit
    // pixels.
    return max != 0 && shift < bits && (uint64_t(max) << shift) < (uint64_t(1) << bits);
}

// A server format the local framebuffer can take as it stands.
bool UsableServerFormat(const PixelFormat& f)
{
    return f.IsUsableLocally() && ComponentFits(f.redMax, f.redShift, f.bitsPerPixel) &&
           ComponentFits(f.greenMax, f.greenShift, f.bitsPerPixel) &&
           ComponentFits(f.blueMax, f.blueShift, f.bitsPerPixel);
}

// Connection profiles of the QuickOption setting.
struct QuickRow {
    int option, preferred, colourLevel;
    bool cache, autoDetect;
};
// A setting without a row here, such as 6, leaves the options as they are.
constexpr QuickRow kQuickOptions[] = {
    {1, 16, 0, true, true},  {2, 5, 0, false, false}, {3, 16, 1, false, false},
    {4, 16, 2, true, false}, {5, 16, 3, true, false}, {7, 9, 0, false, false},
};

} // namespace

// Widens the rectangle to multiples of d before scaling, so that the result covers every window
// pixel the source touches and the division leaves no remainder. At 1/2, left 3 goes down to 2 and
// gives 1, while right 5 goes up to 6 and gives 3. Negative edges also move outward: left -3
// becomes -4 and gives -2. Without scaling, or with a factor that is not positive, the rectangle
// comes back unchanged.
Rect ClientConnection::ScaleRect(const Rect& r, bool scaling, int n, int d)
{
    if (!scaling || n <= 0 || d <= 0)
        return r;
    auto down = [d](int v) { return v >= 0 ? v / d * d : -((-v + d - 1) / d * d); };
    auto up = [d](int v) { return v >= 0 ? (v + d - 1) / d * d : -((-v) / d * d); };
    // The product is formed in 64 bits, since a large coordinate times n could overflow an int.
    auto scale = [n, d](int v) { return static_cast<int>(int64_t(v) * n / d); };
    return Rect{scale(down(r.left)), scale(down(r.top)), scale(up(r.right)), scale(up(r.bottom))};
}

Rect ClientConnection::ScaleToWindow(const Rect& r) const
{
    return ScaleRect(r, m_options.Scaling, m_options.scale_num, m_options.scale_den);
}

void ClientConnection::ApplyQuickOption()
{
    for (const QuickRow& row : kQuickOptions) {
        if (row.option != m_options.QuickOption)
            continue;
        m_options.preferred_encoding = row.preferred;
        m_options.eightBit = row.colourLevel;
        m_options.EnableCache = row.cache;
        m_options.autoDetect = row.autoDetect;
        // BuildEncodingList then sends no quality level.
        if (row.option == 5)
            m_options.usequality = false;
        if (row.option == 7) {
            m_options.use_encoding[1] = false;
            // Clearing cursorshape also keeps PointerPos off the list, because BuildEncodingList
            // adds it inside the cursor-shape branch.
            m_options.cursorshape = false;
            m_options.noremotecursor = true;
        }
    }
}

// Decides m_myFormat only; nothing is sent until SetFormatAndEncodings. A level outside 0 to 6
// counts as 0. Level 0 takes the server's format if that is true-colour, and otherwise falls
// through to the 16-bit row.
void ClientConnection::ChoosePixelFormat()
{
    const int level = m_options.eightBit >= 0 && m_options.eightBit <= 6 ? m_options.eightBit : 0;
    if (level == 0 && m_serverFormat.trueColour) {
        if (UsableServerFormat(m_serverFormat)) {
            m_myFormat = m_serverFormat;
            // The local pixels are little-endian whatever order the server named, and
            // SetFormatAndEncodings asks the server for exactly this format.
            m_myFormat.bigEndian = false;
        } else {
            // A true-colour format the framebuffer cannot hold (24 bits per pixel, components that do
            // not fit): ask for plain 32-bit pixels instead.
            m_myFormat = PixelFormat{};
        }
        return;
    }
    Log(3, level == 0 ? "Requesting 16-bit truecolour\n" : "Requesting 8-bit truecolour\n");
    m_myFormat = FromRow(kLevels[level]);
}

// The order of the list is the order of preference: the preferred encoding first, the other
// enabled ones from 17 down, then the pseudo-encodings that announce abilities or levels. An
// encoding is listed only if it is both enabled and has a decoder. The call can change
// m_options.preferred_encoding as a side effect.
std::vector<uint32_t> ClientConnection::BuildEncodingList()
{
    std::vector<uint32_t> list;
    int preferred = -1;
    int start = m_options.preferred_encoding > 17 ? 17 : m_options.preferred_encoding;
    for (int i = start; i >= 0; --i) {
        const bool on = m_options.use_encoding[std::size_t(i)];
        if (on && enc::HasDecoder(i)) {
            preferred = i;
            break;
        }
        // Lowers the stored choice while it points at a disabled encoding: with 5 chosen, 5 and 4
        // off and 3 on, it ends at 3. An enabled encoding without a decoder is passed over, but
        // the option keeps it.
        if (!on && i == m_options.preferred_encoding)
            m_options.preferred_encoding = i - 1;
    }
    if (preferred >= 0)
        list.push_back(uint32_t(preferred));
    for (int i = 17; i >= 0; --i)
        if (i != preferred && m_options.use_encoding[std::size_t(i)] && enc::HasDecoder(i))
            list.push_back(uint32_t(i));
    bool zlibFamily = false;
    for (uint32_t e : list)
        zlibFamily = zlibFamily || e == enc::Zlib || e == enc::Tight || e == enc::ZlibHex;
    // A compression level is sent only alongside an encoding of the zlib family. Level 6 goes out
    // as CompressLevel0 + 6; a level outside 0 to 9 is left out.
    if (zlibFamily && m_options.usecompresslevel && m_options.compresslevel >= 0 &&
        m_options.compresslevel <= 9)
        list.push_back(enc::CompressLevel0 + uint32_t(m_options.compresslevel));
    if (m_options.cursorshape) {
        list.push_back(enc::XCursor);
        list.push_back(enc::RichCursor);
        if (!m_options.noremotecursor)
            list.push_back(enc::PointerPos);
    }
    if (m_options.usequality && m_options.quality >= 0 && m_options.quality <= 9)
        list.push_back(enc::QualityLevel0 + uint32_t(m_options.quality));
    list.push_back(enc::MaskSupport);
    list.push_back(enc::LastRect);
    list.push_back(enc::NewFBSize);
    if (m_options.EnableCache)
        list.push_back(enc::CacheSupport);
    for (uint32_t i = 0; i < 4; ++i)
        list.push_back(enc::FamilyPseudo0 + i);
    list.push_back(enc::ExtendedClipboard);
    // Announced only while a plugin is active, enabled and offers the interfaces streaming needs.
    if (m_pluginActive && m_plugin->Enabled() && m_plugin->OffersInterfaces())
        list.push_back(enc::PluginStreaming);
    return list;
}

void ClientConnection::SetFormatAndEncodings()
{
    // The message type 0 and three padding bytes come from the zero fill; the format itself starts
    // at byte 4.
    uint8_t spf[20] = {0};
    m_myFormat.Write(spf + 4);
    WriteExactTyped(spf, 0, sizeof spf, true);
    // Must follow the format just sent, as the rectangle readers take their pixel size from this
    // field.
    m_bytesPerPixel = m_myFormat.BytesPerPixel();

    const std::vector<uint32_t> list = BuildEncodingList();
    // Four bytes of header, with the count in bytes 2 and 3, then four per encoding: 20 encodings
    // make 84 bytes.
    std::vector<uint8_t> msg(4 + 4 * list.size());
    msg[0] = 2;
    Put16(&msg[2], unsigned(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        Put32(&msg[4 + 4 * i], list[i]);
    WriteExactTyped(msg.data(), 2, msg.size());
}

// Builds the framebuffer from the current size and m_myFormat, so both must be set beforehand.
// ResizeTo calls it with m_bitmapLock already held, which works because the mutex is recursive.
void ClientConnection::CreateLocalFramebuffer()
{
    {
        std::scoped_lock lock(m_bitmapLock);
        m_framebuffer = std::make_unique<Framebuffer>(m_fbWidth, m_fbHeight, m_myFormat);
        if (m_options.EnableCache) {
            // The cache buffer has the size and format of the framebuffer and is replaced along
            // with it; with the cache off, the old one is dropped.
            m_cacheBuffer = std::make_unique<Framebuffer>(m_fbWidth, m_fbHeight, m_myFormat);
            ClearCache();
            Log(1, "Cache: Cache buffer bitmap creation\n");
        } else {
            m_cacheBuffer.reset();
        }
    }
    m_hostIf.FramebufferRecreated();
}

// ---- update requests ----

void ClientConnection::SendFramebufferUpdateRequest(bool incremental)
{
    // The file-transfer and chat windows hold the screen while they are shown (their own traffic goes
    // first); closing or minimising them asks for a full update.
    if (m_updatePauses != 0)
        return;
    // Bytes 2 to 5, the x and y of the request, stay zero, so the whole framebuffer is asked for.
    uint8_t msg[10] = {3, uint8_t(incremental ? 1 : 0)};
    Put16(msg + 6, unsigned(m_fbWidth));
    Put16(msg + 8, unsigned(m_fbHeight));
    WriteExactQueueTyped(msg, 3, sizeof msg);
}

void ClientConnection::SendAppropriateFramebufferUpdateRequest()
{
    // A format change runs in a fixed order: ChoosePixelFormat sets m_myFormat,
    // SetFormatAndEncodings tells the server, CreateLocalFramebuffer allocates to match, and the
    // full request goes last so that its answer comes in the new format.
    if (m_pendingFormatChange) {
        {
            std::scoped_lock lock(m_cursorLock);
            // The old cursor state is dropped before the new format is chosen, under the lock that
            // guards it.
            m_cursor = CursorState{};
        }
        Log(3, "Requesting new pixel format\n");
        ChoosePixelFormat();
        SetFormatAndEncodings();
        CreateLocalFramebuffer();
        // Cleared after the sends: if one throws, the change stays pending and the next call tries
        // it again.
        m_pendingFormatChange = false;
        std::scoped_lock lock(m_cursorLock);
        SendFullFramebufferUpdateRequest();
        m_pendingFullUpdate = false;
    } else if (!m_dormant) {
        SendIncrementalFramebufferUpdateRequest();
    }
}

// Kind 1 asks for an incremental update, -1 lets any pending format change go first, and every
// other value asks for a full update.
void ClientConnection::OnUpdateRequestMessage(int kind)
{
    try {
        if (kind == 1)
            SendIncrementalFramebufferUpdateRequest();
        else if (kind == -1)
            SendAppropriateFramebufferUpdateRequest();
        else
            SendFullFramebufferUpdateRequest();
    } catch (const Exception& e) {
        // A failed send means a broken connection, which the update thread reports.
        Log(0, "update request not sent: %s\n", e.what());
    }
}

void ClientConnection::SendScale(int scale)
{
    const uint8_t msg[4] = {8, uint8_t(scale), 0, 0};
    WriteExactTyped(msg, 8, sizeof msg);
}

void ClientConnection::SendServerInput(bool disable)
{
    const uint8_t msg[4] = {9, uint8_t(disable ? 1 : 0), 0, 0};
    WriteExactTyped(msg, 9, sizeof msg);
}

void ClientConnection::NotifyPluginStreaming()
{
    // The notice itself still goes in the old framing; every later message is one unit.
    const uint8_t msg[4] = {80, 0, 0, 0};
    // Held over both the notice and the flag, so that a sender waiting for this lock cannot slip a
    // message in between with the old framing.
    std::scoped_lock lock(m_sendLock);
    WriteExactTyped(msg, 80, sizeof msg);
    m_clientStreams = true;
}

void ClientConnection::SendSingleWindow(int x, int y)
{
    // The pair 9999, 9999 is sent as 1, 1; other positions go out unchanged as two 16-bit numbers.
    if (x == 9999 && y == 9999)
        x = y = 1;
    uint8_t msg[6] = {10, 0};
    Put16(msg + 2, unsigned(x));
    Put16(msg + 4, unsigned(y));
    WriteExactQueueTyped(msg, 10, sizeof msg);
}

// Does nothing until ReadKeepAlive has seen a keep-alive from the server. Unless forced, it sends
// only when the connection has been quiet for about the whole interval, and otherwise sets the
// timer for the time left.
void ClientConnection::SendKeepAlive(bool forced)
{
    if (!m_serverKeepAlive)
        return;
    if (m_keepAliveTimer)
        m_hostIf.KillTimer(kKeepAliveTimer);
    const uint32_t interval =
        uint32_t(m_options.KeepAliveInterval > 0 ? m_options.KeepAliveInterval : 0) * 1000;
    if (!forced) {
        // Unsigned 32-bit arithmetic keeps the difference right when the tick count wraps past
        // zero.
        const uint32_t elapsed = TickCount() - m_lastSendTick;
        // With an interval of 10000 ms, 4000 elapsed sends nothing and waits another 6000. At 9950
        // the 50 left are under 100, so the message goes now.
        if (elapsed < interval && interval - elapsed >= 100) {
            if (m_keepAliveTimer)
                m_hostIf.StartTimer(kKeepAliveTimer, interval - elapsed);
            return;
        }
    }
    const uint8_t msg = 13;
    WriteExactQueueTyped(&msg, 13, 1);
    // An interval of 0 leaves the timer off, since it was stopped above.
    if (m_keepAliveTimer && interval > 0)
        m_hostIf.StartTimer(kKeepAliveTimer, interval);
}

void ClientConnection::OnTimer(int id)
{
    try {
        if (id == kKeepAliveTimer) {
            SendKeepAlive(false);
        } else if (id == kThrottleTimer) {
            // The queue is flushed only when a held-back move was really there.
            if (FlushPendingMove())
                FlushQueue();
        } else if (id == kEmulate3Timer) {
            // Makes the timer fire once per start.
            m_hostIf.KillTimer(kEmulate3Timer);
            if (m_waitingForEmulation) {
                // Cleared before the saved event is processed, so that ProcessPointerEvent runs
                // with the wait already over.
                m_waitingForEmulation = false;
                ProcessPointerEvent(m_savedX, m_savedY, m_savedFlags);
                FlushQueue();
            }
        }
    } catch (const Exception& e) {
        Log(0, "timer send failed: %s\n", e.what());
    }
}

// ---- the update thread ----

void ClientConnection::UpdateThread()
{
    // This thread outlives a single connection. ReadLoop returns once m_stop is set; the thread
    // then idles until m_stop is cleared, which sends it back to ReadLoop, or until
    // m_reconnectDelay is 0, which ends it.
    Log(9, "Update-processing thread started\n");
    m_serverScale = m_options.ServerScale;
    m_reconnectCounter = m_noReconnect ? 0 : m_options.Reconnect;
    m_reconnectDelay = m_options.AutoReconnect;
    // The attempts left start at the configured count, or at 0 when reconnecting is ruled out.
    m_attemptsLeft = m_reconnectCounter;
    try {
        if (m_serverScale > 1)
            SendScale(m_serverScale);
    } catch (const Exception&) {
        // ReadLoop then returns at once, and the thread goes straight to the idle wait below.
        m_stop = true;
    }
    m_hostIf.PostUpdateRequest(0);
    m_running = !m_stop;
    for (;;) {
        ReadLoop();
        // Local to one round of the loop, so the lock is free again while ReadLoop runs.
        std::unique_lock lock(m_idleLock);
        m_idleCv.wait_for(lock, std::chrono::milliseconds(2000), [this] { return m_reconnectDelay == 0; });
        if (m_reconnectDelay == 0)
            break;
        // No predicate here: m_stop is tested again after each wake-up, at the latest after 2000
        // ms, so clearing it needs no notification.
        while (m_stop && m_reconnectDelay != 0)
            m_idleCv.wait_for(lock, std::chrono::milliseconds(2000));
        if (m_reconnectDelay == 0)
            break;
    }
    Log(4, "Update-processing thread finishing\n");
    // Read once into a local, so that the test and the call use the same pointer.
    if (ExtensionSink* sink = m_extensionSink)
        sink->ExtensionSessionEnded();
    SignalUpdateEvent();
}

void ClientConnection::DispatchMessage(uint8_t type)
{
    // Server messages by type. Types without a row (and SetColourMapEntries) end the session: a reader
    // cannot know how long their messages are.
    struct Row {
        uint8_t type;
        void (ClientConnection::*read)();
    };
    static constexpr Row kRows[] = {
        {7, &ClientConnection::ReadFileTransferMessage}, {11, &ClientConnection::ReadTextChatMessage},
        {0, &ClientConnection::ReadUpdateRect},          {2, &ClientConnection::ReadBell},
        {3, &ClientConnection::ReadServerCutText},       {4, &ClientConnection::ReadResize},
        {13, &ClientConnection::ReadKeepAlive},          {20, &ClientConnection::ReadNothing},
        {22, &ClientConnection::ReadPanelMessage},       {173, &ClientConnection::ReadServerState},
    };
    // The type byte is already consumed, so each reader starts at the second byte of its message
    // and must take exactly the rest; otherwise the next type would be read from the middle of a
    // message.
    for (const Row& row : kRows) {
        if (row.type == type) {
            (this->*row.read)();
            return;
        }
    }
    if (type == 1) {
        Log(3, "rfbSetColourMapEntries read but not supported\n");
        throw WarningException(text::Message(50210), 50210);
    }
    Log(3, "Unknown message type x%02x\n", type);
    throw WarningException(text::Message(50211), 50211);
}

void ClientConnection::ReadKeepAlive()
{
    m_serverKeepAlive = true;
}

void ClientConnection::ReadPanelMessage()
{
    // The type byte is read; the message is always consumed whole, whatever its sub-type.
    std::array<uint8_t, panel::kPanelMessageSize> m{};
    // ParseLedState gets the message in full, so the type byte consumed earlier is put back in
    // front.
    m[0] = panel::kPanelMessage;
    ReadExact(m.data() + 1, m.size() - 1);
    panel::LedChange change;
    if (panel::ParseLedState(m, change))
        m_hostIf.PanelLed(change.led, change.lit);
}

// Reads messages until m_stop is set. Each handler below records the reason, sets m_stop and
// clears m_running, so a failure ends the loop but not the thread, which goes on in UpdateThread.
void ClientConnection::ReadLoop()
{
    // A mark left by the previous connection must not affect the first message of this one.
    m_refusalHighHalfMayFollow = false;
    while (!m_stop) {
        try {
            uint8_t type = 0;
            if (!m_pluginActive) {
                type = m_inStream->getU8();
            } else {
                ReadExact(&type, 1);
                // Outside streaming mode the type byte came as a unit of its own and the whole message,
                // type byte included, follows as the next unit.
                if (!m_serverStreams) {
                    uint8_t again = 0;
                    ReadExact(&again, 1);
                    // Two different type bytes mean the units are out of step, and nothing after
                    // them could be read reliably.
                    if (again != type) {
                        Log(3, "Message type x%02x repeated as x%02x\n", type, again);
                        throw WarningException(text::Message(50211), 50211);
                    }
                }
            }
            // The exchange clears the mark whether or not the byte matches, so it applies just to
            // the byte directly after the refusal. That byte and the three below make up the four
            // of the high half.
            if (std::exchange(m_refusalHighHalfMayFollow, false) && type == kRefusalHighHalfByte) {
                // The rest of a refused download's -1 high half (ReadFileTransferMessage).
                uint8_t rest[3];
                ReadExact(rest, 3);
                continue;
            }
            DispatchMessage(type);
        } catch (const Exception& e) {
            Log(0, "session ends: %s\n", e.what());
            // Stored before ConnectionLost is called, so that the reason is there when the host
            // hears of the loss.
            NoteLoss(FailureWords(e.Text()));
            m_stop = true;
            m_running = false;
            // The host is left out only when reconnecting is off and the connect was cancelled.
            if (m_reconnectDelay != 0 || !m_cancelConnect)
                m_hostIf.ConnectionLost(m_attemptsLeft);
        } catch (const rdr::Exception& e) {
            Log(0, "rdr::Exception (1): %s\n", e.message());
            NoteStreamFailure(e);
            NoteLoss(FailureWords(e.message()));
            const std::string t = e.message();
            // A closed or failed read counts as an ordinary end of the connection and shows no
            // warning; rfind with position 0 tests for the prefix.
            const bool quiet =
                t == "rdr::EndOfStream: read" || t.rfind("rdr::SystemException: read:", 0) == 0;
            if (!quiet && !m_userClosed && !m_cancelConnect)
                m_hostIf.ShowWarning(text::Message(50216));
            m_stop = true;
            m_running = false;
            if (m_reconnectDelay != 0 || !m_cancelConnect)
                m_hostIf.ConnectionLost(m_attemptsLeft);
        } catch (const std::bad_alloc&) {
            NoteLoss(text::Message(50217));
            m_stop = true;
            m_running = false;
            m_hostIf.ShowWarning(text::Message(50217));
            // Reports 0 attempts left, whatever m_attemptsLeft holds.
            m_hostIf.ConnectionLost(0);
        }
    }
}

void ClientConnection::NoteLoss(std::string reason)
{
    std::scoped_lock lock(m_lostLock);
    m_lostReason = std::move(reason);
    // A new loss starts a new series of reconnects, so the failure text and count of the last
    // series go.
    m_reconnectFailure.clear();
    m_failedReconnects = 0;
}

void ClientConnection::ReadBell()
{
    m_hostIf.Bell();
    Log(6, "Bell!\n");
}

void ClientConnection::ReadResize()
{
    // One byte that is skipped, then width and height in big-endian order: 0x07 0x80 is 1920.
    uint8_t m[5];
    ReadExact(m, 5);
    ResizeTo((m[1] << 8) | m[2], (m[3] << 8) | m[4]);
    m_hostIf.PostUpdateRequest(-1);
}

void ClientConnection::ResizeTo(int w, int h)
{
    // Tested before the size fields change. Counting 4 bytes per pixel whatever the present format
    // means that a later switch to 32-bit pixels stays within the limit too.
    if (Framebuffer::StrideFor(w, 4) * std::size_t(h) > Framebuffer::kMaxBytes)
        throw ErrorException("The server asked for a framebuffer of " + std::to_string(w) + " x " +
                             std::to_string(h) + " pixels, larger than this viewer can hold.");
    {
        // Covers both the new size and the new buffer, so that a thread waiting for the lock does
        // not get in between them.
        std::scoped_lock lock(m_bitmapLock);
        m_fbWidth = w;
        m_fbHeight = h;
        CreateLocalFramebuffer();
    }
    m_pendingFullUpdate = true;
    // The next SendAppropriateFramebufferUpdateRequest therefore negotiates the format again and
    // ends with a full request.
    m_pendingFormatChange = true;
}

void ClientConnection::ResizeFromPseudoRect(int w, int h)
{
    // The size is divided by the server scale, with 0 or less taken as 1: 1920 x 1080 at scale 2
    // becomes 960 x 540.
    const int scale = m_serverScale > 0 ? m_serverScale : 1;
    m_hostIf.PostUpdateRequest(0);
    ResizeTo(w / scale, h / scale);
    m_hostIf.PostUpdateRequest(-1);
}

void ClientConnection::ReadServerState()
{
    uint8_t m[11];
    ReadExact(m, 11);
    // Three bytes of padding come first, then the state at offset 3 and its value at offset 7.
    const uint32_t state = Get32(m + 3);
    const uint32_t value = Get32(m + 7);
    Log(1, "ServerState (%u, %u)\n", state, value);

    if (state == 1) {
        // A value of 0 marks the input as disabled; any other value marks it as enabled.
        m_serverInputDisabled = value == 0;
    } else if (state == 2) {
        // Capped before the conversion, because a larger value would not fit an int.
        int interval = value > 0x7FFFFFFF ? 0x7FFFFFFF : int(value);
        // Kept below the file-transfer timeout: with a timeout of 30, a value of 60 becomes 29.
        if (interval > m_options.FileTransferTimeout - 1)
            interval = m_options.FileTransferTimeout - 1;
        m_options.KeepAliveInterval = interval;
        m_keepAliveTimer = kKeepAliveTimer;
        // Any running timer is stopped first. For an interval below 1 it stays off, and the zeroed
        // m_keepAliveTimer keeps SendKeepAlive from starting it again.
        m_hostIf.KillTimer(kKeepAliveTimer);
        if (interval < 1)
            m_keepAliveTimer = 0;
        else
            m_hostIf.StartTimer(kKeepAliveTimer, unsigned(interval) * 1000);
    } else {
        Log(1, "Ignoring unsupported state %u", state);
    }
    m_hostIf.ServerStateChanged();
}

} // namespace remote
