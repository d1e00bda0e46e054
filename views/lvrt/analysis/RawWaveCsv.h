#pragma once

// The raw-wave CSV files of the instrument (lines 1..10 a head, line 3 the column names, line 4 the point
// count, lines 8 and 9 the sample interval and a third value, data from line 11) and the ".dqw" cache of
// their parsed rows beside them. The cache: PointCount (int32), SampleInterval (float32), ThirdHeaderValue
// (float32), then PointCount rows of 14 doubles when the file had exactly PointCount rows; little-endian.

#include "views/lvrt/analysis/LvrtRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lvrt {

// Column kinds: 0 the time column (any name not below), 1..6 "CH1".."CH6", 7 "U", 8 "P", 9 "Q", 10 "IP",
// 11 "IQ", 12 "PF", 13 "S". The instrument writes the names between double quotes and a name matches only
// so quoted.
int RawWaveColumnKind(const char* field, size_t length);

// One field as the instrument's numbers: leading white space skipped; a digit first or second gives the
// decimal number (floating or integer mode); "------" gives 92345679872; "ERROR", "---OF-", "---OL-" and
// "NAN" give 82345680896; anything else 0.
double RawWaveNumber(const char* field, size_t length, bool integerMode);

struct RawWaveSet {
    std::vector<RawWaveRecord> records;
    int kinds[32] = {};
    int32_t PointCount = 25000;
    float SampleInterval = 0.00002f;
    float ThirdHeaderValue = 0;
};

// Progress of a read as a fraction (rows / 25000 times the weight, then the weight at the end).
using RawWaveProgress = std::function<void(double)>;

// Fills `set` from the CSV file at `path` (UTF-8). A file that cannot be opened keeps the defaults and gives
// no records. `running`, when given, is polled per row: once it is false the read stops, returns false and
// keeps the rows read.
bool ReadRideThroughCsv(RawWaveSet& set, const std::string& path, const RawWaveProgress& progress,
                        double weight, const std::atomic<bool>* running = nullptr);

// Writes the cache; false only when the file cannot be written.
bool SaveRawWaveCache(const RawWaveSet& set, const std::string& path);
// Reads a cache. False (and `set` left empty) unless the file holds the head and all PointCount rows it
// announces: a cut cache is never taken for a recording.
bool LoadRawWaveCache(RawWaveSet& set, const std::string& path);
// The cache name: the CSV name with its last extension replaced by ".dqw".
std::string RawWaveCachePath(const std::string& csvPath);
// Whether the cache beside `csvPath` can stand for it: it exists, is not older than the CSV file and is
// complete (LoadRawWaveCache then succeeds).
bool RawWaveCacheIsCurrent(const std::string& csvPath);

} // namespace lvrt
