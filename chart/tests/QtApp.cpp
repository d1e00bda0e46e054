#include "chart/tests/QtApp.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace chart::test {
namespace {

// The application lives from before the first test to after the last one and goes before main returns:
// Qt's widgets must not outlive the application, nor the application the end of main.
class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "PlotsmithTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

void ensureApp()
{
    ASSERT_NE(qApp, nullptr);
}

} // namespace chart::test
