// A layout file and a text through the message box's layout for both kinds of box: the
// widening ends, the text is never wider than 640 and the box stays inside the screen. Byte 0
// picks the screen, bytes up to the first NUL are the layout file, the rest is the text.
#include "app/screens/modal_message_layer.h"
#include "engine/storage/config_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Greedy wrapping of the text in glyphs 3 to 7 pixels wide, lines 9 high; every line takes at
// least one character, as the game's fonts wrap.
GSize Measure(std::string_view text, int width) {
    if (text.empty())
        return GSize();
    int lines = 1, line = 0, widest = 0;
    for (unsigned char c : text) {
        const int glyph = 3 + c % 5;
        if (line > 0 && line + glyph > width) {
            ++lines;
            line = 0;
        }
        line += glyph;
        widest = std::max(widest, line);
    }
    return GSize(widest, 9 * lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    const GSize screens[] = {{640, 480}, {800, 600}, {1024, 768}};
    const GSize screen = screens[data[0] % 3];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    const std::string_view layout = rest.substr(0, split);
    const std::string_view text =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    ConfigFile file;
    file.Scan(layout);
    file.SetSection("");
    const GSize minSize = file.GetSize("minSize", GSize());
    const GPoint offset = file.GetPoint("textOffset", GPoint());
    const GSize button = file.GetSize("buttonSize", GSize(40, 20));
    int steps = 0;
    const MeasureWrapped measure = [&](int width) {
        if (++steps > 10000)
            std::abort(); // the widening must end long before this
        return Measure(text, width);
    };
    for (int type : {ModalMessageLayer::kTypeOk, ModalMessageLayer::kTypeYesNo}) {
        steps = 0;
        const MessageBoxLayout l =
            LayOutMessageBox(type, screen, minSize, offset, {button, button}, measure);
        const GRect& b = l.mBox;
        if (b.left < 0 || b.top < 0 || b.right > screen.cx || b.bottom > screen.cy ||
            b.right < b.left || b.bottom < b.top)
            std::abort();
        if (l.mText.right - l.mText.left >
            std::max(ModalMessageLayer::kMaxTextWidth, std::max(minSize.cx, 0)))
            std::abort();
        if (l.mButtons.size() != (type == ModalMessageLayer::kTypeYesNo ? 2u : 1u))
            std::abort();
    }
    return 0;
}
