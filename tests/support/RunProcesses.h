#pragma once
// The processes a run leaves behind, as the tests of Stop and of the
// program's children make them: perl code for a script that finds its keeper
// and leaves daemons, and a program started as the desktop's opener starts
// one.

#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include "support/Fixture.h"

namespace vt {

// When the process started (clock ticks since the machine's start); 0 when
// it is gone.
inline unsigned long long StartOf(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    // Fields after the name: state is the 3rd field, the start the 22nd.
    for (int field = 2; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
    return at == std::string::npos ? 0 : std::stoull(stat.substr(at + 1));
}

// The parent of a process; -1 when it is gone.
inline pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t p = stat.rfind(')');
    if (p == std::string::npos || p + 4 >= stat.size()) return -1;
    return static_cast<pid_t>(std::stol(stat.substr(p + 4)));
}

// Running: there and not a zombie.
inline bool Alive(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t p = stat.rfind(')');
    return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

// A process known by its id and its start: its id, given again to another
// process after its end (a busy machine goes through them fast), is not it.
struct Known {
    pid_t pid;
    unsigned long long start;
};

// Running and still the process it was.
inline bool Alive(const Known& p) { return Alive(p.pid) && StartOf(p.pid) == p.start; }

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
