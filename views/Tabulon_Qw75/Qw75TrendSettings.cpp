/*
 * Turns the trend settings into a byte image of fixed size and back, and keeps that image in a
 * file. Decoding starts from the defaults and lets a piece of the file replace its default only
 * after it has passed its checks. Display words are judged one by one, entries one by one and the
 * list of drawn trends as a whole, so damage to one piece leaves the others standing. Both
 * directions reach the entries through the same offsets, kind table and EntriesOf, and must change
 * together.
 */
#include "views/Tabulon_Qw75/Qw75TrendSettings.h"

#include "base/ProgramFolder.h"
#include "base/bytes/Codec.h"
#include "views/Tabulon_Qw75/Qw75Trend.h"

#include <cmath>

namespace tabulon75 {

namespace {

using tabulon::kTrendCount;
using tabulon::OfflineTrendEntry;

// The position in this table is the entry's place in the file: k = 2 is kind 3, the cycle trends.
// Another order would load the entries of existing files into the wrong kinds.
constexpr int kKinds[4] = {1, 2, 3, 5};
constexpr uint64_t kEntriesAt = 32;
constexpr uint64_t kEntrySize = 32;
// With 16 trends this is 32 + 32 * 4 * 16; the slots then run from 2084 to 2084 + 12 * 16 = 2276.
constexpr uint64_t kNewestAt = kEntriesAt + kEntrySize * 4 * kTrendCount; // 2080
constexpr uint64_t kSlotsAt = kNewestAt + 4;
constexpr uint64_t kSlotSize = 12;
constexpr uint64_t kScreenCountAt = kSlotsAt + kSlotSize * kTrendCount; // 2276
// The last field has to end exactly at the file size, so a changed trend count or entry size stops
// the build here instead of silently moving the offsets.
static_assert(kScreenCountAt + 4 == kQw75TrendFileSize);

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// Reads the field at `at` only when the file holds it whole.
template <class T> bool Read(bytes::Bytes b, uint64_t at, T& out)
{
    const std::optional<T> v = bytes::readAt<T>(b, at);
    if (v)
        out = *v;
    return v.has_value();
}

// The item must already be within its kind's table, because kind 1 indexes the name list with it
// unchecked. A result of 0 means the item takes no order, so order 0 is the one value accepted for
// it.
int HighestOrder(int kind, int item)
{
    // A normal item with orders is named with "()" where the order goes.
    static const std::vector<std::wstring> normal = Qw75TrendItemNames(1);
    if (kind == 1)
        return normal[static_cast<size_t>(item)].find(L"()") != std::wstring::npos ? kQw75MaxTrendOrder : 0;
    if (kind == 2)
        return item < 8 ? kQw75MaxTrendOrder : 0;
    return 0;
}

} // namespace

Qw75TrendSettings Qw75TrendSettings::Defaults()
{
    Qw75TrendSettings s;
    s.cycle = s.base.normal;
    s.flicker = s.base.normal;
    // Seven flicker items serve 16 trends, so the items wrap: trend 6 gets item 6, trend 7 item 0
    // and trend 15 item 1.
    for (int i = 0; i < kTrendCount; ++i)
        s.flicker[i].item = i % kQw75FlickerTrendItems;
    return s;
}

TrendEntries* Qw75TrendSettings::EntriesOf(int kind)
{
    switch (kind) {
    case 1:
        return &base.normal;
    case 2:
        return &base.iec;
    case 3:
        return &cycle;
    case 5:
        return &flicker;
    default:
        return nullptr;
    }
}

const TrendEntries* Qw75TrendSettings::EntriesOf(int kind) const
{
    // The other overload only picks an address and writes nothing; the result becomes const again
    // on return.
    return const_cast<Qw75TrendSettings*>(this)->EntriesOf(kind);
}

int Qw75TrendItemCount(int kind)
{
    switch (kind) {
    case 1:
        return tabulon::kNormalTrendItems;
    case 2:
        return tabulon::kIecTrendItems;
    case 3:
        return kQw75CycleTrendItems;
    case 5:
        return kQw75FlickerTrendItems;
    default:
        return 0;
    }
}

std::vector<uint8_t> EncodeQw75TrendSettings(const Qw75TrendSettings& s)
{
    std::vector<uint8_t> out(kQw75TrendFileSize, 0);
    tabulon::WriteTrendRecordFrame(out, s.base);
    // The four entries of one trend lie side by side: the cycle entry of trend 2 is at 32 + 32 *
    // (4 * 2 + 2) = 352.
    for (int i = 0; i < kTrendCount; ++i)
        for (int k = 0; k < 4; ++k)
            tabulon::WriteTrendEntry(out, kEntriesAt + kEntrySize * (4u * i + k),
                                     (*s.EntriesOf(kKinds[k]))[i]);
    return out;
}

Qw75TrendSettings DecodeQw75TrendSettings(std::span<const uint8_t> in)
{
    Qw75TrendSettings s = Qw75TrendSettings::Defaults();
    // An untouched copy to fall back on, since s is overwritten while the file is being read.
    const Qw75TrendSettings defaults = s;
    tabulon::OfflineTrendSettings& h = s.base;
    // Bytes beyond the known size are ignored, and a shorter input makes the reads past its end
    // fail one by one.
    const bytes::Bytes b = in.first(in.size() < kQw75TrendFileSize ? in.size() : kQw75TrendFileSize);
    // The display words: each taken when whole and in its range.
    struct Word {
        int* field;
        int lo, hi;
    };
    const Word words[8] = {{&h.autoScale, 0, 1},   {&h.screenChoice, 0, 3}, {&h.timeBase, 0, 6},
                           {&h.fill, 0, 1},        {&h.grid, 0, 2},         {&h.labels, 0, 1},
                           {&h.scaleValues, 0, 1}, {&h.autoWaveform, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        int v = 0;
        if (Read(b, 4u * i, v) && InRange(v, words[i].lo, words[i].hi))
            *words[i].field = v;
    }
    // An entry is taken whole or not at all: its item indexes its kind's table, its order that item's.
    for (int i = 0; i < kTrendCount; ++i)
        for (int k = 0; k < 4; ++k) {
            const int kind = kKinds[k];
            const uint64_t at = kEntriesAt + kEntrySize * (4u * i + k);
            OfflineTrendEntry e = (*defaults.EntriesOf(kind))[i];
            uint32_t colour = 0;
            int32_t item = 0, order = 0, shown = 0;
            double upper = 0, lower = 0;
            if (!Read(b, at, colour) || !Read(b, at + 4, item) || !Read(b, at + 8, order) ||
                !Read(b, at + 12, shown) || !Read(b, at + 16, upper) || !Read(b, at + 24, lower))
                continue;
            // The item is tested before HighestOrder indexes by it, and || stops at the first
            // failure, so this order must stay. The last tests keep NaN and infinite limits out.
            if (colour == 0 || colour > 0xFFFFFF || !InRange(item, 0, Qw75TrendItemCount(kind) - 1) ||
                !InRange(order, 0, HighestOrder(kind, item)) || !InRange(shown, 0, 1) ||
                !std::isfinite(upper) || !std::isfinite(lower))
                continue;
            e.colour = colour;
            e.item = item;
            e.order = order;
            e.shown = shown;
            e.upper = upper;
            e.lower = lower;
            (*s.EntriesOf(kind))[i] = e;
        }
    // The count is what the screens follow: clamped, and the layout word agrees with it. A file that
    // ends before it gives it by the layout word.
    int count = h.screenChoice + 1;
    // A stored 9 gives 4 screens and layout word 3; a stored 0 gives 1 screen and word 0.
    if (int v = 0; Read(b, kScreenCountAt, v))
        count = v < 1 ? 1 : v > tabulon::kMaxTrendScreens ? tabulon::kMaxTrendScreens : v;
    h.screenCount = count;
    h.screenChoice = count - 1;
    // The drawn trends: all from the file or none.
    bool whole = Read(b, kNewestAt, h.newest);
    // The slots are read straight into h, so a short read or a broken chain leaves a mixture
    // there, and both the slots and newest are put back below. The series is not in the file and
    // starts at -1.
    for (int i = 0; i < kTrendCount && whole; ++i) {
        tabulon::OfflineTrendSlot& slot = h.trendSlots[i];
        const uint64_t at = kSlotsAt + kSlotSize * i;
        whole = Read(b, at, slot.previous) && Read(b, at + 4, slot.rank) && Read(b, at + 8, slot.screen);
        slot.series = -1;
    }
    if (!whole || !tabulon::IsTrendSlotChain(h)) {
        h.trendSlots = defaults.base.trendSlots;
        h.newest = defaults.base.newest;
    }
    return s;
}

Qw75TrendSettings LoadQw75TrendSettings(const std::string& path)
{
    // Without any content the decoder is not run; content of any length goes through it.
    const std::optional<std::vector<uint8_t>> in = tabulon::ReadTrendSettingsFile(path);
    if (!in)
        return Qw75TrendSettings::Defaults();
    return DecodeQw75TrendSettings(*in);
}

bool SaveQw75TrendSettings(const std::string& path, const Qw75TrendSettings& s)
{
    return tabulon::WriteTrendSettingsFile(path, EncodeQw75TrendSettings(s));
}

std::string Qw75TrendSettingsPath()
{
    return Utility::JoinPath(Utility::JoinPath(Utility::GetConfigFolder(), "Current"), "offline_qw75_trend");
}

} // namespace tabulon75
