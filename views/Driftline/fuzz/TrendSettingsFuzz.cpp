// The trend settings file is outside input: any bytes load either as settings within their ranges or as
// the defaults, and the engine built from that file lays its screens and traces out and plots a frame.
#include "data/tests/FakeQwInfo.h"
#include "data/tests/FrameFixture.h"
#include "views/Driftline/TrendEngine.h"
#include "views/kit/report/core/TrendSettings.h"

#include <QApplication>
#include <QWidget>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void CheckDecoded(const uint8_t* data, size_t size)
{
    const trend::TrendSettings defaults = trend::TrendSettings::Defaults();
    const auto s = trend::DecodeTrendSettings(std::span<const uint8_t>(data, size), defaults);
    if (!s)
        return;
    if (s->screenCount < 1 || s->screenCount > trend::kMaxScreens || s->timeBase < 0 || s->timeBase > 6 ||
        s->lastTraced < 0 || s->lastTraced >= trend::kTrendCount)
        std::abort();
    for (int n = 0; n < trend::kTrendCount; ++n) {
        const auto& t = s->trends[n];
        const auto& a = s->traces[n];
        if (t.item < 0 || t.item >= trend::kItemRows || !(t.lower <= t.upper) || !std::isfinite(t.upper) ||
            a.screen >= s->screenCount || a.screen < -1 || a.traceId != -1)
            std::abort();
    }
    // What decodes encodes back to the same bytes.
    const auto again = trend::EncodeTrendSettings(*s);
    for (size_t i = 0; i < size; ++i)
        if (again[i] != data[i])
            std::abort();
}

struct World {
    World()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        char folder[] = "/tmp/trend-settings-fuzz-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        path = std::string(folder) + "/QW_trend";
        frame = data::test::LoadFrame("normal");
        for (auto& p : panes)
            p = std::make_unique<QWidget>();
    }
    int argc = 1;
    char name[24] = "TrendSettingsFuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::string path;
    std::vector<uint8_t> frame;
    data::test::FakeQwInfo info{7};
    std::array<std::unique_ptr<QWidget>, trend::kMaxScreens> panes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    CheckDecoded(data, size);
    if (FILE* f = std::fopen(world.path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The engine as the view builds it, one frame processed; its settings go back to the file on the way out.
    trend::CQwSubdisplay engine(world.path);
    engine.AttachInfo(&world.info);
    engine.BuildScreens([&](int n) { return world.panes[static_cast<size_t>(n)].get(); },
                        [] { return 100u; });
    engine.CopyFrame(world.frame.data(), static_cast<int>(world.frame.size()));
    engine.ProcessFrame();
    if (engine.ScreenCount() < 1 || engine.ScreenCount() > trend::kMaxScreens)
        std::abort();
    return 0;
}
