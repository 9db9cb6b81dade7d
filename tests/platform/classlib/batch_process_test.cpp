// BatchProcess on its own: slices over a real data file, the progress estimates, and the
// pacing of records per tick.

#include "platform/classlib/batch_process.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/db/file.h"
#include "platform/views/view.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace db = platform::db;
namespace views = platform::views;
using platform::classlib::BatchProcess;
using platform::classlib::Level;
using platform::classlib::NumberThumbScale;
using platform::classlib::TextThumbScale;
using platform::classlib::TickPacer;

struct Item {
    char name[20];
    std::int32_t number;
    char group[10];
};

const db::Layout& item_layout() {
    static const db::Layout layout =
        db::make_layout<Item>("ITM", {db::string_field("ITM:NAME", &Item::name),
                                      db::long_field("ITM:NUMBER", &Item::number),
                                      db::string_field("ITM:GROUP", &Item::group)});
    return layout;
}

enum { by_name, by_number };

struct Items : ::testing::Test {
    std::filesystem::path folder;
    std::unique_ptr<db::File> file;

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-batch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        db::FileDefinition d;
        d.disk_name = (folder / "items.tps").string();
        d.layout = &item_layout();
        d.keys = {{"ITM:NAMEKEY", {"ITM:NAME"}, false, "Itm:NameKey"},
                  {"ITM:NUMBERKEY", {"ITM:NUMBER"}, true, "Itm:NumberKey"}};
        file = std::make_unique<db::File>(d);
        ASSERT_TRUE(file->create().ok());
        ASSERT_TRUE(file->open().ok());
    }

    void TearDown() override {
        file->close_all();
        file.reset();
        std::filesystem::remove_all(folder);
    }

    // Numbers 1..n in a scrambled record order; names "Item 00001" ...; groups by tens.
    void fill(int n) {
        const db::Layout& l = item_layout();
        for (int i = 0; i < n; ++i) {
            int number = (i * 7919) % n + 1;
            file->clear_record();
            char name[16];
            std::snprintf(name, sizeof name, "Item %05d", number);
            l.set_text(0, file->record(), name);
            l.set_number(1, file->record(), number);
            l.set_text(2, file->record(), "G" + std::to_string(number / 10));
            ASSERT_TRUE(file->append().ok());
        }
        ASSERT_TRUE(file->build_keys().ok());
    }

    int number_in_buffer() { return static_cast<int>(item_layout().number(1, file->record())); }
};

// Counts what it is given, and can stop or skip.
struct Counter : BatchProcess {
    std::vector<int> numbers;
    int stop_at = 0;
    int skip_odd = false;
    Level on_record() override {
        int n = static_cast<int>(item_layout().number(1, file().record()));
        if (stop_at != 0 && n == stop_at) {
            return Level::cancel;
        }
        if (skip_odd && n % 2 == 1) {
            return Level::notice;
        }
        numbers.push_back(n);
        return BatchProcess::on_record();
    }
};

// Runs slices of `batch` until the pass ends or stops; the progress after each slice.
std::vector<int> run(Counter& p, int batch) {
    std::vector<int> progress;
    p.open();
    while (!p.ended()) {
        p.begin_slice(batch);
        bool stopped = false;
        while (p.next() == Level::benign) {
            Level l = p.on_record();
            if (l != Level::benign && l != Level::notice) {
                stopped = true;
                break;
            }
        }
        progress.push_back(p.percent());
        if (stopped) {
            return progress;
        }
    }
    p.finish();
    progress.push_back(p.percent());
    return progress;
}

TEST_F(Items, EveryRecordOnceInViewOrderWhateverTheSliceSize) {
    fill(2500);
    for (int batch : {1, 7, 2500, 2501, 10000}) {
        SCOPED_TRACE(batch);
        views::View view(*file, views::Order{by_number, {}});
        Counter p;
        p.set_up(view, *file);
        std::vector<int> progress = run(p, batch);
        ASSERT_EQ(p.numbers.size(), 2500u);
        for (int i = 0; i < 2500; ++i) {
            ASSERT_EQ(p.numbers[static_cast<std::size_t>(i)], i + 1);
        }
        EXPECT_EQ(p.records_processed(), 2500);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 100);
        EXPECT_EQ(p.percent_text(), "100% Completed");
    }
}

