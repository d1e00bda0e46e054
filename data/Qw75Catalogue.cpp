/*
 * Holds a constant table of measurement functions and answers questions about them by id.
 * FindQw75Function leads from an id to its row; the name, unit and group getters and InitQw75Item
 * go through it and have a fallback for an id without a row. InitQw75Item then uses the row's
 * index group to adjust the index of an item. IsQw75MotorFunction works from its own list of ids
 * and not from the table. The id index is built on the first lookup, so no set-up call is needed.
 */
#include "data/Qw75Catalogue.h"

#include <array>

namespace data {

namespace {

// Ids from 0 to 255 are found through an array, others by a walk over the table. The highest id in
// the table is 233, so every present row is reached through the array. Raising this value only
// makes the array longer; lowering it below 234 would send the last rows to the slower walk
// without changing any result.
constexpr int32_t kIndexedIds = 256;

// id, caption, function-form caption, unit, SCPI alias, format kind, has order, index group
constexpr std::array<Qw75FunctionRow, kQw75FunctionCount> kTable = {{
    {0, L"None", L"None", L"", L"NONE", 4, 0, 0},
    {1, L"Urms", L"Urms", L"V", L"Urms", 5, 0, 1},
    {2, L"Irms", L"Irms", L"A", L"Irms", 6, 0, 1},
    {3, L"Umn", L"Umn", L"V", L"Umn", 5, 0, 1},
    {4, L"Imn", L"Imn", L"A", L"Imn", 6, 0, 1},
    {5, L"Udc", L"Udc", L"V", L"Udc", 5, 0, 1},
    {6, L"Idc", L"Idc", L"A", L"Idc", 6, 0, 1},
    {7, L"Urmn", L"Urmn", L"V", L"Urmn", 5, 0, 1},
    {8, L"Irmn", L"Irmn", L"A", L"Irmn", 6, 0, 1},
    {120, L"Uac", L"Uac", L"V", L"UAC", 5, 0, 1},
    {121, L"Iac", L"Iac", L"A", L"IAC", 6, 0, 1},
    {9, L"P", L"P", L"W", L"Pnrm", 7, 0, 1},
    {10, L"S", L"S", L"VA", L"Snrm", 7, 0, 1},
    {11, L"Q", L"Q", L"var", L"Qnrm", 7, 0, 1},
    {12, L"λ", L"λ", L"", L"LAMBdanrm", 2, 0, 1},
    {13, L"φ", L"φ", L"°", L"PHInrm", 1, 0, 1},
    {14, L"U", L"U()", L"V", L"U", 5, 1, 1},
    {15, L"I", L"I()", L"A", L"I", 6, 1, 1},
    {16, L"P", L"P()", L"W", L"P", 7, 1, 1},
    {17, L"S", L"S()", L"VA", L"S", 7, 1, 1},
    {18, L"Q", L"Q()", L"var", L"Q", 7, 1, 1},
    {19, L"λ", L"λ()", L"", L"LAMBda", 2, 1, 1},
    {20, L"φ", L"φ()", L"°", L"PHI", 0, 1, 2},
    {21, L"φU", L"φU()", L"°", L"PHIU", 0, 1, 2},
    {22, L"φI", L"φI()", L"°", L"PHII", 0, 1, 2},
    {23, L"freqU", L"freqU", L"Hz", L"FU", 3, 0, 2},
    {24, L"freqI", L"freqI", L"Hz", L"FI", 3, 0, 2},
    {25, L"Z", L"Z()", L"Ω", L"Z", 3, 1, 2},
    {26, L"Rs", L"Rs()", L"Ω", L"RS", 3, 1, 2},
    {27, L"Xs", L"Xs()", L"Ω", L"XS", 3, 1, 2},
    {28, L"Rp", L"Rp()", L"Ω", L"RP", 3, 1, 2},
    {29, L"Xp", L"Xp()", L"Ω", L"XP", 3, 1, 2},
    {30, L"Uhdf", L"Uhdf()", L"%", L"UHDF", 0, 1, 2},
    {31, L"Ihdf", L"Ihdf()", L"%", L"IHDF", 0, 1, 2},
    {32, L"Phdf", L"Phdf()", L"%", L"PHDF", 0, 1, 2},
    {33, L"Uthd", L"Uthd", L"%", L"UTHD", 0, 0, 2},
    {34, L"Ithd", L"Ithd", L"%", L"ITHD", 0, 0, 2},
    {35, L"Pthd", L"Pthd", L"%", L"PTHD", 0, 0, 2},
    {36, L"Uthf", L"Uthf", L"%", L"UTHF", 0, 0, 2},
    {37, L"Ithf", L"Ithf", L"%", L"ITHF", 0, 0, 2},
    {38, L"Utif", L"Utif", L"", L"UTIF", 0, 0, 2},
    {39, L"Itif", L"Itif", L"", L"ITIF", 0, 0, 2},
    {122, L"Urf", L"Urf", L"%", L"URF", 0, 0, 2},
    {123, L"Irf", L"Irf", L"%", L"IRF", 0, 0, 2},
    {40, L"hvf", L"hvf", L"%", L"HVF", 0, 0, 2},
    {41, L"hcf", L"hcf", L"%", L"HCF", 0, 0, 2},
    {42, L"U+peak", L"U+peak", L"V", L"UPPeak", 5, 0, 2},
    {43, L"U-peak", L"U-peak", L"V", L"UMPeak", 5, 0, 2},
    {44, L"I+peak", L"I+peak", L"A", L"IPPeak", 6, 0, 2},
    {45, L"I-peak", L"I-peak", L"A", L"IMPeak", 6, 0, 2},
    {46, L"CfU", L"CfU", L"", L"CFU", 0, 0, 2},
    {47, L"CfI", L"CfI", L"", L"CFI", 0, 0, 2},
    {48, L"Pc", L"Pc", L"W", L"PC", 7, 0, 1},
    {49, L"Time", L"Time", L"", L"TIME", 4, 0, 2},
    {50, L"WP", L"WP", L"Wh", L"WH", 3, 0, 1},
    {51, L"WP+", L"WP+", L"Wh", L"WHP", 3, 0, 1},
    {52, L"WP-", L"WP-", L"Wh", L"WHM", 3, 0, 1},
    {53, L"q", L"q", L"Ah", L"AH", 3, 0, 1},
    {54, L"q+", L"q+", L"Ah", L"AHP", 3, 0, 1},
    {55, L"q-", L"q-", L"Ah", L"AHM", 3, 0, 1},
    {56, L"WS", L"WS", L"VAh", L"WS", 3, 0, 1},
    {57, L"WQ", L"WQ", L"varh", L"WQ", 3, 0, 1},
    {124, L"WP", L"WP()", L"Wh", L"WHK", 3, 1, 1},
    {125, L"WP+", L"WP+()", L"Wh", L"WHPK", 3, 1, 1},
    {126, L"WP-", L"WP-()", L"Wh", L"WHMK", 3, 1, 1},
    {127, L"q", L"q()", L"Ah", L"AHK", 3, 1, 1},
    {128, L"WS", L"WS()", L"VAh", L"WSK", 3, 1, 1},
    {129, L"WQ", L"WQ()", L"varh", L"WQK", 3, 1, 1},
    {58, L"η1", L"η1", L"%", L"ETA1", 0, 0, 0},
    {59, L"η2", L"η2", L"%", L"ETA2", 0, 0, 0},
    {60, L"η3", L"η3", L"%", L"ETA3", 0, 0, 0},
    {61, L"η4", L"η4", L"%", L"ETA4", 0, 0, 0},
    {62, L"η5", L"η5", L"%", L"ETA5", 0, 0, 0},
    {63, L"η6", L"η6", L"%", L"ETA6", 0, 0, 0},
    {64, L"ΔU1", L"ΔU1", L"V", L"DELTAU1", 5, 0, 3},
    {65, L"ΔU2", L"ΔU2", L"V", L"DELTAU2", 5, 0, 3},
    {66, L"ΔU3", L"ΔU3", L"V", L"DELTAU3", 5, 0, 3},
    {67, L"ΔUΣ", L"ΔUΣ", L"V", L"DELTASIGMAU", 5, 0, 3},
    {118, L"ΔI", L"ΔI", L"A", L"DELTAI", 6, 0, 3},
    {68, L"φUi-Uj", L"φUi-Uj", L"°", L"PHI_U1U2", 0, 0, 3},
    {69, L"φUi-Uk", L"φUi-Uk", L"°", L"PHI_U1U3", 0, 0, 3},
    {70, L"φUi-Ii", L"φUi-Ii", L"°", L"PHI_U1I1", 0, 0, 3},
    {71, L"φUi-Ij", L"φUi-Ij", L"°", L"PHI_U1I2", 0, 0, 3},
    {72, L"φUi-Ik", L"φUi-Ik", L"°", L"PHI_U1I3", 0, 0, 3},
    {73, L"Speed", L"Speed", L"rpm", L"SPEed", 1, 0, 2},
    {74, L"Torque", L"Torque", L"Nm", L"TORQue", 1, 0, 2},
    {75, L"SyncSp", L"SyncSp", L"rpm", L"SYNCsp", 1, 0, 2},
    {76, L"Slip", L"Slip", L"%", L"SLIP", 0, 0, 2},
    {77, L"Pm", L"Pm", L"W", L"PM", 3, 0, 2},
    {78, L"F1", L"F1", L"", L"F1", 3, 0, 0},
    {79, L"F2", L"F2", L"", L"F2", 3, 0, 0},
    {80, L"F3", L"F3", L"", L"F3", 3, 0, 0},
    {81, L"F4", L"F4", L"", L"F4", 3, 0, 0},
    {82, L"F5", L"F5", L"", L"F5", 3, 0, 0},
    {83, L"F6", L"F6", L"", L"F6", 3, 0, 0},
    {84, L"F7", L"F7", L"", L"F7", 3, 0, 0},
    {85, L"F8", L"F8", L"", L"F8", 3, 0, 0},
    {86, L"F9", L"F9", L"", L"F9", 3, 0, 0},
    {87, L"F10", L"F10", L"", L"F10", 3, 0, 0},
    {88, L"F11", L"F11", L"", L"F11", 3, 0, 0},
    {89, L"F12", L"F12", L"", L"F12", 3, 0, 0},
    {90, L"F13", L"F13", L"", L"F13", 3, 0, 0},
    {91, L"F14", L"F14", L"", L"F14", 3, 0, 0},
    {92, L"F15", L"F15", L"", L"F15", 3, 0, 0},
    {93, L"F16", L"F16", L"", L"F16", 3, 0, 0},
    {94, L"F17", L"F17", L"", L"F17", 3, 0, 0},
    {95, L"F18", L"F18", L"", L"F18", 3, 0, 0},
    {96, L"F19", L"F19", L"", L"F19", 3, 0, 0},
    {97, L"F20", L"F20", L"", L"F20", 3, 0, 0},
    {98, L"Uff", L"Uff", L"", L"UFF", 0, 0, 2},
    {99, L"Iff", L"Iff", L"", L"IFF", 0, 0, 2},
    {100, L"", L"", L"", L"EXTclk", 3, 0, 0},
    {101, L"U", L"U", L"°", L"PHASEU", 3, 0, 0},
    {102, L"I", L"I", L"°", L"PHASEI", 3, 0, 0},
    {103, L"PLL", L"PLL", L"", L"PLL", 4, 0, 2},
    {104, L"Freq", L"Freq", L"Hz", L"FREQ", 3, 0, 2},
    {154, L"Thd", L"Thd", L"", L"THD", 3, 0, 2},
    {105, L"", L"", L"", L"MATH1", 3, 0, 0},
    {106, L"", L"", L"", L"MATH2", 3, 0, 0},
    {107, L"Theta", L"Theta", L"°", L"THETa", 0, 0, 2},
    {108, L"Pdc", L"Pdc", L"W", L"PDC", 0, 0, 1},
    {109, L"Pdc+", L"Pdc+", L"W", L"PDCP", 0, 0, 1},
    {110, L"Pdc-", L"Pdc-", L"W", L"PDCN", 0, 0, 1},
    {111, L"Udef1", L"Udef1", L"W", L"UDEF1", 3, 0, 0},
    {112, L"Udef2", L"Udef2", L"W", L"UDEF2", 3, 0, 0},
    {113, L"ΔP1", L"ΔP1", L"W", L"DELTAP1", 7, 0, 3},
    {114, L"ΔP2", L"ΔP2", L"W", L"DELTAP2", 7, 0, 3},
    {115, L"ΔP3", L"ΔP3", L"W", L"DELTAP3", 7, 0, 3},
    {119, L"ΔPΣ", L"ΔPΣ", L"W", L"DELTASIGMAP", 7, 0, 3},
    {116, L"U", L"U", L"V", L"Umode", 5, 0, 1},
    {117, L"I", L"I", L"A", L"Imode", 6, 0, 1},
    {157, L"ΔRMSF1", L"ΔRMSF1", L"V", L"RMSDELTA1", 3, 0, 3},
    {158, L"ΔMEANF1", L"ΔMEANF1", L"V", L"MEANDELTA1", 3, 0, 3},
    {159, L"ΔDCF1", L"ΔDCF1", L"V", L"DCDELTA1", 3, 0, 3},
    {160, L"ΔRMEANF1", L"ΔRMEANF1", L"V", L"RMEANDELTA1", 3, 0, 3},
    {161, L"ΔRMSF2", L"ΔRMSF2", L"V", L"RMSDELTA2", 3, 0, 3},
    {162, L"ΔMEANF2", L"ΔMEANF2", L"V", L"MEANDELTA2", 3, 0, 3},
    {163, L"ΔDCF2", L"ΔDCF2", L"V", L"DCDELTA2", 3, 0, 3},
    {164, L"ΔRMEANF2", L"ΔRMEANF2", L"V", L"RMEANDELTA2", 3, 0, 3},
    {165, L"ΔRMSF3", L"ΔRMSF3", L"V", L"RMSDELTA3", 3, 0, 3},
    {166, L"ΔMEANF3", L"ΔMEANF3", L"V", L"MEANDELTA3", 3, 0, 3},
    {167, L"ΔDCF3", L"ΔDCF3", L"V", L"DCDELTA3", 3, 0, 3},
    {168, L"ΔRMEANF3", L"ΔRMEANF3", L"V", L"RMEANDELTA3", 3, 0, 3},
    {169, L"ΔRMSF4", L"ΔRMSF4", L"A", L"RMSDELTA4", 3, 0, 3},
    {170, L"ΔMEANF4", L"ΔMEANF4", L"A", L"MEANDELTA4", 3, 0, 3},
    {171, L"ΔDCF4", L"ΔDCF4", L"A", L"DCDELTA4", 3, 0, 3},
    {172, L"ΔRMEANF4", L"ΔRMEANF4", L"A", L"RMEANDELTA4", 3, 0, 3},
    {134, L"Uin", L"Uin", L"V", L"Uin", 3, 0, 2},
    {135, L"Iin", L"Iin", L"A", L"Iin", 3, 0, 2},
    {136, L"Pin", L"Pin", L"W", L"Pin", 3, 0, 2},
    {137, L"Ke", L"Ke", L"V/Rpm", L"Ke", 3, 0, 2},
    {138, L"Kt", L"Kt", L"Nm/A", L"Kt", 1, 0, 2},
    {139, L"Loss", L"Loss", L"W", L"LOSSer", 3, 0, 2},
    {140, L"Eff", L"Eff", L"%", L"EFFiciency", 0, 0, 1},
    {141, L"P+peak", L"P+peak", L"W", L"PpkP", 3, 0, 2},
    {142, L"Pmpp", L"Pmpp", L"W", L"Pmpp", 3, 0, 2},
    {143, L"ηMPPTS", L"ηMPPTS", L"%", L"MPPTS", 1, 0, 2},
    {144, L"ηMPPTD", L"ηMPPTD", L"%", L"MPPTD", 1, 0, 2},
    {145, L"ΔQ1", L"ΔQ1", L"var", L"DELTAQ1", 3, 0, 3},
    {146, L"ΔQ2", L"ΔQ2", L"var", L"DELTAQ2", 3, 0, 3},
    {147, L"ΔQ3", L"ΔQ3", L"var", L"DELTAQ3", 3, 0, 3},
    {148, L"Δλ1", L"Δλ1", L"", L"DLAMbda1", 2, 0, 3},
    {149, L"Δλ2", L"Δλ2", L"", L"DLAMbda2", 2, 0, 3},
    {150, L"Δλ3", L"Δλ3", L"", L"DLAMbda3", 2, 0, 3},
    {151, L"ΔS1", L"ΔS1", L"VA", L"DELTAS1", 3, 0, 3},
    {152, L"ΔS2", L"ΔS2", L"VA", L"DELTAS2", 3, 0, 3},
    {153, L"ΔS3", L"ΔS3", L"VA", L"DELTAS3", 3, 0, 3},
    {155, L"", L"", L"°", L"DegreeU", 3, 0, 2},
    {156, L"", L"", L"°", L"DegreeI", 3, 0, 2},
    {180, L"V", L"V", L"V", L"V", 3, 0, 2},
    {181, L"V1", L"V1", L"V", L"V1", 3, 0, 2},
    {182, L"VH", L"VH", L"V", L"Vh", 3, 0, 2},
    {183, L"I", L"I", L"A", L"I_1459", 3, 0, 2},
    {184, L"I1", L"I1", L"A", L"I1_1459", 3, 0, 2},
    {185, L"IH", L"IH", L"A", L"IH", 3, 0, 2},
    {186, L"P", L"P", L"W", L"P_1459", 3, 0, 1},
    {187, L"P1", L"P1", L"W", L"P1_1459", 3, 0, 1},
    {188, L"PH", L"PH", L"W", L"PH", 3, 0, 1},
    {189, L"Q1", L"Q1", L"var", L"Q1_1459", 3, 0, 1},
    {190, L"S", L"S", L"VA", L"S_1459", 3, 0, 2},
    {191, L"S1", L"S1", L"VA", L"S1_1459", 3, 0, 1},
    {192, L"SN", L"SN", L"VA", L"SN", 3, 0, 2},
    {193, L"SH", L"SH", L"VA", L"SH", 3, 0, 2},
    {194, L"DV", L"DV", L"var", L"DV", 3, 0, 2},
    {195, L"DI", L"DI", L"var", L"DI_1459", 3, 0, 2},
    {196, L"DH", L"DH", L"var", L"DH", 3, 0, 2},
    {197, L"N", L"N", L"var", L"N", 3, 0, 1},
    {198, L"THDV", L"THDV", L"%", L"THDV", 3, 0, 2},
    {199, L"THDI", L"THDI", L"%", L"THDI", 3, 0, 2},
    {200, L"PF", L"PF", L"%", L"PF_1459", 3, 0, 1},
    {201, L"PF1", L"PF1", L"%", L"PF1_1459", 3, 0, 2},
    {202, L"HP", L"HP", L"%", L"HP", 3, 0, 1},
    {203, L"P1+", L"P1+", L"W", L"P_P", 3, 0, 3},
    {204, L"P1-", L"P1-", L"W", L"P_N", 3, 0, 3},
    {205, L"P10", L"P10", L"W", L"P_Z", 3, 0, 3},
    {206, L"Q1+", L"Q1+", L"var", L"Q_P", 3, 0, 3},
    {207, L"Q1-", L"Q1-", L"var", L"Q_N", 3, 0, 3},
    {208, L"Q10", L"Q10", L"var", L"Q_Z", 3, 0, 3},
    {209, L"S1+", L"S1+", L"VA", L"S_P", 3, 0, 3},
    {210, L"S1-", L"S1-", L"VA", L"S_N", 3, 0, 3},
    {211, L"S10", L"S10", L"VA", L"S_Z", 3, 0, 3},
    {212, L"Ve", L"Ve", L"V", L"Ve", 3, 0, 3},
    {213, L"Ve1", L"Ve1", L"V", L"Ve1", 3, 0, 3},
    {214, L"VeH", L"VeH", L"V", L"VeH", 3, 0, 3},
    {215, L"Ie", L"Ie", L"A", L"Ie", 3, 0, 3},
    {216, L"Ie1", L"Ie1", L"A", L"Ie1", 3, 0, 3},
    {217, L"IeH", L"IeH", L"A", L"IeH", 3, 0, 3},
    {218, L"Se", L"Se", L"VA", L"Se", 3, 0, 3},
    {219, L"Se1", L"Se1", L"VA", L"Se1", 3, 0, 3},
    {220, L"SeN", L"SeN", L"VA", L"SeN", 3, 0, 3},
    {221, L"SeH", L"SeH", L"VA", L"SeH", 3, 0, 3},
    {222, L"DeV", L"DeV", L"var", L"DeV", 3, 0, 3},
    {223, L"DeI", L"DeI", L"var", L"DeI", 3, 0, 3},
    {224, L"DeH", L"DeH", L"var", L"DeH", 3, 0, 3},
    {225, L"SU", L"SU", L"VA", L"SU", 3, 0, 3},
    {226, L"S1U", L"S1U", L"VA", L"S1U", 3, 0, 3},
    {227, L"ThdeV", L"ThdeV", L"%", L"ThdeV", 3, 0, 3},
    {228, L"ThdeI", L"ThdeI", L"%", L"ThdeI", 3, 0, 3},
    {229, L"PF1+", L"PF1+", L"%", L"PF_P", 3, 0, 3},
    {230, L"LU", L"LU", L"%", L"LU", 3, 0, 3},
    {231, L"ThdVab", L"ThdVab", L"%", L"ThdVab", 3, 0, 3},
    {232, L"ThdVbc", L"ThdVbc", L"%", L"ThdVbc", 3, 0, 3},
    {233, L"ThdVca", L"ThdVca", L"%", L"ThdVca", 3, 0, 3},
}};

} // namespace

// Gives the rows in table order, which is not id order: id 120 stands at position 9, straight
// after id 8, and id 9 follows at position 11. A position in the span must therefore not be used
// as an id, nor an id as a position. The rows have static storage, so the span stays valid after
// the call.
std::span<const Qw75FunctionRow, kQw75FunctionCount> Qw75FunctionTable()
{
    return kTable;
}

// Returns the row of an id, or null when no row has it. The ids have gaps, such as 130 to 133 and
// 173 to 179, so even a small id can give null and callers must test the result. The pointer leads
// into the constant table and may be kept. The language makes the first call build the static
// array once, even when several threads arrive together.
const Qw75FunctionRow* FindQw75Function(int32_t id)
{
    // Every item text of every report cell looks its function up several times: the rows by id, made
    // once (the first row of an id wins, as a walk over the table finds it).
    static const std::array<int16_t, kIndexedIds> byId = [] {
        std::array<int16_t, kIndexedIds> out{};
        // The marker for an id without a row has to be -1, since 0 is a real position, that of the
        // "None" row. With the zeros left in place, a lookup of id 130 would return "None" instead
        // of null.
        out.fill(-1);
        // Runs from the last row to the first, so that where two rows share an id the earlier one
        // is written last and stays. The test reads i before lowering it, so the body sees size -
        // 1 down to 0 and an unsigned i never goes below zero inside it. Id 120 gets the value 9
        // here and id 9 the value 11. Positions must fit in int16_t.
        for (size_t i = kTable.size(); i-- > 0;)
            if (kTable[i].id >= 0 && kTable[i].id < kIndexedIds)
                out[static_cast<size_t>(kTable[i].id)] = static_cast<int16_t>(i);
        return out;
    }();
    // Both bounds are tested before the cast to size_t, where a negative id would turn into a huge
    // index.
    if (id >= 0 && id < kIndexedIds) {
        const int16_t at = byId[static_cast<size_t>(id)];
        // The answer is final for this range: an id marked -1 is not searched for again, because
        // the index was filled from every row with an id from 0 to 255.
        return at < 0 ? nullptr : &kTable[static_cast<size_t>(at)];
    }
    // Reached only for negative ids and ids from 256 up. No row has such an id at present, so the
    // walk ends in null, but a row added with id 300 would be found here without a change to the
    // index. The first match wins, as it does in the array.
    for (const Qw75FunctionRow& row : kTable) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// An empty result does not prove that the id is unknown: rows 100, 105, 106, 155 and 156 have
// empty captions. A name does not identify a function either, since ids 9 and 186 both give a P.
// The text has static storage, so the view may outlive the call.
std::wstring_view GetQw75FunctionName(int32_t id)
{
    const Qw75FunctionRow* row = FindQw75Function(id);
    return row ? row->name : L"";
}

// Empty for an id without a row and also for functions that have no unit, such as id 12 (λ) or id
// 78 (F1). Code that appends the unit to a value can use the result directly, with no null to test
// for.
std::wstring_view GetQw75FunctionSI(int32_t id)
{
    const Qw75FunctionRow* row = FindQw75Function(id);
    return row ? row->unit : L"";
}

// An id without a row gets kQw75IndexNone and no error. A caller that has to know whether the id
// exists must ask FindQw75Function instead.
int32_t GetQw75FunctionGroup(int32_t id)
{
    const Qw75FunctionRow* row = FindQw75Function(id);
    return row ? row->group : kQw75IndexNone;
}

// The ids are written out here because the table has no column for this property, so a new motor
// function needs a change in both places. They cover 73 to 77 (Speed to Pm), 107 (Theta) and 134
// to 140 (Uin to Eff); 141 (P+peak) already lies outside. An id without a row simply gives false.
bool IsQw75MotorFunction(int32_t id)
{
    return (id >= 73 && id <= 77) || id == 107 || (id >= 134 && id <= 140);
}

// Puts a function into an item and changes the item's index where the function's index group does
// not go with it. The caller must have set item.ranges and item.index beforehand, as both are read
// here; only function and index are written. Functions in other index groups than the two tested
// below leave the index as it was.
void InitQw75Item(int32_t id, Qw75ItemRecord& item)
{
    // Stored before the lookup, so an item keeps even an id that has no row; its index then stays
    // unchanged.
    item.function = id;
    const Qw75FunctionRow* row = FindQw75Function(id);
    if (row == nullptr)
        return;
    // The ranges belong to the item itself, so each item is judged by its own limits and not by a
    // shared set.
    const Qw75IndexRanges& r = item.ranges;
    // The row's group decides which kinds of index are replaced, and at most one of the two
    // branches runs. An index that is already of the right kind passes through, which keeps the
    // user's choice when only the function changes.
    if (row->group == kQw75IndexElementOnly) {
        // A group index falls back to the first index of the ranges: with r.first at 1, any index
        // that IsGroup accepts becomes 1. An index of another kind is kept, except that a motor
        // function has it set to 0 when it is 1 or more, so an index of 2 becomes 0. Motor ids do
        // not all share one index group, as 140 has group 1 and the others group 2, so this branch
        // cannot apply to all of them.
        if (r.IsGroup(item.index))
            item.index = r.first;
        else if (IsQw75MotorFunction(id) && item.index >= 1)
            item.index = 0;
    } else if (row->group == kQw75IndexGroupOnly) {
        // The reverse case: an element or a phase index moves to the first group. Both kinds have
        // to be tested, or a phase index would stay on a function that is meant for groups. An
        // index that is neither is left alone, which includes one that already names a group.
        if (r.IsElement(item.index) || r.IsPhase(item.index))
            item.index = r.firstGroup();
    }
}

} // namespace data
