#pragma once
// velq-tail's session: the shared tool session (login, start-up, keep-alive, reconnection,
// lookups, quote feed) that subscribes the codes given once the start-up is done and prints
// the quotes that come back.
#include "cli_session.h"
#include "update_printer.h"

#include <memory>
#include <string>
#include <vector>

namespace velq::tail {

struct TailSetup {
    cli::SessionSetup session;
    std::vector<std::string> codes; // as subscribed ("CODE" or "CODE!")
    bool json = false;
    std::uint64_t count = 0;
    std::string record_file;
    char decimal = '.';
    char thousands = '\0';
};

class TailClient : public cli::CliSession {
    Q_OBJECT
public:
    explicit TailClient(TailSetup setup, QObject* parent = nullptr);

private:
    void StartupDone() override;
    bool ServerLine(ServerLineKind kind, std::string_view line) override;
    void Online() override { subscribed_ = false; }
    int Finishing(int exit_code) override;
    bool NoSubscriptions() override { return tail_.codes.empty(); }
    void ResubscribeAll() override { Subscribe(false); }
    void Upkeep(bool full) override;
    std::vector<std::string> RefreshRequests() override { return {"DYNALIST EMITTENTI_SD"}; }

    void Subscribe(bool push);
    void Print(std::string_view text);

    TailSetup tail_;
    std::unique_ptr<UpdatePrinter> printer_;
    std::string capture_;
    bool capture_full_ = false;
    bool subscribed_ = false;
};

} // namespace velq::tail
