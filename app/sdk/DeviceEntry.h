#pragma once

#include <cstdint>
#include <string>

// The connection record of one device as the device list stores it and as the LAN search hands a found
// instrument to the main frame (wParam of the add-searched-device message, owned by the receiver).
struct DeviceEntry {
    std::wstring name; // the device label
    std::wstring type; // the model
    std::wstring id;
    int comtype = 0; // 0 Ethernet, 1 GPIB, 2 RS-232, 3 USB
    int senvenChannel = 0;
    char ip[16] = {}; // Ethernet address in the ANSI code page, NUL-terminated
    int port = 0;
    int gpibBoard = 0;
    int gpibPrimary = 0;
    int gpibSecondary = 0;
    int gpibTimeout = 0;
    int gpibEot = 0;
    int gpibEos = 0;
    int comPort = 0;
    int baudRate = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t parity = 0;
    std::uint8_t stopBits = 0;
    int flowControl = 0;
    int usbInterface = 0;
    std::uint16_t usbVendorId = 0;
    std::uint16_t usbProductId = 0;
};
