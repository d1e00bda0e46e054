#pragma once

// CQwComboBox: the drop-down list of the terminal dialogs, painted by itself (face, the item shown, the skin
// button from skin/combo_btn.bmp). The item shown is the committed one: it changes only when the list
// closes with a commit (Enter, a touch on an item, or the leave key) or through SetCurSel, so while the
// list is open the field still shows the old item; the back key closes the list and restores it. The
// parent hears of every close through closedUp, after the commit or the restore. User-interface thread.

#include <QComboBox>

class CQwComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kNoIndex = 666666666; // a tracked index no list reaches

    explicit CQwComboBox(QWidget* parent = nullptr);

    int SetCurSel(int index);
    int CommittedIndex() const { return m_committed; }
    int TrackedIndex() const { return m_tracked; }
    bool IsDropped() const { return m_dropped; }
    bool IsHighlighted() const { return m_highlight; }
    void SetKeepItemHeights(bool keep) { m_keepHeights = keep; }

    void showPopup() override;
    void hidePopup() override;

signals:
    void closedUp();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int onTerminalKey(int key);
    void step(int delta);

    bool m_highlight = false;
    bool m_mouseDown = false;
    int m_tracked = kNoIndex;
    int m_previous = kNoIndex;
    int m_committed = -1;
    bool m_cancel = false;
    bool m_keepHeights = false;
    bool m_dropped = false;
};
