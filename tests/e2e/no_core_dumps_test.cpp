// The program itself, started as an office starts it: from its first moments the system
// writes no core dump of it (which would hold the operators file's password and the logons
// in clear) and lets no other process of the account read its memory.

#include "platform/classlib/recording_reporter.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The soft and hard core-size limits /proc shows for a process, as text ("0", "unlimited").
std::optional<std::pair<std::string, std::string>> core_limits(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft, hard;
            fields >> soft >> hard;
            return std::pair(soft, hard);
        }
    }
    return std::nullopt;
}

TEST(NoCoreDumps, TheProgramAsksForNoneAtStart) {
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
    if (limit.rlim_max == 0)
        GTEST_SKIP() << "core dumps are off for this account already: nothing to see";
    classlib_test::WorkFolder folder; // no operators file: the program waits at its box

    const pid_t pid = ::fork();
    if (pid == 0) {
        // As an account that allows core dumps starts it.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HALVORIN_INSTALLATION", "installation.ini", 1);
        ::execl(HALVORIN_PROGRAM, HALVORIN_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Until the program has started (its limits are the starter's until then).
    std::optional<std::pair<std::string, std::string>> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        seen = core_limits(pid);
        if (seen && seen->first == "0" && seen->second == "0")
            break;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the program ended, status " << status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->first, "0");
    EXPECT_EQ(seen->second, "0"); // nor can anything it starts raise it again
    if (::getuid() != 0) {
        // The system hands an undumpable process's /proc entries to root.
        struct stat st {};
        ASSERT_EQ(::stat(("/proc/" + std::to_string(pid) + "/mem").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace
