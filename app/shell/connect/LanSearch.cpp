/*
 * Finds instruments on the local network by UDP probes and turns the search's ini settings into
 * checked values. The settings are read and checked as a whole before a search is built from them.
 * Start launches one thread, which goes through Run and RunAll into ProbeFrom once for each pair
 * of probe kind and local address; there a probe is sent, replies are collected until the line is
 * quiet, and recognised ones reach the observer, some after a TCP query for the channel count. A
 * stop travels through both a flag and an eventfd: the flag is tested between steps, while the
 * eventfd wakes a thread that is waiting in poll. The found addresses outlive the single steps, so
 * an instrument that answers several probes is announced as new once.
 */
#include "app/shell/connect/LanSearch.h"

#include "app/scpi/QWSCPIComm.h"
#include "base/ProgramFolder.h"
#include "comm/TransportParams.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/net/Socket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

namespace shell::connect {

namespace {

constexpr const char* kSection = "LanSearch";
constexpr int kReplyMax = 100; // a reply is one datagram of at most 100 bytes

// The probe of each family, in the order they are sent.
struct Probe {
    const char* text;
};
constexpr Probe kProbes[] = {{"Get Your IP"}, {"who is tarvel qw40?"}, {"get your mxr900"}};
// The values index kProbes here and probePorts in ProbeFrom, and RunAll counts from the first to
// the last, so they must stay consecutive and in the same order as both arrays.
enum Row { kAnalysers = 0, kPowerMeters = 1, kRecorder = 2 };

// Splits at commas, trims spaces and tabs and drops items that are blank: " a, ,b" gives "a" and
// "b". An empty text therefore gives an empty list, which the local addresses use to mean every
// adapter.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    auto flush = [&] {
        const auto first = item.find_first_not_of(" \t");
        if (first != std::string::npos)
            items.push_back(item.substr(first, item.find_last_not_of(" \t") - first + 1));
        item.clear();
    };
    for (char c : text) {
        if (c == ',')
            flush();
        else
            item += c;
    }
    // The last item has no comma after it, so it is stored here.
    flush();
    return items;
}

bool ParseAddresses(const std::string& key, const std::string& text, std::vector<std::string>& out,
                    std::string& error)
{
    out = SplitList(text);
    for (const std::string& address : out) {
        // Only the form of the address is checked; the port 0 and the filled structure are thrown
        // away.
        sockaddr_in a{};
        if (!compat::net::MakeIpv4Address(address, 0, a)) {
            error = "[LanSearch] " + key + ": \"" + address + "\" is not a dotted IPv4 address";
            return false;
        }
    }
    return true;
}

// Needs exactly count ports and stores each through the pointer at the same position in out. Blank
// items were dropped by SplitList, so "4567,,3000" counts as two ports and fails where three are
// needed. Ports before a bad one are already stored when this returns false, so callers pass
// pointers into a working copy.
bool ParsePorts(const std::string& key, const std::string& text, std::size_t count, std::uint16_t** out,
                std::string& error)
{
    const std::vector<std::string> items = SplitList(text);
    if (items.size() != count) {
        error =
            "[LanSearch] " + key + ": " + std::to_string(count) + " port numbers are needed, comma-separated";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        unsigned value = 0;
        const std::string& item = items[i];
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The end test refuses trailing characters: "4567x" parses as 4567 but stops before the x.
        // The value is held in an unsigned so that 70000 is seen as out of range, not wrapped into
        // 16 bits.
        if (ec != std::errc() || end != item.data() + item.size() || value < 1 || value > 65535) {
            error = "[LanSearch] " + key + ": \"" + item + "\" is not a port number from 1 to 65535";
            return false;
        }
        *out[i] = static_cast<std::uint16_t>(value);
    }
    return true;
}

// Writes ports in the form ParsePorts reads, for example "4567,2100,3000", so that the current
// values can serve as the default text of a missing key.
std::string JoinPorts(std::initializer_list<std::uint16_t> ports)
{
    std::string text;
    for (std::uint16_t p : ports)
        text += (text.empty() ? "" : ",") + std::to_string(p);
    return text;
}

