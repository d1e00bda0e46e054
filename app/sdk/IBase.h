#pragma once

// The root of every interface that crosses a library boundary, and the interface ids. Plug-ins are loaded
// with RTLD_LOCAL and hidden visibility, so type information is not shared between them: an object is
// never cast across a boundary, it is asked for the interface it should offer by number.

// Interface ids: the same numbers on both sides of every library boundary. 1 and 8 name no interface.
constexpr int IID_SELF = 0;            // the object itself (devices, the main frame's toolbar part)
constexpr int IID_DISPLAY = 2;         // IQwDisplay or IQw750Display of a live or report view
constexpr int IID_VIEW = 3;            // IView of every view object
constexpr int IID_TOOLBAR = 4;         // IToolbar of views with ribbon controls
constexpr int IID_TREE_NODE = 5;       // ITreeNode of every device-tree node
constexpr int IID_TREE_INFO = 6;       // ITreeInfo of device and view nodes
constexpr int IID_DEVICE_NODE = 7;     // IDeviceNode of device nodes
constexpr int IID_ANALYSIS = 9;        // IAnalysis of views that take a data source
constexpr int IID_DEV_CONTROLLER = 10; // a device's controller; the power-meter list view itself
constexpr int IID_PM_VIEW = 11;        // IPMView of power-meter views

class IBase {
public:
    // For an id the object supports: writes the pointer of the sub-object of that interface into *out
    // (when out is not null) and returns true. For any other id: writes null into *out (when out is not
    // null) and returns false. A null out with a supported id only asks, and writes nothing.
    // Returned pointers are not counted: the object stays owned by whoever created it.
    virtual bool QueryInterface(int id, void** out) = 0;

protected:
    // Objects are destroyed by their owners through their own interfaces (IView::Release, the device's
    // virtual destructor, ...), never through IBase.
    ~IBase() = default;
};

namespace sdk {

// Asks object for interface id and returns it as T, or null when object is null or declines. T must be the
// interface type that the id names.
template <class T> T* QueryAs(IBase* object, int id)
{
    void* out = nullptr;
    if (!object || !object->QueryInterface(id, &out))
        return nullptr;
    return static_cast<T*>(out);
}

// True when object answers id.
inline bool Supports(IBase* object, int id)
{
    return object && object->QueryInterface(id, nullptr);
}

} // namespace sdk
