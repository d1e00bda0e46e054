// The protocol core's parts that need no peer: streams, options, server texts, scaling, pixel packing,
// the encoding list, buffer growth and the send queue.
#include "remote/core/ClientConnection.h"
#include "remote/core/Encodings.h"
#include "remote/core/Exception.h"
#include "remote/core/Framebuffer.h"
#include "remote/core/KeyMap.h"
#include "remote/core/LogonArguments.h"
#include "remote/core/ParseDisplay.h"
#include "remote/core/RVWOptions.h"
#include "remote/core/ScrollTarget.h"
#include "remote/core/filetransfer/TextChat.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/FdInStream.h"
#include "remote/texts/MessageTexts.h"
#include "remote/core/rdr/MemInStream.h"
#include "remote/core/rdr/MemOutStream.h"
#include "remote/core/rdr/ZlibInStream.h"
#include "remote/core/rdr/ZlibOutStream.h"
#include "remote/tests/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace remote::test {
namespace {

// Both kinds of stream report running out by exception, and the exact message texts tell the cases
// apart: "overrun" when a memory stream has no byte left, "read" when a socket's peer has closed.
TEST(Streams, MemInStreamOverrunAndFdItemLimit)
{
    const uint8_t data[3] = {1, 2, 3};
    rdr::MemInStream in(data, 3);
    // Numbers are read high byte first, so the bytes 1, 2 give 0x0102 and leave one byte for the
    // next read.
    EXPECT_EQ(in.getU16(), 0x0102);
    EXPECT_EQ(in.getU8(), 3);
    try {
        in.getU8();
        FAIL();
    } catch (const rdr::EndOfStream& e) {
        EXPECT_STREQ(e.message(), "rdr::EndOfStream: overrun");
    }
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    rdr::FdInStream fdIn(fds[0]);
    try {
        // The size alone must be refused. The peer end is still open and has sent nothing, so an
        // attempt to read here would block instead of throwing.
        fdIn.ensure(8193);
        FAIL();
    } catch (const rdr::Exception& e) {
        EXPECT_STREQ(e.message(), "rdr::Exception: FdInStream overrun: max itemSize exceeded");
    }
    ::close(fds[1]);
    try {
        fdIn.getU8();
        FAIL();
    } catch (const rdr::EndOfStream& e) {
        EXPECT_STREQ(e.message(), "rdr::EndOfStream: read");
    }
    ::close(fds[0]);
}

TEST(Streams, PreReadBlockIsServedBeforeTheSocket)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The socket's bytes are waiting before the block is supplied, so the result shows which
    // source is served first, and the read below cannot block.
    ASSERT_EQ(::write(fds[1], "SOCK", 4), 4);
    rdr::FdInStream in(fds[0]);
    const uint8_t block[3] = {'p', 'r', 'e'};
    in.supplyPreRead(block, 3);
    char got[8] = {};
    // One read of 7 bytes crosses from the 3 supplied bytes into the 4 from the socket. The eighth
    // byte of got stays zero and ends the string.
    in.getBytes(got, 7);
    EXPECT_STREQ(got, "preSOCK");
    // The count covers what came from the socket; the 3 supplied bytes are not in it.
    EXPECT_EQ(in.totalReceived(), 4u);
    ::close(fds[0]);
    ::close(fds[1]);
}

// Two growth cases: 1025 bytes lead to a capacity of 2048, while 5000 bytes in one call lead to
// exactly 5000, not to the next power of two, 8192.
TEST(Streams, MemOutStreamGrowth)
{
    rdr::MemOutStream a;
    std::vector<uint8_t> big(5000, 7);
    a.putBytes(big.data(), 1025);
    EXPECT_EQ(a.capacity(), 2048u);
    rdr::MemOutStream b;
    b.putBytes(big.data(), 5000);
    EXPECT_EQ(b.capacity(), 5000u);
}

