// The device list over a fake family: the stored file read back by Python's ElementTree, the ids drawn,
// reused and kept unique after an unreadable element, and the elements kept in step with the devices.
#include "app/device/DeviceManager.h"
#include "app/device/tests/FakeFamily.h"
#include "app/device/tests/TestHost.h"
#include "base/TextConvert.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace devtest;

namespace {

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// What ElementTree reads from the file: the root's tag, then one line per element.
std::vector<std::string> ReadWithPython(const std::string& path)
{
    std::istringstream lines(Run(std::string("/usr/bin/python3 ") + DEVICE_LIST_READER + " '" + path + "'"));
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);)
        result.push_back(line);
    return result;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

DeviceEntry FullEntry()
{
    DeviceEntry e;
    e.name = L"功率计 bench \"A\" & <B>";
    e.type = L"QW760";
    e.comtype = 2;
    e.senvenChannel = 1;
    std::snprintf(e.ip, sizeof e.ip, "%s", "192.168.100.200");
    e.port = 9988;
    e.gpibBoard = 1;
    e.gpibPrimary = 2;
    e.gpibSecondary = 3;
    e.gpibTimeout = 13;
    e.gpibEot = 1;
    e.gpibEos = -5;
    e.comPort = 7;
    e.baudRate = 115200;
    e.byteSize = 8;
    e.parity = 0;
    e.stopBits = 1;
    e.flowControl = 2;
    e.usbInterface = 4;
    e.usbVendorId = 1155;
    e.usbProductId = 65535;
    return e;
}

const char kFullElement[] =
    "dev\ttype=QW760\tname=功率计 bench \"A\" & <B>\tid=Name1\tsenvenChannel=1\tcomtype=2\t"
    "ETHERNET_IP=192.168.100.200\tETHERNET_PORT=9988\tGPIB_BoardIndex=1\tGPIB_PrimaryAddr=2\t"
    "GPIB_SecondAddr=3\tGPIB_TimeOut=13\tGPIB_Eot=1\tGPIB_Eos=-5\tRS232_comNum=7\t"
    "RS232_baudRate=115200\tRS232_byteSize=8\tRS232_parity=0\tRS232_stopBits=1\tRS232_ctrl=2\t"
    "USB_claimInterfaceNum=4\tUSB_vendorID=1155\tUSB_productID=65535";

std::string StoredElement(const char* id, const char* name, bool withProductId = true)
{
    std::string e =
        std::string("<dev type=\"QW760\" name=\"") + name + "\" id=\"" + id +
        "\" senvenChannel=\"0\" comtype=\"0\" ETHERNET_IP=\"127.0.0.2\" ETHERNET_PORT=\"9988\" "
        "GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" GPIB_TimeOut=\"0\" "
        "GPIB_Eot=\"0\" GPIB_Eos=\"0\" RS232_comNum=\"1\" RS232_baudRate=\"9600\" RS232_byteSize=\" 8\" "
        "RS232_parity=\"0\" RS232_stopBits=\"1x\" RS232_ctrl=\"2\" USB_claimInterfaceNum=\"0\" "
        "USB_vendorID=\"1155\"";
    if (withProductId)
        e += " USB_productID=\"4635\"";
    return e + " />\n";
}

class DeviceListTest : public testing::Test {
protected:
    void SetUp() override
    {
        path = DeviceManager::DefaultFilePath();
        std::filesystem::remove(path);
        manager = MakeManager();
    }
    void TearDown() override
    {
        for (auto& device : devices)
            device->Close(true);
    }
    std::unique_ptr<DeviceManager> MakeManager()
    {
        auto m = std::make_unique<DeviceManager>(path, &host, L"/opt/orvix");
        m->RegisterModel(L"QW760", MakeFakeDevice);
        m->RegisterModel(L"QW760", nullptr); // the first registration stays
        return m;
    }
    IDevice* Keep(IDevice* device)
    {
        if (device)
            devices.emplace_back(device);
        return device;
    }

    compat::winmsg::HeadlessUser user;
    TestHost host;
    std::string path;
    std::unique_ptr<DeviceManager> manager;
    std::vector<std::unique_ptr<IDevice>> devices;
};

} // namespace

