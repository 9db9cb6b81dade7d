#pragma once
// The program's global state: the error reporter, the settings file, the operator state, the
// per-thread request state, the report and query state and the posting texts.
//
// Shared by every thread (only one runs at a time, but a value may change between two
// events of a window): AppErrors, AppSettings, the operator state, FltDates,
// QueryFilterText, PostingStatus, PostingNotice. Each thread has its own request state,
// starting at 0.

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/settings_file.h"
#include "platform/expr/binding.h"
#include "platform/format/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvorin::shell {

// STRING(n): fixed width, blank padded.
template <std::size_t N>
using FixedText = std::array<char, N>;

template <std::size_t N>
constexpr FixedText<N> blank_text() {
    FixedText<N> t{};
    t.fill(' ');
    return t;
}

// The text without its trailing blanks.
template <std::size_t N>
std::string_view clipped(const FixedText<N>& t) {
    std::string_view s(t.data(), N);
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Stores `value` cut (never inside a character) or blank-padded to the width.
template <std::size_t N>
void assign(FixedText<N>& t, std::string_view value) {
    t.fill(' ');
    value.copy(t.data(), platform::format::utf8_fit(value, N));
}

extern platform::classlib::ErrorReporter AppErrors;
extern platform::classlib::SettingsFile AppSettings;

// Operator state, written only by the logon window.
extern FixedText<20> OperatorLogon;    // the text typed at logon
extern FixedText<20> OperatorRealName; // blank: nobody is logged on
extern FixedText<1> OperatorAdmin;     // "Y", "N", or one blank until someone logs on

// Request state of the calling thread: 1 insert, 2 change, 3 delete, 4 select, 0 nothing;
// the response 1 completed, 2 cancelled, 0 nothing set; the record-navigation request.
std::uint8_t& PendingRequest();
std::uint8_t& PendingResponse();
std::int32_t& PendingVcrRequest();

// The date chosen for the daily schedule reports (a day serial, 0 none).
extern std::int32_t FltDates;

// The filter a query browse hands to its report: at most 1999 characters.
inline constexpr std::size_t query_filter_capacity = 1999;
extern std::string QueryFilterText;
void set_query_filter_text(std::string_view text); // cut to the capacity

// Posting texts of the setup form.
extern FixedText<20> PostingStatus;
extern FixedText<20> PostingNotice;

// The globals bound for filter expressions by name ("FltDates"), which stay put while a
// view reads records.
const platform::expr::Binding& global_names();

// Puts every shared global back to its load-time value (the program's start; tests).
void load_globals();

} // namespace halvorin::shell
