/*
 * Forwards recorder settings and queries to the connection object and gives access to the tables
 * and settings that the device itself keeps. A link operation wraps its call in a lambda and hands
 * it to Run, which needs the connection object from SetComm, takes the link's turn through the
 * device and decides whether a failure ends the connection. Channel pairs, sensor ratios and
 * integration settings go straight to the device instead: they send nothing, so they also work
 * while no link is open.
 */
#include "app/device/MXRDevController.h"

#include "app/device/MXRDevice.h"
#include "app/scpi/MXRScpiComm.h"

namespace {
// Refusal by the setters of device-held data: a null array, a value out of range, or no owning
// device.
constexpr int kBadArgument = 10;
// Refusal for a missing or unusable out buffer, given before the link is touched, so it never
// leads to a disconnect.
constexpr int kBadBuffer = 12;
} // namespace

// The device passes itself in while its own constructor still runs, so only its address may be
// used here; members declared after the controller do not exist yet.
MXRDevController::MXRDevController(MXRDevice* owner) : m_owner(owner)
{
    m_interfaces.Add(IID_DEV_CONTROLLER, this);
    m_interfaces.Add(IID_SELF, static_cast<IDevice*>(owner));
}

MXRDevController::~MXRDevController() = default;

bool MXRDevController::QueryInterface(int id, void** out)
{
    return m_interfaces.Answer(id, out);
}

int MXRDevController::Run(const std::function<int()>& exchange)
{
    // The lambdas dereference m_comm, so this test must come before any of them runs. The 1
    // returned here skips the disconnect step below, since there is no link to end.
    if (!m_comm)
        return 1;
    const int result = m_owner ? m_owner->RunOnLink(exchange) : exchange();
    // Other codes, such as 12, go back to the caller with the link left open. The step comes after
    // RunOnLink has returned, so the exchange itself is over by then.
    if ((result == 1 || result == 11) && m_owner)
        m_owner->DisconnectAfterFailure();
    return result;
}

int MXRDevController::BufferQuery(int row, char* buffer, int* length)
{
    if (!buffer || !length || *length <= 0)
        return kBadBuffer;
    // length goes on as a pointer, not as a value. row picks the query: the callers below use 0, 1
    // and 3, and the device's ReadDeviceSettings uses row 0 as well.
    return Run([&] { return m_comm->QueryBuffer(length, row, buffer); });
}

int MXRDevController::GetVersion(char* buffer, int* length)
{
    return BufferQuery(0, buffer, length);
}

int MXRDevController::GetHardVersion(char* buffer, int* length)
{
    return BufferQuery(1, buffer, length);
}

int MXRDevController::GetRecorderState(char* buffer, int* length)
{
    return BufferQuery(3, buffer, length);
}

int MXRDevController::GetBoardNumber(int* number)
{
    // Tested outside the lambda, because *number is bound to a reference there; the single-value
    // getters below follow the same pattern.
    if (!number)
        return kBadBuffer;
    return Run([&] { return m_comm->GetBoardNumber(*number); });
}

int MXRDevController::GetChannels(int* list, int* count, bool active)
{
    return Run([&] { return m_comm->GetChannels(list, count, active); });
}

int MXRDevController::SelectChannel(int channel)
{
    return Run([&] { return m_comm->SelectChannel(channel); });
}

int MXRDevController::GetChannelScale(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetChannelScale(*value); });
}

int MXRDevController::GetChannelVoltage(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetChannelVoltage(*value); });
}

int MXRDevController::GetChannelSave(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetChannelSave(*value); });
}

int MXRDevController::GetChannelLineFilter(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetChannelLineFilter(*value); });
}

int MXRDevController::GetChannelMeasureFilter(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetChannelMeasureFilter(*value); });
}

int MXRDevController::GetTriggerMode(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetTriggerMode(*value); });
}

int MXRDevController::GetTriggerChannel(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetTriggerChannel(*value); });
}

int MXRDevController::GetTriggerType(int* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetTriggerType(*value); });
}

int MXRDevController::GetTriggerVoltageMax(double* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetTriggerVoltageMax(*value); });
}

