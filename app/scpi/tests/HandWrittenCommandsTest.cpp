// The command methods that break the table's patterns, each with its own cases: composite range setters,
// range lists and wiring, numeric items and rate, status and identity texts, card scans, the clock,
// channel flags, firmware update, integration lists and records, flicker pairs, FFT points and storage.
#include "app/scpi/QwCommandText.h"
#include "app/scpi/tests/CommandPeer.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace SCPI_COMM::test {
namespace {

using Sent = std::vector<std::string>;

// Fixture for the cases that share one peer and one connection through the statics s_peer and
// s_comm. A case sets the peer's answers, calls the command method, then compares sent() with the
// exact texts expected. The plain TEST cases build their own CommandPeer instead, because they
// need another channel count or a query that fails.
class HandWritten : public PeerSuite {
protected:
    // Commands sent since the last call; a final query to the peer proves that nothing else is on the way.
    static Sent sent()
    {
        // The reply must be set before the query, since an unanswered query fails. Commands go out
        // in order, so once this one is answered, the earlier ones have reached the peer and are
        // in its list.
        s_peer->answer("*OPC?", "1");
        std::string reply;
        s_comm->SendCmdAndGetResStr("*OPC?", reply, true);
        Sent commands = s_peer->commands(1);
        // Drops the *OPC? that this helper sent itself, so callers see only the commands of the
        // method under test.
        commands.pop_back();
        // Forgets the recorded commands but not the prepared answers: the motor card case calls
        // sent() after setting its answers and still gets them.
        s_peer->clear();
        return commands;
    }
};

// The formatters pick the keyword by range, not by printing the number: 0.15 becomes 200MV and
// 0.0001 becomes 0MV. Voltage and current differ in this table only at 1.5, which is 1.5V but 2A.
// Zero succeeds with an empty text.
TEST(RangeText, RoundsToTheInstrumentsKeywords)
{
    struct Case {
        float range;
        const char* volts;
        const char* amperes;
    } cases[] = {{1000, "1000V", "1000A"}, {15, "15V", "15A"},
                 {1.5f, "1.5V", "2A"},     {1, "1V", "1A"},
                 {0.5f, "500MV", "500MA"}, {0.05f, "50MV", "50MA"},
                 {0.005f, "5MV", "5MA"},   {0.15f, "200MV", "200MA"},
                 {0.0001f, "0MV", "0MA"},  {0, "", ""}};
    for (const Case& c : cases) {
        // The x shows that the formatter replaces its output and does not append; for range 0 it
        // must be cleared too.
        std::string v = "x", a = "x";
        EXPECT_EQ(FormatVoltageRange(c.range, v), 0);
        EXPECT_EQ(FormatCurrentRange(c.range, a), 0);
        EXPECT_EQ(v, c.volts) << c.range;
        EXPECT_EQ(a, c.amperes) << c.range;
    }
    std::string text = "x";
    // A negative range is refused with 1, and the text is cleared all the same.
    EXPECT_EQ(FormatVoltageRange(-1, text), 1);
    EXPECT_EQ(text, "");
}

TEST_F(HandWritten, UserFunctionQueryCopiesItsTextsBounded)
{
    // The starting values differ from the replies, so a field that the method leaves alone can be
    // told from one it wrote.
    uint8_t state = 9;
    char a[8] = "keep", b[3] = "kp";
    s_peer->answer(":MEASURE:FUNCTION3?", "1;ABC;XYZW");
    EXPECT_EQ(s_comm->GetMeasureFunction(3, state, a, sizeof a, b, sizeof b), 0);
    EXPECT_EQ(state, 1);
    EXPECT_STREQ(a, "ABC");
    EXPECT_STREQ(b, "XY"); // cut to the buffer
    // A reply with the state alone still succeeds: the state is updated and the texts keep what
    // they held.
    s_peer->answer(":MEASURE:FUNCTION3?", "0");
    EXPECT_EQ(s_comm->GetMeasureFunction(3, state, a, sizeof a, b, sizeof b), 0);
    EXPECT_EQ(state, 0);
    EXPECT_STREQ(a, "ABC");
}

// The element argument counts from 0 and the command from 1. The method first asks which input the
// element uses; a reply of 1 means the external sensor, so the direct range is wrapped in OFF and
// ON. When the element is already on the wanted input, only the range command follows the query.
TEST_F(HandWritten, CurrentRangeOfOneElementSwitchesItsInputForTheCommandOnly)
{
    s_peer->answer(":INPut:CURRent:EXTSensor:ELEMent1?", "1");
    EXPECT_EQ(s_comm->SetInputCurrentRangeElement(0, 0.5f), 0);
    EXPECT_EQ(sent(), (Sent{":INPut:CURRent:EXTSensor:ELEMent1?", ":INPut:CURRent:EXTSensor:ELEMent1 OFF",
                            ":INPUT:CURRENT:RANGE:ELEMent1 500MA", ":INPut:CURRent:EXTSensor:ELEMent1 ON"}));
    s_peer->answer(":INPut:CURRent:EXTSensor:ELEMent1?", "0");
    EXPECT_EQ(s_comm->SetInputCurrentRangeElement(0, 1.5f), 0);
    EXPECT_EQ(sent(), (Sent{":INPut:CURRent:EXTSensor:ELEMent1?", ":INPUT:CURRENT:RANGE:ELEMent1 2A"}));
    s_peer->answer(":INPut:CURRent:EXTSensor:ELEMent2?", "1");
    // Sensor ranges take the voltage keywords, so 1.5 is sent as 1.5V here, while the direct input
    // above got 2A for the same number.
    EXPECT_EQ(s_comm->SetInputCurrentExtSensorRangeElement(1, 1.5f), 0);
    EXPECT_EQ(sent(), (Sent{":INPut:CURRent:EXTSensor:ELEMent2?", ":INPUT:CURRENT:RANGE:ELEMent2 1.5V"}));
}

// Unlike the single element setters, these ask nothing and restore nothing: the elements stay on
// the input that was selected for the range.
TEST_F(HandWritten, AllElementCurrentRangesSelectTheirInputFirst)
{
    EXPECT_EQ(s_comm->SetInputCurrentRangeAll(0.5f), 0);
    EXPECT_EQ(s_comm->SetInputCurrentExtSensorRangeAll(0.05f), 0);
    EXPECT_EQ(sent(), (Sent{":INPut:CURRent:EXTSensor:ALL OFF", ":INPUT:CURRENT:RANGE:ALL 500MA",
                            ":INPut:CURRent:EXTSensor:ALL ON", ":INPUT:CURRENT:RANGE:ALL 50MV"}));
}

TEST(HandWrittenOffline, SensorRangeOfOneElementWithAFailedQuerySwitchesAndSwitchesBack)
{
    // The query of the element's input fails (no reply: the link is re-opened); the element then counts as
    // on the direct input, is switched to the sensor for the range and back.
    CommandPeer peer;
    auto comm = peer.connect(4);
    ASSERT_NE(comm, nullptr);
    // The failed query is not reported; the result is 0 because the method goes on with its
    // assumption about the input. The motor card scan further down does return its failed query.
    EXPECT_EQ(comm->SetInputCurrentExtSensorRangeElement(2, 0.05f), 0);
    EXPECT_EQ(peer.commands(4),
              (Sent{":INPut:CURRent:EXTSensor:ELEMent3?", ":INPut:CURRent:EXTSensor:ELEMent3 ON",
                    ":INPUT:CURRENT:RANGE:ELEMent3 50MV", ":INPut:CURRent:EXTSensor:ELEMent3 OFF"}));
}

// The last argument chooses the form: 1 sends the word ALL whatever the list holds, while 0 and 2
// send the list. For the element setters the argument before it is the element, counted from 0. An
// empty list still sends the command, ending in its space.
TEST_F(HandWritten, RangeListsJoinTheirKeywordsOrSendAll)
{
    EXPECT_EQ(s_comm->SetInputVoltageConfigAll({15, 30, 60, 150}, 0), 0);
    EXPECT_EQ(s_comm->SetInputVoltageConfigAll({15, 30}, 1), 0);
    EXPECT_EQ(s_comm->SetInputVoltageConfigElement({15}, 0, 2), 0);
    EXPECT_EQ(s_comm->SetInputCurrentConfigElement({0.5f, 1}, 1, 0), 0);
    EXPECT_EQ(s_comm->SetInputCurrentExtSensorConfigAll({0.05f, 1.5f}, 0), 0);
    EXPECT_EQ(s_comm->SetInputCurrentConfigAll({}, 0), 0);
    EXPECT_EQ(sent(), (Sent{":INPUT:VOLTAGE:CONFig:ALL 15V,30V,60V,150V", ":INPUT:VOLTAGE:CONFig:ALL ALL",
                            ":INPUT:VOLTAGE:CONFig:ELEMENT1 15V", ":INPUT:CURRENT:CONFig:ELEMENT2 500MA,1A",
                            ":INPUT:CURRENT:EXTSensor:CONFig:ALL 50MV,1.5V", ":INPUT:CURRENT:CONFig:ALL "}));
}

TEST_F(HandWritten, WiringReadsTheFirstElementOfEachSystemAndChecksTheCapacity)
{
    // Wiring code 3 is 3P4W and takes three elements, so the method reads index 0, skips the two
    // nines and reads index 3, where 0 is 1P2W. The nines prove that the values inside a system
    // are not looked at.
    const int32_t threePhase[] = {3, 9, 9, 0};
    EXPECT_EQ(s_comm->SetInputWiring(threePhase, 4), 0);
    EXPECT_EQ(sent(), Sent{":INPut:WIRing 3P4W,1P2W"});
    s_peer->answer(":INPut:WIRing?", "3P4W,1P2W");
    int32_t values[4] = {7, 7, 7, 7};
    // The count is the capacity on entry and the number of elements on return. With room for 3 of
    // 4 the call gives 12, reports the 4 needed and writes no value.
    int count = 3;
    EXPECT_EQ(s_comm->GetInputWiring(values, count), 12);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(values[0], 7);
    count = 4;
    EXPECT_EQ(s_comm->GetInputWiring(values, count), 0);
    // Reading spreads each system's code over its elements, so 3P4W,1P2W comes back as 3, 3, 3, 0.
    EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{3, 3, 3, 0}));
    // An empty reply is not an error: it succeeds with a count of zero.
    s_peer->answer(":INPut:WIRing?", "");
    EXPECT_EQ(s_comm->GetInputWiring(values, count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(HandWritten, NumericItemsAndTheRate)
{
    // Function 16 is P, element 5 is SIGMA in this suite and order -1 is TOTAL. The item number is
    // sent as given, without adding 1. Function 200 has no name, so the next call returns 1 and
    // sends nothing.
    EXPECT_EQ(s_comm->SetNumericNormalItem(1, 16, 5, -1), 0);
    EXPECT_EQ(s_comm->SetNumericNormalItem(1, 200, 5, -1), 1);
    std::vector<std::string> values{"old"};
    s_peer->answer("NUMeric:NORMal:VALue?", "1.0,,3");
    EXPECT_EQ(s_comm->GetNumericNormalValue(0, values), 0);
    // Values are appended to what the vector already holds, and an empty field keeps its place as
    // an empty string, so positions still match the items.
    EXPECT_EQ(values, (std::vector<std::string>{"old", "1.0", "", "3"}));
    s_peer->answer("NUMeric:NORMal:VALue? 3", "2.0");
    EXPECT_EQ(s_comm->GetNumericNormalValue(3, values), 0);
    // Up to 1000 the rate is sent in milliseconds; 1500 and 2000 go out in whole seconds, with the
    // fraction dropped, so 1500 is sent as 1s.
    for (uint32_t ms : {50u, 1000u, 1500u, 2000u})
        EXPECT_EQ(s_comm->SetRate(ms), 0);
    EXPECT_EQ(sent(),
              (Sent{"NUMeric:NORMal:ITEM1 P,SIGMA,TOTAL", "NUMeric:NORMal:VALue?", "NUMeric:NORMal:VALue? 3",
                    ":RATE 50ms", ":RATE 1000ms", ":RATE 1s", ":RATE 2s"}));
    // The unit is read without regard to case, and a number without a unit counts as seconds, so 2
    // gives 2000.
    for (auto [reply, ms] : {std::pair{"500ms", 500u}, {"0.5s", 500u}, {"2", 2000u}, {"100MS", 100u}}) {
        s_peer->answer(":RATE?", reply);
        uint32_t read = 0;
        EXPECT_EQ(s_comm->GetRate(read), 0);
        EXPECT_EQ(read, ms) << reply;
    }
}

// SIGMA comes right after the last element, so its index moves with the channel count: with seven
// channels 8 is SIGMA and 5 is a plain element, whereas 5 is SIGMA in the shared suite. Order 0 is
// written as DC and a positive order as its number.
TEST(HandWrittenSeven, ElementNamesFollowTheChannelCount)
{
    CommandPeer peer;
    auto comm = peer.connect(7);
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(comm->SetNumericNormalItem(2, 1, 8, 0), 0);
    EXPECT_EQ(comm->SetStoreTriggerNormalSource(1, 5, 3), 0);
    EXPECT_EQ(peer.commands(2),
              (Sent{"NUMeric:NORMal:ITEM2 Urms,SIGMA,DC", ":STORe:TRIGer:NORMal:SOURce Urms,5,3"}));
}

// The copy rule: length is the buffer size on entry, terminator included, and the text length on
// return. A text that does not fit gives 12 and is not cut.
TEST_F(HandWritten, StatusAndIdentityTextsFollowTheCopyRule)
{
    int code = -1;
    char text[9];
    int length = sizeof text;
    // The space after the comma is not part of the text, which leaves 8 characters that just fit
    // with their terminator in 9.
    s_peer->answer(":STATus:ERRor?", "0, No error");
    EXPECT_EQ(s_comm->GetStatusError(code, text, length), 0);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(text, "No error");
    EXPECT_EQ(length, 8);
    s_peer->answer(":STATus:ERRor?", "113,");
    length = sizeof text;
    EXPECT_EQ(s_comm->GetStatusError(code, text, length), 0);
    EXPECT_EQ(code, 113);
    EXPECT_STREQ(text, "");
    length = 0;
    EXPECT_EQ(s_comm->GetStatusError(code, text, length), 12);
    EXPECT_EQ(s_comm->GetIdentity(nullptr, length), 12);
    EXPECT_EQ(sent(), (Sent{":STATus:ERRor?", ":STATus:ERRor?"})); // nothing for the refused calls

    s_peer->answer("*IDN?", "TARVEL,Q");
    length = 9;
    EXPECT_EQ(s_comm->GetIdentity(text, length), 0); // 8 characters fit in 9
    EXPECT_EQ(length, 8);
    // Nine characters need a buffer of 10. On refusal both the text and the length stay as they
    // were, so the length does not tell the size needed, unlike the wiring count.
    s_peer->answer("*IDN?", "TARVEL,QW");
    length = 9;
    std::strcpy(text, "kept");
    EXPECT_EQ(s_comm->GetIdentity(text, length), 12);
    EXPECT_EQ(length, 9);
    EXPECT_STREQ(text, "kept");
    s_peer->answer(":SYSTem:UPDAte:DEVName?", "DSP");
    length = 9;
    EXPECT_EQ(s_comm->GetSystemUpdateDevName(text, length), 0);
    EXPECT_STREQ(text, "DSP");
    std::string identity = "x";
    EXPECT_EQ(s_comm->GetIdentityText(identity), 0);
    EXPECT_EQ(identity, "");
}

TEST_F(HandWritten, MotorCardScansTakeNoEmptyReplyForACard)
{
    // Empty slots that answer nothing at all must not count as motor cards (they used to: the empty
    // text occurs inside every word).
    for (int card = 1; card <= 8; ++card)
        s_peer->answer(":SYSTem:VERSion:CARD" + std::to_string(card) + "?", "");
    char has = 'x';
    EXPECT_EQ(s_comm->HasMotorCard(has), 0);
    // The flag is the character 0 or 1, not a number.
    EXPECT_EQ(has, '0');
    int count = -1;
    EXPECT_EQ(s_comm->GetMotorCardCount(count), 0);
    EXPECT_EQ(count, 0);

    // Only cards 3 and 5 count as motor cards: the names are matched in either case, and a POW
    // card is not one. The remaining slots keep their empty answers from above.
    s_peer->answer(":SYSTem:VERSion:CARD1?", "POW00-5A");
    s_peer->answer(":SYSTem:VERSion:CARD3?", "moter");
    s_peer->answer(":SYSTem:VERSion:CARD5?", "MOT");
    // Throws away the commands of the first two scans, so that the count below covers the next
    // scan alone.
    sent();
    EXPECT_EQ(s_comm->HasMotorCard(has), 0);
    EXPECT_EQ(has, '1');
    EXPECT_EQ(sent().size(), 3u); // stops at the first motor card
    EXPECT_EQ(s_comm->GetMotorCardCount(count), 0);
    EXPECT_EQ(count, 2);

    int kind = 9, variant = 9, rating = 9;
    // Slot 1 asks for CARD2. The name is split into three codes, here 1, 2 and 3; a slot that
    // answers with dashes sets all three to 0 and does not keep the old values.
    s_peer->answer(":SYSTem:VERSion:CARD2?", "POW01-30A");
    EXPECT_EQ(s_comm->GetCardTypes(1, kind, variant, rating), 0);
    EXPECT_EQ((std::vector<int>{kind, variant, rating}), (std::vector<int>{1, 2, 3}));
    s_peer->answer(":SYSTem:VERSion:CARD4?", "----");
    EXPECT_EQ(s_comm->GetCardTypes(3, kind, variant, rating), 0);
    EXPECT_EQ((std::vector<int>{kind, variant, rating}), (std::vector<int>{0, 0, 0}));
}

TEST(HandWrittenOffline, AMotorCardScanStopsAtAFailedQuery)
{
    CommandPeer peer;
    auto comm = peer.connect(4);
    ASSERT_NE(comm, nullptr);
    peer.answer(":SYSTem:VERSion:CARD1?", "POW00-5A");
    peer.answer(":SYSTem:VERSion:CARD2?", "POW00-5A"); // the third card never answers
    char has = 'x';
    // No motor card was found before the failure, so the scan can say neither yes nor no: it
    // returns the error 17 and leaves the flag untouched.
    EXPECT_EQ(comm->HasMotorCard(has), 17);
    EXPECT_EQ(has, 'x');
}

TEST_F(HandWritten, ChannelFlagsAreBoundedByTheCallersCapacity)
{
    s_peer->answer(":SYSTem:CHANnel:ALL?", "1,1,0,1");
    uint8_t flags[4] = {9, 9, 9, 9};
    uint32_t count = 99;
    // The capacity is the third argument; the count is output only, hence the 99. A refused call
    // still reports the 4 flags needed but writes none of them.
    EXPECT_EQ(s_comm->GetSystemChannelAll(count, flags, 3), 12);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(flags[0], 9);
    EXPECT_EQ(s_comm->GetSystemChannelAll(count, flags, 4), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 4), (std::vector<uint8_t>{1, 1, 0, 1}));
    s_peer->answer(":SYSTem:CHANnel:ALL?", "");
    EXPECT_EQ(s_comm->GetSystemChannelAll(count, flags, 4), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(HandWritten, DateAndTimeBecomeFourteenDigits)
{
    s_peer->answer(":SYST:DATE?", "2026/1/5");
    s_peer->answer(":SYST:TIME?", "7:08:09");
    char text[15];
    // Fourteen digits need 15 characters with the terminator, so 14 is refused and the length is
    // left alone.
    int length = 14;
    EXPECT_EQ(s_comm->GetSystemDateTime(text, length), 12);
    EXPECT_EQ(length, 14);
    length = 15;
    EXPECT_EQ(s_comm->GetSystemDateTime(text, length), 0);
    // Each part is padded to two digits: 2026/1/5 and 7:08:09 give 20260105 and 070809.
    EXPECT_STREQ(text, "20260105070809");
    EXPECT_EQ(s_comm->GetSystemDateTime(nullptr, length), 10);
    // A date with a part missing fails with 1.
    s_peer->answer(":SYST:DATE?", "2026/1");
    EXPECT_EQ(s_comm->GetSystemDateTime(text, length), 1);
}

TEST_F(HandWritten, FirmwareUpdateSendsTheFileAsOneHexBlock)
{
    std::string pathText = Utility::JoinPath(Utility::GetAppDataFolder(), "dsp-XXXXXX");
    // mkstemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and path then names the real file.
    char* path = pathText.data();
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The zero byte in the middle shows that the file is read as binary and does not end there.
    ASSERT_EQ(write(fd, "\x01\xab\x00\xff", 4), 4);
    close(fd);
    EXPECT_EQ(s_comm->SetSystemUpdateDsp(1, path), 0);
    std::remove(path);
    EXPECT_EQ(s_comm->SetSystemUpdateDsp(0, path), 1); // gone
    EXPECT_EQ(s_comm->SetSystemUpdateDsp(0, nullptr), 1);
    // Index 1 becomes DSP2. The block starts with 1, the number of digits in the length, then 8,
    // the count of hex characters for 4 bytes, then the bytes themselves. The two failed calls
    // sent nothing.
    EXPECT_EQ(sent(), Sent{":SYST:UPDA:DSP2 1801ab00ff"});
}

TEST_F(HandWritten, IntegrationListsRecordsAndTimer)
{
    // Elements count from 0 in the list and from 1 in the command. An empty list is refused with
    // 10 and sends nothing, so it cannot turn into a command without elements.
    EXPECT_EQ(s_comm->IntegrateStartGroup({0, 2}), 0);
    EXPECT_EQ(s_comm->IntegrateStopGroup({3}), 0);
    EXPECT_EQ(s_comm->IntegrateResetGroup({}), 10);
    const QwDateTime when{2026, 12, 18, 8, 30, 0};
    // Element -1 leaves the number out of the header, while 0 gives RTIME1. The date parts are
    // sent without padding.
    EXPECT_EQ(s_comm->SetIntegrateRealTimeStart(-1, &when), 0);
    EXPECT_EQ(s_comm->SetIntegrateRealTimeEnd(0, &when), 0);
    EXPECT_EQ(s_comm->SetIntegrateRealTimeEnd(0, nullptr), 10);
    EXPECT_EQ(sent(),
              (Sent{":INTEGRATE:START 1,3", ":INTEGRATE:STOP 4", ":INTEGRATE:RTIME:START 2026,12,18,8,30,0",
                    ":INTEGRATE:RTIME1:END 2026,12,18,8,30,0"}));

    QwDateTime read{1, 1, 1, 1, 1, 1};
    // Five fields are too few, and the record is left whole; in the longer reply below, the field
    // after the seconds is ignored.
    s_peer->answer(":INTEGRATE:RTIME2:START?", "2026,1,2,3,4");
    EXPECT_EQ(s_comm->GetIntegrateRealTimeStart(1, &read), 10);
    EXPECT_EQ(read.year, 1);
    s_peer->answer(":INTEGRATE:RTIME2:START?", "2026,1,2,3,4,5,6");
    EXPECT_EQ(s_comm->GetIntegrateRealTimeStart(1, &read), 0);
    EXPECT_EQ(read.year, 2026);
    EXPECT_EQ(read.second, 5);
    EXPECT_EQ(s_comm->GetIntegrateRealTimeEnd(1, nullptr), 10);

    int h = 7, m = 7, s = 7;
    // A timer reply needs all three parts; with two, the call fails and no output changes.
    s_peer->answer(":INTEGRATE:TIMER?", "1,30");
    EXPECT_EQ(s_comm->GetIntegrateTimer(h, m, s, -1), 10);
    EXPECT_EQ(h, 7);
    s_peer->answer(":INTEGRATE:TIMER3?", "1,30,5");
    EXPECT_EQ(s_comm->GetIntegrateTimer(h, m, s, 2), 0);
    EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{1, 30, 5}));
}

TEST_F(HandWritten, FlickerPairsAndFftPoints)
{
    int a = 0, b = 0;
    // A single interval applies to both outputs.
    s_peer->answer(":FLICKER:INTERVAL?", "10");
    EXPECT_EQ(s_comm->GetFlickerInterval(a, b), 0);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 10);
    int time = 7;
    double limit = 7;
    // Here a single value is not shared out: the call succeeds, yet both outputs keep their old
    // values, so a result of 0 does not prove that they were read.
    s_peer->answer(":FLICKER:DT:LIMIT?", "500");
    EXPECT_EQ(s_comm->GetFlickerDtLimit(time, limit), 0);
    EXPECT_EQ(time, 7);
    s_peer->answer(":FLICKER:DT:LIMIT?", "500,3.30");
    EXPECT_EQ(s_comm->GetFlickerDtLimit(time, limit), 0);
    EXPECT_EQ(time, 500);
    EXPECT_DOUBLE_EQ(limit, 3.3);
    sent();
    // An unsupported point count is refused with 1 before anything is sent.
    EXPECT_EQ(s_comm->SetDisplayFftPoints(10000), 1);
    EXPECT_EQ(s_comm->SetDisplayFftPoints(20000), 0);
    EXPECT_EQ(sent(), Sent{":DISPlay:FFT:POINt 20000"});
}

