// The check of an import's record files on recordings the simulator wrote: one recording in order, files of
// two instruments, the mini series of the files and of the device, and the refusals with their messages.
// The record times and the device name are set in the written files, so that no result hangs on how
// fast the simulator ran.

#include "app/device/QwInfoLayout.h"
#include "views/lvrt/analysis/Qw75FileSet.h"
#include "views/lvrt/tests/RecordFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using lvrt::test::NameDevice;
using lvrt::test::StampRecords;
using lvrt::test::WriteAll;
using support::TempFolder;
using Reader = tabulon::ReaderRef<lvrt::QW75_multi_file_reader>;

int Simulate(const std::string& folder, const std::string& name, int elements, int updates, int files)
{
    const std::string command = std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --samples 64" +
                                " --elements " + std::to_string(elements) + " --updates " +
                                std::to_string(updates) + " --files " + std::to_string(files) +
                                " --store-name " + name + " --write-recording " + folder + " > /dev/null";
    return std::system(command.c_str());
}

// The device the test runs on: elements elements, named name.
struct Device {
    Device(int elements, const std::string& name)
    {
        info.InitDeviceInfoDefaults(static_cast<std::uint32_t>(elements), 0, 0);
        records::set(info.MutableSection(device::layout::kHardware), device::layout::hardware::kDeviceName,
                     name);
    }
    CQwInfo info;
};

TEST(LvrtImport, OneRecordingIsTakenInOrderWithItsRecordCount)
{
    TempFolder dir;
    const std::string folder = dir.File("rec");
    ASSERT_EQ(Simulate(folder, "dip", 7, 30, 3), 0);
    const std::string f1 = folder + "/dip_0001.qwd", f2 = folder + "/dip_0002.qwd",
                      f3 = folder + "/dip_0003.qwd";
    // Ten records a file, one after the other every 20 ms, the next file 20 ms after the last.
    StampRecords(f1, 0);
    StampRecords(f2, 200);
    StampRecords(f3, 400);
    Device device(7, "QW750");
    Reader reader(new lvrt::QW75_multi_file_reader);
    EXPECT_EQ(reader->Open({f3, f1, f2}, &device.info), 0);
    EXPECT_EQ(reader->GetFileList(), (std::vector<std::string>{f1, f2, f3}));
    EXPECT_EQ(reader->GetRecordCount(), 30);
    EXPECT_EQ(reader->GetExpectedGap(f1), 1020);
    EXPECT_EQ(records::get(reader->FirstFileInfo().GetGeneralInfo(), device::layout::general::kChannel), 7u);

    // A file that starts before the one ahead of it ends does not continue it.
    StampRecords(f2, 150);
    Reader again(new lvrt::QW75_multi_file_reader);
    EXPECT_EQ(again->Open({f1, f2, f3}, &device.info), 6);
    EXPECT_STREQ(lvrt::OpenResultText(6), "数据文件不连续!");
}

TEST(LvrtImport, FilesOfTwoInstrumentsAreRefusedWhicheverComesFirst)
{
    TempFolder dir;
    const std::string seven = dir.File("seven"), four = dir.File("four");
    ASSERT_EQ(Simulate(seven, "rec", 7, 1, 1), 0);
    ASSERT_EQ(Simulate(four, "rec", 4, 1, 1), 0);
    // The same name in both folders: one renamed, so that the two are two files of one set.
    const std::string a = seven + "/rec_0001.qwd", b = four + "/rec_0002.qwd";
    ASSERT_EQ(std::rename((four + "/rec_0001.qwd").c_str(), b.c_str()), 0);
    StampRecords(a, 0);
    StampRecords(b, 1000); // one record each: the gap expected is 1 s
    Device device(7, "QW750");
    Reader reader(new lvrt::QW75_multi_file_reader);
    EXPECT_EQ(reader->Open({a, b}, &device.info), 8);
    EXPECT_EQ(reader->GetRecordCount(), 1); // the first file was counted before the second was refused

    // The four-element instrument's file first: it differs from the device itself.
    const std::string first = four + "/rec_0001.qwd";
    ASSERT_EQ(std::rename(b.c_str(), first.c_str()), 0);
    const std::string second = seven + "/rec_0002.qwd";
    ASSERT_EQ(std::rename(a.c_str(), second.c_str()), 0);
    StampRecords(first, 0);
    StampRecords(second, 1000);
    Reader other(new lvrt::QW75_multi_file_reader);
    EXPECT_EQ(other->Open({second, first}, &device.info), 8);
    EXPECT_EQ(other->GetRecordCount(), 1);
    EXPECT_STREQ(lvrt::OpenResultText(8), "通道数据或者文件头不一致!\r\n数据文件可能来自不同设备或配置");
}

TEST(LvrtImport, TheMiniSeriesOfTheFilesIsReadFromTheirDeviceName)
{
    TempFolder dir;
    const std::string folder = dir.File("rec");
    ASSERT_EQ(Simulate(folder, "rec", 7, 20, 2), 0);
    const std::string f1 = folder + "/rec_0001.qwd", f2 = folder + "/rec_0002.qwd";
    StampRecords(f1, 0);
    StampRecords(f2, 200);
    struct Case {
        const char* fileName; // nullptr: the simulator's (none)
        const char* deviceName;
        int code;
    } cases[] = {
        {nullptr, "QW750", 0},
        {"QW750 Mini", "QW750 Mini", 0}, // a mini-series device imports its
                                         // own files
        {"QW750mini", "QW750 MINI", 0},
        {nullptr, "QW750 Mini", 11},
        {"QW750 Mini", "QW750", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName ? c.fileName : "(none)") + " / " + c.deviceName);
        NameDevice(f1, c.fileName ? c.fileName : "");
        NameDevice(f2, c.fileName ? c.fileName : "");
        Device device(7, c.deviceName);
        Reader reader(new lvrt::QW75_multi_file_reader);
        EXPECT_EQ(reader->Open({f1, f2}, &device.info), c.code);
    }
    EXPECT_STREQ(lvrt::OpenResultText(10), "数据文件不是来自QW系列终端!");
    EXPECT_STREQ(lvrt::OpenResultText(11), "数据文件不是来自QW mini系列终端!");
}

TEST(LvrtImport, WhatCannotBeReadIsRefusedWithItsCode)
{
    TempFolder dir;
    const std::string folder = dir.File("rec");
    ASSERT_EQ(Simulate(folder, "rec", 7, 2, 1), 0);
    const std::string good = folder + "/rec_0001.qwd";
    const std::string empty = dir.File("empty.qwd"), text = dir.File("text.qwd"), csv = dir.File("other.csv");
    WriteAll(empty, {});
    WriteAll(text, std::vector<std::uint8_t>(600, 'x'));
    WriteAll(csv, {'1'});
    Device device(7, "QW750");
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const IQwInfo* device;
        int code;
    } cases[] = {
        {"no file", {}, &device.info, 1},
        {"an empty name", {good, ""}, &device.info, 2},
        {"another extension", {good, csv}, &device.info, 3},
        {"a missing file", {good, dir.File("gone.qwd")}, &device.info, 4},
        {"an empty file", {good, empty}, &device.info, 5},
        {"not a record file", {text}, &device.info, 9},
        {"no device", {good}, nullptr, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader reader(new lvrt::QW75_multi_file_reader);
        EXPECT_EQ(reader->Open(c.files, c.device), c.code);
        EXPECT_STREQ(lvrt::OpenResultText(c.code), "数据导入失败!");
    }
}

} // namespace
