// A library that loads but offers no view entry.
extern "C" __attribute__((visibility("default"))) int SomethingElse()
{
    return 7;
}
