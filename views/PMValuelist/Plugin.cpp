// The library's export and the two callbacks of its descriptor.
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "views/PMValuelist/MainView.h"

#include <QIcon>
#include <QPixmap>

#include <new>

namespace {

// The view's ribbon tab: one tab, two groups of buttons; the icons are the pictures of the strip.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="数值列表视图" Id="1">
            <Groups>
              <Group Caption="存储选项" Id="30004">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="存储设置" TooltipText="开始存储前设置存储" Icon="2"/>
                </Controls>
              </Group>
              <Group Caption="操作选项" Id="30005">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7002" Caption="开始" TooltipText="开始存储" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7003" Caption="停止" TooltipText="停止存储" Icon="1"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

IView* CreatePMValuelistView()
{
    auto* view = new (std::nothrow) pmview::CMainView;
    return view ? static_cast<IAnalysis*>(view) : nullptr;
}

int GetPMValuelistToolbarInfo(ToolbarInfo* info)
{
    if (!info)
        return 1;
    // Built on the first call and kept until the library unloads; a missing picture gives an empty one.
    static const QPixmap* picture = new QPixmap(QString::fromStdString(
        Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/QW41QW44Numeric.png")));
    info->image = picture;
    info->ribbon = kRibbon;
    info->init = nullptr;
    return 1;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    static const QIcon* icon = new QIcon(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/icons/PMValuelist.png")));
    desc->name = L"数值列表视图";
    desc->icon = icon;
    desc->create = CreatePMValuelistView;
    desc->toolbar = GetPMValuelistToolbarInfo;
    desc->kind = 2;
    return 1;
}
