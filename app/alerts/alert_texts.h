#pragma once
// The texts of an alert: the list's columns and icon, the mail's subject and body. Numbers are
// written with the user's separators (given, never taken from the C locale).
#include "alerts/alert_data.h"

#include <string>

namespace velq {

struct AlertNumberStyle {
    char decimal = ',';
    char thousands = '.'; // '\0': no grouping
};

// Thousands separators, at most `max_decimals` decimals, trailing zeros removed but at least
// `min_decimals` kept; with min_decimals 0 a trailing decimal separator goes too.
std::string FormatAlertNumber(double value, int max_decimals, int min_decimals,
                              const AlertNumberStyle& style);

// "Condizione": "Ultimo Prezzo < 9,5 oppure > 10,5".
std::string ConditionText(const TDatiAlert& alert, const AlertNumberStyle& style);
// "Tipo alert": "segnale acustico", "email a@b.it", "beep + email a@b.it", ...
std::string SignalText(const TDatiAlert& alert);
// "Stato": "Disabilitato", "Attesa", the fired condition and value, "Ricevuta notizia".
std::string StateText(const TDatiAlert& alert, const AlertNumberStyle& style);
// Image index of the row: 23 disabled, 22 mail, 11 beep, 10 otherwise.
int AlertIconIndex(const TDatiAlert& alert);

// "Alert su <description>"; "|", CR and LF become blanks (the subject is one field of a line).
std::string MailSubject(const TDatiAlert& alert);
// The mail's text after its fixed first line: the fired condition, value or headline, and the
// remarks of a price alert.
std::string MailBody(const TDatiAlert& alert, const AlertNumberStyle& style);

} // namespace velq
