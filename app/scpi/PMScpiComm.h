#pragma once

// The connection object of one power meter (QW41 to QW46H): one intermediate connection from
// Relaybridge.so, SCPI commands ended by a line feed, text replies read up to a line feed, binary replies
// behind a 4-byte little-endian length header, the link re-opened when a transfer fails, the model told
// from "*IDN?", and a per-connection log "<TempLog>/PMScpiComm_<address>.log".
//
// Results (32-bit): 0 done; 1 no connection object or general failure; 10 a text argument would end the
// command (it holds a line feed, carriage return or ';'), nothing sent; 11 link lost (nothing sent; every
// later command returns 11 until Connect); 12 a caller's buffer or text is missing or too small, or a list
// is empty; 16 a reply did not have the expected shape; 17 a failed transfer re-opened the link (the
// command was not repeated); other codes of the intermediate connection pass up unchanged.
//
// Threads: any thread may call; one re-entrant lock makes each command and its reply (and any re-open) one
// unit. The data readers run on the device's acquisition thread.

#include "app/scpi/PmMeasureData.h"
#include "base/MemBuffer.h"
#include "base/Mutex.h"
#include "base/SmartPtr.h"
#include "comm/IIntermedComm.h"

#include <log4cplus/logger.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class dll_loader;

namespace SCPI_COMM {

class ORVIX_EXPORT PMScpiComm {
public:
    // Size of the wave buffer: the largest binary reply taken (3 elements x 2048 floats, and one byte).
    static constexpr size_t kWaveBufferSize = 24577;

    // address: the device's IPv4 address text; it only names the log.
    explicit PMScpiComm(const wchar_t* address);
    ~PMScpiComm();
    PMScpiComm(const PMScpiComm&) = delete;
    PMScpiComm& operator=(const PMScpiComm&) = delete;

    // Opens the link with a private copy of the parameter block of `type` (0 TCP, 1 GPIB, 2 RS-232, 3 USB).
    // Sends nothing. An open link stays as it is (0). Numeric set-up is cleared in every case.
    int Connect(const Utility::SmartPtr<Utility::MemBuffer>& params, int type);
    // Returns the instrument to local operation (":COMMUNICATE:REMOTE OFF") and closes the link.
    void Disconnect();
    // Why the last Connect could not open the link, over TCP: the errno value of the connect (ECONNREFUSED,
    // ETIMEDOUT, ...); 0 when the link opened (the instrument's answer failed then) or for another
    // transport.
    int LastOpenError() const;

    // Writes the command with a line feed; headerLen 4 announces a binary reply. 0, 1, 11 or 17.
    int SendCommand(const std::string& cmd, int headerLen);
    // Sends the command; for a query reads one text reply (left unchanged unless it ends with a line feed).
    int GetResponse(const std::string& cmd, std::string& reply, bool isQuery);
    // Sends the command and reads one binary reply into buffer; *len is the buffer's room on entry and the
    // reply's size on return. A reply longer than the room is refused with 16 and nothing copied.
    int GetResponse(const std::string& cmd, char* buffer, int* len);
    // The generated set commands use this name for GetResponse.
    int SendCmdAndGetResStr(const std::string& cmd, std::string& reply, bool isQuery)
    {
        return GetResponse(cmd, reply, isQuery);
    }

    int QueryInt(int* out, const std::string& cmd);       // atoi of the whole reply
    int QueryDouble(double* out, const std::string& cmd); // atof of the whole reply
    int QueryDouble(double& out, const std::string& cmd) { return QueryDouble(&out, cmd); }

    // From "*IDN?": 1 QW41/QW41H, 2 QW45, 3 QW46/QW46H/QW43, 0 none of them. A failed query leaves type.
    int GetModelType(unsigned* type);
    int SetCommunicateRemoteOff();

    // The numeric items for n elements (25 per group, 5 more per element; 8 list items per element).
    // Command results are ignored; always 0.
    int SetupNumericItems(unsigned n);
    // One numeric read into the frame (set-up first after each connect): 0, 1 or 16.
    int ReadNumericData(qw40::MeasureFrame* frame);
    // One wave read into the frame: 0, 1 or 16.
    int ReadWaveData(qw40::MeasureFrame* frame);

    bool IsClosed() const { return m_closed.load(); }
    bool HasIntermedComm() const { return m_comm != nullptr; }
    bool NumericSetupDone() const { return m_numericSetup.load(); }
    size_t ReplyBufferSize() const;

