// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/replay_pool.hpp"

namespace server {

// Runs queued jobs on a fixed set of threads. Offer adds a job and wakes one worker; Work, each
// thread's loop, takes from the front and runs the job with the mutex released. jobs_, idle_ and
// ending_ are shared under that mutex.
ReplayPool::ReplayPool(int workers, std::size_t queue) : most_(queue) {
    for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) threads_.emplace_back([this] { Work(); });
}

ReplayPool::~ReplayPool() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool ReplayPool::Offer(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // A job an idle worker takes at once does not wait in the queue.
        if (jobs_.size() >= most_ + idle_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void ReplayPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
        --idle_;
        // Woken with an empty queue means ending_ is set; while jobs remain the workers go on.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace server
