/*
 * Drives the runtime's threads from the root and checks when they run, wait, end and clean up. The
 * usual order is to start threads, call run_ready so that each runs up to its first wait, post
 * events or wake threads, and call run_ready again before looking at the results. Starting and
 * waking only queue a thread; its code runs inside run_ready. Bodies and root share plain local
 * variables without locks, since control changes hands only at waits and ends. Scheduler state
 * outlives a single test, so the fixture clears it after each one, while the halt tests run in
 * child processes.
 */
#include "platform/runtime/runtime.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace rt = platform::runtime;
using namespace std::chrono_literals;

namespace {

// Stands in for a window's event queue: posting wakes the owner, taking waits for an event.
struct EventSource {
    // A thread stores its own id here before its first take; until then a post would wake the root
    // instead.
    rt::ThreadId owner = rt::root_thread;
    std::deque<int> events;

    // The owner does not run here, it only becomes ready. Several posts before the next run_ready
    // simply queue up and are taken in order.
    void post(int event) {
        events.push_back(event);
        rt::wake(owner);
    }
    // Works only on a started thread, as wait_until throws on the root. The condition is checked
    // again after each wake, so a wake without an event cannot lead to front() on an empty queue.
    int take() {
        rt::wait_until([this] { return !events.empty(); });
        const int event = events.front();
        events.pop_front();
        return event;
    }
};

class Runtime : public ::testing::Test {
protected:
    // Some tests end with threads still waiting, such as the one paused for an hour. Cancelling
    // them here keeps them and the hooks, which refer to the test's locals, from reaching the next
    // test.
    void TearDown() override {
        rt::cancel_all();
        rt::set_wake_hook(nullptr);
        rt::set_timer_hook(nullptr);
        EXPECT_EQ(rt::live_threads(), 0u);
    }
};

struct Counter {
    int value = 0;
};

TEST_F(Runtime, PerThreadStateStaysApartAndStartsBlank) {
    EventSource a_events;
    EventSource b_events;
    std::vector<int> seen;
    rt::local<Counter>().value = 100; // the root's own copy

    // Both threads run the same code with different steps. Each adds its step before each of three
    // takes, so the values go 1, 2, 3 and 10, 20, 30 with the other thread running in between.
    auto body = [&seen](EventSource& events, int step) {
        return [&seen, &events, step] {
            events.owner = rt::current_thread();
            seen.push_back(rt::local<Counter>().value); // blank at start
            for (int i = 0; i < 3; ++i) {
                rt::local<Counter>().value += step;
                events.take(); // the other thread runs in between
            }
            seen.push_back(rt::local<Counter>().value);
        };
    };
    const rt::ThreadId a = rt::start(body(a_events, 1));
    const rt::ThreadId b = rt::start(body(b_events, 10));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // Brings both threads to their first take, which also sets the owners the posts below rely on.
    rt::run_ready();
    for (int i = 0; i < 3; ++i) {
        a_events.post(i);
        b_events.post(i);
        rt::run_ready();
    }
    EXPECT_EQ(rt::live_threads(), 0u);
    // The two blank readings come first because both threads start before either gets an event;
    // the totals follow in the third round, a before b.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 3, 30}));
    EXPECT_EQ(rt::local<Counter>().value, 100);

    // A thread started from one whose state is not blank still starts blank.
    int inner_value = -1;
    // The inner thread is only queued by the inner start and runs later in the same run_ready. The
    // initial -1 tells a thread that never ran from one that read a blank 0.
    rt::start([&] {
        rt::local<Counter>().value = 7;
        rt::start([&] { inner_value = rt::local<Counter>().value; });
    });
    rt::run_ready();
    EXPECT_EQ(inner_value, 0);
}

TEST_F(Runtime, ManyThreadsAliveAtOnceKeepTheirOwnState) {
    constexpr int thread_count = 300;
    bool go = false;
    int mismatches = 0;
    int ended = 0;
    for (int i = 0; i < thread_count; ++i) {
        ASSERT_NE(rt::start([&] {
                      // Storing the thread's own id gives every thread a different value, so a
                      // mix-up between any two shows as a mismatch after the wait.
                      rt::local<Counter>().value = static_cast<int>(rt::current_thread());
                      rt::wait_until([&] { return go; });
                      if (rt::local<Counter>().value != static_cast<int>(rt::current_thread())) {
                          ++mismatches;
                      }
                      ++ended;
                  }),
                  0u);
    }
    rt::run_ready();
    EXPECT_EQ(rt::live_threads(), static_cast<std::size_t>(thread_count));
    go = true;
    // The ids were not kept, so a range wide enough to cover them is woken; ids that belong to no
    // thread are ignored.
    for (int id = 1; id <= 1000; ++id) {
        rt::wake(static_cast<rt::ThreadId>(id));
    }
    rt::run_ready();
    EXPECT_EQ(ended, thread_count);
    EXPECT_EQ(mismatches, 0);
}

// The destructors below take no arguments, so they reach the test's log through this pointer. It
// must be set before any thread that holds such a value can end.
std::vector<std::string>* destroy_log = nullptr;

struct First {
    ~First() { destroy_log->push_back("First"); }
};
struct Second {
    ~Second() { destroy_log->push_back("Second"); }
};

TEST_F(Runtime, PerThreadValuesDestroyedWhenThreadEndsNewestFirst) {
    std::vector<std::string> log;
    destroy_log = &log;
    EventSource events;
    rt::start([&] {
        events.owner = rt::current_thread();
        rt::local<First>();
        rt::local<Second>();
        rt::local<First>(); // same value again, not a third one
        events.take();
        log.push_back("returning");
    });
    rt::run_ready();
    EXPECT_TRUE(log.empty()); // alive and waiting: nothing destroyed yet
    events.post(1);
    rt::run_ready();
    // "returning" comes first: the values outlive the thread's body. Second was created after
    // First, so it goes before it.
    EXPECT_EQ(log, (std::vector<std::string>{"returning", "Second", "First"}));
    destroy_log = nullptr;
}

TEST_F(Runtime, NestedCallBlocksOnlyItsCaller) {
    EventSource browse_events;
    EventSource other_events;
    std::vector<std::string> log;

    // A browse that calls a form on its own thread: the form takes the thread's events until
    // it closes (99), then the browse goes on.
    auto form = [&] {
        // Runs on the caller's stack, so the browse loop stands still inside form() while both
        // read from the same queue.
        for (int e = browse_events.take(); e != 99; e = browse_events.take()) {
            log.push_back("form " + std::to_string(e));
        }
        log.push_back("form closed");
    };
    rt::start([&] {
        browse_events.owner = rt::current_thread();
        for (int e = browse_events.take(); e != 0; e = browse_events.take()) {
            log.push_back("browse " + std::to_string(e));
            if (e == 1) {
                form();
            }
        }
    });
    rt::start([&] {
        other_events.owner = rt::current_thread();
        for (int e = other_events.take(); e != 0; e = other_events.take()) {
            log.push_back("other " + std::to_string(e));
        }
    });
    rt::run_ready();

    browse_events.post(1);
    rt::run_ready();
    other_events.post(10);
    rt::run_ready();
    browse_events.post(2);
    other_events.post(11);
    rt::run_ready();
    // Both events are queued before the thread runs. The form takes 99 and closes, and the browse
    // loop, back from the call, takes 3 in the same run_ready.
    browse_events.post(99);
    browse_events.post(3);
    rt::run_ready();
    browse_events.post(0);
    other_events.post(0);
    rt::run_ready();

    EXPECT_EQ(log, (std::vector<std::string>{"browse 1", "other 10", "form 2", "other 11",
                                             "form closed", "browse 3"}));
    EXPECT_EQ(rt::live_threads(), 0u);
}

// Hooks nest like scopes: on leaving, the newest runs first, and on coming back the oldest runs
// first, so inner is always wrapped by outer.
TEST_F(Runtime, SwitchHooksRunAroundEveryWaitOfTheirOwnThreadOnly) {
    EventSource events;
    EventSource other_events;
    std::vector<std::string> log;
    const rt::ThreadId a = rt::start([&] {
        events.owner = rt::current_thread();
        rt::SwitchHook outer([&] { log.push_back("outer leaves"); },
                             [&] { log.push_back("outer back"); });
        {
            rt::SwitchHook inner([&] { log.push_back("inner leaves"); },
                                 [&] { log.push_back("inner back"); });
            events.take();
            log.push_back("a runs");
        }
        events.take(); // the inner hook has gone
        log.push_back("a runs");
    });
    rt::start([&] {
        other_events.owner = rt::current_thread();
        other_events.take();
        log.push_back("b runs");
    });
    rt::run_ready();
    // Waking b switches threads while a stays waiting, and a's hooks must stay silent: "b runs"
    // stands alone in the log.
    other_events.post(1);
    rt::run_ready();
    events.post(1);
    rt::run_ready();
    events.post(2);
    rt::run_ready();
    EXPECT_FALSE(rt::is_alive(a));
    const std::vector<std::string> expected = {
        "inner leaves", "outer leaves", // a waits
        "b runs",                       // no hook of b's
        "outer back",   "inner back",   "a runs", "outer leaves", "outer back", "a runs",
    };
    EXPECT_EQ(log, expected);
    // On the root a hook does nothing, also when it goes.
    {
        rt::SwitchHook root([&] { log.push_back("root"); }, [&] { log.push_back("root"); });
    }
    EXPECT_EQ(log.size(), expected.size());
}

TEST_F(Runtime, ThreadsResumeInTheOrderTheyWereWoken) {
    std::vector<int> order;
    std::vector<bool> go(3, false);
    std::vector<rt::ThreadId> ids;
    for (int i = 0; i < 3; ++i) {
        // The loop counter is captured by copy because the body runs only after the loop has
        // ended.
        ids.push_back(rt::start([&, i] {
            order.push_back(i);
            // Indexing a std::vector<bool> gives a proxy object, so the cast makes the condition
            // return a plain bool.
            rt::wait_until([&, i] { return bool(go[i]); });
            order.push_back(10 + i);
        }));
    }
    int hook_calls = 0;
    // Set after the starts, so the count below covers only the explicit wakes.
    rt::set_wake_hook([&] { ++hook_calls; });

    rt::run_ready();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2})); // started threads run in start order

    // Woken without its condition: it re-checks and waits again.
    rt::wake(ids[1]);
    EXPECT_EQ(hook_calls, 1);
    rt::run_ready();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_TRUE(rt::is_alive(ids[1]));

    go = {true, true, true};
    rt::wake(ids[2]);
    rt::wake(ids[0]);
    rt::wake(ids[2]); // already ready: keeps its place, no second hook call
    rt::wake(ids[1]);
    rt::wake(9999); // unknown id: ignored
    // One call from the earlier wake plus one each for ids[2], ids[0] and ids[1]; the repeated
    // wake and the unknown id add none.
    EXPECT_EQ(hook_calls, 4);
    EXPECT_EQ(order.size(), 3u); // wake never runs a thread itself
    rt::run_ready();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 12, 10, 11}));
    for (rt::ThreadId id : ids) {
        EXPECT_FALSE(rt::is_alive(id));
    }
}

