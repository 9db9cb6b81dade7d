// Controls bound to variables: a variable's value shown through the control's picture, and
// what the operator typed read back through it.

#include "platform/ui/detail/binding.h"

#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>

namespace platform::ui::detail {

// Takes trailing blanks and zero bytes off, as fixed-length fields are padded with them: "AB  "
// becomes "AB", and a text of blanks alone becomes empty.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
        s.pop_back();
    }
    return s;
}

// Raises the first letter after the start or after white space and leaves other letters as they
// are: "anna mcDonald" gives "Anna McDonald". A digit or a mark ends the word start too, so "3rd"
// and "o'neil" give "3rd" and "O'neil". Each character is replaced in place, so the length does
// not change.
QString capitalise_words(const QString& s) {
    QString r = s;
    bool start = true;
    for (auto& ch : r) {
        if (ch.isLetter()) {
            if (start) {
                ch = ch.toUpper();
            }
            start = false;
        } else {
            start = ch.isSpace();
        }
    }
    return r;
}

bool numeric_picture(std::string_view picture) {
    // The size test comes first, so a picture of one character or none is not read past its end.
    // "@n8" and "@N8" pass, "@s8" does not.
    return picture.size() > 1 && picture[0] == '@' && (picture[1] == 'n' || picture[1] == 'N');
}

std::string ltrim(std::string s) {
    // With no character but blanks the search gives npos, which the minimum turns into the whole
    // length, so the text ends up empty.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    return s;
}

namespace {
// What a bound control shows for its variable's value now.
QString shown_text(const ControlImpl& c) {
    // Both push and pull use this text: pull takes an entry equal to it as untouched. Any change
    // to the trimming here therefore changes what counts as an edit. A number formatted as "   42"
    // is shown as "42".
    std::string shown = rtrim(picture_codec().format(c.desc.picture, c.desc.use.get()));
    if (numeric_picture(c.desc.picture)) {
        shown = ltrim(shown); // entries of numbers stand right-aligned instead
    }
    return QString::fromStdString(shown);
}
} // namespace

// Shows the variable's value in the widget. Unbound controls and those whose widget is gone are
// left alone.
void WindowImpl::push(ControlImpl& c) {
    if (!c.desc.use || !c.widget) {
        return;
    }
    const Value v = c.desc.use.get();
    // A refused entry keeps the typed text for as long as the variable still holds the value it
    // had at the refusal. Once the program assigns another value, the new value is shown and the
    // refusal is forgotten.
    if (c.refused && v == c.refused_value) {
        return; // the operator is told why, and puts right what they typed
    }
    c.refused = false;
    // Setting a widget from here emits the same change signals as the operator would cause;
    // handlers test this counter and post nothing while it is above zero. It is a count and not a
    // flag so that nested updates work, and each path below must reach the decrement at the end.
    ++updating;
    QString text = shown_text(c);
    switch (c.desc.kind) {
    case ControlKind::string:
        static_cast<QLabel*>(c.widget.data())->setText(text);
        if (c.desc.at.width <= 0 || c.desc.at.height <= 0) {
            place(c); // a text without a size takes the size of what it shows now
        }
        break;
    case ControlKind::entry: {
        auto* le = static_cast<QLineEdit*>(c.widget.data());
        // Setting an equal text again would still move the cursor to the end and drop the undo
        // history, so it is skipped.
        if (le->text() != text) {
            le->setText(text);
        }
        // Clearing the mark tells the handler for leaving an edit that the operator has changed
        // nothing since.
        le->setModified(false);
        break;
    }
    case ControlKind::text: {
        auto* te = static_cast<QPlainTextEdit*>(c.widget.data());
        if (te->toPlainText() != text) {
            te->setPlainText(text);
        }
        te->document()->setModified(false);
        break;
    }
    case ControlKind::check:
        // Both sides are trimmed, so a padded "Y  " in the variable matches a true value of "Y".
        static_cast<QCheckBox*>(c.widget.data())
            ->setChecked(rtrim(value_text(v)) == rtrim(c.desc.true_value));
        break;
    case ControlKind::option:
        // The option holds the variable and its radios hold the values. When no radio matches, all
        // of them end up unchecked.
        for (int child : c.children) {
            ControlImpl* r = control(child);
            if (r && r->widget) {
                static_cast<QRadioButton*>(r->widget.data())
                    ->setChecked(rtrim(value_text(v)) == rtrim(r->desc.true_value));
            }
        }
        break;
    case ControlKind::spin: {
        auto* sp = static_cast<QSpinBox*>(c.widget.data());
        // The cast relies on the building of the spin, which makes a ChoiceSpin under this same
        // condition.
        if (!c.desc.choices.empty()) {
            static_cast<ChoiceSpin*>(sp)->show_text(rtrim(value_text(v)));
        } else {
            sp->setValue(static_cast<int>(std::lround(value_number(v))));
        }
        break;
    }
    case ControlKind::progress:
        static_cast<QProgressBar*>(c.widget.data())
            ->setValue(static_cast<int>(std::lround(value_number(v))));
        break;
    case ControlKind::drop_combo:
        static_cast<QComboBox*>(c.widget.data())->setEditText(text);
        break;
    case ControlKind::drop_list: {
        auto* combo = static_cast<QComboBox*>(c.widget.data());
        // The first row with the same trimmed text is chosen; when none matches, the current row
        // stays.
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).trimmed() == text.trimmed()) {
                combo->setCurrentIndex(i);
                break;
            }
        }
        break;
    }
    case ControlKind::sheet: {
        auto* tabs = static_cast<QTabWidget*>(c.widget.data());
        // The variable counts tabs from 1 and the widget from 0: a value of 2 selects index 1.
        // Values outside 1 to the tab count leave the tab as it is.
        int n = static_cast<int>(std::lround(value_number(v)));
        if (n >= 1 && n <= tabs->count()) {
            tabs->setCurrentIndex(n - 1);
            apply_visibility();
        }
        break;
    }
    default:
        break;
    }
    --updating;
}

