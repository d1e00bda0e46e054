// The handshake's security types against a Python RFB server of its own (remote/testpeer/rfb_peer.py,
// DES from pycryptodome), which checks the viewer's answers without any of the viewer's code.
#include "remote/core/ClientConnection.h"
#include "remote/core/Credentials.h"
#include "remote/core/Exception.h"
#include "remote/core/Framebuffer.h"
#include "remote/tests/TestHost.h"
#include "remote/tests/X11Peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace remote::test {
namespace {

// One run of the Python peer with a script; its report lines are gathered when it has finished.
class PythonPeer {
public:
    // The script goes to the child on its command line. m_child is declared before m_port, so the
    // process is already running when the body waits for the port it reports.
    explicit PythonPeer(const std::string& script)
        : m_child({"/usr/bin/python3", RFB_PEER, "--script", script}, {}, true)
    {
        m_port = ReadPeerPort(m_child);
    }
    // Stays 0 when the peer did not start. Both users check for that before they go on, since a
    // connect to port 0 would only hide the real cause.
    int Port() const { return m_port; }
    // Every line up to the peer's end ("closed").
    std::vector<std::string> Lines()
    {
        // Meant to be called once, after the viewer has closed: until then the peer may still be
        // waiting for the viewer and "closed" does not come. Lines are appended to m_lines, so a
        // second call would return the first call's lines too.
        std::string line;
        // Ends on "closed", which is kept in the list, or when ReadLine gives nothing more within
        // its limit. A peer that dies early thus leaves a short list rather than a hanging test.
        while (m_child.ReadLine(line, 10000)) {
            m_lines.push_back(line);
            if (line == "closed")
                break;
        }
        return m_lines;
    }

private:
    ChildProcess m_child;
    int m_port = 0;
    std::vector<std::string> m_lines;
};

// One row of the handshake table. It is filled as an aggregate, so the order of the members is the
// order of the values in Cases(). A row may stop early, and the members it leaves out take the
// defaults given here.
struct Case {
    // Shown by PrintTo and turned into the test's name at the bottom of the table's instantiation,
    // so it should be worded to make sense on its own.
    const char* name;
    std::string script;
    // Set-up of the session before it connects (logon, prompt answers, options).
    std::function<void(ClientConnection&, TestHost&)> setUp;
    // "" for success; else the start of the failure text, and its kind.
    std::string failure{};
    // Compared only when a failure is expected. Rows that succeed write {} here, which gives the
    // enum's zero value and not this default; that does no harm because the kind is then never
    // looked at.
    Exception::Kind kind = Exception::Kind::Warning;
    // Each entry must equal a whole line of the peer's report. Their order is not checked, and
    // further lines are allowed.
    std::vector<std::string> peerSays{};    // lines the peer must have printed
    std::vector<std::string> peerNotSays{}; // lines it must not have printed
    // Runs last, after the session has been closed and also after an expected failure, so it can
    // look only at what the connection and the host still remember.
    std::function<void(ClientConnection&, TestHost&)> check{};
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of Case. Without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The logon that matches the pw fragment in Cases(). Rows whose peer expects another password use
// it as well, to give a wrong answer.
void Logon(ClientConnection& c, TestHost&)
{
    c.SetLogon("admin", "secret12");
}

// Builds the table for PythonPeerHandshake. Each script is JSON for the peer: "layers" lists the
// security rounds in order, with "offer" for a list of types and "type" for the single 32-bit type
// of the older minors. A new case needs only a new row.
std::vector<Case> Cases()
{
    // Makes a set-up that answers the host's prompt with the given logon. The inner lambda must
    // capture by copy: user and password are parameters of the outer one and are gone by the time
    // the test calls the set-up.
    const auto prompt = [](std::string user, std::string password) {
        return [=](ClientConnection&, TestHost& h) {
            h.promptOk = true;
            h.promptUser = user;
            h.promptPassword = password;
        };
    };
    // The credentials the peer checks against, as a bare JSON fragment. The row that uses it
    // supplies the opening of the layer before it and the closing "}]}" after it.
    const std::string pw = R"("user": "admin", "password": "secret12")";
    return {
        {"None under 3.8 reads a result",
         R"({"layers": [{"offer": [1], "result": 0}]})",
         nullptr,
         "",
         {},
         {"chosen 1", "clientinit 1"}},
        {"None under 3.7 reads no result",
         R"({"version": "RFB 003.007", "layers": [{"offer": [1]}]})",
         nullptr,
         "",
         {},
         {"clientversion RFB 003.007", "chosen 1", "clientinit 1"}},
        {"user and password: the 36-byte answer",
         R"({"layers": [{"offer": [2], )" + pw + "}]}",
         Logon,
         "",
         {},
         {"chosen 2", "user admin", "credentials password ok", "clientinit 1"}},
        {"a stored password whose mask starts with a zero byte answers",
         R"({"layers": [{"offer": [2], "user": "admin", "password": "pw294"}]})",
         [](ClientConnection& c, TestHost&) {
             // The plain password is left empty so that the answer has to come from the stored
             // form; "credentials password ok" then shows that it was restored correctly.
             c.SetLogon("admin", "");
             c.SetStoredPassword(ObfuscatePassword("pw294"));
         },
         "",
         {},
         {"credentials password ok", "clientinit 1"}},
        {"a password of 9 characters answers as its first 8",
         R"({"layers": [{"offer": [2], )" + pw + "}]}",
         [](ClientConnection& c, TestHost&) { c.SetLogon("admin", "secret12XYZ"); },
         "",
         {},
         {"credentials password ok"}},
        {"a wrong password: result 1 and the reason under 3.8",
         R"({"layers": [{"offer": [2], "user": "admin", "password": "other", "reason": "Password wrong"}]})",
         Logon,
         "Password wrong",
         Exception::Kind::Warning,
         {"credentials password wrong"}},
        {"a wrong password under 3.7: the fixed text",
         R"({"version": "RFB 003.007", "layers": [{"offer": [2], "user": "admin", "password": "x"}]})",
         Logon,
         "RVW authentication failed!",
         Exception::Kind::Warning,
         {"credentials password wrong"}},
        {"result 2: too many tries", R"({"layers": [{"offer": [2], "result": 2}]})", Logon,
         "RVW authentication failed - too many tries!", Exception::Kind::Warning},
        {"result 3 carries the reason", R"({"layers": [{"offer": [1], "result": 3, "reason": "Go away"}]})",
         nullptr, "Go away", Exception::Kind::Warning},
        {"an unknown result", R"({"layers": [{"offer": [1], "result": 7}]})", nullptr,
         "Unknown RVW authentication result!", Exception::Kind::Error},
        {"no logon for type 2: Empty password", R"({"layers": [{"offer": [2]}]})", nullptr, "Empty password",
         Exception::Kind::Warning},
        {"17 is preferred to 2 and runs no exchange",
         R"({"layers": [{"offer": [2, 17], "result": 0}]})",
         nullptr,
         "",
         {},
         {"chosen 17", "clientinit 1"},
         {},
         [](ClientConnection& c, TestHost&) { EXPECT_TRUE(c.ExtendedServer()); }},
        {"only unsupported types",
         R"({"layers": [{"offer": [16, 18, 19]}]})",
         nullptr,
         "No supported authentication methods!",
         Exception::Kind::Warning,
         {},
         {"chosen 16"}},
        {"no types: the server's reason", R"({"layers": [{"offer": [], "reason": "Too many viewers"}]})",
         nullptr, "Too many viewers", Exception::Kind::Warning},
        {"3.3 with type 2 (32-bit)",
         R"({"version": "RFB 003.003", "layers": [{"type": 2, )" + pw + "}]}",
         Logon,
         "",
         {},
         {"clientversion RFB 003.003", "credentials password ok"}},
        {"3.3 with type 17 runs plug-in authentication, which needs a plug-in",
         R"({"version": "RFB 003.003", "layers": [{"type": 17}]})", nullptr, "Plug-in authentication failed",
         Exception::Kind::Error},
        {"minor 4: type 2 is logon scheme I, asked with the unsecure warning",
         R"({"version": "RFB 003.004", "layers": [{"type": 2, "account": true, "user": "ops", )"
         R"("password": "longpassword"}]})",
         prompt("ops", "longpassword"),
         "",
         {},
         {"clientversion RFB 003.004", "user ops", "credentials logon1 ok"},
         {},
         [](ClientConnection& c, TestHost& h) {
             // The whole list is compared, so a second prompt would fail the row just as a prompt
             // of the wrong kind would.
             EXPECT_EQ(h.prompts, std::vector<std::string>{"logon unsecure"});
             // The script never offers type 17, so under minor 4 the viewer must recognise the
             // extended server without it.
             EXPECT_TRUE(c.ExtendedServer());
         }},
        {"logon scheme II",
         R"({"layers": [{"offer": [113], "user": "operator", "password": "a long password"}]})",
         prompt("operator", "a long password"),
         "",
         {},
         {"chosen 113", "user operator", "credentials logon2 ok"},
         {},
         [](ClientConnection&, TestHost& h) { EXPECT_EQ(h.prompts, std::vector<std::string>{"logon"}); }},
        {"logon scheme II cancelled", R"({"layers": [{"offer": [113]}]})", nullptr,
         "Authentication cancelled", Exception::Kind::Quiet},
        {"logon scheme II: a generator above 2^31",
         R"({"layers": [{"offer": [113], "generator": 2147483649, "modulus": 2147483647}]})",
         prompt("u", "p"), "Input exceeds maxNum", Exception::Kind::Error},
        {"logon scheme II: a server value of 2^31",
         R"({"layers": [{"offer": [113], "server_value": 2147483648}]})", prompt("u", "p"),
         "interKey larger than maxNum", Exception::Kind::Error},
        {"logon scheme II: a modulus of 0 is refused, not divided by",
         R"({"layers": [{"offer": [113], "generator": 0, "modulus": 0}]})", prompt("u", "p"),
         "Modulus is too small", Exception::Kind::Error},
        {"104 accepted by the option",
         R"({"layers": [{"offer": [104]}]})",
         [](ClientConnection& c, TestHost&) { c.Options().AutoAcceptIncoming = true; },
         "",
         {},
         {"chosen 104", "accepted 1"}},
        {"104 refused in the box",
         R"({"layers": [{"offer": [104], "reason": "Refused"}]})",
         nullptr,
         "Refused",
         Exception::Kind::Warning,
         {"accepted 0"}},
        {"105 sends the chosen session",
         R"({"layers": [{"offer": [105], "names": ["Desk A", "Desk B", ")" + std::string(128, 'n') +
             R"("]}]})",
         [](ClientConnection&, TestHost& h) { h.sessionChoice = 2; },
         "",
         {},
         {"session 2"},
         {},
         [](ClientConnection&, TestHost& h) {
             // Has to be an ASSERT, since the lines below index the list. It returns from this
             // lambda only, which is allowed because the lambda returns void.
             ASSERT_EQ(h.sessions.size(), 3u);
             EXPECT_EQ(h.sessions[1], "Desk B");
             // The third name is 128 characters long and must arrive uncut. It is also the chosen
             // one: sessionChoice 2 is the index from zero, and the peer reports the same number.
             EXPECT_EQ(h.sessions[2].size(), 128u);
         }},
        {"105 under 3.6 is a protocol error", R"({"version": "RFB 003.006", "layers": [{"type": 105}]})",
         nullptr, "Invalid auth continue response", Exception::Kind::Error},
        {"layers: None then the password",
         R"({"layers": [{"offer": [1], "result": "continue"}, {"offer": [1, 2], )" + pw + "}]}",
         Logon,
         "",
         {},
         {"chosen 1", "chosen 2", "credentials password ok"}},
        {"six layers are the limit",
         R"({"layers": [{"offer": [1], "result": "continue"}, {"offer": [17], "result": "continue"}, )"
         R"({"offer": [104], "result": "continue"}, {"offer": [105], "result": "continue"}, )"
         R"({"offer": [2], "result": "continue"}, {"offer": [113], "result": "continue"}]})",
         [](ClientConnection& c, TestHost& h) {
             // Every layer has to succeed for the limit to be reached, so each type that asks for
             // something gets its answer here: the logon for 2, the prompt for 113, the choice for
             // 105 and the option for 104. Types 1 and 17 need nothing. If one answer were
             // missing, the row would stop with that layer's failure and not with the limit's
             // text.
             c.SetLogon("u", "p");
             h.promptOk = true;
             h.promptUser = "u";
             h.promptPassword = "p";
             // Answers layer 105. The sixth layer, 113, is still run, as the expected "chosen 113"
             // shows; its "continue" asks for a seventh round, and that is what is refused.
             h.sessionChoice = 1;
             c.Options().AutoAcceptIncoming = true;
         },
         "Cannot layer more than six authentication schemes",
         Exception::Kind::Error,
         {"chosen 113"}},
        {"a used type is not chosen again",
         R"({"layers": [{"offer": [1], "result": "continue"}, {"offer": [1]}]})", nullptr,
         "No supported authentication methods!", Exception::Kind::Warning},
        {"minor 16: accepted, then 3.6",
         R"({"version": "RFB 003.016", "accept_text": "Let the viewer in?", )"
         R"("layers": [{"type": 1}]})",
         [](ClientConnection&, TestHost& h) { h.answerYes = true; },
         "",
         {},
         {"clientversion RFB 003.016", "accepted 1", "clientinit 1"},
         {},
         [](ClientConnection& c, TestHost& h) {
             // The peer's report shows that the viewer replied with 003.016, yet afterwards the
             // session counts as minor 6. The offset of ten is taken off only in the viewer's own
             // state: 16 gives 6 here, and 18 gives 8 in the next row.
             EXPECT_EQ(c.MinorVersion(), 6);
             EXPECT_TRUE(c.ExtendedServer());
             // The question is the server's accept_text word for word, asked once.
             EXPECT_EQ(h.questions, std::vector<std::string>{"Let the viewer in?"});
         }},
        {"minor 18 becomes 8",
         R"({"version": "RFB 003.018", "accept_text": "ok?", "layers": [{"offer": [1]}]})",
         [](ClientConnection& c, TestHost&) { c.Options().AutoAcceptIncoming = true; },
         "",
         {},
         {"accepted 1"},
         {},
         [](ClientConnection& c, TestHost&) { EXPECT_EQ(c.MinorVersion(), 8); }},
        {"minor 14 refused",
         R"({"version": "RFB 003.014", "accept_text": "ok?"})",
         nullptr,
         "You refused the connection",
         Exception::Kind::Warning,
         {"accepted 0"}},
        {"minor 6 reads a 32-bit type",
         R"({"version": "RFB 003.006", "layers": [{"type": 1}]})",
         nullptr,
         "",
         {},
         {"clientversion RFB 003.006", "clientinit 1"}},
        {"an acceptance text of 1025 bytes",
         R"({"layers": [{"offer": [104], "text": ")" + std::string(1025, 'x') + R"("}]})",
         nullptr,
         "Buffer too big, ",
         Exception::Kind::Warning,
         {},
         {"accepted 0", "accepted 1"}},
        {"a repeater is told host and port in 250 bytes",
         R"({"repeater": true, "layers": [{"offer": [1]}]})",
         [](ClientConnection& c, TestHost&) { (void)c; },
         "",
         {},
         {"repeater target.example:5901 length 250"}},
    };
}

