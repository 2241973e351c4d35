#pragma once
// Windows-style INI files: sections and keys compared without regard to ASCII case, file
// order kept (including comments and blank lines), first match wins, booleans as 0/1,
// values stored verbatim (no quoting or escaping). Text is kept as bytes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class IniFile {
public:
    IniFile() = default;

    // Parses text (CR LF or LF). Never fails: lines that are neither a section, a key
    // nor a comment are kept as they are and ignored on lookup.
    static IniFile Parse(std::string_view text);

    // A missing file gives an empty IniFile and true; an unreadable one false + error.
    static bool Load(const std::filesystem::path& path, IniFile& out, std::string* error);

    // Atomic: a temporary file in the same folder renamed over the target.
    bool Save(const std::filesystem::path& path, std::string* error) const;
    std::string Serialize() const; // CR LF line ends

    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    long long ReadInteger(std::string_view section, std::string_view key, long long fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    double ReadFloat(std::string_view section, std::string_view key, double fallback) const;

    // Replaces the first matching key, else appends it to the section (created at the end).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    // key=value pairs of a section in file order (duplicates included).
    std::vector<std::pair<std::string, std::string>> Values(std::string_view section) const;
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

private:
    struct Line {
        std::string text;    // the line as read or written, without its line end
        std::string section; // section it belongs to ("" before the first header)
        bool is_header = false;
        bool is_key = false;
        std::string key;   // when is_key: trimmed key
        std::string value; // when is_key: value after '=' (leading/trailing blanks trimmed)
    };
    std::vector<Line> lines_;
};

} // namespace velq
