#pragma once

#include "remote/core/CursorState.h"
#include "remote/core/Framebuffer.h"
#include "remote/core/Inflater.h"
#include "remote/core/JoinableThread.h"
#include "remote/core/PixelFormat.h"
#include "remote/core/QSXPlugin.h"
#include "remote/core/RVWOptions.h"
#include "remote/core/Rect.h"
#include "remote/core/ViewerHost.h"
#include "remote/core/filetransfer/ExtensionMessage.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rdr {
class FdInStream;
class Exception;
class ZlibInStream;
} // namespace rdr

namespace remote {

// Button flags of a pointer message, as the window layer reports them.
enum MouseFlags : unsigned {
    kMouseLeft = 0x0001,
    kMouseRight = 0x0002,
    kMouseMiddle = 0x0010,
    kMouseX1 = 0x0020,
    kMouseX2 = 0x0040,
};
enum class MouseMessage { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, Other };

// One viewer session: one TCP connection to one RFB server, its handshake, its update thread (which reads
// and decodes everything the server sends into the local framebuffer) and the client messages. The window
// layer drives it through its public operations and learns of changes through the ViewerHost.
//
// Threads: the handshake runs on the thread that calls NegotiateConnection; after StartUpdateThread only the
// update thread reads. Any thread may send (every write goes through the send lock). The input operations
// and the On... handlers run on the window thread.
class ClientConnection {
public:
    // The window rectangle covering every window pixel that a framebuffer rectangle touches at scale
    // num/den (left and top rounded down, right and bottom up, to multiples of den).
    static Rect ScaleRect(const Rect& fbRect, bool scaling, int num, int den);

    // Timer ids of the viewer window.
    static constexpr int kKeepAliveTimer = 1011;
    static constexpr int kThrottleTimer = 207;
    static constexpr int kEmulate3Timer = 152;
    // Bounds on what a server may announce before the viewer allocates for it.
    static constexpr uint32_t kMaxDesktopName = 65536;
    static constexpr uint32_t kMaxReasonText = 65536;
    static constexpr std::size_t kMaxWorkBuffer = 104857600;

    // A session that still has to ask for its server (port -1).
    ClientConnection(ViewerHost& host, const RVWOptions& options);
    ClientConnection(ViewerHost& host, const RVWOptions& options, const std::string& server, int port);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // --- life cycle ---
    // Connects (unless a socket is already there) and runs the whole handshake, then sends the pixel format
    // and encodings. Throws Exception on failure.
    void NegotiateConnection();
    // Starts the update thread (the server message loop).
    void StartUpdateThread();
    // Uses an already connected socket instead of connecting (tests, tools).
    void AdoptSocket(int fd);
    // Stops reading: shuts the socket down and waits (at most 6 s) for the update thread to stop.
    void CloseSocket();
    // The final close: no more reconnections, cancel a connect in progress, close, join every thread.
    void FinalClose();
    // The reconnection decision for a lost connection: true when a reconnect attempt was started.
    bool StartReconnect(int attemptsLeft);
    // Why the running session's link was last lost, as far as the session knows: the server closed it, the
    // system's error, or what it could not read. Empty while it has not been lost. Any thread.
    std::string LostReason() const;
    // Since that loss: how many reconnection attempts failed, and why the last one did (empty: none
    // failed). Any thread.
    int FailedReconnects() const;
    std::string ReconnectFailure() const;
    // Asks a connect in progress to give up (closes the socket being connected within 100 ms).
    void CancelConnect() { m_cancelConnect = true; }
    void ApplyQuickOption();
    // The user name and password of the logon (cut to 19 and 8 characters), kept for the password schemes.
    void SetLogon(const std::string& user, const std::string& password);
    // The server the session connects to (the host cut to 250 characters); set before it connects.
    void SetServer(const std::string& host, int port);
    // Connect through a repeater (used only with a host) that is told the server's host and port.
    void SetProxy(const std::string& host, int port, bool use);
    const std::string& ProxyHost() const { return m_proxyHost; }
    int ProxyPort() const { return m_proxyPort; }
    bool UseProxy() const { return m_useProxy; }
    // The password that the data-stream plug-in and the password schemes take before any other.
    void SetCommandLinePassword(const std::string& password) { m_cmdlinePassword = password.substr(0, 254); }
    // The masked password of the session (connection files): all zero when there is none.
    const std::array<uint8_t, 8>& StoredPassword() const { return m_storedPassword; }
    void SetStoredPassword(const std::array<uint8_t, 8>& obfuscated) { m_storedPassword = obfuscated; }
    // Security type 2 sends RFC 6143's 16-byte answer (the VNC password) instead of the instrument's 36-byte
    // one also when the log-on names a user; without a user name it always does.
    void SetStandardChallengeAnswer(bool on) { m_standardChallengeAnswer = on; }
    // The security type of the last scheme run (0 before any).
    uint32_t SecurityType() const { return m_securityType; }
    // Loads the data-stream plug-in the options name (nothing unless UseQSXPlugin is set); with unloadFirst
    // a loaded one is unloaded and loaded afresh (reconnects). A failure shows its box and leaves the
    // plug-in out of use. folder is where the plug-in lies (the program folder when empty).
    void LoadPlugin(bool unloadFirst, const std::string& folder = {});
    // The plug-in transforms this session's traffic.
    bool PluginActive() const { return m_pluginActive; }
    bool ServerStreams() const { return m_serverStreams; }
    bool ClientStreams() const { return m_clientStreams; }
    const CQSXPlugin& Plugin() const { return *m_plugin; }
    // The plug-in object, for the session dialog that prepares the session (window thread, before it
    // connects), and the folder it is looked for in.
    CQSXPlugin& Plugin() { return *m_plugin; }
    const std::string& PluginFolder() const { return m_pluginFolder; }

