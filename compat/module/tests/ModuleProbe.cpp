
// Gives a fixed answer under an unmangled name that dlsym can find.
extern "C" ORVIX_EXPORT int ModuleProbeAnswer()
{
    return 42;
}
