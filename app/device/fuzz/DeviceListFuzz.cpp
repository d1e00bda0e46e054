// The stored device list (app_data/qw_devs.xml) is written by every earlier version of the program and
// edited by hand: any bytes are loaded as it, its devices enumerated, created and removed, and the list as
// saved must give the same entries when loaded again, since it is saved on every change of a device.
#include "app/device/DeviceManager.h"
#include "base/bytes/ScratchFolder.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/sdk/tests/StubDevice.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& Folder()
{
    // Every save is synced: in memory that costs nothing, on a disk most of the run.
    static const std::string folder = bytes::MakeScratchFolder("DeviceListFuzz");
    return folder;
}

// A device of a registered model that keeps what it was created with.
class Device final : public sdktest::StubDevice {
public:
    bool Create(const DeviceCreateInfo* info) override
    {
        if (!info || !info->id || !info->name || !info->model)
            std::abort(); // the list hands every device its identity
        m_id = info->id;
        m_name = info->name;
        return m_name != L"refused"; // a device that refuses its entry
    }
    std::wstring GetId() override { return m_id; }
    std::wstring GetName() override { return m_name; }

private:
    std::wstring m_id, m_name;
};

IDevice* MakeDevice()
{
    return new Device;
}

// Every entry the file's dev elements give, in order; an element that cannot be read gives an empty one.
std::vector<std::string> Entries(const DeviceManager& list, const std::string& path,
                                 std::set<std::wstring>* ids)
{
    std::vector<std::string> out;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str(), TIXML_ENCODING_UTF8) || !document.RootElement())
        std::abort(); // the list saves a document it can read
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement("dev"); e;
         e = e->NextSiblingElement("dev")) {
        DeviceEntry entry;
        if (!list.ReadDeviceEntry(e, entry)) {
            out.emplace_back();
            continue;
        }
        if (ids && !ids->insert(entry.id).second)
            std::abort(); // two stored elements with one id after the load renumbered them
        std::string text;
        for (const std::wstring* s : {&entry.name, &entry.type, &entry.id})
            text.append(reinterpret_cast<const char*>(s->data()), s->size() * sizeof(wchar_t)).push_back('|');
        text.append(entry.ip, sizeof entry.ip);
        for (const long long n :
             {(long long)entry.comtype, (long long)entry.senvenChannel, (long long)entry.port,
              (long long)entry.gpibBoard, (long long)entry.gpibPrimary, (long long)entry.gpibSecondary,
              (long long)entry.gpibTimeout, (long long)entry.gpibEot, (long long)entry.gpibEos,
              (long long)entry.comPort, (long long)entry.baudRate, (long long)entry.byteSize,
              (long long)entry.parity, (long long)entry.stopBits, (long long)entry.flowControl,
              (long long)entry.usbInterface, (long long)entry.usbVendorId, (long long)entry.usbProductId})
            text += "|" + std::to_string(n);
        out.push_back(text);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = Folder() + "/qw_devs.xml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> first;
    {
        DeviceManager list(path, nullptr, L"/prog/");
        list.RegisterModel(L"QW760", MakeDevice);
        list.RegisterModel(L"QW46", MakeDevice);
        list.LoadDeviceList();
        std::vector<IDevice*> devices;
        std::wstring problem;
        for (int i = 0; i < 256; ++i) {
            problem.clear();
            IDevice* device = list.NextStoredDevice(&problem);
            if (device)
                devices.push_back(device);
            else if (problem.empty())
                break;
        }
        // A new device of a stored entry's kind, with an id of its own.
        DeviceEntry fresh;
        fresh.type = L"QW760";
        fresh.name = L"fresh";
        if (IDevice* device = list.CreateDevice(fresh, true))
            devices.push_back(device);
        if (!list.SaveDeviceList())
            std::abort();
        std::set<std::wstring> ids;
        (void)Entries(list, path, &ids);
        // Every other device removed again; each removal saves the list.
        for (size_t i = 0; i < devices.size(); ++i) {
            if (i % 2 == 1 && !list.RemoveDevice(devices[i]))
                std::abort();
            delete devices[i];
        }
        ids.clear();
        first = Entries(list, path, &ids);
    }
    DeviceManager again(path, nullptr, L"/prog/");
    again.LoadDeviceList();
    if (Entries(again, path, nullptr) != first)
        std::abort(); // the saved list does not read back as it was saved
    return 0;
}
