#include "app/shell/FrameRibbon.h"

#include "app/shell/sdk/IToolbar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

struct BeginCommand {
    int id;
    const char16_t* text;
    const char16_t* tip;
    QStyle::StandardPixmap icon;
};
// The "开始" tab's device group, with the frame's layout ids.
constexpr BeginCommand kBeginCommands[] = {
    {101, u"新建", u"创建一个新设备", QStyle::SP_FileDialogNewFolder},
    {102, u"删除", u"删除选中设备", QStyle::SP_TrashIcon},
    {106, u"搜索", u"搜索设备", QStyle::SP_FileDialogContentsView},
    {108, u"连接", u"连接选中设备", QStyle::SP_DialogApplyButton},
    {109, u"断开", u"断开选中设备", QStyle::SP_DialogCancelButton},
};

struct FontChoice {
    int id;
    const char16_t* text;
    int height;
};
constexpr FontChoice kFontChoices[] = {{32785, u"默认", 11}, {32786, u"较大", 13}, {32787, u"特大", 16}};

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

CommandBarRibbon::CommandBarRibbon(std::function<void(int)> fontCommand, QWidget* parent)
    : QWidget(parent), m_fontCommand(std::move(fontCommand))
{
    setObjectName(QStringLiteral("CommandBarRibbon"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    column->addWidget(m_tabBar);
    m_tabs.push_back({L"Begin", nullptr});
    m_tabBar->addTab(QStringLiteral("开始"));

    auto* row = new QHBoxLayout();
    row->setSpacing(2);
    for (const auto& command : kBeginCommands) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::number(command.id));
        button->setText(Text(command.text));
        button->setToolTip(Text(command.tip));
        button->setIcon(style()->standardIcon(command.icon));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumWidth(56);
        const int id = command.id;
        connect(button, &QToolButton::clicked, this, [this, id] { RunCommand(id); });
        row->addWidget(button);
        m_buttons.emplace_back(command.id, button);
    }
    auto* fonts = new QToolButton(this);
    fonts->setObjectName(QStringLiteral("147"));
    fonts->setText(QStringLiteral("字体"));
    fonts->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    fonts->setIconSize(QSize(24, 24));
    fonts->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    fonts->setAutoRaise(true);
    fonts->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(fonts);
    for (const auto& choice : kFontChoices) {
        QAction* action = menu->addAction(Text(choice.text));
        action->setObjectName(QString::number(choice.id));
        action->setCheckable(true);
        const int id = choice.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_fontCommand)
                m_fontCommand(id);
        });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Checked: the choice whose height is the ribbon's font height.
        for (const auto& choice : kFontChoices)
            if (auto* action = menu->findChild<QAction*>(QString::number(choice.id)))
                action->setChecked(choice.height == m_fontHeight);
    });
    fonts->setMenu(menu);
    row->addSpacing(12);
    row->addWidget(fonts);
    row->addStretch(1);
    column->addLayout(row);

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CommandBarRibbon::UpdatePass);
    timer->start(200);
}

CommandBarRibbon::~CommandBarRibbon() = default;

int CommandBarRibbon::IndexOf(const std::wstring& key) const
{
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].key == key)
            return static_cast<int>(i);
    return -1;
}

void CommandBarRibbon::SetToolbarHandler(const std::wstring& key, IToolbar* handler)
{
    if (int index = IndexOf(key); index >= 0) {
        m_tabs[static_cast<std::size_t>(index)].handler = handler;
        return;
    }
    // A new tab stays hidden until it is shown.
    m_tabs.push_back({key, handler});
    m_tabBar->addTab(QString::fromStdWString(key));
    m_tabBar->setTabVisible(m_tabBar->count() - 1, false);
}

void CommandBarRibbon::ShowToolbar(const std::wstring& key)
{
    if (IndexOf(key) < 0)
        SetToolbarHandler(key, nullptr);
    m_tabBar->setTabVisible(IndexOf(key), true);
}

void CommandBarRibbon::RemoveToolbar(const std::wstring& key)
{
    const int index = IndexOf(key);
    if (index <= 0)
        return; // unknown, or "Begin"
    m_tabs.erase(m_tabs.begin() + index);
    m_tabBar->removeTab(index);
}

void CommandBarRibbon::SelectToolbar(const std::wstring& key)
{
    if (int index = IndexOf(key); index >= 0) {
        m_tabBar->setTabVisible(index, true);
        m_tabBar->setCurrentIndex(index);
    }
}

void CommandBarRibbon::SetFontHeight(int pixels)
{
    m_fontHeight = pixels;
    QFont font = this->font();
    font.setPixelSize(pixels);
    setFont(font);
}

void CommandBarRibbon::Shutdown()
{
    m_shutdown = true;
}

std::vector<std::wstring> CommandBarRibbon::Tabs() const
{
    std::vector<std::wstring> keys;
    for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i)
        if (m_tabBar->isTabVisible(i))
            keys.push_back(m_tabs[static_cast<std::size_t>(i)].key);
    return keys;
}

std::wstring CommandBarRibbon::SelectedTab() const
{
    const int index = m_tabBar->currentIndex();
    return index >= 0 ? m_tabs[static_cast<std::size_t>(index)].key : std::wstring();
}

QToolButton* CommandBarRibbon::Button(int id) const
{
    for (const auto& [commandId, button] : m_buttons)
        if (commandId == id)
            return button;
    return nullptr;
}

void CommandBarRibbon::RunCommand(int id)
{
    if (m_shutdown || !m_tabs.front().handler)
        return;
    m_tabs.front().handler->OnCommand(id, nullptr, nullptr);
    UpdatePass();
}

void CommandBarRibbon::UpdatePass()
{
    IToolbar* begin = m_tabs.front().handler;
    if (m_shutdown || !begin)
        return;
    for (const auto& [id, button] : m_buttons) {
        CommandUpdate update;
        update.id = id;
        update.enabled = true;
        begin->OnUpdate(&update, nullptr);
        button->setEnabled(update.enabled);
    }
}

} // namespace shell
