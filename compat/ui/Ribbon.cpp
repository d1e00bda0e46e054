/*
 * Builds a ribbon of tabs, groups and controls from an XML layout and keeps it in step with its
 * owner through two callbacks. A user's action on a control ends in RibbonBar::Fire, which hands
 * the control's id to the command sink and then runs an update pass. The pass, also run by a timer
 * and on a change of tab, reads the state of each control of the selected tab, lets the update
 * sink alter it and applies the result. Controls of pop-up bars hang below the control that opens
 * them and are reached from it by recursion.
 */
#include "compat/ui/Ribbon.h"
#include "compat/ui/LayoutAttributes.h"

#include <pugixml.hpp>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

namespace compat::ui {

namespace {

// Name of the dynamic property in which an action carries the pointer to its RibbonControl: the
// constructor writes it, FromAction reads it and the destructor clears it.
constexpr const char* kControlProperty = "ribbonControl";
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kPopupDepth = 8; // pop-up bars opening pop-up bars: enough for any menu a person reads

// pugixml answers a missing node or attribute with an empty string, so both read as an empty
// QString. LoadLayout parses the text as UTF-8, hence the conversion.
QString Attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

struct ClassKind {
    const char* name;
    ControlKind kind;
};
// The toolkit's control classes as the layouts name them.
constexpr ClassKind kClasses[] = {
    {"CXTPControlButton", ControlKind::Button},     {"CXTPControlPopup", ControlKind::Popup},
    {"CXTPControlButtonPopup", ControlKind::Popup}, {"CXTPControlSplitButtonPopup", ControlKind::SplitPopup},
    {"CXTPControlCheckBox", ControlKind::CheckBox}, {"CXTPControlComboBox", ControlKind::ComboBox},
    {"CXTPControlGallery", ControlKind::Gallery},   {"CXTPControlLabel", ControlKind::Label},
    {"CXTPControlEdit", ControlKind::Edit},         {"CXTPControlRadioButton", ControlKind::Radio},
};

// Names are compared exactly, case included.
ControlKind KindOf(const QString& className)
{
    for (const ClassKind& entry : kClasses)
        if (className == QLatin1String(entry.name))
            return entry.kind;
    // A class outside the table, or no class at all, becomes a plain button, so the entry still
    // appears and still fires its id.
    return ControlKind::Button;
}

// These are the kinds that RibbonGroup::AddControl draws as tool buttons; the others have widgets
// of their own and are stacked in small columns.
bool IsLargeKind(ControlKind kind)
{
    return kind == ControlKind::Button || kind == ControlKind::Popup || kind == ControlKind::SplitPopup ||
           kind == ControlKind::Gallery;
}

// Accepts both forms of a layout: the controls inside a Controls element, or directly below the
// parent.
pugi::xml_node ControlsOf(const pugi::xml_node& parent)
{
    pugi::xml_node controls = parent.child("Controls");
    return controls ? controls : parent;
}

// Red sits in the low byte: 0x00C0FF gives red 255, green 192, blue 0, an orange.
QColor FromBgr(unsigned bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace

// The office theme's ten colours and the ten standard colours, as colour pickers of ribbons show them.
const GalleryColor kThemeColors[10] = {
    {0xFFFFFF, "White"}, {0x000000, "Black"},  {0xE1ECEE, "Tan"},         {0x7D491F, "Dark Blue"},
    {0xBD814F, "Blue"},  {0x4D50C0, "Red"},    {0x59BB9B, "Olive Green"}, {0xA26480, "Purple"},
    {0xC6AC4B, "Aqua"},  {0x4696F7, "Orange"},
};
// Each number serves twice, as the fill of the swatch and as the value that choosing it selects:
// Red, 0x0000FF, selects 255 and its action is named item255.
const GalleryColor kStandardColors[10] = {
    {0x0000C0, "Dark Red"},    {0x0000FF, "Red"},    {0x00C0FF, "Orange"},     {0x00FFFF, "Yellow"},
    {0x50D092, "Light Green"}, {0x50B000, "Green"},  {0xF0B000, "Light Blue"}, {0xC07000, "Blue"},
    {0x602000, "Dark Blue"},   {0xA03070, "Purple"},
};

// ---- RibbonControl ----

RibbonControl::RibbonControl(RibbonBar& bar, ControlKind kind, int id, const QString& caption,
                             const QString& tooltip)
    : m_bar(bar), m_kind(kind), m_id(id)
{
    // The bar is the action's parent, but the control deletes the action itself; a QObject deleted
    // early leaves its parent's list, so it is not deleted twice.
    m_action = new QAction(caption, &bar);
    m_action->setToolTip(tooltip.isEmpty() ? caption : tooltip);
    m_action->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
    m_action->setObjectName(QString::number(id));
    // The way in for tool buttons and menu entries, which trigger the action. Check boxes, radio
    // buttons, combo boxes and edits in a group call Use from their own widget's signals instead.
    QObject::connect(m_action, &QAction::triggered, &bar, [this] { Use(kCodeUsed); });
}

// The code is stored before Fire because the sink gets just the id and the control: it can tell a
// spin click (kCodeSpinUp) from a finished edit (kCodeEditDone) only by what the control
// remembers.
void RibbonControl::Use(int code)
{
    m_lastCode = code;
    m_bar.Fire(m_id, this);
}

RibbonControl::~RibbonControl()
{
    // Setting an invalid QVariant removes the property, so FromAction answers null for this action
    // even in code that runs while it is being deleted.
    if (m_action)
        m_action->setProperty(kControlProperty, QVariant());
    delete m_action;
}

// Actions without the property, such as the swatches of a gallery, give an empty variant, which
// converts to a null pointer; the answer for them is null.
RibbonControl* RibbonControl::FromAction(const QAction* action)
{
    if (!action)
        return nullptr;
    return static_cast<RibbonControl*>(action->property(kControlProperty).value<void*>());
}

void RibbonControl::SetId(int id)
{
    m_id = id;
    m_action->setObjectName(QString::number(id));
    if (m_widget)
        m_widget->setObjectName(QString::number(id));
    // The picture follows the id. When no strip names the new id, the old picture stays.
    QIcon icon = m_bar.IconFor(id);
    if (!icon.isNull())
        SetIcon(icon);
}

QString RibbonControl::Caption() const
{
    return m_action->text();
}

void RibbonControl::SetCaption(const QString& caption)
{
    m_action->setText(caption);
    // A check box draws its own copy of the text, while a tool button takes it from the action.
    if (auto* check = CheckBox())
        check->setText(caption);
}

void RibbonControl::SetIcon(const QIcon& icon)
{
    m_action->setIcon(icon);
}

QIcon RibbonControl::Icon() const
{
    return m_action->icon();
}

// The widget of a combo box in a group is a wrapper that holds an optional label and the box, so
// the box is searched for among its children.
QComboBox* RibbonControl::ComboBox() const
{
    // A combo box of a pop-up bar is a menu entry: it has no widget of its own.
    return m_kind == ControlKind::ComboBox && m_widget ? m_widget->findChild<QComboBox*>() : nullptr;
}

// Null also for a check box in a pop-up bar, whose check lives in its action. State and Apply rely
// on this to pick the place where the check is kept.
QCheckBox* RibbonControl::CheckBox() const
{
    return m_kind == ControlKind::CheckBox && m_widget ? qobject_cast<QCheckBox*>(m_widget) : nullptr;
}

QRadioButton* RibbonControl::RadioButton() const
{
    return m_kind == ControlKind::Radio && m_widget ? qobject_cast<QRadioButton*>(m_widget) : nullptr;
}

// The snapshot from which the update sink starts: fields it leaves alone go back through Apply as
// they were. checked is 1 for ticked, 0 for clear and 2 for a partly ticked check box.
ControlState RibbonControl::State() const
{
    ControlState state;
    state.id = m_id;
    state.enabled = m_action->isEnabled();
    if (auto* check = CheckBox())
        state.checked = check->checkState() == Qt::Checked ? 1 : check->checkState() == Qt::Unchecked ? 0 : 2;
    else if (auto* radio = RadioButton())
        state.checked = radio->isChecked() ? 1 : 0;
    else
        state.checked = m_action->isChecked() ? 1 : 0;
    return state;
}

// Writes only what differs from the current state, since the timer brings every control of the
// open tab here ten times a second by default.
void RibbonControl::Apply(const ControlState& state)
{
    if (m_action->isEnabled() != state.enabled)
        m_action->setEnabled(state.enabled);
    // Widgets other than tool buttons do not follow the action, so they are enabled and disabled
    // separately.
    if (m_widget && m_widget->isEnabled() != state.enabled)
        m_widget->setEnabled(state.enabled);
    if (auto* check = CheckBox()) {
        // The reverse of the mapping in State: 1 ticks, 0 clears, and any other number, such as 2,
        // shows the partial mark.
        Qt::CheckState wanted = state.checked == 1   ? Qt::Checked
                                : state.checked == 0 ? Qt::Unchecked
                                                     : Qt::PartiallyChecked;
        if (check->checkState() != wanted) {
            // The new check comes from the owner, so it must not go out again as a change made by
            // the user.
            QSignalBlocker blocker(check);
            check->setCheckState(wanted);
        }
    } else if (auto* radio = RadioButton()) {
        // Only the one to tick is set: ticking it clears the other of its run, and an exclusive run never
        // clears its last ticked one.
        if (state.checked != 0 && !radio->isChecked()) {
            QSignalBlocker blocker(radio);
            radio->setChecked(true);
        }
    } else if (m_kind == ControlKind::Button || m_kind == ControlKind::CheckBox ||
               m_kind == ControlKind::Radio) {
        // Buttons, and the check boxes of pop-up bars, which are checkable menu entries.
        if (state.checked != 0 && !m_action->isCheckable())
            m_action->setCheckable(true);
        // A button that has only ever been given 0 stays uncheckable and is skipped here. Once a
        // non-zero state has made it checkable it remains so, and a later 0 clears it.
        if (m_action->isCheckable() && m_action->isChecked() != (state.checked != 0)) {
            QSignalBlocker blocker(m_action);
            m_action->setChecked(state.checked != 0);
        }
    }
    // State leaves the text out, so a caption or an edit's content changes only when the sink
    // supplies one.
    if (state.textSet) {
        QString text = QString::fromStdWString(state.text);
        if (m_kind == ControlKind::Edit) {
            // The comparison matters for more than speed: setText moves the cursor to the end and
            // drops the selection, which would disturb a user in the edit at every pass.
            if (auto* edit = m_widget ? m_widget->findChild<QLineEdit*>() : nullptr;
                edit && edit->text() != text)
                edit->setText(text);
        } else if (Caption() != text) {
            SetCaption(text);
        }
    }
}

void RibbonControl::AddGallerySection(const QString& label)
{
    if (!m_popup)
        return;
    // A label of its own: menu sections show their text only in some styles.
    auto* action = new QWidgetAction(m_popup->Menu());
    auto* text = new QLabel(label);
    text->setStyleSheet(
        QStringLiteral("QLabel { font-weight: bold; background: #dde4ee; padding: 2px 6px; }"));
    action->setDefaultWidget(text);
    m_popup->Menu()->addAction(action);
}

// Needs the pop-up bar to exist, which FillColorGallery checks before it calls. The whole row is
// one menu entry whose widget holds a tool button per colour; the menu's widget action takes
// ownership of that widget.
void RibbonControl::AddGalleryRow(const GalleryColor* colors, int count)
{
    QMenu* menu = m_popup->Menu();
    auto* action = new QWidgetAction(menu);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(3);
    for (int i = 0; i < count; ++i) {
        const int value = static_cast<int>(colors[i].bgr);
        QPixmap swatch(kGalleryCell, kGalleryCell);
        swatch.fill(FromBgr(colors[i].bgr));
        {
            // The inner block ends the painter before the pixmap is made into an icon. A one-pixel
            // outline reaches one pixel beyond the given width and height, hence the minus one to
            // keep the right and bottom edges inside the swatch.
            QPainter painter(&swatch);
            painter.setPen(QColor(0xa0, 0xa0, 0xa0));
            painter.drawRect(0, 0, kGalleryCell - 1, kGalleryCell - 1);
        }
        auto* cell = new QAction(QIcon(swatch), QString::fromLatin1(colors[i].name), menu);
        cell->setObjectName(QStringLiteral("item%1").arg(value));
        // A click on a button inside a widget action does not close the menu, so it is hidden
        // here. The selection is stored before Use, because the command sink runs inside that call
        // and may ask for it.
        QObject::connect(cell, &QAction::triggered, &m_bar, [this, menu, value] {
            menu->hide();
            m_selected = value;
            Use(kCodeUsed);
        });
        auto* button = new QToolButton;
        button->setDefaultAction(cell);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kGalleryCell, kGalleryCell));
        button->setFixedSize(kGalleryCell + 4, kGalleryCell + 4);
        layout->addWidget(button);
    }
    action->setDefaultWidget(row);
    menu->addAction(action);
}

void RibbonControl::FillColorGallery()
{
    if (!m_popup)
        return;
    AddGallerySection(QStringLiteral("Theme Colors"));
    AddGalleryRow(kThemeColors, static_cast<int>(std::size(kThemeColors)));
    AddGallerySection(QStringLiteral("Standard Colors"));
    AddGalleryRow(kStandardColors, static_cast<int>(std::size(kStandardColors)));
}

// A plain menu entry, so the menu closes by itself when it is chosen. As with the swatches, the
// value is stored first and the command then fires under the gallery's id, not under one of the
// entry's own.
void RibbonControl::AddGalleryItem(const QIcon& icon, const QString& text, int value)
{
    if (!m_popup)
        return;
    QAction* item = m_popup->Menu()->addAction(icon, text);
    item->setObjectName(QStringLiteral("item%1").arg(value));
    QObject::connect(item, &QAction::triggered, &m_bar, [this, value] {
        m_selected = value;
        Use(kCodeUsed);
    });
}

// ---- RibbonPopupBar ----

RibbonPopupBar::RibbonPopupBar(RibbonBar& bar, int barId) : m_bar(bar), m_barId(barId)
{
    // The menu has no parent widget; this object alone owns it, and the buttons and actions that
    // open it merely refer to it.
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("bar%1").arg(barId));
    // The pop-up's controls get their state when it opens, as the ribbon's own do on the timer.
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, &bar, [this] {
        for (const auto& control : m_controls)
            m_bar.UpdateControl(control.get(), 0);
    });
}

