// Hand-written analyser command methods of status, identity and system: error queue, text replies,
// channel flags, firmware update, card scans and the clock.

#include "app/scpi/HexBlock.h"
#include "app/scpi/QWSCPIComm.h"
#include "app/scpi/QwCommandText.h"
#include "app/scpi/ScpiText.h"

#include "base/StringFunctions.h"

#include <cstring>

namespace SCPI_COMM {

namespace {

// Text-copy rule of the identity and option queries: the reply fits when it is shorter than the
// capacity (room for the 0 byte).
int CopyWhole(const std::string& text, char* buffer, int& length)
{
    // A 7-character text needs a length of at least 8. On refusal neither buffer nor length is
    // changed. Callers rule out lengths of 0 and below first, because a negative one would turn
    // into a huge size_t in this cast.
    if (text.size() >= static_cast<size_t>(length))
        return 12;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    // The reported length leaves out the 0 byte.
    length = static_cast<int>(text.size());
    return 0;
}

constexpr int kCardSlots = 8;

// A slot holds a motor card when its reply occurs inside "MOTer" (the instrument answers the whole word
// or a short form of it). An empty reply occurs inside every text, but it names no card.
bool IsMotorCard(const std::string& reply)
{
    // The reply is the text searched for, not the one searched in; Classify below works the other
    // way round.
    return !reply.empty() && Utility::FindSubStrA("MOTer", reply.c_str());
}

} // namespace

// For "0, No error" the split gives "0" and ", No error"; dropping two characters leaves "No
// error". The code is stored before the message is copied, so it is valid even when the result is
// 12 because the buffer is too small.
int QWSCPIComm::GetStatusError(int& code, char* buffer, int& length)
{
    // Checked before the query, so an unusable buffer costs no exchange with the instrument.
    if (buffer == nullptr || length <= 0)
        return 12;
    std::string reply;
    const int result = SendCmdAndGetResStr(":STATus:ERRor?", reply, true);
    if (result != 0)
        return result;
    std::string digits, rest;
    SplitDigitPrefix(reply.c_str(), digits, rest);
    code = commandtext::LeadingInt(digits);
    // The code is followed by a separator and a blank ("0, No error"); fewer gives an empty message.
    const std::string message = rest.size() > 2 ? rest.substr(2) : std::string();
    return CopyWhole(message, buffer, length);
}

int QWSCPIComm::GetIdentityText(std::string& text)
{
    // The lock is held during the copy, as a string must not be read while another thread assigns
    // it. No command is sent here, unlike in GetIdentity.
    AutoMutex lock(Lock());
    text = m_identity;
    return 0;
}

namespace {

int QueryText(QWSCPIComm& comm, const char* command, char* buffer, int& length)
{
    if (buffer == nullptr || length <= 0)
        return 12;
    std::string reply;
    const int result = comm.SendCmdAndGetResStr(command, reply, true);
    if (result != 0)
        return result;
    return CopyWhole(reply, buffer, length);
}

} // namespace

int QWSCPIComm::GetIdentity(char* buffer, int& length)
{
    return QueryText(*this, "*IDN?", buffer, length);
}

int QWSCPIComm::GetSystemUpdateDevName(char* buffer, int& length)
{
    return QueryText(*this, ":SYSTem:UPDAte:DEVName?", buffer, length);
}

int QWSCPIComm::GetSystemUpdateFOption(char* buffer, int& length)
{
    return QueryText(*this, ":SYSTem:UPDAte:FOPTion?", buffer, length);
}

int QWSCPIComm::GetSystemUpdateIOption(char* buffer, int& length)
{
    return QueryText(*this, ":SYSTem:UPDAte:IOPTion?", buffer, length);
}

int QWSCPIComm::GetSystemChannelAll(uint32_t& count, uint8_t* values, uint32_t capacity)
{
    // Cleared first so that a failed query reports no channels; the count also serves as write
    // index in the last loop.
    count = 0;
    std::string reply;
    const int result = SendCmdAndGetResStr(":SYSTem:CHANnel:ALL?", reply, true);
    if (result != 0)
        return result;
    // The first pass only counts, so a short array is refused before any element is written. Three
    // digits for a capacity of 2 give count 3 and result 12.
    uint32_t digits = 0;
    for (char c : reply)
        if (c >= '0' && c <= '9')
            ++digits;
    if (digits > capacity || (digits > 0 && values == nullptr)) {
        count = digits;
        return 12;
    }
    // Each digit is a flag of its own and other characters are skipped: "1,0,1" and "101" both
    // give 1, 0, 1.
    for (char c : reply)
        if (c >= '0' && c <= '9')
            values[count++] = static_cast<uint8_t>(c - '0');
    return 0;
}

int QWSCPIComm::SetSystemUpdateDsp(int dsp, const char* path)
{
    std::vector<char> block;
    if (EncodeFileAsHexBlock(block, path) != 0)
        return 1;
    std::string command = StringFormatA(":SYST:UPDA:DSP%d ", dsp + 1);
    // The bounded length stops at the first 0 byte or at the end of the block, so the block needs
    // no terminator.
    command.append(block.data(), strnlen(block.data(), block.size()));
    std::string reply;
    return SendCmdAndGetResStr(command, reply, false);
}

// Answers with the characters '1' and '0', not the numbers. The scan ends at the first motor card;
// a failed query ends it too, with that result and the output untouched.
int QWSCPIComm::HasMotorCard(char& hasMotorCard)
{
    for (int card = 1; card <= kCardSlots; ++card) {
        std::string reply;
        const int result = SendCmdAndGetResStr(StringFormatA(":SYSTem:VERSion:CARD%d?", card), reply, true);
        if (result != 0)
            return result;
        if (IsMotorCard(reply)) {
            hasMotorCard = '1';
            return 0;
        }
    }
    hasMotorCard = '0';
    return 0;
}

// Unlike HasMotorCard, this goes on after a hit. If a query fails midway, count holds the cards
// found up to then.
int QWSCPIComm::GetMotorCardCount(int& count)
{
    count = 0;
    for (int card = 1; card <= kCardSlots; ++card) {
        std::string reply;
        const int result = SendCmdAndGetResStr(StringFormatA(":SYSTem:VERSion:CARD%d?", card), reply, true);
        if (result != 0)
            return result;
        if (IsMotorCard(reply))
            ++count;
    }
    return 0;
}

namespace {

// Code of the first word that occurs in the reply (any case), 0 when none does.
int Classify(const std::string& reply, std::initializer_list<std::pair<const char*, int>> words)
{
    // List order decides when several words occur in the reply.
    for (const auto& [word, code] : words)
        if (Utility::FindSubStrA(reply.c_str(), word))
            return code;
    return 0;
}

} // namespace

// Cards count from 0 here, so card 0 asks for CARD1. The same reply is classified three times:
// "Pow 01 30A" would give kind 1, variant 2 and rating 3. The code 0 stands both for "----" and
// for a reply with no listed word.
int QWSCPIComm::GetCardTypes(int card, int& kind, int& variant, int& rating)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(StringFormatA(":SYSTem:VERSion:CARD%d?", card + 1), reply, true);
    if (result != 0)
        return result;
    kind = Classify(reply, {{"----", 0}, {"Pow", 1}, {"Mot", 2}});
    variant = Classify(reply, {{"----", 0}, {"00", 1}, {"01", 2}});
    rating = Classify(reply, {{"----", 0}, {"2A", 1}, {"5A", 2}, {"30A", 3}, {"50A", 4}});
    return 0;
}

