// The USB transport over a scripted bus: the test plays the instrument's side of the framing and checks
// the transfers the transport makes, in order.
#include "base/ProgramFolder.h"
#include "comm/IBaseComm.h"
#include "comm/TransportParams.h"
#include "comm/usb/PMUSBComm.h"
#include "comm/usb/USBComm.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/usb/UsbBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using BASE_COMM::BaseCommPtr;
using BASE_COMM::kCommBadArgument;
using BASE_COMM::kCommLinkDown;
using BASE_COMM::kCommNotOpen;
using compat::usb::kUsbErrorNoDevice;
using compat::usb::kUsbErrorTimeout;

namespace {

// The firmware constants as the settings give them for these tests.
constexpr uint32_t kAnnounce = 0x5A5A0001;
constexpr uint32_t kAcknowledge = 0x5A5A0002;
constexpr uint32_t kReady = 0x00000011;
constexpr uint32_t kAbort = 0x000000EE;

using Bytes = std::vector<uint8_t>;

Bytes word(uint32_t first, uint32_t second)
{
    Bytes w(8);
    for (int i = 0; i < 4; ++i) {
        w[i] = static_cast<uint8_t>(first >> (8 * i));
        w[4 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    return w;
}

struct Transfer {
    uint8_t endpoint;
    Bytes data; // sent (OUT) or delivered (IN)
    bool operator==(const Transfer&) const = default;
};

std::string describe(const std::vector<Transfer>& transfers)
{
    std::string text;
    for (const auto& t : transfers) {
        char head[32];
        snprintf(head, sizeof head, "[%02x:%zu", t.endpoint, t.data.size());
        text += head;
        if (t.data.size() == 8)
            for (uint8_t b : t.data) {
                snprintf(head, sizeof head, " %02x", b);
                text += head;
            }
        text += "] ";
    }
    return text;
}

// What the instrument answers on one transfer: bytes to deliver (IN) or to accept (OUT, -1 = all), and
// the transfer's libusb result.
struct Step {
    Bytes deliver;
    int accept = -1;
    int result = 0;
};

// The scripted instrument, shared by the test and the bus the transport owns.
struct Instrument {
    uint16_t vendorId = 0x1234;
    uint16_t productId = 0x5678;
    bool openFails = false;
    int claimResult = 0;
    int inits = 0, exits = 0;
    std::vector<int> claimed, released;
    int openDevices = 0;
    // Scripted answers per endpoint; an IN endpoint without one times out, an OUT endpoint accepts all.
    std::deque<Step> in81, in82, out01, out02;
    std::vector<Transfer> transfers;
    std::vector<unsigned> timeouts;
};

class ScriptedDevice final : public compat::usb::UsbDeviceHandle {
public:
    explicit ScriptedDevice(std::shared_ptr<Instrument> i) : m_i(std::move(i)) { ++m_i->openDevices; }
    ~ScriptedDevice() override { --m_i->openDevices; }
    int ClaimInterface(int number) override
    {
        m_i->claimed.push_back(number);
        return m_i->claimResult;
    }
    int ReleaseInterface(int number) override
    {
        m_i->released.push_back(number);
        return 0;
    }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override
    {
        m_i->timeouts.push_back(timeoutMs);
        auto& queue = endpoint == 0x81   ? m_i->in81
                      : endpoint == 0x82 ? m_i->in82
                      : endpoint == 0x01 ? m_i->out01
                                         : m_i->out02;
        Step step;
        if (!queue.empty()) {
            step = queue.front();
            queue.pop_front();
        } else if (endpoint & 0x80) {
            step.result = kUsbErrorTimeout;
        }
        if (endpoint & 0x80) {
            int n = std::min<int>(length, static_cast<int>(step.deliver.size()));
            if (n > 0)
                std::memcpy(data, step.deliver.data(), static_cast<size_t>(n));
            *transferred = n;
            m_i->transfers.push_back({endpoint, Bytes(data, data + n)});
        } else {
            int n = step.accept < 0 ? length : std::min(length, step.accept);
            *transferred = step.result == 0 || step.accept >= 0 ? n : 0;
            m_i->transfers.push_back({endpoint, Bytes(data, data + *transferred)});
        }
        return step.result;
    }

private:
    std::shared_ptr<Instrument> m_i;
};

class ScriptedBus final : public compat::usb::UsbBus {
public:
    explicit ScriptedBus(std::shared_ptr<Instrument> i) : m_i(std::move(i)) {}
    int Init() override
    {
        ++m_i->inits;
        return 0;
    }
    void Exit() override { ++m_i->exits; }
    bool HasDevice(uint16_t v, uint16_t p) override { return v == m_i->vendorId && p == m_i->productId; }
    std::unique_ptr<compat::usb::UsbDeviceHandle> OpenDevice(uint16_t v, uint16_t p) override
    {
        if (m_i->openFails || !HasDevice(v, p))
            return nullptr;
        return std::make_unique<ScriptedDevice>(m_i);
    }

private:
    std::shared_ptr<Instrument> m_i;
};

void writeWords()
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    const std::pair<const char*, uint32_t> words[] = {{"AnnounceTag", kAnnounce},
                                                      {"AcknowledgeTag", kAcknowledge},
                                                      {"ReadyValue", kReady},
                                                      {"AbortValue", kAbort}};
    for (const auto& [key, value] : words) {
        char text[16];
        snprintf(text, sizeof text, "0x%08X", value);
        ASSERT_TRUE(WritePrivateProfileString("USB", key, text, ini.c_str()));
    }
}

USB_PARAM block(uint16_t vendorId = 0x1234, uint16_t productId = 0x5678, int interfaceNumber = 2)
{
    USB_PARAM p;
    p.interfaceNumber = interfaceNumber;
    p.vendorId = vendorId;
    p.productId = productId;
    return p;
}

class LinkwayUsb : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWords();
        m_i = std::make_shared<Instrument>();
        m_comm.reset(new BASE_COMM::USBComm(
            new BASE_COMM::PM_USB_COMM::PMUSBComm(std::make_unique<ScriptedBus>(m_i))));
    }
    void open()
    {
        ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
        m_i->transfers.clear();
        m_i->timeouts.clear();
    }
    // The instrument's acknowledge word, scripted on 0x81.
    void acknowledge() { m_i->in81.push_back({word(kAcknowledge, kReady)}); }

