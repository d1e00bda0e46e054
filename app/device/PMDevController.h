#pragma once

// The settings interface of a power-meter device: one operation per command method of the device's SCPI
// object, each run in the link's turn. An operation whose exchange fails with any code but 0 and 17
// disconnects the device and returns the code; GetRate and GetRateAuto never disconnect. No cache, no
// announcements. Operations run on the caller's thread; the device's link turns serialise them.

#include "app/sdk/IDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace SCPI_COMM {
class PMScpiComm;
}
class PMDevice;

class PMDevController : public IPMDevController {
public:
    explicit PMDevController(PMDevice* owner);
    virtual ~PMDevController();
    PMDevController(const PMDevController&) = delete;
    PMDevController& operator=(const PMDevController&) = delete;

    // 10 the controller, 0 the owning device.
    bool QueryInterface(int id, void** out) override;
    // Set by the device's Create; until then every wrapping operation returns 1 and sends nothing.
    void SetComm(SCPI_COMM::PMScpiComm* comm) { m_comm = comm; }

    // Slot 2: the element count (1 or 3) and 0 or 1 by the owner's model name; 1 for another model.
    virtual int GetModelClass(int* first, int* second);
    virtual int SetNumericFormatAscii();                                                    // slot 3
    virtual int GetNumericValues(std::vector<double>& values, bool list);                   // slot 4
    virtual int SetNumericNormalNumber(int count);                                          // slot 5
    virtual int GetNumericNormalNumber(int& count);                                         // slot 6
    virtual int SetInputMode(int mode);                                                     // slot 7
    virtual int GetInputMode(int& mode);                                                    // slot 8
    virtual int SetInputWiring(int wiring);                                                 // slot 9
    virtual int GetInputWiring(int& wiring);                                                // slot 10
    virtual int SetInputCrestFactor(int factor);                                            // slot 11
    virtual int GetInputCrestFactor(int& factor);                                           // slot 12
    virtual int SetInputSynchronize(int source);                                            // slot 13
    virtual int GetInputSynchronize(int& source);                                           // slot 14
    virtual int SetMeasureAveragingType(int type);                                          // slot 15
    virtual int GetMeasureAveragingType(int& type);                                         // slot 16
    virtual int SetMeasureAveragingState(int state);                                        // slot 17
    virtual int GetMeasureAveragingState(int& state);                                       // slot 18
    virtual int SetMeasureAveragingCount(int count);                                        // slot 19
    virtual int GetMeasureAveragingCount(int& count);                                       // slot 20
    virtual int SetInputVoltageRange(int range);                                            // slot 21
    virtual int GetInputVoltageRange(double& range);                                        // slot 22
    virtual int SetInputVoltageAuto(int state);                                             // slot 23
    virtual int GetInputVoltageAuto(int& state);                                            // slot 24
    virtual int SetInputVoltageConfig(std::vector<int32_t> ranges);                         // slot 25
    virtual int GetInputVoltageConfig(std::vector<double>& ranges);                         // slot 26
    virtual int SetInputVoltagePoJump(const char* text, const int* capacity);               // slot 27
    virtual int GetInputVoltagePoJump(double& value);                                       // slot 28
    virtual int SetInputCurrentRange(const char* text, const int* capacity, bool external); // slot 29
    virtual int GetInputCurrentRange(double* range, bool* external);                        // slot 30
    virtual int SetInputCurrentAuto(int state);                                             // slot 31
    virtual int GetInputCurrentAuto(int& state);                                            // slot 32
    virtual int SetInputCurrentConfig(std::vector<int32_t> ranges);                         // slot 33
    virtual int GetInputCurrentConfig(std::vector<double>& ranges);                         // slot 34
    virtual int SetInputCurrentPoJump(const char* text, const int* capacity);               // slot 35
    virtual int GetInputCurrentPoJump(double& value);                                       // slot 36
    virtual int SetInputCurrentExtSensorConfig(std::vector<std::string> ranges);            // slot 37
    virtual int GetInputCurrentExtSensorConfig(std::vector<double>& ranges);                // slot 38
    virtual int SetInputCurrentExtSensorPoJump(const char* text, const int* capacity);      // slot 39
    virtual int GetInputCurrentExtSensorPoJump(double& value);                              // slot 40
    virtual int SetRate(const char* text, const int* capacity);                             // slot 41
    virtual int GetRate(int* milliseconds);                                                 // slot 42
    virtual int SetRateAuto(int state);                                                     // slot 43
    virtual int GetRateAuto(int& state);                                                    // slot 44
    virtual int SetMath(int formula);                                                       // slot 45
    virtual int GetMath(int& formula);                                                      // slot 46
    virtual int SetMeasureMaxHold(int state);                                               // slot 47
    virtual int GetMeasureMaxHold(int& state);                                              // slot 48
    virtual int SetInputFilterLine(int filter);                                             // slot 49
    virtual int GetInputFilterLine(int& filter);                                            // slot 50
    virtual int SetInputFilterFrequency(int state);                                         // slot 51
    virtual int GetInputFilterFrequency(int& state);                                        // slot 52
    virtual int SetInputScalingState(int state);                                            // slot 53
    virtual int GetInputScalingState(int& state);                                           // slot 54
    virtual int SetInputScaling(int kind, int element, double value);                       // slot 55
    virtual int SetInputCurrentSensorRatio(int element, double value);                      // slot 56
    virtual int GetInputScaling(int kind, int element, double* value);                      // slot 57
    virtual int GetInputCurrentSensorRatio(int element, double* value);                     // slot 58
    virtual int SetHarmonicsDisplayState(int state);                                        // slot 59
    virtual int GetHarmonicsDisplayState(int& state);                                       // slot 60
    virtual int SetHarmonicsOrder(int highest);                                             // slot 61
    virtual int GetHarmonicsOrder(int* highest);                                            // slot 62
    virtual int SetHarmonicsPllSource(int source);                                          // slot 63
    virtual int GetHarmonicsPllSource(int& source);                                         // slot 64
    virtual int SetHarmonicsThd(int formula);                                               // slot 65
    virtual int GetHarmonicsThd(int& formula);                                              // slot 66
    virtual int SetDisplayNumericNormalItem(int item, int function, int element, int order,
                                            bool display); // slot 67
    virtual int GetDisplayNumericNormalItem(int item, int* function, int* element, int* order,
                                            bool display);                                        // slot 68
    virtual int SetNumericListItem(int item, int function, int element, int order, bool display); // slot 69
    virtual int GetNumericListItem(int item, int* function, int* element, int* order,
                                   bool display);                                                // slot 70
    virtual int SetStoreState(int state);                                                        // slot 71
    virtual int GetStoreState(int& state);                                                       // slot 72
    virtual int SetStoreInterval(int hours, int minutes, int seconds);                           // slot 73
    virtual int GetStoreInterval(int* hours, int* minutes, int* seconds);                        // slot 74
    virtual int SetStorePanel(int panel);                                                        // slot 75
    virtual int StoreRawStart();                                                                 // slot 76
    virtual int StoreRawStop();                                                                  // slot 77
    virtual int SetStoreFileSize(int size);                                                      // slot 78
    virtual int SetStoreItem(int function, int element, int state, std::vector<int32_t> orders); // slot 79
    virtual int GetStoreFileSize(int& size);                                                     // slot 80
    virtual int GetStoreItem(int function, int element, int& state);                             // slot 81
    virtual int SetIntegrateMode(int mode);                                                      // slot 82
    virtual int GetIntegrateMode(int& mode);                                                     // slot 83
    virtual int SetIntegrateTimer(int hours, int minutes, int seconds);                          // slot 84
    virtual int GetIntegrateTimer(int* hours, int* minutes, int* seconds);                       // slot 85
    virtual int IntegrateCommand(int action);                                                    // slot 86
    virtual int GetIntegrateState(int& state);                                                   // slot 87

private:
    // The exchange in the link's turn; a failure other than 17 disconnects the device.
    int Run(const std::function<int()>& exchange);
    // The exchange in the link's turn, whatever its result.
    int Query(const std::function<int()>& exchange);

    std::map<int32_t, void*> m_interfaces;
    PMDevice* m_owner;
    SCPI_COMM::PMScpiComm* m_comm = nullptr;
};
