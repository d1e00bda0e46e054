#pragma once

#include <cstdint>
#include <memory>

// The few libusb-1.0 facilities the USB transport uses, behind an interface so that tests can put a
// scripted device in place of the bus. Results are libusb's: 0 for success, a negative libusb error code
// otherwise (the two the transport's callers meet most are below).
namespace compat::usb {

constexpr int kUsbErrorNoDevice = -4; // LIBUSB_ERROR_NO_DEVICE: the device went away
constexpr int kUsbErrorTimeout = -7;  // LIBUSB_ERROR_TIMEOUT

// An opened device. Closing it is destroying it.
class UsbDeviceHandle {
public:
    virtual ~UsbDeviceHandle() = default;
    virtual int ClaimInterface(int number) = 0;
    virtual int ReleaseInterface(int number) = 0;
    // A synchronous bulk transfer on `endpoint` (bit 7 set: device to host). `transferred` gets the bytes
    // moved, also when the transfer failed part way.
    virtual int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                             unsigned timeoutMs) = 0;
};

// The bus, on libusb's default context.
class UsbBus {
public:
    virtual ~UsbBus() = default;
    // Initialises (Init) and gives back (Exit) the default context; they pair like libusb_init/exit.
    virtual int Init() = 0;
    virtual void Exit() = 0;
    // Whether an attached device's descriptor carries these ids.
    virtual bool HasDevice(uint16_t vendorId, uint16_t productId) = 0;
    // Opens the first device with these ids, with kernel drivers detached automatically while an
    // interface is claimed. Null when it cannot be opened.
    virtual std::unique_ptr<UsbDeviceHandle> OpenDevice(uint16_t vendorId, uint16_t productId) = 0;
};

// The real bus, through libusb-1.0.
std::unique_ptr<UsbBus> CreateLibusbBus();

} // namespace compat::usb
