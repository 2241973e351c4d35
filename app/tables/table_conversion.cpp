/*
 * Converts table files from older formats: line-based .tbl text becomes VlQ1 XML, and VlQ1 XML is
 * upgraded to a VlQ2 document that carries either an instruments list or a subset list.
 * UpgradeTableFolder converts every .tbl file to .tbx first, then runs every .tbx file through
 * AggiornaFormatoTabella, so a freshly converted file is upgraded in the same pass. The .tbl
 * conversion writes rows and subset values unescaped, so UpgradeVlq1Text cuts the <cods> and
 * <subsets> blocks out as raw text before parsing the rest, which is converted from cp1252 to
 * UTF-8. Failures are returned as messages built by InvalidTableMessage.
 */
#include "tables/table_conversion.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/cp1252.h"
#include "base/numbers.h"
#include "base/xml_text.h"
#include "tables/table_file.h"

#include <algorithm>
#include <optional>
#include <pugixml.hpp>
#include <system_error>

namespace velq {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVlq1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// Splits on LF and drops one trailing CR, so CRLF text works. Empty text gives no lines; "a\n"
// gives {"a"}, and "a\n\n" gives {"a", ""}.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Cuts the text between `open` and `close` out of `text` (the tags stay). nullopt when the
// block is absent; false in `ok` when `open` has no `close`.
std::optional<std::string> CutBlock(std::string& text, std::string_view open,
                                    std::string_view close, bool& ok) {
    // ok is reset on each call so that an earlier failure does not carry over.
    ok = true;
    const auto begin = text.find(open);
    if (begin == std::string::npos)
        return std::nullopt;
    const auto inner = begin + open.size();
    const auto end = text.find(close, inner);
    if (end == std::string::npos) {
        ok = false;
        return std::nullopt;
    }
    std::string block = text.substr(inner, end - inner);
    // Only the first occurrence is cut; erasing the inner text leaves "<cods></cods>", which the
    // parser sees as an empty element.
    text.erase(inner, end - inner);
    return block;
}

// Collects pugixml's output in a string instead of a file.
struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// Reads the .tbl lines in order; every read reports whether the line was there.
class LineReader {
public:
    explicit LineReader(std::string_view text) : lines_(SplitLines(text)) {
        // A final newline leaves no line of its own.
        if (!lines_.empty() && lines_.back().empty())
            lines_.pop_back();
    }
    bool Next(std::string_view& line) {
        if (pos_ >= lines_.size())
            return false;
        line = lines_[pos_++];
        return true;
    }
    // The line is consumed even when it does not parse, and values outside the 32-bit range fail.
    bool NextInt(int& value) {
        std::string_view line;
        if (!Next(line))
            return false;
        const auto parsed = ParseInt(Trim(line));
        if (!parsed || *parsed < INT32_MIN || *parsed > INT32_MAX)
            return false;
        value = static_cast<int>(*parsed);
        return true;
    }
    // Missing or unreadable lines take the default (the tail of the format is optional).
    int IntOr(int fallback) {
        int value = fallback;
        // A bad line is still consumed, so the following reads stay in order.
        return NextInt(value) ? value : fallback;
    }
    bool AtEnd() const { return pos_ >= lines_.size(); }

private:
    std::vector<std::string_view> lines_;
    std::size_t pos_ = 0;
};

// Expected line order: the VlQ1 header, sort column, sort direction, one ignored line, three
// counted blocks (subsets, rows, columns), the font line, four ints, and then optional style
// flags, histogram values and top index.
bool ConvertStages(LineReader& in, std::string& out) {
    std::string_view line;
    if (!in.Next(line) || !EqualsNoCase(Trim(line), "VlQ1"))
        return false;

    int sort_column = 0, sort_direction = 0;
    // The third read only checks that a line exists; its content is discarded.
    if (!in.NextInt(sort_column) || !in.NextInt(sort_direction) || !in.Next(line))
        return false;
    out += "<sort column=\"" + std::to_string(sort_column) + "\" direction=\"" +
           std::to_string(sort_direction) + "\" />\n";

    // A block whose lines run short still gets its closing tag before the failure.
    auto block = [&](std::string_view open, std::string_view close, auto&& each) {
        out += open;
        out += '\n';
        int count = 0;
        // A missing or negative count fails the block before any items are read.
        bool ok = in.NextInt(count) && count >= 0;
        for (int i = 0; ok && i < count; ++i)
            ok = in.Next(line) && each(line);
        out += close;
        out += '\n';
        return ok;
    };
    if (!block("<subsets>", "</subsets>", [&](std::string_view value) {
            out += "  <subset value=\"" + std::string(value) + "\" />\n";
            return true;
        }))
        return false;
    if (!block("<cods>", "</cods>", [&](std::string_view row) {
            out += std::string(row) + "\n";
            return true;
        }))
        return false;
    // Each column line is "index width", split at the first space or tab, and both numbers must
    // parse.
    if (!block("<columns>", "</columns>", [&](std::string_view line_text) {
            const std::string_view trimmed = Trim(line_text);
            const auto blank = trimmed.find_first_of(" \t");
            if (blank == std::string_view::npos)
                return false;
            const auto index = ParseInt(trimmed.substr(0, blank));
            const auto width = ParseInt(Trim(trimmed.substr(blank)));
            if (!index || !width)
                return false;
            out += "  <column index=\"" + std::to_string(*index) + "\" width=\"" +
                   std::to_string(*width) + "\" />\n";
            return true;
        }))
        return false;

    std::string_view font_line;
    if (!in.Next(font_line))
        return false;
    // The font line is "name|size": "Arial|10" gives Arial at 10, while a line without a bar or
    // with a bad size keeps size 8.
    const auto bar = font_line.find('|');
    const std::string font_name(font_line.substr(0, bar));
    int font_size = 8;
    if (bar != std::string_view::npos) {
        if (const auto size = ParseInt(Trim(font_line.substr(bar + 1))))
            font_size = static_cast<int>(*size);
    }

    int show_grid = 0, highlight = 0, background = 0, font_color = 0;
    if (!in.NextInt(show_grid) || !in.NextInt(highlight) || !in.NextInt(background) ||
        !in.NextInt(font_color))
        return false;
    out += "<showgrid value=\"" + std::to_string(show_grid) + "\" />\n";
    out += "<highlight value=\"" + std::to_string(highlight) + "\" />\n";
    out += "<backgroundColor value=\"" + std::to_string(background) + "\" />\n";
    const int bold = in.IntOr(0), italic = in.IntOr(0), underline = in.IntOr(0),
              strikeout = in.IntOr(0);
    out += "<font name=\"" + XmlEscape(font_name, false) + "\" size=\"" + std::to_string(font_size) +
           "\" color=\"" + std::to_string(font_color) + "\" bold=\"" + std::to_string(bold) +
           "\" italic=\"" + std::to_string(italic) + "\" underline=\"" + std::to_string(underline) +
           "\" strikeout=\"" + std::to_string(strikeout) + "\" />\n";
    const int active = in.IntOr(1), max_value = in.IntOr(3);
    out += "<histogramEffect active=\"" + std::to_string(active) + "\" maxValue=\"" +
           std::to_string(max_value) + "\" />\n";
    int top_index = 0;
    // The top index is written only when a line remains and parses.
    if (!in.AtEnd() && in.NextInt(top_index))
        out += "<topIndex value=\"" + std::to_string(top_index) + "\" />\n";
    return true;
}

// The suffix is appended to the whole file name: "a.tbl" becomes "a.tbl.bad".
fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

} // namespace

