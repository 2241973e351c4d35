/*
 * Sorts an online line that no specific subscriber took into a ServerLineKind by its leading text,
 * and names each kind for logs. ClassifyServerLine tries a fixed list of prefixes in order and
 * returns the first match, so the order and the case rule of each test decide the result. ci
 * compares without regard to case and ex compares exactly; the choice for each prefix follows the
 * protocol as coded here. A line that matches nothing is Ignored.
 */
#include "service/server_line_router.h"

#include "base/ascii.h"

namespace velq {

const char* ServerLineKindName(ServerLineKind kind) {
    // One case per enumerator; a value outside the enumeration falls through to "?".
    switch (kind) {
    case ServerLineKind::Quote:
        return "Quote";
    case ServerLineKind::RefreshBegin:
        return "RefreshBegin";
    case ServerLineKind::RefreshEnd:
        return "RefreshEnd";
    case ServerLineKind::FullRefreshEnd:
        return "FullRefreshEnd";
    case ServerLineKind::LatestVersion:
        return "LatestVersion";
    case ServerLineKind::Info:
        return "Info";
    case ServerLineKind::Time:
        return "Time";
    case ServerLineKind::Probe:
        return "Probe";
    case ServerLineKind::Echo:
        return "Echo";
    case ServerLineKind::File:
        return "File";
    case ServerLineKind::StartMarker:
        return "StartMarker";
    case ServerLineKind::ExchangeList:
        return "ExchangeList";
    case ServerLineKind::Marquee:
        return "Marquee";
    case ServerLineKind::ShowMessage:
        return "ShowMessage";
    case ServerLineKind::InstrumentList:
        return "InstrumentList";
    case ServerLineKind::ArcExtension:
        return "ArcExtension";
    case ServerLineKind::ChartHistory:
        return "ChartHistory";
    case ServerLineKind::NdgBegin:
        return "NdgBegin";
    case ServerLineKind::Ndg:
        return "Ndg";
    case ServerLineKind::NdgEnd:
        return "NdgEnd";
    case ServerLineKind::Subset:
        return "Subset";
    case ServerLineKind::Portfolio:
        return "Portfolio";
    case ServerLineKind::Sort:
        return "Sort";
    case ServerLineKind::SendSmtpOk:
        return "SendSmtpOk";
    case ServerLineKind::SendSmtpError:
        return "SendSmtpError";
    case ServerLineKind::DynaList:
        return "DynaList";
    case ServerLineKind::Headline:
        return "Headline";
    case ServerLineKind::ResendActiveSet:
        return "ResendActiveSet";
    case ServerLineKind::Ignored:
        return "Ignored";
    }
    return "?";
}

ServerLineKind ClassifyServerLine(std::string_view l) {
    using K = ServerLineKind;
    // ci matches the prefix in any case, so "refresh-begin" and "REFRESH-BEGIN" are both
    // RefreshBegin.
    auto ci = [l](std::string_view p) { return StartsWithNoCase(l, p); };
    // ex matches the prefix byte for byte, so "info:" is not Info.
    auto ex = [l](std::string_view p) { return StartsWith(l, p); };

    // Tested first: any line that starts with a lowercase 'a' is a quote, even one that would
    // otherwise match a case-insensitive prefix further down, such as "arcextension:".
    if (ex("a"))
        return K::Quote;
    if (ci("REFRESH-BEGIN"))
        return K::RefreshBegin;
    if (ci("REFRESH-END"))
        return K::RefreshEnd;
    if (ci("FULL_REFRESH-END"))
        return K::FullRefreshEnd;
    if (ci("LATEST-VERSION:"))
        return K::LatestVersion;
    if (ex("INFO:"))
        return K::Info;
    if (ex("TIME:"))
        return K::Time;
    // Any line that starts with '?' is a probe, whatever follows it.
    if (ex("?"))
        return K::Probe;
    if (ex("ECHO "))
        return K::Echo;
    // The four FILE forms share one handler; three of them need a trailing space, so "FILE-BEGIN"
    // with nothing after it is Ignored.
    if (ex("FILE-BEGIN ") || ex("FILE:") || ex("FILE-END ") || ex("FILE-ERROR "))
        return K::File;
    if (ex("START-MARKER"))
        return K::StartMarker;
    if (ex("EXLIST:"))
        return K::ExchangeList;
    if (ex("MARQUEE:"))
        return K::Marquee;
    if (ex("SHOWMSG:"))
        return K::ShowMessage;
    // ILIST: is matched exactly, while the other ILIST and IGROUP forms are matched in any case.
    if (ci("ILIST-BEGIN") || ci("ILIST-END") || ex("ILIST:") || ci("IGROUP-BEGIN") ||
        ci("IGROUP:") || ci("IGROUP-END"))
        return K::InstrumentList;
    if (ci("ARCEXTENSION:"))
        return K::ArcExtension;
    if (ci("GRAF_DS-BEGIN") || ci("GRAF_TK-BEGIN") || ex("GRAF_DS:") || ex("GRAF_TK:") ||
        ci("GRAF_DS-END") || ci("GRAF_TK-END"))
        return K::ChartHistory;
    // NDG-BEGIN, NDG: and NDG-END are different kinds, so a handler can tell the start, body and
    // end of the block apart.
    if (ci("NDG-BEGIN"))
        return K::NdgBegin;
    if (ci("NDG:"))
        return K::Ndg;
    if (ci("NDG-END"))
        return K::NdgEnd;
    if (ci("SUBSET-BEGIN") || ci("SUBSET:") || ci("SUBSET-END"))
        return K::Subset;
    // Both portfolio blocks and the PORTF:OK answer go to one handler; only PORTF:OK is matched
    // exactly.
    if (ci("PORTF-ACCTS-BEGIN") || ci("PORTF-ACCTS:") || ci("PORTF-ACCTS-END") ||
        ci("PORTF-MOVS-BEGIN") || ci("PORTF-MOVS:") || ci("PORTF-MOVS-END") || ex("PORTF:OK"))
        return K::Portfolio;
    if (ci("SORT-BEGIN") || ci("SORT:") || ci("SORT-END"))
        return K::Sort;
    // The trailing space is part of both SENDSMTP prefixes.
    if (ci("SENDSMTP:OK "))
        return K::SendSmtpOk;
    if (ci("SENDSMTP-ERROR "))
        return K::SendSmtpError;
    // The begin and end forms need a trailing space, and the body form DYNALIST: is matched
    // exactly.
    if (ci("DYNALIST-BEGIN ") || ex("DYNALIST:") || ci("DYNALIST-END "))
        return K::DynaList;
    // Headlines need "HN" followed by a space, in capitals.
    if (ex("HN "))
        return K::Headline;
    if (ex("RESEND-CURRENT-ACTIVESET"))
        return K::ResendActiveSet;
    return K::Ignored;
}

} // namespace velq