    std::shared_ptr<Instrument> m_i;
    BaseCommPtr m_comm;
};

TEST_F(LinkwayUsb, WriteOf20BytesIsAnnouncedAcknowledgedSentAndAcknowledged)
{
    open();
    acknowledge();
    acknowledge();
    const std::string command = ":NUMERIC:NORMAL:VAL?";
    ASSERT_EQ(command.size(), 20u);
    EXPECT_EQ(m_comm->Write(command.data(), 20, 4), 20);
    const std::vector<Transfer> expected = {
        {0x01, word(kAnnounce, 20)},
        {0x81, word(kAcknowledge, kReady)},
        {0x02, Bytes(command.begin(), command.end())},
        {0x81, word(kAcknowledge, kReady)},
    };
    EXPECT_EQ(m_i->transfers, expected) << describe(m_i->transfers);
    // 1000 ms on the OUT endpoints, 2000 ms on the IN endpoints.
    EXPECT_EQ(m_i->timeouts, (std::vector<unsigned>{1000, 2000, 1000, 2000}));
}

TEST_F(LinkwayUsb, Reply5000ReadWith4096ComesOutAs4095Then905)
{
    open();
    Bytes reply(5000);
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<uint8_t>('0' + i % 10);
    m_i->in81.push_back({word(kAnnounce, 5000)});
    // The data arrives in two transfers; both are assembled and acknowledged once.
    m_i->in82.push_back({Bytes(reply.begin(), reply.begin() + 3000)});
    m_i->in82.push_back({Bytes(reply.begin() + 3000, reply.end())});

    std::vector<uint8_t> buf(4096);
    ASSERT_EQ(m_comm->Read(buf.data(), 4096), 4095);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 4095, reply.begin()));
    const std::vector<Transfer> expected = {
        {0x81, word(kAnnounce, 5000)},
        {0x01, word(kAcknowledge, kReady)},
        {0x82, Bytes(reply.begin(), reply.begin() + 3000)},
        {0x82, Bytes(reply.begin() + 3000, reply.end())},
        {0x01, word(kAcknowledge, kReady)},
    };
    EXPECT_EQ(m_i->transfers, expected) << describe(m_i->transfers);

    m_i->transfers.clear();
    ASSERT_EQ(m_comm->Read(buf.data(), 4096), 905);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 905, reply.begin() + 4095));
    EXPECT_TRUE(m_i->transfers.empty());

    // The next read waits for a new announce word: none comes within the time-out.
    EXPECT_EQ(m_comm->Read(buf.data(), 4096), kCommLinkDown);
}

