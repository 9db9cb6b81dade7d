// The resizer's layouts: what grows, what moves with which edge, and that controls apart at
// the designed size stay apart at every larger size.

#include "platform/classlib/window_resizer.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace cl = platform::classlib;
namespace ui = platform::ui;

namespace {

bool meet(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

ui::WindowDesc window(int width, int height, std::vector<ui::ControlDesc> controls) {
    ui::WindowDesc d;
    d.at = {0, 0, width, height};
    d.resizable = true;
    d.controls = std::move(controls);
    return d;
}

// A browse as the program's are built: a sheet around the list (both at the top level), the
// buttons under them on the right, a locator entry above on the left.
ui::WindowDesc browse() {
    return window(328, 191,
                  {ui::list({ui::column("Name", 80)}).at_(8, 20, 312, 140),
                   ui::button("&Insert").at_(144, 170, 42, 14),
                   ui::button("&Change").at_(188, 170, 42, 14),
                   ui::sheet({ui::tab("People", {})}).at_(4, 4, 320, 162),
                   ui::button("Close").at_(280, 170, 42, 14)});
}

struct Case {
    const char* name;
    ui::WindowDesc description;
    std::vector<std::pair<int, int>> holds; // (holder, held): these may overlap
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    return {
        {"BrowseWithItsListInASheetBeside", browse(), {{4, 1}}}, // the sheet's tab is 5
        {"ListWithControlsRightOfItAndAPromptBefore",
         window(300, 120,
                {ui::prompt("&Find:").at_(4, 10, 30, 10),
                 ui::list({ui::column("Name", 80)}).at_(40, 8, 180, 100),
                 ui::button("&Insert").at_(226, 8, 40, 14),
                 ui::button("&Change").at_(226, 26, 40, 14), ui::entry("@s10").at_(226, 50, 60, 11),
                 ui::button("Close").at_(226, 94, 40, 14)}),
         {}},
        {"ListInsideATabWithAButtonBelowIt",
         window(250, 160,
                {ui::sheet(
                     {ui::tab("General", {ui::list({ui::column("Name", 80)}).at_(10, 22, 230, 100),
                                          ui::button("&Find").at_(190, 126, 40, 14)})})
                     .at_(4, 4, 242, 140),
                 ui::button("OK").at_(160, 146, 40, 12),
                 ui::button("Cancel").at_(204, 146, 40, 12)}),
         {{1, 3}, {1, 4}}},
        {"FormWithoutAGrowingControl",
         window(200, 90,
                {ui::prompt("&Name:").at_(4, 6, 40, 10), ui::entry("@s20").at_(46, 4, 100, 12),
                 ui::prompt("&City:").at_(104, 22, 30, 10), ui::entry("@s20").at_(136, 20, 60, 12),
                 ui::group("Optional", {ui::entry("@s5").at_(10, 50, 20, 10)}).at_(4, 40, 150, 24),
                 ui::button("OK").at_(110, 70, 40, 14), ui::button("Cancel").at_(154, 70, 40, 14)}),
         {{5, 6}}},
        {"TwoListsOneAboveTheOtherOffset",
         window(300, 200,
                {ui::list({ui::column("A", 40)}).at_(4, 4, 150, 80),
                 ui::list({ui::column("B", 40)}).at_(160, 90, 136, 80),
                 ui::button("Close").at_(250, 180, 44, 14)}),
         {}},
    };
}

class Layouts : public ::testing::TestWithParam<Case> {};

TEST_P(Layouts, ControlsApartAtTheDesignedSizeStayApartAtEveryLargerSize) {
    const Case& c = GetParam();
    cl::WindowResizer resizer(c.description);
    const auto designed = resizer.layout(resizer.min_width(), resizer.min_height());
    auto held = [&](int a, int b) {
        for (auto [holder, inner] : c.holds) {
            if ((a == holder && b == inner) || (a == inner && b == holder)) {
                return true;
            }
        }
        return false;
    };
    for (int grow_x : {0, 1, 37, 400, 1300}) {
        for (int grow_y : {0, 3, 250, 900}) {
            const int width = resizer.min_width() + grow_x;
            const int height = resizer.min_height() + grow_y;
            const auto now = resizer.layout(width, height);
            for (const auto& [a, ra] : now) {
                SCOPED_TRACE("control " + std::to_string(a) + " at " + std::to_string(width) +
                             " x " + std::to_string(height));
                EXPECT_LE(ra.x + ra.width, width);
                EXPECT_LE(ra.y + ra.height, height);
                EXPECT_GE(ra.width, designed.at(a).width);
                for (const auto& [b, rb] : now) {
                    if (a < b && !held(a, b) && !meet(designed.at(a), designed.at(b))) {
                        EXPECT_FALSE(meet(ra, rb)) << "meets control " << b;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowResizer, Layouts, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowResizer, TheListGrowsAndTheButtonsFollowTheEdgesTheyStandBy) {
    cl::WindowResizer r(browse());
    auto big = r.layout(328 + 200, 191 + 100);
    // The list and its sheet keep their margins to the window's edges.
    EXPECT_EQ(big[1].x, 8);
    EXPECT_EQ(big[1].width, 512);
    EXPECT_EQ(big[1].height, 240);
    EXPECT_EQ(big[4].width, 520);
    EXPECT_EQ(big[4].height, 262);
    // The buttons below keep their distance to the bottom and right edges.
    for (int button : {2, 3, 6}) {
        EXPECT_EQ(big[button].y, 270) << button;
        EXPECT_EQ(big[button].width, 42) << button;
    }
    EXPECT_EQ(big[2].x, 344);
    EXPECT_EQ(big[6].x, 480);
    // Never below the designed size.
    auto small = r.layout(100, 50);
    EXPECT_EQ(small[1].width, 312);
    EXPECT_EQ(small[6].x, 280);
}

TEST(WindowResizer, ControlsRightOfAListMoveWithItsEdgeAndThoseBeforeItStay) {
    cl::WindowResizer r(cases()[1].description);
    auto big = r.layout(400, 220);
    EXPECT_EQ(big[1].x, 4);        // the prompt before the list
    EXPECT_EQ(big[2].width, 280);  // the list takes the new width
    EXPECT_EQ(big[2].height, 200); // and the new height
    EXPECT_EQ(big[3].x, 326);      // the buttons right of it
    EXPECT_EQ(big[3].y, 8);        // stay in their rows
    EXPECT_EQ(big[5].x, 326);      // the entry too
    EXPECT_EQ(big[6].y, 194);      // the last one keeps to the bottom
}

TEST(WindowResizer, AListInATabGrowsWithItsSheetAndWhatIsBelowItMovesDown) {
    cl::WindowResizer r(cases()[2].description);
    auto big = r.layout(350, 260);
    EXPECT_EQ(big[1].width, 342); // the sheet
    EXPECT_EQ(big[3].width, 330); // the list inside its tab keeps its margins to the sheet
    EXPECT_EQ(big[3].height, 200);
    EXPECT_EQ(big[4].x, 290); // the button under the list, inside the tab
    EXPECT_EQ(big[4].y, 226);
    EXPECT_EQ(big[5].y, 246); // the buttons under the sheet
}

TEST(WindowResizer, WithNothingToGrowAPromptStaysBesideItsEntry) {
    cl::WindowResizer r(cases()[3].description);
    auto big = r.layout(300, 150);
    // "City" and its entry straddle the middle: they keep together at the right edge.
    EXPECT_EQ(big[4].x - big[3].x, 32);
    EXPECT_EQ(big[4].x, 236);
    EXPECT_EQ(big[1].x, 4); // "Name" keeps to the left
    EXPECT_EQ(big[7].x, 210);
    EXPECT_EQ(big[7].y, 130);     // OK and Cancel keep to the bottom right
    EXPECT_EQ(big[5].width, 150); // a group with nothing growing keeps its size
}

} // namespace