    // ---- Command methods --------------------------------------------------------------------------------
    // Element numbers are sent as given (1 to 3). Text arguments come with a pointer to their capacity.
#include "app/scpi/commands/PowerMeterCommands.decl.inc"

    // ":NUMERIC:NORMAL:PC:VALUE?" or ":NUMERIC:LIST:PC:VALUE?": fields at ',' read with the placeholders,
    // appended to values.
    int GetNumericValues(std::vector<double>& values, bool list);
    // ":INPUT:VOLTAGE:RANGE %d"; 8 sends 7.5.
    int SetInputVoltageRange(int range);
    // "ALL" when the first number is 0, else the numbers joined with ','.
    int SetInputVoltageConfig(const std::vector<int32_t>& ranges);
    int GetInputVoltageConfig(std::vector<double>& ranges);
    int SetInputVoltagePoJump(const char* text, const int* capacity);
    // ":INPUT:CURRENT:RANGE <text>" or ":INPUT:CURRENT:RANGE EXTERNAL,<text>".
    int SetInputCurrentRange(const char* text, const int* capacity, bool external);
    int GetInputCurrentRange(double* range, bool* external);
    int SetInputCurrentConfig(const std::vector<int32_t>& ranges);
    int GetInputCurrentConfig(std::vector<double>& ranges);
    int SetInputCurrentPoJump(const char* text, const int* capacity);
    // "ALL" when the first text is "0", else the texts joined with ','.
    int SetInputCurrentExtSensorConfig(const std::vector<std::string>& ranges);
    int GetInputCurrentExtSensorConfig(std::vector<double>& ranges);
    int SetInputCurrentExtSensorPoJump(const char* text, const int* capacity);
    int SetRate(const char* text, const int* capacity);
    // The update rate in milliseconds, rounded to the nearest.
    int GetRate(int* milliseconds);
    // kind: table 6; element 0 sets every element (":ALL").
    int SetInputScaling(int kind, int element, double value);
    int GetInputScaling(int kind, int element, double* value);
    int SetInputCurrentSensorRatio(int element, double value);
    int GetInputCurrentSensorRatioElement(int element, double* value);
    // The second number of the reply (the highest order).
    int GetHarmonicsOrder(int* highest);
    // Element 1..3 as digits, 0 empty, other "SIGMA"; order -2 no suffix, -1 TOTal, 0 DC, else the order.
    int SetNormalItem(int item, int function, int element, int order, bool display);
    int GetNormalItem(int item, int* function, int* element, int* order, bool display);
    // Element outside 1..3 sent as 1; an order above 0 follows as ":HARMONICS:DISPLAY:ORDER".
    int SetListItem(int item, int function, int element, int order, bool display);
    int GetListItem(int item, int* function, int* element, int* order, bool display);
    int GetStoreInterval(int* hours, int* minutes, int* seconds);
    // function: table 11; state: table 0; orders joined with ','. A function the meter has no storage word
    // for, a state other than OFF and ON, or no orders: 12, and nothing is sent (the meter would get an
    // item it cannot take).
    int SetStoreItem(int function, int element, int state, const std::vector<int32_t>& orders);
    int GetIntegrateTimer(int* hours, int* minutes, int* seconds);

private:
    // Close then Open with the saved type and parameters, at most twice: 17 on the first success, else
    // closed is set and 11 returned. Called under the lock.
    int Reopen();
    // One Close and Open (the data readers' own re-open): true when the open succeeded.
    bool ReopenOnce();
    int SetTextArgument(const std::string& head, const char* text, const int* capacity);
    // A query whose reply is a comma-separated number list, appended to values.
    int QueryNumberList(const std::string& query, std::vector<double>& values);
    // head followed by the values as a list ("ALL" when the first is 0); 12 and nothing sent for none.
    int SetIntList(const std::string& head, const std::vector<int32_t>& values);
    int GetItem(const std::string& command, int* function, int* element, int* order);

    std::unique_ptr<dll_loader> m_library;
    INTERMED_COMM::IntermedCommPtr m_comm;
    mutable Mutex m_lock;
    int m_type = 0;
    Utility::SmartPtr<Utility::MemBuffer> m_params;
    char m_terminator = '\n';
    std::atomic<bool> m_closed{true};
    std::vector<char> m_reply;
    std::vector<char> m_wave;
    std::atomic<bool> m_numericSetup{false};
    log4cplus::Logger m_logger;
};

} // namespace SCPI_COMM
