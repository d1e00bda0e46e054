#pragma once

// One offscreen QApplication for a whole test program, made before the first test and destroyed after the
// last, with an optional object made after it and destroyed before it (the window-message layer, which
// needs the application). A test program registers it once:
//     const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ShellSdkTests"));

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

namespace support {

struct NoCompanion {};

template <class Companion = NoCompanion> class OffscreenQt : public testing::Environment {
public:
    // platform may name the offscreen platform with options ("offscreen:configfile=screens.json").
    explicit OffscreenQt(const char* programName, std::string platform = "offscreen")
        : m_name(programName), m_platform(std::move(platform))
    {
    }

    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", m_platform.c_str());
        m_argv[0] = const_cast<char*>(m_name);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        m_companion = std::make_unique<Companion>();
    }
    void TearDown() override
    {
        m_companion.reset();
        m_app.reset();
    }

private:
    const char* m_name;
    std::string m_platform;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<Companion> m_companion;
};

} // namespace support
