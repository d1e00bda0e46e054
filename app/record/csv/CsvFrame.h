#pragma once

// What the CSV grammar builds while it reads one record: the sections of the record's frame, held as plain
// value tables until the record is complete and then laid out once into the frame holder's three records
// (MaterializeCsvFrame). Each section line starts a frame of its own, which the grammar merges into the
// record's frame; harmonic arrays, motor values and IEC tables belong to the processed values, so a later
// "<Data>" section, which replaces the processed values, drops them, while the header and the waveforms
// stay.

#include "app/record/Frame.h"
#include "base/records/QwDataEx.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace record {

// Item kinds, one per section of a record.
enum CsvKind : int {
    kCsvNormal = 0,
    kCsvHarmonic = 1,
    kCsvFlicker = 2,
    kCsvCycle = 3,
    kCsvMotor = 4,
    kCsvWave = 5,
    kCsvIec = 6,
    kCsvFft = 7,
};

// One measured item of a section: id (kind 0: the item-table id 2 to 99; other kinds: the name's position
// in the kind's list), kind, and 0-based element (channel, group or function number). id -1: unknown name.
struct CsvItem {
    int id = -1;
    int kind = kCsvNormal;
    int element = 0;
};

inline constexpr uint32_t kCsvHarmonicOrders = 128;
inline constexpr uint32_t kCsvHarmonicArrays = 17;
inline constexpr uint32_t kCsvWaveSamples = 2182;
inline constexpr uint32_t kCsvIecSubgroups = 257;
inline constexpr uint32_t kCsvIecSpectra = 1024;

// The harmonic arrays of n channels (kCsvHarmonicArrays of kCsvHarmonicOrders each); an array takes room
// when values are first stored into it (a record names a few of them), the others are all 0.
struct CsvHarmonicArrays {
    explicit CsvHarmonicArrays(uint32_t n) : channels(n), slots(size_t(n) * kCsvHarmonicArrays, -1) {}
    // The array of a channel and position for its first `count` orders, made (all 0) when it has none yet.
    float* array(uint32_t channel, uint32_t position, uint32_t count)
    {
        int32_t& slot = slots[size_t(channel) * kCsvHarmonicArrays + position];
        if (slot < 0) {
            slot = static_cast<int32_t>(lengths.size());
            values.resize(values.size() + kCsvHarmonicOrders);
            lengths.push_back(0);
        }
        lengths[size_t(slot)] = std::max(lengths[size_t(slot)], std::min(count, kCsvHarmonicOrders));
        return values.data() + size_t(slot) * kCsvHarmonicOrders;
    }
    // The orders of an array up to the last one values were stored into (the rest are 0); empty when none
    // were.
    std::span<const float> stored(uint32_t channel, uint32_t position) const
    {
        const int32_t slot = slots[size_t(channel) * kCsvHarmonicArrays + position];
        if (slot < 0)
            return {};
        return {values.data() + size_t(slot) * kCsvHarmonicOrders, lengths[size_t(slot)]};
    }
    uint32_t channels;
    std::vector<int32_t> slots; // per channel and position: the array's place in values, -1 for none
    std::vector<float> values;
    std::vector<uint32_t> lengths; // per array: the orders values were stored into
};

struct CsvIecTables {
    explicit CsvIecTables(uint32_t n)
        : channels(n), subgroups(size_t(n) * kCsvIecSubgroups), interSubgroups(size_t(n) * kCsvIecSubgroups),
          spectra(size_t(n) * kCsvIecSpectra), states(n), interStates(n)
    {
    }
    uint32_t channels;
    std::vector<QwIecHarmonic> subgroups, interSubgroups;
    std::vector<QwIecPowerSpec> spectra;
    std::vector<QwIecHrmState> states;
    std::vector<QwIecInterHrmState> interStates;
};

// The processed values of a record for n channels and g groups, as doubles by record and byte offset.
struct ORVIX_EXPORT CsvProcessed {
    CsvProcessed(uint32_t n, uint32_t g);
    // The double at a byte offset of record `index` of a kind of record, null outside the tables.
    double* slot(QwDataExRecord record, uint32_t index, uint32_t offset);

    uint32_t channels, groups;
    std::vector<double> normal, power, harmonic, integ, sigma, integGroups;
    std::array<double, 20> user{};
    std::unique_ptr<CsvHarmonicArrays> harmonicArrays;
    std::optional<QwMotorData> motor;
    std::unique_ptr<CsvIecTables> iec;
};

// Waveforms kept as their values until the frame is laid out: then the sample record for `channels` is made
// once, where the frame's records go, and each item's values are stored into it in the order read; the
// record is the one storing them while reading gives, without a second record to copy from.
struct CsvWaves {
    uint32_t channels = 0;
    std::vector<CsvItem> items;
    std::vector<size_t> ends; // where the values of each item end
    std::vector<double> values;
};

struct CsvFrame {
    std::optional<QW_DATA_HDR> header;
    std::optional<QW_DATA> samples;
    std::unique_ptr<CsvProcessed> processed;
    std::optional<CsvWaves> waves; // in place of samples
};

// Lays the record out into the holder's records (each replaces the holder's record of that kind), in the
// holder's pool when it has one. A processed record that cannot be made for its counts is left out. False
// (the holder keeps what it had) when the pool has no room for the records.
ORVIX_EXPORT bool MaterializeCsvFrame(CsvFrame& source, qwdata::qwdata_frame& target);

// The 0-based element of an item's number (1-based); the lowest number stays the lowest element (a
// negative element, which stores nothing) instead of overflowing.
constexpr int CsvElementOf(int32_t number)
{
    return number == INT32_MIN ? INT32_MIN : number - 1;
}

// The item of a name (8-bit instrument text) in the kind's list: the last name that matches, id -1 when
// none does; element 0.
ORVIX_EXPORT CsvItem FindCsvItemByName(std::string_view name, int kind);

// Stores the values of one item into the frame, as the item's kind says; 1 when it ran, 0 without a frame
// or values.
ORVIX_EXPORT int StoreCsvItemValues(CsvFrame* frame, std::span<const double> values, const CsvItem& item);
ORVIX_EXPORT int StoreCsvItemValues(CsvFrame* frame, const std::vector<double>& values, const CsvItem& item);
ORVIX_EXPORT int StoreCsvItemValue(CsvFrame* frame, double value, const CsvItem& item);

// The harmonic array a harmonic item's `count` values go to (made when it has none yet), null for an item
// that stores none (another kind, an unknown name, an element beyond the frame's, a frame without arrays).
float* CsvHarmonicArrayOf(CsvFrame& frame, const CsvItem& item, uint32_t count);

// The values of one line under its items: item k (from `first` on) gets number k - shift (unsigned, so a
// shift of -1 gives item k the number k + 1), 0 when the line is short.
void StoreCsvLine(CsvFrame* frame, const std::vector<CsvItem>& items, std::span<const double> numbers,
                  size_t first, size_t shift);

// The record time fields of a date line and of a time with its milliseconds (whole milliseconds within
// 16 bits, else 0); numbers are cut to 16 bits as the time fields hold them.
void SetCsvDate(QwFrameTime& time, int32_t year, int32_t month, int32_t day);
void SetCsvTime(QwFrameTime& time, int32_t hour, int32_t minute, int32_t second, double milliseconds);

} // namespace record