TEST_F(HandWritten, StorageTextsAreCutAndCannotAddCommands)
{
    const std::string longName(1200, 'n');
    // The length argument cuts the text first, then a fixed limit applies: 1000 characters for a
    // file name, 100 for a recall file. With length 5, stop.csv is sent as stop.
    EXPECT_EQ(s_comm->SetStoreFileName(longName.c_str(), 1200), 0);
    EXPECT_EQ(s_comm->SetStoreFileName("stop.csv", 5), 0);
    const std::string longRecall(150, 'r');
    EXPECT_EQ(s_comm->SetStoreRecallFile(longRecall.c_str(), 150), 0);
    EXPECT_EQ(s_comm->SetStoreFileDirectory("/usb/a b", 100), 0);
    EXPECT_EQ(s_comm->SetStoreRecallFile(nullptr, 5), 10);
    EXPECT_EQ(s_comm->SetStoreFileName("x", 0), 10);
    // A ';' or line feed would end the command and let the rest run as commands of their own.
    EXPECT_EQ(s_comm->SetStoreFileName("run;*RST", 8), 10);
    EXPECT_EQ(s_comm->SetStoreFileDirectory("/usb\n:STORe:START", 17), 10);
    EXPECT_EQ(s_comm->SetStoreRecallFile("a\rb", 3), 10);
    EXPECT_EQ(s_comm->SetStoreFileName("ok;*RST", 2), 0); // the cut text is what counts
    EXPECT_EQ(sent(), (Sent{":STORe:FILE:NAME " + std::string(1000, 'n'), ":STORe:FILE:NAME stop.",
                            ":STORe:RECall:FILE " + std::string(100, 'r'), ":STORe:FILE:DIRectory /usb/a b",
                            ":STORe:FILE:NAME ok"}));

    char text[8];
    uint32_t length = 8;
    // Eight characters need 9 with the terminator, so the call gives 12 and leaves the length at
    // 8.
    s_peer->answer(":STORe:FILE:NAME?", "12345678");
    EXPECT_EQ(s_comm->GetStoreFileName(text, length), 12);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(s_comm->GetStoreFileName(nullptr, length), 10);
    s_peer->answer(":STORe:RECall:FILE?", "f.dat");
    EXPECT_EQ(s_comm->GetStoreRecallFile(text, length), 0);
    EXPECT_STREQ(text, "f.dat");
    EXPECT_EQ(length, 5u);
}

