/*
 * Collects writes to a page's elements and calls of page functions, and turns them into one
 * JavaScript program. Each Set... call goes through Put, which builds a key from operation, style,
 * target kind, row, cell and id. Put uses merged_ to overwrite an earlier write with the same key
 * in place, so that write keeps its original position. Call appends an entry for an allowed
 * function and empties merged_, so later writes start new entries after it. TakeScript emits the
 * prologue helpers and one statement per entry in order, then empties both containers.
 */
#include "web/page_writes.h"

#include "web/json_text.h"

#include <algorithm>

namespace velq {

namespace {

const char* StyleName(PageStyle style) {
    switch (style) {
    case PageStyle::Width: return "width";
    case PageStyle::Visibility: return "visibility";
    case PageStyle::Display: return "display";
    case PageStyle::BorderRight: return "borderRight";
    case PageStyle::BorderLeft: return "borderLeft";
    }
    // Reached only for a value outside the enum's listed members.
    return "width";
}

bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool IsIdentPart(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// The script's helpers: e(id) finds an element, c(table,row,cell) a cell, m(...) the program's
// image in a cell; every write checks that its element exists.
constexpr std::string_view kPrologue =
    "(function(){var d=document,x;function e(i){return d.getElementById(i);}"
    "function c(t,r,k){var a=e(t);if(!a||!a.rows||r>=a.rows.length)return null;"
    "var b=a.rows[r].cells;return k<b.length?b[k]:null;}"
    "function m(t,r,k){var a=c(t,r,k);return a?a.querySelector('img[data-velq-arrow]'):null;}"
    "function f(n){var o=window,p=n.split('.');for(var i=0;i<p.length&&o;i++)o=o[p[i]];"
    "return typeof o==='function'?o:null;}\n";

// A negative row or cell means a plain element addressed by id; otherwise c(), or m() for image
// targets, picks the cell, e.g. Cell("t",2,0) yields x=c("t",2,0);.
void AppendTarget(std::string& out, const PageTarget& t) {
    if (t.row < 0 || t.cell < 0) {
        out += "x=e(";
        AppendJsonString(out, t.id);
        out += ");";
        return;
    }
    out += t.image ? "x=m(" : "x=c(";
    AppendJsonString(out, t.id);
    out += ',';
    out += std::to_string(t.row);
    out += ',';
    out += std::to_string(t.cell);
    out += ");";
}

} // namespace

// Names failing IsFunctionName are dropped here, so Call never emits a name that is not a dotted
// identifier.
PageWrites::PageWrites(std::vector<std::string> functions) {
    for (std::string& name : functions)
        if (IsFunctionName(name))
            functions_.push_back(std::move(name));
}

bool PageWrites::IsFunctionName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    // start is true at the beginning and after each dot: a dot at a start rejects ".a" and "a..b",
    // and the final !start rejects a trailing dot; "a.b1" passes and "1a" fails.
    bool start = true;
    for (const char ch : name) {
        if (ch == '.') {
            if (start)
                return false;
            start = true;
            continue;
        }
        if (start ? !IsIdentStart(ch) : !IsIdentPart(ch))
            return false;
        start = false;
    }
    return !start;
}

void PageWrites::Put(Op op, const PageTarget& target, PageStyle style, std::string_view value) {
    std::string key;
    key.reserve(target.id.size() + 24);
    // Op and style each take one digit character, and the ':' separators keep row, cell and id
    // apart; text for cell (2,0) of table "t" keys as "00e2:0:t".
    key += static_cast<char>('0' + static_cast<int>(op));
    key += static_cast<char>('0' + static_cast<int>(style));
    key += target.image ? 'i' : 'e';
    key += std::to_string(target.row);
    key += ':';
    key += std::to_string(target.cell);
    key += ':';
    key += target.id;
    // A new key maps to the index the entry is about to get; for a known key only the value
    // changes, so the write stays where it was first queued.
    const auto [it, added] = merged_.try_emplace(std::move(key), entries_.size());
    if (!added) {
        // The value is stored already escaped, and TakeScript appends it verbatim.
        entries_[it->second].value = JsonString(value);
        return;
    }
    entries_.push_back({op, target, style, JsonString(value), {}});
}

void PageWrites::SetText(const PageTarget& target, std::string_view utf8) {
    Put(Op::Text, target, PageStyle::Width, utf8);
}
void PageWrites::SetClass(const PageTarget& target, std::string_view utf8) {
    Put(Op::Class, target, PageStyle::Width, utf8);
}
void PageWrites::SetValue(const PageTarget& target, std::string_view utf8) {
    Put(Op::Value, target, PageStyle::Width, utf8);
}
void PageWrites::SetStyle(const PageTarget& target, PageStyle style, std::string_view value) {
    Put(Op::Style, target, style, value);
}
void PageWrites::SetImageSource(const PageTarget& target, std::string_view url) {
    Put(Op::Source, target, PageStyle::Width, url);
}

bool PageWrites::Call(std::string_view function, std::initializer_list<std::string_view> args) {
    // The match is exact and case-sensitive.
    if (std::find(functions_.begin(), functions_.end(), function) == functions_.end())
        return false;
    std::string list;
    for (const std::string_view a : args) {
        if (!list.empty())
            list += ',';
        AppendJsonString(list, a);
    }
    // The value holds the escaped arguments joined by commas: Call("g.h", {"1","x"}) later emits
    // x=f("g.h");if(x)x("1","x");.
    entries_.push_back({Op::Call, {}, PageStyle::Width, std::move(list), std::string(function)});
    // With merged_ empty, a write after the call cannot merge into one queued before it, so the
    // order around the call holds.
    merged_.clear();
    return true;
}

std::string PageWrites::TakeScript() {
    if (entries_.empty())
        return {};
    std::string out(kPrologue);
    for (const Entry& w : entries_) {
        if (w.op == Op::Call) {
            out += "x=f(";
            AppendJsonString(out, w.function);
            out += ");if(x)x(";
            out += w.value;
            out += ");\n";
            continue;
        }
        AppendTarget(out, w.target);
        // Each write tests its element at run time, so a missing id or a row or cell out of range
        // is skipped in the page.
        out += "if(x)x.";
        switch (w.op) {
        case Op::Text: out += "textContent="; break;
        case Op::Class: out += "className="; break;
        case Op::Value: out += "value="; break;
        case Op::Source: out += "src="; break;
        case Op::Style:
            out += "style.";
            out += StyleName(w.style);
            out += '=';
            break;
        case Op::Call: break;
        }
        out += w.value;
        out += ";\n";
    }
    out += "})();";
    // Both containers are emptied together, so merged_ never holds indexes into an emptied
    // entries_.
    entries_.clear();
    merged_.clear();
    return out;
}

} // namespace velq
