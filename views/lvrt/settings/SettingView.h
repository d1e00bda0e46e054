#pragma once

// A pane that hosts one dialog as its only child: the dialog keeps its size and stays centred (or is
// stretched over the pane), and the pane around it is painted RGB(196, 212, 233). CSettingView hosts the
// ride-through settings form.

#include <QWidget>

namespace lvrt {

class CSettingDlg;

class CViewUseDlgInflate : public QWidget {
public:
    // Takes `dialog` as its child (owned through Qt); null leaves the pane empty with the default
    // background.
    explicit CViewUseDlgInflate(QWidget* dialog, QWidget* parent = nullptr);

    // 1: the dialog keeps its size and is centred; 0: it is stretched over the pane.
    int m_centre = 1;
    virtual unsigned GetDialogId() const { return 0; }
    QWidget* hostedDialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    QWidget* m_dialog = nullptr;
};

class CSettingView : public CViewUseDlgInflate {
public:
    explicit CSettingView(QWidget* parent = nullptr);
    unsigned GetDialogId() const override { return 10068; }
    CSettingDlg* settingsDialog() const { return m_settingsDialog; }

private:
    CSettingDlg* m_settingsDialog;
};

} // namespace lvrt