    // --- window-thread handlers ---
    void OnUpdateRequestMessage(int kind);
    void OnTimer(int id);

    // --- client messages (any thread) ---
    void SendFramebufferUpdateRequest(bool incremental);
    void SendFullFramebufferUpdateRequest() { SendFramebufferUpdateRequest(false); }
    void SendIncrementalFramebufferUpdateRequest() { SendFramebufferUpdateRequest(true); }
    void SendAppropriateFramebufferUpdateRequest();
    void SendScale(int scale);
    void SendServerInput(bool disable);
    void SendSingleWindow(int x, int y);
    void SendKeepAlive(bool forced);
    // The plug-in streaming notice (window message 0x8005): tells the server that from now on this viewer
    // sends each message as one unit through the plug-in, and does so.
    void NotifyPluginStreaming();
    void SendKeyEvent(uint32_t keysym, bool down);
    void SendPointerEvent(int x, int y, uint8_t mask);
    // The front panel's messages (written at once, never queued behind other input).
    void SendPanelKey(uint32_t key, uint32_t kind);
    void SendPanelShutdown();
    // False when no mask could be drawn (nothing is sent then).
    bool SendChangeCredentials(const std::string& user, const std::string& password);
    void FlushQueue(bool useSelect = true, int timeoutSeconds = 5);