TEST_F(HandWritten, StorageWindowReportsItsPartsThroughTheFlags)
{
    const QwDateTime start{2026, 1, 2, 3, 4, 5};
    // The flags are 1 for the start, 2 for the end and 3 for both. With 3 the start is sent before
    // the missing end is noticed, so a result of 10 can still have changed the start; flags of 0
    // send nothing.
    EXPECT_EQ(s_comm->SetStoreRealTime(&start, nullptr, 1), 0);
    EXPECT_EQ(s_comm->SetStoreRealTime(&start, nullptr, 3), 10);
    EXPECT_EQ(s_comm->SetStoreRealTime(&start, &start, 0), 10);
    EXPECT_EQ(sent(), (Sent{":STORe:RTIMe:STARt 2026,1,2,3,4,5", ":STORe:RTIMe:STARt 2026,1,2,3,4,5"}));

    QwDateTime a, b;
    uint8_t parts = 2;
    // Flag 2 asks for the end alone. This reply needs its seventh field: with six the call returns
    // 1 and clears the flags, which tell the caller which parts were read.
    s_peer->answer(":STORe:RTIMe:END?", "2026,2,3,4,5,6,1");
    EXPECT_EQ(s_comm->GetStoreRealTime(&a, &b, parts), 0);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(b.day, 3);
    s_peer->answer(":STORe:RTIMe:END?", "2026,2,3,4,5,6");
    EXPECT_EQ(s_comm->GetStoreRealTime(&a, &b, parts), 1);
    EXPECT_EQ(parts, 0);
}

