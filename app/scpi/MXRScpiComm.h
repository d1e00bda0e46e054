#pragma once

// The connection object of the data recorder (MXR900, MXR800): one intermediate connection from the
// library "SCPI.dll" (served by Relaybridge.so), the recorder's own lower-case commands sent bare (no
// terminator, the argument glued to the command text), text replies read up to a line feed, and a
// per-connection log "<TempLog>/MXRScpiComm_<name>.log". The device opens the link itself through
// GetIntermedComm(); this object never re-opens it: a failed transfer closes the link and answers 11.
//
// Results (32-bit): 0 done; 1 no intermediate connection (library or export missing); 11 the transfer
// failed and the link was closed; 12 a caller's buffer is missing or too small; other codes of the
// intermediate connection pass up unchanged. A getter stores its value only on 0.
//
// Threads: any thread may call; one re-entrant lock makes each command and its reply one unit.

#include "comm/IIntermedComm.h"

#include <log4cplus/logger.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class dll_loader;

// The channel numbers of a comma-separated list reply into list (room for `capacity`); returns how many
// were stored. An empty reply is an empty list.
ORVIX_EXPORT int ParseChannelList(const std::string& reply, int* list, int capacity);

class ORVIX_EXPORT MXRScpiComm {
public:
    // Entries a channel list can hold: a 64-byte reply carries at most 32 numbers.
    static constexpr int kMaxChannelListEntries = 32;
    static constexpr int kChannelReplySize = 64;

    // name: the recorder's address; it only names the log.
    explicit MXRScpiComm(const wchar_t* name);
    virtual ~MXRScpiComm();
    MXRScpiComm(const MXRScpiComm&) = delete;
    MXRScpiComm& operator=(const MXRScpiComm&) = delete;

    // The link the device opens and closes; null when "SCPI.dll" or its export is missing.
    INTERMED_COMM::IIntermedComm* GetIntermedComm() const { return m_comm.get(); }
    void SetConnectionType(int type) { m_connectionType = type; }
    int ConnectionType() const { return m_connectionType; }
    size_t ReplyBufferSize() const;

    // Writes the command unchanged. 0, 1, 11, or the intermediate connection's other codes.
    int SendCommand(const std::string& command);
    // Sends the command; with isQuery reads one reply up to a line feed, which is removed (a reply without
    // one is left as the caller had it).
    int GetResponse(const std::string& command, std::string& reply, bool isQuery);
    // The generated methods use this name for GetResponse.
    int SendCmdAndGetResStr(const std::string& command, std::string& reply, bool isQuery)
    {
        return GetResponse(command, reply, isQuery);
    }
    // The reply to row `number` of the command table into destination (room `length` bytes, NUL added);
    // *length := the reply's length on success. 12 when length is not positive or null, the destination is
    // null, or the reply does not fit with its NUL.
    int QueryBuffer(int* length, int number, char* destination);
    int QueryInt(int* out, const std::string& command);       // atoi of the reply
    int QueryDouble(double* out, const std::string& command); // atof of the reply
    int QueryDouble(double& out, const std::string& command) { return QueryDouble(&out, command); }

    // The text of row `number` of the recorder's command table (0 to 29); empty for another number.
    static std::string GetMxrCommand(int number);

    // ---- Command methods --------------------------------------------------------------------------------
#include "app/scpi/commands/RecorderCommands.decl.inc"

    // The active (row 4) or inactive (row 5) channels: the numbers of the reply's comma-separated list into
    // list (room for kMaxChannelListEntries), their number into *count. An empty reply is an empty list.
    int GetChannels(int* list, int* count, bool active);
    // Selects channel n (1-based; sent as n - 1) for the channel settings that follow.
    int SelectChannel(int n);

private:
    int ReadReply(const std::string& command, std::string& reply);

    std::unique_ptr<dll_loader> m_library;
    INTERMED_COMM::IntermedCommPtr m_comm;
    mutable std::recursive_mutex m_lock;
    int m_connectionType = 0;
    char m_terminator = '\n';
    std::vector<char> m_reply;
    log4cplus::Logger m_logger;
};
