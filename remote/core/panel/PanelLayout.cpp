/*
 * Turns the bytes of a layout file into plain structs, and works out the names of the files and
 * pictures involved. Both readers parse with TinyXML, look for the root, then copy attributes out
 * of its child elements through small helpers that turn a missing attribute into an empty string
 * or 0. The results hold copies only, so the TinyXML document can go when a reader returns.
 * Picture names leave the readers unconverted; ResolvePicture is the separate step that makes a
 * path of them. The functions share no state.
 */
#include "remote/core/panel/PanelLayout.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"

#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace remote::panel {

namespace {

const char* Attr(const TiXmlElement* e, const char* name)
{
    return e->Attribute(name);
}

std::string Text(const TiXmlElement* e, const char* name)
{
    const char* v = e->Attribute(name);
    return v ? std::string(v) : std::string();
}

int Int(const TiXmlElement* e, const char* name)
{
    return LenientInt(Attr(e, name));
}

// TinyXML counts an empty text as an error, so both readers return false for an empty file.
bool Parse(const std::string& bytes, TiXmlDocument& doc)
{
    // The files are the instruments' own, without an encoding declaration; their bytes pass through as
    // they stand (TinyXML's legacy encoding), picture names included.
    doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
}

const TiXmlElement* Root(const TiXmlDocument& doc)
{
    return doc.FirstChildElement("QWViewer");
}

LayoutControl ReadControl(const TiXmlElement* e)
{
    LayoutControl c;
    c.cls = Text(e, "Class");
    c.imageNormal = Text(e, "ImageNormal");
    c.imageLighting = Text(e, "ImageLighting");
    c.image = Text(e, "Image");
    c.caption = Text(e, "Caption");
    c.controlId = Int(e, "QWControlID");
    c.ledId = Int(e, "QWLedID");
    c.dclickId = Int(e, "QWControlDClickID");
    c.roundId = Int(e, "RoundID");
    c.actionType = Int(e, "ActionType");
    c.textSize = Int(e, "TextSize");
    c.textColor = Int(e, "TextColor");
    c.left = Int(e, "Left");
    c.top = Int(e, "Top");
    c.width = Int(e, "Width");
    c.height = Int(e, "Height");
    c.roundFrameCount = Int(e, "RoundFrameCount");
    return c;
}

// The controls of a window: only when its first child element is Controls.
std::vector<LayoutControl> ReadControls(const TiXmlElement* window)
{
    std::vector<LayoutControl> out;
    const TiXmlElement* first = window->FirstChildElement();
    if (!first || first->ValueStr() != "Controls")
        return out;
    for (const TiXmlElement* c = first->FirstChildElement("Control"); c; c = c->NextSiblingElement("Control"))
        out.push_back(ReadControl(c));
    return out;
}

DialogLayout ReadDialog(const TiXmlElement* window, const char* name)
{
    DialogLayout d;
    const TiXmlElement* e = window->FirstChildElement(name);
    if (!e)
        return d;
    // Set before any attribute is read, so an element without attributes still differs from a
    // missing one, although both have size 0 and no controls.
    d.present = true;
    d.image = Text(e, "Image");
    d.width = Int(e, "WndWidth");
    d.height = Int(e, "WndHeight");
    d.controls = ReadControls(e);
    return d;
}

} // namespace

// Skips blanks, takes one optional sign, then adds up digits until another character ends the
// number: " -12px" gives -12, "abc" gives 0 and "+-5" gives 0, since the second sign is no digit.
int LenientInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Wider than int, so that one more digit can be added before the range check: v is at most
    // INT_MAX when a round starts, and ten times that still fits.
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Saturation also gives the right result for "-2147483648": its digits exceed INT_MAX by
        // one, and INT_MIN is returned.
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX; // saturated, as the C library's reading does
    }
    return int(negative ? -v : v);
}

bool ReadWindowLayout(const std::string& bytes, WindowLayout& out)
{
    TiXmlDocument doc;
    if (!Parse(bytes, doc))
        return false;
    const TiXmlElement* root = Root(doc);
    if (!root)
        return false;
    // Only the first child element is looked at, so a matching Window placed after another element
    // does not count.
    const TiXmlElement* window = root->FirstChildElement();
    if (!window || window->ValueStr() != "Window" || Text(window, "Class") != "RVWMDI_Window")
        return false;
    // out is written only after every check has passed; on false the caller's layout stays as it
    // was.
    out.logon = ReadDialog(window, "LogonDialog");
    out.modify = ReadDialog(window, "ModifyDialog");
    return true;
}

