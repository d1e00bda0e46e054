// The panel's parts without windows: the press timing as event sequences, the layout files' reading, the
// picture paths, the discovery replies and search against the simulator, and the macro replay.
#include "remote/core/panel/Discovery.h"
#include "remote/core/panel/MacroScript.h"
#include "remote/core/panel/PanelLayout.h"
#include "remote/core/panel/PressTracker.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace remote::test {
namespace {

using namespace remote::panel;

// ---- press timing ----

// Runs a sequence of (time, event) through the tracker with simulated timers: 'P' press, 'R' release
// inside, 'O' release outside. Returns the notifications as "kind@time".
std::vector<std::string> Simulate(const std::vector<std::pair<int, char>>& events)
{
    PressTracker t;
    // The simulated times at which the two timers run out; -1 means that the timer is not running.
    int longDue = -1, clickDue = -1;
    std::vector<std::string> out;
    // Carries out what the tracker asks for at the time now. The stops come before the starts, so
    // an answer that asks for both on one timer leaves it running afresh.
    const auto apply = [&](const PressTracker::Actions& a, int now) {
        if (a.stopLongPress)
            longDue = -1;
        if (a.stopClickWindow)
            clickDue = -1;
        if (a.startLongPress)
            longDue = now + PressTracker::kLongPressMs;
        if (a.startClickWindow)
            clickDue = now + PressTracker::kClickWindowMs;
        if (a.notify)
            out.push_back(std::to_string(a.notify) + "@" + std::to_string(now));
    };
    // Fires the timers due up to and including now, earliest first. It looks for the next one anew
    // each round, because a timeout's own actions may start or stop either timer.
    const auto fireUntil = [&](int now) {
        for (;;) {
            // A stopped timer counts as INT_MAX, so it loses against a running one, and INT_MAX as
            // the result means that neither runs.
            const int next = std::min(longDue < 0 ? INT_MAX : longDue, clickDue < 0 ? INT_MAX : clickDue);
            if (next == INT_MAX || next > now)
                return;
            // If both are due at the same moment, the click window goes first.
            if (next == clickDue) {
                // Cleared before the tracker is told, so that a restart in its answer is kept;
                // left set, the same timeout would fire again without end.
                clickDue = -1;
                apply(t.ClickWindowTimeout(), next);
            } else {
                longDue = -1;
                apply(t.LongPressTimeout(), next);
            }
        }
    };
    for (const auto& [time, event] : events) {
        // Timers due at the very time of an event fire before it, so the tracker sees the timeout
        // first and then the press or release.
        fireUntil(time);
        apply(event == 'P' ? t.Press() : t.Release(event == 'R'), time);
    }
    // Lets the timers still running after the last event expire. INT_MAX itself stands for a
    // stopped timer, hence one less.
    fireUntil(INT_MAX - 1);
    return out;
}

TEST(PanelPressTiming, SequencesEndAsClickDoubleClickLongPressOrNothing)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, char>> events;
        std::vector<std::string> want;
    };
    // Kind 1 is a click, 2 a long press and 3 a double click. The click window counts from the
    // press: pressed at 1000 and released at 1100, the click comes at 1300. A double click is told
    // at the second release, at 200 in the second case, without waiting for the window. In the
    // last case the second release is outside, so the first press still gives its click at 300.
    const Case cases[] = {
        {"one short press is a click when the window ends", {{0, 'P'}, {100, 'R'}}, {"1@300"}},
        {"two quick presses are one double click", {{0, 'P'}, {80, 'R'}, {150, 'P'}, {200, 'R'}}, {"3@200"}},
        {"a 2 s hold is a long press; its release nothing", {{0, 'P'}, {2500, 'R'}}, {"2@2000"}},
        {"released outside: nothing", {{0, 'P'}, {100, 'O'}}, {}},
        {"a release after the window, then a short press: a click",
         {{0, 'P'}, {500, 'R'}, {1000, 'P'}, {1100, 'R'}},
         {"1@1300"}},
        {"a third quick press starts a new click",
         {{0, 'P'}, {50, 'R'}, {100, 'P'}, {150, 'R'}, {200, 'P'}, {250, 'R'}},
         {"3@150", "1@500"}},
        {"after a long press a short one is a click",
         {{0, 'P'}, {2100, 'R'}, {3000, 'P'}, {3050, 'R'}},
         {"2@2000", "1@3300"}},
        {"the second release outside leaves the click",
         {{0, 'P'}, {50, 'R'}, {100, 'P'}, {150, 'O'}},
         {"1@300"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Simulate(c.events), c.want) << c.name;
}

// ---- layout files ----

TEST(PanelLayoutFiles, NumbersAreReadLeniently)
{
    // Leading white space and one sign are accepted, then digits up to the first other character,
    // so "12.5" gives 12. A sign must touch its digits, which makes "- 4" zero. Numbers beyond the
    // range of int stop at its limits, and a null pointer reads as 0.
    const std::pair<const char*, int> cases[] = {{nullptr, 0},
                                                 {"", 0},
                                                 {"  42", 42},
                                                 {"-7x", -7},
                                                 {"+3", 3},
                                                 {"abc", 0},
                                                 {"12.5", 12},
                                                 {"\t\n9", 9},
                                                 {"- 4", 0},
                                                 {"99999999999", INT_MAX},
                                                 {"-99999999999", INT_MIN}};
    for (const auto& [text, want] : cases)
        EXPECT_EQ(LenientInt(text), want) << (text ? text : "null");
}

TEST(PanelLayoutFiles, WindowLayoutNeedsItsRootAndWindowFirst)
{
    // The Window must be the root's first child, and its Class is compared with case. Another
    // element may stand before the root itself, as in the seventh case.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"<QWViewer>", false},
        {"<QWViewer/>", false},
        {"<QWViewer><Other/><Window Class=\"RVWMDI_Window\"/></QWViewer>", false},
        {"<QWViewer><Window Class=\"rvwmdi_window\"/></QWViewer>", false},
        {"<QWViewer><Window/></QWViewer>", false},
        {"<Other/><QWViewer><Window Class=\"RVWMDI_Window\"/></QWViewer>", true},
        {"<QWViewer><Window Class=\"RVWMDI_Window\"><LogonDialog Image=\"a.png\" WndWidth=\"7\"/></Window>"
         "</QWViewer>",
         true},
    };
    for (const auto& [text, valid] : cases) {
        WindowLayout w;
        EXPECT_EQ(ReadWindowLayout(text, w), valid) << text;
    }
    // A readable layout may still have gaps: a width that is no number reads as 0, and a dialog
    // the file does not name is marked as not present.
    WindowLayout w;
    ASSERT_TRUE(ReadWindowLayout("<QWViewer><Window Class=\"RVWMDI_Window\"><LogonDialog Image=\"a.png\" "
                                 "WndWidth=\"x\"><Controls><Control Class=\"host\" Left=\"5\"/></Controls>"
                                 "</LogonDialog></Window></QWViewer>",
                                 w));
    EXPECT_TRUE(w.logon.present);
    EXPECT_FALSE(w.modify.present);
    EXPECT_EQ(w.logon.width, 0);
    // An assertion that ends the test, as the next line reads the first element.
    ASSERT_EQ(w.logon.controls.size(), 1u);
    EXPECT_EQ(w.logon.controls[0].left, 5);
}

