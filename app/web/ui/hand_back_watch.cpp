#include "web/ui/hand_back_watch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace velq {

namespace {
constexpr char kHandBackWatch[] = R"JS(
(function(){
  if (window.__velqHandBack) return;
  window.__velqHandBack = true;
  var ids = ['addtricksedex', 'addtrickfondi', 'detttrickfondi', 'trick'];
  function look(ev) {
    var found = [];
    for (var i = 0; i < ids.length; i++) {
      var e = document.getElementById(ids[i]);
      if (e && e.textContent) { found.push([ids[i], e.textContent]); e.textContent = ''; }
    }
    if (!found.length) return;
    ev.preventDefault();
    location.href = 'vlq://handback?d=' + encodeURIComponent(JSON.stringify(found));
  }
  document.addEventListener('click', look, false);
  document.addEventListener('submit', look, false);
})();
)JS";
} // namespace

const QString& HandBackWatchScript() {
    static const QString script = QString::fromLatin1(kHandBackWatch);
    return script;
}

bool IsHandBackUrl(const QUrl& url) {
    return url.scheme() == QLatin1String("vlq") && url.host() == QLatin1String("handback");
}

HandBack HandBackFromUrl(const QUrl& url) {
    const QString data = QUrlQuery(url).queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded);
    // Malformed JSON or a value that is not an array yields an empty array, so nothing reaches
    // ReadHandBack.
    const QJsonArray found = QJsonDocument::fromJson(data.toUtf8()).array();
    HandBackTexts texts;
    for (const QJsonValue& item : found) {
        const QJsonArray pair = item.toArray();
        // Only two-item pairs are kept; any other item is skipped.
        if (pair.size() == 2)
            texts.elements.emplace_back(pair.at(0).toString().toStdString(),
                                        pair.at(1).toString().toStdString());
    }
    return ReadHandBack(texts);
}

} // namespace velq
