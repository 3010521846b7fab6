// SPDX-License-Identifier: GPL-2.0-or-later
// task_stats <pid> <seconds>: CPU time (ns), wake-ups and preemptions of all
// the threads of a process over the next <seconds>, printed as
// "<ns> <wakeups> <preemptions>". A wake-up is a voluntary switch (the thread
// slept, so it wakes again); a preemption is the scheduler giving its core to
// another task, which says how busy the machine was, not what the program
// asked for. The two add up to the times scheduled (schedstat's third field).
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

struct Counts {
    unsigned long long ns = 0, voluntary = 0, preempted = 0;
};

struct Seen {
    Counts first, last;
};

bool Read(const std::string& task, Counts& c) {
    std::ifstream stat(task + "/schedstat");
    if (!(stat >> c.ns)) return false;
    std::ifstream status(task + "/status");
    std::string key;
    unsigned long long value = 0;
    int found = 0;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:" && status >> value) c.voluntary = value, ++found;
        else if (key == "nonvoluntary_ctxt_switches:" && status >> value) c.preempted = value, ++found;
    }
    return found == 2;
}

void Look(const std::string& tasks, std::map<int, Seen>& seen, bool atStart) {
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        Counts now;
        if (!Read(tasks + "/" + entry->d_name, now)) continue;
        const int tid = std::atoi(entry->d_name);
        auto found = seen.find(tid);
        if (found == seen.end()) {
            Seen s;
            if (atStart) s.first = now;
            found = seen.emplace(tid, s).first;
        }
        found->second.last = now;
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
    Counts sum;
    for (const auto& [tid, s] : seen) {
        sum.ns += s.last.ns - s.first.ns;
        sum.voluntary += s.last.voluntary - s.first.voluntary;
        sum.preempted += s.last.preempted - s.first.preempted;
    }
    std::printf("%llu %llu %llu\n", sum.ns, sum.voluntary, sum.preempted);
    return 0;
}
