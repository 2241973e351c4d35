#pragma once
// The one bridge between a service page and the program.
//
// Writes: owners queue PageWrites and call WritesPending; within a frame (50 ms) every pending
// write and script of the page goes out as one runJavaScript. Reads are scripts with a
// callback (Read). The page's `external` object (open, send, close, readyState, onmessage,
// onerror) exists only while the document shown comes from a listed origin: the web channel
// is given to navigations towards listed origins only, and every call checks the origin of
// the document again.
#include "web/page_bridge_state.h"
#include "web/page_writes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

class QWebChannel;

namespace velq {

class ServicePage;
class WebPageBridge;

// What the page reaches as `external` (through the web channel).
class PageExternal final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int readyState READ readyState NOTIFY readyStateChanged)
public:
    explicit PageExternal(WebPageBridge& bridge) : bridge_(bridge) {}
    int readyState() const;
    Q_INVOKABLE void open(const QString& on_open, const QString& on_message,
                          const QString& on_error, const QString& on_close);
    Q_INVOKABLE void send(const QString& message);
    Q_INVOKABLE void close(const QString& on_close);
signals:
    void readyStateChanged();

private:
    WebPageBridge& bridge_;
};

class WebPageBridge final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 50;

    // A child of `page`; the page is not owned.
    explicit WebPageBridge(ServicePage* page);

    ServicePage* Page() const { return page_; }

    // `writes` has something to say; its script goes out at the next frame. The object stays
    // registered until RemoveWrites (or the bridge goes).
    void WritesPending(PageWrites* writes);
    void RemoveWrites(PageWrites* writes);
    // A script that joins the next frame.
    void Post(std::string script);
    // A script run now, its result handed to `done` (not called when the page went away).
    void Read(const QString& script, std::function<void(const QVariant&)> done);
    // Runs what is pending at once (tests, and before a read that must see the writes).
    void Flush();
    std::size_t FramesSent() const { return frames_sent_; }

    // `external` for listed pages from the next navigation on.
    void EnableExternal();
    const PageBridgeState& External() const { return external_state_; }
    // The page reloads or goes elsewhere: the codes go, the bridge closes.
    void ResetExternal();
    // A quote record for the page's message handler when its code was subscribed.
    void SendRecord(std::string_view code, std::string_view utf8_text);
    // Called for main-frame navigations the owner lets go on: gives or withdraws the channel.
    void NavigationAccepted(const QUrl& url);

signals:
    // The page's codes changed (the active set looks again).
    void pageCodesChanged();

private:
    friend class PageExternal;
    void OnOpen(const QString& a, const QString& b, const QString& c, const QString& d);
    void OnSend(const QString& message);
    void OnClose(const QString& on_close);
    bool CallerListed() const;
    void Frame();

    ServicePage* page_;
    QTimer frame_;
    std::vector<PageWrites*> writers_;
    std::string pending_;
    std::size_t frames_sent_ = 0;

    bool external_enabled_ = false;
    PageBridgeState external_state_;
    PageExternal* external_ = nullptr;
    QWebChannel* channel_ = nullptr;
};

} // namespace velq
