// SPDX-License-Identifier: GPL-2.0-or-later
// Replays run on a few worker threads behind a bounded queue: a burst of
// submissions waits its turn or is told to come back, never piles up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class ReplayPool {
public:
    // `queue` jobs may wait besides those running.
    ReplayPool(int workers, std::size_t queue);
    ~ReplayPool();  // runs what was queued, then ends the workers
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;

    // False when the queue is full; else `job` runs on a worker.
    bool Offer(std::function<void()> job);

private:
    void Work();

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