UpgradeResult UpgradeVlq1Text(std::string_view text, std::string_view table_name) {
    UpgradeResult result;
    std::string rest(text);
    auto invalid = [&](std::string why) {
        result.status = UpgradeStatus::Invalid;
        result.error = InvalidTableMessage(table_name) + " (" + why + ")";
        return result;
    };

    bool ok = true;
    // Rows are cut first; a <cods> without its closing tag makes the whole file invalid.
    const std::optional<std::string> cods = CutBlock(rest, "<cods>", "</cods>", ok);
    if (!ok)
        return invalid("<cods> without </cods>");
    const std::optional<std::string> subsets_block = CutBlock(rest, "<subsets>", "</subsets>", ok);
    if (!ok)
        return invalid("<subsets> without </subsets>");

    std::vector<std::string> rows;
    if (cods) {
        // Blank rows are dropped, and the others are kept untrimmed.
        for (std::string_view line : SplitLines(*cods)) {
            if (!Trim(line).empty())
                rows.emplace_back(line);
        }
    }
    std::vector<std::string> baskets;
    if (subsets_block) {
        constexpr std::string_view kOpen = "<subset value=\"";
        for (std::string_view line : SplitLines(Trim(*subsets_block))) {
            line = Trim(line);
            if (line.empty())
                continue;
            const auto begin = line.find(kOpen);
            std::size_t end = std::string_view::npos;
            if (begin != std::string_view::npos) {
                const auto from = begin + kOpen.size();
                // Either closing form is accepted; npos is the largest value, so min picks
                // whichever form is found first.
                end = std::min(line.find("\" />", from), line.find("\"/>", from));
                if (end != std::string_view::npos) {
                    baskets.emplace_back(line.substr(from, end - from));
                    continue;
                }
            }
            // A subset line that does not match only adds a warning; the rest of the file is still
            // upgraded.
            result.warnings.push_back(InvalidTableMessage(table_name) + " (" + std::string(line) +
                                      ")");
        }
    }

    // The remaining markup is cp1252 like the cut-out blocks; the DOM wants UTF-8.
    const std::string utf8 = Cp1252ToUtf8(rest);
    pugi::xml_document old_doc;
    const pugi::xml_parse_result parsed =
        old_doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return invalid(parsed.description());
    const pugi::xml_node old_root = old_doc.document_element();
    // A file whose root is not VlQ1 is reported as NotVlq1 and left unchanged by the caller.
    if (std::string_view(old_root.name()) != "VlQ1") {
        result.status = UpgradeStatus::NotVlq1;
        return result;
    }

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = doc.append_child("VlQ2");
    // The emptied <subsets> element is copied too, which is why the basket list can be refilled
    // into it below.
    for (const pugi::xml_node child : old_root.children()) {
        if (std::string_view(child.name()) != "cods")
            root.append_copy(child);
    }
    // Rows are kept only when there are no baskets. A row without "=" becomes a key with an empty
    // value.
    if (baskets.empty() && !rows.empty()) {
        pugi::xml_node instruments = root.append_child("instruments");
        for (const std::string& row : rows) {
            const auto eq = row.find('=');
            pugi::xml_node add = instruments.append_child("add");
            // Rows were cut from the cp1252 text before conversion, so each part is converted
            // separately.
            add.append_attribute("key").set_value(Cp1252ToUtf8(row.substr(0, eq)).c_str());
            add.append_attribute("value").set_value(
                eq == std::string::npos ? "" : Cp1252ToUtf8(row.substr(eq + 1)).c_str());
        }
    } else if (!baskets.empty()) {
        pugi::xml_node subsets = root.child("subsets");
        if (!subsets)
            subsets = root.append_child("subsets");
        for (const std::string& basket : baskets)
            subsets.append_child("subset").append_attribute("value").set_value(
                Cp1252ToUtf8(basket).c_str());
    }
    StringWriter writer;
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    result.status = UpgradeStatus::Upgraded;
    result.text = std::move(writer.out);
    return result;
}

