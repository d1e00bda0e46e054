#pragma once

// The synchronisation-source and update-rate pages of the configuration sheet. Each shows what it reads
// from the instrument, stores what it shows in the record the next export writes, and sends a change at
// once.

#include "devprop/sheets/SheetFrame.h"
#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace settlekeeper {

// What the pages share: the record, the installed elements read when the page is first shown.
class OneKeyPage : public devprop::SheetPage {
public:
    explicit OneKeyPage(OneKeyCfgRecord* record);

protected:
    void ReadInstalled();
    static void Failure(const wchar_t* text, const wchar_t* caption = L"异常提示");

    OneKeyCfgRecord* m_record;
    std::array<std::uint8_t, 7> m_installed{};
};

// "同步源配置": per element the voltage or current input of an installed element, or none.
class COneKeyCfgSyncPage final : public OneKeyPage {
public:
    explicit COneKeyCfgSyncPage(OneKeyCfgRecord* record);
    void Init() override;

private:
    void ShowSyncSource(int element);
    void OnElement();
    void OnSource(int entry);

    QComboBox* m_elements;
    QComboBox* m_sources;
    QLabel* m_current;
    std::vector<int> m_sourceCodes; // parallel to m_sources
};

// "更新率配置": a listed rate or one typed in milliseconds (10 to 20000).
class COneKeyCfgUpdateRatePage final : public OneKeyPage {
public:
    explicit COneKeyCfgUpdateRatePage(OneKeyCfgRecord* record);
    void Init() override;

private:
    void ShowRate(bool store);
    void OnRate(int row);
    void OnApplyCustom();

    QComboBox* m_rates;
    QLineEdit* m_custom;
    QPushButton* m_apply;
    QLabel* m_current;
};

} // namespace settlekeeper
