/*
 * Cuts the service text by character count and tracks the strip picture's x position, one pixel
 * left per tick until it is fully off.
 */
#include "ticker/marquee_scroll.h"

namespace velq {

std::string MarqueeShownText(std::string_view utf8) {
    std::size_t chars = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        // Only non-continuation UTF-8 bytes are counted, so the cut always falls just before a
        // lead byte.
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
            if (chars == kMaxMarqueeChars)
                break;
            ++chars;
        }
        ++at;
    }
    return std::string(utf8.substr(0, at));
}

void MarqueeScroll::Build(int strip_width, int logo_width, int text_width, bool entering) {
    logo_width_ = logo_width;
    picture_width_ = logo_width + text_width + 8;
    position_ = entering || text_width > 0 ? strip_width : (strip_width - logo_width) / 2;
}

bool MarqueeScroll::Tick() {
    --position_;
    return position_ < -picture_width_;
}

} // namespace velq
