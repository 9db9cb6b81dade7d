#pragma once
// What the window frame needs from the program around it: the request state of the calling
// thread, the error reporter and the settings file. The main program fills one FrameContext
// at start-up (set_frame_context); every controller reads it at set-up, so platform code
// never includes the program's own headers.

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/settings_file.h"

#include <cstdint>
#include <functional>

namespace platform::classlib {

// Requests a caller hands to a window procedure, and the responses it gets back.
namespace requests {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t insert = 1;
inline constexpr std::uint8_t change = 2;
inline constexpr std::uint8_t erase = 3; // delete
inline constexpr std::uint8_t select = 4;
} // namespace requests
namespace responses {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t completed = 1;
inline constexpr std::uint8_t cancelled = 2;
} // namespace responses

// The calling thread's PendingRequest, PendingResponse and PendingVcrRequest.
struct RequestRefs {
    std::uint8_t& request;
    std::uint8_t& response;
    std::int32_t& vcr_request;
};

struct FrameContext {
    // The calling thread's request state; empty: the frame keeps one per thread itself.
    std::function<RequestRefs()> request_state;
    ErrorReporter* errors = nullptr;  // AppErrors; null: a reporter of the frame's own
    SettingsFile* settings = nullptr; // AppSettings; null: no geometry saved or restored
};

// Set once by the main program before any window procedure runs.
void set_frame_context(FrameContext context);
const FrameContext& frame_context();

// The calling thread's request state, through the context.
RequestRefs request_state();
// The error reporter of the context (or the frame's own).
ErrorReporter& frame_errors();

} // namespace platform::classlib
