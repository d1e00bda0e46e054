// What an instrument sends over USB: the control words that announce, acknowledge and close each
// transfer, and the data in pieces of any size. The input plays the instrument: each transfer it is asked
// for takes its answer from the input, so the framing meets every order of words, lengths, short and long
// pieces and failed transfers, while the caller reads with buffers of any size and writes in between.
#include "base/ProgramFolder.h"
#include "comm/IBaseComm.h"
#include "comm/TransportParams.h"
#include "comm/usb/PMUSBComm.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/usb/UsbBus.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The transport pauses 5 ms after every transfer for the instrument's sake; the scripted instrument needs
// no pause, and with it the fuzzer would run a few dozen inputs a second.
extern "C" int nanosleep(const struct timespec*, struct timespec*)
{
    return 0;
}

namespace {

constexpr uint32_t kAnnounce = 0x0000AA01;
constexpr uint32_t kAcknowledge = 0x0000AA02;
constexpr uint32_t kReady = 0x00000001;
constexpr uint32_t kAbort = 0x000000FF;
constexpr uint16_t kVendor = 0x1234, kProduct = 0x5678;
constexpr uint8_t kUnwritten = 0xCD;

class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    bool empty() const { return m_i >= m_n; }
    uint8_t u8() { return m_i < m_n ? m_d[m_i++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
    size_t take(uint8_t* out, size_t max)
    {
        const size_t n = std::min(max, m_n - std::min(m_i, m_n));
        std::memcpy(out, m_d + m_i, n);
        m_i += n;
        return n;
    }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

void PutWord(uint8_t* out, uint32_t first, uint32_t second)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(first >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
}

// The instrument's side of every transfer, taken from the input; an input that has run out times out.
class Device final : public compat::usb::UsbDeviceHandle {
public:
    explicit Device(Input& in) : m_in(in) {}
    int ClaimInterface(int) override { return 0; }
    int ReleaseInterface(int) override { return 0; }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred, unsigned) override
    {
        *transferred = 0;
        if (length <= 0 || !data)
            std::abort(); // the transport asked for a transfer without room
        if (m_in.empty())
            return compat::usb::kUsbErrorTimeout;
        const uint8_t choice = m_in.u8();
        if (!(endpoint & 0x80)) {
            switch (choice % 4) {
            case 1: // a part of it
                *transferred = std::min<int>(length, m_in.u8());
                return 0;
            case 2:
                return compat::usb::kUsbErrorTimeout;
            default:
                *transferred = length;
                return 0;
            }
        }
        switch (choice % 8) {
        case 0: // an announce: of a short reply, or of any length
            if (length >= 8) {
                PutWord(data, kAnnounce, (choice & 0x80) ? m_in.u32() : m_in.u16());
                *transferred = 8;
                return 0;
            }
            break;
        case 1: // ready or abort
            if (length >= 8) {
                PutWord(data, kAcknowledge, (choice & 0x80) ? kAbort : kReady);
                *transferred = 8;
                return 0;
            }
            break;
        case 2:
            return compat::usb::kUsbErrorNoDevice;
        case 3: // a transfer that fails part way
            *transferred = static_cast<int>(m_in.take(data, std::min<size_t>(length, m_in.u8())));
            return compat::usb::kUsbErrorTimeout;
        default: // a piece of data up to the room
            break;
        }
        *transferred = static_cast<int>(m_in.take(data, std::min<size_t>(length, m_in.u16())));
        return 0;
    }

private:
    Input& m_in;
};

class Bus final : public compat::usb::UsbBus {
public:
    explicit Bus(Input& in) : m_in(in) {}
    int Init() override { return 0; }
    void Exit() override {}
    bool HasDevice(uint16_t v, uint16_t p) override { return v == kVendor && p == kProduct; }
    std::unique_ptr<compat::usb::UsbDeviceHandle> OpenDevice(uint16_t, uint16_t) override
    {
        return std::make_unique<Device>(m_in);
    }

private:
    Input& m_in;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/UsbFramingFuzz.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    ::setenv("ORVIX_DATA_DIR", made, 1);
    std::filesystem::create_directories(Utility::GetConfigFolder());
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    const std::pair<const char*, uint32_t> words[] = {{"AnnounceTag", kAnnounce},
                                                      {"AcknowledgeTag", kAcknowledge},
                                                      {"ReadyValue", kReady},
                                                      {"AbortValue", kAbort}};
    for (const auto& [key, value] : words)
        if (!WritePrivateProfileString("USB", key, std::to_string(value).c_str(), ini.c_str()))
            std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using BASE_COMM::PM_USB_COMM::PMUSBComm;
    Input in(data, size);
    USB_PARAM p;
    p.vendorId = kVendor;
    p.productId = kProduct;
    auto* link = new PMUSBComm(std::make_unique<Bus>(in));
    if (link->Open(MakeParamBlock(p)) != 0)
        std::abort();
    std::vector<uint8_t> room;
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const uint8_t op = in.u8();
        if (op % 8 == 7) {
            static const uint8_t kText[] = "*IDN?\n";
            const int len = 1 + op % 6;
            if (link->Write(kText, len) > len)
                std::abort();
            continue;
        }
        // Buffers from one byte to beyond the reply's capacity.
        const int len = (op & 0x80) ? 1 + in.u16() % (PMUSBComm::kReplyCapacity + 8) : 1 + in.u8() % 32;
        room.assign(static_cast<size_t>(len) + 16, kUnwritten);
        const int n = link->Read(room.data(), len);
        if (n > len)
            std::abort(); // more than the room
        for (size_t i = static_cast<size_t>(len); i < room.size(); ++i)
            if (room[i] != kUnwritten)
                std::abort(); // written beyond the room given
    }
    link->Close();
    link->Release();
    return 0;
}