TEST(Streams, ZlibRoundTripKeepsToTheInputBudget)
{
    rdr::MemOutStream packed;
    {
        // The compressor writes into packed through a pointer, so it lives in an inner scope: it
        // is flushed and gone before packed's length is taken.
        rdr::ZlibOutStream z(&packed);
        for (int i = 0; i < 3000; ++i)
            z.putU32(uint32_t(i));
        z.flush();
    }
    const std::size_t n = packed.length();
    std::vector<uint8_t> withTail(packed.data(), packed.data() + n);
    // Two foreign bytes after the compressed data stand for whatever follows on a real connection.
    // An inflater that read ahead would swallow them.
    withTail.insert(withTail.end(), {0xAA, 0xBB});
    rdr::MemInStream source(withTail.data(), withTail.size());
    rdr::ZlibInStream in;
    // The budget is the compressed length n, not the length of source, which is n + 2.
    in.attach(&source, int(n));
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(in.getU32(), uint32_t(i));
    EXPECT_EQ(source.getU8(), 0xAA); // the budget kept the inflater off the bytes that follow
}

// The numbered texts come from the text library's string resources, whole (the lost-connection text is
// longer than the 63 characters a one-line text once had), with their line breaks; numbers without a text
// and numbers outside the range are empty.
TEST(MessageTexts, AreReadWholeFromTheResources)
{
    struct Case {
        int id;
        const char* text;
    };
    // The four empty rows lie directly outside 50024 and 50273, the lowest and highest numbers
    // here that have a text: two below and two above.
    const Case cases[] = {
        {50024, "Skyvane info"},
        {50069, "The Plugin cannot be loaded.\n\rPlease check its name integrity."},
        {50091, " is not accessible on Remote Machine"},
        {50123, "File(s)/Folder(s) from Remote Machine "},
        {50216, "Server closed connection \n\r -The server running as application don't have permission to "
                "unlock screen. \n\r -Manual closed \n\r -Network disconnect"},
        {50250, "ERROR during compression of Local Folder ( some files are protected)"},
        {50273, "a file or folder of that name already exists."},
        {50023, ""},
        {50274, ""},
        {50022, ""},
        {50275, ""},
    };
    // EXPECT_STREQ tells a null pointer from an empty string, so a number without a text has to
    // give "" and not null.
    for (const Case& c : cases)
        EXPECT_STREQ(text::Message(c.id), c.text) << c.id;
}

TEST(Options, LoadClampsTimeoutsAndKeepsMissingKeys)
{
    // ORVIX_DATA_DIR has to be set: a std::string cannot be made from the null pointer that getenv
    // returns otherwise.
    const std::string file = std::string(std::getenv("ORVIX_DATA_DIR")) + "/options.rvw";
    {
        // The inner scope closes the file, which writes out its buffer before Load opens the same
        // path.
        std::ofstream f(file);
        f << "[options]\nFileTransferTimeout=100\nKeepAliveInterval=100\nSocketKeepAliveTimeout=-5\n"
             "FileNameEncoding=7\n";
    }
    RVWOptions o;
    // Set before loading and absent from the file, so the 3 found afterwards shows that Load
    // leaves a value alone when its key is missing.
    o.compresslevel = 3;
    o.Load(file);
    // Out-of-range numbers are pulled to the nearest limit instead of being refused: 100 becomes
    // 60 here and 59 for the keep-alive interval, and -5 becomes 0.
    EXPECT_EQ(o.FileTransferTimeout, 60);
    EXPECT_EQ(o.KeepAliveInterval, 59);
    EXPECT_EQ(o.SocketKeepAliveTimeout, 0);
    EXPECT_EQ(o.compresslevel, 3);
    EXPECT_EQ(o.QSXPlugin, "NoPlugin");
    EXPECT_EQ(o.preferred_encoding, 16);
    EXPECT_EQ(o.FileNameEncoding, 0); // no such encoding: as the server's kind says

    // With this switch off, Save leaves the compression level out of the file; the last check of
    // this test depends on it.
    o.usecompresslevel = false;
    o.eightBit = 2;
    o.FileNameEncoding = 2;
    o.Save(file);
    RVWOptions back;
    // Cleared by hand, so that if it is true afterwards, Load must have turned it on.
    back.usecompresslevel = false;
    back.Load(file);
    EXPECT_EQ(back.eightBit, 2);
    EXPECT_EQ(back.FileNameEncoding, 2);
    EXPECT_FALSE(back.usecompresslevel); // no "compresslevel" key was written
}

