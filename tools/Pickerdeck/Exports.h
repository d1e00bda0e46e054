#pragma once

// The browser library's exports (misc/Pickerdeck.so), found by name by the data-import tools. Each takes
// the instrument's address; the modal ones build a browser for the call, run it and destroy it before
// they return, keeping their result in the library until the next call. Call them on the UI thread.

#include <string>
#include <vector>

namespace pickerdeck {
class CPickerdeck;
}

extern "C" {
// The downloaded data files' local paths (UTF-8); empty when nothing arrived or the connection failed.
using OpenDataBrowserFn = const std::vector<std::string>* (*)(std::wstring address);
// The local path of the downloaded recorder item (for a recording folder, the folder holding its
// meta-data file), empty when nothing arrived; *idle is false when the user abandoned a download.
using OpenMXRDataBrowserFn = const std::wstring* (*)(std::wstring address, bool* idle);
using OpenBrowserFn = void (*)(std::wstring address);
using GetBrowserFn = pickerdeck::CPickerdeck* (*)(std::wstring address);
}
