#pragma once

// The cycle display's configuration dialogs, each opened by a soft key beside it (a balloon pointing at
// the key). Each edits one word (or one group of words) of the current settings in place, refreshes the
// labels, the table and the trends, and is closed by the controller, which then saves the settings. Keys
// reach a dialog through HandleKey; key 113 restores the word's default. User-interface thread.

#include "terminal/widgets/QwDialog.h"

#include <cstdint>
#include <vector>

class CCycControl;
class CQwCheckBox;
class CQwComboBox;
class CQwNumberEdit;
class CQwRadioBox;

class CDlgCycCommon : public CQwDialog {
public:
    explicit CDlgCycCommon(QWidget* parent) : CQwDialog(parent, false) {}

    void SetContext(int command, CCycControl* control)
    {
        m_command = command;
        m_control = control;
    }
    void SetValue(std::int32_t* value) { m_value = value; }
    // Builds the controls; false when the dialog has nothing to offer.
    virtual bool InitDialog() = 0;
    int HandleKey(int key) { return OnTerminalKey(key); }
    int Command() const { return m_command; }

protected:
    CQwRadioBox* addRadio(const QString& text, const QRect& at, int id);

    int m_command = 0;
    CCycControl* m_control = nullptr;
    std::int32_t* m_value = nullptr;
};

// Kind 5: one choice word from the choice table (sources, slopes, display type, trend count, drawing,
// graticule, scale values, labels).
class CDlgRadio final : public CDlgCycCommon {
public:
    using CDlgCycCommon::CDlgCycCommon;
    bool InitDialog() override;
    void LoadDefaults() override;
    const std::vector<CQwRadioBox*>& Buttons() const { return m_buttons; }

private:
    void choose(int item);
    std::vector<CQwRadioBox*> m_buttons; // by item; null for a source whose element is absent
};

// Kind 1: cycle count, time-out, selected column or selected row.
class CDlgCycCount final : public CDlgCycCommon {
public:
    using CDlgCycCommon::CDlgCycCommon;
    bool InitDialog() override;
    void LoadDefaults() override;
    CQwNumberEdit* Edit() const { return m_edit; }

private:
    void apply(double value);
    std::int32_t defaultValue() const;
    CQwNumberEdit* m_edit = nullptr;
};

// Kind 2: the reset confirmation.
class CDlgCycReset final : public CDlgCycCommon {
public:
    using CDlgCycCommon::CDlgCycCommon;
    bool InitDialog() override;
};

// Kind 3: the channel of the selected column; kind 4: its function.
class CDlgChannelOrFunction final : public CDlgCycCommon {
public:
    CDlgChannelOrFunction(QWidget* parent, bool functions) : CDlgCycCommon(parent), m_functions(functions) {}
    bool InitDialog() override;
    void LoadDefaults() override;

private:
    void choose(int value);
    bool m_functions;
    std::vector<CQwRadioBox*> m_buttons; // by channel or function
};

// Kind 8: the trend configuration (automatic or set by hand) and, per trace, whether it is shown, its
// element or group and its function.
class CDlgShowConfig final : public CDlgCycCommon {
public:
    using CDlgCycCommon::CDlgCycCommon;
    bool InitDialog() override;
    void LoadDefaults() override;

private:
    void sync();
    CQwRadioBox* m_auto = nullptr;
    CQwRadioBox* m_set = nullptr;
    CQwCheckBox* m_all = nullptr;
    CQwCheckBox* m_traces[7] = {};
    CQwComboBox* m_channels[7] = {};  // item data: the channel
    CQwComboBox* m_functions[7] = {}; // index: the function
};

// The dialog of a kind, a child of parent; null for a kind without one.
CDlgCycCommon* CreateCycDialog(int kind, QWidget* parent);