TEST_F(LinkwayUsb, SmallReplyFitsWhole)
{
    open();
    m_i->in81.push_back({word(kAnnounce, 12)});
    m_i->in82.push_back({Bytes{'+', '1', '.', '0', '0', 'E', '+', '0', '0', ',', '0', '\n'}});
    char buf[64];
    ASSERT_EQ(m_comm->Read(buf, sizeof buf), 12);
    EXPECT_EQ(std::string(buf, 12), "+1.00E+00,0\n");
}

// The firmware words are read as decimal, or as hexadecimal after 0x: a decimal written with leading
// zeros is still decimal.
TEST_F(LinkwayUsb, FirmwareWordsAreDecimalOrHexadecimal)
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    ASSERT_TRUE(WritePrivateProfileString("USB", "ReadyValue", "0017", ini.c_str())); // 17 = kReady
    ASSERT_TRUE(WritePrivateProfileString("USB", "AcknowledgeTag", "1515847682", ini.c_str()));
    open();
    m_i->in81.push_back({word(kAnnounce, 2)});
    m_i->in82.push_back({Bytes{'1', '\n'}});
    char buf[8];
    ASSERT_EQ(m_comm->Read(buf, sizeof buf), 2);
    ASSERT_EQ(m_i->transfers.size(), 4u);
    EXPECT_EQ(m_i->transfers[1], (Transfer{0x01, word(kAcknowledge, kReady)})) << describe(m_i->transfers);

    // Neither octal nor trailing text nor a sign is taken.
    for (const char* bad : {"0x", "12abc", "-1", "+5", "0x1FFFFFFFF", "4294967296"}) {
        ASSERT_TRUE(WritePrivateProfileString("USB", "ReadyValue", bad, ini.c_str()));
        EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), kCommLinkDown) << bad;
    }
}

// Each failure of the framing: the Write or Read result, and the transfers after the failure point.
TEST_F(LinkwayUsb, FramingFailures)
{
    const std::string command(20, 'c');
    char buf[256];

    // The instrument answers the announce word with something else: no data goes out.
    open();
    m_i->in81.push_back({word(kAcknowledge, kAbort)});
    EXPECT_EQ(m_comm->Write(command.data(), 20, 0), kCommLinkDown);
    EXPECT_EQ(m_i->transfers.size(), 2u);

    // A control word cut short.
    open();
    m_i->in81.push_back({Bytes(4, 0)});
    EXPECT_EQ(m_comm->Write(command.data(), 20, 0), kCommLinkDown);

    // The instrument does not answer within the time-out.
    open();
    EXPECT_EQ(m_comm->Write(command.data(), 20, 0), kCommLinkDown);
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommLinkDown);

    // A data write that falls short is aborted.
    open();
    acknowledge();
    m_i->out02.push_back({{}, 10, kUsbErrorTimeout});
    EXPECT_EQ(m_comm->Write(command.data(), 20, 0), kCommLinkDown);
    ASSERT_EQ(m_i->transfers.size(), 4u);
    EXPECT_EQ(m_i->transfers[3], (Transfer{0x01, word(kAcknowledge, kAbort)}));

    // A data read that fails is aborted.
    open();
    m_i->in81.push_back({word(kAnnounce, 100)});
    m_i->in82.push_back({Bytes(64, 'x')});
    m_i->in82.push_back({{}, -1, kUsbErrorTimeout});
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommLinkDown);
    EXPECT_EQ(m_i->transfers.back(), (Transfer{0x01, word(kAcknowledge, kAbort)}));

    // A reply announced larger than the reply buffer is refused before any data moves.
    open();
    m_i->in81.push_back({word(kAnnounce, 30001)});
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommLinkDown);
    EXPECT_EQ(m_i->transfers.back(), (Transfer{0x01, word(kAcknowledge, kAbort)}));
    EXPECT_EQ(m_i->transfers.size(), 2u);

    // A read that starts with anything but an announce word.
    open();
    m_i->in81.push_back({word(kAcknowledge, kReady)});
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommLinkDown);
    EXPECT_EQ(m_i->transfers.size(), 1u);
}

