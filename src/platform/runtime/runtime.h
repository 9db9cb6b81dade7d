#pragma once
// Program threads: cooperative fibers on the one GUI thread.
//
// Exactly one program thread runs at a time (the runtime-wide lock). A thread gives the
// lock up only by waiting (wait_until), which returns control to the root context; the
// root resumes ready threads one at a time from run_ready(). Nothing here knows Qt: the
// ui layer installs a wake hook that makes its event loop call run_ready() soon.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>

namespace platform::runtime {

using ThreadId = std::uint32_t;

// The root context (the Qt event loop, tests' main) has id 0; program threads start at 1.
inline constexpr ThreadId root_thread = 0;

// Smallest stack a program thread gets, whatever its caller asks for.
inline constexpr std::size_t minimum_stack = 1024 * 1024;

// Inaccessible region below every stack, so that an overflow faults instead of writing into
// the neighbouring mapping (a 4 KiB guard can be jumped over by one large frame).
inline constexpr std::size_t stack_guard = 64 * 1024;

// Starts `procedure` on a new program thread and returns at once. The procedure runs at the
// root's next run_ready(). Returns 0 when the thread could not be made (out of memory or
// address space); callers such as menus may ignore that.
// Called on a program thread it does not switch: the new thread runs later, from the root.
// An exception other than ThreadCancelled that escapes `procedure` is reported on stderr and
// ends that thread only. When the thread ends, its per-thread values are destroyed on it
// (newest first), then its stack is unmapped.
ThreadId start(std::function<void()> procedure, std::size_t stack_bytes = 0);

// The thread now running program code (root_thread outside any program thread).
ThreadId current_thread();

// True while `id` has been started and has not ended.
bool is_alive(ThreadId id);

// Number of program threads alive.
std::size_t live_threads();

// Gives up the lock until `ready()` holds. The thread is resumed only after wake() names it,
// and then re-checks `ready`. Must be called on a program thread, never from inside a
// callback of the toolkit. Throws ThreadCancelled when the program ends while it waits.
// `ready` is checked first: when it already holds, wait_until returns without yielding.
// Throws std::logic_error when called from the root (there is nothing to give the lock to).
void wait_until(const std::function<bool()>& ready);

// While it lives, `leaving` runs on the program thread that made it each time that thread
// gives the lock up (wait_until, pause_for), and `back` each time the thread has it again, so
// that state all threads share can be this thread's whenever it runs. Newer hooks leave first
// and come back last. Made on the root it does nothing. Must end on the thread that made it.
class SwitchHook {
public:
    SwitchHook(std::function<void()> leaving, std::function<void()> back);
    ~SwitchHook();
    SwitchHook(const SwitchHook&) = delete;
    SwitchHook& operator=(const SwitchHook&) = delete;

    void leave() const { leaving_(); }
    void come_back() const { back_(); }

private:
    std::function<void()> leaving_;
    std::function<void()> back_;
    ThreadId thread_;
};

// Marks a waiting thread ready to run. Safe to call from anywhere on the GUI thread,
// including toolkit callbacks; does not run the thread itself. Threads run in the order they
// became ready; waking one already ready keeps its place. Unknown or ended ids are ignored.
void wake(ThreadId id);

// Root only: resumes ready threads, one at a time, until none is ready. Refuses (returns
// false) when called while a program thread runs. Returns true when it ran.
// Pauses that have ended when it is called are resumed too; a pause ending during the call
// waits for the next call (the timer hook is told when).
bool run_ready();

// Called (from wake) whenever a thread became ready, so that the event loop schedules a
// run_ready(). Empty by default.
void set_wake_hook(std::function<void()> hook);

// Gives up the lock for about `delay` (other threads run meanwhile), then goes on; used for
// retries such as waiting out another process's file lock. Outside a program thread it
// sleeps instead.
void pause_for(std::chrono::milliseconds delay);

// Called with the delay until the earliest pause_for() ends, so that the event loop runs
// run_ready() then. Without a hook, run_ready() resumes expired pauses when next called.
void set_timer_hook(std::function<void(std::chrono::milliseconds)> hook);

// Ends every thread still alive: each is resumed and its wait throws ThreadCancelled so that
// its stack unwinds through RAII. A thread that has not run yet ends without running its
// procedure, as does one started while the others unwind. Root only: called on a program
// thread it throws std::logic_error.
void cancel_all();

// Thrown out of wait_until (and pause_for) when the program ends. Procedures never catch it;
// it is deliberately not a std::exception, so `catch (const std::exception&)` lets it pass.
struct ThreadCancelled {};

// Ends the program at once from any thread: runs the halt handlers (close files ...) in
// reverse order of registration, then exits the process with `code`.
// It flushes stdio and ends with std::_Exit: static destructors and atexit functions do not
// run, since other threads are suspended mid-work; whatever must be saved or closed at the
// end belongs in a halt handler. A handler that throws is reported and the rest still run.
[[noreturn]] void halt(int code = 0);
void on_halt(std::function<void()> handler);

// Asks the system for no core dump of this process and no access to its memory by other
// processes of the same account (debuggers, /proc/<pid>/mem): either would show the secrets
// the program holds, such as the operators file's owner password and the logons, in clear.
// Called first thing at start. False when the system refused either request.
bool deny_core_dumps();

// Per-thread storage: one value of each type T per program thread (and one for the root),
// default-constructed on first use and destroyed when the thread ends. A new thread starts
// with blank state. The root's values live until the process ends.
namespace detail {
void* local_slot(std::type_index type, void* (*make)(), void (*destroy)(void*));
}

template <class T>
T& local() {
    return *static_cast<T*>(detail::local_slot(
        typeid(T), [] { return static_cast<void*>(new T()); },
        [](void* p) { delete static_cast<T*>(p); }));
}

} // namespace platform::runtime