TEST_F(Items, ProcessFilterSelectsAndABadOneSelectsNothing) {
    fill(300);
    views::View view(*file, views::Order{by_name, {}});
    Counter p;
    p.set_up(view, *file);
    p.set_filter("itm:number <= 30 and itm:group <> 'G2'");
    run(p, 8);
    std::vector<int> expected;
    for (int n = 1; n <= 30; ++n) {
        if (n / 10 != 2) {
            expected.push_back(n);
        }
    }
    EXPECT_EQ(p.numbers, expected);
    EXPECT_TRUE(p.filter_status().ok);

    Counter bad;
    bad.set_up(view, *file);
    bad.set_filter("itm:number <= (");
    run(bad, 8);
    EXPECT_FALSE(bad.filter_status().ok);
    EXPECT_TRUE(bad.numbers.empty());
    EXPECT_EQ(bad.records_delivered(), 0);
}

TEST_F(Items, AnEmptySelectionDeliversNothing) {
    views::View view(*file, views::Order{by_name, {}});
    Counter p;
    p.set_up(view, *file);
    p.open();
    p.begin_slice(10);
    EXPECT_EQ(p.next(), Level::notice);
    EXPECT_TRUE(p.ended());
    EXPECT_EQ(p.records_delivered(), 0);
}

TEST_F(Items, StopAndSkipFromOnRecord) {
    fill(100);
    views::View view(*file, views::Order{by_number, {}});
    Counter stopping;
    stopping.set_up(view, *file);
    stopping.stop_at = 41;
    run(stopping, 16);
    EXPECT_EQ(stopping.numbers.size(), 40u);
    EXPECT_LT(stopping.percent(), 100);

    Counter skipping;
    skipping.set_up(view, *file);
    skipping.skip_odd = true;
    run(skipping, 16);
    EXPECT_EQ(skipping.numbers.size(), 50u);
    EXPECT_EQ(skipping.records_delivered(), 100);
}

// A record changed between two slices is taken as the file holds it when reached.
TEST_F(Items, EachSliceReadsTheFileAfresh) {
    fill(40);
    views::View view(*file, views::Order{by_number, {}});
    Counter p;
    p.set_up(view, *file);
    p.open();
    p.begin_slice(10);
    while (p.next() == Level::benign) {
        p.on_record();
    }
    ASSERT_EQ(p.numbers.back(), 10);
    // Another window renumbers record 20 to 5000 and deletes record 11.
    for (int n : {20, 11}) {
        file->clear_record();
        item_layout().set_number(1, file->record(), n);
        ASSERT_TRUE(file->get(by_number).ok());
        if (n == 20) {
            item_layout().set_number(1, file->record(), 5000);
            ASSERT_TRUE(file->put().ok());
        } else {
            ASSERT_TRUE(file->erase().ok());
        }
    }
    while (!p.ended()) {
        p.begin_slice(10);
        while (p.next() == Level::benign) {
            p.on_record();
        }
    }
    EXPECT_EQ(std::count(p.numbers.begin(), p.numbers.end(), 11), 0);
    EXPECT_EQ(std::count(p.numbers.begin(), p.numbers.end(), 20), 0);
    EXPECT_EQ(p.numbers.back(), 5000);
    EXPECT_EQ(p.numbers.size(), 39u);
}

