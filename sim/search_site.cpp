/*
 * Serves the search frames and the web ticker from one path-keyed lambda: fixed HTML templates are
 * returned as they are, while the JSON endpoints are built at request time from the universe and
 * the live market. The search frames fetch elenco.json, which SearchList builds from every
 * instrument plus the derivatives DerivativesOf makes up, and the results frame filters that list
 * in the browser. The ticker page polls prezzi/<row>.json every three seconds. Each such request
 * first moves the row's unwatched instruments one market step, then TickerPrices reports last
 * price, change and last trade time. Nothing is cached between requests.
 */
#include "search_site.h"

#include "calendar.h"
#include "market.h"
#include "universe.h"

#include <cmath>
#include <cstdio>

namespace velq::sim {

namespace {

// Outer frameset, 150 pixels of search frame over the results; the search script reaches the lower
// frame through top.frames by its "Risultati" name.
const char kFrameset[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Ricerca titoli</title></head>
<frameset id="QVTrick" rows="150,*">
<frame name="ricerca" src="/Ricerca/cerca.html">
<frame name="Risultati" src="/Ricerca/risultati.html">
</frameset></html>
)HTML";

// Picking a kind enables only its own underlying-ISIN field, and kind 0 disables all four. Cerca
// puts text, market, group, kind, ISIN and the chart flag into the results frame's query string.
// Azzera clears every field and reruns kindChanged so the disabled states follow the reset kind.
const char kSearchFrame[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Cerca</title>
<style>body{font:12px sans-serif;margin:4px} label{margin-right:6px}</style>
<script>
var fields = {'2': 'IndiciIsinSottostante', '3': 'StocksIsinSottostante',
              '4': 'CwIsinSottostante', '5': 'FuturesIsinSottostante'};
function kindChanged() {
  var k = document.getElementById('selTipologia').value;
  for (var n in fields) document.getElementById(fields[n]).disabled = (n != k);
}
function cerca() {
  var k = document.getElementById('selTipologia').value, isin = '';
  if (fields[k]) isin = document.getElementById(fields[k]).value;
  var q = 'testo=' + encodeURIComponent(document.getElementById('txtTesto').value) +
          '&mercato=' + encodeURIComponent(document.getElementById('selMercato').value) +
          '&gruppo=' + encodeURIComponent(document.getElementById('txtGruppo').value) +
          '&tipo=' + encodeURIComponent(k) + '&isin=' + encodeURIComponent(isin) +
          '&grafico=' + (document.getElementById('chartCall').checked ? '1' : '0');
  top.frames['Risultati'].location.href = '/Ricerca/risultati.html?' + q;
}
function azzera() {
  document.getElementById('txtTesto').value = '';
  document.getElementById('txtGruppo').value = '';
  document.getElementById('selMercato').selectedIndex = 0;
  document.getElementById('selTipologia').value = '0';
  for (var n in fields) document.getElementById(fields[n]).value = '';
  kindChanged();
}
</script></head><body onload="kindChanged()">
<div>Utente: <span id="span_utente"></span>@<span id="span_dominio"></span>
<input type="checkbox" id="chartCall" disabled> per grafico</div>
<div><label>Testo <input id="txtTesto" size="16"></label>
<label>Mercato <select id="selMercato"><option value="">Tutti i mercati</option></select></label>
<label>Gruppo <input id="txtGruppo" size="6"></label>
<label>Tipologia <select id="selTipologia" onchange="kindChanged()">
<option value="0">Tutti</option><option value="2">Opzioni su indici</option>
<option value="3">Opzioni su azioni</option><option value="4">Covered warrant</option>
<option value="5">Futures</option></select></label></div>
<div><label>Sottostante: indice <input id="IndiciIsinSottostante" size="13" disabled></label>
<label>azione <input id="StocksIsinSottostante" size="13" disabled></label>
<label>CW <input id="CwIsinSottostante" size="13" disabled></label>
<label>future <input id="FuturesIsinSottostante" size="13" disabled></label></div>
<div><input type="button" id="btnCerca" value="Cerca" onclick="cerca()">
<input type="button" id="btnAzzera" value="Azzera" onclick="azzera()"></div>
</body></html>
)HTML";

// On load with a non-empty query it fetches elenco.json and keeps entries that pass every given
// filter. Text is a case-insensitive substring of code or name; market and ISIN must match
// exactly; group is upper-cased first; kind is ignored when '0'. Rows stop at 200. Aggiungi writes
// the ticked rows as "code|desc" joined by "||" into the hidden addtovlq span, then reloads the
// same URL.
const char kResultsFrame[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Risultati</title>
<style>body{font:12px sans-serif;margin:4px} table{border-collapse:collapse}
td,th{padding:1px 6px;text-align:left} tr.r:hover{background:#eef}</style>
<script>
function param(n) { return (new URLSearchParams(location.search)).get(n) || ''; }
function mostra(list) {
  var testo = param('testo').toLowerCase(), mercato = param('mercato'),
      gruppo = param('gruppo').toUpperCase(), tipo = param('tipo'), isin = param('isin');
  var body = document.getElementById('righe'), n = 0;
  for (var i = 0; i < list.length; i++) {
    var it = list[i]; // code, name, market, group, kind, underlying ISIN
    if (testo && it[0].toLowerCase().indexOf(testo) < 0 &&
        it[1].toLowerCase().indexOf(testo) < 0) continue;
    if (mercato && it[2] != mercato) continue;
    if (gruppo && it[3] != gruppo) continue;
    if (tipo && tipo != '0' && String(it[4]) != tipo) continue;
    if (isin && it[5] != isin) continue;
    var tr = document.createElement('tr'); tr.className = 'r';
    var c = document.createElement('td'), box = document.createElement('input');
    box.type = 'checkbox'; box.setAttribute('data-code', it[0]);
    box.setAttribute('data-desc', it[1]); c.appendChild(box); tr.appendChild(c);
    for (var j = 0; j < 2; j++) {
      var td = document.createElement('td'); td.textContent = it[j]; tr.appendChild(td);
    }
    body.appendChild(tr);
    if (++n >= 200) break;
  }
  document.getElementById('conteggio').textContent = n + ' titoli';
}
function aggiungi() {
  var boxes = document.querySelectorAll('#righe input:checked'), parts = [];
  for (var i = 0; i < boxes.length; i++)
    parts.push(boxes[i].getAttribute('data-code') + '|' + boxes[i].getAttribute('data-desc'));
  if (!parts.length) return;
  document.getElementById('addtovlq').textContent = parts.join('||');
  location.href = '/Ricerca/risultati.html' + location.search;
}
window.addEventListener('load', function() {
  if (!location.search) return;
  fetch('/Ricerca/elenco.json').then(function(r) { return r.json(); }).then(mostra);
});
</script></head><body>
<div><input type="checkbox" id="chartCall" disabled> per grafico
<select id="selectTabella"></select>
<input type="button" id="btnAggiungi" value="Aggiungi a tabella" onclick="aggiungi()">
<span id="conteggio"></span><span id="addtovlq" style="display:none"></span></div>
<table><thead><tr><th></th><th>Codice</th><th>Descrizione</th></tr></thead>
<tbody id="righe"></tbody></table>
</body></html>
)HTML";

// Options of the query: ticker_theme, ticker_name, ticker_time, ticker_row1/2, ticker_logo.
const char kTickerHead[] = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Ticker</title>
<style>
body{margin:0;overflow:hidden;font:12px sans-serif;height:72px}
body.dark{background:#101828;color:#e8e8e8} body.light{background:#f4f6fa;color:#101828}
.row{white-space:nowrap;height:34px;line-height:34px;position:relative;overflow:hidden}
.strip{position:absolute;left:0;top:0}
.it{margin-right:28px;color:inherit;text-decoration:none}
.up{color:#1a8f2e} .down{color:#c0262d} .logo{font-weight:bold;margin-right:4px}
</style>
<script>
var q = new URLSearchParams(location.search);
var opt = {theme: q.get('ticker_theme') || 'light', name: q.get('ticker_name') || '0',
           time: q.get('ticker_time') == '1', logo: q.get('ticker_logo') == '1',
           rows: [q.get('ticker_row1') || 'ftsemib', q.get('ticker_row2') || 'itallshare']};
// The instrument under the pointer; the strips move under a still pointer too.
var px = -1, py = -1;
function name(el) {
  var t = el && el.closest ? el.closest('.it') : null;
  document.getElementById('trick').textContent =
      t ? t.getAttribute('data-c') + '|' + encodeURIComponent(t.getAttribute('data-d')) : '';
}
function over(ev) { name(ev.target); }
function moved(ev) { px = ev.clientX; py = ev.clientY; name(ev.target); }
function fill(strip, list) {
  strip.textContent = '';
  for (var i = 0; i < list.length; i++) {
    var it = list[i]; // code, name, symbol, last, change %, time
    var a = document.createElement('a');
    a.className = 'it'; a.href = '/ticker/titolo.html?c=' + encodeURIComponent(it[0]);
    a.setAttribute('data-c', it[0]); a.setAttribute('data-d', it[1]);
    if (opt.logo && opt.rows[0] == 'ftsemib') {
      var l = document.createElement('span'); l.className = 'logo';
      l.textContent = '[' + it[2].substring(0, 2) + ']'; a.appendChild(l);
    }
    a.appendChild(document.createTextNode((opt.name == '1' ? it[2] : it[1]) + ' ' +
                                          it[3].toFixed(3) + ' '));
    var ch = document.createElement('span');
    ch.className = it[4] >= 0 ? 'up' : 'down';
    ch.textContent = (it[4] >= 0 ? '+' : '') + it[4].toFixed(2) + '%';
    a.appendChild(ch);
    if (opt.time) a.appendChild(document.createTextNode(' ' + it[5]));
    strip.appendChild(a);
  }
}
var offsets = [0, 0];
function load() {
  opt.rows.forEach(function(row, n) {
    fetch('/ticker/prezzi/' + row + '.json').then(function(r) { return r.json(); })
      .then(function(list) { fill(document.getElementById('strip' + n), list); });
  });
}
function step() {
  for (var n = 0; n < 2; n++) {
    var s = document.getElementById('strip' + n);
    offsets[n] -= 1;
    if (-offsets[n] > s.offsetWidth) offsets[n] = document.body.clientWidth;
    s.style.transform = 'translateX(' + offsets[n] + 'px)';
  }
}
window.addEventListener('load', function() {
  document.body.className = opt.theme;
  document.addEventListener('mouseover', over);
  document.addEventListener('mousemove', moved);
  document.documentElement.addEventListener('mouseleave', function() { px = -1; name(null); });
  // A pixel every 50 ms, as the program's own strip moves: a frame per screen refresh would
  // keep a client without a graphics card busy drawing.
  load(); setInterval(load, 3000); setInterval(step, 50);
  setInterval(function() { if (px >= 0) name(document.elementFromPoint(px, py)); }, 250);
});
</script></head><body>
<div class="row"><div class="strip" id="strip0"></div></div>
<div class="row"><div class="strip" id="strip1"></div></div>
<span id="trick" style="display:none"></span>
)HTML";

// Control characters and every byte above 0x7E become a space rather than an escape sequence, so
// "a\tb" is written as "a b"; only quote and backslash get a backslash before them.
void AppendJson(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            out += ' '; // the universe is ASCII; anything else would not be JSON-safe here
        } else {
            out += c;
        }
    }
    out += '"';
}

// NaN or infinity prints as zero so the JSON stays parseable, e.g. Number(NAN, 2) gives "0.00";
// other values are rounded to the given number of decimals.
std::string Number(double v, int decimals) {
    if (!std::isfinite(v))
        v = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Each entry is [code, name, market, group, kind, underlying ISIN], the order mostra() reads.
// Listed instruments carry their market's prefix, kind 5 for futures and 0 otherwise, and an empty
// ISIN. Derivatives carry "FC"/"FIDX" when kind 5, else "OP"/"DER". When an index exists, futures
// appear twice, once here as instruments and once from DerivativesOf.
std::string SearchList(const Universe& u) {
    std::string out = "[";
    bool first = true;
    // The first flag puts a comma before every entry but the first, so an empty universe yields
    // "[]".
    const auto add = [&](std::string_view code, std::string_view name, std::string_view market,
                         std::string_view group, int kind, std::string_view underlying) {
        if (!first)
            out += ',';
        first = false;
        out += '[';
        AppendJson(out, code);
        out += ',';
        AppendJson(out, name);
        out += ',';
        AppendJson(out, market);
        out += ',';
        AppendJson(out, group);
        out += ',' + std::to_string(kind) + ',';
        AppendJson(out, underlying);
        out += ']';
    };
    for (const Instrument& in : u.instruments)
        add(in.code, in.name, u.markets[in.market].prefix, in.group,
            in.kind == AssetKind::Future ? 5 : 0, {});
    for (const Derivative& d : DerivativesOf(u))
        add(d.code, d.name, d.kind == 5 ? "FC" : "OP", d.kind == 5 ? "FIDX" : "DER", d.kind,
            d.underlying_isin);
    out += ']';
    return out;
}

// Instrument indexes of a ticker row.
std::vector<std::size_t> TickerRow(const Universe& u, std::string_view row) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < u.instruments.size(); ++i) {
        const Instrument& in = u.instruments[i];
        const std::string& prefix = u.markets[in.market].prefix;
        // An unknown row name matches nothing, so its price list is "[]". "itallshare" takes every
        // prefix-11 instrument, so it also holds those of "ftsemib" and "itstar".
        const bool take = row == "indici"       ? in.kind == AssetKind::Index
                          : row == "itstar"     ? prefix == "11" && in.segment == "STAR"
                          : row == "itmidcap"   ? prefix == "26"
                          : row == "itallshare" ? prefix == "11"
                          : row == "ftsemib"    ? prefix == "11" && in.segment == "BLUE"
                                                : false;
        if (take)
            out.push_back(i);
        // The check follows the push, so the 40th match ends the scan; rows keep universe order.
        if (out.size() >= 40)
            break;
    }
    return out;
}

// Change is a percentage of the previous close, e.g. last 10.5 over 10 gives "5.00"; without a
// positive previous close it is 0. Last is printed with the instrument's own decimals.
std::string TickerPrices(const Universe& u, const Market& m, std::string_view row) {
    std::string out = "[";
    for (const std::size_t i : TickerRow(u, row)) {
        const Instrument& in = u.instruments[i];
        const LiveQuote& q = m.quote(i);
        const double change = q.prev_close > 0 ? (q.last / q.prev_close - 1) * 100 : 0;
        char time[16] = "--:--";
        if (q.last_trade_time > 0) {
            // Seconds within the day give the clock time, e.g. 36930 gives 10 hours and 615
            // minutes, printed "10:15"; a trade time of 0 or less keeps "--:--".
            const long long day_seconds = q.last_trade_time % 86400;
            std::snprintf(time, sizeof time, "%02lld:%02lld", day_seconds / 3600,
                          day_seconds / 60 % 60);
        }
        // Until the first entry out holds only "[", so its size tells whether a comma is due.
        if (out.size() > 1)
            out += ',';
        out += '[';
        AppendJson(out, in.code);
        out += ',';
        AppendJson(out, in.name);
        out += ',';
        AppendJson(out, in.symbol);
        out += ',' + Number(q.last, in.decimals) + ',' + Number(change, 2) + ',';
        AppendJson(out, time);
        out += ']';
    }
    out += ']';
    return out;
}

} // namespace

