#include "app/device/DeviceManager.h"

#include "app/sdk/DeviceCreateInfo.h"
#include "app/sdk/IDevice.h"
#include "base/IdentityMaster.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/XmlFile.h"
#include "base/bytes/File.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text)
{
    return wcpWideChar2MultiByte(text.c_str(), kCodePageUtf8);
}

std::wstring FromUtf8(const char* text)
{
    return cwpMultiByte2WideChar(text, kCodePageUtf8);
}

// The standard library's text-to-integer reading: leading blanks, an optional sign, decimal digits;
// anything else ends the number and no digits give 0. The caller narrows to the field's width.
long long ReadNumber(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

// The 22 attributes of a dev element, in the order they are written.
const char* const kAttributes[] = {"type",
                                   "name",
                                   "id",
                                   "senvenChannel",
                                   "comtype",
                                   "ETHERNET_IP",
                                   "ETHERNET_PORT",
                                   "GPIB_BoardIndex",
                                   "GPIB_PrimaryAddr",
                                   "GPIB_SecondAddr",
                                   "GPIB_TimeOut",
                                   "GPIB_Eot",
                                   "GPIB_Eos",
                                   "RS232_comNum",
                                   "RS232_baudRate",
                                   "RS232_byteSize",
                                   "RS232_parity",
                                   "RS232_stopBits",
                                   "RS232_ctrl",
                                   "USB_claimInterfaceNum",
                                   "USB_vendorID",
                                   "USB_productID"};

// The connection attributes as decimal texts (and the address), from the blocks of an entry or a device.
struct ConnectValues {
    int comtype = 0;
    std::string ip;
    long long numbers[16] = {};
};

void SetConnectAttributes(TiXmlElement& element, const ConnectValues& values)
{
    element.SetAttribute("comtype", values.comtype);
    element.SetAttribute("ETHERNET_IP", values.ip.c_str());
    for (int i = 0; i < 16; ++i)
        element.SetAttribute(kAttributes[6 + i], std::to_string(values.numbers[i]).c_str());
}

ConnectValues ValuesOf(const DeviceEntry& e)
{
    ConnectValues v;
    v.comtype = e.comtype;
    v.ip = Utf8(cwMultiByte2WideChar(std::string(e.ip, strnlen(e.ip, sizeof e.ip)).c_str()));
    const long long numbers[16] = {e.port,        e.gpibBoard,    e.gpibPrimary, e.gpibSecondary,
                                   e.gpibTimeout, e.gpibEot,      e.gpibEos,     e.comPort,
                                   e.baudRate,    e.byteSize,     e.parity,      e.stopBits,
                                   e.flowControl, e.usbInterface, e.usbVendorId, e.usbProductId};
    std::memcpy(v.numbers, numbers, sizeof numbers);
    return v;
}

void ToBlocks(const DeviceEntry& e, DeviceCreateInfo& info)
{
    std::memcpy(info.ethernet.host, e.ip, sizeof info.ethernet.host);
    info.ethernet.host[sizeof info.ethernet.host - 1] = '\0';
    info.ethernet.port = e.port;
    info.gpib = {e.gpibBoard, e.gpibPrimary, e.gpibSecondary, e.gpibTimeout, e.gpibEot, e.gpibEos};
    info.rs232.comPort = static_cast<uint32_t>(e.comPort);
    info.rs232.baudRate = static_cast<uint32_t>(e.baudRate);
    info.rs232.byteSize = e.byteSize;
    info.rs232.parity = e.parity;
    info.rs232.stopBits = e.stopBits;
    info.rs232.flowControl = e.flowControl;
    info.usb.interfaceNumber = e.usbInterface;
    info.usb.vendorId = e.usbVendorId;
    info.usb.productId = e.usbProductId;
}

// A hand-edited list may hold bytes that are no UTF-8 (an unquoted attribute value ending in the first byte
// of a character, say, or such a byte before a NUL in the declaration). The reader takes them as they stand,
// but written back between quotes they make the writer's own output unreadable, and a list that cannot be
// read is replaced by an empty one at the next start: every device would be lost. Such texts are kept as
// they read (each bad byte a replacement character), so that what is saved reads back as it was loaded.
void KeepOnlyUtf8(TiXmlDocument& document)
{
    auto mended = [](const char* text) {
        std::string utf8 = Utf8(FromUtf8(text));
        return utf8 == text ? std::optional<std::string>() : std::optional<std::string>(std::move(utf8));
    };
    std::vector<TiXmlNode*> pending;
    for (TiXmlNode* child = document.FirstChild(); child; child = child->NextSibling())
        pending.push_back(child);
    while (!pending.empty()) {
        TiXmlNode* node = pending.back();
        pending.pop_back();
        if (TiXmlDeclaration* declaration = node->ToDeclaration()) {
            // A declaration that needs mending is one no reader takes: the list's own replaces it, and one
            // the reader found inside an element, where no declaration belongs, goes.
            if (mended(declaration->Version()) || mended(declaration->Encoding()) ||
                mended(declaration->Standalone())) {
                if (node->Parent() == &document)
                    document.ReplaceChild(declaration, TiXmlDeclaration("1.0", "utf-8", ""));
                else
                    node->Parent()->RemoveChild(declaration);
            }
            continue;
        }
        if (auto value = mended(node->Value()))
            node->SetValue(value->c_str());
        if (TiXmlElement* element = node->ToElement())
            for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                if (auto text = mended(a->Value()))
                    a->SetValue(text->c_str());
        for (TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            pending.push_back(child);
    }
}

} // namespace

DeviceManager::DeviceManager(std::string filePath, IDeviceHost* host, std::wstring appFolder)
    : m_filePath(std::move(filePath)), m_host(host), m_appFolder(std::move(appFolder)),
      m_ids(std::make_unique<IdentityMaster>()), m_document(std::make_unique<TiXmlDocument>())
{
}

DeviceManager::~DeviceManager() = default;

std::string DeviceManager::DefaultFilePath()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "qw_devs.xml");
}

