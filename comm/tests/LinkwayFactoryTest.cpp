// CreateLinkway gives one closed transport per type 0 to 3, told apart here by how each answers before it
// is opened; every other type gives none. No GPIB driver is installed for this program.
#include "comm/IBaseComm.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkwayFactory, OneClosedTransportPerType)
{
    struct Case {
        int type;
        int control; // Control(0, &value)
        int read;    // Read into a buffer
    };
    const Case cases[] = {
        {BASE_COMM::kTransportTcp, BASE_COMM::kCommDriverError, BASE_COMM::kCommLinkDown},
        {BASE_COMM::kTransportGpib, BASE_COMM::kCommDriverError, BASE_COMM::kCommDriverError},
        {BASE_COMM::kTransportRs232, BASE_COMM::kCommNotOpen, BASE_COMM::kCommLinkDown},
        {BASE_COMM::kTransportUsb, 0, BASE_COMM::kCommLinkDown},
    };
    for (const auto& c : cases) {
        BASE_COMM::BaseCommPtr comm(CreateLinkway(c.type));
        ASSERT_NE(comm, nullptr) << c.type;
        int value = 13;
        char buf[8];
        EXPECT_EQ(comm->Control(0, &value), c.control) << c.type;
        EXPECT_EQ(comm->Read(buf, sizeof buf), c.read) << c.type;
    }
    for (int type : {-1, 4, 100})
        EXPECT_EQ(CreateLinkway(type), nullptr) << type;
}

} // namespace
