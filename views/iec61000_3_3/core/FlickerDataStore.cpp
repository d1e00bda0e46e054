/*
 * Collects the per-unit values of a running flicker test and converts them to and from the binary
 * result file. AddFrame appends each update and, on an accepted Pst, refreshes the IFS and CPF
 * buffers; SaveFile lays the content out in one memory block and writes it at once, and LoadFile
 * checks a file's sizes before rebuilding the same members from it. Encode and Decode hold the
 * byte offsets of one unit's values and must change together. Public methods take lock_, directly
 * or through the overload they call, and the mutex is not recursive, so code already holding it
 * uses ClearLocked.
 */
#include "views/iec61000_3_3/core/FlickerDataStore.h"

#include "base/TextConvert.h"
#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace glimmer33 {
namespace {

using bytes::readAt;
using bytes::writeAt;

// The blocks adjoin: the text's 272 bytes run from 88 to 360, and the 436 settings bytes from 360
// to the header's end at 796.
constexpr size_t kResultTextAt = 88;
constexpr size_t kSettingsAt = 360;

// A start time the file may hold: one that converts to local time within the years 1970 to 3000.
bool PlausibleStartTime(int64_t seconds)
{
    // Checked before the cast, since a time_t narrower than 64 bits would otherwise wrap a damaged
    // value into a plausible one.
    if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max())
        return false;
    const time_t t = static_cast<time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    // tm_year counts from 1900, so 124 means 2024.
    const long year = 1900L + local.tm_year;
    return year >= 1970 && year <= 3000;
}

} // namespace

void FlickerUnitValues::Encode(std::span<uint8_t, kUnitValuesSize> out) const
{
    const bytes::MutableBytes o(out);
    // Zeroing first gives the bytes no field covers, 66 to 67 and 76 to 87, a fixed value in the
    // file.
    std::fill(o.begin(), o.end(), uint8_t{0});
    std::copy(head.begin(), head.end(), o.begin());
    writeAt(o, 8, u);
    writeAt(o, 16, f);
    writeAt(o, 24, dc);
    writeAt(o, 32, dmax);
    writeAt(o, 40, dt);
    writeAt(o, 48, pst);
    writeAt(o, 56, plt);
    writeAt(o, 64, pstNew);
    writeAt(o, 65, pltNew);
    writeAt(o, 68, ifsCount);
    writeAt(o, 72, cpfCount);
}

FlickerUnitValues FlickerUnitValues::Decode(std::span<const uint8_t, kUnitValuesSize> in)
{
    const bytes::Bytes b(in);
    FlickerUnitValues v;
    std::copy(b.begin(), b.begin() + 8, v.head.begin());
    // The results are dereferenced unchecked because the span's fixed size covers every offset:
    // the last read, at 72, ends at byte 76 of 88.
    v.u = *readAt<double>(b, 8);
    v.f = *readAt<double>(b, 16);
    v.dc = *readAt<double>(b, 24);
    v.dmax = *readAt<double>(b, 32);
    v.dt = *readAt<double>(b, 40);
    v.pst = *readAt<double>(b, 48);
    v.plt = *readAt<double>(b, 56);
    v.pstNew = *readAt<uint8_t>(b, 64);
    v.pltNew = *readAt<uint8_t>(b, 65);
    v.ifsCount = *readAt<int32_t>(b, 68);
    v.cpfCount = *readAt<int32_t>(b, 72);
    return v;
}

// Decodes whatever bytes it gets without judging the magic or the counts; LoadFile does that
// before it relies on them, while the list shows the fields as they are.
FlickerFileHeader FlickerFileHeader::Decode(std::span<const uint8_t, kFileHeaderSize> in)
{
    FlickerFileHeader h;
    std::copy(in.begin(), in.end(), h.raw.begin());
    const bytes::Bytes b(h.raw);
    h.magic = *readAt<uint32_t>(b, 0);
    h.unitCount = *readAt<uint32_t>(b, 4);
    h.fileSize = *readAt<uint32_t>(b, 8);
    h.frameCount = *readAt<uint32_t>(b, 12);
    for (int i = 0; i < kMaxUnits; ++i) {
        h.ifsCount[i] = *readAt<int32_t>(b, 28 + 4 * i);
        h.cpfCount[i] = *readAt<int32_t>(b, 56 + 4 * i);
    }
    const auto text = b.subspan(kResultTextAt, kResultTextSize);
    // Without a NUL the search ends at the block's end, so the text is at most 272 bytes long.
    const auto nul = std::find(text.begin(), text.end(), uint8_t{0});
    h.resultText.assign(text.begin(), nul);
    h.settings = *FlickerSettings::Decode(b.subspan(kSettingsAt, kSettingsSize));
    return h;
}

