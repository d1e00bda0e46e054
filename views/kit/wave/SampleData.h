#pragma once

// The sample data of one update of the waveform view: the voltage and current samples of each element
// (pairs of floats: U then I) and the speed and torque samples of each motor card (pairs: speed then
// torque), with the slice of the time axis the update occupies. Each object holds its own copy of the
// samples, so the acquisition thread may parse the next update while this one is drawn. No Qt.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tracepane {

// One channel's samples as the instrument sends them: pairs of two quantities, interleaved.
using SamplePairs = std::vector<float>;

// Where a sample goes: (y, x, joined to the previous point).
using PointSink = std::function<void(double y, double x, bool join)>;

// True for a finite value within +-9.999e12; otherwise v becomes 0 and the answer is false.
bool IsPlottableValue(double& v);

class ISampleData {
public:
    virtual ~ISampleData() = default;

    // Samples per channel, -1 without data.
    virtual int GetPointCount() const = 0;
    // Value of sample index of channel (element or card), quantity kind 0 (U, speed) or 1 (I, torque);
    // -1.0 where there is none.
    virtual float GetValue(int channel, int index, int kind) const = 0;
    virtual int GetElementCount() const = 0;
    virtual bool HasElement(int channel) const = 0;
    virtual bool HasData() const = 0;
    // Hands the channel's samples to sink two at a time: samples i and i + 1 of the quantity share one x,
    // x advancing by the step from firstX (the start time when firstX is 0) before each pair. Pairs with a
    // value that cannot be drawn are skipped (x still advances).
    virtual void VisitPoints(int channel, int kind, const PointSink& sink, double firstX) const;

    bool IsGapAfter() const { return gapAfter; }
    double GetDuration() const { return duration; }
    double GetStartTime() const { return start; }
    double GetEndTime() const { return end; }

    double step = 0;           // s between two sample pairs
    double duration = 0;       // s
    double start = 0;          // s
    double end = 0;            // s
    double updateInterval = 0; // ms
    bool gapAfter = true;

protected:
    // The channel's pairs, null when absent.
    virtual const SamplePairs* Pairs(int channel) const = 0;
};

// Sets the time slice of sample: start and end in ms, the step twice the span over the point count.
void SetSampleTimeSpan(ISampleData& sample, double endMs, double startMs, bool gapAfter);

// The elements' samples. A mask, when given, says which elements are present (installed); otherwise an
// element is present when it has samples.
class QWSampleData final : public ISampleData {
public:
    QWSampleData(int elementCount, std::vector<SamplePairs> elements,
                 std::shared_ptr<const std::array<bool, 8>> mask = nullptr);

    int GetPointCount() const override;
    float GetValue(int element, int index, int kind) const override;
    int GetElementCount() const override { return m_elementCount; }
    bool HasElement(int element) const override;
    bool HasData() const override { return m_hasData; }

protected:
    const SamplePairs* Pairs(int element) const override;

private:
    int m_elementCount;
    std::vector<SamplePairs> m_elements;
    std::shared_ptr<const std::array<bool, 8>> m_mask;
    bool m_hasData;
};

// The motor cards' samples (speed, torque pairs per card); 0 beyond a card's block.
class QWMotorData final : public ISampleData {
public:
    explicit QWMotorData(std::vector<SamplePairs> cards);

    int GetPointCount() const override;
    float GetValue(int card, int index, int kind) const override;
    int GetElementCount() const override { return static_cast<int>(m_cards.size()); }
    bool HasElement(int card) const override;
    bool HasData() const override { return !m_cards.empty(); }

protected:
    const SamplePairs* Pairs(int card) const override;

private:
    std::vector<SamplePairs> m_cards;
};

} // namespace tracepane
