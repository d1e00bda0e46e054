/*
 * Turns the records of one update into a self-contained CycUpdate, and an instrument status word
 * into the display's state bits. CopyCycleUpdate takes the ranges and valid flags from the header
 * and the results from the extended record, so that AnalysisData can work later without either.
 * AnalysisData passes a status that is not zero through MapCycleStatus.
 */
#include "terminal/Roundel/CycleBuffers.h"

#include "base/records/QwDataHdr.h"

#include <algorithm>

CycUpdate CopyCycleUpdate(const QW_DATA_HDR& header, const QW_DATA_EX& extended, int elements, int groups)
{
    CycUpdate u;
    const auto valid = header.get(qwdatahdr::hardware_ready);
    const auto uRange = header.get(qwdatahdr::u_real_range);
    const auto iRange = header.get(qwdatahdr::i_real_range);
    const std::uint32_t exElements = extended.elements();
    u.elements.resize(static_cast<std::size_t>(std::max(elements, 0)));
    for (std::size_t e = 0; e < u.elements.size(); ++e) {
        CycUpdate::Element& x = u.elements[e];
        x.valid = valid.value(e, 0) != 0 ? 1 : 0;
        x.uRange = uRange.value(e, 0.0);
        x.iRange = iRange.value(e, 0.0);
        // An element beyond the extended record loses its valid flag but keeps its ranges, and its
        // status, count and results stay zero and empty.
        if (!x.valid || e >= exElements) {
            x.valid = 0;
            continue;
        }
        const auto index = static_cast<std::uint32_t>(e);
        x.status = extended.get(qwdataex::cycle_status, index).value_or(0);
        x.count = extended.get(qwdataex::cycle_count, index).value_or(0);
        x.results = extended.get(qwdataex::cycle_results, index).toVector();
    }
    u.groupRecords = extended.get(qwdataex::cycle_group_count);
    const std::uint32_t taken =
        std::min({u.groupRecords, extended.groups(), static_cast<std::uint32_t>(std::max(groups, 0))});
    u.groups.resize(taken);
    for (std::uint32_t g = 0; g < taken; ++g) {
        u.groups[g].count = extended.get(qwdataex::cycle_group_results_count, g).value_or(0);
        u.groups[g].results = extended.get(qwdataex::cycle_group_results, g).toVector();
    }
    u.motorCount = extended.get(qwdataex::cycle_motor_count);
    u.motorStatus = extended.get(qwdataex::cycle_motor_status);
    u.motorPresent = extended.get(qwdataex::cycle_motor_validate);
    u.motor = extended.get(qwdataex::cycle_motor_results).toVector();
    return u;
}

std::int32_t MapCycleStatus(std::uint32_t status)
{
    std::int32_t state = 0;
    if (status & 1u)
        state = 8;
    // The two frequency bits exclude each other: 3 gives 0x18, 5 gives 0x28, and 6 gives only 0x10
    // because bit 1 is tested first.
    if (status & 2u)
        state |= 0x10;
    else if (status & 4u)
        state |= 0x20;
    return state;
}