FlickerFileHeader ReadFlickerFileHeader(const std::string& path)
{
    // Zeroed beforehand, so a short or failed read still leaves defined bytes to decode.
    std::array<uint8_t, kFileHeaderSize> raw{};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        (void)std::fread(raw.data(), 1, raw.size(), f);
        std::fclose(f);
    }
    return FlickerFileHeader::Decode(raw);
}

const char* ResultText(int verdict)
{
    switch (verdict) {
    case VERDICT_FAIL:
        return "失败";
    case VERDICT_PASS:
    case VERDICT_NOT_JUDGED:
        return "通过";
    default:
        return "";
    }
}

FlickerDataStore::FlickerDataStore()
{
    // Both buffers get their full size here because AddFrame copies into them in place. The IFS
    // buffers keep this size for the store's lifetime, which Ifs depends on.
    for (int u = 0; u < kMaxUnits; ++u) {
        ifsBuffer_[u].assign(kIfsSamples, 0.0f);
        cpfBuffer_[u].assign(kCpfPoints, CpfPoint{});
    }
}

void FlickerDataStore::AddFrame(const FlickerFrame& frame, int unitCount)
{
    const int units = std::clamp(unitCount, 0, kMaxUnits);
    // Filled before the lock is taken, so readers are not held up by the allocation and copying.
    auto values = std::make_shared<FrameValues>(static_cast<size_t>(units));
    for (int u = 0; u < units && u < static_cast<int>(frame.units.size()); ++u)
        (*values)[u] = frame.units[u];

    std::lock_guard guard(lock_);
    unitCount_ = units;
    const uint32_t held = static_cast<uint32_t>(frames_.size());
    const bool flagged = std::any_of(values->begin(), values->end(), [](const auto& v) { return v.pstNew; });
    // held is the index the new frame will get. With the last position at 0, a flag at index 0, 1
    // or 2 is passed over and one at 3 is taken; after that 4 and 5 are passed over and 6 is the
    // next that can be taken. A flag that stays set over neighbouring frames therefore adds one
    // Pst, not several.
    if (flagged && held - lastPstFrame_ > 2) {
        for (int u = 0; u < units; ++u)
            if ((*values)[u].pstNew)
                pstList_[u].push_back((*values)[u].pst);
        lastPstFrame_ = held;
        for (int u = 0; u < units; ++u) {
            // ClearLocked leaves the CPF buffers empty, and the copy below needs room for all
            // points.
            if (cpfBuffer_[u].empty())
                cpfBuffer_[u].assign(kCpfPoints, CpfPoint{});
            if (u < static_cast<int>(frame.ifs.size()) && !frame.ifs[u].empty()) {
                // Samples beyond the buffer's 4800 are dropped. A unit that brings none keeps its
                // earlier samples and count.
                const size_t n = std::min(frame.ifs[u].size(), kIfsSamples);
                std::copy_n(frame.ifs[u].begin(), n, ifsBuffer_[u].begin());
                ifsCount_[u] = static_cast<int32_t>(n);
            }
            if (u < static_cast<int>(frame.cpf.size()) && !frame.cpf[u].empty()) {
                const size_t n = std::min(frame.cpf[u].size(), kCpfPoints);
                std::copy_n(frame.cpf[u].begin(), n, cpfBuffer_[u].begin());
                cpfCount_[u] = static_cast<int32_t>(n);
            }
        }
    }
    // Plt is outside the Pst spacing rule: each flagged value replaces the unit's last one.
    for (int u = 0; u < units; ++u)
        if ((*values)[u].pltNew)
            plt_[u] = (*values)[u].plt;
    // From here on the frame is shared as const with the lists Frames hands out, so it must not be
    // altered after this point.
    frames_.push_back(std::move(values));
}

void FlickerDataStore::Clear()
{
    std::lock_guard guard(lock_);
    ClearLocked();
}

void FlickerDataStore::ClearLocked()
{
    frames_.clear();
    unitCount_ = 0;
    for (int u = 0; u < kMaxUnits; ++u) {
        cpfBuffer_[u].clear();
        plt_[u] = 0;
        pstList_[u].clear();
    }
    // A new test counts its first frames from its own start: a Pst position left by the previous test
    // would let the new test take a Pst from its very first frames.
    lastPstFrame_ = 0;
}

