#pragma once
// The hand-back elements of listed pages, shared by web tabs and web windows: a script that,
// after the page's own handlers ran for a click or a submit, hands the texts of the hand-back
// elements to the program through a "vlq://handback" address (which the program cancels) and
// stops the default action when one held text; and the reading of that address.
#include "web/hand_back.h"

#include <QString>

class QUrl;

namespace velq {

const QString& HandBackWatchScript();
// True for the address the script navigates to.
bool IsHandBackUrl(const QUrl& url);
// What the address carries, read and checked by ReadHandBack.
HandBack HandBackFromUrl(const QUrl& url);

} // namespace velq
