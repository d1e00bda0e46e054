#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::analyser {

// What one element draws in a scenario: a pure sine of U volts (rms) and a current whose fundamental
// carries the active power P at the power factor lambda, plus harmonic currents by order (amperes rms).
struct ElementSignal {
    double u = 230.0;
    double p = 0.0;
    double lambda = 1.0;
    std::map<int, double> harm; // order (2 to the highest simulated order) -> amperes
    // The supply's frequency (Hz), voltage distortion (%) and voltage crest factor, reported as given: by a
    // power meter, and by the QW760 family as freqU (and freqI), Uthd and CfU; the analysers' waveform stays
    // a sine of 50 Hz periods whatever these say.
    double f = 50.0;
    double thd = 0.0;
    double cf = 1.4142135623730951;
};

// A signal a test can predict: segments, each from its time on (seconds of the simulator's scenario clock)
// or from a frame on (the extended blocks served since the clock's zero: frame 0 is the first), changing
// the values it names and keeping the others until a later segment changes them. Before the first segment
// every element draws nothing from a 230 V supply. Timed segments are kept in time order; a scenario with
// frame segments keeps the file's order (a later segment changes what an earlier one set).
class Scenario {
public:
    struct Segment {
        double t = 0;
        // The segment begins at this frame instead of at t.
        std::optional<std::uint32_t> frame;
        // Per element; an array shorter than the elements leaves the others as they are.
        std::vector<double> u, p, lambda, f, thd, cf;
        std::map<int, std::vector<double>> harm;
    };

    // Reads the JSON text {"segments": [{"t": 0, "U": [...], "P": [...], "lambda": [...],
    // "harm": {"5": [...]}}, ...]}; nullopt with the reason in error when it is not such a text. Segments
    // are kept in time order. A top-level "integration": "updates" makes the analysers integrate on the
    // update clock (each update's values over its interval, exactly); "wall" (the default) on the wall
    // clock.
    static std::optional<Scenario> Parse(std::string_view json, std::string& error);
    static std::optional<Scenario> Load(const std::string& path, std::string& error);

    const std::vector<Segment>& segments() const { return m_segments; }
    // The signal of each element at time t after `frames` extended blocks: every segment begun applied in
    // order. Without a frame count only the timed segments (and those of frame 0) count.
    std::vector<ElementSignal> at(double t, std::uint32_t elements) const { return at(t, 0, elements); }
    std::vector<ElementSignal> at(double t, std::uint32_t frames, std::uint32_t elements) const;
    // How many segments have begun (what changes the signal).
    std::size_t segmentsBegun(double t) const { return segmentsBegun(t, 0); }
    std::size_t segmentsBegun(double t, std::uint32_t frames) const;
    bool integratesOnUpdates() const { return m_integratesOnUpdates; }
    // A top-level "rate" (milliseconds): the update interval the analyser starts with, in place of the one
    // its measurement mode stands for; a later :RATE still changes it.
    std::optional<std::uint32_t> rateMs() const { return m_rateMs; }

private:
    std::vector<Segment> m_segments;
    bool m_integratesOnUpdates = false;
    std::optional<std::uint32_t> m_rateMs;
};

} // namespace sim::analyser
