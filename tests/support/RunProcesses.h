#pragma once
// The processes a run leaves behind, as the tests of Stop and of the
// program's children make them: perl code for a script that finds its keeper
// and leaves daemons, and a program started as the desktop's opener starts
// one.

#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace vt {

// Perl code that finds the run's keeper up the chain of parents by its name
// and puts its id into $keeper.
inline constexpr char kFindKeeper[] =
    "my $keeper = getppid();\n"
    "for (1 .. 8) {\n"
    "  open(my $c, '<', \"/proc/$keeper/comm\") or last;\n"
    "  last if <$c> =~ /^vostrane-keeper/;\n"
    "  open(my $s, '<', \"/proc/$keeper/stat\") or last;\n"
    "  (my $stat = <$s>) =~ s/.*\\) //;\n"
    "  $keeper = (split ' ', $stat)[1];\n"
    "}\n";

// Perl code (POSIX loaded) that starts COUNT daemons, each in a session of
// its own with its parent gone, each writing its id into PIDFILE, PAUSE
// seconds apart.
inline std::string Daemons(const std::string& pidFile, int count, const char* pause) {
    return "for (1 .. " + std::to_string(count) +
           ") {\n"
           "  if (fork() == 0) {\n"
           "    POSIX::setsid();\n"
           "    if (fork() == 0) { open(my $f, '>>', '" +
           pidFile +
           "'); print $f \"$$\\n\"; close $f; sleep 120; POSIX::_exit(0); }\n"
           "    POSIX::_exit(0);\n"
           "  }\n"
           "  select(undef, undef, undef, " +
           pause +
           ");\n"
           "}\n";
}

// A program started as the desktop's opener starts one: through a starter in
// a session of its own that ends at once, so that the program comes to the
// program that called this (its subreaper). It sleeps SECONDS. Its id, -1
// when none was started.
inline pid_t StartLikeTheOpener(const char* seconds) {
    int ids[2];
    if (pipe(ids) != 0) return -1;
    const pid_t starter = fork();
    if (starter == 0) {
        setsid();
        const pid_t program = fork();
        if (program == 0) {
            execl("/bin/sleep", "sleep", seconds, static_cast<char*>(nullptr));
            _exit(127);
        }
        ssize_t ignored = write(ids[1], &program, sizeof program);
        (void)ignored;
        _exit(0);
    }
    pid_t program = -1;
    if (starter < 0 || read(ids[0], &program, sizeof program) != sizeof program) program = -1;
    close(ids[0]);
    close(ids[1]);
    if (starter > 0) waitpid(starter, nullptr, 0);
    return program;
}

}   // namespace vt
