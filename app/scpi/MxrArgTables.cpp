/*
 * Holds the recorder's argument texts with their values and looks them up in both directions
 * through the shared table functions, which receive kTables and a table id. Row order is part of
 * the behaviour, since a reply takes the first row that contains it.
 */
#include "app/scpi/MxrArgTables.h"

namespace SCPI_COMM {

namespace {

constexpr ScpiArgRow kSwitch[] = {{"off", 0}, {"on", 1}};
constexpr ScpiArgRow kSamplingRate[] = {{"1000000", 0}, {"500000", 1}, {"200000", 2}, {"100000", 3}};
// The reply "10" stops at value 3, ahead of "100" and "1000", because the ranges ascend.
constexpr ScpiArgRow kVoltageRange[] = {{"0.3", 0}, {"1", 1},   {"3", 2},   {"10", 3},
                                        {"30", 4},  {"100", 5}, {"300", 6}, {"1000", 7}};
constexpr ScpiArgRow kTriggerType[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3},
                                       {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}};
constexpr ScpiArgRow kTriggerMode[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
constexpr ScpiArgRow kLineFilter[] = {{"0", 0}, {"100000", 1}, {"10000", 2}, {"1000", 3}};
constexpr ScpiArgRow kMeasureFilter[] = {{"0", 0}, {"500000", 1}};

// N is deduced from the array, so adding a row updates the table's count by itself.
template <size_t N> constexpr ScpiArgTable table(const ScpiArgRow (&rows)[N], int32_t id)
{
    return {rows, id, static_cast<int32_t>(N)};
}

constexpr ScpiArgTable kTables[] = {
    table(kSwitch, mxrtable::Switch),
    table(kSamplingRate, mxrtable::SamplingRate),
    table(kVoltageRange, mxrtable::VoltageRange),
    table(kTriggerType, mxrtable::TriggerType),
    table(kTriggerMode, mxrtable::TriggerMode),
    table(kLineFilter, mxrtable::LineFilter),
    table(kMeasureFilter, mxrtable::MeasureFilter),
};

} // namespace

// The span points at static constant data and stays valid for the whole run.
std::span<const ScpiArgTable> RecorderArgTables()
{
    return kTables;
}

int MxrEnumToText(int32_t id, int32_t value, std::string& text)
{
    return ArgEnumToText(kTables, id, value, text);
}

int MxrTextToEnum(const std::string& reply, int32_t id, int32_t& value)
{
    return ArgTextToEnum(kTables, reply, id, value, ScpiMatch::Contained);
}

} // namespace SCPI_COMM