TEST_F(HandWritten, StorageTriggerSourceAndCondition)
{
    EXPECT_EQ(s_comm->SetStoreTriggerNormalSource(200, 1, 0), 1);
    EXPECT_EQ(sent(), Sent{});
    int function = 0, element = 0, order = 9;
    s_peer->answer(":STORe:TRIGer:NORMal:SOURce?", "P,SIGMA,TOTAL");
    EXPECT_EQ(s_comm->GetStoreTriggerNormalSource(function, element, order), 0);
    // Names are turned back into the numbers that the setter takes, so P, SIGMA and TOTAL give 16,
    // 5 and -1.
    EXPECT_EQ((std::vector<int>{function, element, order}), (std::vector<int>{16, 5, -1}));
    int condition = 9;
    double value = 9;
    // A condition without its value succeeds but changes neither output; only the full pair is
    // stored, with GEQ as 4.
    s_peer->answer(":STORe:TRIGer:CONDition?", "GEQ");
    EXPECT_EQ(s_comm->GetStoreTriggerCondition(condition, value), 0);
    EXPECT_EQ(condition, 9);
    s_peer->answer(":STORe:TRIGer:CONDition?", "GEQ,1.5");
    EXPECT_EQ(s_comm->GetStoreTriggerCondition(condition, value), 0);
    EXPECT_EQ(condition, 4);
    EXPECT_DOUBLE_EQ(value, 1.5);
}

} // namespace
} // namespace SCPI_COMM::test
