/*
 * Builds and runs the content-management dialog: a column of exclusive side buttons picks one page
 * of a stacked widget, each page a list or the chart tree, and three action buttons act on the
 * selection. ShowPage sets page_, checks the side button, switches the stack and refills the page
 * through Fill. UpdateButtons runs on selection changes, after every fill and twice a second from
 * the timer, and asks ContentButtonRules which actions apply. Apri stores the choice in result_
 * and accepts; confirmations go through the non-modal Ask box, whose callback runs later. Geometry
 * is read from settings.ini in the constructor and written back in the destructor.
 */
#include "scenarios/ui/content_dialog.h"

#include "base/ini_file.h"
#include "qtext/cp1252_qstring.h"

#include <algorithm>

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velq {
namespace {

// Side-button captions indexed by ContentPage value; BuildLayout gives button p the id p, so this
// order must match the enum.
constexpr const char* kSideCaptions[kContentPages] = {"Scenari", "Tabelle", "Grafici",
                                                       "Pagine Web", "KDS"};
// List titles with the same index; the charts entry is empty because the Grafici page is a tree
// with its own header and gets no label.
constexpr const char* kListTitles[kContentPages] = {"Elenco scenari", "Elenco tabelle", "",
                                                     "Elenco contenuti web",
                                                     "Knowledge Data Service"};
// The INI section that holds the saved position and size.
constexpr char kSection[] = "DlgOpenPage";

// Default for Setup::open_folder; returns what openUrl reports, so false when the desktop could
// not open the folder.
bool OpenFolderOnDesktop(const std::filesystem::path& folder) {
    // Handed to the desktop as a file URL: nothing of the path reaches a command line.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

} // namespace

ContentDialog::ContentDialog(Setup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("DlgOpenPage"));
    setWindowTitle(QStringLiteral("Gestione contenuti"));
    // An empty open_folder is replaced by the desktop default, so AskProfileFolder can call it
    // without checking.
    if (!setup_.open_folder)
        setup_.open_folder = OpenFolderOnDesktop;
    BuildLayout();
    LoadGeometry();
    // Re-evaluates the buttons every 500 ms on top of the selection signals, so their state also
    // follows changes that no list signal reports.
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { UpdateButtons(); });
    timer_->start();
    // Falls back to Scenari when the requested page has no button or a hidden one, e.g.
    // Setup::page Grafici with charts_shown false, so the dialog never opens on a page the side
    // bar cannot reach.
    ContentPage first = setup_.page;
    if (!SideButton(first) || SideButton(first)->isHidden())
        first = ContentPage::Scenari;
    ShowPage(first);
}

// Saving here covers every way of closing, Chiudi and the window's close button included.
ContentDialog::~ContentDialog() {
    SaveGeometry();
}