    // --- clipboard (window thread unless said otherwise) ---
    // The extended clipboard's actions and formats (the flags word of its payloads).
    static constexpr uint32_t kClipText = 1, kClipRtf = 2, kClipHtml = 4, kClipDib = 8;
    static constexpr uint32_t kClipCaps = 0x01000000, kClipRequest = 0x02000000, kClipPeek = 0x04000000,
                              kClipNotify = 0x08000000, kClipProvide = 0x10000000;
    // Every format at once, whatever the limits (the "send all formats" command).
    static constexpr uint32_t kClipAllFormats = kClipProvide | 0xF;
    // Where the format preferences are kept (value ClipboardPrefs).
    static constexpr const char* kSettingsKey = "Software\\Quillon\\RVWviewer\\Settings";
    struct ExtClipboardState {
        bool serverSupportsExtended = false;
        uint32_t ownTextLimit = 10485760, ownRtfLimit = 2097152, ownHtmlLimit = 2097152, ownDibLimit = 0;
        uint32_t serverTextLimit = 10485760, serverRtfLimit = 2097152, serverHtmlLimit = 2097152,
                 serverDibLimit = 0;
        uint32_t ownCaps = 0x1B00000F;
        uint32_t serverCaps = 0x1300000F;
        uint32_t lastCrc = 0;
        bool providePending = false;
        uint16_t serverFormats = 0;
        std::vector<uint8_t> provideMessage;
    };
    // A copy of the clipboard state (under the clipboard lock).
    ExtClipboardState ClipboardState() const;
    // The local clipboard changed; ownedByViewer when the viewer itself put it there.
    void OnClipboardChanged(bool ownedByViewer);
    // Sends the local clipboard in the form the server understands; requested 0 for a clipboard change,
    // kClipAllFormats for every format regardless of the limits.
    void SendLocalClipboard(uint32_t requested);
    // The 8-bit text (the local code page, GBK) as a plain ClientCutText.
    void SendClientCutText(const std::string& text);
    void SendClipboardCaps(bool savePrefs);
    void RequestServerClipboard();
    // Switches the own limit of one format (kClipText, kClipRtf or kClipHtml) on or off and announces it.
    void ToggleClipboardFormat(uint32_t format);
    void LoadClipboardPrefs();
    void SaveClipboardPrefs();

    // --- file transfer and chat ---
    // Where the update thread hands each message 7 and 11 (without one they are read and dropped). Set it
    // before the update thread starts and keep it until the session is closed.
    void SetExtensionSink(ExtensionSink* sink) { m_extensionSink = sink; }
    // The file-transfer protocol version, which decides how a download header is read (the update thread
    // follows the server's ProtocolVersion; the window thread sets 1 for a server of the first version).
    void SetFileTransferVersion(int version) { m_fileTransferVersion = version; }
    int FileTransferVersion() const { return m_fileTransferVersion; }
    // While the file-transfer or the chat window holds a pause, no framebuffer update request is sent.
    enum UpdatePause : unsigned { kPauseForFiles = 1, kPauseForChat = 2 };
    void SetUpdatePause(UpdatePause which, bool on)
    {
        if (on)
            m_updatePauses |= which;
        else
            m_updatePauses &= ~unsigned(which);
    }
    bool UpdatesPaused() const { return m_updatePauses != 0; }
    // The socket's receive and send time-outs in milliseconds (0: none; negative: FileTransferTimeout
    // seconds). A read or write that waits longer fails and ends the session. True when set.
    bool SetReceiveTimeout(int ms);
    bool SetSendTimeout(int ms);

    // --- pointer input (window thread) ---
    bool OnMouseMessage(MouseMessage message, unsigned flags, int x, int y);
    bool FlushPendingMove();
    void ProcessPointerEvent(int x, int y, unsigned flags, int wheel = 0);
    void ProcessMouseWheel(int delta);

    // --- encoding choice ---
    void ChoosePixelFormat();
    std::vector<uint32_t> BuildEncodingList();
    void SetFormatAndEncodings();

    // --- state for the windows ---
    std::string DesktopName() const;
    int FbWidth() const { return m_fbWidth; }
    int FbHeight() const { return m_fbHeight; }
    PixelFormat ServerFormat() const { return m_serverFormat; }
    PixelFormat MyFormat() const { return m_myFormat; }
    int MajorVersion() const { return m_majorVersion; }
    int MinorVersion() const { return m_minorVersion; }
    bool ExtendedServer() const { return m_extendedServer; }
    // The server logged the viewer on with a user name and password: the instrument's own logon (type 2
    // answered with both, logon schemes I and II), which only servers of the viewer's family ask for.
    bool UserLogon() const { return m_userLogon; }
    bool Running() const { return m_running; }
    bool Stopped() const { return m_stop; }
    bool ServerInputDisabled() const { return m_serverInputDisabled; }
    uint32_t LineSpeedKbps() const { return m_lineSpeedKbps; }
    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }
    RVWOptions& Options() { return m_options; }
    void SetDormant(bool on) { m_dormant = on; }
    void SetPendingFormatChange() { m_pendingFormatChange = true; }

