#pragma once

// The trend view's persisted settings and their 744-byte file (Config/QW_trend under the data folder). The
// file is a flat little-endian record with no header: the display settings, the 16 trends, then how the
// trends are dealt out on the screens. The power-meter report's trend keeps the same layout, so the codec
// stands apart from the view and from Qt.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trend {

constexpr int kTrendCount = 16;
constexpr int kMaxScreens = 4;
constexpr int kItemRows = 126;
constexpr int kMaxOrder = 500;
constexpr int kTimeBaseCount = 7;
constexpr size_t kSettingsFileSize = 744;

// The largest and smallest values seen start beyond any measured value.
constexpr double kNoLargest = -9.91e37;
constexpr double kNoSmallest = 9.91e37;

// The default trace colours of trends 1 to 16 (0x00BBGGRR).
extern const std::array<uint32_t, kTrendCount> kTrendColours;

struct TrendEntry {
    int enabled = 0;
    int element = 0;
    int item = 0;
    int order = 0;
    double largest = kNoLargest;
    double smallest = kNoSmallest;
    uint32_t colour = 0;
    double lower = -100.0;
    double upper = 100.0;
};

struct TraceAssignment {
    int serial = -1;
    int screen = -1;  // -1: not dealt out yet
    int traceId = -1; // not stored: a trace exists only while the view draws
    int previous = -1;
};

struct TrendSettings {
    int allOn = 0;
    int allOff = 0;
    std::array<TrendEntry, kTrendCount> trends{};
    int autoScale = 1;
    int screenIndex = 0; // number of screens minus one
    int timeBase = 2;
    int pointMode = 0;
    int graticule = 0;
    int showLabels = 1;
    int scaleValues = 1;
    int followTime = 1;
    std::array<TraceAssignment, kTrendCount> traces{};
    int lastTraced = 0;
    int screenCount = 1;

    // The defaults of a first start: every trend off, trend n showing item row n in its own colour.
    static TrendSettings Defaults();
};

// The record's bytes, field by field.
std::vector<uint8_t> EncodeTrendSettings(const TrendSettings& s);

// The record read back onto base (which keeps what the file does not hold: elements, values seen, the
// all-on and all-off flags). Nullopt when the bytes are not exactly one record or any field lies outside
// its range, so that a damaged or foreign file never reaches the engine.
std::optional<TrendSettings> DecodeTrendSettings(std::span<const uint8_t> bytes, const TrendSettings& base);

// Loads path: the file's settings, or the defaults with the all-on flag set when there is no file, or the
// plain defaults when the file cannot be read or does not decode.
TrendSettings LoadTrendSettings(const std::string& path);

// Writes path by atomic replace: a failed save leaves the earlier file whole.
bool SaveTrendSettings(const std::string& path, const TrendSettings& s);

// <data folder>/Config/QW_trend.
std::string TrendSettingsPath();

} // namespace trend
