// The plug-in trees (Config/dev/*_dev_tree.xml) are configuration anyone may edit, and their leaves name
// the libraries the program loads. Any bytes are read as a tree and walked as the program and the device
// tree walk it (groups nest, a leaf is an element with a module); every leaf's view key is made for every
// family, and a library path is accepted only inside the program folder.
#include "app/shell/PluginTrees.h"
#include "base/XmlFile.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string kProgram = "/opt/orvix";

std::string Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// The program folder or below it, with no step that leaves it (a path naming a folder there only fails to
// load).
bool InsideProgramFolder(const std::string& path)
{
    if (path.rfind(kProgram + "/", 0) != 0)
        return false;
    const std::string rest = path.substr(kProgram.size()) + "/";
    return rest.find("/../") == std::string::npos;
}

void Group(const TiXmlElement* element, const std::string& group)
{
    for (; element; element = element->NextSiblingElement()) {
        if (element->Attribute("module")) {
            const std::string name = Attribute(element, "name");
            for (const shell::PluginTree& tree : shell::kPluginTrees)
                (void)shell::MakeViewKey(tree.mask, group, name);
            const std::string path = shell::ResolveViewLibrary(kProgram, Attribute(element, "module"));
            if (!path.empty() && !InsideProgramFolder(path))
                std::abort(); // a tree file reached a library outside the program folder
            continue;
        }
        Group(element->FirstChildElement(), Attribute(element, "name"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes go to the parser as a tree file's do, so what the loader leaves of a text cut inside a
    // character is what the target meets.
    TiXmlDocument document;
    Utility::ParseXmlText(document, std::string(reinterpret_cast<const char*>(data), size));
    const TiXmlElement* root = document.RootElement();
    if (const TiXmlElement* first = root ? root->FirstChildElement("function") : nullptr)
        Group(first, {});
    return 0;
}