    // The local framebuffer under the bitmap lock (null while there is none).
    template <class F> void WithFramebuffer(F&& f)
    {
        std::scoped_lock lock(m_bitmapLock);
        f(static_cast<const Framebuffer*>(m_framebuffer.get()));
    }
    template <class F> void WithCursor(F&& f)
    {
        std::scoped_lock lock(m_cursorLock);
        f(static_cast<const CursorState&>(m_cursor));
    }
    // (Re)creates the local framebuffer in the requested format, filled with 128 (under the bitmap lock).
    void CreateLocalFramebuffer();

    // The server message loop on the calling thread until the session stops; the update thread's body
    // without its reconnection wait (the fuzz target drives it directly).
    void ReadLoop();

    // The resynchronisation after an unknown encoding waits for silence on the socket; its timing.
    struct ResyncTiming {
        int selectMs = 500;
        int afterByteMs = 5;
        int afterTimeoutMs = 200;
        int timeouts = 5;
    };
    void SetResyncTiming(const ResyncTiming& t) { m_resync = t; }

    // Exact reads and the send queue (public for the message handlers of later subsystems and tests).
    void ReadExact(void* dest, std::size_t length);
    std::string ReadString(std::size_t length);
    void SendQueued(const void* data, std::size_t length, bool queueOnly, bool useSelect, int timeoutSeconds);
    void SendTransformed(const void* data, std::size_t length, bool queueOnly, bool useSelect,
                         int timeoutSeconds);
    void WriteExact(const void* data, std::size_t length, bool queueOnly = false);
    void WriteExactQueue(const void* data, std::size_t length, bool queueOnly = false);
    void WriteExactTyped(const void* data, uint8_t type, std::size_t length, bool queueOnly = false);
    void WriteExactQueueTyped(const void* data, uint8_t type, std::size_t length, bool queueOnly = false);
    // A message written in several calls holds this across them: another thread's message (an update
    // request, a pointer event) must never land between its header and its body.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> HoldSend() { return std::unique_lock(m_sendLock); }
    // Makes the network buffer hold at least size bytes (plus 256); above 100 MiB is an error.
    void CheckBufferSize(std::size_t size);
    std::size_t NetBufferSize() const { return m_netbuf.size(); }
    // Counts of what left the socket, for tests of the send queue.
    uint64_t BytesSent() const { return m_bytesSent; }
    // Rectangles decoded so far per real encoding 0..17 (Raw, CopyRect, RRE, -, CoRRE, Hextile, Zlib, ...).
    uint32_t RectanglesDecoded(uint32_t encoding) const
    {
        return encoding < m_rectCounts.size() ? m_rectCounts[encoding].load() : 0;
    }

private:
    void Init();
    // Opens the TCP connection to the server or to the repeater.
    void ConnectTo(const std::string& host, int port);
    void NegotiateProxy();
    void SetSocketOptions();
    void NegotiateProtocolVersion();
    void NegotiateSecurity(std::vector<uint32_t>& used);
    void Authenticate(uint32_t type, std::vector<uint32_t>& used);
    std::string ReadFailureReason();
    void AuthUserPassword();
    void AuthAccountLogonI();
    void AuthAccountLogonII();
    void AuthAcceptIncoming();
    void AuthSelectSession();
    void AuthPlugin();
    void CheckPlugin();
    void ForgetPluginInterfaces();
    // The 12 bytes of the server's version; in plug-in mode a server that answers "RFB " in clear is
    // noted in unencrypted.
    void ReadVersionText(char* version, bool& unencrypted);
    // The plug-in's step of the insecure-connection rule: refused, or the plug-in left out after a Yes.
    void AcceptInsecureConnection();
    // Reads transformed bytes and restores length plain bytes into dest (the plug-in's read lock held).
    void ReadRestored(void* dest, std::size_t length);
    // Without the plug-in's transform: between 1 and count whole items of itemSize bytes (at most 8192)
    // where the socket reader buffers them, already consumed; they stay valid until the next read.
    const uint8_t* ReadItemsInPlace(std::size_t itemSize, uint32_t count, uint32_t& got);
    // The next length bytes (at most 8192), consumed: where the socket reader buffers them, or restored into
    // scratch through the plug-in's transform. They stay valid until the next read.
    const uint8_t* ReadField(std::size_t length, uint8_t* scratch);
    // With the plug-in in non-streaming mode, the rectangle data of these encodings comes as one block
    // behind its 32-bit size: read and restore it whole, and serve the decoder's reads from it.
    void ReadPluginBlock(uint32_t encoding);
    void ReadServerInit();
    void UpdateThread();
    void ReconnectThread();
    void ResetForReconnect();
    void SignalUpdateEvent();
    bool WaitUpdateEvent(int ms);
    std::size_t SocketSend(const uint8_t* data, std::size_t length, bool useSelect, int timeoutSeconds);

