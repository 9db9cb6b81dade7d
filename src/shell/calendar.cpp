#include "shell/calendar.h"

#include "platform/format/clock.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <optional>
#include <string>

namespace halvorin::shell {

namespace {

namespace ui = platform::ui;
namespace fmt = platform::format;
using fmt::DaySerial;

// Cell positions: seven columns and six rows, as two-digit numbers.
constexpr std::string_view column_positions = "05172941536577";
// fill_grid() reads both strings two digits at a time. They spell out the same grid as the
// constants below: columns 5, 17, 29 up to 77 and rows 27, 39 up to 87, in steps of cell_size. A
// change to grid_left, grid_top or cell_size has to be made here too.
constexpr std::string_view row_positions = "273951637587";

constexpr int grid_left = 5;
constexpr int grid_top = 27;
constexpr int cell_size = 12;
// The left edge of the Saturday column, 5 + 6 x 12; move_by_days() wraps the box at this value.
constexpr int last_column_x = 77;
// Seven days of three characters each.
constexpr int row_width = 21; // characters of one grid row

// Where each part of a row line starts in the row, and how many characters it takes.
struct Part {
    // Both are counted in characters, not in window units; description() multiplies them by 4 to
    // place the text.
    int first = 0;
    int width = 0;
    bool weekend = false;
};
// A row is split into Sunday, Monday to Friday, and Saturday so that the weekend texts can have a
// colour of their own. Together the parts cover the 21 characters of a row without gaps.
constexpr std::array<Part, 3> row_parts{{{0, 3, true}, {3, 15, false}, {18, 3, true}}};

// The sixth row holds at most the 36th and 37th cells: its middle part is Monday alone.
int part_width(int row, int part) {
    // The latest case is a month of 31 days that starts on a Saturday: it begins in cell 7 and
    // ends in cell 37, the Monday of the sixth row.
    return row == 5 && part == 1 ? 3 : row_parts[part].width;
}

ui::WindowDesc description(DaySerial& highlighted) {
    ui::WindowDesc d;
    d.title = "Calendar";
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 125, 103};
    // In the program's own font, whose units give a day cell room for three digits of the
    // fixed-width font and a weekday heading.

    d.controls.push_back(ui::string("")
                             .at_(grid_left, 3, 84, 10)
                             .picture_("@d4")
                             .use_(ui::Variable::number(highlighted))
                             .align_(ui::Align::centre)
                             .id_(CalendarPicker::date_string));
    d.controls.push_back(ui::line().at_(grid_left, 15, 84, 0).id_(CalendarPicker::heading_line));

    static constexpr std::array<std::string_view, 7> headings{"Sun", "Mon", "Tue", "Wed",
                                                              "Thr", "Fri", "Sat"};
    for (int c = 0; c < 7; ++c) {
        d.controls.push_back(ui::string(std::string(headings[c]))
                                 .at_(grid_left + cell_size * c, 18, cell_size, 8)
                                 .align_(ui::Align::centre)
                                 .font_(ui::font("MS Sans Serif", 7))
                                 .id_(CalendarPicker::first_heading + c));
    }

    d.controls.push_back(ui::box()
                             .at_(grid_left, grid_top, cell_size, cell_size)
                             .id_(CalendarPicker::highlight_box));

    for (int row = 0; row < 6; ++row) {
        for (int part = 0; part < 3; ++part) {
            int id = CalendarPicker::day_part_control(row, part);
            if (id == 0) {
                continue;
            }
            const Part& p = row_parts[part];
            int width = part_width(row, part);
            auto c =
                ui::string("")
                    .at_(grid_left + 4 * p.first + 2, grid_top + cell_size * row + 2, 4 * width, 9)
                    .font_(ui::font("Courier New", 8))
                    .id_(id);
            if (p.weekend) {
                c.colour_(CalendarPicker::weekend_colour);
            }
            d.controls.push_back(std::move(c));
        }
    }

