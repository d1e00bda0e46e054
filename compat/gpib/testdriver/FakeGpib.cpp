// A stand-in NI-488.2 driver for the tests: the entry points and status variables the transport looks up,
// over one pretend board (board 0, primary addresses 0 to 30) whose instruments answer queries. It keeps
// a log of the calls and counts how many run at once, so that tests can see every call reach it and the
// calls of a process never overlap.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x0100;

struct Device {
    int timeout = 0;
    std::string reply;
    size_t replyOffset = 0;
};

std::mutex g_state;
std::map<int, Device> g_devices;
int g_nextDevice = 16;
std::string g_log;
std::string g_logCopy;
bool g_failNext = false;
std::atomic<int> g_inFlight{0};
std::atomic<int> g_maxInFlight{0};
std::atomic<int> g_delayUs{0};

// Counts the calls in progress, pausing inside each (when asked) so that overlapping callers would show.
class Entry {
public:
    Entry()
    {
        int now = ++g_inFlight;
        int seen = g_maxInFlight.load();
        while (now > seen && !g_maxInFlight.compare_exchange_weak(seen, now)) {
        }
        if (int us = g_delayUs.load())
            std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
    ~Entry() { --g_inFlight; }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

std::string replyTo(const std::string& command)
{
    if (command.rfind("*IDN?", 0) == 0)
        return "ORVIX,FAKE488,0,1.0\n";
    if (command.rfind(":DATA?", 0) == 0)
        return std::string(5000, '5') + "\n";
    if (command.find('?') != std::string::npos)
        return "+1.2345E+00\n";
    return {};
}

} // namespace

extern "C" {

ORVIX_EXPORT volatile int ibsta = 0;
ORVIX_EXPORT volatile int iberr = 0;
ORVIX_EXPORT volatile long ibcntl = 0;
}

namespace {

// Under g_state: one call's log line and its outcome when told to fail.
bool begin(const std::string& line)
{
    g_log += line + ";";
    if (!g_failNext)
        return true;
    g_failNext = false;
    ibsta = kErr;
    ibcntl = 0;
    return false;
}

int fail(int extra = 0)
{
    ibsta = kErr | extra;
    ibcntl = 0;
    return ibsta;
}

Device* find(int device)
{
    auto it = g_devices.find(device);
    return it == g_devices.end() ? nullptr : &it->second;
}

} // namespace

extern "C" {

ORVIX_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    Entry entry;
    std::scoped_lock lock(g_state);
    if (!begin("ibdev(" + std::to_string(board) + "," + std::to_string(pad) + "," + std::to_string(sad) +
               "," + std::to_string(tmo) + "," + std::to_string(eot) + "," + std::to_string(eos) + ")"))
        return -1;
    if (board != 0 || pad < 0 || pad > 30) {
        fail();
        return -1;
    }
    int device = g_nextDevice++;
    g_devices[device].timeout = tmo;
    ibsta = kCmpl;
    return device;
}

ORVIX_EXPORT int ibwrt(int device, const void* buf, long count)
{
    Entry entry;
    std::scoped_lock lock(g_state);
    if (!begin("ibwrt(" + std::to_string(device) + "," + std::to_string(count) + ")"))
        return ibsta;
    Device* d = find(device);
    if (!d || count < 0)
        return fail();
    d->reply = replyTo(std::string(static_cast<const char*>(buf), static_cast<size_t>(count)));
    d->replyOffset = 0;
    ibsta = kCmpl | kEnd;
    ibcntl = count;
    return ibsta;
}

ORVIX_EXPORT int ibrd(int device, void* buf, long count)
{
    Entry entry;
    std::scoped_lock lock(g_state);
    if (!begin("ibrd(" + std::to_string(device) + "," + std::to_string(count) + ")"))
        return ibsta;
    Device* d = find(device);
    if (!d || count <= 0)
        return fail();
    if (d->replyOffset >= d->reply.size())
        return fail(kTimo); // nothing to read: the read waits out its time-out
    size_t n = std::min(static_cast<size_t>(count), d->reply.size() - d->replyOffset);
    std::memcpy(buf, d->reply.data() + d->replyOffset, n);
    d->replyOffset += n;
    ibsta = kCmpl | (d->replyOffset == d->reply.size() ? kEnd : 0);
    ibcntl = static_cast<long>(n);
    return ibsta;
}

ORVIX_EXPORT int ibtmo(int device, int code)
{
    Entry entry;
    std::scoped_lock lock(g_state);
    if (!begin("ibtmo(" + std::to_string(device) + "," + std::to_string(code) + ")"))
        return ibsta;
    Device* d = find(device);
    if (!d || code < 0 || code > 17)
        return fail();
    d->timeout = code;
    ibsta = kCmpl;
    return ibsta;
}

ORVIX_EXPORT int ibonl(int device, int online)
{
    Entry entry;
    std::scoped_lock lock(g_state);
    if (!begin("ibonl(" + std::to_string(device) + "," + std::to_string(online) + ")"))
        return ibsta;
    if (!find(device))
        return fail();
    if (!online)
        g_devices.erase(device);
    ibsta = kCmpl;
    return ibsta;
}

ORVIX_EXPORT int ibclr(int device)
{
    Entry entry;
    std::scoped_lock lock(g_state);
    if (!begin("ibclr(" + std::to_string(device) + ")"))
        return ibsta;
    Device* d = find(device);
    if (!d)
        return fail();
    d->reply.clear();
    d->replyOffset = 0;
    ibsta = kCmpl;
    return ibsta;
}

// Test controls.

// The calls since the last reset, each as "name(arguments);". Valid until the next call of this function.
ORVIX_EXPORT const char* FakeGpibLog()
{
    std::scoped_lock lock(g_state);
    g_logCopy = g_log;
    return g_logCopy.c_str();
}

ORVIX_EXPORT void FakeGpibReset()
{
    std::scoped_lock lock(g_state);
    g_log.clear();
    g_failNext = false;
    g_maxInFlight = 0;
    g_delayUs = 0;
}

// The next call fails with the error bit, whatever it is.
ORVIX_EXPORT void FakeGpibFailNext()
{
    std::scoped_lock lock(g_state);
    g_failNext = true;
}

ORVIX_EXPORT void FakeGpibSetDelayUs(int us)
{
    g_delayUs = us;
}

// The most calls that were ever in progress at once since the last reset.
ORVIX_EXPORT int FakeGpibMaxInFlight()
{
    return g_maxInFlight.load();
}
}
