#pragma once

// The power meters' storage settings dialog (7008, "终端设备存储设置"): which normal and harmonic items the
// meter stores per channel, the harmonic orders of the items that take orders (each chosen in its own
// CHarmSelect, 7009), and the size of each file. It reads the meter's settings when shown and after a
// channel change, and sends all of them on OK.

#include <QDialog>

#include <array>
#include <map>
#include <vector>

class IPMDevController;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace devprop {

// Picks harmonic orders 1 to 50; opens with every order ticked, whatever it held.
class CHarmSelect : public QDialog {
public:
    explicit CHarmSelect(QWidget* parent = nullptr);

    // Ascending; 1 to 50 at first, then what the last OK took.
    const std::vector<int>& Orders() const { return m_orders; }
    int exec() override;

private:
    std::vector<int> m_orders;
    std::array<QCheckBox*, 50> m_boxes{};
    QCheckBox* m_all = nullptr;
};

class CStorageSetting : public QDialog {
public:
    CStorageSetting(IPMDevController* controller, QWidget* parent = nullptr);
    ~CStorageSetting() override;

    // The smallest and largest file size in kilobytes.
    static constexpr int kMinKb = 32, kMaxKb = 65536;

    CHarmSelect& Selection(int n) { return *m_selections[static_cast<size_t>(n)]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadSettings();
    void OnOk();
    QCheckBox* BoxOf(int code) const;

    IPMDevController* m_controller;
    int m_channel = 1;
    std::array<CHarmSelect*, 8> m_selections{};
    QLineEdit* m_size = nullptr;
    QComboBox* m_channels = nullptr;
    QCheckBox* m_allNormal = nullptr;
    QCheckBox* m_allHarmonic = nullptr;
    // The item boxes by item code. Looked up by id they could be taken for the boxes of the order
    // selections, which are this dialog's children and use the same ids for orders 1 to 10.
    std::map<int, QCheckBox*> m_items;
};

} // namespace devprop