TEST(Options, NormalizeScale)
{
    RVWOptions o;
    o.scale_num = 150;
    o.scale_den = 100;
    // 150/100 is reduced by the common divisor 50 to 3/2.
    EXPECT_TRUE(o.NormalizeScale());
    EXPECT_EQ(o.scale_num, 3);
    EXPECT_EQ(o.scale_den, 2);
    // The denominator is still 2 from the reduction above, so this asks for 500/2, a factor of
    // 250, together with a server scale of 12. The false result goes with a reset of the scale
    // fields, so the options stay usable after a refusal.
    o.scale_num = 500;
    o.Scaling = true;
    o.ServerScale = 12;
    EXPECT_FALSE(o.NormalizeScale());
    EXPECT_EQ(o.scale_num, 1);
    EXPECT_FALSE(o.Scaling);
    EXPECT_EQ(o.ServerScale, 1);
}

TEST(ParseDisplayRule, Table)
{
    // After one colon a small number counts up from 5900, so 1 gives 5901, while 5901 is taken as
    // the port itself. After two colons the number is the port as it stands, so 1 stays 1. Without
    // a colon the port is 5900.
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"host:1", true, "host", 5901},
        {"host:5901", true, "host", 5901},
        {"host::1", true, "host", 1},
        {"host", true, "host", 5900},
        {"host:", false, "", 0},
        {"host::x", false, "", 0},
        {"10.0.0.2::5999", true, "10.0.0.2", 5999},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(ParseDisplay(c.text, host, port), c.ok) << c.text;
        // Host and port are compared for accepted texts only; what a refused text leaves in them
        // is not laid down here.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(CommandLine, PasswordDashIsReadFromTheInput)
{
    // A lone dash reads one line and drops its end, be it a line feed, a carriage return with a
    // line feed, or the end of input. An empty line is a valid empty password, but input with
    // nothing in it is a failure. Two dashes are an ordinary password.
    struct Case {
        const char* argument;
        const char* input;
        bool ok;
        const char* password;
    } cases[] = {
        {"secret", "ignored\n", true, "secret"}, // given in the clear: the input is not touched
        {"-", "from stdin\nnext line\n", true, "from stdin"},
        {"-", "crlf\r\n", true, "crlf"},
        {"-", "no line end", true, "no line end"},
        {"-", "\n", true, ""},
        {"-", "", false, ""},
        {"--", "x\n", true, "--"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        // The starting value makes the empty-line row meaningful: the password must really be
        // overwritten with an empty one.
        std::string password = "unset";
        EXPECT_EQ(PasswordFromArgument(c.argument, in, password), c.ok) << c.argument << " " << c.input;
        if (c.ok) {
            EXPECT_EQ(password, c.password) << c.argument << " " << c.input;
        }
    }
}

TEST(Framebuffer, ScaledRegionCoversEveryTouchedPixel)
{
    // At 2/3 the coordinate 1 falls on 0.67 and goes down to 0, not to the nearest pixel 1, since
    // pixel 0 is touched too. With the flag off, the factors are ignored.
    EXPECT_EQ(ClientConnection::ScaleRect(Rect{1, 1, 4, 4}, true, 2, 3), (Rect{0, 0, 4, 4}));
    EXPECT_EQ(ClientConnection::ScaleRect(Rect{1, 1, 4, 4}, false, 2, 3), (Rect{1, 1, 4, 4}));
}

TEST(Scrolling, VerticalScrollTargets)
{
    // The range is 0 to 100 with a page of 20, the position is 75 and the dragged thumb is at 33.
    // The last position is 100 - 20 + 1 = 81, so a page down from 75 stops there instead of at 95.
    // A request without a target gives -1.
    const ScrollInfo info{0, 100, 20, 75, 33};
    const std::pair<ScrollRequest, int> cases[] = {
        {ScrollRequest::LineUp, 74},   {ScrollRequest::LineDown, 76},   {ScrollRequest::PageUp, 55},
        {ScrollRequest::PageDown, 81}, {ScrollRequest::ThumbTrack, 33}, {ScrollRequest::Top, 0},
        {ScrollRequest::Bottom, 81},   {ScrollRequest::Other, -1},
    };
    for (const auto& [request, expected] : cases)
        EXPECT_EQ(VerticalScrollTarget(info, request), expected) << int(request);
    // 5 - 20 would be -15, so the target is held at the range's start.
    EXPECT_EQ(VerticalScrollTarget(ScrollInfo{0, 100, 20, 5, 0}, ScrollRequest::PageUp), 0);
}

TEST(Framebuffer, PutRgbPixelPacks565AndTheByteFormats)
{
    PixelFormat f565;
    f565.bitsPerPixel = 16;
    f565.depth = 16;
    f565.redMax = 31;
    f565.greenMax = 63;
    f565.blueMax = 31;
    f565.redShift = 11;
    f565.greenShift = 5;
    f565.blueShift = 0;
    Framebuffer fb(2, 1, f565);
    PutRgbPixel(fb, 0, 0, 255, 0, 0, 0);
    // Full red is 31, and 31 << 11 is 0xF800; green and blue add nothing.
    EXPECT_EQ(fb.PixelValue(0, 0), 0xF800u);
    PixelFormat bgr233;
    bgr233.bitsPerPixel = 8;
    bgr233.depth = 8;
    bgr233.redMax = 7;
    bgr233.greenMax = 7;
    bgr233.blueMax = 3;
    bgr233.redShift = 0;
    bgr233.greenShift = 3;
    bgr233.blueShift = 6;
    Framebuffer small(1, 1, bgr233);
    PutRgbPixel(small, 0, 0, 255, 255, 255, 0);
    // The three maxima fill the byte without a gap: 7 + (7 << 3) + (3 << 6) = 7 + 56 + 192 = 255.
    // Read back, each maximum becomes 255 again, even blue with its two bits.
    EXPECT_EQ(small.PixelValue(0, 0), 0xFFu);
    EXPECT_EQ(small.Rgb(0, 0), 0xFFFFFFu);
}

TEST(Framebuffer, FillRectWritesExactlyItsRectangleInEveryPixelSize)
{
    // All these rectangles lie inside the 73 x 6 picture, so clipping is not covered. Widths run
    // from one pixel to just over 64.
    struct Case {
        int bitsPerPixel, x, y, w, h;
    } const cases[] = {
        {8, 1, 1, 1, 1},  {8, 0, 2, 70, 3}, {16, 2, 0, 3, 2},  {16, 1, 1, 66, 2},
        {32, 0, 0, 1, 1}, {32, 3, 1, 5, 4}, {32, 1, 2, 64, 3}, {32, 0, 0, 71, 1},
    };
    // Four different bytes, so that a pixel written one byte off or in the wrong byte order shows.
    // Smaller pixels use the first one or two.
    const uint8_t value[4] = {0x11, 0x22, 0x33, 0x44};
    for (const Case& c : cases) {
        PixelFormat f;
        f.bitsPerPixel = uint8_t(c.bitsPerPixel);
        Framebuffer fb(73, 6, f); // an odd width, so rows are padded
        FillRect(fb, c.x, c.y, c.w, c.h, value);
        const int bpp = c.bitsPerPixel / 8;
        for (int y = 0; y < fb.Height(); ++y)
            for (int x = 0; x < fb.Width(); ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // Bytes outside the rectangle must still hold 128, the value a new framebuffer
                // starts with.
                for (int b = 0; b < bpp; ++b)
                    ASSERT_EQ(fb.At(x, y)[b], inside ? value[b] : 128)
                        << c.bitsPerPixel << " bpp, " << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

// A connection object that has not been opened, for the parts that work without a server. The host
// is declared before the connection because the connection is built with it and must be destroyed
// first.
struct Unconnected {
    TestHost host;
    std::unique_ptr<ClientConnection> conn;
    explicit Unconnected(const RVWOptions& o)
        : conn(std::make_unique<ClientConnection>(host, o, "127.0.0.1", 1))
    {
    }
};

TEST(Encodings, PreferredIsLoweredPastEncodingsSwitchedOff)
{
    RVWOptions o;
    o.autoDetect = false;
    // Encoding 2 is preferred but switched off, and so is 1; the search downwards ends at 0, the
    // one left on.
    o.preferred_encoding = 2;
    o.use_encoding.fill(false);
    o.use_encoding[0] = true;
    Unconnected u(o);
    const std::vector<uint32_t> list = u.conn->BuildEncodingList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], enc::Raw);
    // Building the list also writes the lowered choice back into the connection's own options.
    EXPECT_EQ(u.conn->Options().preferred_encoding, 0);
    // Pseudo-encodings follow: cursor shape, quality, mask, last-rect, new size, the family's four,
    // extended clipboard.
    EXPECT_EQ(list.back(), enc::ExtendedClipboard);
    EXPECT_NE(std::find(list.begin(), list.end(), enc::LastRect), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), enc::XCursor), list.end());
}