std::string DottedAddress(std::uint32_t hostOrder)
{
    in_addr a{};
    a.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

} // namespace

std::string AppIniPath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
}

bool ReadSearchSettings(const std::string& iniFile, SearchSettings& out, std::string& error)
{
    // All parsing goes into a copy that replaces out only at the end, so a bad value in a later
    // key leaves out as it was.
    SearchSettings s = out;
    auto text = [&](const char* key, const std::string& def) {
        return compat::GetProfileText(kSection, key, def, iniFile);
    };
    if (!ParseAddresses("ProbeTarget", text("ProbeTarget", "255.255.255.255"), s.probeTargets, error))
        return false;
    if (s.probeTargets.empty()) {
        error = "[LanSearch] ProbeTarget: at least one address is needed";
        return false;
    }
    if (!ParseAddresses("LocalAddresses", text("LocalAddresses", ""), s.localAddresses, error))
        return false;
    std::uint16_t* probePorts[] = {&s.analyserProbePort, &s.powerMeterProbePort, &s.recorderProbePort};
    if (!ParsePorts(
            "ProbePorts",
            text("ProbePorts", JoinPorts({s.analyserProbePort, s.powerMeterProbePort, s.recorderProbePort})),
            3, probePorts, error))
        return false;
    std::uint16_t* countPort[] = {&s.channelCountPort};
    if (!ParsePorts("ChannelCountPort", text("ChannelCountPort", std::to_string(s.channelCountPort)), 1,
                    countPort, error))
        return false;
    std::uint16_t* foundPorts[] = {&s.analyserPort, &s.powerMeterPort};
    if (!ParsePorts("FoundPorts", text("FoundPorts", JoinPorts({s.analyserPort, s.powerMeterPort})), 2,
                    foundPorts, error))
        return false;
    out = std::move(s);
    return true;
}

std::optional<std::string> AnalyserModelOfReply(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return std::nullopt;
    static const char* const kModels[] = {"QW760", "QW760mini", "QW720", "QW720mini",
                                          "QW730", "QW770",     "QW750", "QW780"};
    // The code is the byte's value, not a digit character: byte 5 gives kModels[4], "QW730", while
    // the character '5' is 53 and gives nothing. Bytes from 0x80 up become negative and fail the
    // lower bound.
    const int code = static_cast<std::int8_t>(bytes[0]);
    if (code < 1 || code > 8)
        return std::nullopt;
    return std::string(kModels[code - 1]);
}

std::optional<std::string> PowerMeterModelOfReply(const std::uint8_t* bytes, std::size_t size)
{
    std::string upper(reinterpret_cast<const char*>(bytes), size);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* name : {"QW41H", "QW46H", "QW41", "QW43", "QW45", "QW46"})
        if (upper.find(name) != std::string::npos)
            return std::string(name);
    return std::nullopt;
}

bool AsksChannelCount(const std::string& model)
{
    return model == "QW730" || model == "QW760" || model == "QW770";
}

// getifaddrs lists an adapter once per address and family, so whether it lacks an IPv4 address is
// known only after the whole list was read. The two name sets collect that, and their difference
// decides about the 0 entry. Several adapters without an address share a single 0, which sorts
// first.
std::vector<std::uint32_t> ComputerIpv4Addresses()
{
    std::set<std::uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    // Frees the list on every way out, also when an insert throws.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    std::set<std::string> adapters;
    std::set<std::string> withAddress;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        adapters.insert(a->ifa_name);
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            addresses.insert(ntohl(in->sin_addr.s_addr));
            withAddress.insert(a->ifa_name);
        }
    }
    for (const std::string& name : adapters)
        if (!withAddress.count(name))
            addresses.insert(0);
    return {addresses.begin(), addresses.end()};
}

// ---- the search ----

