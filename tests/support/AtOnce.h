#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace test {

// Runs body(0) ... body(count - 1) in as many child processes, all let go at the same moment
// (when a pipe they wait on closes), as workstations saving at once. The exit status of each
// child, in order: what body returned, 3 when it threw (the reason on stderr), 5 when it could
// not wait for the start, -1 when it did not end normally or could not be started.
inline std::vector<int> runAtOnce(int count, const std::function<int(int)>& body) {
    int go[2];
    if (pipe(go) != 0) return std::vector<int>(static_cast<std::size_t>(count), -1);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(5);
            int status = 0;
            try {
                status = body(i);
            } catch (const std::exception& e) {
                fprintf(stderr, "child: %s\n", e.what());
                status = 3;
            }
            _exit(status);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    std::vector<int> statuses;
    for (pid_t pid : children) {
        int status = -1;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            statuses.push_back(-1);
        else
            statuses.push_back(WEXITSTATUS(status));
    }
    return statuses;
}

}  // namespace test
