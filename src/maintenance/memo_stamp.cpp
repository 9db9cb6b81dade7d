#include "maintenance/memo_stamp.h"

#include "platform/format/clock.h"
#include "platform/format/picture.h"
#include "shell/globals.h"

#include <string_view>

namespace halvorin::maintenance {

namespace {

std::string formatted(std::string_view picture, double value) {
    auto p = platform::format::Picture::parse(picture);
    return p ? p.value().format(value) : std::string();
}

} // namespace

std::string memo_stamp() {
    return formatted("@D1", platform::format::today()) + " " +
           formatted("@T4", platform::format::clock_time()) +
           ", By:" + std::string(shell::clipped(shell::OperatorRealName)) + ":";
}

} // namespace halvorin::maintenance
