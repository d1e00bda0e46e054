#pragma once

#include "comm/TransportParams.h"

#include <cstdint>

class IDeviceHost;

// What the device list hands to IDevice::Create for one device. The texts belong to the caller and live
// only during the call: the device copies what it keeps.
struct DeviceCreateInfo {
    const wchar_t* appFolder = nullptr; // the program folder
    const wchar_t* id = nullptr;        // the device identity ("Name1", ...)
    const wchar_t* name = nullptr;      // the display name
    const wchar_t* model = nullptr;     // "QW760", ...
    std::int32_t comtype = 0;           // 0 Ethernet, 1 GPIB, 2 RS-232, 3 USB
    std::int32_t senvenChannel = 0;     // 1: a seven-card analyser
    TCP_PARAM ethernet;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
    // The program's services for the device; they outlive it. Null gives a device that posts no status
    // texts and connects without a dialog.
    IDeviceHost* host = nullptr;
};