int QWSCPIComm::GetSystemDateTime(char* buffer, int& length)
{
    if (buffer == nullptr)
        return 10;
    std::string reply;
    if (SendCmdAndGetResStr(":SYST:DATE?", reply, true) != 0)
        return 1;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, "/");
    if (fields.size() < 3)
        return 1;
    // Padding to fixed widths keeps each part at its place: a month of 3 becomes "03".
    std::string text = StringFormatA("%04d%02d%02d", commandtext::LeadingInt(fields[0]),
                                     commandtext::LeadingInt(fields[1]), commandtext::LeadingInt(fields[2]));
    reply.clear();
    const int result = SendCmdAndGetResStr(":SYST:TIME?", reply, true);
    if (result != 0)
        return result;
    fields.clear();
    StringSplitA(reply, fields, ":");
    if (fields.size() < 3)
        return 1;
    text += StringFormatA("%02d%02d%02d", commandtext::LeadingInt(fields[0]),
                          commandtext::LeadingInt(fields[1]), commandtext::LeadingInt(fields[2]));
    const int needed = static_cast<int>(text.size());
    // With a four-digit year the text has 14 characters, so 15 is the smallest length accepted.
    // The comparison is signed, which refuses zero and negative lengths as well.
    if (needed >= length) {
        length = needed;
        return 12;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    length = needed;
    return 0;
}

} // namespace SCPI_COMM
