#pragma once
// Writes into a page by element id, gathered between two frames and sent as one script.
//
// The window that owns a page adds writes as values change; the page bridge takes the script
// once per frame (TakeScript) and runs it in the page. A later write of the same property of
// the same element replaces the earlier one in place, so a burst of quotes costs one write per
// element and frame. Page functions are called only when they are on the page's list and run
// in the order given; writes after a call are not merged into writes before it. Values are
// UTF-8 and reach the page as escaped string literals, texts through textContent only.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

// Where a write lands: the element with an id, or a cell of the table with that id (rows and
// cells counted from 0), or the arrow image the program put into such a cell.
struct PageTarget {
    std::string id;
    int row = -1;
    int cell = -1;
    bool image = false;

    static PageTarget Id(std::string_view id) { return {std::string(id), -1, -1, false}; }
    static PageTarget Cell(std::string_view table, int row, int cell) {
        return {std::string(table), row, cell, false};
    }
    static PageTarget CellImage(std::string_view table, int row, int cell) {
        return {std::string(table), row, cell, true};
    }
};

// The style properties a program write may touch.
enum class PageStyle { Width, Visibility, Display, BorderRight, BorderLeft };

// The attribute the program marks its own images with, so a page's own images stay apart.
inline constexpr std::string_view kProgramImageAttribute = "data-velq-arrow";

class PageWrites {
public:
    // `functions`: the page functions this page may be asked to run.
    explicit PageWrites(std::vector<std::string> functions = {});

    void SetText(const PageTarget& target, std::string_view utf8);
    void SetClass(const PageTarget& target, std::string_view utf8);
    // The value of a form field.
    void SetValue(const PageTarget& target, std::string_view utf8);
    void SetStyle(const PageTarget& target, PageStyle style, std::string_view value);
    void SetImageSource(const PageTarget& target, std::string_view url);
    // False (and nothing queued) for a function that is not on the list.
    bool Call(std::string_view function, std::initializer_list<std::string_view> args);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // One script with every pending write, in order; the list is empty afterwards. Empty text
    // when nothing is pending.
    std::string TakeScript();

    // The function names a page may declare: identifiers, optionally dotted ("a.b"), each part
    // starting with a letter, "_" or "$", at most 64 characters in all.
    static bool IsFunctionName(std::string_view name);

private:
    enum class Op : unsigned char { Text, Class, Value, Style, Source, Call };
    struct Entry {
        Op op;
        PageTarget target;
        PageStyle style = PageStyle::Width;
        std::string value;            // escaped literal (or the call's escaped arguments)
        std::string function;         // for Call
    };
    void Put(Op op, const PageTarget& target, PageStyle style, std::string_view value);

    std::vector<std::string> functions_;
    std::vector<Entry> entries_;
    // Key of a write -> its place in entries_; cleared at every call.
    std::unordered_map<std::string, std::size_t> merged_;
};

} // namespace velq
