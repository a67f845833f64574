/*
 * Drives a CCloneTask from a test: once Start accepts the job, the test thread polls the task's
 * finished flag every 5 ms. It answers each pending read-error question through the given function
 * until the task finishes or the time limit runs out. The remaining helpers build image and disk
 * endpoints and ask a disk for its size.
 */
#include "task_runner.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/path_text.h"
#include "disks/endpoint_class.h"

RunResult RunJob(const CloneJob& job, AnswerFunction answer, std::chrono::seconds limit) {
    RunResult run;
    run.task = std::make_unique<CCloneTask>();
    run.startMessage = run.task->Start(job);
    // A non-empty message means Start refused the job; the task is dropped, so run.task is null
    // and no wait takes place.
    if (!run.startMessage.empty()) {
        run.task.reset();
        return run;
    }
    WaitForFinish(run, std::move(answer), limit);
    return run;
}

void WaitForFinish(RunResult& run, AnswerFunction answer, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!run.task->finished) {
        // The flag is cleared before the answer is stored, and questions counts from 1, so the
        // first call gets answer(1); with no function, every answer is Abort.
        if (run.task->readErrorPending) {
            run.task->readErrorPending = false;
            ++run.questions;
            run.task->readErrorAnswer = answer ? answer(run.questions) : ReadErrorAnswer::Abort;
        }
        // On timeout the test fails and the task is cancelled, but the wait returns without seeing
        // the task finish.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the copy did not finish in time";
            run.task->Cancel();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CloneJob ImageJob(const std::wstring& source, CompressionMethod sourceMethod,
                  const std::wstring& target, CompressionMethod targetMethod, int level) {
    CloneJob job;
    job.source = {source, EndpointKind::ImageFile, sourceMethod != CompressionMethod::None,
                  sourceMethod};
    job.target = {target, EndpointKind::ImageFile, targetMethod != CompressionMethod::None,
                  targetMethod};
    job.level = level;
    return job;
}

Endpoint DiskEndpoint(const std::wstring& path) {
    Endpoint endpoint{path, EndpointKind::PhysicalDisk, false, CompressionMethod::None};
    endpoint.disk = ClassifyEndpoint(path).disk;
    return endpoint;
}

std::int64_t SizeOfDisk(const std::wstring& path) {
    const DiskOpening opening = OpenDisk(DiskEndpoint(path).disk, DiskUse::Read);
    std::int64_t size = -1;
    EXPECT_TRUE(QueryDiskSize(opening.disk.Handle(), size)) << "no size for " << WideToUtf8(path);
    return size;
}
