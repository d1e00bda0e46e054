#pragma once

// The cover dialog behind IReportBase: the window of dialog 7000 (labels, edits named by their control
// ids, the logo preview 7002 and its browse button 7000), its one-second test time, the field checks when
// a field loses the focus, and the stored value, read when the window is made and written by every
// GetInfo. User-interface thread only.

#include "report/cover_info/IReportBase.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QLineEdit;

namespace dossier {

class DossierDlg;

// The logo preview: black, "图片预览" without a logo, the picture scaled smoothly inside a 2-pixel margin.
class LogoPreview final : public QWidget {
public:
    LogoPreview(DossierDlg* owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    DossierDlg* m_owner;
};

class DossierDlg final : public QObject, public IReportBase {
public:
    DossierDlg();
    ~DossierDlg() override;

    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override { return m_window; }
    void Show(int command) override;
    bool GetInfo(ReportCoverInfo* out) override;

    // For the preview and the tests.
    const ReportCoverInfo& Values() const { return m_info; }
    bool HasNoLogo() const { return m_noLogo; }
    void BrowseLogo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitValues();
    void LoadSavedInfo();
    void SaveInfo();
    void PushValues();
    void TakeValues();
    void OnTimer();

    QPointer<QWidget> m_window;
    // Children of the window: gone with it when its parent destroys it first.
    QPointer<QTimer> m_timer;
    QPointer<LogoPreview> m_preview;
    bool m_noLogo = true;
    bool m_checking = false;
    ReportCoverInfo m_info;
};

} // namespace dossier
