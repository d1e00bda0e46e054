#pragma once

#include "base/bytes/Fd.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim::qw750 {

// The instrument's record files, as its storage writes them: a 448-byte header (magic 0xDFADFADF,
// version 2, the device-information length at 60, the record count at 440 and the index offset at 444),
// the device information at 448, the records one after the other, and at the end one 24-byte index entry
// {offset, length, time} per record. A set of files is named "<name>_0001.qwd", "<name>_0002.qwd", ...:
// a record that would take the open file past the size limit starts the next one (a file holds at least
// one record). A file is written under a hidden name and given its own name only when it is complete, so
// that a listing of the folder never shows a file without its index.
class RecordWriter {
public:
    // The record time: the instrument's local wall-clock time with milliseconds.
    struct Time {
        std::uint16_t year = 0, month = 0, weekday = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
        static Time Now();
        static Time At(std::chrono::system_clock::time_point at);
    };

    // limitBytes: the largest file; recordsPerFile (0 for none) the most records in one file.
    RecordWriter(std::string folder, std::string name, std::uint64_t limitBytes,
                 std::vector<std::uint8_t> deviceInfo, std::uint32_t recordsPerFile = 0);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Appends one record; false with a message when a file cannot be written (the record is lost).
    bool add(std::span<const std::uint8_t> record, const Time& time, std::string& error);
    // Completes the open file (nothing when no record went into it since the last one was completed).
    bool finish(std::string& error);

    // Complete files so far, in order.
    const std::vector<std::string>& files() const { return m_files; }

    static constexpr std::uint32_t kMagic = 0xDFADFADF;
    static constexpr std::size_t kHeaderSize = 448;
    static constexpr std::size_t kIndexEntrySize = 24;

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        Time time;
    };
    bool open(std::string& error);
    std::string path(bool hidden) const;

    std::string m_folder;
    std::string m_name;
    std::uint64_t m_limit;
    std::uint32_t m_recordsPerFile;
    std::vector<std::uint8_t> m_deviceInfo;
    bytes::Fd m_fd;
    int m_number = 0; // of the open file
    std::uint64_t m_end = 0;
    std::vector<Entry> m_index;
    std::vector<std::string> m_files;
};

// The device information of a QW750-series instrument as the tagged blob the instrument serialises
// (blocks of magic 0x11223344: general, measurement, configuration, element records, motor records and
// the fixed sections), written from the simulator's own settings.
struct DeviceInfoSettings {
    std::uint32_t elements = 7;
    std::vector<std::uint8_t> installed; // one flag per element
    std::vector<std::int32_t> wiring;    // per element: 0 1P2W, 3 3P4W, ... (the group's first element)
    std::vector<float> voltageRange;     // V, per element
    std::vector<float> currentRange;     // A, per element
    bool motor = false;
    std::uint32_t intervalMs = 500;
    std::uint32_t fftPoints = 0;
    std::uint32_t fftRate = 0;
    // The storage mode the recording was made in (byte 11 of the measurement record).
    std::uint8_t storageMode = 0;
};
std::vector<std::uint8_t> DeviceInfoBlob(const DeviceInfoSettings& settings);

} // namespace sim::qw750
