/*
 * Creates the status dialog, gives it to the base class and keeps a typed pointer to it.
 */
#include "views/gridwarden/asymmetry/C3PhaseStatusView.h"

#include "views/gridwarden/asymmetry/CAsymmetryStatusDlg.h"

C3PhaseStatusView::C3PhaseStatusView(QWidget* parent)
    : lvrt::CViewUseDlgInflate(new CAsymmetryStatusDlg, parent),
      m_dialog(static_cast<CAsymmetryStatusDlg*>(hostedDialog()))
{
    setObjectName(QStringLiteral("C3PhaseStatusView"));
}
