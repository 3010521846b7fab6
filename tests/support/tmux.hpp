// SPDX-License-Identifier: GPL-2.0-or-later
// A tmux server of a test's own: a private socket (never the user's server),
// no configuration file, UTF-8 panes; killed, socket and all, at the end.
// The process tests drive it directly; the e2e and robust drivers through
// TmuxPane, a pane of its own on such a server.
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

// The one pane of a session on a server of its own: what a driver does to a
// program from outside (keys, text, raw bytes, sizes) and how it reads the
// pane back. What runs in it and how its end is seen is the driver's.
class TmuxPane {
public:
    explicit TmuxPane(const std::string& socketPrefix) : server_(socketPrefix) {}
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Opens the pane, columns x rows, running the shell command `command`;
    // `setup` is tmux commands to run first, each followed by " \\; ".
    void Open(const std::string& command, int columns, int rows, const std::string& setup = "") {
        Run(setup + "new-session -d -s " + Target + " -x " + std::to_string(columns) + " -y " +
            std::to_string(rows) + " " + Quote(command));
    }
    // tmux key names ("Enter", "F1", "C-c"), separated by spaces.
    void Keys(const std::string& keys) { Run("send-keys -t " + Target + " " + keys); }
    // Text as it stands.
    void Literal(const std::string& text) { Run("send-keys -t " + Target + " -l -- " + Quote(text)); }
    // Bytes as hex pairs (" 1b 5b 41"), in one send.
    void Hex(const std::string& pairs) { Run("send-keys -t " + Target + " -H" + pairs); }
    // From now on the pane keeps its size whatever clients attach.
    void KeepSize() { Run("set-option -t " + Target + " window-size manual"); }
    // A new size, kept.
    void Resize(int columns, int rows) {
        Run("set-option -t " + Target + " window-size manual \\; resize-window -t " + Target + " -x " +
            std::to_string(columns) + " -y " + std::to_string(rows));
    }
    // The pane's text; `flags` as for capture-pane ("-e" for colours).
    std::string Capture(const std::string& flags = "") {
        return Run("capture-pane -p " + (flags.empty() ? "" : flags + " ") + "-t " + Target);
    }
    // A tmux format of the pane, such as "#{alternate_on}".
    std::string Format(const std::string& format) { return Run("display-message -p -t " + Target + " " + Quote(format)); }
private:
    std::string Run(const std::string& args) { return server_.Run(args); }

    static inline const std::string Target = "pane";
    TmuxServer server_;
};

}  // namespace testing_support
