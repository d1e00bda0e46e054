#pragma once

// The one frame of the property sheets (harmonic, integration and wiring settings, and the one-key
// configuration tool): a list navigator beside a stacked area whose page is created the first time it is
// shown, so that a page reads the instrument only then, and one "完 成" button. Closing sends nothing.
//
// The conventions every page keeps are written once in SheetPage: the connected test, a setting sent and
// then read back (nothing rolled back on failure), a code shown in a list, the whole-number and decimal
// checks of typed texts and the element ranges of the element lists.

#include "devprop/dialogs/DialogCommon.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace devprop {

class SheetPage : public QWidget {
public:
    // How the page's boxes look: their title and icon.
    struct Messages {
        const char* caption;
        unsigned icon;
    };

    explicit SheetPage(Messages messages);

    // The device and its controller (the controller may be null), before Init.
    void Attach(IDevice* device, device::IDevController* controller);
    // Reads the instrument and shows what it reports; run once, when the page is first shown.
    virtual void Init() = 0;

    // Whole numbers: digits only, an empty text reading 0; nullopt for anything else.
    static std::optional<int> WholeNumber(const QString& text);
    // Decimals: digits with at most one '.', an empty text reading 0.
    static std::optional<double> DecimalNumber(const QString& text);

protected:
    bool Connected() const { return IsLinked(m_device, m_controller); }
    // Not connected: the network box and nothing is sent. Otherwise the set; a failure shows "设置失败!",
    // success runs show (which reads the setting back). True when the set went through.
    bool SetAndShow(const std::function<int()>& set, const std::function<void()>& show);
    void NetworkBox() const;
    void FailedBox() const;
    void Box(const char* text) const;

    IDevice* m_device = nullptr;
    device::IDevController* m_controller = nullptr;
    Messages m_messages;
};

class SettingsSheet : public QDialog {
public:
    using PageFactory = std::function<SheetPage*()>;

    SettingsSheet(const QString& caption, QWidget* parent);
    ~SettingsSheet() override;

    void SetDevice(IDevice* device) { m_device = device; }
    IDevice* Device() const { return m_device; }

    // A page under its caption; make builds it the first time it is shown, and it gets the sheet's device
    // and that device's controller as asked for when the page was added.
    void AddPage(const QString& caption, PageFactory make);
    // Shows page i (0-based), creating it first.
    void ShowPage(int index);
    // The page once it was shown, else null.
    SheetPage* Page(int index) const;
    int PageCount() const { return static_cast<int>(m_pages.size()); }

    int exec() override;

private:
    struct Entry {
        PageFactory make;
        device::IDevController* controller = nullptr;
        SheetPage* page = nullptr;
    };

    IDevice* m_device = nullptr;
    QListWidget* m_navigator = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<Entry> m_pages;
};

} // namespace devprop
