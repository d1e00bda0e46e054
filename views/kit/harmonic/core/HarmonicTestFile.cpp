#include "views/kit/harmonic/core/HarmonicTestFile.h"

#include "views/kit/harmonic/core/AnsiText.h"
#include "views/kit/harmonic/core/TestFileBytes.h"

#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"

#include <cerrno>
#include <cstdio>

namespace overtonia {
namespace {

namespace hdr {
inline constexpr size_t magic = 0, units = 2, harmonic = 4, second = 6, power = 8, frames = 16, size = 20,
                        verdict = 28, startText = 44, flags = 76, maxPowerFactor = 104, maxPower = 160,
                        maxFundamental = 216, averages = 272, settings = 2568;
inline constexpr size_t verdictSize = 16, startTextSize = 32;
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

std::shared_ptr<const HarmonicFrame> CHarmonicTestFile::AddFrame(int unitCount, const QW_DATA_EX& record,
                                                                 std::span<const int32_t> unitFlags)
{
    m_unitCount = unitCount;
    m_unitFlags.fill(0);
    for (int i = 0; i < kMaxUnits && i < unitCount && i < static_cast<int>(unitFlags.size()); ++i)
        m_unitFlags[i] = unitFlags[i] == 1 ? 1 : 0;
    auto frame = HarmonicFrame::Capture(record, unitCount, m_unitFlags);
    if (!frame)
        return nullptr;
    std::scoped_lock lock(m_framesLock);
    m_frames.push_back(frame);
    return frame;
}

void CHarmonicTestFile::Clear()
{
    std::scoped_lock lock(m_framesLock);
    m_frames.clear();
}

FrameList CHarmonicTestFile::Frames() const
{
    std::scoped_lock lock(m_framesLock);
    return m_frames;
}

size_t CHarmonicTestFile::FrameCount() const
{
    std::scoped_lock lock(m_framesLock);
    return m_frames.size();
}

uint64_t CHarmonicTestFile::GetFrameSize() const
{
    int n = 0;
    for (int i = 0; i < kMaxUnits && i < m_unitCount; ++i)
        n += m_unitFlags[i] == 1;
    return HarmonicFrame::Size(static_cast<uint32_t>(n), m_a, m_b);
}

double CHarmonicTestFile::Average(int slot, int order) const
{
    if (slot < 0 || slot >= kMaxUnits || order < 0 || order >= static_cast<int>(kOrders))
        return 0;
    return m_averages[slot][order];
}

void CHarmonicTestFile::SetPath(const std::string& path)
{
    m_path = path;
    const size_t slash = path.find_last_of("/\\");
    m_fileName = slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

void CHarmonicTestFile::SetResultAndTime(const HarmonicTestSettings& settings, const Evaluators& evaluators)
{
    // Any unit that failed fails the test: the verdict of the first unit alone let a failing second
    // unit pass.
    bool failed = false;
    for (const auto& e : evaluators)
        failed = failed || (e && e->Failed());
    m_verdict = failed ? kFailureText : kSuccessText;
    m_startText = StartTimeText(settings.standard.startTime);
}

std::vector<uint8_t> CHarmonicTestFile::EncodeHeader(uint32_t frames,
                                                     const HarmonicTestSettings& settings) const
{
    std::vector<uint8_t> out(kTestFileHeaderSize, 0);
    Put<uint16_t>(out, hdr::magic, kTestFileMagic);
    Put<uint16_t>(out, hdr::units, static_cast<uint16_t>(m_unitCount));
    Put<uint16_t>(out, hdr::harmonic, static_cast<uint16_t>(m_a));
    Put<uint16_t>(out, hdr::second, static_cast<uint16_t>(m_a));
    Put<uint16_t>(out, hdr::power, static_cast<uint16_t>(m_b));
    Put<uint32_t>(out, hdr::frames, frames);
    Put<uint32_t>(out, hdr::size, kTestFileHeaderSize);
    PutAnsiText(out, hdr::verdict, hdr::verdictSize, m_verdict);
    PutAnsiText(out, hdr::startText, hdr::startTextSize, m_startText);
    for (int i = 0; i < kMaxUnits; ++i) {
        Put<int32_t>(out, hdr::flags + 4 * i, m_unitFlags[i]);
        Put<double>(out, hdr::maxPowerFactor + 8 * i, m_maxPowerFactor[i]);
        Put<double>(out, hdr::maxPower + 8 * i, m_maxPower[i]);
        Put<double>(out, hdr::maxFundamental + 8 * i, m_maxFundamental[i]);
        for (uint32_t m = 0; m < kOrders; ++m)
            Put<double>(out, hdr::averages + 8 * (kOrders * i + m), m_averages[i][m]);
    }
    const auto block = settings.Encode();
    std::copy(block.begin(), block.end(), out.begin() + hdr::settings);
    return out;
}

int CHarmonicTestFile::Write(const HarmonicTestSettings& settings, const std::string& path,
                             const Evaluators& evaluators)
{
    const FrameList frames = Frames();
    if (frames.empty())
        return -1;
    m_settings = settings;
    m_a = frames.front()->harmonicCount();
    m_b = frames.front()->powerCount();
    m_maxPowerFactor.fill(0);
    m_maxPower.fill(0);
    m_maxFundamental.fill(0);
    for (auto& a : m_averages)
        a.fill(0);
    for (size_t k = 0; k < evaluators.size() && k < kMaxUnits; ++k) {
        const CQueryLimits* e = evaluators[k].get();
        if (!e)
            continue;
        m_maxPowerFactor[k] = e->GetPowerFactor();
        m_maxPower[k] = e->GetPower();
        m_maxFundamental[k] = e->GetMax(1);
        for (uint32_t m = 0; m < kOrders; ++m)
            m_averages[k][m] = e->GetAverage(static_cast<int>(m));
    }
    SetResultAndTime(settings, evaluators);
    SetPath(path);
    auto file = bytes::ReplaceFile::Begin(path);
    if (!file)
        return errno != 0 ? errno : EIO;
    bool ok = file->append(EncodeHeader(static_cast<uint32_t>(frames.size()), settings));
    for (size_t i = 0; ok && i < frames.size(); ++i)
        ok = file->append(frames[i]->bytes());
    if (!ok || !file->commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

ReadStatus CHarmonicTestFile::ReadBytes(std::span<const uint8_t> file, bool withFrames)
{
    if (file.size() < kTestFileHeaderSize || Get<uint16_t>(file, hdr::magic) != kTestFileMagic ||
        Get<uint32_t>(file, hdr::size) != kTestFileHeaderSize)
        return ReadStatus::badHeader;
    const int units = Get<uint16_t>(file, hdr::units);
    const uint32_t a = Get<uint16_t>(file, hdr::harmonic), second = Get<uint16_t>(file, hdr::second),
                   b = Get<uint16_t>(file, hdr::power);
    // Every frame this suite writes holds orders 0 to 40; other counts would leave the evaluation and the
    // views reading orders the frames do not have.
    if (units > kMaxUnits || a != kOrders || second != kOrders || b != kOrders)
        return ReadStatus::badUnits;
    m_unitCount = units;
    m_a = a;
    m_b = b;
    m_settings = *HarmonicTestSettings::Decode(file.subspan(hdr::settings, kSettingsSize));
    m_verdict = GetAnsiText(file, hdr::verdict, hdr::verdictSize);
    m_startText = GetAnsiText(file, hdr::startText, hdr::startTextSize);
    m_unitFlags.fill(0);
    for (int i = 0; i < units; ++i)
        m_unitFlags[i] = Get<int32_t>(file, hdr::flags + 4 * i) == 1 ? 1 : 0;
    for (int k = 0; k < kMaxUnits; ++k) {
        m_maxPowerFactor[k] = Get<double>(file, hdr::maxPowerFactor + 8 * k);
        m_maxPower[k] = Get<double>(file, hdr::maxPower + 8 * k);
        m_maxFundamental[k] = Get<double>(file, hdr::maxFundamental + 8 * k);
        for (uint32_t m = 0; m < kOrders; ++m)
            m_averages[k][m] = Get<double>(file, hdr::averages + 8 * (kOrders * k + m));
    }
    if (!withFrames)
        return ReadStatus::ok;
    const uint64_t frameSize = GetFrameSize();
    const uint64_t claimed = Get<uint32_t>(file, hdr::frames);
    if (frameSize == 0)
        return claimed == 0 ? ReadStatus::ok : ReadStatus::badUnits;
    const auto n = static_cast<uint32_t>(frameSize / HarmonicFrame::Size(1, a, b));
    FrameList frames = SliceFrames(file, kTestFileHeaderSize, frameSize, claimed, n, a, b);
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
    const auto head = ReadFileHead(path, kTestFileHeaderSize);
    if (!head)
        return ReadStatus::cannotOpen;
    return ReadBytes(*head, false);
}

bool CHarmonicTestFile::SaveConfigFile(const HarmonicTestSettings& settings, const std::string& path)
{
    m_settings = settings;
    const auto block = settings.Encode();
    return bytes::WriteFileAtomically(path, block);
}

bool CHarmonicTestFile::LoadConfigFile(HarmonicTestSettings& out, const std::string& path)
{
    auto file = bytes::File::Open(path, bytes::File::Access::read);
    if (!file)
        return false;
    std::array<uint8_t, kSettingsSize> block{};
    // A settings file is exactly one block; a shorter one is not a settings file.
    if (!file->readAt(0, block))
        return false;
    out = *HarmonicTestSettings::Decode(block);
    m_settings = out;
    return true;
}

int TestFileList::Load(const std::string& folder)
{
    m_files.clear();
    int index = 0;
    for (const std::string& p : TestFilePaths(folder, L"*.ihd_3_2")) {
        auto record = std::make_unique<CHarmonicTestFile>();
        record->ReadHeader(p);
        m_files.emplace(index++, std::move(record));
    }
    return index;
}

CHarmonicTestFile* TestFileList::Find(int index)
{
    const auto it = m_files.find(index);
    return it == m_files.end() ? nullptr : it->second.get();
}

TestFileList::Removal TestFileList::Remove(int index)
{
    const auto it = m_files.find(index);
    if (it == m_files.end())
        return Removal::noEntry;
    if (std::remove(it->second->GetFilePath().c_str()) != 0 && errno != ENOENT)
        return Removal::notDeleted;
    m_files.erase(it);
    return Removal::removed;
}

int TestFileList::Add(std::unique_ptr<CHarmonicTestFile> file)
{
    const int key = m_files.empty() ? 0 : m_files.rbegin()->first + 1;
    m_files.emplace(key, std::move(file));
    return key;
}

std::string TestFolder()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/TestFile_3_2/");
}

bool IsPlainTestName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string DurationText(int64_t ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return text;
}

std::string ClassText(int equipmentClass, int powerRange)
{
    static constexpr const char* kClasses[] = {"A类设备", "B类设备", "C类设备", "D类设备"};
    if (equipmentClass < 0 || equipmentClass > 3)
        return {};
    std::string text = kClasses[equipmentClass];
    if (equipmentClass == 2)
        text += powerRange == 0 ? "(>25W)" : "(≤25W)";
    return text;
}

} // namespace overtonia