TEST_F(Runtime, RootWaitsUntilEveryThreadHasEnded) {
    constexpr int thread_count = 5;
    // Sized once and never grown, because waiting threads hold references to the elements.
    std::vector<EventSource> sources(thread_count);
    std::vector<int> taken(thread_count, 0);
    for (int i = 0; i < thread_count; ++i) {
        rt::start([&, i] {
            sources[i].owner = rt::current_thread();
            // Thread i ends after taking i + 1 events.
            for (int n = 0; n <= i; ++n) {
                sources[i].take();
                ++taken[i];
            }
        });
    }
    int rounds = 0;
    // Lets every thread record its id in its source; before that the loop would see the root as
    // owner of each.
    rt::run_ready();
    while (rt::live_threads() > 0) {
        // Stops the loop if a thread never ends. Thread 4 needs five events at one per round, so
        // five rounds are expected.
        ASSERT_LT(++rounds, 100);
        for (auto& source : sources) {
            if (rt::is_alive(source.owner)) {
                source.post(rounds);
            }
        }
        rt::run_ready();
    }
    EXPECT_EQ(rounds, thread_count);
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4, 5}));
}

// Logs its name when destroyed, which shows that a cancelled thread's stack is really unwound and
// in what order.
struct Guard {
    std::vector<std::string>& log;
    std::string name;
    ~Guard() { log.push_back(name); }
};

