// Runs a command and prints its peak resident memory, as a fresh process of its own: a
// child's peak counts the memory of the process that spawned it, so a large benchmark
// must not spawn the measured command itself.
//   df_peak_memory COMMAND [ARG ...]   (prints "peak_kib N status S" to stderr at the end)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: df_peak_memory COMMAND [ARG ...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return 1;
    std::fprintf(stderr, "peak_kib %ld status %d\n", ru.ru_maxrss, status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