void DeviceManager::RegisterModel(const wchar_t* model, DeviceFactory factory)
{
    if (!model)
        return;
    std::scoped_lock lock(m_lock);
    if (m_creators.count(model))
        return;
    m_creators[model] = factory;
    m_devices[model];
}

// ---- the file ----

void DeviceManager::NewDocument()
{
    m_document = std::make_unique<TiXmlDocument>();
    m_document->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    m_document->LinkEndChild(new TiXmlElement("devices"));
    m_root = m_document->RootElement();
}

int DeviceManager::LoadDeviceList()
{
    std::scoped_lock lock(m_documentLock);
    m_document = std::make_unique<TiXmlDocument>();
    m_root = nullptr;
    m_cursor = nullptr;
    m_firstEnumeration = true;
    m_elements.clear();
    if (Utility::LoadXmlFile(*m_document, m_filePath, TIXML_ENCODING_UTF8))
        m_root = m_document->RootElement();
    if (m_root)
        KeepOnlyUtf8(*m_document);
    if (!m_root) {
        NewDocument();
        SaveDeviceList();
    }
    ReserveStoredIds();
    if (RenumberRepeatedIds())
        SaveDeviceList();
    return 0;
}

void DeviceManager::ReserveStoredIds()
{
    // Elements after one that cannot be read get no device in this run, but their ids stay taken.
    for (TiXmlElement* e = m_root->FirstChildElement("dev"); e; e = e->NextSiblingElement("dev")) {
        if (const char* id = e->Attribute("id"))
            m_ids->AddIdentity(wcWideChar2MultiByte(FromUtf8(id).c_str()).c_str());
    }
}