    // Server messages.
    void ReadBell();
    void ReadResize();
    void ReadServerState();
    void ReadKeepAlive();
    void ReadPanelMessage();
    void ReadNothing() {}
    void ReadServerCutText();
    void ReadFileTransferMessage();
    void ReadTextChatMessage();
    // Reads and drops length bytes in pieces (no allocation follows an announced length).
    void DiscardExact(uint64_t length);
    void ReadExtendedClipboard(uint32_t length);
    // Puts a plain server text (local code page) on the local clipboard.
    void UpdateLocalClipboard(std::string text);
    bool PlaceProvidedClipboard(const std::vector<uint8_t>& payload);
    void SendExtendedClipboard(const std::vector<uint8_t>& payload);
    bool ClipboardBlocked() const { return m_options.disableclipboard || m_options.viewonly; }
    void ResizeFromPseudoRect(int w, int h);
    void ResizeTo(int w, int h);

    // Framebuffer updates and decoders.
    void ReadUpdateRect();
    void Resynchronise();
    void RateStep();
    void AutoChooseEncoding();
    void ReadRawRect(int x, int y, int w, int h);
    bool ReadRawIntoFramebuffer(int x, int y, int w, int h);
    void ReadCopyRect(int x, int y, int w, int h);
    // RRE (compact false) and CoRRE (compact true).
    void ReadRreFamilyRect(int x, int y, int w, int h, bool compact);
    void ReadHextileRect(int x, int y, int w, int h);
    // mode 0 Zlib, 1 MaskZlib, 2 MaskMultiZlib, 3 MaskMonoZlib.
    void ReadZlibRect(int x, int y, int w, int h, int mode);
    void ReadSolidRect(int x, int y, int w, int h);
    void ReadZlibHexRect(int x, int y, int w, int h);
    // ZRLE, or ZYWRLE when wavelet is set (taken from each rectangle's own encoding).
    void ReadZrleRect(int x, int y, int w, int h, bool wavelet);
    void ReadTightRect(int x, int y, int w, int h);
    uint32_t ReadCompactLen();
    void DecompressJpegRect(int x, int y, int w, int h);
    void ReadLumenRect(int x, int y, int w, int h);
    void ReadLumen2Rect(int x, int y, int w, int h);
    // BatchZlib (lumen false) and BatchLumen: each drawn sub-rectangle is added to region.
    void ReadBatchRect(int x, int y, int w, bool lumen, std::vector<Rect>& region);
    void SynthesiseWavelet(uint8_t* tile, int tw, int th, int level, int bytesPerPixel, bool rgb555);
    // Grows the decoders' output buffer to size (plus 256); above the work-buffer limit is an error.
    void CheckZlibBufferSize(std::size_t size);
    // Inflates into the output buffer; false (logged) when the stream could not start or failed.
    bool InflateInto(Inflater& stream, const uint8_t* in, std::size_t inLength, std::size_t window,
                     std::size_t& produced);
    // Every decoder stream back to its start: a new socket begins new deflate streams.
    void ResetDecoderStreams();
    void ReadCursorShape(int hotX, int hotY, int w, int h, uint32_t encoding);
    void ReadPointerPos(int x, int y);
    Rect ScaleToWindow(const Rect& fbRect) const;
    // The framebuffer to draw B-byte pixels into, or null (none yet, or made for another pixel size while
    // the rectangle was read). Call under the bitmap lock.
    Framebuffer* DrawTarget(int bytesPerPixel);
    void CacheSave(const Rect& r);
    void CacheSwap(const Rect& r);
    void ClearCache();
    void RestoreFromCache(int x, int y, int w, int h);
    void RestoreListFromCache(int count, std::vector<Rect>& region);
    void DispatchMessage(uint8_t type);

