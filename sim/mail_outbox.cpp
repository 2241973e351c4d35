/*
 * Splits the argument text of a SENDSMTP request into recipient, sender, subject and body.
 * ParseSendSmtp finds the pieces by their separator tokens and passes each slice on: the
 * recipient, sender and subject go to XmlUnescape and the body goes to PercentDecode. A failed
 * decode in any piece, or an empty recipient, rejects the whole line.
 */
#include "mail_outbox.h"

#include "base/ascii.h"

#include <charconv>

namespace velq::sim {

// Text is copied as it is until an '&'. From there, everything up to the next ';' is read as the
// entity name, and each known entity adds one char. For example, "a&lt;b" gives "a<b".
std::optional<std::string> XmlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const std::size_t end = text.find(';', i);
        // An '&' with no ';' after it is refused, and so is one whose ';' lies more than 10
        // characters on. A stray '&' therefore fails the whole text rather than being copied
        // literally.
        if (end == std::string_view::npos || end - i > 10)
            return std::nullopt;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        if (name == "amp")
            out.push_back('&');
        else if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else if (name.size() >= 2 && name[0] == '#') {
            // Numeric references are decimal ("#65") or hex ("#x41" or "#X41"), and both of these
            // give 'A'.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned value = 0;
            const auto r =
                std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
            // These are refused: no digits (as in "#x"), characters left over after the number, a
            // value that does not fit, zero, and anything above 255, since the result must fit in
            // one char.
            if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() ||
                value == 0 || value > 255)
                return std::nullopt; // the line is 8-bit text
            out.push_back(static_cast<char>(value));
        } else {
            return std::nullopt;
        }
        // This jumps to the ';', and the loop's ++i then steps past it.
        i = end;
    }
    return out;
}

std::optional<SentMail> ParseSendSmtp(std::string_view args) {
    constexpr std::string_view kFrom = "|&from=";
    constexpr std::string_view kSubject = "&subject=";
    const std::size_t from = args.find(kFrom);
    if (from == std::string_view::npos)
        return std::nullopt;
    // The subject token is only searched for after the end of the from token, so the sender slice
    // can never have a negative length.
    const std::size_t subject = args.find(kSubject, from + kFrom.size());
    if (subject == std::string_view::npos)
        return std::nullopt;
    // The body starts after the last '|', so a '|' can appear in the subject. A '|' found before
    // the subject token is rejected.
    const std::size_t body = args.rfind('|');
    if (body == std::string_view::npos || body < subject)
        return std::nullopt;
    auto to = XmlUnescape(args.substr(0, from));
    auto sender = XmlUnescape(args.substr(from + kFrom.size(), subject - from - kFrom.size()));
    auto title =
        XmlUnescape(args.substr(subject + kSubject.size(), body - subject - kSubject.size()));
    auto text = PercentDecode(args.substr(body + 1));
    // An empty sender, subject or body is kept. Only an empty recipient is refused.
    if (!to || !sender || !title || !text || to->empty())
        return std::nullopt;
    return SentMail{std::move(*to), std::move(*sender), std::move(*title), std::move(*text)};
}

} // namespace velq::sim
