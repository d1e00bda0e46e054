#pragma once

// What each catalogue function does besides its row (FuncCatalogue.h): where FuncItem::GetValue reads its
// value, and how FuncItem::GetItemInfo changes its caption, unit or element text. One row per function
// number, in the order of the catalogue rows (the build checks the length); the readers and the caption
// rules are chosen by the row's kinds, each kind one function of FuncItemValue.cpp / FuncItemContents.cpp.

#include "base/catalogue/FuncCatalogue.h"
#include "base/records/QwDataEx.h"

#include <array>
#include <cstdint>

// How the value of a function is read.
enum class FuncValue : uint8_t {
    None,            // no value: ITEM_NOT_APPLICABLE
    Normal,          // U and I in one measuring mode (an element's normal record, a group's sigma record)
    ActivePower,     // P
    Power,           // S, Q: power record or sigma record, valid with power_validate
    LambdaPhi,       // λ, φ: judged by λ
    Harmonic,        // totals and orders of U, I, P, S, Q
    HarmonicLambda,  // λ(k): a harmonic value judged by itself
    HarmonicPhase,   // φ(k), judged by λ(k)
    HarmonicUiPhase, // φU(k), φI(k)
    HarmonicArray,   // a by-order array of the harmonic record
    Distortion,      // a distortion factor of the harmonic record
    NormalOrSigma,   // an element's normal value or a group's sigma value
    Integration,     // integration records
    Eta,             // an efficiency of the head
    DeltaF,          // ΔF1..ΔF4 in the measuring mode of the group
    DeltaFEntry,     // one ΔF entry by mode
    DeltaList,       // ΔP, ΔQ, Δλ
    PhaseDifference, // fundamental phase between two members of a group
    Motor,           // a motor value of the head
    PllFrequency,    // the frequency of the harmonic PLL source
    UserFormula,     // Udef1, Udef2
    MeasuringMode,   // U or I in the element's own measuring mode
    UserData,        // a user-defined function's value
    Count
};

// How GetItemInfo changes the caption, unit or element text.
enum class FuncInfo : uint8_t {
    Plain,         // as the catalogue row says
    Blank,         // caption "------", no unit
    Caption,       // the row's caption
    NoElementText, // no element text for an input element
    DeltaF2,       // no element text for an input element; unit "A" in a 1P3W or 3P3W group
    PhaseName,     // no element text; "φUi-Uj" named by the group's members
    SpeedUnit,     // the unit the device information sets
    TorqueUnit,
    PmUnit,
    UserUnit,
    Count
};

// What GetItemContents shows as the value text.
enum class FuncText : uint8_t {
    Number,          // the value GetValue reads, as a number
    PllSource,       // the name of the harmonic PLL source
    IntegrationTime, // the integration time of the head
};

// Which input a ΔF difference is taken on.
enum class DeltaSide : uint8_t { voltage, current, currentInTwoWire };

struct FuncBehaviour {
    FuncValue value = FuncValue::None;
    bool current = false; // Normal, MeasuringMode: the current; DeltaF side in `side`
    int8_t mode = -1;     // Normal: measuring mode of the under-range flags; -1 none
    double QwNormal::*normal = nullptr;
    double QwPower::*power = nullptr;
    double QwHarmonicValues::*harmonic = nullptr;
    QwHarmonicArray array = QwHarmonicArray::u_magnitude;
    double QwSigmaGroup::*sigma = nullptr;      // the group's value; nullptr: none for groups
    double QwSigmaGroup::*sigmaFirst = nullptr; // the group's fundamental
    double QwIntegChannel::*integ = nullptr;
    double QwIntegGroup::*integGroup = nullptr; // nullptr: none for groups
    double QwMotorData::*motor = nullptr;
    std::array<double, 3> QwSigmaGroup::*deltaList = nullptr;
    // Eta, UserData, UserFormula, DeltaFEntry, DeltaList: the entry; DeltaF: the number 1 to 4;
    // PhaseDifference: the other member (0 to 2 after the first).
    uint8_t index = 0;
    DeltaSide side = DeltaSide::voltage;
    // Harmonic: S, Q and λ of groups need hrm_sqllambda_validate; Motor: over range with the motor
    // input's range flags; PhaseDifference: groups of three members only.
    bool flag = false;
    FuncInfo info = FuncInfo::Plain;
    const wchar_t* caption = nullptr; // FuncInfo::Caption
    FuncText text = FuncText::Number;
};

// Behaviour of function number index; nullptr outside 0 .. 150.
const FuncBehaviour* GetFuncBehaviour(int index);
