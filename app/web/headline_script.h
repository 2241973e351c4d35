#pragma once
// A headline into a news page (one that holds the frame "ifr1-allnews"): the values of hnKey,
// hnTimeStamp, hnLink and hnTitle, stopping at the first that is missing, then hnAddNews(); a
// removal sets hnKey and calls hnDeleteNews(). One script per headline, run in one call.
#include "service/headline.h"

#include <string>

namespace velq {

inline constexpr const char* kNewsFrameId = "ifr1-allnews";

// `time_text`: the headline's time as the page shows it ("dd/mm/yy hh:nn"). Texts are cp1252.
std::string HeadlineScript(const Headline& headline, const std::string& time_text);

} // namespace velq
