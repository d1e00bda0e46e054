// Arbitrary bytes as the front panel's inputs from outside: the first byte picks windowlayout.xml, the
// model layout file (with every control's pictures resolved under a program folder, and the model file's
// name for the types and screen sizes the byte gives), a discovery reply, or a macro text replayed with
// hooks that only count.
#include "remote/core/panel/Discovery.h"
#include "remote/core/panel/MacroScript.h"
#include "remote/core/panel/PanelLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace remote::panel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (mode % 4) {
    case 0: {
        WindowLayout w;
        if (ReadWindowLayout(bytes, w))
            for (const DialogLayout* d : {&w.logon, &w.modify}) {
                (void)ResolvePicture("/prog", d->image);
                for (const LayoutControl& c : d->controls)
                    (void)ResolvePicture("/prog", c.image);
            }
        break;
    }
    case 1: {
        ModelLayout m;
        if (ReadModelLayout(bytes, m))
            for (const LayoutWindow& w : m.windows) {
                (void)ResolvePicture("/prog", w.image);
                for (const LayoutControl& c : w.controls) {
                    (void)ResolvePicture("/prog", c.imageNormal);
                    (void)ResolvePicture("/prog", c.imageLighting);
                }
            }
        (void)ModelLayoutFileName(int(int8_t(mode)), mode * 7, mode * 5);
        break;
    }
    case 2: {
        FoundInstrument f;
        if (ParseDiscoveryReply(data + 1, size - 1, f))
            (void)SameAddress(f.address, bytes);
        break;
    }
    default: {
        int steps = 0;
        MacroHooks h;
        h.send = [&](int, int) { ++steps; };
        h.wait = [&](int) { ++steps; };
        h.pause = [&] { ++steps; };
        h.running = [&] { return ++steps < 10000; }; // also bounds endless passes of a text without lines
        h.showPasses = [](int) {};
        ReplayMacro(WithCrLf(bytes), (mode >> 2) % 3 - 1, (mode >> 4) % 4 - 1, h);
        break;
    }
    }
    return 0;
}
