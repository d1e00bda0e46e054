#pragma once

// The online formula window: six efficiency quotients η1..η6 and three user sums Udef1..Udef3, built
// from drop-down lists of operands (the active powers of the two devices, "1", the sums). The
// configuration lives only in the lists' selections: it is rebuilt with defaults at every connection of a
// device pair and never saved. The same object computes the nine results of every frame.
//
// User-interface thread only. A modeless window owned by the online testing dialog; OK and closing hide it.

#include "app/shell/online/OnLineFrame.h"

#include <QDialog>

#include <array>

class QComboBox;

namespace online {

// The operand numbers (the item data of every list entry).
enum Operand : int {
    kOpNone = 0,
    kOpOne = 1,
    kOpDevice1 = 2,  // 2..8 P1..P7, 9..11 P∑A..C, 12 Pm, 13 |Pm|, 14 -Pm
    kOpDevice2 = 15, // the same thirteen for device 2
    kOpUdef1 = 28,
    kOpCount = 31,
};
// The operand's name as the lists show it ("NONE", "1", "D1(P1)", "D2(-Pm)", "Udef3", ...).
QString OperandName(int operand);

class COnLineConfigurationDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the quotients (numerator, denominator) and of the sums (six each, left to right).
    static constexpr int kQuotientIds[6][2] = {{1017, 1018}, {1019, 1020}, {1021, 1022},
                                               {1023, 1024}, {1025, 1026}, {1027, 1028}};
    static constexpr int kSumIds[3][6] = {{1029, 1030, 1041, 1032, 1033, 1034},
                                          {1042, 1043, 1047, 1044, 1045, 1046},
                                          {1048, 1049, 1053, 1050, 1051, 1052}};

    explicit COnLineConfigurationDlg(QWidget* parent = nullptr);

    // Stores the device layout, refills every list and selects the defaults (each η NONE over "1", each
    // sum six times NONE). Called right after both devices connected.
    void SetDeviceLayout(const DeviceLayout& device1, const DeviceLayout& device2);
    // Fills the operand values from the frame, computes the sums, then writes η1..η6 into frame.eta.
    void ComputeFormulas(OnLineFrame& frame);

    // The operand values of the last computation (index = operand number).
    const std::array<double, kOpCount>& OperandValues() const { return m_values; }
    // Selects operand in the list of that control id; false when the list does not offer it.
    bool SelectOperand(int controlId, int operand);

private:
    QComboBox* List(int controlId) const;
    static int Selected(const QComboBox* list);

    std::array<double, kOpCount> m_values{};
    DeviceLayout m_layout[2];
};

} // namespace online
