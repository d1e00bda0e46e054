#include "views/iec61000_3_12/core/TestFile.h"

#include "views/kit/harmonic/core/AnsiText.h"
#include "views/kit/harmonic/core/TestFileBytes.h"

#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace iec312 {
namespace {

namespace hdr {
inline constexpr size_t magic = 0, slots = 2, block1 = 4, block2 = 6, block3 = 8, frames = 16, size = 20,
                        result = 24, time = 40, flags = 72, averages = 104;
inline constexpr size_t resultSize = 16, timeSize = 32;
} // namespace hdr

template <class T> void Put(std::vector<uint8_t>& out, size_t at, T v)
{
    bytes::writeAt(bytes::MutableBytes(out), at, v);
}

template <class T> T Get(std::span<const uint8_t> in, size_t at)
{
    return bytes::readAt<T>(in, at).value_or(T{});
}

} // namespace

CHarmonicTestFile::CHarmonicTestFile() = default;

void CHarmonicTestFile::SetUnits(int unitSlots, std::span<const int32_t> unitFlags)
{
    m_unitSlots = std::clamp(unitSlots, 0, kMaxUnits);
    m_unitFlags.fill(0);
    for (int i = 0; i < m_unitSlots && i < static_cast<int>(unitFlags.size()); ++i)
        m_unitFlags[i] = unitFlags[i] == 1 ? 1 : 0;
}

std::shared_ptr<const overtonia::HarmonicFrame>
CHarmonicTestFile::AppendLiveFrame(int unitSlots, const QW_DATA_EX& record,
                                   std::span<const int32_t> unitFlags)
{
    SetUnits(unitSlots, unitFlags);
    auto frame = overtonia::HarmonicFrame::Capture(record, m_unitSlots, m_unitFlags);
    if (!frame)
        return nullptr;
    std::scoped_lock lock(m_framesLock);
    m_frames.push_back(frame);
    return frame;
}

void CHarmonicTestFile::AppendFrame(std::shared_ptr<const overtonia::HarmonicFrame> frame)
{
    if (!frame)
        return;
    std::scoped_lock lock(m_framesLock);
    m_frames.push_back(std::move(frame));
}

void CHarmonicTestFile::Clear()
{
    std::scoped_lock lock(m_framesLock);
    m_frames.clear();
}

overtonia::FrameList CHarmonicTestFile::Frames() const
{
    std::scoped_lock lock(m_framesLock);
    return m_frames;
}

size_t CHarmonicTestFile::FrameCount() const
{
    std::scoped_lock lock(m_framesLock);
    return m_frames.size();
}

int CHarmonicTestFile::PresentUnits() const
{
    int n = 0;
    for (int i = 0; i < m_unitSlots; ++i)
        n += m_unitFlags[i] == 1;
    return n;
}

uint64_t CHarmonicTestFile::FrameSize() const
{
    return overtonia::HarmonicFrame::Size(static_cast<uint32_t>(PresentUnits()), m_block1, m_block3);
}

double CHarmonicTestFile::UnitAverage(int k, int n) const
{
    if (k < 0 || k >= kMaxUnits || n < 0 || n >= kOrders)
        return 0;
    return m_averages[k][n];
}

void CHarmonicTestFile::SetPath(const std::string& path)
{
    m_path = path;
    const size_t slash = path.find_last_of("/\\");
    m_fileName = slash == std::string::npos || slash == 0 ? std::string() : path.substr(slash + 1);
}