void ContentDialog::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    outer->addLayout(middle, 1);

    auto* bar = new QVBoxLayout;
    side_ = new QButtonGroup(this);
    side_->setExclusive(true);
    // Each button's id is its page index; idClicked below and SideButton both rely on this.
    for (int p = 0; p < kContentPages; ++p) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kSideCaptions[p]));
        b->setObjectName(QStringLiteral("Side%1").arg(p));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumSize(96, 48);
        side_->addButton(b, p);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    // Only Grafici and Kds depend on the setup; the other three buttons are always visible.
    side_->button(static_cast<int>(ContentPage::Grafici))->setVisible(setup_.charts_shown);
    side_->button(static_cast<int>(ContentPage::Kds))->setVisible(setup_.kds_shown);
    // Every click refills the page, even when it is already shown.
    connect(side_, &QButtonGroup::idClicked, this,
            [this](int id) { ShowPage(static_cast<ContentPage>(id)); });
    middle->addLayout(bar);

    stack_ = new QStackedWidget(this);
    // One widget is added per page in enum order, so the stack index equals the page index and
    // ShowPage can call setCurrentIndex with the page value.
    for (int p = 0; p < kContentPages; ++p) {
        const auto page = static_cast<ContentPage>(p);
        // The chart page is a tree whose hidden column 3 holds the file stem; SelectedCharts and
        // ChartEdited match that stem against chart_entries_. lists_ keeps nullptr for this page.
        if (page == ContentPage::Grafici) {
            charts_ = new QTreeWidget(this);
            charts_->setObjectName(QStringLiteral("ListaGrafici"));
            charts_->setRootIsDecorated(false);
            charts_->setColumnCount(4);
            charts_->setHeaderLabels({QStringLiteral("Elenco grafici"),
                                      QStringLiteral("Periodicità"), QStringLiteral("Predefinito"),
                                      QString()});
            charts_->setColumnHidden(3, true);
            charts_->setSelectionMode(QAbstractItemView::ExtendedSelection);
            // Editing starts only from the edit key, so a double click is left to Apri.
            charts_->setEditTriggers(QAbstractItemView::EditKeyPressed);
            // The dialog filters the view's keys to turn Delete into Elimina.
            charts_->installEventFilter(this);
            connect(charts_, &QTreeWidget::itemDoubleClicked, this, [this] { Apri(); });
            connect(charts_, &QTreeWidget::itemChanged, this,
                    [this](QTreeWidgetItem* item, int column) { ChartEdited(item, column); });
            connect(charts_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
            stack_->addWidget(charts_);
            continue;
        }
        auto* holder = new QWidget(this);
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(QString::fromUtf8(kListTitles[p]), holder);
        auto* list = new QListWidget(holder);
        title->setBuddy(list);
        v->addWidget(title);
        list->setObjectName(QStringLiteral("Lista%1").arg(p));
        list->setAccessibleName(QString::fromUtf8(kListTitles[p]));
        list->setToolTip(QString::fromUtf8(kListTitles[p]));
        // Only scenarios and tables can be renamed; FillList reads these triggers back to decide
        // whether each item gets the editable flag.
        const bool editable = page == ContentPage::Scenari || page == ContentPage::Tabelle;
        list->setEditTriggers(editable ? QAbstractItemView::EditKeyPressed
                                       : QAbstractItemView::NoEditTriggers);
        list->installEventFilter(this);
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { Apri(); });
        connect(list, &QListWidget::itemChanged, this,
                [this, page](QListWidgetItem* item) { ListEdited(page, item); });
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        v->addWidget(list);
        // lists_ has no entry for Grafici, so List(Grafici) returns nullptr and every caller
        // checks for Grafici first.
        lists_[p] = list;
        stack_->addWidget(holder);
    }
    middle->addWidget(stack_, 1);

    auto* actions = new QVBoxLayout;
    apri_ = new QPushButton(QStringLiteral("&Apri"), this);
    elimina_ = new QPushButton(QStringLiteral("&Elimina"), this);
    rinomina_ = new QPushButton(QStringLiteral("&Rinomina"), this);
    // The default button takes Enter when no editor is open.
    apri_->setDefault(true);
    for (QPushButton* b : {apri_, elimina_, rinomina_})
        actions->addWidget(b);
    actions->addStretch(1);
    middle->addLayout(actions);
    connect(apri_, &QPushButton::clicked, this, [this] { Apri(); });
    connect(elimina_, &QPushButton::clicked, this, [this] { Elimina(); });
    connect(rinomina_, &QPushButton::clicked, this, [this] { Rinomina(); });

    auto* bottom = new QHBoxLayout;
    auto* chiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    // Chiudi rejects without touching result_, which stays nullopt unless Apri ran.
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    factory_ = new QPushButton(QStringLiteral("Ripristina &impostazioni di fabbrica..."), this);
    // Shown only when a factory_restore callback was given.
    factory_->setVisible(static_cast<bool>(setup_.factory_restore));
    connect(factory_, &QPushButton::clicked, this, [this] { FactoryRestore(); });
    folder_ = new QPushButton(QStringLiteral("&Vai alla cartella del profilo utente ..."), this);
    folder_->setToolTip(QStringLiteral(
        "Apre una finestra \"Esplora risorse\" nella cartella del profilo utente corrente"));
    connect(folder_, &QPushButton::clicked, this, [this] { AskProfileFolder(); });
    bottom->addWidget(chiudi);
    bottom->addStretch(1);
    bottom->addWidget(factory_);
    bottom->addWidget(folder_);
    outer->addLayout(bottom);
    // Starting size; LoadGeometry, which runs after this, may replace it.
    resize(640, 420);
}

