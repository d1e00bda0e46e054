#pragma once

// The connection object of one analyser: one intermediate connection from Relaybridge.so, SCPI command
// texts sent one at a time, text replies read back, the link re-opened when a transfer fails, and a
// per-connection log. Every command method is built on SendCmdAndGetResStr and the Query* conversions.
//
// Results (32-bit): 0 done; 1 failed (no intermediate connection, Connect failed, or a block query on a
// link already given up); 11 link lost (two re-opens failed; every later exchange returns 11 at once
// until Connect succeeds); 16 a data block was empty or refused; 17 the link failed during this exchange
// and was re-opened (the command was not repeated, so whether it took effect is unknown).
//
// Threads: any thread may call the exchanges; one lock serialises each whole exchange (write, read and
// re-opens), so commands and replies of different threads never interleave.

#include "app/scpi/QwCommandText.h"
#include "comm/IIntermedComm.h"
#include "base/MemBuffer.h"
#include "base/Mutex.h"
#include "base/SmartPtr.h"

#include <log4cplus/logger.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class dll_loader;

namespace SCPI_COMM {

namespace result {
enum : int { Done = 0, Failed = 1, LinkLost = 11, BlockRefused = 16, Reopened = 17 };
}

// The per-connection log "<TempLog>/QWScpiComm_<name>.log". The name is the device's address text: it is
// turned into one plain file-name component (path separators and control characters become '_'), so no
// name can place the file outside the log folder.
ORVIX_EXPORT log4cplus::Logger CreateConnectionLogger(const std::string& prefix, const std::wstring& name);
ORVIX_EXPORT std::string ConnectionLogFileName(const std::string& prefix, const std::wstring& name);

class ORVIX_EXPORT QWSCPIComm {
public:
    // connectionName: the device's address text (only names the log); channelCount: 4, 6 or 7 elements.
    QWSCPIComm(const std::wstring& connectionName, int channelCount);
    virtual ~QWSCPIComm();
    QWSCPIComm(const QWSCPIComm&) = delete;
    QWSCPIComm& operator=(const QWSCPIComm&) = delete;

    // Opens the link with a private copy of the transport parameter block of `type` (0 TCP, 1 GPIB,
    // 2 RS-232, 3 USB; the caller keeps its block), then sends "*CLS" and "*IDN?". An open object is
    // disconnected first. 0 or 1.
    int Connect(const Utility::SmartPtr<Utility::MemBuffer>& params, int type);
    // Closes the link; nothing happens when it is already closed.
    void Disconnect();
    // Why the last Connect could not open the link, over TCP: the errno value of the connect (ECONNREFUSED,
    // ETIMEDOUT, ...); 0 when the link opened (the instrument's answer failed then) or for another
    // transport.
    int LastOpenError() const;

    // Sends the command (";" appended) and, for a query, reads its reply into `reply` (untouched unless
    // the exchange succeeded). 0, 1, 11 or 17.
    int SendCmdAndGetResStr(const std::string& command, std::string& reply, bool isQuery);

    // Queries whose reply is converted only when the exchange returned 0 (value untouched otherwise); the
    // result is the exchange's code.
    int QueryBool(bool& value, const std::string& command);     // leading integer > 0
    int QueryInt(uint8_t& value, const std::string& command);   // atoi, low byte
    int QueryUInt(uint32_t& value, const std::string& command); // strtod, truncated
    int QueryFloat(float& value, const std::string& command);   // strtod
    int QueryDouble(double& value, const std::string& command); // strtod

    // The header block as raw bytes (emptied first): 16 when it stays empty, else 0 (or the link codes).
    int GetDataHdr(std::vector<uint8_t>& bytes);
    // Empties the instrument's extended-block queue.
    int ClearDataEx();

    int GetChannelCount() const { return m_channelCount.load(); }
    // The device corrects the channel count when the instrument answers another one.
    void SetChannelCount(int channelCount) { m_channelCount.store(channelCount); }
    bool IsClosed() const { return m_closed.load() != 0; }
    bool HasIntermedComm() const { return m_comm != nullptr; }
    // Current size of the reply buffer (it grows to the largest reply and never shrinks).
    size_t ReplyBufferSize() const;

    // The instrument's settings and queries, one method each.
#include "app/scpi/QwCommandMethods.inc"

protected:
    // Writes one command; called under the lock. 0, 1, 11 or 17.
    int SendCommand(const std::string& command);

    // The exchange behind SendCmdAndGetResStr: on success the reply (its terminator left out of `length`,
    // possibly holding NULs of its own: the text of a reply ends at its first) is handed to `sink` while
    // the lock is still held. `inPlace` hands it over where the transport received it (large blocks are
    // then decoded without being copied once more); otherwise it is read into the reply buffer first,
    // with its terminator turned into a NUL.
    using ReplySink = std::function<void(const char* text, size_t length)>;
    int Exchange(const std::string& command, bool isQuery, const ReplySink& sink, bool inPlace = false);

    // The discipline of the binary queries: the exchange, and on any failure a further (at most two)
    // re-open attempts under the lock, or 1 when the link was already given up. On success the block text
    // is decoded into `bytes` (left empty for an empty or malformed block).
    int QueryBlock(const std::string& command, std::vector<uint8_t>& bytes);
    // The same discipline with the block's text handed to `sink` in place (under the lock), for callers
    // that decode it themselves.
    int QueryBlockText(const std::string& command, const ReplySink& sink);

    log4cplus::Logger& Logger()
    {
        return m_logger;
    }
    Mutex& Lock() const
    {
        return m_lock;
    }

    // Identity text: written and read by the identity commands, under the lock.
    std::string m_identity;

private:
    // Close then Open with the stored type and parameters, at most twice: 17 on the first success, else
    // the closed flag is set and 11 returned. Called under the lock.
    int Reopen();

    std::unique_ptr<dll_loader> m_library;
    INTERMED_COMM::IntermedCommPtr m_comm;
    int m_type = 0;
    Utility::SmartPtr<Utility::MemBuffer> m_openParams;
    mutable Mutex m_lock;
    char m_terminator = 0;
    std::atomic<uint8_t> m_closed{1};
    std::vector<char> m_reply;
    // The command as it goes out (with its ';'), kept so that sending allocates nothing.
    std::string m_command;
    std::atomic<int> m_channelCount;
    log4cplus::Logger m_logger;
};

} // namespace SCPI_COMM
