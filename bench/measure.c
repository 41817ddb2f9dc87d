/* Runs one command and reports its wall-clock time and peak resident memory:

       measure TIMEOUT OUT ERR COMMAND [ARGUMENT...]

   The command runs with standard input from /dev/null, standard output into
   the file OUT and standard error into ERR. When it ends, one line goes to
   standard output: "SECONDS PEAK_KIB STATUS", STATUS being the exit status, or
   -N for death by signal N, or "timeout" after TIMEOUT seconds (the command is
   then killed).

   bench/run starts every benchmark run through this small program rather than
   from Python itself: a child's peak resident memory (ru_maxrss) counts the
   memory of the process it was started from until its exec, and that is a
   megabyte here, not the Python interpreter's twenty. The time is taken around
   the fork and the wait, so it does not include starting this program. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t timed_out = 0;

static void on_alarm(int signal_number) {
    (void)signal_number;
    timed_out = 1;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int redirect(const char* path, int flags, int target) {
    int fd = open(path, flags, 0644);
    if (fd < 0) return -1;
    if (fd != target) {
        if (dup2(fd, target) < 0) return -1;
        close(fd);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: measure TIMEOUT OUT ERR COMMAND [ARGUMENT...]\n");
        return 2;
    }
    double timeout = atof(argv[1]);
    struct sigaction action = {0};
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, NULL);

    double start = now();
    pid_t pid = fork();
    if (pid < 0) {
        perror("measure: fork");
        return 2;
    }
    if (pid == 0) {
        if (redirect("/dev/null", O_RDONLY, 0) != 0 ||
            redirect(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 1) != 0 ||
            redirect(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 2) != 0) {
            _exit(126);
        }
        execvp(argv[4], argv + 4);
        dprintf(2, "could not start %s\n", argv[4]);
        _exit(127);
    }

    struct itimerval limit = {{0, 0}, {(time_t)timeout, (suseconds_t)((timeout - (time_t)timeout) * 1e6)}};
    setitimer(ITIMER_REAL, &limit, NULL);
    int status = 0;
    struct rusage usage;
    for (;;) {
        pid_t done = wait4(pid, &status, 0, &usage);
        if (done == pid) break;
        if (done < 0 && errno == EINTR && timed_out) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            printf("%.6f %ld timeout\n", now() - start, usage.ru_maxrss);
            return 0;
        }
        if (done < 0 && errno != EINTR) {
            perror("measure: wait4");
            return 2;
        }
    }
    double seconds = now() - start;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
    return 0;
}