    ViewerHost& m_hostIf;
    RVWOptions m_options;

    // Identity of the server.
    std::string m_host;
    int m_port = -1;
    std::string m_logonUser;
    std::string m_logonPassword;
    std::string m_cmdlinePassword;
    std::array<uint8_t, 8> m_storedPassword{};
    std::array<uint8_t, 32> m_logonStoredPassword{};
    bool m_haveLogonStored = false;
    std::string m_logonStoredUser;
    bool m_standardChallengeAnswer = false;
    uint32_t m_securityType = 0;
    bool m_noReconnect = false;
    std::string m_proxyHost;
    int m_proxyPort = 0;
    bool m_useProxy = false;

    // The data-stream plug-in: the holder, whether it transforms this session, the two streaming flags (no
    // separate type-byte unit), its interface objects, and the restored block of a rectangle.
    std::unique_ptr<CQSXPlugin> m_plugin;
    std::string m_pluginFolder;
    bool m_pluginLoadTried = false;
    std::atomic<bool> m_pluginActive{false};
    std::atomic<bool> m_serverStreams{false};
    std::atomic<bool> m_clientStreams{false};
    PluginStream* m_pluginStream = nullptr;
    IntegratedPluginStream* m_pluginIntegrated = nullptr;
    std::recursive_mutex m_pluginReadLock;
    std::vector<uint8_t> m_preRead;
    std::size_t m_preReadPos = 0;
    std::size_t m_preReadSize = 0;
    bool m_preReadActive = false;

    // File transfer and chat.
    std::atomic<ExtensionSink*> m_extensionSink{nullptr};
    std::atomic<int> m_fileTransferVersion{2};
    // Update thread: a refused download's header was read without the size's high half; a next byte of
    // kRefusalHighHalfByte starts that half, any other byte the next message.
    bool m_refusalHighHalfMayFollow = false;
    static constexpr uint8_t kRefusalHighHalfByte = 0xFF;
    std::atomic<unsigned> m_updatePauses{0};
    // The receive time-out the window thread asked for (ms, 0 none). A read already waiting keeps the
    // time-out it started with: one that times out after the time-out was lifted reads again.
    std::mutex m_receiveTimeoutLock;
    int m_receiveTimeoutMs = 0;
    static bool ReceiveTimeoutLifted(void* self);

    // Socket and input.
    int m_sock = -1;
    std::unique_ptr<rdr::FdInStream> m_inStream;
    std::atomic<bool> m_cancelConnect{false};

    // Protocol state.
    int m_majorVersion = 0;
    int m_minorVersion = 0;
    bool m_accountLogon = false;
    bool m_extendedServer = false;
    bool m_userLogon = false;
    int m_fbWidth = 0;
    int m_fbHeight = 0;
    PixelFormat m_serverFormat;
    PixelFormat m_myFormat;
    std::atomic<int> m_bytesPerPixel{4};
    std::string m_desktopName;
    int m_serverScale = 1;
    std::atomic<bool> m_pendingFormatChange{false};
    std::atomic<bool> m_pendingFullUpdate{false};
    std::atomic<bool> m_dormant{false};
    std::atomic<bool> m_serverInputDisabled{false};
    std::atomic<bool> m_serverKeepAlive{false};
    std::atomic<int> m_keepAliveTimer{0};

