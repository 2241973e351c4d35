/*
 * Turns the texts a service page leaves in known elements, and the vlq: addresses of the
 * auto-selection page, into checked instrument pairs and answers. ReadHandBack walks the elements
 * in document order. Each sedex or fondi element may replace the add list, while only the first
 * detail text and the first trick text are kept and parsed after the loop. Every code goes through
 * IsSafeCode and every description through CleanDescription, and each rejected code raises the
 * refused count.
 */
#include "web/hand_back.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/name_guard.h"
#include "base/numbers.h"
#include "web/json_text.h"

#include <charconv>

namespace velq {

namespace {

// Always returns at least one part: an empty text gives one empty part, and "a||" gives "a" and an
// empty part, so callers may read parts[0] without a check.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + separator.size());
    }
    return parts;
}

// Page text (UTF-8, or the bytes an address carried) to a description fit for a table row.
std::string CleanDescription(std::string_view bytes) {
    // Plain ASCII is valid UTF-8 and goes through the conversion; bytes that are not valid UTF-8
    // are taken as already cp1252.
    std::string text = IsValidUtf8(bytes) ? Utf8ToCp1252(bytes) : std::string(bytes);
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r' && c != '\n' && c != '|')
            out += c;
    return std::string(Trim(out));
}

// "+" is a blank and "%XX" a byte; a "%" without two hex digits stays as it is.
std::string FormDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
            continue;
        }
        // The bound ensures the "%" has two more characters after it: "%41" at the end of the text
        // is decoded, while a final "%4" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            if (auto byte = PercentDecode(text.substr(i, 3))) {
                out += *byte;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool ReadInt(std::string_view text, int& out) {
    text = Trim(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a" and an empty text
    // fail.
    return ec == std::errc() && end == text.data() + text.size();
}

// A pair for a list: the code must pass the guard, the list its cap.
void AddPair(HandBack& out, std::string_view code, std::string description) {
    code = Trim(code);
    // Both a guard failure and the cap count as refused; with the cap at 500, the 501st good code
    // is the first one refused.
    if (!IsSafeCode(code) || out.add_list.size() >= kMaxHandBackCodes) {
        ++out.refused;
        return;
    }
    out.add_list.push_back({std::string(code), std::move(description)});
}

// "x|y||code|descr||code|descr..."
void ReadSedex(std::string_view text, HandBack& out) {
    const auto pieces = Split(text, "||");
    const auto position = Split(pieces[0], "|");
    int x = 0, y = 0;
    // A bad position ends the read without touching out, so any earlier pairs and coordinates
    // stay.
    if (position.size() != 2 || !ReadInt(position[0], x) || !ReadInt(position[1], y))
        return;
    // The earlier list is set aside, so a sedex text with no usable pair restores it and leaves x
    // and y as they were.
    std::vector<InstrumentRef> before = std::move(out.add_list);
    out.add_list.clear();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::size_t bar = pieces[i].find('|');
        if (bar == std::string_view::npos) {
            ++out.refused;
            continue;
        }
        AddPair(out, pieces[i].substr(0, bar), CleanDescription(pieces[i].substr(bar + 1)));
    }
    if (out.add_list.empty()) {
        out.add_list = std::move(before);
        return;
    }
    out.x = x;
    out.y = y;
}

// "code|descr%20encoded|x|y"; the code loses its dots.
void ReadFondi(std::string_view text, HandBack& out) {
    const auto parts = Split(text, "|");
    if (parts.size() < 4)
        return;
    std::string code;
    // Dots are removed from the trimmed code before the guard, so "AB.12" is checked and stored as
    // "AB12".
    for (const char c : Trim(parts[0]))
        if (c != '.')
            code += c;
    std::string description = CleanDescription(FormDecode(parts[1]));
    int x = 0, y = 0;
    // Missing parts, an empty code or description, or a bad coordinate end the read without
    // counting; only a guard failure counts as refused.
    if (code.empty() || description.empty() || !ReadInt(parts[2], x) || !ReadInt(parts[3], y))
        return;
    if (!IsSafeCode(code)) {
        ++out.refused;
        return;
    }
    // A good fondi text replaces any earlier list with this single pair.
    out.add_list.assign(1, {code, std::move(description)});
    out.x = x;
    out.y = y;
}

