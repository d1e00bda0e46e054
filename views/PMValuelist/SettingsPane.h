#pragma once

// The storage settings pane and the trigger dialog of the power-meter list view.

#include "views/PMValuelist/StoreSettings.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace pmview {

class SaveCfgDlg : public QWidget {
    Q_OBJECT
public:
    SaveCfgDlg(QWidget* parent, int model);

    const StoreSettings& Settings() const { return m_settings; }
    int Model() const { return m_settings.model; }
    // Folder default, remembered folder, ini file; then the controls show the settings.
    void OnInitialUpdate();
    // Called with 2 after a confirm (the list pane is shown) and 0 after the hidden cancel.
    void SetPaneListener(std::function<void(int)> listener) { m_showPane = std::move(listener); }
    // The controls into the settings; false (with the message shown) when a value is refused.
    bool TakeControls();
    void OnConfirm();
    void OnCancel();
    void OnStoreModeChanged(int mode);
    void OnTriggerSettings();
    void FillHarmOrderCombos();
    // Validation of one edit when it is left; false with the message shown.
    bool CheckEdit(QLineEdit* edit);
    void RefreshControls();

private:
    void InitControls();
    void EnableForMode();
    void OnItemBox(int index);
    void OnGroupBox(int group);
    void OnChannelBox();
    void OnChannelAll();
    bool CheckFolder();
    QLineEdit* NumberEdit(const char* id);

    StoreSettings m_settings;
    std::function<void(int)> m_showPane;
    std::array<QCheckBox*, kItemCount> m_items{};
    std::array<QCheckBox*, 4> m_channels{};
    std::array<QCheckBox*, 3> m_groups{};
    QCheckBox *m_channelAll, *m_split;
    QComboBox *m_orderBegin, *m_orderEnd, *m_mode;
    QLineEdit *m_hours, *m_minutes, *m_seconds, *m_counts, *m_perFile, *m_folder;
    QPushButton *m_browse, *m_trigger, *m_confirm, *m_cancel;
    bool m_filling = false;
};

// The two condition lists of trigger mode, kept in the model's settings file.
class CTrigerSetDlg : public QDialog {
    Q_OBJECT
public:
    CTrigerSetDlg(QWidget* parent, int model);

    const std::vector<TrigerCondition>& StartList() const { return m_lists[0]; }
    const std::vector<TrigerCondition>& EndList() const { return m_lists[1]; }
    // list 0 start, 1 end.
    bool Add(int list);
    void Remove(int list);
    void OnFinish();
    void LoadFromIni();
    void SaveToIni();

    struct Editor {
        QComboBox *item, *channel, *order, *comparison;
        QLineEdit* value;
        QTreeWidget* rows;
    };
    const Editor& EditorOf(int list) const { return m_editors[list]; }

private:
    void AddRow(int list, const TrigerCondition& c);
    void OnItemChanged(int list);
    bool CheckValue(int list);
    int ChannelOf(int list) const;

    int m_model;
    std::array<Editor, 2> m_editors{};
    std::array<std::vector<TrigerCondition>, 2> m_lists;
};

} // namespace pmview