// Codes use the first five characters of the symbol, e.g. an index "ABCDEFG" gives CB_ABCDEC and
// CB_ABCDEP, an equity gives OS_ABCDEC, OS_ABCDEP and CW_ABCDE. Without an index there are neither
// index options nor futures. All derivatives name the underlying's ISIN.
std::vector<Derivative> DerivativesOf(const Universe& u) {
    std::vector<Derivative> out;
    // Index options and futures on the first index; options and warrants on the first equities.
    const Instrument* index = nullptr;
    for (const Instrument& in : u.instruments)
        if (in.kind == AssetKind::Index) {
            index = &in;
            break;
        }
    if (index != nullptr) {
        for (const char* side : {"C", "P"})
            out.push_back({"CB_" + index->symbol.substr(0, 5) + side,
                           std::string("Opzione ") + (side[0] == 'C' ? "call " : "put ") +
                               index->name,
                           2, index->isin});
        for (const Instrument& in : u.instruments)
            if (in.kind == AssetKind::Future)
                out.push_back({in.code, in.name, 5, index->isin});
    }
    int equities = 0;
    for (const Instrument& in : u.instruments) {
        if (in.kind != AssetKind::Equity || u.markets[in.market].prefix != "11")
            continue;
        const std::string base = in.symbol.substr(0, 5);
        out.push_back({"OS_" + base + "C", "Opzione call " + in.name, 3, in.isin});
        out.push_back({"OS_" + base + "P", "Opzione put " + in.name, 3, in.isin});
        out.push_back({"CW_" + base, "Covered warrant " + in.name, 4, in.isin});
        // Only prefix-11 equities are counted, so at most eight of them give at most 24 entries.
        if (++equities >= 8)
            break;
    }
    return out;
}

