#pragma once

// The settings of one harmonic list view: the standard, the view mode and the instrument's IEC form
// frequency that the ribbon switches, and what each view shows. One record per view, owned by the container
// and read and changed on the user-interface thread only.

#include "compat/wintypes.h"

#include <array>
#include <string>

namespace overtonelist {

// The IEC form frequency of the instrument: the position in the ribbon's frequency list.
enum IEC_FREQ : int { IEC_FREQ_50HZ = 0, IEC_FREQ_60HZ = 1 };

// One chosen series of the sub-group list and of the IEC list.
struct TestItem {
    int itemId = 14; // 14 voltage "U", 15 current "I"
    int element = 0; // 0-based input element
    bool enabled = true;
};

// One curve of the power spectrum.
struct SpectrumItem {
    std::wstring name = L"Power";
    COLORREF colour = 0;
    int channel = -1; // the chart channel of the last data pass
    bool enabled = true;
    int itemId = 16; // 16 "P", 18 "Q", 17 "S", 20 "φ"
    int element = 0;
};

// One row of the IEC bar chart.
struct BarItem {
    bool enabled = true;
    int itemId = 14; // 14 "U", 15 "I"
    int element = 0;
    COLORREF colour = 0;
};

struct HarmViewSettings {
    HarmViewSettings();

    int standard = 0; // 0 none, 1 IEC 61000-3-2
    int mode = 3;     // the view mode 0..6; 3 until a view is chosen
    int iecFrequency = IEC_FREQ_50HZ;

    // The sub-group list.
    std::array<TestItem, 6> testItems{};
    int startOrder = 0;
    int endOrder = 500;
    // The index list: one flag per index row.
    std::array<bool, 17> indexEnabled{};
    // The IEC list.
    std::array<TestItem, 4> iecItems{};
    int deviceClass = 0; // 0..3 classes A..D
    // The power spectrum.
    std::array<SpectrumItem, 6> spectrumItems{};
    int spectrumStyle = 0; // 0 curves, 1 bars
    int spectrumFill = 0;  // 0 lines, 1 points
    int spectrumScale = 0; // 0 grid, 1 scale, 2 none
    bool showScaleValues = true;
    // The IEC bar chart.
    std::array<BarItem, 3> barItems{};

    // The fundamental of the frequency column, Hz.
    int Fundamental() const { return iecFrequency == IEC_FREQ_60HZ ? 60 : 50; }
};

} // namespace overtonelist
