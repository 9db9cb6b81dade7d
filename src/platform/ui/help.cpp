// The help window: the HTML help file with its topics, a contents list and a search.

#include "platform/ui/application.h"
#include "platform/ui/detail/placement.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace platform::ui {

namespace detail {
namespace {

// Turns one HTML file into a window a person can browse. Loading cuts the file at its named
// anchors into topics, which feed the contents list, the search and the jumps in the browser. Each
// public show function first goes through open_help, which creates the single window when there is
// none, reads the file if the path has changed, places and raises the window, and returns null
// when the file cannot be read. The path lives apart from the window, so set_help_file only stores
// it and the next opening acts on it.
std::string& help_path() {
    static std::string path = "halvorin.hlp";
    return path;
}

// One stretch of the file, from its anchor up to the next anchor or the end of the file. The text
// is kept plain so that a search does not hit the markup.
struct Topic {
    QString name;  // the anchor the windows ask for
    QString title; // the section's first heading: what a person looks for in the lists
    QString text;  // the section's plain text, for the search
};

// The first heading of a section, whether its anchor stands before the heading or inside it.
QString heading_of(const QString& section, const QString& fallback) {
    // The closing tag is looked for first because an anchor inside a heading leaves the opening
    // tag before the section. With the anchor ahead of the heading, both tags are found and only
    // what lies between them is kept; with the anchor inside, everything up to the closing tag is
    // the heading.
    static const QRegularExpression close(QStringLiteral("</h[1-6]\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression open(QStringLiteral("<h[1-6][^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto end = close.match(section);
    if (!end.hasMatch()) {
        return fallback;
    }
    QString head = section.left(end.capturedStart());
    const auto start = open.match(head);
    if (head.left(start.hasMatch() ? start.capturedStart() : head.size())
            .contains(QStringLiteral("<p"), Qt::CaseInsensitive)) {
        return fallback; // the heading belongs to a later part of the section
    }
    if (start.hasMatch()) {
        head = head.mid(start.capturedEnd());
    }
    // A text document strips the tags left inside the heading and resolves entities; a heading
    // without any text falls back to the anchor's name.
    QTextDocument doc;
    doc.setHtml(head);
    const QString title = doc.toPlainText().simplified();
    return title.isEmpty() ? fallback : title;
}

// The title is what the list shows, while the anchor's name travels in the user role for topic_of
// to read back on a click. The list the item is added to owns it.
QListWidgetItem* topic_item(const Topic& t) {
    auto* item = new QListWidgetItem(t.title);
    item->setData(Qt::UserRole, t.name);
    return item;
}

QString topic_of(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toString();
}

const char* const help_on_help_page =
    "<h2>How to Use Help</h2>"
    "<p>The <b>Contents</b> tab lists every topic of the help file; click a topic to read it.</p>"
    "<p>The <b>Search</b> tab finds the topics that contain a word: type the word and the "
    "list shows each topic that mentions it. Click one to read it.</p>"
    "<p>Pressing <b>F1</b> in a window, or its Help button, opens this window at that "
    "window's own topic. Links in a topic lead to related topics; <b>Back</b> returns.</p>";

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* parent)
        : QWidget(parent, Qt::Window) {
        setWindowTitle(QStringLiteral("Halvorin Help"));
        // Closing only hides the window, so the topics read and the place it was left at are still
        // there at the next opening.
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* split = new QSplitter(this);
        auto* side = new QTabWidget(split);
        contents_ = new QListWidget;
        contents_->setObjectName(QStringLiteral("help-contents"));
        side->addTab(contents_, QStringLiteral("Contents"));
        auto* search_page = new QWidget;
        auto* sl = new QVBoxLayout(search_page);
        query_ = new QLineEdit;
        query_->setPlaceholderText(QStringLiteral("Type a word to find"));
        results_ = new QListWidget;
        sl->addWidget(query_);
        sl->addWidget(results_);
        side->addTab(search_page, QStringLiteral("Search"));
        tabs_ = side;
        browser_ = new QTextBrowser(split);
        browser_->setOpenExternalLinks(false);
        split->setStretchFactor(1, 3);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(split);
        resize(760, 520);
        // Activation covers Enter on the highlighted entry; the click is connected separately
        // because many styles activate an entry only on a double click.
        QObject::connect(contents_, &QListWidget::itemActivated, this,
                         [this](QListWidgetItem* i) { go(topic_of(i)); });
        QObject::connect(contents_, &QListWidget::itemClicked, this,
                         [this](QListWidgetItem* i) { go(topic_of(i)); });
        QObject::connect(results_, &QListWidget::itemClicked, this,
                         [this](QListWidgetItem* i) { go(topic_of(i)); });
        QObject::connect(query_, &QLineEdit::textChanged, this,
                         [this](const QString& q) { search(q); });
    }

    // Nothing is changed until the file is open, so after a failure the window still holds the
    // earlier text, topics and path.
    bool load(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            return false;
        }
        html_ = QString::fromUtf8(f.readAll());
        topics_.clear();
        // Only anchors whose name stands in double quotes are found. Text before the first one
        // belongs to no topic, though the browser shows it.
        static const QRegularExpression anchor(
            QStringLiteral(R"re(<a\s+[^>]*name\s*=\s*"([^"]+)"[^>]*>)re"),
            QRegularExpression::CaseInsensitiveOption);
        auto it = anchor.globalMatch(html_);
        QList<QPair<QString, qsizetype>> marks;
        while (it.hasNext()) {
            auto m = it.next();
            marks.append({m.captured(1), m.capturedStart()});
        }
        for (int i = 0; i < marks.size(); ++i) {
            // With anchors at 100 and 400 in a text of 1000 characters, the sections are 100 to
            // 399 and 400 to 999.
            qsizetype end = i + 1 < marks.size() ? marks[i + 1].second : html_.size();
            const QString section = html_.mid(marks[i].second, end - marks[i].second);
            QTextDocument doc;
            doc.setHtml(section);
            topics_.push_back(
                {marks[i].first, heading_of(section, marks[i].first), doc.toPlainText()});
        }
        contents_->clear();
        for (const Topic& t : topics_) {
            contents_->addItem(topic_item(t));
        }
        browser_->setHtml(html_);
        // open_help compares this path with the wanted one, so it may change only once everything
        // has been read.
        path_ = path;
        return true;
    }

    const QString& path() const { return path_; }

    // An empty topic shows the file from its start. A name that matches no anchor leaves the
    // browser and the recorded topic as they were and only brings the contents tab forward.
    void go(const QString& topic) {
        if (!topic.isEmpty() && topic_exists(topic)) {
            // The page on using help may have replaced the file's text, and an anchor can be
            // reached only in the document that holds it.
            if (browser_->toHtml() != html_) {
                browser_->setHtml(html_);
            }
            browser_->scrollToAnchor(topic);
            shown_ = topic;
        } else if (topic.isEmpty()) {
            browser_->setHtml(html_);
            browser_->moveCursor(QTextCursor::Start);
            shown_.clear();
        }
        tabs_->setCurrentIndex(0);
    }

    void show_search() {
        tabs_->setCurrentIndex(1);
        query_->setFocus();
    }

    void show_help_on_help() {
        browser_->setHtml(QString::fromLatin1(help_on_help_page));
        shown_ = QStringLiteral("How to Use Help");
    }

    std::string shown() const { return shown_.toStdString(); }
    bool placed = false; // over the frame the first time, where it was left afterwards

private:
    bool topic_exists(const QString& topic) const {
        return std::any_of(topics_.begin(), topics_.end(),
                           [&](const Topic& t) { return t.name == topic; });
    }

    // Runs at each change of the query and lists matches in file order. Case is ignored and parts
    // of words count, so "port" also finds "Report".
    void search(const QString& q) {
        results_->clear();
        if (q.trimmed().isEmpty()) {
            return;
        }
        for (const Topic& t : topics_) {
            if (t.text.contains(q.trimmed(), Qt::CaseInsensitive) ||
                t.title.contains(q.trimmed(), Qt::CaseInsensitive)) {
                results_->addItem(topic_item(t));
            }
        }
    }

    QString html_;
    QString path_;
    QString shown_;
    std::vector<Topic> topics_;
    QListWidget* contents_;
    QListWidget* results_;
    QLineEdit* query_;
    QTabWidget* tabs_;
    QTextBrowser* browser_;
};

// The frame's main window may be the parent and delete this one with itself; the guarded pointer
// then turns null and open_help builds a new window.
QPointer<HelpWindow> help;

HelpWindow* open_help() {
    ensure_application();
    QString path = QString::fromStdString(help_path());
    if (!help) {
        WindowImpl* f = frame_window();
        help = new HelpWindow(f ? f->main.data() : nullptr);
    }
    // A file already read is not read again while its path stays the same. If it has vanished,
    // load is tried all the same, so that its failure brings the message.
    if ((help->path() != path || !QFile::exists(path)) && !help->load(path)) {
        help->hide();
        auto* box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Help"),
            QStringLiteral("The help file \"%1\" cannot be opened.").arg(path), QMessageBox::Ok,
            frame_window() ? frame_window()->main.data() : nullptr);
        // The box is shown without waiting and deletes itself when closed, so no caller is held up
        // by a missing file.
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return nullptr;
    }
    // A window already showing is not moved; only one that was hidden is placed again.
    if (!help->isVisible()) {
        // Wholly on the screen, however large the frame is or wherever it stands.
        QRect place(help->geometry().topLeft(), help->size());
        WindowImpl* f = frame_window();
        if (!help->placed && f && f->main) {
            place.moveCenter(f->main->geometry().center());
        }
        help->placed = true;
        QScreen* screen = QGuiApplication::screenAt(place.center());
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen != nullptr) {
            // On an available area of 640 by 480 the window shrinks from 760 by 520 to 624 by 432.
            place.setSize(place.size().boundedTo(screen->availableGeometry().size() -
                                                 QSize(16, 48))); // room for the decoration
        }
        help->setGeometry(on_screen(place, help));
    }
    help->show();
    raise_window(help);
    return help;
}

} // namespace

QWidget* help_widget() {
    return help && help->isVisible() ? help.data() : nullptr;
}
// The last topic is still reported while the window is hidden; it is blank before the first topic.
std::string help_topic_shown() {
    return help ? help->shown() : std::string();
}

} // namespace detail

void set_help_file(std::string path) {
    detail::help_path() = std::move(path);
}
std::string help_file() {
    return detail::help_path();
}

void show_help(std::string_view topic) {
    if (auto* h = detail::open_help()) {
        h->go(QString::fromUtf8(topic.data(), static_cast<int>(topic.size())));
    }
}

void show_help_search() {
    if (auto* h = detail::open_help()) {
        h->show_search();
    }
}

void show_help_on_help() {
    if (auto* h = detail::open_help()) {
        h->show_help_on_help();
    }
}

} // namespace platform::ui