// The universe, market and faults are captured by reference and read at each request; the watched
// predicate is moved in. Any path not listed returns nullopt, and /banner/index.html is answered
// only while banner_incomplete is set.
MarketPageSource SearchSitePages(const Universe& universe, Market& market,
                                 const FaultSettings& faults, WatchedInstrument watched) {
    return [&universe, &market, &faults,
            watched = std::move(watched)](std::string_view path) -> std::optional<std::string> {
        if (path == "/Ricerca/ricerca.html")
            return std::string(kFrameset);
        if (path == "/Ricerca/cerca.html")
            return std::string(kSearchFrame);
        if (path == "/Ricerca/risultati.html")
            return std::string(kResultsFrame);
        if (path == "/Ricerca/elenco.json")
            return SearchList(universe);
        if (path == "/ticker/ticker.html") {
            // kTickerHead leaves the body open; the marker and the closing tags are added here,
            // and the marker is left out with banner_incomplete, so a check for it fails.
            std::string page = kTickerHead;
            if (!faults.banner_incomplete)
                page += "<span id=\"esito-ok\" style=\"display:none\"></span>\n";
            page += "</body></html>\n";
            return page;
        }
        constexpr std::string_view kPrices = "/ticker/prezzi/";
        // Needs the prefix, the ".json" suffix and at least one row character:
        // "/ticker/prezzi/.json" fails the strict greater-than, while "/ticker/prezzi/itstar.json"
        // yields the row "itstar".
        if (path.substr(0, kPrices.size()) == kPrices && path.size() > kPrices.size() + 5 &&
            path.substr(path.size() - 5) == ".json") {
            const std::string_view row =
                path.substr(kPrices.size(), path.size() - kPrices.size() - 5);
            const CivilTime now = LocalNow();
            MarketEvent event;
            // Instruments some client subscribes are left to MarketTick; the others get one step
            // without book update so the ticker still moves. An empty predicate counts as nobody
            // watching, and the stepped event is not sent anywhere.
            for (const std::size_t i : TickerRow(universe, row))
                if (!watched || !watched(i))
                    market.Step(i, now, event, false);
            return TickerPrices(universe, market, row);
        }
        if (path == "/banner/index.html" && faults.banner_incomplete)
            return std::string("<!DOCTYPE html><html><body><p>Banner</p></body></html>\n");
        if (path == "/ticker/titolo.html")
            return std::string("<!DOCTYPE html><html><body><p>Titolo</p></body></html>\n");
        return std::nullopt;
    };
}

} // namespace velq::sim