// Reads the widget into the variable. False means that the picture refused the typed text, in
// which case the variable keeps its value; unbound controls and kinds without an input count as
// success.
bool WindowImpl::pull(ControlImpl& c) {
    if (!c.desc.use || !c.widget) {
        return true;
    }
    const std::string picture = c.desc.picture;
    auto through_picture = [&](const QString& typed) {
        // Text left as it was shown keeps the value itself: a picture may show less than
        // the value holds (a time's hundredths, a text longer than the picture).
        if (typed == shown_text(c)) {
            c.refused = false;
            return true;
        }
        const std::string text = typed.toStdString();
        std::optional<Value> v = picture_codec().deformat(picture, text, c.desc.use.kind());
        if (!v) {
            // The variable's value is kept with the refusal so that push can tell whether the
            // program has changed it since.
            c.refused = true;
            c.refusal = picture_codec().refusal(picture, text, c.desc.use.kind());
            c.refused_value = c.desc.use.get();
            return false;
        }
        c.refused = false;
        c.desc.use.set(*v);
        return true;
    };
    switch (c.desc.kind) {
    case ControlKind::entry: {
        auto* le = static_cast<QLineEdit*>(c.widget.data());
        QString typed = le->text();
        // The shaping done while typing is repeated here before the comparison and the picture.
        // Capitals for all come last and so win over capital initials.
        if (c.desc.capitalise) {
            typed = capitalise_words(typed);
        }
        if (c.desc.upper) {
            typed = typed.toUpper();
        }
        return through_picture(typed);
    }
    case ControlKind::text:
        return through_picture(static_cast<QPlainTextEdit*>(c.widget.data())->toPlainText());
    case ControlKind::drop_combo:
        return through_picture(static_cast<QComboBox*>(c.widget.data())->currentText());
    case ControlKind::check: {
        bool on = static_cast<QCheckBox*>(c.widget.data())->isChecked();
        c.desc.use.set(Value(on ? c.desc.true_value : c.desc.false_value));
        return true;
    }
    case ControlKind::option:
        for (int child : c.children) {
            ControlImpl* r = control(child);
            // With no radio checked the variable is not touched.
            if (r && r->widget && static_cast<QRadioButton*>(r->widget.data())->isChecked()) {
                c.desc.use.set(Value(r->desc.true_value));
            }
        }
        return true;
    case ControlKind::spin: {
        if (!c.desc.choices.empty()) {
            c.desc.use.set(Value(static_cast<ChoiceSpin*>(c.widget.data())->held()));
        } else {
            c.desc.use.set(
                Value(static_cast<double>(static_cast<QSpinBox*>(c.widget.data())->value())));
        }
        return true;
    }
    case ControlKind::drop_list: {
        int r = static_cast<QComboBox*>(c.widget.data())->currentIndex();
        // The combo's index is used directly on the rows, so both must be in the same order. The
        // row's first cell is what gets stored, whatever other columns it shows; with no row
        // chosen the index is -1 and nothing is stored.
        if (r >= 0 && r < static_cast<int>(c.rows.size()) && !c.rows[r].cells.empty()) {
            c.desc.use.set(c.rows[r].cells[0]);
        }
        return true;
    }
    case ControlKind::sheet:
        // The reverse of push: index 0 is stored as 1.
        c.desc.use.set(Value(
            static_cast<double>(static_cast<QTabWidget*>(c.widget.data())->currentIndex() + 1)));
        return true;
    default:
        return true;
    }
}

} // namespace platform::ui::detail
