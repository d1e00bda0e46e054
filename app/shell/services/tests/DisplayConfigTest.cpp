#include "app/shell/services/TinyXMLConfiger.h"
#include "app/shell/services/tests/TestFiles.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ReleaseConfigString {
    void operator()(ConfigString* s) const
    {
        if (s)
            s->release(s);
    }
};
using ConfigStringPtr = std::unique_ptr<ConfigString, ReleaseConfigString>;

std::string Text(DisplayConfiger& store, int handle, const char* name, const char* def = nullptr)
{
    ConfigStringPtr s(store.GetString(handle, name, def));
    return s ? std::string(s->text, s->length) : std::string("<null>");
}

// A folder of its own for each test, so that file listings see only that test's files.
std::string TestFolder(const std::string& name)
{
    const std::string folder = TestFilePath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(DisplayConfig, EmptyFileGivesDefaultsAndSaveWritesNothingUntilASetterRan)
{
    const std::string path = WriteTestFile("dc_empty.xml", "");
    TinyXMLConfiger store(path);
    const int fft = store.GetDisplay("FFT");
    EXPECT_NE(fft, 0);
    EXPECT_EQ(store.GetDisplay("FFT"), fft);
    EXPECT_EQ(store.GetInt(fft, "Order", 50), 50);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(ReadTestFile(path), ""); // a new empty display is no change
    EXPECT_TRUE(store.SetInt(fft, "Order", 40));
    EXPECT_TRUE(store.Save());
    EXPECT_NE(ReadTestFile(path).find("<Setting name=\"Order\">40</Setting>"), std::string::npos);
}

TEST(DisplayConfig, TypedReadsOfStoredText)
{
    const std::string path = WriteTestFile("dc_types.xml", "<?xml version=\"1.0\" ?>\n"
                                                           "<Displays><Display name=\"Cycle\">"
                                                           "<Setting name=\"word\">true</Setting>"
                                                           "<Setting name=\"frac\">1.9</Setting>"
                                                           "<Setting name=\"pad\">  42abc</Setting>"
                                                           "<Setting name=\"none\">abc</Setting>"
                                                           "</Display></Displays>");
    TinyXMLConfiger store(path);
    const int h = store.GetDisplay("Cycle");
    EXPECT_FALSE(store.GetBool(h, "word", true)); // "true" written by hand is not 1
    EXPECT_TRUE(store.GetBool(h, "frac", false));
    EXPECT_EQ(store.GetInt(h, "frac", 0), 1);
    EXPECT_DOUBLE_EQ(store.GetDouble(h, "frac", 0), 1.9);
    EXPECT_EQ(store.GetInt(h, "pad", 0), 42);
    EXPECT_EQ(store.GetInt(h, "none", 7), 0);
    EXPECT_EQ(store.GetChar(h, "word", 'x'), 't');
    EXPECT_EQ(store.GetChar(h, "missing", 'x'), 'x');

    EXPECT_TRUE(store.SetBool(h, "flag", true));
    EXPECT_TRUE(store.GetBool(h, "flag", false));
    EXPECT_EQ(Text(store, h, "flag"), "1");
    EXPECT_TRUE(store.SetDouble(h, "scale", 2.5));
    EXPECT_EQ(Text(store, h, "scale"), "2.500000");
    EXPECT_TRUE(store.SetChar(h, "mode", 'Q'));
    EXPECT_EQ(Text(store, h, "mode"), "Q");
    EXPECT_TRUE(store.SetString(h, "title", ""));
    EXPECT_EQ(store.GetChar(h, "title", 'x'), '\0');
    EXPECT_FALSE(store.SetString(h, "title", nullptr));
}

TEST(DisplayConfig, RoundTripKeepsDisplaysInCreationOrderAndSettingsInByteOrder)
{
    const std::string path =
        WriteTestFile("dc_round.xml", "<?xml version=\"1.0\" ?>\n"
                                      "<Displays>"
                                      "<Display name=\"Vector\">"
                                      "<Setting name=\"z\">3</Setting>"
                                      "<Setting name=\"B\">1</Setting>"
                                      "<Setting name=\"a\">2</Setting>"
                                      "<Setting name=\"a\">2b</Setting>"
                                      "<Setting>no name</Setting>"
                                      "<Other key=\"c\">4</Other>"
                                      "</Display>"
                                      "<Display name=\"Vector\"><Setting name=\"k\">v</Setting></Display>"
                                      "<Display>skipped: no attribute</Display>"
                                      "<Panel id=\"Histogram\"><Setting name=\"bins\">20</Setting></Panel>"
                                      "</Displays>");
    {
        TinyXMLConfiger store(path);
        const int vector = store.GetDisplay("Vector");
        EXPECT_EQ(Text(store, vector, "a"), "2b");   // the second of one name replaces the first
        EXPECT_EQ(Text(store, vector, "c"), "4");    // every sibling counts, named by its first attribute
        EXPECT_FALSE(store.HasSetting(vector, "k")); // names need not be unique: the first display answers
        const int histogram = store.GetDisplay("Histogram");
        EXPECT_EQ(store.GetInt(histogram, "bins", 0), 20);
        const int added = store.GetDisplay("新显示");
        EXPECT_TRUE(store.SetString(added, "单位", "\xA6\xC7 <&>\"'")); // GBK bytes and markup characters
        EXPECT_TRUE(store.Save());
    }
    const std::string saved = ReadTestFile(path);
    const auto posB = saved.find("name=\"B\"");
    const auto posA = saved.find("name=\"a\"");
    const auto posC = saved.find("name=\"c\"");
    const auto posZ = saved.find("name=\"z\"");
    EXPECT_TRUE(posB < posA && posA < posC && posC < posZ) << saved;
    EXPECT_LT(saved.find("name=\"Histogram\""), saved.find("新显示"));
    // The GBK bytes are declared as such (see AnsiTextsSurviveSaveAndReload).
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GBK\" ?>", 0), 0u) << saved;

    TinyXMLConfiger reread(path);
    const int vector = reread.GetDisplay("Vector");
    EXPECT_EQ(Text(reread, vector, "z"), "3");
    const int added = reread.GetDisplay("新显示");
    EXPECT_EQ(Text(reread, added, "单位"), "\xA6\xC7 <&>\"'");
    EXPECT_EQ(reread.GetDisplay("Histogram"), added - 1);
}

