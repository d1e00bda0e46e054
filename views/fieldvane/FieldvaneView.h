#pragma once

// The portable-inverter report: the numeric report view's window (tabulon::TabulonView) with this view's
// record. In front of the report stands the site list; its "查看内容(&V)" opens the chosen files through
// this view's own loader (no import tool); after every successful open the storage cycle runs on the
// attached analyser and then the report starts. Ribbon: 101 returns to the site list, 801 to 1002 show
// their short message; groups 8 to 10 show with the site list, 1 to 7 with the report. The report plots
// trends in the prefix the items' texts carry, keeps an instrument CSV file's ranges and names the
// waveform menu's item "查看内容(&V)".

#include "views/kit/report/ReportProfile.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace tabulon {
class TabulonView;
}

namespace fieldvane {

class CTestParentWnd;
class StorageCycle;

// What one Fieldvane view keeps beside the report window; made with the view's record and gone with it.
class FieldvaneParts {
public:
    FieldvaneParts();
    ~FieldvaneParts();
    FieldvaneParts(const FieldvaneParts&) = delete;
    FieldvaneParts& operator=(const FieldvaneParts&) = delete;

    // Opens the listed files (UTF-8 paths) as view's data set; see the header's note.
    void OpenDataFiles(tabulon::TabulonView& view, std::vector<std::string> paths);
    CTestParentWnd* SiteList() const;
    StorageCycle& Cycle() const { return *m_cycle; }
    // The view whose site list this is (set when its window is made).
    tabulon::TabulonView* View() const { return m_view; }

private:
    friend tabulon::ReportProfile MakeFieldvaneProfile(std::shared_ptr<FieldvaneParts>);
    QPointer<CTestParentWnd> m_siteList; // a child of the view's window, which may outlive the view
    tabulon::TabulonView* m_view = nullptr;
    std::unique_ptr<StorageCycle> m_cycle;
};

// The record of the portable-inverter view; parts receive the view's own objects (a fresh one when null).
tabulon::ReportProfile MakeFieldvaneProfile(std::shared_ptr<FieldvaneParts> parts = {});

} // namespace fieldvane