// The three ways of estimating: a given count, a step field, the share of records read.
TEST_F(Items, ProgressEstimates) {
    fill(1000);
    struct Case {
        const char* name;
        int order;
        std::int64_t count;
        int step; // 0 none, 1 number scale on ITM:NUMBER, 2 text scale on ITM:NAME
    };
    for (const Case& c :
         {Case{"count", by_number, 1000, 0}, Case{"number scale", by_number, 0, 1},
          Case{"text scale", by_name, 0, 2}, Case{"records read", db::physical_order, 0, 0}}) {
        SCOPED_TRACE(c.name);
        views::View view(*file, views::Order{c.order, {}});
        Counter p;
        p.set_up(view, *file, c.count);
        NumberThumbScale numbers("ITM:NUMBER");
        TextThumbScale names("ITM:NAME", TextThumbScale::Alphabet::letters_and_digits);
        if (c.step == 1) {
            p.set_step(numbers);
        } else if (c.step == 2) {
            p.set_step(names);
        }
        std::vector<int> progress = run(p, 100);
        ASSERT_EQ(p.numbers.size(), 1000u);
        ASSERT_EQ(progress.size(), 12u); // ten slices, the one that finds the end, the finish
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        // Halfway through, the estimate is near the half (a text scale places by the
        // characters, not by the records); it is 100 only at the end.
        if (c.step != 2) {
            EXPECT_NEAR(progress[4], 50, 6);
        } else {
            EXPECT_GT(progress[4], 0);
        }
        EXPECT_LT(progress[9], 100);
        EXPECT_EQ(progress.back(), 100);
    }
}

TEST(ProgressScales, TextAndNumberBetweenTheEnds) {
    auto text = platform::classlib::text_progress_scale();
    text->set_ends(std::string("Adams"), std::string("Young"));
    EXPECT_EQ(text->percent(std::string("Adams")), 0);
    EXPECT_EQ(text->percent(std::string("young")), 100);
    EXPECT_NEAR(text->percent(std::string("Mills")), 50, 8);
    EXPECT_LT(text->percent(std::string("Baker")), text->percent(std::string("Brown")));
    // The shared start of both ends does not count.
    text->set_ends(std::string("Room 100"), std::string("Room 199"));
    EXPECT_NEAR(text->percent(std::string("Room 150")), 50, 6);
    // Equal ends: no way between them.
    text->set_ends(std::string("Same"), std::string("Same"));
    EXPECT_EQ(text->percent(std::string("Same")), 0);

    auto number = platform::classlib::number_progress_scale();
    number->set_ends(std::int64_t{80000}, std::string("80100")); // dates kept as digits too
    EXPECT_EQ(number->percent(std::int64_t{80025}), 25);
    EXPECT_EQ(number->percent(std::string("80100")), 100);
    EXPECT_EQ(number->percent(std::int64_t{79000}), 0);
}

TEST(TickPacer, FollowsTheTimeATickTakes) {
    using std::chrono::milliseconds;
    TickPacer pacer(milliseconds(40), 25, 5000);
    EXPECT_EQ(pacer.batch(), 25);
    // Fast ticks: at most doubling per tick, up to the cap.
    std::vector<int> batches;
    for (int i = 0; i < 12; ++i) {
        pacer.took(milliseconds(1), pacer.batch());
        batches.push_back(pacer.batch());
    }
    EXPECT_EQ(batches[0], 50);
    EXPECT_EQ(batches[1], 100);
    EXPECT_EQ(batches.back(), 5000);
    // A record that takes 10 ms: the batch halves per tick towards four a tick.
    for (int i = 0; i < 20; ++i) {
        pacer.took(milliseconds(10) * pacer.batch(), pacer.batch());
    }
    EXPECT_EQ(pacer.batch(), 4);
    // A record that takes longer than a tick: one a tick, never none.
    pacer.took(milliseconds(500), 4);
    pacer.took(milliseconds(500), 2);
    pacer.took(milliseconds(500), 1);
    EXPECT_EQ(pacer.batch(), 1);
    // The short last tick of a pass tells nothing.
    TickPacer other(milliseconds(40), 100, 5000);
    other.took(milliseconds(1), 3);
    EXPECT_EQ(other.batch(), 100);
}

} // namespace