TEST_F(DeviceListTest, FirstStartCreatesAnEmptyList)
{
    EXPECT_EQ(manager->LoadDeviceList(), 0);
    EXPECT_EQ(manager->NextStoredDevice(), nullptr);
    EXPECT_EQ(ReadWithPython(path), std::vector<std::string>{"devices"});
    EXPECT_EQ(ReadFile(path).rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?>", 0), 0u);

    // A file that is not XML is replaced the same way.
    WriteFile(path, "<devices><dev");
    EXPECT_EQ(MakeManager()->LoadDeviceList(), 0);
    EXPECT_EQ(ReadWithPython(path), std::vector<std::string>{"devices"});
}

TEST_F(DeviceListTest, EveryAttributeRoundTrips)
{
    manager->LoadDeviceList();
    IDevice* device = Keep(manager->CreateDevice(FullEntry(), true));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetId(), L"Name1");
    EXPECT_EQ(ReadWithPython(path), (std::vector<std::string>{"devices", kFullElement}));

    // Read back by a new list at the next start.
    for (auto& d : devices)
        d->Close(true);
    devices.clear();
    manager = MakeManager();
    manager->LoadDeviceList();
    IDevice* stored = Keep(manager->NextStoredDevice());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(manager->NextStoredDevice(), nullptr);
    EXPECT_EQ(manager->NextStoredDevice(), nullptr);
    EXPECT_EQ(stored->GetId(), L"Name1");
    EXPECT_EQ(stored->GetName(), FullEntry().name);
    std::wstring model;
    int comtype = -1;
    TCP_PARAM ethernet;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
    stored->GetConnectInfo(model, comtype, ethernet, gpib, rs232, usb);
    EXPECT_EQ(model, L"QW760");
    EXPECT_EQ(comtype, 2);
    EXPECT_EQ(ethernet.Host(), "192.168.100.200");
    EXPECT_EQ(ethernet.port, 9988);
    EXPECT_EQ(gpib.timeoutCode, 13);
    EXPECT_EQ(gpib.eos, -5);
    EXPECT_EQ(rs232.baudRate, 115200u);
    EXPECT_EQ(rs232.byteSize, 8);
    EXPECT_EQ(rs232.stopBits, 1);
    EXPECT_EQ(rs232.flowControl, 2);
    EXPECT_EQ(usb.interfaceNumber, 4);
    EXPECT_EQ(usb.vendorId, 1155);
    EXPECT_EQ(usb.productId, 65535);

    // The file is rewritten when the device changes, saved at the close-time save only.
    const std::string before = ReadFile(path);
    stored->SetName(L"renamed");
    EXPECT_EQ(ReadFile(path), before);
    ethernet.SetHost("10.1.2.3");
    stored->SetConnectInfo(L"QW760", 0, ethernet, gpib, rs232, usb);
    manager->SaveAndClose();
    std::string expected = kFullElement;
    expected.replace(expected.find("功率计 bench \"A\" & <B>"),
                     std::string("功率计 bench \"A\" & <B>").size(), "renamed");
    expected.replace(expected.find("comtype=2"), 9, "comtype=0");
    expected.replace(expected.find("192.168.100.200"), 15, "10.1.2.3");
    EXPECT_EQ(ReadWithPython(path), (std::vector<std::string>{"devices", expected}));
    const std::string closed = ReadFile(path);
    stored->SetName(L"after the close");
    manager->SaveDeviceList();
    EXPECT_EQ(ReadFile(path), closed);
}

TEST_F(DeviceListTest, IdsAreReusedAndNamesChecked)
{
    manager->LoadDeviceList();
    DeviceEntry entry = FullEntry();
    entry.name = L"first";
    IDevice* first = Keep(manager->CreateDevice(entry, true));
    entry.name = L"second";
    IDevice* second = Keep(manager->CreateDevice(entry, true));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetId(), L"Name1");
    EXPECT_EQ(second->GetId(), L"Name2");
    EXPECT_TRUE(manager->HasDevice(L"second"));
    EXPECT_FALSE(manager->HasDevice(L"third"));
    EXPECT_FALSE(manager->HasDevice(nullptr));

    EXPECT_TRUE(manager->RemoveDevice(first));
    EXPECT_FALSE(manager->RemoveDevice(first));
    EXPECT_FALSE(manager->RemoveDevice(nullptr));
    EXPECT_EQ(manager->DevicesOf(L"QW760"), std::list<IDevice*>{second});
    EXPECT_EQ(ReadWithPython(path).size(), 2u);
    first->SetName(L"gone"); // no longer in the list: changes nothing there

    entry.name = L"third";
    IDevice* third = Keep(manager->CreateDevice(entry, true));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetId(), L"Name1");

    // Unknown models and refused devices give nothing, and take no id.
    entry.type = L"QW999";
    EXPECT_EQ(manager->CreateDevice(entry, true), nullptr);
    EXPECT_EQ(ReadWithPython(path).size(), 3u);
    entry.type = L"QW760";
    IDevice* fourth = Keep(manager->CreateDevice(entry, true));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->GetId(), L"Name3");
}