bool ReadModelLayout(const std::string& bytes, ModelLayout& out)
{
    TiXmlDocument doc;
    if (!Parse(bytes, doc))
        return false;
    const TiXmlElement* root = Root(doc);
    if (!root)
        return false;
    // Windows are appended in document order to whatever out already holds, and elements of other
    // names are skipped. A root without any known window therefore still gives true, with nothing
    // added.
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        LayoutWindow w;
        if (e->ValueStr() == "MainFrame") {
            w.kind = LayoutWindow::Kind::MainFrame;
            w.width = Int(e, "MainWndWidth");
            w.height = Int(e, "MainWndHeight");
            w.viewLeft = Int(e, "ViewLeftPos");
            w.viewTop = Int(e, "ViewTopPos");
            w.viewWidth = Int(e, "ViewWndWidth");
            w.viewHeight = Int(e, "ViewWndHeight");
        } else if (e->ValueStr() == "CtrlPanelDialog") {
            w.kind = LayoutWindow::Kind::CtrlPanelDialog;
            w.width = Int(e, "WndWidth");
            w.height = Int(e, "WndHeight");
        } else {
            continue;
        }
        w.image = Text(e, "Image");
        w.controls = ReadControls(e);
        out.windows.push_back(std::move(w));
    }
    return true;
}

std::string ModelLayoutFileName(int type, int screenWidth, int screenHeight)
{
    // The name for every type that has no case below.
    const char* name = "QW760layout.xml";
    switch (type) {
    case 2:
    case 4:
        // Returns at once, past the screen check, so these types get the same file on every
        // screen.
        return "QW720minilayout.xml";
    case 3:
        name = "QW720layout.xml";
        break;
    case 5:
        name = "QW730layout.xml";
        break;
    case 6:
        name = "QW770layout.xml";
        break;
    case 7:
        name = "QW750layout.xml";
        break;
    case 8:
        name = "QW780layout.xml";
        break;
    case 100:
        name = "MXR800layout_devlop.xml";
        break;
    default:
        break;
    }
    // Both sides must be large enough. Type 3 on 1920 x 1080 gives "QW720layout.xml"; on 1280 x
    // 800 the height falls short and it gives "small_QW720layout.xml".
    const bool large = screenHeight >= 827 && screenWidth > 1240;
    return large ? std::string(name) : std::string("small_") + name;
}

std::string ResolvePicture(const std::string& folder, const std::string& attribute)
{
    if (attribute.empty())
        return {};
    // Converted before the separators are touched: in code page 936 the second byte of a character
    // can have the value of '\', and replacing it in the raw bytes would break the character.
    const std::string utf8 = Utility::wstringToString(
        ::cwpMultiByte2WideChar(attribute.c_str(), kCodePageAnsi), Utility::lenientConversion);
    const std::string relative = Utility::NormaliseSeparators(utf8);
    // Tested after the separators are unified, so a leading '\' is caught as well; the colon rules
    // out drive paths such as "C:/a.bmp".
    if (relative.empty() || relative.front() == '/' || relative.find(':') != std::string::npos)
        return {};
    // Every ".." must stay under the folder: a picture is instrument data of the program folder, and
    // a layout file must not make the viewer open files elsewhere.
    int depth = 0;
    std::stringstream parts(relative);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        // Checked after each part and not just at the end: "../a" sums up to 0 but has left the
        // folder at its first step. "a/../b" runs 1, 0, 1 and passes; "a/../../b" runs 1, 0, -1
        // and is refused.
        depth += part == ".." ? -1 : 1;
        if (depth < 0)
            return {};
    }
    return Utility::JoinPath(folder, relative);
}

bool ReadWholeFile(const std::string& path, std::string& out, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    out = all.str();
    // The size is compared after reading, so out holds the bytes even when the file is over the
    // limit. An empty file gives an empty out and true.
    return out.size() <= limit;
}

} // namespace remote::panel
