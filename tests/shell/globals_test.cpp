/*
 * Checks the shell's global values: what they hold after load_globals, which of them belong to one
 * thread, how long texts are cut and how a number is reached by name. Tests that change texts or
 * request state call load_globals again at the end, so that nothing is left over for the next one.
 */
#include "platform/runtime/runtime.h"
#include "shell/globals.h"

#include <gtest/gtest.h>

namespace {

using namespace halvorin::shell;

TEST(Globals, StartAtTheirLoadTimeValues) {
    load_globals();
    EXPECT_EQ(std::string(OperatorRealName.data(), 20), std::string(20, ' '));
    EXPECT_EQ(std::string(OperatorAdmin.data(), 1), " "); // neither "Y" nor "N"
    EXPECT_EQ(clipped(OperatorAdmin), "");
    EXPECT_EQ(FltDates, 0);
    EXPECT_TRUE(QueryFilterText.empty());
    EXPECT_EQ(PendingRequest(), 0);
    EXPECT_EQ(PendingResponse(), 0);
    EXPECT_EQ(PendingVcrRequest(), 0);
}

TEST(Globals, ANewThreadHasItsOwnRequestStateAndSharesTheRest) {
    load_globals();
    PendingRequest() = 2;
    PendingResponse() = 1;
    PendingVcrRequest() = 2008;
    assign(OperatorRealName, "Pat Doe");
    int request = -1, response = -1, vcr = -1;
    std::string name;
    platform::runtime::start([&] {
        request = PendingRequest();
        response = PendingResponse();
        vcr = PendingVcrRequest();
        name = std::string(clipped(OperatorRealName));
        PendingRequest() = 4;
        assign(OperatorAdmin, "Y");
    });
    // The started body writes to the locals above by reference, so it has to run before they are
    // compared; until then the three numbers are still -1.
    platform::runtime::run_ready();
    EXPECT_EQ(request, 0);
    EXPECT_EQ(response, 0);
    EXPECT_EQ(vcr, 0);
    EXPECT_EQ(name, "Pat Doe");
    EXPECT_EQ(PendingRequest(), 2); // the other thread's request stayed its own
    EXPECT_EQ(clipped(OperatorAdmin), "Y");
    load_globals();
}

TEST(Globals, FilterTextsAreCutToTheirCapacity) {
    set_query_filter_text(std::string(2500, 'x'));
    EXPECT_EQ(QueryFilterText.size(), 1999u);
    assign(PostingStatus, "Please Wait... and some more text");
    // Twenty characters are kept: "Please Wait..." takes 14, which leaves room for " and s".
    EXPECT_EQ(clipped(PostingStatus), "Please Wait... and s");
    load_globals();
}

TEST(Globals, FltDatesIsBoundByNameAndStaysPutDuringAView) {
    const auto& names = global_names();
    auto ref = names.resolve("fltdates");
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->per_record);
    FltDates = 72687;
    EXPECT_EQ(names.value(ref->id).as_number(), 72687);
    FltDates = 0;
}

} // namespace
