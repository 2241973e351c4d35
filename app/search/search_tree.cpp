/*
 * Keeps the instrument search tree. Market roots are built once from the exchange list, and group
 * children and entry lists are filled from ILIST and IGROUP protocol lines. by_code_ maps codes to
 * nodes, and Index and Unindex keep it in step as children are replaced. Open decides whether a
 * clicked node collapses, expands, is shown, or needs an "ILIST <code>" request. A pending request
 * lapses through ExpireWait on the injectable clock.
 */
#include "search/search_tree.h"

#include "base/ascii.h"
#include "base/text_split.h"

#include <algorithm>

namespace velq {
namespace {

// Compared with case, as a prefix of each ILIST item.
constexpr std::string_view kSkippedEntry = "11AD-LINE=";

// Compares ASCII letters without case, and a prefix sorts first. For example, "abc" < "ABD" and
// "ab" < "abc".
bool CaptionLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

// The text after a tag compared without case.
bool TakeTag(std::string_view line, std::string_view tag, std::string_view* rest) {
    // For example, "ilist-begin MTA" with tag "ILIST-BEGIN" leaves " MTA". The rest is not trimmed
    // here; TrovaNodo trims it.
    if (!StartsWithNoCase(line, tag))
        return false;
    *rest = line.substr(tag.size());
    return true;
}

} // namespace

SearchTree::SearchTree(Clock clock, Log log) : clock_(std::move(clock)), log_(std::move(log)) {}

std::chrono::steady_clock::time_point SearchTree::Now() const {
    // Without an injected clock, the real steady clock is used.
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void SearchTree::Note(const std::string& text) const {
    if (log_)
        log_(text);
}

void SearchTree::Index(SearchNode& node) {
    by_code_.try_emplace(node.info.code, &node); // codes are unique; a repeat keeps the first
}

void SearchTree::Unindex(const SearchNode& node) {
    // Children go first, so a whole subtree leaves the index.
    for (const auto& child : node.children)
        Unindex(*child);
    const auto it = by_code_.find(node.info.code);
    // A node that never won the index, because it repeats an earlier code, has nothing to remove.
    if (it == by_code_.end() || it->second != &node)
        return;
    by_code_.erase(it);
    // A node with the same code that arrived later takes its place.
    for (const auto& root : roots_) {
        if (root.get() != &node && root->info.code == node.info.code) {
            by_code_.emplace(root->info.code, root.get());
            return;
        }
        if (root.get() == &node)
            continue;
        for (const auto& child : root->children)
            if (child.get() != &node && child->info.code == node.info.code) {
                by_code_.emplace(child->info.code, child.get());
                return;
            }
    }
}

bool SearchTree::CaricaMercati(const std::vector<std::string>& exchange_list) {
    // Markets load only once. A second call changes nothing and returns false, unless the first
    // list produced no markets.
    if (!markets_.empty())
        return false;
    roots_.clear();
    by_code_.clear();
    for (const std::string& raw : exchange_list) {
        const std::string_view item = Trim(raw);
        if (item.empty())
            continue;
        // For example, "MTA=Milano" gives code "MTA" and name "Milano", and "MTA" alone uses "MTA"
        // as its name. "=X" has an empty code and is skipped.
        const auto eq = item.find('=');
        const std::string code(Trim(item.substr(0, eq)));
        const std::string name(eq == std::string_view::npos ? code : Trim(item.substr(eq + 1)));
        if (code.empty())
            continue;
        auto node = std::make_unique<SearchNode>();
        node->caption = name;
        node->info.code = code;
        node->info.kind = 0;
        Index(*node);
        roots_.push_back(std::move(node));
        // The market list stores "name=code", the reverse of the input.
        markets_.push_back(name + "=" + code);
    }
    std::sort(markets_.begin(), markets_.end(),
              [](const std::string& a, const std::string& b) { return CaptionLess(a, b); });
    // The stable sort keeps equal captions in their list order.
    std::stable_sort(roots_.begin(), roots_.end(), [](const auto& a, const auto& b) {
        return CaptionLess(a->caption, b->caption);
    });
    return !markets_.empty();
}

SearchNode* SearchTree::TrovaNodo(std::string_view code) const {
    code = Trim(code);
    if (code.empty())
        return nullptr;
    // The lookup is exact and case-sensitive after trimming.
    const auto it = by_code_.find(std::string(code));
    return it == by_code_.end() ? nullptr : it->second;
}

bool SearchTree::HandleLine(std::string_view line, SearchLineEffect* effect) {
    SearchLineEffect local;
    // The effect is optional, and it is reset first so an unrecognized line leaves it empty.
    SearchLineEffect& out = effect != nullptr ? *effect : local;
    out = {};
    std::string_view rest;
    if (TakeTag(line, "ILIST-BEGIN", &rest) || TakeTag(line, "IGROUP-BEGIN", &rest)) {
        out.node = InizioLista(rest);
    } else if (TakeTag(line, "ILIST-END", &rest) || TakeTag(line, "IGROUP-END", &rest)) {
        out.node = FineLista(rest);
        out.list_ended = true;
    } else if (TakeTag(line, "IGROUP:", &rest)) {
        out.node = RigaGruppi(rest);
    } else if (StartsWith(line, "ILIST:")) {
        out.node = RigaLista(line.substr(6));
    } else {
        return false;
    }
    return true;
}

SearchNode* SearchTree::InizioLista(std::string_view code) {
    SearchNode* node = TrovaNodo(code);
    if (node == nullptr)
        return nullptr;
    // Out of the tree first, so that the index never falls back on a node about to go.
    const auto gone = std::move(node->children);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared to make sure
    // it is empty. The old children are destroyed when `gone` goes out of scope, after Unindex has
    // run over them.
    node->children.clear();
    for (const auto& child : gone)
        Unindex(*child);
    return node;
}

SearchNode* SearchTree::RigaGruppi(std::string_view text) {
    // For example, "MTA|G1|N1|G2|N2" adds the children "G1 --> N1" and "G2 --> N2" under MTA.
    const std::vector<std::string_view> fields = SplitAt(Trim(text), '|');
    SearchNode* parent = TrovaNodo(fields.front());
    if (parent == nullptr)
        return nullptr;
    std::size_t i = 1;
    // Fields are read in group/name pairs. A group with an empty name is kept, while an empty
    // group is skipped.
    for (; i + 1 < fields.size(); i += 2) {
        const std::string group(Trim(fields[i]));
        const std::string name(Trim(fields[i + 1]));
        if (group.empty())
            continue;
        auto node = std::make_unique<SearchNode>();
        node->caption = group + " --> " + name;
        // The child's code joins the parent's code, the group and the name with "|", and ILIST
        // lines for the group later name it by that code.
        node->info.code = parent->info.code + "|" + group + "|" + name;
        node->info.kind = 1;
        node->parent = parent;
        Index(*node);
        parent->children.push_back(std::move(node));
    }
    if (i < fields.size() && !Trim(fields[i]).empty())
        Note("IGROUP: field without a name dropped: " + std::string(Trim(fields[i])));
    ExpandAll(*parent);
    return parent;
}

SearchNode* SearchTree::RigaLista(std::string_view text) {
    text = Trim(text);
    // Group codes carry the group's name, which may hold ":" itself: the node is the longest
    // known code followed by ":".
    SearchNode* node = nullptr;
    std::size_t items_at = std::string_view::npos;
    // The last match is the longest. For example, with "MTA|G|A:B" known, "MTA|G|A:B:X1=One|X2"
    // skips the unknown "MTA|G|A" and reads items "X1=One" and "X2" into that node.
    for (auto colon = text.find(':'); colon != std::string_view::npos;
         colon = text.find(':', colon + 1)) {
        if (SearchNode* found = TrovaNodo(text.substr(0, colon))) {
            node = found;
            items_at = colon + 1;
        }
    }
    if (node == nullptr)
        return nullptr;
    for (std::string_view item : SplitAt(text.substr(items_at), '|')) {
        if (item.substr(0, kSkippedEntry.size()) == kSkippedEntry)
            continue;
        const auto eq = item.find('=');
        SearchEntry entry;
        entry.code = std::string(Trim(item.substr(0, eq)));
        if (entry.code.empty())
            continue;
        // An item without "=" uses its code as its description.
        entry.description =
            eq == std::string_view::npos ? entry.code : std::string(Trim(item.substr(eq + 1)));
        node->info.entries.push_back(std::move(entry));
    }
    return node;
}

SearchNode* SearchTree::FineLista(std::string_view code) {
    // Any list end clears the wait, whatever code it names.
    waiting_ = false;
    waiting_for_.clear();
    SearchNode* node = TrovaNodo(code);
    if (node != nullptr)
        ExpandAll(*node);
    return node;
}

SearchOpenDecision SearchTree::Open(SearchNode& node) {
    SearchOpenDecision decision;
    // The checks run in this order: an expanded node collapses; a market with groups expands; a
    // node with no entries is requested; otherwise its entries are shown.
    if (node.expanded) {
        node.expanded = false;
        decision.action = SearchOpen::Collapse;
    } else if (node.info.kind == 0 && !node.children.empty()) {
        ExpandAll(node);
        decision.action = SearchOpen::Expand;
    } else if (node.info.entries.empty()) {
        decision.action = SearchOpen::Request;
        decision.request_line = "ILIST " + node.info.code;
        waiting_ = true;
        waiting_for_ = node.info.code;
        // Only one wait is held, so a second request replaces the first one's code and deadline.
        wait_deadline_ = Now() + kAnswerTimeout;
    } else {
        decision.action = SearchOpen::Show;
    }
    return decision;
}

void SearchTree::ExpandAll(SearchNode& node) {
    // As in a tree view: a node without children has nothing to expand.
    node.expanded = !node.children.empty();
    for (const auto& child : node.children)
        ExpandAll(*child);
}

SearchNodeContent SearchTree::Content(const SearchNode& node) {
    SearchNodeContent content;
    content.groups = !node.children.empty();
    // Sorted through an index: a group's list may hold tens of thousands of rows, and moving
    // whole rows while sorting costs more than building them once in order.
    const std::size_t count = content.groups ? node.children.size() : node.info.entries.size();
    const auto caption = [&](std::size_t i) -> const std::string& {
        return content.groups ? node.children[i]->caption : node.info.entries[i].description;
    };
    // Stable, so equal captions keep their order. For example, captions {"b", "A", "a"} give order
    // [1, 2, 0].
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CaptionLess(caption(a), caption(b));
    });
    content.rows.reserve(count);
    for (const std::uint32_t i : order) {
        if (content.groups) {
            const SearchNode& child = *node.children[i];
            // Group rows carry 0 and the child's code last. Entry rows carry the entry code second
            // and 2.
            content.rows.push_back({child.caption, std::string(), 0, child.info.code});
        } else {
            const SearchEntry& e = node.info.entries[i];
            content.rows.push_back({e.description, e.code, 2, std::string()});
        }
    }
    return content;
}

bool SearchTree::ExpireWait() {
    // Reports true once per expired wait; after that, waiting_ is false until the next request.
    if (!waiting_ || Now() < wait_deadline_)
        return false;
    Note("no answer to ILIST " + waiting_for_ + ": the list is shown again");
    waiting_ = false;
    waiting_for_.clear();
    return true;
}

} // namespace velq
