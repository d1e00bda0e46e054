/*
 * Drives one QW750-series analyser from creation to release, around a settings cache that other
 * code reads through plain pointers. Create builds the cache and the comm object for seven
 * elements, FitToInstrument corrects both to the counts the instrument answers, and ReadSettings
 * then fills the cache one query at a time. While data is read, each update block goes to the
 * displays as raw bytes, and GetUpdateRate keeps the cached interval current. Exchanges run before
 * the cache lock is taken and results are stored under it, so code after an exchange checks again
 * that the cache still exists.
 */
#include "app/device/Qw750Device.h"

#include "base/MemBuffer.h"
#include "comm/TransportParams.h"
#include "app/sdk/IDeviceHost.h"

#include <chrono>

namespace device {

namespace {

namespace general = layout::general;
namespace element = layout::element;
namespace measure = layout::measure;
namespace config = layout::config;
namespace hardware = layout::hardware;

// The measurement class of the running view: byte 11 of the measurement record. The views read it as the
// harmonic setting mode (one common setting, or one per harmonic group in the harmonics class), and while
// it is not 0 an interval change keeps the measurement-mode code the screen mode gave.
constexpr records::Scalar<std::uint8_t> kMeasureClass = measure::kKeepModeCode;
// Field id told when the measurement record changed as a whole.
constexpr int kIdMeasureRecord = 48;

// The element count assumed until the instrument answers, and the least number of entries in the
// buffer for wiring codes.
constexpr int kChannels = 7;
// The normal modes run together. The instrument needs a moment to show a new screen mode: the mode is asked
// once more after it. A switch is announced only when the instrument shows the very mode asked for.
const AnalyserModeRules kModeRules{&Qw750Device::IsNormalMode, std::chrono::milliseconds(300), true};

// Indexed by card type. The first two counts must equal the lengths of the two range tables and of
// the zero tables, the last two those of table1 and table2: 11, 8, 9 and 16 for type 0. Whoever
// adds a range changes the table, its count and its zero table together.
const CardDescriptor kCardTypes[2] = {
    {{11, 8, 9, 16},
     {1.5, 3, 6, 10, 15, 30, 60, 100, 150, 300, 600},
     {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2},
     {1.206f, 0.3584f, 0.1203f, 0.03588f, 0.01196f, 0.003556f, 0.001185f, 0.000356f, 120.6f},
     {180.87f, 53.76f, 18.048f, 5.382f, 1.793821f, 0.539276f, 0.539276f, 1.0f, 12.06f, 3.584f, 1.203f,
      0.3588f, 0.1196f, 0.03595f, 40.189f, 11.945f},
     std::vector<float>(11, 0.0f),
     std::vector<float>(8, 0.0f),
     {5000000.0f, 0.1f}},
    {{11, 5, 9, 16},
     {1.5, 3, 6, 10, 15, 30, 60, 100, 150, 300, 600},
     {1, 2, 5, 10, 20},
     {1.206f, 0.3584f, 0.1203f, 0.03588f, 0.01196f, 0.003556f, 0.001185f, 0.000356f, 120.6f},
     {40.189f, 11.945f, 4.0103f, 3.588f, 2.392f, 1.196f, 1.0f, 1.0f, 12.06f, 3.584f, 1.203f, 0.3588f, 0.1196f,
      0.03595f, 0.0f, 0.0f},
     std::vector<float>(11, 0.0f),
     std::vector<float>(5, 0.0f),
     {5000000.0f, 5000000.0f}}};

// The card type of an input slot from the rating code the instrument reports for it.
int CardTypeOfRating(int rating)
{
    // The result -1 stands for no card. Ratings without a case pass through, so a 5 stays type 5,
    // for which CardDescriptorOf has no entry and no ranges are stored.
    switch (rating) {
    case 0:
        return -1;
    case 2:
        return 0;
    case 4:
        return 1;
    default:
        return rating;
    }
}

// Elements one wiring code spans; a code the instrument does not have is stepped over as one element.
int WiringSpan(int32_t code)
{
    // The answer is at least 1, whatever the code, so the walk over the wiring codes in
    // ReadCacheSettings moves on at each step and ends.
    return code == 1 || code == 2 ? 2 : code == 3 || code == 4 ? 3 : 1;
}

QwRangeList RangesOf(const CardDescriptor& card)
{
    QwRangeList list;
    list.voltage.assign(card.voltageRanges.begin(), card.voltageRanges.end());
    list.current.assign(card.currentRanges.begin(), card.currentRanges.end());
    return list;
}

} // namespace

// The check keeps the index inside the table: -1, the type of an empty slot, gives null. The
// pointer leads into a static table, so callers neither free it nor worry about its lifetime.
const CardDescriptor* CardDescriptorOf(int cardType)
{
    return cardType == 0 || cardType == 1 ? &kCardTypes[cardType] : nullptr;
}

// The modes of class 0 are the ones IsNormalMode accepts. The ranges are written out in both
// places, so a new normal mode has to be added to both.
int MeasurementClassOf(int mode)
{
    if ((mode >= 0 && mode <= 2) || (mode >= 6 && mode <= 10) || (mode >= 13 && mode <= 19))
        return 0;
    switch (mode) {
    case 11:
    case 20:
    case 21:
        return 1;
    case 3:
        return 2;
    case 12:
        return 3;
    case 4:
        return 4;
    case 5:
        return 5;
    default:
        return 10;
    }
}

Qw750Device::Qw750Device() : AnalyserDevice(kModeRules) {}

Qw750Device::~Qw750Device()
{
    // Called here and not left to a base destructor: by then the overrides of this class,
    // ReleaseFamilyParts among them, could no longer be reached and its members would be gone.
    CloseOnDestroy();
}

bool Qw750Device::IsNormalMode(int mode)
{
    return (mode >= 0 && mode <= 2) || (mode >= 6 && mode <= 10) || (mode >= 13 && mode <= 19);
}

// Answers 0 without a cache, which makes the per-element loops built on it run zero times.
int Qw750Device::ChannelCount()
{
    std::scoped_lock lock(m_cacheLock);
    return m_cache ? static_cast<int>(records::get(m_cache->GetGeneralInfo(), general::kChannel)) : 0;
}

void Qw750Device::InitCache(int channels, int motorCards)
{
    std::scoped_lock lock(m_cacheLock);
    // Made once and afterwards reset in place, so the pointer that displays and the controller
    // hold stays valid when the counts are corrected.
    if (!m_cache)
        m_cache = std::make_unique<CQwInfo>();
    m_cache->InitDeviceInfoDefaults(static_cast<std::uint32_t>(channels), 0,
                                    static_cast<std::uint32_t>(motorCards));
    // Comes after the defaults, so that the reset cannot overwrite the model name.
    records::set(m_cache->MutableSection(layout::kHardware), hardware::kDeviceName, m_modelText);
}

bool Qw750Device::Create(const DeviceCreateInfo* info)
{
    if (!info || !DeviceBase::Create(info))
        return false;
    const std::wstring model = info->model ? info->model : L"";
    // Each wide character is cut to one byte, so plain ASCII model names survive unchanged. The
    // text is kept in a member because a later InitCache writes it again.
    m_modelText.assign(model.begin(), model.end());
    InitCache(kChannels, 0);
    MakeComm(*info, kChannels);
    return true;
}

// Expects the cache and comm object that Create made. It has to run before the settings are read,
// because InitCache puts defaults over whatever the cache holds. With 4 elements and 1 motor card
// answered against 7 and 0, the cache is reset to the new counts and the result is Corrected.
InstrumentFit Qw750Device::FitToInstrument()
{
    uint32_t answered = kChannels;
    int cards = 0;
    if (Link([&](auto& comm) { return comm.GetSystemChannelCount(answered); }) != 0 ||
        Link([&](auto& comm) { return comm.GetMotorCardCount(cards); }) != 0)
        return InstrumentFit::NoAnswer;
    bool differs = false;
    {
        std::scoped_lock lock(m_cacheLock);
        const auto info = m_cache->GetGeneralInfo();
        differs = answered != records::get(info, general::kChannel) ||
                  static_cast<std::uint32_t>(cards) != records::get(info, general::kGroupCount);
    }
    // An instrument that claims no element, or more than the cache can hold, is not believed.
    if (!differs || answered == 0 || answered > CQwInfo::kMaxRecords || cards < 0 ||
        static_cast<std::size_t>(cards) > CQwInfo::kMaxRecords)
        return InstrumentFit::AsCreated;
    InitCache(static_cast<int>(answered), cards);
    // The comm object must count the same elements as the cache, so the two are changed together.
    m_comm->SetChannelCount(static_cast<int>(answered));
    return InstrumentFit::Corrected;
}

bool Qw750Device::ReadSettings()
{
    if (!m_cache || !ReadCacheSettings())
        return false;
    std::scoped_lock lock(m_cacheLock);
    // Looked at again under the lock, since the cache may have been released during the exchanges.
    // The derived settings are worked out last, once the values read are all in place.
    if (m_cache)
        m_cache->UpdateDerivedSettings();
    return true;
}

// The first failed query ends the read, except for the hold flag at the end. Values stored before
// a failure stay in the cache; nothing is rolled back.
bool Qw750Device::ReadCacheSettings()
{
    const int n = ChannelCount();
    // Stops at the first element whose query fails. With no elements it succeeds without asking
    // anything.
    auto each = [&](auto&& query) {
        for (int e = 0; e < n; ++e)
            if (!query(e))
                return false;
        return true;
    };
    auto ok = [](int code) { return code == 0; };

    // The instrument's own storage is stopped and reset at every connection.
    if (!ok(Link([](auto& comm) { return comm.StoreControl(1); })) ||
        !ok(Link([](auto& comm) { return comm.StoreControl(2); })))
        return false;

    // Pairs a getter with a cache setter and runs them for each element. The value is a fresh
    // local every time, so one element's answer cannot leak into the next.
    auto floatSetting = [&](auto query, auto store) {
        return each([&](int e) {
            float value = 0;
            return ok(Read([&](auto& comm) { return query(comm, e, value); },
                           [&](CQwInfo& cache) { store(cache, e, value); }));
        });
    };
    auto flagSetting = [&](auto query, auto store) {
        return each([&](int e) {
            bool value = false;
            return ok(
                Read([&](auto& comm) { return query(comm, e, value); },
                     [&](CQwInfo& cache) { store(cache, e, static_cast<std::uint8_t>(value ? 1 : 0)); }));
        });
    };
    if (!floatSetting([](auto& c, int e, float& v) { return c.GetInputVoltageRangeElement(e, v); },
                      [](CQwInfo& cache, int e, float v) { cache.SetVoltageRange(e, v); }) ||
        !floatSetting([](auto& c, int e, float& v) { return c.GetInputCurrentRangeDirectElement(e, v); },
                      [](CQwInfo& cache, int e, float v) { cache.SetCurrentRange(e, v); }))
        return false;

    // Harmonic orders: the common setting, then harmonic groups 1 and 2.
    auto orders = [&](records::Scalar<std::int8_t> low, records::Scalar<std::int32_t> high, auto query) {
        int lowest = 0, highest = 0;
        return ok(Read([&](auto& comm) { return query(comm, lowest, highest); },
                       [&](CQwInfo& cache) {
                           // Both orders are stored under one hold of the lock, so a reader that
                           // takes the lock cannot see a new lowest order beside an old highest
                           // one. The lowest is narrowed to a signed byte.
                           auto section = cache.MutableSection(layout::kConfig);
                           records::set(section, low, static_cast<std::int8_t>(lowest));
                           records::set(section, high, static_cast<std::int32_t>(highest));
                       }));
    };
    constexpr records::Scalar<std::int8_t> kCommonLowest{config::kCommonHarmonic.offset + 1};
    constexpr records::Scalar<std::int32_t> kCommonHighest{config::kCommonHarmonic.offset + 4};
    if (!orders(kCommonLowest, kCommonHighest,
                [](auto& c, int& l, int& h) { return c.GetHarmonicsNormalOrder(l, h); }))
        return false;
    // The group-order command carries the harmonic group's number itself (1 and 2).
    for (std::uint32_t g = 0; g < 2; ++g)
        if (!orders(config::HarmonicMinOrder(g), config::HarmonicMaxOrder(g), [g](auto& c, int& l, int& h) {
                return c.GetHarmonicsGroupOrder(static_cast<int>(g + 1), l, h);
            }))
            return false;

    // User functions: only whether each is enabled goes into the cache.
    for (std::uint32_t f = 0; f < config::kUserFunctionCount; ++f) {
        std::uint8_t state = 0;
        std::array<char, 32> name{};
        std::array<char, 1024> expression{};
        if (!ok(Read(
                [&](auto& comm) {
                    return comm.GetMeasureFunction(static_cast<int>(f + 1), state, name.data(),
                                                   static_cast<int>(name.size()), expression.data(),
                                                   static_cast<int>(expression.size()));
                },
                [&](CQwInfo& cache) {
                    // The instrument counts functions from 1 and the cache from 0: function 1
                    // lands at the start of the user-function area, function 3 two entry sizes
                    // further on.
                    records::set(
                        cache.MutableSection(layout::kConfig),
                        records::Scalar<std::uint8_t>{config::kUserFunction + config::kUserFunctionSize * f},
                        state);
                })))
            return false;
    }

    if (!floatSetting([](auto& c, int e, float& v) { return c.GetInputCurrentRangeExtSensorElement(e, v); },
                      [](CQwInfo& cache, int e, float v) { cache.SetExtSensorRange(e, v); }) ||
        !flagSetting([](auto& c, int e, bool& v) { return c.GetInputCurrentExtSensorElement(e, v); },
                     [](CQwInfo& cache, int e, std::uint8_t v) { cache.SetExtSensor(e, v); }))
        return false;
    if (!each([&](int e) {
            double ratio = 0;
            return ok(Read([&](auto& comm) { return comm.GetInputCurrentSensorRatioElement(e, ratio); },
                           [&](CQwInfo& cache) {
                               // The cache holds the inverse scaled by 1000: an answer of 10 is
                               // stored as 100. An answer of 0 would divide by zero, so the cached
                               // ratio is kept and the read goes on.
                               if (ratio != 0)
                                   cache.SetExtSensorRatio(e, 1000.0 / ratio);
                           }));
        }))
        return false;

    // This command takes the groups as 0 and 1, unlike the group-order command above.
    for (int g = 0; g < 2; ++g) {
        int source = -1;
        if (!ok(Read([&](auto& comm) { return comm.GetHarmonicsPllSource(g, source); },
                     [&](CQwInfo& cache) {
                         records::set(cache.MutableSection(layout::kConfig),
                                      config::HarmonicPllSource(static_cast<std::uint32_t>(g)),
                                      static_cast<std::uint8_t>(source));
                     })))
            return false;
    }

    std::vector<std::uint8_t> installed(static_cast<std::size_t>(n), 0);
    uint32_t count = 0;
    if (!ok(Read(
            [&](auto& comm) {
                return comm.GetSystemChannelAll(count, installed.data(), static_cast<uint32_t>(n));
            },
            [&](CQwInfo& cache) {
                auto section = cache.MutableSection(layout::kHardware);
                // Bounded by the instrument's count and by the buffer, so a count larger than the
                // cache's elements cannot run past the end. Elements beyond a smaller count keep
                // their earlier value.
                for (uint32_t e = 0; e < count && e < installed.size(); ++e)
                    records::set(section, hardware::kCardExist, e, installed[e]);
            })))
        return false;

    // Input cards: an empty slot makes its element unavailable; the card types 0 and 1 bring their ranges.
    if (!each([&](int e) {
            int kind = 0, variant = 0, rating = 0;
            return ok(Read([&](auto& comm) { return comm.GetCardTypes(e, kind, variant, rating); },
                           [&](CQwInfo& cache) {
                               // A kind of 0 means no card, whatever the rating says. Kind 1 with
                               // rating 2 gives type 0, whose ranges are then stored under that
                               // type, not under the element; a second card of the type stores the
                               // same list again.
                               const int type = kind != 0 ? CardTypeOfRating(rating) : -1;
                               records::set(cache.MutableSection(layout::kElement, e), element::kCardKind,
                                            static_cast<std::int32_t>(type));
                               if (const CardDescriptor* card = CardDescriptorOf(type))
                                   cache.SetRangeList(static_cast<std::uint32_t>(type), RangesOf(*card));
                           }));
        }))
        return false;

    std::vector<int32_t> wiring(static_cast<std::size_t>(std::max(n, kChannels)), 0);
    // At least the seven entries the instrument can have; more when the instrument has more elements.
    int wired = static_cast<int>(wiring.size());
    // Plain Link instead of Read, because the codes are stored further down in a walk over groups,
    // after the independent flag.
    if (!ok(Link([&](auto& comm) { return comm.GetInputWiring(wiring.data(), wired); })))
        return false;
    bool independent = false;
    if (!ok(Read([&](auto& comm) { return comm.GetInputIndependent(independent); },
                 [&](CQwInfo& cache) {
                     records::set(cache.MutableSection(layout::kMeasure), measure::kIndependent,
                                  static_cast<std::uint32_t>(independent ? 1 : 0));
                 })))
        return false;
    {
        // One code per element position; the code at the first element of each group wires the group.
        std::scoped_lock lock(m_cacheLock);
        // Codes 3, x, x, 1, x, 0, 0 are stored at positions 0, 3, 5 and 6; the x entries lie
        // inside a group and are skipped.
        for (int i = 0; m_cache && i < wired && i < static_cast<int>(wiring.size());
             i += WiringSpan(wiring[i]))
            m_cache->SetWiring(i, wiring[i]);
    }
    // The hold flag is read on a best-effort basis: a failed query leaves it off and connecting goes on.
    bool hold = false;
    Read([&](auto& comm) { return comm.GetHold(hold); },
         [&](CQwInfo& cache) {
             records::set(cache.MutableSection(layout::kMeasure), measure::kHold,
                          static_cast<std::uint8_t>(hold));
         });
    return true;
}

int Qw750Device::GetUpdateRate()
{
    if (m_comm) {
        // This starting value does not reach the cache when the query fails, since the store step
        // runs after a success.
        uint32_t rate = 30;
        Read([&](auto& comm) { return comm.GetRate(rate); },
             [&](CQwInfo& cache) {
                 // Stored before the change is told, so a listener that looks into the cache finds
                 // the new interval. The notice goes out after every successful query, changed or
                 // not, with the cache lock held.
                 records::set(cache.MutableSection(layout::kMeasure), measure::kInterval, rate);
                 cache.NotifyChange(1, &rate);
                 if (records::get(cache.GetMeasureInfo(), kMeasureClass) == 0)
                     cache.SetUpdateInterval(rate);
             });
    }
    std::scoped_lock lock(m_cacheLock);
    // After a failed query this is the last interval known; 500 is the answer when there is no
    // cache.
    return m_cache ? static_cast<int>(records::get(m_cache->GetMeasureInfo(), measure::kInterval)) : 500;
}

bool Qw750Device::ReadUpdate()
{
    const int code = Link([&](auto& comm) { return comm.GetDataHdr(m_update); });
    if (code == 0) {
        // An empty block is a successful read with nothing to show, so the displays are not
        // called.
        if (!m_update.empty())
            NotifyDisplays(m_update.data(), static_cast<int>(m_update.size()));
        return true;
    }
    // A block that cannot be decoded: the status text, and the read still counts as done.
    return RefusedBlock(code);
}

void Qw750Device::NotifyDisplays(const void* data, int length)
{
    // The bytes lie in the buffer that the next read fills again. A display that needs them after
    // OnData returns has to copy them.
    m_displays.ForEach([&](IQw750Display* display) { display->OnData(data, length); });
}

bool Qw750Device::StartView(const std::wstring& view, int mode, bool startReading)
{
    if (mode != kExclusiveMode)
        return AnalyserDevice::StartView(view, mode, startReading);
    if (IsClosing())
        return false;
    // Granted without being recorded, so the exclusive user does not appear among the running
    // views.
    if (Views().empty())
        return true;
    Box(L"您必须先停止以下视图，才能继续执行：" + RunningViewList(), L"提示", compat::winmsg::MB_OK);
    return false;
}

void Qw750Device::ModeEntered(int mode)
{
    std::scoped_lock lock(m_cacheLock);
    if (m_cache) {
        // The class is in place before the change is told. Mode 3 stores class 2, and from then on
        // GetUpdateRate leaves SetUpdateInterval alone.
        records::set(m_cache->MutableSection(layout::kMeasure), kMeasureClass,
                     static_cast<std::uint8_t>(MeasurementClassOf(mode)));
        m_cache->NotifyChange(kIdMeasureRecord, nullptr);
    }
}

void Qw750Device::BeforeReading()
{
    bool hold = false;
    {
        std::scoped_lock lock(m_cacheLock);
        // Taken from the cache, not asked again, and copied out so that the lock is free before
        // the exchange. A failed clear is ignored and reading starts anyway.
        hold = m_cache && records::get(m_cache->GetMeasureInfo(), measure::kHold) != 0;
    }
    if (!hold)
        Link([](auto& comm) { return comm.ClearDataEx(); });
}

int Qw750Device::OpenRecordFile(const wchar_t*, IRecordSet**)
{
    return 0;
}

int Qw750Device::CopyInfo(int type, Utility::MemBuffer& buffer, int index)
{
    // Held until the bytes are copied, because the spans point straight into the cache. The result
    // is 0 for a copy made and 1 for no cache, an empty section or a failed copy.
    std::scoped_lock lock(m_cacheLock);
    if (!m_cache)
        return 1;
    auto copy = [&](IQwInfo::Bytes bytes) {
        if (bytes.empty())
            return 1;
        return buffer.CopyData(bytes.data(), static_cast<uint32_t>(bytes.size())) ? 0 : 1;
    };
    const auto general = m_cache->GetGeneralInfo();
    switch (type) {
    case 0:
        return copy(general.subspan(general::kChannel.offset, 4));
    case 1: {
        // Whole pairs of elements: 7 elements give 3.
        const std::uint32_t groups = records::get(general, general::kChannel) / 2;
        return buffer.CopyData(&groups, sizeof groups) ? 0 : 1;
    }
    case 2:
        return copy(m_cache->GetMeasureInfo());
    case 3:
        return copy(m_cache->GetConfigBlock());
    case 4:
        return copy(m_cache->GetGroupInfo(index));
    case 5:
        return copy(m_cache->GetSection(layout::kNetwork, 0));
    default:
        return copy(m_cache->GetSystemInfo());
    }
}

void Qw750Device::AddDisplay(IBase* view)
{
    CQwInfo* cache = Cache();
    m_displays.Add(sdk::QueryAs<IQw750Display>(view, IID_DISPLAY), [cache](IQw750Display* display) {
        // A display that refuses the cache is not shown. One that accepts may keep this plain
        // pointer, which is why the cache must outlive the display list.
        if (!display->Attach(nullptr, cache))
            return false;
        display->Show(cache);
        return true;
    });
}

void Qw750Device::ReleaseFamilyParts()
{
    // The displays go first, since they may still hold the cache pointer. Once the cache is gone,
    // ChannelCount answers 0 and CopyInfo 1.
    m_displays.Clear([](IQw750Display* display) { display->Hide(); });
    std::scoped_lock lock(m_cacheLock);
    m_cache.reset();
}

} // namespace device
