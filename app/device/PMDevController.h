#pragma once

// The settings interface of a power-meter device: one operation per command method of the device's SCPI
// object, each run in the link's turn. An operation whose exchange fails with any code but 0 and 17
// disconnects the device and returns the code; GetRate and GetRateAuto never disconnect. No cache, no
// announcements. Operations run on the caller's thread; the device's link turns serialise them.

#include "app/device/InterfaceTable.h"
#include "app/sdk/IDevice.h"
#include "app/sdk/IPMDevController.h"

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
    int GetModelClass(int* first, int* second) override;
    int SetNumericFormatAscii() override;                                                    // slot 3
    int GetNumericValues(std::vector<double>& values, bool list) override;                   // slot 4
    int SetNumericNormalNumber(int count) override;                                          // slot 5
    int GetNumericNormalNumber(int& count) override;                                         // slot 6
    int SetInputMode(int mode) override;                                                     // slot 7
    int GetInputMode(int& mode) override;                                                    // slot 8
    int SetInputWiring(int wiring) override;                                                 // slot 9
    int GetInputWiring(int& wiring) override;                                                // slot 10
    int SetInputCrestFactor(int factor) override;                                            // slot 11
    int GetInputCrestFactor(int& factor) override;                                           // slot 12
    int SetInputSynchronize(int source) override;                                            // slot 13
    int GetInputSynchronize(int& source) override;                                           // slot 14
    int SetMeasureAveragingType(int type) override;                                          // slot 15
    int GetMeasureAveragingType(int& type) override;                                         // slot 16
    int SetMeasureAveragingState(int state) override;                                        // slot 17
    int GetMeasureAveragingState(int& state) override;                                       // slot 18
    int SetMeasureAveragingCount(int count) override;                                        // slot 19
    int GetMeasureAveragingCount(int& count) override;                                       // slot 20
    int SetInputVoltageRange(int range) override;                                            // slot 21
    int GetInputVoltageRange(double& range) override;                                        // slot 22
    int SetInputVoltageAuto(int state) override;                                             // slot 23
    int GetInputVoltageAuto(int& state) override;                                            // slot 24
    int SetInputVoltageConfig(std::vector<int32_t> ranges) override;                         // slot 25
    int GetInputVoltageConfig(std::vector<double>& ranges) override;                         // slot 26
    int SetInputVoltagePoJump(const char* text, const int* capacity) override;               // slot 27
    int GetInputVoltagePoJump(double& value) override;                                       // slot 28
    int SetInputCurrentRange(const char* text, const int* capacity, bool external) override; // slot 29
    int GetInputCurrentRange(double* range, bool* external) override;                        // slot 30
    int SetInputCurrentAuto(int state) override;                                             // slot 31
    int GetInputCurrentAuto(int& state) override;                                            // slot 32
    int SetInputCurrentConfig(std::vector<int32_t> ranges) override;                         // slot 33
    int GetInputCurrentConfig(std::vector<double>& ranges) override;                         // slot 34
    int SetInputCurrentPoJump(const char* text, const int* capacity) override;               // slot 35
    int GetInputCurrentPoJump(double& value) override;                                       // slot 36
    int SetInputCurrentExtSensorConfig(std::vector<std::string> ranges) override;            // slot 37
    int GetInputCurrentExtSensorConfig(std::vector<double>& ranges) override;                // slot 38
    int SetInputCurrentExtSensorPoJump(const char* text, const int* capacity) override;      // slot 39
    int GetInputCurrentExtSensorPoJump(double& value) override;                              // slot 40
    int SetRate(const char* text, const int* capacity) override;                             // slot 41
    int GetRate(int* milliseconds) override;                                                 // slot 42
    int SetRateAuto(int state) override;                                                     // slot 43
    int GetRateAuto(int& state) override;                                                    // slot 44
    int SetMath(int formula) override;                                                       // slot 45
    int GetMath(int& formula) override;                                                      // slot 46
    int SetMeasureMaxHold(int state) override;                                               // slot 47
    int GetMeasureMaxHold(int& state) override;                                              // slot 48
    int SetInputFilterLine(int filter) override;                                             // slot 49
    int GetInputFilterLine(int& filter) override;                                            // slot 50
    int SetInputFilterFrequency(int state) override;                                         // slot 51
    int GetInputFilterFrequency(int& state) override;                                        // slot 52
    int SetInputScalingState(int state) override;                                            // slot 53
    int GetInputScalingState(int& state) override;                                           // slot 54
    int SetInputScaling(int kind, int element, double value) override;                       // slot 55
    int SetInputCurrentSensorRatio(int element, double value) override;                      // slot 56
    int GetInputScaling(int kind, int element, double* value) override;                      // slot 57
    int GetInputCurrentSensorRatio(int element, double* value) override;                     // slot 58
    int SetHarmonicsDisplayState(int state) override;                                        // slot 59
    int GetHarmonicsDisplayState(int& state) override;                                       // slot 60
    int SetHarmonicsOrder(int highest) override;                                             // slot 61
    int GetHarmonicsOrder(int* highest) override;                                            // slot 62
    int SetHarmonicsPllSource(int source) override;                                          // slot 63
    int GetHarmonicsPllSource(int& source) override;                                         // slot 64
    int SetHarmonicsThd(int formula) override;                                               // slot 65
    int GetHarmonicsThd(int& formula) override;                                              // slot 66
    int SetDisplayNumericNormalItem(int item, int function, int element, int order,
                                    bool display) override; // slot 67
    int GetDisplayNumericNormalItem(int item, int* function, int* element, int* order,
                                    bool display) override;                                        // slot 68
    int SetNumericListItem(int item, int function, int element, int order, bool display) override; // slot 69
    int GetNumericListItem(int item, int* function, int* element, int* order,
                           bool display) override;                                                // slot 70
    int SetStoreState(int state) override;                                                        // slot 71
    int GetStoreState(int& state) override;                                                       // slot 72
    int SetStoreInterval(int hours, int minutes, int seconds) override;                           // slot 73
    int GetStoreInterval(int* hours, int* minutes, int* seconds) override;                        // slot 74
    int SetStorePanel(int panel) override;                                                        // slot 75
    int StoreRawStart() override;                                                                 // slot 76
    int StoreRawStop() override;                                                                  // slot 77
    int SetStoreFileSize(int size) override;                                                      // slot 78
    int SetStoreItem(int function, int element, int state, std::vector<int32_t> orders) override; // slot 79
    int GetStoreFileSize(int& size) override;                                                     // slot 80
    int GetStoreItem(int function, int element, int& state) override;                             // slot 81
    int SetIntegrateMode(int mode) override;                                                      // slot 82
    int GetIntegrateMode(int& mode) override;                                                     // slot 83
    int SetIntegrateTimer(int hours, int minutes, int seconds) override;                          // slot 84
    int GetIntegrateTimer(int* hours, int* minutes, int* seconds) override;                       // slot 85
    int IntegrateCommand(int action) override;                                                    // slot 86
    int GetIntegrateState(int& state) override;                                                   // slot 87

private:
    // The exchange in the link's turn; a failure other than 17 disconnects the device.
    int Run(const std::function<int()>& exchange);
    // The exchange in the link's turn, whatever its result.
    int Query(const std::function<int()>& exchange);

    device::InterfaceTable m_interfaces;
    PMDevice* m_owner;
    SCPI_COMM::PMScpiComm* m_comm = nullptr;
};
