#pragma once

// The ribbon of the main window, for Qt Widgets: tabs of groups of controls, read from the toolkit's XML
// command-bar layout (Settings > CommandBars > CommandBars > CommandBar Class="CXTPRibbonBar" > Tabs > Tab >
// Groups > Group > Controls > Control, and pop-up bars as further CommandBar elements with a BarID).
//
// The ribbon knows command ids only. A used control reaches the command sink with its id; the update pass
// (a short timer, and once after every command) asks the update sink for the state of every control of the
// selected tab and applies what comes back. Who owns which id is the business of whoever sets the sinks.
// Everything runs on the user-interface thread.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QCheckBox;
class QRadioButton;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QHBoxLayout;

#define COMPAT_UI_EXPORT __attribute__((visibility("default")))

namespace compat::ui {

class RibbonBar;
class RibbonPopupBar;

enum class ControlKind { Button, Popup, SplitPopup, CheckBox, ComboBox, Gallery, Label, Edit, Radio };

// How a control was used, as the command's notification code tells it: a click or a selection, an edit
// that lost the focus, or one of an edit's spin buttons.
enum ControlCode { kCodeUsed = 1, kCodeEditDone = 512, kCodeSpinUp = 4104, kCodeSpinDown = 4105 };

// One colour of a colour gallery: the colour as 0x00BBGGRR (the value the gallery's command hands over)
// and its name (the cell's tooltip).
struct GalleryColor {
    unsigned bgr;
    const char* name;
};
// The two tables a colour gallery shows: the theme's colours and the standard colours, ten each, a row
// of cells apiece.
COMPAT_UI_EXPORT extern const GalleryColor kThemeColors[10];
COMPAT_UI_EXPORT extern const GalleryColor kStandardColors[10];
constexpr int kGalleryCell = 17; // side of a gallery cell, in pixels

// What one round of the update pass says about one control. The ribbon fills the current state, the
// update sink changes what it wants, the ribbon applies it.
struct ControlState {
    int id = 0;
    bool enabled = true;
    int checked = 0; // 0 unchecked, 1 checked, 2 indeterminate
    bool textSet = false;
    std::wstring text;
};

// One control of a group or of a pop-up bar. Owned by its group or bar; its action (what FindControl
// hands out) is owned by the ribbon widget and carries a pointer back to the control.
class COMPAT_UI_EXPORT RibbonControl {
public:
    RibbonControl(RibbonBar& bar, ControlKind kind, int id, const QString& caption, const QString& tooltip);
    ~RibbonControl();
    RibbonControl(const RibbonControl&) = delete;
    RibbonControl& operator=(const RibbonControl&) = delete;

    // The control behind an action that FindControl returned, or null.
    static RibbonControl* FromAction(const QAction* action);

    int Id() const { return m_id; }
    void SetId(int id);
    ControlKind Kind() const { return m_kind; }
    QAction* Action() const { return m_action; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    void SetIcon(const QIcon& icon);
    QIcon Icon() const;
    bool IsLarge() const { return m_large; }
    // The pop-up bar that the control opens (pop-ups, galleries, combo-box lists), or null.
    RibbonPopupBar* PopupBar() const { return m_popup; }
    // The widget that shows the control in its group (null for a control of a pop-up bar).
    QWidget* Widget() const { return m_widget; }
    QComboBox* ComboBox() const;
    QCheckBox* CheckBox() const;
    QRadioButton* RadioButton() const;
    // How the control was last used (ControlCode): the notification code of the command it sends.
    int LastCode() const { return m_lastCode; }

    ControlState State() const;
    void Apply(const ControlState& state);

    // Galleries (and pop-ups): items in the control's pop-up, under section labels. Using an item makes it
    // the selected one and sends the control's own command; the owner reads the selection then.
    void AddGallerySection(const QString& label);
    void AddGalleryItem(const QIcon& icon, const QString& text, int value);
    // A colour gallery: "Theme Colors" over the theme colours, "Standard Colors" over the standard ones,
    // each colour a 17 x 17 cell whose value is its 0x00BBGGRR colour. The cells' actions are named
    // "item<value>" as a plain item's is.
    void FillColorGallery();
    int SelectedGalleryItem() const { return m_selected; }
    void SetSelectedGalleryItem(int value) { m_selected = value; }

private:
    friend class RibbonBar;
    friend class RibbonGroup;
    friend class RibbonPopupBar;

    void Use(int code);
    void AddGalleryRow(const GalleryColor* colors, int count);

    RibbonBar& m_bar;
    ControlKind m_kind;
    int m_id;
    bool m_large = true;
    int m_selected = -1;
    int m_lastCode = kCodeUsed;
    QAction* m_action = nullptr;
    QWidget* m_widget = nullptr;
    RibbonPopupBar* m_popup = nullptr; // owned by the ribbon
};

// A pop-up bar: the menu of a pop-up control, the item list of a combo box or the items of a gallery.
class COMPAT_UI_EXPORT RibbonPopupBar {
public:
    RibbonPopupBar(RibbonBar& bar, int barId);
    ~RibbonPopupBar();

    int BarId() const { return m_barId; }
    const std::vector<std::unique_ptr<RibbonControl>>& Controls() const { return m_controls; }
    // The first control of the bar (or of a bar it opens) with that command id, or null.
    RibbonControl* FindControl(int id) const;
    // Plain list items (combo boxes and galleries); a pop-up menu has controls instead.
    const std::vector<QString>& Items() const { return m_items; }
    QMenu* Menu() const { return m_menu.get(); }