// Texts in the ANSI code page that are not UTF-8: a lead byte of a three-byte UTF-8 sequence just before
// a delimiter made the saved file unreadable as UTF-8, losing every setting on the next start.
TEST(DisplayConfig, AnsiTextsSurviveSaveAndReload)
{
    const std::string path = WriteTestFile("dc_ansi.xml", "");
    const char* const texts[] = {"\xD6\xD0\xCE\xC4", "x\xE4", "\xE4\xB8", "\xF0", "中文"};
    {
        TinyXMLConfiger store(path);
        const int h = store.GetDisplay("\xCF\xD4\xCA\xBE\xE4");
        for (const char* text : texts)
            ASSERT_TRUE(store.SetString(h, text, text));
        ASSERT_TRUE(store.Save());
    }
    TinyXMLConfiger reread(path);
    const int h = reread.GetDisplay("\xCF\xD4\xCA\xBE\xE4");
    for (const char* text : texts)
        EXPECT_EQ(Text(reread, h, text), text);

    // Files of UTF-8 texts keep the plain declaration.
    TinyXMLConfiger plain(WriteTestFile("dc_utf8.xml", ""));
    ASSERT_TRUE(plain.SetString(plain.GetDisplay("显示"), "单位", "中文"));
    ASSERT_TRUE(plain.Save());
    EXPECT_EQ(ReadTestFile(TestFilePath("dc_utf8.xml")).rfind("<?xml version=\"1.0\" ?>", 0), 0u);
}

