#pragma once
// `Main`: the program's frame window. It keeps the slots and operators files open for its
// whole life, so a missing operators file ends the program before the frame is shown.

namespace halvorin::shell {

// Runs the frame on the calling thread until it is closed. Leaves PendingResponse set.
void Main();

} // namespace halvorin::shell
