/*
 * Drives a ListBrowser over a file of slots through a scripted window, and checks what it lists,
 * highlights, loads into the record buffer and passes to forms. A test fills the file, sets
 * customise, with_scale or entry_picture if it needs them, and then calls start, which reads them
 * once and runs the window's event loop on a program thread until Close. The test acts through the
 * Driver and compares the pages with expected, which is computed from the same make_slot as the
 * file. After handling an event the loop copies the record buffer and position for the test to
 * read. The thumb scales are also checked with plain values and no window.
 */
#include "platform/classlib/example_query.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/seekers.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/db/file.h"
#include "platform/format/picture.h"
#include "platform/ui/testing/driver.h"
#include "platform/views/view.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace db = platform::db;
namespace ui = platform::ui;
namespace views = platform::views;
namespace cl = platform::classlib;
using ui::testing::Driver;

// A slot-like record: date as day-serial digits, time, resource, last name.
struct Slot {
    char date[10];
    std::int32_t time;
    char resource[20];
    char last_name[20];
};

const db::Layout& slot_layout() {
    static const db::Layout layout = db::make_layout<Slot>(
        "SLT", {db::string_field("SLT:DATE", &Slot::date), db::time_field("SLT:TIME", &Slot::time),
                db::string_field("SLT:RESOURCE", &Slot::resource),
                db::string_field("SLT:LASTNAME", &Slot::last_name)});
    return layout;
}

// The values are the positions of the keys in SetUp's d.keys and are passed on as views::Order, so
// the two lists must keep the same order.
enum { by_date, by_resource };

// The mixed case is deliberate input: by plain bytes "bravo" and "echo" would sort after "Golf",
// so a list or locator that does not fold case fails. No name begins with Z, which the no-match
// locator case relies on.
const char* const resource_names[] = {"Alpha", "bravo", "Charlie", "Delta", "echo", "Golf"};

// Fields are padded with spaces and carry no terminating zero, so a text as wide as the field
// fills it and a longer one is cut. Read them back through text, not as C strings.
void set(char* field, std::size_t width, std::string_view text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}
template <std::size_t N>
std::string text(const char (&field)[N]) {
    return std::string(db::clip(std::string_view(field, N)));
}

// Slot number i: one day per 50 slots, every fifth booked.
Slot make_slot(int i) {
    // Slot 57, for example, is date 82001 (57 / 50 = 1), time 42001 (7 * 6000 + 1), resource
    // "Delta 5" (57 % 6 = 3, 57 % 13 = 5) and has no last name, so it is open. Dates and times
    // rise with i, which expected relies on. Slots 0, 5, 10 and so on are booked, so a day has 40
    // open slots.
    Slot s;
    set(s.date, sizeof s.date, std::to_string(82000 + i / 50));
    s.time = (i % 50) * 6000 + 1;
    set(s.resource, sizeof s.resource,
        std::string(resource_names[i % 6]) + " " + std::to_string(i % 13));
    set(s.last_name, sizeof s.last_name, i % 5 == 0 ? "Booked" : "");
    return s;
}

Slot slot_of(const views::Row& row) {
    Slot s;
    // Copied rather than cast, so the row's bytes need no particular alignment; they must be at
    // least as many as a Slot has.
    std::memcpy(&s, row.data(), sizeof s);
    return s;
}
Slot slot_of(const std::vector<unsigned char>& bytes) {
    Slot s;
    std::memcpy(&s, bytes.data(), sizeof s);
    return s;
}
// Identifies a slot in comparisons, such as "82000/18001/Delta 3" for slot 3. The time is not
// padded, so whole keys do not sort in list order and are compared for equality. The tests also
// cut keys up: the first five characters are the date, and what follows the last slash is the
// resource.
std::string key_of(const Slot& s) {
    return text(s.date) + "/" + std::to_string(s.time) + "/" + text(s.resource);
}

// Records a form call as the browse made it.
struct FormCall {
    int number = 0;
    int request = 0;
    Slot record{};
    std::int64_t position = 0;
};

class TestHost : public cl::FormHost {
public:
    // Looked up at the moment of the call, so a test can set or replace it while the browse is
    // already running. It runs on the browse's thread, inside the event that asked for the form.
    std::function<int(int, int)> form;
    ui::Window* window = nullptr;
    int closed_with = 0;

    int call_form(int number, int request) override { return form ? form(number, request) : 2; }
    // Only asks the window to close; the event loop in start ends when the resulting close event
    // arrives. The response is kept in closed_with for the test to check after the window has
    // gone.
    void close_with(int response) override {
        closed_with = response;
        window->request_close();
    }
};

enum class SeekerKind { none, first_char, incremental, entry };

// Row icons as the slot browses give them: 1 for a booked slot, 2 for an open one.
class IconBrowser : public cl::ListBrowser {
public:
    using ListBrowser::ListBrowser;

protected:
    // The base class fills the columns first and the icon is added afterwards. The number counts
    // from 1 into the names given to set_icons.
    void fill_row(const views::Row& row, cl::BrowseRow& out) override {
        ListBrowser::fill_row(row, out);
        out.icon = text(slot_of(row).last_name).empty() ? 2 : 1;
    }
};

class BrowseTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    std::unique_ptr<db::File> file;
    // Held by pointer so that TearDown can end the program thread while the members declared
    // below, which that thread uses, still exist. Left to the destructor, host, vcr and query
    // would go first, as members are destroyed in reverse order.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
    TestHost host;
    std::int32_t vcr = 0;
    // Points to a local of the program thread: set once the list has been loaded, and null again
    // after the loop ends. Tests may use it only between start and the closing of the window.
    cl::ListBrowser* browser = nullptr;
    std::vector<unsigned char> buffer; // the browse thread's record buffer after each event
    std::int64_t buffer_position = 0;
    std::vector<FormCall> calls;
    // Shared by the browse, through set_query, and the test, which may add fields before start or
    // fill it in customise.
    cl::ExampleQuery query;

    // Controls of the window.
    static constexpr int list = 1, locator = 2, insert = 3, change = 4, erase = 5, query_button = 6,
                         print = 7, close = 8, select = 9, toolbox = 10, sheet = 11;
    std::string entry_picture = "@s20"; // the locator entry's picture
    bool with_scale = true;             // the order has a thumb scale
    // Further set-up of a test, after the standard one.
    std::function<void(cl::ListBrowser&)> customise;
    // Runs on the browse's thread when the test posts a user event (run_in_thread).
    std::function<void(cl::ListBrowser&)> in_thread;

    // Work that reads the file or moves the list belongs on the browse's thread, so the function
    // is stored, an event is posted to wake the loop, and driver.run lets the loop handle it. The
    // record buffer is copied afterwards as for other events, so buffer is up to date when this
    // returns.
    void run_in_thread(std::function<void(cl::ListBrowser&)> f) {
        in_thread = std::move(f);
        ASSERT_TRUE(ui::post(driver.window("Open Slots").handle(), ui::Event{}));
        driver.run();
    }

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-browse-XXXXXX").string();
        // mkdtemp replaces the six X's in the string itself, so the folder's name can be taken
        // from pattern only after the call. A folder of its own keeps a test's file apart from
        // those of other runs.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        db::FileDefinition d;
        d.disk_name = (folder / "slots.tps").string();
        d.layout = &slot_layout();
        // The order of these two entries gives by_date and by_resource their meaning. Both keys
        // include date and time, so slots that share a resource still have a definite order, which
        // expected repeats.
        d.keys = {{"SLT:BYDATE", {"SLT:DATE", "SLT:TIME", "SLT:RESOURCE"}, true, "by date"},
                  {"SLT:BYRESOURCE", {"SLT:RESOURCE", "SLT:DATE", "SLT:TIME"}, false, "by res"}};
        file = std::make_unique<db::File>(d);
        ASSERT_TRUE(file->create().ok());
    }
    // The order matters: the program thread must end before the file object it uses is destroyed,
    // and the file must be gone before its folder is removed. Tests that do not press Close, such
    // as the locator ones, rely on the first step to end their browse.
    void TearDown() override {
        driver_owner.reset(); // ends a browse a failed test left open
        file.reset();
        std::filesystem::remove_all(folder);
    }

    // Opens and closes the file for itself, because the browse opens it again on its own thread.
    // Records are appended first and the keys built once at the end; without build_keys the list
    // would have no key order to read.
    void fill(int n) {
        ASSERT_TRUE(file->open().ok());
        for (int i = 0; i < n; ++i) {
            Slot s = make_slot(i);
            std::memcpy(file->record(), &s, sizeof s);
            ASSERT_TRUE(file->append().ok());
        }
        ASSERT_TRUE(file->build_keys().ok());
        ASSERT_TRUE(file->close().ok());
    }

    // The open slots in an order, as the browse must list them.
    std::vector<std::string> expected(int n, int order) {
        std::vector<Slot> open;
        for (int i = 0; i < n; ++i) {
            // Leaves out what the browse's filter slt:lastname = '' leaves out. With 5 slots, slot
            // 0 is booked and 4 rows remain; with 100 there are 80.
            if (i % 5 != 0) {
                open.push_back(make_slot(i));
            }
        }
        auto upper = [](std::string s) {
            for (char& c : s) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return s;
        };
        // The date order needs no sorting, because make_slot already yields rising dates and
        // times. For the resource order the name is compared in upper case, then the date and the
        // time, as in the key.
        if (order == by_resource) {
            std::stable_sort(open.begin(), open.end(), [&](const Slot& a, const Slot& b) {
                auto ka = std::make_tuple(upper(text(a.resource)), text(a.date), a.time);
                auto kb = std::make_tuple(upper(text(b.resource)), text(b.date), b.time);
                return ka < kb;
            });
        }
        std::vector<std::string> keys;
        for (const Slot& s : open) {
            keys.push_back(key_of(s));
        }
        return keys;
    }

    // Takes the rows from the browser's own page, not from the list control; a test that cares
    // about what is drawn asks the window's rows as well.
    std::vector<std::string> page_keys() const {
        std::vector<std::string> keys;
        for (const views::Row& r : browser->page()) {
            keys.push_back(key_of(slot_of(r)));
        }
        return keys;
    }
    std::string highlighted_key() const {
        return browser->current() ? key_of(slot_of(*browser->current())) : "";
    }

    // Controls are numbered from 1 in the order they are pushed here, and the constants of the
    // fixture depend on it: the list is 1, the locator entry 2, the eight buttons 3 to 10, the
    // sheet 11. A control put in between shifts the later numbers.
    ui::WindowDesc window_desc() const {
        ui::WindowDesc d;
        d.title = "Open Slots";
        d.kind = ui::WindowKind::dialog;
        d.at = {0, 0, 320, 200};
        d.controls.push_back(
            ui::list({ui::column("Date", 40, "@s10"), ui::column("Time", 40, "@t3"),
                      ui::column("Resource", 80, "@s20")})
                .icons_()
                .at_(4, 20, 300, 120));
        d.controls.push_back(ui::entry("@s20").at_(4, 4, 80, 12));
        int x = 4;
        for (const char* b :
             {"&Insert", "&Change", "&Delete", "&Query", "&Print", "Close", "&Select", "Toolbox"}) {
            d.controls.push_back(ui::button(b).at_(x, 150, 36, 14));
            x += 39;
        }
        d.controls.push_back(
            ui::sheet({ui::tab("By Date", {}), ui::tab("By Resource", {})}).at_(100, 2, 200, 16));
        return d;
    }

    // Runs a browse over the open slots on a program thread until "Close".
    void start(SeekerKind seeker = SeekerKind::none, int order = by_date) {
        // The seeker and the order are captured by value because the thread's body goes on running
        // after start has returned. Everything built inside lives on that thread's stack until the
        // loop ends.
        driver.start([this, seeker, order] {
            ASSERT_TRUE(file->open().ok());
            ui::Window window(window_desc());
            views::View view(*file);
            IconBrowser b(window, list, *file, view);
            host.window = &window;
            b.set_host(&host, &vcr);
            b.add_column("SLT:DATE", "Date", "@s10");
            b.add_column("SLT:TIME", "Time", "@t3");
            b.add_column("SLT:RESOURCE", "Resource", "@s20");
            std::unique_ptr<cl::ListSeeker> s;
            const char* field = order == by_date ? "SLT:DATE" : "SLT:RESOURCE";
            switch (seeker) {
            case SeekerKind::first_char:
                s = std::make_unique<cl::FirstCharSeeker>(field);
                break;
            case SeekerKind::incremental:
                s = std::make_unique<cl::IncrementalSeeker>(field);
                break;
            case SeekerKind::entry:
                s = std::make_unique<cl::EntrySeeker>(field, locator, entry_picture);
                break;
            case SeekerKind::none:
                break;
            }
            std::unique_ptr<cl::ThumbScale> scale;
            if (with_scale) {
                scale = std::make_unique<cl::TextThumbScale>(
                    field, order == by_date ? cl::TextThumbScale::Alphabet::digits
                                            : cl::TextThumbScale::Alphabet::letters_and_digits);
            }
            b.add_order(views::Order{order, {}}, std::move(s), std::move(scale));
            // A zero means that the action has no button here. Tests that need Select or Toolbox
            // copy these settings in customise and fill in the missing one.
            b.set_buttons({insert, change, erase, 0, print, query_button, 0, 0});
            b.set_filter("slt:lastname = ''");
            query.set_notice([](std::string_view, std::string_view) {});
            b.set_query(&query);
            // Runs after the standard columns, order, buttons and filter, so a test can replace
            // them or build on them, and before the window opens and the first page is read, so
            // that page already shows the change.
            if (customise) {
                customise(b);
            }
            window.open();
            b.reset();
            browser = &b;
            // Tests compare this copy, not the file's buffer, with the highlighted row. It must be
            // taken on this thread and after the event has been handled, or it would show the
            // record of the event before.
            auto snapshot = [&] {
                const auto* p = static_cast<const unsigned char*>(file->record());
                buffer.assign(p, p + sizeof(Slot));
                buffer_position = file->position();
            };
            // Taken once before the loop as well, so the buffer matches the first page even if no
            // event has come yet.
            snapshot();
            // Ends on the Close button or on a close request such as the one close_with makes. It
            // leaves before the copy at the bottom, so buffer keeps what the last handled event
            // left, which the select test reads after the window has closed.
            while (auto e = window.next_event()) {
                if (e->kind == ui::EventKind::close_window ||
                    (e->kind == ui::EventKind::accepted && e->control == close)) {
                    break;
                }
                if (e->kind == ui::EventKind::user && in_thread) {
                    in_thread(b);
                } else {
                    b.take_event(*e);
                }
                snapshot();
            }
            browser = nullptr;
            window.close();
            file->close();
        });
        driver.run();
        // Reached once the browse waits for input. A null pointer here means that the thread
        // failed before its loop or has already left it, and the test could not go on.
        ASSERT_NE(browser, nullptr);
    }

    // A form that records the call and answers as `answer` says.
    void record_calls(std::function<int(int request)> answer) {
        // Copies the request, record and position before calling answer, since answer may
        // overwrite the buffer, write to the file or set vcr. The call is also stored first, so
        // inside answer calls.size() counts the current call: it is 1 during the first.
        host.form = [this, answer](int number, int request) {
            FormCall c;
            c.number = number;
            c.request = request;
            std::memcpy(&c.record, file->record(), sizeof(Slot));
            c.position = file->position();
            calls.push_back(c);
            return answer(request);
        };
    }
};

