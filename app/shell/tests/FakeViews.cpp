// A view library for the shell's tests: several views told apart by the view text, a descriptor without a
// create function, and a refusal. It counts what the host asks.
#include "app/shell/sdk/IView.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <mutex>
#include <string>
#include <vector>

// C linkage keeps each name unmangled, so a loader can look it up by its plain text, and default
// visibility keeps it exported when the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Nothing here resets these values, so requests, counts and the close answer carry over between
// tests while the library stays loaded.
std::vector<std::wstring> g_asked;
void* g_lastSource = nullptr;
int g_created = 0;
int g_canCloseAnswer = 1;

// A view that takes a data source when analysis is set; a plain view otherwise.
class FakeView final : public IAnalysis {
public:
    explicit FakeView(bool analysis = false) : m_analysis(analysis) {}
    bool QueryInterface(int id, void** out) override
    {
        // An IID_ANALYSIS query succeeds only for a view built with true; a null out still gets
        // the yes or no.
        bool ok = id == IID_VIEW || (m_analysis && id == IID_ANALYSIS);
        if (out)
            *out = ok ? static_cast<IAnalysis*>(this) : nullptr;
        return ok;
    }
    void SetSource(void* source) override { g_lastSource = source; }
    void Start() override {}
    // With a private destructor a FakeView has to live on the heap, and other code ends it through
    // Release.
    void Release() override { delete this; }
    QWidget* Create(QWidget* parent) override
    {
        m_window = new QWidget(parent);
        m_window->setObjectName(QStringLiteral("FakeView"));
        return m_window;
    }
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return g_canCloseAnswer; }

private:
    ~FakeView() { delete m_window; }
    QWidget* m_window = nullptr;
    bool m_analysis;
};

IView* CreateFake()
{
    ++g_created;
    return new FakeView();
}

IView* CreateFakeAnalysis()
{
    ++g_created;
    return new FakeView(true);
}

const QIcon& Icon()
{
    // Built on the first call, not at library load, because a QPixmap needs a running
    // QGuiApplication.
    static QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkCyan);
        return QIcon(pixmap);
    }();
    return icon;
}

int Ribbon(ToolbarInfo*)
{
    return 1;
}

int Hook(compat::winmsg::MSG*)
{
    return 0;
}

} // namespace

FAKE_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    std::wstring text = view ? view : L"";
    // Recorded before the refusal, so "refuse" is listed too; a null view is listed as empty text.
    g_asked.push_back(text);
    if (text == L"refuse")
        return 0;
    desc->name = L"fake";
    desc->icon = &Icon();
    desc->kind = 1;
    // Answers 1 yet leaves create as the caller had it, so success alone does not promise a view.
    if (text == L"ribbon-only") {
        desc->toolbar = Ribbon;
        return 1;
    }
    desc->create = text == L"analysis" ? CreateFakeAnalysis : CreateFake;
    if (text == L"hooked")
        desc->hook = Hook;
    return 1;
}

FAKE_EXPORT const std::vector<std::wstring>* FakeViewsAsked()
{
    return &g_asked;
}
FAKE_EXPORT int FakeViewsCreated()
{
    return g_created;
}
FAKE_EXPORT void* FakeViewsLastSource()
{
    return g_lastSource;
}
FAKE_EXPORT void FakeViewsSetCanClose(int answer)
{
    g_canCloseAnswer = answer;
}