TEST(PanelLayoutFiles, ModelLayoutKeepsOrderAndTakesControlsOnlyUnderAFirstControls)
{
    // The Note element is passed over and the two windows keep the order of the file. In the
    // first, Other stands before Controls, so its button is not taken; in the second, Controls
    // comes first, and the Other between its two controls is merely skipped.
    ModelLayout m;
    ASSERT_TRUE(ReadModelLayout(
        "<QWViewer><Note/><CtrlPanelDialog Image=\"s.png\" WndWidth=\"-5\"><Other/><Controls><Control "
        "Class=\"CDrawButton\"/></Controls></CtrlPanelDialog><MainFrame Image=\"f.png\" ViewWndWidth=\"0\" "
        "ViewLeftPos=\" 12\"><Controls><Control Class=\"CDrawButton\" QWControlID=\"11\" QWLedID=\"3\" "
        "QWControlDClickID=\"112\" RoundID=\"50\" ActionType=\"2\" Caption=\"CH\\r\\n1\"/><Other/><Control "
        "Class=\"CDrawRoundCtrl\" RoundFrameCount=\"12\"/></Controls></MainFrame></QWViewer>",
        m));
    ASSERT_EQ(m.windows.size(), 2u);
    EXPECT_EQ(m.windows[0].kind, LayoutWindow::Kind::CtrlPanelDialog);
    EXPECT_TRUE(m.windows[0].controls.empty()) << "its first child is not Controls";
    EXPECT_EQ(m.windows[0].width, -5);
    const LayoutWindow& f = m.windows[1];
    EXPECT_EQ(f.viewWidth, 0);
    EXPECT_EQ(f.viewLeft, 12);
    ASSERT_EQ(f.controls.size(), 2u);
    EXPECT_EQ(f.controls[0].controlId, 11);
    EXPECT_EQ(f.controls[0].ledId, 3);
    EXPECT_EQ(f.controls[0].dclickId, 112);
    EXPECT_EQ(f.controls[0].roundId, 50);
    EXPECT_EQ(f.controls[0].actionType, 2);
    // The file holds backslash, r, backslash, n as four plain characters, and the reader hands
    // them on without turning them into a line break.
    EXPECT_EQ(f.controls[0].caption, "CH\\r\\n1");
    EXPECT_EQ(f.controls[1].roundFrameCount, 12);
    // Reading fails for a missing root as well as for XML that is not well formed, here a
    // MainFrame that is never closed.
    EXPECT_FALSE(ReadModelLayout("<Other/>", m));
    EXPECT_FALSE(ReadModelLayout("<QWViewer><MainFrame></QWViewer>", m));
}

