#pragma once

#include "comm/usb/IUSBBase.h"
#include "compat/usb/UsbBus.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace BASE_COMM::PM_USB_COMM {

// The instrument's USB framing. Every data transfer is announced, acknowledged and closed by 8-byte
// control words (two little-endian 32-bit words) on the control endpoints 0x01 (out) and 0x81 (in); the
// data travels on 0x02 (out) and 0x82 (in). Every bulk transfer is followed by a 5 ms pause.
//
// The four firmware constants that mark the control words are settings: [USB] AnnounceTag,
// AcknowledgeTag, ReadyValue and AbortValue in Config/App.ini (decimal, or hexadecimal with 0x), read at
// each Open; without four distinct values the link cannot be spoken and Open fails.
class PMUSBComm final : public IUSBBase {
public:
    // Over libusb.
    PMUSBComm();
    // Over another bus (tests).
    explicit PMUSBComm(std::unique_ptr<compat::usb::UsbBus> bus);
    PMUSBComm(const PMUSBComm&) = delete;
    PMUSBComm& operator=(const PMUSBComm&) = delete;

    // Opens the device of a USB_PARAM block by vendor and product id and claims its interface. 0, or -1
    // without a block, -4 for a block without data, -3 when the device cannot be had.
    int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) override;
    // Hands out the instrument's next reply: a reply that does not fit goes out in pieces of len - 1
    // bytes, without further transfers. A byte count, -3 or -4.
    int Read(void* buf, int len) override;
    // Sends len bytes as one announced transfer. len, -1 when closed, -3 or -4.
    int Write(const void* buf, int len) override;
    int Control(int cmd, int* value) override;
    int Close() override;
    void Release() override;

    // The reply buffer's size: no reply may be longer.
    static constexpr int kReplyCapacity = 30000;

private:
    ~PMUSBComm() override;

    struct Words {
        uint32_t announce = 0;
        uint32_t acknowledge = 0;
        uint32_t ready = 0;
        uint32_t abort = 0;
    };
    static bool loadWords(Words& out);

    int bulk(uint8_t endpoint, uint8_t* data, int length, int* transferred);
    bool sendWord(uint32_t first, uint32_t second);
    bool receiveWord(uint32_t& first, uint32_t& second);
    bool receiveAcknowledge();
    int handOut(void* buf, int len);

    std::unique_ptr<compat::usb::UsbBus> m_bus;
    std::unique_ptr<compat::usb::UsbDeviceHandle> m_device;
    bool m_initialised = false;
    int m_readTimeoutMs = 2000;  // on the IN endpoints 0x81 and 0x82
    int m_writeTimeoutMs = 1000; // on the OUT endpoints 0x01 and 0x02
    int m_interface = 0;
    uint16_t m_vendorId = 0;
    uint16_t m_productId = 0;
    Words m_words;
    std::vector<uint8_t> m_reply;
    int m_pendingOffset = 0;             // 0: nothing pending
    int m_pendingCount = kReplyCapacity; // bytes of the reply still to hand out
};

} // namespace BASE_COMM::PM_USB_COMM
