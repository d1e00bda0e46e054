#pragma once

// GetInterface's work for a harmonic test plug-in (the 3-2 and the 3-12 test): the descriptor of the view
// its name asks for, "新测试视图", "历史测试视图" or "对比测试视图", each a View in that mode. Any other
// name (a trailing blank too) leaves the create function empty: nothing is registered for it.

#include "views/host/PluginApp.h"
#include "views/kit/harmonic/HarmonicTestView.h"

namespace overtonia {

template <class View>
int FillHarmonicDesc(const views::PluginApp& app, ViewPluginDesc* desc, const wchar_t* view)
{
    return app.FillDesc(desc, view,
                        {{L"新测试视图", views::CreateView<View, IAnalysis, ViewMode::newTest>},
                         {L"历史测试视图", views::CreateView<View, IAnalysis, ViewMode::history>},
                         {L"对比测试视图", views::CreateView<View, IAnalysis, ViewMode::compare>}},
                        nullptr);
}

} // namespace overtonia
