// A library without a table of its own that depends on one with a table.
extern "C" int resource_fixture_marker();
extern "C" __attribute__((visibility("default"))) int resource_user_marker()
{
    return resource_fixture_marker() + 1;
}