RibbonPopupBar::~RibbonPopupBar() = default;

// Two passes, so that a control of this bar wins over one with the same id in a submenu. Submenus
// are then searched depth first in the order of their controls; null when the id is nowhere below.
RibbonControl* RibbonPopupBar::FindControl(int id) const
{
    for (const auto& control : m_controls) {
        if (control->Id() == id)
            return control.get();
    }
    for (const auto& control : m_controls) {
        if (control->PopupBar() && control->PopupBar() != this)
            if (RibbonControl* found = control->PopupBar()->FindControl(id))
                return found;
    }
    return nullptr;
}

// Controls of a pop-up bar get no widget: the menu shows the action itself, so check and radio
// entries need a checkable action to carry their state. A given popup turns the entry into a
// submenu.
RibbonControl* RibbonPopupBar::AddControl(ControlKind kind, int id, const QString& caption,
                                          const QString& tooltip, RibbonPopupBar* popup)
{
    auto control = std::make_unique<RibbonControl>(m_bar, kind, id, caption, tooltip);
    control->m_large = false;
    if (popup) {
        // A submenu; linked to the control so that searches and the update pass reach its controls.
        popup->Menu()->setTitle(caption);
        control->Action()->setMenu(popup->Menu());
        control->m_popup = popup;
    }
    if (kind == ControlKind::CheckBox || kind == ControlKind::Radio)
        control->Action()->setCheckable(true);
    m_menu->addAction(control->Action());
    m_bar.ControlCreated(control.get());
    // The vector holds owning pointers, so its growth does not move the controls and the returned
    // pointer stays good.
    m_controls.push_back(std::move(control));
    return m_controls.back().get();
}

