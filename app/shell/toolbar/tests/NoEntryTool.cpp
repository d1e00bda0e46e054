// A library in the tools folder that is no tool: it exports no GetInterface.
extern "C" __attribute__((visibility("default"))) int SomethingElse()
{
    return 1;
}