    d.controls.push_back(
        ui::button("").at_(94, 27, 13, 13).icon_("LEFT.ICO").id_(CalendarPicker::previous_month));
    d.controls.push_back(
        ui::button("").at_(108, 27, 13, 13).icon_("RIGHT.ICO").id_(CalendarPicker::next_month));
    d.controls.push_back(
        ui::button("&Today").at_(93, 47, 29, 14).id_(CalendarPicker::today_button));
    d.controls.push_back(
        ui::button("&Cancel").at_(93, 65, 29, 14).id_(CalendarPicker::cancel_button));
    d.controls.push_back(ui::button("&OK").at_(93, 83, 29, 14).id_(CalendarPicker::ok_button));

    // Last, so that it lies above the day numbers and receives the clicks on them.
    d.controls.push_back(ui::region()
                             .at_(grid_left, grid_top, 7 * cell_size + 1, 6 * cell_size)
                             .id_(CalendarPicker::grid_area));
    return d;
}

// Removes trailing blanks only. A title made up of blanks becomes empty, and run() then keeps the
// title "Calendar".
std::string clipped(std::string_view s) {
    auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// The column (0 to 6) or row (0 to 5) under a position; -1 outside the grid. The last
// column reaches one unit further, to 89.
int column_at(int x) {
    if (x < grid_left || x > last_column_x + cell_size) {
        return -1;
    }
    // At x = 89 the division gives 84 / 12 = 7, which std::min brings back to column 6.
    return std::min(6, (x - grid_left) / cell_size);
}
int row_at(int y) {
    // Unlike the columns, the rows get no extra unit: y runs from 27 to 98, and 98 gives 71 / 12 =
    // 5.
    if (y < grid_top || y >= grid_top + 6 * cell_size) {
        return -1;
    }
    return (y - grid_top) / cell_size;
}

// The keys the window is told to report. handle_alert() has a case for each of them, so a new key
// needs an entry in both places.
const std::array<ui::KeyCode, 12> alert_keys{
    ui::keys::right,
    ui::keys::left,
    ui::keys::down,
    ui::keys::up,
    ui::keys::page_down,
    ui::keys::page_up,
    ui::keys::ctrl + ui::keys::page_down,
    ui::keys::ctrl + ui::keys::page_up,
    ui::keys::home,
    ui::keys::enter,
    ui::keys::keypad_enter, // the same Enter key to the operator
    ui::keys::escape,
};

} // namespace

// Blocks until the dialog has closed. The result is fmt::no_date after a cancel, so callers must
// test for it before storing the date.
DaySerial calendarpicker(DaySerial date, std::string_view title) {
    CalendarPicker picker(date, title);
    return picker.run();
}

// Each of the first three members is computed from the one before it. Members are initialised in
// the order the class declares them, so that order has to stay first_shown_, highlighted_, month_.
// first_shown_ is not changed afterwards, as the Home key returns to it.
CalendarPicker::CalendarPicker(DaySerial date, std::string_view title)
    // A date no record can hold (such as a serial from before 1801) opens on today too.
    : first_shown_(fmt::is_valid_date(date) ? date : fmt::today())
    , highlighted_(first_shown_)
    , month_(fmt::month_of(highlighted_))
    , day_text_(text_width, ' ')
    , title_(clipped(title)) {}

CalendarPicker::~CalendarPicker() = default;

// Returns 0 for a part that does not exist, including the Saturday of the sixth row; callers skip
// those. The remaining 17 parts are numbered in sequence from first_day_part, so row 2, part 1 is
// first_day_part + 7.
int CalendarPicker::day_part_control(int row, int part) {
    if (row < 0 || row > 5 || part < 0 || part > 2 || (row == 5 && part == 2)) {
        return 0;
    }
    return first_day_part + row * 3 + part;
}

// Gives an empty rectangle before run() has opened the window and after it has closed.
ui::Rect CalendarPicker::box_position() const {
    return window_ && window_->is_open() ? window_->position(highlight_box) : ui::Rect{};
}

DaySerial CalendarPicker::run() {
    window_ = std::make_unique<ui::Window>(description(highlighted_));
    ui::Window& w = *window_;
    w.open();
    if (!title_.empty()) {
        w.set_title(title_);
    }
    for (ui::KeyCode key : alert_keys) {
        w.alert(key);
    }
    // Must come before draw_month(), which takes the position of the highlight box from the cells
    // filled here.
    fill_grid();
    draw_month();
    w.display();

    std::optional<DaySerial> result;
    while (auto event = w.next_event()) {
        Outcome outcome = Outcome::open;
        bool closing = false;
        switch (event->kind) {
        case ui::EventKind::alert_key:
            outcome = handle_alert(event->key);
            break;
        case ui::EventKind::accepted:
            switch (event->control) {
            case previous_month:
                step(-1, 0);
                break;
            case next_month:
                step(1, 0);
                break;
            case today_button:
                // Only moves the highlight; the dialog stays open until the date is confirmed.
                highlighted_ = fmt::today();
                draw_month();
                break;
            case cancel_button:
                outcome = Outcome::cancelled;
                break;
            case ok_button:
                outcome = Outcome::chosen;
                break;
            default:
                break;
            }
            break;
        case ui::EventKind::mouse_up:
            if (event->control == grid_area) {
                outcome = handle_grid_click(w.mouse_x(), w.mouse_y());
            }
            break;
        case ui::EventKind::close_window:
            // Has its own flag because closing the window is not a cancel: it returns the
            // highlighted date, as OK does.
            closing = true;
            break;
        default:
            break;
        }
        if (outcome != Outcome::open || closing) {
            result = outcome == Outcome::cancelled ? fmt::no_date : highlighted_;
            break;
        }
        // The date line shows highlighted_ through its bound variable, so it is displayed again
        // after each event that leaves the dialog open.
        w.display(date_string);
    }
    w.close();
    // A window closed from elsewhere (its loop ran dry) still gives the highlighted date.
    return result.value_or(highlighted_);
}

// Carries out the key and tells run() whether the dialog ends: Enter chooses, Escape cancels, and
// the movement keys leave it open.
CalendarPicker::Outcome CalendarPicker::handle_alert(int key) {
    switch (key) {
    case ui::keys::right:
        move_by_days(1);
        break;
    case ui::keys::left:
        move_by_days(-1);
        break;
    case ui::keys::down:
        move_by_days(7);
        break;
    case ui::keys::up:
        move_by_days(-7);
        break;
    case ui::keys::page_down:
        step(1, 0);
        break;
    case ui::keys::page_up:
        step(-1, 0);
        break;
    case ui::keys::ctrl + ui::keys::page_down:
        step(0, 1);
        break;
    case ui::keys::ctrl + ui::keys::page_up:
        step(0, -1);
        break;
    case ui::keys::home:
        highlighted_ = first_shown_;
        draw_month();
        break;
    case ui::keys::enter:
    case ui::keys::keypad_enter:
        return Outcome::chosen;
    case ui::keys::escape:
        return Outcome::cancelled;
    default:
        break;
    }
    return Outcome::open;
}

CalendarPicker::Outcome CalendarPicker::handle_grid_click(int x, int y) {
    // Compares only the position, not the time between clicks. The first click on a day highlights
    // it and remembers the spot.
    if (x == click_x_ && y == click_y_) {
        return Outcome::chosen; // a second click on the same spot chooses
    }
    click_x_ = x;
    click_y_ = y;
    int column = column_at(x);
    int row = row_at(y);
    // The cells are stored row by row, so row 2, column 3 is cell 17. A position outside the grid
    // is tested first and never used as an index.
    DaySerial date = column < 0 || row < 0 ? fmt::no_date : grid_.actualdate[row * 7 + column];
    if (date == fmt::no_date) {
        // A click on an empty cell is forgotten, so a second click there cannot choose the date.
        // The position 0, 0 lies outside the grid, which starts at 5, 27.
        click_x_ = 0;
        click_y_ = 0;
        return Outcome::open;
    }
    highlighted_ = date;
    // The grid holds dates of the displayed month only, so the box can move without redrawing the
    // numbers.
    box_x_ = grid_.x[row * 7 + column];
    box_y_ = grid_.y[row * 7 + column];
    place_box();
    return Outcome::open;
}

void CalendarPicker::fill_grid() {
    for (int k = 0; k < 42; ++k) {
        // Cell 9, for example, is column 2 of row 1, which gives x = 29 and y = 39. The positions
        // do not depend on the month, so one call is enough.
        int column = k % 7;
        int row = k / 7;
        grid_.x[k] = static_cast<std::int16_t>(
            std::stoi(std::string(column_positions.substr(2 * column, 2))));
        grid_.y[k] =
            static_cast<std::int16_t>(std::stoi(std::string(row_positions.substr(2 * row, 2))));
    }
}

void CalendarPicker::draw_month() {
    month_ = fmt::month_of(highlighted_);
    grid_.actualdate.fill(fmt::no_date);
    std::string text;

    std::int64_t year = fmt::year_of(highlighted_);
    DaySerial first_day = fmt::date_from_mdy(month_, 1, year);
    // Counted from the calendar itself: the day after December 9999 has no serial.
    int days = fmt::days_in_month(year, month_);
    int start = fmt::weekday_of(first_day) + 1;

    for (int k = start; k <= start + days - 1; ++k) {
        std::string number = std::to_string(k - start + 1);
        text += std::string(3 - number.size(), ' ') + number;
        DaySerial date = first_day + (k - start);
        grid_.actualdate[k - 1] = date;
        if (date == highlighted_) {
            box_x_ = grid_.x[k - 1];
            box_y_ = grid_.y[k - 1];
        }
    }
    text.erase(0, text.find_first_not_of(' '));
    day_text_ = std::string(3 * start - 2, ' ') + text;
    day_text_.resize(text_width, ' ');
    show_day_text();
    place_box();
}

void CalendarPicker::show_day_text() {
    if (!window_) {
        return;
    }
    for (int row = 0; row < 6; ++row) {
        for (int part = 0; part < 3; ++part) {
            int id = day_part_control(row, part);
            if (id == 0) {
                continue;
            }
            const Part& p = row_parts[part];
            int width = part_width(row, part);
            // The weekday part of row 1, for example, is the 15 characters from 1 x 21 + 3 = 24.
            // The split must be the one description() used to create the controls, which is why
            // both take it from row_parts and part_width().
            window_->set_text(id, std::string_view(day_text_).substr(
                                      static_cast<std::size_t>(row * row_width + p.first),
                                      static_cast<std::size_t>(width)));
        }
    }
}

void CalendarPicker::place_box() {
    if (window_) {
        window_->set_position(highlight_box, {box_x_, box_y_, cell_size, cell_size});
    }
}

void CalendarPicker::move_by_days(int days) {
    DaySerial next = highlighted_ + days;
    // A step beyond the valid dates is ignored and the highlight stays where it is.
    if (!fmt::is_valid_date(next)) {
        return;
    }
    highlighted_ = next;
    // Comparing the month alone is enough, since steps of up to a week cannot reach the same month
    // of another year.
    if (fmt::month_of(next) != month_) {
        draw_month();
        return;
    }
    switch (days) {
    case 1:
        // Within a month only the box moves. From Saturday, x = 77 + 12 = 89 passes the last
        // column, so the box goes to x = 5 one row lower; the step back does the reverse.
        box_x_ += cell_size;
        if (box_x_ > last_column_x) {
            box_x_ = grid_left;
            box_y_ += cell_size;
        }
        break;
    case -1:
        box_x_ -= cell_size;
        if (box_x_ < grid_left) {
            box_x_ = last_column_x;
            box_y_ -= cell_size;
        }
        break;
    default:
        // Meant for whole weeks: 7 gives 12 units down and -7 gives 12 up. A step such as 3 would
        // divide to 0 and leave the box behind the date.
        box_y_ += days / 7 * cell_size;
        break;
    }
    place_box();
}

// Month and year steps keep the day of the month and let the date roll over: 31 March one
// month back is 31 February, that is 2 or 3 March.
void CalendarPicker::step(std::int64_t months, std::int64_t years) {
    // month_ always belongs to highlighted_ here, because a move into another month goes through
    // draw_month(). January can pass month 0 and December month 13; turning them into the
    // neighbouring year is left to date_from_mdy().
    DaySerial next = fmt::date_from_mdy(month_ + months, fmt::day_of(highlighted_),
                                        fmt::year_of(highlighted_) + years);
    if (next == fmt::no_date) {
        return; // before 1801 or after 9999: stay
    }
    highlighted_ = next;
    draw_month();
}

} // namespace halvorin::shell
