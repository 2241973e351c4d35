#pragma once
// Where the scrolling strip's picture stands: a logo followed by the service's text, moved one
// pixel left per tick; the next text takes effect once the picture has left the strip.
#include <string>
#include <string_view>

namespace velq {

// The service's text is cut here: the strip shows a headline, not a document.
inline constexpr std::size_t kMaxMarqueeChars = 2000;

// The service's text as the strip shows it: at most kMaxMarqueeChars characters of UTF-8
// (never cut inside a character).
std::string MarqueeShownText(std::string_view utf8);

class MarqueeScroll {
public:
    // A new picture of the given text width (0: logo only). It enters from the right edge when
    // there is text or when it is to scroll; a still logo stands in the middle.
    void Build(int strip_width, int logo_width, int text_width, bool entering);
    // One tick: the position to draw at now; then moves one pixel left. Returns true when the
    // picture has left the strip and must be built again (with the latest text).
    bool Tick();

    int Position() const { return position_; }
    int PictureWidth() const { return picture_width_; }
    int TextX() const { return logo_width_ + 4; }

private:
    int position_ = 0;
    int picture_width_ = 0;
    int logo_width_ = 0;
};

} // namespace velq