// "code|descr%20encoded", both trimmed.
std::optional<InstrumentRef> ReadInstrument(std::string_view text, std::size_t& refused) {
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    const std::string_view code = Trim(text.substr(0, bar));
    std::string description = CleanDescription(FormDecode(Trim(text.substr(bar + 1))));
    if (code.empty() || description.empty())
        return std::nullopt;
    if (!IsSafeCode(code)) {
        ++refused;
        return std::nullopt;
    }
    return InstrumentRef{std::string(code), std::move(description)};
}

// "code|descr||code|descr..." (a piece may lack its description).
void ReadPairs(std::string_view text, HandBack& out) {
    for (std::string_view piece : Split(Trim(text), "||")) {
        // Blank pieces, such as the one after a trailing "||", are skipped and not counted as
        // refused.
        if (Trim(piece).empty())
            continue;
        const std::size_t bar = piece.find('|');
        AddPair(out, piece.substr(0, bar),
                bar == std::string_view::npos ? std::string()
                                              : CleanDescription(piece.substr(bar + 1)));
    }
}

} // namespace

std::vector<InstrumentRef> ReadPairList(std::string_view text, std::size_t* refused) {
    HandBack out;
    ReadPairs(text, out);
    if (refused != nullptr)
        *refused = out.refused;
    return std::move(out.add_list);
}

std::optional<InstrumentRef> ReadInstrumentText(std::string_view text) {
    std::size_t refused = 0;
    return ReadInstrument(text, refused);
}

HandBack ReadHandBack(const HandBackTexts& texts) {
    HandBack out;
    std::optional<std::string_view> detail, trick;
    for (const auto& [id, text] : texts.elements) {
        if (id == "addtricksedex")
            ReadSedex(text, out);
        else if (id == "addtrickfondi")
            ReadFondi(text, out);
        else if (id == "detttrickfondi" && !detail)
            detail = text;
        else if (id == "trick" && !trick)
            trick = text;
    }
    // The detail is read only when no element produced a list, and only after the loop, so its
    // place among the elements does not matter.
    if (out.add_list.empty() && detail)
        out.detail = ReadInstrument(*detail, out.refused);
    if (trick)
        out.chart = ReadInstrument(*trick, out.refused);
    return out;
}

std::optional<AutoSelectionAnswer> ParseAutoSelectionAnswer(std::string_view url) {
    if (!StartsWithNoCase(url, "vlq:"))
        return std::nullopt;
    url.remove_prefix(4);
    while (StartsWith(url, "/"))
        url.remove_prefix(1);
    if (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    AutoSelectionAnswer answer;
    const auto decoded = PercentDecode(url);
    // If PercentDecode cannot decode the text, the whole answer is refused.
    if (!decoded) {
        answer.kind = AutoSelectionAnswer::Kind::Refused;
        return answer;
    }
    const std::string_view text = *decoded;
    if (text == "filterChange") {
        answer.kind = AutoSelectionAnswer::Kind::FilterChange;
        return answer;
    }
    const std::size_t sep = text.find("|=");
    // A text that is neither "filterChange" nor holds a "|=" separator keeps the default kind,
    // Other.
    if (sep == std::string_view::npos)
        return answer;
    const std::string_view criterion = text.substr(sep + 2);
    for (const char c : criterion)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            answer.kind = AutoSelectionAnswer::Kind::Refused;
            return answer;
        }
    if (criterion.size() > kMaxCriterionBytes) {
        answer.kind = AutoSelectionAnswer::Kind::Refused;
        return answer;
    }
    answer.kind = AutoSelectionAnswer::Kind::Selection;
    // The count is the trimmed text before "|="; anything that is not a number gives 0.
    answer.count = ParseInt(Trim(text.substr(0, sep))).value_or(0);
    answer.criterion = IsValidUtf8(criterion) ? Utf8ToCp1252(criterion) : std::string(criterion);
    return answer;
}

} // namespace velq