LanSearch::LanSearch(SearchSettings settings, SearchObserver& observer)
    : m_settings(std::move(settings)), m_observer(observer),
      m_stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_scpi = std::make_unique<SCPI_COMM::QWSCPIComm>(L"SearchDev", 7);
}

LanSearch::~LanSearch()
{
    // The thread uses the SCPI object, so it must have ended before the object is disconnected and
    // destroyed.
    RequestStop();
    Join();
    if (m_scpi)
        m_scpi->Disconnect();
}

bool LanSearch::Start()
{
    if (m_thread.joinable() || !m_stopEvent)
        return false;
    // Set before the thread exists: a very short search could otherwise clear the flag first and
    // have it set again afterwards.
    m_running.store(true);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (...) {
        m_running.store(false);
        return false;
    }
    return true;
}

void LanSearch::RequestStop()
{
    // The flag goes first, because a waiter woken by the event reads the flag to learn whether it
    // was stopped. Nothing reads the eventfd back, so it stays readable and every later wait
    // returns at once.
    m_stop.store(true);
    if (m_stopEvent) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopEvent.get(), &one, sizeof one);
    }
}

void LanSearch::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LanSearch::Run()
{
    bool complete = false;
    // An exception leaving a thread function would terminate the program; here it makes the search
    // incomplete.
    try {
        complete = RunAll();
    } catch (...) {
        complete = false;
    }
    m_running.store(false);
    m_observer.OnEnded(complete);
}

bool LanSearch::RunAll()
{
    std::vector<std::uint32_t> locals;
    if (m_settings.localAddresses.empty()) {
        locals = ComputerIpv4Addresses();
    } else {
        std::set<std::uint32_t> ordered;
        for (const std::string& text : m_settings.localAddresses) {
            sockaddr_in a{};
            if (compat::net::MakeIpv4Address(text, 0, a))
                ordered.insert(ntohl(a.sin_addr.s_addr));
        }
        locals.assign(ordered.begin(), ordered.end());
    }
    // One kind of probe goes out from every local address before the next kind starts. A Stop from
    // any step ends both loops.
    for (int row = kAnalysers; row <= kRecorder; ++row)
        for (std::uint32_t local : locals)
            if (ProbeFrom(local, row) == Step::Stop)
                return false;
    return true;
}

// The stop event is polled beside the socket, and a stop wins over a reply that arrived at the
// same time. An interrupted wait starts again with the full time-out. Since -1 stands for a stop
// and for a failed poll alike, ProbeFrom looks at m_stop to tell them apart.
int LanSearch::WaitForReply(int fd, int timeoutMs) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopEvent.get(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0 || m_stop.load())
            return -1;
        return ready == 0 ? 0 : 1;
    }
}

// Sleeps on the stop event instead of a plain timer, so a stop cuts the pause short.
bool LanSearch::PauseUnlessStopped(int ms) const
{
    pollfd fd{m_stopEvent.get(), POLLIN, 0};
    while (::poll(&fd, 1, ms) < 0 && errno == EINTR) {
    }
    return !m_stop.load();
}

bool LanSearch::Recognise(int row, const std::uint8_t* bytes, std::size_t size, std::string& model) const
{
    std::optional<std::string> found;
    if (row == kAnalysers)
        found = AnalyserModelOfReply(bytes, size);
    else if (row == kPowerMeters)
        found = PowerMeterModelOfReply(bytes, size);
    // The recorder's replies have no known form: they are received and dropped.
    if (!found)
        return false;
    model = *found;
    return true;
}

