// Two processes on one data file: the child is a fork that reports through its exit code.

#include "platform/runtime/runtime.h"
#include "support.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace platform::db;
using dbtest::Slot;

// Runs `body` in a child process and returns its exit code (or 128 + signal).
int in_child(const std::function<int()>& body) {
    // Both processes carry on from here with the same memory contents. The child leaves through
    // _exit, which skips static destructors and exit handlers, so the parent's fixture and
    // temporary folder are not torn down a second time. Locals inside `body`, such as a File, are
    // destroyed before that, when `body` returns.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An ordinary exit yields 0 to 255. Death by signal is mapped above 128, so a child ended by
    // SIGKILL (9) gives 137 and can't be mistaken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Turns a Status into something a child can return as its exit code. Success comes out as 0; the
// tests return 90 and up where an earlier step of the child failed.
int code(Status s) {
    return static_cast<int>(s.code);
}
// Compared with a child's exit status, which keeps only the low 8 bits, so the enum value has to
// fit in 0 to 255.
constexpr int denied = static_cast<int>(ErrorCode::AccessDenied);

class DbProcess : public ::testing::Test {
protected:
    // Leaves a data file with exactly one record, "Room", which get_at(1) finds. The record counts
    // in the tests below start from this 1. The File here is local, so a test opens its own.
    void SetUp() override {
        path = tmp.file("dates.tps");
        File f(dbtest::slot_definition(path));
        ASSERT_TRUE(f.create());
        ASSERT_TRUE(f.open());
        dbtest::fill(f, "Room", "72687", 1);
        ASSERT_TRUE(f.add());
    }
    dbtest::TempFolder tmp;
    std::string path;
};

TEST_F(DbProcess, ExclusiveOpenIsRefusedBothWays) {
    File f(dbtest::slot_definition(path));
    ASSERT_TRUE(f.open(OpenMode::shared()));
    // Forks anew on each call while the parent keeps its own open of `f`. The child makes a
    // separate File `g`, so the answer shows what a second process gets.
    auto try_open = [&](OpenMode m) {
        return in_child([&] {
            File g(dbtest::slot_definition(path));
            return code(g.open(m));
        });
    };
    EXPECT_EQ(try_open(OpenMode::exclusive()), denied);
    EXPECT_EQ(try_open(OpenMode::shared()), 0);

    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open(OpenMode::exclusive()));
    // An exclusive open shuts out even a reader in another process, whereas the shared open above
    // let a second shared one in.
    EXPECT_EQ(try_open(OpenMode::shared()), denied);
    EXPECT_EQ(try_open(OpenMode::read_only()), denied);

    // Another thread of this process may still open it, and empty it.
    bool emptied = false;
    // The same File object is opened again from the started thread while this thread still holds
    // it exclusively. The exclusion is between processes, not between threads of one.
    platform::runtime::start([&] { emptied = f.open(OpenMode::shared()).ok() && f.empty().ok(); });
    platform::runtime::run_ready();
    EXPECT_TRUE(emptied);
    EXPECT_EQ(f.records(), 0);
}

TEST_F(DbProcess, AThreadThatEndsGivesItsOpensBack) {
    File f(dbtest::slot_definition(path));
    // ASSERT_TRUE inside the lambda returns from the lambda only, so the test body goes on even if
    // this open fails.
    platform::runtime::start([&] { ASSERT_TRUE(f.open(OpenMode::exclusive())); });
    platform::runtime::run_ready();
    // An open belongs to the thread that made it: this thread did not open `f`, so it sees the
    // file closed. The child then proves that the exclusive hold ended with the thread.
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(in_child([&] {
                  File g(dbtest::slot_definition(path));
                  return code(g.open(OpenMode::shared()));
              }),
              0);
}

TEST_F(DbProcess, DenyWriteLeavesOthersReadOnly) {
    File f(dbtest::slot_definition(path));
    ASSERT_TRUE(f.open(OpenMode::deny_write()));
    EXPECT_EQ(in_child([&] {
                  File g(dbtest::slot_definition(path));
                  return code(g.open(OpenMode::shared()));
              }),
              denied);
    EXPECT_EQ(in_child([&] {
                  File g(dbtest::slot_definition(path));
                  // The same shared open that was refused above succeeds with true as second
                  // argument, but read-only. Reading works then, and only the add is denied.
                  Status s = g.open(OpenMode::shared(), true);
                  if (!s || !g.opened_read_only())
                      return 90;
                  if (!g.get_at(1))
                      return 91;
                  return code(g.add()); // refused: read-only
              }),
              denied);
}

TEST_F(DbProcess, PutOnARecordTheOtherProcessChangedIsRefused) {
    File f(dbtest::slot_definition(path));
    ASSERT_TRUE(f.open());
    // The record must be read before the child changes it: put() is refused because the stored
    // record no longer matches what this read saw.
    ASSERT_TRUE(f.get_at(1));
    ASSERT_EQ(in_child([&] {
                  File g(dbtest::slot_definition(path));
                  if (!g.open() || !g.get_at(1))
                      return 90;
                  SET_TEXT(g.record_as<Slot>().lastname, "Booked by the other");
                  return code(g.put());
              }),
              0);
    SET_TEXT(f.record_as<Slot>().lastname, "Booked here");
    EXPECT_EQ(f.put().code, ErrorCode::RecordChanged);
    // Reading again fetches the stored record, which shows that the refused put() left the other
    // process's text in place.
    ASSERT_TRUE(f.get_at(1));
    EXPECT_EQ(TEXT(f.record_as<Slot>().lastname), "Booked by the other");
}