TEST_F(BrowseTest, PagesForwardAndBackOverTenThousandRowsOfAFilteredView) {
    const int n = 10000;
    fill(n);
    start();
    auto keys = expected(n, by_date);
    const auto page = static_cast<std::size_t>(browser->page_size());
    // The steps below pick the third row and scroll by rows, so a smaller page would make the
    // expected positions wrong.
    ASSERT_GE(page, 3u);
    auto w = driver.window("Open Slots");
    auto slice = [&](std::size_t from) {
        return std::vector<std::string>(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                        keys.begin() + static_cast<std::ptrdiff_t>(from + page));
    };
    EXPECT_EQ(page_keys(), slice(0));
    EXPECT_EQ(w.rows(list).size(), page);

    w.focus(list);
    for (int i = 0; i < 5; ++i) {
        w.key(ui::keys::page_down);
    }
    EXPECT_EQ(page_keys(), slice(5 * page));
    w.key(ui::keys::page_up);
    w.key(ui::keys::page_up);
    EXPECT_EQ(page_keys(), slice(3 * page));

    // Down from the last row of the page scrolls by one row.
    for (std::size_t i = 0; i < page; ++i) {
        w.key(ui::keys::down);
    }
    EXPECT_EQ(page_keys(), slice(3 * page + 1));
    EXPECT_EQ(highlighted_key(), keys[4 * page]);
    EXPECT_EQ(key_of(slot_of(buffer)), keys[4 * page]) << "the highlighted record is loaded";
    EXPECT_EQ(w.selection(list), static_cast<int>(page));

    w.key(ui::keys::end);
    EXPECT_EQ(page_keys(), slice(keys.size() - page));
    EXPECT_EQ(highlighted_key(), keys.back());
    w.key(ui::keys::page_down); // nothing after the last page
    EXPECT_EQ(highlighted_key(), keys.back());
    w.key(ui::keys::down);
    EXPECT_EQ(highlighted_key(), keys.back());
    w.key(ui::keys::page_up);
    EXPECT_EQ(page_keys(), slice(keys.size() - 2 * page));
    w.key(ui::keys::home);
    EXPECT_EQ(page_keys(), slice(0));
    w.key(ui::keys::up); // nothing before the first row
    EXPECT_EQ(highlighted_key(), keys.front());

    // Clicking a row puts that row's record in the buffer.
    w.pick(list, 3);
    // Picked rows count from 1 and keys from 0. Slot 0 is booked, so keys[0] is slot 1 and the
    // third row is slot 3, "Delta 3".
    EXPECT_EQ(highlighted_key(), keys[2]);
    EXPECT_EQ(key_of(slot_of(buffer)), keys[2]);
    EXPECT_EQ(buffer_position, browser->current()->position);
    EXPECT_EQ(w.rows(list)[2][2], text(make_slot(3).resource));
    w.press(close);
}