bool DeviceManager::RenumberRepeatedIds()
{
    // Lists written by earlier versions may hold one id on two elements. The id is the key of a device's
    // element, so a rename or a delete of one of them would land on the other: the later element gets an
    // id of its own. Every stored id is reserved already, so the fresh one is taken by no element.
    std::set<std::string> seen;
    bool renumbered = false;
    for (TiXmlElement* e = m_root->FirstChildElement("dev"); e; e = e->NextSiblingElement("dev")) {
        const char* id = e->Attribute("id");
        if (!id)
            continue;
        if (seen.insert(id).second)
            continue;
        std::string fresh;
        m_ids->GetIdentity(fresh);
        const std::string utf8 = Utf8(cwMultiByte2WideChar(fresh.c_str()));
        e->SetAttribute("id", utf8.c_str());
        seen.insert(utf8);
        renumbered = true;
    }
    return renumbered;
}

bool DeviceManager::SaveDeviceList(std::wstring* problem)
{
    if (problem)
        problem->clear();
    std::scoped_lock lock(m_documentLock);
    if (!m_root)
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_filePath).parent_path(), ignored);
    TiXmlPrinter printer;
    m_document->Accept(&printer);
    const std::string& text = printer.Str();
    // Written in place, a full folder would cut the file short, and a list that cannot be read is replaced
    // by an empty one at the next start: the new contents take the old file's place only once whole.
    errno = 0;
    if (bytes::WriteFileAtomically(m_filePath,
                                   bytes::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
        return true;
    const int error = errno;
    if (problem)
        *problem = L"设备列表无法保存到 " + FromUtf8(m_filePath.c_str()) + L" (" +
                   FromUtf8(std::strerror(error != 0 ? error : EIO)) + L")";
    return false;
}

void DeviceManager::SaveAndClose(std::wstring* problem)
{
    if (problem)
        problem->clear();
    std::scoped_lock lock(m_documentLock);
    if (!m_root)
        return;
    SaveDeviceList(problem);
    m_root = nullptr;
    m_cursor = nullptr;
}

// ---- devices ----

IDevice* DeviceManager::CreateDevice(const DeviceEntry& entry, bool isNew, std::wstring* saveProblem)
{
    if (saveProblem)
        saveProblem->clear();
    DeviceFactory factory = nullptr;
    {
        std::scoped_lock lock(m_lock);
        const auto found = m_creators.find(entry.type);
        if (found == m_creators.end())
            return nullptr;
        factory = found->second;
    }
    std::unique_ptr<IDevice> device(factory ? factory() : nullptr);
    if (!device)
        return nullptr;

    std::wstring id = entry.id;
    if (isNew) {
        std::string fresh;
        m_ids->GetIdentity(fresh);
        id = cwMultiByte2WideChar(fresh.c_str());
    } else {
        m_ids->AddIdentity(wcWideChar2MultiByte(id.c_str()).c_str());
    }

    DeviceCreateInfo info;
    info.appFolder = m_appFolder.c_str();
    info.id = id.c_str();
    info.name = entry.name.c_str();
    info.model = entry.type.c_str();
    info.comtype = entry.comtype;
    info.senvenChannel = entry.senvenChannel;
    ToBlocks(entry, info);
    info.host = m_host;
    if (!device->Create(&info)) {
        device->Close(false);
        if (isNew)
            m_ids->ReleaseIdentity(wcWideChar2MultiByte(id.c_str()));
        return nullptr;
    }
    {
        std::scoped_lock lock(m_lock);
        m_devices[entry.type].push_back(device.get());
    }
    if (isNew) {
        std::scoped_lock lock(m_documentLock);
        if (m_root) {
            DeviceEntry stored = entry;
            stored.id = id;
            auto element = std::make_unique<TiXmlElement>("dev");
            WriteEntry(*element, stored);
            m_elements[id] = static_cast<TiXmlElement*>(m_root->LinkEndChild(element.release()));
            SaveDeviceList(saveProblem);
        }
    }
    IDevice* raw = device.get();
    const std::string nameId =
        raw->Subscribe(DevEvent::NameChanged, [this, raw](void* p) { OnDeviceEvent(raw, 0, p); });
    const std::string connectId =
        raw->Subscribe(DevEvent::ConnectInfoChanged, [this, raw](void* p) { OnDeviceEvent(raw, 1, p); });
    {
        std::scoped_lock lock(m_documentLock);
        m_subscriptions[raw] = {nameId, connectId};
    }
    return device.release();
}

IDevice* DeviceManager::NextStoredDevice(std::wstring* problem)
{
    TiXmlElement* element = nullptr;
    DeviceEntry entry;
    int position = 0;
    {
        std::scoped_lock lock(m_documentLock);
        if (!m_root)
            return nullptr;
        if (m_cursor) {
            m_cursor = m_cursor->NextSiblingElement("dev");
        } else if (m_firstEnumeration) {
            m_cursor = m_root->FirstChildElement("dev");
            m_firstEnumeration = false;
        }
        if (!m_cursor)
            return nullptr;
        element = m_cursor;
        for (TiXmlElement* e = m_root->FirstChildElement("dev"); e && e != element;
             e = e->NextSiblingElement("dev"))
            ++position;
        if (!ReadDeviceEntry(element, entry)) {
            if (problem)
                *problem = L"设备列表第 " + std::to_wstring(position + 1) + L" 个设备条目无法读取,已跳过。";
            return nullptr;
        }
    }
    IDevice* device = CreateDevice(entry, false);
    if (!device && problem)
        *problem = L"设备列表第 " + std::to_wstring(position + 1) + L" 个设备条目(" + entry.name +
                   L")无法创建,已跳过。";
    if (device) {
        std::scoped_lock lock(m_documentLock);
        m_elements[device->GetId()] = element;
    }
    return device;
}

bool DeviceManager::ReadDeviceEntry(const TiXmlElement* element, DeviceEntry& entry) const
{
    if (!element)
        return false;
    const char* values[22];
    for (int i = 0; i < 22; ++i) {
        values[i] = element->Attribute(kAttributes[i]);
        if (!values[i])
            return false;
    }
    // The address must fit its field with the NUL; a longer one would connect somewhere else.
    const std::string ip = wcWideChar2MultiByte(FromUtf8(values[5]).c_str());
    if (ip.size() >= sizeof entry.ip)
        return false;
    DeviceEntry e;
    e.type = FromUtf8(values[0]);
    e.name = FromUtf8(values[1]);
    e.id = FromUtf8(values[2]);
    e.senvenChannel = static_cast<int>(ReadNumber(values[3]));
    e.comtype = static_cast<int>(ReadNumber(values[4]));
    std::memcpy(e.ip, ip.data(), ip.size());
    long long n[16];
    for (int i = 0; i < 16; ++i)
        n[i] = ReadNumber(values[6 + i]);
    e.port = static_cast<int>(n[0]);
    e.gpibBoard = static_cast<int>(n[1]);
    e.gpibPrimary = static_cast<int>(n[2]);
    e.gpibSecondary = static_cast<int>(n[3]);
    e.gpibTimeout = static_cast<int>(n[4]);
    e.gpibEot = static_cast<int>(n[5]);
    e.gpibEos = static_cast<int>(n[6]);
    e.comPort = static_cast<int>(n[7]);
    e.baudRate = static_cast<int>(n[8]);
    e.byteSize = static_cast<std::uint8_t>(n[9]);
    e.parity = static_cast<std::uint8_t>(n[10]);
    e.stopBits = static_cast<std::uint8_t>(n[11]);
    e.flowControl = static_cast<int>(n[12]);
    e.usbInterface = static_cast<int>(n[13]);
    e.usbVendorId = static_cast<std::uint16_t>(n[14]);
    e.usbProductId = static_cast<std::uint16_t>(n[15]);
    entry = std::move(e);
    return true;
}

void DeviceManager::WriteEntry(TiXmlElement& element, const DeviceEntry& entry) const
{
    element.SetAttribute("type", Utf8(entry.type).c_str());
    element.SetAttribute("name", Utf8(entry.name).c_str());
    element.SetAttribute("id", Utf8(entry.id).c_str());
    element.SetAttribute("senvenChannel", entry.senvenChannel);
    SetConnectAttributes(element, ValuesOf(entry));
}

void DeviceManager::WriteConnectInfo(TiXmlElement& element, IDevice& device) const
{
    DeviceEntry e;
    TCP_PARAM ethernet;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
    device.GetConnectInfo(e.type, e.comtype, ethernet, gpib, rs232, usb);
    std::memcpy(e.ip, ethernet.host, sizeof e.ip);
    e.ip[sizeof e.ip - 1] = '\0';
    e.port = ethernet.port;
    e.gpibBoard = gpib.boardIndex;
    e.gpibPrimary = gpib.primaryAddress;
    e.gpibSecondary = gpib.secondaryAddress;
    e.gpibTimeout = gpib.timeoutCode;
    e.gpibEot = gpib.eot;
    e.gpibEos = gpib.eos;
    e.comPort = static_cast<int>(rs232.comPort);
    e.baudRate = static_cast<int>(rs232.baudRate);
    e.byteSize = rs232.byteSize;
    e.parity = rs232.parity;
    e.stopBits = rs232.stopBits;
    e.flowControl = rs232.flowControl;
    e.usbInterface = usb.interfaceNumber;
    e.usbVendorId = usb.vendorId;
    e.usbProductId = usb.productId;
    element.SetAttribute("type", Utf8(e.type).c_str());
    SetConnectAttributes(element, ValuesOf(e));
}

bool DeviceManager::RemoveDevice(IDevice* device, std::wstring* saveProblem)
{
    if (saveProblem)
        saveProblem->clear();
    if (!device)
        return false;
    const std::wstring id = device->GetId();
    std::pair<std::string, std::string> subscriptions;
    {
        std::scoped_lock lock(m_documentLock);
        const auto found = m_elements.find(id);
        if (found == m_elements.end())
            return false;
        if (m_root) {
            m_root->RemoveChild(found->second);
            SaveDeviceList(saveProblem);
        }
        if (m_cursor == found->second)
            m_cursor = nullptr;
        m_elements.erase(found);
        const auto sub = m_subscriptions.find(device);
        if (sub != m_subscriptions.end()) {
            subscriptions = sub->second;
            m_subscriptions.erase(sub);
        }
    }
    m_ids->ReleaseIdentity(wcWideChar2MultiByte(id.c_str()));
    {
        std::scoped_lock lock(m_lock);
        for (auto& [model, devices] : m_devices)
            devices.remove(device);
    }
    // The device may outlive the list in its owner's hands: it must not call back into it.
    device->Unsubscribe(subscriptions.first);
    device->Unsubscribe(subscriptions.second);
    device->Close(false);
    return true;
}

bool DeviceManager::HasDevice(const wchar_t* name)
{
    if (!name)
        return false;
    std::scoped_lock lock(m_lock);
    for (auto& [model, devices] : m_devices)
        for (IDevice* device : devices)
            if (device->GetName() == name)
                return true;
    return false;
}

void DeviceManager::OnDeviceEvent(IDevice* device, int event, void*)
{
    if (!device || (event != 0 && event != 1))
        return;
    std::scoped_lock lock(m_documentLock);
    const auto found = m_elements.find(device->GetId());
    if (found == m_elements.end())
        return;
    if (event == 0)
        found->second->SetAttribute("name", Utf8(device->GetName()).c_str());
    else
        WriteConnectInfo(*found->second, *device);
}

std::list<IDevice*> DeviceManager::DevicesOf(const std::wstring& model)
{
    std::scoped_lock lock(m_lock);
    const auto found = m_devices.find(model);
    return found == m_devices.end() ? std::list<IDevice*>{} : found->second;
}
