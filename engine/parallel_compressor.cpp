/*
 * Splits a stream into chunks on the writing thread, compresses them on worker threads and hands
 * the results to the sink in submission order. Take fills filling_, Submit queues it as a numbered
 * Job, each worker moves its result into done_ under that number, and Drain takes done_ entries in
 * index order, writing the prologue first and folding check values. Finish submits the last chunk,
 * drains everything and writes the epilogue. queue_, done_, held_, failed_ and nextToSink_ are
 * shared under mutex_, and one condition variable signals every change; held_ is capped at
 * maxHeld_ to bound memory.
 */
#include "engine/parallel_compressor.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace {

// The input that each worker's share of the held chunks comes to at least.
constexpr std::size_t kHeldPerWorker = 1 << 20;

// The cap on held chunks: workers + 2 times the chunks that make 1 MiB. E.g. 4 workers with 1 MiB
// chunks give 6; with 64 KiB chunks, 16 per worker, so 96.
std::size_t MostHeld(std::size_t chunkSize, int workers) {
    const std::size_t perWorker =
        std::max<std::size_t>(1, kHeldPerWorker / std::max<std::size_t>(chunkSize, 1));
    return (static_cast<std::size_t>(std::max(workers, 1)) + 2) * perWorker;
}

}  // namespace

ParallelCompressor::ParallelCompressor(Layout layout, int workers, Sink sink)
    : layout_(std::move(layout)),
      sink_(std::move(sink)),
      maxHeld_(MostHeld(layout_.chunkSize, workers)),
      check_(layout_.initialCheck) {
    filling_.reserve(layout_.chunkSize);
    // The workers the system gives: fewer are slower, none is a failure.
    try {
        for (int i = 0; i < std::max(workers, 1); ++i) {
            workers_.emplace_back([this] { WorkerLoop(); });
        }
    } catch (const std::system_error&) {
        // Only a failure to start any thread marks the compressor failed; Started reports that to
        // the caller.
        if (workers_.empty()) {
            failed_ = true;
        }
    }
}

ParallelCompressor::~ParallelCompressor() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so a worker cannot miss it between checking its wait condition and
        // waiting.
        stopping_ = true;
    }
    changed_.notify_all();
    // Workers return only once queue_ is empty, so jobs still queued are compressed before join
    // returns.
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

std::function<void(std::uint64_t)>& ParallelCompressor::BeforeCompressHook() {
    // One hook shared by every instance; while it is empty it is never called.
    static std::function<void(std::uint64_t)> hook;
    return hook;
}

int DefaultWorkers(int requested) {
    if (requested > 0) {
        return requested;
    }
    // hardware_concurrency may report 0, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ParallelCompressor::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // stopping
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Compression runs without the lock so the workers and the writing thread overlap.
        lock.unlock();
        if (const auto& hook = BeforeCompressHook()) {
            hook(job.index);
        }
        const std::size_t inputSize = job.data.size() - job.historySize;
        const Input input{job.data.data(), job.historySize, job.data.data() + job.historySize,
                          inputSize, job.last};
        Output out;
        bool ok = false;
        try {
            ok = layout_.compress(input, out);
        } catch (const std::bad_alloc&) {
            ok = false;  // out of memory: the file cannot be completed
        }
        job.data = Chunk();  // the input goes before the output waits its turn
        lock.lock();
        if (!ok) {
            failed_ = true;
        }
        // A failed chunk is still stored in done_, so a Drain or Submit waiting for it wakes and
        // then sees failed_.
        done_.emplace(job.index, Done{inputSize, std::move(out)});
        changed_.notify_all();
    }
}

bool ParallelCompressor::Submit(bool last) {
    // The next chunk starts with the end of this one's input, when the
    // format asks for it.
    const std::size_t keep = std::min(layout_.historySize, filling_.size());
    // Built before taking the lock; keep counts filling_'s history too, e.g. historySize 32 KiB
    // with 128 KiB chunks starts the next chunk with the last 32 KiB.
    Chunk next;
    next.reserve(keep + layout_.chunkSize);
    next.assign(filling_.end() - static_cast<std::ptrdiff_t>(keep), filling_.end());

    std::unique_lock<std::mutex> lock(mutex_);
    // Room for one more chunk: hand finished ones on, else wait for one.
    while (!failed_ && held_ >= maxHeld_) {
        // Draining may free room at once; only when the next in-order chunk is still being
        // compressed does the loop wait for it, since chunks leave held_ only in order.
        if (!Drain(lock, false)) {
            break;
        }
        if (held_ >= maxHeld_) {
            changed_.wait(lock, [this] { return failed_ || done_.count(nextToSink_) > 0; });
        }
    }
    if (failed_) {
        return false;
    }
    // The index from nextIndex_ fixes where Drain puts this chunk in the output.
    queue_.push_back({nextIndex_++, std::move(filling_), fillingHistory_, last});
    ++held_;
    submittedLast_ = last;
    filling_ = std::move(next);
    fillingHistory_ = keep;
    changed_.notify_all();
    return true;
}

bool ParallelCompressor::Drain(std::unique_lock<std::mutex>& lock, bool all) {
    for (;;) {
        if (failed_) {
            return false;
        }
        auto found = done_.find(nextToSink_);
        if (found == done_.end()) {
            // Without all, stops as soon as the next in-order chunk is not ready; with all, waits
            // until no chunk is held.
            if (!all || held_ == 0) {
                return true;
            }
            changed_.wait(lock, [this] { return failed_ || done_.count(nextToSink_) > 0; });
            continue;
        }
        Done finished = std::move(found->second);
        done_.erase(found);
        // The prologue goes only before chunk 0.
        const bool first = nextToSink_++ == 0;
        --held_;
        // The sink runs without the lock, so workers can store results while it writes.
        lock.unlock();
        const bool taken = (!first || Put(layout_.prologue)) && Put(finished.out.bytes);
        lock.lock();
        if (!taken) {
            failed_ = true;
            return false;
        }
        sunkInput_ += finished.inputSize;
        if (layout_.combineCheck) {
            // Checks are folded in index order on this thread, as combineCheck expects.
            check_ = layout_.combineCheck(check_, finished.out.check, finished.inputSize);
        }
    }
}

bool ParallelCompressor::Fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    return false;
}

bool ParallelCompressor::Write(const char* data, std::size_t size) {
    try {
        return Take(data, size);
    } catch (const std::bad_alloc&) {
        return Fail();
    }
}

bool ParallelCompressor::Take(const char* data, std::size_t size) {
    while (size > 0) {
        // A full chunk goes once more input comes: the one Finish submits
        // is the last.
        if (filling_.size() - fillingHistory_ == layout_.chunkSize && !Submit(false)) {
            return false;
        }
        // E.g. with chunkSize 4 and 8 bytes written, the first 4 are submitted only when the fifth
        // arrives, and the second 4 wait for Finish.
        const std::size_t take =
            std::min(size, layout_.chunkSize - (filling_.size() - fillingHistory_));
        filling_.insert(filling_.end(), data, data + take);
        data += take;
        size -= take;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Hands on any chunks already finished, without waiting.
    return Drain(lock, false);
}

bool ParallelCompressor::Finish() {
    try {
        // A second Finish skips submitting; an empty input still submits one empty chunk marked
        // last.
        if (!submittedLast_ && !Submit(true)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Drain(lock, true)) {
        return false;
    }
    lock.unlock();
    // Built from the check folded over all chunks, once every chunk has been sunk.
    if (layout_.epilogue && !Put(layout_.epilogue(check_))) {
        lock.lock();
        failed_ = true;
        return false;
    }
    return true;
}