TEST_F(BrowseTest, TheScrollBarAndWheelMoveTenThousandRowsReadingAPageAtATime) {
    const int n = 10000;
    fill(n);
    start();
    auto keys = expected(n, by_date);
    const auto page = static_cast<std::size_t>(browser->page_size());
    ASSERT_GE(page, 3u);
    auto w = driver.window("Open Slots");
    auto slice = [&](std::size_t from) {
        return std::vector<std::string>(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                        keys.begin() + static_cast<std::ptrdiff_t>(from + page));
    };
    // The thumb stands where the scale puts the highlighted record: the dates from the
    // list's first to its last.
    cl::TextThumbScale scale("SLT:DATE", cl::TextThumbScale::Alphabet::digits);
    // Ten thousand slots make 200 days, so the range is 82000 to 82199. The first five characters
    // of a key are its date.
    scale.set_range(keys.front().substr(0, 5), keys.back().substr(0, 5));
    // Away from the list's ends the thumb keeps off the ends of the bar.
    auto place = [&](const std::string& key) {
        return std::clamp(scale.percent_of_text(key.substr(0, 5)), 1, 99);
    };
    EXPECT_EQ(w.thumb(list), 0);

    const int lines = 3; // rows a wheel notch scrolls, the toolkit's default
    // Two notches are six rows, so the first row, highlighted until now, is out of sight and the
    // highlight falls on the new first row, keys[6]. Then the third row, keys[8], is picked; one
    // notch back starts the page at keys[3], which still shows keys[8].
    w.wheel(list, 2);
    EXPECT_EQ(page_keys(), slice(2 * lines));
    EXPECT_EQ(highlighted_key(), keys[2 * lines]) << "the highlighted row scrolled out";
    EXPECT_EQ(key_of(slot_of(buffer)), keys[2 * lines]) << "and the buffer follows it";
    w.pick(list, 3);
    w.wheel(list, -1);
    EXPECT_EQ(page_keys(), slice(lines));
    EXPECT_EQ(highlighted_key(), keys[2 * lines + 2]) << "a row still shown keeps the highlight";
    w.scroll_arrow(list, true);
    EXPECT_EQ(page_keys(), slice(lines + 1));
    w.scroll_arrow(list, false);
    w.scroll_arrow(list, false);
    EXPECT_EQ(page_keys(), slice(lines - 1));

    // The track pages; the highlight keeps its place on the page.
    w.focus(list);
    w.key(ui::keys::home);
    w.scroll_track(list, true);
    w.scroll_track(list, true);
    EXPECT_EQ(page_keys(), slice(2 * page));
    EXPECT_EQ(w.thumb(list), place(highlighted_key()));
    w.scroll_track(list, false);
    EXPECT_EQ(page_keys(), slice(page));

    // The thumb dragged halfway: the first row at the date the scale puts there, read from
    // its key position, not by reading the rows before it.
    const std::uint64_t read_before = browser->view().records_read();
    w.drag_thumb(list, 50);
    const std::uint64_t read = browser->view().records_read() - read_before;
    const auto at = std::find(keys.begin(), keys.end(), highlighted_key());
    ASSERT_NE(at, keys.end());
    // The check below looks at the row before this one, so the place found must not be the first.
    // An earlier date on that row proves that the page starts at a day's first open slot and not
    // somewhere within the day.
    ASSERT_NE(at, keys.begin());
    EXPECT_EQ(page_keys(), slice(static_cast<std::size_t>(at - keys.begin())));
    EXPECT_LT(at[-1].substr(0, 5), at->substr(0, 5)) << "the first slot of a day, as located";
    EXPECT_NEAR(place(*at), 50, 2);
    EXPECT_EQ(w.thumb(list), place(*at));
    EXPECT_LT(read, 40 * page) << "each place of the drag reads about a page";

    w.drag_thumb(list, 100);
    EXPECT_EQ(page_keys(), slice(keys.size() - page));
    EXPECT_EQ(highlighted_key(), keys.back());
    EXPECT_EQ(w.thumb(list), 100);
    w.wheel(list, 1); // nothing further
    EXPECT_EQ(page_keys(), slice(keys.size() - page));
    w.drag_thumb(list, 0);
    EXPECT_EQ(page_keys(), slice(0));
    EXPECT_EQ(w.thumb(list), 0);
    w.press(close);
}

TEST_F(BrowseTest, WithoutAThumbScaleTheThumbMarksTheEndsAndTheMiddle) {
    fill(600);
    // Must be set before start, which builds the scale while setting up the order. Without one the
    // thumb has three places: 0 at the start, 100 at the end and 50 anywhere between, so a drag to
    // 40 has nothing to aim at.
    with_scale = false;
    start();
    auto keys = expected(600, by_date);
    const auto page = static_cast<std::size_t>(browser->page_size());
    auto w = driver.window("Open Slots");
    EXPECT_EQ(w.thumb(list), 0) << "the first page";
    w.scroll_track(list, true);
    EXPECT_EQ(w.thumb(list), 50);
    EXPECT_EQ(page_keys().front(), keys[page]);
    w.drag_thumb(list, 40); // no place to go between the ends
    EXPECT_EQ(page_keys().front(), keys[page]);
    EXPECT_EQ(w.thumb(list), 50);
    w.drag_thumb(list, 100);
    EXPECT_EQ(highlighted_key(), keys.back());
    EXPECT_EQ(w.thumb(list), 100);
    w.press(close);
}

TEST_F(BrowseTest, AListThatFitsHasADisabledScrollBarAndTheWheelDoesNothing) {
    fill(5);
    start();
    auto w = driver.window("Open Slots");
    // Slots 0 to 4 less the booked slot 0 leave four rows, which fit on a page. A thumb of -1
    // stands for the disabled bar, and the driver refuses to click its track by throwing.
    ASSERT_EQ(page_keys().size(), 4u);
    EXPECT_EQ(w.thumb(list), -1);
    EXPECT_THROW(w.scroll_track(list, true), std::runtime_error);
    w.wheel(list, 3);
    EXPECT_EQ(page_keys(), expected(5, by_date));
    w.press(close);
}

struct LocatorCase {
    const char* name;
    SeekerKind seeker;
    std::vector<ui::KeyCode> keys; // typed in the list
    const char* entry;             // typed into the locator entry instead
    const char* expected_prefix;   // the highlighted resource begins with it; "" stays put
};

class LocatorTest : public BrowseTest, public ::testing::WithParamInterface<LocatorCase> {};

// Starts a page down, so that staying put differs from jumping back to the first row. When a match
// is expected, the highlight, the record buffer and the file position must agree on the same row.
TEST_P(LocatorTest, LandsOnTheFirstMatchingRow) {
    const LocatorCase& c = GetParam();
    const int n = 600;
    fill(n);
    start(c.seeker, by_resource);
    auto keys = expected(n, by_resource);
    auto w = driver.window("Open Slots");
    w.focus(list);
    w.key(ui::keys::page_down);
    std::string before = highlighted_key();
    if (c.entry != nullptr) {
        w.type(locator, c.entry);
    } else {
        w.focus(list);
        for (ui::KeyCode k : c.keys) {
            w.key(k);
        }
    }
    // An empty text stands for "no match". Otherwise the row wanted is the first one at or after
    // the text, which need not begin with it: "Bz" lies after the bravo rows and lands on
    // "82000/156001/Charlie 0", slot 26.
    std::string want = c.expected_prefix;
    if (want.empty()) {
        EXPECT_EQ(highlighted_key(), before) << "no row matches: the list stays";
        return;
    }
    // The first row, in key order, whose resource is at or after the text typed.
    auto upper = [](std::string s) {
        for (char& ch : s) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        return s;
    };
    auto it = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
        // The resource is what follows the last slash of the key. It is compared in upper case
        // because the list is in that order; by plain bytes the first row at or after "C" could be
        // a "bravo".
        std::string res = k.substr(k.rfind('/') + 1);
        return upper(res) >= upper(want);
    });
    ASSERT_NE(it, keys.end());
    EXPECT_EQ(highlighted_key(), *it);
    EXPECT_EQ(key_of(slot_of(buffer)), *it);
    EXPECT_EQ(browser->page()[static_cast<std::size_t>(browser->highlighted())].position,
              buffer_position);
}