TEST_F(Runtime, CancelAllUnwindsEveryThread) {
    std::vector<std::string> log;
    EventSource events;
    bool late_ran = false;
    bool not_started_ran = false;
    rt::start([&] {
        events.owner = rt::current_thread();
        Guard outer{log, "outer"};
        // The extra call puts the wait one frame deeper, so unwinding has to pass through two
        // frames: "inner" is logged before "outer".
        [&] {
            Guard inner{log, "inner"};
            events.take();
            log.push_back("went on after the wait");
        }();
    });
    rt::start([&] {
        Guard guard{log, "paused"};
        rt::pause_for(1h);
        log.push_back("went on after the pause");
    });
    rt::start([&] {
        // Starts another thread while it unwinds: that one ends without running.
        struct StartsOnUnwind {
            bool& ran;
            ~StartsOnUnwind() {
                // Binds directly to the test's flag rather than going through this, since the
                // object is being destroyed and would be gone by the time the new thread could
                // run.
                rt::start([&ran = ran] { ran = true; });
            }
        } starter{late_ran};
        rt::wait_until([] { return false; });
    });
    rt::run_ready();
    // Queued after run_ready, so this body has not begun when everything is cancelled; it counts
    // as live but must never run.
    rt::start([&] { not_started_ran = true; });
    ASSERT_EQ(rt::live_threads(), 4u);

    rt::cancel_all();
    EXPECT_EQ(rt::live_threads(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer", "paused"}));
    EXPECT_FALSE(not_started_ran);
    EXPECT_FALSE(late_ran);

    // The scheduler is usable afterwards.
    bool ran = false;
    rt::start([&] { ran = true; });
    rt::run_ready();
    EXPECT_TRUE(ran);
}

TEST_F(Runtime, StartFromInsideAThreadRunsLaterFromTheRoot) {
    std::vector<std::string> log;
    rt::ThreadId parent = 0;
    rt::ThreadId child = 0;
    parent = rt::start([&] {
        child =
            rt::start([&] { log.push_back("child on " + std::to_string(rt::current_thread())); });
        log.push_back("parent after start");
        // The child has only been queued, so it is alive without having logged anything. The
        // parent's id is already known here, as start returned it before run_ready ran this body.
        EXPECT_TRUE(rt::is_alive(child));
        EXPECT_EQ(rt::current_thread(), parent);
    });
    EXPECT_EQ(rt::current_thread(), rt::root_thread);
    rt::run_ready();
    ASSERT_NE(child, 0u);
    EXPECT_NE(child, parent);
    EXPECT_EQ(
        log, (std::vector<std::string>{"parent after start", "child on " + std::to_string(child)}));
    EXPECT_EQ(rt::live_threads(), 0u);
}

TEST_F(Runtime, EscapingExceptionEndsOnlyThatThread) {
    EventSource events;
    std::vector<int> taken;
    rt::start([&] {
        events.owner = rt::current_thread();
        for (int e = events.take(); e != 0; e = events.take()) {
            taken.push_back(e);
        }
    });
    // One body throws a std::exception, whose message is printed, and the next throws an int,
    // which can only be reported as unknown.
    rt::start([] { throw std::runtime_error("boom in a procedure"); });
    rt::start([] { throw 42; });
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(rt::run_ready());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("boom in a procedure"), std::string::npos) << err;
    EXPECT_NE(err.find("unknown exception"), std::string::npos) << err;
    // Only the event loop is left; the events below show that it still works after the other two
    // failed.
    EXPECT_EQ(rt::live_threads(), 1u);

    events.post(5);
    rt::run_ready();
    events.post(0);
    rt::run_ready();
    EXPECT_EQ(taken, (std::vector<int>{5}));
}

TEST_F(Runtime, MisuseIsRefused) {
    // Refused even though the condition already holds, because the root may not wait at all.
    EXPECT_THROW(rt::wait_until([] { return true; }), std::logic_error);

    // Both flags start opposite to the expected outcome, so the test also fails if the body never
    // runs.
    bool run_ready_result = true;
    bool cancel_threw = false;
    rt::start([&] {
        run_ready_result = rt::run_ready();
        // Caught inside the body, since an exception that escaped would just end the thread and
        // leave nothing to check.
        try {
            rt::cancel_all();
        } catch (const std::logic_error&) {
            cancel_threw = true;
        }
    });
    rt::run_ready();
    EXPECT_FALSE(run_ready_result);
    EXPECT_TRUE(cancel_threw);
}

TEST_F(Runtime, StartThatCannotBeMadeReturnsZero) {
    bool ran = false;
    // The second argument is the stack size. One this large cannot be provided, so start returns
    // 0, counts no thread and never runs the body.
    EXPECT_EQ(rt::start([&] { ran = true; }, SIZE_MAX / 2), 0u);
    EXPECT_EQ(rt::live_threads(), 0u);
    rt::run_ready();
    EXPECT_FALSE(ran);
}

struct Mapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::string perms;
};

