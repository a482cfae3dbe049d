#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace mvs::test
{
// Some behaviours exist only between processes (a second program start, a crash). A test
// starts its own binary again in a named child role: the test main sees the flag, runs the
// role's function instead of the tests and exits with its result. The child keeps the
// parent's environment (HOME included, so both share one application-data folder) plus
// what the test adds.
//
//     MVS_CHILD_ROLE(logOneStart) { mvs::diagnostics::install(); return 0; }
//     ChildProcess child("logOneStart");
//     EXPECT_EQ(child.waitForExit(), 0);
inline constexpr const char* childRoleFlag = "--mvs-child-role";

using ChildRole = int (*)(const std::vector<std::string>& args);
bool registerChildRole(const std::string& name, ChildRole role);
// The role's exit code; 127 for an unknown role.
int runChildRole(const std::string& name, const std::vector<std::string>& args);

class ChildProcess
{
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    explicit ChildProcess(const std::string& role, const std::vector<std::string>& args = {},
                          const Environment& extraEnvironment = {});
    ~ChildProcess(); // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return processId > 0; }
    bool isRunning();
    // The exit code, 128 + signal when a signal ended it, or -1 when it did not end in time
    // (it is then killed).
    int waitForExit(int timeoutMs = 30000);
    // Ends it at once, the way a crash would: nothing of its own runs any more.
    void kill();
    // What it wrote to standard output and standard error.
    std::string output() const;

private:
    pid_t processId = -1;
    int status = -1;
    std::string outputPath;
};
} // namespace mvs::test

#define MVS_CHILD_ROLE(name)                                                                                   \
    static int name##ChildRole(const std::vector<std::string>& args);                                        \
    [[maybe_unused]] static const bool name##ChildRoleRegistered = ::mvs::test::registerChildRole(#name, name##ChildRole); \
    static int name##ChildRole([[maybe_unused]] const std::vector<std::string>& args)
