#include "ui/search/search_window.h"

#include "controls/xpedit.h"
#include "controls/xplabel.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/menu_command.h"
#include "ui/search/background_search.h"

#include <QKeyEvent>
#include <QListView>
#include <QShowEvent>

namespace ui {

namespace {

const QColor kPaleGreen(0xE6, 0xF5, 0xE1);

} // namespace

int SearchResults::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant SearchResults::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count())
        return {};
    return ToQ(search::HitText(At(index.row())));
}

void SearchResults::Set(std::vector<search::Hit> hits)
{
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
}

void SearchResults::Append(std::vector<search::Hit> hits)
{
    if (hits.empty())
        return;
    // Appended rows keep the selection and the scroll position of those above.
    beginInsertRows({}, Count(), Count() + static_cast<int>(hits.size()) - 1);
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    endInsertRows();
}

TSearchForm::TSearchForm(const store::Catalogue& catalogue, QWidget* parent, std::shared_ptr<search::KeptIndex> kept)
    : QDialog(parent), catalogue_(catalogue), worker_(std::make_unique<BackgroundSearch>()), kept_(std::move(kept))
{
    if (!kept_)
        kept_ = std::make_shared<search::KeptIndex>(catalogue_.ClientDataSet2);
    setObjectName(QStringLiteral("SearchForm"));
    buildWindow();
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::buildWindow()
{
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(520, 420);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    XPEdit1 = new TXPEdit(this);
    XPEdit1->setObjectName(QStringLiteral("XPEdit1"));
    XPEdit1->setGeometry(12, 12, 496, 21);
    XPEdit1->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 13));

    Results = new SearchResults(this);
    ListBox1 = new QListView(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(12, 42, 496, 342);
    ListBox1->setModel(Results);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setTextElideMode(Qt::ElideRight);
    ListBox1->setFont(pixelFont(QStringLiteral("Century Gothic"), 14));
    QPalette listPalette = ListBox1->palette();
    listPalette.setColor(QPalette::Base, kPaleGreen);
    ListBox1->setPalette(listPalette);

    Label1 = new TXPLabel(QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(12, 394);
    Label1->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 13));
    Label1->setForegroundColor(QColor(0, 0, 128));
    Label1->setBackgroundColor(Qt::white);

    connect(XPEdit1, &TXPEdit::changed, this, [this] { runQuery(); });
    connect(ListBox1, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            choose(index.row(), false);
    });
    XPEdit1->installEventFilter(this);
    ListBox1->installEventFilter(this);
    setTabOrder(XPEdit1, ListBox1);
}

void TSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnFirstShow(this, shownOnce_);
    chosen_ = {};
    chooseWhenFound_ = false;
    XPEdit1->setFocus(Qt::OtherFocusReason); // selects the kept query, so typing replaces it
    XPEdit1->selectAll();
    // The index kept from the last showing, or built by the main window after a change, serves
    // while the songs are as they were then. Opened right after a change, before that build
    // ended, the window comes up once the titles are ready, so that no keystroke waits for them;
    // the lyrics' words are built meanwhile off the window's thread. While the window is up the
    // tables stay as they are.
    change_ = catalogue_.ClientDataSet2.ChangeCount();
    kept_->Prepare(search::KeptIndex::Urgency::SearchWaiting);
    kept_->Get(change_);
    shown_ = true;
    runQuery();
}

void TSearchForm::done(int result)
{
    // No scan may run once the main window can change the tables again.
    worker_->CancelAndWait();
    ++generation_;
    titlesPending_ = lyricsPending_ = chooseWhenFound_ = false;
    // The results borrow the records' bytes, which may change from now on; the kept index is
    // used again only while the songs stay as they are.
    shown_ = false;
    Results->Set({});
    QDialog::done(result);
}

