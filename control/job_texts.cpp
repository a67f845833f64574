/*
 * Builds the user-facing texts of a clone job from its endpoints and outcome: the mode's title and
 * final message, the completion text, the closing box of a job that did not fail, the reason a
 * copy failed, a disk's description, and a scaled ratio that resists overflow. ModeOf's final
 * message is the base of CompletedMessage, which ClosingMessageOf extends with verification and
 * zero-fill notes, so the box and the log share their first sentence. Every function is stateless
 * and reads only the task, job and outcome passed in.
 */
#include "control/job_texts.h"

#include <boost/format.hpp>
#include <cstring>
#include <limits>

#include "base/path_text.h"
#include "control/control_ids.h"
#include "control/text_format.h"

// The mode depends only on which endpoints are physical disks: disk to disk clones, disk to image
// saves, image to disk writes, and any other pair converts.
JobMode ModeOf(const CloneJob& job) {
    const bool sourceIsDisk = job.source.kind == EndpointKind::PhysicalDisk;
    const bool targetIsDisk = job.target.kind == EndpointKind::PhysicalDisk;
    if (sourceIsDisk && targetIsDisk) {
        return {L"Disk Cloning", L"Cloning finished. The drives may now be removed."};
    }
    if (sourceIsDisk) {
        return {L"Saving Image", L"Image creation finished."};
    }
    if (targetIsDisk) {
        return {L"Writing Image", L"Image writing finished. The drive may now be removed."};
    }
    return {L"Converting Image", L"Image conversion finished."};
}

std::wstring CompletedMessage(const CCloneTask& task) {
    const CloneJob& job = task.job;
    std::wstring message = ModeOf(job).finalMessage;
    // A failed partition re-read on a disk target replaces the mode message entirely; its first
    // sentence is picked by the source kind so it repeats ModeOf's wording for disk to disk or
    // image to disk.
    if (job.target.kind == EndpointKind::PhysicalDisk && task.partitionRereadError != 0) {
        message = (boost::wformat(L"%s The system could not re-read the partition table of %s "
                                  L"(%s): disconnect and reconnect the drive before using it.") %
                   (job.source.kind == EndpointKind::PhysicalDisk ? L"Cloning finished."
                                                                  : L"Image writing finished.") %
                   Utf8ToWide(job.target.disk.node) %
                   Utf8ToWide(std::strerror(task.partitionRereadError)))
                      .str();
    }
    // The truncation note is appended after either form of the message.
    if (task.truncatedBytes > 0) {
        message += (boost::wformat(L" The last %lld bytes of the source did not fit on the target "
                                   L"and were not copied.") %
                    task.truncatedBytes)
                       .str();
    }
    return message;
}

ClosingMessage ClosingMessageOf(const CCloneTask& task, const JobOutcome& outcome) {
    const BoxStyle warning = BoxStyle::Ok | BoxStyle::IconWarning;
    const std::wstring copied = FormatByteSize(outcome.copiedBytes);
    // A disk's first block is written last: a copy that stops leaves it as
    // it was.
    const std::wstring holds =
        L": the target holds only the first " + copied +
        (task.job.target.kind == EndpointKind::PhysicalDisk
             ? L", without its first MiB, which is written last and is as it was."
             : L".");
    switch (outcome.ending) {
        case JobEnding::Cancelled: {
            const std::int64_t total = task.job.sourceSize;
            // A negative source size means the total is unknown, so the " of total" part is left
            // out.
            const std::wstring of = total >= 0 ? L" of " + FormatByteSize(total) : L"";
            return {L"Cancelled at " + copied + of + holds, L"Cancelled", warning, true};
        }
        case JobEnding::ReadErrorAborted:
            return {(boost::wformat(L"Aborted after a read error at position %lld") %
                     outcome.failurePosition)
                            .str() +
                        holds,
                    L"Aborted", warning, true};
        default:
            break;
    }
    std::wstring text = CompletedMessage(task);
    if (outcome.verification == Verification::Cancelled) {
        return {text + L" Verification was cancelled: the target was not verified.", L"Done",
                warning, true};
    }
    // Only a completion with nothing zero-filled gets an information box that is not logged; every
    // other outcome reaching here is a logged warning.
    if (outcome.zeroFilledBytes == 0) {
        return {text, L"Done", BoxStyle::Ok | BoxStyle::IconInformation, false};
    }
    std::wstring lost = FormatByteSize(outcome.zeroFilledBytes);
    // From 1024 bytes up, the exact count follows the formatted size, e.g. 5000 zero-filled bytes
    // add " (5000 bytes)"; smaller counts show the formatted size alone.
    if (outcome.zeroFilledBytes >= 1024) {
        lost += L" (" + std::to_wstring(outcome.zeroFilledBytes) + L" bytes)";
    }
    text += (boost::wformat(L" But %s of the source could not be read and were written as "
                            L"zeros, the first at position %lld.") %
             lost % outcome.firstZeroFilledPosition)
                .str();
    return {text, L"Done", warning, true};
}

std::wstring FailureReason(const CloneJob& job, CopyEnding ending, std::int64_t position) {
    const wchar_t* pattern = nullptr;
    switch (ending) {
        case CopyEnding::WriteFailed:
            // For a compressed image file the number is read as bytes of compressed data written
            // rather than as a position in the target.
            pattern = job.target.kind == EndpointKind::ImageFile && job.target.compressed
                          ? L"Writing to the target failed after %lld bytes of compressed data. "
                            L"The image is incomplete."
                          : L"Writing to the target failed at position %lld. The target is "
                            L"incomplete.";
            break;
        case CopyEnding::SourceUnreadable:
            pattern =
                job.source.kind == EndpointKind::PhysicalDisk
                    ? L"Reading the source disk failed at position %lld. The target is incomplete."
                    : L"Reading the source image failed at position %lld. The target is "
                      L"incomplete.";
            break;
        case CopyEnding::VerifyFailed:
            pattern =
                L"Verification failed at position %lld: the target differs from what was "
                L"written.";
            break;
        case CopyEnding::VerifyUnreadable:
            pattern = L"Verification failed at position %lld: the target could not be read back.";
            break;
        case CopyEnding::Completed:
        case CopyEnding::Cancelled:
        case CopyEnding::ReadErrorAborted:
            return L"";
    }
    // Reached for any ending not listed in the switch.
    if (pattern == nullptr) {
        return L"";
    }
    return (boost::wformat(pattern) % position).str();
}

std::int64_t ScaledRatio(std::int64_t part, std::int64_t whole, std::int64_t scale) {
    // The exact integer path is taken only when part is non-negative and part * scale cannot
    // exceed the int64 maximum; otherwise long double avoids the overflow and the cast truncates.
    // Example: part 3, whole 4, scale 1000 gives 3000 / 4 = 750. scale must be positive and whole
    // non-zero.
    if (part >= 0 && part <= std::numeric_limits<std::int64_t>::max() / scale) {
        return part * scale / whole;
    }
    return static_cast<std::int64_t>(static_cast<long double>(part) * scale / whole);
}

std::wstring DiskDescription(const DiskIdentity& disk) {
    // The model and its comma are left out when the model is empty.
    std::wstring details = Utf8ToWide(disk.node);
    if (!disk.model.empty()) {
        details += L", " + Utf8ToWide(disk.model);
    }
    details += L", " + FormatByteSize(disk.size);
    return L"Disk " + std::to_wstring(disk.number) + L" (" + details + L")";
}
