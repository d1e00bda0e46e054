/*
 * Joins the ribbon bar, the toolbar manager and the loaded tools in one widget, with the frame's
 * own buttons laid over the right end of the tab row. Build runs once and fills the bar, sets up
 * the "Begin" tab and loads the tools. Keys that pass through the toolbar calls are collected,
 * because the queries find the key of a tab by asking the manager about each known key. After
 * Shutdown the toolbar calls and the frame's commands do nothing, while the widgets stay until
 * destruction.
 */
#include "app/shell/FrameRibbon.h"

#include "app/shell/sdk/IToolbar.h"
#include "app/shell/toolbar/ToolHost.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "compat/ui/Ribbon.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

namespace {

// The id is both the command sent to the frame and the action's object name; height is the font's
// pixel size, by which the ticked entry is found.
struct FontChoice {
    int id;
    const char16_t* text;
    int height;
};
constexpr FontChoice kFontChoices[] = {{32785, u"默认", 11}, {32786, u"较大", 13}, {32787, u"特大", 16}};
constexpr int kFontMenu = 147;
constexpr int kUserManual = 56567;
constexpr int kAbout = 57664;

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

ManagerRibbon::ManagerRibbon(ToolbarManager& manager, std::function<void(int)> frameCommand, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_frameCommand(std::move(frameCommand))
{
    setObjectName(QStringLiteral("Ribbon"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_bar = new compat::ui::RibbonBar(this);
    m_bar->setObjectName(QStringLiteral("RibbonBar"));
    column->addWidget(m_bar);

    // The frame's buttons at the right end of the tab row.
    m_corner = new QWidget(this);
    m_corner->setObjectName(QStringLiteral("RibbonCorner"));
    auto* row = new QHBoxLayout(m_corner);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(2);
    // Each button is named after its command number, which is how CornerButton finds it again.
    auto corner = [this, row](int id, const QString& tip, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(m_corner);
        button->setObjectName(QString::number(id));
        button->setToolTip(tip);
        button->setIcon(style()->standardIcon(icon));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    };
    QToolButton* fonts = corner(kFontMenu, QStringLiteral("字体"), QStyle::SP_FileDialogDetailedView);
    fonts->setText(QStringLiteral("字体"));
    fonts->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fonts->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(fonts);
    for (const auto& choice : kFontChoices) {
        QAction* action = menu->addAction(Text(choice.text));
        action->setObjectName(QString::number(choice.id));
        action->setCheckable(true);
        const int id = choice.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_frameCommand && !m_shutdown)
                m_frameCommand(id);
        });
    }
    // The actions are not exclusive and a click toggles its own tick, so all ticks are set anew
    // each time the menu opens. With a font height of 13 only 32786 is ticked.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Checked: the choice whose height is the ribbon's font height.
        for (const auto& choice : kFontChoices)
            if (auto* action = menu->findChild<QAction*>(QString::number(choice.id)))
                action->setChecked(choice.height == m_fontHeight);
    });
    fonts->setMenu(menu);
    for (auto [id, tip, icon] :
         {std::tuple{kUserManual, QStringLiteral("软件使用手册"), QStyle::SP_DialogHelpButton},
          std::tuple{kAbout, QStringLiteral("关于"), QStyle::SP_MessageBoxInformation}}) {
        QToolButton* button = corner(id, tip, icon);
        // The capture makes a copy of its own, since id is a structured binding that lives only
        // for this pass of the loop.
        connect(button, &QToolButton::clicked, this, [this, id = id] {
            if (m_frameCommand && !m_shutdown)
                m_frameCommand(id);
        });
    }
    m_corner->adjustSize();
    // The corner is in no layout and overlaps the bar, so it has to be raised to stay visible and
    // clickable.
    m_corner->raise();
}

ManagerRibbon::~ManagerRibbon()
{
    // The tools go first (their buttons' callbacks point into them), then the manager forgets the tabs of
    // this widget.
    m_tools.reset();
    // Without a Build the manager was given no bar by this widget, so there is nothing to take
    // back.
    if (m_built)
        m_manager.Destroy();
}

// A second call changes nothing and returns false.
bool ManagerRibbon::Build(IToolbar* begin, ToolHostServices tools)
{
    if (m_built)
        return false;
    m_built = true;
    m_manager.BuildRibbon(m_bar);
    m_manager.SetToolbarHandler(L"Begin", begin);
    m_manager.SelectToolbar(L"Begin");
    Remember(L"Begin");
    // Set before the services move into the tool host, so that the tools reach the same manager as
    // this ribbon.
    tools.toolbar = &m_manager;
    m_tools = std::make_unique<ToolHost>(std::move(tools));
    m_tools->LoadTools();
    m_bar->RunUpdatePass();
    PlaceCorner();
    return true;
}