LanSearch::Step LanSearch::ProbeFrom(std::uint32_t localAddress, int row)
{
    if (m_stop.load())
        return Step::Stop;
    const std::uint16_t probePorts[] = {m_settings.analyserProbePort, m_settings.powerMeterProbePort,
                                        m_settings.recorderProbePort};
    const std::uint16_t port = probePorts[row];
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(localAddress);
    // The probe leaves from the same port number it is sent to, so replies to the sender arrive on
    // this socket.
    local.sin_port = htons(port);
    compat::net::Socket socket = compat::net::BindUdp(local);
    if (!socket)
        return Step::Stop; // a socket that cannot be set up ends the search
    if (m_stop.load())
        return Step::Stop;

    const char* probe = kProbes[row].text;
    const std::size_t probeSize = std::strlen(probe);
    bool sent = false;
    for (const std::string& target : m_settings.probeTargets) {
        sockaddr_in to{};
        if (!compat::net::MakeIpv4Address(target, port, to))
            continue;
        // Each target gets up to three sends with a pause only between them, so a target that
        // keeps failing costs at most two pauses, 400 ms. One target that worked is enough to go
        // on and listen.
        for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
            if (::sendto(socket.get(), probe, probeSize, 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to) == static_cast<ssize_t>(probeSize)) {
                sent = true;
                break;
            }
            if (attempt + 1 < kSendAttempts && !PauseUnlessStopped(kResendPauseMs))
                return Step::Stop;
        }
    }
    if (!sent)
        return Step::Next; // this local address cannot send: the next one may

    // A longer datagram is cut to the buffer's size, and only the part kept is examined.
    std::uint8_t buffer[kReplyMax];
    for (;;) {
        // The quiet time starts anew after each datagram, recognised or not, so this loop has no
        // fixed total length.
        const int ready = WaitForReply(socket.get(), kQuietMs);
        if (ready < 0 && m_stop.load())
            return Step::Stop;
        if (ready <= 0)
            break;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got =
            ::recvfrom(socket.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (got <= 0)
            break;
        std::string model;
        // This also drops the probe itself should it come back: "Get Your IP" starts with 'G',
        // code 71, and "qw40" is none of the power-meter names.
        if (!Recognise(row, buffer, static_cast<std::size_t>(got), model))
            continue;
        // The instrument is where the datagram came from; the contents never say where.
        const std::string address = DottedAddress(ntohl(from.sin_addr.s_addr));
        bool sevenChannel = false;
        if (AsksChannelCount(model)) {
            if (m_stop.load())
                return Step::Stop;
            std::uint32_t count = 0;
            // A failed query leaves the flag false, and the instrument is still reported.
            if (QueryChannelCount(address, count))
                sevenChannel = count == 7;
            // A stop during the query may be why it failed, so the instrument is not reported with
            // a flag that was never learned.
            if (m_stop.load())
                return Step::Stop;
        }
        // The address alone is the key, and the first model stays. OnFound comes before OnReply,
        // so the count given there already includes the new instrument: the first one gives
        // OnFound, then OnReply with 1.
        if (m_found.emplace(address, model).second) {
            FoundInstrument found;
            found.model = model;
            found.address = address;
            found.port = row == kPowerMeters ? m_settings.powerMeterPort : m_settings.analyserPort;
            found.sevenChannel = sevenChannel;
            m_observer.OnFound(found);
        }
        m_observer.OnReply(static_cast<int>(m_found.size()), model, address);
    }
    if (m_stop.load())
        return Step::Stop;
    return Step::Next;
}

// Connect and GetSystemChannelCount return 0 for success. The SCPI object is shared by all queries
// of the search, so each opened link is closed again before returning. count is written only on
// success.
bool LanSearch::QueryChannelCount(const std::string& address, std::uint32_t& count)
{
    if (!m_scpi || address.empty())
        return false;
    Utility::SmartPtr<Utility::MemBuffer> params = MakeTcpParamBlock(address, m_settings.channelCountPort);
    if (m_scpi->Connect(params, 0) != 0)
        return false;
    // Opening the link may have taken its own time-outs: a stop asked for meanwhile is not made to wait
    // for the query's as well.
    if (m_stop.load()) {
        m_scpi->Disconnect();
        return false;
    }
    std::uint32_t value = 0;
    const bool ok = m_scpi->GetSystemChannelCount(value) == 0;
    m_scpi->Disconnect();
    if (ok)
        count = value;
    return ok;
}

} // namespace shell::connect