void TSearchForm::runQuery()
{
    // Both phases run on the worker, so typing never waits for a scan; a keystroke abandons the
    // scan of the previous query.
    if (!shown_)
        return; // not shown: the next showing searches for what the edit holds
    const unsigned generation = ++generation_;
    const std::string query = FromQ(XPEdit1->text());
    size_t letters = 0;
    for (const std::string& w : search::QueryWords(query))
        letters += w.size();
    lyricsSearched_ = letters >= search::kLyricsMinLetters;
    if (letters == 0) {
        // Nothing to search: the scan in progress is abandoned (its results, of an older
        // generation, are dropped), and the worker indexes the songs for the first word typed.
        worker_->Submit([kept = kept_, change = change_](const std::atomic<bool>&) { kept->Get(change); });
        titlesPending_ = lyricsPending_ = false;
        Results->Set({});
        updateCount();
        return;
    }
    titlesPending_ = true;
    lyricsPending_ = lyricsSearched_;
    const bool lyrics = lyricsSearched_;
    worker_->Submit([this, kept = kept_, change = change_, query, generation, lyrics](const std::atomic<bool>& cancel) {
        const auto post = [&](bool titles, std::vector<search::Hit> hits) {
            QMetaObject::invokeMethod(this, [this, generation, titles, hits = std::move(hits)]() mutable {
                found(generation, titles, std::move(hits));
            }, Qt::QueuedConnection);
        };
        // A keystroke while the songs are being indexed waits for the index, then searches it.
        const search::KeptIndex::Indexes indexes = kept->Get(change);
        const search::Index& index = *indexes.titles;
        if (cancel)
            return;
        std::vector<search::Hit> hits = index.Find(query, search::Scope::TitlesAndGroups, &cancel);
        if (cancel)
            return;
        post(true, std::move(hits));
        if (!lyrics)
            return;
        hits = index.Find(query, search::Scope::Lyrics, &cancel, indexes.words.get());
        if (cancel)
            return;
        post(false, std::move(hits));
    });
    updateCount();
}

void TSearchForm::found(unsigned generation, bool titles, std::vector<search::Hit> hits)
{
    if (generation != generation_)
        return;
    if (titles) {
        titlesPending_ = false;
        Results->Set(std::move(hits));
    } else {
        lyricsPending_ = false;
        Results->Append(std::move(hits));
    }
    updateCount();
    if (chooseWhenFound_ && (Results->Count() > 0 || !Searching())) {
        chooseWhenFound_ = false;
        choose(chooseRow_, chooseOpensText_);
    }
}

void TSearchForm::updateCount()
{
    QString text;
    if (search::QueryWords(FromQ(XPEdit1->text())).empty())
        text = QStringLiteral("Введите слова из названия, группы или текста песни");
    else if (titlesPending_)
        text = QStringLiteral("Ищу...");
    else if (lyricsPending_)
        text = QStringLiteral("Найдено песен: %1, ищу в текстах...").arg(Results->Count());
    else if (!lyricsSearched_)
        text = QStringLiteral("Найдено песен: %1 (в текстах ищу от трёх букв)").arg(Results->Count());
    else
        text = QStringLiteral("Найдено песен: %1").arg(Results->Count());
    Label1->setCaption(text);
}

void TSearchForm::choose(int row, bool openText)
{
    // The results on show may be those of the previous keystroke: wait for the query typed.
    if (titlesPending_ || (row >= Results->Count() && lyricsPending_)) {
        chooseWhenFound_ = true;
        chooseRow_ = row;
        chooseOpensText_ = openText;
        return;
    }
    if (row < 0 || row >= Results->Count())
        return;
    const search::Hit& hit = Results->At(row);
    chosen_ = {std::string(hit.group), std::string(hit.title), openText};
    accept();
}

bool TSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool openText = key->modifiers().testFlag(Qt::ControlModifier);
    const QModelIndex current = ListBox1->currentIndex();
    const int selected = current.isValid() && ListBox1->selectionModel()->isSelected(current) ? current.row() : -1;
    if (watched == XPEdit1) {
        if (key->key() == Qt::Key_Down && Results->Count() > 0) {
            ListBox1->setFocus(Qt::TabFocusReason);
            if (selected < 0)
                ListBox1->setCurrentIndex(Results->index(0));
            return true;
        }
        if (enter) {
            choose(selected >= 0 && !titlesPending_ ? selected : 0, openText);
            return true;
        }
    } else if (watched == ListBox1) {
        if (enter) {
            if (selected >= 0)
                choose(selected, openText);
            return true;
        }
        if (key->key() == Qt::Key_Up && (selected <= 0)) {
            XPEdit1->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