TEST_F(DbProcess, TheVersionMovesWithEveryWriteHereAndWithTheOtherProcessCommits) {
    File f(dbtest::slot_definition(path));
    ASSERT_TRUE(f.open());
    std::uint64_t v = f.version();
    // Compares and also stores the current version, so each call covers only the time since the
    // previous one. After one write, a first call gives true and a second gives false.
    auto moved = [&] {
        const std::uint64_t now = f.version();
        return std::exchange(v, now) != now;
    };
    ASSERT_TRUE(f.get_at(1));
    f.scan({}, [](const void*, std::int64_t) { return true; });
    EXPECT_FALSE(moved()) << "reads";
    dbtest::fill(f, "Desk", "72688", 2);
    ASSERT_TRUE(f.add());
    EXPECT_TRUE(moved()) << "add";
    EXPECT_FALSE(moved()) << "nothing since";
    // No get is needed between: after add() the new record is the current one, and put() writes to
    // it.
    SET_TEXT(f.record_as<Slot>().lastname, "Booked");
    ASSERT_TRUE(f.put());
    EXPECT_TRUE(moved()) << "put";
    ASSERT_EQ(in_child([&] {
                  File g(dbtest::slot_definition(path));
                  if (!g.open())
                      return 90;
                  dbtest::fill(g, "Hall", "72689", 3);
                  return code(g.add());
              }),
              0);
    // `f` has done no read or write since the last check, so the version must pick up the other
    // process's commit by itself.
    EXPECT_TRUE(moved()) << "the other process added a record";
    EXPECT_FALSE(moved());
    ASSERT_TRUE(f.erase());
    EXPECT_TRUE(moved()) << "erase";
}

TEST_F(DbProcess, TransactionKilledBeforeCommitLeavesBothFiles) {
    std::string setups_path = tmp.file("RSetup.tps");
    {
        // The inner scope ends this File before the fork, so the child does not inherit it open.
        File s(dbtest::slot_definition(setups_path));
        ASSERT_TRUE(s.create());
        ASSERT_TRUE(s.open());
        dbtest::fill(s, "Setup", "72687", 1);
        ASSERT_TRUE(s.add());
    }
    auto size_before = std::filesystem::file_size(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        File slots(dbtest::slot_definition(path));
        File setups(dbtest::slot_definition(setups_path));
        if (!slots.open() || !setups.open())
            ::_exit(90);
        Transaction tx;
        // One transaction spans both files, so the kill has to undo the erase in each of them.
        if (!tx.begin({&setups, &slots}))
            ::_exit(91);
        setups.get_at(1);
        setups.erase();
        slots.get_at(1);
        slots.erase();
        // Enough changes that pages reach the file before the commit.
        for (int i = 0; i < 40000; ++i) {
            // The 200 memo bytes alone come to 8,000,000 over 40000 records. The fourth argument
            // runs from 2 to 40001, clear of the 1 used by the erased record.
            dbtest::fill(slots, "Bulk" + std::to_string(i), "72687", i + 2, "Name");
            std::memset(slots.record_as<Slot>().memo, 'm', 200);
            if (!slots.add())
                ::_exit(92);
        }
        // Sent only after the last add, so the parent can't kill the child before the changes are
        // made.
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(93);
        // Keeps `tx` alive and uncommitted until the signal arrives.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // Blocks until the child's byte comes. The parent has closed its write end, so if the child
    // exits early this read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    // Confirms that the child died by the signal and did not leave with one of its codes 90 to 93.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_GT(std::filesystem::file_size(path), size_before); // written before the commit
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));

    File slots(dbtest::slot_definition(path));
    File setups(dbtest::slot_definition(setups_path));
    // The opens come after the kill, so they meet the half-written file and its journal. The
    // counts and names below show both files back at their state before the transaction.
    ASSERT_TRUE(slots.open()) << last_error().text();
    ASSERT_TRUE(setups.open()) << last_error().text();
    EXPECT_EQ(slots.records(), 1);
    EXPECT_EQ(setups.records(), 1);
    ASSERT_TRUE(slots.get_at(1));
    EXPECT_EQ(TEXT(slots.record_as<Slot>().resource), "Room");
    ASSERT_TRUE(setups.get_at(1));
    EXPECT_EQ(TEXT(setups.record_as<Slot>().resource), "Setup");
}

