/*
 * Keeps one process-wide frame context and answers from it, falling back to local request values
 * or a local error reporter where the context supplies none.
 */
#include "platform/classlib/window_controller_context.h"

#include "platform/runtime/runtime.h"

#include <utility>

namespace platform::classlib {
namespace {

FrameContext& context_storage() {
    static FrameContext context;
    return context;
}

struct LocalRequestState {
    std::uint8_t request = 0;
    std::uint8_t response = 0;
    std::int32_t vcr_request = 0;
};

} // namespace

// Replaces the whole context, so a member left empty brings its fallback back.
void set_frame_context(FrameContext context) {
    context_storage() = std::move(context);
}

const FrameContext& frame_context() {
    return context_storage();
}

RequestRefs request_state() {
    if (const auto& get = context_storage().request_state) {
        return get();
    }
    auto& s = runtime::local<LocalRequestState>();
    return {s.request, s.response, s.vcr_request};
}

ErrorReporter& frame_errors() {
    // Only a pointer is held, so the program's reporter must outlive its use here.
    if (ErrorReporter* e = context_storage().errors) {
        return *e;
    }
    static ErrorReporter own;
    // Set up on first need, not at program start.
    if (!own.is_set_up()) {
        own.set_up();
    }
    return own;
}

} // namespace platform::classlib
