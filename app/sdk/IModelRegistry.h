#pragma once

class IDevice;

// A device family's factory: allocates and constructs a device object of the family, not yet created (the
// device list calls IDevice::Create with the entry's values next). Null when memory runs out.
using DeviceFactory = IDevice* (*)();

// The device list's registry of device families, filled by the application at start-up before the stored
// devices are read: "QW760" ... with the analyser factory, "QW41" ... with the power-meter factory, "MXR900"
// with the data-recorder factory, "QW750" and "QW780" with the QW750 factory. Model names are exact,
// case-sensitive texts. Called on the user-interface thread.
class IModelRegistry {
public:
    // Records the factory under the model when the model is not registered yet (the first registration
    // wins) and gives the model an empty device list; a second registration of the model changes nothing.
    virtual void RegisterModel(const wchar_t* model, DeviceFactory factory) = 0;

protected:
    ~IModelRegistry() = default;
};
