// The administrator's road: the schedule posted through the administrative menu is in the
// slots file, and the setup is stored posted.

#include "posting_road.h"

namespace {

using PostingRoad = posting_road::Road;

TEST_F(PostingRoad, AnAdministratorDescribesAScheduleAndPostsIt) {
    auto frame = log_on();
    post_a_schedule(frame);
    end_program(frame);
    expect_posted(0);
}

} // namespace
