/*
 * Forwards the settings, queries and commands of a measuring device to its connection object, one
 * call per method. A method wraps its call in a lambda; Query checks that a connection object is
 * there and runs the lambda in the link's turn, and Run adds a disconnect when the result is a
 * failure that the link should not survive. Most methods use Run, while the two rate getters use
 * Query and so leave the link open on failure. GetModelClass is answered from the device's model
 * name without an exchange.
 */
#include "app/device/PMDevController.h"

#include "app/device/PMDevice.h"
#include "app/scpi/PMScpiComm.h"

// Only the address of the owner is stored and registered here; nothing is called on it.
PMDevController::PMDevController(PMDevice* owner) : m_owner(owner)
{
    m_interfaces.Add(IID_DEV_CONTROLLER, this);
    m_interfaces.Add(IID_SELF, static_cast<IDevice*>(owner));
}

PMDevController::~PMDevController() = default;

bool PMDevController::QueryInterface(int id, void** out)
{
    return m_interfaces.Answer(id, out);
}

int PMDevController::GetModelClass(int* first, int* second)
{
    if (!m_owner)
        return 1;
    // Works without a connection object, because the answer depends on the model name alone.
    const std::wstring model = m_owner->GetModel();
    int a = 0, b = 0;
    // Names must match exactly, suffix included. QW41 and QW41H give 1 and 0; the second group
    // gives 3 and 1.
    if (model == L"QW41" || model == L"QW41H") {
        a = 1;
        b = 0;
    } else if (model == L"QW45" || model == L"QW43" || model == L"QW46" || model == L"QW46H") {
        a = 3;
        b = 1;
    } else {
        // Leaves before the out values are written, so the caller's variables keep their content
        // for an unknown model.
        return 1;
    }
    // Either out pointer may be null when the caller wants just the other value.
    if (first)
        *first = a;
    if (second)
        *second = b;
    return 0;
}

int PMDevController::Query(const std::function<int()>& exchange)
{
    // The lambdas dereference m_comm, so they must not run without it. The result 1 looks like a
    // failed exchange, which is why Run tests m_comm again.
    if (!m_comm)
        return 1;
    // Without an owner there are no turns to take, and the exchange runs directly on the calling
    // thread.
    return m_owner ? m_owner->RunOnLink(exchange) : exchange();
}

int PMDevController::Run(const std::function<int()>& exchange)
{
    const int result = Query(exchange);
    // Stricter than the recorder's controller, which disconnects on 1 and 11 alone: here a 12 ends
    // the link too, and just 0 and 17 leave it open. The m_comm test skips the step when Query
    // never ran an exchange.
    if (result != 0 && result != 17 && m_comm && m_owner)
        m_owner->DisconnectAfterFailure();
    // The caller gets the exchange's own code, whether or not the disconnect step ran.
    return result;
}

int PMDevController::SetNumericFormatAscii()
{
    // The lambda captures by reference, here and in the methods below, so it must have finished
    // when Run returns; an exchange kept for later would refer to arguments that are gone.
    return Run([&] { return m_comm->SetNumericFormatAscii(); });
}

int PMDevController::GetNumericValues(std::vector<double>& values, bool list)
{
    // Reading values goes through Run like a setting does, so a failed read other than 17 also
    // ends the link.
    return Run([&] { return m_comm->GetNumericValues(values, list); });
}

int PMDevController::SetNumericNormalNumber(int count)
{
    // The count goes on unchanged; no range is tested on this side.
    return Run([&] { return m_comm->SetNumericNormalNumber(count); });
}

int PMDevController::GetNumericNormalNumber(int& count)
{
    return Run([&] { return m_comm->GetNumericNormalNumber(count); });
}

int PMDevController::SetInputMode(int mode)
{
    return Run([&] { return m_comm->SetInputMode(mode); });
}

int PMDevController::GetInputMode(int& mode)
{
    return Run([&] { return m_comm->GetInputMode(mode); });
}

int PMDevController::SetInputWiring(int wiring)
{
    return Run([&] { return m_comm->SetInputWiring(wiring); });
}

int PMDevController::GetInputWiring(int& wiring)
{
    return Run([&] { return m_comm->GetInputWiring(wiring); });
}

int PMDevController::SetInputCrestFactor(int factor)
{
    // The connection object calls this setting CFactor; search for that name when following the
    // call.
    return Run([&] { return m_comm->SetInputCFactor(factor); });
}

int PMDevController::GetInputCrestFactor(int& factor)
{
    return Run([&] { return m_comm->GetInputCFactor(factor); });
}

int PMDevController::SetInputSynchronize(int source)
{
    return Run([&] { return m_comm->SetInputSynchronize(source); });
}

int PMDevController::GetInputSynchronize(int& source)
{
    return Run([&] { return m_comm->GetInputSynchronize(source); });
}

int PMDevController::SetMeasureAveragingType(int type)
{
    // Type, state and count of the averaging are three separate exchanges. Each takes its own
    // turn, so another thread's call may come between them, and a failure in the second leaves the
    // first in force.
    return Run([&] { return m_comm->SetMeasureAveragingType(type); });
}

int PMDevController::GetMeasureAveragingType(int& type)
{
    return Run([&] { return m_comm->GetMeasureAveragingType(type); });
}

int PMDevController::SetMeasureAveragingState(int state)
{
    return Run([&] { return m_comm->SetMeasureAveragingState(state); });
}

int PMDevController::GetMeasureAveragingState(int& state)
{
    return Run([&] { return m_comm->GetMeasureAveragingState(state); });
}

int PMDevController::SetMeasureAveragingCount(int count)
{
    return Run([&] { return m_comm->SetMeasureAveragingCount(count); });
}

int PMDevController::GetMeasureAveragingCount(int& count)
{
    return Run([&] { return m_comm->GetMeasureAveragingCount(count); });
}

int PMDevController::SetInputVoltageRange(int range)
{
    // Set as an int but read back as a double, so a value from the getter cannot be passed here
    // without a conversion.
    return Run([&] { return m_comm->SetInputVoltageRange(range); });
}

int PMDevController::GetInputVoltageRange(double& range)
{
    return Run([&] { return m_comm->GetInputVoltageRange(range); });
}

int PMDevController::SetInputVoltageAuto(int state)
{
    return Run([&] { return m_comm->SetInputVoltageAuto(state); });
}

int PMDevController::GetInputVoltageAuto(int& state)
{
    return Run([&] { return m_comm->GetInputVoltageAuto(state); });
}

int PMDevController::SetInputVoltageConfig(std::vector<int32_t> ranges)
{
    // ranges is this method's own copy, which lives until Run returns, so the caller's vector is
    // neither changed nor needed during the wait for a turn.
    return Run([&] { return m_comm->SetInputVoltageConfig(ranges); });
}

int PMDevController::GetInputVoltageConfig(std::vector<double>& ranges)
{
    // The list comes back as doubles while the setter takes 32-bit integers; the two forms are not
    // interchangeable.
    return Run([&] { return m_comm->GetInputVoltageConfig(ranges); });
}

int PMDevController::SetInputVoltagePoJump(const char* text, const int* capacity)
{
    // The setting travels as text, although its getter delivers a double. Both pointers must stay
    // valid until Run returns, which includes the wait for the link.
    return Run([&] { return m_comm->SetInputVoltagePoJump(text, capacity); });
}

int PMDevController::GetInputVoltagePoJump(double& value)
{
    return Run([&] { return m_comm->GetInputVoltagePoJump(value); });
}

int PMDevController::SetInputCurrentRange(const char* text, const int* capacity, bool external)
{
    // One method serves both kinds of current range, with external telling them apart; the same
    // text with the other flag is a different setting.
    return Run([&] { return m_comm->SetInputCurrentRange(text, capacity, external); });
}

int PMDevController::GetInputCurrentRange(double* range, bool* external)
{
    // Range and flag are fetched in one turn, so the flag belongs to the range it comes with.
    return Run([&] { return m_comm->GetInputCurrentRange(range, external); });
}

int PMDevController::SetInputCurrentAuto(int state)
{
    return Run([&] { return m_comm->SetInputCurrentAuto(state); });
}

int PMDevController::GetInputCurrentAuto(int& state)
{
    return Run([&] { return m_comm->GetInputCurrentAuto(state); });
}

int PMDevController::SetInputCurrentConfig(std::vector<int32_t> ranges)
{
    return Run([&] { return m_comm->SetInputCurrentConfig(ranges); });
}

int PMDevController::GetInputCurrentConfig(std::vector<double>& ranges)
{
    return Run([&] { return m_comm->GetInputCurrentConfig(ranges); });
}

int PMDevController::SetInputCurrentPoJump(const char* text, const int* capacity)
{
    return Run([&] { return m_comm->SetInputCurrentPoJump(text, capacity); });
}

int PMDevController::GetInputCurrentPoJump(double& value)
{
    return Run([&] { return m_comm->GetInputCurrentPoJump(value); });
}

int PMDevController::SetInputCurrentExtSensorConfig(std::vector<std::string> ranges)
{
    // Unlike the voltage and current lists, these ranges are handed over as strings; the getter
    // still returns doubles.
    return Run([&] { return m_comm->SetInputCurrentExtSensorConfig(ranges); });
}

