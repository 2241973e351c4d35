#pragma once
// Which handler takes a line of an online session that no specific subscriber took.
// The comparison rules (case or not) are part of the protocol; the order matters.
#include <string_view>

namespace velq {

enum class ServerLineKind {
    Quote,
    RefreshBegin,
    RefreshEnd,
    FullRefreshEnd,
    LatestVersion,
    Info,
    Time,
    Probe, // "?": answer "!"
    Echo,
    File, // FILE-BEGIN, FILE:, FILE-END, FILE-ERROR
    StartMarker,
    ExchangeList,
    Marquee,
    ShowMessage,
    InstrumentList, // ILIST-*, IGROUP-*
    ArcExtension,
    ChartHistory, // GRAF_DS-*, GRAF_TK-*
    NdgBegin,
    Ndg,
    NdgEnd,
    Subset,
    Portfolio,
    Sort,
    SendSmtpOk,
    SendSmtpError,
    DynaList,
    Headline,
    ResendActiveSet,
    Ignored,
};

const char* ServerLineKindName(ServerLineKind kind);
ServerLineKind ClassifyServerLine(std::string_view line);

} // namespace velq
