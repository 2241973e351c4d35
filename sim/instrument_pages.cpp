/*
 * Serves the web role's instrument pages. InstrumentPage picks the handler by path, and each
 * handler first requires a non-empty `eid` parameter, answering 403 without one. The detail page
 * and the auto-selection page are HTML with embedded scripts, and their values pass through Js or
 * XmlEscape. The count answer is plain text and is fetched by the auto-selection page's
 * verifySelection.
 */
#include "instrument_pages.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "base/xml_text.h"
#include "find_criterion.h"

namespace velq::sim {

namespace {

// A JavaScript string literal (ASCII out; other bytes as \u00XX).
std::string Js(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "'";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || c == '\'' || c == '"' || c == '\\' || c == '<' || c == '>' ||
            c == '&') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out + "'";
}

WebAnswer Refused(int status, std::string_view text) {
    WebAnswer a;
    a.status = status;
    a.body = "<!DOCTYPE html><html><body><p id=\"esito-ko\">" + XmlEscape(text) + "</p></body></html>\n";
    return a;
}

bool HasSession(const WebRequest& request) {
    // Only presence is checked, so any non-empty eid passes.
    const auto eid = request.Param("eid");
    return eid && !eid->empty();
}

WebAnswer DetailPage(const WebRequest& request, const Universe& universe) {
    if (!HasSession(request))
        return Refused(403, "Sessione non valida.");
    const auto encoded = request.Param("code");
    // A missing parameter or a failed Base64 decode leads to 404, the same as an unknown code.
    const auto code = encoded ? Base64Decode(*encoded) : std::nullopt;
    const int index = code ? universe.Find(*code) : -1;
    if (index < 0)
        return Refused(404, "Titolo non trovato.");
    const Instrument& in = universe.instruments[static_cast<std::size_t>(index)];
    // Another instrument of the same market, for the link to its own detail page.
    const Instrument* other = nullptr;
    // Takes the first instrument, in universe order, with the same market and a different code.
    // When there is none, the page has no link to another detail page.
    for (const Instrument& candidate : universe.instruments)
        if (candidate.market == in.market && candidate.code != in.code) {
            other = &candidate;
            break;
        }
    // A value placed in HTML text goes through XmlEscape, and a value placed in a script literal
    // goes through Js. The same code and name appear both ways.
    std::string page = R"P(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Scheda )P" +
                       XmlEscape(in.code) + R"P(</title>
<script>
window.records = [];
var instrumentCode = )P" + Js(in.code) + R"P(, instrumentName = )P" + Js(in.name) + R"P(;
function onRecord(text) { window.records.push(text);
  document.getElementById('live').textContent = text; }
function fill(id, text) { document.getElementById(id).textContent = text; }
window.addEventListener('load', function() {
  if (!window.external || typeof window.external.open !== 'function') {
    fill('state', 'no-external'); return; }
  external.open('', 'onRecord', '', '');
  external.send('AS+' + instrumentCode);
  fill('state', 'open');
});
</script></head><body><div id="QVTrick"></div>
<h3 id="titolo">)P" + XmlEscape(in.name) + R"P(</h3>
<p>Codice <span id="codice">)P" + XmlEscape(in.code) + R"P(</span>, ISIN <span id="isin">)P" +
                       XmlEscape(in.isin) + R"P(</span></p>
<div id="state">-</div><div id="live">-</div>
<p><a id="aggiungi" href="#" onclick="fill('addtrickfondi',
 instrumentCode + '|' + encodeURIComponent(instrumentName) + '|20|20')">Aggiungi a tabella</a>
<a id="grafico" href="#" onclick="fill('trick', instrumentCode + '|' + encodeURIComponent(instrumentName))">Grafico</a>
)P";
    // Like the add and chart links, this link writes code and URL-encoded name, joined by '|',
    // into its own hidden span through fill.
    if (other)
        page += R"P(<a id="altro" href="#" onclick="fill('detttrickfondi', )P" + Js(other->code) +
                R"P( + '|' + encodeURIComponent()P" + Js(other->name) + R"P())">)P" +
                XmlEscape(other->name) + "</a>\n";
    page += R"P(</p>
