#pragma once

// CQwMiniKeyboard: the on-screen number keyboard a number edit opens beside itself (25 skinned keys:
// digits, sign and point, caret moves, backspace, All, Enter, Copy, Paste and six step keys that replace
// the value by a power of ten). It edits nothing itself: each key goes to its owner edit. Its window
// title "__qw_minikeyboard_dlg__" marks it for other windows. The keys are made with the keyboard and
// go with it, so each showing starts fresh. User-interface thread.

#include "terminal/widgets/QwDialog.h"

#include <QImage>
#include <QPointer>

#include <vector>

class CQwButton;
class CQwNumberEdit;

class CQwMiniKeyboard final : public CQwDialog {
    Q_OBJECT
public:
    struct Key {
        const char* label;
        int row;
        int column;
        int width;
        int id;
        int kind;
    };
    static const Key kKeys[25];

    explicit CQwMiniKeyboard(QWidget* parent);

    void SetOwnerEdit(CQwNumberEdit* edit) { m_owner = edit; }
    static int KeyboardWidth();
    static int KeyboardHeight() { return 352; }
    static QRect KeyRect(int index);
    void SelectAllInOwner();
    CQwButton* KeyButton(int id) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void createKeys();
    void pressed(const Key& key, CQwButton* button);

    QPointer<CQwNumberEdit> m_owner;
    QImage m_background;
    std::vector<CQwButton*> m_keys; // children, deleted with the keyboard
};
