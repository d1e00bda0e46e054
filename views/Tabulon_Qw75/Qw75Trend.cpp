/*
 * Builds the lists of item names from which the trend rows offer their test items. Two kinds come
 * from the fixed tables alone, the normal kind adds numbered formula names to its table, and the
 * IEC names are read from the shared IecTrendItems. The result is a fresh vector, so a caller may
 * change its copy.
 */
#include "views/Tabulon_Qw75/Qw75Trend.h"

#include "views/kit/report/core/OfflineTrendRun.h"

namespace tabulon75 {

namespace {

// The QW750 normal trend items ("()" where the order goes), in the order of their item values.
const wchar_t* const kNormalNames[] = {
    L"Urms",   L"Irms",   L"Umn",    L"Imn",    L"Udc",    L"Idc",    L"Uac",    L"Iac",    L"Urmn",
    L"Irmn",   L"P",      L"S",      L"Q",      L"λ",      L"φ",      L"U()",    L"I()",    L"P()",
    L"S()",    L"Q()",    L"λ()",    L"φ()",    L"φU()",   L"φI()",   L"FreqU",  L"FreqI",  L"Z()",
    L"Rs()",   L"Xs()",   L"Rp()",   L"Xp()",   L"Uhdf()", L"Ihdf()", L"Phdf()", L"Uthd",   L"Ithd",
    L"Pthd",   L"Uthf",   L"Ithf",   L"Utif",   L"Itif",   L"hvf",    L"hcf",    L"Urf",    L"Irf",
    L"WP()",   L"WP+()",  L"WP-()",  L"q()",    L"WS()",   L"WQ()",   L"U+peak", L"U-peak", L"I+peak",
    L"I-peak", L"CfU",    L"CfI",    L"Uff",    L"Iff",    L"Pc",     L"Time",   L"WP",     L"WP+",
    L"WP-",    L"q",      L"q+",     L"q-",     L"WS",     L"WQ",     L"Pdc",    L"Pdc+",   L"Pdc-",
    L"Pmpp",   L"ηMPPTS", L"ηMPPTD", L"η1",     L"η2",     L"η3",     L"η4",     L"η5",     L"η6",
    L"ΔU1",    L"ΔU2",    L"ΔU3",    L"ΔUΣ",    L"ΔI",     L"ΔP1",    L"ΔP2",    L"ΔP3",    L"ΔPΣ",
    L"ΔQ1",    L"ΔQ2",    L"ΔQ3",    L"Δλ1",    L"Δλ2",    L"Δλ3",    L"φUi-Uj", L"φUi-Uk", L"φUi-Ii",
    L"φUi-Ij", L"φUi-Ik", L"Speed",  L"Torque", L"SyncSp", L"Slip",   L"Pm",     L"Theta",  L"Uin",
    L"Iin",    L"Pin",    L"Ke",     L"Eff",    L"Loss"};

// Reordering or inserting shifts the values behind the later names: Urms is item 4 here and Pm is
// item 18.
const wchar_t* const kCycleNames[] = {
    L"UPp",   L"UPn",   L"IPp",      L"IPn",      L"Urms",    L"Irms",    L"P",     L"S",      L"Q", L"λ",
    L"FreqU", L"FreqI", L"TorquePp", L"TorquePn", L"SpeedPp", L"SpeedPn", L"Speed", L"Torque", L"Pm"};

// Un is item 0 and PLT item 6, so a new name belongs at the end.
const wchar_t* const kFlickerNames[] = {L"Un", L"Freq", L"DC", L"DMAX", L"dt", L"PST", L"PLT"};

} // namespace

// An unlisted kind, such as 4, falls to the default and returns an empty list.
std::vector<std::wstring> Qw75TrendItemNames(int kind)
{
    std::vector<std::wstring> names;
    switch (kind) {
    case 1:
        names.assign(std::begin(kNormalNames), std::end(kNormalNames));
        // The twenty user formulas close the list.
        for (int f = 1; f <= 20; ++f)
            names.push_back(L"F" + std::to_wstring(f));
        // The table holds 113 names, so F1 is item 113 and F20 item 132; a name added to the table
        // moves the formulas too.
        break;
    case 2:
        for (const tabulon::IecTrendItem& item : tabulon::IecTrendItems())
            names.emplace_back(item.name);
        break;
    case 3:
        names.assign(std::begin(kCycleNames), std::end(kCycleNames));
        break;
    case 5:
        names.assign(std::begin(kFlickerNames), std::end(kFlickerNames));
        break;
    default:
        break;
    }
    return names;
}

} // namespace tabulon75
