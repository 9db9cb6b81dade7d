// Every window the program opens, as an administrator meets it: each procedure the menus
// start, and the forms, boxes, queries and report windows it opens in turn. Each one is
// looked at in its own size, dragged larger and maximized: every control that shows has a
// size and stands inside its window, no two meet unless one holds the other, and every fixed
// text, caption, column header and listed value fits its room in the window's font. A
// screenshot of each goes to the test output.

#include "data/records.h"
#include "data/text.h"
#include "modules.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/format/clock.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"
#include "shell/program.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
using namespace halvorin::data;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace uit = platform::ui::testing;

constexpr std::int32_t mon_4_jan_2027 = 82552;
constexpr std::int32_t wed_6_jan_2027 = mon_4_jan_2027 + 2;
constexpr std::int32_t hour = 360000;

template <class R>
void add_records(db::FileDefinition definition, std::vector<std::function<void(R&)>> fills,
                 const char* owner = nullptr) {
    db::File file(std::move(definition));
    if (owner != nullptr) {
        file.set_owner(owner);
    }
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    for (auto& fill : fills) {
        file.clear_record();
        fill(file.record_as<R>());
        ASSERT_TRUE(file.add());
    }
    file.close();
}

// An office with a little of everything: a booked Wednesday slot and open ones, a posted
// setup, people, reasons, resources, a holiday, and an administrator.
void write_office() {
    add_records<Operators>(operators_definition(), {[](Operators& o) {
                               assign(o.operatorlogonname, "Installer1");
                               assign(o.operatorrealname, "Ines Installer");
                               assign(o.admin, "Y");
                           }},
                           "TESTPW");
    add_records<Resources>(resources_definition(), {[](Resources& r) {
                               assign(r.name, "Dr. Smith");
                               assign(r.typeofresource, "Physician");
                               assign(r.generalpurpose, "Checkups");
                           }});
    add_records<People>(people_definition(), {[](People& p) {
                            assign(p.idnumber, "1001");
                            assign(p.firstname, "Ann");
                            assign(p.lastname, "Adams");
                            assign(p.dayphone, "5551234567");
                            assign(p.city, "Springfield");
                            assign(p.state, "IL");
                        }});
    add_records<Reasons>(reasons_definition(), {[](Reasons& r) {
                             assign(r.reason, "Checkup");
                             assign(r.description, "A yearly checkup");
                         }});
    add_records<Holiday>(holiday_definition(), {[](Holiday& h) {
                             assign(h.name, "Founders Day");
                             h.date = mon_4_jan_2027 + 30;
                         }});
    add_records<Setups>(setups_definition(), {[](Setups& s) {
                            assign(s.resourcename, "Dr. Smith");
                            s.fromdate = mon_4_jan_2027;
                            s.todate = mon_4_jan_2027 + 4;
                            s.dailystarttime = 8 * hour + 1;
                            s.dailyendtime = 17 * hour + 1;
                            s.timeinterval = hour / 2 + 1;
                            assign(s.postedtodatefile, "Y");
                            assign(s.recordnumber, "1");
                        }});
    auto slot = [](int hours, const char* last) {
        return std::function<void(Dates&)>([hours, last](Dates& d) {
            assign(d.resourcename, "Dr. Smith");
            assign_digits(d.date, wed_6_jan_2027);
            d.time = hours * hour + 1;
            assign(d.day, "Wed");
            assign(d.lastname, last);
            if (*last != 0) {
                assign(d.firstname, "Ann");
                assign(d.reason, "Checkup");
                assign(d.idnum, "1001");
                assign(d.booked, "Y");
            } else {
                assign(d.setuprecnumber, "1");
            }
        });
    };
    add_records<Dates>(dates_definition(), {slot(9, "Adams"), slot(10, ""), slot(11, "")});
}

