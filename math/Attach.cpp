// The library's trace lines at load and unload, written to standard error, where the debugger output of a
// process goes on this platform. They say which build of the library a process took.
#include <cstdio>

namespace {

void traceAttach(const char* event)
{
    std::fprintf(stderr, "Numbra : INF : built: %s, %s - %s\n", __DATE__, __TIME__, event);
}

__attribute__((constructor)) void onLoad()
{
    traceAttach("DLL_PROCESS_ATTACH");
}

__attribute__((destructor)) void onUnload()
{
    traceAttach("DLL_PROCESS_DETACH");
}

} // namespace
