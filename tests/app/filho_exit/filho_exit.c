/* Loaded into the program (LD_PRELOAD) by the tests of a forked child: once
   the file named by PDV_TESTE_FILHO_GATILHO exists, the program's main thread
   forks at its next wait for events, and the child calls exit(7), as a helper
   whose exec failed would; the program's exported exit() is the one called.
   How the child ended is written to the file PDV_TESTE_FILHO_RELATO. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t filho = 0;
static int feito = 0;

static int vigia(void)
{
    const char *gatilho = getenv("PDV_TESTE_FILHO_GATILHO");
    const char *relato = getenv("PDV_TESTE_FILHO_RELATO");
    if (!gatilho || !relato || syscall(SYS_gettid) != getpid())
        return 0;
    if (!feito && access(gatilho, F_OK) == 0) {
        feito = 1;
        filho = fork();
        if (filho == 0)
            exit(7);
    }
    if (filho > 0) {
        int status = 0;
        if (waitpid(filho, &status, WNOHANG) == filho) {
            /* Written beside and renamed: the test reads the report as soon
               as its name exists, which on a busy machine came before the
               line was written. */
            char parcial[4096];
            snprintf(parcial, sizeof parcial, "%s.parcial", relato);
            FILE *f = fopen(parcial, "w");
            if (f) {
                if (WIFEXITED(status))
                    fprintf(f, "saiu %d\n", WEXITSTATUS(status));
                else
                    fprintf(f, "sinal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : -1);
                if (fclose(f) == 0)
                    rename(parcial, relato);
            }
            filho = -1;
        }
    }
    /* Short waits until the child is reaped. */
    return filho > 0 || (!feito);
}

int poll(struct pollfd *fds, nfds_t n, int ms)
{
    static int (*real)(struct pollfd *, nfds_t, int);
    if (!real)
        real = (int (*)(struct pollfd *, nfds_t, int))dlsym(RTLD_NEXT, "poll");
    if (vigia() && (ms < 0 || ms > 100))
        ms = 100;
    return real(fds, n, ms);
}

int ppoll(struct pollfd *fds, nfds_t n, const struct timespec *t, const sigset_t *mask)
{
    static int (*real)(struct pollfd *, nfds_t, const struct timespec *, const sigset_t *);
    if (!real)
        real = (int (*)(struct pollfd *, nfds_t, const struct timespec *, const sigset_t *))dlsym(RTLD_NEXT, "ppoll");
    const struct timespec curto = {0, 100000000};
    if (vigia() && (!t || t->tv_sec > 0 || t->tv_nsec > curto.tv_nsec))
        t = &curto;
    return real(fds, n, t, mask);
}
