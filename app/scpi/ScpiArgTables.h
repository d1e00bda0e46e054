#pragma once

// Keyword tables of the analyser commands and the look-ups that every command method uses to turn an
// enumerated setting into its instrument keyword and a reply keyword back into the value.
//
// The tables are plain data: one ScpiArgTable per argument kind, rows in the instrument's order. Several
// keywords may carry one value ("Cycle" and "CBC" both mean 4): value-to-keyword gives the first row with
// the value, keyword-to-value accepts any of them. None of these functions talks to the instrument; all
// are thread-safe (the tables are constant).
//
// Results: 0 done, 1 not found (table, value or keyword); out values are left unchanged on 1.

#include <cstdint>
#include <span>
#include <string>

namespace SCPI_COMM {

struct ScpiArgRow {
    const char* keyword; // never null in the analyser tables; "" is a keyword like any other
    int32_t value;
};

struct ScpiArgTable {
    const ScpiArgRow* items;
    int32_t id;
    int32_t count;

    std::span<const ScpiArgRow> rows() const { return {items, static_cast<size_t>(count)}; }
};

// How a reply keyword is matched against the rows of a table.
enum class ScpiMatch {
    // Analyser rule: a case-insensitive equality pass over all rows, then a containment pass (the reply
    // occurs inside the row's keyword, so the instrument's short form "NORM" finds "NORMal").
    EqualThenContained,
    // Power-meter rule: case-insensitive equality only.
    Equal,
    // Data-recorder rule: containment only (the reply inside the keyword, case-insensitive).
    Contained,
};

// Ids of the analyser tables (the id is also the table's index in AnalyserArgTables()).
namespace tableid {
enum : int32_t {
    DisplayMode = 0,       // ":DISP:MODE %s"
    MeasMode = 1,          // measurement-mode codes (no command; see GetDisplayModeCode)
    SyncSource = 2,        // PLL / synchronisation / trigger sources
    InputMode = 3,         // RMS, MEAN, DC, RMEAN, AC
    FilterFrequency = 4,   // frequency filters
    LineFilter = 5,        // line filters
    ScalingKind = 6,       // PT, CT, SFACtor
    SqFormula = 7,         // ":MEASure:SQFormula %s"
    MotorSignalType = 8,   // ANALOG, PULSE
    AveragingType = 9,     // EXP, LIN
    IntegrationState = 10, // ":INTEGRATE:STATE?"
    IntegrationMode = 11,  // ":INTEGRATE:MODE %s"
    Slope = 12,            // RISE, FALL, BOTH
    CycleState = 13,       // ":CBCYCLE:STATE?"
    FlickerMeasurement = 14,
    FlickerState = 15,
    FlickerUnMode = 16,
    WaveTriggerMode = 17,
    StoreFileLimit = 18,
    StoreFileType = 19,
    StoreItem = 20,
    StoreMode = 21,
    StoreAction = 22,
    StoreSampleMode = 23,
    Switch = 24, // OFF, ON
    StoreTriggerMode = 25,
    StoreTriggerAction = 26,
    StoreTriggerCondition = 27,
    Function = 28, // measurement-function aliases of the numeric items
    StoreFileNaming = 29,
    ThdFormula = 30,
    WpType = 31,
    MpptMode = 32,
    CompensationWiring = 33,
    FftRate = 34,
    FftPoints = 35,
    FftWindow = 36,
    IecFrequency = 37,
    IecClass = 38,
    Count = 39
};
} // namespace tableid

// The 39 analyser tables in id order.
ORVIX_EXPORT std::span<const ScpiArgTable> AnalyserArgTables();

// Look-ups over any family's table array (searched linearly by id).
ORVIX_EXPORT const ScpiArgTable* FindArgTable(std::span<const ScpiArgTable> tables, int32_t id);
// First row of the value; 1 when the table or the value is missing or the row's keyword is null.
ORVIX_EXPORT int ArgEnumToText(std::span<const ScpiArgTable> tables, int32_t id, int32_t value,
                               std::string& keyword);
ORVIX_EXPORT int ArgTextToEnum(std::span<const ScpiArgTable> tables, const std::string& reply, int32_t id,
                               int32_t& value, ScpiMatch match);
// The same over one table's rows.
ORVIX_EXPORT int RowsTextToEnum(std::span<const ScpiArgRow> rows, const std::string& reply, int32_t& value,
                                ScpiMatch match);

// The analyser family.
ORVIX_EXPORT int ScpiEnumToText(int32_t id, int32_t value, std::string& keyword);
ORVIX_EXPORT int ScpiTextToEnum(const std::string& reply, int32_t id, int32_t& value);

// Fixed tables of the numeric items and the wiring.
ORVIX_EXPORT std::span<const ScpiArgRow> ElementNameRows(int channelCount); // 4, 6 or 7; else the 6 table
ORVIX_EXPORT std::span<const ScpiArgRow> OrderNameRows();                   // "TOTAL" -1, "DC" 0
ORVIX_EXPORT std::span<const ScpiArgRow> WiringNameRows();                  // "1P2W" 0 .. "3V3A" 4
ORVIX_EXPORT std::span<const ScpiArgRow> SwitchNameRows();                  // "OFF" 0, "ON" 1

} // namespace SCPI_COMM
