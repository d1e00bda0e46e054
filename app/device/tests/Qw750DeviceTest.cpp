// The QW750-series device and its controller against the simulator program over loopback: the settings
// read and its order, the channel and motor-card count correction, the poll interval, view arbitration
// with the exclusive mode and a slow mode switch, raw updates reaching displays, the controller's cache
// steps and failure rule, a simulator that goes away mid-poll, and no thread left after Close. The
// QW760-family device appears where a check reaches both families (the settings order, the all-element
// setters).
#include "app/device/tests/DisplayDouble.h"
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/device/tests/FakeFamily.h"
#include "app/device/tests/TestHost.h"
#include "app/sdk/IComponent.h"
#include "base/MemBuffer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Threads.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <thread>

using namespace devtest;
using namespace std::chrono_literals;
namespace layout = device::layout;

namespace {

std::uint32_t Word(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A display that walks each raw frame as the views do: the leading word, then section headers and blocks
// to the end of the buffer, each block's next offset moving forward. It counts the frames that walk
// cleanly and the element sections of the last one.
class FrameDisplay final : public DisplayDouble<IQw750Display> {
public:
    int Attach(const void* hostTable, IQwInfo* cache) override
    {
        attachedWith = cache;
        hostTableGiven = hostTable != nullptr;
        return 1;
    }
    void Show(IQwInfo*) override { ++shows; }
    void OnData(const void* bytes, int length) override
    {
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        const auto n = static_cast<std::size_t>(length);
        bool clean = n >= 4;
        int elementSections = 0;
        std::size_t at = 4;
        while (clean && at < n) {
            if (n - at < 8) {
                clean = false;
            } else if (Word(b + at) == 0xABCDABCD) {
                if (n - at < 12)
                    clean = false;
                else if (Word(b + at + 8) == 2)
                    ++elementSections;
                at += 12;
            } else {
                const std::size_t next = Word(b + at + 4);
                clean = next > at && next <= n;
                // The first element's values record (block 3, its offset in payload word 2): Urms at 16.
                if (clean && Word(b + at) == 3 && elementSections == 1 && next - at >= 20) {
                    const std::size_t record = Word(b + at + 16);
                    if (record + 24 <= n) {
                        double value = 0;
                        std::memcpy(&value, b + record + 16, sizeof value);
                        urms = value;
                    }
                }
                at = next;
            }
        }
        if (clean) {
            sequence = Word(b);
            elements = elementSections;
            ++frames;
        } else {
            ++broken;
        }
        compat::winmsg::WakeWaiters();
    }
    void Hide() override { ++hides; }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    IQwInfo* attachedWith = nullptr;
    bool hostTableGiven = true;
    std::atomic<int> shows{0};
    std::atomic<int> frames{0};
    std::atomic<int> broken{0};
    std::atomic<int> hides{0};
    std::atomic<int> elements{0};
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<double> urms{0};
};

// The cache's listener: the field ids it was told, in order.
class CodeLog final : public IQwInfoListener {
public:
    void OnInfoChanged(int code, const void*) override { codes.push_back(code); }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

// Sends this process's standard error (and so that of the simulator started meanwhile, which inherits it)
// to a file until Restore.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) : m_saved(::dup(2))
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
    }
    ~StderrToFile() { Restore(); }
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved;
};

// The headers the simulator logged with --verbose ("qwsim: <command>"), in order.
std::vector<std::string> LoggedHeaders(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> headers;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("qwsim: ", 0) != 0)
            continue;
        const std::string command = line.substr(7);
        headers.push_back(command.substr(0, command.find(' ')));
    }
    return headers;
}

// True when expected occurs in log in its order (other commands may come between); the first missing
// one goes to missing.
bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected,
             std::string& missing)
{
    auto at = log.begin();
    for (const std::string& want : expected) {
        at = std::find(at, log.end(), want);
        if (at == log.end()) {
            missing = want;
            return false;
        }
        ++at;
    }
    return true;
}

template <class Device> struct BenchOf : AnalyserBench<Device> {
    explicit BenchOf(std::vector<std::string> args, const wchar_t* model = L"QW750")
        : AnalyserBench<Device>(WithModel(std::move(args), model), L"qw750", model)
    {
    }
    static std::vector<std::string> WithModel(std::vector<std::string> args, const wchar_t* model)
    {
        const std::wstring m(model);
        args.insert(args.begin(), {"--model", std::string(m.begin(), m.end())});
        return args;
    }
};
using Bench = BenchOf<device::Qw750Device>;