TEST(PanelLayoutFiles, TheModelFileFollowsTypeAndScreenSize)
{
    struct Case {
        int type, width, height;
        const char* want;
    };
    // The full-size layout needs a width above 1240 and a height above 826: 1241 x 827 gets it,
    // while 1240 x 900 and 1241 x 826 get the small one. Types 2 and 4 share one mini layout, both
    // at 1024 x 768 and at 1920 x 1080. The unlisted types 9 and -3 fall back to the QW760 files.
    const Case cases[] = {
        {100, 1240, 1024, "small_MXR800layout_devlop.xml"},
        {100, 1280, 1024, "MXR800layout_devlop.xml"},
        {2, 1024, 768, "QW720minilayout.xml"},
        {4, 1920, 1080, "QW720minilayout.xml"},
        {9, 1280, 1024, "QW760layout.xml"},
        {1, 1240, 900, "small_QW760layout.xml"},
        {1, 1241, 827, "QW760layout.xml"},
        {1, 1241, 826, "small_QW760layout.xml"},
        {3, 1280, 800, "small_QW720layout.xml"},
        {5, 1280, 1024, "QW730layout.xml"},
        {6, 1280, 1024, "QW770layout.xml"},
        {7, 1280, 1024, "QW750layout.xml"},
        {8, 1280, 1024, "QW780layout.xml"},
        {-3, 1280, 1024, "QW760layout.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelLayoutFileName(c.type, c.width, c.height), c.want) << c.type << " " << c.width;
}

TEST(PanelLayoutFiles, PicturesStayUnderTheProgramFolder)
{
    const std::string gbkName = "\xC3\xE6\xB0\xE5.png"; // 面板.png in code page 936
    // Backslashes become slashes, and the name is converted from code page 936 to UTF-8. A ".."
    // may stay in the path as long as it does not climb above the folder: "a\..\b.png" is
    // accepted, "a/../../outside.png" is not. Absolute paths and drive letters are refused too,
    // and a refusal is an empty string.
    const std::pair<std::string, std::string> cases[] = {
        {"panel\\key.png", "/prog/panel/key.png"},
        {"panel/./key.png", "/prog/panel/./key.png"},
        {"a\\..\\b.png", "/prog/a/../b.png"},
        {gbkName, "/prog/\xE9\x9D\xA2\xE6\x9D\xBF.png"},
        {"", ""},
        {"..\\outside.png", ""},
        {"a/../../outside.png", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"C:\\panel\\key.png", ""},
    };
    for (const auto& [attribute, want] : cases)
        EXPECT_EQ(ResolvePicture("/prog", attribute), want) << attribute;
}

// ---- discovery ----

TEST(PanelDiscovery, RepliesGiveATypeAndAPrintableAddress)
{
    struct Case {
        std::string bytes;
        bool taken;
        int type;
        std::string address;
    };
    const std::string longName(150, 'a');
    // The first byte is the type, read as signed, so 0xff gives -1; the address follows. An
    // address of 150 characters is cut to 99. A reply with no address, or with a space, a control
    // character or a byte outside ASCII in it, is not taken.
    const Case cases[] = {
        {std::string("\x03") + "127.0.3.6", true, 3, "127.0.3.6"},
        {std::string("\x64") + "mxr.local", true, 100, "mxr.local"},
        {std::string("\xff") + "qw-a", true, -1, "qw-a"},
        {std::string("\x01") + "127.0.3.6\0junk", true, 1, "127.0.3.6"},
        {std::string("\x01") + longName, true, 1, std::string(99, 'a')},
        {std::string("\x01"), false, 0, ""},
        {std::string("\x01\0", 2), false, 0, ""},
        {std::string("\x01") + "bad name", false, 0, ""},
        {std::string("\x01") + "evil\x1b[2J", false, 0, ""},
        {std::string("\x01") + "\xC3\xE6", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        FoundInstrument f;
        const bool taken =
            ParseDiscoveryReply(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), f);
        EXPECT_EQ(taken, c.taken) << c.bytes;
        // The type and the address are compared only for a reply that was taken; a refused one
        // promises nothing about them.
        if (taken && c.taken) {
            EXPECT_EQ(f.type, c.type);
            EXPECT_EQ(f.address, c.address);
        }
    }
    EXPECT_TRUE(SameAddress("QW-A.local", "qw-a.LOCAL"));
    EXPECT_FALSE(SameAddress("127.0.3.1", "127.0.3.10"));
    EXPECT_FALSE(SameAddress("127.0.3.10", "127.0.3.1"));
}

// A discovery answerer of the test's own on 127.0.3.4: sends each of its datagrams to every request.
class ScriptedAnswerer {
public:
    explicit ScriptedAnswerer(std::vector<std::string> replies) : m_replies(std::move(replies))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kDiscoveryPort);
        ::inet_pton(AF_INET, "127.0.3.4", &a.sin_addr);
        // The result is kept for Ok(), since a fatal assertion cannot be used in a constructor;
        // the test checks it before searching.
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // Started once the socket is bound, so a request that arrives before the thread runs waits
        // in the socket. The replies are read without a lock and must not change from here on.
        m_thread = std::thread([this] {
            char buf[64];
            while (true) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n =
                    ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n <= 0 || m_stop)
                    return;
                for (const std::string& r : m_replies)
                    ::sendto(m_fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        });
    }
    ~ScriptedAnswerer()
    {
        // Set before the shutdown that wakes the blocked recvfrom, so the thread finds it on
        // waking and returns.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        // The thread must have ended before the descriptor is closed, or it could go on using a
        // number that another socket has been given.
        m_thread.join();
        ::close(m_fd);
    }
    bool Ok() const { return m_ok; }

private:
    std::vector<std::string> m_replies;
    int m_fd = -1;
    bool m_ok = false;
    // Atomic because the destructor sets it while the thread may be reading it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(PanelDiscovery, TheSearchListsEachInstrumentOnceByItsWholeAddress)
{
    support::SimProcess qw760({"--address", "127.0.3.2", "--model", "QW760", "--discovery-port", "4567"});
    support::SimProcess qw720({"--address", "127.0.3.3", "--model", "QW720", "--discovery-port", "4567"});
    ASSERT_TRUE(qw760.started() && qw720.started());
    ScriptedAnswerer answerer({std::string("\x05") + "127.0.3.10", std::string("\x06") + "127.0.3.1",
                               std::string("\x02") + "127.0.3.2", std::string("\x02") + "QW-B.local",
                               std::string("\x03") + "qw-b.LOCAL", std::string("\x01") + "no such",
                               std::string("\x01")});
    ASSERT_TRUE(answerer.Ok());
    std::vector<FoundInstrument> list{{"127.0.3.3", 9}};
    SearchInstruments({"127.0.3.2", "127.0.3.3", "127.0.3.4"}, list);
    std::vector<std::pair<std::string, int>> got;
    for (const FoundInstrument& f : list)
        got.emplace_back(f.address, f.type);
    // The order counts as well: the entry already present comes first, then the new ones as they
    // were added.
    const std::vector<std::pair<std::string, int>> want = {
        {"127.0.3.3", 9}, {"127.0.3.2", 1}, {"127.0.3.10", 5}, {"127.0.3.1", 6}, {"QW-B.local", 2}};
    EXPECT_EQ(got, want);
}

// A host on 127.0.3.180 that, once asked, repeats its answer every 20 ms until told to stop (or for 20 s).
class RepeatingAnswerer {
public:
    RepeatingAnswerer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kDiscoveryPort);
        ::inet_pton(AF_INET, "127.0.3.180", &a.sin_addr);
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        m_thread = std::thread([this] {
            char buf[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) <= 0)
                return;
            const std::string reply = std::string("\x01") + "127.0.3.180";
            // Held by the thread except inside wait_for, so m_stop and m_gaveUp can be plain
            // bools.
            std::unique_lock lock(m_lock);
            // The limit lets a search that waits for silence come to its end after 20 s, so that
            // the test fails instead of hanging.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_stop && std::chrono::steady_clock::now() < end) {
                ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
                // Gives up the lock while waiting, and the destructor's notification ends the wait
                // early.
                m_cv.wait_for(lock, std::chrono::milliseconds(20));
            }
            // True only if the time ran out; a loop ended by the destructor leaves it false.
            m_gaveUp = !m_stop;
        });
    }
    ~RepeatingAnswerer()
    {
        {
            // Taking the lock keeps the change from falling between the thread's look at m_stop
            // and its wait, where the notification would be missed.
            std::scoped_lock lock(m_lock);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
        ::close(m_fd);
    }
    bool Ok() const { return m_ok; }
    // Whether it stopped by itself, before anyone told it to.
    bool GaveUp()
    {
        std::scoped_lock lock(m_lock);
        return m_gaveUp;
    }

private:
    int m_fd = -1;
    bool m_ok = false;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_stop = false, m_gaveUp = false;
    std::thread m_thread;
};

