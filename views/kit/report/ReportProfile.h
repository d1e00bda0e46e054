#pragma once

// What a view plug-in built on the numeric report view's window sets for its own report. The window, its
// panes, lists, trend model and exports are one code (views_report); each plug-in hands its record to the
// view it creates, and everything the record does not name behaves as the numeric report view does. The
// record holds no state beyond what its functions capture, so two plug-ins (or two views of one) loaded
// in one process share nothing through it.

#include "views/kit/report/core/FrameTableData.h"
#include "views/kit/report/core/OfflineTrendRun.h"

#include <QString>

#include <functional>
#include <string>

class IToolbarCallback;
class QWidget;
namespace shell {
struct CommandUpdate;
}

namespace tabulon {

class TabulonView;

struct ReportProfile {
    // The window in front of the report frame until a report starts (a child of the view's window): the
    // tip picture when not set.
    std::function<QWidget*(TabulonView& view, QWidget* parent)> makeFront;
    // The data import tool loaded from the program folder by this file name; empty: none, the recordings
    // reach the view through TabulonView::TakeReader only.
    std::string importTool = "Harvester.dll";
    // Runs when a recording was taken, before its report starts; the report starts when done is called
    // (at once, or later from the event loop). Not set: the report starts at once.
    std::function<void(TabulonView& view, std::function<void()> done)> afterOpen;
    // A ribbon command the plug-in handles before the view does: true when handled.
    std::function<bool(TabulonView& view, int id, IToolbarCallback* bars)> command;
    // Shows and hides the ribbon groups on every update, in place of the view's own display-mode rule.
    std::function<void(TabulonView& view, IToolbarCallback* bars)> showGroups;
    // A control state the plug-in sets itself: true when set.
    std::function<bool(TabulonView& view, shell::CommandUpdate* update)> update;
    // The unit the trend curves of a normal recording are plotted in.
    TrendUnits trendUnits = TrendUnits::Base;
    // Where the frame table's analysis takes an instrument CSV recording's ranges from.
    CsvRanges csvRanges = CsvRanges::FromInfo;
    // The item of the frame table's waveform menu.
    QString waveMenuItem = QStringLiteral("显示波形(&V)");
    int waveMenuCommand = 32773;
};

} // namespace tabulon