bool FlickerDataStore::SaveFile(int verdict, const std::string& path, const FlickerSettings& settings) const
{
    // Takes no lock itself: the overload it calls does, and locking twice on one thread would
    // deadlock.
    return SaveFile(std::string(ResultText(verdict)), path, settings);
}

bool FlickerDataStore::SaveFile(const std::string& resultText, const std::string& path,
                                const FlickerSettings& settings) const
{
    // Held until the file is written, so the content cannot change halfway; an AddFrame arriving
    // meanwhile waits.
    std::lock_guard guard(lock_);
    if (frames_.empty())
        return false;
    const uint64_t units = static_cast<uint64_t>(unitCount_);
    const uint64_t framesAt = kFileHeaderSize + units * kCpfBlockSize;
    // One unit and 10 frames: the frames start at 796 + 8192 = 8988 and the file is 8988 + 10 × 88
    // = 9868 bytes.
    const uint64_t total = framesAt + frames_.size() * units * kUnitValuesSize;
    // The header stores the size in 32 bits, so a larger total is refused instead of being cut.
    if (total > std::numeric_limits<uint32_t>::max())
        return false;
    std::vector<uint8_t> out(total, 0);
    const bytes::MutableBytes o(out);
    writeAt(o, 0, kFileMagic);
    writeAt(o, 4, static_cast<uint32_t>(units));
    writeAt(o, 8, static_cast<uint32_t>(total));
    writeAt(o, 12, static_cast<uint32_t>(frames_.size()));
    writeAt(o, 16, uint32_t{0});
    writeAt(o, 20, static_cast<uint32_t>(kFileHeaderSize));
    writeAt(o, 24, static_cast<uint32_t>(framesAt));
    for (int i = 0; i < kMaxUnits; ++i) {
        writeAt(o, 28 + 4 * i, ifsCount_[i]);
        writeAt(o, 56 + 4 * i, cpfCount_[i]);
    }
    const std::wstring wide = UTF8ToUnicode(resultText.c_str());
    const std::string ansi = Unicode2MBCS(wide.c_str());
    // At most 271 bytes are copied; the last stays zero from the buffer's initial fill and ends
    // the text for Decode.
    std::copy_n(ansi.begin(), std::min(ansi.size(), kResultTextSize - 1), out.begin() + kResultTextAt);
    const auto block = settings.Encode();
    std::copy(block.begin(), block.end(), out.begin() + kSettingsAt);
    for (uint64_t u = 0; u < units; ++u) {
        const auto& cpf = cpfBuffer_[u];
        // An empty CPF buffer writes nothing and leaves its block zero, but the block keeps its
        // place, so later offsets hold.
        for (size_t k = 0; k < cpf.size() && k < kCpfPoints; ++k) {
            const uint64_t at = kFileHeaderSize + u * kCpfBlockSize + 8 * k;
            writeAt(o, at, cpf[k].level);
            writeAt(o, at + 4, cpf[k].probability);
        }
    }
    uint64_t at = framesAt;
    for (const auto& frame : frames_) {
        for (uint64_t u = 0; u < units; ++u, at += kUnitValuesSize) {
            // Frames may have been added with fewer units than the latest count. Zeros fill the
            // gap, since LoadFile finds frames by a fixed stride.
            const FlickerUnitValues v = frame && u < frame->size() ? (*frame)[u] : FlickerUnitValues{};
            v.Encode(std::span<uint8_t, kUnitValuesSize>(out.data() + at, kUnitValuesSize));
        }
    }
    return bytes::WriteFileAtomically(path, out);
}