TEST(Encodings, EncodingsWithoutADecoderAreNeverOffered)
{
    RVWOptions o;
    o.autoDetect = false;
    Unconnected u(o);
    for (uint32_t e : u.conn->BuildEncodingList())
        if (e < 18) {
            EXPECT_TRUE(enc::HasDecoder(int(e))) << e;
        }
}

TEST(Buffers, GrowthRule)
{
    Unconnected u(RVWOptions{});
    // 4352 is 4096 + 256. A request for 3000 fits and changes nothing; one for 5000 grows the
    // buffer to 5000 + 256 = 5256.
    EXPECT_EQ(u.conn->NetBufferSize(), 4352u);
    u.conn->CheckBufferSize(3000);
    EXPECT_EQ(u.conn->NetBufferSize(), 4352u);
    u.conn->CheckBufferSize(5000);
    EXPECT_EQ(u.conn->NetBufferSize(), 5256u);
    // One byte more than 100 MiB (104857600) is refused with an exception, which keeps a bad
    // length from asking for huge memory.
    EXPECT_THROW(u.conn->CheckBufferSize(104857601), ErrorException);
}

TEST(SendQueue, BlocksOf1452Bytes)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Unconnected u(RVWOptions{});
    // From here on the test leaves fds[0] to the connection and closes just the other end.
    u.conn->AdoptSocket(fds[0]);
    std::vector<uint8_t> data(4000, 1);
    // One byte short of a block: the data is held back and nothing is counted as sent. The single
    // byte that follows completes the block of 1452, which then goes out.
    u.conn->SendQueued(data.data(), 1451, true, false, 0);
    EXPECT_EQ(u.conn->BytesSent(), 0u);
    u.conn->SendQueued(data.data(), 1, true, false, 0);
    EXPECT_EQ(u.conn->BytesSent(), 1452u);
    // With the queueing flag false nothing is held back: 4000 is two blocks of 1452 and a rest of
    // 1096, and the rest is sent as well.
    u.conn->SendQueued(data.data(), 4000, false, false, 0);
    EXPECT_EQ(u.conn->BytesSent(), 1452u + 4000u);
    ::close(fds[1]);
}

