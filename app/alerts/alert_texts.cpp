/*
 * Formats numbers with given separators and builds the list, icon and mail texts of a TDatiAlert.
 * Every number these texts show goes through FormatAlertNumber.
 */
#include "alerts/alert_texts.h"

#include "base/numbers.h"

#include <cmath>

namespace velq {

std::string FormatAlertNumber(double value, int max_decimals, int min_decimals,
                              const AlertNumberStyle& style) {
    if (!std::isfinite(value))
        return {};
    // Trace -1234.5, 6 decimals, minimum 1, Italian style: whole "1234", fraction "500000" trimmed
    // to "5", and a '.' before the digit that has three after it, giving "-1.234,5".
    std::string fixed = FormatFixed(value, max_decimals); // "-1234.500000"
    std::string_view sign;
    std::string_view digits = fixed;
    if (!digits.empty() && digits.front() == '-') {
        sign = "-";
        digits.remove_prefix(1);
    }
    const std::size_t dot = digits.find('.');
    const std::string_view whole = digits.substr(0, dot);
    std::string fraction(dot == std::string_view::npos ? "" : digits.substr(dot + 1));
    while (fraction.size() > static_cast<std::size_t>(min_decimals) && fraction.back() == '0')
        fraction.pop_back();
    std::string out(sign);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0 && style.thousands != '\0')
            out.push_back(style.thousands);
        out.push_back(whole[i]);
    }
    if (!fraction.empty()) {
        out.push_back(style.decimal);
        out += fraction;
    }
    // A tiny negative value rounds to "-0.000000"; with no decimals kept that leaves "-0", shown
    // as "0".
    if (out == "-0")
        out = "0";
    return out;
}

namespace {
// List columns keep at least one decimal, so 10 shows as "10,0".
std::string ListNumber(double value, const AlertNumberStyle& style) {
    return FormatAlertNumber(value, 6, 1, style);
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '|' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}
} // namespace

std::string ConditionText(const TDatiAlert& a, const AlertNumberStyle& style) {
    std::string text(ConditionName(a.Parametro));
    if (a.IsNews())
        return text;
    // A zero bound counts as unset, so with both bounds zero only the condition's name remains.
    if (a.Minimo != 0)
        text += " < " + ListNumber(a.Minimo, style);
    if (a.Massimo != 0)
        text += (a.Minimo != 0 ? " oppure > " : " > ") + ListNumber(a.Massimo, style);
    return text;
}

std::string SignalText(const TDatiAlert& a) {
    // Only these exact values match; any other combination of bits reads as no signal.
    switch (a.Segnalazione) {
    case kSignalBeep:
        return "segnale acustico";
    case kSignalMail:
        return "email " + a.Email;
    case kSignalBeep | kSignalMail:
        return "beep + email " + a.Email;
    default:
        return "nessuna segnalazione";
    }
}

std::string StateText(const TDatiAlert& a, const AlertNumberStyle& style) {
    switch (a.Stato) {
    case kStateDisabled:
        return "Disabilitato";
    case kStateWaiting:
        return "Attesa";
    case kStateFired:
        if (a.IsNews())
            return "Ricevuta notizia";
        return std::string(ConditionName(a.Parametro)) + " " + ListNumber(a.ValoreScatto, style);
    default:
        return {};
    }
}

int AlertIconIndex(const TDatiAlert& a) {
    // A disabled alert wins over every signal, and mail wins over the sound bits.
    if (a.Stato == kStateDisabled)
        return 23;
    if (a.Segnalazione & kSignalMail)
        return 22;
    if (a.Segnalazione & (kSignalBeep | 4))
        return 11;
    return 10;
}

std::string MailSubject(const TDatiAlert& a) {
    return OneLine("Alert su " + a.Descrizione);
}

std::string MailBody(const TDatiAlert& a, const AlertNumberStyle& style) {
    std::string body = "Alert su " + a.Descrizione + ", " + std::string(ConditionName(a.Parametro));
    // A news alert ends with its headline and carries no remarks.
    if (a.IsNews())
        return body + " " + a.Notizia;
    // A zero fired value leaves only a blank after the name; prices get at most 4 decimals, none
    // forced.
    body += " " +
            (a.ValoreScatto == 0 ? std::string() : FormatAlertNumber(a.ValoreScatto, 4, 0, style));
    if (!a.Annotazioni.empty())
        body += "\r\nNote: " + a.Annotazioni + ".";
    return body;
}

} // namespace velq
