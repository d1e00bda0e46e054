/*
 * Turns the cycle display's codes and numbers into text and colour, and holds the layout table
 * from which the radio dialogs are built. The functions keep no state and read only constant
 * tables.
 */
#include "terminal/Roundel/CycTexts.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Indexed by cycle::Function, as is kUnits; both must keep the order and length of that enum.
constexpr const char* kNames[] = {"Freq", "U", "I", "P", "Q", "S", "λ", "Speed", "Torque", "Pm"};
constexpr const char* kUnits[] = {"Hz", "V", "A", "W", "var", "VA", "", "rpm", "Nm", "W"};

constexpr const char* kSlopes[] = {"CycleUp", "CycleDown"};
constexpr const char* kTriggerModes[] = {"CycTrigAudo", "CycTrigNormal"};
constexpr const char* kTriggerSlopes[] = {"CycleUp", "CycleDown", "CycleUpAndDown"};
constexpr const char* kDisplayTypes[] = {"CycNumber", "CycGraphic", "CycBoth"};
constexpr const char* kTrendCounts[] = {"Single", "Dual", "Triad", "Quad"};
constexpr const char* kDrawing[] = {"Line", "Point"};
constexpr const char* kGraticule[] = {"Grid", "None", "Scale"};
constexpr const char* kOnOff[] = {"On", "Off"};

// An option's position is the value stored in the settings, so reordering names changes what saved
// settings mean. Where names are given, items must equal their number, since the dialog indexes up
// to it.
constexpr ChoiceRow kChoices[] = {
    {8, -1, 2, 100, nullptr, false, 14005},    {9, 2, 2, 100, kSlopes, true, 14006},
    {16, 2, 2, 90, kTriggerModes, true, 0},    {17, -1, 2, 100, nullptr, false, 0},
    {18, 3, 1, 120, kTriggerSlopes, true, 0},  {21, 3, 1, 125, kDisplayTypes, true, 14008},
    {22, 4, 1, 90, kTrendCounts, true, 14011}, {24, 2, 2, 90, kDrawing, true, 18015},
    {25, 3, 3, 90, kGraticule, true, 18017},   {26, 2, 2, 90, kOnOff, true, 18020},
    {27, 2, 2, 90, kOnOff, true, 18022},
};

} // namespace

std::string FunctionName(std::int32_t function)
{
    return function >= 0 && function < static_cast<std::int32_t>(std::size(kNames)) ? kNames[function] : "";
}

std::string FunctionUnit(std::int32_t function)
{
    return function >= 0 && function < static_cast<std::int32_t>(std::size(kUnits)) ? kUnits[function] : "";
}

std::string CycleStateText(std::int32_t state)
{
    std::string text = "Reset";
    // Tested as a bit because range bits may accompany it: 0x18 gives "Time Out&FreqLow". Start
    // and Complete need the exact value.
    if (state & 8)
        text = "Time Out";
    else if (state == 2)
        text = "Start";
    else if (state == 4)
        text = "Complete";
    if (state & 0x10)
        text += "&FreqLow";
    else if (state & 0x20)
        text += "&FreqUp";
    return text;
}

// Tests in the same order as CycleStateText, so colour and text agree.
COLORREF CycleStateColour(std::int32_t state)
{
    if (state & 8)
        return RGB(204, 0, 0);
    if (state == 2)
        return RGB(7, 226, 7);
    if (state == 4)
        return RGB(255, 204, 0);
    return RGB(255, 255, 255);
}

// The limits are exclusive: 1000 prints "1000.000", 1500 prints "1.500k". The sign survives, and
// NaN fails each comparison and is printed by the last branch.
std::string FormatCycleValue(double x)
{
    char text[64];
    const double a = std::fabs(x);
    if (a > 1e9)
        return "error";
    if (a > 1e6)
        std::snprintf(text, sizeof text, "%.3lfM", x / 1e6);
    else if (a > 1000)
        std::snprintf(text, sizeof text, "%.3lfk", x / 1000);
    else
        std::snprintf(text, sizeof text, "%.3lf", x);
    return text;
}

// The pointer refers to the constant table and stays valid throughout the program.
const ChoiceRow* FindChoiceRow(int command)
{
    for (const ChoiceRow& row : kChoices)
        if (row.command == command)
            return &row;
    return nullptr;
}