// A chat text goes out in two writes (its header, then its text) while another thread sends update
// requests: the reader must see whole messages only, never a request between a header and its text.
TEST(SendQueue, AMessageInTwoWritesIsNeverSplitByAnotherThreadsMessage)
{
    struct Silent : chat::ChatObserver {
        void Show(const std::string&, const std::string&, bool) override {}
    } observer;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Unconnected u(RVWOptions{});
    u.conn->AdoptSocket(fds[0]);
    chat::TextChat textChat(*u.conn, observer, "me");
    constexpr int kEach = 20000;
    const std::string text = "nine char";
    int chats = 0, requests = 0;
    std::string bad;
    // The reader starts before both writers: 540000 bytes can be more than the socket buffers
    // hold, and the writers would block without it.
    std::thread reader([&] {
        // The end is found by counting: a request has 10 bytes and a chat 8 of header and 9 of
        // text, so 27 bytes times 20000. The other end stays open, so a read past this total would
        // wait for ever.
        std::size_t left = kEach * (10 + 8 + text.size());
        auto read = [&](uint8_t* to, std::size_t n) {
            std::size_t got = 0;
            while (got < n && left > 0) {
                // A stream socket may hand over less than was asked for, so the loop goes on until
                // the n bytes are there.
                const ssize_t r = ::read(fds[1], to + got, std::min(n - got, left));
                if (r <= 0)
                    return false;
                got += std::size_t(r);
                left -= std::size_t(r);
            }
            return got == n;
        };
        uint8_t m[32];
        while (chats + requests < 2 * kEach && bad.empty() && read(m, 1)) {
            if (m[0] == 3 && read(m + 1, 9)) {
                ++requests;
            } else if (m[0] == 11 && read(m + 1, 7 + text.size())) {
                // The header's length field ends in its low byte at m[7], and the text begins at m
                // + 8. A request pushed in between would put its bytes where the text belongs.
                if (m[7] != text.size() || std::string(reinterpret_cast<char*>(m + 8), text.size()) != text)
                    bad = "a chat message without its text";
                ++chats;
            } else {
                bad = "a message of type " + std::to_string(m[0]);
            }
        }
        // Out of step, the rest is drained so that the writers end.
        while (left > 0 && read(m, std::min<std::size_t>(left, sizeof m))) {
        }
    });
    std::thread requester([&] {
        // An update request for the area of 64 x 48 at 0,0: type, incremental flag, then x, y,
        // width and height in two bytes each, high byte first.
        const uint8_t request[10] = {3, 1, 0, 0, 0, 0, 0, 64, 0, 48};
        for (int i = 0; i < kEach; ++i)
            u.conn->WriteExactTyped(request, 3, sizeof request);
    });
    // The chats are sent from this thread, so they compete with the requester's messages for the
    // same connection.
    for (int i = 0; i < kEach; ++i)
        textChat.SendText(text);
    requester.join();
    // The counters and bad are plain variables written by the reader; they may be looked at only
    // once it has been joined.
    reader.join();
    EXPECT_EQ(bad, "");
    EXPECT_EQ(chats, kEach);
    EXPECT_EQ(requests, kEach);
    ::close(fds[1]);
}