<span id="addtrickfondi" style="display:none"></span>
<span id="detttrickfondi" style="display:none"></span>
<span id="trick" style="display:none"></span>
</body></html>
)P";
    WebAnswer a;
    a.body = std::move(page);
    return a;
}

// The form builds a criterion of MKT and TXT terms; verifySelection asks the count and answers
// "vlq://<count>|=<criterion>|" (criteria end with "|", before the sort column of IFIND3), a
// change of the form answers "vlq://filterChange".
WebAnswer AutoSelectionPage(const WebRequest& request, const Universe& universe) {
    if (!HasSession(request))
        return Refused(403, "Sessione non valida.");
    // An empty option value means no market, and criterion() then leaves out the MKT term.
    std::string options = "<option value=\"\">(tutti)</option>";
    for (const Exchange& m : universe.markets)
        options += "<option value=\"" + XmlEscape(m.prefix) + "\">" + XmlEscape(m.name) + "</option>";
    // eid, esc and mr are taken from the query as Js literals, empty when absent. On load, the
    // script drops one trailing '|' from esc and reads only its MKT and TXT terms, so MKT=A;TXT=b|
    // refills both fields.
    std::string page = R"P(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Selezione automatica</title>
<style>#mask{position:absolute;left:0;top:0;right:0;bottom:0;background:#ccc;opacity:.6;display:none}</style>
<script>
var eid = )P" + Js(request.Param("eid").value_or("")) + R"P(;
var esc = )P" + Js(request.Param("esc").value_or("")) + R"P(;
var mr = )P" + Js(request.Param("mr").value_or("")) + R"P(;
window.masked = null;
function criterion() {
  var t = [], m = document.getElementById('mkt').value, x = document.getElementById('txt').value;
  if (m) t.push('MKT=' + m);
  if (x) t.push('TXT=' + x);
  return t.join(';');
}
function changed() { location.href = 'vlq://filterChange'; }
function showMask(on) {
  window.masked = on;
  document.getElementById('mask').style.display = on ? 'block' : 'none';
  document.getElementById('mkt').disabled = on;
  document.getElementById('txt').disabled = on;
}
function verifySelection() {
  var c = criterion();
  fetch('/Watchlist/Count.aspx?eid=' + encodeURIComponent(eid) + '&c=' + encodeURIComponent(c))
    .then(function(r) { return r.text(); })
    .then(function(n) { location.href = 'vlq://' + n.trim() + '|=' + encodeURIComponent(c + '|'); });
}
window.addEventListener('load', function() {
  esc.replace(/\|$/, '').split(';').forEach(function(term) {
    var eq = term.indexOf('='); if (eq < 0) return;
    var k = term.substring(0, eq).trim().toUpperCase(), v = term.substring(eq + 1);
    if (k == 'MKT') document.getElementById('mkt').value = v;
    if (k == 'TXT') document.getElementById('txt').value = v;
  });
  document.getElementById('max').textContent = mr;
});
</script></head><body><div id="QVTrick"></div>
<p>Mercato <select id="mkt" onchange="changed()">)P" + options + R"P(</select>
Testo <input id="txt" onchange="changed()"></p>
<p>Al massimo <span id="max"></span> titoli.</p>
<div id="mask"></div>
</body></html>
)P";
    WebAnswer a;
    a.body = std::move(page);
    return a;
}

// A missing c gives the empty criterion, which MatchesCriterion rejects, so the answer is 0.
WebAnswer CountAnswer(const WebRequest& request, const Universe& universe) {
    if (!HasSession(request))
        return Refused(403, "Sessione non valida.");
    WebAnswer a;
    a.type = "text/plain; charset=utf-8";
    a.body = std::to_string(CountMatching(universe, request.Param("c").value_or("")));
    return a;
}

} // namespace

// Paths are compared exactly, with no case folding, and any other path gives nullopt.
std::optional<WebAnswer> InstrumentPage(const WebRequest& request, const Universe& universe) {
    if (request.path == "/Instrument/scheda.aspx")
        return DetailPage(request, universe);
    if (request.path == "/Watchlist/AutoSelection.aspx")
        return AutoSelectionPage(request, universe);
    if (request.path == "/Watchlist/Count.aspx")
        return CountAnswer(request, universe);
    return std::nullopt;
}

} // namespace velq::sim
