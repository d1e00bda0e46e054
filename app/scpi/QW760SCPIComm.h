#pragma once

// The analyser connection with the binary data-block queries: each measurement update arrives as three
// hex blocks (header, extended, sample) that are decoded into the device's block objects.

#include "app/scpi/DataBlocks.h"
#include "app/scpi/QWSCPIComm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SCPI_COMM {

class ORVIX_EXPORT QW760SCPIComm : public QWSCPIComm {
public:
    QW760SCPIComm(const std::wstring& connectionName, int channelCount);
    ~QW760SCPIComm() override;

    // ":SYSTem:QWDAta:SAMPle?": 16 when the block is empty or refused, else 0 (or a link code).
    int GetSampleData(QwSampleBlock& block);
    // ":SYST:QWDA:HDR?": 16 when empty; otherwise 0 whether or not the block was accepted: its received
    // length is the block's length when accepted and 0 when refused (the device checks it).
    int GetDataHdrBlock(QwDataHdrBlock& block);
    // ":SYST:QWDA:EX?" for the update's measurement-mode code (the header's current_meas_mode): 16 when
    // empty or refused (received length 0), else 0 with the received length set.
    int GetDataExBlock(QwDataExBlock& block, uint32_t modeCode);

    // The current range of an element's direct input and of its external-sensor input, both read with
    // ":INPUT:CURRENT:RANGE:ELEMent%d?", which answers for the input in use: the element is switched to
    // the other input for the query when needed and back afterwards (the switches' results are ignored).
    // The whole sequence holds the connection's lock. The query's result.
    int GetInputCurrentRangeDirectElement(int element, float& value);
    int GetInputCurrentRangeExtSensorElement(int element, float& value);

private:
    int readRangeOnInput(int element, bool externalSensor, float& value);

    // Decoded bytes of the last block of each kind, kept so that a block of an unchanged size is decoded
    // over the last one: neither allocated nor zeroed first (one list for all three would grow, and be
    // zeroed, from the header's size to the others' in every update). A whole extended block skips its list
    // and is decoded straight into the block's record; the list serves the other lengths. The sample block
    // is decoded from the reply's text by the block itself.
    std::vector<uint8_t> m_headerBytes;
    std::vector<uint8_t> m_extendedBytes;
};

} // namespace SCPI_COMM