const wchar_t* const kMismatch = L"创建或搜索到的设备通道数不一致，已临时修正设备通道数!";

// The commands of connecting and reading the settings, in the order they must go out.
std::vector<std::string> ExpectedConnectOrder(int elements)
{
    std::vector<std::string> order = {"*CLS", "*IDN?", ":SYSTem:CHANnel:COUNt?"};
    auto perElement = [&](const char* format) {
        for (int e = 1; e <= elements; ++e) {
            char text[96];
            std::snprintf(text, sizeof text, format, e);
            order.emplace_back(text);
        }
    };
    for (int card = 1; card <= 8; ++card)
        order.push_back(":SYSTem:VERSion:CARD" + std::to_string(card) + "?");
    order.insert(order.end(), {":STORe:STOP", ":STORe:RESET"});
    perElement(":INPut:VOLTage:RANGe:ELEment%d?");
    perElement(":INPUT:CURRENT:RANGE:DIRect:ELEMent%d?");
    order.insert(order.end(), {":HARMonics:NORMal:ORDer?", ":HARMonics1:ORDer?", ":HARMonics2:ORDer?"});
    for (int f = 1; f <= 20; ++f)
        order.push_back(":MEASURE:FUNCTION" + std::to_string(f) + "?");
    perElement(":INPUT:CURRENT:RANGE:EXTSensor:ELEMent%d?");
    perElement(":INPut:CURRent:EXTSensor:ELEMent%d?");
    perElement(":INPUT:CURRENT:SRATIO:ELEMENT%d?");
    order.insert(order.end(), {":HARMonics1:PLLSource?", ":HARMonics2:PLLSource?", ":SYSTem:CHANnel:ALL?"});
    perElement(":SYSTem:VERSion:CARD%d?");
    order.insert(order.end(), {":INPut:WIRing?", ":INPut:INDependent?", ":HOLD?"});
    return order;
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

TEST(Qw750Device, ReadsTheSettingsInOrderIntoTheCache)
{
    Watchdog watchdog(120s, "settings");
    Bench b({});
    EventLog log(b.device);
    MessageLog application;
    b.host.application = &application;
    ASSERT_TRUE(b.Connect());
    // The application object hears that the settings were read (the property panel shows them).
    EXPECT_EQ(application.Count(&b.device), 1);
    EXPECT_EQ(b.PopupCount(L"连接设备成功!"), 1);
    EXPECT_EQ(b.PopupCount(kMismatch), 0);
    EXPECT_EQ(Words(b.Ask(":SIMulator:HISTory?")), ExpectedConnectOrder(7));
    EXPECT_GT(log.Count(2), 0);
    EXPECT_GT(log.Count(6), 0);
    EXPECT_EQ(log.Count(7), 1);

    auto lock = b.device.CacheLock();
    CQwInfo& cache = *b.device.Cache();
    // The simulator wires 3P4W, 3P4W, 1P2W on cards of one type (50 A inputs): two groups.
    ASSERT_EQ(cache.GetItemCount(), 2u);
    EXPECT_EQ(cache.GetItem(1)->first, 3);
    EXPECT_EQ(cache.GetItem(1)->last, 5);
    EXPECT_EQ(cache.GetItem(1)->wiring, 3);
    for (int e = 0; e < 7; ++e) {
        const auto record = cache.GetElementInfo(e);
        EXPECT_EQ(records::get(record, layout::element::kCardKind), 1) << e;
        // Smallest ranges from the card type's ranges.
        EXPECT_FLOAT_EQ(records::get(record, layout::element::kMinVoltageRange), 1.5f) << e;
        EXPECT_FLOAT_EQ(records::get(record, layout::element::kMinCurrentRange), 1.0f) << e;
        EXPECT_FLOAT_EQ(records::get(record, layout::element::kVoltageRange), 600.0f) << e;
        EXPECT_FLOAT_EQ(records::get(record, layout::element::kCurrentRange), 5.0f) << e;
        // The instrument answers a sensor ratio of 1: the cache keeps 1000 / ratio.
        EXPECT_DOUBLE_EQ(records::get(record, layout::element::kExtSensorRatio), 1000.0) << e;
    }
    EXPECT_EQ(records::get(cache.GetSystemInfo(), layout::hardware::kDeviceName), "QW750");
    EXPECT_EQ(records::get(cache.GetConfigBlock(), layout::config::HarmonicMaxOrder(1)), 50);
    lock.unlock();
    EXPECT_TRUE(b.device.Close(true));
}

TEST(Qw750Device, ChannelAndMotorCardCountsCorrectTheCache)
{
    struct Case {
        std::vector<std::string> args;
        int channels;
        std::uint32_t motorCards;
        int mismatches;
    };
    for (const Case& c :
         {Case{{"--elements", "4"}, 4, 0, 1}, Case{{"--extra-trace", "1"}, 7, 1, 1}, Case{{}, 7, 0, 0}}) {
        Watchdog watchdog(120s, "counts");
        Bench b(c.args);
        ASSERT_TRUE(b.Connect());
        EXPECT_EQ(b.device.ChannelCount(), c.channels);
        EXPECT_EQ(b.device.Comm()->GetChannelCount(), c.channels);
        EXPECT_EQ(b.PopupCount(kMismatch), c.mismatches);
        {
            auto lock = b.device.CacheLock();
            const auto general = b.device.Cache()->GetGeneralInfo();
            EXPECT_EQ(records::get(general, layout::general::kGroupCount), c.motorCards);
            EXPECT_EQ(b.device.Cache()->ElementCount(), static_cast<std::size_t>(c.channels));
            EXPECT_EQ(records::get(b.device.Cache()->GetSystemInfo(), layout::hardware::kDeviceName),
                      "QW750");
        }
        EXPECT_TRUE(b.device.IsConnected());
        EXPECT_TRUE(b.device.Close(true));
    }
}

TEST(Qw750Device, InformationPartsAndNoRecordFiles)
{
    device::Qw750Device device;
    DeviceCreateInfo info;
    info.model = L"QW780";
    ASSERT_TRUE(device.Create(&info));
    struct Case {
        int type;
        int index;
        int result;
        std::uint32_t size;
    };
    for (const Case& c :
         {Case{0, 0, 0, 4}, Case{1, 0, 0, 4}, Case{2, 0, 0, 28}, Case{3, 0, 0, 1856}, Case{4, 0, 0, 296},
          Case{4, 1, 1, 0}, Case{5, 0, 0, 20}, Case{6, 0, 0, 227}, Case{7, 0, 9, 0}, Case{-1, 0, 9, 0}}) {
        Utility::MemBuffer buffer;
        Utility::MemBuffer* out = &buffer;
        EXPECT_EQ(device.GetInfoData(c.type, &out, c.index), c.result) << c.type;
        if (c.result == 0) {
            EXPECT_EQ(buffer.GetSize(), c.size) << c.type;
        }
    }
    EXPECT_EQ(device.GetInfoData(0, nullptr, 0), 10);
    IRecordSet* set = reinterpret_cast<IRecordSet*>(0x1);
    EXPECT_EQ(device.OpenRecordFile(L"/tmp/any.qwd", &set), 0);
    EXPECT_EQ(set, reinterpret_cast<IRecordSet*>(0x1));
    EXPECT_TRUE(device.Close(true));
    EXPECT_EQ(device.Cache(), nullptr);
}

TEST(Qw750Device, PollIntervalAndModeCodeFollowTheRate)
{
    Watchdog watchdog(120s, "poll interval");
    Bench b({});
    ASSERT_TRUE(b.Connect());
    auto& controller = b.device.Controller();
    struct Case {
        std::uint32_t rate;
        int interval;
        std::uint8_t code;
    };
    // After a rate the cache does not know (300 ms) its code is 135, which no longer follows the interval.
    for (const Case& c :
         {Case{50, 50, 0}, Case{500, 450, 3}, Case{100, 50, 1}, Case{1000, 950, 4}, Case{300, 250, 135}}) {
        ASSERT_EQ(controller.SetRate(c.rate), 0) << c.rate;
        EXPECT_EQ(b.device.PollInterval(), c.interval) << c.rate;
        EXPECT_EQ(b.device.UpdatePollInterval(), c.interval) << c.rate;
        std::uint8_t code = 0;
        ASSERT_EQ(controller.GetCachedInfoByte(&code), 0);
        EXPECT_EQ(code, c.code) << c.rate;
        auto lock = b.device.CacheLock();
        EXPECT_EQ(records::get(b.device.Cache()->GetMeasureInfo(), layout::measure::kInterval), c.rate);
    }
    // With the keep byte set and a cached code of 1, an unknown interval looks the code up: 2.
    {
        auto lock = b.device.CacheLock();
        auto measure = b.device.Cache()->MutableSection(layout::kMeasure);
        records::set(measure, layout::measure::kKeepModeCode, std::uint8_t{1});
        records::set(measure, layout::measure::kModeCode, std::uint8_t{1});
    }
    ASSERT_EQ(controller.SetRate(300), 0);
    std::uint8_t code = 0;
    ASSERT_EQ(controller.GetCachedInfoByte(&code), 0);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(b.device.GetUpdateRate(), 300);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(Qw750Device, StartViewArbitratesModesAndWaitsForASlowSwitch)
{
    Watchdog watchdog(120s, "views");
    Bench b({});
    ASSERT_TRUE(b.Connect());
    EventLog log(b.device);
    // Exclusive use with nothing running: granted, nothing recorded, nothing sent.
    b.Tell(":SIMulator:HISTory:CLEar");
    EXPECT_TRUE(b.device.StartView(L"tool", device::Qw750Device::kExclusiveMode, false));
    EXPECT_TRUE(Words(b.Ask(":SIMulator:HISTory?")).empty());
    ASSERT_TRUE(b.device.StartView(L"a", 0, false));
    EXPECT_TRUE(b.device.StartView(L"b", 9, false));
    EXPECT_TRUE(b.Boxes().empty());
    EXPECT_EQ(log.Count(13), 0);
    // Exclusive use and a conflicting mode both name every running view.
    EXPECT_FALSE(b.device.StartView(L"tool", device::Qw750Device::kExclusiveMode, false));
    EXPECT_FALSE(b.device.StartView(L"c", 11, false));
    ASSERT_EQ(b.Boxes().size(), 2u);
    EXPECT_EQ(b.Boxes()[0], L"您必须先停止以下视图，才能继续执行：\r\n\r\na\r\n\r\nb");
    EXPECT_NE(b.Boxes()[1].find(L"\r\n\r\na\r\n\r\nb"), std::wstring::npos);
    b.device.StopView(L"a", 0);
    b.device.StopView(L"b", 9);
    // The instrument shows the new mode only at the second query: accepted after the pause, announced.
    // (The last view stopping disconnected the device.)
    ASSERT_TRUE(b.device.Connect(L"c"));
    b.Tell(":SIMulator:MODEdelay 1");
    EXPECT_TRUE(b.device.StartView(L"c", 11, false));
    EXPECT_EQ(log.Count(13), 1);
    b.device.StopView(L"c", 11);
    ASSERT_TRUE(b.device.Connect(L"d"));
    // Still the old mode at both queries: the switch is reported as failed and the view is not entered.
    b.Tell(":SIMulator:MODEdelay 3");
    EXPECT_FALSE(b.device.StartView(L"d", 3, false));
    ASSERT_EQ(b.Boxes().size(), 3u);
    EXPECT_EQ(b.Boxes()[2], L"设备切换模式为[谐波模式--谐波]失败，请查看设备并确保可以切换模式");
    EXPECT_EQ(log.Count(13), 1);
    EXPECT_TRUE(b.device.Close(true));
}

// The measurement class of the running view is the measurement record's byte 11: the views read it as the
// harmonic setting mode (2 in the harmonics mode), and while it is not 0 an interval change keeps the
// measurement-mode code the screen mode gave.
TEST(Qw750Device, StartViewKeepsTheMeasurementClassInByte11)
{
    Watchdog watchdog(120s, "measurement class");
    Bench b({});
    ASSERT_TRUE(b.Connect());
    auto classByte = [&] {
        auto lock = b.device.CacheLock();
        return records::get(b.device.Cache()->GetMeasureInfo(), layout::measure::kKeepModeCode);
    };
    struct Case {
        int mode;
        std::uint8_t measurementClass;
    };
    for (const Case& c : {Case{3, 2}, Case{11, 1}, Case{0, 0}}) {
        ASSERT_TRUE(b.device.StartView(L"v", c.mode, false)) << c.mode;
        EXPECT_EQ(classByte(), c.measurementClass) << c.mode;
        b.device.StopView(L"v", c.mode);
        ASSERT_TRUE(b.device.Connect(L"v"));
    }
    // In the harmonics mode a new interval leaves the cached code as it was.
    ASSERT_TRUE(b.device.StartView(L"h", 3, false));
    int shown = -1;
    ASSERT_EQ(b.device.Controller().GetDisplayMode(shown), 0);
    ASSERT_EQ(shown, 3);
    ASSERT_EQ(b.device.Controller().SetRate(1000), 0);
    std::uint8_t code = 0;
    ASSERT_EQ(b.device.Controller().GetCachedInfoByte(&code), 0);
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(Qw750Device, RawUpdatesReachDisplaysButNotTheDataCallback)
{
    Watchdog watchdog(120s, "updates");
    Bench b({"--elements", "6"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    FrameDisplay display;
    b.device.AddDisplay(&display);
    EXPECT_EQ(display.attachedWith, b.device.Cache());
    EXPECT_FALSE(display.hostTableGiven);
    EXPECT_EQ(display.shows, 1);
    // This family hands its raw frames only to displays.
    std::atomic<int> callbacks{0};
    b.device.SetDataCallback([&](const std::wstring&, void*) { ++callbacks; });
    ASSERT_TRUE(b.device.Connect(L"view"));
    b.Tell(":SIMulator:HISTory:CLEar");
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    EXPECT_TRUE(compat::winmsg::WaitServingSends([&] { return display.frames >= 3; }, 60s));
    EXPECT_EQ(display.broken, 0);
    EXPECT_EQ(display.elements, 6);
    EXPECT_GE(display.sequence, 2u);
    // The simulated supply: about 230 V on the first element.
    EXPECT_NEAR(display.urms, 230.0, 5.0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(b.device.Close(true));
    EXPECT_EQ(display.hides, 1);
}

TEST(Qw750DevController, KeepsTheCacheInStep)
{
    Watchdog watchdog(120s, "controller");
    Bench b({});
    ASSERT_TRUE(b.Connect());
    auto& c = b.device.Controller();
    CodeLog codes;
    {
        auto lock = b.device.CacheLock();
        b.device.Cache()->AddListener(&codes);
    }
    EventLog log(b.device);
    auto element = [&](int e) {
        auto lock = b.device.CacheLock();
        const auto r = b.device.Cache()->GetElementInfo(e);
        return std::vector<std::uint8_t>(r.begin(), r.end());
    };

    // The measuring modes do not exist on this family: refused without traffic.
    b.Tell(":SIMulator:HISTory:CLEar");
    int mode = 7;
    EXPECT_EQ(c.SetInputCurrentMode(0, 1), 15);
    EXPECT_EQ(c.GetInputVoltageMode(0, mode), 15);
    EXPECT_EQ(c.SetInputVoltageModeAll(1), 15);
    EXPECT_EQ(mode, 7);
    EXPECT_TRUE(Words(b.Ask(":SIMulator:HISTory?")).empty());

    // A setter for every element; one past the last changes nothing but is still the instrument's.
    EXPECT_EQ(c.SetInputCurrentAuto(-1, 1), 0);
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(records::get(element(e), layout::element::kCurrentAuto), 1) << e;
    EXPECT_EQ(log.Count(2), 1);
    const auto before = element(6);
    EXPECT_EQ(c.SetInputCurrentAuto(7, 0), 0);
    EXPECT_EQ(element(6), before);
    EXPECT_EQ(log.Count(2), 1);

    EXPECT_EQ(c.SetInputVoltageRange(2, 300.0f), 0);
    float range = 0;
    EXPECT_EQ(c.GetInputVoltageRange(2, range), 0);
    EXPECT_FLOAT_EQ(range, 300.0f);
    EXPECT_FLOAT_EQ(records::get(element(2), layout::element::kVoltageRange), 300.0f);

    EXPECT_EQ(c.SetHarmonicsPllSource(4, 1), 0);
    EXPECT_EQ(codes.Count(15), 1);
    {
        auto lock = b.device.CacheLock();
        EXPECT_EQ(records::get(b.device.Cache()->GetConfigBlock(), layout::config::HarmonicPllSource(1)), 4);
    }
    EXPECT_EQ(c.SetHold(1), 0);
    EXPECT_EQ(codes.Count(18), 1);

    // Wiring: 3P4W over elements 0 to 2, then element 3 single.
    const int32_t kinds[] = {3, 3, 3, 0};
    EXPECT_EQ(c.SetInputWiring(kinds, 4), 0);
    EXPECT_EQ(records::get(element(3), layout::element::kWiring), 0);
    EXPECT_EQ(records::get(element(0), layout::element::kWiring), 3);
    // Only as many kinds as the caller gave are read (a one-kind array for a seven-element device).
    const int32_t single[] = {1};
    EXPECT_EQ(c.SetInputWiring(single, 1), 0);
    EXPECT_EQ(records::get(element(1), layout::element::kWiring), 1);
    {
        auto lock = b.device.CacheLock();
        ASSERT_GE(b.device.Cache()->GetItemCount(), 1u);
        EXPECT_EQ(b.device.Cache()->GetItem(0)->last, 1);
    }

    // The setters of every element: the cache follows for every element, announced where the
    // per-element setter announces; the all-element current ranges leave every element on their input.
    log.Clear();
    EXPECT_EQ(c.SetInputVoltageRangeAll(150.0f), 0);
    EXPECT_EQ(c.SetInputCurrentRangeExtSensorAll(2.0f), 0);
    EXPECT_EQ(c.SetInputFilterCurrentLineAll(3), 0);
    EXPECT_EQ(log.Count(2), 1);
    for (int e = 0; e < 7; ++e) {
        const auto r = element(e);
        EXPECT_FLOAT_EQ(records::get(r, layout::element::kVoltageRange), 150.0f) << e;
        EXPECT_EQ(records::get(r, layout::element::kExtSensor), 1) << e;
        EXPECT_FLOAT_EQ(records::get(r, layout::element::kExtSensorRange), 2.0f) << e;
        EXPECT_EQ(records::get(r, layout::element::kCurrentLineFilter), 3) << e;
    }
    EXPECT_EQ(c.GetInputVoltageRange(6, range), 0);
    EXPECT_FLOAT_EQ(range, 150.0f);
    EXPECT_EQ(c.SetInputCurrentRangeDirectAll(1.0f), 0);
    EXPECT_EQ(records::get(element(4), layout::element::kExtSensor), 0);
    EXPECT_FLOAT_EQ(records::get(element(4), layout::element::kCurrentRange), 1.0f);

    // The local slots check what they read.
    unsigned char flag = 9;
    EXPECT_EQ(c.GetElementInstalled(7, &flag), 1);
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(c.GetElementInstalled(6, &flag), 0);
    float minimum = 0;
    EXPECT_EQ(c.GetCachedElementValue1(7, &minimum), 1);
    EXPECT_EQ(c.GetCachedElementValue2(0, &minimum), 0);
    EXPECT_FLOAT_EQ(minimum, 1.0f);
    std::uint8_t list[7];
    EXPECT_EQ(c.GetElementInstalledList(list, 6), 1);
    EXPECT_EQ(c.GetElementInstalledList(list, 7), 0);
    int reserved = 5;
    EXPECT_EQ(c.Reserved280(&reserved), 0);
    EXPECT_EQ(reserved, 5);
    EXPECT_EQ(c.GetSystemVersionCardMotor(nullptr), 1);
    char motor = 'x';
    EXPECT_EQ(c.GetSystemVersionCardMotor(&motor), 0);
    EXPECT_EQ(motor, '0');

    // The controller answers for itself and its device.
    EXPECT_EQ(sdk::QueryAs<::IDevController>(&b.device, IID_DEV_CONTROLLER),
              static_cast<::IDevController*>(&c));
    void* self = nullptr;
    EXPECT_TRUE(c.QueryInterface(IID_SELF, &self));
    EXPECT_EQ(self, static_cast<IDevice*>(&b.device));
    {
        auto lock = b.device.CacheLock();
        b.device.Cache()->RemoveListener(&codes);
    }
    EXPECT_TRUE(b.device.Close(true));
}

TEST(Qw750DevController, AReopenedLinkChangesNothingAndAFailureDisconnects)
{
    Watchdog watchdog(120s, "failure rule");
    Bench b({});
    ASSERT_TRUE(b.Connect());
    auto& c = b.device.Controller();
    EventLog log(b.device);
    // The instrument drops the link on the next reply: the exchange is re-opened and answers 17.
    b.Tell(":SIMulator:FAULt kind=drop,count=1");
    bool hold = true;
    EXPECT_EQ(c.GetHold(hold), 17);
    EXPECT_TRUE(hold);
    EXPECT_TRUE(b.device.IsConnected());
    EXPECT_EQ(log.Count(8), 0);
    // The external-sensor range answers 1 for a re-opened link.
    b.Tell(":SIMulator:FAULt kind=drop,target=any,count=1");
    float range = 0;
    EXPECT_EQ(c.GetInputCurrentRangeExtSensor(0, range), 17);
    EXPECT_TRUE(b.device.IsConnected());
    // The instrument goes away: the next exchange fails with a code other than 17 and disconnects.
    b.sim.stop();
    const int code = c.SetHold(0);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 17);
    EXPECT_FALSE(b.device.IsConnected());
    EXPECT_EQ(log.Count(8), 1);
    // With the link closed every exchange fails at once and disconnects again quietly.
    std::uint32_t rate = 0;
    EXPECT_NE(c.GetRate(rate), 0);
    EXPECT_EQ(log.Count(8), 1);
    EXPECT_EQ(c.Disconnect(0, 0), 1);
    EXPECT_TRUE(b.device.Close(true));
}

// The acquisition thread's reads fail three times and its disconnect step is still under way (held here at
// its first status text) while the view stops and starts again on a new link: what is left of that step
// ends the old link, never the new one or its reading.
TEST(Qw750Device, AnOldLinksDisconnectLeavesTheNextConnectionReading)
{
    Watchdog watchdog(120s, "old link");
    Bench b({});
    ASSERT_TRUE(b.sim.started());
    devtest::HeldDisconnectStep hold(b.host);
    ASSERT_TRUE(b.device.Create(&b.info));
    FrameDisplay display;
    b.device.AddDisplay(&display);
    EventLog log(b.device);
    ASSERT_TRUE(b.device.Connect(L"view"));
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.frames >= 1; }, 60s));
    b.Tell(":SIMulator:FAULt kind=drop,target=hdr,count=0");
    ASSERT_TRUE(hold.WaitHeld(60s));

    EXPECT_TRUE(b.device.StopView(L"view", 0));
    ASSERT_TRUE(b.device.Connect(L"view"));
    EXPECT_EQ(b.Tell(":SIMulator:FAULt:CLEar"), 0);
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    hold.Release();
    const int frames = display.frames;
    EXPECT_TRUE(compat::winmsg::WaitServingSends([&] { return display.frames >= frames + 3; }, 30s))
        << "no updates on the new link";
    EXPECT_TRUE(b.device.IsConnected());
    EXPECT_EQ(b.device.GetState(), 1);
    EXPECT_FALSE(b.Ask("*IDN?").empty());
    // The views stop on the disconnected event: the old link's end, come after the new connection, is not
    // announced.
    const std::vector<int> events = log.Events();
    EXPECT_EQ(std::find(std::find(events.begin(), events.end(), 7), events.end(), 8), events.end());
    EXPECT_EQ(b.PopupCount(L"设备连接已断开!"), 0);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(Qw750Device, ASimulatorGoneMidPollLeavesTheDeviceDisconnectedAndCloseLeavesNoThread)
{
    Watchdog watchdog(200s, "gone");
    const int threadsBefore = support::ThreadCount();
    {
        Bench b({});
        ASSERT_TRUE(b.sim.started());
        ASSERT_TRUE(b.device.Create(&b.info));
        FrameDisplay display;
        b.device.AddDisplay(&display);
        EventLog log(b.device);
        ASSERT_TRUE(b.device.Connect(L"view"));
        ASSERT_TRUE(b.device.StartView(L"view", 0, true));
        ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.frames >= 2; }, 60s));
        b.sim.stop();
        EXPECT_TRUE(log.WaitFor(8, 90s));
        EXPECT_FALSE(b.device.IsConnected());
        EXPECT_TRUE(b.device.Close(true));
        EXPECT_TRUE(support::ThreadsSettleAt(threadsBefore))
            << support::ThreadCount() << " threads, " << threadsBefore << " before";
    }
    EXPECT_TRUE(support::ThreadsSettleAt(threadsBefore))
        << support::ThreadCount() << " threads, " << threadsBefore << " before";
}

