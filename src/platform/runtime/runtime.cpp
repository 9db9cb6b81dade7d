#include "platform/runtime/runtime.h"

#include <algorithm>
#include <boost/context/fiber.hpp>
#include <boost/context/preallocated.hpp>
#include <boost/context/stack_context.hpp>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVORIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(HALVORIN_ASAN)
#define HALVORIN_ASAN 1
#endif
#if defined(HALVORIN_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define HALVORIN_VALGRIND 1
#endif
#endif

namespace platform::runtime {
namespace {

namespace ctx = boost::context;
using Clock = std::chrono::steady_clock;

struct LocalValue {
    std::type_index type;
    void* value;
    void (*destroy)(void*);
};

// Values are destroyed newest first; a destructor may still create another value, which is
// then destroyed too.
struct LocalStorage {
    std::vector<LocalValue> values;

    void* find_or_make(std::type_index type, void* (*make)(), void (*destroy)(void*)) {
        for (const auto& v : values) {
            if (v.type == type) {
                return v.value;
            }
        }
        void* value = make();
        values.push_back({type, value, destroy});
        return value;
    }

    void clear() {
        while (!values.empty()) {
            LocalValue last = values.back();
            values.pop_back();
            last.destroy(last.value);
        }
    }
};

struct Thread {
    ThreadId id = 0;
    std::function<void()> procedure;
    ctx::fiber fiber; // the suspended thread; empty while it runs and after it ended
    LocalStorage locals;
    std::vector<const SwitchHook*> switch_hooks;
    bool queued = false;
    bool cancelled = false;
    bool finished = false;
    void* stack_bottom = nullptr;
    std::size_t stack_size = 0;
#if defined(HALVORIN_ASAN)
    void* fake_stack = nullptr;
#endif
};

struct Scheduler {
    std::map<ThreadId, std::unique_ptr<Thread>> threads;
    std::deque<ThreadId> ready;
    std::multimap<Clock::time_point, ThreadId> timers;
    ThreadId next_id = 1;
    Thread* current = nullptr;
    ctx::fiber root; // the root's context while a program thread runs
    LocalStorage root_locals;
    std::function<void()> wake_hook;
    std::function<void(std::chrono::milliseconds)> timer_hook;
    std::vector<std::function<void()>> halt_handlers;
#if defined(HALVORIN_ASAN)
    void* root_fake_stack = nullptr;
    const void* root_stack_bottom = nullptr;
    std::size_t root_stack_size = 0;
#endif
};

// Never destroyed: at process exit suspended fibers must not be torn down behind the
// threads' backs (that would unwind them outside the scheduler's control).
Scheduler& scheduler() {
    static Scheduler* s = new Scheduler();
    return *s;
}

constexpr std::size_t guard_bytes = stack_guard;

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Stacks from mmap with a PROT_NONE region below them, so an overflow faults at once.
class GuardedStack {
public:
    GuardedStack(std::size_t usable, Thread* owner)
        : usable_(usable)
        , owner_(owner) {}

    ctx::stack_context allocate() {
        const std::size_t page = page_size();
        const std::size_t usable = (usable_ + page - 1) / page * page;
        const std::size_t guard = (guard_bytes + page - 1) / page * page;
        const std::size_t total = usable + guard;
        void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (base == MAP_FAILED) {
            throw std::bad_alloc();
        }
        if (::mprotect(base, guard, PROT_NONE) != 0) {
            ::munmap(base, total);
            throw std::bad_alloc();
        }
        char* bottom = static_cast<char*>(base) + guard;
        ctx::stack_context sctx;
        sctx.size = usable;
        sctx.sp = bottom + usable;
#if defined(HALVORIN_VALGRIND)
        valgrind_id_ = VALGRIND_STACK_REGISTER(bottom, bottom + usable);
#endif
        owner_->stack_bottom = bottom;
        owner_->stack_size = usable;
        guard_ = guard;
        return sctx;
    }

