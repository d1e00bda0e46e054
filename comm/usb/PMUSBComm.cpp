#include "comm/usb/PMUSBComm.h"

#include "base/ProgramFolder.h"
#include "base/bytes/Codec.h"
#include "comm/IBaseComm.h"
#include "comm/TransportParams.h"
#include "compat/ini/PrivateProfile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace BASE_COMM::PM_USB_COMM {

namespace {

constexpr uint8_t kControlOut = 0x01;
constexpr uint8_t kControlIn = 0x81;
constexpr uint8_t kDataOut = 0x02;
constexpr uint8_t kDataIn = 0x82;
constexpr int kWordSize = 8;
// The instrument needs a moment between transfers.
constexpr auto kPauseAfterTransfer = std::chrono::milliseconds(5);

bool readSetting(const char* key, uint32_t& out)
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    const std::string text = compat::GetProfileText("USB", key, "", ini);
    // Decimal, or hexadecimal after "0x": a leading zero does not make the number octal.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    uint32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last)
        return false;
    out = value;
    return true;
}

} // namespace

PMUSBComm::PMUSBComm() : PMUSBComm(compat::usb::CreateLibusbBus()) {}

PMUSBComm::PMUSBComm(std::unique_ptr<compat::usb::UsbBus> bus)
    : m_bus(std::move(bus)), m_reply(kReplyCapacity)
{
}

PMUSBComm::~PMUSBComm()
{
    Close();
    if (m_initialised)
        m_bus->Exit();
}

void PMUSBComm::Release()
{
    delete this;
}

bool PMUSBComm::loadWords(Words& out)
{
    Words w;
    if (!readSetting("AnnounceTag", w.announce) || !readSetting("AcknowledgeTag", w.acknowledge) ||
        !readSetting("ReadyValue", w.ready) || !readSetting("AbortValue", w.abort))
        return false;
    // The tags must tell the words apart, and so must ready and abort after the acknowledge tag.
    if (w.announce == w.acknowledge || w.ready == w.abort)
        return false;
    out = w;
    return true;
}

int PMUSBComm::Open(const Utility::SmartPtr<Utility::MemBuffer>& params)
{
    if (!params)
        return kCommNotOpen;
    USB_PARAM block;
    // A block shorter than its layout is refused like one without data: its bytes cannot be trusted.
    if (!DecodeParam(params->GetBuffer(), params->GetSize(), block))
        return kCommBadArgument;
    Words words;
    if (!loadWords(words))
        return kCommLinkDown;
    // One initialisation per object, given back when it is destroyed.
    if (!m_initialised) {
        if (m_bus->Init() != 0)
            return kCommLinkDown;
        m_initialised = true;
    }
    if (m_device)
        Close();
    m_words = words;
    m_interface = block.interfaceNumber;
    m_vendorId = block.vendorId;
    m_productId = block.productId;
    if (!m_bus->HasDevice(m_vendorId, m_productId))
        return kCommLinkDown;
    auto device = m_bus->OpenDevice(m_vendorId, m_productId);
    if (!device || device->ClaimInterface(m_interface) != 0)
        return kCommLinkDown;
    m_device = std::move(device);
    m_pendingOffset = 0;
    m_pendingCount = kReplyCapacity;
    return 0;
}

int PMUSBComm::Close()
{
    if (m_device) {
        m_device->ReleaseInterface(m_interface);
        m_device.reset();
    }
    m_pendingOffset = 0;
    m_pendingCount = kReplyCapacity;
    return 0;
}

int PMUSBComm::Control(int, int*)
{
    return 0;
}

int PMUSBComm::bulk(uint8_t endpoint, uint8_t* data, int length, int* transferred)
{
    *transferred = 0;
    const unsigned timeout = static_cast<unsigned>((endpoint & 0x80) ? m_readTimeoutMs : m_writeTimeoutMs);
    int result = m_device->BulkTransfer(endpoint, data, length, transferred, timeout);
    std::this_thread::sleep_for(kPauseAfterTransfer);
    return result;
}

bool PMUSBComm::sendWord(uint32_t first, uint32_t second)
{
    uint8_t word[kWordSize];
    bytes::Codec<uint32_t>::write(word, first);
    bytes::Codec<uint32_t>::write(word + 4, second);
    int moved = 0;
    return bulk(kControlOut, word, kWordSize, &moved) == 0 && moved == kWordSize;
}