// "DELTA 12" needs the whole text typed, since shorter starts stop at earlier Delta rows; slot 51
// is the first to match. In the backspace case "GX" matches nothing, and after X is taken back the
// O must extend G to "GO".
INSTANTIATE_TEST_SUITE_P(
    Seekers, LocatorTest,
    ::testing::Values(
        LocatorCase{"FirstCharIgnoresCase", SeekerKind::first_char, {'C'}, nullptr, "c"},
        LocatorCase{"FirstCharLowerCaseRows", SeekerKind::first_char, {'E'}, nullptr, "E"},
        LocatorCase{"FirstCharWithoutMatchStays", SeekerKind::first_char, {'Z'}, nullptr, ""},
        LocatorCase{"IncrementalExtends",
                    SeekerKind::incremental,
                    {'D', 'E', 'L', 'T', 'A', ' ', '1', '2'},
                    nullptr,
                    "DELTA 12"},
        LocatorCase{"IncrementalBackspace",
                    SeekerKind::incremental,
                    {'G', 'X', ui::keys::backspace, 'O'},
                    nullptr,
                    "GO"},
        LocatorCase{"EntryOnAccept", SeekerKind::entry, {}, "charlie 5", "charlie 5"},
        LocatorCase{"EntryBetweenRows", SeekerKind::entry, {}, "Bz", "Bz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowseTest, ADateTypedInTheLocatorFindsTheFirstSlotOfThatDay) {
    fill(1000);
    // Set before start, which hands the picture to the entry seeker. The key holds day numbers as
    // digits, so the typed date must be turned back into 82007 before it can be looked up.
    entry_picture = "@d2";
    start(SeekerKind::entry, by_date);
    auto keys = expected(1000, by_date);
    auto w = driver.window("Open Slots");
    auto picture = platform::format::Picture::parse("@d2");
    ASSERT_TRUE(picture);
    w.type(locator, picture.value().format(82007));
    // Day 82007 holds slots 350 to 399. Slot 350 is booked, so the first row of that day is slot
    // 351, "82007/6001/Delta 0".
    EXPECT_EQ(highlighted_key().substr(0, 6), "82007/");
    EXPECT_EQ(highlighted_key(), *std::find_if(keys.begin(), keys.end(), [](const std::string& k) {
                  return k.substr(0, 5) == "82007";
              }));
    w.type(locator, ""); // blank: back to the first row
    EXPECT_EQ(highlighted_key(), keys.front());
    w.press(close);
}

TEST_F(BrowseTest, ADisabledButtonsActionIsNotOffered) {
    fill(50);
    customise = [](cl::ListBrowser& b) { b.window().disable(insert); };
    start();
    auto w = driver.window("Open Slots");
    record_calls([](int) { return cl::response::cancelled; });
    // The point lies inside the list, and the third argument makes the click bring up the pop-up
    // menu. Choosing 0 later closes the menu without taking an item, so no form is called from it.
    w.click(40, 40, true);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->items.front(), "&Change");
    driver.choose(0);
    driver.run();
    w.focus(list);
    w.key(ui::keys::insert);
    EXPECT_TRUE(calls.empty());
    w.press(close);
}

TEST_F(BrowseTest, AFilterThatDoesNotCompileIsReportedAndTheListShowsEveryRecord) {
    fill(30);
    std::vector<std::string> notices;
    customise = [&](cl::ListBrowser& b) {
        b.set_notice([&](std::string_view caption, std::string_view text) {
            notices.push_back(std::string(caption) + ": " + std::string(text));
        });
        // Replaces the standard filter, as customise runs after it was set. The doubled equals
        // sign does not compile. The first row is then slot 0, a booked one that the standard
        // filter would have hidden.
        b.set_filter("slt:lastname = = ''");
    };
    start();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("View Open Error: Error: (", 0), 0u) << notices[0];
    EXPECT_EQ(key_of(slot_of(browser->page().front())), key_of(make_slot(0))) << "unfiltered";
    driver.window("Open Slots").press(close);
}

TEST_F(BrowseTest, InsertPrimesAClearedRecordAndShowsTheNewRow) {
    fill(100);
    start();
    auto w = driver.window("Open Slots");
    w.pick(list, 5);
    Slot added = make_slot(1);
    // Gives 45001, between slot 7 at 42001 and slot 8 at 48001, so the new row belongs in the
    // middle of the day and not at an end. The copied slot 1 has no last name, so the row passes
    // the filter.
    added.time = 6000 * 7 + 3001; // between two slots of the first day
    record_calls([&](int request) {
        EXPECT_EQ(request, cl::request::insert);
        std::memcpy(file->record(), &added, sizeof added);
        EXPECT_TRUE(file->add().ok());
        return cl::response::completed;
    });
    w.press(insert);
    // The record was copied before the answer wrote the new slot into the buffer, so it shows what
    // the form was given: a cleared record, not the fifth row picked before.
    ASSERT_EQ(calls.size(), 1u);
    Slot blank;
    slot_layout().clear(&blank);
    EXPECT_EQ(std::memcmp(&calls[0].record, &blank, sizeof blank), 0) << "a cleared record";
    EXPECT_EQ(highlighted_key(), key_of(added)) << "positioned on the written record";
    EXPECT_EQ(key_of(slot_of(buffer)), key_of(added));
    w.press(close);
}

TEST_F(BrowseTest, ChangeAndDeletePassTheHighlightedRowsRecord) {
    fill(100);
    start();
    auto keys = expected(100, by_date);
    auto w = driver.window("Open Slots");
    // Cancelled calls change nothing in the file, so the four ways of calling the form can follow
    // one another on the same keys: the button, a double click, the Delete key, and Ctrl+Enter,
    // which asks for a change.
    record_calls([](int) { return cl::response::cancelled; });
    w.pick(list, 3);
    w.press(change);
    w.double_click(list, 4);
    w.pick(list, 2);
    w.focus(list);
    w.key(ui::keys::del);
    w.key(ui::keys::ctrl + ui::keys::enter);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].request, cl::request::change);
    EXPECT_EQ(key_of(calls[0].record), keys[2]);
    EXPECT_EQ(calls[1].request, cl::request::change);
    EXPECT_EQ(key_of(calls[1].record), keys[3]);
    EXPECT_EQ(calls[2].request, cl::request::erase);
    EXPECT_EQ(key_of(calls[2].record), keys[1]);
    EXPECT_EQ(calls[3].request, cl::request::change);
    for (const FormCall& c : calls) {
        EXPECT_EQ(c.number, 1);
    }
    // Cancelled: the list stays where it was.
    EXPECT_EQ(highlighted_key(), keys[1]);
    w.press(close);
}

