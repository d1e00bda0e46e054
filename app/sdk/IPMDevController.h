#pragma once

// The settings interface of a power-meter device (IID_DEV_CONTROLLER on a QW41 .. QW46H device), as the
// power-meter views and panels use it: one operation per setting or query of the meter. Results: 0 done,
// 17 the link was re-opened and nothing was done, any other code a failure after which the device has
// disconnected (GetRate and GetRateAuto never disconnect). Get operations write their outputs only on 0.
// Element numbers are 1 to 3 (0 where an operation says "all"); text arguments come with a pointer to
// their capacity and are refused with 12 when it is smaller than the text, and with 10 when they hold a
// line feed, a carriage return or ';'. Operations run on the caller's thread and wait for the link's turn.

#include "app/sdk/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

class IPMDevController : public IBase {
public:
    // Slot 2, no traffic: first 1 and second 0 for QW41 and QW41H, 3 and 1 for QW43, QW45, QW46 and QW46H;
    // 1 and both untouched for another model.
    virtual int GetModelClass(int* first, int* second) = 0;
    virtual int SetNumericFormatAscii() = 0; // slot 3
    // The normal values, or the harmonic list values with list set, appended to values.
    virtual int GetNumericValues(std::vector<double>& values, bool list) = 0; // slot 4
    virtual int SetNumericNormalNumber(int count) = 0;                        // slot 5
    virtual int GetNumericNormalNumber(int& count) = 0;                       // slot 6
    // Keyword arguments and replies by number: mode 0 RMS, 1 VMEAN, 2 DC; wiring 0 P1W2 .. 6 I1O3;
    // synchronisation 0 OFF, 1 VOLTAGE, 2 CURRENT; averaging type 0 EXPonent, 1 LINear; states 0 OFF, 1 ON.
    virtual int SetInputMode(int mode) = 0;               // slot 7
    virtual int GetInputMode(int& mode) = 0;              // slot 8
    virtual int SetInputWiring(int wiring) = 0;           // slot 9
    virtual int GetInputWiring(int& wiring) = 0;          // slot 10
    virtual int SetInputCrestFactor(int factor) = 0;      // slot 11
    virtual int GetInputCrestFactor(int& factor) = 0;     // slot 12
    virtual int SetInputSynchronize(int source) = 0;      // slot 13
    virtual int GetInputSynchronize(int& source) = 0;     // slot 14
    virtual int SetMeasureAveragingType(int type) = 0;    // slot 15
    virtual int GetMeasureAveragingType(int& type) = 0;   // slot 16
    virtual int SetMeasureAveragingState(int state) = 0;  // slot 17
    virtual int GetMeasureAveragingState(int& state) = 0; // slot 18
    virtual int SetMeasureAveragingCount(int count) = 0;  // slot 19
    virtual int GetMeasureAveragingCount(int& count) = 0; // slot 20
    // Volts; 8 stands for 7.5 V.
    virtual int SetInputVoltageRange(int range) = 0;     // slot 21
    virtual int GetInputVoltageRange(double& range) = 0; // slot 22
    virtual int SetInputVoltageAuto(int state) = 0;      // slot 23
    virtual int GetInputVoltageAuto(int& state) = 0;     // slot 24
    // Range lists: "ALL" when the first entry is 0 (or the text "0"), else the entries joined with ','.
    virtual int SetInputVoltageConfig(std::vector<int32_t> ranges) = 0;           // slot 25
    virtual int GetInputVoltageConfig(std::vector<double>& ranges) = 0;           // slot 26
    virtual int SetInputVoltagePoJump(const char* text, const int* capacity) = 0; // slot 27
    virtual int GetInputVoltagePoJump(double& value) = 0;                         // slot 28
    // The range text, sent after "EXTERNAL," when external is set.
    virtual int SetInputCurrentRange(const char* text, const int* capacity, bool external) = 0; // slot 29
    virtual int GetInputCurrentRange(double* range, bool* external) = 0;                        // slot 30
    virtual int SetInputCurrentAuto(int state) = 0;                                             // slot 31
    virtual int GetInputCurrentAuto(int& state) = 0;                                            // slot 32
    virtual int SetInputCurrentConfig(std::vector<int32_t> ranges) = 0;                         // slot 33
    virtual int GetInputCurrentConfig(std::vector<double>& ranges) = 0;                         // slot 34
    virtual int SetInputCurrentPoJump(const char* text, const int* capacity) = 0;               // slot 35
    virtual int GetInputCurrentPoJump(double& value) = 0;                                       // slot 36
    virtual int SetInputCurrentExtSensorConfig(std::vector<std::string> ranges) = 0;            // slot 37
    virtual int GetInputCurrentExtSensorConfig(std::vector<double>& ranges) = 0;                // slot 38
    virtual int SetInputCurrentExtSensorPoJump(const char* text, const int* capacity) = 0;      // slot 39
    virtual int GetInputCurrentExtSensorPoJump(double& value) = 0;                              // slot 40
    // The update rate as the meter's text ("500MS", "1S", ...); GetRate answers milliseconds, rounded.
    virtual int SetRate(const char* text, const int* capacity) = 0; // slot 41
    virtual int GetRate(int* milliseconds) = 0;                     // slot 42
    virtual int SetRateAuto(int state) = 0;                         // slot 43
    virtual int GetRateAuto(int& state) = 0;                        // slot 44
    // Formula 0 CFU1 .. 16 AVW4.
    virtual int SetMath(int formula) = 0;          // slot 45
    virtual int GetMath(int& formula) = 0;         // slot 46
    virtual int SetMeasureMaxHold(int state) = 0;  // slot 47
    virtual int GetMeasureMaxHold(int& state) = 0; // slot 48
    // Line filter 0 OFF, 1 500, 2 5000, 3 10000 (Hz); the query answers the frequency.
    virtual int SetInputFilterLine(int filter) = 0;      // slot 49
    virtual int GetInputFilterLine(int& filter) = 0;     // slot 50
    virtual int SetInputFilterFrequency(int state) = 0;  // slot 51
    virtual int GetInputFilterFrequency(int& state) = 0; // slot 52
    virtual int SetInputScalingState(int state) = 0;     // slot 53
    virtual int GetInputScalingState(int& state) = 0;    // slot 54
    // kind 0 VT, 1 CT, 2 SFACtor; element 0 sets every element; a query of element 0 or less asks element 1.
    virtual int SetInputScaling(int kind, int element, double value) = 0;   // slot 55
    virtual int SetInputCurrentSensorRatio(int element, double value) = 0;  // slot 56
    virtual int GetInputScaling(int kind, int element, double* value) = 0;  // slot 57
    virtual int GetInputCurrentSensorRatio(int element, double* value) = 0; // slot 58
    virtual int SetHarmonicsDisplayState(int state) = 0;                    // slot 59
    virtual int GetHarmonicsDisplayState(int& state) = 0;                   // slot 60
    // The highest harmonic order; PLL source 0 U1, 1 I1 .. 5 I3; THD formula 0 FUNDAMENTAL, 1 TOTal.
    virtual int SetHarmonicsOrder(int highest) = 0;     // slot 61
    virtual int GetHarmonicsOrder(int* highest) = 0;    // slot 62
    virtual int SetHarmonicsPllSource(int source) = 0;  // slot 63
    virtual int GetHarmonicsPllSource(int& source) = 0; // slot 64
    virtual int SetHarmonicsThd(int formula) = 0;       // slot 65
    virtual int GetHarmonicsThd(int& formula) = 0;      // slot 66
    // Items: function as in the numeric items' table (U 1, I 2, P 3 ...); element 1 to 3, 4 the sum group
    // (normal items only), 0 none; order -2 none, -1 the total, 0 DC, else the harmonic order.
    virtual int SetDisplayNumericNormalItem(int item, int function, int element, int order,
                                            bool display) = 0; // slot 67
    virtual int GetDisplayNumericNormalItem(int item, int* function, int* element, int* order,
                                            bool display) = 0; // slot 68
    virtual int SetNumericListItem(int item, int function, int element, int order,
                                   bool display) = 0; // slot 69
    virtual int GetNumericListItem(int item, int* function, int* element, int* order,
                                   bool display) = 0;                         // slot 70
    virtual int SetStoreState(int state) = 0;                                 // slot 71
    virtual int GetStoreState(int& state) = 0;                                // slot 72
    virtual int SetStoreInterval(int hours, int minutes, int seconds) = 0;    // slot 73
    virtual int GetStoreInterval(int* hours, int* minutes, int* seconds) = 0; // slot 74
    virtual int SetStorePanel(int panel) = 0;                                 // slot 75
    virtual int StoreRawStart() = 0;                                          // slot 76
    virtual int StoreRawStop() = 0;                                           // slot 77
    virtual int SetStoreFileSize(int size) = 0;                               // slot 78
    // function: the storage items' code (U 1, I 2, P 3 ...); state 0 OFF, 1 ON; orders joined with ','.
    virtual int SetStoreItem(int function, int element, int state,
                             std::vector<int32_t> orders) = 0;           // slot 79
    virtual int GetStoreFileSize(int& size) = 0;                         // slot 80
    virtual int GetStoreItem(int function, int element, int& state) = 0; // slot 81
    // Mode 0 NORMal, 1 CONTinuous; action 1 START, 2 STOP, 3 RESET; state 0 ERRor .. 4 TIMeup.
    virtual int SetIntegrateMode(int mode) = 0;                                // slot 82
    virtual int GetIntegrateMode(int& mode) = 0;                               // slot 83
    virtual int SetIntegrateTimer(int hours, int minutes, int seconds) = 0;    // slot 84
    virtual int GetIntegrateTimer(int* hours, int* minutes, int* seconds) = 0; // slot 85
    virtual int IntegrateCommand(int action) = 0;                              // slot 86
    virtual int GetIntegrateState(int& state) = 0;                             // slot 87

protected:
    ~IPMDevController() = default;
};
