#include "devprop/powermeter/RangeSteps.h"

#include "devprop/PanelHelpers.h"

#include <cmath>

namespace devprop {

namespace {

bool IsWhole(double value)
{
    return std::fabs(value - std::round(value)) < 1e-9;
}

std::optional<size_t> FirstInUse(const std::vector<RangeEntry>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].inUse)
            return i;
    return std::nullopt;
}

std::optional<size_t> LastInUse(const std::vector<RangeEntry>& table)
{
    for (size_t i = table.size(); i-- > 0;)
        if (table[i].inUse)
            return i;
    return std::nullopt;
}

} // namespace

std::optional<size_t> StepRange(const std::vector<RangeEntry>& table, double present, RangeStep step)
{
    if (table.empty())
        return std::nullopt;
    if (present == 0 && step == RangeStep::Up)
        step = RangeStep::Largest;
    if (present == 0 && step == RangeStep::Down)
        step = RangeStep::Smallest;
    if (step == RangeStep::Largest)
        return FirstInUse(table);
    if (step == RangeStep::Smallest)
        return LastInUse(table);
    size_t at = table.size();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::fabs(table[i].value - present) < 1e-9 * std::max(1.0, std::fabs(present))) {
            at = i;
            break;
        }
    if (at == table.size())
        return 0;
    if (step == RangeStep::Up) {
        for (size_t i = at; i-- > 0;)
            if (table[i].inUse)
                return i;
        return at;
    }
    for (size_t i = at + 1; i < table.size(); ++i)
        if (table[i].inUse)
            return i;
    return at;
}

int VoltageRangeArgument(double volts)
{
    return volts == 7.5 ? 8 : static_cast<int>(volts);
}

std::string VoltageRangeText(double volts)
{
    if (volts == 7.5)
        return "7.5 ";
    return FormatStdString("%d ", static_cast<int>(volts));
}

std::string CurrentRangeArgument(double value, bool external)
{
    const char* small = external ? "mV" : "MA";
    const char* large = external ? "V" : "A";
    if (value < 1) {
        const double milli = value * 1000;
        return IsWhole(milli) ? FormatStdString("%d%s", static_cast<int>(std::lround(milli)), small)
                              : FormatStdString("%f%s", milli, small);
    }
    return IsWhole(value) ? FormatStdString("%d%s", static_cast<int>(std::lround(value)), large)
                          : FormatStdString("%f%s", value, large);
}

std::string CurrentRangeText(double value, bool* milli)
{
    if (milli)
        *milli = value < 1;
    if (value < 1) {
        const double shown = value * 1000;
        return IsWhole(shown) ? FormatStdString("%d ", static_cast<int>(std::lround(shown)))
                              : FormatStdString("%.1f ", shown);
    }
    if (value == 1.25)
        return "1.25 ";
    return IsWhole(value) ? FormatStdString("%d ", static_cast<int>(std::lround(value)))
                          : FormatStdString("%.1f ", value);
}

} // namespace devprop