int PMDevController::GetInputCurrentExtSensorConfig(std::vector<double>& ranges)
{
    return Run([&] { return m_comm->GetInputCurrentExtSensorConfig(ranges); });
}

int PMDevController::SetInputCurrentExtSensorPoJump(const char* text, const int* capacity)
{
    return Run([&] { return m_comm->SetInputCurrentExtSensorPoJump(text, capacity); });
}

int PMDevController::GetInputCurrentExtSensorPoJump(double& value)
{
    return Run([&] { return m_comm->GetInputCurrentExtSensorPoJump(value); });
}

int PMDevController::SetRate(const char* text, const int* capacity)
{
    // Takes text, while GetRate reports an integer number of milliseconds.
    return Run([&] { return m_comm->SetRate(text, capacity); });
}

int PMDevController::GetRate(int* milliseconds)
{
    // Query and not Run: a failure is reported to the caller, but the link stays open. Changing
    // this to Run would make a failed rate query disconnect the device.
    return Query([&] { return m_comm->GetRate(milliseconds); });
}

int PMDevController::SetRateAuto(int state)
{
    // The setter does use Run, so a failure other than 17 disconnects, in contrast to the getter
    // below.
    return Run([&] { return m_comm->SetRateAuto(state); });
}

int PMDevController::GetRateAuto(int& state)
{
    // Leaves the link open on failure, as GetRate does.
    return Query([&] { return m_comm->GetRateAuto(state); });
}

int PMDevController::SetMath(int formula)
{
    return Run([&] { return m_comm->SetMath(formula); });
}

int PMDevController::GetMath(int& formula)
{
    return Run([&] { return m_comm->GetMath(formula); });
}

int PMDevController::SetMeasureMaxHold(int state)
{
    // Named MHold on the connection object, for the getter as well.
    return Run([&] { return m_comm->SetMeasureMHold(state); });
}

int PMDevController::GetMeasureMaxHold(int& state)
{
    return Run([&] { return m_comm->GetMeasureMHold(state); });
}

int PMDevController::SetInputFilterLine(int filter)
{
    return Run([&] { return m_comm->SetInputFilterLine(filter); });
}

int PMDevController::GetInputFilterLine(int& filter)
{
    return Run([&] { return m_comm->GetInputFilterLine(filter); });
}

int PMDevController::SetInputFilterFrequency(int state)
{
    return Run([&] { return m_comm->SetInputFilterFrequency(state); });
}

int PMDevController::GetInputFilterFrequency(int& state)
{
    return Run([&] { return m_comm->GetInputFilterFrequency(state); });
}

int PMDevController::SetInputScalingState(int state)
{
    return Run([&] { return m_comm->SetInputScalingState(state); });
}

int PMDevController::GetInputScalingState(int& state)
{
    return Run([&] { return m_comm->GetInputScalingState(state); });
}

int PMDevController::SetInputScaling(int kind, int element, double value)
{
    // kind comes before element and both are plain ints, so swapped arguments would compile
    // without a warning.
    return Run([&] { return m_comm->SetInputScaling(kind, element, value); });
}

int PMDevController::SetInputCurrentSensorRatio(int element, double value)
{
    return Run([&] { return m_comm->SetInputCurrentSensorRatio(element, value); });
}

int PMDevController::GetInputScaling(int kind, int element, double* value)
{
    // Pass the same kind and element as for the setter to read back that one value.
    return Run([&] { return m_comm->GetInputScaling(kind, element, value); });
}

int PMDevController::GetInputCurrentSensorRatio(int element, double* value)
{
    // The counterpart of SetInputCurrentSensorRatio has the suffix Element on the connection
    // object; it reads the ratio of a single element.
    return Run([&] { return m_comm->GetInputCurrentSensorRatioElement(element, value); });
}

int PMDevController::SetHarmonicsDisplayState(int state)
{
    return Run([&] { return m_comm->SetHarmonicsDisplayState(state); });
}

int PMDevController::GetHarmonicsDisplayState(int& state)
{
    return Run([&] { return m_comm->GetHarmonicsDisplayState(state); });
}

int PMDevController::SetHarmonicsOrder(int highest)
{
    return Run([&] { return m_comm->SetHarmonicsOrder(highest); });
}

int PMDevController::GetHarmonicsOrder(int* highest)
{
    return Run([&] { return m_comm->GetHarmonicsOrder(highest); });
}

int PMDevController::SetHarmonicsPllSource(int source)
{
    return Run([&] { return m_comm->SetHarmonicsPllSource(source); });
}

