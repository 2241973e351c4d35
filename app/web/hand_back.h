#pragma once
// What a service page hands back to the program through element texts it fills before a
// navigation (the ids below), and through "vlq://" addresses of the auto-selection page.
// Plain C++: texts in, checked values out. Codes pass IsSafeCode; descriptions come out as
// cp1252 without CR, LF or "|"; a list holds at most kMaxHandBackCodes pairs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velq {

inline constexpr std::size_t kMaxHandBackCodes = 500;
inline constexpr std::size_t kMaxCriterionBytes = 1000;

// Ids the page may fill, in the order the program reads them.
inline constexpr const char* kHandBackIds[] = {"addtricksedex", "addtrickfondi",
                                               "detttrickfondi", "trick"};

struct HandBackTexts {
    // (id, text) of the elements found, in document order; the texts as the page holds them
    // (UTF-8).
    std::vector<std::pair<std::string, std::string>> elements;
};

struct InstrumentRef {
    std::string code;
    std::string description; // cp1252
    bool operator==(const InstrumentRef&) const = default;
};

struct HandBack {
    // "Aggiungi a tabella...": the pairs and where the menu opens (page coordinates).
    std::vector<InstrumentRef> add_list;
    int x = 0, y = 0;
    // The instrument's detail page ("detttrickfondi"; only without a list).
    std::optional<InstrumentRef> detail;
    // The instrument's chart ("trick").
    std::optional<InstrumentRef> chart;
    // Codes dropped because they failed the code guard or the cap.
    std::size_t refused = 0;

    // A match: the navigation that started is not followed.
    bool Cancels() const { return !add_list.empty() || detail || chart; }
};

HandBack ReadHandBack(const HandBackTexts& texts);

// A list of "code|description" pieces joined by "||" (the search page's "addtovlq"), trimmed.
// Pieces whose code fails the guard, or past kMaxHandBackCodes, are counted in `refused`.
std::vector<InstrumentRef> ReadPairList(std::string_view text, std::size_t* refused = nullptr);

// "code|description" with the description form-encoded ("+" a blank, "%XX" a byte) and UTF-8
// when valid, else cp1252 (the ticker's "trick"). nullopt when either part is empty or the
// code fails the guard.
std::optional<InstrumentRef> ReadInstrumentText(std::string_view text);

// The answers of the auto-selection page: the part of a "vlq://" address after the scheme,
// percent-decoded once, one trailing "/" removed.
struct AutoSelectionAnswer {
    enum class Kind {
        FilterChange, // "filterChange": nothing to do
        Selection,    // count and criterion
        Other,        // anything else: only re-evaluates OK
        Refused,      // a criterion with control bytes, over kMaxCriterionBytes, or bad escapes
    };
    Kind kind = Kind::Other;
    long long count = 0;
    std::string criterion; // cp1252
};
// nullopt when `url` is not a "vlq:" address.
std::optional<AutoSelectionAnswer> ParseAutoSelectionAnswer(std::string_view url);

} // namespace velq