bool FlickerDataStore::LoadFile(const std::string& path)
{
    std::lock_guard guard(lock_);
    // Cleared before any check, so each failure below leaves no frames of the previous test
    // behind. settings_ is replaced only once all checks have passed.
    ClearLocked();
    const auto content = bytes::ReadWholeFile(path);
    if (!content || content->size() < kFileHeaderSize)
        return false;
    const bytes::Bytes b(reinterpret_cast<const uint8_t*>(content->data()), content->size());
    // Taking the first 796 bytes is valid only because shorter files were turned away just above.
    const auto header = FlickerFileHeader::Decode(b.first<kFileHeaderSize>());
    if (header.magic != kFileMagic || !PlausibleStartTime(header.settings.startTime))
        return false;
    // A file without units holds no results, and its frame count could not be checked against its size.
    if (header.unitCount == 0 || header.unitCount > kMaxUnits)
        return false;
    const uint64_t units = header.unitCount;
    const uint64_t framesAt = kFileHeaderSize + units * kCpfBlockSize;
    const uint64_t frameSize = units * kUnitValuesSize;
    // Dividing the remaining bytes avoids multiplying by a frame count from the file, and
    // frameSize cannot be 0 as zero units were refused. With one unit, 9868 bytes leave 880 after
    // the CPF block, room for 10 frames; a header claiming 11 is rejected. Extra bytes at the end
    // are accepted.
    if (b.size() < framesAt || (b.size() - framesAt) / frameSize < header.frameCount)
        return false;

    settings_ = header.settings;
    unitCount_ = static_cast<int>(units);
    for (uint64_t u = 0; u < units; ++u) {
        // Taken from the file unchecked; Cpf limits it to the buffer when reading.
        cpfCount_[u] = header.cpfCount[u];
        cpfBuffer_[u].assign(kCpfPoints, CpfPoint{});
        for (size_t k = 0; k < kCpfPoints; ++k) {
            const uint64_t at = kFileHeaderSize + u * kCpfBlockSize + 8 * k;
            cpfBuffer_[u][k] = {*readAt<float>(b, at), *readAt<float>(b, at + 4)};
        }
    }
    // The size check has bounded the count by the file's real length, so a damaged header cannot
    // ask for a huge reservation.
    frames_.reserve(header.frameCount);
    for (uint64_t i = 0; i < header.frameCount; ++i) {
        auto values = std::make_shared<FrameValues>(units);
        for (uint64_t u = 0; u < units; ++u) {
            const uint64_t at = framesAt + i * frameSize + u * kUnitValuesSize;
            auto& v = (*values)[u] = FlickerUnitValues::Decode(
                std::span<const uint8_t, kUnitValuesSize>(b.data() + at, kUnitValuesSize));
            // Pst values are rebuilt from the flag's rising edge, per unit: flags 0, 1, 1, 0, 1
            // give two values, from the second and fifth frames. The file's first frame has no
            // predecessor and adds none. back() is still the previous frame here, since the
            // current one is appended after the unit loop.
            if (!frames_.empty() && !(*frames_.back())[u].pstNew && v.pstNew)
                pstList_[u].push_back(v.pst);
            // A flagged Plt of 0 is ignored and leaves the earlier value standing.
            if (v.pltNew && v.plt != 0)
                plt_[u] = v.plt;
        }
        frames_.push_back(std::move(values));
    }
    return true;
}

FrameList FlickerDataStore::Frames() const
{
    std::lock_guard guard(lock_);
    // Copies only the shared pointers; the values themselves are not duplicated.
    return frames_;
}

size_t FlickerDataStore::FrameCount() const
{
    std::lock_guard guard(lock_);
    return frames_.size();
}

int FlickerDataStore::UnitCount() const
{
    std::lock_guard guard(lock_);
    return unitCount_;
}

std::vector<double> FlickerDataStore::PstList(int unit) const
{
    std::lock_guard guard(lock_);
    return unit >= 0 && unit < kMaxUnits ? pstList_[unit] : std::vector<double>{};
}

double FlickerDataStore::Plt(int unit) const
{
    std::lock_guard guard(lock_);
    return unit >= 0 && unit < kMaxUnits ? plt_[unit] : 0.0;
}

std::vector<CpfPoint> FlickerDataStore::Cpf(int unit) const
{
    std::lock_guard guard(lock_);
    // The empty test matters after a clear: the count may still be positive then, and the range
    // below would run past an empty buffer.
    if (unit < 0 || unit >= kMaxUnits || cpfBuffer_[unit].empty())
        return {};
    // Clamped because a loaded count can be negative or above 1024, while the buffer holds exactly
    // 1024 points.
    const size_t n = std::clamp<int32_t>(cpfCount_[unit], 0, kCpfPoints);
    return {cpfBuffer_[unit].begin(), cpfBuffer_[unit].begin() + n};
}

std::vector<float> FlickerDataStore::Ifs(int unit) const
{
    std::lock_guard guard(lock_);
    if (unit < 0 || unit >= kMaxUnits)
        return {};
    const size_t n = std::clamp<int32_t>(ifsCount_[unit], 0, kIfsSamples);
    return {ifsBuffer_[unit].begin(), ifsBuffer_[unit].begin() + n};
}

FlickerSettings FlickerDataStore::Settings() const
{
    std::lock_guard guard(lock_);
    return settings_;
}

} // namespace glimmer33