TEST(QwDevController, AllElementSettersKeepTheRecordInStep)
{
    Watchdog watchdog(120s, "all elements");
    BenchOf<device::QwDevice> b({"--elements", "4"}, L"QW720");
    MessageLog application;
    b.host.application = &application;
    ASSERT_TRUE(b.Connect());
    EXPECT_EQ(application.Count(&b.device), 1);
    auto& c = b.device.Controller();
    EventLog log(b.device);
    EXPECT_EQ(c.SetInputVoltageRangeAll(150.0f), 0);
    EXPECT_EQ(c.SetInputCurrentRangeExtSensorAll(2.0f), 0);
    EXPECT_EQ(c.SetInputSynchronizeAll(3), 0);
    EXPECT_EQ(c.SetInputVoltageModeAll(2), 0);
    EXPECT_EQ(log.Count(2), 2);
    EXPECT_EQ(application.Count(&b.device), 3);
    const QwInfo& r = *b.device.Record();
    for (uint32_t e = 0; e < 4; ++e) {
        EXPECT_FLOAT_EQ(r.get(qwinfo::v_range).value(e), 150.0f) << e;
        EXPECT_EQ(r.get(qwinfo::ext_sensor).value(e), 1) << e;
        EXPECT_FLOAT_EQ(r.get(qwinfo::c_ext_range).value(e), 2.0f) << e;
        EXPECT_EQ(r.get(qwinfo::sync).value(e), 3) << e;
        EXPECT_EQ(r.get(qwinfo::u_mode).value(e), 2) << e;
    }
    float range = 0;
    EXPECT_EQ(c.GetInputVoltageRange(3, range), 0);
    EXPECT_FLOAT_EQ(range, 150.0f);
    EXPECT_EQ(c.SetInputCurrentRangeDirectAll(1.0f), 0);
    EXPECT_EQ(r.get(qwinfo::ext_sensor).value(2), 0);
    EXPECT_FLOAT_EQ(r.get(qwinfo::c_range).value(2), 1.0f);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevice, ReadsTheSettingsInTheirOrder)
{
    Watchdog watchdog(120s, "settings order");
    const char* data = std::getenv("ORVIX_DATA_DIR");
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(data) + "/qwsim_commands.log";
    StderrToFile capture(path);
    BenchOf<device::QwDevice> b({"--elements", "4", "--verbose"}, L"QW720");
    capture.Restore();
    ASSERT_TRUE(b.Connect());
    std::vector<std::string> expected = {"*CLS",   "*IDN?",       ":SYSTem:CHANnel:COUNt?",
                                         ":RATE?", ":STORe:STOP", ":STORe:RESET"};
    auto perElement = [&](const char* format) {
        for (int e = 1; e <= 4; ++e) {
            char text[96];
            std::snprintf(text, sizeof text, format, e);
            expected.emplace_back(text);
        }
    };
    for (const char* format : {":INPut:VOLTage:RANGe:ELEment%d?", ":INPUT:CURRENT:RANGE:ELEMent%d?",
                               ":INPut:VOLTage:AUTO:ELEMent%d?", ":INPUT:CURRENT:AUTO:ELEMENT%d?",
                               ":INPut:VOLTage:MODE:ELEMent%d?", ":INPUT:CURRENT:MODE:ELEMENT%d?",
                               ":INPut:SYNChronize:ELEMent%d?"})
        perElement(format);
    expected.insert(expected.end(), {":HARMonics:ORDer?", ":DISP:MODE?"});
    for (const char* format :
         {":INPut:VOLTage:MINirange:ELEMent%d?", ":INPut:CURRent:MINirange:ELEMent%d?",
          ":INPUT:CURRENT:RANGE:ELEMent%d?", ":INPut:CURRent:EXTSensor:MINirange:ELEMent%d?",
          ":INPut:CURRent:EXTSensor:ELEMent%d?", ":INPUT:CURRENT:SRATIO:ELEMENT%d?"})
        perElement(format);
    for (int e = 1; e <= 4; ++e) {
        expected.push_back(":INPut:FILTer:VOLTage:LINE:ELEMent" + std::to_string(e) + "?");
        expected.push_back(":INPut:FILTer:CURRent:LINE:ELEMent" + std::to_string(e) + "?");
    }
    perElement(":INPut:SYNChronize:ELEMent%d?");
    expected.insert(expected.end(), {":HARMonics1:PLLSource?", ":SYSTem:UPDAte:DEVName?",
                                     ":SYSTem:UPDAte:FOPTion?", ":SYSTem:UPDAte:IOPTion?",
                                     ":SYSTem:CHANnel:ALL?", ":SYSTem:VERSion:CARD1?", ":INPut:WIRing?"});
    for (int f = 1; f <= 20; ++f)
        expected.push_back(":MEASURE:FUNCTION" + std::to_string(f) + "?");
    expected.insert(expected.end(), {":MOTor:SPEed:SCALing?", ":MOTor:POLE?", ":HOLD?"});
    std::string missing;
    EXPECT_TRUE(InOrder(LoggedHeaders(path), expected, missing)) << "missing or out of order: " << missing;
    EXPECT_TRUE(b.device.Close(true));
}