// The search runs on the logon window's thread: an answer repeated without end does not hold it.
TEST(PanelDiscovery, ARepeatedAnswerDoesNotHoldTheSearch)
{
    RepeatingAnswerer answerer;
    ASSERT_TRUE(answerer.Ok());
    std::vector<FoundInstrument> list;
    SearchInstruments({"127.0.3.180"}, list);
    // Asked while the answerer still lives, before its destructor sets m_stop. False means that
    // the thread was still repeating when the search came back.
    EXPECT_FALSE(answerer.GaveUp()) << "the search ended only when the answers stopped";
    // However many times the same answer arrived, it is listed once.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].address, "127.0.3.180");
}

TEST(PanelDiscovery, TheTypeQueryAsksOneInstrumentAndFallsBackToOne)
{
    support::SimProcess qw720({"--address", "127.0.3.5", "--model", "QW720", "--discovery-port", "4567"});
    ASSERT_TRUE(qw720.started());
    // A QW720 is asked because its type 3 differs from the fallback 1; a QW760 answers 1 as well
    // and would not show that a reply was read.
    EXPECT_EQ(QueryInstrumentType("127.0.3.5"), 3);
    EXPECT_EQ(QueryInstrumentType("127.0.3.9"), 1) << "nobody answers";
    EXPECT_EQ(QueryInstrumentType("not-an-address"), 1);
}

