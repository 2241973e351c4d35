/*
 * Builds one fixed HTML page, with CRLF line breaks, holding every element that the depth window
 * addresses by id. It contains hidden spans for the three arrow images and the showPrice and
 * lockBook flags, a header line, a quote table, a bid/ask gauge, a ten-level order book and a
 * hidden ten-row trades table. Every value cell starts as '-'. The three script functions switch
 * states: setBookType shows the order-count columns only for 'stock'. setLock sets the lock flag
 * and the padlock text. setExpand sets showPrice and shows or hides the trades table.
 */
#include "depth_page_template.h"

namespace velq::sim {

namespace {

// Quote cell ids in display order; each id is written twice, once without its three-character CO_
// prefix as the visible label and once in full as the span id.
const char* const kHeaderIds[] = {"CO_MARKET", "CO_FASE",      "CO_ORA",       "CO_ULTIMO",
                                  "CO_VAR",    "CO_QTA",       "CO_RIFERIMENTO", "CO_UFFICIALE",
                                  "CO_CONTROLLO", "CO_APERT",  "CO_MIN",       "CO_MAX",
                                  "CO_CONTRATTI", "CO_CONTROVAL", "CO_QTATOT", "CO_CHIUSURA",
                                  "CO_DATASCAD"};

// Small arrows as inline images, so the page needs no other file.
const char kUp[] = "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='9' "
                   "height='9'%3E%3Cpath d='M0 9L4.5 0L9 9z' fill='green'/%3E%3C/svg%3E";
const char kDown[] = "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='9' "
                     "height='9'%3E%3Cpath d='M0 0L4.5 9L9 0z' fill='red'/%3E%3C/svg%3E";
const char kSame[] = "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='9' "
                     "height='9'%3E%3Crect y='3' width='9' height='3' fill='gray'/%3E%3C/svg%3E";

} // namespace

std::string DepthPageTemplate() {
    std::string h;
    h += "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\">"
         "<title>Profondit&agrave; di mercato</title>\r\n<style>\r\n"
         "body{margin:0;font:11px sans-serif;background:#fff}\r\n"
         "#DIV_MAIN{width:492px;padding:2px}\r\n"
         "table{border-collapse:collapse;width:100%}td,th{border:1px solid #ccc;padding:1px 3px;"
         "text-align:right}\r\n"
         ".perc-up{color:green}.perc-down{color:red}.hidden{display:none}\r\n"
         ".gauge{height:6px}#gauge_ask{background:#2a7;float:left}#gauge_bid{background:#c33;"
         "float:right}\r\n"
         "#spanAumento,#spanDiminuzione,#spanStabile,#showPrice,#lockBook{display:none}\r\n"
         "#imgReload{visibility:hidden}\r\n"
         "</style>\r\n<script>\r\n"
         "function setBookType(t){document.body.setAttribute('data-book',t);"
         "var s=t=='stock';var c=document.querySelectorAll('.orders');"
         "for(var i=0;i<c.length;i++)c[i].style.display=s?'':'none';}\r\n"
         "function setLock(t){document.getElementById('lockBook').textContent=t=='locked'?'1':'0';"
         "document.getElementById('padlock').textContent=t=='locked'?'[bloccato]':'[libero]';}\r\n"
         "function setExpand(t){document.getElementById('showPrice').textContent="
         "t=='expanded'?'1':'0';document.getElementById('trades').className="
         "t=='expanded'?'':'hidden';}\r\n"
         "</script></head>\r\n<body>\r\n<div id=\"DIV_MAIN\">\r\n";
    h += "<span id=\"spanAumento\">";
    h += kUp;
    h += "</span><span id=\"spanDiminuzione\">";
    h += kDown;
    h += "</span><span id=\"spanStabile\">";
    h += kSame;
    // The page starts locked (lockBook 1, padlock text [bloccato]) and collapsed (showPrice 0,
    // trades hidden). This is the same state that setLock('locked') and a setExpand call with
    // anything other than 'expanded' would produce.
    h += "</span><span id=\"showPrice\">0</span><span id=\"lockBook\">1</span>\r\n";
    h += "<div><b id=\"CO_DESCRIZ\">-</b> <span id=\"CO_CODICE\">-</span> "
         "<span id=\"CO_ISIN\">-</span> <a id=\"padlock\" href=\"#padlock\">[bloccato]</a> "
         "<a id=\"expander\" href=\"#expander\">[prezzi]</a> "
         "<img id=\"imgReload\" alt=\"F5\"></div>\r\n<table id=\"quote\"><tr>";
    int n = 0;
    for (const char* id : kHeaderIds) {
        // n++ tests the old count while n > 1 tests the new one, so a row break goes before the
        // 7th and 13th ids but never before the first. The 17 ids therefore give rows of 6, 6 and
        // 5 cells.
        if (n++ % 6 == 0 && n > 1)
            h += "</tr><tr>";
        h += "<td>";
        // Pointer arithmetic skips the three characters of "CO_", so "CO_MARKET" is labelled
        // "MARKET".
        h += id + 3; // the label: the id without "CO_"
        h += " <span id=\"";
        h += id;
        h += "\" class=\"val\">-</span></td>";
    }
    h += "</tr></table>\r\n";
    // The gauge starts as all ask (100%) and no bid (0%); the two bars float to opposite sides of
    // the same strip.
    h += "<div class=\"gauge\"><div id=\"gauge_ask\" class=\"gauge\" style=\"width:100%\">"
         "</div><div id=\"gauge_bid\" class=\"gauge\" style=\"width:0%\"></div></div>\r\n";
    // The two N. columns carry class orders, which setBookType hides for any book type other than
    // 'stock'.
    h += "<table id=\"bid_ask\"><tr><th id=\"prop_ask\" class=\"orders\">N.</th>"
         "<th id=\"vol_ask\">Q.t&agrave;</th><th id=\"prz_ask\">Denaro</th>"
         "<th id=\"prz_bid\">Lettera</th><th id=\"vol_bid\">Q.t&agrave;</th>"
         "<th id=\"prop_bid\" class=\"orders\">N.</th></tr>\r\n";
    // Ten book levels, each with the same six cells as the header row, so the orders columns line
    // up with their headers.
    for (int level = 1; level <= 10; ++level)
        h += "<tr><td class=\"orders\">-</td><td>-</td><td>-</td><td>-</td><td>-</td>"
             "<td class=\"orders\">-</td></tr>\r\n";
    h += "</table>\r\n<div id=\"trades\" class=\"hidden\"><table id=\"price\"><tr><th>#</th>"
         "<th>Prezzo</th><th></th></tr>\r\n";
    // Ten empty trade rows inside the div that setExpand reveals.
    for (int row = 1; row <= 10; ++row)
        h += "<tr><td>-</td><td>-</td><td></td></tr>\r\n";
    h += "</table></div>\r\n</div>\r\n</body></html>\r\n";
    return h;
}

} // namespace velq::sim