int MXRDevController::GetTriggerVoltageMin(double* value)
{
    if (!value)
        return kBadBuffer;
    return Run([&] { return m_comm->GetTriggerVoltageMin(*value); });
}

int MXRDevController::SetChannelOnOff(int value)
{
    return Run([&] { return m_comm->SetChannelOnOff(value); });
}

int MXRDevController::SetChannelScale(int value)
{
    return Run([&] { return m_comm->SetChannelScale(value); });
}

int MXRDevController::SetChannelMeasureVoltage(int value)
{
    return Run([&] { return m_comm->SetChannelMeasureVoltage(value); });
}

int MXRDevController::SetChannelSave(int value)
{
    return Run([&] { return m_comm->SetChannelSave(value); });
}

int MXRDevController::SetChannelLineFilter(int value)
{
    return Run([&] { return m_comm->SetChannelLineFilter(value); });
}

int MXRDevController::SetChannelMeasureFilter(int value)
{
    return Run([&] { return m_comm->SetChannelMeasureFilter(value); });
}

int MXRDevController::SetTriggerChannel(int value)
{
    return Run([&] { return m_comm->SetTriggerChannel(value); });
}

int MXRDevController::SetTriggerMode(int value)
{
    return Run([&] { return m_comm->SetTriggerMode(value); });
}

int MXRDevController::SetTriggerType(int value)
{
    return Run([&] { return m_comm->SetTriggerType(value); });
}

int MXRDevController::SetTriggerVoltageMax(double value)
{
    return Run([&] { return m_comm->SetTriggerVoltageMax(value); });
}

int MXRDevController::SetTriggerVoltageMin(double value)
{
    return Run([&] { return m_comm->SetTriggerVoltageMin(value); });
}

const std::uint8_t* MXRDevController::GetChannelPairs(const std::uint8_t** out, int* count)
{
    // Points at the device's live array, not a copy, so a later SetChannelPairs shows through it.
    // The count is in entries: 6 entries are 18 bytes. Without an owner the result is null and the
    // count 0.
    const std::uint8_t* table = m_owner ? m_owner->ChannelPairs().data() : nullptr;
    if (out)
        *out = table;
    if (count)
        *count = table ? MXRDevice::kChannelPairs : 0;
    return table;
}

int MXRDevController::SetChannelPairs(const char* entries, int count)
{
    if (!entries || !m_owner)
        return kBadArgument;
    // The device limits count, and the result is 0 all the same: a count of 8 copies 6 entries, a
    // count of 0 or less copies none.
    m_owner->SetChannelPairs(reinterpret_cast<const std::uint8_t*>(entries), count);
    return 0;
}

int MXRDevController::SetExtRatios(const double* values, int count)
{
    if (!values || !m_owner)
        return kBadArgument;
    // Values beyond the record's element count are dropped without an error: a device with 4
    // elements takes 4 of 6 values.
    m_owner->SetExtRatios(values, count);
    return 0;
}

int MXRDevController::SetIntegration(int mode, int hours, int minutes, int seconds)
{
    // The longest time accepted is 23:59:59. 0:00:00 passes too and stands for no end.
    const bool valid = (mode == 0 || mode == 1) && hours >= 0 && hours <= 23 && minutes >= 0 &&
                       minutes <= 59 && seconds >= 0 && seconds <= 59;
    if (!valid || !m_owner)
        return kBadArgument;
    m_owner->SetIntegration({mode, hours, minutes, seconds});
    return 0;
}

int MXRDevController::GetIntegration(int* mode, int* hours, int* minutes, int* seconds)
{
    if (!mode || !hours || !minutes || !seconds || !m_owner)
        return kBadBuffer;
    // One copy taken under the device's lock, so the four values belong to the same SetIntegration
    // call even if another thread sets new ones meanwhile.
    const MXRDevice::IntegrationSettings settings = m_owner->Integration();
    *mode = settings.mode;
    *hours = settings.hours;
    *minutes = settings.minutes;
    *seconds = settings.seconds;
    return 0;
}
