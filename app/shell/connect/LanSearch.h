#pragma once

// The search for instruments on the local network, without windows: one thread sends one UDP probe per
// instrument family from every local IPv4 address, recognises the replies by their contents, asks some
// analysers for their channel count and reports each new instrument (one per sender address) to its
// observer. The search dialog (SearchDevDlg.h) runs it.

#include "base/bytes/Fd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace SCPI_COMM {
class QWSCPIComm;
}

namespace shell::connect {

// Where the search sends its probes and where it finds what it asks. The defaults are the instruments'
// own; [LanSearch] of Config/App.ini changes them (tests aim the search at loopback addresses with it):
//   ProbeTarget=255.255.255.255    addresses each probe is sent to, comma-separated
//   LocalAddresses=                addresses the probes are sent from, comma-separated; empty: every
//                                  IPv4 address of the computer's network adapters
//   ProbePorts=4567,2100,3000      UDP ports of the analyser, power-meter and data-recorder probes
//   ChannelCountPort=9988          TCP port of an analyser's channel-count query
//   FoundPorts=9988,5025           port handed on with a found analyser and a found power meter
struct SearchSettings {
    std::vector<std::string> probeTargets{"255.255.255.255"};
    std::vector<std::string> localAddresses;
    std::uint16_t analyserProbePort = 4567;
    std::uint16_t powerMeterProbePort = 2100;
    std::uint16_t recorderProbePort = 3000;
    std::uint16_t channelCountPort = 9988;
    std::uint16_t analyserPort = 9988;
    std::uint16_t powerMeterPort = 5025;
};

// Reads [LanSearch] of the ini file over the defaults (missing keys keep them). False with a message for
// the user in error when a value is not a dotted IPv4 address list or a port list of the right length.
bool ReadSearchSettings(const std::string& iniFile, SearchSettings& out, std::string& error);
// Config/App.ini of the data folder.
std::string AppIniPath();

// The model an analyser's reply names by its first byte (read as a signed 8-bit code: 1 QW760,
// 2 QW760mini, 3 QW720, 4 QW720mini, 5 QW730, 6 QW770, 7 QW750, 8 QW780), or nothing for any other code
// or an empty reply.
std::optional<std::string> AnalyserModelOfReply(const std::uint8_t* bytes, std::size_t size);
// The first of "QW41H", "QW46H", "QW41", "QW43", "QW45", "QW46" that the reply holds, letter case
// ignored (the H models first, as each holds the shorter name), or nothing.
std::optional<std::string> PowerMeterModelOfReply(const std::uint8_t* bytes, std::size_t size);
// QW730, QW760 and QW770 may carry seven boards: their channel count is asked.
bool AsksChannelCount(const std::string& model);

// The computer's IPv4 addresses in ascending order, one per address of every network adapter but the
// loopback; an adapter without an IPv4 address gives 0.0.0.0 (host byte order).
std::vector<std::uint32_t> ComputerIpv4Addresses();

struct FoundInstrument {
    std::string model;
    std::string address; // dotted, from the reply's sender
    std::uint16_t port = 0;
    bool sevenChannel = false;
};

// What the search reports, on its own thread. The observer must not call back into the search.
class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    // A new instrument (its address not found before in this search).
    virtual void OnFound(const FoundInstrument& found) = 0;
    // Every recognised reply, also from an address found before: the number found so far and the reply's
    // model and address.
    virtual void OnReply(int foundCount, const std::string& model, const std::string& address) = 0;
    // The thread ends: complete when every probe went out from every local address; false when it was
    // stopped or a socket could not be set up.
    virtual void OnEnded(bool complete) = 0;
};

class LanSearch {
public:
    // Quiet time after the last reply before a probe is done with.
    static constexpr int kQuietMs = 500;
    // Pause between failed sends of one probe, and the number of sends.
    static constexpr int kResendPauseMs = 200;
    static constexpr int kSendAttempts = 3;

    LanSearch(SearchSettings settings, SearchObserver& observer);
    // Stops the thread and waits for it (bounded as RequestStop says).
    ~LanSearch();
    LanSearch(const LanSearch&) = delete;
    LanSearch& operator=(const LanSearch&) = delete;

    // Starts the thread once; false when it cannot be started (or was started before).
    bool Start();
    // Asks the thread to end. It stops at its next step: at once from a wait for replies or a pause, and
    // within the connection's time-outs from a channel-count query. Never kills the thread. Any thread.
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }
    // True from Start until the thread has reported OnEnded.
    bool Running() const { return m_running.load(); }
    // Waits for the thread; call after RequestStop, or to let a search run to its end.
    void Join();

    // The channel count of the analyser at address (TCP, the settings' channel-count port): connects the
    // search's SCPI object (which also sends "*CLS" and "*IDN?"), asks ":SYSTem:CHANnel:COUNt?" and
    // disconnects. False when there is no SCPI object or address, the connect or the query fails, or a stop
    // was asked for while the link was being opened (the query is then not sent).
    bool QueryChannelCount(const std::string& address, std::uint32_t& count);

private:
    enum class Step { Next, Stop };
    void Run();
    bool RunAll();
    Step ProbeFrom(std::uint32_t localAddress, int row);
    bool Recognise(int row, const std::uint8_t* bytes, std::size_t size, std::string& model) const;
    // 1 readable, 0 time-out, -1 stop requested or the wait failed.
    int WaitForReply(int fd, int timeoutMs) const;
    bool PauseUnlessStopped(int ms) const;

    SearchSettings m_settings;
    SearchObserver& m_observer;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    bytes::Fd m_stopEvent; // eventfd, readable once stop is requested
    std::thread m_thread;
    std::unique_ptr<SCPI_COMM::QWSCPIComm> m_scpi;
    // Owned by the thread while it runs.
    std::map<std::string, std::string> m_found; // address -> model
};

} // namespace shell::connect
