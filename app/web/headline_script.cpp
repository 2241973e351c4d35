/*
 * Builds one self-running script that fills a news page's fields and calls its add or delete
 * function. Each id and value goes into the array v as an escaped literal, after conversion from
 * cp1252 to UTF-8; kind 'I' adds time, link and title after the key.
 */
#include "web/headline_script.h"

#include "base/cp1252.h"
#include "web/json_text.h"

namespace velq {

std::string HeadlineScript(const Headline& h, const std::string& time_text) {
    // Only news pages (those holding the news frame) take headlines.
    std::string out = "(function(){var d=document,x,v=[";
    AppendJsonString(out, "hnKey");
    out += ',';
    AppendJsonString(out, Cp1252ToUtf8(h.Key()));
    if (h.kind == 'I') {
        for (const auto& [id, value] :
             {std::pair<const char*, std::string>{"hnTimeStamp", time_text},
              {"hnLink", h.link},
              {"hnTitle", h.title}}) {
            out += ',';
            AppendJsonString(out, id);
            out += ',';
            AppendJsonString(out, Cp1252ToUtf8(value));
        }
    }
    out += "];if(!d.getElementById(";
    AppendJsonString(out, kNewsFrameId);
    // The loop stops at the first id with no element, but the add or delete call below still runs.
    out += "))return;for(var i=0;i<v.length;i+=2){x=d.getElementById(v[i]);if(!x)break;"
           "x.value=v[i+1];}";
    out += h.kind == 'I' ? "if(typeof hnAddNews==='function')hnAddNews();"
                         : "if(typeof hnDeleteNews==='function')hnDeleteNews();";
    out += "})();";
    return out;
}

} // namespace velq