// Items are the entries of a combo box that names this bar. RibbonGroup::AddControl copies them
// once, when it makes the box, so they must be added before that.
void RibbonPopupBar::AddItem(const QString& item)
{
    m_items.push_back(item);
}

// ---- RibbonGroup ----

RibbonGroup::RibbonGroup(RibbonBar& bar, int id, const QString& caption, QWidget* parent)
    : QWidget(parent), m_bar(bar), m_id(id)
{
    setObjectName(QStringLiteral("group%1").arg(id));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setSpacing(2);
    outer->addLayout(m_row, 1);
    auto* bottom = new QHBoxLayout;
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("color: #555;"));
    bottom->addWidget(m_caption, 1);
    // The small corner button stays hidden until SetOptionId gives it an id. It has no
    // RibbonControl behind it, which is why its command reaches the sink with a null control.
    m_option = new QToolButton(this);
    m_option->setText(QStringLiteral("↘"));
    m_option->setAutoRaise(true);
    m_option->setFixedSize(14, 14);
    m_option->hide();
    QObject::connect(m_option, &QToolButton::clicked, this, [this] {
        if (m_optionId != 0)
            m_bar.Fire(m_optionId, nullptr);
    });
    bottom->addWidget(m_option);
    outer->addLayout(bottom);
}

