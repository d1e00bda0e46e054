#pragma once

// The scaling page of the configuration sheet: per installed element the PT and CT factors with their
// switches and the current sensor ratio (mV/A); the SF factor is read into the record by hidden controls.

#include "tools/Settlekeeper/pages/RatePages.h"

class QCheckBox;

namespace settlekeeper {

class COneKeyCfgScalingPage final : public OneKeyPage {
public:
    explicit COneKeyCfgScalingPage(OneKeyCfgRecord* record);
    void Init() override;

private:
    struct Factor {
        int kind; // 0 PT, 1 CT, 2 SF
        QCheckBox* state = nullptr;
        QLabel* current = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* apply = nullptr;
    };
    void ShowFactor(Factor& f, int element);
    void ShowRatio(int element);
    void ApplyFactor(Factor& f);
    void ApplyRatio();
    void Switch(Factor& f);
    static std::optional<double> Typed(QLineEdit* edit);

    QComboBox* m_scalingList;
    QComboBox* m_ratioList;
    Factor m_pt{0}, m_ct{1}, m_sf{2};
    QLabel* m_ratioCurrent;
    QLineEdit* m_ratioEdit;
    QPushButton* m_ratioApply;
    int m_scalingElement = 0;
    int m_ratioElement = 0;
};

} // namespace settlekeeper
