// Fuzzes velqsim's readers of the portfolio commands: every kind of change over the same bytes,
// and a record that is read must be written back to a line that reads the same.
#include "client_line.h"
#include "portfolio_wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velq::sim;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const ClientCommand cmd = ClassifyCommand(line);
    const auto args = SplitPortfolioArgs(cmd.args.empty() ? line : cmd.args);
    if (!args)
        return 0;
    const auto account = ParseAccountRecord(args->rest);
    if (const auto* a = std::get_if<PortfolioAccount>(&account)) {
        const auto again = ParseAccountRecord(AccountRecordText(*a));
        if (!std::holds_alternative<PortfolioAccount>(again) ||
            AccountRecordText(std::get<PortfolioAccount>(again)) != AccountRecordText(*a))
            std::abort();
    }
    const auto movement = ParseMovementRecord(args->rest);
    if (const auto* m = std::get_if<PortfolioMovement>(&movement)) {
        const auto again = ParseMovementRecord(MovementRecordText(*m));
        if (!std::holds_alternative<PortfolioMovement>(again) ||
            MovementRecordText(std::get<PortfolioMovement>(again)) != MovementRecordText(*m))
            std::abort();
    }
    (void)ParseDeleteRecord(args->rest, true);
    (void)ParseDeleteRecord(args->rest, false);
    return 0;
}
