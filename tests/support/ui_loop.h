#pragma once
// A minimal window procedure loop for tests of the ui layer: records every event it takes as
// "Kind control" and ends on close_window, or when `handler` says so.

#include "platform/ui/window.h"

#include <functional>
#include <string>
#include <vector>

namespace halvorin::test {

inline std::string describe(const platform::ui::Event& e) {
    std::string s(platform::ui::event_name(e.kind));
    if (e.control != 0) {
        s += " " + std::to_string(e.control);
    }
    return s;
}

// Runs `w`'s events until close_window (then closes it) or until `handler` returns false.
inline void event_loop(platform::ui::Window& w, std::vector<std::string>& log,
                       const std::function<bool(const platform::ui::Event&)>& handler = {}) {
    while (auto e = w.next_event()) {
        log.push_back(describe(*e));
        if (handler && !handler(*e)) {
            break;
        }
        if (e->kind == platform::ui::EventKind::close_window) {
            w.close();
            break;
        }
    }
}

} // namespace halvorin::test
