/*
 * Puts the named values of an instrument's CSV record into a frame. FindCsvItemByName turns an
 * item name into a kind and id, the StoreCsv functions place values by that kind and id in the
 * tables of a CsvFrame on the heap, and MaterializeCsvFrame moves the finished frame into the
 * records of a qwdata_frame, using its pool when it has one. Values whose item has no place in the
 * frame are dropped without an error. MaterializeCsvFrame comes last, since it empties the source
 * it reads. The name tables are shared, built on first use and only read afterwards.
 */
#include "app/record/csv/CsvFrame.h"

#include "app/record/ItemTable.h"
#include "base/TextConvert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <string>

namespace record {

namespace {

// The item names of each kind as the instruments write them; the Greek letters are turned into the
// instrument's 8-bit code page (GBK) once, when the tables are first used.
const std::vector<std::vector<const char*>>& KindNamesUtf8()
{
    // The position in a list is the item's id, counted from kFirstId: "Urms" of kind 0 is id 2 and
    // "F", the last of its 98 names, is id 99. The store functions pick members and arrays by
    // these ids, so a name inserted or moved inside a list shifts where later values go.
    static const std::vector<std::vector<const char*>> names = {
        // 0 normal, ids 2 to 99
        {"Urms",      "Irms",      "Umn",       "Imn",       "Udc",       "Idc",       "Urmn",  "Irmn",
         "U+peak",    "I+peak",    "U-peak",    "I-peak",    "CfU",       "CfI",       "Uff",   "Iff",
         "Urmc",      "P",         "Pc",        "P+peak",    "UFreq",     "IFreq",     "S",     "Q",
         "λ",         "φ",         "Uthd",      "Ithd",      "Pthd",      "Uthf",      "Ithf",  "Utif",
         "Itif",      "hvf",       "hcf",       "Uhc",       "Ihc",       "Ufc",       "Ifc",   "U(total)",
         "I(total)",  "P(total)",  "S(total)",  "Q(total)",  "λ(total)",  "φ(total)",  "WP",    "WP+",
         "WP-",       "WS",        "WQ",        "q",         "q+",        "q-",        "Pdc",   "Pdc+",
         "Pdc-",      "Pmpp",      "ηMPPTS",    "ηMPPTD",    "ΣUrms",     "ΣUmn",      "ΣUdc",  "ΣUrmn",
         "ΣIrms",     "ΣImn",      "ΣIdc",      "ΣIrmn",     "ΣP",        "ΣS",        "ΣQ",    "ΣPc",
         "Σλ",        "Σφ",        "ΣU(1)",     "ΣI(1)",     "ΣP(1)",     "ΣS(1)",     "ΣQ(1)", "Σλ(1)",
         "ΣU(total)", "ΣI(total)", "ΣP(total)", "ΣS(total)", "ΣQ(total)", "Σλ(total)", "ΣWP",   "ΣWP+",
         "ΣWP-",      "ΣWS",       "ΣWQ",       "Σq",        "Σq+",       "Σq-",       "ΣPdc",  "ΣPdc+",
         "ΣPdc-",     "F"},
        // 1 harmonic
        {"U(k)", "I(k)", "P(k)", "S(k)", "Q(k)", "λ(k)", "λ(k)", "λU(k)", "λI(k)", "Z(k)", "Rs(k)", "Xs(k)",
         "Rp(k)", "Xp(k)", "Uhdf(k)", "Ihdf(k)", "Phdf(k)", "Umag(k)", "Imag(k)"},
        // 2 flicker
        {"Un", "Freq", "DC", "DMAX", "dt", "PST", "PLT", "IFS", "CPF"},
        // 3 cycle
        {"UPp",      "UPn",      "IPp",     "IPn",     "Urms",  "Irms",   "P",  "S",  "Q",
         "λ",        "FreqU",    "FreqI",   "ΣUrms",   "ΣIrms", "ΣP",     "ΣS", "ΣQ", "Σλ",
         "TorquePp", "TorquePn", "SpeedPp", "SpeedPn", "Speed", "Torque", "Pm"},
        // 4 motor
        {"Speed", "Torque", "Theta", "SyncSp", "Pm", "Slip"},
        // 5 wave
        {"U", "I"},
        // 6 IEC harmonic
        {"HrmU",  "HrmI", "Up100", "Ip100",  "IhrmU",  "IhrmI", "IUp100", "IIp100", "P",     "S",
         "Q",     "Phi",  "Uthd",  "thdInd", "thdCmp", "Itdd",  "Idin",   "Ithd",   "Ipwhd", "Ithc",
         "Ipohc", "Utdc", "Utdr",  "Utid",   "Utshd",  "Itdc",  "Itdr",   "Itid",   "Itshd"},
        // 7 FFT
        {"FftU", "FftI", "FftP", "FftQ", "FftSpeed", "FftTorque", "FftSigmaP", "FftSigmaQ"},
    };
    return names;
}

// One entry for each list above, as KindMaps reads it by kind. The same name can have different
// ids: "Urms" is 2 in kind 0 and 4 in kind 3.
constexpr int kFirstId[] = {2, 0, 0, 0, 0, 0, 0, 0};

// The names of one kind in an open-addressed table of a power of two slots (FNV-1a hash), looked up
// without a string made for each look-up. Built once and never changed afterwards; a later name replaces
// an earlier equal one, so a look-up finds the last name of the list that matches.
class NameMap {
public:
    // The id must not be negative, since a negative id marks a free slot.
    void insert(std::string name, int id)
    {
        Entry& e = m_entries[find(name)];
        e.name = std::move(name);
        e.id = id;
    }
    int find(std::string_view name, int none) const
    {
        const Entry& e = m_entries[find(name)];
        return e.id >= 0 ? e.id : none;
    }

private:
    struct Entry {
        std::string name;
        int id = -1;
    };
    // A power of two, so that masking with kSlots - 1 can stand for the remainder, and larger than
    // the longest list of 98 names, so that a probe always meets a free slot and ends.
    static constexpr size_t kSlots = 256; // above twice the longest list
    size_t find(std::string_view name) const
    {
        uint32_t h = 2166136261u;
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        size_t k = h & (kSlots - 1);
        // Collisions go to the next slot and wrap around, from 255 to 0, until the name or a free
        // slot turns up.
        while (m_entries[k].id >= 0 && m_entries[k].name != name)
            k = (k + 1) & (kSlots - 1);
        return k;
    }
    std::vector<Entry> m_entries = std::vector<Entry>(kSlots);
};

const std::vector<NameMap>& KindMaps()
{
    static const std::vector<NameMap> maps = [] {
        std::vector<NameMap> out;
        const auto& kinds = KindNamesUtf8();
        for (size_t kind = 0; kind < kinds.size(); ++kind) {
            NameMap map;
            for (size_t k = 0; k < kinds[kind].size(); ++k) {
                const std::wstring wide = UTF8ToUnicode(kinds[kind][k]);
                map.insert(wcpWideChar2MultiByte(wide.c_str(), kCodePageAnsi),
                           kFirstId[kind] + static_cast<int>(k));
            }
            out.push_back(std::move(map));
        }
        return out;
    }();
    return maps;
}

// Harmonic names 0 to 16 and the arrays they fill.
constexpr QwHarmonicArray kHarmonicTargets[kCsvHarmonicArrays] = {
    QwHarmonicArray::u,       QwHarmonicArray::i,      QwHarmonicArray::p,     QwHarmonicArray::s,
    QwHarmonicArray::q,       QwHarmonicArray::lambda, QwHarmonicArray::phase, QwHarmonicArray::u_phase,
    QwHarmonicArray::i_phase, QwHarmonicArray::z,      QwHarmonicArray::rs,    QwHarmonicArray::xs,
    QwHarmonicArray::rp,      QwHarmonicArray::xp,     QwHarmonicArray::u_hdf, QwHarmonicArray::i_hdf,
    QwHarmonicArray::p_hdf};

// Doubles held for each channel or group in the tables of CsvProcessed. Each row follows its
// processed record double for double, because MaterializeCsvFrame copies column k to byte offset 8
// * k of the record.
constexpr uint32_t kNormalDoubles = 22, kPowerDoubles = 4, kHarmonicDoubles = 20, kIntegDoubles = 14,
                   kSigmaDoubles = 26, kIntegGroupDoubles = 11;

// Finds the double at a byte offset in row index. With stride 22, row 1 and offset 16 it is
// table[24]. An offset of 176 is refused although table[22] may exist, because that belongs to the
// next row; offsets that are not a multiple of 8 and rows past the table give null too.
double* At(std::vector<double>& table, uint32_t stride, uint32_t index, uint32_t offset)
{
    const size_t k = size_t(index) * stride + offset / 8;
    if (offset % 8 != 0 || offset / 8 >= stride || k >= table.size())
        return nullptr;
    return &table[k];
}

// Keeps the first value only. ItemPlaceOf turns the id into a record and byte offset; an id
// without a place is dropped.
void StoreNormal(CsvFrame& frame, std::span<const double> values, const CsvItem& item)
{
    if (!frame.processed || values.empty() || item.element < 0)
        return;
    CsvProcessed& p = *frame.processed;
    const uint32_t element = static_cast<uint32_t>(item.element);
    const auto place = ItemPlaceOf(item.id);
    if (!place)
        return;
    // For a user item the element is the index into user, so it is checked against that list and
    // not against the channels or groups.
    if (place->user) {
        if (element < p.user.size())
            p.user[element] = values.front();
        return;
    }
    if (place->group ? element >= p.groups : element >= p.channels)
        return;
    if (double* slot = p.slot(place->record, element, place->offset))
        *slot = values.front();
}

void StoreHarmonic(CsvFrame& frame, std::span<const double> values, const CsvItem& item)
{
    const size_t count = std::min<size_t>(values.size(), kCsvHarmonicOrders);
    float* out = CsvHarmonicArrayOf(frame, item, static_cast<uint32_t>(count));
    if (!out)
        return;
    for (size_t k = 0; k < count; ++k)
        out[k] = static_cast<float>(values[k]);
}

// The frame has one motor record, so the element is only checked, not used as an index: a value
// for another channel overwrites the same member.
void StoreMotor(CsvFrame& frame, std::span<const double> values, const CsvItem& item)
{
    if (!frame.processed || !frame.processed->motor || values.empty() || item.element < 0 ||
        static_cast<uint32_t>(item.element) >= frame.processed->channels)
        return;
    QwMotorData& m = *frame.processed->motor;
    double QwMotorData::*const members[] = {&QwMotorData::speed,   &QwMotorData::torque, &QwMotorData::theta,
                                            &QwMotorData::sync_sp, &QwMotorData::pm,     &QwMotorData::slip};
    if (item.id >= 0 && item.id < 6)
        m.*members[item.id] = values.front();
}

void StoreWave(CsvFrame& frame, std::span<const double> values, const CsvItem& item)
{
    if (!frame.samples || item.element < 0 ||
        static_cast<uint32_t>(item.element) >= frame.samples->channels())
        return;
    const uint32_t channel = static_cast<uint32_t>(item.element);
    if (item.id == 0)
        frame.samples->SetVoltageSamples(channel, values);
    else if (item.id == 1)
        frame.samples->SetCurrentSamples(channel, values);
}

void StoreIec(CsvFrame& frame, std::span<const double> values, const CsvItem& item)
{
    if (!frame.processed || !frame.processed->iec || values.empty() || item.element < 0 ||
        static_cast<uint32_t>(item.element) >= frame.processed->iec->channels)
        return;
    CsvIecTables& t = *frame.processed->iec;
    const size_t e = static_cast<size_t>(item.element);
    const int id = item.id;
    // Ids 0 to 3 fill the subgroups and 4 to 7 the inter-subgroups with the same four members: id
    // 5, "IhrmI", writes member 1 of interSubgroups, beginning at entry e * kCsvIecSubgroups.
    // Entries past the given values keep what they held.
    if (id >= 0 && id < 8) {
        auto& table = id < 4 ? t.subgroups : t.interSubgroups;
        double QwIecHarmonic::*member = QwIecHarmonic::fields[id % 4];
        const size_t count = std::min<size_t>(values.size(), kCsvIecSubgroups);
        for (size_t k = 0; k < count; ++k)
            table[e * kCsvIecSubgroups + k].*member = values[k];
    } else if (id >= 8 && id < 12) {
        // P, S, Q, Phi, each into the member of its name: the spectrum entry's own layout (p, s, q, phi) is
        // the one the live blocks and the recordings' messages fill, so every frame reads alike.
        double QwIecPowerSpec::*const members[] = {&QwIecPowerSpec::p, &QwIecPowerSpec::s, &QwIecPowerSpec::q,
                                                   &QwIecPowerSpec::phi};
        const size_t count = std::min<size_t>(values.size(), kCsvIecSpectra);
        for (size_t k = 0; k < count; ++k)
            t.spectra[e * kCsvIecSpectra + k].*members[id - 8] = values[k];
    } else if (id >= 12 && id < 21) {
        t.states[e].*QwIecHrmState::fields[id - 12] = values.front();
    } else if (id >= 21 && id < 29) {
        t.interStates[e].*QwIecInterHrmState::fields[id - 21] = values.front();
    }
}

} // namespace

// Gives the place for count orders of one harmonic item, so that values can be written there
// directly. Null for another kind, a frame without harmonic arrays, an element out of range or an
// id without an array, such as "Umag(k)" with id 17.
float* CsvHarmonicArrayOf(CsvFrame& frame, const CsvItem& item, uint32_t count)
{
    if (item.kind != kCsvHarmonic || !frame.processed || !frame.processed->harmonicArrays || item.id < 0 ||
        item.id >= static_cast<int>(kCsvHarmonicArrays))
        return nullptr;
    CsvHarmonicArrays& h = *frame.processed->harmonicArrays;
    if (item.element < 0 || static_cast<uint32_t>(item.element) >= h.channels)
        return nullptr;
    return h.array(static_cast<uint32_t>(item.element), static_cast<uint32_t>(item.id), count);
}

// All tables start at zero, one row for each channel or group, so an item the recording lacks
// reads as 0.
CsvProcessed::CsvProcessed(uint32_t n, uint32_t g)
    : channels(n), groups(g), normal(size_t(n) * kNormalDoubles), power(size_t(n) * kPowerDoubles),
      harmonic(size_t(n) * kHarmonicDoubles), integ(size_t(n) * kIntegDoubles),
      sigma(size_t(g) * kSigmaDoubles), integGroups(size_t(g) * kIntegGroupDoubles)
{
}

double* CsvProcessed::slot(QwDataExRecord record, uint32_t index, uint32_t offset)
{
    switch (record) {
    case QwDataExRecord::normal:
        return At(normal, kNormalDoubles, index, offset);
    case QwDataExRecord::power:
        return At(power, kPowerDoubles, index, offset);
    case QwDataExRecord::harmonic:
        return At(harmonic, kHarmonicDoubles, index, offset);
    case QwDataExRecord::integ_channel:
        return At(integ, kIntegDoubles, index, offset);
    case QwDataExRecord::sigma:
        return At(sigma, kSigmaDoubles, index, offset);
    case QwDataExRecord::integ_group:
        return At(integGroups, kIntegGroupDoubles, index, offset);
    default:
        return nullptr;
    }
}

// The name must match byte for byte in the instrument's code page. An unknown name gives id -1.
// The element is not set here, so the caller fills it in before storing.
CsvItem FindCsvItemByName(std::string_view name, int kind)
{
    CsvItem item;
    item.kind = kind;
    const auto& maps = KindMaps();
    if (kind < 0 || static_cast<size_t>(kind) >= maps.size())
        return item;
    item.id = maps[static_cast<size_t>(kind)].find(name, -1);
    return item;
}

// 0 means a null frame or no values; 1 does not promise that a value was stored, as the kind's
// function may have found no place for it.
int StoreCsvItemValues(CsvFrame* frame, std::span<const double> values, const CsvItem& item)
{
    if (!frame || values.empty())
        return 0;
    switch (item.kind) {
    case kCsvNormal:
        StoreNormal(*frame, values, item);
        break;
    case kCsvHarmonic:
        StoreHarmonic(*frame, values, item);
        break;
    case kCsvMotor:
        StoreMotor(*frame, values, item);
        break;
    case kCsvWave:
        StoreWave(*frame, values, item);
        break;
    case kCsvIec:
        StoreIec(*frame, values, item);
        break;
    default: // flicker, cycle and FFT values are not kept
        break;
    }
    return 1;
}

int StoreCsvItemValues(CsvFrame* frame, const std::vector<double>& values, const CsvItem& item)
{
    return StoreCsvItemValues(frame, std::span<const double>(values), item);
}

int StoreCsvItemValue(CsvFrame* frame, double value, const CsvItem& item)
{
    return StoreCsvItemValues(frame, std::span<const double>(&value, 1), item);
}

// Item k takes numbers[k - shift]: with first 3 and shift 2, item 3 reads numbers[1]. Items past
// the end of a short line are set to 0. first must be at least shift, or the unsigned difference
// wraps and those items get 0 as well.
void StoreCsvLine(CsvFrame* frame, const std::vector<CsvItem>& items, std::span<const double> numbers,
                  size_t first, size_t shift)
{
    for (size_t k = first; k < items.size(); ++k) {
        const size_t n = k - shift;
        StoreCsvItemValue(frame, n < numbers.size() ? numbers[n] : 0.0, items[k]);
    }
}

// The casts keep the low 16 bits, so the caller must pass fields already in range.
void SetCsvDate(QwFrameTime& time, int32_t year, int32_t month, int32_t day)
{
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
}

void SetCsvTime(QwFrameTime& time, int32_t hour, int32_t minute, int32_t second, double milliseconds)
{
    time.hour = static_cast<uint16_t>(hour);
    time.minute = static_cast<uint16_t>(minute);
    time.second = static_cast<uint16_t>(second);
    // Truncated, not rounded, so 999.9 stays 999 and does not reach 1000. Negative, too large or
    // NaN input gives 0; the check comes before the cast because converting a double that does not
    // fit is undefined.
    const double ms = std::trunc(milliseconds);
    time.milliseconds = ms >= 0 && ms < 65536 ? static_cast<uint16_t>(ms) : 0;
}

namespace {

// Whether a double is all zero bytes (0, not -0).
bool ZeroBytes(double v)
{
    // Compares bits because -0.0 == 0.0 holds, and a -0 must still be copied.
    return std::bit_cast<uint64_t>(v) == 0;
}

// A record built on the heap, copied into a block of the same size in pool.
template <class R, class Make> std::optional<R> InPool(const R& record, Make make)
{
    // make is empty when the pool has no room. Another size is refused as well, since only an
    // assignment of equal size keeps the pool's block.
    std::optional<R> made = make();
    if (!made || made->size() != record.size())
        return std::nullopt;
    *made = record; // the same size: the copy keeps the pool's block
    return made;
}

} // namespace

// Moves the records of source into target. Each record is allocated before the first Attach, so a
// false return, for a full pool, leaves target as it was, though source may already have changed.
bool MaterializeCsvFrame(CsvFrame& source, qwdata::qwdata_frame& target)
{
    // The grammar builds on the heap; the frame's records take blocks of the frame's pool, so the memory
    // an open recording takes stays bounded by its pool.
    mempool_lite* pool = target.pool();
    if (pool && source.header) {
        const uint32_t n = source.header->elements();
        std::optional<QW_DATA_HDR> header =
            InPool(*source.header, [&] { return QW_DATA_HDR::CreateIn(*pool, n); });
        if (!header)
            return false;
        source.header = std::move(header);
    }
    if (source.waves) {
        const CsvWaves& waves = *source.waves;
        CsvFrame made;
        // Wave values stay a flat list until here and, with a pool, are stored straight into its
        // sample block, so no second set of samples is built on the heap.
        made.samples = pool ? QW_DATA::CreateIn(*pool, waves.channels, kCsvWaveSamples)
                            : QW_DATA::Create(waves.channels, kCsvWaveSamples);
        if (!made.samples && pool)
            return false;
        size_t begin = 0;
        // ends[k] is one past the last value of item k and begin is the previous end: ends of 1000
        // and 2500 give item 1 the values 1000 to 2499. items and ends must have the same length.
        for (size_t k = 0; k < waves.items.size(); ++k) {
            StoreCsvItemValues(&made,
                               std::span<const double>(waves.values).subspan(begin, waves.ends[k] - begin),
                               waves.items[k]);
            begin = waves.ends[k];
        }
        if (made.samples)
            source.samples = std::move(made.samples);
        source.waves.reset();
    } else if (pool && source.samples) {
        const uint32_t n = source.samples->channels();
        std::optional<QW_DATA> samples =
            InPool(*source.samples, [&] { return QW_DATA::CreateIn(*pool, n, kCsvWaveSamples); });
        if (!samples)
            return false;
        source.samples = std::move(samples);
    }
    std::optional<QW_DATA_EX> ex;
    if (source.processed) {
        CsvProcessed& p = *source.processed;
        // Harmonic and IEC arrays are asked for only if the source has them, which keeps frames
        // without them small in the pool.
        QwDataExShape shape = QwDataExFrameShape(p.channels, p.groups);
        if (p.harmonicArrays)
            shape.harmonic_orders = kCsvHarmonicOrders;
        if (p.iec) {
            shape.iec = true;
            shape.iec_subgroups = kCsvIecSubgroups;
            shape.iec_spectra = kCsvIecSpectra;
        }
        // The counts are the parser's, within a processed record's limits: only a full pool refuses it.
        ex = pool ? QW_DATA_EX::CreateIn(*pool, shape) : QW_DATA_EX::Create(shape);
        if (!ex && pool)
            return false;
    }
    if (source.header)
        target.AttachFrameHeader(std::move(*source.header));
    if (source.samples)
        target.AttachSampleData(std::move(*source.samples));
    // Moving out of an optional leaves it engaged, so the source is cleared explicitly.
    source.header.reset();
    source.samples.reset();
    if (!source.processed)
        return true;
    // Reached only without a pool: the processed values are dropped and the frame still counts as
    // done.
    if (!ex) {
        source.processed.reset();
        return true;
    }
    CsvProcessed& p = *source.processed;
    // The new record is all zero bytes: values of zero bytes (not -0) are left as they are.
    auto copy = [&](QwDataExRecord record, const std::vector<double>& table, uint32_t stride,
                    uint32_t count) {
        const records::Doubles doubles = qwdataex::doubles(record);
        for (uint32_t index = 0; index < count; ++index)
            for (uint32_t k = 0; k < stride; ++k)
                if (const double v = table[size_t(index) * stride + k]; !ZeroBytes(v))
                    ex->set(doubles, index, 8 * k, v);
    };
    copy(QwDataExRecord::normal, p.normal, kNormalDoubles, p.channels);
    copy(QwDataExRecord::power, p.power, kPowerDoubles, p.channels);
    copy(QwDataExRecord::harmonic, p.harmonic, kHarmonicDoubles, p.channels);
    copy(QwDataExRecord::integ_channel, p.integ, kIntegDoubles, p.channels);
    copy(QwDataExRecord::sigma, p.sigma, kSigmaDoubles, p.groups);
    copy(QwDataExRecord::integ_group, p.integGroups, kIntegGroupDoubles, p.groups);
    for (uint32_t k = 0; k < p.user.size(); ++k)
        if (!ZeroBytes(p.user[k]))
            ex->set(qwdataex::user_data, k, p.user[k]);
    if (p.motor)
        ex->set(qwdataex::motor, *p.motor);
    if (p.harmonicArrays) {
        // An array that got no values is skipped and stays zero; k is both the item's id and the
        // index into kHarmonicTargets.
        for (uint32_t ch = 0; ch < p.channels; ++ch)
            for (uint32_t k = 0; k < kCsvHarmonicArrays; ++k)
                if (const std::span<const float> a = p.harmonicArrays->stored(ch, k); !a.empty())
                    ex->set(qwdataex::harmonic_array(kHarmonicTargets[k]), ch, a);
    }
    if (p.iec) {
        // The loop runs over the frame's channels, so the IEC tables must have been made for at
        // least that many.
        const CsvIecTables& t = *p.iec;
        for (uint32_t ch = 0; ch < p.channels; ++ch) {
            ex->set(qwdataex::iec_hrm_subgroup, ch,
                    std::span<const QwIecHarmonic>(t.subgroups.data() + size_t(ch) * kCsvIecSubgroups,
                                                   kCsvIecSubgroups));
            ex->set(qwdataex::iec_inter_hrm_subgroup, ch,
                    std::span<const QwIecHarmonic>(t.interSubgroups.data() + size_t(ch) * kCsvIecSubgroups,
                                                   kCsvIecSubgroups));
            ex->set(qwdataex::iec_pwr_spec, ch,
                    std::span<const QwIecPowerSpec>(t.spectra.data() + size_t(ch) * kCsvIecSpectra,
                                                    kCsvIecSpectra));
            ex->set(qwdataex::iec_hrm_state, ch, t.states[ch]);
            ex->set(qwdataex::iec_inter_hrm_state, ch, t.interStates[ch]);
        }
    }
    target.AttachProcessedData(std::move(*ex));
    source.processed.reset();
    return true;
}

} // namespace record
