// A depth window over velqsim's depth page in a real browser: binding, the crossed columns,
// the trade list, the gauges and the padlock link under the lock rules.
#include "depth/ui/form_profondita_html.h"
#include "depth_page_template.h"
#include "page_eval.h"
#include "spin_until.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace velq {
namespace {

using testing::SpinUntil;

struct FakeOwner final : DepthWindowsOwner {
    bool other_unlocked = false;
    std::vector<std::string> lines;
    QStringList messages;
    bool OtherLockedWithCode(const void*, std::string_view) const override { return false; }
    bool OtherUnlocked(const void*) const override { return other_unlocked; }
    bool SnapshotAllowed() const override { return true; }
    bool PullMode() const override { return true; }
    void SendLine(const std::string& line) override { lines.push_back(line); }
    void DepthCodesChanged() override {}
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
};

// Runs the script through the window's bridge and returns the result as text.
QString Eval(TFormProfonditaHTML& w, const QString& script) {
    return testing::Eval(w.Bridge(), script);
}

// Reads the text of one cell, with the row and cell counted as the DOM counts them.
QString Cell(TFormProfonditaHTML& w, const char* table, int row, int cell) {
    return Eval(w, QStringLiteral("document.getElementById('%1').rows[%2].cells[%3].textContent")
                       .arg(QLatin1String(table))
                       .arg(row)
                       .arg(cell));
}

TEST(DepthWindowGui, BoundPageShowsTheBookAndFollowsTheLockRules) {
    QTemporaryDir dir;
    WebContext::Setup setup;
    setup.data_dir = dir.path() + "/web";
    // The web data folder lives inside the temporary directory, so the test leaves nothing behind.
    WebContext web(std::move(setup), nullptr);
    FakeOwner owner;
    // With ',' for decimals and '.' for thousands, 12.4 shows as "12,4" and 1500 as "1.500".
    const QuoteFormatter formatter(',', '.');
    auto* w = new TFormProfonditaHTML(owner, web, formatter, nullptr);
    bool bound = false;
    QObject::connect(w, &TFormProfonditaHTML::bound, [&bound] { bound = true; });
    QString why;
    // The URL only gives the page text its origin. Port 1 is never contacted for the page itself.
    ASSERT_TRUE(w->LoadPage(QByteArray::fromStdString(sim::DepthPageTemplate()),
                            QStringLiteral("http://127.0.0.1:1/Persist/book/profondita.html"),
                            why));
    w->Page().ImpostaTitolo("MI_ENI", "ENI SPA", 10, '1', "IT0003132476");
    // UltimoPrezzo is called before binding, and the value is expected to appear once the page
    // binds.
    w->Page().UltimoPrezzo('=', 12.4); // before binding: shown once bound
    w->show();
    // Page binding is asynchronous in the browser, so the test waits up to 60 s for the bound
    // signal.
    ASSERT_TRUE(SpinUntil([&] { return bound; }, 60000));
    EXPECT_TRUE(w->Page().Active());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("ENI SPA - Profondit\xC3\xA0 di mercato (book)"));
    // Binding sends exactly one line: the snapshot request, since SnapshotAllowed is true.
    EXPECT_EQ(owner.lines, (std::vector<std::string>{"XS+MI_ENI!"})); // snapshot at reset

    EXPECT_EQ(Eval(*w, "document.getElementById('CO_CODICE').textContent"), "ENI");
    EXPECT_EQ(Eval(*w, "document.body.getAttribute('data-book')"), "stock");
    EXPECT_EQ(Eval(*w, "document.getElementById('lockBook').textContent"), "1");
    // Pull mode: the reload image is shown.
    EXPECT_EQ(Eval(*w, "document.getElementById('imgReload').style.visibility"), "visible");
    EXPECT_EQ(Cell(*w, "price", 1, 1), "12,4");

    // zA level 3 -> row 4, "_bid" columns (price at 3, volume at 4, orders at 5).
    w->Page().ImpostaLivello(DepthSide::Bid, 3, 12.5, 1500, 7);
    // Ask level 0 lands in row 1 and appears as cell 2 below.
    w->Page().ImpostaLivello(DepthSide::Ask, 0, 12.45, 500, 2);
    w->Page().UltimoPrezzo('\0', 12.5);
    // Flush pushes the pending writes to the page so that the evaluations below see them.
    w->Bridge().Flush();
    EXPECT_EQ(Cell(*w, "bid_ask", 4, 3), "12,5");
    EXPECT_EQ(Cell(*w, "bid_ask", 4, 4), "1.500");
    EXPECT_EQ(Cell(*w, "bid_ask", 4, 5), "7");
    EXPECT_EQ(Cell(*w, "bid_ask", 1, 2), "12,45");
    // Only one level per side is set, so the bid gauge is 1500 / (1500 + 500) = 75% and the ask
    // gauge 25%.
    EXPECT_EQ(Eval(*w, "document.getElementById('gauge_bid').style.width"), "75%");
    EXPECT_EQ(Eval(*w, "document.getElementById('gauge_ask').style.width"), "25%");
    // The new last price takes row 1 and the previous 12,4 moves down to row 2.
    EXPECT_EQ(Cell(*w, "price", 1, 1), "12,5");
    EXPECT_EQ(Cell(*w, "price", 2, 1), "12,4");
    // The price rose from 12.4 to 12.5, so the arrow in row 1 is visible and green.
    EXPECT_EQ(Eval(*w, "(function(){var i=document.getElementById('price').rows[1].cells[2]"
                       ".querySelector('img[data-velq-arrow]');return i.style.visibility+' '+"
                       "(i.src.indexOf('green')>0);})()"),
              "visible true");

    // The padlock: refused while another window is unlocked, the page put back.
    owner.other_unlocked = true;
    w->View()->page()->runJavaScript(QStringLiteral("document.getElementById('padlock').click()"));
    // The refusal arrives as one owner message, and the page is set back to locked.
    ASSERT_TRUE(SpinUntil([&] { return owner.messages.size() == 1; }, 10000));
    EXPECT_EQ(owner.messages[0], "Non puoi avere due finestre di book entrambe sbloccate!");
    EXPECT_TRUE(w->Page().Locked());
    owner.other_unlocked = false;
    w->View()->page()->runJavaScript(QStringLiteral("document.getElementById('padlock').click()"));
    // With no other unlocked window, the same click unlocks. The page's lock text follows only
    // after a flush.
    ASSERT_TRUE(SpinUntil([&] { return !w->Page().Locked(); }, 10000));
    w->Bridge().Flush();
    EXPECT_TRUE(SpinUntil(
        [&] { return Eval(*w, "document.getElementById('lockBook').textContent") == "0"; }, 5000));
    // The expander: the layout changes and the window takes the page's size.
    w->View()->page()->runJavaScript(QStringLiteral("document.getElementById('expander').click()"));
    ASSERT_TRUE(SpinUntil([&] { return w->Page().Expanded(); }, 10000));
    // The window grows to the expanded page's height, so it must pass 250 pixels.
    EXPECT_TRUE(SpinUntil([&] { return w->height() > 250; }, 10000)) << w->height();
    // Nothing navigates away from a bound page.
    const QUrl before = w->View()->page()->url();
    w->View()->page()->runJavaScript(QStringLiteral("location.href='http://127.0.0.1:1/x'"));
    // The predicate never holds, so this only pumps events for 500 ms to give the navigation a
    // chance to happen.
    SpinUntil([] { return false; }, 500);
    EXPECT_EQ(w->View()->page()->url(), before);
    // The window was created without a parent, so the test deletes it.
    delete w;
}

} // namespace
} // namespace velq
