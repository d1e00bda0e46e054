#include "views/fieldvane/FieldvaneView.h"

#include "views/kit/report/Ribbon.h"

#include <string>

namespace fieldvane {
namespace {

// This view's own groups, in front of the numeric report's.
constexpr const wchar_t* kOwnTab = LR"(<Tab Caption="便携式逆变器检查" Id="4">
            <Groups>
              <Group Caption="人员管理" Id="8">
                <Controls>
                  <Control Class="CXTPControlButton" Id="801" Caption="人员管理" TooltipText="人员管理" Icon="16"/>
                </Controls>
              </Group>
              <Group Caption="站点管理" Id="9">
                <Controls>
                  <Control Class="CXTPControlButton" Id="901" Caption="站点管理" TooltipText="站点管理" Icon="17"/>
                  <Control Class="CXTPControlButton" Id="902" Caption="同步站点数据" TooltipText="同步站点数据" Icon="18"/>
                </Controls>
              </Group>
              <Group Caption="逆变器分析" Id="10">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1001" Caption="新建检测" TooltipText="新建一次逆变器检测" Icon="19"/>
                  <Control Class="CXTPControlButton" Id="1002" Caption="分析报表" TooltipText="分析数据并导出报表，按天为单位导出报表" Icon="20"/>
                </Controls>
              </Group>
              <Group Caption="返回" Id="1">
                <Controls>
                  <Control Class="CXTPControlButton" Id="101" Caption="返回" TooltipText="返回主视图" Icon="15"/>
                </Controls>
              </Group>
              )";

// The numeric report's layout with its tab and first group (加载数据) replaced by this view's: its groups 2
// to 7 and their lists stay exactly as that view ships them.
std::wstring Compose()
{
    const std::wstring report = tabulon::kTabulonRibbon;
    const size_t tab = report.find(L"<Tab ");
    const size_t second = report.find(LR"(<Group Caption="视图" Id="2">)");
    if (tab == std::wstring::npos || second == std::wstring::npos || second < tab)
        return report;
    return report.substr(0, tab) + kOwnTab + report.substr(second);
}

} // namespace

const wchar_t* FieldvaneRibbon()
{
    static const std::wstring layout = Compose();
    return layout.c_str();
}

} // namespace fieldvane
