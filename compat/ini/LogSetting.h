#pragma once

namespace compat {

// The diagnostic log threshold of this installation: the environment variable ORVIX_LOG_LEVEL (a running
// session's override, e.g. 20000 lets INFO through), else [Log] Threshold in Config/App.ini (a number
// 0..60000), else OFF.
ORVIX_EXPORT int LogThresholdSetting();

// Reads the setting and hands it to the logging helper; every program calls it once at start-up.
ORVIX_EXPORT void ApplyLogThresholdSetting();

} // namespace compat
