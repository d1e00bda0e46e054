#pragma once

// The trend group of the numeric report views' ribbon (601 to 609) on a trend model: both report views
// (and the QW750's) act on their controls and keep them on the model's state the same way.

#include <functional>

class IToolbarCallback;

namespace shell {
struct CommandUpdate;
}

namespace tabulon {

class CPMDriftline;

// The trend property behind ribbon control 601 to 608; 0 for any other id.
int TrendPropertyOf(int id);

// 601 to 609. A new screen count (601) first has the view show the panes of screens 0 to n
// (showPanes(n)); true when the count changed, so that the view lays its panes out and the trend list
// refills its screen choices.
bool HandleTrendRibbonCommand(CPMDriftline& model, int id, IToolbarCallback* bars,
                              const std::function<void(int)>& showPanes);

// Puts 601 to 608 on the model's state: a combo box without the input focus its selection, a check box
// its check.
void UpdateTrendRibbonCommand(CPMDriftline& model, shell::CommandUpdate* update, IToolbarCallback* bars);

// The two starts of the 数据分析 group each show in their own display mode: 301 (the table's analysis) in
// mode 0, 302 (the trend's) in mode 1.
void ShowAnalysisStarts(IToolbarCallback& bars, int displayMode);

} // namespace tabulon
