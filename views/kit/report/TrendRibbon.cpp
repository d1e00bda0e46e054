#include "views/kit/report/TrendRibbon.h"

#include "app/shell/sdk/IToolbar.h"
#include "compat/ui/Ribbon.h"
#include "views/kit/report/TrendDisplay.h"

#include <QAction>
#include <QComboBox>

namespace tabulon {

namespace {

QComboBox* ComboOf(QAction* control)
{
    compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control);
    return ribbon ? ribbon->ComboBox() : nullptr;
}

} // namespace

int TrendPropertyOf(int id)
{
    static constexpr int properties[8] = {kTrendScreens,   kTrendTimeBase,    kTrendFill,
                                          kTrendGrid,      kTrendLabels,      kTrendScaleValues,
                                          kTrendAutoScale, kTrendAutoWaveform};
    return id >= 601 && id <= 608 ? properties[id - 601] : 0;
}

bool HandleTrendRibbonCommand(CPMDriftline& model, int id, IToolbarCallback* bars,
                              const std::function<void(int)>& showPanes)
{
    QAction* control = bars ? bars->FindControl(id) : nullptr;
    if (id == 609) {
        model.ClearTrends();
        return false;
    }
    const int property = TrendPropertyOf(id);
    if (!property)
        return false;
    if (id >= 601 && id <= 604) {
        QComboBox* list = ComboOf(control);
        if (!list || list->currentIndex() < 0)
            return false;
        const int n = list->currentIndex();
        if (id == 601) {
            if (n == model.GetTrendProperty(kTrendScreens, 0))
                return false;
            // The panes of the new count show; the model creates or removes the screens.
            if (showPanes)
                showPanes(n);
            model.SetTrendProperty(kTrendScreens, 0, n);
            return true;
        }
        model.SetTrendProperty(property, 0, n);
        return false;
    }
    // A check box turns to the opposite of what it showed. By the time its command arrives a clicked box
    // already shows its new state; what it showed before is the property, which the update pass keeps it
    // on.
    model.SetTrendProperty(property, 0, model.GetTrendProperty(property, 0) != 0 ? 0 : 1);
    return false;
}

void UpdateTrendRibbonCommand(CPMDriftline& model, shell::CommandUpdate* update, IToolbarCallback* bars)
{
    const int property = update ? TrendPropertyOf(update->id) : 0;
    if (!property)
        return;
    const int value = static_cast<int>(model.GetTrendProperty(property, 0));
    QAction* control = bars ? bars->FindControl(update->id) : nullptr;
    if (update->id <= 604) {
        if (QComboBox* list = ComboOf(control); list && !list->hasFocus() && list->currentIndex() != value)
            list->setCurrentIndex(value);
        return;
    }
    update->SetCheck(value ? 1 : 0);
}

void ShowAnalysisStarts(IToolbarCallback& bars, int displayMode)
{
    if (QAction* table = bars.FindControl(301))
        table->setVisible(displayMode == 0);
    if (QAction* trend = bars.FindControl(302))
        trend->setVisible(displayMode == 1);
}

} // namespace tabulon