void RibbonGroup::paintEvent(QPaintEvent*)
{
    // The separator line on the group's right, as ribbons draw it.
    QPainter painter(this);
    painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

RibbonGroup::~RibbonGroup() = default;

QString RibbonGroup::Caption() const
{
    return m_caption->text();
}

// Zero means no option button: it is hidden, and the click handler ignores zero as well.
void RibbonGroup::SetOptionId(int id)
{
    m_optionId = id;
    m_option->setObjectName(QString::number(id));
    m_option->setVisible(id != 0);
}

// Makes the control, then the widget for its kind, then places the widget: a large one straight in
// the group's row, small ones stacked in columns of up to three. popup supplies the menu of a
// pop-up or gallery and the entries of a combo box; spin matters for edits alone. The group owns
// the returned control.
RibbonControl* RibbonGroup::AddControl(ControlKind kind, int id, const QString& caption,
                                       const QString& tooltip, bool large, RibbonPopupBar* popup, bool spin)
{
    // A gallery that names no bar still needs a pop-up for its items.
    if (!popup && kind == ControlKind::Gallery)
        popup = m_bar.NewPopupBar(-1);
    auto control = std::make_unique<RibbonControl>(m_bar, kind, id, caption, tooltip);
    RibbonControl* made = control.get();
    made->m_large = large;
    made->m_popup = popup;
    QWidget* widget = nullptr;
    switch (kind) {
    case ControlKind::CheckBox: {
        auto* check = new QCheckBox(caption);
        check->setToolTip(made->Action()->toolTip());
        // clicked comes from the user, not from setCheckState, so the states that Apply writes do
        // not fire the command.
        QObject::connect(check, &QCheckBox::clicked, &m_bar, [made] { made->Use(kCodeUsed); });
        widget = check;
        break;
    }
    case ControlKind::Radio: {
        auto* radio = new QRadioButton(caption);
        radio->setToolTip(made->Action()->toolTip());
        // Radio buttons next to each other are one choice; the run ends at any other control.
        if (!m_radios) {
            m_radios = new QButtonGroup(this);
            m_radios->setExclusive(true);
        }
        m_radios->addButton(radio);
        QObject::connect(radio, &QRadioButton::clicked, &m_bar, [made] { made->Use(kCodeUsed); });
        widget = radio;
        break;
    }
    case ControlKind::ComboBox: {
        widget = new QWidget;
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!caption.isEmpty())
            layout->addWidget(new QLabel(caption));
        auto* combo = new QComboBox;
        combo->setToolTip(made->Action()->toolTip());
        if (popup)
            for (const QString& item : popup->Items())
                combo->addItem(item);
        // activated is sent for a user's choice, also when the same entry is chosen again, and not
        // when code sets the index.
        QObject::connect(combo, &QComboBox::activated, &m_bar, [made] { made->Use(kCodeUsed); });
        layout->addWidget(combo);
        break;
    }
    case ControlKind::Label:
        widget = new QLabel(caption);
        break;
    case ControlKind::Edit: {
        widget = new QWidget;
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!caption.isEmpty())
            layout->addWidget(new QLabel(caption));
        auto* edit = new QLineEdit;
        // Sent on the enter key and when the edit loses the focus, so the command fires once the
        // user is done and not at every key.
        QObject::connect(edit, &QLineEdit::editingFinished, &m_bar, [made] { made->Use(kCodeEditDone); });
        layout->addWidget(edit);
        if (spin) {
            // The spin buttons only say which way: their owner steps the value and writes it back.
            auto* buttons = new QVBoxLayout;
            buttons->setSpacing(0);
            for (int code : {kCodeSpinUp, kCodeSpinDown}) {
                auto* button = new QToolButton;
                button->setObjectName(code == kCodeSpinUp ? QStringLiteral("spinUp")
                                                          : QStringLiteral("spinDown"));
                button->setArrowType(code == kCodeSpinUp ? Qt::UpArrow : Qt::DownArrow);
                button->setFixedSize(16, 10);
                // Holding the button down repeats the click, and each repeat is a command of its
                // own.
                button->setAutoRepeat(true);
                QObject::connect(button, &QToolButton::clicked, &m_bar, [made, code] { made->Use(code); });
                buttons->addWidget(button);
            }
            layout->addLayout(buttons);
        }
        break;
    }
    // Buttons, pop-ups, split pop-ups and galleries. The action supplies text, icon, tooltip and
    // enabled state, and its trigger leads to Use, so no signal of the button needs connecting.
    default: {
        auto* button = new QToolButton;
        button->setDefaultAction(made->Action());
        button->setAutoRaise(true);
        if (large) {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(kLargeIcon, kLargeIcon));
            button->setMinimumWidth(48);
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIconSize(QSize(kSmallIcon, kSmallIcon));
        }
        // A split pop-up fires its command on the main part and opens the menu from the arrow; the
        // other kinds open the menu wherever they are clicked. A plain button that names a bar
        // opens no menu, though the bar stays linked to its control.
        if (popup && kind != ControlKind::Button) {
            button->setMenu(popup->Menu());
            button->setPopupMode(kind == ControlKind::SplitPopup ? QToolButton::MenuButtonPopup
                                                                 : QToolButton::InstantPopup);
        }
        widget = button;
        break;
    }
    }
    // Ends the run of radio buttons. The button group itself lives on as a child of this group and
    // keeps its buttons exclusive; the next radio button starts a new one.
    if (kind != ControlKind::Radio)
        m_radios = nullptr;
    widget->setObjectName(QString::number(id));
    made->m_widget = widget;
    // A tool button does not follow its action's visibility as a tool bar would: an owner that hides a
    // command hides its button.
    QObject::connect(made->Action(), &QAction::visibleChanged, widget,
                     [widget, action = made->Action()] { widget->setVisible(action->isVisible()); });
    if (large) {
        m_row->addWidget(widget);
        // A large control also closes the open column, which keeps the layout's order: small,
        // large, small gives two separate columns with the large one between.
        m_smallColumn = nullptr;
    } else {
        // Four small controls in a row fill one column with three and start a second with the
        // fourth.
        if (!m_smallColumn || m_smallCount == 3) {
            m_smallColumn = new QWidget;
            auto* column = new QVBoxLayout(m_smallColumn);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(1);
            column->addStretch(1);
            m_row->addWidget(m_smallColumn);
            m_smallCount = 0;
        }
        auto* column = static_cast<QVBoxLayout*>(m_smallColumn->layout());
        // The column's last entry is its stretch, so inserting before it keeps the controls in
        // order and pushed to the top.
        column->insertWidget(column->count() - 1, widget);
        ++m_smallCount;
    }
    m_bar.ControlCreated(made);
    m_controls.push_back(std::move(control));
    return made;
}

