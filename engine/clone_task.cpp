/*
 * Prepares one clone job and runs its copy on a separate thread. Start stores the job and opens
 * the source, then the target; each opener returns a message on failure or empty text on success.
 * Only after both succeed does Start record the block size and start time and launch RunCopy.
 * Cancel sets the flag the copy thread watches and joins it. The destructor cancels before closing
 * both images.
 */
#include "engine/clone_task.h"

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "base/path_text.h"
#include "engine/disk_open_text.h"

namespace fs = boost::filesystem;

namespace {

// Opens a disk of the job into `into`; why it could not, else the empty text.
std::wstring OpenJobDisk(const DiskIdentity& disk, DiskUse use, const wchar_t* couldNot,
                         OpenedDisk& into) {
    // The failure text is built from the whole opening result, not only the handle.
    DiskOpening opening = OpenDisk(disk, use);
    if (!opening.disk.IsOpen()) {
        return DiskOpenFailureText(opening, disk, use, couldNot);
    }
    into = std::move(opening.disk);
    return L"";
}

}  // namespace

CCloneTask::CCloneTask() = default;

CCloneTask::~CCloneTask() {
    // Joining first means no copy thread still uses the images when they are closed.
    Cancel();
    sourceImage.Close();
    targetImage.Close();
}

std::wstring CCloneTask::Start(CloneJob newJob) {
    job = std::move(newJob);
    // A failing source returns before the target is touched, so no target folder or file is
    // created for it.
    if (std::wstring message = OpenSource(); !message.empty()) {
        return message;
    }
    if (std::wstring message = OpenTarget(); !message.empty()) {
        return message;
    }
    blockSize = kBlockSize;
    startTime = static_cast<std::int64_t>(std::time(nullptr));
    try {
        // The thread gets this as a raw pointer; Cancel and the destructor join it before the task
        // goes away.
        copyThread = std::make_unique<boost::thread>(RunCopy, this);
    } catch (...) {
        return L"Could not start the copy";
    }
    return L"";
}

std::wstring CCloneTask::OpenSource() {
    switch (job.source.kind) {
        case EndpointKind::PhysicalDisk:
            return OpenJobDisk(job.source.disk, DiskUse::Read, L"Could not open source drive",
                               sourceDisk);
        case EndpointKind::ImageFile:
            sourceImage.SetWorkers(job.threads);
            if (!sourceImage.Open(job.source.path, job.source.method, job.source.compressed)) {
                // errno is read right after Open fails, before another call can change it.
                return WithSystemReason(L"Could not open source image", errno);
            }
            {
                boost::system::error_code error;
                const std::uintmax_t size =
                    fs::file_size(fs::path(WideToUtf8(job.source.path)), error);
                // -1 marks a size that could not be read.
                sourceFileSize = error ? -1 : static_cast<std::int64_t>(size);
            }
            break;
    }
    return L"";
}

std::wstring CCloneTask::OpenTarget() {
    switch (job.target.kind) {
        case EndpointKind::PhysicalDisk:
            return OpenJobDisk(job.target.disk, DiskUse::Write, L"Could not open target drive",
                               targetDisk);
        case EndpointKind::ImageFile: {
            const fs::path path(WideToUtf8(job.target.path));
            // A path without a folder names a file in the working directory.
            const fs::path folder = path.parent_path();
            if (!folder.empty()) {
                boost::system::error_code error;
                const fs::file_status status = fs::status(folder, error);
                // status_error means the folder's state could not be read at all; a missing folder
                // reports file_not_found instead and goes on to creation.
                if (status.type() == fs::status_error) {
                    return WithSystemReason(L"Could not create target directory", error.value());
                }
                // An existing non-folder at the folder path fails with ENOTDIR, without any
                // attempt to create it.
                if (fs::exists(status) && !fs::is_directory(status)) {
                    return WithSystemReason(L"Could not create target directory", ENOTDIR);
                }
                if (!fs::is_directory(status)) {
                    fs::create_directories(folder, error);
                    if (error) {
                        return WithSystemReason(L"Could not create target directory",
                                                error.value());
                    }
                }
            }
            targetImage.SetWorkers(job.threads);
            if (!targetImage.Create(job.target.path, job.target.method, job.target.compressed,
                                    job.level)) {
                return WithSystemReason(L"Could not create target image", errno);
            }
            // A raw image's file hash is the data's; only a compressed one
            // needs its own.
            if (job.hash && targetImage.Compressed()) {
                targetImage.File().HashWrites();
            }
            break;
        }
    }
    return L"";
}

std::int64_t CCloneTask::ElapsedSeconds() const {
    const double seconds =
        std::difftime(static_cast<std::time_t>(finishTime), static_cast<std::time_t>(startTime));
    // trunc drops any fraction: a start of 100 and a finish of 103 give 3.
    return static_cast<std::int64_t>(std::trunc(seconds));
}

void CCloneTask::Cancel() {
    if (!copyThread) {
        return;
    }
    cancelRequested = true;
    // Blocks until the copy thread sees cancelRequested and returns. The reset makes a second
    // Cancel return at once.
    copyThread->join();
    copyThread.reset();
}