TEST_F(BrowseTest, ADeletedRowLeavesTheListAroundIt) {
    fill(100);
    start();
    auto keys = expected(100, by_date);
    auto w = driver.window("Open Slots");
    host.form = [this](int, int request) {
        EXPECT_EQ(request, cl::request::erase);
        // Erases the record the browse loaded for the form. The rows before it stay on the page,
        // and the one after it, keys[2], moves up into its place and takes the highlight.
        EXPECT_TRUE(file->erase().ok());
        return cl::response::completed;
    };
    w.pick(list, 2);
    w.press(erase);
    EXPECT_EQ(page_keys()[0], keys[0]);
    EXPECT_EQ(page_keys()[1], keys[2]);
    EXPECT_EQ(highlighted_key(), keys[2]);
    w.press(close);
}

TEST_F(BrowseTest, ANavigationRequestMovesAndCallsTheFormAgain) {
    fill(100);
    start();
    auto keys = expected(100, by_date);
    auto w = driver.window("Open Slots");
    // The form closes by "next record" twice, then by "prior record", then for good.
    std::vector<std::int32_t> closes = {cl::toolbar::down, cl::toolbar::down, cl::toolbar::up, 0};
    // The current call is already counted, so the first takes closes[0]. From the second row the
    // calls are down to keys[2], down to keys[3], up to keys[2], and then 0 ends the round. The
    // moves happen although the form answers cancelled.
    record_calls([&](int) {
        vcr = closes[calls.size() - 1];
        return cl::response::cancelled;
    });
    w.pick(list, 2);
    w.press(change);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(key_of(calls[0].record), keys[1]);
    EXPECT_EQ(key_of(calls[1].record), keys[2]);
    EXPECT_EQ(key_of(calls[2].record), keys[3]);
    EXPECT_EQ(key_of(calls[3].record), keys[2]);
    for (const FormCall& c : calls) {
        EXPECT_EQ(c.request, cl::request::change);
    }
    EXPECT_EQ(vcr, 0) << "the request is used up";
    EXPECT_EQ(highlighted_key(), keys[2]);

    // The insert button primes a new record instead of moving.
    calls.clear();
    closes = {cl::toolbar::insert, 0};
    w.press(change);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].request, cl::request::insert);
    EXPECT_EQ(text(calls[1].record.date), "");
    EXPECT_EQ(calls[1].record.time, 0);

    // At the end of the list there is nowhere to move: no further call.
    calls.clear();
    // The second entry would end the round if a second call came. The highlight is on the last
    // row, so the move down fails and the form is not called again.
    closes = {cl::toolbar::down, 0};
    w.focus(list);
    w.key(ui::keys::end);
    w.press(change);
    EXPECT_EQ(calls.size(), 1u);
    w.press(close);
}

TEST_F(BrowseTest, NextRecordAfterABookingThatLeftTheListIsTheFollowingRow) {
    fill(100);
    start();
    auto keys = expected(100, by_date);
    auto w = driver.window("Open Slots");
    record_calls([&](int) {
        // Books only on the first call: keys[2] is slot 3, which then fails the filter and leaves
        // the list. The row that takes its place, slot 4, is already the next record; a further
        // step down from it would open slot 6 and skip one.
        if (calls.size() == 1) {
            // Book the slot: it no longer passes the filter.
            auto& s = file->record_as<Slot>();
            set(s.last_name, sizeof s.last_name, "Okafor");
            EXPECT_TRUE(file->put().ok());
            vcr = cl::toolbar::down;
            return cl::response::completed;
        }
        return cl::response::cancelled;
    });
    w.pick(list, 3);
    w.press(change);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(key_of(calls[0].record), keys[2]);
    EXPECT_EQ(key_of(calls[1].record), keys[3]) << "the row after the booked one, none skipped";
    // The list restarted from the booked slot's key position and stays there.
    EXPECT_EQ(page_keys()[0], keys[3]);
    EXPECT_EQ(highlighted_key(), keys[3]);
    w.press(close);
}

TEST_F(BrowseTest, TheToolbarActsOnTheList) {
    fill(400);
    start();
    auto keys = expected(400, by_date);
    const auto page = static_cast<std::size_t>(browser->page_size());
    auto w = driver.window("Open Slots");
    record_calls([](int) { return cl::response::cancelled; });
    auto toolbar = [&](int button) {
        w.handle();
        // Toolbar buttons reach the browse as accepted events that carry the toolbar's own
        // numbers, so they can be posted straight to the window without a control of that number
        // in it.
        ASSERT_TRUE(ui::post(w.handle(), ui::Event{ui::EventKind::accepted, button}));
        driver.run();
    };
    toolbar(cl::toolbar::page_down);
    EXPECT_EQ(page_keys()[0], keys[page]);
    toolbar(cl::toolbar::down);
    EXPECT_EQ(highlighted_key(), keys[page + 1]);
    toolbar(cl::toolbar::last);
    EXPECT_EQ(highlighted_key(), keys.back());
    toolbar(cl::toolbar::first);
    EXPECT_EQ(highlighted_key(), keys.front());
    toolbar(cl::toolbar::change);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(key_of(calls[0].record), keys.front());
    w.press(close);
}

TEST_F(BrowseTest, ThePopUpMenuOffersTheBrowsesActionsInOrder) {
    fill(50);
    start();
    auto w = driver.window("Open Slots");
    record_calls([](int) { return cl::response::cancelled; });
    w.pick(list, 2);
    w.click(40, 40, true);
    ASSERT_TRUE(driver.box());
    ASSERT_TRUE(driver.box()->popup);
    // The items are listed without separators and chosen by counting from 1: 2 is "&Change" and 5
    // is "&Query". Select and Toolbox are absent because their buttons are zero in the standard
    // set-up.
    EXPECT_EQ(driver.box()->items,
              (std::vector<std::string>{"&Insert", "&Change", "&Delete", "&Print", "&Query"}));
    driver.choose(2);
    driver.run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, cl::request::change);
    EXPECT_EQ(key_of(calls[0].record), highlighted_key()) << "the row clicked on";

    // An item after the separator: "&Query" does what the query button does.
    w.click(40, 40, true);
    driver.choose(5);
    driver.run();
    ASSERT_TRUE(driver.has_window(cl::ExampleQueryWindow::title));
    auto q = driver.window(cl::ExampleQueryWindow::title);
    q.press(q.find("Cancel"));
    EXPECT_FALSE(driver.has_window(cl::ExampleQueryWindow::title));
    EXPECT_EQ(browser->filter_text(), "slt:lastname = ''");
    w.press(close);
}

