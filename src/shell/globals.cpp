/*
 * Shared globals are plain namespace-scope objects, while the request state sits in a per-thread
 * struct reached through functions that return references, so callers read and assign through the
 * same call.
 */
#include "shell/globals.h"

#include "platform/runtime/runtime.h"

namespace halvorin::shell {

platform::classlib::ErrorReporter AppErrors;
platform::classlib::SettingsFile AppSettings;

FixedText<20> OperatorLogon = blank_text<20>();
FixedText<20> OperatorRealName = blank_text<20>();
FixedText<1> OperatorAdmin = blank_text<1>();

std::int32_t FltDates = 0;
std::string QueryFilterText;

FixedText<20> PostingStatus = blank_text<20>();
FixedText<20> PostingNotice = blank_text<20>();

namespace {

// Grouping the three values in one type lets the accessors below share a single per-thread
// instance.
struct RequestState {
    std::uint8_t request = 0;
    std::uint8_t response = 0;
    std::int32_t vcr_request = 0;
};

} // namespace

std::uint8_t& PendingRequest() {
    return platform::runtime::local<RequestState>().request;
}

std::uint8_t& PendingResponse() {
    return platform::runtime::local<RequestState>().response;
}

std::int32_t& PendingVcrRequest() {
    return platform::runtime::local<RequestState>().vcr_request;
}

void set_query_filter_text(std::string_view text) {
    // The text is copied, so the caller's view need not outlive the call.
    QueryFilterText.assign(platform::format::utf8_prefix(text, query_filter_capacity));
}

const platform::expr::Binding& global_names() {
    // Built once, on the first call; the lambda reads FltDates whenever it is invoked, so later
    // changes show without rebuilding the table.
    static const platform::expr::NameTable names = [] {
        platform::expr::NameTable t;
        t.add(
            "FltDates", [] { return platform::expr::Value::number(FltDates); }, false);
        return t;
    }();
    return names;
}

void load_globals() {
    OperatorLogon = blank_text<20>();
    OperatorRealName = blank_text<20>();
    OperatorAdmin = blank_text<1>();
    FltDates = 0;
    QueryFilterText.clear();
    PostingStatus = blank_text<20>();
    PostingNotice = blank_text<20>();
    // These three resets reach only the calling thread's request state.
    PendingRequest() = 0;
    PendingResponse() = 0;
    PendingVcrRequest() = 0;
}

} // namespace halvorin::shell
