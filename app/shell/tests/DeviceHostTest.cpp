// The devices' host of the program as the analyser device's terminal displays meet it: the settings
// stores lie in the program's configuration folder and the texts come from its language document.
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/shell/App.h"
#include "app/shell/DeviceHost.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/services/LanguageTexts.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace shell;
namespace fs = std::filesystem;

TEST(DeviceHost, AnalyserDisplaysGetTheProgramsStoresAndTexts)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    DeviceHost host(app);
    ASSERT_TRUE(
        LoadLanguageFile(GetLanguageDocument(), Utility::GetProgramFolder() + "/Language/QwLanguage_en.xml"));
    const fs::path config = Utility::GetConfigFolder();
    fs::create_directories(config / "Default");
    std::ofstream(config / "Default/display.xml")
        << "<?xml version=\"1.0\" ?><Displays><Display name=\"Probe\">"
           "<Setting name=\"n\">7</Setting></Display></Displays>";
    {
        device::QwDevice device;
        DeviceCreateInfo info;
        info.model = L"QW760";
        info.host = &host;
        ASSERT_TRUE(device.Create(&info));
        const DisplayHostTable& table = device.HostTable();

        DisplayTextRequest text{"Vector", nullptr};
        EXPECT_EQ(table.Request(displayrequest::kText, &text), 1);
        EXPECT_STREQ(text.text, "Vector");
        DisplayTextRequest missing{"NoSuchText", "left"};
        EXPECT_EQ(table.Request(displayrequest::kText, &missing), 1);
        EXPECT_EQ(missing.text, nullptr);

        // The defaults are read, never written.
        ASSERT_NE(table.defaultSettings, nullptr);
        const int defaults = table.defaultSettings->GetDisplay("Probe");
        EXPECT_EQ(table.defaultSettings->GetInt(defaults, "n", 0), 7);
        EXPECT_FALSE(table.defaultSettings->SetInt(defaults, "n", 8));

        // The current settings are saved into the configuration folder, which had no Current/ yet; the
        // skin store's file is made when missing.
        ASSERT_NE(table.currentSettings, nullptr);
        const int current = table.currentSettings->GetDisplay("Probe");
        EXPECT_TRUE(table.currentSettings->SetInt(current, "n", 23));
        EXPECT_TRUE(table.currentSettings->Save());
        EXPECT_NE(table.skinSettings, nullptr);
        EXPECT_TRUE(fs::is_regular_file(config / "Default/display_skin.xml"));
        EXPECT_TRUE(device.Close(true));
    }
    TinyXMLConfiger saved((config / "Current/display.xml").string());
    EXPECT_EQ(saved.GetInt(saved.GetDisplay("Probe"), "n", 0), 23);
    TinyXMLConfiger defaults((config / "Default/display.xml").string());
    EXPECT_EQ(defaults.GetInt(defaults.GetDisplay("Probe"), "n", 0), 7);
}

// A device thread may still post a status text or a log line while exit() destroys the program's App
// (its X server went away): the host drops them instead of calling into the destroyed object.
TEST(DeviceHost, PostsAfterTheAppIsGoneAreDropped)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    auto app = std::make_unique<App>(AppFolders{Utility::GetProgramFolder(), Utility::GetDataRoot()},
                                     AppRegistries{&views, &images, &hooks});
    DeviceHost host(*app);
    host.AddAppLog(L"while the App exists");
    app.reset();
    host.PostStatusText(L"after the App");
    host.AddAppLog(L"after the App");
}