// Each key's release releases what its press sent, whatever the key gives by then; a second press of a
// held key releases the first keysym; the focus loss releases every held key once.
TEST(KeyMap, ReleasesWhatEachKeysPressSent)
{
    struct Step {
        char op; // p press, r release, a release all
        uint32_t index;
        // Read for presses only: a release is given just the key's index, so the map itself has to
        // remember what to let go.
        uint32_t keysym;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"Shift let go first",
         {{'p', 50, 0xFFE1}, {'p', 38, 0x41}, {'r', 50, 0}, {'r', 38, 0}},
         {"+ffe1", "+41", "-ffe1", "-41"}},
        {"a repeated press", {{'p', 38, 0x61}, {'p', 38, 0x41}, {'r', 38, 0}}, {"+61", "-61", "+41", "-41"}},
        {"a release without a press", {{'r', 38, 0}}, {}},
        {"the focus goes",
         {{'p', 37, 0xFFE3}, {'p', 53, 0x78}, {'a', 0, 0}, {'r', 53, 0}},
         {"+ffe3", "+78", "-ffe3", "-78"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh map for each case, so that a key still held in one case cannot release anything
        // in the next.
        KeyMap map;
        std::vector<std::string> sent;
        // Each keysym sent is noted as a sign and hex digits, so 0x41 going down is "+41", and
        // comparing the lists checks the order too.
        const KeyMap::Send send = [&](uint32_t k, bool down) {
            std::ostringstream o;
            o << (down ? '+' : '-') << std::hex << k;
            sent.push_back(o.str());
        };
        for (const Step& s : c.steps) {
            if (s.op == 'p')
                map.Press(s.index, s.keysym, send);
            else if (s.op == 'r')
                map.Release(s.index, send);
            else
                map.ReleaseAllKeys(send);
        }
        EXPECT_EQ(sent, c.sent);
    }
    // Beyond Latin-1 the keysym is 0x01000000 plus the code point; a Latin-1 letter such as 0xE9
    // is its own keysym, and the control character 0x1B has none.
    EXPECT_EQ(KeysymForCharacter(0x4E00), 0x01004E00u);
    EXPECT_EQ(KeysymForCharacter(0xE9), 0xE9u);
    EXPECT_EQ(KeysymForCharacter(0x1B), KeyMap::kNoKeysym);
}

} // namespace
} // namespace remote::test