// ---- RibbonTab ----

RibbonGroup* RibbonTab::FindGroup(int id) const
{
    for (RibbonGroup* group : m_groups)
        if (group->Id() == id)
            return group;
    return nullptr;
}

// ---- RibbonBar ----

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Tab i of the tab bar, page and m_tabs entry i belong together: LoadLayout adds all three in
    // step, Clear removes them, and hidden tabs keep their index.
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    layout->addWidget(m_tabBar);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ribbonPages"));
    m_pages->setFixedHeight(92);
    m_pages->setStyleSheet(
        QStringLiteral("QStackedWidget#ribbonPages { background: #f5f6f7; "
                       "border-top: 1px solid #c8c8c8; border-bottom: 1px solid #c8c8c8; }"));
    layout->addWidget(m_pages);
    // The tab bar reports -1 when its last tab goes, hence the range check. The pass gives the
    // newly shown controls their state at once instead of at the next tick of the timer.
    QObject::connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < TabCount())
            m_pages->setCurrentWidget(m_tabs[static_cast<std::size_t>(index)]->Page());
        RunUpdatePass();
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { RunUpdatePass(); });
    m_timer->start();
}

RibbonBar::~RibbonBar()
{
    // Without sinks, a signal raised while the widgets are deleted reaches no owner: Fire finds
    // nobody to tell and the update pass returns at once.
    m_commandSink = nullptr;
    m_updateSink = nullptr;
    Clear();
}