// QButtonGroup::button returns nullptr for an id it does not hold.
QAbstractButton* ContentDialog::SideButton(ContentPage page) const {
    return side_->button(static_cast<int>(page));
}

QListWidget* ContentDialog::List(ContentPage page) const {
    return lists_[static_cast<int>(page)];
}

// Fill for scenarios and tables completes in the store's callback, so the list may still show old
// items when this returns.
void ContentDialog::ShowPage(ContentPage page) {
    page_ = page;
    SideButton(page)->setChecked(true);
    stack_->setCurrentIndex(static_cast<int>(page));
    Fill(page);
}

int ContentDialog::SelectedCount() const {
    if (page_ == ContentPage::Grafici)
        return static_cast<int>(charts_->selectedItems().size());
    return static_cast<int>(List(page_)->selectedItems().size());
}

// Column 0 of a chart row is its description, which is the text the rules receive for charts.
QString ContentDialog::FirstSelectedText() const {
    if (page_ == ContentPage::Grafici) {
        const auto items = charts_->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text(0);
    }
    const auto items = List(page_)->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// The rules get the page, the selection count and the first selected text in CP1252. On top of
// them, with one chart selected and charts_open false, Apri stays disabled whatever the rules say.
void ContentDialog::UpdateButtons() {
    ContentButtons b = ContentButtonRules(page_, SelectedCount(), ToCp(FirstSelectedText()));
    if (page_ == ContentPage::Grafici && !setup_.charts_open)
        b.apri = false; // nothing here can open a chart from its file
    apri_->setEnabled(b.apri);
    elimina_->setEnabled(b.elimina);
    rinomina_->setEnabled(b.rinomina);
}

// ---- buttons ---------------------------------------------------------------------------------

void ContentDialog::Apri() {
    // Re-evaluated before acting, so a shortcut or the Delete key cannot act on a selection the
    // buttons no longer allow.
    UpdateButtons();
    if (!apri_->isEnabled())
        return;
    // Cleared first: a list page with no selected current item still accepts, with Result()
    // nullopt.
    result_.reset();
    if (page_ == ContentPage::Grafici) {
        const auto charts = SelectedCharts();
        // Opening a chart needs exactly one entry matched by stem; otherwise the dialog stays
        // open.
        if (charts.size() != 1)
            return;
        // A chart's choice is its file stem plus its description.
        result_ = Choice{charts[0].file_stem, charts[0].description};
    } else if (QListWidgetItem* item = List(page_)->currentItem(); item && item->isSelected()) {
        result_ = Choice{ToCp(item->text()), {}};
    }
    accept();
}

void ContentDialog::Elimina() {
    UpdateButtons();
    if (!elimina_->isEnabled())
        return;
    // Charts delete the whole selection, the lists only their current item.
    if (page_ == ContentPage::Grafici) {
        DeleteCharts(SelectedCharts());
        return;
    }
    QListWidgetItem* item = List(page_)->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    const std::string name = ToCp(item->text());
    // Only Scenari and Tabelle delete anything; on the other pages nothing happens after the
    // checks.
    if (page_ == ContentPage::Scenari)
        DeleteScenario(name);
    else if (page_ == ContentPage::Tabelle)
        DeleteTable(name);
}

void ContentDialog::Rinomina() {
    UpdateButtons();
    if (!rinomina_->isEnabled())
        return;
    // This only opens the editor; the rename itself happens when the edit commits and itemChanged
    // reaches ChartEdited or ListEdited.
    if (page_ == ContentPage::Grafici) {
        const auto items = charts_->selectedItems();
        if (items.size() == 1)
            charts_->editItem(items.first(), 0);
        return;
    }
    QListWidget* list = List(page_);
    if (QListWidgetItem* item = list->currentItem(); item && item->isSelected())
        list->editItem(item);
}

void ContentDialog::AskProfileFolder() {
    Ask(QStringLiteral("ATTENZIONE !\nQuesta funzione permette ad utenti esperti di accedere ai "
                       "file del \"profilo utente\".\nSi conferma la volontà di accedere alla "
                       "cartella del \"profilo utente\" ?"),
        [this] {
            // On failure the error names the folder that could not be opened.
            if (!setup_.open_folder(setup_.user_dir))
                Message(QStringLiteral("Errore"),
                        QStringLiteral("Impossibile aprire la cartella %1.")
                            .arg(QString::fromStdString(setup_.user_dir.string())),
                        true);
        });
}

// Without a callback the button is hidden and nothing happens.
void ContentDialog::FactoryRestore() {
    if (!setup_.factory_restore)
        return;
    // The restore may call done after the dialog is gone; the guard then skips the refill of the
    // current page.
    QPointer<ContentDialog> self(this);
    setup_.factory_restore(this, [self] {
        if (self)
            self->Fill(self->page_);
    });
}

// open() returns at once; yes runs later and only on Yes, and the box deletes itself when closed.
void ContentDialog::Ask(const QString& text, std::function<void()> yes) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"), text,
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("ContentConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // No is the default, so Enter alone never confirms.
    box->setDefaultButton(QMessageBox::No);
    connect(box, &QMessageBox::finished, this, [yes = std::move(yes)](int result) {
        if (result == QMessageBox::Yes)
            yes();
    });
    box->open();
}

// Non-blocking like Ask: error selects the critical icon, otherwise a warning.
void ContentDialog::Message(const QString& caption, const QString& text, bool error) {
    auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Warning, caption,
                                text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ContentMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Delete on any watched item view, the lists and the chart tree, runs Elimina and is consumed;
// keys typed into an editor go to the editor itself.
bool ContentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // An open editor gets its own keys; these are the list's.
        if (qobject_cast<QAbstractItemView*>(watched) != nullptr) {
            Elimina();
            return true; // consumed
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- position and size, kept in the user's settings ------------------------------------------

void ContentDialog::LoadGeometry() {
    // Without a profile folder the built-in size and the window manager's position stay.
    if (setup_.user_dir.empty())
        return;
    IniFile ini;
    // A missing file or section also keeps the defaults.
    if (!IniFile::Load(setup_.user_dir / "settings.ini", ini, nullptr) ||
        !ini.SectionExists(kSection))
        return;
    // The current geometry supplies the value for each missing key.
    const QRect def = geometry();
    // Bounded so that a damaged file cannot make the dialog vanish or fill a wall.
    const auto clamp = [](long long v, long long lo, long long hi) {
        return static_cast<int>(std::max(lo, std::min(hi, v)));
    };
    // Each value is clamped: a stored Width of 100 becomes 320, one of 9000 becomes 4000.
    const int w = clamp(ini.ReadInteger(kSection, "Width", def.width()), 320, 4000);
    const int h = clamp(ini.ReadInteger(kSection, "Height", def.height()), 240, 3000);
    const int x = clamp(ini.ReadInteger(kSection, "Left", def.x()), -2000, 16000);
    const int y = clamp(ini.ReadInteger(kSection, "Top", def.y()), -2000, 16000);
    resize(w, h);
    // Moved only when both coordinates are stored; otherwise the default placement stays.
    if (ini.ValueExists(kSection, "Left") && ini.ValueExists(kSection, "Top"))
        move(x, y);
}

void ContentDialog::SaveGeometry() const {
    // Nothing is written without a profile folder or when save_geometry is false.
    if (setup_.user_dir.empty() || !setup_.save_geometry)
        return;
    const auto path = setup_.user_dir / "settings.ini";
    IniFile ini;
    // The file is read first so that its other sections and keys are written back unchanged.
    if (!IniFile::Load(path, ini, nullptr))
        return; // an unreadable settings file is not replaced by four keys
    const QRect g = geometry();
    ini.WriteInteger(kSection, "Left", g.x());
    ini.WriteInteger(kSection, "Top", g.y());
    ini.WriteInteger(kSection, "Width", g.width());
    ini.WriteInteger(kSection, "Height", g.height());
    // A failed save is not reported.
    ini.Save(path, nullptr);
}

} // namespace velq
