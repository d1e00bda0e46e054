/*
 * Holds two constant tables that share one index, the function number. kRows gives what is shown
 * or spoken for a function: captions, unit, command keyword, number format and the elements it
 * applies to. kBehaviour gives where its value is read, mostly as pointers to members of the
 * measurement structures, and how its caption or unit is altered. The two lookup functions turn a
 * function number into a pointer into one table or the other, or null when the number is out of
 * range. Nothing is computed or changed here; callers combine both entries and apply them to live
 * data.
 */
#include "base/catalogue/FuncCatalogue.h"

#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncBehaviour.h"

#include <iterator>

namespace {

// Index = function number. The first 98 aliases are also the SCPI keywords of the numeric items, so the
// order of the rows is part of the instrument protocol and must never change.
const FuncCatalogueRow kRows[kFuncCatalogueSize] = {
    {L"None", L"None", L"", L"NONE", 0, DATA_FORMAT_4DEC_LIMIT, 0, ELEMENT_NONE},               // 0
    {L"Urms", L"Urms", L"V", L"Urms", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_ANY},                   // 1
    {L"Irms", L"Irms", L"A", L"Irms", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_ANY},                   // 2
    {L"Umn", L"Umn", L"V", L"Umn", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_ANY},                      // 3
    {L"Imn", L"Imn", L"A", L"Imn", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_ANY},                      // 4
    {L"Udc", L"Udc", L"V", L"Udc", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_ANY},                      // 5
    {L"Idc", L"Idc", L"A", L"Idc", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_ANY},                      // 6
    {L"Urmn", L"Urmn", L"V", L"Urmn", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_ANY},                   // 7
    {L"Irmn", L"Irmn", L"A", L"Irmn", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_ANY},                   // 8
    {L"P", L"P", L"W", L"Pnrm", 1, DATA_FORMAT_PRANGE, 0, ELEMENT_ANY},                         // 9
    {L"S", L"S", L"VA", L"Snrm", 1, DATA_FORMAT_PRANGE, 0, ELEMENT_ANY},                        // 10
    {L"Q", L"Q", L"var", L"Qnrm", 1, DATA_FORMAT_PRANGE, 0, ELEMENT_ANY},                       // 11
    {L"λ", L"λ", L"", L"LAMBdanrm", 0, DATA_FORMAT_5DEC, 0, ELEMENT_ANY},                       // 12
    {L"φ", L"φ", L"°", L"PHInrm", 1, DATA_FORMAT_4DEC, 0, ELEMENT_ANY},                         // 13
    {L"U", L"U()", L"V", L"U", 1, DATA_FORMAT_VRANGE, 1, ELEMENT_ANY},                          // 14
    {L"I", L"I()", L"A", L"I", 1, DATA_FORMAT_CRANGE, 1, ELEMENT_ANY},                          // 15
    {L"P", L"P()", L"W", L"P", 1, DATA_FORMAT_PRANGE, 1, ELEMENT_ANY},                          // 16
    {L"S", L"S()", L"VA", L"S", 1, DATA_FORMAT_PRANGE, 1, ELEMENT_ANY},                         // 17
    {L"Q", L"Q()", L"var", L"Q", 1, DATA_FORMAT_PRANGE, 1, ELEMENT_ANY},                        // 18
    {L"λ", L"λ()", L"", L"LAMBda", 0, DATA_FORMAT_5DEC, 1, ELEMENT_ANY},                        // 19
    {L"φ", L"φ()", L"°", L"PHI", 1, DATA_FORMAT_3DEC, 1, ELEMENT_INPUT_ONLY},                   // 20
    {L"φU", L"φU()", L"°", L"PHIU", 1, DATA_FORMAT_3DEC, 1, ELEMENT_INPUT_ONLY},                // 21
    {L"φI", L"φI()", L"°", L"PHII", 1, DATA_FORMAT_3DEC, 1, ELEMENT_INPUT_ONLY},                // 22
    {L"freqU", L"freqU", L"Hz", L"FU", 0, DATA_FORMAT_SI, 0, ELEMENT_INPUT_ONLY},               // 23
    {L"freqI", L"freqI", L"Hz", L"FI", 0, DATA_FORMAT_SI, 0, ELEMENT_INPUT_ONLY},               // 24
    {L"Z", L"Z()", L"Ω", L"Z", 1, DATA_FORMAT_SI, 1, ELEMENT_INPUT_ONLY},                       // 25
    {L"Rs", L"Rs()", L"Ω", L"RS", 1, DATA_FORMAT_SI, 1, ELEMENT_INPUT_ONLY},                    // 26
    {L"Xs", L"Xs()", L"Ω", L"XS", 1, DATA_FORMAT_SI, 1, ELEMENT_INPUT_ONLY},                    // 27
    {L"Rp", L"Rp()", L"Ω", L"RP", 1, DATA_FORMAT_SI, 1, ELEMENT_INPUT_ONLY},                    // 28
    {L"Xp", L"Xp()", L"Ω", L"XP", 1, DATA_FORMAT_SI, 1, ELEMENT_INPUT_ONLY},                    // 29
    {L"Uhdf", L"Uhdf()", L"%", L"UHDF", 0, DATA_FORMAT_3DEC, 1, ELEMENT_INPUT_ONLY},            // 30
    {L"Ihdf", L"Ihdf()", L"%", L"IHDF", 0, DATA_FORMAT_3DEC, 1, ELEMENT_INPUT_ONLY},            // 31
    {L"Phdf", L"Phdf()", L"%", L"PHDF", 0, DATA_FORMAT_3DEC, 1, ELEMENT_INPUT_ONLY},            // 32
    {L"Uthd", L"Uthd", L"%", L"UTHD", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},              // 33
    {L"Ithd", L"Ithd", L"%", L"ITHD", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},              // 34
    {L"Pthd", L"Pthd", L"%", L"PTHD", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},              // 35
    {L"Uthf", L"Uthf", L"%", L"UTHF", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},              // 36
    {L"Ithf", L"Ithf", L"%", L"ITHF", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},              // 37
    {L"Utif", L"Utif", L"", L"UTIF", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},               // 38
    {L"Itif", L"Itif", L"", L"ITIF", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},               // 39
    {L"hvf", L"hvf", L"%", L"HVF", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},                 // 40
    {L"hcf", L"hcf", L"%", L"HCF", 0, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},                 // 41
    {L"U+peak", L"U+peak", L"V", L"UPPeak", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_INPUT_ONLY},      // 42
    {L"U-peak", L"U-peak", L"V", L"UMPeak", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_INPUT_ONLY},      // 43
    {L"I+peak", L"I+peak", L"A", L"IPPeak", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_INPUT_ONLY},      // 44
    {L"I-peak", L"I-peak", L"A", L"IMPeak", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_INPUT_ONLY},      // 45
    {L"CfU", L"CfU", L"", L"CFU", 1, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},                  // 46
    {L"CfI", L"CfI", L"", L"CFI", 1, DATA_FORMAT_3DEC, 0, ELEMENT_INPUT_ONLY},                  // 47
    {L"Pc", L"Pc", L"W", L"PC", 1, DATA_FORMAT_PRANGE, 0, ELEMENT_ANY},                         // 48
    {L"Time", L"Time", L"", L"TIME", 0, DATA_FORMAT_4DEC_LIMIT, 0, ELEMENT_INPUT_ONLY},         // 49
    {L"WP", L"WP", L"Wh", L"WH", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                            // 50
    {L"WP+", L"WP+", L"Wh", L"WHP", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                         // 51
    {L"WP-", L"WP-", L"Wh", L"WHM", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                         // 52
    {L"q", L"q", L"Ah", L"AH", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                              // 53
    {L"q+", L"q+", L"Ah", L"AHP", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                           // 54
    {L"q-", L"q-", L"Ah", L"AHM", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                           // 55
    {L"WS", L"WS", L"VAh", L"WS", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                           // 56
    {L"WQ", L"WQ", L"varh", L"WQ", 1, DATA_FORMAT_SI, 0, ELEMENT_ANY},                          // 57
    {L"η1", L"η1", L"%", L"ETA1", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                        // 58
    {L"η2", L"η2", L"%", L"ETA2", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                        // 59
    {L"η3", L"η3", L"%", L"ETA3", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                        // 60
    {L"η4", L"η4", L"%", L"ETA4", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                        // 61
    {L"η5", L"η5", L"%", L"ETA5", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                        // 62
    {L"η6", L"η6", L"%", L"ETA6", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                        // 63
    {L"ΔF1", L"ΔF1", L"V", L"DELTA1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},                // 64
    {L"ΔF2", L"ΔF2", L"V", L"DELTA2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},                // 65
    {L"ΔF3", L"ΔF3", L"V", L"DELTA3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},                // 66
    {L"ΔF4", L"ΔF4", L"A", L"DELTA4", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},                // 67
    {L"φUi-Uj", L"φUi-Uj", L"°", L"PHI_U1U2", 0, DATA_FORMAT_3DEC, 0, ELEMENT_GROUP_ONLY},      // 68
    {L"φUi-Uk", L"φUi-Uk", L"°", L"PHI_U1U3", 0, DATA_FORMAT_3DEC, 0, ELEMENT_GROUP_ONLY},      // 69
    {L"φUi-Ii", L"φUi-Ii", L"°", L"PHI_U1I1", 0, DATA_FORMAT_3DEC, 0, ELEMENT_GROUP_ONLY},      // 70
    {L"φUi-Ij", L"φUi-Ij", L"°", L"PHI_U1I2", 0, DATA_FORMAT_3DEC, 0, ELEMENT_GROUP_ONLY},      // 71
    {L"φUi-Ik", L"φUi-Ik", L"°", L"PHI_U1I3", 0, DATA_FORMAT_3DEC, 0, ELEMENT_GROUP_ONLY},      // 72
    {L"Speed", L"Speed", L"rpm", L"SPEed", 1, DATA_FORMAT_4DEC, 0, ELEMENT_NONE},               // 73
    {L"Torque", L"Torque", L"Nm", L"TORQue", 1, DATA_FORMAT_4DEC, 0, ELEMENT_NONE},             // 74
    {L"SyncSp", L"SyncSp", L"rpm", L"SYNCsp", 1, DATA_FORMAT_4DEC, 0, ELEMENT_NONE},            // 75
    {L"Slip", L"Slip", L"%", L"SLIP", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                    // 76
    {L"Pm", L"Pm", L"W", L"PM", 1, DATA_FORMAT_SI, 0, ELEMENT_NONE},                            // 77
    {L"F1", L"F1", L"", L"F1", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 78
    {L"F2", L"F2", L"", L"F2", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 79
    {L"F3", L"F3", L"", L"F3", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 80
    {L"F4", L"F4", L"", L"F4", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 81
    {L"F5", L"F5", L"", L"F5", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 82
    {L"F6", L"F6", L"", L"F6", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 83
    {L"F7", L"F7", L"", L"F7", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 84
    {L"F8", L"F8", L"", L"F8", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 85
    {L"F9", L"F9", L"", L"F9", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 86
    {L"F10", L"F10", L"", L"F10", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 87
    {L"F11", L"F11", L"", L"F11", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 88
    {L"F12", L"F12", L"", L"F12", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 89
    {L"F13", L"F13", L"", L"F13", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 90
    {L"F14", L"F14", L"", L"F14", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 91
    {L"F15", L"F15", L"", L"F15", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 92
    {L"F16", L"F16", L"", L"F16", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 93
    {L"F17", L"F17", L"", L"F17", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 94
    {L"F18", L"F18", L"", L"F18", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 95
    {L"F19", L"F19", L"", L"F19", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 96
    {L"F20", L"F20", L"", L"F20", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                          // 97
    {L"", L"", L"", L"UFF", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                                // 98
    {L"", L"", L"", L"IFF", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                                // 99
    {L"", L"", L"", L"EXTclk", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 100
    {L"", L"", L"", L"PHASEU", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 101
    {L"", L"", L"", L"PHASEI", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                             // 102
    {L"PLL", L"PLL", L"", L"PLL", 0, DATA_FORMAT_4DEC_LIMIT, 0, ELEMENT_NONE},                  // 103
    {L"Freq", L"Freq", L"Hz", L"FREQ", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                     // 104
    {L"", L"", L"", L"MATH1", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                              // 105
    {L"", L"", L"", L"MATH2", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                              // 106
    {L"Theta", L"Theta", L"°", L"THETa", 0, DATA_FORMAT_3DEC, 0, ELEMENT_NONE},                 // 107
    {L"Pdc", L"Pdc", L"W", L"PDC", 1, DATA_FORMAT_3DEC, 0, ELEMENT_ANY},                        // 108
    {L"Pdc+", L"Pdc+", L"W", L"PDCP", 1, DATA_FORMAT_3DEC, 0, ELEMENT_ANY},                     // 109
    {L"Pdc-", L"Pdc-", L"W", L"PDCN", 1, DATA_FORMAT_3DEC, 0, ELEMENT_ANY},                     // 110
    {L"Udef1", L"Udef1", L"W", L"UDEF1", 1, DATA_FORMAT_SI, 0, ELEMENT_NONE},                   // 111
    {L"Udef2", L"Udef2", L"W", L"UDEF2", 1, DATA_FORMAT_SI, 0, ELEMENT_NONE},                   // 112
    {L"ΔP1", L"ΔP1", L"W", L"DELTAP1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},               // 113
    {L"ΔP2", L"ΔP2", L"W", L"DELTAP2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},               // 114
    {L"ΔP3", L"ΔP3", L"W", L"DELTAP3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},               // 115
    {L"U", L"U", L"V", L"Umode", 1, DATA_FORMAT_VRANGE, 0, ELEMENT_ANY},                        // 116
    {L"I", L"I", L"A", L"Imode", 1, DATA_FORMAT_CRANGE, 0, ELEMENT_ANY},                        // 117
    {L"ΔRMSF1", L"ΔRMSF1", L"V", L"RMSDELTA1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},       // 118
    {L"ΔMEANF1", L"ΔMEANF1", L"V", L"MEANDELTA1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},    // 119
    {L"ΔDCF1", L"ΔDCF1", L"V", L"DCDELTA1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},          // 120
    {L"ΔRMEANF1", L"ΔRMEANF1", L"V", L"RMEANDELTA1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY}, // 121
    {L"ΔRMSF2", L"ΔRMSF2", L"V", L"RMSDELTA2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},       // 122
    {L"ΔMEANF2", L"ΔMEANF2", L"V", L"MEANDELTA2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},    // 123
    {L"ΔDCF2", L"ΔDCF2", L"V", L"DCDELTA2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},          // 124
    {L"ΔRMEANF2", L"ΔRMEANF2", L"V", L"RMEANDELTA2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY}, // 125
    {L"ΔRMSF3", L"ΔRMSF3", L"V", L"RMSDELTA3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},       // 126
    {L"ΔMEANF3", L"ΔMEANF3", L"V", L"MEANDELTA3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},    // 127
    {L"ΔDCF3", L"ΔDCF3", L"V", L"DCDELTA3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},          // 128
    {L"ΔRMEANF3", L"ΔRMEANF3", L"V", L"RMEANDELTA3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY}, // 129
    {L"ΔRMSF4", L"ΔRMSF4", L"A", L"RMSDELTA4", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},       // 130
    {L"ΔMEANF4", L"ΔMEANF4", L"A", L"MEANDELTA4", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},    // 131
    {L"ΔDCF4", L"ΔDCF4", L"A", L"DCDELTA4", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},          // 132
    {L"ΔRMEANF4", L"ΔRMEANF4", L"A", L"RMEANDELTA4", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY}, // 133
    {L"Uin", L"Uin", L"V", L"Uin", 1, DATA_FORMAT_SI, 0, ELEMENT_NONE},                         // 134
    {L"Iin", L"Iin", L"A", L"Iin", 1, DATA_FORMAT_SI, 0, ELEMENT_NONE},                         // 135
    {L"Pin", L"Pin", L"W", L"Pin", 1, DATA_FORMAT_SI, 0, ELEMENT_NONE},                         // 136
    {L"Ke", L"Ke", L"V/Rpm", L"Ke", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                        // 137
    {L"Kt", L"Kt", L"Nm/A", L"Kt", 1, DATA_FORMAT_4DEC, 0, ELEMENT_NONE},                       // 138
    {L"Loss", L"Loss", L"W", L"LOSSer", 0, DATA_FORMAT_SI, 0, ELEMENT_NONE},                    // 139
    {L"Eff", L"Eff", L"%", L"EFFiciency", 1, DATA_FORMAT_3DEC, 0, ELEMENT_ANY},                 // 140
    {L"P+peak", L"P+peak", L"W", L"PpkP", 1, DATA_FORMAT_SI, 0, ELEMENT_INPUT_ONLY},            // 141
    {L"Pmpp", L"Pmpp", L"W", L"Pmpp", 1, DATA_FORMAT_SI, 0, ELEMENT_INPUT_ONLY},                // 142
    {L"ηMPPTS", L"ηMPPTS", L"%", L"MPPTS", 0, DATA_FORMAT_4DEC, 0, ELEMENT_INPUT_ONLY},         // 143
    {L"ηMPPTD", L"ηMPPTD", L"%", L"MPPTD", 1, DATA_FORMAT_4DEC, 0, ELEMENT_INPUT_ONLY},         // 144
    {L"ΔQ1", L"ΔQ1", L"var", L"DELTAQ1", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},             // 145
    {L"ΔQ2", L"ΔQ2", L"var", L"DELTAQ2", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},             // 146
    {L"ΔQ3", L"ΔQ3", L"var", L"DELTAQ3", 1, DATA_FORMAT_SI, 0, ELEMENT_GROUP_ONLY},             // 147
    {L"Δλ1", L"Δλ1", L"", L"DLAMbda1", 1, DATA_FORMAT_5DEC, 0, ELEMENT_GROUP_ONLY},             // 148
    {L"Δλ2", L"Δλ2", L"", L"DLAMbda2", 1, DATA_FORMAT_5DEC, 0, ELEMENT_GROUP_ONLY},             // 149
    {L"Δλ3", L"Δλ3", L"", L"DLAMbda3", 1, DATA_FORMAT_5DEC, 0, ELEMENT_GROUP_ONLY},             // 150
};

using V = FuncValue;
using I = FuncInfo;
using HA = QwHarmonicArray;

// Index = function number, as kRows: where each function's value is read, and how its caption changes.
const FuncBehaviour kBehaviour[] = {
    {.info = I::Blank}, // 0
    {.value = V::Normal,
     .current = false,
     .mode = MEASURE_MODE_RMS,
     .normal = &QwNormal::u_rms,
     .array = HA::u,
     .sigma = &QwSigmaGroup::sigma_u_rms,
     .sigmaFirst = &QwSigmaGroup::sigma_u_1}, // 1
    {.value = V::Normal,
     .current = true,
     .mode = MEASURE_MODE_RMS,
     .normal = &QwNormal::i_rms,
     .array = HA::i,
     .sigma = &QwSigmaGroup::sigma_i_rms,
     .sigmaFirst = &QwSigmaGroup::sigma_i_1}, // 2
    {.value = V::Normal,
     .current = false,
     .mode = MEASURE_MODE_MEAN,
     .normal = &QwNormal::u_mn,
     .array = HA::u,
     .sigma = &QwSigmaGroup::sigma_u_mn,
     .sigmaFirst = &QwSigmaGroup::sigma_u_1}, // 3
    {.value = V::Normal,
     .current = true,
     .mode = MEASURE_MODE_MEAN,
     .normal = &QwNormal::i_mn,
     .array = HA::i,
     .sigma = &QwSigmaGroup::sigma_i_mn,
     .sigmaFirst = &QwSigmaGroup::sigma_i_1}, // 4
    {.value = V::Normal,
     .current = false,
     .mode = -1,
     .normal = &QwNormal::u_dc,
     .array = HA::u,
     .sigma = &QwSigmaGroup::sigma_u_dc,
     .sigmaFirst = &QwSigmaGroup::sigma_u_1}, // 5
    {.value = V::Normal,
     .current = true,
     .mode = -1,
     .normal = &QwNormal::i_dc,
     .array = HA::i,
     .sigma = &QwSigmaGroup::sigma_i_dc,
     .sigmaFirst = &QwSigmaGroup::sigma_i_1}, // 6
    {.value = V::Normal,
     .current = false,
     .mode = MEASURE_MODE_RMEAN,
     .normal = &QwNormal::u_rmn,
     .array = HA::u,
     .sigma = &QwSigmaGroup::sigma_u_rmn,
     .sigmaFirst = &QwSigmaGroup::sigma_u_1}, // 7
    {.value = V::Normal,
     .current = true,
     .mode = MEASURE_MODE_RMEAN,
     .normal = &QwNormal::i_rmn,
     .array = HA::i,
     .sigma = &QwSigmaGroup::sigma_i_rmn,
     .sigmaFirst = &QwSigmaGroup::sigma_i_1},                                                 // 8
    {.value = V::ActivePower, .normal = &QwNormal::p, .sigma = &QwSigmaGroup::sigma_p},       // 9
    {.value = V::Power, .power = &QwPower::s, .sigma = &QwSigmaGroup::sigma_s},               // 10
    {.value = V::Power, .power = &QwPower::q, .sigma = &QwSigmaGroup::sigma_q},               // 11
    {.value = V::LambdaPhi, .power = &QwPower::lambda, .sigma = &QwSigmaGroup::sigma_lambda}, // 12
    {.value = V::LambdaPhi, .power = &QwPower::phi, .sigma = &QwSigmaGroup::sigma_phi},       // 13
    {.value = V::Harmonic,
     .harmonic = &QwHarmonicValues::u_total,
     .array = HA::u,
     .sigma = &QwSigmaGroup::sigma_u_t,
     .sigmaFirst = &QwSigmaGroup::sigma_u_1}, // 14
    {.value = V::Harmonic,
     .harmonic = &QwHarmonicValues::i_total,
     .array = HA::i,
     .sigma = &QwSigmaGroup::sigma_i_t,
     .sigmaFirst = &QwSigmaGroup::sigma_i_1}, // 15
    {.value = V::Harmonic,
     .harmonic = &QwHarmonicValues::p_total,
     .array = HA::p,
     .sigma = &QwSigmaGroup::sigma_p_t,
     .sigmaFirst = &QwSigmaGroup::sigma_p_1}, // 16
    {.value = V::Harmonic,
     .harmonic = &QwHarmonicValues::s_total,
     .array = HA::s,
     .sigma = &QwSigmaGroup::sigma_s_t,
     .sigmaFirst = &QwSigmaGroup::sigma_s_1,
     .flag = true}, // 17
    {.value = V::Harmonic,
     .harmonic = &QwHarmonicValues::q_total,
     .array = HA::q,
     .sigma = &QwSigmaGroup::sigma_q_t,
     .sigmaFirst = &QwSigmaGroup::sigma_q_1,
     .flag = true}, // 18
    {.value = V::HarmonicLambda,
     .harmonic = &QwHarmonicValues::lambda_total,
     .array = HA::lambda,
     .sigma = &QwSigmaGroup::sigma_lambda_t,
     .sigmaFirst = &QwSigmaGroup::sigma_lambda_1,
     .flag = true},                                                                                      // 19
    {.value = V::HarmonicPhase},                                                                         // 20
    {.value = V::HarmonicUiPhase, .array = HA::u_phase},                                                 // 21
    {.value = V::HarmonicUiPhase, .array = HA::i_phase},                                                 // 22
    {.value = V::NormalOrSigma, .normal = &QwNormal::u_freq, .info = I::Caption, .caption = L"fU"},      // 23
    {.value = V::NormalOrSigma, .normal = &QwNormal::i_freq, .info = I::Caption, .caption = L"fI"},      // 24
    {.value = V::HarmonicArray, .array = HA::z},                                                         // 25
    {.value = V::HarmonicArray, .array = HA::rs},                                                        // 26
    {.value = V::HarmonicArray, .array = HA::xs},                                                        // 27
    {.value = V::HarmonicArray, .array = HA::rp},                                                        // 28
    {.value = V::HarmonicArray, .array = HA::xp},                                                        // 29
    {.value = V::HarmonicArray, .array = HA::u_hdf},                                                     // 30
    {.value = V::HarmonicArray, .array = HA::i_hdf},                                                     // 31
    {.value = V::HarmonicArray, .array = HA::p_hdf},                                                     // 32
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::u_thd},                                      // 33
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::i_thd},                                      // 34
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::p_thd},                                      // 35
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::u_thf},                                      // 36
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::i_thf},                                      // 37
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::u_tif},                                      // 38
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::i_tif},                                      // 39
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::hvf},                                        // 40
    {.value = V::Distortion, .harmonic = &QwHarmonicValues::hcf},                                        // 41
    {.value = V::NormalOrSigma, .normal = &QwNormal::u_pk_p},                                            // 42
    {.value = V::NormalOrSigma, .normal = &QwNormal::u_pk_n},                                            // 43
    {.value = V::NormalOrSigma, .normal = &QwNormal::i_pk_p},                                            // 44
    {.value = V::NormalOrSigma, .normal = &QwNormal::i_pk_n},                                            // 45
    {.value = V::NormalOrSigma, .normal = &QwNormal::u_cf},                                              // 46
    {.value = V::NormalOrSigma, .normal = &QwNormal::i_cf},                                              // 47
    {.value = V::NormalOrSigma, .normal = &QwNormal::pc, .sigma = &QwSigmaGroup::sigma_pc},              // 48
    {.text = FuncText::IntegrationTime},                                                                 // 49
    {.value = V::Integration, .integ = &QwIntegChannel::wp, .integGroup = &QwIntegGroup::sigma_wp},      // 50
    {.value = V::Integration, .integ = &QwIntegChannel::wp_f, .integGroup = &QwIntegGroup::sigma_wp_f},  // 51
    {.value = V::Integration, .integ = &QwIntegChannel::wp_n, .integGroup = &QwIntegGroup::sigma_wp_n},  // 52
    {.value = V::Integration, .integ = &QwIntegChannel::q, .integGroup = &QwIntegGroup::sigma_q},        // 53
    {.value = V::Integration, .integ = &QwIntegChannel::q_f, .integGroup = &QwIntegGroup::sigma_q_f},    // 54
    {.value = V::Integration, .integ = &QwIntegChannel::q_n, .integGroup = &QwIntegGroup::sigma_q_n},    // 55
    {.value = V::Integration, .integ = &QwIntegChannel::ws, .integGroup = &QwIntegGroup::sigma_ws},      // 56
    {.value = V::Integration, .integ = &QwIntegChannel::wq, .integGroup = &QwIntegGroup::sigma_wq},      // 57
    {.value = V::Eta, .index = 0},                                                                       // 58
    {.value = V::Eta, .index = 1},                                                                       // 59
    {.value = V::Eta, .index = 2},                                                                       // 60
    {.value = V::Eta, .index = 3},                                                                       // 61
    {.value = V::Eta, .index = 4},                                                                       // 62
    {.value = V::Eta, .index = 5},                                                                       // 63
    {.value = V::DeltaF, .index = 1, .side = DeltaSide::voltage, .info = I::NoElementText},              // 64
    {.value = V::DeltaF, .index = 2, .side = DeltaSide::currentInTwoWire, .info = I::DeltaF2},           // 65
    {.value = V::DeltaF, .index = 3, .side = DeltaSide::voltage, .info = I::NoElementText},              // 66
    {.value = V::DeltaF, .index = 4, .side = DeltaSide::current, .info = I::NoElementText},              // 67
    {.value = V::PhaseDifference, .array = HA::u_phase, .index = 1, .info = I::PhaseName},               // 68
    {.value = V::PhaseDifference, .array = HA::u_phase, .index = 2, .flag = true, .info = I::PhaseName}, // 69
    {.value = V::PhaseDifference, .array = HA::i_phase, .index = 0, .info = I::PhaseName},               // 70
    {.value = V::PhaseDifference, .array = HA::i_phase, .index = 1, .info = I::PhaseName},               // 71
    {.value = V::PhaseDifference, .array = HA::i_phase, .index = 2, .flag = true, .info = I::PhaseName}, // 72
    {.value = V::Motor, .motor = &QwMotorData::speed, .flag = true, .info = I::SpeedUnit},               // 73
    {.value = V::Motor, .motor = &QwMotorData::torque, .flag = true, .info = I::TorqueUnit},             // 74
    {.value = V::Motor, .motor = &QwMotorData::sync_sp},                                                 // 75
    {.value = V::Motor, .motor = &QwMotorData::slip},                                                    // 76
    {.value = V::Motor, .motor = &QwMotorData::pm, .info = I::PmUnit},                                   // 77
    {.value = V::UserData, .index = 0, .info = I::UserUnit},                                             // 78
    {.value = V::UserData, .index = 1, .info = I::UserUnit},                                             // 79
    {.value = V::UserData, .index = 2, .info = I::UserUnit},                                             // 80
    {.value = V::UserData, .index = 3, .info = I::UserUnit},                                             // 81
    {.value = V::UserData, .index = 4, .info = I::UserUnit},                                             // 82
    {.value = V::UserData, .index = 5, .info = I::UserUnit},                                             // 83
    {.value = V::UserData, .index = 6, .info = I::UserUnit},                                             // 84
    {.value = V::UserData, .index = 7, .info = I::UserUnit},                                             // 85
    {.value = V::UserData, .index = 8, .info = I::UserUnit},                                             // 86
    {.value = V::UserData, .index = 9, .info = I::UserUnit},                                             // 87
    {.value = V::UserData, .index = 10, .info = I::UserUnit},                                            // 88
    {.value = V::UserData, .index = 11, .info = I::UserUnit},                                            // 89
    {.value = V::UserData, .index = 12, .info = I::UserUnit},                                            // 90
    {.value = V::UserData, .index = 13, .info = I::UserUnit},                                            // 91
    {.value = V::UserData, .index = 14, .info = I::UserUnit},                                            // 92
    {.value = V::UserData, .index = 15, .info = I::UserUnit},                                            // 93
    {.value = V::UserData, .index = 16, .info = I::UserUnit},                                            // 94
    {.value = V::UserData, .index = 17, .info = I::UserUnit},                                            // 95
    {.value = V::UserData, .index = 18, .info = I::UserUnit},                                            // 96
    {.value = V::UserData, .index = 19, .info = I::UserUnit},                                            // 97
    {},                                                                                                  // 98
    {},                                                                                                  // 99
    {},                                                                                                 // 100
    {},                                                                                                 // 101
    {},                                                                                                 // 102
    {.text = FuncText::PllSource},                                                                      // 103
    {.value = V::PllFrequency},                                                                         // 104
    {},                                                                                                 // 105
    {},                                                                                                 // 106
    {.value = V::Motor, .motor = &QwMotorData::theta},                                                  // 107
    {.value = V::Integration, .integ = &QwIntegChannel::p_dc, .integGroup = &QwIntegGroup::sigma_p_dc}, // 108
    {.value = V::Integration,
     .integ = &QwIntegChannel::p_dc_f,
     .integGroup = &QwIntegGroup::sigma_p_dc_f}, // 109
    {.value = V::Integration,
     .integ = &QwIntegChannel::p_dc_n,
     .integGroup = &QwIntegGroup::sigma_p_dc_n},                                                        // 110
    {.value = V::UserFormula, .index = 0},                                                              // 111
    {.value = V::UserFormula, .index = 1},                                                              // 112
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_p, .index = 0, .info = I::NoElementText}, // 113
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_p, .index = 1, .info = I::NoElementText}, // 114
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_p, .index = 2, .info = I::NoElementText}, // 115
    {.value = V::MeasuringMode},                                                                        // 116
    {.value = V::MeasuringMode, .current = true},                                                       // 117
    {.value = V::DeltaFEntry, .index = 0},                                                              // 118
    {.value = V::DeltaFEntry, .index = 1},                                                              // 119
    {.value = V::DeltaFEntry, .index = 2},                                                              // 120
    {.value = V::DeltaFEntry, .index = 3},                                                              // 121
    {.value = V::DeltaFEntry, .index = 4},                                                              // 122
    {.value = V::DeltaFEntry, .index = 5},                                                              // 123
    {.value = V::DeltaFEntry, .index = 6},                                                              // 124
    {.value = V::DeltaFEntry, .index = 7},                                                              // 125
    {.value = V::DeltaFEntry, .index = 8},                                                              // 126
    {.value = V::DeltaFEntry, .index = 9},                                                              // 127
    {.value = V::DeltaFEntry, .index = 10},                                                             // 128
    {.value = V::DeltaFEntry, .index = 11},                                                             // 129
    {.value = V::DeltaFEntry, .index = 12},                                                             // 130
    {.value = V::DeltaFEntry, .index = 13},                                                             // 131
    {.value = V::DeltaFEntry, .index = 14},                                                             // 132
    {.value = V::DeltaFEntry, .index = 15},                                                             // 133
    {.value = V::Motor, .motor = &QwMotorData::u_in},                                                   // 134
    {.value = V::Motor, .motor = &QwMotorData::i_in},                                                   // 135
    {.value = V::Motor, .motor = &QwMotorData::p_in},                                                   // 136
    {.value = V::Motor, .motor = &QwMotorData::ke},                                                     // 137
    {.value = V::Motor, .motor = &QwMotorData::kt},                                                     // 138
    {.value = V::Motor, .motor = &QwMotorData::losser},                                                 // 139
    {.value = V::Motor, .motor = &QwMotorData::efficiency},                                             // 140
    {.value = V::NormalOrSigma, .normal = &QwNormal::p_pk_p},                                           // 141
    {.value = V::Integration, .integ = &QwIntegChannel::p_max},                                         // 142
    {.value = V::Integration, .integ = &QwIntegChannel::eff_mppt_s},                                    // 143
    {.value = V::Integration, .integ = &QwIntegChannel::eff_mppt_d},                                    // 144
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_q, .index = 0},                           // 145
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_q, .index = 1},                           // 146
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_q, .index = 2},                           // 147
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_lambda, .index = 0},                      // 148
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_lambda, .index = 1},                      // 149
    {.value = V::DeltaList, .deltaList = &QwSigmaGroup::delta_lambda, .index = 2},                      // 150
};
// kBehaviour takes its length from its initialisers, while kRows is declared with
// kFuncCatalogueSize, so a function added to one table and not to the other stops the build here.
// Both tables run from 0 to 150, which makes 151 entries each. The check compares counts, not
// contents: two swapped entries still compile, and the trailing number on each entry is what ties
// it to its row. A function with nothing to read still needs its place, which is why 98 to 102,
// 105 and 106 are written as empty braces. Dropping one would shift each later function onto its
// neighbour's source.
static_assert(std::size(kBehaviour) == std::size(kRows), "one behaviour per catalogue row");

} // namespace

// Finds the descriptive half of a function by plain indexing, with no search, so the cost is the
// same for each number. The result points into the constant table in this file: it stays valid for
// the whole run, must not be freed, and gives the same address on each call for the same number.
// The function number is the key, because captions repeat: 14 and 116 both show "U", and 9 and 16
// both show "P", while their aliases differ ("U" and "Umode", "Pnrm" and "P").
const FuncCatalogueRow* GetFuncCatalogueRow(int index)
{
    // The index is a signed int, so both ends need a test: a negative number would otherwise
    // address memory before the table. With 151 rows, -1 and 151 are refused while 0 and 150 pass.
    // The upper test uses >= because the size is one more than the last valid number. Taking the
    // limit from the constant that also sizes kRows keeps the two in step when functions are
    // added.
    if (index < 0 || index >= kFuncCatalogueSize) {
        // Null means that the number is outside the catalogue, and callers have to test for it
        // before reading a field. It does not mean that a function has nothing to show: number 0
        // returns the real "None" row, and 98 returns a real row whose captions and unit are empty
        // but whose alias is "UFF". Code that wants to skip such entries has to look at the
        // fields, not at the pointer.
        return nullptr;
    }
    // Returns the address of the row itself, so nothing is copied. For example, 18 gives the
    // caption "Q", the longer form "Q()", the unit "var", the alias "Q", DATA_FORMAT_PRANGE and
    // ELEMENT_ANY, while 11 gives the same caption and unit with the alias "Qnrm" and no brackets.
    // The column before the element kind is 1 in the rows whose second caption carries "()", as at
    // 18, and 0 in the others, as at 11. Keep these two columns in agreement when editing a row.
    return &kRows[index];
}

// Finds the other half of a function: the source of its value. It accepts the same numbers as
// GetFuncCatalogueRow, so a number that gave a row there also gives an entry here, and one null
// check can cover both when the same number is passed. The entry holds no measured value. Its
// member pointers, such as &QwNormal::u_rms, name a field in a structure type, and the caller has
// to supply an object of that type to read from. The value field tells which kind of source
// applies, and so which of the other fields were filled in for that function.
const FuncBehaviour* GetFuncBehaviour(int index)
{
    // The limit is kFuncCatalogueSize although kBehaviour is declared without a size. This is
    // valid because the static_assert above ties the length of kBehaviour to that of kRows, which
    // is declared with this constant. If that assertion were removed, a missing behaviour entry
    // would let the highest numbers pass this test and read past the end of the table.
    if (index < 0 || index >= kFuncCatalogueSize) {
        // As with the rows, null reports a number out of range and nothing else. A function
        // without a source still gets a valid pointer: 98 leads to an entry written as empty
        // braces, with each field at its default, and 49 and 103 name a text (IntegrationTime,
        // PllSource) and set no value source. Callers therefore need to look at the value and text
        // fields after the null check before they try to read a number.
        return nullptr;
    }
    // The index field inside an entry is not the function number but a position within that
    // function's own family, and its base differs. For F1 to F20 it is the number less 78, so 97
    // holds 19; for η1 to η6 it is the number less 58. DeltaF entries count from 1, so 64 to 67
    // hold 1 to 4. DeltaFEntry counts from 0 in groups of four, ordered RMS, MEAN, DC, RMEAN:
    // ΔDCF3 is 128, and 128 - 118 = 10, which is 2 * 4 + 2. A new entry has to follow the base of
    // its family.
    return &kBehaviour[index];
}