int CHarmonicTestFile::Write(const TestSettings& settings, const std::string& path,
                             const Evaluators& evaluators)
{
    const overtonia::FrameList frames = Frames();
    if (frames.empty())
        return -1;
    m_settings = settings;
    m_block1 = frames.front()->harmonicCount();
    m_block3 = frames.front()->powerCount();
    const int present = PresentUnits();
    // Any recorded unit that failed fails the test: the first unit's result alone let a failing second
    // unit pass.
    bool failed = false;
    for (auto& a : m_averages)
        a.fill(0);
    for (int k = 0; k < present; ++k) {
        failed = failed || evaluators[k].Failed();
        m_averages[k][0] = -1;
        for (int n = 1; n < kOrders; ++n)
            m_averages[k][n] = evaluators[k].Order(n).avgCurrent;
    }
    m_resultText = failed ? kFailureText : kSuccessText;
    m_timeText = overtonia::StartTimeText(settings.standard.startTime);
    SetPath(path);

    std::vector<uint8_t> head(kHeaderSize, 0);
    Put<uint16_t>(head, hdr::magic, kTestFileMagic);
    Put<uint16_t>(head, hdr::slots, static_cast<uint16_t>(m_unitSlots));
    Put<uint16_t>(head, hdr::block1, static_cast<uint16_t>(m_block1));
    Put<uint16_t>(head, hdr::block2, static_cast<uint16_t>(m_block1));
    Put<uint16_t>(head, hdr::block3, static_cast<uint16_t>(m_block3));
    Put<uint32_t>(head, hdr::frames, static_cast<uint32_t>(frames.size()));
    Put<uint32_t>(head, hdr::size, kHeaderSize);
    overtonia::PutAnsiText(head, hdr::result, hdr::resultSize, m_resultText);
    overtonia::PutAnsiText(head, hdr::time, hdr::timeSize, m_timeText);
    for (int i = 0; i < kMaxUnits; ++i)
        Put<int32_t>(head, hdr::flags + 4 * i, m_unitFlags[i]);
    for (int k = 0; k < present; ++k) {
        for (int n = 0; n < kOrders; ++n)
            Put<double>(head, hdr::averages + 8 * (kOrders * k + n), m_averages[k][n]);
    }
    const auto block = settings.Encode();
    std::copy(block.begin(), block.end(), head.begin() + kSettingsAt);

    auto file = bytes::ReplaceFile::Begin(path);
    if (!file)
        return errno != 0 ? errno : EIO;
    bool ok = file->append(head);
    for (size_t i = 0; ok && i < frames.size(); ++i)
        ok = file->append(frames[i]->bytes());
    if (!ok || !file->commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

ReadStatus CHarmonicTestFile::ReadBytes(std::span<const uint8_t> file, bool withFrames)
{
    if (file.size() < kHeaderSize || Get<uint16_t>(file, hdr::magic) != kTestFileMagic ||
        Get<uint32_t>(file, hdr::size) != kHeaderSize)
        return ReadStatus::badHeader;
    const int slots = Get<uint16_t>(file, hdr::slots);
    const uint32_t a = Get<uint16_t>(file, hdr::block1), b = Get<uint16_t>(file, hdr::block3);
    // The slot count sizes loops over seven-entry arrays, and the evaluation reads orders 1 to 40 of every
    // frame: a file claiming more slots or fewer orders is not one of ours.
    if (slots > kMaxUnits || a < static_cast<uint32_t>(kOrders) || b < static_cast<uint32_t>(kOrders))
        return ReadStatus::badUnits;
    m_unitSlots = slots;
    m_block1 = a;
    m_block3 = b;
    m_settings = *TestSettings::Decode(file.subspan(kSettingsAt, kSettingsSize));
    m_resultText = overtonia::GetAnsiText(file, hdr::result, hdr::resultSize);
    m_timeText = overtonia::GetAnsiText(file, hdr::time, hdr::timeSize);
    m_unitFlags.fill(0);
    for (int i = 0; i < slots; ++i)
        m_unitFlags[i] = Get<int32_t>(file, hdr::flags + 4 * i) == 1 ? 1 : 0;
    for (auto& arr : m_averages)
        arr.fill(0);
    const int present = PresentUnits();
    for (int k = 0; k < present; ++k) {
        for (int n = 0; n < kOrders; ++n)
            m_averages[k][n] = Get<double>(file, hdr::averages + 8 * (kOrders * k + n));
    }
    if (!withFrames)
        return ReadStatus::ok;
    const uint64_t claimed = Get<uint32_t>(file, hdr::frames);
    if (present == 0)
        return claimed == 0 ? ReadStatus::ok : ReadStatus::badUnits;
    const uint64_t frameSize = FrameSize();
    overtonia::FrameList frames =
        overtonia::SliceFrames(file, kHeaderSize, frameSize, claimed, static_cast<uint32_t>(present), a, b);
    std::scoped_lock lock(m_framesLock);
    m_frames = std::move(frames);
    return ReadStatus::ok;
}

ReadStatus CHarmonicTestFile::Read(const std::string& path)
{
    Clear();
    SetPath(path);
    auto view = bytes::MappedView::Map(path);
    if (!view)
        return ReadStatus::cannotOpen;
    return ReadBytes(view->bytes(), true);
}

ReadStatus CHarmonicTestFile::ReadHeader(const std::string& path)
{
    Clear();
    SetPath(path);
    const auto head = overtonia::ReadFileHead(path, kHeaderSize);
    if (!head)
        return ReadStatus::cannotOpen;
    return ReadBytes(*head, false);
}

bool CHarmonicTestFile::SaveConfigFile(const TestSettings& settings, const std::string& path)
{
    m_settings = settings;
    const auto block = settings.Encode();
    return bytes::WriteFileAtomically(path, block);
}

bool CHarmonicTestFile::LoadConfigFile(const std::string& path)
{
    auto file = bytes::File::Open(path, bytes::File::Access::read);
    if (!file)
        return false;
    std::array<uint8_t, kSettingsSize> block{};
    // A settings file is one record; a shorter one is not a settings file.
    if (!file->readAt(0, block))
        return false;
    m_settings = *TestSettings::Decode(block);
    return true;
}

int TestFileIndex::Rescan(const std::string& folder)
{
    m_files.clear();
    int index = 0;
    for (const std::string& p : overtonia::TestFilePaths(folder, L"*.ihd_3_12")) {
        auto record = std::make_unique<CHarmonicTestFile>();
        record->ReadHeader(p);
        m_files.emplace(index++, std::move(record));
    }
    return index;
}

CHarmonicTestFile* TestFileIndex::Find(int index)
{
    const auto it = m_files.find(index);
    return it == m_files.end() ? nullptr : it->second.get();
}

int TestFileIndex::Add(std::unique_ptr<CHarmonicTestFile> file)
{
    const int index = m_files.empty() ? 0 : m_files.rbegin()->first + 1;
    m_files.emplace(index, std::move(file));
    return index;
}

bool TestFileIndex::Remove(int index)
{
    const auto it = m_files.find(index);
    if (it == m_files.end())
        return false;
    if (std::remove(it->second->GetFilePath().c_str()) != 0 && errno != ENOENT)
        return false;
    m_files.erase(it);
    return true;
}

std::string TestFolder()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/TestFile_3_12/");
}

std::string LimitTableName(int table)
{
    switch (table) {
    case 0:
        return "非平衡三相设备";
    case 1:
        return "平衡三相设备";
    case 2:
        return "特定条件下的平衡三相设备";
    default:
        return "------";
    }
}

} // namespace iec312
