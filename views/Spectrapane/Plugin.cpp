// Spectrapane: the FFT view plug-in. Its main view splits into the pane that hosts the FFT display module
// (three quarters of the width) and the traces' control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Spectrapane/FftControlView.h"
#include "views/Spectrapane/Ribbon.h"
#include "views/Spectrapane/SpectraInvokeView.h"
#include "views/host/MainView.h"
#include "views/host/PluginApp.h"

namespace spectrapane {

class CSpectraMainView final : public views::MainView<IQwDisplay> {
public:
    CSpectraMainView()
        : MainView(views::ViewShape{CSpectraInvokeView::kViewName, [] { return new CSpectraInvokeView; },
                                    [](views::LivePane* pane) {
                                        return new CFFTControlView(static_cast<CSpectraInvokeView*>(pane));
                                    },
                                    views::ThreeQuartersWidth})
    {
    }

protected:
    ~CSpectraMainView() override
    {
        // The device holds this object as a display and the pane's subscriptions call into the pane:
        // both end before either goes.
        if (auto* pane = dynamic_cast<CSpectraInvokeView*>(Frame().Pane()))
            pane->LeaveDevice(static_cast<IAnalysis*>(this));
    }
};

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CSpectraInvokeView::kViewName,
                                             .kind = 1,
                                             .ribbon = kSpectraRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CSpectraMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace spectrapane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return spectrapane::App().FillDesc(desc);
}
