// A library with a resource table (the table is generated; this file only gives the library a body).
extern "C" __attribute__((visibility("default"))) int resource_fixture_marker()
{
    return 1;
}