// Empty on purpose: every row makes its own peer, host and connection inside the test body, so no
// state passes from one row to the next.
class PythonPeerHandshake : public testing::TestWithParam<Case> {};

// Runs one row: start the peer, prepare the viewer, negotiate, close, then compare three things,
// namely the exception, the peer's report and the row's own check. The peer's lines are added to
// most messages because they tell how far the handshake came.
TEST_P(PythonPeerHandshake, RunsAsTheServerSays)
{
    const Case& k = GetParam();
    // Declared before the connection and therefore destroyed after it, so the peer outlives the
    // viewer's side.
    PythonPeer peer(k.script);
    ASSERT_NE(peer.Port(), 0) << "the Python peer did not start";
    RVWOptions options;
    // A row describes one attempt against a peer started for it alone, so a failure must reach the
    // test and not lead to another connect.
    options.AutoReconnect = 0;
    options.QuickOption = 8;
    TestHost host;
    // The viewer's side is chosen from the script text itself. Only the presence of the quoted key
    // counts, not its value, so a row with "repeater": false would also take the repeater path.
    const bool repeater = k.script.find("\"repeater\"") != std::string::npos;
    // Behind a repeater the connection is made for a made-up target that is only passed on as
    // text, while the peer is reached through SetProxy. The peer's line "repeater
    // target.example:5901 length 250" proves that the target and not the peer's own address was
    // sent.
    auto conn = repeater ? std::make_unique<ClientConnection>(host, options, "target.example", 5901)
                         : std::make_unique<ClientConnection>(host, options, "127.0.0.1", peer.Port());
    if (repeater)
        conn->SetProxy("127.0.0.1", peer.Port(), true);
    // Rows without a set-up hold an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (k.setUp)
        k.setUp(*conn, host);
    // An empty text means that nothing was thrown. A row that expects a failure but connects is
    // therefore caught by the comparison of the texts.
    std::string failure{};
    Exception::Kind kind = Exception::Kind::Quiet;
    try {
        // Reports failure by throwing. Only the viewer's own Exception is caught; anything else
        // leaves the test body and fails the row.
        conn->NegotiateConnection();
    } catch (const Exception& e) {
        failure = e.Text();
        kind = e.GetKind();
    }
    // Must come before Lines(), also after a failure: closing the viewer's side lets the peer
    // reach its end and print "closed". The object itself stays alive for the row's check.
    conn->FinalClose();
    const std::vector<std::string> lines = peer.Lines();
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    // Success needs a branch of its own. An empty expected text is the start of every text, so the
    // prefix comparison below would accept any failure.
    if (k.failure.empty()) {
        EXPECT_EQ(failure, "") << all;
    } else {
        // Only the start is compared, so a row can leave the variable end of a text open. "Buffer
        // too big, " has 16 characters, and just the first 16 of the real text are looked at. A
        // text that is shorter than expected is returned whole by substr and does not match.
        EXPECT_EQ(failure.substr(0, k.failure.size()), k.failure) << all;
        EXPECT_EQ(kind, k.kind) << failure;
    }
    for (const std::string& want : k.peerSays)
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "missing: " << want << "\n"
                                                                            << all;
    // The trailing underscore is needed because "not" is an operator keyword in C++.
    for (const std::string& not_ : k.peerNotSays)
        EXPECT_EQ(std::find(lines.begin(), lines.end(), not_), lines.end()) << "unexpected: " << not_;
    // Reached after failed expectations too, since none of the checks above is fatal.
    if (k.check)
        k.check(*conn, host);
}

