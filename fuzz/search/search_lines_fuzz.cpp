// Market answers, the search page's "addtovlq" and the ticker's "trick": any bytes, any
// order.
#include "search/hand_back_route.h"
#include "search/search_tree.h"
#include "web/hand_back.h"
#include "base/text_split.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velq::SearchTree tree;
    // The first line is the market list ("EXLIST:" items), the rest answers and texts.
    const auto first_end = text.find('\n');
    std::vector<std::string> markets;
    for (std::string_view item : velq::SplitAt(text.substr(0, first_end), '|'))
        markets.emplace_back(item);
    tree.CaricaMercati(markets);
    std::size_t start = first_end == std::string_view::npos ? text.size() + 1 : first_end + 1;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        tree.HandleLine(line);
        if (velq::SearchNode* node = tree.TrovaNodo(line.substr(0, line.find('\t'))))
            (void)velq::SearchTree::Content(*node), (void)tree.Open(*node);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    (void)velq::ReadAddToVlq(text);
    (void)velq::ReadInstrumentText(text); // the ticker's "trick"
    return 0;
}
