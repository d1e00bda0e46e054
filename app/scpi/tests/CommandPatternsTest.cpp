// The generated command methods, one case per pattern of the command table: the text each argument kind
// puts on the wire, how each reply form fills its outputs, and what a failed exchange leaves behind.
// Against a scripted peer over the real stack (Relaybridge.so, Linkway.so, loopback TCP).
#include "app/scpi/tests/CommandPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace SCPI_COMM::test {
namespace {

using CommandPatterns = PeerSuite;

// Prints the values with one space between them. The unary plus promotes bool and uint8_t to int,
// so 9 held in a uint8_t shows as "9" instead of as a tab character.
template <class... T> std::string Show(const T&... values)
{
    std::ostringstream out;
    ((out << +values << ' '), ...);
    std::string text = out.str();
    // An empty pack leaves no trailing space to remove, and pop_back on an empty string is
    // undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

// The brackets keep empty entries visible: {"x", "1.0", "", "3"} becomes "[x][1.0][][3]", so a
// dropped empty field changes the text.
std::string ShowList(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& s : list)
        text += "[" + s + "]";
    return text;
}

// Each row calls one setter on the shared connection and compares what the peer recorded. The
// scripted peer judges no arguments, so the rows also pin what is sent for codes without a
// keyword: the header goes out with nothing after it and the setter still returns 0.
TEST_F(CommandPatterns, SetCommandsSendTheirArgumentsAsTheTableSays)
{
    struct Case {
        const char* what;
        std::function<int(QWSCPIComm&)> call;
        // The exact text expected on the wire without its closing ';', which the peer strips
        // before recording. Case and trailing spaces count: ":DISP:MODE " ends in a space because
        // the keyword is empty.
        const char* sent;
    } cases[] = {
        {"no argument", [](QWSCPIComm& c) { return c.InputIntegrate(); }, ":INP:INTE"},
        {"keyword, first row of a value", [](QWSCPIComm& c) { return c.SetDisplayMode(4); },
         ":DISP:MODE Cycle"},
        {"keyword missing from its table", [](QWSCPIComm& c) { return c.SetDisplayMode(99); }, ":DISP:MODE "},
        {"index -1: form without number", [](QWSCPIComm& c) { return c.SetHarmonicsPllSource(-1, 14); },
         ":HARM:PLLS EXT"},
        {"index: number is index + 1", [](QWSCPIComm& c) { return c.SetHarmonicsPllSource(1, 0); },
         ":HARMonics2:PLLSource U1"},
        {"signed and unsigned 8-bit", [](QWSCPIComm& c) { return c.SetHarmonicsOrder(-3, 200); },
         ":HARMonics:ORDer -3,200"},
        {"number sent unchanged", [](QWSCPIComm& c) { return c.SetHarmonicsGroupOrder(2, 1, 50); },
         ":HARMonics2:ORDer 1,50"},
        {"element is index + 1", [](QWSCPIComm& c) { return c.SetHarmonicsConfigureElement(0, 5); },
         ":HARMonics:CONFigure:ELEMent1 5"},
        {"on/off positive", [](QWSCPIComm& c) { return c.SetHold(3); }, ":HOLD ON"},
        {"on/off zero", [](QWSCPIComm& c) { return c.SetHold(0); }, ":HOLD OFF"},
        {"on/off negative", [](QWSCPIComm& c) { return c.SetHold(-5); }, ":HOLD OFF"},
        {"flag as 1/0", [](QWSCPIComm& c) { return c.SetStoreAuto(5); }, ":STORe:AUTO 1"},
        {"float as %lf", [](QWSCPIComm& c) { return c.SetMeasurePcP(0, 0.5f); }, ":MEASure:PC:P1 0.500000"},
        {"double as %0.2f", [](QWSCPIComm& c) { return c.SetFlickerDcLimit(3.3); }, ":FLICKER:DC:LIMIT 3.30"},
        {"keyword inside the path", [](QWSCPIComm& c) { return c.SetInputScalingElement(1, 3, 2.5); },
         ":INPut:SCALing:CT:ELEMent4 2.500000"},
        {"path keyword missing", [](QWSCPIComm& c) { return c.SetInputScalingAll(7, 1); },
         ":INPut:SCALing::ALL 1.000000"},
        {"double sent as integer", [](QWSCPIComm& c) { return c.SetStoreTriggerValue(42.9); },
         ":STORe:TRIGer:VALue 42"},
        {"voltage range text", [](QWSCPIComm& c) { return c.SetInputVoltageRangeElement(2, 600); },
         ":INPut:VOLTage:RANGe:ELEment3 600V"},
        {"voltage range 1.5", [](QWSCPIComm& c) { return c.SetInputVoltageRangeAll(1.5f); },
         ":INPut:VOLTage:RANGe:ALL 1.5V"},
        {"motor without number", [](QWSCPIComm& c) { return c.SetMotorSpeedRange(-1, 5); },
         ":MOTor:SPEed:RANGe 5V"},
        {"motor with number", [](QWSCPIComm& c) { return c.SetMotorSpeedRange(0, 5); },
         ":MOTor1:SPEed:RANGe 5V"},
        {"pair of doubles", [](QWSCPIComm& c) { return c.SetMotorTorquePRange(1, -10, 10); },
         ":MOTor2:TORQue:PRANge -10.000000,10.000000"},
        {"index last in the signature", [](QWSCPIComm& c) { return c.SetIntegrateTimer(1, 30, 0, -1); },
         ":INTEGRATE:TIMER 1,30,0"},
        {"index last, with number", [](QWSCPIComm& c) { return c.SetIntegrateTimer(1, 30, 0, 2); },
         ":INTEGRATE:TIMER3 1,30,0"},
        {"keyword as the last word", [](QWSCPIComm& c) { return c.StoreControl(2); }, ":STORe:RESET"},
        {"keyword missing as the last word", [](QWSCPIComm& c) { return c.StoreControl(3); }, ":STORe:"},
        {"function alias and state", [](QWSCPIComm& c) { return c.SetStoreNumericGroup(1, 1); },
         ":STORe:NUMeric:Urms ON"},
        {"state is a table value", [](QWSCPIComm& c) { return c.SetStoreWaveAll(2); }, ":STORe:WAVE:ALL "},
        {"keyword and number", [](QWSCPIComm& c) { return c.SetStoreTriggerCondition(2, 12.5); },
         ":STORe:TRIGer:CONDition Great,12.500000"},
        {"odd spelling kept", [](QWSCPIComm& c) { return c.SetDisplayFftWindow(4); },
         ":DISPlay:FFT:WINDow BLACkmam"},
    };
    for (const Case& c : cases) {
        // Without this, the previous row's command would satisfy commands(1) at once, and the
        // comparison would run before the new command had arrived.
        s_peer->clear();
        EXPECT_EQ(c.call(*s_comm), 0) << c.what;
        // Compares the whole record instead of its first entry, so an additional command already
        // recorded by then fails the row too.
        EXPECT_EQ(s_peer->commands(1), std::vector<std::string>{c.sent}) << c.what;
    }
}

// Each row scripts one reply, runs one query and checks three things: the return code, the outputs
// as text, and the command sent. The starting outputs mostly differ from the expected ones, so
// that a value left alone can be told from one parsed.
TEST_F(CommandPatterns, QueriesParseEachReplyForm)
{
    struct Case {
        const char* what;
        // Serves both as the key of the scripted reply and as the text expected on the wire. A
        // query that spells it differently finds no reply at the peer.
        const char* command;
        const char* reply;
        // Runs the query from fixed starting outputs; returns the result and shows the outputs.
        std::function<int(QWSCPIComm&, std::string&)> call;
        // 0 even when the reply could not be used by the lenient forms. Only the strict pairs
        // expect 10 here, when the reply has a single field.
        int result;
        // The outputs after the call as Show or ShowList prints them. For a reply that fills
        // nothing, this is the starting value.
        const char* outputs;
    } cases[] = {
        {"boolean 1", ":HOLD?", "1",
         [](QWSCPIComm& c, std::string& o) {
             bool v = false;
             int r = c.GetHold(v);
             o = Show(v);
             return r;
         },
         0, "1"},
        {"boolean of a word", ":HOLD?", "ON",
         [](QWSCPIComm& c, std::string& o) {
             // Starts true, so the expected 0 proves that the word "ON" was read as false rather
             // than skipped. This query takes a number, unlike the on/off text form further down.
             bool v = true;
             int r = c.GetHold(v);
             o = Show(v);
             return r;
         },
         0, "0"},
        {"8-bit integer", ":INPut:SCALing:STATe:ALL?", "2",
         [](QWSCPIComm& c, std::string& o) {
             uint8_t v = 9;
             int r = c.GetInputScalingStateAll(v);
             o = Show(v);
             return r;
         },
         0, "2"},
        {"unsigned, truncated", ":MEASure:AVERaging:COUNt?", "16.7",
         [](QWSCPIComm& c, std::string& o) {
             // 16.7 gives 16, so the fraction is cut off; rounding would give 17.
             uint32_t v = 9;
             int r = c.GetMeasureAveragingCount(v);
             o = Show(v);
             return r;
         },
         0, "16"},
        {"float in exponent form", ":INPut:VOLTage:RANGe:ELEment1?", "5.000000E+01",
         [](QWSCPIComm& c, std::string& o) {
             // The stream's default format prints 50.0f as "50", which is why the expected text
             // has no decimals.
             float v = 0;
             int r = c.GetInputVoltageRangeElement(0, v);
             o = Show(v);
             return r;
         },
         0, "50"},
        {"double with number form", ":MOTor1:SPEed:SCALing?", "1.25",
         [](QWSCPIComm& c, std::string& o) {
             double v = 0;
             int r = c.GetMotorSpeedScaling(0, v);
             o = Show(v);
             return r;
         },
         0, "1.25"},
        {"table, second keyword of a value", ":DISP:MODE?", "CBC",
         [](QWSCPIComm& c, std::string& o) {
             // Value 4 is sent as "Cycle" by SetDisplayMode(4) but is also recognised from "CBC":
             // several keywords may stand for one value when reading, while the first row is used
             // for sending.
             int v = -1;
             int r = c.GetDisplayMode(v);
             o = Show(v);
             return r;
         },
         0, "4"},
        {"table, any case", ":DISP:MODE?", "NWAVE",
         [](QWSCPIComm& c, std::string& o) {
             int v = -1;
             int r = c.GetDisplayMode(v);
             o = Show(v);
             return r;
         },
         0, "13"},
        {"table, short form inside a keyword", ":INPut:FILTer:CURRent:LINE:ELEMent1?", "100",
         [](QWSCPIComm& c, std::string& o) {
             // The reply "100" is only a part of the table's keyword and still selects its row,
             // value 1.
             int v = -1;
             int r = c.GetInputFilterCurrentLineElement(0, v);
             o = Show(v);
             return r;
         },
         0, "1"},
        {"table, no row", ":INTEGRATE:MODE?", "XYZ",
         [](QWSCPIComm& c, std::string& o) {
             // An unknown keyword is not reported through the return code: the result is 0 and the
             // output stands at -1, so a caller has to check the value as well.
             int v = -1;
             int r = c.GetIntegrateMode(v);
             o = Show(v);
             return r;
         },
         0, "-1"},
        {"query with number after the mark", ":INTEGRATE:STATE? 1", "STOP",
         [](QWSCPIComm& c, std::string& o) {
             // Index 0 becomes number 1, and in this query it follows the question mark instead of
             // sitting in the header.
             int v = -1;
             int r = c.GetIntegrateState(0, v);
             o = Show(v);
             return r;
         },
         0, "3"},
        {"32-bit integer", ":STORe:WAVE:U2?", "1",
         [](QWSCPIComm& c, std::string& o) {
             // The number goes out as given, so 2 asks for U2. The index + 1 rule of the element
             // queries does not apply here.
             int v = 9;
             int r = c.GetStoreWaveU(2, v);
             o = Show(v);
             return r;
         },
         0, "1"},
        {"on/off text", ":FLICKER:DT:STATE?", "on",
         [](QWSCPIComm& c, std::string& o) {
             uint8_t v = 9;
             int r = c.GetFlickerDtState(v);
             o = Show(v);
             return r;
         },
         0, "1"},
        {"on/off text, a number", ":FLICKER:DT:STATE?", "1",
         [](QWSCPIComm& c, std::string& o) {
             // The on/off text form does not take "1" for on: the start value 9 stays and the
             // result is still 0.
             uint8_t v = 9;
             int r = c.GetFlickerDtState(v);
             o = Show(v);
             return r;
         },
         0, "9"},
        {"two integers", ":HARMonics:ORDer?", "1,50",
         [](QWSCPIComm& c, std::string& o) {
             int a = 7, b = 7;
             int r = c.GetHarmonicsOrder(a, b);
             o = Show(a, b);
             return r;
         },
         0, "1 50"},
        {"two integers, one field", ":HARMonics:ORDer?", "7",
         [](QWSCPIComm& c, std::string& o) {
             // One field where two are expected leaves both outputs alone. The different start
             // values 3 and 4 would also show a swap or a half-written pair.
             int a = 3, b = 4;
             int r = c.GetHarmonicsOrder(a, b);
             o = Show(a, b);
             return r;
         },
         0, "3 4"},
        {"strict pair, one field", ":MOTor:TORQue:RATE?", "1",
         [](QWSCPIComm& c, std::string& o) {
             // Same short reply as for the lenient pair above, but this form reports it with 10.
             // The outputs are left as they were in both forms.
             int a = 3, b = 4;
             int r = c.GetMotorTorqueRate(-1, a, b);
             o = Show(a, b);
             return r;
         },
         10, "3 4"},
        {"strict pair of doubles", ":MOTor:SPEed:PRANge?", "-100,100,3",
         [](QWSCPIComm& c, std::string& o) {
             // Fields beyond the second are ignored even by the strict form: "-100,100,3" gives
             // -100 and 100 with result 0.
             double a = 0, b = 0;
             int r = c.GetMotorSpeedPRange(-1, a, b);
             o = Show(a, b);
             return r;
         },
         0, "-100 100"},
        {"strict pair of doubles, one field", ":MOTor:SPEed:PRANge?", "1.5",
         [](QWSCPIComm& c, std::string& o) {
             double a = 3, b = 4;
             int r = c.GetMotorSpeedPRange(-1, a, b);
             o = Show(a, b);
             return r;
         },
         10, "3 4"},
        {"texts appended", "NUMeric:NORMal:ITEM1?", "1.0,,3",
         [](QWSCPIComm& c, std::string& o) {
             // The entry "x" put in beforehand must survive, as the query appends instead of
             // replacing. The empty field between the two commas is kept as an entry of its own.
             std::vector<std::string> v{"x"};
             int r = c.GetNumericNormalItem(1, v);
             o = ShowList(v);
             return r;
         },
         0, "[x][1.0][][3]"},
        {"floats at ';' appended", ":INPUT:VOLTAGE:CONFig:ELEMENT1?", "15;30; 60",
         [](QWSCPIComm& c, std::string& o) {
             // One value beforehand and three from the reply make four. The last one, v[3], is 60,
             // so the blank in front of it did no harm.
             std::vector<float> v{1};
             int r = c.GetInputVoltageConfigElement(0, v);
             // The size is tested before v[3] is read, so a reply split into fewer values fails
             // the comparison instead of reading past the end.
             o = Show(v[0], v.size() > 3 ? v[3] : -1.0f, v.size());
             return r;
         },
         0, "1 60 4"},
        {"floats: ',' is no separator", ":INPUT:CURRENT:CONFig:ELEMENT2?", "15,30",
         [](QWSCPIComm& c, std::string& o) {
             // With ';' as the only separator the reply is a single field, and its number ends at
             // the comma: one value, 15.
             std::vector<float> v;
             int r = c.GetInputCurrentConfigElement(1, v);
             o = Show(v.size(), v.empty() ? 0.0f : v[0]);
             return r;
         },
         0, "1 15"},
    };
    for (const Case& c : cases) {
        s_peer->clear();
        // The reply has to be in place before the call, because the peer looks it up the moment it
        // has read the command. Rows that reuse a command, such as ":HOLD?", simply replace the
        // earlier reply.
        s_peer->answer(c.command, c.reply);
        std::string outputs;
        EXPECT_EQ(c.call(*s_comm, outputs), c.result) << c.what;
        EXPECT_EQ(outputs, c.outputs) << c.what;
        EXPECT_EQ(s_peer->commands(1), std::vector<std::string>{c.command}) << c.what;
    }
}

// Goes through one setter and a query of each reply form without a link. Code 11 has to reach the
// caller unchanged, and the outputs must not be reset or cleared on the way.
TEST(CommandPatternsOffline, AFailedExchangeLeavesEveryOutputAsItWas)
{
    // Never connected: every exchange returns the closed state's code at once and nothing is parsed.
    QWSCPIComm comm(L"offline", 4);
    ASSERT_TRUE(comm.HasIntermedComm());
    bool b = true;
    uint8_t u8 = 7;
    uint32_t u32 = 7;
    float f = 7;
    double d = 7;
    // i and j start apart, so a swap inside one of the pair queries would show in the text
    // compared at the end.
    int i = 7, j = 8;
    double d2 = 8;
    std::vector<std::string> texts{"kept"};
    std::vector<float> floats{7};
    // A setter reports the closed link as well, although it has no output that could reveal the
    // failure.
    EXPECT_EQ(comm.SetHold(1), 11);
    EXPECT_EQ(comm.GetHold(b), 11);
    EXPECT_EQ(comm.GetInputScalingStateAll(u8), 11);
    EXPECT_EQ(comm.GetMeasureAveragingCount(u32), 11);
    EXPECT_EQ(comm.GetInputVoltageRangeElement(0, f), 11);
    EXPECT_EQ(comm.GetMotorSpeedScaling(-1, d), 11);
    EXPECT_EQ(comm.GetDisplayMode(i), 11);
    // The variables are shared by several queries on purpose. As none of them may write, one
    // comparison after the last call covers the whole series.
    EXPECT_EQ(comm.GetStoreWaveU(1, i), 11);
    EXPECT_EQ(comm.GetFlickerDtState(u8), 11);
    EXPECT_EQ(comm.GetHarmonicsOrder(i, j), 11);
    EXPECT_EQ(comm.GetMotorTorqueRate(0, i, j), 11);
    EXPECT_EQ(comm.GetMotorSpeedPRange(0, d, d2), 11);
    EXPECT_EQ(comm.GetNumericNormalItem(1, texts), 11);
    EXPECT_EQ(comm.GetInputVoltageConfigElement(0, floats), 11);
    EXPECT_TRUE(b);
    // Prints in the order of the arguments: seven values, of which only j and d2 started at 8.
    EXPECT_EQ(Show(u8, u32, f, d, i, j, d2), "7 7 7 7 7 8 8");
    EXPECT_EQ(texts, std::vector<std::string>{"kept"});
    EXPECT_EQ(floats, std::vector<float>{7});
}

} // namespace
} // namespace SCPI_COMM::test
