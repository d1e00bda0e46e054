#pragma once

// The wiring picture chooser of the settings form: a small frameless dialog below the element buttons
// with the five wiring kinds as pictures (1P2W, 1P3W, 3P3W top; 3P4W, 3V3A below). A click on a picture
// chooses it and ends the dialog with Accepted; losing the focus ends it with Rejected and no choice.

#include <QDialog>
#include <QPixmap>

#include <array>

class QLabel;

namespace lvrt {

class CWireType : public QDialog {
public:
    explicit CWireType(QWidget* parent = nullptr);

    // Screen position of the top-left corner, set before the dialog is shown.
    int m_x = 0;
    int m_y = 0;
    // The preselected and then the chosen index 0..4.
    int m_selection = 0;

    // The picture of a kind as shown (normal or chosen); the skin's picture when the program folder has
    // it, else one drawn here.
    QPixmap Picture(int index, bool chosen) const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPictures();

    std::array<QPixmap, 5> m_pictures;
    std::array<QPixmap, 5> m_selectedPictures;
    std::array<QLabel*, 5> m_statics{};
};

} // namespace lvrt
