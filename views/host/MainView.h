#pragma once

// The main view: the view object of the plug-ins whose create function hands the host an IAnalysis (the
// numeric, trend, vector and histogram views). It has display, analysis and toolbar parts of its own, each
// passing its operations to the same part of the implementation pane, and answers no id for the object
// itself. Display is the device's display interface the pane offers (IQwDisplay for the analysers whose
// screens are terminal display modules, IQw750Display for the QW750 series).
//
// Threads: the display part is called by the device (OnData on its acquisition thread); it reads only the
// pane's display part, which is fixed once Create has made the pane. Every other operation runs on the
// user-interface thread. The object is deleted only through Release; whoever attached it to a device
// removes it there first.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IView.h"
#include "views/host/ViewFrame.h"

#include <atomic>

namespace views {

// Forwards every operation of Display to a target display, doing nothing (answering 0, keys 2) without one.
template <class Display> class DisplayRelay;

template <> class DisplayRelay<IQwDisplay> : public IQwDisplay {
public:
    int Attach(const void* hostTable, QwInfo* info) override
    {
        IQwDisplay* target = m_target.load();
        return target ? target->Attach(hostTable, info) : 0;
    }
    void Show(QwInfo* info) override
    {
        if (IQwDisplay* target = m_target.load())
            target->Show(info);
    }
    void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended,
                int headerLength, int sampleLength, int extendedLength) override
    {
        if (IQwDisplay* target = m_target.load())
            target->OnData(header, samples, extended, headerLength, sampleLength, extendedLength);
    }
    void Hide() override
    {
        if (IQwDisplay* target = m_target.load())
            target->Hide();
    }
    int OnKey(int key) override
    {
        IQwDisplay* target = m_target.load();
        return target ? target->OnKey(key) : 2;
    }
    void OnChange(int code, void* data) override
    {
        if (IQwDisplay* target = m_target.load())
            target->OnChange(code, data);
    }
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override
    {
        if (IQwDisplay* target = m_target.load())
            target->OnFrame(frame);
    }

protected:
    ~DisplayRelay() = default;
    void SetRelayTarget(IQwDisplay* target) { m_target = target; }

private:
    std::atomic<IQwDisplay*> m_target{nullptr};
};

template <> class DisplayRelay<IQw750Display> : public IQw750Display {
public:
    int Attach(const void* hostTable, IQwInfo* cache) override
    {
        IQw750Display* target = m_target.load();
        return target ? target->Attach(hostTable, cache) : 0;
    }
    void Show(IQwInfo* cache) override
    {
        if (IQw750Display* target = m_target.load())
            target->Show(cache);
    }
    void OnData(const void* bytes, int length) override
    {
        if (IQw750Display* target = m_target.load())
            target->OnData(bytes, length);
    }
    void Hide() override
    {
        if (IQw750Display* target = m_target.load())
            target->Hide();
    }
    int OnKey(int key) override
    {
        IQw750Display* target = m_target.load();
        return target ? target->OnKey(key) : 2;
    }
    void OnChange(int code, void* data) override
    {
        if (IQw750Display* target = m_target.load())
            target->OnChange(code, data);
    }

protected:
    ~DisplayRelay() = default;
    void SetRelayTarget(IQw750Display* target) { m_target = target; }

private:
    std::atomic<IQw750Display*> m_target{nullptr};
};

template <class Display> class MainView : public IAnalysis, public DisplayRelay<Display>, public IToolbar {
public:
    explicit MainView(ViewShape shape) : m_frame(std::move(shape)) {}

    // 2 the display part, 3 and 9 the analysis part, 4 the toolbar part; anything else (0 and 10 too) null
    // and false.
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        if (id == IID_DISPLAY)
            part = static_cast<Display*>(this);
        else if (id == IID_VIEW || id == IID_ANALYSIS)
            part = static_cast<IAnalysis*>(this);
        else if (id == IID_TOOLBAR)
            part = static_cast<IToolbar*>(this);
        if (out)
            *out = part;
        return part != nullptr;
    }

    // IView / IAnalysis
    void Release() override { delete this; }
    QWidget* Create(QWidget* parent) override
    {
        QWidget* window = m_frame.Create(parent);
        this->SetRelayTarget(m_frame.template PanePart<Display>(IID_DISPLAY));
        return window;
    }
    QWidget* GetHwnd() override { return m_frame.Window(); }
    void Activate(int on) override
    {
        if (IAnalysis* pane = PaneAnalysis())
            pane->Activate(on);
    }
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int force, int) override { return m_frame.CanClose(force); }
    void SetSource(void* source) override
    {
        if (IAnalysis* pane = PaneAnalysis())
            pane->SetSource(source);
    }
    void Start() override {}

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override
    {
        if (IToolbar* pane = PaneToolbar())
            pane->OnCommand(id, notification, bars);
    }
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override
    {
        if (IToolbar* pane = PaneToolbar())
            pane->OnUpdate(update, bars);
    }
    void OnShow(IToolbarCallback* bars) override
    {
        if (IToolbar* pane = PaneToolbar())
            pane->OnShow(bars);
    }

    ViewFrame& Frame() { return m_frame; }

protected:
    virtual ~MainView() { this->SetRelayTarget(nullptr); }

private:
    IAnalysis* PaneAnalysis() const { return m_frame.template PanePart<IAnalysis>(IID_ANALYSIS); }
    IToolbar* PaneToolbar() const { return m_frame.template PanePart<IToolbar>(IID_TOOLBAR); }

    ViewFrame m_frame;
};

} // namespace views