// Each line begins like "1000-3000 rw-p": the numbers are hexadecimal, the char swallows the dash,
// and the rest of the line is ignored.
std::vector<Mapping> read_mappings() {
    std::vector<Mapping> result;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        Mapping m;
        char dash = 0;
        in >> std::hex >> m.begin >> dash >> m.end >> m.perms;
        result.push_back(m);
    }
    return result;
}

// mincore fails for an address range that is not mapped, so success alone answers the question,
// whatever the residency byte says. It requires a page-aligned start: with 4096-byte pages 0x12345
// becomes 0x12000.
bool is_mapped(std::uintptr_t address) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    unsigned char residency = 0;
    return ::mincore(reinterpret_cast<void*>(address & ~(page - 1)), 1, &residency) == 0;
}

TEST_F(Runtime, StackIsLargeGuardedAndFreedAtTheEnd) {
    std::uintptr_t address = 0;
    std::optional<Mapping> stack;
    std::optional<Mapping> below;
    EventSource events;
    rt::start(
        [&] {
            events.owner = rt::current_thread();
            volatile char marker = 0;
            address = reinterpret_cast<std::uintptr_t>(&marker);
            // Half a megabyte in use, far beyond what was asked for.
            volatile char big[512 * 1024];
            // Writing both ends touches the far side of the array, so too small a stack would
            // fault here; volatile keeps the compiler from dropping the writes.
            big[0] = 1;
            big[sizeof(big) - 1] = marker;
            const auto maps = read_mappings();
            for (const auto& m : maps) {
                if (m.begin <= address && address < m.end) {
                    stack = m;
                }
            }
            // A second pass is needed because the mappings are listed by rising address: the one
            // below the stack comes before it and can only be recognised once the stack is known.
            for (const auto& m : maps) {
                if (stack && m.end == stack->begin) {
                    below = m;
                }
            }
            // Keeps the thread, and with it the stack, alive while the root checks the mappings.
            events.take();
        },
        20000);
    rt::run_ready();
    ASSERT_TRUE(stack.has_value());
    EXPECT_GE(stack->end - stack->begin, rt::minimum_stack);
    ASSERT_TRUE(below.has_value());
    // The guard below the stack allows no read, write or execute, so running off the end faults
    // instead of overwriting other memory.
    EXPECT_EQ(below->perms.substr(0, 3), "---");
    EXPECT_GE(below->end - below->begin, rt::stack_guard);
    EXPECT_TRUE(is_mapped(address));

    events.post(0);
    rt::run_ready();
    // The thread has ended, so both its stack and the guard must have been given back.
    EXPECT_FALSE(is_mapped(address));
    EXPECT_FALSE(is_mapped(below->begin));
}