TblConversion ConvertTblText(std::string_view text, std::string_view table_name) {
    TblConversion result;
    result.text = std::string(kVlq1Declaration) + "\n<VlQ1>\n";
    LineReader in(text);
    // The text is always closed with </VlQ1>; complete tells whether it can be used.
    result.complete = ConvertStages(in, result.text);
    result.text += "</VlQ1>\n";
    if (!result.complete)
        result.error = InvalidTableMessage(table_name);
    return result;
}

FileConversion AggiornaFormatoTabella(const fs::path& tbx_path) {
    FileConversion result;
    const std::string name = tbx_path.stem().string();
    std::string text, why;
    if (!ReadWholeFile(tbx_path, text, &why)) {
        result.message = InvalidTableMessage(name) + " (" + why + ")";
        return result;
    }
    // Files above kMaxTableFileBytes are refused before any parsing.
    if (text.size() > kMaxTableFileBytes) {
        result.message = InvalidTableMessage(name) + " (file too large)";
        return result;
    }
    // VlQ2 files are by far the most common: leave them without building a DOM.
    if (text.find("<VlQ1") == std::string::npos) {
        result.ok = true;
        return result;
    }
    const UpgradeResult upgrade = UpgradeVlq1Text(text, name);
    if (upgrade.status == UpgradeStatus::Invalid) {
        result.message = upgrade.error;
        return result;
    }
    // Only an upgraded file is written, keeping the previous copy; NotVlq1 counts as ok and
    // unchanged.
    if (upgrade.status == UpgradeStatus::Upgraded &&
        !WriteFileAtomically(tbx_path, upgrade.text, &why, /*keep_previous=*/true)) {
        result.message = InvalidTableMessage(name) + " (" + why + ")";
        return result;
    }
    result.ok = true;
    result.changed = upgrade.status == UpgradeStatus::Upgraded;
    // Only the first warning is reported.
    if (!upgrade.warnings.empty())
        result.message = upgrade.warnings.front();
    return result;
}

