// SPDX-License-Identifier: GPL-2.0-or-later
#include "server_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include "support/temp_folder.hpp"

// Runs outside programs on behalf of the tests and turns their results into test data. RunProgram
// is the base: the automatic player records games through it, and PostgresCluster sends its own
// commands the same way. Recorded games and the cluster are function statics, made on first use
// and kept until the test program ends. The two StoreKind factories wrap a back end in callbacks,
// so that one suite can run on either.
extern char** environ;

namespace server_test {

namespace fs = std::filesystem;

int RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The spawn call wants char* but does not change the strings, and argv outlives the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Its output is not the test's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is silenced; what a program writes to standard error still shows.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A name without a slash, such as psql or chown, is looked up in PATH; a full path is used as
    // it stands.
    const int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return 127;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::vector<std::uint8_t>& RecordedGame(int variant, int level, int minutes, const std::string& name) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, std::string>, std::vector<std::uint8_t>> games;
    // Held while recording too, so two threads asking for the same game do not both record it.
    std::lock_guard lock(mutex);
    // An empty entry means not recorded yet, so a failed recording is tried again at the next
    // call. References stay valid because a map does not move its elements.
    auto& bytes = games[{variant, level, minutes, name}];
    if (!bytes.empty()) return bytes;
    testing_support::ScratchFolder folder("tmbserverrec");
    const std::string dir = folder.Path().string();
    RunProgram({TUMBAROK_BINARY_DIR "/tools/auto_player/tmbautorec", dir, "--variant", std::to_string(variant),
                "--level", std::to_string(level), "--minutes", std::to_string(minutes), "--name", name});
    const std::string sign = variant == 1 ? "P" : variant == 2 ? "m" : variant == 3 ? "K" : "D";
    std::ifstream in(dir + "/tmb" + sign + "last.rec", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes;
}

game::replay::Recording Decoded(const std::vector<std::uint8_t>& bytes) {
    game::replay::Recording r;
    game::replay::DecodeRecording(bytes, r);
    return r;
}

// --- PostgreSQL -------------------------------------------------------------

namespace {
constexpr const char* PgBin = "/usr/lib/postgresql/15/bin";
}

PostgresCluster& PostgresCluster::Shared() {
    static PostgresCluster cluster;
    return cluster;
}

PostgresCluster::PostgresCluster() {
    if (!fs::exists(std::string(PgBin) + "/initdb")) {
        reason_ = "no PostgreSQL 15 (postgresql-15) installed";
        return;
    }
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/tmbpgXXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        reason_ = "no scratch folder";
        return;
    }
    folder_ = pattern;
    socketDir_ = folder_;
    // Lies between 40000 and 59999: process 12345 gets 52345. The cluster does not listen on TCP,
    // so the number just names the socket file.
    port_ = 40000 + static_cast<int>(getpid() % 20000);
    // The cluster refuses to run as root: then it runs as nobody.
    if (geteuid() == 0 && RunProgram({"chown", "nobody", folder_}) != 0) {
        reason_ = "cannot give the cluster's folder to nobody";
        return;
    }
    if (Control({std::string(PgBin) + "/initdb", "-D", folder_ + "/data", "-A", "trust", "-U", "tmb", "--no-sync",
                 "-E", "UTF8", "--locale=C"}) != 0) {
        reason_ = "initdb failed";
        return;
    }
    if (!Start()) {
        reason_ = "pg_ctl start failed (see " + folder_ + "/log)";
        return;
    }
}

int PostgresCluster::Control(std::vector<std::string> argv) {
    if (geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", "nobody", "--"});
    return RunProgram(argv);
}

bool PostgresCluster::Start() {
    // With -w the call returns once the server accepts connections, so a database can be created
    // right after. Turning fsync off trades durability for speed, which a throwaway cluster can
    // afford.
    started_ = Control({std::string(PgBin) + "/pg_ctl", "-D", folder_ + "/data", "-s", "-w", "-l", folder_ + "/log",
                        "-o", "-k " + socketDir_ + " -p " + std::to_string(port_) + " -c listen_addresses='' -c fsync=off",
                        "start"}) == 0;
    return started_;
}

bool PostgresCluster::Stop() {
    const bool stopped =
        Control({std::string(PgBin) + "/pg_ctl", "-D", folder_ + "/data", "-s", "-m", "immediate", "stop"}) == 0;
    // After a failed stop the flag stays set, and the destructor tries again.
    if (stopped) started_ = false;
    return stopped;
}

PostgresCluster::~PostgresCluster() {
    // The server must be down before its files are removed.
    if (started_) Stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::string PostgresCluster::NewDatabase() {
    if (!started_) return "";
    const std::string name = "t" + std::to_string(++databases_);
    // CREATE DATABASE needs a connection to an existing database; initdb makes the one called
    // postgres. The host parameter is a folder, which selects the Unix socket.
    const std::string admin =
        "postgresql://tmb@/postgres?host=" + socketDir_ + "&port=" + std::to_string(port_);
    if (RunProgram({"psql", "-q", admin, "-c", "CREATE DATABASE " + name}) != 0) return "";
    return "postgresql://tmb@/" + name + "?host=" + socketDir_ + "&port=" + std::to_string(port_);
}

// --- the store suite's back ends ---------------------------------------------

StoreKind SqliteKind() {
    // The folders are kept until the program ends, as a test may open the same store several times
    // by its path.
    static std::vector<std::unique_ptr<testing_support::ScratchFolder>> folders;
    StoreKind kind;
    kind.Name = "SQLite";
    kind.Fresh = [] {
        folders.push_back(std::make_unique<testing_support::ScratchFolder>("tmbserverdb"));
        return folders.back()->Path().string() + "/data";
    };
    kind.Open = [](const std::string& where) { return server::OpenSqliteStore(where); };
    kind.SkipReason = [] { return std::string(); };
    return kind;
}

StoreKind PostgresKind() {
    StoreKind kind;
    kind.Name = "PostgreSQL";
    kind.Fresh = [] { return PostgresCluster::Shared().NewDatabase(); };
    kind.Open = [](const std::string& where) { return server::OpenPostgresStore(where, 4); };
    kind.SkipReason = [] { return PostgresCluster::Shared().Reason(); };
    return kind;
}

}  // namespace server_test
