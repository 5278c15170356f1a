// The main window's start: the tables are read (at once, or on a worker thread while the about
// window greets the user) and the window thread then fills the count and the group list.
#include "ui/main/main_window.h"
#include "ui/stage/phone_pages.h"

#include "edit/catalogue_edit.h"
#include "store/catalogue_start.h"
#include "store/journal.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/about_window.h"

#include <QGuiApplication>
#include <QLabel>

namespace ui {

namespace {
// How long the songs stay as they are before their search index is built again.
constexpr int kQuietSongs = 150; // ms
} // namespace

void TForm1::applyStart(const store::StartResult& result)
{
    // Over the about window while it greets the user; otherwise the box stands alone, as the
    // main window is not on the screen yet.
    QWidget* boxParent = Form5 && Form5->isVisible() ? static_cast<QWidget*>(Form5) : nullptr;
    RunShowingEngineErrors(prompts_, boxParent, [&] {
        if (result.opened) {
            SetSongCount(result.songCount);
            CurrentGroup = kNoGroup;
            if (ClientDataSet1.Active())
                GroupListRefill(ClientDataSet1, ListBox1);
            searchIndex_->Prepare(); // off the window's thread, giving way to it
            // The phone pages read the tables: on, if they were left on, once the tables are in.
            if (Phones)
                Phones->StartAsLeft();
        }
        if (!result.journalMessage.empty())
            prompts_.Message(boxParent, MessageKind::Warning, QString::fromStdString(result.journalMessage),
                             MessageButtons::Ok);
        if (catalogue_->journal) {
            // Told on the thread that made the change, in the middle of it: the box waits for the loop.
            catalogue_->journal->SetProblemListener([this] {
                QMetaObject::invokeMethod(this, [this] { showDurability(); }, Qt::QueuedConnection);
            });
            showDurability();
        }
        if (result.failure)
            std::rethrow_exception(result.failure);
    }, [this] {
        if (CurrentGroup.empty())
            CurrentGroup = kNoGroup;
    });
}

void TForm1::showDurability()
{
    const std::string problem = catalogue_->journal ? catalogue_->journal->Problem() : std::string();
    durabilityMark_->setVisible(!problem.empty());
    durabilityMark_->raise();
    durabilityMark_->setToolTip(QString::fromStdString(problem));
    if (problem.empty()) {
        durabilityWarned_ = false; // a later failure is news again
        return;
    }
    if (durabilityWarned_)
        return;
    durabilityWarned_ = true;
    prompts_.Message(isVisible() ? this : nullptr, MessageKind::Warning,
                     QStringLiteral("Изменения не защищены от сбоя: ") + QString::fromStdString(problem)
                         + QStringLiteral("."),
                     MessageButtons::Ok);
}

void TForm1::songsChanged()
{
    // On whichever thread changed the songs: one call on its way to the window's thread at a time.
    if (songsChangeTold_.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        songsChangeTold_ = false;
        // The index is built again once the songs have stayed as they are for a moment, so that
        // the search window finds it ready; a run of changes (an update file, a group command)
        // is waited out.
        if (!searchIndexTimer_) {
            searchIndexTimer_ = new QTimer(this);
            searchIndexTimer_->setSingleShot(true);
            connect(searchIndexTimer_, &QTimer::timeout, this, [this] {
                if (!loading_ && ClientDataSet2.Active())
                    searchIndex_->Prepare();
            });
        }
        searchIndexTimer_->start(kQuietSongs);
    }, Qt::QueuedConnection);
}

void TForm1::LoadCatalogueInBackground(std::function<void()> beforeReading)
{
    if (loading_)
        return;
    loading_ = true;
    loaded_ = std::make_unique<store::StartResult>();
    // Until the window thread takes the result, only the worker touches the tables: the main
    // window is not shown while loading_, so none of its commands can run.
    loader_ = std::thread([this, beforeReading = std::move(beforeReading)] {
        if (beforeReading)
            beforeReading();
        *loaded_ = store::OpenForStart(*catalogue_, edit::ReplayCommand);
        QMetaObject::invokeMethod(this, [this] { finishLoading(); }, Qt::QueuedConnection);
    });
}

void TForm1::finishLoading()
{
    if (!loading_)
        return; // the program ended first and took the tables back itself
    if (loader_.joinable())
        loader_.join();
    loading_ = false;
    const bool show = showWhenLoaded_;
    showWhenLoaded_ = false;
    if (show)
        QGuiApplication::restoreOverrideCursor();
    const std::unique_ptr<store::StartResult> result = std::move(loaded_);
    applyStart(*result);
    if (show)
        setVisible(true);
}

void TForm1::waitForLoading()
{
    if (loader_.joinable())
        loader_.join();
    if (loading_) {
        loading_ = false;
        if (showWhenLoaded_)
            QGuiApplication::restoreOverrideCursor();
        showWhenLoaded_ = false;
        loaded_.reset();
    }
}

} // namespace ui
