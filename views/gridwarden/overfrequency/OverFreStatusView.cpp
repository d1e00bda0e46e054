/*
 * Builds the dialog as the base's argument, so the member, initialised later, can fetch it back
 * typed.
 */
#include "views/gridwarden/overfrequency/OverFreStatusView.h"

#include "views/gridwarden/overfrequency/OverFreStatusDlg.h"

OverFreStatusView::OverFreStatusView(QWidget* parent)
    : lvrt::CViewUseDlgInflate(new OverFreStatusDlg, parent),
      m_dialog(static_cast<OverFreStatusDlg*>(hostedDialog()))
{
    setObjectName(QStringLiteral("OverFreStatusView"));
}