// Empties the ribbon but keeps the icons and the sinks, so a layout loaded afterwards gets its
// pictures again from the strips already set.
void RibbonBar::Clear()
{
    // Each removal can change the current tab, and the handler would then switch pages and run an
    // update pass on a ribbon half taken down.
    QSignalBlocker blocker(m_tabBar);
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(0);
    for (auto& tab : m_tabs) {
        // removeWidget only takes the page out of the stack and does not delete it.
        m_pages->removeWidget(tab->Page());
        delete tab->Page(); // the groups and their controls go with it
    }
    m_tabs.clear();
    // The pop-up bars go last, because the controls deleted with the pages hold plain pointers to
    // them.
    m_popups.clear();
}

// The bar owns every pop-up bar until Clear; the returned pointer is a reference and must not be
// deleted.
RibbonPopupBar* RibbonBar::NewPopupBar(int barId)
{
    m_popups.push_back(std::make_unique<RibbonPopupBar>(*this, barId));
    return m_popups.back().get();
}

namespace {

// Builds the controls of one Controls list into a group or a pop-up bar.
class LayoutReader {
public:
    LayoutReader(RibbonBar& bar, const std::map<int, pugi::xml_node>& bars,
                 RibbonPopupBar* (*make)(RibbonBar&, int))
        : m_bar(bar), m_bars(bars), m_make(make)
    {
    }

    // The pop-up bar a control names, built afresh for it (or null). A bar never opens inside itself: a
    // layout whose bars name each other in a circle would otherwise multiply its menus at every level.
    RibbonPopupBar* PopupFor(const pugi::xml_node& control, int depth)
    {
        // Null when the control names no bar, names one the layout does not define, is already
        // eight levels down, or names a bar that is still being built. With bar 5 opening 6 and 6
        // opening 5, the inner 5 gets no menu. Two controls that name the same bar get a menu
        // each.
        int barId = IntAttr(control, "CommandBarId", -1);
        auto found = m_bars.find(barId);
        if (barId < 0 || found == m_bars.end() || depth >= kPopupDepth ||
            std::find(m_open.begin(), m_open.end(), barId) != m_open.end())
            return nullptr;
        m_open.push_back(barId);
        RibbonPopupBar* popup = m_make(m_bar, barId);
        const pugi::xml_node& node = found->second;
        if (pugi::xml_node items = node.child("Items")) {
            // The toolkit writes Count and then one attribute per item: a count beyond the attributes
            // there are (a damaged layout) must not make millions of empty entries.
            const int written =
                static_cast<int>(std::distance(items.attributes_begin(), items.attributes_end()));
            // One attribute is Count itself, hence the minus one: Count 3 with only Item0 and
            // Item1 has three attributes, so two entries are read. An element without attributes
            // gives -1 and the loop does not run.
            const int count = std::min(IntAttr(items, "Count", 0), written - 1);
            for (int i = 0; i < count; ++i)
                popup->AddItem(Attr(items, ("Item" + std::to_string(i)).c_str()));
            for (pugi::xml_node item : items.children("Item"))
                popup->AddItem(Attr(item, "Caption"));
        }
        for (pugi::xml_node child : ControlsOf(node).children("Control")) {
            ControlKind kind = KindOf(Attr(child, "Class"));
            // The nested PopupFor finishes the submenu before AddControl links it, so a control is
            // never given a half-built one.
            popup->AddControl(kind, IntAttr(child, "Id", 0), Attr(child, "Caption"),
                              Attr(child, "TooltipText"), PopupFor(child, depth + 1));
        }
        // Only the bars on the current path are barred; once finished, this one may be opened
        // again from a neighbouring control.
        m_open.pop_back();
        return popup;
    }

    void Group(RibbonGroup* group, const pugi::xml_node& node)
    {
        for (pugi::xml_node child : ControlsOf(node).children("Control")) {
            ControlKind kind = KindOf(Attr(child, "Class"));
            QString style = Attr(child, "Style").toLower();
            // Style can only make a control smaller: a check box or an edit is small whatever its
            // Style says.
            bool large = IsLargeKind(kind) && style != QLatin1String("small");
            RibbonPopupBar* popup = PopupFor(child, 0);
            const bool spin = IntAttr(child, "ShowSpinButtons", 0) != 0;
            RibbonControl* made = group->AddControl(kind, IntAttr(child, "Id", 0), Attr(child, "Caption"),
                                                    Attr(child, "TooltipText"), large, popup, spin);
            int width = IntAttr(child, "Width", 0);
            if (width > 0 && made->Widget())
                made->Widget()->setMinimumWidth(width);
        }
    }

private:
    RibbonBar& m_bar;
    // The nodes are handles into the parsed document, so the document in LoadLayout must outlive
    // the reader.
    const std::map<int, pugi::xml_node>& m_bars;
    RibbonPopupBar* (*m_make)(RibbonBar&, int);
    std::vector<int> m_open; // the bars being built, outermost first
};

} // namespace