TEST(PanelDiscovery, TargetsComeFromTheOptionsFileElseTheLocalBroadcasts)
{
    const std::string folder = std::getenv("ORVIX_DATA_DIR");
    const std::string file = folder + "/targets.rvw";
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before it is read. Blanks around an address are dropped, and so are the empty entries after
    // the last comma.
    std::ofstream(file) << "[discovery]\nTargets= 127.0.3.6 ,127.0.3.7,,\n";
    EXPECT_EQ(DiscoveryTargets(file), (std::vector<std::string>{"127.0.3.6", "127.0.3.7"}));
    // Opening the file again empties it, so the discovery section is gone and the targets have to
    // come from elsewhere.
    std::ofstream(file) << "[connection]\nhost=x\n";
    const std::vector<std::string> broadcasts = DiscoveryTargets(file);
    // Only the loopback entry is looked for, as the rest of the list can differ from one machine
    // to another.
    EXPECT_NE(std::find(broadcasts.begin(), broadcasts.end(), "127.0.0.255"), broadcasts.end());
}

// ---- macros ----

struct MacroRun {
    std::vector<std::string> log;
    int sendsBeforeStop = -1; // stop (running() false) after this many sends
    int sends = 0;
    // Replays the text with hooks that only write to the log, so a wait of 40 ms takes no time and
    // the order of the calls can be compared as text.
    void Run(const std::string& text, int interval, int passes)
    {
        MacroHooks h;
        h.send = [this](int k, int n) {
            log.push_back("send " + std::to_string(k) + " " + std::to_string(n));
            ++sends;
        };
        h.wait = [this](int ms) { log.push_back("wait " + std::to_string(ms)); };
        h.pause = [this] { log.push_back("pause"); };
        // A negative sendsBeforeStop never stops the replay; otherwise it ends once that many
        // sends are counted.
        h.running = [this] { return sendsBeforeStop < 0 || sends < sendsBeforeStop; };
        h.showPasses = [this](int n) { log.push_back("passes " + std::to_string(n)); };
        ReplayMacro(text, interval, passes, h);
    }
};

