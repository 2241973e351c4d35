/*
 * A detached window showing one table with its own TableController, grid model and grid view. The
 * constructor wires their signals to this window's signals, and loading, saving and renaming go
 * through to the controller. Closing saves when save_on_close_ is set, makes the controller forget
 * the table and emits `closing` with the name to give back. CloseDeleted and CloseForExit clear
 * flags before calling close(), so the shared closeEvent path acts differently for each. closed_
 * makes that path run only once.
 */
#include "tables/ui/form_push.h"

#include "base/cp1252.h"
#include "qtext/cp1252_qstring.h"
#include "tables/table_file.h"
#include "tables/ui/row_deletion.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace velq {

// E.g. 1024 gives 512, 1920 gives 640; a width of 0 or less gives 0.
int PushWindowWidth(int screen_width) {
    if (screen_width <= 0)
        return 0;
    return screen_width <= 1024 ? screen_width / 2 : screen_width / 3;
}

TFormPush::TFormPush(Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), setup_(std::move(setup)), kiosk_(setup_.kiosk) {
    setObjectName(QStringLiteral("FormPush"));
    TableController::Setup table;
    table.port = setup_.port;
    table.subsets = setup_.subsets;
    table.store = setup_.store;
    // Market requests of a detached window carry their own marker.
    table.market_marker = "OPN2";
    table.today = setup_.today;
    table.quotes = setup_.quotes;
    controller_ = std::make_unique<TableController>(table);
    controller_->SetSaveAllowed(setup_.save_allowed);

    model_ = new TableGridModel(*controller_, *setup_.catalogue, this);
    view_ = new TableGridView(*model_, this);
    view_->setObjectName(QStringLiteral("GridPush"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    if (kiosk_) {
        setWindowFlag(Qt::FramelessWindowHint, true);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // A positive width from the setup wins over the screen; without a primary screen the height
    // falls back to 768.
    int screen_width = setup_.screen_width;
    int screen_height = 768;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        if (screen_width <= 0)
            screen_width = screen->geometry().width();
        screen_height = screen->availableGeometry().height();
    }
    // At least 200 by 200; e.g. a 1920-wide screen with 1040 available height gives 640 by 520.
    resize(std::max(PushWindowWidth(screen_width), 200), std::max(screen_height / 2, 200));

    connect(controller_.get(), &TableController::statusMessage, this, [this](const QString& text) {
        // Kept so CaricaTabella can report the last status as the reason a load failed.
        last_status_ = text;
        emit statusMessage(text);
    });
    connect(controller_.get(), &TableController::activeSetResetWanted, this,
            [this] { emit activeSetResetWanted(); });
    connect(model_, &TableGridModel::managedTableRefused, this,
            [this] { ShowWarning(QString::fromUtf8(kManagedTableMessage)); });
    connect(view_, &TableGridView::contextMenuRequested, this,
            [this](const QPoint& at) { emit contextMenuRequested(this, at); });
    connect(view_, &TableGridView::deleteRequested, this, [this] { EliminaTitoliSelezionati(); });
    connect(view_, &TableGridView::openChartRequested, this, [this](int row) {
        // Rows outside the controller's list are ignored.
        if (row >= 0 && row < controller_->Rows().size())
            emit openChartRequested(controller_->Rows().at(row).code);
    });
}

TFormPush::~TFormPush() {
    // The grid refers to the controller (which takes its quote sink off the feed).
    delete view_;
    delete model_;
    controller_.reset();
}

bool TFormPush::CaricaTabella(const std::string& name) {
    last_error_.clear();
    controller_->CaricaTabella(name);
    // The title is set even when loading fails.
    setWindowTitle(FromCp(controller_->TableName()));
    if (!controller_->HasTable()) {
        last_error_ = last_status_;
    } else if (controller_->FileUnreadable()) {
        last_error_ = FromCp(InvalidTableMessage(name));
    }
    if (last_error_.isEmpty())
        return true;
    emit errorRaised(last_error_);
    return false;
}

bool TFormPush::SalvaTabella() {
    return controller_->SalvaTabella();
}

std::vector<std::string> TFormPush::VisibleCodes() const {
    // A hidden or minimised window reports no codes.
    if (!isVisible() || isMinimized())
        return {};
    return controller_->VisibleCodes();
}

void TFormPush::Retitle(const std::string& name) {
    controller_->Rename(name);
    setWindowTitle(FromCp(name));
}

void TFormPush::CloseDeleted() {
    // Forgotten first and save_on_close_ cleared, so closing neither saves the deleted table nor
    // gives a name back.
    controller_->Forget();
    save_on_close_ = false;
    give_back_ = false;
    close();
}

void TFormPush::CloseForExit() {
    // The save on close still happens when save_on_close_ is set.
    give_back_ = false;
    close();
}

void TFormPush::EliminaTitoliSelezionati() {
    ::velq::EliminaTitoliSelezionati(this, *controller_, view_->SelectedRows(),
                                     [this](const QString& text) { ShowWarning(text); });
}

void TFormPush::ShowWarning(const QString& text) {
    // Opened without blocking and deleted when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("PushWarning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TFormPush::closeEvent(QCloseEvent* event) {
    // Later close events are still accepted but repeat nothing.
    if (!closed_) {
        closed_ = true;
        // Saved when changed, or when only its first visible row moved.
        if (save_on_close_)
            controller_->SalvaTabella();
        // An empty name means nothing is given back.
        const std::string name = give_back_ ? controller_->TableName() : std::string();
        // Nothing of this window may write the table once the strip has it back.
        controller_->Forget();
        emit closing(this, name);
    }
    event->accept();
}

void TFormPush::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Acts only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        update();
        view_->setFocus();
        emit activated(this);
    }
}

} // namespace velq
