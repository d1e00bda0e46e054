/*
 * Keeps, per element, a DC value and a list of rms phasors for voltage and for current, filled by
 * a constructor either from fixed harmonic tables or from a scenario's figures. The waveform
 * methods sum that list at a time t and the phasor methods look one order up in the same list, so
 * samples and spectrum agree. setCurrentMagnitude can change a current afterwards and raises the
 * highest order when it adds one beyond it.
 */
#include "sim/analyser/SignalModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim::analyser {

namespace {

// Radians per degree: multiplying by it gives the radians std::polar wants, dividing by it turns
// an angle from std::acos back into degrees.
constexpr double kDeg = std::numbers::pi / 180.0;

struct Share {
    int order;
    double percent;   // of the fundamental
    double offsetDeg; // added to order x fundamental phase
};
constexpr Share kVoltageHarmonics[] = {
    {3, 1.5, 10}, {5, 3.0, -30}, {7, 1.0, 45}, {11, 0.5, 0}, {13, 0.3, 20}};
constexpr Share kCurrentHarmonics[] = {{3, 15.0, 30}, {5, 9.0, -60},  {7, 5.0, 80},
                                       {9, 2.0, 0},   {11, 2.5, -20}, {13, 1.5, 40}};

} // namespace

SignalModel::SignalModel(std::uint32_t elements, double load) : m_elements(elements), m_model(elements)
{
    for (std::uint32_t e = 0; e < elements; ++e) {
        Element& el = m_model[e];
        const double phase = -120.0 * (e % 3);
        const double u1 = 230.0 + e;
        const double i1 = (5.0 + 0.5 * e) * load;
        // Element 1 at load 1.1 carries 5.5 x 1.1 = 6.05 A and lags 20 + 3 + 10 = 33 degrees,
        // against 23 degrees at load 1.
        const double lag = 20.0 + 3.0 * e + (load - 1.0) * 100.0;
        el.uDc = 0.05;
        el.iDc = 0.01;
        el.u.push_back({1, std::polar(u1, phase * kDeg)});
        // The fundamental's phase is multiplied by the order, as a shift in time would do, so the
        // elements share one wave shape. The third harmonic of element 1 is 231 x 1.5 / 100 =
        // 3.465 V at 3 x -120 + 10 = -350 degrees.
        for (const Share& s : kVoltageHarmonics)
            el.u.push_back(
                {s.order, std::polar(u1 * s.percent / 100.0, (s.order * phase + s.offsetDeg) * kDeg)});
        // The fundamental goes in first because setCurrentMagnitude takes the front entry for it.
        el.i.push_back({1, std::polar(i1, (phase - lag) * kDeg)});
        for (const Share& s : kCurrentHarmonics)
            el.i.push_back({s.order, std::polar(i1 * s.percent / 100.0,
                                                (s.order * (phase - lag) + s.offsetDeg) * kDeg)});
    }
}

SignalModel::SignalModel(std::uint32_t elements, const std::vector<ElementSignal>& perElement)
    : m_elements(elements), m_model(elements), m_reported(elements)
{
    for (std::uint32_t e = 0; e < elements; ++e) {
        Element& el = m_model[e];
        // An element beyond the end of the list gets a default ElementSignal.
        const ElementSignal s = e < perElement.size() ? perElement[e] : ElementSignal{};
        m_reported[e] = Reported{s.f, s.thd, s.cf};
        const double phase = -120.0 * (e % 3);
        const double magnitude = std::abs(s.lambda);
        // With 230 V, 1035 W and lambda 0.9 the current is 1035 / 207 = 5 A. A zero voltage or
        // lambda gives no current in place of a division by zero.
        const double i1 = s.u > 0 && magnitude > 0 ? std::abs(s.p) / (s.u * magnitude) : 0.0;
        // The limit of 1 keeps acos from returning NaN for a lambda slightly above 1. Lambda 0.5
        // gives 60 degrees, -0.5 gives -60, and a negative P then makes that 120.
        double lag = std::acos(std::min(1.0, magnitude)) / kDeg;
        if (s.lambda < 0)
            lag = -lag;
        if (s.p < 0)
            lag += 180.0;
        el.u.push_back({1, std::polar(s.u, phase * kDeg)});
        el.i.push_back({1, std::polar(i1, (phase - lag) * kDeg)});
        // This has to follow the push of the fundamental, whose phase an added order is derived
        // from. Orders below 2 in the list are ignored.
        for (const auto& [order, amps] : s.harm)
            setCurrentMagnitude(e, order, amps);
    }
}

const std::optional<SignalModel::Reported>& SignalModel::reported(std::uint32_t element) const
{
    // The function returns a reference, so it needs an empty value that outlives the call: the
    // built-in signal leaves m_reported empty and each element lands here.
    static const std::optional<Reported> none;
    return element < m_reported.size() ? m_reported[element] : none;
}

void SignalModel::setCurrentMagnitude(std::uint32_t element, int order, double amps)
{
    if (element >= m_elements || order < 2)
        return;
    Element& el = m_model[element];
    for (Component& c : el.i)
        if (c.order == order) {
            c.phasor = std::polar(amps, std::arg(c.phasor));
            return;
        }
    // Without a fundamental the added order starts at phase 0.
    const double fundamental = el.i.empty() ? 0.0 : std::arg(el.i.front().phasor);
    el.i.push_back({order, std::polar(amps, order * fundamental)});
    m_highestOrder = std::max(m_highestOrder, order);
}

// The phasors are rms values, so each sine is scaled by the square root of 2: 230 V rms swings to
// about 325.3 V.
double SignalModel::evaluate(double dc, const std::vector<Component>& components, double t)
{
    double v = dc;
    for (const Component& c : components)
        v += std::sqrt(2.0) * std::abs(c.phasor) *
             std::sin(2.0 * std::numbers::pi * kFrequency * c.order * t + std::arg(c.phasor));
    return v;
}

// An order the list lacks reads as zero, not as an error, so a caller may ask for orders beyond
// the highest one.
std::complex<double> SignalModel::at(double dc, const std::vector<Component>& components, int order)
{
    if (order == 0)
        return dc;
    for (const Component& c : components)
        if (c.order == order)
            return c.phasor;
    return 0.0;
}

double SignalModel::voltage(std::uint32_t element, double t) const
{
    // at() throws std::out_of_range for an element the model lacks, whereas setCurrentMagnitude
    // ignores one.
    const Element& el = m_model.at(element);
    return evaluate(el.uDc, el.u, t);
}

double SignalModel::current(std::uint32_t element, double t) const
{
    const Element& el = m_model.at(element);
    return evaluate(el.iDc, el.i, t);
}

double SignalModel::torque(double t) const
{
    // The ripple runs at 300 Hz and moves the torque between 12.1 and 12.9 Nm.
    return kTorqueNm + kTorqueRipple * std::sin(2.0 * std::numbers::pi * 6.0 * kFrequency * t);
}

std::complex<double> SignalModel::voltageAt(std::uint32_t element, int order) const
{
    const Element& el = m_model.at(element);
    return at(el.uDc, el.u, order);
}

std::complex<double> SignalModel::currentAt(std::uint32_t element, int order) const
{
    const Element& el = m_model.at(element);
    return at(el.iDc, el.i, order);
}

} // namespace sim::analyser
