#pragma once

// A test view of the grid-code plug-in object offscreen on a QW760 of the simulator, attached as the host
// attaches it: the plug-in made for test `index` inside a 1200 x 800 frame, added as the device's display
// beside a counter of the updates the device delivers, its source set; the simulator's arguments are the
// test's. Commands go to the plug-in as the ribbon sends them.

#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/gridwarden/GridwardenImpl.h"

#include <QWidget>

#include <atomic>
#include <string>
#include <vector>

namespace gridwarden::test {

// Counts the updates the device delivers, beside the view.
class FrameCounter final : public IQwDisplay {
public:
    bool QueryInterface(int id, void** out) override
    {
        *out = id == IID_DISPLAY ? static_cast<IQwDisplay*>(this) : nullptr;
        return *out != nullptr;
    }
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override { ++frames; }
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    std::atomic<int> frames{0};
};

template <class View> struct PluginOnSim {
    PluginOnSim(int index, std::vector<std::string> simArgs)
        : bench(std::move(simArgs), L"analyser", L"QW760")
    {
        created = bench.sim.started() && bench.device.Create(&bench.info);
        plugin = static_cast<GridwardenImpl*>(static_cast<IAnalysis*>(new GridwardenImpl(index)));
        frame.resize(1200, 800);
        plugin->Create(&frame);
        bench.device.AddDisplay(static_cast<IAnalysis*>(plugin));
        bench.device.AddDisplay(&counter);
        plugin->SetSource(&bench.device);
        view = static_cast<View*>(plugin->CurrentTestView());
    }
    ~PluginOnSim()
    {
        bench.device.RemoveDisplay(&counter);
        bench.device.RemoveDisplay(static_cast<IAnalysis*>(plugin));
        bench.device.Close(true);
        plugin->Release();
    }
    PluginOnSim(const PluginOnSim&) = delete;
    PluginOnSim& operator=(const PluginOnSim&) = delete;

    bool Command(int id)
    {
        shell::Notification notification;
        notification.id = id;
        plugin->OnCommand(id, &notification, nullptr);
        return true;
    }

    devtest::AnalyserBench<device::QwDevice> bench;
    bool created = false;
    QWidget frame;
    FrameCounter counter;
    GridwardenImpl* plugin = nullptr;
    View* view = nullptr;
};

} // namespace gridwarden::test
