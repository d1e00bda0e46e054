/*
 * Turns a terminal item into the value, or run of values, that a vector graph shows for it,
 * reading the extended record of one update. FindChannelValues clears the result, then checks the
 * header's channel flags, the element index against the code's row, and the code itself; past
 * these checks it mostly returns true even when no value turns up. A Locator then carries the
 * resolved indices, and its set methods write to the result only when the record holds the datum.
 * Codes whose value is one double at a fixed place go through a table; the rest have branches of
 * their own.
 */
#include "terminal/Arrowfield/ValueLocator.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

using Record = QwDataExRecord;

// The double at index i of a record of the extended copy.
std::optional<double> Double(const QW_DATA_EX& ex, Record record, std::uint32_t index, std::uint32_t i)
{
    // get takes a byte offset here and a double has 8 bytes: i = 3 reads at offset 24.
    return ex.get(qwdataex::doubles(record), index, 8 * i);
}

// The by-order float array of a harmonic record (order_count entries; empty when the count is 0).
records::Array<float> Orders(const QW_DATA_EX& ex, QwHarmonicArray which, std::uint32_t e)
{
    return ex.get(qwdataex::harmonic_array(which), e);
}

// The indices of one lookup and the place its value goes. channel and group are not both true, and
// both are false for a negative element. The set methods leave out untouched when there is nothing
// to store, so the result cleared by FindChannelValues then stands as no value.
struct Locator {
    const QW_DATA_EX* ex;
    std::uint32_t C, G, e, g;
    bool channel, group;
    std::int32_t order;
    ChannelValue* out;

    void setDouble(std::optional<double> value)
    {
        if (value) {
            out->type = ChannelValue::Type::Double;
            out->doubles[0] = *value;
            out->doubleCount = 1;
        }
    }
    void setFloats(records::Array<float> values)
    {
        if (!values.empty()) {
            out->type = ChannelValue::Type::Float;
            out->floats = values;
            out->floatCount = static_cast<std::uint32_t>(values.size());
        }
    }
    void setOneFloat(const records::Array<float>& values, std::int32_t k)
    {
        // The view keeps the whole array and only the window moves: k = 5 gives floatFirst 5 and
        // floatCount 1, so at(0) reads entry 5. A negative order or one past the end stores
        // nothing.
        if (k >= 0 && static_cast<std::size_t>(k) < values.size()) {
            out->type = ChannelValue::Type::Float;
            out->floats = values;
            out->floatFirst = static_cast<std::uint32_t>(k);
            out->floatCount = 1;
        }
    }
    std::uint32_t orderCount() const { return ex->get(qwdataex::order_count, e).value_or(0); }
    bool integration() const { return ex->get(qwdataex::integ_validate) != 0; }
    // An element index in the group range is not enough: the extended record must hold that group
    // too, and its count is read separately from the display's.
    bool groupRecord() const { return group && g < ex->get(qwdataex::group_count); }
    // E, X, H, I by channel; S, J by group.
    void channelOrGroup(Record channelRecord, int channelIndex, Record groupRecord, int groupIndex,
                        bool needsIntegration)
    {
        if (needsIntegration && !integration())
            return;
        // An index of -1 marks a kind of element for which the code has no value, and nothing is
        // stored. this-> is needed because the parameter groupRecord hides the method of that
        // name.
        if (channel && channelIndex >= 0)
            setDouble(Double(*ex, channelRecord, e, static_cast<std::uint32_t>(channelIndex)));
        else if (groupIndex >= 0 && this->groupRecord())
            setDouble(Double(*ex, groupRecord, g, static_cast<std::uint32_t>(groupIndex)));
    }
};

} // namespace

double ChannelValue::at(std::uint32_t i) const
{
    // floatCount bounds i, not the size of the array, which may hold many entries outside the
    // window.
    if (type == Type::Float && i < floatCount)
        return floats.value(floatFirst + i);
    if (type == Type::Double && i < doubleCount)
        return doubles[i];
    return std::numeric_limits<double>::quiet_NaN();
}

