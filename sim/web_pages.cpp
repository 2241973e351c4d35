/*
 * Serves the web role's pages by exact path. A replaceable market source set through
 * SetMarketPages is asked first, and only when it is empty or declines does the lookup fall
 * through to the depth template and four fixed HTML strings. The source lives in a function-local
 * static, which SetMarketPages writes and WebPage reads.
 */
#include "web_pages.h"

#include "depth_page_template.h"

namespace velq::sim {

namespace {

// The news scripts take no arguments and read the hidden fields instead, so a caller must fill
// hnKey, hnTimeStamp and hnTitle before calling them. hnAddNews puts the new item at the top of
// the list. hnDeleteNews removes every item whose data-key equals hnKey, walking backwards so that
// a removal does not shift the items still to be checked.
const char kNews[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Notizie</title>
<script>
function hnAddNews() {
  var li = document.createElement('li');
  li.setAttribute('data-key', document.getElementById('hnKey').value);
  li.textContent = document.getElementById('hnTimeStamp').value + ' ' +
                   document.getElementById('hnTitle').value;
  var list = document.getElementById('news');
  list.insertBefore(li, list.firstChild);
}
function hnDeleteNews() {
  var key = document.getElementById('hnKey').value, list = document.getElementById('news');
  for (var i = list.children.length - 1; i >= 0; i--)
    if (list.children[i].getAttribute('data-key') == key) list.removeChild(list.children[i]);
}
</script></head><body><div id="QVTrick"></div>
<h3>Notizie</h3>
<input type="hidden" id="hnKey"><input type="hidden" id="hnTimeStamp">
<input type="hidden" id="hnLink"><input type="hidden" id="hnTitle">
<iframe id="ifr1-allnews" style="display:none" src="about:blank"></iframe>
<ul id="news"></ul>
</body></html>
)";

// Subscribes through `external` what the page's address asks for (?codes=A,B) and shows the
// records it receives.
const char kLive[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Quotazioni</title>
<script>
window.records = [];
function onRecord(text) { window.records.push(text);
  document.getElementById('live').textContent = text; }
function start() {
  if (!window.external || typeof window.external.open !== 'function') {
    document.getElementById('state').textContent = 'no-external'; return; }
  var codes = (new URLSearchParams(location.search)).get('codes') || '';
  external.open('', 'onRecord', '', '');
  if (codes) external.send('AS+' + codes.split(',').join(',+'));
  document.getElementById('state').textContent = 'open';
}
window.addEventListener('load', start);
</script></head><body><div id="QVTrick"></div>
<div id="state">-</div><div id="live">-</div>
<a id="addtable" href="#" onclick="document.getElementById('addtricksedex').textContent=
'10|10||11_ALCOF|Alcofer Energia||11_ALTA|Alta Industrie'">Aggiungi a tabella</a>
<span id="addtricksedex" style="display:none"></span>
</body></html>
)";

// Carries both the QVTrick marker and an "esito-ok" element.
const char kBanner[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Banner</title>
</head><body><div id="QVTrick"></div><div id="esito-ok">OK</div></body></html>
)";

// The one page here without the QVTrick div.
const char kPlain[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Pagina</title>
</head><body><p>Pagina senza marcatore.</p></body></html>
)";

// Built empty on first use and shared by SetMarketPages and WebPage; this is how the server that
// owns the market hands its source to the lookup.
MarketPageSource& MarketPages() {
    static MarketPageSource source;
    return source;
}

} // namespace

// Replaces the whole source; an empty std::function makes WebPage go straight to the fixed pages.
void SetMarketPages(MarketPageSource source) {
    MarketPages() = std::move(source);
}

// Paths must match exactly, so a query string or a trailing slash finds nothing. A market source
// that returns nullopt falls through to the fixed pages, so it only needs to answer its own paths:
// with a source that knows a single path of its own, "/news/index.html" still yields kNews.
std::optional<std::string> WebPage(std::string_view path) {
    if (MarketPages())
        if (auto page = MarketPages()(path))
            return page;
    // Each fixed page is copied into a new string on every call.
    if (path == "/Persist/book/profondita.html")
        return DepthPageTemplate();
    if (path == "/news/index.html")
        return std::string(kNews);
    if (path == "/live/index.html")
        return std::string(kLive);
    if (path == "/banner/index.html")
        return std::string(kBanner);
    if (path == "/plain/index.html")
        return std::string(kPlain);
    return std::nullopt;
}

} // namespace velq::sim
