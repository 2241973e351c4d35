/*
 * Drives velq-tail over the shared tool session. The constructor sets the quote feed's separators,
 * adds an UpdatePrinter to the feed's sinks and, when a record file is asked for, taps the raw
 * data bytes into an in-memory capture. StartupDone sends the first full subscription; Upkeep,
 * ResendActiveSet lines and ResubscribeAll re-state it. The printer hands each batch of lines to
 * Print, which writes it and stops the session with 0 once the record limit is reached. Finishing
 * writes the capture when the session ends.
 */
#include "tail_client.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "service/quote_feed.h"
#include "tail_options.h"

#include <cstdio>

namespace velq::tail {

namespace {
// A capture is kept in memory until the end; beyond this it stops growing.
constexpr std::size_t kMaxCapture = std::size_t{256} << 20;
} // namespace

TailClient::TailClient(TailSetup setup, QObject* parent)
    : cli::CliSession(setup.session, true, parent), tail_(std::move(setup)) {
    QuoteFeed& feed = Main().Quotes();
    feed.SetSeparators(tail_.decimal, tail_.thousands);
    // The printer keeps a reference to the feed's decode context, so that context must outlive
    // printer_.
    printer_ = std::make_unique<UpdatePrinter>(tail_.json, feed.Context(),
                                               [this](std::string_view text) { Print(text); });
    printer_->SetLimit(tail_.count);
    feed.Sinks().Add(printer_.get());
    if (!tail_.record_file.empty()) {
        Session().SetDataTap([this](std::string_view bytes) {
            // The check comes before appending, so a chunk that would cross 256 MiB is dropped
            // whole; capture_full_ makes the message appear once.
            if (capture_.size() + bytes.size() > kMaxCapture) {
                if (!capture_full_)
                    Say("capture limit reached; later bytes are not recorded");
                capture_full_ = true;
                return;
            }
            capture_.append(bytes);
        });
    }
}

void TailClient::Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // The limit is checked only after a whole batch is written, and LimitReached stays false until
    // the current record has closed.
    if (printer_->LimitReached())
        Stop(0);
}

int TailClient::Finishing(int exit_code) {
    if (tail_.record_file.empty())
        return exit_code;
    std::string error;
    // A failed write turns a clean exit into 1; an exit code that is already nonzero is kept.
    if (!WriteFileAtomically(tail_.record_file, capture_, &error)) {
        Say("capture not written: " + error);
        return exit_code == 0 ? 1 : exit_code;
    }
    Say("recorded " + std::to_string(capture_.size()) + " bytes in " + tail_.record_file);
    return exit_code;
}

void TailClient::StartupDone() {
    Subscribe(true);
    Say("subscribed " + std::to_string(tail_.codes.size()) +
        (tail_.codes.size() == 1 ? " code" : " codes"));
}

// Online clears subscribed_, so a full cycle that comes after a reconnection but before the next
// Subscribe sends nothing.
void TailClient::Upkeep(bool full) {
    // Incremental cycles have nothing to change; the periodic full one re-states the set.
    if (full && subscribed_)
        Subscribe(false);
}

bool TailClient::ServerLine(ServerLineKind kind, std::string_view line) {
    // Every DynaList line is consumed here, even one that is not the issuer list.
    if (kind == ServerLineKind::DynaList) {
        // The issuers' names for the issuer field: "DYNALIST:EMITTENTI_SD:code=name|...".
        constexpr std::string_view kIssuers = "DYNALIST:EMITTENTI_SD:";
        if (StartsWithNoCase(line, kIssuers)) {
            std::string_view rest = line.substr(kIssuers.size());
            // Each '|'-separated item "code=name" with a non-empty code sets one issuer name, for
            // example "A=One|B=Two" sets A and B. Only the code is trimmed, and items without '='
            // are skipped.
            while (!rest.empty()) {
                const std::size_t bar = rest.find('|');
                const std::string_view item = rest.substr(0, bar);
                const std::size_t eq = item.find('=');
                if (eq != std::string_view::npos && eq > 0)
                    Main().Quotes().SetIssuerName(Trim(item.substr(0, eq)), item.substr(eq + 1));
                rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            }
        }
        return true;
    }
    // Other kinds return false and are left to the base session.
    if (kind != ServerLineKind::ResendActiveSet)
        return false;
    Subscribe(false);
    return true;
}

// A full active-set cycle: "AS" (with a snapshot of each code) after the start-up, "YS" to
// re-state the set, "XS" in pull mode.
void TailClient::Subscribe(bool push) {
    // The pull switch wins over push, so in pull mode even the first cycle after start-up is "XS".
    const std::string verb = Session().Switches().pull ? "XS" : push ? "AS" : "YS";
    Session().SendLine(FullSubscriptionLine(verb, tail_.codes));
    subscribed_ = true;
}

} // namespace velq::tail
