#pragma once

// The derived values of the data recorder. The recorder stores raw voltage and current samples; for every
// update this calculator turns one voltage and one current array per element into the normal, power and
// integration sections of an extended record (QW_DATA_EX) and into a header record (QW_DATA_HDR), so that
// the analysers' displays can show the recorder's frames. Every formula comes from the function table of
// the math library Numbra, loaded by name; without it Compute and FillHeader do nothing.
//
// The math library keeps the IEEE results of its formulas. The calculator guards its divisions instead: a
// value whose divisor is 0 (u_rms, i_rms, u_rmn, i_rmn, s, the integration hours) is the suite's "not a
// number" value kNanValue, and q is 0 where p exceeds s (s² - p² below 0 by rounding).
//
// Per update the record set calls: AllocSampleBuffers (once), SetSamples, PushSamples, Compute, FillHeader,
// then, when IsFinished(), sets the record's integ_flag to 3 and SetPaused(true).
//
// Units: samples in volts and amperes at SamplingRate() samples per second per channel; the update period
// T in milliseconds, as the record's update_rate. Then wp, wp_f, wp_n are in Wh, q, q_f, q_n in Ah, ws and
// wq in VAh and varh, and p_dc, p_dc_f, p_dc_n (energy over the integrated hours, count x T / 3600000) in W.
//
// Not thread-safe but for SetIntegration and Integration: one record set feeds it at a time. The information
// record is the device's and must outlive the calculator.

#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "math/MathFunctionTable.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class dll_loader;

class ORVIX_EXPORT MXRDataCalculator {
public:
    static constexpr double kNanValue = 9.91e37;
    // Sample pairs each element's buffer holds from the start (4,000,000 bytes).
    static constexpr uint32_t kSamplePairs = 500000;

    // Integration modes: stop at the limit, or start again from zero.
    enum IntegrationMode : int32_t { StopAtLimit = 0, RestartAtLimit = 1 };

    MXRDataCalculator(QwInfo* info, double samplingRate);
    virtual ~MXRDataCalculator();
    MXRDataCalculator(const MXRDataCalculator&) = delete;
    MXRDataCalculator& operator=(const MXRDataCalculator&) = delete;

    // True when Numbra loaded and filled the function table.
    bool HasMath() const { return m_hasMath; }

    // The extended record's size for the information record's meas_mode: modes 0 to 9 and 127 normal,
    // power, harmonic, group and integration sections; 128, 129 with FFT instead of harmonic; 130 without
    // integration; 131, 133, 134 their IEC, flicker and cycle layouts; 0 for any other mode.
    int GetBlockSize() const;

    // Creates the sample store: one buffer of kSamplePairs {voltage, current} float pairs per element.
    void AllocSampleBuffers();
    bool HasSampleStore() const { return m_store != nullptr; }
    // The arrays Compute and FillHeader read (one pointer per element, null for an element without data;
    // missing entries count as null) and the samples per element. The arrays stay the caller's and must
    // live until the update is computed.
    void SetSamples(std::span<const double* const> voltage, std::span<const double* const> current,
                    uint32_t n);
    // Copies n samples of every enabled element that has both arrays into its buffer as float pairs; the
    // first n pairs of any other element's buffer are zeroed. A buffer grows for n above kSamplePairs.
    void PushSamples(std::span<const double* const> voltage, std::span<const double* const> current,
                     uint32_t n);
    // The first `pairs` pairs of an element's buffer (voltage at 2k, current at 2k + 1); empty without it.
    std::span<const float> SampleBuffer(uint32_t element) const;

    // The normal, power and integration sections, for meas_mode 0 to 9 and 127; other modes change nothing.
    void Compute();
    // The header record from the record's settings and the maxima of the sample arrays.
    void FillHeader();

    // Integration settings: the mode, the update count at which it ends or restarts (0: no limit), and the
    // update period T in milliseconds. Callable on any thread (the device carries its settings in from the
    // controller's caller); the next update integrates with them.
    void SetIntegration(int32_t mode, int32_t limit, double periodMs);
    struct IntegrationSettings {
        int32_t mode = StopAtLimit;
        int32_t limit = 0;
        double periodMs = 0;
    };
    IntegrationSettings Integration() const;
    // Back to zero: update count, finished and paused flags and every integration record.
    void ResetIntegration();
    int32_t UpdateCount() const { return m_updateCount; }
    bool IsFinished() const { return m_finished; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    double SamplingRate() const { return m_samplingRate; }
    // A recording's rate: its record set sets it when it opens, before the first update.
    void SetSamplingRate(double rate) { m_samplingRate = rate; }

    const QW_DATA_EX& DataEx() const { return m_ex; }
    const QW_DATA_HDR& Header() const { return m_hdr; }

private:
    struct SampleStore {
        std::vector<std::vector<float>> buffers; // per element, pairs {voltage, current}
        uint32_t count = 0;
        uint32_t work[3] = {0, 0, 0};
    };

    uint32_t Elements() const;
    bool Enabled(uint32_t element) const;
    bool HasArrays(uint32_t element) const;
    // The extended record laid out for the compute modes (recreated when the element count changed).
    void EnsureRecord();
    void ComputeElement(uint32_t e);
    void Integrate();
    // The formula's value, or kNanValue when its divisor is 0.
    double Guarded(double value, double divisor) const;

    QwInfo* m_info;
    uint32_t m_sampleCount = 0;
    std::unique_ptr<SampleStore> m_store;
    QW_DATA_EX m_ex;
    QW_DATA_HDR m_hdr;
    QwDataExCapacities m_capacities;
    std::unique_ptr<dll_loader> m_library;
    MathFunctionTable m_math{};
    bool m_hasMath = false;
    std::vector<const double*> m_voltage;
    std::vector<const double*> m_current;
    int32_t m_updateCount = 0;
    bool m_finished = false;
    bool m_paused = false;
    mutable std::mutex m_settingsLock; // guards m_settings
    IntegrationSettings m_settings;
    double m_samplingRate;
};
