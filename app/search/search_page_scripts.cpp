/*
 * Builds the JavaScript text the search window runs. SearchPageFillScript and
 * UnderlyingSearchScript each wrap the shared frame lookup and a fixed body in a function that is
 * called at once. The values are appended after the body as JSON-escaped arguments, so page data
 * never becomes part of the code itself. kSearchPageWatch and kSearchPageMarkerScript are fixed
 * texts. velqFrame lowercases the frame's name but not its argument, so callers pass lowercase
 * names.
 */
#include "search/search_page_scripts.h"

#include "search/underlying_search.h"
#include "web/json_text.h"

namespace velq {

namespace {

// The frame's document by name (or id) without case; null when missing or not readable.
constexpr char kFrameLookup[] = R"JS(
function velqFrame(name) {
  try {
    var all = document.querySelectorAll('frame,iframe');
    for (var i = 0; i < all.length; i++) {
      var n = (all[i].getAttribute('name') || all[i].id || '').toLowerCase();
      if (n == name) { try { return all[i].contentDocument; } catch (e) { return null; } }
    }
  } catch (e) {}
  return null;
}
)JS";

// For example, {"a", "b"} becomes ["a","b"] and an empty list becomes [].
void AppendList(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendJsonString(out, items[i]);
    }
    out += ']';
}

} // namespace

std::string SearchPageFillScript(const SearchPageFill& f) {
    // Builds an object literal with bare keys. For example, markets {("A", "1")} gives
    // markets:[["A","1"]], which the body reads as d.markets[i][0] and d.markets[i][1].
    std::string data = "{user:";
    AppendJsonString(data, f.user_utf8);
    data += ",domain:";
    AppendJsonString(data, f.domain_utf8);
    data += ",markets:[";
    for (std::size_t i = 0; i < f.markets_utf8.size(); ++i) {
        if (i > 0)
            data += ',';
        data += '[';
        AppendJsonString(data, f.markets_utf8[i].first);
        data += ',';
        AppendJsonString(data, f.markets_utf8[i].second);
        data += ']';
    }
    data += "],tables:";
    AppendList(data, f.tables_utf8);
    data += ",dest:";
    AppendJsonString(data, f.destination_utf8);
    data += f.chart ? ",chart:true" : ",chart:false";
    data += f.signal ? ",signal:true}" : ",signal:false}";

    std::string script = "(function(d){";
    script += kFrameLookup;
    script += R"JS(
  var r = {search: false, results: false, elements: false, loading: false};
  var s = velqFrame('ricerca');
  if (s && s.readyState != 'complete') r.loading = true;
  if (s) {
    r.search = true;
    var e = s.getElementById('span_utente'); if (e) e.textContent = d.user;
    e = s.getElementById('span_dominio'); if (e) e.textContent = d.domain;
    var m = s.getElementById('selMercato');
    if (m && m.options && m.options.length == 1)
      for (var i = 0; i < d.markets.length; i++) {
        var o = s.createElement('option');
        o.textContent = d.markets[i][0]; o.value = d.markets[i][1]; m.appendChild(o);
      }
    r.elements = !!(s.getElementById('selTipologia') && s.getElementById('btnCerca') &&
                    s.getElementById('btnAzzera'));
    var c = s.getElementById('chartCall'); if (c) c.checked = d.chart;
  }
  var t = velqFrame('risultati');
  if (t && t.readyState != 'complete') r.loading = true;
  if (t) {
    r.results = true;
    var sel = t.getElementById('selectTabella');
    if (sel && d.signal) sel.style.display = 'none';
    else if (sel) {
      sel.style.display = '';
      while (sel.options.length) sel.remove(0);
      for (var j = 0; j < d.tables.length; j++) {
        var p = t.createElement('option');
        p.textContent = d.tables[j]; p.value = d.tables[j]; sel.appendChild(p);
      }
      if (d.dest) sel.value = d.dest;
    }
    if (d.signal) {
      var b = t.getElementById('btnAggiungi');
      if (b) { b.value = 'Aggiungi'; b.title = 'Aggiungi a Signal'; }
    }
    var c2 = t.getElementById('chartCall'); if (c2) c2.checked = d.chart;
  }
  return r;
})()JS";
    // The body ends in "})(", so the call closes as "(function(d){...})({user:...})".
    script += data;
    script += ")";
    return script;
}

// The kind goes in as a string, for example 3 becomes "3", which is what a select's value holds.
// An empty field id is falsy in the script, so no input is filled.
std::string UnderlyingSearchScript(int kind, const std::string& isin_utf8) {
    std::string script = "(function(k,isin,field){";
    script += kFrameLookup;
    // The reset is clicked before the kind and ISIN are set, so the reset cannot clear them; the
    // search is clicked last. The filled market selector holds more than one option, so a second
    // fill leaves it alone. The table selector is emptied and refilled on every run and hidden in
    // signal mode. Frames still loading are filled anyway and only reported.
    script += R"JS(
  var s = velqFrame('ricerca');
  if (!s) return false;
  var a = s.getElementById('btnAzzera'), t = s.getElementById('selTipologia'),
      c = s.getElementById('btnCerca');
  if (!a || !t || !c) return false;
  a.click();
  t.value = k;
  var f = field ? s.getElementById(field) : null;
  if (f) { if (f.disabled) f.disabled = false; f.value = isin; }
  c.click();
  return true;
})()JS";
    AppendJsonString(script, std::to_string(kind));
    script += ',';
    AppendJsonString(script, isin_utf8);
    script += ',';
    AppendJsonString(script, std::string(UnderlyingInputId(kind)));
    script += ')';
    return script;
}

// The window flag installs the listeners once per window, however often the script is injected.
// The hand-back text is emptied before navigating, so a later click does not send it again.
// preventDefault only happens when there was text. The "frameloaded" notice comes from frames only
// and is deferred with setTimeout.
const char kSearchPageWatch[] = R"JS(
(function(){
  if (window.__velqSearchWatch) return;
  window.__velqSearchWatch = true;
  function results() {
    try {
      var all = top.document.querySelectorAll('frame,iframe');
      for (var i = 0; i < all.length; i++) {
        var n = (all[i].getAttribute('name') || all[i].id || '').toLowerCase();
        if (n == 'risultati') return all[i].contentDocument;
      }
    } catch (e) {}
    return null;
  }
  function look(ev) {
    var r = results();
    if (!r) return;
    var e = r.getElementById('addtovlq');
    if (!e) return;
    var text = ((e.value !== undefined ? e.value : '') || e.textContent || '').trim();
    if (!text) return;
    e.textContent = '';
    if (e.value !== undefined) e.value = '';
    var sel = r.getElementById('selectTabella');
    ev.preventDefault();
    location.href = 'vlq://addtovlq?d=' + encodeURIComponent(text) +
                    '&t=' + encodeURIComponent(sel ? sel.value : '');
  }
  document.addEventListener('click', look, false);
  document.addEventListener('submit', look, false);
  if (window !== top) {
    var told = function() { setTimeout(function() { location.href = 'vlq://frameloaded'; }, 0); };
    if (document.readyState == 'complete') told(); else window.addEventListener('load', told);
  }
})();
)JS";

// Compares every element id without case and evaluates to true or false.
const char kSearchPageMarkerScript[] =
    "(function(){var a=document.querySelectorAll('[id]');for(var i=0;i<a.length;i++)"
    "if(a[i].id.toLowerCase()=='qvtrick')return true;return false;})()";

} // namespace velq
