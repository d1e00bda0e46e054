#pragma once

// The vector display's configuration dialogs, opened beside the soft key that asked for them. Each edits
// the current settings (which write themselves to the store at every set) and tells the display what
// changed by posting a change code to it (the display's OnSettingChanged). There is no cancel: every change
// is applied as it is made. Keys come from the display (OnKey); key 113 restores the defaults where a
// dialog has them. Made by CreateConfigDlg for a dialog kind; kinds without a dialog give null.
// User-interface thread.

#include "terminal/widgets/QwDialog.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

class CQwCheckBox;
class CQwComboBox;
class CQwNumberEdit;
class CQwRadioBox;
class CVectorConfig;
class CVectorDlg;
class IStrResManager;
class QLabel;
class QwInfo;
struct DisplayHostEntries;

class CConfigDlg : public CQwDialog {
public:
    // Dialog kinds (the wParam of the open request).
    enum Kind : int { kObject = 1, kNumeric = 2, kUMagKind = 3, kIMagKind = 4, kFormat = 7, kItem = 8 };

    explicit CConfigDlg(QWidget* parent);

    virtual bool Apply() = 0;
    void SetSettings(CVectorConfig* settings, CVectorConfig* defaults);
    void SetOwner(CVectorDlg* owner) { m_owner = owner; }
    virtual int GetKind() const = 0;
    void SetHost(const DisplayHostEntries* entries) { m_host = entries; }
    void SetRecord(const QwInfo* record) { m_record = record; }
    void SetTextResources(IStrResManager* texts) { m_texts = texts; }
    void SetItemIndex(int index) { m_index = index; }
    int GetItemIndex() const { return m_index; }
    int OnKey(int key) { return OnTerminalKey(key); }
    void SetTextByIndex(const char* id, std::uint32_t index, const char* suffix = nullptr);
    void SetTextByName(const char* id, const char* name, const char* suffix = nullptr);
    // The default key's work.
    virtual void Reset() {}
    void LoadDefaults() override { Reset(); }
    // Builds the controls from the settings; called once, after the setters above.
    virtual void InitDialog() = 0;

protected:
    // Posts a change code to the owner display.
    void post(int change);
    QLabel* addLabel(const char* id, const QRect& at);
    CQwRadioBox* addRadio(const char* id, const QString& text, const QRect& at);
    CQwNumberEdit* addMagEdit(const char* id, const QRect& at);

    int m_index = 0;
    CVectorConfig* m_settings = nullptr;
    CVectorConfig* m_defaults = nullptr;
    QPointer<CVectorDlg> m_owner;
    const DisplayHostEntries* m_host = nullptr;
    const QwInfo* m_record = nullptr;
    IStrResManager* m_texts = nullptr;
};

// Kind 1: the wiring group of each vector entry, one combo box each.
class CObjectCfgDlg final : public CConfigDlg {
public:
    using CConfigDlg::CConfigDlg;
    bool Apply() override;
    int GetKind() const override { return kObject; }
    void InitDialog() override;

private:
    CQwComboBox* m_combos[2] = {};
};

// Kind 2: the read-out of both entries on or off.
class CNumericCfgDlg final : public CConfigDlg {
public:
    using CConfigDlg::CConfigDlg;
    bool Apply() override;
    int GetKind() const override { return kNumeric; }
    void InitDialog() override;
    void Reset() override;

private:
    void select(int selection);
    CQwRadioBox* m_buttons[2] = {};
};

// Kinds 3 and 4: the current entry's voltage or current magnification.
class CMagCfgDlg final : public CConfigDlg {
public:
    static constexpr int kNoticeGap = 100; // milliseconds between applied notices

    CMagCfgDlg(QWidget* parent, int kind);
    ~CMagCfgDlg() override;
    bool Apply() override;
    int GetKind() const override { return m_kind; }
    void InitDialog() override;
    CQwNumberEdit* Edit() const { return m_edit; }
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

private:
    int m_kind;
    CQwNumberEdit* m_edit = nullptr;
    std::int64_t m_lastNotice = -1000;
    QTimer m_deferred;
    std::function<std::int64_t()> m_clock;
};

// Kind 7: one or two diagrams.
class CVectorFormat final : public CConfigDlg {
public:
    using CConfigDlg::CConfigDlg;
    bool Apply() override;
    int GetKind() const override { return kFormat; }
    void InitDialog() override;
    void Reset() override;

private:
    CQwRadioBox* m_buttons[2] = {};
};

// Kind 8: everything of one vector entry: its group, both magnifications and their link.
class CVectorItemDlg final : public CConfigDlg {
public:
    static constexpr int kMagTimer = 100; // milliseconds after the last edit change

    explicit CVectorItemDlg(QWidget* parent);
    ~CVectorItemDlg() override;
    bool Apply() override { return true; }
    int GetKind() const override { return kItem; }
    void InitDialog() override;
    void Reset() override;
    void ApplyMags();

    CQwNumberEdit* VoltageEdit() const { return m_voltage; }
    CQwNumberEdit* CurrentEdit() const { return m_current; }
    CQwCheckBox* SyncBox() const { return m_sync; }
    CQwRadioBox* ObjectButton(int k) const { return m_objects[k]; }
    bool MagTimerActive() const { return m_magTimer.isActive(); }

private:
    void fill();
    void checkObject(std::int32_t object);
    void objectClicked();
    static void show(CQwNumberEdit* edit, float value);

    CQwRadioBox* m_objects[3] = {};
    CQwNumberEdit* m_voltage = nullptr;
    CQwNumberEdit* m_current = nullptr;
    CQwCheckBox* m_sync = nullptr;
    bool m_busy = false;
    QTimer m_magTimer;
};

// The dialog of a kind, not yet initialised; null for a kind without one.
CConfigDlg* CreateConfigDlg(int kind, QWidget* parent);
