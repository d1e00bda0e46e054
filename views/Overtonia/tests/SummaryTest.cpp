// A unit's summary filled into the shipped template and read back by python-docx: the unit's own channel
// for the enabled-unit index, class C's power limit and set values, the measured duration, the verdict of
// an evaluation without notes; a missing template leaves the unit not ready and writes nothing.

#include "views/Overtonia/SummaryResult.h"

#include "views/kit/harmonic/core/QueryLimits.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

using namespace overtonia;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OvertoniaSummaryTests"));

// Paragraph text -> colour of its last coloured run, as read_summary.py prints them.
std::map<std::string, std::string> Read(const std::string& path)
{
    std::map<std::string, std::string> texts;
    const std::string command = "/usr/bin/python3 " OVERTONIA_READ_SUMMARY " '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            texts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    if (pipe != nullptr)
        ::pclose(pipe);
    return texts;
}

HarmonicTestSettings ClassCSettings()
{
    HarmonicTestSettings settings;
    settings.wiring = 0;
    settings.unitFlags = {0, 1, 0, 0, 1, 0, 0}; // units 2 and 5
    settings.units[4].voltageRange = 6;
    settings.units[4].extSensor = 1;
    settings.units[4].currentRange = 2.5;
    settings.units[1].voltageRange = 5;
    settings.units[1].currentRange = 5;
    settings.standard.equipmentClass = 2;
    settings.standard.useSetFundamental = 1;
    settings.standard.setFundamental[1] = 0.5f;
    settings.standard.setFundamental[4] = 1.25f;
    settings.standard.setPowerFactor = 0.9f;
    settings.standard.durationMs = 150000;
    return settings;
}

TEST(Summary, TheUnitsOwnChannelAndSettingsAndTheVerdict)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ReportCoverInfo cover;
    cover.labName = L"实验室";
    cover.temperature = 23.456;
    CQueryLimits noNotes;
    CSummaryResult second(1, dir.path().toStdString(), "20261219120000", OVERTONIA_SUMMARY_TEMPLATE);
    second.Generate(ClassCSettings(), cover, &noNotes);
    EXPECT_TRUE(second.Ready());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(second.CopyPath())));
    EXPECT_EQ(second.DocumentPath(), dir.path().toStdString() + "/202612191200001.docx");
    const auto texts = Read(second.CopyPath());
    for (const char* text : {"单元5", "300V", "C类设备", "2.5000V", "00:02:30:000", "230V", "230 V",
                             "1.2500 A", "0.9000", "实验室", "23.46", "1相2线"})
        EXPECT_EQ(texts.count(text), 1u) << text;
    EXPECT_EQ(texts.count("------"), 1u); // class C's power limit, the unset rated power, TDD
    ASSERT_EQ(texts.count("测试结论：成功"), 1u);
    EXPECT_EQ(texts.at("测试结论：成功"), "008000");

    CSummaryResult first(0, dir.path().toStdString(), "20261219120000", OVERTONIA_SUMMARY_TEMPLATE);
    first.Generate(ClassCSettings(), cover, &noNotes);
    const auto firstTexts = Read(first.CopyPath());
    EXPECT_EQ(firstTexts.count("单元2"), 1u);
    EXPECT_EQ(firstTexts.count("0.5000 A"), 1u);
}

TEST(Summary, WithoutTemplateTheUnitIsNotReadyAndNothingIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CSummaryResult summary(0, dir.path().toStdString(), "1", dir.path().toStdString() + "/gone.dotx");
    summary.Generate(ClassCSettings(), ReportCoverInfo{}, nullptr);
    EXPECT_FALSE(summary.Ready());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
