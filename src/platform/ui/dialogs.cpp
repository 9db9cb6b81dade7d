// Message boxes, pop-up menus and the printer set-up: shown without blocking the toolkit, the
// asking thread alone waits, with its own windows disabled.

#include "platform/ui/dialogs.h"

#include "platform/runtime/runtime.h"
#include "platform/ui/application.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/printer.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace platform::ui {

namespace detail {

namespace {

// Shows message boxes, the printer and file dialogs and pop-up menus, and starts other programs.
// An asking call builds a non-modal widget, describes it in a BoxRecord and enters it in the
// shared list through a BoxScope, which also disables the asking thread's windows unless it is a
// menu. The thread then waits until a signal handler has stored an answer and woken it, and the
// scope's end undoes the blocking and dismisses the widget. The root thread does not wait in these
// calls: it gets a ready answer at once.
std::vector<BoxRecord*>& boxes() {
    static std::vector<BoxRecord*> open;
    return open;
}

// Registers a box while it is showing and disables the asking thread's windows.
class BoxScope {
public:
    // The record must outlive the scope, since the list holds its address. Blocked windows are
    // remembered by handle, because one of them may go while the box is open.
    explicit BoxScope(BoxRecord& box)
        : box_(box) {
        boxes().push_back(&box_);
        if (box_.is_popup) {
            return; // a pop-up menu holds the mouse and keys itself while it is open
        }
        for (WindowImpl* w : windows_of(box_.owner)) {
            w->set_blocked(true);
            blocked_.push_back(w->handle);
        }
    }
    // The order matters: the windows are enabled first, so that the keyboard can go back to one of
    // them, and the box is hidden only after that. Only the windows this scope blocked are
    // released, which keeps their counts even when boxes overlap.
    ~BoxScope() {
        std::erase(boxes(), &box_);
        for (WindowHandle h : blocked_) {
            if (WindowImpl* w = find_window(h)) {
                w->set_blocked(false);
            }
        }
        if (box_.box) {
            // The window that had the keyboard before the box gets it back, now that it is
            // enabled again (a box hides itself as soon as it is answered).
            if (!box_.is_popup && (box_.box->isActiveWindow() || last_active() == box_.box ||
                                   QApplication::activeWindow() == nullptr)) {
                hand_back_keyboard(box_.box);
            }
            box_.box->hide();
            box_.box->deleteLater();
        }
        for (WindowImpl* f : all_windows()) {
            if (f->closing_children) {
                runtime::wake(f->owner); // a frame waits for the boxes over it
            }
        }
    }
    BoxScope(const BoxScope&) = delete;
    BoxScope& operator=(const BoxScope&) = delete;

private:
    BoxRecord& box_;
    std::vector<WindowHandle> blocked_;
};

// The order in which buttons are added to a box, and in which a default is looked for when the
// caller names no usable one.
constexpr Buttons order[] = {buttons::ok,    buttons::yes,    buttons::no,     buttons::abort,
                             buttons::retry, buttons::ignore, buttons::cancel, buttons::help};

// Takes a single button; a combination matches no case and gives NoButton.
QMessageBox::StandardButton standard(Buttons b) {
    switch (b) {
    case buttons::ok:
        return QMessageBox::Ok;
    case buttons::yes:
        return QMessageBox::Yes;
    case buttons::no:
        return QMessageBox::No;
    case buttons::abort:
        return QMessageBox::Abort;
    case buttons::retry:
        return QMessageBox::Retry;
    case buttons::ignore:
        return QMessageBox::Ignore;
    case buttons::cancel:
        return QMessageBox::Cancel;
    case buttons::help:
        return QMessageBox::Help;
    default:
        return QMessageBox::NoButton;
    }
}

// Without a frame, a box stands over the asking thread's newest window.
void place_over_thread(QWidget* box, runtime::ThreadId owner) {
    if (box->parentWidget() != nullptr) {
        return;
    }
    auto windows = windows_of(owner);
    if (windows.empty() || !windows.back()->top) {
        return;
    }
    QWidget* top = windows.back()->top;
    // A child window's geometry is relative to the frame's area, so it is mapped to the screen
    // before use.
    QRect r =
        top->isWindow() ? top->geometry() : QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
    QSize s = box->sizeHint();
    // Centred by the box's size hint, as it has not been shown yet. Over a 400 by 300 window at
    // (100, 100), whose centre is (299, 249), a 200 by 100 box goes to (199, 199).
    box->move(r.center() - QPoint(s.width() / 2, s.height() / 2));
}

// Wide enough for its caption as a window manager draws it: in a bold title font, beside the
// window's icon and title-bar buttons (QMessageBox itself leaves room for one button only).
void fit_caption(QMessageBox* box) {
    QFont font = QApplication::font();
    font.setBold(true);
    const int bar = std::max(18, box->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // With an 18 pixel bar, a caption 200 pixels wide asks for 200 + 90 + 24 = 314 pixels.
    const int wanted = QFontMetrics(font).horizontalAdvance(box->windowTitle()) + 5 * bar + 24;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // A row of no height spanning the whole grid forces the width, as QMessageBox sizes itself
        // from its layout.
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QWidget* box_parent() {
    WindowImpl* f = frame_window();
    return f ? f->main.data() : nullptr;
}

// The box's first answer goes to the thread that waits for it; a box may signal again.
void settle(BoxRecord& record, Buttons answer) {
    if (!record.answered) {
        record.answer = answer;
        record.answered = true;
        runtime::wake(record.owner);
        wake_scheduler();
    }
}

} // namespace

std::vector<BoxRecord*> open_boxes() {
    return boxes();
}

int beeps_sounded = 0;

} // namespace detail

void beep() {
    ++detail::beeps_sounded;
    QApplication::beep();
}

// Names one button; a combination such as ok and cancel together gives an empty string.
std::string button_name(Buttons button) {
    switch (button) {
    case buttons::ok:
        return "OK";
    case buttons::yes:
        return "Yes";
    case buttons::no:
        return "No";
    case buttons::abort:
        return "Abort";
    case buttons::retry:
        return "Retry";
    case buttons::ignore:
        return "Ignore";
    case buttons::cancel:
        return "Cancel";
    case buttons::help:
        return "Help";
    default:
        return "";
    }
}

Buttons message(std::string_view text, std::string_view caption, Icon icon, Buttons choices,
                Buttons default_button, std::string_view help_topic) {
    ensure_application();
    // Help does not close the box, so a box offering help alone, or nothing, gets an OK button to
    // be answered with.
    if ((choices & ~buttons::help) == 0) {
        choices |= buttons::ok;
    }
    // The default has to be exactly one of the offered buttons. A value with several bits set
    // fails the second test: 6 & 5 is 4, not 0. The first offered button in `order` then takes its
    // place, so yes with no defaults to yes.
    if ((default_button & choices) == 0 || (default_button & (default_button - 1)) != 0) {
        default_button = 0;
        for (Buttons b : detail::order) {
            if (choices & b) {
                default_button = b;
                break;
            }
        }
    }
    // The root thread gets the default button back without a box being shown.
    if (runtime::current_thread() == runtime::root_thread) {
        return default_button;
    }
    detail::BoxRecord record;
    record.owner = runtime::current_thread();
    record.caption = std::string(caption);
    record.text = std::string(text);
    record.icon = icon;
    record.choices = choices;
    record.default_button = default_button;

    auto* box = new QMessageBox(detail::box_parent());
    // Not modal for the toolkit: other threads' windows stay usable, and BoxScope disables the
    // asking thread's own.
    box->setWindowModality(Qt::NonModal);
    // An empty title would show the program's file name in its place: a blank stays blank.
    box->setWindowTitle(caption.empty()
                            ? QStringLiteral(" ")
                            : QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
    box->setText(detail::lines(text));
    box->setTextFormat(Qt::PlainText);
    switch (icon) {
    case Icon::none:
        box->setIcon(QMessageBox::NoIcon);
        break;
    case Icon::exclamation:
        box->setIcon(QMessageBox::Warning);
        break;
    case Icon::question:
        box->setIcon(QMessageBox::Question);
        break;
    case Icon::stop:
        box->setIcon(QMessageBox::Critical);
        break;
    case Icon::information:
        box->setIcon(QMessageBox::Information);
        break;
    }
    // Escape stands for cancel, else no, else ok, whichever is offered first in that order. With
    // yes and no it means no; with abort and ignore none is set here.
    Buttons escape = 0;
    for (Buttons b : {buttons::cancel, buttons::no, buttons::ok}) {
        if (escape == 0 && (choices & b)) {
            escape = b;
        }
    }
    for (Buttons b : detail::order) {
        if ((choices & b) == 0) {
            continue;
        }
        QPushButton* pb = box->addButton(detail::standard(b));
        pb->setIcon(QIcon()); // plain buttons, whatever the desktop theme likes
        // The click handler reads the button's code back from this property.
        pb->setProperty("hv_button", b);
        if (b == default_button) {
            box->setDefaultButton(pb);
        }
        if (b == escape) {
            box->setEscapeButton(pb);
        }
    }
    record.box = box;
    std::string topic(help_topic);
    detail::BoxRecord* rec = &record;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [rec, box, topic](QAbstractButton* b) {
        Buttons which = b->property("hv_button").toUInt();
        // Help opens the topic without settling anything, so the thread goes on waiting.
        // QMessageBox hides itself on a click, hence the new show() a turn later, once that is
        // done.
        if (which == buttons::help) {
            show_help(topic);
            QTimer::singleShot(0, box, [box] { box->show(); }); // the box stays
            return;
        }
        detail::settle(*rec, which);
    });
    detail::fit_caption(box);
    // Made before the box is shown, so that the windows being blocked save their focus before the
    // box can take it.
    detail::BoxScope scope(record);
    detail::place_over_thread(box, record.owner);
    box->show();
    detail::raise_window(box);
    box->activateWindow();
    runtime::wait_until([rec] { return rec->answered; });
    return record.answer;
}

// Returns only when the operator chooses to ignore; abort ends the program. On the root thread
// message() answers with its default, abort, so this halts without a box.
void stop(std::string_view text) {
    if (message(text, "Stop", Icon::stop, buttons::abort | buttons::ignore, buttons::abort) ==
        buttons::abort) {
        runtime::halt(0);
    }
}

// One printer for the whole program, made at the first call: what is chosen in the print set-up
// holds for whatever prints with it later.
QPrinter& shared_printer() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool printer_setup() {
    ensure_application();
    auto* dialog = new QPrintDialog(&shared_printer(), detail::box_parent());
    dialog->setWindowTitle(QStringLiteral("Print Setup"));
    dialog->setWindowModality(Qt::NonModal);
    if (runtime::current_thread() == runtime::root_thread) {
        // From a menu's own action: nobody waits, the dialog closes itself.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        // False here does not mean cancelled: the dialog is still open, and what is accepted in it
        // goes to the shared printer.
        return false;
    }
    detail::BoxRecord record;
    record.owner = runtime::current_thread();
    record.caption = "Print Setup";
    record.choices = buttons::ok | buttons::cancel;
    record.default_button = buttons::ok;
    record.box = dialog;
    detail::BoxRecord* rec = &record;
    // The finished signal comes for OK, Cancel and closing the dialog alike, so the wait ends
    // however it is dismissed.
    QObject::connect(dialog, &QDialog::finished, dialog, [rec](int result) {
        detail::settle(*rec, result == QDialog::Accepted ? buttons::ok : buttons::cancel);
    });
    detail::BoxScope scope(record);
    dialog->show();
    runtime::wait_until([rec] { return rec->answered; });
    return record.answer == buttons::ok;
}

// Gives no value when the dialog is cancelled, and also on the root thread, where no dialog is
// shown.
std::optional<std::string> choose_file_to_save(const SaveFileChoice& choice) {
    ensure_application();
    if (runtime::current_thread() == runtime::root_thread) {
        return std::nullopt;
    }
    auto* dialog = new QFileDialog(detail::box_parent(), QString::fromStdString(choice.caption),
                                   QString::fromStdString(choice.folder),
                                   QString::fromStdString(choice.filter));
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Its own question about replacing a file would run a loop of its own: the caller asks.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!choice.suffix.empty()) {
        // The toolkit appends this to a name typed without a suffix: "report" with "txt" becomes
        // "report.txt".
        dialog->setDefaultSuffix(QString::fromStdString(choice.suffix));
    }
    dialog->selectFile(QString::fromStdString(choice.name));
    detail::BoxRecord record;
    record.owner = runtime::current_thread();
    record.caption = choice.caption;
    record.choices = buttons::ok | buttons::cancel;
    record.default_button = buttons::ok;
    record.box = dialog;
    // Shared with the signal handler, which keeps its own copies and so does not depend on this
    // call's variables when it runs.
    auto chosen = std::make_shared<std::optional<std::string>>();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, chosen, answered, owner = record.owner](int result) {
                         if (*answered) {
                             return;
                         }
                         // Accepting without a selected file leaves the result empty, the same as
                         // cancelling.
                         if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
                             *chosen = dialog->selectedFiles().constFirst().toStdString();
                         }
                         *answered = true;
                         runtime::wake(owner);
                         detail::wake_scheduler();
                     });
    {
        // The inner block ends the scope before the result is returned, so the caller goes on with
        // its windows enabled and the dialog hidden.
        detail::BoxScope scope(record);
        detail::place_over_thread(dialog, record.owner);
        dialog->show();
        detail::raise_window(dialog);
        dialog->activateWindow();
        runtime::wait_until([answered] { return *answered; });
    }
    return *chosen;
}