TEST_F(BrowseTest, AQueryNarrowsTheListAndTheWholeFilterIsHandedOver) {
    fill(300);
    // Added before start, to the same query object that the browse is given.
    query.add_field("UPPER(SLT:RESOURCE)", "Resource", "@s20");
    start();
    auto w = driver.window("Open Slots");
    w.press(query_button);
    auto q = driver.window(cl::ExampleQueryWindow::title);
    q.pick(2, 7); // "Begins with"
    q.type(3, "delta 1");
    q.press(q.find("OK"));
    EXPECT_FALSE(driver.has_window(cl::ExampleQueryWindow::title));
    ASSERT_FALSE(browser->page().empty());
    for (const views::Row& r : browser->page()) {
        // The text "delta 1" also fits "Delta 10", "Delta 11" and "Delta 12", so only the first
        // seven characters are compared. The empty last name shows that the query was joined to
        // the standard filter and did not replace it.
        EXPECT_EQ(text(slot_of(r).resource).substr(0, 7), "Delta 1");
        EXPECT_EQ(text(slot_of(r).last_name), "");
    }
    // The value appears in upper case here, where the field's expression is UPPER(...). The saved
    // query on the plain column SLT:RESOURCE keeps "echo" as it was given. INSTRING giving 1 means
    // that the text stands at the very start.
    EXPECT_EQ(browser->filter_text(),
              "slt:lastname = '' AND ((INSTRING('DELTA 1', UPPER(SLT:RESOURCE), 1, 1) = 1))");
    w.press(close);
}

TEST_F(BrowseTest, SavedQueriesAreOfferedInThePopUpMenu) {
    fill(300);
    cl::SettingsFile settings;
    settings.set_up((folder / "halvorin.ini").string());
    customise = [&](cl::ListBrowser& b) {
        query.set_up("Slots", &settings);
        // Works because customise runs after the columns were added: the three columns of the list
        // become three fields, each with its column's title and picture. The saved query refers to
        // its field by that title, "Resource".
        b.query_fields_from_columns(query);
        ASSERT_EQ(query.fields().size(), 3u);
        EXPECT_EQ(query.fields()[2].expression, "SLT:RESOURCE");
        EXPECT_EQ(query.fields()[2].title, "Resource");
        EXPECT_EQ(query.fields()[2].picture, "@s20");
        ASSERT_TRUE(
            query.save({"Echo & co", {{"Resource", cl::QueryOperator::begins_with, "echo"}}}));
    };
    start();
    auto w = driver.window("Open Slots");
    w.click(40, 40, true);
    ASSERT_TRUE(driver.box());
    auto items = driver.box()->items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[4], "&Query");
    EXPECT_EQ(items[5], "Load Query Echo && co") << "a name's & is shown, not an access key";
    driver.choose(6);
    driver.run();
    EXPECT_EQ(browser->filter_text(),
              "slt:lastname = '' AND ((INSTRING('echo', SLT:RESOURCE, 1, 1) = 1))");
    ASSERT_FALSE(browser->page().empty());
    for (const views::Row& r : browser->page()) {
        EXPECT_EQ(text(slot_of(r).resource).substr(0, 4), "echo");
    }
    w.press(close);
}

TEST_F(BrowseTest, TheTabsOfASheetChooseTheOrderAndStayOnTheRecord) {
    const int n = 600;
    fill(n);
    customise = [](cl::ListBrowser& b) {
        // Joins the date order as the second one. Tabs count from 1 and orders from 0, so tab 2
        // selects order 1, which brings its own seeker and scale.
        b.add_order(views::Order{by_resource, {}},
                    std::make_unique<cl::FirstCharSeeker>("SLT:RESOURCE"),
                    std::make_unique<cl::TextThumbScale>("SLT:RESOURCE"));
        b.set_sheet(sheet);
    };
    start(SeekerKind::first_char, by_date);
    auto by_res = expected(n, by_resource);
    auto w = driver.window("Open Slots");
    w.pick(list, 4);
    std::string chosen = highlighted_key();
    w.tab(sheet, 2);
    EXPECT_EQ(browser->order(), 1);
    EXPECT_EQ(highlighted_key(), chosen) << "the same record in the new order";
    auto at = std::find(by_res.begin(), by_res.end(), chosen);
    ASSERT_NE(at, by_res.end());
    EXPECT_EQ(page_keys().front(), *at) << "listed from the record on";
    // Holds because the chosen row, slot 4 "echo 4", still has more than a page of echo and Golf
    // rows after it, so the new page can start with it and be full.
    EXPECT_EQ(page_keys().back(), *(at + browser->page_size() - 1));

    // The second order's own seeker and thumb scale.
    w.focus(list);
    w.key(ui::keys::letter('D'));
    EXPECT_EQ(text(slot_of(*browser->current()).resource).substr(0, 5), "Delta");
    const int delta = browser->thumb();
    // With A as 0 and three letters read as a number in base 26, "ALP" is 301, "DEL" 2143 and
    // "GOL" 4431. The thumb is 1842 of 4130, 44.6 percent, cut to 44.
    EXPECT_EQ(delta, 44) << "\"DEL\" between the list's \"ALP\" and \"GOL\" over 26 letters";
    // Place 40 is about 1953 on that scale, close to "CXD". This lies after the Charlie rows and
    // before the Delta ones, so the first row at or after it is again a Delta.
    run_in_thread([](cl::ListBrowser& b) { EXPECT_TRUE(b.move_to_thumb(40)); });
    EXPECT_EQ(text(slot_of(*browser->current()).resource).substr(0, 5), "Delta");
    w.key(ui::keys::home);
    EXPECT_EQ(browser->thumb(), 0) << "\"Alpha\" lies at the start";

    w.tab(sheet, 1);
    EXPECT_EQ(browser->order(), 0);
    EXPECT_EQ(page_keys().front(), highlighted_key());
    w.press(close);
}

TEST_F(BrowseTest, RowIconsFollowTheRecord) {
    fill(20);
    customise = [](cl::ListBrowser& b) {
        b.set_icons({"~mark.ico", "~openfold.ico"});
        // Clears the filter so that booked slots are listed too. Row i is then slot i, which lets
        // the loop work out the icon from the index alone.
        b.set_filter("");
    };
    start();
    auto w = driver.window("Open Slots");
    auto icons = w.row_icons(list);
    ASSERT_FALSE(icons.empty());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(icons[i], i % 5 == 0 ? "~mark.ico" : "~openfold.ico") << i;
    }
    w.press(close);
}