    // popup: the bar the control opens as its submenu, or null.
    RibbonControl* AddControl(ControlKind kind, int id, const QString& caption, const QString& tooltip,
                              RibbonPopupBar* popup = nullptr);
    void AddItem(const QString& item);

private:
    RibbonBar& m_bar;
    int m_barId;
    std::vector<std::unique_ptr<RibbonControl>> m_controls;
    std::vector<QString> m_items;
    std::unique_ptr<QMenu> m_menu;
};

// A group of a tab: its controls, its caption underneath and the option button in its corner (hidden
// until it gets a command id).
class COMPAT_UI_EXPORT RibbonGroup : public QWidget {
public:
    RibbonGroup(RibbonBar& bar, int id, const QString& caption, QWidget* parent);
    ~RibbonGroup() override;

    int Id() const { return m_id; }
    QString Caption() const;
    const std::vector<std::unique_ptr<RibbonControl>>& Controls() const { return m_controls; }
    // spin: an edit gets spin buttons beside it.
    RibbonControl* AddControl(ControlKind kind, int id, const QString& caption, const QString& tooltip,
                              bool large, RibbonPopupBar* popup, bool spin = false);
    // The option button; its id is 0 (and the button hidden) until SetOptionId.
    QToolButton* OptionButton() const { return m_option; }
    int OptionId() const { return m_optionId; }
    void SetOptionId(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RibbonBar& m_bar;
    int m_id;
    QLabel* m_caption = nullptr;
    QToolButton* m_option = nullptr;
    int m_optionId = 0;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_smallColumn = nullptr; // the column small controls are stacked into (three per column)
    int m_smallCount = 0;
    QButtonGroup* m_radios = nullptr; // the run of radio buttons being added: one of them is on
    std::vector<std::unique_ptr<RibbonControl>> m_controls;
};

// A tab: its caption, its groups in order, its visibility and the item data its owner hangs on it.
class COMPAT_UI_EXPORT RibbonTab {
public:
    RibbonTab(int id, const QString& caption, QWidget* page) : m_id(id), m_caption(caption), m_page(page) {}

    int Id() const { return m_id; }
    QString Caption() const { return m_caption; }
    QWidget* Page() const { return m_page; }
    const std::vector<RibbonGroup*>& Groups() const { return m_groups; }
    RibbonGroup* FindGroup(int id) const;
    bool IsVisible() const { return m_visible; }
    void* ItemData() const { return m_data; }
    void SetItemData(void* data) { m_data = data; }

private:
    friend class RibbonBar;
    int m_id;
    QString m_caption;
    QWidget* m_page;
    std::vector<RibbonGroup*> m_groups; // widgets owned by the page
    bool m_visible = true;
    void* m_data = nullptr;
};

// The ribbon widget: put it at the top of the main window.
class COMPAT_UI_EXPORT RibbonBar : public QWidget {
public:
    // A used control: its command id and the control (null for a group's option button).
    using CommandSink = std::function<void(int id, RibbonControl* control)>;
    // One control's state in the update pass.
    using UpdateSink = std::function<void(ControlState& state)>;

    explicit RibbonBar(QWidget* parent = nullptr);
    ~RibbonBar() override;

    // Replaces the tabs with those of a layout (UTF-8 XML). False, with the reason in error, when the
    // text does not parse or holds no ribbon bar; the ribbon is then empty.
    bool LoadLayout(const std::string& xml, std::string* error = nullptr);

    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    RibbonTab* Tab(int index) const;
    RibbonTab* SelectedTab() const;
    void SetTabVisible(RibbonTab* tab, bool visible);
    void SelectTab(RibbonTab* tab);

    // A group at the end of a tab; the existing one when the tab has a group with that id.
    RibbonGroup* AddGroup(RibbonTab* tab, int id, const QString& caption);
    // A large button at the end of a group, with exactly the icon given (none for a null icon).
    RibbonControl* AddButton(RibbonGroup* group, int id, const QString& caption, const QString& tooltip,
                             const QIcon& icon);

    // The image manager: icon k of strip (square icons of the strip's height side by side) shows on
    // every control whose command id is ids[k]; entries of 0 name no control. Later calls add to it.
    void SetIcons(const QPixmap& strip, const std::vector<int>& ids);
    QIcon IconFor(int id) const;

    void SetCommandSink(CommandSink sink) { m_commandSink = std::move(sink); }
    void SetUpdateSink(UpdateSink sink) { m_updateSink = std::move(sink); }
    // The update pass: every control of the selected, visible tab (and of the pop-up bars its controls
    // open) is asked through the update sink. Runs on a 100 ms timer and after each command.
    void RunUpdatePass();
    void SetUpdateInterval(int milliseconds);

    // Called by the controls and option buttons.
    void Fire(int id, RibbonControl* control);
    void ControlCreated(RibbonControl* control);

private:
    void Clear();
    void UpdateControl(RibbonControl* control, int depth);

    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<std::unique_ptr<RibbonTab>> m_tabs;
    std::vector<std::unique_ptr<RibbonPopupBar>> m_popups;
    std::vector<std::pair<int, QIcon>> m_icons; // command id -> icon, newest last
    CommandSink m_commandSink;
    UpdateSink m_updateSink;
    bool m_inPass = false;

    friend class RibbonPopupBar;
    friend class RibbonControl;
    friend class RibbonGroup;
    RibbonPopupBar* NewPopupBar(int barId);
};

} // namespace compat::ui
