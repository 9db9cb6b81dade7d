// A slots file made with the small pages of before: the program opens it, posts a schedule
// into it and books a posted slot through F5, and the file keeps its pages until the key
// rebuild converts it.

#include "booking/browsedates.h"
#include "booking/updateintdate.h"
#include "posting_road.h"

#include <fstream>
#include <string>

namespace {

namespace data = halvorin::data;
namespace db = platform::db;
namespace bd = halvorin::booking::browsedates_window;
namespace bf = halvorin::booking::booking_form;
using posting_road::tue_2_jan_2024;

// The page size of a data file, from its header.
int page_size_of(const char* path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[18] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const int size = header[16] << 8 | header[17];
    return size == 1 ? 65536 : size;
}

// The time and resource columns of the rows the list shows.
std::vector<std::string> shown(platform::ui::testing::WindowProbe& browse) {
    std::vector<std::string> out;
    for (const auto& row : browse.rows(bd::list))
        out.push_back(row.at(0) + " " + row.at(2) + " " + row.at(4));
    return out;
}

class SmallPages : public posting_road::Road {
protected:
    void SetUp() override {
        Road::SetUp();
        db::FileDefinition made_before = data::dates_definition();
        made_before.page_size = 4096;
        db::File dates(made_before);
        ASSERT_TRUE(dates.create());
        ASSERT_TRUE(dates.open());
        auto& s = dates.record_as<data::Dates>();
        data::assign(s.resourcename, "Dr. Lind");
        data::assign_digits(s.date, tue_2_jan_2024);
        s.time = 2520001; // 07:00
        data::assign(s.day, "Tue");
        ASSERT_TRUE(dates.add());
        dates.close();
        db::File people(data::people_definition());
        ASSERT_TRUE(people.create());
        ASSERT_TRUE(people.open());
        data::assign(people.record_as<data::People>().lastname, "Young");
        ASSERT_TRUE(people.add());
        people.close();
        db::File reasons(data::reasons_definition());
        ASSERT_TRUE(reasons.create());
        ASSERT_TRUE(reasons.open());
        data::assign(reasons.record_as<data::Reasons>().reason, "Checkup");
        ASSERT_TRUE(reasons.add());
        reasons.close();
        ASSERT_EQ(page_size_of("dates.tps"), 4096);
    }
};

TEST_F(SmallPages, TheSlotsFileOpensTakesAPostingAndABooking) {
    auto frame = log_on();
    post_a_schedule(frame);

    frame.menu(frame.find("Open Dates and Times\tF5 Key"));
    ASSERT_TRUE(driver.has_window(bd::title));
    auto b = driver.window(bd::title);
    const std::vector<std::string> posted = shown(b);
    ASSERT_GE(posted.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(posted.begin(), posted.begin() + 4),
        (std::vector<std::string>{" 1/02/2024 07:00AM Dr. Lind", " 1/02/2024 08:00AM Dr. Smith",
                                  " 1/02/2024 09:00AM Dr. Smith", " 1/02/2024 10:00AM Dr. Smith"}));
    b.pick(bd::list, 2); // 08:00, the first posted slot
    b.press(bd::schedule_button);
    auto f = driver.window("");
    f.pick(bf::lastname_combo, 1); // Young
    f.pick(bf::reason_combo, 1);   // Checkup
    f.press(bf::ok_button);
    fail_on_any_box();
    const std::vector<std::string> after = shown(b);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1], " 1/02/2024 09:00AM Dr. Smith");
    b.press(bd::close_button);
    end_program(frame);

    expect_posted(1);
    const auto slots = posting_road::records_of<data::Dates>(data::dates_definition());
    ASSERT_EQ(slots.size(), 7u);
    EXPECT_EQ(data::clipped(slots[1].resourcename), "Dr. Smith");
    EXPECT_EQ(data::clipped(slots[1].lastname), "Young");
    EXPECT_EQ(data::clipped(slots[1].reason), "Checkup");
    EXPECT_EQ(data::clipped(slots[1].booked), "Y");
    EXPECT_EQ(page_size_of("dates.tps"), 4096);
}

} // namespace
