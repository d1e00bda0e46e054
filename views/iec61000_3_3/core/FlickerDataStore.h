#pragma once

// The updates of a flicker test and its result file (.f33).
//
// The store keeps every update of the running or loaded test (each unit's 88-byte values), the Pst values
// taken per unit, the latest Plt per unit and the IFS samples and CPF points of the last accepted Pst
// update for the curve views. Frames arrive on the device's acquisition thread while the window thread
// reads: one lock guards the frame list, the Pst lists and the buffers, and readers take copies (the frame
// list is a list of shared, immutable frames, so a copy is cheap and stays valid while frames arrive).
//
// File layout (little-endian): a 796-byte header (magic 0x46463333, unit count U, file size, frame count F,
// the CPF and frame offsets, IFS and CPF counts per unit, the result text in the ANSI code page and the
// test's 436-byte settings at 360), then U CPF blocks of 8192 bytes, then F frames of U x 88 bytes.

#include "views/iec61000_3_3/core/FlickerSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace glimmer33 {

inline constexpr uint32_t kFileMagic = 0x46463333; // "33FF"
inline constexpr size_t kFileHeaderSize = 796;
inline constexpr size_t kUnitValuesSize = 88;
inline constexpr size_t kCpfPoints = 1024;
inline constexpr size_t kCpfBlockSize = kCpfPoints * 8; // 8192
inline constexpr size_t kIfsSamples = 4800;
inline constexpr size_t kResultTextSize = 272;

// Verdicts of the evaluation; a result file's text follows them.
inline constexpr int VERDICT_FAIL = 0;
inline constexpr int VERDICT_PASS = 1;
inline constexpr int VERDICT_NOT_JUDGED = 2;
inline constexpr int VERDICT_NO_DATA = -2;

// One unit's values in one update (88 bytes in the file; the sample references at 76 and 80 are written
// as zero, they mean nothing outside the running program).
struct FlickerUnitValues {
    std::array<uint8_t, 8> head{}; // the analyser's status word and padding, carried unchanged
    double u = 0, f = 0, dc = 0, dmax = 0, dt = 0, pst = 0, plt = 0;
    uint8_t pstNew = 0, pltNew = 0;
    int32_t ifsCount = 0, cpfCount = 0;

    void Encode(std::span<uint8_t, kUnitValuesSize> out) const;
    static FlickerUnitValues Decode(std::span<const uint8_t, kUnitValuesSize> in);
};

struct CpfPoint {
    float level = 0, probability = 0; // probability in percent
};

using FrameValues = std::vector<FlickerUnitValues>; // one entry per unit, unit 0 first
using FrameList = std::vector<std::shared_ptr<const FrameValues>>;

// One update as the view hands it over: the units' values and, per unit, the update's IFS samples and CPF
// points (empty when the update carries none).
struct FlickerFrame {
    FrameValues units;
    std::vector<std::vector<float>> ifs;
    std::vector<std::vector<CpfPoint>> cpf;
};

// A result file's first 796 bytes, and the fields the result-file list reads from them.
struct FlickerFileHeader {
    std::array<uint8_t, kFileHeaderSize> raw{};
    uint32_t magic = 0, unitCount = 0, fileSize = 0, frameCount = 0;
    std::array<int32_t, kMaxUnits> ifsCount{}, cpfCount{};
    std::string resultText; // ANSI code page bytes up to the NUL
    FlickerSettings settings;

    static FlickerFileHeader Decode(std::span<const uint8_t, kFileHeaderSize> bytes);
};

// The header of the file at path; the bytes not read (all of them when it cannot be opened) are zero.
FlickerFileHeader ReadFlickerFileHeader(const std::string& path);

// The result text a file carries for a verdict: "失败" for 0, "通过" for 1 and 2, empty otherwise (UTF-8).
const char* ResultText(int verdict);

class FlickerDataStore {
public:
    FlickerDataStore();

    // Appends a copy of the frame's first unitCount units (units the frame lacks are zero). A frame
    // becomes a new Pst frame when a unit flags a new Pst and more than two frames came since the last
    // one: its flagged Pst values are taken and every unit's IFS and CPF data kept.
    void AddFrame(const FlickerFrame& frame, int unitCount);
    void Clear();

    // Writes the result file (atomically replacing an earlier one). False, with nothing written, when
    // there is no frame or the file cannot be written.
    bool SaveFile(int verdict, const std::string& path, const FlickerSettings& settings) const;
    // The same with the result text given (UTF-8; a test that ended early says so in it).
    bool SaveFile(const std::string& resultText, const std::string& path,
                  const FlickerSettings& settings) const;
    // Replaces the content with the file's; false (store cleared) for a missing, cut or damaged file.
    bool LoadFile(const std::string& path);

    FrameList Frames() const;
    size_t FrameCount() const;
    int UnitCount() const;
    std::vector<double> PstList(int unit) const;
    double Plt(int unit) const;
    std::vector<CpfPoint> Cpf(int unit) const;
    std::vector<float> Ifs(int unit) const;
    FlickerSettings Settings() const; // as the last loaded file holds them

private:
    void ClearLocked();

    mutable std::mutex lock_;
    FrameList frames_;
    std::array<std::vector<double>, kMaxUnits> pstList_;
    std::array<double, kMaxUnits> plt_{};
    int unitCount_ = 0;
    std::array<int32_t, kMaxUnits> cpfCount_{}, ifsCount_{};
    std::array<std::vector<float>, kMaxUnits> ifsBuffer_;
    std::array<std::vector<CpfPoint>, kMaxUnits> cpfBuffer_; // empty after Clear until data arrive
    uint32_t lastPstFrame_ = 0;
    FlickerSettings settings_;
};

} // namespace glimmer33
