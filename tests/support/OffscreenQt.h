#pragma once

// One offscreen QApplication for a whole test program, made before the first test and destroyed after the
// last, with an optional object made after it and destroyed before it (the window-message layer, which
// needs the application). A test program registers it once:
//     const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ShellSdkTests"));

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace support {

struct NoCompanion {};

template <class Companion = NoCompanion> class OffscreenQt : public testing::Environment {
public:
    explicit OffscreenQt(const char* programName) : m_name(programName) {}

    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<Companion> m_companion;
};

} // namespace support
