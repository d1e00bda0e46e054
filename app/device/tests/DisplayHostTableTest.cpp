// The display host table of the QW760-family device: what every attached display is handed, built from
// the host's settings stores and text function when the device is created, and kept (with the stores it
// points at) for the device's whole life.
#include "app/device/tests/DisplayDouble.h"
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/sdk/IConnectingDialog.h"
#include "app/sdk/IDeviceHost.h"
#include "app/shell/services/DisplayConfiger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using devtest::DisplayDouble;

namespace {

// A store that answers every read with its default and keeps nothing; tests tell stores apart by address.
class FakeStore final : public DisplayConfiger {
public:
    explicit FakeStore(int& freed) : m_freed(freed) {}
    ~FakeStore() override { ++m_freed; }
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char*) override { return false; }
    bool GetBool(int, const char*, bool def) override { return def; }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char*, int def) override { return def; }
    double GetDouble(int, const char*, double def) override { return def; }
    ConfigString* GetString(int, const char*, const char*) override { return nullptr; }
    bool SetBool(int, const char*, bool) override { return false; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char*, int) override { return false; }
    bool SetDouble(int, const char*, double) override { return false; }
    bool SetString(int, const char*, const char*) override { return false; }
    bool Save() override { return false; }

private:
    int& m_freed;
};

// The language service of the double: one text, "Vector" -> "Vector!"; request 19 is always answered.
std::int32_t TextService(std::int32_t code, void* arg)
{
    if (code != displayrequest::kText || !arg)
        return 0;
    auto* request = static_cast<DisplayTextRequest*>(arg);
    request->text = request->name && std::strcmp(request->name, "Vector") == 0 ? "Vector!" : nullptr;
    return 1;
}

// The program around the device as far as the host table needs it; the stores it opened, in order.
class DisplayServicesHost final : public IDeviceHost {
public:
    struct Opened {
        std::string folder;
        std::string file;
        bool readOnly;
        DisplayConfiger* store;
    };

    void PostStatusText(const std::wstring&) override {}
    void AddAppLog(const std::wstring&) override {}
    void SetWaitCursor(bool) override {}
    void DetachFromPropertyPanel(IDevice*) override {}
    std::unique_ptr<IConnectingDialog> CreateConnectingDialog() override { return nullptr; }
    void WaitForCall(const std::function<bool()>& done) override
    {
        while (!done()) {
        }
    }
    std::shared_ptr<DisplayConfiger> OpenDisplayStore(const std::string& folder, const std::string& file,
                                                      bool readOnly) override
    {
        auto store = std::make_shared<FakeStore>(freed);
        opened.push_back({folder, file, readOnly, store.get()});
        return store;
    }
    DisplayRequestFunction DisplayRequests() override { return &TextService; }

    std::vector<Opened> opened;
    int freed = 0;
};

// A display that keeps the table it was attached with; accepts unless told otherwise.
class TableDisplay final : public DisplayDouble<IQwDisplay> {
public:
    int Attach(const void* hostTable, QwInfo*) override
    {
        table = static_cast<const DisplayHostTable*>(hostTable);
        return 1;
    }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    const DisplayHostTable* table = nullptr;
};

std::string Text(const DisplayHostTable& table, const char* name, std::int32_t* answer)
{
    DisplayTextRequest request{name, "untouched"};
    *answer = table.Request(displayrequest::kText, &request);
    return request.text ? request.text : "(null)";
}

} // namespace

TEST(QwDeviceHostTable, EveryDisplayGetsTheOneTableOfTheHostsStoresAndTexts)
{
    DisplayServicesHost host;
    {
        device::QwDevice device;
        DeviceCreateInfo info;
        info.model = L"QW760";
        info.host = &host;
        ASSERT_TRUE(device.Create(&info));

        // The three stores: the defaults read-only, the current settings and the skin read-write.
        ASSERT_EQ(host.opened.size(), 3u);
        const auto store = [&](const char* folder, const char* file, bool readOnly) -> DisplayConfiger* {
            for (const auto& o : host.opened)
                if (o.folder == folder && o.file == file && o.readOnly == readOnly)
                    return o.store;
            return nullptr;
        };
        DisplayConfiger* current = store("Current/", "display.xml", false);
        DisplayConfiger* defaults = store("Default/", "display.xml", true);
        DisplayConfiger* skin = store("Default/", "display_skin.xml", false);
        ASSERT_TRUE(current && defaults && skin);

        TableDisplay first, second;
        device.AddDisplay(&first);
        device.AddDisplay(&second);
        ASSERT_NE(first.table, nullptr);
        EXPECT_EQ(first.table, second.table);
        const DisplayHostTable& table = *first.table;
        EXPECT_EQ(table.currentSettings, current);
        EXPECT_EQ(table.defaultSettings, defaults);
        EXPECT_EQ(table.skinSettings, skin);

        // Request 19 goes to the host's language service; other codes get 0.
        std::int32_t answer = 0;
        EXPECT_EQ(Text(table, "Vector", &answer), "Vector!");
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(Text(table, "NoSuchText", &answer), "(null)");
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(table.Request(displayrequest::kMenuTitle, const_cast<char*>("title")), 0);

        // The soft-key entries do nothing, the rect stays as it was; 5, 6 and 8 are absent; the rest are
        // functions that answer 0 (14 does nothing).
        table.SetSoftKey(0, "Vector", 0);
        table.SetSoftKey(-1, nullptr, 0);
        RECT rect{1, 2, 3, 4};
        table.GetSoftKeyRect(0, &rect);
        EXPECT_EQ(rect.left + rect.top + rect.right + rect.bottom, 10);
        EXPECT_EQ(table.reserved5, nullptr);
        EXPECT_EQ(table.reserved6, nullptr);
        EXPECT_EQ(table.reserved8, nullptr);
        for (DisplayUnusedFunction entry :
             {table.entry3, table.entry4, table.entry7, table.entry12, table.entry13}) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(reinterpret_cast<std::int32_t (*)()>(entry)(), 0);
        }
        ASSERT_NE(table.entry14, nullptr);
        table.entry14();

        // Closing drops the displays but not the stores: the table stays whole until the device goes.
        EXPECT_TRUE(device.Close(true));
        EXPECT_EQ(host.freed, 0);
        EXPECT_EQ(device.HostTable().currentSettings, current);
    }
    EXPECT_EQ(host.freed, 3);
}

TEST(QwDeviceHostTable, WithoutHostServicesTheStoresAreAbsentAndNoTextIsAnswered)
{
    device::QwDevice device;
    DeviceCreateInfo info;
    info.model = L"QW760mini";
    ASSERT_TRUE(device.Create(&info));
    TableDisplay display;
    device.AddDisplay(&display);
    ASSERT_NE(display.table, nullptr);
    EXPECT_EQ(display.table->currentSettings, nullptr);
    EXPECT_EQ(display.table->defaultSettings, nullptr);
    EXPECT_EQ(display.table->skinSettings, nullptr);
    std::int32_t answer = -1;
    EXPECT_EQ(Text(*display.table, "Vector", &answer), "untouched");
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(device.Close(true));
}
