#pragma once

// What the QW750 report's charts draw and the chart lists edit: the trace records of the waveform and IEC
// lists, the flicker channel records of the IFS and CPF lists, the FFT wave configuration; and the frames
// the charts read (Qw75FrameSource).

#include "views/kit/report/ReportWaveform.h"

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IQwInfo;

namespace tabulon {
class QW75_multi_file_reader;
}

namespace tabulon75 {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

extern const std::array<uint32_t, 8> kFftPalette;
extern const std::array<uint32_t, 16> kTracePalette;
extern const std::array<uint32_t, 12> kFlickerPalette;

// A trace record of the waveform and IEC lists: shown, chart row, colour (the numeric report view's item
// entry, whose lists serve both views).
using TraceRecord = tabulon::WaveItemEntry;

struct FlickerChannel {
    int id = -1;
    bool shown = false;
    double maximum = -DBL_MAX;
    double minimum = DBL_MAX;
    uint32_t colour = 0;
    std::wstring caption;
};

struct FftWaveEntry {
    std::wstring caption;
    uint32_t colour = 0;
    int screen = 0;
    int channel = -1;
    bool shown = true;
};

// One choice of an FFT source cell: an element (n + k for wiring group k) and a QW750 function id (14 U,
// 15 I, 16 P, 18 Q).
struct FftChoice {
    bool flag = false;
    int element = 0;
    int function = 0;
};

struct FftWaveConfig {
    FftWaveConfig();
    int listReady = 0;
    bool legend = true;
    std::array<FftWaveEntry, 8> entries;
    // The source choices every row offers (the cells show the same table) and each row's choice (-1 none).
    std::vector<FftChoice> choices;
    std::array<int, 8> selected{};
};

struct Qw75ChartTables {
    Qw75ChartTables();
    // Wave: record 2 x channel + kind (channels 0-6 elements, 7-13 motors); IEC: 4 x element + quantity.
    std::array<TraceRecord, 28> wave;
    std::array<TraceRecord, 28> iec;
    std::array<FlickerChannel, 7> ifs;
    std::array<FlickerChannel, 12> cpf;
    // The element each CPF row reads (-1: none chosen).
    std::array<int, 12> cpfElement{};
    bool waveFirstShow = true, iecFirstShow = true, ifsFirstShow = true;
    void ResetIfsExtents();
    void ResetCpfExtents();
};

// The frames of a recording as the charts read them, from any thread: Frame copies the record out (empty
// when it cannot be read). Info is the recording's device information.
class Qw75FrameSource {
public:
    virtual ~Qw75FrameSource() = default;
    virtual int FrameCount() const = 0;
    virtual std::vector<uint8_t> Frame(int index) = 0;
    virtual const IQwInfo& Info() const = 0;
};

// The imported recording's frames; reads are serialised, as the reader keeps one record reference.
class ReaderFrameSource final : public Qw75FrameSource {
public:
    explicit ReaderFrameSource(tabulon::QW75_multi_file_reader& reader) : m_reader(reader) {}
    int FrameCount() const override;
    std::vector<uint8_t> Frame(int index) override;
    const IQwInfo& Info() const override;

private:
    tabulon::QW75_multi_file_reader& m_reader;
    std::mutex m_lock;
};

// Recording facts the charts use.
int ElementCountOf(const IQwInfo& info);
int MotorCountOf(const IQwInfo& info);
bool ElementPresent(const IQwInfo& info, int e);
uint32_t IntervalMsOf(const IQwInfo& info);

} // namespace tabulon75