TEST_F(DeviceListTest, IdsStayUniqueAfterAnUnreadableElement)
{
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n" +
                        StoredElement("Name1", "one") + StoredElement("Name2", "old version", false) +
                        StoredElement("Name3", "three") + "</devices>\n");
    manager->LoadDeviceList();
    IDevice* one = Keep(manager->NextStoredDevice());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetId(), L"Name1");
    // Numbers read as the standard conversion reads them: " 8" is 8, "1x" is 1.
    std::wstring model;
    int comtype = -1;
    TCP_PARAM ethernet;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
    one->GetConnectInfo(model, comtype, ethernet, gpib, rs232, usb);
    EXPECT_EQ(rs232.byteSize, 8);
    EXPECT_EQ(rs232.parity, 0);
    EXPECT_EQ(rs232.stopBits, 1);
    EXPECT_EQ(usb.vendorId, 1155);

    // The element without USB_productID ends the enumeration (the main frame stops at the first null);
    // the one after it stays in the file.
    EXPECT_EQ(manager->NextStoredDevice(), nullptr);

    // A new device gets an id no stored element has.
    DeviceEntry entry = FullEntry();
    entry.name = L"new";
    IDevice* added = Keep(manager->CreateDevice(entry, true));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetId(), L"Name4");
    const auto lines = ReadWithPython(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[3].find("id=Name3"), std::string::npos);
    EXPECT_NE(lines[4].find("id=Name4"), std::string::npos);
}

// Hand-edited lists with a byte that starts a character where none follows: an unquoted last attribute, and
// a declaration with such a byte before a NUL, at the top and inside the root. The list loads each, and what
// it saves must load again with both devices (the texts had been written back between quotes as they stood,
// the byte then taking the closing quote with it, and the next start found a list it could not read and
// replaced it by an empty one).
TEST_F(DeviceListTest, AListWithBytesThatAreNoUtf8IsSavedSoThatItLoadsAgain)
{
    using namespace std::string_literals;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"s;
    std::string unquoted = StoredElement("Name2", "two");
    unquoted.replace(unquoted.find(" USB_productID=\"4635\" />"), std::string::npos,
                     " USB_productID=\xe8\xcf\xdd\xdf/>\n");
    const std::string cases[] = {
        declaration + "<devices>\n" + StoredElement("Name1", "one") + unquoted + "</devices>\n",
        "<?xml version=\"1\xdc\0.0\" encoding=\"utf-8\" ?>\n"s + "<devices>\n" +
            StoredElement("Name1", "one") + StoredElement("Name2", "two") + "</devices>\n",
        declaration + "<devices>\n" + StoredElement("Name1", "one") + "<?xml version=\"1\xdc\0.0\" ?>\n"s +
            StoredElement("Name2", "two") + "</devices>\n"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 30));
        WriteFile(path, text);
        auto list = MakeManager();
        list->LoadDeviceList();
        list->SaveAndClose();

        EXPECT_EQ(ReadWithPython(path).size(), 3u); // the root and both elements
        auto next = MakeManager();
        next->LoadDeviceList();
        IDevice* one = Keep(next->NextStoredDevice());
        IDevice* two = Keep(next->NextStoredDevice());
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(one->GetName(), L"one");
        EXPECT_EQ(two->GetName(), L"two");
    }
}

TEST_F(DeviceListTest, AnAddressThatDoesNotFitIsRefused)
{
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n" +
                        StoredElement("Name1", "one") + "</devices>\n");
    std::string text = ReadFile(path);
    text.replace(text.find("127.0.0.2"), 9, "127.000.000.0002");
    WriteFile(path, text);
    manager->LoadDeviceList();
    EXPECT_EQ(manager->NextStoredDevice(), nullptr);
}

