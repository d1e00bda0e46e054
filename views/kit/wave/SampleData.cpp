/*
 * Holds one update's samples as interleaved pairs and turns a channel into points on the time
 * axis. SetSampleTimeSpan derives the step from GetPointCount, so the samples must be in the
 * object before that call, and VisitPoints depends on the step it leaves. VisitPoints reaches the
 * samples through the virtual HasElement and Pairs, which lets elements and motor cards share one
 * drawing path. The two classes differ in when a channel counts as present and in what GetValue
 * answers past the end.
 */
#include "views/kit/wave/SampleData.h"

#include <algorithm>
#include <cmath>

namespace tracepane {

namespace {

constexpr double kPlottable = 9.999e12;

// Null counts as empty, and an odd float at the end is dropped: 7 floats give 3 pairs.
int PairCount(const SamplePairs* pairs)
{
    return pairs ? static_cast<int>(pairs->size() / 2) : 0;
}

} // namespace

bool IsPlottableValue(double& v)
{
    if (std::isfinite(v) && v >= -kPlottable && v <= kPlottable)
        return true;
    v = 0;
    return false;
}

void SetSampleTimeSpan(ISampleData& sample, double endMs, double startMs, bool gapAfter)
{
    sample.start = startMs / 1000;
    sample.end = endMs / 1000;
    sample.duration = (endMs - startMs) / 1000;
    sample.gapAfter = gapAfter;
    const int count = sample.GetPointCount();
    // Two neighbouring samples share one x, so the step spans two of them: 0.2 ms with 6 samples
    // gives 0.0667 ms. A count of 0 or -1 gives step 0.
    sample.step = count > 0 ? sample.duration / count * 2 : 0;
}

void ISampleData::VisitPoints(int channel, int kind, const PointSink& sink, double firstX) const
{
    const SamplePairs* pairs = HasElement(channel) ? Pairs(channel) : nullptr;
    const int count = PairCount(pairs);
    if (count < 2 || !sink)
        return;
    const std::size_t quantity = kind == 0 ? 0 : 1;
    double x = firstX != 0 ? firstX : start;
    for (int i = 0; i + 1 < count; i += 2) {
        x += step;
        // With 6 samples the pair at i = 4 is handed over unjoined. An odd count never meets count
        // - 2: with 7 the last i is 4 and count - 2 is 5, so all its pairs stay joined.
        const bool join = !(gapAfter && i == count - 2);
        // Copies, because IsPlottableValue overwrites a bad value with 0.
        double a = (*pairs)[2 * static_cast<std::size_t>(i) + quantity];
        double b = (*pairs)[2 * static_cast<std::size_t>(i + 1) + quantity];
        const bool drawable = IsPlottableValue(a);
        if (!IsPlottableValue(b) || !drawable)
            continue;
        sink(a, x, join);
        sink(b, x, join);
    }
}

QWSampleData::QWSampleData(int elementCount, std::vector<SamplePairs> elements,
                           std::shared_ptr<const std::array<bool, 8>> mask)
    : m_elementCount(std::clamp(elementCount, 0, 7)), m_elements(std::move(elements)),
      m_mask(std::move(mask)), m_hasData(std::any_of(m_elements.begin(), m_elements.end(),
                                                     [](const SamplePairs& p) { return !p.empty(); }))
{
    // Seven slots whatever was passed in, so an index from 0 to 6 is always within the vector.
    m_elements.resize(7);
}

int QWSampleData::GetPointCount() const
{
    if (!m_hasData)
        return -1;
    int count = 0;
    for (const SamplePairs& p : m_elements)
        count = std::max(count, PairCount(&p));
    return count;
}

bool QWSampleData::HasElement(int element) const
{
    if (element < 0 || element >= m_elementCount)
        return false;
    if (m_mask && !(*m_mask)[static_cast<std::size_t>(element)])
        return false;
    return m_hasData && !m_elements[static_cast<std::size_t>(element)].empty();
}

const SamplePairs* QWSampleData::Pairs(int element) const
{
    return element >= 0 && element < 7 ? &m_elements[static_cast<std::size_t>(element)] : nullptr;
}

float QWSampleData::GetValue(int element, int index, int kind) const
{
    if (!HasElement(element) || index < 0)
        return -1.0f;
    const SamplePairs& p = m_elements[static_cast<std::size_t>(element)];
    if (index >= PairCount(&p))
        return -1.0f;
    return p[2 * static_cast<std::size_t>(index) + (kind == 0 ? 0 : 1)];
}

QWMotorData::QWMotorData(std::vector<SamplePairs> cards) : m_cards(std::move(cards)) {}

int QWMotorData::GetPointCount() const
{
    if (m_cards.empty())
        return -1;
    int count = 0;
    for (const SamplePairs& p : m_cards)
        count = std::max(count, PairCount(&p));
    return count;
}

bool QWMotorData::HasElement(int card) const
{
    return card >= 0 && card < static_cast<int>(m_cards.size()) &&
           !m_cards[static_cast<std::size_t>(card)].empty();
}

const SamplePairs* QWMotorData::Pairs(int card) const
{
    return HasElement(card) ? &m_cards[static_cast<std::size_t>(card)] : nullptr;
}

float QWMotorData::GetValue(int card, int index, int kind) const
{
    if (!HasElement(card) || index < 0)
        return -1.0f;
    const SamplePairs& p = m_cards[static_cast<std::size_t>(card)];
    if (index >= PairCount(&p))
        return 0.0f; // beyond the card's block
    return p[2 * static_cast<std::size_t>(index) + (kind == 0 ? 0 : 1)];
}

} // namespace tracepane
