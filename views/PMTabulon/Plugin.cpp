// PMTabulon.so: the export and the two callbacks of the power-meter numeric report's descriptor.
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "views/PMTabulon/PMTabulonView.h"

#include <QIcon>
#include <QPixmap>

#include <new>

namespace {

// The ribbon tab; the icons index the picture strip skin/toolbar/numeric.png.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="离线文件分析" Id="4">
            <Groups>
              <Group Caption="工具" Id="1">
                <Controls>
                  <Control Class="CXTPControlButton" Id="101" Caption="加载数据" TooltipText="显示数值报表" Icon="2"/>
                </Controls>
              </Group>
              <Group Caption="视图" Id="2">
                <Controls>
                  <Control Class="CXTPControlButton" Id="201" Caption="数值列表" TooltipText="显示数值报表" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="202" Caption="趋势图" TooltipText="显示趋势图" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="数据分析" Id="3">
                <Controls>
                  <Control Class="CXTPControlButton" Id="301" Caption="开始分析" TooltipText="开始分析数据" Icon="12"/>
                  <Control Class="CXTPControlButton" Id="302" Caption="开始分析" TooltipText="显示趋势内容" Icon="13"/>
                </Controls>
              </Group>
              <Group Caption="条件过滤" Id="4">
                <Controls>
                  <Control Class="CXTPControlButton" Id="401" Caption="高亮异常" TooltipText="高亮异常数据帧" Icon="8"/>
                  <Control Class="CXTPControlButton" Id="402" Caption="显示异常" TooltipText="只显示异常数据帧" Icon="9"/>
                  <Control Class="CXTPControlButton" Id="403" Caption="显示正常" TooltipText="只显示正常数据帧" Icon="10"/>
                </Controls>
              </Group>
              <Group Caption="导出" Id="5">
                <Controls>
                  <Control Class="CXTPControlButton" Id="501" Caption="报表" TooltipText="生成Excel报表" Icon="11"/>
                </Controls>
              </Group>
              <Group Caption="导出" Id="7">
                <Controls>
                  <Control Class="CXTPControlButton" Id="701" Caption="报表" TooltipText="生成Word报表" Icon="14"/>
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

IView* CreateTabulonView()
{
    auto* view = new (std::nothrow) pmtabulon::PMTabulonView;
    return view ? static_cast<IAnalysis*>(view) : nullptr;
}

int GetTabulonToolbarInfo(ToolbarInfo* info)
{
    if (!info)
        return 1;
    // Made on the first call and kept until the library unloads; a missing picture gives an empty one.
    static const QPixmap* picture = new QPixmap(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/numeric.png")));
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
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/TabulonTip.png")));
    desc->name = L"数值报表";
    desc->icon = icon;
    desc->create = CreateTabulonView;
    desc->toolbar = GetTabulonToolbarInfo;
    desc->kind = 2;
    return 1;
}