// A list from an older version holds the id Name1 on two elements: the later one is given Name3 when the
// list is loaded, so a rename and a delete each reach the element of their own device.
TEST_F(DeviceListTest, ARepeatedIdIsRenumberedSoEachDeviceKeepsItsOwnElement)
{
    std::filesystem::copy_file(DEVICE_LIST_FIXTURES "/qw_devs_repeated_id.xml", path);
    manager->LoadDeviceList();
    auto ids = [&] {
        std::vector<std::string> found;
        for (const std::string& line : ReadWithPython(path)) {
            const auto at = line.find("\tid=");
            if (at != std::string::npos)
                found.push_back(line.substr(at + 4, line.find('\t', at + 1) - at - 4));
        }
        return found;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"Name1", "Name2", "Name3"})); // saved by the load

    IDevice* bench = Keep(manager->NextStoredDevice());
    IDevice* other = Keep(manager->NextStoredDevice());
    IDevice* second = Keep(manager->NextStoredDevice());
    ASSERT_TRUE(bench && other && second);
    EXPECT_EQ(second->GetName(), L"second bench");
    EXPECT_EQ(second->GetId(), L"Name3");

    bench->SetName(L"bench renamed");
    EXPECT_TRUE(manager->RemoveDevice(bench));
    second->SetName(L"second bench renamed");
    manager->SaveDeviceList();
    const auto lines = ReadWithPython(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("\tname=other\tid=Name2\t"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\tname=second bench renamed\tid=Name3\t"), std::string::npos) << lines[2];
}

// A list that cannot be stored says where and why, each time it is saved: the device made or removed still
// serves this run, and the file keeps the list it held, whole (at the next start every device in it is
// there). The folder cannot be written (for root, whom permissions do not stop, a file stands where the
// folder should be), or the disk is full (a file-size limit below any list with a device stands for it).
TEST_F(DeviceListTest, AListThatCannotBeStoredSaysWhereAndWhyAndKeepsTheStoredFileWhole)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::path(path).parent_path() / "unstored";
    fs::remove_all(base);
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        fs::path folder;
        int error; // what the system answers the write
    } const cases[] = {
        {"read-only folder", base / (root ? "file-in-the-way" : "read-only"), root ? ENOTDIR : EACCES},
        {"full disk", base / "full", EFBIG},
    };
    auto make = [this](const std::string& file) {
        auto list = std::make_unique<DeviceManager>(file, &host, L"/opt/orvix");
        list->RegisterModel(L"QW760", MakeFakeDevice);
        list->LoadDeviceList();
        return list;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (c.folder / "qw_devs.xml").string();
        DeviceEntry entry = FullEntry();
        entry.name = L"stored";
        std::string stored; // the list before the folder stops taking it; empty where it never held one
        fs::create_directories(base);
        if (c.error == ENOTDIR) {
            std::ofstream(c.folder.string()) << "not a folder";
        } else {
            auto first = make(file);
            std::wstring problem = L"not emptied";
            std::unique_ptr<IDevice> device(first->CreateDevice(entry, true, &problem));
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(problem, L"");
            device->Close(true);
            stored = ReadFile(file);
            ASSERT_EQ(ReadWithPython(file).size(), 2u);
            if (c.error == EACCES)
                fs::permissions(c.folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const std::wstring said = L"设备列表无法保存到 " +
                                  cwpMultiByte2WideChar(file.c_str(), kCodePageUtf8) + L" (" +
                                  cwpMultiByte2WideChar(std::strerror(c.error), kCodePageUtf8) + L")";

        auto list = make(file);
        std::unique_ptr<IDevice> kept(list->NextStoredDevice());
        EXPECT_EQ(kept != nullptr, !stored.empty());
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.error == EFBIG) {
            rlimit limit = before;
            limit.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::wstring added, removed, closed;
        entry.name = L"added";
        std::unique_ptr<IDevice> device(list->CreateDevice(entry, true, &added));
        const bool removedOk = kept && list->RemoveDevice(kept.get(), &removed);
        list->SaveAndClose(&closed);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousSignal);
        if (c.error == EACCES)
            fs::permissions(c.folder, fs::perms::owner_all);

        ASSERT_NE(device, nullptr) << "the device serves this run";
        EXPECT_EQ(list->DevicesOf(L"QW760"), std::list<IDevice*>{device.get()});
        EXPECT_EQ(added, said);
        EXPECT_EQ(closed, said);
        if (kept) {
            EXPECT_TRUE(removedOk);
            EXPECT_EQ(removed, said);
        }
        device->Close(true);
        // The file holds what it held, nothing more and nothing less, and nothing is left beside it.
        if (stored.empty()) {
            EXPECT_TRUE(fs::is_regular_file(c.folder));
        } else {
            EXPECT_EQ(ReadFile(file), stored);
            std::vector<std::string> left;
            for (const auto& item : fs::directory_iterator(c.folder))
                left.push_back(item.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"qw_devs.xml"});
        }
    }
    fs::remove_all(base);
}
