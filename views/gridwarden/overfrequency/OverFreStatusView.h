#pragma once

// The top-left pane of the over-frequency test: hosts its status and settings dialog (1018), made with the
// pane and living as long as it.

#include "views/lvrt/settings/SettingView.h"

class OverFreStatusDlg;

class OverFreStatusView : public lvrt::CViewUseDlgInflate {
public:
    explicit OverFreStatusView(QWidget* parent = nullptr);
    unsigned GetDialogId() const override { return 1018; }
    OverFreStatusDlg* dialog() const { return m_dialog; }

private:
    OverFreStatusDlg* m_dialog;
};
