#pragma once

// The property window of the analysers outside the QW750 family (QW760, QW760mini, QW720, QW720mini,
// QW730, QW770): for a chosen element or wiring group the external-sensor switch, voltage and current
// range, line filters and synchronisation source, for the whole instrument the update rate and the
// harmonic PLL source, each sent to the instrument at once; integration and connection in dialogs.
// What the lists show is read from the device's information record, which the controller keeps in step
// with what the instrument accepted.

#include "devprop/analyser/AnalyserWindow.h"
#include "devprop/analyser/ElementGroups.h"
#include "devprop/analyser/Notify.h"

#include <array>
#include <map>

class QComboBox;
class QLabel;
class QPushButton;

namespace devprop {

class CQWDevWnd : public AnalyserWindow {
public:
    static constexpr int kMaxElements = 7;

    explicit CQWDevWnd(QWidget* panel);

    void AttachDevice(IDevice* device);

protected:
    void OnConnectionReport(bool connected) override;

private:
    using Handler = void (CQWDevWnd::*)(const Notify&);

    void RefreshAll();
    void SetControlsEnabled(bool connected);
    void OnNotify(const Notify& notify);
    void OnClick(const Notify& notify);

    // The list refills, each reading the record afresh.
    void FillGroupedList(QComboBox* list);
    void FillPlainElementList(QComboBox* list);
    void FillExtSensor();
    void FillVoltageRange();
    // The ranges of the kind the group's sensor switch (its first element's) stands on.
    void FillCurrentRange(int groupPosition);
    void FillUpdateRate();
    void FillLineFilter(QComboBox* list, int position, bool voltage);
    void FillSyncSource();
    void FillPllSource();
    void FillChannels(QComboBox* list, bool withNone);

    // The handlers of the lists, by name.
    void OnExtSensorIndex(const Notify& n);
    void OnExtSensor(const Notify& n);
    void OnVRangeIndex(const Notify& n);
    void OnVRange(const Notify& n);
    void OnCRangeIndex(const Notify& n);
    void OnCRange(const Notify& n);
    void OnVFilterIndex(const Notify& n);
    void OnCFilterIndex(const Notify& n);
    void OnVFilter(const Notify& n);
    void OnCFilter(const Notify& n);
    void OnUpdateRate(const Notify& n);
    void OnSyncIndex(const Notify& n);
    void OnSyncSource(const Notify& n);
    void OnPllSource(const Notify& n);

    // The group at a position of a grouped list; all elements for a position outside the groups.
    ElementGroup GroupAt(int position) const;
    std::span<const std::uint8_t> Fitted() const
    {
        return std::span<const std::uint8_t>(m_fitted).first(
            static_cast<size_t>(std::min(m_elements, kMaxElements)));
    }
    QComboBox* List(const char* name) const;

    bool m_mini = false;
    int m_elements = 0;
    std::array<std::uint8_t, kMaxElements> m_fitted{};
    std::array<int, kMaxElements> m_rangeSet{};
    std::vector<ElementGroup> m_groups;
    int m_extIndex = 0, m_vIndex = 0, m_cIndex = 0, m_vFilterIndex = 0, m_cFilterIndex = 0, m_syncIndex = 0;
    int m_extState = 0; // the switch "ExtSensorUI" shows, for its own group
    // What "CRangeUI" lists: the row of CurrentRangeSets (-1: nothing), and whether as the sensor's ranges.
    int m_cRow = -1;
    bool m_cSensor = false;

    NotifyAdapter* m_notify = nullptr;
    std::map<QString, QComboBox*> m_lists;
    std::map<QString, QPushButton*> m_buttons;
    QWidget* m_connectSet = nullptr;
    QLabel* m_model = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_state = nullptr;
};

} // namespace devprop
