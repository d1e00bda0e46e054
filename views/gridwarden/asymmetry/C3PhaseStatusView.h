#pragma once

// The top-left pane of the asymmetry test: hosts its status dialog (1013), made with the pane and living
// as long as it.

#include "views/lvrt/settings/SettingView.h"

class CAsymmetryStatusDlg;

class C3PhaseStatusView : public lvrt::CViewUseDlgInflate {
public:
    explicit C3PhaseStatusView(QWidget* parent = nullptr);
    unsigned GetDialogId() const override { return 1013; }
    CAsymmetryStatusDlg* dialog() const { return m_dialog; }

private:
    CAsymmetryStatusDlg* m_dialog;
};