TEST_F(Runtime, PauseTellsTheTimerHookAndLetsOthersRun) {
    std::vector<std::chrono::milliseconds> delays;
    rt::set_timer_hook([&](std::chrono::milliseconds d) { delays.push_back(d); });
    bool paused_went_on = false;
    EventSource events;
    std::vector<int> taken;
    rt::start([&] {
        rt::pause_for(1h);
        paused_went_on = true;
    });
    rt::start([&] {
        events.owner = rt::current_thread();
        for (int e = events.take(); e != 0; e = events.take()) {
            taken.push_back(e);
        }
    });
    rt::run_ready();
    ASSERT_FALSE(delays.empty());
    // The hook gets the time left until the deadline, which is a little under the hour by the time
    // it is called, so a range is checked rather than an exact value.
    for (auto d : delays) {
        EXPECT_GT(d, 59min);
        EXPECT_LE(d, 60min);
    }
    events.post(1);
    events.post(2);
    rt::run_ready();
    events.post(0);
    rt::run_ready();
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    EXPECT_FALSE(paused_went_on);
    EXPECT_EQ(rt::live_threads(), 1u);

    // An earlier pause moves the hook's delay forward.
    delays.clear();
    rt::start([] { rt::pause_for(1min); });
    rt::run_ready();
    ASSERT_FALSE(delays.empty());
    // Two threads are paused now, and the last delay follows the nearer deadline, not the hour
    // that is still running.
    EXPECT_LE(delays.back(), 1min);
}

