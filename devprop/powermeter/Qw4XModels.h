#pragma once

// What differs between the power-meter models in their property window: the math functions, the line
// filter and the PLL sources each model offers, in list order, with the controller's code of each
// position, and which of the three elements the model has. One table per model; the operations below read
// a table and keep no state.

#include <QString>

#include <span>
#include <string>

class IPMDevController;
class QComboBox;
class QWidget;

namespace devprop {

struct Qw4XModel {
    const char* name; // "Qw41", "Qw45", "Qw46"
    std::span<const char* const> mathTexts;
    std::span<const int> mathCodes; // the code of each position of mathTexts
    // What MathIndexToCode gives for a position outside the list: -1, 0, or the position itself.
    enum class Outside { Invalid, First, Same } mathOutside;
    std::span<const char* const> lineFilterTexts;
    bool lineFilterByFrequency; // the QW41 meters choose a frequency, the others switch it on or off
    std::span<const char* const> pllTexts;
    std::span<const int> pllCodes; // the controller's PLL code of each position
    bool elements[3];              // the model has element 1, 2, 3
};

// The description of a device's model, found by its name ("QW41H" or "QW41"; "QW45"; "QW46H", "QW46" or
// "QW43"); null for another model.
const Qw4XModel* CreateModelDescription(const std::wstring& model);

void FillMathList(const Qw4XModel& model, QComboBox* list);
int MathCodeToIndex(const Qw4XModel& model, int code);
int MathIndexToCode(const Qw4XModel& model, int position);
void FillLineFilterList(const Qw4XModel& model, QComboBox* list);
int LineFilterIndexToCode(const Qw4XModel& model, int position);
int LineFilterValueToIndex(const Qw4XModel& model, int value);
void FillPllSourceList(const Qw4XModel& model, QComboBox* list);
int PllCodeToIndex(const Qw4XModel& model, int code);
int PllIndexToCode(const Qw4XModel& model, int position);

// A scaling value as the window shows it: six significant digits, fixed or exponent form as fits
// (100 shows "100", 0.5 "0.5").
QString ScalingText(double value);
// The scaling edit of an element (1 to 3) and kind (0 VT, 1 CT, 2 SF, 3 current sensor ratio), and its
// caption.
QString ScalingEditName(int kind, int element);
QString ScalingCaptionName(int kind, int element);
// Fills the scaling edits of the model's elements with the instrument's values and disables and clears
// those of the elements it lacks, with their captions. Without a controller nothing is read.
void ShowScaling(const Qw4XModel& model, QWidget* window, IPMDevController* controller);

} // namespace devprop
