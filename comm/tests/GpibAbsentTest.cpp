// The GPIB transport when the driver cannot be had: every operation that reaches the driver answers a
// driver error. A program of its own, since a process keeps a driver once it has loaded one.
#include "base/ProgramFolder.h"
#include "comm/IBaseComm.h"
#include "comm/TransportParams.h"
#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <string>

using BASE_COMM::kCommBadArgument;
using BASE_COMM::kCommDriverError;

namespace {

void useDriver(const char* library)
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    ASSERT_TRUE(WritePrivateProfileString("GPIB", "Library", library, ini.c_str()));
}

TEST(LinkwayGpibWithoutDriver, EveryDriverCallFails)
{
    GPIB_PARAM p;
    p.primaryAddress = 2;
    p.timeoutCode = 13;
    // A missing file, then a library without the driver's names: both count as no driver.
    for (const char* library : {"testdrivers/NoSuchDriver.so", "Groundwork.dll"}) {
        useDriver(library);
        BASE_COMM::BaseCommPtr comm(CreateLinkway(BASE_COMM::kTransportGpib));
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(comm->Open(MakeParamBlock(p)), kCommDriverError) << library;
        char buf[8];
        EXPECT_EQ(comm->Read(nullptr, 8), kCommBadArgument);
        EXPECT_EQ(comm->Read(buf, sizeof buf), kCommDriverError);
        EXPECT_EQ(comm->Write("*IDN?\n", 6, 0), kCommDriverError);
        int code = 11;
        EXPECT_EQ(comm->Control(0, &code), kCommDriverError);
        EXPECT_EQ(comm->Control(5, &code), kCommDriverError);
        EXPECT_EQ(comm->Close(), kCommDriverError);
    }
}

} // namespace