// The return value tells whether the item is acceptable, not whether a value was found;
// out->empty() answers that. out is reset before the checks, so every false return after the null
// test leaves it empty.
bool FindChannelValues(const QW_DATA_HDR* header, const TerminalItem& item, const QW_DATA_EX* extended,
                       const QW_DATA* samples, const FrameCounts& counts, ChannelValue* out)
{
    (void)samples; // the vector display's sample record is always empty: motor samples give no value
    if (!out)
        return false;
    *out = ChannelValue();
    if (!header)
        return false;
    const records::Array<std::uint8_t> valid = header->get(qwdatahdr::hardware_ready);
    if (valid.empty())
        return false;
    const std::int32_t code = item.code;
    // Signed 64-bit copies let a negative element compare as negative against the counts.
    const std::int64_t C = counts.channels;
    const std::int64_t G = counts.groups;
    const std::int64_t e = item.element;
    // A code without a row borrows the element rules of the row the table starts with; the test
    // for known codes below still decides whether it is accepted.
    const TerminalItemRow* row = terminal::FindItemRow(code);
    if (!row)
        row = terminal::TerminalItemTable();
    // The range test comes first so that the flag array is read only at a channel index. The flag
    // must be exactly 1.
    const bool channelFlag = e >= 0 && e < C && valid.value(static_cast<std::size_t>(e)) == 1;
    // Elements number the channels first and the groups after them: with 6 channels and 2 groups,
    // 0 to 5 are channels, 6 and 7 are groups, and 8 is refused. Groups have no flag to pass. A
    // code that allows neither kind skips the element test, so even a negative element goes on.
    if (row->channelAllowed && row->groupAllowed) {
        if (e < 0 || (e < C && !channelFlag) || e >= C + G)
            return false;
    } else if (row->channelAllowed) {
        if (!channelFlag)
            return false;
    } else if (row->groupAllowed) {
        if (e < C || e >= C + G)
            return false;
    }
    // Taken together these are 1 to 99, 101, 102, 113 to 115 and 141 to 150. Code 100 is not among
    // them, so it gets no value here.
    const bool known = (code >= 1 && code <= 67) || (code >= 73 && code <= 99) || code == 101 ||
                       code == 102 || (code >= 113 && code <= 115) || (code >= 141 && code <= 150) ||
                       (code >= 68 && code <= 72);
    if (!known)
        return false;
    if (!extended)
        return true;
    // e and g are unsigned, so an index that does not apply becomes 0 and the two flags tell which
    // one counts. With 6 channels and 2 groups, element 7 gives g = 1 with group true and channel
    // false.
    Locator at{extended,
               static_cast<std::uint32_t>(C),
               static_cast<std::uint32_t>(G),
               static_cast<std::uint32_t>(e < 0 ? 0 : e),
               static_cast<std::uint32_t>(e >= C ? e - C : 0),
               e >= 0 && e < C,
               e >= C && e < C + G,
               item.order,
               out};
    const QW_DATA_EX& ex = *extended;
    constexpr int none = -1;
    // One row per code whose value is a single double: the record and index for a channel, the
    // same for a group, and whether integration must be valid. For code 1, channel 0 reads double
    // 2 of its normal record, while the first group reads double 0 of its sigma record. The order
    // plays no part.
    struct Simple {
        std::int32_t code;
        Record channelRecord;
        int channelIndex;
        Record groupRecord;
        int groupIndex;
        bool integration;
    };
    static constexpr Simple kSimple[] = {
        {1, Record::normal, 2, Record::sigma, 0, false},
        {2, Record::normal, 3, Record::sigma, 4, false},
        {3, Record::normal, 4, Record::sigma, 1, false},
        {4, Record::normal, 5, Record::sigma, 5, false},
        {5, Record::normal, 6, Record::sigma, 2, false},
        {6, Record::normal, 7, Record::sigma, 6, false},
        {7, Record::normal, 8, Record::sigma, 3, false},
        {8, Record::normal, 9, Record::sigma, 7, false},
        {9, Record::normal, 19, Record::sigma, 8, false},
        {10, Record::power, 0, Record::sigma, 9, false},
        {11, Record::power, 1, Record::sigma, 10, false},
        {12, Record::power, 2, Record::sigma, 12, false},
        {13, Record::power, 3, Record::sigma, 13, false},
        {23, Record::normal, 0, Record::sigma, none, false},
        {24, Record::normal, 1, Record::sigma, none, false},
        {42, Record::normal, 10, Record::sigma, none, false},
        {43, Record::normal, 12, Record::sigma, none, false},
        {44, Record::normal, 11, Record::sigma, none, false},
        {45, Record::normal, 13, Record::sigma, none, false},
        {46, Record::normal, 14, Record::sigma, none, false},
        {47, Record::normal, 15, Record::sigma, none, false},
        {48, Record::normal, 20, Record::sigma, 11, false},
        {50, Record::integ_channel, 0, Record::integ_group, 0, true},
        {51, Record::integ_channel, 1, Record::integ_group, 1, true},
        {52, Record::integ_channel, 2, Record::integ_group, 2, true},
        {53, Record::integ_channel, 5, Record::integ_group, 5, true},
        {54, Record::integ_channel, 6, Record::integ_group, 6, true},
        {55, Record::integ_channel, 7, Record::integ_group, 7, true},
        {56, Record::integ_channel, 3, Record::integ_group, 3, true},
        {57, Record::integ_channel, 4, Record::integ_group, 4, true},
        {98, Record::normal, 16, Record::sigma, none, false},
        {99, Record::normal, 17, Record::sigma, none, false},
        {141, Record::normal, 21, Record::sigma, none, false},
        {142, Record::integ_channel, 11, Record::sigma, none, true},
        {143, Record::integ_channel, 12, Record::sigma, none, true},
        {144, Record::integ_channel, 13, Record::sigma, none, true},
    };
    // Set on a matching code whether or not a value was stored, so a row that yields nothing does
    // not go on to the branches.
    bool handled = false;
    for (const Simple& s : kSimple)
        if (s.code == code) {
            at.channelOrGroup(s.channelRecord, s.channelIndex, s.groupRecord, s.groupIndex, s.integration);
            handled = true;
            break;
        }
    if (!handled) {
        // The entries stand in code order, as code - 14 is the index; kImpedance is indexed by
        // code - 25 in the same way.
        static constexpr QwHarmonicArray kOrderArrays[] = {QwHarmonicArray::u, QwHarmonicArray::i,
                                                           QwHarmonicArray::p, QwHarmonicArray::s,
                                                           QwHarmonicArray::q, QwHarmonicArray::lambda};
        static constexpr QwHarmonicArray kImpedance[] = {
            QwHarmonicArray::z,  QwHarmonicArray::rs,    QwHarmonicArray::xs,    QwHarmonicArray::rp,
            QwHarmonicArray::xp, QwHarmonicArray::u_hdf, QwHarmonicArray::i_hdf, QwHarmonicArray::p_hdf};
        if (code >= 14 && code <= 19) {
            if (!at.channel) {
                // A group has no such value: false for the orders -1 and 1, true otherwise.
                return item.order != -1 && item.order != 1;
            }
            const std::uint32_t n = at.orderCount();
            // A negative order asks for a double of the harmonic record, index 13 for code 14 up
            // to 18 for code 19, and only when the record has orders. An order from 0 up picks one
            // float instead: code 16 with order 3 is entry 3 of p.
            if (item.order < 0) {
                if (n != 0)
                    at.setDouble(
                        Double(ex, Record::harmonic, at.e, static_cast<std::uint32_t>(13 + code - 14)));
            } else {
                at.setOneFloat(Orders(ex, kOrderArrays[code - 14], at.e), item.order);
            }
        } else if (code == 20 || code == 21 || code == 22) {
            // Codes 21 and 22 have values from order 2 up; lower orders make the item
            // unacceptable, not just empty.
            if ((code == 21 || code == 22) && item.order <= 1)
                return false;
            const std::uint32_t n = at.orderCount();
            if (code == 20 && item.order < 0) {
                if (n != 0)
                    at.setDouble(Double(ex, Record::harmonic, at.e, 19));
            } else if (item.order >= 0) {
                const QwHarmonicArray which = code == 20   ? QwHarmonicArray::phase
                                              : code == 21 ? QwHarmonicArray::u_phase
                                                           : QwHarmonicArray::i_phase;
                // Unlike codes 14 to 19, the float is stored as a double, so the finite check at
                // the end applies to it.
                const records::Array<float> values = Orders(ex, which, at.e);
                if (static_cast<std::size_t>(item.order) < values.size())
                    at.setDouble(values.value(static_cast<std::size_t>(item.order)));
            }
        } else if (code >= 25 && code <= 32) {
            // A negative order finds nothing here, since setOneFloat refuses it.
            at.setOneFloat(Orders(ex, kImpedance[code - 25], at.e), item.order);
        } else if (code >= 33 && code <= 41) {
            at.setDouble(Double(ex, Record::harmonic, at.e, static_cast<std::uint32_t>(code - 33)));
        } else if (code == 49) {
            if (ex.has(QwDataExSection::harmonic) && at.integration())
                at.setDouble(static_cast<double>(ex.get(qwdataex::integ_time)));
        } else if (code >= 58 && code <= 63) {
            const std::uint32_t i = static_cast<std::uint32_t>(code - 58);
            // The value counts only while its own flag is on; a missing flag is read as off. Code
            // 60 uses flag and value 2, whatever the element.
            if (ex.get(qwdataex::eta_on, i).value_or(0))
                at.setDouble(ex.get(qwdataex::eta, i));
        } else if (code >= 64 && code <= 67) {
            const std::uint32_t k = static_cast<std::uint32_t>(code - 64);
            if (at.groupRecord()) {
                const std::optional<QwSigmaGroup> sigma = ex.get(qwdataex::sigma, at.g);
                // Each k owns four consecutive doubles: code 65 gives k = 1 and entries 4 to 7.
                // Both the count and the array size must cover them before the copy.
                if (sigma && k < sigma->delta_f_count && 4 * k + 3 < sigma->delta_f.size()) {
                    out->type = ChannelValue::Type::Double;
                    for (std::uint32_t j = 0; j < 4; ++j)
                        out->doubles[j] = sigma->delta_f[4 * k + j];
                    out->doubleCount = 4;
                }
            }
        } else if (code == 73 || code == 74 || (code >= 75 && code <= 77)) {
            const QwMotorData motor = ex.get(qwdataex::motor);
            // Speed and torque of order -1 are the motor samples: none in the display's empty sample record.
            if (code > 74 || item.order >= 0)
                at.setDouble(code == 73   ? motor.speed
                             : code == 74 ? motor.torque
                             : code == 75 ? motor.sync_sp
                             : code == 76 ? motor.slip
                                          : motor.pm);
        } else if (code == 101 || code == 102) {
            // The whole array is handed over, indexed by order, so a caller finds the fundamental
            // at entry 1.
            if (at.channel && at.orderCount() != 0)
                at.setFloats(
                    Orders(ex, code == 101 ? QwHarmonicArray::u_phase : QwHarmonicArray::i_phase, at.e));
        } else if ((code >= 113 && code <= 115) || (code >= 145 && code <= 150)) {
            if (at.groupRecord()) {
                const std::optional<QwSigmaGroup> sigma = ex.get(qwdataex::sigma, at.g);
                // Each range of three codes maps to 0, 1, 2: codes 114, 146 and 149 all give k =
                // 1. delta_p_count then bounds the index for all three arrays.
                const std::uint32_t k = static_cast<std::uint32_t>(code <= 115   ? code - 113
                                                                   : code <= 147 ? code - 145
                                                                                 : code - 148);
                if (sigma && k < sigma->delta_p_count && k < 3)
                    at.setDouble(code <= 115   ? sigma->delta_p[k]
                                 : code <= 147 ? sigma->delta_q[k]
                                               : sigma->delta_lambda[k]);
            }
        }
        // 68 .. 72 (phase differences within a group) and 78 .. 97 (F1 .. F20): known, no value.
    }
    // Only a lone double is dropped for being infinite or NaN. Floats and the four doubles of
    // codes 64 to 67 pass unchecked, so their readers must test them.
    if (out->type == ChannelValue::Type::Double && out->doubleCount == 1 && !std::isfinite(out->doubles[0]))
        *out = ChannelValue();
    return true;
}