// Replaces the whole ribbon. The old one goes before the text is parsed, so after a false return
// the bar is empty; error, when given, then holds the reason. A layout with a ribbon but no tabs
// still counts as loaded.
bool RibbonBar::LoadLayout(const std::string& xml, std::string* error)
{
    Clear();
    pugi::xml_document document;
    pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        if (error)
            *error = std::string("the ribbon layout does not parse: ") + parsed.description() + " at byte " +
                     std::to_string(parsed.offset);
        return false;
    }
    pugi::xml_node ribbon;
    std::map<int, pugi::xml_node> bars;
    for (pugi::xpath_node found : document.select_nodes("//CommandBar")) {
        pugi::xml_node node = found.node();
        // The first ribbon bar found is the one built. The others are indexed by BarID for the
        // controls that open them; a bar without a usable number is left out, and the first of two
        // with the same number is kept.
        if (std::string(node.attribute("Class").value()) == "CXTPRibbonBar") {
            if (!ribbon)
                ribbon = node;
        } else {
            int barId = IntAttr(node, "BarID", -1);
            if (barId >= 0 && !bars.count(barId))
                bars.emplace(barId, node);
        }
    }
    if (!ribbon) {
        if (error)
            *error = "the ribbon layout holds no ribbon bar";
        return false;
    }
    LayoutReader reader(*this, bars, [](RibbonBar& bar, int id) { return bar.NewPopupBar(id); });
    // The tab bar makes its first tab current as soon as it is added, which is before m_tabs knows
    // that tab. The handler must not run until the tabs are complete.
    QSignalBlocker blocker(m_tabBar);
    for (pugi::xml_node tabNode : ribbon.child("Tabs").children("Tab")) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(0);
        // The closing stretch keeps the groups to the left; AddGroup relies on its being the last
        // entry of the row.
        row->addStretch(1);
        auto tab = std::make_unique<RibbonTab>(IntAttr(tabNode, "Id", -1), Attr(tabNode, "Caption"), page);
        m_pages->addWidget(page);
        m_tabBar->addTab(tab->Caption());
        RibbonTab* made = tab.get();
        m_tabs.push_back(std::move(tab));
        pugi::xml_node groups = tabNode.child("Groups");
        for (pugi::xml_node groupNode : (groups ? groups : tabNode).children("Group")) {
            // AddGroup returns the group that already has this id in the tab, so two Group
            // elements with one id fill a single group, under the first one's caption.
            RibbonGroup* group = AddGroup(made, IntAttr(groupNode, "Id", 0), Attr(groupNode, "Caption"));
            reader.Group(group, groupNode);
            // A group the layout declares invisible waits for its owner to show it.
            if (Attr(groupNode, "Visible") == QLatin1String("0"))
                group->setVisible(false);
        }
    }
    if (!m_tabs.empty()) {
        // With the signals blocked the handler does not switch the page, so tab and page are set
        // side by side.
        m_tabBar->setCurrentIndex(0);
        m_pages->setCurrentIndex(0);
    }
    return true;
}

// Null for an index out of range, which covers the -1 that an empty tab bar reports as current;
// SelectedTab is then null too.
RibbonTab* RibbonBar::Tab(int index) const
{
    if (index < 0 || index >= TabCount())
        return nullptr;
    return m_tabs[static_cast<std::size_t>(index)].get();
}

RibbonTab* RibbonBar::SelectedTab() const
{
    return Tab(m_tabBar->currentIndex());
}

void RibbonBar::SetTabVisible(RibbonTab* tab, bool visible)
{
    for (int i = 0; i < TabCount(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].get() == tab) {
            // Set before the tab bar hears of it: hiding the current tab can select another and
            // run an update pass at once, and that pass reads this flag.
            tab->m_visible = visible;
            m_tabBar->setTabVisible(i, visible);
            // A tab bar keeps a hidden tab current when no other is visible; the page then shows nothing.
            RibbonTab* selected = SelectedTab();
            m_pages->setVisible(selected && selected->IsVisible());
            return;
        }
    }
}

// The page is set here as well as in the handler, because the tab bar sends no signal when the tab
// is already current. A tab that is not in this bar changes nothing.
void RibbonBar::SelectTab(RibbonTab* tab)
{
    for (int i = 0; i < TabCount(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].get() == tab) {
            m_tabBar->setCurrentIndex(i);
            m_pages->setCurrentWidget(tab->Page());
            m_pages->setVisible(tab->IsVisible());
            return;
        }
    }
}

RibbonGroup* RibbonBar::AddGroup(RibbonTab* tab, int id, const QString& caption)
{
    if (!tab)
        return nullptr;
    if (RibbonGroup* existing = tab->FindGroup(id))
        return existing;
    // The page is the parent and owns the group; the tab's list holds plain pointers, which are
    // good until Clear deletes the page.
    auto* group = new RibbonGroup(*this, id, caption, tab->Page());
    auto* row = static_cast<QHBoxLayout*>(tab->Page()->layout());
    row->insertWidget(row->count() - 1, group); // before the closing stretch
    tab->m_groups.push_back(group);
    return group;
}

