// task_stats <pid> <seconds>: CPU time (ns) and times scheduled of all the
// threads of a process over the next <seconds>, printed as "<ns> <runs>".
// Threads come and go (the audio thread exits while the speaker sleeps), and
// a thread's figures vanish with it: so the threads are looked at every 5 ms
// and each counts from its first sighting (0 if born in the window) to its
// last. A thread that ends loses at most its last 5 ms.
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

struct Seen {
    unsigned long long firstNs = 0, firstRuns = 0, lastNs = 0, lastRuns = 0;
};

void Look(const std::string& tasks, std::map<int, Seen>& seen, bool atStart) {
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0, wait = 0, runs = 0;
        if (!(in >> ns >> wait >> runs)) continue;
        const int tid = std::atoi(entry->d_name);
        auto found = seen.find(tid);
        if (found == seen.end()) {
            Seen s;
            if (atStart) s.firstNs = ns, s.firstRuns = runs;
            found = seen.emplace(tid, s).first;
        }
        found->second.lastNs = ns;
        found->second.lastRuns = runs;
    }
    closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: task_stats <pid> <seconds>\n");
        return 2;
    }
    const std::string tasks = std::string("/proc/") + argv[1] + "/task";
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
    std::map<int, Seen> seen;
    Look(tasks, seen, true);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Look(tasks, seen, false);
    }
    unsigned long long ns = 0, runs = 0;
    for (const auto& [tid, s] : seen) {
        ns += s.lastNs - s.firstNs;
        runs += s.lastRuns - s.firstRuns;
    }
    std::printf("%llu %llu\n", ns, runs);
    return 0;
}
