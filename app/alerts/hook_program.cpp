/*
 * Checks the user's program path and builds what the program is told when an alert fires:
 * environment pairs and one JSON line. Alert fields are converted from cp1252 to UTF-8, while
 * condition, value and time pass as given.
 */
#include "alerts/hook_program.h"

#include "base/cp1252.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velq {

std::string CheckHookProgram(const std::string& path, unsigned uid) {
    if (path.empty())
        return "Nessun programma indicato.";
    if (path.front() != '/')
        return "Il percorso del programma deve essere assoluto.";
    struct stat st {};
    // stat follows symbolic links, so the checks below apply to the file the path finally names.
    if (::stat(path.c_str(), &st) != 0)
        return "Il programma " + path + " non esiste.";
    if (!S_ISREG(st.st_mode))
        return "Il percorso " + path + " non indica un file.";
    // Both the owner's execute bit and access() for the calling process must allow running it.
    if ((st.st_mode & S_IXUSR) == 0 || ::access(path.c_str(), X_OK) != 0)
        return "Il file " + path + " non \xc3\xa8 eseguibile.";
    if (st.st_uid != uid)
        return "Il programma " + path + " non appartiene all'utente.";
    // Group or other write permission refuses the file even when the user owns it.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "Il programma " + path + " \xc3\xa8 modificabile da altri utenti.";
    return {};
}

namespace {
std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    return out + "\"";
}
} // namespace

std::vector<std::pair<std::string, std::string>> HookVariables(const TDatiAlert& a,
                                                               const std::string& condition,
                                                               const std::string& value,
                                                               const std::string& time) {
    // The headline goes only into the JSON line, not into these variables.
    return {{"VELQ_ALERT_CODE", Cp1252ToUtf8(a.Codice)},
            {"VELQ_ALERT_ISIN", Cp1252ToUtf8(a.Isin)},
            {"VELQ_ALERT_DESCRIPTION", Cp1252ToUtf8(a.Descrizione)},
            {"VELQ_ALERT_CONDITION", condition},
            {"VELQ_ALERT_VALUE", value},
            {"VELQ_ALERT_TIME", time}};
}

std::string HookJsonLine(const TDatiAlert& a, const std::string& condition,
                         const std::string& value, const std::string& time) {
    // Ends with a newline, so the program reads exactly one line.
    return "{\"code\":" + JsonString(Cp1252ToUtf8(a.Codice)) +
           ",\"isin\":" + JsonString(Cp1252ToUtf8(a.Isin)) +
           ",\"description\":" + JsonString(Cp1252ToUtf8(a.Descrizione)) +
           ",\"condition\":" + JsonString(condition) + ",\"value\":" + JsonString(value) +
           ",\"time\":" + JsonString(time) + ",\"news\":" + JsonString(Cp1252ToUtf8(a.Notizia)) +
           "}\n";
}

} // namespace velq
