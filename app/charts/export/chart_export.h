#pragma once
// The chart's data exports: a security's bars as TradeStation and MetaStock text, and the
// data list as tab-separated text, HTML, XML and clipboard text. Every writer returns the
// whole file (cp1252 bytes, CR LF line ends); the caller writes it atomically. No Qt.
#include "charts/export/data_list.h"

#include <string>
#include <string_view>

namespace velq {

class TMyDataSet;

// Intraday date and time of TradeStation text unless the settings give another format.
inline constexpr std::string_view kTradeStationDateTime = "mm/dd/yy,hhnnss";

// Header line of field names, then one line per bar. date_time_format: the format of the
// date and time of intraday and tick lines (tokens yy, yyyy, mm, dd, hh, nn, ss; "mm" after
// "hh" is the minute); an empty format takes the default.
std::string ExportTradeStation(const TMyDataSet& set, int period,
                               std::string_view date_time_format = kTradeStationDateTime);
// Header of the period kind, then one line per bar.
std::string ExportMetaStock(const TMyDataSet& set, int period);

// The captions joined by tabs, then the rows: a cell beginning with the character 1 is
// written as its second character, and right-aligned cells lose the thousands separator.
std::string ExportTabbed(const ExportRows& rows, char thousands);
// An HTML page of the rows; title (the window's caption) and cell texts are escaped.
std::string ExportHtml(const ExportRows& rows, std::string_view title);
// One <row> element per row, one attribute per column. Values are escaped and characters
// outside ASCII written as character references, so the file is well-formed whatever the
// reader assumes about its encoding.
std::string ExportXml(const ExportRows& rows, char thousands);
// Every row as its cells joined by tabs, CR LF after each, no header.
std::string CopyDataText(const ExportRows& rows);

// Attribute name of a caption: its ASCII letters, digits, '-' and '_' ("à" as "a").
std::string XmlAttributeName(std::string_view caption);

// Text escaped for HTML content (&, < and >).
std::string EscapeHtml(std::string_view text);

} // namespace velq