TEST_F(DbProcess, LockWaitRetriesUntilTheOtherCommits) {
    // `ready` carries a byte from child to parent, `go` one from parent to child. Together they
    // fix the order: child adds, parent fails once, child commits.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        File g(dbtest::slot_definition(path));
        if (!g.open())
            ::_exit(90);
        Transaction tx;
        if (!tx.begin({&g}))
            ::_exit(91);
        dbtest::fill(g, "Child", "72690", 1);
        if (!g.add())
            ::_exit(92);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(93);
        if (::read(go[0], &c, 1) != 1) // the parent's first attempt has failed
            ::_exit(94);
        ::usleep(100 * 1000);
        ::_exit(tx.commit() ? 0 : 95);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    File f(dbtest::slot_definition(path));
    ASSERT_TRUE(f.open());
    // With no recovery time the add fails at once, while the child is still held at its read of
    // `go`.
    ASSERT_TRUE(f.send("Recover=0"));
    dbtest::fill(f, "Parent", "72691", 1);
    EXPECT_EQ(f.add().code, ErrorCode::FileLocked);
    ASSERT_TRUE(f.send("Recover=30"));
    c = 'g';
    // The child sleeps 100 ms after this byte before it commits, which gives the add below time to
    // start while the file is still locked.
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    EXPECT_TRUE(f.add()) << last_error().text(); // waits for the child's commit
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // "Room" from SetUp, "Child" and "Parent".
    EXPECT_EQ(f.records(), 3);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

TEST_F(DbProcess, ALockWaitGivesTheOtherThreadsTheirTurn) {
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        File g(dbtest::slot_definition(path));
        Transaction tx;
        // The child changes no record: begin() alone is enough to hold up the parent's add.
        if (!g.open() || !tx.begin({&g}))
            ::_exit(90);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
            ::_exit(91);
        ::_exit(tx.commit() ? 0 : 92);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    File f(dbtest::slot_definition(path));
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.send("Recover=60"));
    bool added = false;
    platform::runtime::start([&] {
        // The thread needs its own open, although this thread already has `f` open.
        EXPECT_TRUE(f.open());
        dbtest::fill(f, "Waiting", "72690", 1);
        added = f.add().ok();
    });
    platform::runtime::run_ready();
    // The thread waits for the other process and this one goes on meanwhile.
    EXPECT_FALSE(added);
    EXPECT_EQ(f.records(), 1);
    c = 'g';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each run_ready() gives the waiting thread another turn. The live_threads() test ends the
    // loop if the thread finishes without having added.
    while (!added && platform::runtime::live_threads() > 0) {
        platform::runtime::run_ready();
        ::usleep(1000);
    }
    EXPECT_TRUE(added);
    EXPECT_EQ(f.records(), 2);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

// The other process adds a record every millisecond; every open here is a new connection
// whose schema check meets those commits' locks now and then (about one open in a hundred
// did) and must wait for them, never take them for a file whose fields differ.
TEST_F(DbProcess, OpensBesideAnotherProcessCommittingNeverFail) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        File g(dbtest::slot_definition(path));
        if (!g.open())
            ::_exit(90);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(91);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            dbtest::fill(g, "Writer", std::to_string(i), 1, "Name");
            if (!g.add())
                ::_exit(93);
            ::usleep(1000); // the next station's booking
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Failures are collected, not asserted on the spot, so the report can say how many of the
    // opens failed.
    std::vector<std::string> failures;
    int opens = 0;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so opens are repeated for the child's
    // whole life of about 2.5 seconds. The call that ends the loop also fills `status`.
    for (; ::waitpid(pid, &status, WNOHANG) == 0; ++opens) {
        File f(dbtest::slot_definition(path));
        Status s = f.open();
        if (!s)
            failures.push_back(std::string(s.text()) + " (" + last_error().detail + ")");
        else if (f.records() < 1)
            failures.push_back("records " + std::string(last_error().text()));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Without this, a loop that made no pass would leave `failures` empty and count as success.
    EXPECT_GT(opens, 0);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << opens << ", first "
                                  << failures.front();
    ::close(ready[0]);
    ::close(ready[1]);
}

// An open that another process's exclusive open refuses is tried again after the lock
// recovery time is sent; that attempt waits for the other to close, up to that time.
TEST_F(DbProcess, TheSecondOpenWaitsOutAnExclusiveOpen) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        File g(dbtest::slot_definition(path));
        if (!g.open(OpenMode::exclusive()))
            ::_exit(90);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(91);
        ::usleep(400 * 1000);
        g.close();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    File f(dbtest::slot_definition(path));
    EXPECT_EQ(f.open().code, ErrorCode::AccessDenied); // the first attempt: at once
    ASSERT_TRUE(f.send("Recover=0"));
    // True as second argument does not get past an exclusive open, not even read-only, and with no
    // recovery time the refusal is immediate. The child holds the file for 400 ms after its byte,
    // and both refusals have to fall within that.
    EXPECT_EQ(f.open(OpenMode::shared(), true).code, ErrorCode::AccessDenied);
    ASSERT_TRUE(f.send("Recover=10"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.open(OpenMode::shared(), true)) << last_error().text();
    // The child closes after about 400 ms, so the wait has to end soon after the close.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Once the exclusive open is gone the file opens for writing, unlike under deny_write, where
    // the same call gave read-only access.
    EXPECT_FALSE(f.opened_read_only());
    EXPECT_EQ(f.records(), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