int PMDevController::GetHarmonicsPllSource(int& source)
{
    return Run([&] { return m_comm->GetHarmonicsPllSource(source); });
}

int PMDevController::SetHarmonicsThd(int formula)
{
    return Run([&] { return m_comm->SetHarmonicsThd(formula); });
}

int PMDevController::GetHarmonicsThd(int& formula)
{
    return Run([&] { return m_comm->GetHarmonicsThd(formula); });
}

int PMDevController::SetDisplayNumericNormalItem(int item, int function, int element, int order, bool display)
{
    // Four ints in a row: item, function, element, order. The order of the arguments is the same
    // for normal and list items, in the setters and the getters.
    return Run([&] { return m_comm->SetNormalItem(item, function, element, order, display); });
}

int PMDevController::GetDisplayNumericNormalItem(int item, int* function, int* element, int* order,
                                                 bool display)
{
    // item and display are inputs here too and choose what is read; the other three are filled in
    // by the exchange.
    return Run([&] { return m_comm->GetNormalItem(item, function, element, order, display); });
}

int PMDevController::SetNumericListItem(int item, int function, int element, int order, bool display)
{
    // List items are set through calls of their own, so a change made here does not go through
    // SetNormalItem.
    return Run([&] { return m_comm->SetListItem(item, function, element, order, display); });
}

int PMDevController::GetNumericListItem(int item, int* function, int* element, int* order, bool display)
{
    return Run([&] { return m_comm->GetListItem(item, function, element, order, display); });
}

int PMDevController::SetStoreState(int state)
{
    return Run([&] { return m_comm->SetStoreState(state); });
}

int PMDevController::GetStoreState(int& state)
{
    return Run([&] { return m_comm->GetStoreState(state); });
}

int PMDevController::SetStoreInterval(int hours, int minutes, int seconds)
{
    // No ranges are tested before the exchange, unlike the recorder's SetIntegration. A refusal by
    // the connection object with a code other than 17 therefore also disconnects.
    return Run([&] { return m_comm->SetStoreInterval(hours, minutes, seconds); });
}

int PMDevController::GetStoreInterval(int* hours, int* minutes, int* seconds)
{
    // The three parts come from one exchange, so they belong to the same interval setting.
    return Run([&] { return m_comm->GetStoreInterval(hours, minutes, seconds); });
}

int PMDevController::SetStorePanel(int panel)
{
    return Run([&] { return m_comm->SetStorePanel(panel); });
}

int PMDevController::StoreRawStart()
{
    // Start and stop keep no state in this class: a stop is sent even when no start went before
    // it.
    return Run([&] { return m_comm->StoreRawStart(); });
}

int PMDevController::StoreRawStop()
{
    return Run([&] { return m_comm->StoreRawStop(); });
}

int PMDevController::SetStoreFileSize(int size)
{
    return Run([&] { return m_comm->SetStoreFileSize(size); });
}

int PMDevController::SetStoreItem(int function, int element, int state, std::vector<int32_t> orders)
{
    // orders is a copy owned by this call, as with the range lists. GetStoreItem gives back the
    // state only, so the orders cannot be read through it.
    return Run([&] { return m_comm->SetStoreItem(function, element, state, orders); });
}

int PMDevController::GetStoreFileSize(int& size)
{
    return Run([&] { return m_comm->GetStoreFileSize(size); });
}

int PMDevController::GetStoreItem(int function, int element, int& state)
{
    return Run([&] { return m_comm->GetStoreItem(function, element, state); });
}

int PMDevController::SetIntegrateMode(int mode)
{
    return Run([&] { return m_comm->SetIntegrateMode(mode); });
}

int PMDevController::GetIntegrateMode(int& mode)
{
    return Run([&] { return m_comm->GetIntegrateMode(mode); });
}

int PMDevController::SetIntegrateTimer(int hours, int minutes, int seconds)
{
    // The time goes to the instrument over the link, whereas the recorder's controller stores its
    // integration time in the device object.
    return Run([&] { return m_comm->SetIntegrateTimer(hours, minutes, seconds); });
}

int PMDevController::GetIntegrateTimer(int* hours, int* minutes, int* seconds)
{
    return Run([&] { return m_comm->GetIntegrateTimer(hours, minutes, seconds); });
}

int PMDevController::IntegrateCommand(int action)
{
    // action is passed on as it is; its meaning is settled by IntegrateControl.
    return Run([&] { return m_comm->IntegrateControl(action); });
}

int PMDevController::GetIntegrateState(int& state)
{
    // Nothing is remembered from IntegrateCommand, so the state comes from a call to the
    // connection object and not from the last action sent.
    return Run([&] { return m_comm->GetIntegrateState(state); });
}
