// The grid-code tests' settings files (Config/CurveTest.ini, Config/PowerAccuracyTest.ini,
// Config/OverFrequency.ini) are edited by hand as often as by the dialogs: any bytes are read as each, and
// what they give goes where the tests put it (the characteristic curve and its lookup, the accuracy test's
// set points and permitted deviation).
#include "views/gridwarden/core/CharacterCurve.h"
#include "base/bytes/ScratchFolder.h"
#include "views/gridwarden/core/CurvePointsFile.h"
#include "views/gridwarden/core/PowerAccuracyLimits.h"

#include "compat/ini/PrivateProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& File()
{
    static const std::string path = bytes::MakeScratchFolder("GridSettingsFuzz") + "/settings.ini";
    return path;
}

double Number(const char* section, const char* key, const char* def)
{
    char text[21] = {};
    GetPrivateProfileString(section, key, def, text, sizeof text, File().c_str());
    return std::strtod(text, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(File().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CharacterCurve& curve = CharacterCurve::Instance();
    curve.SetPoints(ReadCurvePoints(File()));
    const double maxPower = Number("Config", "MaxPower", "19000");
    for (const double P : {-1.0, 0.0, 0.25 * maxPower, 0.5 * maxPower, maxPower, 2 * maxPower}) {
        double q = 0, lambda = 0;
        (void)curve.Lookup(maxPower, P, q, lambda);
    }
    (void)Number("Config", "QDeviation", "0.01");
    (void)Number("Config", "UserDefineHopValue", "-1");

    const double accuracyMax = Number("Config", "MaxPower", "3.5");
    (void)gridwarden::AccuracySetPoints(accuracyMax);
    (void)gridwarden::AccuracyDeviationPasses(1.0, gridwarden::AccuracyMaxDeviation(accuracyMax));
    return 0;
}