    void deallocate(ctx::stack_context& sctx) noexcept {
        char* bottom = static_cast<char*>(sctx.sp) - sctx.size;
#if defined(HALVORIN_VALGRIND)
        VALGRIND_STACK_DEREGISTER(valgrind_id_);
#endif
#if defined(HALVORIN_ASAN)
        // Frames left on this stack keep their poisoned red zones; a later mapping at the same
        // address must not inherit them.
        ASAN_UNPOISON_MEMORY_REGION(bottom, sctx.size);
#endif
        ::munmap(bottom - guard_, sctx.size + guard_);
    }

private:
    std::size_t usable_;
    Thread* owner_;
    std::size_t guard_ = 0;
#if defined(HALVORIN_VALGRIND)
    unsigned valgrind_id_ = 0;
#endif
};

// --- switching, with the address sanitizer told about every change of stack ---

void on_fiber_entry([[maybe_unused]] Scheduler& s) {
#if defined(HALVORIN_ASAN)
    __sanitizer_finish_switch_fiber(nullptr, &s.root_stack_bottom, &s.root_stack_size);
#endif
}

// Called on a program thread: back to the root until the root resumes this thread.
void yield_to_root(Scheduler& s, [[maybe_unused]] Thread& t) {
#if defined(HALVORIN_ASAN)
    __sanitizer_start_switch_fiber(&t.fake_stack, s.root_stack_bottom, s.root_stack_size);
#endif
    s.root = std::move(s.root).resume();
#if defined(HALVORIN_ASAN)
    __sanitizer_finish_switch_fiber(t.fake_stack, &s.root_stack_bottom, &s.root_stack_size);
#endif
}

void before_final_switch([[maybe_unused]] Scheduler& s) {
#if defined(HALVORIN_ASAN)
    // A null fake stack tells the sanitizer this stack is going away.
    __sanitizer_start_switch_fiber(nullptr, s.root_stack_bottom, s.root_stack_size);
#endif
}

void report_escaped(ThreadId id, const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "halvorin: program thread %u ended by an exception: %s\n",
                 static_cast<unsigned>(id), what);
    std::fflush(stderr);
}

void run_procedure(Thread& t) {
    if (t.cancelled) {
        return; // ended before it ever ran
    }
    try {
        t.procedure();
    } catch (const ThreadCancelled&) {
        // the normal way out at the end of the program
    } catch (const std::exception& e) {
        report_escaped(t.id, e.what());
    } catch (...) {
        report_escaped(t.id, "unknown exception");
    }
}

// Root only: runs `t` until it waits or ends; frees it when it ended.
void resume(Scheduler& s, Thread& t) {
    s.current = &t;
#if defined(HALVORIN_ASAN)
    __sanitizer_start_switch_fiber(&s.root_fake_stack, t.stack_bottom, t.stack_size);
#endif
    t.fiber = std::move(t.fiber).resume();
#if defined(HALVORIN_ASAN)
    __sanitizer_finish_switch_fiber(s.root_fake_stack, nullptr, nullptr);
#endif
    s.current = nullptr;
    if (t.finished) {
        // The fiber's stack is already unmapped (by the fiber's own exit); drop the rest.
        const ThreadId id = t.id;
        for (auto it = s.timers.begin(); it != s.timers.end();) {
            it = it->second == id ? s.timers.erase(it) : std::next(it);
        }
        s.threads.erase(id);
    }
}

Thread* find(Scheduler& s, ThreadId id) {
    auto it = s.threads.find(id);
    return it == s.threads.end() ? nullptr : it->second.get();
}

void make_ready(Scheduler& s, Thread& t) {
    if (t.queued || t.finished) {
        return;
    }
    t.queued = true;
    s.ready.push_back(t.id);
    if (s.wake_hook) {
        s.wake_hook();
    }
}

void notify_timer(Scheduler& s) {
    if (s.timers.empty() || !s.timer_hook) {
        return;
    }
    const auto left = s.timers.begin()->first - Clock::now();
    auto delay = std::chrono::ceil<std::chrono::milliseconds>(left);
    s.timer_hook(std::max(delay, std::chrono::milliseconds(0)));
}

Thread& running_thread(Scheduler& s, const char* what) {
    if (s.current == nullptr) {
        throw std::logic_error(std::string(what) + " called outside a program thread");
    }
    return *s.current;
}

} // namespace