// Returns the chosen item's number from 1, or 0 when the menu is dismissed, the list is empty or
// the root thread asks. Separators are not counted but disabled items are: of "Open", "-", "~Save"
// and "Quit", the last returns 3.
int Window::popup(const std::vector<std::string>& items) {
    if (runtime::current_thread() == runtime::root_thread || items.empty()) {
        return 0;
    }
    detail::WindowImpl& w = impl();
    detail::BoxRecord record;
    record.owner = runtime::current_thread();
    record.is_popup = true;
    // The answer outlives this call: the menu's signals may still come after it returned.
    struct Answer {
        bool given = false;
        int item = 0;
    };
    auto answer = std::make_shared<Answer>();
    // The first answer wins, so the dismissal that follows a choice a turn later changes nothing.
    auto settle = [answer, owner = record.owner](int item) {
        if (!answer->given) {
            answer->item = item;
            answer->given = true;
            runtime::wake(owner);
            detail::wake_scheduler();
        }
    };
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>(w.top.data());
    int n = 0;
    for (const std::string& text : items) {
        if (text == "-") {
            menu->addSeparator();
            continue;
        }
        ++n;
        // A leading "~" marks an item that is shown but cannot be chosen; the mark itself is taken
        // off.
        bool disabled = !text.empty() && text[0] == '~';
        std::string shown = disabled ? text.substr(1) : text;
        record.items.push_back(shown);
        QAction* a = menu->addAction(detail::menu_text(shown));
        a->setEnabled(!disabled);
        a->setProperty("hv_item", n);
    }
    record.box = menu.get();
    QObject::connect(menu.get(), &QMenu::triggered, menu.get(),
                     [settle](QAction* a) { settle(a->property("hv_item").toInt()); });
    QMenu* shown = menu.get();
    QObject::connect(shown, &QMenu::aboutToHide, shown, [settle, shown] {
        // The chosen item's signal comes after the hide: settle a dismissal a turn later.
        QTimer::singleShot(0, shown, [settle] { settle(0); });
    });
    {
        detail::BoxScope scope(record);
        // The last mouse place is kept in dialog units of the window's font, counted from its
        // client area, so it is turned into pixels and then into a place on the screen.
        QPoint at(w.base.x_pixels(w.mouse.x()), w.base.y_pixels(w.mouse.y()));
        QWidget* origin = w.surface ? static_cast<QWidget*>(w.surface.data()) : w.top.data();
        menu->popup(origin ? origin->mapToGlobal(at) : at);
        runtime::wait_until([answer] { return answer->given; });
    }
    // Only after the scope has closed, as its destructor still hides the menu through the record.
    // The deletion it asked for later lapses when the menu is deleted here.
    menu.reset(); // not left behind: one menu per pop-up, gone with its answer
    return answer->item;
}

// True means that the program was started, not that it succeeded: it runs on its own and its exit
// is not waited for. The arguments are passed as a list without a shell, so spaces in them need no
// quoting.
bool start_program(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder, const std::vector<std::string>& withheld) {
    ensure_application();
    if (program.empty()) {
        return false;
    }
    QStringList args;
    for (const auto& a : arguments) {
        args << QString::fromStdString(a);
    }
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(args);
    process.setWorkingDirectory(QString::fromStdString(working_folder));
    // A copy of this program's environment: taking the withheld names out affects the started
    // program alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& name : withheld) {
        environment.remove(QString::fromStdString(name));
    }
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

} // namespace platform::ui
