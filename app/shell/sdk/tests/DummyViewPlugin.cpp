// A view plug-in as a view library writes it: one export, one object with several interface parts.
#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IView.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>

namespace {

// Each base is a separate sub-object with its own address, so a pointer to one part can reach
// another only through QueryInterface.
class DummyView final : public IAnalysis, public IToolbar, public IQwDisplay {
public:
    // IBase, answered the same by every part.
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        switch (id) {
        case IID_VIEW:
        case IID_ANALYSIS:
            // The cast must come before the pointer becomes void*, because it moves the address to
            // the part asked for. Storing plain this would give a caller of the toolbar or display
            // part the wrong vtable.
            part = static_cast<IAnalysis*>(this);
            break;
        case IID_TOOLBAR:
            part = static_cast<IToolbar*>(this);
            break;
        case IID_DISPLAY:
            part = static_cast<IQwDisplay*>(this);
            break;
        default:
            break;
        }
        // Written for an unknown id too, so the caller's pointer becomes null instead of keeping
        // its old value. With a null out the call only tells whether the part exists.
        if (out)
            *out = part;
        return part != nullptr;
    }

    // IView
    void Release() override { delete this; }
    QWidget* Create(QWidget* parent) override
    {
        m_window = new QLabel(QStringLiteral("dummy view"), parent);
        m_window->setObjectName(QStringLiteral("0xE900"));
        return m_window;
    }
    QWidget* GetHwnd() override { return m_window; }
    void Activate(int on) override { m_active = on; }
    QWidget* GetSideWindow() override { return nullptr; }
    // Having a source is what blocks closing: 2 once SetSource got a non-null pointer, 1 before
    // that.
    int CanClose(int, int) override { return m_source ? 2 : 1; }

    // IAnalysis
    void SetSource(void* source) override { m_source = static_cast<IDevice*>(source); }
    void Start() override {}

    // IToolbar
    void OnCommand(int id, void*, IToolbarCallback*) override { m_lastCommand = id; }
    // Enables only control 101 and checks the control used last. After OnCommand(101), an update
    // for 101 comes back enabled and checked, one for 102 disabled and unchecked.
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback*) override
    {
        update->Enable(update->id == 101);
        update->SetCheck(m_lastCommand == update->id ? 1 : 0);
    }
    void OnShow(IToolbarCallback*) override {}

    // IQwDisplay
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

private:
    // Private, so code outside the class cannot delete the view and has to go through Release.
    ~DummyView() = default;

    // The Qt parent may delete the label first; QPointer then turns null, so GetHwnd answers null
    // and not a dead pointer.
    QPointer<QLabel> m_window;
    IDevice* m_source = nullptr;
    int m_active = 0;
    int m_lastCommand = 0;
};

IView* CreateDummyView()
{
    return new DummyView;
}

const wchar_t kRibbon[] = L"<Ribbon/>";

// Sets only the layout text; image and init keep the zeros the caller put there.
int DummyToolbar(ToolbarInfo* info)
{
    info->ribbon = kRibbon;
    return 1;
}

} // namespace

// An unknown or null view text still returns 1 but leaves create null, so the caller must test
// create as well as the result. hook is not written and relies on the caller's zeroing.
extern "C" __attribute__((visibility("default"))) int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    // Static because the descriptor keeps only its address, which must stay valid after this call
    // returns.
    static const QIcon icon;
    desc->name = L"Dummy";
    desc->icon = &icon;
    // A library with several views chooses by the view text; this one knows one.
    desc->create = view && std::wstring(view) == L"趋势" ? CreateDummyView : nullptr;
    desc->toolbar = DummyToolbar;
    desc->kind = 1;
    return 1;
}
