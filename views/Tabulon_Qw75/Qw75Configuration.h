#pragma once

// The QW750 report view's item configuration: the report's configuration in its QW750 layout over the
// view's own file Config/Current/75_display.xml, section "Tabulon". The folder is made when it is missing;
// the store exists only when the file does, so a missing file loads nothing and the view goes on without
// an item configuration.

#include "views/kit/report/core/ItemConfiguration.h"

#include <memory>
#include <string>

class DisplayConfiger;

namespace tabulon75 {

class Qw75Configuration {
public:
    Qw75Configuration();
    ~Qw75Configuration();
    Qw75Configuration(const Qw75Configuration&) = delete;
    Qw75Configuration& operator=(const Qw75Configuration&) = delete;

    // False without the file or its section.
    bool Load() { return tabulon::LoadItemCategories(m_config); }
    tabulon::ItemConfiguration& Items() { return m_config; }
    static std::string FilePath();

private:
    std::unique_ptr<DisplayConfiger> m_store;
    tabulon::ItemConfiguration m_config;
};

} // namespace tabulon75
