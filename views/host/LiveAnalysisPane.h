#pragma once

// The implementation pane of a live view that is itself the view's analysis and toolbar parts (its display
// parts are the view's own bases): the analysis operations with nothing to do in such a pane, since the
// view's frame creates, places and releases the pane and passes on only Activate and SetSource, and the
// toolbar's OnShow. The view answers QueryInterface (views::AnswerPart) and SetSource itself.

#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/host/LivePane.h"

namespace views {

class LiveAnalysisPane : public LivePane, public IToolbar, public IAnalysis {
public:
    explicit LiveAnalysisPane(QWidget* parent = nullptr) : LivePane(parent) {}

    // IToolbar
    void OnShow(IToolbarCallback*) override {}

    // IAnalysis
    void Release() override {}
    QWidget* Create(QWidget*) override { return this; }
    QWidget* GetHwnd() override { return this; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return 1; }
    void Start() override {}
};

} // namespace views
