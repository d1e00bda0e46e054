#pragma once

// The program's own ribbon providers: the "Begin" tab (the device commands of the main frame) and the
// "QW" tab (the analysers' connect and disconnect). The application object registers them with the
// toolbar manager, "Begin" first.

#include "app/shell/sdk/IToolbar.h"

namespace shell {

// Each fills info with its picture strip (<program>/skin/toolbar/begin.png or dev.png) and its layout
// (<program>/skin/ribbon/Begin.xml or QW.xml) and returns 1; 0 with a null info or when the layout cannot
// be read. Both are read once and kept for the process; a picture that fails to load is tried again at the
// next call (the layout is then handed over without it). User-interface thread only.
int BeginToolbarInfo(ToolbarInfo* info);
int QwToolbarInfo(ToolbarInfo* info);

} // namespace shell
