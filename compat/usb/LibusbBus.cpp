/*
 * Forwards the bus interface to libusb-1.0, passing the codes of initialisation, claims and
 * transfers through unchanged. OpenDevice wraps an opened handle in an object that owns it.
 * Everything runs on the default context (nullptr), so Init must succeed before a lookup or an
 * open, and opened devices must be destroyed before Exit.
 */
#include "compat/usb/UsbBus.h"

#include <libusb.h>

namespace compat::usb {

// The header spells these codes out to stay free of libusb.h; a mismatch stops the build here.
static_assert(kUsbErrorNoDevice == LIBUSB_ERROR_NO_DEVICE);
static_assert(kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT);

namespace {

class LibusbDevice final : public UsbDeviceHandle {
public:
    explicit LibusbDevice(libusb_device_handle* handle) : m_handle(handle) {}
    ~LibusbDevice() override { libusb_close(m_handle); }
    // A copy would close the same handle twice.
    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

    int ClaimInterface(int number) override { return libusb_claim_interface(m_handle, number); }
    int ReleaseInterface(int number) override { return libusb_release_interface(m_handle, number); }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override
    {
        return libusb_bulk_transfer(m_handle, endpoint, data, length, transferred, timeoutMs);
    }

private:
    libusb_device_handle* m_handle;
};

class LibusbBus final : public UsbBus {
public:
    int Init() override { return libusb_init(nullptr); }
    void Exit() override { libusb_exit(nullptr); }

    bool HasDevice(uint16_t vendorId, uint16_t productId) override
    {
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(nullptr, &list);
        // A negative count is an error code and leaves no list to free.
        if (count < 0)
            return false;
        bool found = false;
        for (ssize_t i = 0; i < count && !found; ++i) {
            libusb_device_descriptor descriptor{};
            // A device whose descriptor cannot be read counts as no match.
            found = libusb_get_device_descriptor(list[i], &descriptor) == 0 &&
                    descriptor.idVendor == vendorId && descriptor.idProduct == productId;
        }
        // The 1 also drops the reference held on each listed device.
        libusb_free_device_list(list, 1);
        return found;
    }

    std::unique_ptr<UsbDeviceHandle> OpenDevice(uint16_t vendorId, uint16_t productId) override
    {
        libusb_device_handle* handle = libusb_open_device_with_vid_pid(nullptr, vendorId, productId);
        // Null means absent or not openable; HasDevice opens nothing, so it can tell these apart.
        if (!handle)
            return nullptr;
        // Not every platform can detach kernel drivers; claiming then tells whether the interface is free.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        return std::make_unique<LibusbDevice>(handle);
    }
};

} // namespace

std::unique_ptr<UsbBus> CreateLibusbBus()
{
    return std::make_unique<LibusbBus>();
}

} // namespace compat::usb