// The lambda builds the test names, in which GoogleTest accepts only letters, digits and
// underscores. The first row, "None under 3.8 reads a result", becomes
// "None_under_3_8_reads_a_result_0".
INSTANTIATE_TEST_SUITE_P(Cases, PythonPeerHandshake, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string n;
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char may hold for bytes above 127.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             // The index keeps names apart that differ only in punctuation, as
                             // duplicates are refused. It also means that inserting a row renames
                             // the ones after it.
                             return n + "_" + std::to_string(info.index);
                         });

// Sessions with the keyed-byte test plug-in of the program folder, against the peer applying the same key
// (or none, for a server without the plug-in).
struct PluginRun {
    // Declared before conn so that it is destroyed after it: the connection is built on this host.
    TestHost host;
    // Owned here and kept after the run, so that tests can ask for its state once the session is
    // closed.
    std::unique_ptr<ClientConnection> conn;
    // The whole text of the exception, or empty when the run went through. The plug-in tests
    // compare it in full, unlike PythonPeerHandshake, which compares only the start.
    std::string failure;
    // The exception's code. It stays 0 when nothing was thrown, so 0 alone does not tell success
    // from failure.
    int code = 0;
    std::vector<std::string> lines;

    // The constructor does the whole run, and the test then only inspects the members. setUp
    // changes options and host before the connection exists, connSetUp works on the connection
    // before it negotiates, and connected runs while the session is open. With runUpdates the run
    // also waits for framebuffer updates. Each callback may be null.
    PluginRun(const std::string& script, const std::function<void(RVWOptions&, TestHost&)>& setUp,
              bool runUpdates, const std::function<void(ClientConnection&)>& connSetUp = nullptr,
              const std::function<void(ClientConnection&)>& connected = nullptr)
    {
        PythonPeer peer(script);
        // Not an ASSERT, because a fatal assertion cannot be used in a constructor. The run goes
        // on after a failed start and then reports the failed connect as well.
        EXPECT_NE(peer.Port(), 0) << "the Python peer did not start";
        RVWOptions options;
        options.AutoReconnect = 0;
        // The keyed plug-in is the default for every run. setUp comes afterwards, so a test can
        // name another plug-in or switch it off.
        options.UseQSXPlugin = true;
        options.QSXPlugin = "XorPlugin.qsx";
        if (setUp)
            setUp(options, host);
        conn = std::make_unique<ClientConnection>(host, options, "127.0.0.1", peer.Port());
        // A plain pointer for the host's use; ownership stays with the unique_ptr.
        host.conn = conn.get();
        if (connSetUp)
            connSetUp(*conn);
        // Everything up to the connected callback is covered, so an exception from any of these
        // steps ends in failure and code, and the closing steps below still run.
        try {
            conn->NegotiateConnection();
            if (runUpdates) {
                conn->StartUpdateThread();
                // The wait comes first and lost is read after it. A session that ends by itself is
                // accepted here, because AShortRectangleBlockEndsTheSessionInsteadOfReadingPastIt
                // expects exactly that; tests that need a picture check lost themselves.
                EXPECT_TRUE(host.WaitForUpdates(2) || host.lost);
            }
            if (connected)
                connected(*conn);
        } catch (const Exception& e) {
            failure = e.Text();
            code = e.Code();
        }
        // The same order as in PythonPeerHandshake: close first, then collect. The lines have to
        // be copied out here because the peer ends with this constructor.
        conn->FinalClose();
        lines = peer.Lines();
    }
    // Looks for a whole line, not a part of one: "typed twice 8" would not be found in "typed
    // twice 80".
    bool Said(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Raw, RRE, CoRRE (every pixel a sub-rectangle of its own) and Hextile (raw tiles and tiles of such
// sub-rectangles) give the same picture through the plug-in: the rectangle's data comes whole behind its size
// and is restored before it is drawn.
TEST(PluginSession, TheKeyedPluginShowsThePeersFramebuffer)
{
    // Written as text because the number is pasted into the JSON script, where it tells the peer
    // how to encode its rectangles.
    for (const char* encoding : {"0", "2", "4", "5"}) {
        SCOPED_TRACE(std::string("encoding ") + encoding);
        PluginRun run(
            std::string(R"({"transform": 90, "width": 40, "height": 30, "name": "keyed", "encoding": )") +
                encoding + "}",
            nullptr, true);
        // Fatal, since the picture and the desktop name mean nothing when the connect failed. It
        // ends the whole test, so the remaining encodings are not tried.
        ASSERT_EQ(run.failure, "");
        EXPECT_TRUE(run.conn->PluginActive());
        // An active plug-in does not imply streaming: here it works in the framing where each
        // message is sent as its type byte and then whole.
        EXPECT_FALSE(run.conn->ServerStreams());
        EXPECT_FALSE(run.host.lost);
        // Every client message came as its type byte alone and then whole.
        for (const char* line : {"clientversion RFB 003.008", "clientinit 1", "typed twice 0",
                                 "typed twice 2", "typed twice 3", "update"})
            EXPECT_TRUE(run.Said(line)) << "missing: " << line;
        // rfind with position 0 tests for a prefix. The server's name must come first, and the
        // plug-in's own description must appear somewhere in the title as well.
        EXPECT_EQ(run.conn->DesktopName().rfind("keyed", 0), 0u);
        EXPECT_NE(run.conn->DesktopName().find("Keyed XOR"), std::string::npos);
        int wrong = 0;
        // The ASSERTs leave only this lambda. The count would then still be 0, but the test has
        // already been marked as failed.
        run.conn->WithFramebuffer([&](const Framebuffer* fb) {
            ASSERT_NE(fb, nullptr);
            ASSERT_EQ(fb->Width(), 40);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    // The peer's test picture: red is fixed at 0x80, green grows by 5 a row and
                    // blue by 4 a column. Pixel (39, 29) has green 29 * 5 = 145 and blue 39 * 4 =
                    // 156, which gives 0x80919C. No two pixels at this size are equal, so shifted
                    // or swapped data is noticed.
                    const uint32_t want =
                        (0x80u << 16) | (uint32_t((y * 5) & 255) << 8) | uint32_t((x * 4) & 255);
                    // The count goes up only for a wrong pixel, because && skips its right side
                    // otherwise. The first five are reported one by one and the rest are just
                    // counted, so that a wholly wrong picture does not print 1200 messages.
                    if (fb->Rgb(x, y) != want && wrong++ < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << fb->Rgb(x, y);
                }
        });
        EXPECT_EQ(wrong, 0);
    }
}

// After the streaming notice (itself in the old framing) the viewer sends each message as one unit.
TEST(PluginSession, TheStreamingNoticeEndsTheTypeByteUnits)
{
    // The check needs an open session, so the messages are sent from the connected callback; no
    // update thread is started.
    PluginRun run(R"({"transform": 90, "layers": [{"offer": [1]}]})", nullptr, false, nullptr,
                  [](ClientConnection& conn) {
                      // The order is the point of the test: the notice must go out first, because
                      // only messages after it use the new framing. The flush comes before the run
                      // closes the connection, so that the pointer event is not left in the queue.
                      conn.NotifyPluginStreaming();
                      conn.SendPointerEvent(3, 4, 1);
                      conn.FlushQueue();
                      EXPECT_TRUE(conn.ClientStreams());
                  });
    ASSERT_EQ(run.failure, "");
    EXPECT_TRUE(run.Said("streaming notice"));
    // The notice, message type 80, is still sent as its type byte and then whole. The pointer
    // event, type 5 in RFB, must arrive correctly and without that doubling, as the last two
    // checks say.
    EXPECT_TRUE(run.Said("typed twice 80"));
    EXPECT_TRUE(run.Said("pointer 3 4 1"));
    EXPECT_FALSE(run.Said("typed twice 5"));
}

TEST(PluginSession, AShortRectangleBlockEndsTheSessionInsteadOfReadingPastIt)
{
    // The negative bad_size makes the peer's rectangle block too short. The handshake is not
    // affected, so failure stays empty; the error appears later, in the update thread, and shows
    // only as host.lost.
    PluginRun run(R"({"transform": 90, "width": 16, "height": 8, "bad_size": -4})", nullptr, true);
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(run.host.lost);
    // No update may be reported for the broken rectangle, not even a partial one.
    EXPECT_EQ(run.host.Updates(), 0);
}

// The parameter text the plug-in is configured with: the password when it asks for one in any letter
// case (the session's, else asked for), else "NoPassword"; a plug-in that refuses it ends the connect.
TEST(PluginSession, ThePluginIsConfiguredWithThePasswordItAsksFor)
{
    // Hides the Case of the handshake table inside this function; the other tests below do the
    // same with their own rows.
    struct Case {
        const char* name;
        // What the plug-in answers when asked which parameters it needs. It is handed over in
        // XOR_PLUGIN_GETPARAMS.
        const char* asks;
        // The one parameter text the plug-in accepts, handed over in XOR_PLUGIN_EXPECT: the
        // password or "NoPassword", then ",viewer". In the refused row the viewer builds
        // "s3cret,viewer" while the plug-in wants "other,viewer".
        const char* accepts;
        const char* sessionPassword;
        bool prompted;
        std::string failure;
    };
    const std::vector<Case> cases{
        {"no password needed", "NoPassword", "NoPassword,viewer", "", false, ""},
        {"the session's password, asked in lower case", "rvwpasswordneeded", "s3cret,viewer", "s3cret", false,
         ""},
        {"asked for when the session has none", "RVWPasswordNeeded", "typed,viewer", "", true, ""},
        {"refused", "RVWPasswordNeeded", "other,viewer", "s3cret", false, "QSXPlugin cannot be configured"},
    };
    // Only non-fatal checks belong in this loop. An ASSERT would return before the variables are
    // removed, and later tests in the same process would find the plug-in still configured by
    // them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XOR_PLUGIN_GETPARAMS", c.asks, 1);
        ::setenv("XOR_PLUGIN_EXPECT", c.accepts, 1);
        // The variables are set before this line because the constructor already loads the
        // plug-in, configures it and finishes the run.
        PluginRun run(R"({"transform": 90, "layers": [{"offer": [1]}]})",
                      [](RVWOptions&, TestHost& h) {
                          // The prompt would be answered in every row, so a prompt that should not
                          // have come is seen in the list of prompts and not as a cancelled
                          // connect.
                          h.promptOk = true;
                          h.promptPassword = "typed";
                      },
                      false, [&](ClientConnection& conn) { conn.SetCommandLinePassword(c.sessionPassword); });
        EXPECT_EQ(run.failure, c.failure);
        EXPECT_EQ(run.host.prompts,
                  c.prompted ? std::vector<std::string>{"password"} : std::vector<std::string>{});
        // The peer sees the end of the handshake exactly when the connect succeeds; a refused
        // configuration never gets that far.
        EXPECT_EQ(run.Said("clientinit 1"), c.failure.empty());
    }
    ::unsetenv("XOR_PLUGIN_GETPARAMS");
    ::unsetenv("XOR_PLUGIN_EXPECT");
}

// A server that answers in clear while a plug-in is selected.
TEST(PluginSession, AnUnencryptedServer)
{
    struct Case {
        const char* name;
        // May be null, as in the row that answers No, where the host's default answer is used.
        std::function<void(RVWOptions&, TestHost&)> setUp;
        std::string failure;
        bool asked;
        // The state after the run. Refusing unasked leaves the plug-in in place, whereas asking
        // drops it for either answer, as does AutoAcceptNoQSX.
        bool pluginActive;
    };
    const std::vector<Case> cases{
        {"RequireEncryption refuses it unasked", [](RVWOptions& o, TestHost&) { o.RequireEncryption = true; },
         "The insecure connection was refused.", false, true},
        {"No to the question", nullptr, "You refused the insecure connection.", true, false},
        {"Yes goes on without the plug-in", [](RVWOptions&, TestHost& h) { h.answerYes = true; }, "", true,
         false},
        {"AutoAcceptNoQSX goes on unasked", [](RVWOptions& o, TestHost&) { o.AutoAcceptNoQSX = true; }, "",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script has no "transform", so the peer talks in clear while PluginRun has selected
        // the keyed plug-in.
        PluginRun run(R"({"layers": [{"offer": [1]}]})", c.setUp, false);
        EXPECT_EQ(run.failure, c.failure);
        // Checked in both directions: one question when it is expected, and none when an option
        // has already decided.
        EXPECT_EQ(run.host.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(run.host.questions.front(),
                      "You have specified an encryption plugin, however this connection in unencrypted! Do "
                      "you want to continue?");
        }
        EXPECT_EQ(run.conn->PluginActive(), c.pluginActive);
        EXPECT_EQ(run.Said("clientinit 1"), c.failure.empty());
    }
}

// The plug-in with an integrated interface runs its own logon (type 114; 17 under 3.3), step by step with
// the password it asks for, against the peer that checks each response with its own arithmetic.
TEST(PluginSession, TheIntegratedPluginRunsItsOwnLogon)
{
    struct Case {
        const char* name;
        std::string script;
        const char* sessionPassword;
        bool promptOk;
        std::string failure;
        // The kinds of prompt expected, in order. The plug-in's own logon asks for a "passphrase",
        // scheme II for a "logon".
        std::vector<std::string> prompts;
        std::vector<std::string> peerSays;
        std::vector<std::string> peerNotSays{};
        // Further options for a single row, empty for most. It is applied after the plug-in has
        // been named.
        std::function<void(RVWOptions&)> options{};
    };
    // Left open on purpose: the layer, the array and the outer object are not closed, so a row can
    // add keys such as "reason" or "refuse_step" to the layer before it writes "}]}". Type 1 is
    // offered next to 114 so that "chosen 114" shows a preference and not the lack of a choice.
    const std::string layer = R"("integrated": 90, "layers": [{"offer": [1, 114], "password": "Open sesame")";
    const std::vector<Case> cases{
        {"the session's password answers both steps",
         "{" + layer + "}]}",
         "Open sesame",
         true,
         "",
         {},
         {"chosen 114", "credentials plugin ok", "clientinit 1"}},
        {"asked for as a passphrase when the session has none",
         "{" + layer + "}]}",
         "",
         true,
         "",
         {"passphrase"},
         {"credentials plugin ok", "clientinit 1"}},
        {"a wrong password: the server's reason",
         "{" + layer + R"(, "reason": "Plug-in logon failed"}]})",
         "wrong",
         true,
         "Plug-in logon failed",
         {},
         {"credentials plugin wrong"},
         {"clientinit 1"}},
        {"a cancelled prompt ends at once",
         "{" + layer + "}]}",
         "",
         false,
         "Authentication cancelled",
         {"passphrase"},
         {"chosen 114"},
         {"credentials plugin ok", "credentials plugin wrong"}},
        {"the plug-in refuses the second challenge: its own text",
         "{" + layer + R"(, "refuse_step": 1}]})",
         "Open sesame",
         true,
         "The server refused this viewer's plug-in logon",
         {},
         {"chosen 114"},
         {"credentials plugin ok", "credentials plugin wrong"}},
        {"3.3 sends 17 for it",
         R"({"version": "RFB 003.003", "integrated": 90, "layers": [{"type": 17, "password": "pw", "steps": 1}]})",
         "pw",
         true,
         "",
         {},
         {"clientversion RFB 003.003", "credentials plugin ok", "clientinit 1"}},
        {"3.3: after the plug-in's logon the server asks for logon scheme II",
         R"({"version": "RFB 003.003", "integrated": 90, "layers": [{"type": 17, "password": "pw", )"
         R"("user": "ops", "result": "then113"}]})",
         "pw",
         true,
         "",
         {"logon"},
         {"credentials plugin ok", "credentials logon2 ok", "clientinit 1"}},
        {"a scheme the plug-in cannot protect, under RequireEncryption",
         R"({"integrated": 90, "layers": [{"offer": [1]}]})",
         "pw",
         true,
         "The insecure connection was refused.",
         {},
         {"chosen 1"},
         {"clientinit 1"},
         [](RVWOptions& o) { o.RequireEncryption = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginRun run(
            c.script,
            [&](RVWOptions& o, TestHost& h) {
                // Replaces the keyed plug-in that PluginRun sets by default.
                o.QSXPlugin = "XorPluginIntegrated.qsx";
                if (c.options)
                    c.options(o);
                // False stands for a cancelled prompt, which must end the connect before any
                // response reaches the peer.
                h.promptOk = c.promptOk;
                h.promptUser = "ops";
                // The row with "then113" prompts for scheme II, which the peer checks against that
                // layer's password "pw". The other rows can prompt only for the plug-in's
                // passphrase, "Open sesame". The script text decides, so a new row with another
                // password needs its own case here.
                h.promptPassword = c.script.find("then113") != std::string::npos ? "pw" : "Open sesame";
            },
            false, [&](ClientConnection& conn) { conn.SetCommandLinePassword(c.sessionPassword); });
        EXPECT_EQ(run.failure, c.failure);
        // An empty list is a check too: a session that has a password must not ask for one.
        EXPECT_EQ(run.host.prompts, c.prompts);
        std::string all;
        for (const std::string& l : run.lines)
            all += l + "\n";
        for (const std::string& want : c.peerSays)
            EXPECT_TRUE(run.Said(want)) << "missing: " << want << "\n" << all;
        for (const std::string& not_ : c.peerNotSays)
            EXPECT_FALSE(run.Said(not_)) << "unexpected: " << not_;
    }
}

// After its logon the integrated plug-in streams both ways (3.7 on): plain framing, every byte keyed.
TEST(PluginSession, TheIntegratedPluginStreamsTheFramebuffer)
{
    // One logon step is enough here, as the framing after the logon is what is tested. The peer
    // must get "pw" from the session, since no prompt is set up.
    PluginRun run(
        R"({"integrated": 90, "width": 24, "height": 10, "layers": [{"offer": [114], "password": "pw", "steps": 1}]})",
        [](RVWOptions& o, TestHost&) { o.QSXPlugin = "XorPluginIntegrated.qsx"; }, true,
        [](ClientConnection& conn) { conn.SetCommandLinePassword("pw"); });
    ASSERT_EQ(run.failure, "");
    // Both directions stream without a notice having been sent, in contrast to
    // TheStreamingNoticeEndsTheTypeByteUnits.
    EXPECT_TRUE(run.conn->ServerStreams());
    EXPECT_TRUE(run.conn->ClientStreams());
    // Update requests, type 3 in RFB, now come as one unit; "update" shows that the peer still
    // understood them.
    EXPECT_FALSE(run.Said("typed twice 3"));
    EXPECT_TRUE(run.Said("update"));
    run.conn->WithFramebuffer([&](const Framebuffer* fb) {
        ASSERT_NE(fb, nullptr);
        // The last pixel of the 24 by 10 picture: green is 9 * 5 = 45 and blue is 23 * 4 = 92.
        // Being last, it also shows that the keyed stream was followed to its end.
        EXPECT_EQ(fb->Rgb(23, 9), (0x80u << 16) | (uint32_t(45) << 8) | uint32_t(92));
    });
}

// Behind a repeater the target goes in clear as its 250 bytes, while the server's own bytes pass the plug-in.
TEST(PluginSession, TheRepeaterIsToldTheTargetInClear)
{
    // The peer plays both parts, first the repeater and then the server behind it. The proxy
    // therefore gets the connection's own host and port, which are known only once the run has
    // started the peer; hence the connSetUp callback.
    PluginRun run(R"({"repeater": true, "transform": 90, "layers": [{"offer": [1]}]})", nullptr, false,
                  [](ClientConnection& conn) { conn.SetProxy(conn.Host(), conn.Port(), true); });
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(run.conn->PluginActive());
    // The target contains the port the peer was given for this run, so the expected line has to be
    // put together here.
    EXPECT_TRUE(run.Said("repeater 127.0.0.1:" + std::to_string(run.conn->Port()) + " length 250"));
    EXPECT_TRUE(run.Said("clientinit 1"));
}

// A server that closes at once or answers with a version the viewer cannot read: while the keyed plug-in
// is in use the text names the plug-in's causes too; without it, or with an integrated interface (whose
// server sends its version in clear), the short texts stand.
TEST(PluginSession, AnUnreadableVersionNamesThePluginsCauses)
{
    // The common end of the four texts for the keyed plug-in. All texts are compared byte for
    // byte, and their line ends differ from one to the next ("\r\n\r\n" in one, "\r\r" in
    // another), so they must not be brought into line here alone.
    const std::string pluginCauses =
        "- You've forgotten to select a QSXPlugin and the Server uses a QSXPlugin\r\n"
        "- The selected QSXPlugin is not compatible with the one running on the Server\r\n"
        "- The selected QSXPlugin is not correctly configured (also possibly on the Server)\r\n"
        "- The password you've possibly entered is incorrect\r\n"
        "- Another viewer using a QSXPlugin is already connected to the Server (more than one is "
        "forbidden)\r\n";
    struct Case {
        const char* name;
        std::string script;
        const char* plugin; // null: no plug-in
        // Sends the viewer through SetProxy to the same peer. The scripts of these rows have no
        // "repeater" key, so the peer does not act as one and the viewer fails while it still
        // deals with the proxy.
        bool viaRepeater;
        std::string failure;
        int code;
    };
    const std::vector<Case> cases{
        {"closed, keyed plug-in", R"({"transform": 90, "hang_up": true})", "XorPlugin.qsx", false,
         "Connection failed - Error reading Protocol Version\r\n\r\nPossible causes:\r\n" + pluginCauses,
         1003},
        {"garbled, keyed plug-in", R"({"transform": 90, "version": "XFB 003.008"})", "XorPlugin.qsx", false,
         "Connection failed - Invalid protocol !\r\n\r\nPossible causes:\r\r" + pluginCauses, 0},
        {"closed, no plug-in", R"({"hang_up": true})", nullptr, false,
         "Connection failed - End of Stream\r\n\r\nPossible causes:\r\r- Another user is already listening "
         "on "
         "this ID\r\n- Bad connection\r\n",
         1004},
        {"closed, integrated plug-in", R"({"integrated": 90, "hang_up": true})", "XorPluginIntegrated.qsx",
         false,
         "Connection failed - End of Stream\r\n\r\nPossible causes:\r\r- Another user is already listening "
         "on "
         "this ID\r\n- Bad connection\r\n",
         1004},
        {"repeater closed, keyed plug-in", R"({"transform": 90, "hang_up": true})", "XorPlugin.qsx", true,
         "Proxy Connection failed - Error reading Protocol Version\r\n\n\rPossible causes:\r\r" +
             pluginCauses,
         0},
        {"repeater garbled, keyed plug-in", R"({"transform": 90})", "XorPlugin.qsx", true,
         "Proxy Connection failed - Invalid protocol !\r\n\r\nPossible causes:\r\r" + pluginCauses, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginRun run(
            c.script,
            [&](RVWOptions& o, TestHost&) {
                // Switches off PluginRun's default for the row without a plug-in. The name needs
                // the condition as well, because a std::string must not be made from a null
                // pointer.
                o.UseQSXPlugin = c.plugin != nullptr;
                o.QSXPlugin = c.plugin ? c.plugin : "";
            },
            false,
            [&](ClientConnection& conn) {
                if (c.viaRepeater)
                    conn.SetProxy(conn.Host(), conn.Port(), true);
            });
        EXPECT_EQ(run.failure, c.failure);
        EXPECT_EQ(run.code, c.code);
        EXPECT_FALSE(run.Said("clientinit 1"));
    }
}

// A plug-in that cannot be loaded shows the box and the session goes on in clear.
TEST(PluginSession, APluginThatCannotBeLoaded)
{
    // Three different reasons why loading fails, all with the same result: one box, then a session
    // without a plug-in. The second names the usual plug-in file, but through a path that leads
    // elsewhere.
    for (const char* name : {"XorPluginNoFree.qsx", "../stage/XorPlugin.qsx", "Missing.qsx"}) {
        SCOPED_TRACE(name);
        PluginRun run(R"({"layers": [{"offer": [1]}]})",
                      [&](RVWOptions& o, TestHost&) { o.QSXPlugin = name; }, false);
        EXPECT_EQ(run.failure, "");
        // Exactly one box is expected, and the connect must still succeed.
        EXPECT_EQ(run.host.errors, std::vector<std::string>{
                                       "The Plugin cannot be loaded.\n\rPlease check its name integrity."});
        EXPECT_FALSE(run.conn->PluginActive());
        // The question about an unencrypted server is for a plug-in that was loaded and then not
        // matched by the server. Here the user has already seen the error box.
        EXPECT_TRUE(run.host.questions.empty());
        EXPECT_TRUE(run.Said("clientinit 1"));
    }
}

// RequireEncryption: a session the plug-in does not protect is refused before the version exchange, also
// when the plug-in named could not be loaded, or none is chosen.
TEST(PluginSession, RequireEncryptionRefusesASessionWithoutThePlugin)
{
    struct Case {
        const char* name;
        bool usePlugin;
        const char* plugin;
        // The boxes shown before the refusal. A plug-in that was never chosen is not loaded and so
        // gives none, even though a name is set.
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases{
        {"missing plug-in",
         true,
         "Missing.qsx",
         {"The Plugin cannot be loaded.\n\rPlease check its name integrity."}},
        {"no plug-in chosen", false, "XorPlugin.qsx", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same script connects in APluginThatCannotBeLoaded, so RequireEncryption alone makes
        // the difference.
        PluginRun run(R"({"layers": [{"offer": [1]}]})",
                      [&](RVWOptions& o, TestHost&) {
                          o.UseQSXPlugin = c.usePlugin;
                          o.QSXPlugin = c.plugin;
                          o.RequireEncryption = true;
                      },
                      false);
        EXPECT_EQ(run.failure, "The insecure connection was refused.");
        EXPECT_EQ(run.host.errors, c.errors);
        EXPECT_TRUE(run.host.questions.empty());
        // The missing version line proves the moment of the refusal: the viewer left before it
        // answered the server's version.
        EXPECT_FALSE(run.Said("clientversion RFB 003.008"));
    }
}

} // namespace
} // namespace remote::test