RibbonControl* RibbonBar::AddButton(RibbonGroup* group, int id, const QString& caption,
                                    const QString& tooltip, const QIcon& icon)
{
    if (!group)
        return nullptr;
    RibbonControl* control = group->AddControl(ControlKind::Button, id, caption, tooltip, true, nullptr);
    // The button's own icon, or none: an id that a strip names for another tab's control is no reason to
    // show that control's picture here.
    control->SetIcon(icon);
    return control;
}

// The strip is a row of square pictures as wide as the strip is high, and ids names them from the
// left, with 0 for a picture to skip. A strip of 64 by 16 with ids 10, 0, 12 gives 10 the first
// picture and 12 the third; the fourth has no id and is ignored.
void RibbonBar::SetIcons(const QPixmap& strip, const std::vector<int>& ids)
{
    const int size = strip.height();
    if (size <= 0)
        return;
    const int count = strip.width() / size;
    for (int k = 0; k < count && k < static_cast<int>(ids.size()); ++k) {
        if (ids[static_cast<std::size_t>(k)] == 0)
            continue;
        m_icons.emplace_back(ids[static_cast<std::size_t>(k)], QIcon(strip.copy(k * size, 0, size, size)));
    }
    // Apply to what exists; controls made later look their icon up when they are made.
    std::function<void(RibbonControl*)> apply = [&](RibbonControl* control) {
        QIcon icon = IconFor(control->Id());
        if (!icon.isNull())
            control->SetIcon(icon);
        if (RibbonPopupBar* popup = control->PopupBar())
            for (const auto& inner : popup->Controls())
                apply(inner.get());
    };
    for (const auto& tab : m_tabs)
        for (RibbonGroup* group : tab->Groups())
            for (const auto& control : group->Controls())
                apply(control.get());
}

// Searched from the newest entry back, so a later strip overrides an earlier one for the same id.
// A null icon means that no strip names the id.
QIcon RibbonBar::IconFor(int id) const
{
    for (auto it = m_icons.rbegin(); it != m_icons.rend(); ++it)
        if (it->first == id)
            return it->second;
    return {};
}

// Called by both AddControl methods, so the order of SetIcons and LoadLayout does not matter:
// existing controls get their picture there, later ones here.
void RibbonBar::ControlCreated(RibbonControl* control)
{
    QIcon icon = IconFor(control->Id());
    if (!icon.isNull())
        control->SetIcon(icon);
}

// Zero or less stops just the timer; commands, changes of tab and the opening of a pop-up bar
// still bring states up to date. A positive interval starts it again.
void RibbonBar::SetUpdateInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        m_timer->stop();
        return;
    }
    m_timer->setInterval(milliseconds);
    m_timer->start();
}

void RibbonBar::Fire(int id, RibbonControl* control)
{
    if (m_commandSink) {
        CommandSink sink = m_commandSink; // the sink may replace itself while it runs
        sink(id, control);
    }
    // Shows the effect of the command at once, for example a button that is now checked. It runs
    // for a corner button too, and does nothing when the command was fired from inside a pass.
    RunUpdatePass();
}

// depth counts the pop-up bars above the control. LayoutReader nests at most eight, so the
// controls of the innermost have depth 8, the last value this check lets through.
void RibbonBar::UpdateControl(RibbonControl* control, int depth)
{
    if (!m_updateSink || depth > kPopupDepth)
        return;
    ControlState state = control->State();
    // The sink gets the present state and changes what it wants, so an id it does not know keeps
    // its state.
    m_updateSink(state);
    state.id = control->Id(); // the sink answers for this control, whatever it did to the id
    control->Apply(state);
    if (RibbonPopupBar* popup = control->PopupBar())
        for (const auto& inner : popup->Controls())
            UpdateControl(inner.get(), depth + 1);
}

// Covers the selected tab alone, as the others get their pass when they are selected. A hidden tab
// that is still current is skipped, since its page shows nothing.
void RibbonBar::RunUpdatePass()
{
    if (m_inPass || !m_updateSink)
        return;
    RibbonTab* tab = SelectedTab();
    if (!tab || !tab->IsVisible())
        return;
    // Guards against a pass within a pass: a sink that fires a command or selects another tab
    // comes back here and returns at once. That tab's states then follow at a later pass.
    m_inPass = true;
    // Copy the group list: a handler may add groups or controls while it answers.
    std::vector<RibbonGroup*> groups = tab->Groups();
    for (RibbonGroup* group : groups) {
        // Gathered first, as the group's own list can grow, and its storage move, while the sink
        // runs. Controls added meanwhile wait for the next pass.
        std::vector<RibbonControl*> controls;
        for (const auto& control : group->Controls())
            controls.push_back(control.get());
        for (RibbonControl* control : controls)
            UpdateControl(control, 0);
    }
    m_inPass = false;
}

} // namespace compat::ui
