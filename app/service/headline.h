#pragma once
// Headline lines of the service: "HN I|id1|id2|yyyymmddhhnnss|instruments|link|title" adds a
// headline (the last three fields in Base64), "HN D|id1|id2..." removes one. Plain C++: news
// alerts, the information centre and web pages read the same result.
#include <optional>
#include <string>
#include <string_view>

namespace velq {

struct HeadlineTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const HeadlineTime&) const = default;
};

struct Headline {
    char kind = 'I'; // 'I' add, 'D' remove
    std::string id1, id2;
    // Absent when the field does not read as a time (the receiver then uses the current one).
    std::optional<HeadlineTime> time;
    std::string instruments; // decoded, cp1252: "{ISIN}" texts of the instruments it is about
    std::string link;
    std::string title;
    std::string Key() const { return id1 + "-" + id2; }
};

// nullopt (and why) for a line that is not a headline: another prefix, an unknown kind, too
// few fields, or a Base64 field that does not decode.
std::optional<Headline> ParseHeadline(std::string_view line, std::string* why = nullptr);
// "yyyymmddhhnnss", checked for a real calendar date and time of day.
std::optional<HeadlineTime> ParseHeadlineTime(std::string_view text);

} // namespace velq