// A file in the ANSI code page under a declaration that names no encoding (edited by hand, or written by
// another program): read as UTF-8 it does not parse, since a GBK trail byte such as that of "电" (B5 E7)
// swallows the "</" behind it. Its settings must still be read as they stand, or the next save would
// replace them all.
TEST(DisplayConfig, AnsiFileWithoutEncodingDeclarationIsReadAsItStands)
{
    const std::string path = WriteTestFile("dc_legacy.xml", "<?xml version=\"1.0\" ?>\n"
                                                            "<Displays><Display name=\"\xCF\xD4\xCA\xBE\">"
                                                            "<Setting name=\"a\">1</Setting>"
                                                            "<Setting name=\"unit\">\xB5\xE7</Setting>"
                                                            "<Setting name=\"z\">2</Setting>"
                                                            "</Display></Displays>");
    {
        TinyXMLConfiger store(path);
        const int h = store.GetDisplay("\xCF\xD4\xCA\xBE");
        EXPECT_EQ(Text(store, h, "unit"), "\xB5\xE7");
        EXPECT_EQ(store.GetInt(h, "a", 0), 1);
        EXPECT_EQ(store.GetInt(h, "z", 0), 2);
        ASSERT_TRUE(store.SetInt(h, "n", 3));
        ASSERT_TRUE(store.Save());
    }
    TinyXMLConfiger reread(path);
    const int h = reread.GetDisplay("\xCF\xD4\xCA\xBE");
    EXPECT_EQ(reread.GetInt(h, "a", 0), 1); // nothing of the old file was lost by the save
    EXPECT_EQ(Text(reread, h, "unit"), "\xB5\xE7");
    EXPECT_EQ(reread.GetInt(h, "n", 0), 3);

    // A file that is not well-formed in any encoding still gives an empty store.
    TinyXMLConfiger broken(WriteTestFile("dc_broken.xml", "<Displays><Display name=\"x\"><Setting"));
    EXPECT_EQ(broken.GetInt(broken.GetDisplay("x"), "a", 9), 9);
}

TEST(DisplayConfig, EmptyValueIsGoneAfterSaveAndReload)
{
    const std::string path = WriteTestFile("dc_emptyvalue.xml", "");
    {
        TinyXMLConfiger store(path);
        const int h = store.GetDisplay("FFT");
        ASSERT_TRUE(store.SetString(h, "Window", ""));
        ASSERT_TRUE(store.Save());
    }
    TinyXMLConfiger reread(path);
    const int h = reread.GetDisplay("FFT");
    EXPECT_FALSE(reread.HasSetting(h, "Window"));
    EXPECT_EQ(Text(reread, h, "Window", "Hanning"), "Hanning");
}

TEST(DisplayConfig, UnknownHandlesAndNullNamesAreHarmless)
{
    TinyXMLConfiger store(WriteTestFile("dc_handles.xml", ""));
    const int h = store.GetDisplay("Cycle");
    for (int handle : {0, -1, h + 100}) {
        EXPECT_EQ(Text(store, handle, "x"), "<null>");
        EXPECT_EQ(Text(store, handle, "x", "dflt"), "dflt"); // a copy the caller releases
        EXPECT_FALSE(store.HasSetting(handle, "x"));
        EXPECT_FALSE(store.SetInt(handle, "x", 1));
        EXPECT_EQ(store.GetInt(handle, "x", 9), 9);
    }
    EXPECT_FALSE(store.SetInt(h, nullptr, 1));
    EXPECT_FALSE(store.HasSetting(h, nullptr));
    EXPECT_EQ(store.GetDisplay(nullptr), 0);
    ConfigStringPtr copy(store.GetString(h, "x", "abc"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->length, 3);
}

TEST(DisplayConfig, ReadOnlyStoreRefusesEveryChangeAndNeverWrites)
{
    const std::string content =
        "<Displays><Display name=\"FFT\"><Setting name=\"n\">5</Setting></Display></Displays>";
    const std::string path = WriteTestFile("dc_readonly.xml", content);
    ReadOnlyConfiger store(std::make_unique<TinyXMLConfiger>(path));
    const int h = store.GetDisplay("FFT");
    EXPECT_EQ(store.GetInt(h, "n", 0), 5);
    EXPECT_FALSE(store.SetInt(h, "n", 6));
    EXPECT_FALSE(store.SetString(h, "s", "t"));
    EXPECT_FALSE(store.SetBool(h, "b", true));
    EXPECT_EQ(store.GetInt(h, "n", 0), 5);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadTestFile(path), content);

    ReadWriteConfiger writable(std::make_unique<TinyXMLConfiger>(path));
    EXPECT_TRUE(writable.SetInt(writable.GetDisplay("FFT"), "n", 6));
    EXPECT_TRUE(writable.Save());
    EXPECT_EQ(TinyXMLConfiger(path).GetInt(1, "n", 0), 6);
}