bool meet(const uit::PixelBox& a, const uit::PixelBox& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool within(const uit::PixelBox& inner, const uit::PixelBox& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Marks drawn over other controls by design (the calendar's box round the chosen day, a
// rule, an area that only takes clicks) hold no text of their own to hide.
bool marks_others(ui::ControlKind kind) {
    return kind == ui::ControlKind::box || kind == ui::ControlKind::line ||
           kind == ui::ControlKind::region;
}

bool frames_others(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::group:
    case ui::ControlKind::option:
    case ui::ControlKind::panel:
    case ui::ControlKind::box:
    case ui::ControlKind::sheet:
    case ui::ControlKind::region:
        return true;
    default:
        return false;
    }
}

std::string describe(const uit::ShownControl& c) {
    std::ostringstream s;
    s << "control " << c.control << " \"" << c.text.substr(0, 40) << "\" at (" << c.box.x << ","
      << c.box.y << " " << c.box.width << "x" << c.box.height << ")";
    return s.str();
}

// What is wrong with the window as it shows now; empty when nothing is.
std::vector<std::string> layout_faults(const uit::WindowProbe& w) {
    std::vector<std::string> faults;
    const uit::PixelBox client = uit::client_area(w);
    const std::vector<uit::ShownControl> shown = uit::shown_controls(w);
    auto holds = [&](const uit::ShownControl& outer, const uit::ShownControl& inner) {
        for (int h = inner.holder; h != 0;) {
            if (h == outer.control) {
                return true;
            }
            auto up = std::find_if(shown.begin(), shown.end(),
                                   [h](const uit::ShownControl& c) { return c.control == h; });
            h = up == shown.end() ? 0 : up->holder;
        }
        return frames_others(outer.kind) && within(inner.box, outer.box);
    };
    for (const uit::ShownControl& c : shown) {
        if (c.box.width <= 0 || c.box.height <= 0) {
            faults.push_back(describe(c) + " has no size");
        } else if (!within(c.box, client)) {
            faults.push_back(describe(c) + " stands outside the client area " +
                             std::to_string(client.width) + "x" + std::to_string(client.height));
        }
        for (const std::string& text : c.cut) {
            faults.push_back(describe(c) + " cuts \"" + text + "\"");
        }
    }
    // What a frame holds stands inside its border, below its caption or tabs.
    for (const uit::ShownControl& f : shown) {
        if (!frames_others(f.kind) || f.kind == ui::ControlKind::region) {
            continue;
        }
        for (const uit::ShownControl& c : shown) {
            if (&c != &f && holds(f, c) && !within(c.box, f.inner)) {
                faults.push_back(describe(c) + " stands on the border of " + describe(f));
            }
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const uit::ShownControl& a = shown[i];
            const uit::ShownControl& b = shown[j];
            if (meet(a.box, b.box) && !holds(a, b) && !holds(b, a) && !marks_others(a.kind) &&
                !marks_others(b.kind)) {
                faults.push_back(describe(a) + " meets " + describe(b));
            }
        }
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) {
        s += "\n    " + l;
    }
    return s;
}

std::string file_name(std::string s) {
    for (char& c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '-';
        }
    }
    return s;
}

// Walks the windows: opens, looks, screenshots and closes them again.
class Walker {
public:
    explicit Walker(uit::Driver& driver)
        : driver_(driver) {}

    // The windows that opened since `before`, newest last. The frame is not one of them,
    // whatever its title says of a maximized child window.
    std::vector<std::string> opened_since(const std::vector<std::string>& before) const {
        std::vector<std::string> now = driver_.titles();
        std::erase_if(now, [](const std::string& t) { return t.starts_with("Halvorin"); });
        for (const std::string& t : before) {
            auto it = std::find(now.begin(), now.end(), t);
            if (it != now.end()) {
                now.erase(it);
            }
        }
        return now;
    }

    // Looks at the window in its own size, on each of its tabs, dragged larger and
    // maximized.
    void look(const std::string& title, const std::string& name) {
        SCOPED_TRACE("window \"" + title + "\"");
        uit::WindowProbe w = driver_.window(title);
        look_now(w, name);
        for (const uit::ShownControl& c : uit::shown_controls(w)) {
            if (c.kind != ui::ControlKind::sheet) {
                continue;
            }
            for (int t = 2; t <= uit::tab_count(w, c.control); ++t) {
                w.tab(c.control, t);
                look_now(w, name + "-tab" + std::to_string(t));
            }
            w.tab(c.control, 1);
        }
        if (!uit::resizable(w) || uit::maximized(w)) {
            return; // a window reopened maximized was looked at so
        }
        // Larger by as much as the frame leaves room for, as a person drags it.
        const uit::PixelBox before = uit::client_area(w);
        const uit::PixelBox outer = uit::outer_area(w);
        const uit::PixelBox room = uit::frame_client_area();
        const int dx = std::min(150, room.width - outer.x - outer.width);
        const int dy = std::min(90, room.height - outer.y - outer.height);
        if (dx > 10 && dy > 10) {
            uit::drag_size(driver_, w, dx, dy);
            EXPECT_GT(uit::client_area(w).width, before.width) << "dragged larger";
            look_now(w, name + "-larger");
        }
        if (uit::in_frame(w)) {
            frame().menu("T&ile");
            look_now(w, name + "-tiled");
        }
        uit::maximize(driver_, w);
        EXPECT_TRUE(uit::maximized(w));
        look_now(w, name + "-maximized");
        // Back to its own size, so that what it opens next opens as it would at first.
        uit::restore(driver_, w);
        EXPECT_FALSE(uit::maximized(w));
        look_now(w, name);
    }

    void look_at_box(const std::string& name) {
        ASSERT_TRUE(driver_.box());
        SCOPED_TRACE("box \"" + driver_.box()->caption + "\"");
        EXPECT_EQ(uit::cut_box_texts(driver_), std::vector<std::string>{});
        driver_.screenshot(file_name(name));
    }

    // Closes what opened since `before`: boxes answered as a person leaving would, windows
    // by their Cancel or Close button or the close box.
    void close_since(const std::vector<std::string>& before) {
        for (int round = 0; round < 20; ++round) {
            if (auto box = driver_.box()) {
                for (ui::Buttons b :
                     {ui::buttons::no, ui::buttons::cancel, ui::buttons::ignore, ui::buttons::ok}) {
                    if (box->buttons & b) {
                        driver_.answer(b);
                        break;
                    }
                }
                continue;
            }
            std::vector<std::string> left = opened_since(before);
            if (left.empty()) {
                return;
            }
            uit::WindowProbe w = driver_.window(left.back());
            if (!w.accepts_input()) {
                return; // a window of its own thread stands over it
            }
            int cancel = w.find("Cancel");
            if (cancel == 0 || w.hidden(cancel) || !w.enabled(cancel)) {
                cancel = w.find("&Cancel");
            }
            if (cancel != 0 && !w.hidden(cancel) && w.enabled(cancel)) {
                w.press(cancel);
            } else {
                w.close();
            }
        }
        ADD_FAILURE() << "windows left open:" << joined(opened_since(before));
    }

private:
    uit::WindowProbe frame() {
        for (const std::string& t : driver_.titles()) {
            if (t.starts_with("Halvorin")) {
                return driver_.window(t);
            }
        }
        throw std::runtime_error("the frame is gone");
    }

    void look_now(uit::WindowProbe& w, const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(joined(layout_faults(w)), "");
        driver_.screenshot(file_name(name));
    }

    uit::Driver& driver_;
};

// One road through a window: the procedure a menu item starts, then what an administrator
// does in it, each step opening a form, a box, a query or a report: a button pressed by its
// text, "=text" typed into the window's first entry, or "~" to let a process run on.
struct Road {
    const char* name;
    const char* procedure;
    std::vector<std::vector<std::string>> presses; // each: buttons pressed in turn
};

void PrintTo(const Road& r, std::ostream* os) {
    *os << r.name;
}

std::vector<Road> roads() {
    return {
        {"AdminMenu", "AdminMenu", {}},
        {"OpenSlotsByDate",
         "Browsedates",
         {{"Schedule"}, {"Pop-Up Calendar"}, {"Find Combinations of Date, Day, Time, Resources."}}},
        {"OpenSlotsByResource",
         "OpenResources",
         {{"&Schedule"}, {"Pop-Up Calendar"}, {"Find Combinations "}}},
        {"BookedAppointments",
         "changeappts",
         {{"&Change", "Erase Appointment Data?"}, {"&Find By..."}}},
        {"History", "DateHistory", {{"&Insert"}, {"&Change"}, {"&Delete"}, {"Find By..."}}},
        {"Setups",
         "Browsesetup",
         {{"&Insert", "Pop-Up Calendar"},
          {"&Change"},
          {"&Delete -This will also delete corresponding schedule dates."}}},
        {"Operators", "BrowseOpid", {{"&Insert"}, {"&Change"}, {"&Delete"}}},
        {"People",
         "BrowsePeople",
         {{"&Insert"}, {"&Change"}, {"&Delete"}, {"&Select Data"}, {"Print Profile", "~"}}},
        {"Reasons",
         "BrowseReasons",
         {{"&Insert"}, {"&Change"}, {"&Delete"}, {"&Select Data"}, {"Print Report", "~"}}},
        {"Resources",
         "updateresources",
         {{"&Insert"},
          {"&Change"},
          {"&Delete"},
          {"&Select Records First"},
          {"Then Print Report", "~"}}},
        {"Holidays",
         "brwholiday",
         {{"&Insert"},
          {"&Change"},
          {"&Delete"},
          {"&Print Listing", "~", "&Print..."},
          {"&Print Listing", "~", "Save as P&DF..."}}},
        {"AllSlots", "masterdate", {{"&Insert"}, {"&Change"}, {"&Delete"}}},
        {"DailySchedules", "askdate", {{"=01/06/2027", "~"}}},
        {"ShortDailySchedules", "ShortForm", {{"=01/06/2027", "~"}}},
        {"SetupListing", "setsels", {{"Select Data First"}, {"Then Print Report", "~"}}},
        {"UserSelected", "usersel", {{"First Select Data"}, {"Then Print Report", "~"}}},
        {"PostCards", "prepostcards", {{"First Select Records"}, {"Then Print Labels", "~"}}},
        {"Export", "WindowExportFile", {{"Export File"}}},
        {"Import", "preimportpeople", {}},
        {"About", "aboutproc", {}},
        {"AdminAbout", "adminabout", {}},
        {"RebuildSetupKeys", "buildsetup", {}},
        {"RebuildSlotKeys", "builddate", {}},
        {"RebuildResourceKeys", "buildresnames", {}},
        {"RebuildPeopleKeys", "buildpeople", {}},
        {"RebuildReasonKeys", "buildreasons", {}},
        {"RebuildHolidayKeys", "buildholiday", {}},
        {"EmptySlots", "cleanints1", {}},
        {"EmptySetups", "cleansetup", {}},
        {"EmptyOperators", "cleanopid", {}},
        {"EmptyPeople", "cleanpeople", {}},
        {"EmptyReasons", "cleanreason", {}},
        {"EmptyResources", "clearresources", {}},
    };
}

class EveryWindow : public ::testing::TestWithParam<Road> {
protected:
    static void SetUpTestSuite() {
        folder_ = new classlib_test::WorkFolder;
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
        shell::load_globals();
        fmt::set_fixed_clock(mon_4_jan_2027, 8 * hour + 1);
        write_office();
        register_modules();
        driver_ = new uit::Driver;
        timers_ = new uit::ManualTimers; // processes move on only as the walk ticks them
        driver_->start([] { shell::main_program(); });
        auto logon = driver_->window(shell::logon_title);
        Walker walker(*driver_);
        walker.look(std::string(shell::logon_title), "logon");
        logon.type(shell::logon_controls::password_entry, "Nobody");
        walker.look_at_box("logon-incorrect");
        driver_->answer(ui::buttons::ok);
        logon.type(shell::logon_controls::password_entry, "Installer1");
        logon.press(shell::logon_controls::ok_button);
    }

    static void TearDownTestSuite() {
        for (const std::string& t : driver_->titles()) {
            if (t.starts_with("Halvorin")) {
                driver_->window(t).close();
            }
        }
        driver_->run();
        delete timers_;
        timers_ = nullptr;
        delete driver_;
        driver_ = nullptr;
        shell::clear_procedures();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
        delete folder_;
        folder_ = nullptr;
    }

    static classlib_test::WorkFolder* folder_;
    static uit::Driver* driver_;
    static uit::ManualTimers* timers_;
};

classlib_test::WorkFolder* EveryWindow::folder_ = nullptr;
uit::Driver* EveryWindow::driver_ = nullptr;
uit::ManualTimers* EveryWindow::timers_ = nullptr;

TEST_P(EveryWindow, ShowsAllItsControlsApartAndWhole) {
    const Road& road = GetParam();
    ASSERT_EQ(shell::clipped(shell::OperatorAdmin), "Y");
    uit::Driver& driver = *driver_;
    Walker walker(driver);
    const std::vector<std::string> before = driver.titles();
    const char* procedure = road.procedure;
    driver.start([procedure] { shell::run_procedure(procedure); });
    std::vector<std::string> opened = walker.opened_since(before);
    if (opened.empty()) {
        walker.look_at_box(road.name);
        walker.close_since(before);
        return;
    }
    ASSERT_EQ(opened.size(), 1u) << joined(opened);
    const std::string main = opened.back();
    walker.look(main, road.name);
    for (const std::vector<std::string>& presses : road.presses) {
        // Each road starts from the window as it opened, at its own size.
        std::string at = main;
        std::vector<std::string> opened_last{main};
        std::string name = road.name;
        const std::vector<std::string> inside = driver.titles();
        for (const std::string& step : presses) {
            const std::vector<std::string> now = driver.titles();
            // The step acts in the newest of the windows last opened that has its control.
            for (const std::string& t : opened_last) {
                if (step.starts_with('=') || step == "~" || driver.window(t).find(step) != 0) {
                    at = t;
                }
            }
            SCOPED_TRACE(step + " in \"" + at + "\"");
            uit::WindowProbe w = driver.window(at);
            if (step == "~") {
                // A process or report goes on until its next window or box shows.
                for (int i = 0; i < 5000 && walker.opened_since(now).empty() && !driver.box();
                     ++i) {
                    driver.tick();
                }
                name += "-next";
            } else if (step.starts_with('=')) {
                // Typed into the window's first entry.
                const auto shown = uit::shown_controls(w);
                auto entry = std::find_if(shown.begin(), shown.end(), [](const auto& c) {
                    return c.kind == ui::ControlKind::entry;
                });
                ASSERT_NE(entry, shown.end());
                w.type(entry->control, step.substr(1));
                name += "-typed";
            } else {
                const int control = w.find(step);
                ASSERT_NE(control, 0);
                w.press(control);
                name += "-" + step;
            }
            // What a press starts on the timer shows after some ticks.
            for (int i = 0; i < 500 && walker.opened_since(now).empty() && !driver.box(); ++i) {
                driver.tick();
            }
            if (driver.box()) {
                walker.look_at_box(name);
                break;
            }
            const std::vector<std::string> more = walker.opened_since(now);
            ASSERT_FALSE(more.empty()) << "nothing opened";
            for (std::size_t k = 0; k < more.size(); ++k) {
                walker.look(more[k], name + (k + 1 < more.size() ? "-" + std::to_string(k) : ""));
            }
            opened_last = more;
        }
        walker.close_since(inside);
    }
    walker.close_since(before);
}

INSTANTIATE_TEST_SUITE_P(Program, EveryWindow, ::testing::ValuesIn(roads()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
