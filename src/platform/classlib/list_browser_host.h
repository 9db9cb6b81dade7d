#pragma once
// What a browse or a drop combo needs of the window controller it works for: the form call
// of the browse-to-form protocol, and closing the window with a response.

namespace platform::classlib {

// Requests a browse hands to a form, and the responses forms give back.
namespace request {
inline constexpr int insert = 1;
inline constexpr int change = 2;
inline constexpr int erase = 3;
inline constexpr int select = 4;
} // namespace request
namespace response {
inline constexpr int completed = 1;
inline constexpr int cancelled = 2;
} // namespace response

// The frame's toolbar buttons, as a browse's list toolbar target acts on them; a form that
// closes by one of the navigation buttons leaves its number in the record-navigation
// request.
namespace toolbar {
inline constexpr int insert = 2000;
inline constexpr int change = 2001;
inline constexpr int erase = 2002;
inline constexpr int select = 2003;
inline constexpr int last = 2004;
inline constexpr int first = 2005;
inline constexpr int page_down = 2006;
inline constexpr int page_up = 2007;
inline constexpr int down = 2008;
inline constexpr int up = 2009;
inline constexpr int locate = 2010;
inline constexpr int ditto = 2011;
inline constexpr int help = 2012;
} // namespace toolbar

class FormHost {
public:
    virtual ~FormHost() = default;
    // Sets the request state to `request`, runs form `number` on this thread and returns its
    // response (the window controller's call_form).
    virtual int call_form(int number, int request) = 0;
    // Ends the window with a response (a browse called to select a record).
    virtual void close_with(int response) = 0;
};

} // namespace platform::classlib
