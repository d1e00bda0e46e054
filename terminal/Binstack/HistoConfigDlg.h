#pragma once

// The histogram display's configuration dialogs, opened beside the soft key that asked for them (the
// display's OpenConfigDialog with the dialog kind and the key's index on the page). Each edits one value
// of the current settings, which write themselves to the store, and tells its own display which setting
// changed (PostSetting). Every change is applied as it is made; key 113 restores the default where the
// dialog has one. Made by CreateHistoConfigDlg; a kind without a dialog gives null. User-interface
// thread.

#include "terminal/items/FrameCopy.h"
#include "terminal/widgets/QwDialog.h"

#include <QPointer>

#include <array>
#include <cstdint>

class CHistogramDlg;
class CQwComboBox;
class CQwNumberEdit;
class CQwRadioBox;
class HistogramSettings;
class QLabel;
class QwInfo;

class CHistoConfigDlg : public CQwDialog {
public:
    enum Kind : int {
        kItemNo = 1,
        kFunction = 2,
        kElement = 3,
        kFormat = 4,
        kStartOrder = 5,
        kEndOrder = 6,
        kCursor = 7,
        kBarC1 = 8,
        kBarC2 = 9,
        kScale = 11
    };

    CHistoConfigDlg(QWidget* parent, int kind);

    virtual bool Apply() = 0;
    virtual void Reset() {}
    void LoadDefaults() override { Reset(); }
    // Builds the controls from the settings; once, after the setters.
    virtual void InitDialog() = 0;

    void SetSettings(HistogramSettings* settings, HistogramSettings* defaults);
    void SetOwner(CHistogramDlg* owner) { m_owner = owner; }
    void SetRecord(const QwInfo* record, const FrameCounts& counts);
    int GetKind() const { return m_kind; }
    void SetPageIndex(int index) { m_page = index; }
    int GetPageIndex() const { return m_page; }
    int OnKey(int key) { return OnTerminalKey(key); }
    // The control's text: the host's text of the name followed by the suffix; unchanged without one.
    void SetLabelText(QWidget* control, const char* name, const char* suffix);

protected:
    void post(int setting);
    QLabel* addLabel(const QString& text, const QRect& at);
    CQwRadioBox* addRadio(const QString& text, const QRect& at);

    int m_kind;
    int m_page = 0;
    HistogramSettings* m_settings = nullptr;
    HistogramSettings* m_defaults = nullptr;
    QPointer<CHistogramDlg> m_owner;
    const QwInfo* m_record = nullptr;
    FrameCounts m_counts;
};

// A choice among radio buttons: kinds 2 (function), 4 (format), 7 (cursor) and 11 (scale).
class CHistoChoiceDlg final : public CHistoConfigDlg {
public:
    using CHistoConfigDlg::CHistoConfigDlg;
    bool Apply() override;
    void Reset() override;
    void InitDialog() override;
    CQwRadioBox* Button(int k) const;
    int Buttons() const { return m_count; }

private:
    int current() const;
    void select(int k);
    std::array<CQwRadioBox*, 14> m_buttons{};
    int m_count = 0;
};

// A combo box: kinds 1 (the current trace) and 3 (the trace's element).
class CHistoComboDlg final : public CHistoConfigDlg {
public:
    using CHistoConfigDlg::CHistoConfigDlg;
    bool Apply() override;
    void Reset() override;
    void InitDialog() override;
    CQwComboBox* Combo() const { return m_combo; }

private:
    CQwComboBox* m_combo = nullptr;
};

// A number: kinds 5, 6 (start and end order) and 8, 9 (the bar cursors).
class CHistoNumberDlg final : public CHistoConfigDlg {
public:
    using CHistoConfigDlg::CHistoConfigDlg;
    // A change still pending in the edit is applied before the dialog goes.
    ~CHistoNumberDlg() override;
    bool Apply() override;
    void Reset() override;
    void InitDialog() override;
    CQwNumberEdit* Edit() const { return m_edit; }

private:
    int value() const;
    int defaultValue() const;
    void store(int value);
    CQwNumberEdit* m_edit = nullptr;
};

CHistoConfigDlg* CreateHistoConfigDlg(int kind, QWidget* parent);

// The function codes of the function dialog's buttons, in order.
inline constexpr std::int32_t kHistogramFunctions[] = {14, 15, 16, 17, 18, 19, 20,
                                                       21, 22, 25, 26, 27, 28, 29};