ThreadId start(std::function<void()> procedure, std::size_t stack_bytes) {
    Scheduler& s = scheduler();
    auto thread = std::make_unique<Thread>();
    Thread* t = thread.get();
    t->procedure = std::move(procedure);
    GuardedStack stack(std::max(stack_bytes, minimum_stack), t);
    ctx::stack_context sctx;
    try {
        sctx = stack.allocate();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Making the fiber enters its stack briefly (no program code runs there) and comes back.
    // The sanitizer must know, or that frame would live on the caller's fake stack; the
    // second switch below puts its idea of the current stack back on the caller's.
#if defined(HALVORIN_ASAN)
    void* fake_stack = nullptr;
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
    __sanitizer_start_switch_fiber(&fake_stack, t->stack_bottom, t->stack_size);
#endif
    t->fiber = ctx::fiber(std::allocator_arg, ctx::preallocated(sctx.sp, sctx.size, sctx),
                          std::move(stack), [t](ctx::fiber&& root) {
                              Scheduler& sched = scheduler();
                              on_fiber_entry(sched);
                              sched.root = std::move(root);
                              run_procedure(*t);
                              // The procedure's captures may still use this thread's values.
                              t->procedure = nullptr;
                              t->locals.clear();
                              t->finished = true;
                              before_final_switch(sched);
                              return std::move(sched.root);
                          });
#if defined(HALVORIN_ASAN)
    __sanitizer_finish_switch_fiber(fake_stack, &caller_bottom, &caller_size);
    __sanitizer_start_switch_fiber(&fake_stack, caller_bottom, caller_size);
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
    do {
        t->id = s.next_id++;
    } while (t->id == root_thread || s.threads.count(t->id) != 0);
    s.threads.emplace(t->id, std::move(thread));
    make_ready(s, *t);
    return t->id;
}

ThreadId current_thread() {
    const Scheduler& s = scheduler();
    return s.current == nullptr ? root_thread : s.current->id;
}

bool is_alive(ThreadId id) {
    return find(scheduler(), id) != nullptr;
}

std::size_t live_threads() {
    return scheduler().threads.size();
}

void wait_until(const std::function<bool()>& ready) {
    Scheduler& s = scheduler();
    Thread& t = running_thread(s, "wait_until");
    for (;;) {
        if (t.cancelled) {
            throw ThreadCancelled{};
        }
        if (ready()) {
            return;
        }
        for (auto it = t.switch_hooks.rbegin(); it != t.switch_hooks.rend(); ++it) {
            (*it)->leave();
        }
        yield_to_root(s, t);
        for (const SwitchHook* hook : t.switch_hooks) {
            hook->come_back();
        }
    }
}

SwitchHook::SwitchHook(std::function<void()> leaving, std::function<void()> back)
    : leaving_(std::move(leaving))
    , back_(std::move(back))
    , thread_(current_thread()) {
    if (Thread* t = scheduler().current) {
        t->switch_hooks.push_back(this);
    }
}

SwitchHook::~SwitchHook() {
    if (thread_ == root_thread) {
        return;
    }
    if (Thread* t = find(scheduler(), thread_)) {
        auto& hooks = t->switch_hooks;
        hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
    }
}

void wake(ThreadId id) {
    Scheduler& s = scheduler();
    if (Thread* t = find(s, id)) {
        make_ready(s, *t);
    }
}

bool run_ready() {
    Scheduler& s = scheduler();
    if (s.current != nullptr) {
        return false;
    }
    // Only pauses that have ended by now: a thread pausing for 0 ms again and again must not
    // keep this call from returning.
    const auto now = Clock::now();
    while (!s.timers.empty() && s.timers.begin()->first <= now) {
        const ThreadId id = s.timers.begin()->second;
        s.timers.erase(s.timers.begin());
        if (Thread* t = find(s, id)) {
            make_ready(s, *t);
        }
    }
    while (!s.ready.empty()) {
        const ThreadId id = s.ready.front();
        s.ready.pop_front();
        Thread* t = find(s, id);
        if (t == nullptr) {
            continue;
        }
        t->queued = false;
        resume(s, *t);
    }
    notify_timer(s);
    return true;
}

void set_wake_hook(std::function<void()> hook) {
    scheduler().wake_hook = std::move(hook);
}

void pause_for(std::chrono::milliseconds delay) {
    Scheduler& s = scheduler();
    if (s.current == nullptr) {
        std::this_thread::sleep_for(delay);
        return;
    }
    Thread& t = *s.current;
    const auto deadline = Clock::now() + delay;
    if (t.cancelled) {
        throw ThreadCancelled{};
    }
    const auto entry = s.timers.emplace(deadline, t.id);
    if (entry == s.timers.begin()) {
        notify_timer(s);
    }
    try {
        wait_until([deadline] { return Clock::now() >= deadline; });
    } catch (...) {
        for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
            if (it->second == t.id && it->first == deadline) {
                s.timers.erase(it);
                break;
            }
        }
        throw;
    }
    // Woken early and then resumed after the deadline: its entry may still be there.
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
        if (it->second == t.id && it->first == deadline) {
            s.timers.erase(it);
            break;
        }
    }
}

void set_timer_hook(std::function<void(std::chrono::milliseconds)> hook) {
    scheduler().timer_hook = std::move(hook);
}

void cancel_all() {
    Scheduler& s = scheduler();
    if (s.current != nullptr) {
        throw std::logic_error("cancel_all called on a program thread");
    }
    // A thread may start another while it unwinds; that one is ended in the next round.
    while (!s.threads.empty()) {
        std::vector<ThreadId> ids;
        for (auto& [id, t] : s.threads) {
            t->cancelled = true;
            ids.push_back(id);
        }
        for (ThreadId id : ids) {
            if (Thread* t = find(s, id)) {
                resume(s, *t);
            }
        }
    }
    s.ready.clear();
    s.timers.clear();
}

void halt(int code) {
    Scheduler& s = scheduler();
    // Popped as they run, so a handler that halts again does not run itself twice.
    while (!s.halt_handlers.empty()) {
        auto handler = std::move(s.halt_handlers.back());
        s.halt_handlers.pop_back();
        try {
            handler();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "halvorin: halt handler failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "halvorin: halt handler failed\n");
        }
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

bool deny_core_dumps() {
    const struct rlimit none { 0, 0 };
    const bool no_core = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return no_core && undumpable;
}

void on_halt(std::function<void()> handler) {
    scheduler().halt_handlers.push_back(std::move(handler));
}

namespace detail {
void* local_slot(std::type_index type, void* (*make)(), void (*destroy)(void*)) {
    Scheduler& s = scheduler();
    LocalStorage& storage = s.current == nullptr ? s.root_locals : s.current->locals;
    return storage.find_or_make(type, make, destroy);
}
} // namespace detail

} // namespace platform::runtime
