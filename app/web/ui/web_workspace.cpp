#include "web/ui/web_workspace.h"

#include "service/headline.h"
#include "service/service_session.h"
#include "web/headline_script.h"
#include "web/session_origins.h"
#include "web/ui/web_page_bridge.h"
#include "web/ui/web_tabs.h"
#include "base/cp1252.h"

#include "frame/ui/tab_strip.h"
#include "qtext/cp1252_qstring.h"

#include <QMenu>
#include <cstdio>

namespace velq {

WebWorkspace::WebWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)), context_(new WebContext(setup_.context, this)),
      tabs_(new WebTabs(main_.Strip(), *context_, this)) {
    connect(tabs_, &WebTabs::pageMade, this, [this](WebPageBridge* bridge) { AddNewsPage(bridge); });
    connect(tabs_, &WebTabs::handedBack, this, &WebWorkspace::HandedBack);
    // Codes pages subscribed through `external`: the next cycle of the active set sends the
    // difference (one cycle, not a full re-send per message).
    main_.AddCodeSource(CodeInterest::Watched, [this](std::vector<std::string>& codes) {
        for (WebPageBridge* bridge : tabs_->Bridges())
            for (const std::string& code : bridge->External().Codes().Codes())
                codes.push_back(code);
    });
    if (setup_.quotes)
        setup_.quotes->Add(this);
}

WebWorkspace::~WebWorkspace() {
    if (setup_.quotes)
        setup_.quotes->Remove(this);
    delete tabs_; // its browsers before the context's profile
}

void WebWorkspace::HandedBack(const HandBack& back, const QPoint& at) {
    if (!back.add_list.empty() && setup_.add_to_table) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const InstrumentRef& r : back.add_list)
            list.emplace_back(r.code, r.description);
        // "Aggiungi a tabella...": one item per table tab; never modal.
        auto* menu = new QMenu(QStringLiteral("Aggiungi a tabella..."), main_.Window());
        menu->setObjectName(QStringLiteral("MenuAggiungiATabella"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const TTab& tab : main_.Strip().Tabs()) {
            if (tab.Kind != TTabKind::ttPush)
                continue;
            const std::string name = tab.Name;
            menu->addAction(FromCp(name), this,
                            [this, name, list] { setup_.add_to_table(name, list); });
        }
        menu->setEnabled(!menu->actions().isEmpty());
        menu->popup(at);
    }
    if (back.chart && setup_.open_chart)
        setup_.open_chart(back.chart->code, back.chart->description);
}

void WebWorkspace::OnRecord(const QuoteRecord& record) {
    if (!record.closes || record.raw_text.empty())
        return;
    std::string text;
    for (WebPageBridge* bridge : tabs_->Bridges()) {
        if (!bridge->External().IsOpen() || !bridge->External().Codes().Contains(record.code))
            continue;
        if (text.empty())
            text = Cp1252ToUtf8(record.raw_text);
        bridge->SendRecord(record.code, text);
    }
}

void WebWorkspace::AddNewsPage(WebPageBridge* bridge) {
    news_pages_.emplace_back(bridge);
}

void WebWorkspace::SessionStateChanged(bool online) {
    if (!online)
        return;
    FillSessionOrigins(context_->Origins(), main_.Session().Params(),
                       setup_.web_data_server ? setup_.web_data_server() : std::string(),
                       setup_.user_zones);
    tabs_->AddMissing(main_.Session().Params().PageEntries());
}

bool WebWorkspace::HandleServerLine(ServerLineKind, std::string_view line) {
    if (line.substr(0, 3) != "HN ")
        return false;
    std::string why;
    const std::optional<Headline> h = ParseHeadline(line, &why);
    if (!h)
        return false; // the alerts report what they cannot read
    std::string time;
    if (h->time) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", h->time->day,
                      h->time->month, h->time->year % 100, h->time->hour, h->time->minute);
        time = text;
    }
    const std::string script = HeadlineScript(*h, time);
    for (const QPointer<WebPageBridge>& page : news_pages_)
        if (page)
            page->Post(script);
    return false; // the other listeners of headlines want it too
}

} // namespace velq
