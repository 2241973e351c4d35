#pragma once
// A market-depth window: a small tool window whose whole content is the service's depth page,
// written by its DepthPage through the page bridge. The window never writes HTML; it loads the
// page file from memory with the service's address as base and cancels every navigation the
// page starts once it is bound (the padlock and expander links become lock and layout changes).
#include "depth/book_recording.h"
#include "depth/depth_page.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

class QAction;
class QWebEngineView;

namespace velq {

class ServicePage;
class WebContext;
class WebPageBridge;

// What the windows ask of the one who holds them all.
class DepthWindowsOwner {
public:
    virtual ~DepthWindowsOwner() = default;
    virtual bool OtherLockedWithCode(const void* self, std::string_view code) const = 0;
    virtual bool OtherUnlocked(const void* self) const = 0;
    virtual bool SnapshotAllowed() const = 0;
    virtual bool PullMode() const = 0;
    virtual void SendLine(const std::string& line) = 0;
    virtual void DepthCodesChanged() = 0;
    virtual void ShowMessage(QWidget* over, const QString& text) = 0;
};

class TFormProfonditaHTML final : public QWidget, public DepthPageHost {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPageBytes = 1 << 20;

    TFormProfonditaHTML(DepthWindowsOwner& owner, WebContext& web,
                        const QuoteFormatter& formatter, QWidget* parent);
    ~TFormProfonditaHTML() override;

    // Loads the page text with `base_url` as its address (http or https only; anything else
    // loads without a base). False, and why, for a page that cannot be shown.
    bool LoadPage(const QByteArray& html, const QString& base_url, QString& why);

    DepthPage& Page() { return *page_; }
    const DepthPage& Page() const { return *page_; }
    WebPageBridge& Bridge() { return *bridge_; }
    QWebEngineView* View() const { return view_; }

    // Follow the main grid's focused row (500 ms, then 1500 ms while it has no levels).
    void SegueRiga(const std::string& code,
                   std::function<std::optional<DepthPage::RowFacts>(std::string_view)> lookup);

    // "Registra book...": records into `file` until StopRecording (or the window closes).
    void StartRecording(const QString& file);
    // Writes the file; false (and the reason shown) when it could not be written.
    bool StopRecording();
    bool Recording() const { return recording_ != nullptr; }

signals:
    void bound();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OtherLockedWithCode(std::string_view code) const override;
    bool OtherUnlocked() const override;
    void ShowMessage(const std::string& text) override;
    void WritesPending() override;
    void CaptionChanged(const std::string& caption) override;
    void LayoutApplied() override;
    bool SnapshotAllowed() const override;
    void RequestSnapshot(const std::string& code) override;
    void ActiveSetChanged() override;

    bool Navigation(const QUrl& url, int type, bool main_frame);
    void Bind();

    DepthWindowsOwner& owner_;
    QWebEngineView* view_ = nullptr;
    ServicePage* web_page_ = nullptr;
    WebPageBridge* bridge_ = nullptr;
    std::unique_ptr<DepthPage> page_;
    QTimer follow_timer_;
    std::function<std::optional<DepthPage::RowFacts>(std::string_view)> lookup_;
    bool loading_ = false;
    QAction* record_action_ = nullptr;
    std::unique_ptr<BookRecording> recording_;
};

} // namespace velq