TEST(PanelMacro, ReplaysLinesWaitsAndPausesPassByPass)
{
    struct Case {
        const char* name;
        std::string text;
        int interval, passes;
        std::vector<std::string> want;
    };
    // A line "k n" sends, "-1 n" waits n and "-1 -1" pauses. The interval follows each sent line,
    // the last one too: 5 gives "wait 5" twice for two lines. An interval of -1 pauses instead, so
    // a send and a pause line give two pauses, not three. Zero and negative waits leave no entry.
    // The count is shown before each pass, and a line without a number ends only its own pass, so
    // "passes 1" still follows "passes 2".
    const Case cases[] = {
        {"no pass", "11 1\r\n", 0, 0, {}},
        {"three passes count down",
         "11 1\r\n12 3\r\n",
         0,
         3,
         {"passes 3", "send 11 1", "send 12 3", "passes 2", "send 11 1", "send 12 3", "passes 1", "send 11 1",
          "send 12 3"}},
        {"a last line without CR LF",
         "11 1\r\n12 2",
         5,
         1,
         {"passes 1", "send 11 1", "wait 5", "send 12 2", "wait 5"}},
        {"waits and a pause line", "-1 40\r\n-1 -1\r\n", 0, 1, {"passes 1", "wait 40", "pause"}},
        {"the default interval -1 pauses after every line, a pause line adds none",
         "11 1\r\n-1 -1\r\n",
         -1,
         1,
         {"passes 1", "send 11 1", "pause", "pause"}},
        {"negative waits count as none", "-1 -5\r\n13 1\r\n", -7, 1, {"passes 1", "send 13 1"}},
        {"a line with one number waits its interval", "7\r\n", 3, 1, {"passes 1", "wait 3"}},
        {"a line without a number ends the pass", "x\r\n11 1\r\n", 0, 2, {"passes 2", "passes 1"}},
    };
    for (const Case& c : cases) {
        MacroRun run;
        run.Run(c.text, c.interval, c.passes);
        EXPECT_EQ(run.log, c.want) << c.name;
    }
    MacroRun endless;
    // The macro has a single line, so seven sends take seven passes. The stop is needed because a
    // pass count of -1 has no end of its own.
    endless.sendsBeforeStop = 7;
    endless.Run("11 1\r\n", 0, -1);
    EXPECT_EQ(endless.sends, 7) << "endless passes until stopped; no pass count shown";
    EXPECT_EQ(std::count(endless.log.begin(), endless.log.end(), "passes -1"), 0);
    EXPECT_EQ(MacroLine(-1, 250), "-1 250\r\n");
    // Only a bare LF gains a CR; an existing CR LF is not doubled, and a last line without an
    // ending gets none.
    EXPECT_EQ(WithCrLf("1 1\n2 2\r\n3 3"), "1 1\r\n2 2\r\n3 3");
}

} // namespace
} // namespace remote::test