TEST_F(LinkwayUsb, DisconnectedDevice)
{
    open();
    m_i->out01.push_back({{}, -1, kUsbErrorNoDevice});
    EXPECT_EQ(m_comm->Write("*IDN?\n", 6, 0), kCommLinkDown);
    m_i->in81.push_back({{}, -1, kUsbErrorNoDevice});
    char buf[16];
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommLinkDown);
    // The next attempt to open finds no such device.
    m_i->vendorId = 0;
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), kCommLinkDown);
}

TEST_F(LinkwayUsb, OpenAndClose)
{
    auto empty = Utility::SmartPtr<Utility::MemBuffer>(new Utility::MemBuffer);
    EXPECT_EQ(m_comm->Open({}), kCommNotOpen);
    EXPECT_EQ(m_comm->Open(empty), kCommBadArgument);
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block(0x1234, 0x0001))), kCommLinkDown);
    m_i->openFails = true;
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), kCommLinkDown);
    m_i->openFails = false;
    m_i->claimResult = -6; // busy
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), kCommLinkDown);
    EXPECT_EQ(m_i->openDevices, 0); // the device that could not be claimed was closed
    m_i->claimResult = 0;

    char buf[8];
    EXPECT_EQ(m_comm->Write("x", 1, 0), kCommNotOpen);
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommLinkDown);

    ASSERT_EQ(m_comm->Open(MakeParamBlock(block(0x1234, 0x5678, 3))), 0);
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block(0x1234, 0x5678, 4))), 0);
    EXPECT_EQ(m_i->claimed, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(m_i->released, std::vector<int>{3});
    EXPECT_EQ(m_i->openDevices, 1);
    EXPECT_EQ(m_comm->Close(), 0);
    EXPECT_EQ(m_comm->Close(), 0);
    EXPECT_EQ(m_i->released, (std::vector<int>{3, 4}));
    EXPECT_EQ(m_i->openDevices, 0);

    // libusb is initialised once per object and given back once.
    EXPECT_EQ(m_i->inits, 1);
    m_comm.reset();
    EXPECT_EQ(m_i->exits, 1);
}

TEST_F(LinkwayUsb, ArgumentsControlAndSettings)
{
    open();
    char buf[8];
    int value = 7;
    EXPECT_EQ(m_comm->Read(nullptr, 8), kCommBadArgument);
    EXPECT_EQ(m_comm->Read(buf, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Write(nullptr, 1, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Write(buf, -1, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Write(buf, 0, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Control(0, nullptr), kCommBadArgument);
    EXPECT_EQ(m_comm->Control(0, &value), 0);
    EXPECT_EQ(m_comm->Control(9, &value), 0);
    EXPECT_TRUE(m_i->transfers.empty());

    // Without its four firmware words the link cannot be spoken.
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    ASSERT_TRUE(WritePrivateProfileString("USB", "AbortValue", nullptr, ini.c_str()));
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), kCommLinkDown);
    ASSERT_TRUE(WritePrivateProfileString("USB", "AbortValue", "0x11", ini.c_str())); // same as ready
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), kCommLinkDown);

    // Without a back end.
    BaseCommPtr bare(new BASE_COMM::USBComm(nullptr));
    EXPECT_EQ(bare->Open(MakeParamBlock(block())), kCommNotOpen);
    EXPECT_EQ(bare->Read(buf, 8), kCommNotOpen);
    EXPECT_EQ(bare->Write(buf, 1, 0), kCommNotOpen);
    EXPECT_EQ(bare->Control(0, &value), kCommNotOpen);
    EXPECT_EQ(bare->Close(), kCommNotOpen);
}

} // namespace