bool PMUSBComm::receiveWord(uint32_t& first, uint32_t& second)
{
    uint8_t word[kWordSize] = {};
    int moved = 0;
    if (bulk(kControlIn, word, kWordSize, &moved) != 0 || moved != kWordSize)
        return false;
    first = bytes::Codec<uint32_t>::read(word);
    second = bytes::Codec<uint32_t>::read(word + 4);
    return true;
}

bool PMUSBComm::receiveAcknowledge()
{
    uint32_t tag = 0, value = 0;
    return receiveWord(tag, value) && tag == m_words.acknowledge && value == m_words.ready;
}

int PMUSBComm::Write(const void* buf, int len)
{
    if (!m_device)
        return kCommNotOpen;
    if (!buf || len <= 0)
        return kCommBadArgument;
    if (!sendWord(m_words.announce, static_cast<uint32_t>(len)) || !receiveAcknowledge())
        return kCommLinkDown;
    int moved = 0;
    // The transfer only reads the caller's bytes.
    auto* data = static_cast<uint8_t*>(const_cast<void*>(buf));
    if (bulk(kDataOut, data, len, &moved) != 0 || moved < len) {
        sendWord(m_words.acknowledge, m_words.abort);
        return kCommLinkDown;
    }
    return receiveAcknowledge() ? len : kCommLinkDown;
}

// Gives out the pending part of the reply: all of it when it fits, else len - 1 bytes (at least one, so
// that a one-byte reader still moves on).
int PMUSBComm::handOut(void* buf, int len)
{
    if (m_pendingCount < len) {
        std::memcpy(buf, m_reply.data() + m_pendingOffset, static_cast<size_t>(m_pendingCount));
        int n = m_pendingCount;
        m_pendingOffset = 0;
        m_pendingCount = kReplyCapacity;
        return n;
    }
    int n = std::max(len - 1, 1);
    std::memcpy(buf, m_reply.data() + m_pendingOffset, static_cast<size_t>(n));
    m_pendingOffset += n;
    m_pendingCount -= n;
    if (m_pendingCount == 0) {
        m_pendingOffset = 0;
        m_pendingCount = kReplyCapacity;
    }
    return n;
}

int PMUSBComm::Read(void* buf, int len)
{
    if (!m_device)
        return kCommLinkDown;
    if (!buf || len <= 0)
        return kCommBadArgument;
    if (m_pendingOffset != 0)
        return handOut(buf, len);

    std::fill(m_reply.begin(), m_reply.end(), 0);
    uint32_t tag = 0, announced = 0;
    if (!receiveWord(tag, announced) || tag != m_words.announce)
        return kCommLinkDown;
    // A reply longer than the buffer cannot be taken whole: the instrument is told to drop it.
    if (announced > static_cast<uint32_t>(kReplyCapacity)) {
        sendWord(m_words.acknowledge, m_words.abort);
        return kCommLinkDown;
    }
    const int expected = static_cast<int>(announced);
    if (!sendWord(m_words.acknowledge, m_words.ready))
        return kCommLinkDown;
    int total = 0;
    while (total < expected) {
        // Each transfer may bring up to the announced length, but never more than the room left.
        int ask = std::min(expected, kReplyCapacity - total);
        int moved = 0;
        if (bulk(kDataIn, m_reply.data() + total, ask, &moved) != 0 || moved <= 0 || moved > ask) {
            sendWord(m_words.acknowledge, m_words.abort);
            return kCommLinkDown;
        }
        total += moved;
        // More than announced: the reply and what follows it cannot be told apart.
        if (total > expected) {
            sendWord(m_words.acknowledge, m_words.abort);
            return kCommLinkDown;
        }
    }
    if (!sendWord(m_words.acknowledge, m_words.ready))
        return kCommLinkDown;
    m_pendingOffset = 0;
    m_pendingCount = expected;
    if (expected < len) {
        std::memcpy(buf, m_reply.data(), static_cast<size_t>(expected));
        m_pendingCount = kReplyCapacity;
        return expected;
    }
    return handOut(buf, len);
}

} // namespace BASE_COMM::PM_USB_COMM
