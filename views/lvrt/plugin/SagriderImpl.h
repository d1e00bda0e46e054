#pragma once

// One opened ride-through view: the window the host places in its frame and the test view in it (mode 0
// the no-load test, 1 the load test). The host reaches it as IAnalysis, IToolbar and IQw750Display; the
// test view only through IViewBase. User-interface thread.

#include "views/lvrt/testviews/BaseMainTestView.h"

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"

#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <map>
#include <memory>

class IDevice;

namespace lvrt {

class SagriderWindow : public QWidget {
public:
    explicit SagriderWindow(std::function<void(QSize)> resized, QWidget* parent)
        : QWidget(parent), m_resized(std::move(resized))
    {
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_resized(event->size());
    }

private:
    std::function<void(QSize)> m_resized;
};

template <int Mode> class SagriderImpl final : public IAnalysis, public IToolbar, public IQw750Display {
public:
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        if (id == IID_DISPLAY)
            part = static_cast<IQw750Display*>(this);
        else if (id == IID_VIEW || id == IID_ANALYSIS)
            part = static_cast<IAnalysis*>(this);
        else if (id == IID_TOOLBAR)
            part = static_cast<IToolbar*>(this);
        if (out)
            *out = part;
        return part != nullptr;
    }

    // IAnalysis
    void Release() override { delete this; }
    QWidget* Create(QWidget* parent) override
    {
        m_window = new SagriderWindow([this](QSize size) { Resized(size); }, parent);
        m_window->setObjectName(QStringLiteral("SagriderView"));
        if (parent)
            m_window->setGeometry(parent->rect());
        m_window->show();
        return m_window;
    }
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return !m_current || m_current->QueryClose() ? 1 : 2; }
    // The host may hand the device and its information after the first test view exists (it is made at
    // the window's first size): the current test view takes them too, so that an online test can run.
    void SetSource(void* source) override
    {
        if (!source)
            return;
        m_device = static_cast<IDevice*>(source);
        if (m_current)
            m_current->SetDevice(m_device);
    }
    void Start() override
    {
        if (m_current)
            m_current->Start();
    }

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback*) override
    {
        if (id == 1200 && m_current && m_current->QueryStop()) {
            m_current->SetActive(0);
            if (m_currentWidget)
                m_currentWidget->hide();
        }
        if (m_current)
            m_current->OnToolbarCommand(id, notification, 0);
    }
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override
    {
        if (m_current)
            m_current->OnUpdateToolbar(update, bars);
    }
    void OnShow(IToolbarCallback*) override {}

    // IQw750Display
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo* info) override
    {
        m_info = info;
        if (m_current && info)
            m_current->SetDeviceInfo(info);
    }
    void OnData(const void*, int) override {}
    void Hide() override
    {
        if (m_current)
            m_current->QueryClose();
    }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    // Shows the test view of the mode, creating it the first time.
    void SwitchTestView(int mode)
    {
        if (m_current) {
            m_current->SetActive(0);
            if (m_currentWidget)
                m_currentWidget->hide();
        }
        auto it = m_views.find(mode);
        if (it == m_views.end()) {
            std::unique_ptr<CBaseMainTestView> view;
            if (mode == 1)
                view = std::make_unique<LoadTestView>();
            else
                view = std::make_unique<NoLoadTestView>();
            view->Create(m_window);
            it = m_views.emplace(mode, std::move(view)).first;
        }
        m_current = it->second.get();
        m_currentWidget = it->second.get();
        m_current->SetDeviceInfo(m_info);
        m_current->SetDevice(m_device);
        m_current->SetActive(1);
        m_currentWidget->setGeometry(m_window->rect());
        m_currentWidget->show();
    }
    IViewBase* CurrentTestView() const { return m_current; }

private:
    ~SagriderImpl() = default;

    void Resized(QSize size)
    {
        if (!m_current && size.width() > 0 && size.height() > 0)
            SwitchTestView(Mode);
        if (m_currentWidget)
            m_currentWidget->setGeometry(0, 0, size.width(), size.height());
    }

    QPointer<SagriderWindow> m_window;
    std::map<int, std::unique_ptr<CBaseMainTestView>> m_views;
    IViewBase* m_current = nullptr;
    QWidget* m_currentWidget = nullptr;
    IQwInfo* m_info = nullptr;
    IDevice* m_device = nullptr;
};

} // namespace lvrt
