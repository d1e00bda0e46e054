/*
 * Turns wiring codes, fitted elements and current ranges into the texts the analyser window lists,
 * and list positions back into channel codes. The functions keep no state between calls, so a
 * position read from a list is only meaningful with the same wiring and fitted elements the list
 * was filled from.
 */
#include "devprop/analyser/ElementGroups.h"

#include "base/catalogue/ElementGroups.h"

#include <cmath>
#include <cstdlib>

namespace devprop {

GroupedElements BuildGroupedElementList(std::span<const std::int32_t> wiring, int elements)
{
    GroupedElements out;
    static const char16_t kSigma[] = u"ABC";
    int sigma = 0;
    for (int e = 0; e < elements;) {
        // An element past the end of the wiring counts as code 0.
        const int code = e < static_cast<int>(wiring.size()) ? wiring[static_cast<size_t>(e)] : 0;
        const int size = catalogue::WiringGroupSize(code);
        // With 7 elements, a group of three starting at e = 5 gets last = min(8, 7) - 1 = 6 and
        // reads [6,7].
        const int last = std::min(e + size, elements) - 1;
        if (size == 1) {
            out.entries.push_back(QStringLiteral("通道%1").arg(e + 1));
        } else {
            QString numbers;
            for (int n = e; n <= last; ++n)
                numbers += (n == e ? QString() : QStringLiteral(",")) + QString::number(n + 1);
            const QChar letter = sigma < 3 ? QChar(kSigma[sigma]) : QChar(u'C');
            out.entries.push_back(QStringLiteral("单元∑%1[%2]").arg(letter).arg(numbers));
            ++sigma;
        }
        out.groups.push_back({e, last});
        e += size;
    }
    out.entries.push_back(QStringLiteral("所有单元"));
    out.groups.push_back({0, elements - 1});
    return out;
}

int ChannelCodeOfPosition(std::span<const std::uint8_t> fitted, int position)
{
    if (position < 0)
        return -1;
    // With fitted {1, 0, 1}, position 3 gives nth = 1; the && keeps the unfitted element from
    // counting down, so e = 2 matches and the code is 2 x 2 + 1 = 5.
    int nth = position / 2;
    for (size_t e = 0; e < fitted.size(); ++e)
        if (fitted[e] && nth-- == 0)
            return 2 * static_cast<int>(e) + position % 2;
    return -1;
}

int PositionOfChannelCode(std::span<const std::uint8_t> fitted, int code)
{
    const int element = code / 2;
    // Code -1 would divide to element 0, so the sign needs its own test.
    if (code < 0 || element >= static_cast<int>(fitted.size()) || !fitted[static_cast<size_t>(element)])
        return -1;
    int before = 0;
    for (int e = 0; e < element; ++e)
        before += fitted[static_cast<size_t>(e)] ? 1 : 0;
    return 2 * before + code % 2;
}

const std::array<std::vector<float>, 5>& CurrentRangeSets()
{
    static const std::array<std::vector<float>, 5> sets = {{
        {0.003f, 0.01f, 0.1f, 0.3f, 1, 2},
        {0.01f, 0.03f, 0.1f, 0.3f, 1, 3, 5},
        {0.3f, 1, 3, 10, 15, 30},
        {1, 3, 5, 15, 30, 50},
        {0.03f, 0.1f, 0.3f, 1, 3, 10},
    }};
    return sets;
}

int CurrentRangeSetOf(float minimumRange)
{
    // The first match wins, so the rows' first values must stay distinct.
    for (size_t row = 0; row < CurrentRangeSets().size(); ++row)
        if (std::fabs(CurrentRangeSets()[row].front() - minimumRange) <= 1e-6f)
            return static_cast<int>(row);
    return -1;
}

QString CurrentRangeText(float value, bool sensor)
{
    // Adding 0.5 before the floor keeps 0.003f x 1000 at 3 even if the product falls just short of
    // it.
    if (value < 0.99999f)
        return QStringLiteral("%1%2")
            .arg(static_cast<int>(std::floor(value * 1000 + 0.5f)))
            .arg(sensor ? "mV" : "mA");
    return QStringLiteral("%1%2").arg(static_cast<int>(std::floor(value + 0.5f))).arg(sensor ? "V" : "A");
}

} // namespace devprop
