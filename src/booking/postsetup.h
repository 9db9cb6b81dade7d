#pragma once
// Posting a resource setup into open slots of the slots file, and erasing the notice that
// the posting draws on the setup form.
//
//     auto result = postsetup(form, is_new); // the setup in this thread's setups buffer
//     if (result.outcome == PostingOutcome::posted) ... // stored: OK now changes it
//     clearpleasewait(form);                 // at OK
//
// The posting is all or nothing: the slots and the stamped setup are written in one
// transaction over the slots and setups files, after both questions have been answered.

#include "platform/ui/window.h"

#include <cstddef>

namespace halvorin::booking {

enum class PostingOutcome {
    skipped,  // not ticked, no resource, or posted already: only the end texts are shown
    declined, // No to "Are you sure you wish to post?"
    refused,  // the setup cannot be posted as it stands; nothing written, setup unposted
    failed,   // a write failed: everything undone, setup unposted
    posted,   // slots written and the setup stamped, in the file and in the buffer
};

struct PostingResult {
    PostingOutcome outcome = PostingOutcome::skipped;
    // The setup was not yet in the setups file and has been added by the posting, so the
    // form must now save it as a change.
    bool setup_added = false;
    std::size_t slots_written = 0;
    std::size_t clashes_left_out = 0; // slots not written because their unique key was taken
};

// Posts the setup in the calling thread's setups record buffer. `form` is the setup form,
// the thread's current window: its controls are redisplayed and the posting notice is drawn
// on it. Questions are asked before anything is written; no event of the form is taken.
// A new setup (`setup_is_new`) is added with its slots; any other is written over the stored
// record the buffer stands for.
PostingResult postsetup(platform::ui::Window& form, bool setup_is_new);

// Erases the notice drawn at the place of the form's post box.
void clearpleasewait(platform::ui::Window& form);

} // namespace halvorin::booking