TEST_F(BrowseTest, CalledToSelectItOffersSelectAndHandsTheRecordBack) {
    fill(50);
    customise = [](cl::ListBrowser& b) {
        // Being called to select changes what a double click does: it chooses the row and closes
        // the browse instead of calling the change form.
        b.set_request(cl::request::select);
        cl::BrowseButtons buttons = b.buttons();
        buttons.select = select;
        b.set_buttons(buttons);
    };
    start();
    auto keys = expected(50, by_date);
    auto w = driver.window("Open Slots");
    w.pick(list, 3);
    w.click(40, 40, true);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->items.back(), "&Select");
    driver.choose(0);
    driver.run();
    w.double_click(list, 4);
    EXPECT_EQ(host.closed_with, cl::response::completed);
    EXPECT_FALSE(driver.has_window("Open Slots"));
    // The window has gone and browser is null, so the record can only be checked in the copy taken
    // after the double click.
    EXPECT_EQ(key_of(slot_of(buffer)), keys[3]);
}

TEST_F(BrowseTest, TheToolboxWindowActsOnTheBrowse) {
    fill(100);
    customise = [](cl::ListBrowser& b) {
        cl::BrowseButtons buttons = b.buttons();
        // The Toolbox item is offered only when the browse has such a button, and comes last, so
        // the number of items is also its number in the menu.
        buttons.toolbox = toolbox;
        b.set_buttons(buttons);
    };
    start();
    auto keys = expected(100, by_date);
    auto w = driver.window("Open Slots");
    w.click(40, 40, true);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->items.back(), "&Toolbox");
    driver.choose(static_cast<int>(driver.box()->items.size()));
    driver.run();
    ASSERT_TRUE(driver.has_window("Browse Actions"));
    EXPECT_TRUE(w.accepts_input()) << "the browse goes on while the toolbox is open";
    auto t = driver.window("Browse Actions");
    // The toolbox numbers its buttons as the toolbar does, so the same constants serve as control
    // numbers in its window.
    t.press(cl::toolbar::last);
    EXPECT_EQ(highlighted_key(), keys.back());
    t.press(cl::toolbar::first);
    t.press(cl::toolbar::down);
    EXPECT_EQ(highlighted_key(), keys[1]);
    w.press(toolbox); // already open: no second one
    auto titles = driver.titles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Browse Actions"), 1);
    w.press(close);
    EXPECT_FALSE(driver.has_window("Browse Actions")) << "closes with the browse";
}

TEST(ThumbScales, TextAndNumberPlaces) {
    cl::TextThumbScale letters("F");
    EXPECT_EQ(letters.percent_of_text(""), 0);
    EXPECT_EQ(letters.percent_of_text("a"), 0);
    EXPECT_EQ(letters.percent_of_text("ZZZ"), 100);
    EXPECT_EQ(letters.percent_of_text("zzzzzz"), 100);
    // N is 13 counted from A as 0, and 13 of 26 is half. Case is ignored, and letters beyond those
    // the scale weighs do not push a text past 100.
    EXPECT_EQ(letters.percent_of_text("n"), 50);
    int last = 0;
    // The names are in the order a list without regard to case has them. The thumb must not step
    // back on the way down, not even at the apostrophe in "o'brien", which is outside the
    // alphabet.
    for (const char* t : {"Adams", "baker", "Clark", "Miller", "o'brien", "Smith", "Young"}) {
        int p = letters.percent_of_text(t);
        EXPECT_GE(p, last) << t;
        last = p;
    }
    // value_at gives a text at or before the place.
    EXPECT_LE(letters.percent_of_text(std::get<std::string>(letters.value_at(37))), 37);
    EXPECT_GE(letters.percent_of_text(std::get<std::string>(letters.value_at(37))), 35);

    cl::TextThumbScale digits("F", cl::TextThumbScale::Alphabet::letters_and_digits);
    EXPECT_LT(digits.percent_of_text("9"), digits.percent_of_text("A"));
    EXPECT_EQ(digits.percent_of_text("0"), 0);

    // Over a list's own range: the places spread between its first and last values, past
    // what both begin with; a place maps back to the text a locator finds it at.
    cl::TextThumbScale days("F", cl::TextThumbScale::Alphabet::digits);
    // The shared start "8145" does not count, and neither does the trailing blank, so the places
    // run from 3 to 7: "81454" is 1 of 4, 25 percent. Texts outside the range are held to the
    // ends, "7000" to 0 and "9" to 100.
    days.set_range("81453", "81457 ");
    struct DayCase {
        const char* text;
        int percent;
    };
    for (const DayCase& c : {DayCase{"81453", 0}, DayCase{"81454", 25}, DayCase{"81455", 50},
                             DayCase{"81457", 100}, DayCase{"7000", 0}, DayCase{"9", 100}})
        EXPECT_EQ(days.percent_of_text(c.text), c.percent) << c.text;
    EXPECT_EQ(std::get<std::string>(days.value_at(50)), "81455");
    EXPECT_EQ(std::get<std::string>(days.value_at(75)), "81456");
    // Place 0 yields just the shared start, which sorts before "81453", so a search for the first
    // row at or after it finds the head of the list.
    EXPECT_EQ(std::get<std::string>(days.value_at(0)), "8145") << "at or before the first day";
    cl::TextThumbScale names("F");
    names.set_range("Adams", "young");
    last = 0;
    for (const char* t : {"Adams", "baker", "Clark", "Miller", "o'brien", "Smith", "Young"}) {
        int p = names.percent_of_text(t);
        EXPECT_GE(p, last) << t;
        last = p;
    }
    EXPECT_EQ(last, 100);
    for (int p : {10, 37, 50, 90}) {
        // Going to a text and back may lose up to one percent through rounding but must not gain:
        // a locator looks for the first row at or after the text, so a text beyond the place could
        // skip rows.
        const int back = names.percent_of_text(std::get<std::string>(names.value_at(p)));
        EXPECT_LE(back, p);
        EXPECT_GE(back, p - 1);
    }
    cl::TextThumbScale one("F");
    // The ends differ only in case and so count as the same text, which leaves a range of zero
    // width.
    one.set_range("Smith", "SMITH");
    EXPECT_EQ(one.percent_of_text("Smith"), 0) << "a list of one name: no division by zero";

    // Numbers are placed in proportion: 82050 is 50 of 100, values outside the range are held to 0
    // or 100, and place 25 maps back to 82025.
    cl::NumberThumbScale dates("F", 82000, 82100);
    EXPECT_EQ(dates.percent_of_number(82050), 50);
    EXPECT_EQ(dates.percent_of_number(81000), 0);
    EXPECT_EQ(dates.percent_of_number(90000), 100);
    EXPECT_EQ(std::get<std::int64_t>(dates.value_at(25)), 82025);
    cl::NumberThumbScale empty("F");
    EXPECT_EQ(empty.percent_of_number(5), 0) << "no range: no division by zero";
}

} // namespace
