#include "app/scpi/QW760SCPIComm.h"

#include "app/scpi/HexBlock.h"
#include "base/StringFunctions.h"

namespace SCPI_COMM {

QW760SCPIComm::QW760SCPIComm(const std::wstring& connectionName, int channelCount)
    : QWSCPIComm(connectionName, channelCount)
{
}

QW760SCPIComm::~QW760SCPIComm() = default;

int QW760SCPIComm::GetSampleData(QwSampleBlock& block)
{
    AutoMutex guard(Lock());
    // The block is decoded from the reply's text: no reply, an empty or damaged block and one the block
    // refuses are all refused.
    bool decoded = false;
    const int result = QueryBlockText(":SYSTem:QWDAta:SAMPle?", [&](const char* text, size_t size) {
        const char* payload = nullptr;
        size_t pairs = 0;
        decoded =
            FindBlockPayload(text, size, payload, pairs) && pairs > 0 && block.DecodeHex(payload, pairs);
    });
    if (result != result::Done)
        return result;
    return decoded ? result::Done : result::BlockRefused;
}

int QW760SCPIComm::GetDataHdrBlock(QwDataHdrBlock& block)
{
    AutoMutex guard(Lock()); // the block bytes are kept for the next update until decoded
    const int result = QueryBlock(":SYST:QWDA:HDR?", m_headerBytes);
    if (result != result::Done)
        return result;
    if (m_headerBytes.empty())
        return result::BlockRefused;
    // A header of the wrong length is refused silently: the device sees the received length 0.
    block.set_received_length(block.Attach(m_headerBytes) ? static_cast<uint32_t>(m_headerBytes.size()) : 0);
    return result::Done;
}

int QW760SCPIComm::GetDataExBlock(QwDataExBlock& block, uint32_t modeCode)
{
    AutoMutex guard(Lock());
    // What became of the block: nothing came or it was empty or not hex (the block is left as it was),
    // it was refused by its layout, or loaded.
    enum class Outcome { Empty, Refused, Loaded } outcome = Outcome::Empty;
    size_t length = 0;
    const int result = QueryBlockText(":SYST:QWDA:EX?", [&](const char* text, size_t size) {
        const char* payload = nullptr;
        size_t pairs = 0;
        if (!FindBlockPayload(text, size, payload, pairs) || pairs == 0)
            return;
        length = pairs;
        // A whole block of the mode's layout, as every update brings, is decoded from the reply's text
        // straight into the block's record.
        if (pairs == block.GetSize(modeCode)) {
            bool hex = true;
            bool filled = false;
            const bool loaded = block.LoadFilled(
                pairs, modeCode, [&](uint8_t* out) { return hex = DecodeHexPairs(payload, pairs, out); },
                filled);
            if (filled) {
                outcome = !hex ? Outcome::Empty : loaded ? Outcome::Loaded : Outcome::Refused;
                return;
            }
        }
        // Any other length (group records cut short, or a block the layout refuses) goes through the byte
        // list, kept for the next update.
        m_extendedBytes.resize(pairs);
        if (!DecodeHexPairs(payload, pairs, m_extendedBytes.data()))
            return;
        outcome = block.Load(m_extendedBytes, modeCode) ? Outcome::Loaded : Outcome::Refused;
    });
    if (result != result::Done)
        return result;
    if (outcome == Outcome::Empty)
        return result::BlockRefused;
    if (outcome == Outcome::Refused) {
        block.set_received_length(0);
        return result::BlockRefused;
    }
    block.set_received_length(static_cast<uint32_t>(length));
    return result::Done;
}

int QW760SCPIComm::readRangeOnInput(int element, bool externalSensor, float& value)
{
    AutoMutex guard(Lock());
    bool onSensor = false; // a failed query counts as the direct input
    GetInputCurrentExtSensorElement(element, onSensor);
    const bool switchInput = onSensor != externalSensor;
    if (switchInput)
        SetInputCurrentExtSensorElement(element, externalSensor ? 1 : 0);
    const int result = QueryFloat(value, StringFormatA(":INPUT:CURRENT:RANGE:ELEMent%d?", element + 1));
    if (switchInput)
        SetInputCurrentExtSensorElement(element, onSensor ? 1 : 0);
    return result;
}

int QW760SCPIComm::GetInputCurrentRangeDirectElement(int element, float& value)
{
    return readRangeOnInput(element, false, value);
}

int QW760SCPIComm::GetInputCurrentRangeExtSensorElement(int element, float& value)
{
    return readRangeOnInput(element, true, value);
}

} // namespace SCPI_COMM
