#pragma once

// The device list: the registry of device families by model, the device objects grouped by model, the
// identities of the devices ("Name1", "Name2", ..., released numbers reused) and the stored list
// <app_data>/qw_devs.xml, kept in step with the devices' name and connection changes.
//
// One instance for the program, owned by the application object, which fills the registry
// (IModelRegistry) and loads the file before the main frame enumerates the stored devices. The devices it
// creates belong to the caller (their device-tree nodes); the list only points at them until they are
// removed, and it outlives them (they call it back on name and connection changes until RemoveDevice). Every
// operation runs on the user-interface thread except OnDeviceEvent (the thread that fired the event).

#include "app/sdk/DeviceEntry.h"
#include "app/sdk/IModelRegistry.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class IDevice;
class IDeviceHost;
class IdentityMaster;
class TiXmlDocument;
class TiXmlElement;

class DeviceManager final : public IModelRegistry {
public:
    // filePath: the device-list file (the program's is <app data folder>/qw_devs.xml, DefaultFilePath);
    // host: the services every created device gets (may be null); appFolder: the program folder handed
    // to each device.
    DeviceManager(std::string filePath, IDeviceHost* host, std::wstring appFolder);
    ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    static std::string DefaultFilePath();

    // IModelRegistry
    void RegisterModel(const wchar_t* model, DeviceFactory factory) override;

    // Loads the file; a file that is missing or cannot be read is replaced by an empty list, saved at
    // once. Every id the file holds is reserved, readable element or not, so a new device never gets an
    // id that is already stored. An element whose id an earlier element already has gets a fresh id, and
    // the file is saved with it. 0.
    int LoadDeviceList();
    // Saves the document when the root is set; false when it could not be written or there is no root.
    // The file is replaced whole or not at all: a folder that is full or cannot be written keeps the list
    // it held. problem (when given) gets, for a file that could not be written, a line that says where
    // and why; it is emptied otherwise.
    bool SaveDeviceList(std::wstring* problem = nullptr);
    // The close-time save: saves once when the root is set, then clears the root (later changes are
    // not stored). problem as for SaveDeviceList.
    void SaveAndClose(std::wstring* problem = nullptr);

    // A new device from entry, or null (model not registered, factory failed, Create refused). isNew: a
    // fresh id is drawn and an element appended and saved; otherwise the entry's id is reserved and used.
    // A new device whose element could not be saved is still made (it serves this run; the file keeps what
    // it held): saveProblem (when given) then says where and why, and is emptied otherwise.
    IDevice* CreateDevice(const DeviceEntry& entry, bool isNew, std::wstring* saveProblem = nullptr);
    // The device of the next stored element, or null at the end and for an element that cannot be read
    // or created. For such an element, problem (when given) gets a line that names it; the next call goes
    // on with the element after it. problem stays empty at the end.
    IDevice* NextStoredDevice(std::wstring* problem = nullptr);
    // False when an attribute is missing or an address does not fit its field.
    bool ReadDeviceEntry(const TiXmlElement* element, DeviceEntry& entry) const;
    // Removes the device's element (saved), releases its id, closes the device; false for null or a device
    // the list does not know. The caller then destroys the device. saveProblem as for CreateDevice: the
    // device is removed for this run, and the file, not written, still holds it.
    bool RemoveDevice(IDevice* device, std::wstring* saveProblem = nullptr);
    bool HasDevice(const wchar_t* name);
    // The listener of every created device for events 0 (name) and 1 (connection): rewrites the element.
    // The document is not saved here.
    void OnDeviceEvent(IDevice* device, int event, void* parameter);

    // The devices of a model, in creation order (for the main frame and tests).
    std::list<IDevice*> DevicesOf(const std::wstring& model);

private:
    void WriteEntry(TiXmlElement& element, const DeviceEntry& entry) const;
    void WriteConnectInfo(TiXmlElement& element, IDevice& device) const;
    void ReserveStoredIds();
    bool RenumberRepeatedIds();
    void NewDocument();

    const std::string m_filePath;
    IDeviceHost* const m_host;
    const std::wstring m_appFolder;
    std::map<std::wstring, DeviceFactory> m_creators;
    std::map<std::wstring, std::list<IDevice*>> m_devices;
    std::recursive_mutex m_lock; // the devices by model
    std::unique_ptr<IdentityMaster> m_ids;
    // The document, root, cursor and element index: rewritten by device events, which other threads may
    // fire.
    std::recursive_mutex m_documentLock;
    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlElement* m_root = nullptr;
    TiXmlElement* m_cursor = nullptr;
    bool m_firstEnumeration = true;
    std::map<std::wstring, TiXmlElement*> m_elements;
    std::map<IDevice*, std::pair<std::string, std::string>> m_subscriptions;
};