TEST_F(Runtime, PauseResumesAfterItsDeadline) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point asked;
    Clock::time_point resumed;
    std::vector<std::chrono::milliseconds> delays;
    rt::set_timer_hook([&](std::chrono::milliseconds d) { delays.push_back(d); });
    const rt::ThreadId id = rt::start([&] {
        // Read before the pause begins, so the measured span cannot come out shorter than the
        // pause itself.
        asked = Clock::now();
        rt::pause_for(5ms);
        resumed = Clock::now();
    });
    rt::run_ready();
    ASSERT_FALSE(delays.empty());
    EXPECT_LE(delays.front(), 5ms);
    // Poll as an event loop would; only the overall cap is a time, and it is generous.
    const auto give_up = Clock::now() + 30s;
    // run_ready returns while the thread is still paused, so it must be called again once the
    // deadline has passed.
    while (rt::is_alive(id) && Clock::now() < give_up) {
        rt::pause_for(1ms); // on the root this just sleeps
        rt::run_ready();
    }
    ASSERT_FALSE(rt::is_alive(id));
    EXPECT_GE(resumed - asked, 5ms);
}

// The handler that throws sits in the middle: its message is printed, the handler registered
// before it still runs, and the exit code stays 3.
TEST(RuntimeDeathTest, HaltRunsHandlersInReverseAndExits) {
    EXPECT_EXIT(
        {
            rt::on_halt([] { std::fprintf(stderr, "first registered\n"); });
            rt::on_halt([] { throw std::runtime_error("handler broke"); });
            rt::on_halt([] { std::fprintf(stderr, "second registered\n"); });
            rt::halt(3);
        },
        ::testing::ExitedWithCode(3), "second registered\n.*handler broke.*\nfirst registered");
}

// A halt on a started thread ends the whole process with the default code 0. Were it to return,
// the child would exit with 9 and the test would fail.
TEST(RuntimeDeathTest, HaltFromAProgramThread) {
    EXPECT_EXIT(
        {
            rt::on_halt([] { std::fprintf(stderr, "closing files\n"); });
            rt::start([] {
                rt::wait_until([] { return true; });
                rt::halt();
            });
            rt::run_ready();
            std::fprintf(stderr, "not reached\n");
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(0), "closing files");
}

} // namespace
