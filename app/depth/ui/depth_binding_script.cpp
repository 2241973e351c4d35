#include "depth/ui/depth_binding_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velq {

// Header cell ids are matched case-insensitively against the six contract names in DepthColumn
// order. Each trade-list row from 1 to 10 that has at least three cells gets one hidden arrow
// image in its third cell; data-velq-arrow stops a rebind from adding a second one. A script error
// still returns whatever was read so far.
QString DepthBindingScript() {
    // The link watch goes with the binding: one script, so it is in place once bound.
    return DepthLinkWatchScript() + QStringLiteral(R"JS(
(function(){
  var d = document, r = {div: false, w: 0, h: 0, cols: 0, pos: [-1,-1,-1,-1,-1,-1],
                         levels: 0, prices: 0, gauges: false};
  function el(id) { return d.getElementById(id); }
  function text(id) { var e = el(id); return e ? e.textContent.trim() : null; }
  try {
    var m = el('DIV_MAIN');
    if (m) { r.div = true; r.w = m.offsetWidth; r.h = m.offsetHeight; }
    var t = el('bid_ask');
    if (t && t.rows && t.rows.length > 0) {
      var head = t.rows[0].cells, names = ['prop_ask','vol_ask','prz_ask','prop_bid','vol_bid','prz_bid'];
      r.cols = head.length;
      for (var i = 0; i < head.length; i++) {
        var k = names.indexOf((head[i].id || '').trim().toLowerCase());
        if (k >= 0) r.pos[k] = i;
      }
      r.levels = Math.max(0, Math.min(10, t.rows.length - 1));
    }
    r.up = text('spanAumento'); r.down = text('spanDiminuzione'); r.same = text('spanStabile');
    var same = r.same === null ? 'about:blank' : r.same;
    r.gauges = !!(el('gauge_ask') && el('gauge_bid'));
    var p = el('price');
    if (p && p.rows) {
      for (var row = 1; row <= 10 && row < p.rows.length; row++) {
        var cell = p.rows[row].cells[2];
        if (!cell || p.rows[row].cells.length < 3) break;
        if (!cell.querySelector('img[data-velq-arrow]')) {
          var img = d.createElement('img');
          img.setAttribute('data-velq-arrow', '1');
          img.src = same; img.style.visibility = 'hidden'; img.style.display = 'none';
          cell.appendChild(img);
        }
        r.prices = row;
      }
    }
  } catch (e) {}
  return JSON.stringify(r);
})()
)JS");
}

// An answer that is not a JSON object reads as an empty object, so every field keeps its default.
// Levels and prices are clamped to 0..kDepthLevels, so a reported 12 becomes 10.
DepthBinding ReadDepthBinding(const QVariant& answer, bool pull_mode) {
    DepthBinding b;
    b.pull_mode = pull_mode;
    const QJsonObject o = QJsonDocument::fromJson(answer.toString().toUtf8()).object();
    b.has_div_main = o.value(QStringLiteral("div")).toBool();
    b.div_width = o.value(QStringLiteral("w")).toInt();
    b.div_height = o.value(QStringLiteral("h")).toInt();
    b.column_count = std::max(0, o.value(QStringLiteral("cols")).toInt());
    const QJsonArray pos = o.value(QStringLiteral("pos")).toArray();
    // A position that is missing or not a number reads as -1, which means the column is absent.
    for (int i = 0; i < static_cast<int>(b.columns.size()) && i < pos.size(); ++i)
        b.columns[static_cast<std::size_t>(i)] = pos.at(i).toInt(-1);
    b.level_rows = std::clamp(o.value(QStringLiteral("levels")).toInt(), 0, kDepthLevels);
    b.price_rows = std::clamp(o.value(QStringLiteral("prices")).toInt(), 0, kDepthLevels);
    b.has_gauges = o.value(QStringLiteral("gauges")).toBool();
    // A missing span comes back as JSON null, not a string, so it gives nullopt rather than an
    // empty text.
    const auto image = [&o](const char* key) -> std::optional<std::string> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return std::nullopt;
        return v.toString().toStdString();
    };
    b.up_image = image("up");
    b.down_image = image("down");
    b.same_image = image("same");
    return b;
}

// The window flag stops a second run from adding another listener. Every link click is cancelled;
// only an href ending in #padlock or #expander navigates to the program address.
QString DepthLinkWatchScript() {
    return QStringLiteral(R"JS(
(function(){
  if (window.__velqLinks) return;
  window.__velqLinks = true;
  document.addEventListener('click', function(ev) {
    var a = ev.target && ev.target.closest ? ev.target.closest('a') : null;
    if (!a) return;
    var href = (a.getAttribute('href') || '').toLowerCase();
    var what = /#padlock$/.test(href) ? 'padlock' : /#expander$/.test(href) ? 'expander' : '';
    ev.preventDefault();
    if (!what) return;
    function t(id) { var e = document.getElementById(id); return e ? e.textContent.trim() : ''; }
    location.href = 'vlq://depth/' + what + '?lock=' + encodeURIComponent(t('lockBook')) +
                    '&show=' + encodeURIComponent(t('showPrice'));
  }, false);
})();
)JS");
}

QString DepthMainSizeScript() {
    return QStringLiteral("(function(){var m=document.getElementById('DIV_MAIN');"
                          "return m?(m.offsetWidth+','+m.offsetHeight):'';})()");
}

} // namespace velq
