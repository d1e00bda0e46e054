/*
 * Turns a dip plan into signals and files. The parsers fill a plan from text, and the model then
 * answers every question about a time t from that plan alone, with no state carried from one call
 * to the next, so times may be asked in any order. The voltage share and the two rms currents are
 * the base: the instantaneous voltage and current put them on a cosine, and the computed
 * quantities combine them directly. The raw-wave writer walks through time row by row and puts
 * both kinds of result into a CSV file.
 */
#include "sim/qw750/DipModel.h"

#include "base/bytes/Fd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <optional>
#include <unistd.h>
#include <vector>

namespace sim::qw750 {

namespace {

// Reads the whole text as one finite number, with spaces allowed at either end. std::from_chars
// ignores the locale, so the decimal sign is a point everywhere, and it takes no leading plus
// sign.
std::optional<double> Decimal(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing characters such as "5x", which from_chars would read as 5. It
    // also accepts "inf" and "nan", so the finite check has to refuse those.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The phase angle of phase k: 0, -120, -240 degrees.
double Shift(int phase)
{
    return -2.0 * std::numbers::pi / 3.0 * phase;
}

constexpr double kOmega = 2.0 * std::numbers::pi * DipModel::kFrequency;

// The raw-wave file's rows in the 10 ms that one record of a 20 ms recording holds.
constexpr double kRecordSeconds = 0.01;
// Goes with kRawWaveInterval: 500 rows of 20 us make the 10 ms of kRecordSeconds, so the three
// must change together.
constexpr std::uint64_t kRowsPerRecord = 500;

} // namespace

bool ParseDipText(std::string_view text, DipPlan& plan)
{
    // The numbers are collected here first, so that a text refused at its last field has not
    // changed the plan.
    double v[3] = {};
    for (int k = 0; k < 3; ++k) {
        // The third round takes all that is left, so a fourth field is refused: of "1,0.5,20,3"
        // the last piece is "20,3", which Decimal does not read to its end.
        const std::size_t comma = k < 2 ? text.find(',') : text.size();
        if (comma == std::string_view::npos)
            return false;
        const auto value = Decimal(text.substr(0, comma));
        if (!value)
            return false;
        v[k] = *value;
        text = k < 2 ? text.substr(comma + 1) : std::string_view{};
    }
    if (v[0] < 0 || !(v[1] > 0) || v[2] < 0 || v[2] > 100)
        return false;
    plan.start = v[0];
    plan.length = v[1];
    plan.residual = v[2];
    return true;
}

bool ParseDipOption(const std::string& name, const std::string& value, DipPlan& plan, std::string& error)
{
    // Returns true because the name was recognised; a caller learns of the refusal from error, not
    // from the result.
    auto bad = [&](const char* what) {
        error = "bad value '" + value + "' for " + name + " (" + what + ")";
        return true;
    };
    if (name == "--dip") {
        if (!ParseDipText(value, plan))
            return bad("<start s>,<length s>,<residual %>: start >= 0, length > 0, residual 0 to 100");
        return true;
    }
    // The three single-number options share one range check and differ in the field they set.
    // Another name gives false with error untouched, so the caller can try it elsewhere.
    double* field = name == "--dip-iq"        ? &plan.iq
                    : name == "--dip-q-delay" ? &plan.qDelayMs
                    : name == "--p-ramp"      ? &plan.pRamp
                                              : nullptr;
    if (!field)
        return false;
    const auto v = Decimal(value);
    if (!v || *v < 0 || *v > 1e6)
        return bad("a number from 0 to 1000000");
    *field = *v;
    return true;
}

std::string DipText(const DipPlan& plan)
{
    // %g keeps six significant digits, so 1234.5678 is answered as 1234.57. Six such numbers and
    // their commas fit well within the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g,%g,%g", plan.start, plan.length, plan.residual, plan.iq,
                  plan.qDelayMs, plan.pRamp);
    return text;
}

double DipModel::voltageShare(double t) const
{
    // The start belongs to the dip and the end does not: with start 1 and length 0.5, t = 1 is
    // inside and t = 1.5 is outside.
    const bool inside = m_plan.dips() && t >= m_plan.start && t < m_plan.start + m_plan.length;
    return inside ? m_plan.residual / 100.0 : 1.0;
}

double DipModel::activeAmps(double t) const
{
    // The active current stays while the voltage is low, so the power falls with the voltage. After the
    // dip the power starts again from the dip's and rises at the ramp; without one it is back at once at
    // the power the ramp ends at. Back at exactly the power before the dip, the first half cycle at or above
    // the largest power before the dip's end would be a matter of the last bits of rounding.
    const double end = m_plan.start + m_plan.length;
    if (!m_plan.dips() || t < end)
        return kActiveAmps;
    if (m_plan.pRamp <= 0)
        return kActiveAmps * kRampEnd;
    // The voltage is full again at the end of the dip, so the current has to drop for the power to
    // go on without a step. With residual 20 and a ramp of 50 %/s the current is 2 A at the end
    // (230 V * 2 A equals 46 V * 10 A), 7 A one second later, and stays at 10.05 A from 1.61 s on.
    const double share = m_plan.residual / 100.0 + m_plan.pRamp / 100.0 * (t - end);
    return kActiveAmps * std::min(share, kRampEnd);
}

double DipModel::reactiveAmps(double t) const
{
    // The delay moves the beginning but not the end, so a delay as long as the dip or longer
    // leaves no reactive current at all.
    const double from = m_plan.start + m_plan.qDelayMs / 1000.0;
    const bool feeding = m_plan.dips() && t >= from && t < m_plan.start + m_plan.length;
    return feeding ? m_plan.iq : 0.0;
}

double DipModel::voltage(int phase, double t) const
{
    // The square root of 2 turns rms into peak: 230 V gives a crest of about 325.3 V, which phase
    // 0 has at t = 0. The share steps at the dip's edges wherever the wave happens to be.
    return std::numbers::sqrt2 * kPhaseVolts * voltageShare(t) * std::cos(kOmega * t + Shift(phase));
}

double DipModel::current(int phase, double t) const
{
    const double angle = kOmega * t + Shift(phase);
    // The sine lags the cosine of the voltage by a quarter period, so a positive reactive current
    // is a lagging one.
    return std::numbers::sqrt2 * (activeAmps(t) * std::cos(angle) + reactiveAmps(t) * std::sin(angle));
}

bool DipModel::sample(std::uint32_t e, double t, double& u, double& i) const
{
    // Checked before the subtraction below, which is unsigned and would wrap for an element in
    // front of the group.
    if (e < m_first || e > m_first + 3)
        return false;
    if (e == m_first + 3) {
        u = kDcLinkVolts;
        // The link carries the phases' total power: 3 * 230 V * 10 A = 6900 W gives about 10.62 A
        // at 650 V, and a dip to 20 % about 2.12 A.
        i = computed(t).p / kDcLinkVolts;
        return true;
    }
    const int phase = static_cast<int>(e - m_first);
    u = voltage(phase, t);
    i = current(phase, t);
    return true;
}

DipModel::Computed DipModel::computed(double t) const
{
    // Taken from the rms values at t rather than averaged over a period, so the results step at
    // the very instant the dip begins or ends.
    Computed c;
    const double phaseVolts = kPhaseVolts * voltageShare(t);
    c.u = std::sqrt(3.0) * phaseVolts;
    c.ip = activeAmps(t);
    c.iq = reactiveAmps(t);
    c.p = 3.0 * phaseVolts * c.ip;
    c.q = 3.0 * phaseVolts * c.iq;
    c.s = std::hypot(c.p, c.q);
    // A dip to 0 % leaves no apparent power; the factor is then 0 instead of a division by zero.
    c.pf = c.s > 0 ? c.p / c.s : 0.0;
    return c;
}

bool WriteRawWave(const std::string& path, const DipModel& model, double seconds, std::string& error)
{
    const std::size_t slash = path.find_last_of('/');
    // The hidden file lies in the target's own directory, as rename cannot cross file systems:
    // "out/a.csv" is written as "out/.a.csv.part".
    const std::string hidden = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                               "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".part";
    bytes::Fd fd(::open(hidden.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string out;
    out.reserve(1 << 20);
    // write may take just part of the buffer or be interrupted by a signal, so the loop goes on
    // from what is done. The text is cleared once all of it is written.
    auto flush = [&]() {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fd.get(), out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        out.clear();
        return true;
    };
    // Rounded, not cut, since the quotient may fall just below a whole number. The count stands in
    // the title lines, so it must be known before the first row.
    const auto rows = static_cast<std::uint64_t>(std::llround(seconds / kRawWaveInterval));
    char line[512];
    std::snprintf(line, sizeof line,
                  "\"Raw Wave Data\"\r\n\"Model\",\"QW750\"\r\n"
                  "\"Time\",\"CH1\",\"CH2\",\"CH3\",\"CH4\",\"CH5\",\"CH6\",\"U\",\"P\",\"Q\",\"IP\",\"IQ\","
                  "\"PF\",\"S\"\r\n\"PointCount\",%llu\r\n\"Start\",\"2026/12/20 00:00:00\"\r\n"
                  "\"Channels\",6\r\n\"Frequency\",50\r\n\"SampleInterval\",%g\r\n\"Offset\",0\r\n"
                  "\"Data\"\r\n",
                  static_cast<unsigned long long>(rows), kRawWaveInterval);
    out += line;
    for (std::uint64_t r = 0; r < rows; ++r) {
        // A row's time is reckoned as a 20 ms recording of 500 samples a record reckons its samples' (the
        // record's 10 ms, then the sample's share of them), so that the file holds such a recording's
        // samples to the last bit: a zero crossing falls on the same side in both.
        const std::uint64_t frame = r / kRowsPerRecord, k = r % kRowsPerRecord;
        // Row 750 is sample 250 of record 1: 0.01 s + 0.005 s = 0.015 s.
        const double t = static_cast<double>(frame) * kRecordSeconds +
                         static_cast<double>(k) * kRecordSeconds / static_cast<double>(kRowsPerRecord);
        const DipModel::Computed c = r == 0 ? DipModel::Computed{} : model.computed(t);
        std::snprintf(line, sizeof line,
                      "%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g\r\n", t,
                      model.voltage(0, t), model.voltage(2, t), model.voltage(1, t), model.current(0, t),
                      model.current(2, t), model.current(1, t), c.u, c.p, c.q, c.ip, c.iq, c.pf, c.s);
        out += line;
        // A row is shorter than 512 bytes, so flushing this close to the reserved size keeps the
        // string from growing beyond it.
        if (out.size() > (1u << 20) - 512 && !flush()) {
            // The message is made before the unlink, which may change errno.
            error = "cannot write " + path + ": " + std::strerror(errno);
            ::unlink(hidden.c_str());
            return false;
        }
    }
    // The data must be on the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!flush() || ::fsync(fd.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(hidden.c_str());
        return false;
    }
    fd.reset();
    // Replaces an existing file in one step: a reader sees the old content or the complete new
    // one.
    if (::rename(hidden.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(hidden.c_str());
        return false;
    }
    return true;
}

} // namespace sim::qw750
