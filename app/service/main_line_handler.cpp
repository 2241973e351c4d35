/*
 * Classifies each line given to the "Main" subscription and either acts on it here or forwards it
 * to the quote handler or the sink. It acts here on refresh flags, server info, the marquee, the
 * exchange list, the NDG list, probes and echoes. UI effects go through the observer as UTF-8
 * converted with Cp1252ToUtf8, while the stored copies keep the received bytes. Forward marks a
 * line handled only when the sink takes it and otherwise logs a warning. The NDG items are
 * collected between their begin and end lines and then written to ndg.txt in the work folder.
 */
#include "service/main_line_handler.h"

#include "base/atomic_file.h"
#include "base/cp1252.h"
#include "diagnostics/connection_log.h"
#include "service/dispatcher.h"
#include "service/quote_feed.h"
#include "service/service_session.h"
#include "base/ascii.h"

#include <QDateTime>

namespace velq {

namespace {
// Splits at every '|' and keeps empty fields, so "a||b|" gives "a", "", "b", "" and an empty text
// gives one empty string. For the last field, npos minus start is a huge count that substr clamps
// to the rest of the text.
std::vector<std::string> SplitBars(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        out.emplace_back(text.substr(start, bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return out;
}

// Replaces each "&nbsp;" found by StartsWithNoCase with one space and copies every other byte
// unchanged.
std::string ReplaceNbsp(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (StartsWithNoCase(text.substr(i), "&nbsp;")) {
            out.push_back(' ');
            i += 6;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}
} // namespace

// quotes_ is initialised from feed_, which works because feed_ is declared before quotes_ in the
// class.
TMainLineHandler::TMainLineHandler(ServiceSession& session, TDispatcher& dispatcher,
                                   ConnectionLog* log, std::filesystem::path work_dir)
    : session_(session), dispatcher_(dispatcher), log_(log), work_dir_(std::move(work_dir)),
      feed_(std::make_unique<QuoteFeed>(&session, log)), quotes_(feed_.get()) {
    // The callback captures this, so the destructor unsubscribes before the members go away.
    subscription_ =
        dispatcher_.Subscribe("Main", [this](int, std::string_view line, bool& handled, int) {
            HandleTextMessage(line, handled);
        });
}

TMainLineHandler::~TMainLineHandler() {
    dispatcher_.Unsubscribe(subscription_);
}

void TMainLineHandler::SetQuoteHandler(QuoteLineHandler* handler) {
    // Passing nullptr brings back the session's own feed.
    quotes_ = handler != nullptr ? handler : feed_.get();
}

void TMainLineHandler::Forward(ServerLineKind kind, std::string_view line, bool& handled) {
    if (sink_ != nullptr && sink_->HandleServerLine(kind, line)) {
        handled = true;
        return;
    }
    if (log_ != nullptr)
        log_->LogEvent("WARNING",
                       std::string("no handler yet for ") + ServerLineKindName(kind) + " line");
}

void TMainLineHandler::HandleTextMessage(std::string_view line, bool& handled) {
    if (log_ != nullptr)
        log_->LogIncoming(line);
    using K = ServerLineKind;
    const K kind = ClassifyServerLine(line);
    switch (kind) {
    case K::Quote:
        if (quotes_ != nullptr)
            quotes_->HandleQuoteLine(line);
        else
            Forward(kind, line, handled);
        break;
    // A new refresh clears both end flags. RefreshEnd clears the in-progress flag, while
    // FullRefreshEnd sets only its own flag.
    case K::RefreshBegin:
        refresh_in_progress_ = true;
        refresh_ended_ = full_refresh_ended_ = false;
        break;
    case K::RefreshEnd:
        refresh_in_progress_ = false;
        refresh_ended_ = true;
        break;
    case K::FullRefreshEnd:
        full_refresh_ended_ = true;
        break;
    case K::LatestVersion:
        session_.MarkVersionChecked();
        // In kiosk mode the version line is only noted as checked and is not forwarded.
        if (!session_.Switches().kiosk)
            Forward(kind, line, handled);
        break;
    case K::Info:
        server_info_ = std::string(line.substr(5));
        if (observer_ != nullptr)
            observer_->ServerInfoChanged(Cp1252ToUtf8(server_info_));
        break;
    case K::Time:
        // Setting the system clock needs privileges a desktop program does not hold;
        // the request is recorded only.
        if (session_.Switches().enable_set_system_time && log_ != nullptr)
            log_->LogEvent("WARNING", "system clock not set (" + std::string(line.substr(5)) + ")");
        break;
    case K::Probe:
        session_.SendLine("!");
        break;
    case K::Echo:
        session_.SendLine(Trim(line.substr(5)));
        break;
    // File lines, and Subset lines below, count as handled even when no sink takes them; the
    // warning is still logged.
    case K::File:
        Forward(kind, line, handled);
        handled = true;
        break;
    case K::StartMarker:
        session_.OnStartMarker();
        break;
    case K::ExchangeList:
        // Empty entries are kept here, unlike the NDG items, which drop them.
        exchange_list_ = SplitBars(line.substr(7));
        session_.SetExchangeList(exchange_list_);
        if (observer_ != nullptr)
            observer_->ExchangeListChanged(exchange_list_);
        break;
    case K::Marquee:
        marquee_text_ = ReplaceNbsp(Trim(line.substr(8)));
        if (observer_ != nullptr)
            observer_->MarqueeChanged(Cp1252ToUtf8(marquee_text_));
        break;
    case K::ShowMessage:
        if (observer_ != nullptr)
            observer_->ShowServerMessage(Cp1252ToUtf8(line.substr(8)));
        // A message containing "PORTF" is shown first and then also forwarded as a Portfolio line.
        if (line.find("PORTF") != std::string_view::npos)
            Forward(K::Portfolio, line, handled);
        break;
    case K::ArcExtension:
        session_.OnArcExtension(line);
        break;
    case K::NdgBegin:
        // The list is cleared only here, so Ndg lines without a preceding begin line add to
        // whatever is left from earlier.
        ndg_list_.clear();
        break;
    case K::Ndg:
        for (auto& item : SplitBars(line.substr(4)))
            if (!item.empty())
                ndg_list_.push_back(std::move(item));
        break;
    case K::NdgEnd: {
        std::string content;
        for (const auto& item : ndg_list_)
            content += item + "\r\n";
        std::string error;
        // Each item is written followed by CR LF. A failed write is only logged, and the list
        // stays readable through NdgList.
        if (!WriteFileAtomically(work_dir_ / "ndg.txt", content, &error) && log_ != nullptr)
            log_->LogEvent("ERR", "ndg.txt not saved: " + error);
        break;
    }
    case K::SendSmtpOk:
    case K::SendSmtpError:
        Forward(kind, line, handled); // the alert mail queue
        break;
    case K::Portfolio:
        if (StartsWithNoCase(line, "PORTF-MOVS-END"))
            session_.MarkPortfolioReceived();
        Forward(kind, line, handled);
        break;
    case K::Headline:
        // The recorded time is the local clock when the line arrives, not the time carried inside
        // the headline.
        session_.NoteHeadline(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString());
        Forward(kind, line, handled);
        break;
    case K::Subset:
        Forward(kind, line, handled);
        handled = true;
        break;
    case K::InstrumentList:
    case K::ChartHistory:
    case K::Sort:
    case K::DynaList:
    case K::ResendActiveSet:
        Forward(kind, line, handled);
        break;
    case K::Ignored:
        break;
    }
}

} // namespace velq
