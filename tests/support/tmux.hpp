// A tmux server of a test's own: a private socket (never the user's server),
// no configuration file, UTF-8 panes; killed, socket and all, at the end.
// The test drivers of every folder build their panes on it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

// The standard output of a shell command.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[8192];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// One word for the shell, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (const char ch : s) {
        if (ch == '\'') out += "'\\''";
        else out += ch;
    }
    return out + "'";
}

inline bool TmuxAvailable() {
    const int status = std::system("tmux -V >/dev/null 2>&1");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TmuxServer {
public:
    explicit TmuxServer(const std::string& prefix) {
        static std::atomic<int> counter{0};
        socket_ = prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }
    ~TmuxServer() {
        const std::string path = Run("display-message -p '#{socket_path}' 2>/dev/null");
        Run("kill-server 2>/dev/null");
        if (path.size() > 1) ::unlink(path.substr(0, path.size() - 1).c_str());
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // A tmux command line (after "tmux"); its standard output.
    std::string Run(const std::string& args) const { return Shell(Command(args)); }
    // The same, for its exit status.
    int Status(const std::string& args) const {
        const int status = std::system(Command(args).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string Command(const std::string& args) const {
        return "LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args;
    }

    std::string socket_;
};

}  // namespace testing_support