FileConversion ConvertiTbl(const fs::path& tbl_path) {
    FileConversion result;
    const std::string name = tbl_path.stem().string();
    fs::path tbx_path = tbl_path;
    tbx_path.replace_extension(".tbx");
    std::error_code ec;
    std::string text, why;
    if (!ReadWholeFile(tbl_path, text, &why)) {
        result.message = InvalidTableMessage(name) + " (" + why + ")";
        return result;
    }
    // An existing .tbx with the same stem stops the conversion and leaves both files in place.
    if (fs::exists(tbx_path, ec)) {
        // Never replace a table in the current format with an older copy of it.
        result.message = InvalidTableMessage(name) + " (" + tbx_path.filename().string() +
                         " already exists; the .tbl file was kept)";
        return result;
    }
    const TblConversion conversion = ConvertTblText(text, name);
    if (!conversion.complete) {
        // Incomplete text is not written; the .tbl file is renamed aside so later passes skip it,
        // and rename errors are ignored.
        fs::rename(tbl_path, WithSuffix(tbl_path, ".bad"), ec);
        result.message = conversion.error;
        return result;
    }
    if (!WriteFileAtomically(tbx_path, conversion.text, &why)) {
        result.message = InvalidTableMessage(name) + " (" + why + ")";
        return result;
    }
    // The .tbl file is removed only after the .tbx write succeeded.
    fs::remove(tbl_path, ec);
    result.ok = true;
    result.changed = true;
    return result;
}

FolderUpgradeReport UpgradeTableFolder(const fs::path& folder) {
    FolderUpgradeReport report;
    std::error_code ec;
    auto files_with = [&](std::string_view extension) {
        std::vector<fs::path> files;
        // An iteration error stops the listing early, and the files found so far are still
        // returned.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            if (it->is_regular_file(ec) && EqualsNoCase(path.extension().string(), extension))
                files.push_back(path);
        }
        // Sorting gives a fixed processing order.
        std::sort(files.begin(), files.end());
        return files;
    };
    for (const fs::path& tbl : files_with(".tbl")) {
        const FileConversion c = ConvertiTbl(tbl);
        if (c.ok)
            ++report.converted;
        else
            report.errors.push_back(c.message);
    }
    for (const fs::path& tbx : files_with(".tbx")) {
        const FileConversion c = AggiornaFormatoTabella(tbx);
        if (c.changed)
            ++report.upgraded;
        // .tbx messages include warnings from successful upgrades, which end up in errors as well.
        if (!c.message.empty())
            report.errors.push_back(c.message);
    }
    return report;
}

} // namespace velq
