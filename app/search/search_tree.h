#pragma once
// The market tree of the instrument search: markets from the service's market list, their
// groups and the instruments of each group, asked for line by line ("ILIST <node>") and
// answered by IGROUP-*/ILIST-* lines. Plain C++: the window mirrors it, tests and the
// command-line tool drive it directly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

struct SearchEntry {
    std::string code;
    std::string description;
};

// The data of a tree node.
struct TNodInfo {
    // A market: its code. A group: market code, group code and group name joined by "|" (the
    // argument of "ILIST " and the key answers find the node by).
    std::string code;
    std::uint8_t kind = 0; // 0 market, 1 group
    std::vector<SearchEntry> entries;
};

struct SearchNode {
    std::string caption;
    TNodInfo info;
    bool expanded = false;
    SearchNode* parent = nullptr;
    std::vector<std::unique_ptr<SearchNode>> children;
};

// One row of the result list: a child group (image 0, the group's code as data) or an
// instrument (image 2).
struct SearchListRow {
    std::string caption;
    std::string code;
    int image = 2;
    std::string node_code;
};

struct SearchNodeContent {
    bool groups = false; // rows are child nodes (a plain list), else instruments (a report)
    std::vector<SearchListRow> rows;
};

enum class SearchOpen {
    Collapse, // collapse it, then show its content
    Expand,   // expand it with its descendants, then show its content
    Request,  // send request_line and wait for the answer
    Show,     // show its content
};

struct SearchOpenDecision {
    SearchOpen action = SearchOpen::Show;
    std::string request_line; // "ILIST " + code, sent with a lone CR
};

// What an answer line did, for the window to mirror.
struct SearchLineEffect {
    SearchNode* node = nullptr; // the node whose children or entries changed
    bool list_ended = false;    // the wait is over: show the list again
};

class SearchTree {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Log = std::function<void(const std::string&)>;

    // A request unanswered this long ends the wait, so the node can be asked again.
    static constexpr std::chrono::seconds kAnswerTimeout{15};

    explicit SearchTree(Clock clock = {}, Log log = {});

    // The service's market list, items "code=name". Only the first non-empty list counts;
    // returns false (nothing changed) afterwards.
    bool CaricaMercati(const std::vector<std::string>& exchange_list);
    // "name=code", sorted by name.
    const std::vector<std::string>& Markets() const { return markets_; }
    const std::vector<std::unique_ptr<SearchNode>>& Roots() const { return roots_; }

    // Markets and their groups (two levels); the code is trimmed; nullptr when unknown.
    SearchNode* TrovaNodo(std::string_view code) const;

    // One line of the market answers (ILIST-*, IGROUP-*; tags without case, "ILIST:" exact).
    // Returns false when the line is not one of them.
    bool HandleLine(std::string_view line, SearchLineEffect* effect = nullptr);

    SearchNode* InizioLista(std::string_view code);
    SearchNode* RigaGruppi(std::string_view text);
    SearchNode* RigaLista(std::string_view text);
    SearchNode* FineLista(std::string_view code);

    // A click or Enter on a node: what to do, with the node's expansion already applied.
    SearchOpenDecision Open(SearchNode& node);
    // Expands a node and every node below it.
    static void ExpandAll(SearchNode& node);
    static SearchNodeContent Content(const SearchNode& node);

    // Waiting for an answer (the list is hidden meanwhile).
    bool Waiting() const { return waiting_; }
    const std::string& WaitingFor() const { return waiting_for_; }
    // Ends a wait that has run past kAnswerTimeout; true when it did.
    bool ExpireWait();

private:
    std::chrono::steady_clock::time_point Now() const;
    void Index(SearchNode& node);
    void Unindex(const SearchNode& node);
    void Note(const std::string& text) const;

    Clock clock_;
    Log log_;
    std::vector<std::string> markets_;
    std::vector<std::unique_ptr<SearchNode>> roots_;
    std::unordered_map<std::string, SearchNode*> by_code_;
    bool waiting_ = false;
    std::string waiting_for_;
    std::chrono::steady_clock::time_point wait_deadline_{};
};

} // namespace velq