// Each key is kept once, so Tabs cannot list it twice. Removing a toolbar leaves its key here; the
// queries pass over keys for which the manager has no tab.
void ManagerRibbon::Remember(const std::wstring& key)
{
    if (std::find(m_keys.begin(), m_keys.end(), key) == m_keys.end())
        m_keys.push_back(key);
}

void ManagerRibbon::SetToolbarHandler(const std::wstring& key, IToolbar* handler)
{
    if (m_shutdown)
        return;
    Remember(key);
    m_manager.SetToolbarHandler(key, handler);
}

void ManagerRibbon::ShowToolbar(const std::wstring& key)
{
    if (m_shutdown)
        return;
    Remember(key);
    m_manager.ShowToolbar(key);
    RefreshTabs();
}

void ManagerRibbon::RemoveToolbar(const std::wstring& key)
{
    if (m_shutdown)
        return;
    m_manager.RemoveToolbar(key);
    RefreshTabs();
}

void ManagerRibbon::RefreshTabs()
{
    // The tab bar lays out a tab made visible again only when it is resized: without this the tab shows
    // with no width until the window's size changes.
    if (auto* tabs = m_bar->findChild<QTabBar*>()) {
        // Old and new size are equal: only the event is wanted, not a real change of size. It is
        // sent synchronously, so an event on the stack is enough.
        QResizeEvent event(tabs->size(), tabs->size());
        QCoreApplication::sendEvent(tabs, &event);
        tabs->update();
    }
}

void ManagerRibbon::SelectToolbar(const std::wstring& key)
{
    if (m_shutdown)
        return;
    Remember(key);
    m_manager.SelectToolbar(key);
    RefreshTabs();
}

// The height is also kept for the ticks in the font menu.
void ManagerRibbon::SetFontHeight(int pixels)
{
    m_fontHeight = pixels;
    QFont font = m_bar->font();
    font.setPixelSize(pixels);
    m_bar->setFont(font);
    PlaceCorner();
}

void ManagerRibbon::Shutdown()
{
    if (m_shutdown)
        return;
    // Set before the tools are unloaded, so toolbar calls that reach this widget during the
    // unloading are already ignored. The tool host itself lives on until the destructor.
    m_shutdown = true;
    m_bar->SetUpdateInterval(0);
    m_bar->setEnabled(false);
    if (m_tools)
        m_tools->UnloadTools();
}

// Lists the visible tabs from left to right, not in the order their keys became known. Each key is
// paired with its position and sorted by it: "Begin" at 0, A at 2 and B at 1 give "Begin", B, A.
std::vector<std::wstring> ManagerRibbon::Tabs() const
{
    std::vector<std::pair<int, std::wstring>> shown;
    for (const auto& key : m_keys) {
        compat::ui::RibbonTab* tab = m_manager.TabOf(key);
        if (!tab || !tab->IsVisible())
            continue;
        for (int i = 0; i < m_bar->TabCount(); ++i)
            if (m_bar->Tab(i) == tab)
                shown.emplace_back(i, key);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::wstring> keys;
    for (auto& [index, key] : shown)
        keys.push_back(std::move(key));
    return keys;
}

// Empty when no tab is selected or the selected one belongs to no known key.
std::wstring ManagerRibbon::SelectedTab() const
{
    compat::ui::RibbonTab* selected = m_bar->SelectedTab();
    for (const auto& key : m_keys)
        if (selected && m_manager.TabOf(key) == selected)
            return key;
    return {};
}

compat::ui::RibbonControl* ManagerRibbon::Control(const std::wstring& key, int layoutId) const
{
    const ToolbarTabRecord* record = m_manager.Record(key);
    compat::ui::RibbonTab* tab = m_manager.TabOf(key);
    if (!record || !tab)
        return nullptr;
    auto found = std::find(record->layoutIds.begin(), record->layoutIds.end(), layoutId);
    if (found == record->layoutIds.end())
        return nullptr;
    // A control's id is the tab's base id plus the position of its layout id. With base 1000 and
    // layout ids 5, 9, 12, layout id 9 gives 1001.
    const int id = record->baseId + static_cast<int>(found - record->layoutIds.begin());
    for (compat::ui::RibbonGroup* group : tab->Groups())
        for (const auto& control : group->Controls())
            if (control && control->Id() == id)
                return control.get();
    return nullptr;
}

QToolButton* ManagerRibbon::CornerButton(int id) const
{
    return m_corner->findChild<QToolButton*>(QString::number(id));
}

void ManagerRibbon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceCorner();
}

void ManagerRibbon::PlaceCorner()
{
    m_corner->adjustSize();
    // Example: a corner 120 wide in a ribbon 900 wide starts at x = 780. Its width is measured
    // again first, as it may have changed.
    m_corner->move(width() - m_corner->width(), 0);
    m_corner->raise();
}

} // namespace shell
