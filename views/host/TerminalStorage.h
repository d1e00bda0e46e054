#pragma once

// The QW750 series' own storage, run for a live view: Start sets the instrument's storage up step by step
// (files of 50 limited by size, every frame, float files named by the PC's clock to the second, all
// measured items and waveforms) and starts it; Reset stops and resets it. Each step whose setting the
// instrument reads back differently counts as failed, and the first failure ends the sequence with its
// text for the user. User-interface thread only.

#include <string>

class IDevice;

namespace views {

class TerminalStorage {
public:
    // Keeps the device and the view name (the requester of Connect); false without a device.
    bool Bind(IDevice* device, const std::wstring& viewName);
    // The start sequence; false with the text to show. withDataType also stores "NWAVE" items.
    bool Start(bool withDataType, std::wstring& text);
    // Resets the storage; false without text when the device is not connected or has no controller, and
    // false with "重置存储失败!" when the instrument refuses.
    bool Reset(std::wstring& text);
    // The name the last start gave the run's files: year, month, day, hour, minute, second, each after
    // the year in two digits, so that runs of different seconds never share a name.
    const std::wstring& GetFileName() const { return m_fileName; }

    // The storage name for a local time (fields as struct tm holds them).
    static std::wstring MakeFileName(int year, int month, int day, int hour, int minute, int second);

private:
    IDevice* m_device = nullptr;
    std::wstring m_fileName;
    std::wstring m_viewName;
};

} // namespace views
