// Tracepane: the waveform view plug-in. Its front view splits into the waveform pane (three quarters of
// the width) and the channel pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Tracepane/WaveformCtrlView.h"
#include "views/Tracepane/WaveformRibbon.h"
#include "views/Tracepane/WaveformInvokeView.h"
#include "views/host/FrontView.h"
#include "views/host/PluginApp.h"

namespace tracepane {
namespace {

class WaveformMainView final : public views::FrontView {
public:
    WaveformMainView()
        : FrontView(views::ViewShape{CWaveformInvokeView::kViewName, [] { return new CWaveformInvokeView; },
                                     [](views::LivePane* pane) {
                                         return new WaveformCtrlView(static_cast<CWaveformInvokeView*>(pane));
                                     },
                                     views::ThreeQuartersWidth})
    {
    }

protected:
    ~WaveformMainView() override
    {
        // The pane's subscriptions and the device's frames call into the pane: both end before it goes.
        if (auto* pane = dynamic_cast<CWaveformInvokeView*>(Frame().Pane()))
            pane->LeaveDevice(static_cast<IAnalysis*>(pane));
    }
};

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CWaveformInvokeView::kViewName,
                                             .kind = 3,
                                             .resources = orvix_resource_table(),
                                             .layoutId = kLayoutId,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .ribbonInit = InitRibbon,
                                             .create = views::CreateView<WaveformMainView, IView>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace
} // namespace tracepane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return tracepane::App().FillDesc(desc);
}