// A save that cannot write reports false and leaves what was there as it was.
TEST(DisplayConfig, FailedSaveIsReportedAndDamagesNothing)
{
    const std::string folder = TestFolder("dc_failed");
    {
        TinyXMLConfiger store(folder + "/gone/display.xml"); // its folder does not exist
        ASSERT_TRUE(store.SetInt(store.GetDisplay("FFT"), "n", 1));
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(store.GetInt(store.GetDisplay("FFT"), "n", 0), 1); // the settings stay in memory
        fs::create_directories(folder + "/gone");
        EXPECT_TRUE(store.Save()); // the changed mark stayed: the next save writes
        EXPECT_EQ(TinyXMLConfiger(folder + "/gone/display.xml").GetInt(1, "n", 0), 1);
    }
    {
        const std::string taken = folder + "/taken.xml";
        fs::create_directories(taken + "/inside"); // a folder stands where the file should go
        TinyXMLConfiger store(taken);
        ASSERT_TRUE(store.SetInt(store.GetDisplay("FFT"), "n", 1));
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(fs::is_directory(taken + "/inside"));
    }
    // No temporary file is left behind by either failure.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"gone", "taken.xml"}));
}

// Save replaces the file by a new one instead of rewriting it in place: a reader holding the old file
// (here a second name of it) still sees the complete old contents.
TEST(DisplayConfig, SaveReplacesTheFileInsteadOfRewritingIt)
{
    const std::string folder = TestFolder("dc_replace");
    const std::string path = folder + "/display.xml";
    const std::string old =
        "<Displays><Display name=\"FFT\"><Setting name=\"n\">1</Setting></Display></Displays>";
    WriteTestFile("dc_replace/display.xml", old);
    ASSERT_EQ(::link(path.c_str(), (folder + "/old.xml").c_str()), 0);
    const auto mode = fs::status(path).permissions();
    TinyXMLConfiger store(path);
    ASSERT_TRUE(store.SetInt(store.GetDisplay("FFT"), "n", 2));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadTestFile(folder + "/old.xml"), old);
    EXPECT_EQ(TinyXMLConfiger(path).GetInt(1, "n", 0), 2);
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(DisplayConfig, DeviceStoresCreateTheirFolderAndFile)
{
    auto current = OpenDisplayStore("Current/", "display.xml", false);
    auto defaults = OpenDisplayStore("Default", "display.xml", true);
    const std::string config = Utility::GetConfigFolder();
    EXPECT_TRUE(fs::is_regular_file(config + "/Current/display.xml"));
    EXPECT_TRUE(fs::is_regular_file(config + "/Default/display.xml"));
    EXPECT_TRUE(current->SetInt(current->GetDisplay("FFT"), "n", 3));
    EXPECT_TRUE(current->Save());
    EXPECT_FALSE(defaults->SetInt(defaults->GetDisplay("FFT"), "n", 3));
    EXPECT_EQ(OpenDisplayStore("Current/", "display.xml", true)->GetInt(1, "n", 0), 3);
}
