#pragma once

#include <string>
#include <vector>

// The front panel's layout files, read without any window: windowlayout.xml (the logon and modify
// dialogs, and whether the files are usable at all) and the instrument model's file (the panel picture,
// the screen's place in it, the second panel and every control). Numbers are read leniently (leading
// blanks, a sign, digits up to the first other character; anything else is 0); picture names are kept as
// the file gives them (code page 936 text) and resolved by ResolvePicture.
namespace remote::panel {

// One Control element; the attributes the element lacks are empty or 0.
struct LayoutControl {
    std::string cls;
    std::string imageNormal;
    std::string imageLighting;
    std::string image; // the dialogs' controls name their picture "Image"
    std::string caption;
    int controlId = 0;
    int ledId = 0;
    int dclickId = 0;
    int roundId = 0;
    int actionType = 0;
    int textSize = 0;
    int textColor = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int roundFrameCount = 0;
};

// A MainFrame or CtrlPanelDialog element in document order. The sizes are as written (0 when missing);
// the caller applies the rules that fall back to the picture's size or to the defaults.
struct LayoutWindow {
    enum class Kind { MainFrame, CtrlPanelDialog } kind = Kind::MainFrame;
    std::string image;
    int width = 0;  // MainWndWidth or WndWidth
    int height = 0; // MainWndHeight or WndHeight
    int viewLeft = 0;
    int viewTop = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    std::vector<LayoutControl> controls; // empty unless the first child is Controls
};

struct ModelLayout {
    std::vector<LayoutWindow> windows;
};

// LogonDialog or ModifyDialog of windowlayout.xml.
struct DialogLayout {
    bool present = false;
    std::string image;
    int width = 0;
    int height = 0;
    std::vector<LayoutControl> controls;
};

struct WindowLayout {
    DialogLayout logon;
    DialogLayout modify;
};

// The lenient decimal reading of every number attribute (null reads as 0).
int LenientInt(const char* text);

// windowlayout.xml from its bytes: false when it does not parse, has no QWViewer root, or the root's
// first child element is not Window with Class "RVWMDI_Window".
bool ReadWindowLayout(const std::string& bytes, WindowLayout& out);
// A model layout file from its bytes: false when it does not parse or has no QWViewer root.
bool ReadModelLayout(const std::string& bytes, ModelLayout& out);

// The model file for an instrument type on a screen of width x height pixels: "small_" in front unless
// the screen is larger than 1240 x 826 (types 2 and 4 never have it).
std::string ModelLayoutFileName(int type, int screenWidth, int screenHeight);

// The UTF-8 path of a picture attribute under the program folder: the text is code page 936, '\' counts
// as '/'. Empty (as for a missing picture) for an empty text, an absolute path, or one that leaves the
// folder through "..".
std::string ResolvePicture(const std::string& folder, const std::string& attribute);

// Reads a whole file; false when it cannot be read or is larger than limit bytes.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t limit = 4u << 20);

} // namespace remote::panel
