#pragma once

// One opened harmonic list view: the view object the host holds (IView / IAnalysis) and its window. It owns
// the harmonic module, the task queue that runs work on the user-interface thread, the view settings and the
// graph manager, which places the frame arrangements and the strategy groups in the window. Every operation
// runs on the user-interface thread; other threads reach it only through the task queue.

#include "app/shell/sdk/IView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace overtonelist {

class CHarmonicModlue;
class GraphMgr;
class ViewTaskQueue;
struct HarmViewSettings;

class CHarmContainerView final : public IAnalysis {
public:
    CHarmContainerView();
    ~CHarmContainerView();
    CHarmContainerView(const CHarmContainerView&) = delete;
    CHarmContainerView& operator=(const CHarmContainerView&) = delete;

    // IAnalysis
    bool QueryInterface(int id, void** out) override;
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    // 2 keeps the view open: the user cancelled closing a running view.
    int CanClose(int force, int reserved) override;
    void SetSource(void*) override {}
    void Start() override {}

    CHarmonicModlue& Module() { return *m_module; }
    ViewTaskQueue& Tasks() { return *m_tasks; }
    HarmViewSettings& Settings() { return *m_settings; }
    const std::shared_ptr<GraphMgr>& Graphs() { return m_graphsView; }
    QWidget* Window() const { return m_window; }

    // The window resized: the graph manager lays the arrangements and the current group out again.
    void OnSize();

private:
    std::shared_ptr<GraphMgr> m_graphs;
    std::unique_ptr<CHarmonicModlue> m_module;
    std::unique_ptr<ViewTaskQueue> m_tasks;
    std::unique_ptr<HarmViewSettings> m_settings;
    // What the module and the strategies reach the graph manager through while the view lives (the
    // container's own reference goes first when it is destroyed).
    std::shared_ptr<GraphMgr> m_graphsView;
    QPointer<QWidget> m_window;
};

} // namespace overtonelist