    // Life cycle.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_reconnectDelay{0};
    int m_reconnectCounter = 0;
    std::atomic<int> m_attemptsLeft{0};
    std::atomic<bool> m_userClosed{false};
    // What the user is told of a lost link: the words of the last stream or socket failure (cleared by each
    // connect), the loss of the running session, and the reconnections that failed since.
    mutable std::mutex m_lostLock;
    std::string m_streamFailure;
    std::string m_lostReason;
    std::string m_reconnectFailure;
    int m_failedReconnects = 0;
    void NoteStreamFailure(const rdr::Exception& e);
    void NoteStreamFailure(std::string words);
    // The running session lost its link for this reason: the reconnections start counting afresh.
    void NoteLoss(std::string reason);
    // The words for a failure that ended a read or a connect: the stream's or the socket's when one was
    // noted, else the exception's own text.
    std::string FailureWords(const std::string& exceptionText) const;
    std::mutex m_eventLock;
    std::condition_variable m_eventCv;
    bool m_updateEvent = false;
    std::mutex m_idleLock;
    std::condition_variable m_idleCv;
    JoinableThread m_updateThread;
    JoinableThread m_reconnectThread;
    std::atomic<bool> m_reconnectRunning{false};

    // Send path.
    std::recursive_mutex m_sendLock;
    static constexpr std::size_t kSendBlock = 1452;
    uint8_t m_sendBuf[kSendBlock] = {};
    std::size_t m_sendQueued = 0;
    std::atomic<uint32_t> m_lastSendTick{0};
    uint64_t m_bytesSent = 0;

    // The clipboard: the extended form's state and the last plain text exchanged (echo suppression).
    mutable std::recursive_mutex m_clipboardLock;
    ExtClipboardState m_clip;
    std::string m_lastPlainText;

    // Work buffers.
    std::recursive_mutex m_netbufLock;
    std::vector<uint8_t> m_netbuf;

    // Local framebuffer, the cache copy of the cache encodings, and the cursor.
    std::recursive_mutex m_bitmapLock;
    std::unique_ptr<Framebuffer> m_framebuffer;
    std::unique_ptr<Framebuffer> m_cacheBuffer;
    std::recursive_mutex m_cursorLock;
    CursorState m_cursor;

    // Line speed and the automatic encoding choice.
    uint32_t m_lineSpeedKbps = 0;
    uint32_t m_averageKbps = 0;
    int m_autoBand = 0;
    uint32_t m_autoLastSwitch = 0;
    uint32_t m_autoHold = 0;
    ResyncTiming m_resync;
    std::array<std::atomic<uint32_t>, 18> m_rectCounts{};

    // The compressed encodings' state: inflate streams that continue across rectangles, the output
    // buffer, ZlibHex's carried tile colours, and ZRLE's input, tile buffer and wavelet work areas.
    Inflater m_zlibInflate;
    Inflater m_zlibHexRawInflate;
    Inflater m_zlibHexTileInflate;
    std::array<Inflater, 4> m_tightInflate;
    std::recursive_mutex m_zlibbufLock;
    std::vector<uint8_t> m_zlibbuf;
    uint8_t m_zlibHexBackground[4] = {};
    uint8_t m_zlibHexForeground[4] = {};
    std::unique_ptr<rdr::ZlibInStream> m_zrleStream;
    std::vector<uint8_t> m_zrleInput;
    std::vector<uint8_t> m_zrleTile = std::vector<uint8_t>(64 * 64 * 4);
    std::vector<uint8_t> m_zywrleCopy = std::vector<uint8_t>(64 * 64 * 4);
    std::vector<uint8_t> m_zywrleArea = std::vector<uint8_t>(64 * 64 * 3);
    int m_zywrleLevel = 0;

    // Pointer input state (window thread).
    int m_lastPointerX = 0;
    int m_lastPointerY = 0;
    uint8_t m_lastMask = 0;
    uint32_t m_lastMoveTick = 0;
    bool m_movePending = false;
    int m_pendingX = 0;
    int m_pendingY = 0;
    unsigned m_pendingFlags = 0;
    bool m_waitingForEmulation = false;
    bool m_emulatingMiddle = false;
    MouseMessage m_savedMessage = MouseMessage::Other;
    int m_savedX = 0;
    int m_savedY = 0;
    unsigned m_savedFlags = 0;
};

// Milliseconds of a monotonic clock, wrapping at 32 bits (the tick counts of the send path and keep-alive).
uint32_t TickCount();

} // namespace remote
