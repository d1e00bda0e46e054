#pragma once

// A status dialog's side of its test's settings record: the dialog edits a copy of its own and hands it
// back to the record of the view it sits in after every change, so that the view's record is the one its
// run reads and no two views share one. A dialog not yet bound (or on its own) keeps what the user chose
// in its copy, and binding hands that copy over at once.
// User-interface thread only.

#include "views/kit/test/TestStandard.h"

namespace gridwarden {

template <class Settings> class SettingsCopy {
public:
    // The dialog's copy: what it shows and what it last handed back.
    const Settings& settings() const { return m_settings; }
    // record is the view's and outlives the binding (the view owns both it and the dialog).
    void BindSettings(testkit::SettingsRecord<Settings>& record)
    {
        m_record = &record;
        HandBack();
    }

protected:
    ~SettingsCopy() = default;
    void HandBack()
    {
        if (m_record)
            m_record->Take(m_settings);
    }

    Settings m_settings{};

private:
    testkit::SettingsRecord<Settings>* m_record = nullptr;
};

} // namespace gridwarden
