// The end of a job: the report in the log, the closing message and the
// return to idle.
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <cstring>

#include "base/path_text.h"
#include "control/brevel_dialog.h"
#include "control/control_ids.h"
#include "control/job_texts.h"
#include "control/text_format.h"

namespace fs = boost::filesystem;

void CBrevelDialog::WriteReport(const CCloneTask& finished, std::int64_t position) {
    // The report opens with the finish time, then speed, duration and sizes in that order.
    AppendLog((boost::wformat(L"Finish Time: %s") % FormatTimestamp(finished.finishTime)).str());
    const std::int64_t elapsed = finished.ElapsedSeconds();
    // Average speed is written only when at least one second passed, which also avoids dividing by
    // zero. For example, 600000000 bytes in 60 s give 10000000 bytes per second before formatting.
    if (elapsed > 0) {
        AppendLog(
            (boost::wformat(L"Average Speed: %s/s") % FormatByteSize(position / elapsed)).str());
    }
    const std::wstring duration = FormatDuration(elapsed);
    AppendLog((boost::wformat(L"Duration: %s") % duration).str());
    const CloneJob& ran = finished.job;
    // A size of -1, as ValidateSource sets for a compressed source, is shown as Unknown.
    AppendLog((boost::wformat(L"Source Bytes: %s") %
               (ran.sourceSize == -1 ? std::wstring(L"Unknown") : std::to_wstring(ran.sourceSize)))
                  .str());
    AppendLog((boost::wformat(L"Copied Bytes: %lld") % position).str());
    if (finished.zeroFilledBytes > 0) {
        AppendLog((boost::wformat(L"Zero-Filled Bytes: %lld") % finished.zeroFilledBytes).str());
    }
    // The compressed size is read from the finished file on disk. If the lookup fails, Unknown is
    // logged and the report goes on.
    if (ran.target.kind == EndpointKind::ImageFile && ran.target.compressed) {
        boost::system::error_code error;
        const std::uintmax_t size = fs::file_size(fs::path(WideToUtf8(ran.target.path)), error);
        if (error) {
            AppendLog(L"Compressed Size: Unknown");
        } else {
            const auto compressed = static_cast<std::int64_t>(size);
            AppendLog((boost::wformat(L"Compressed Size: %s") % FormatByteSize(compressed)).str());
            // The ratio is compressed bytes over copied bytes in percent: 300000000 written from
            // 1000000000 copied gives 30%. The guard keeps the division off zero.
            if (position > 0) {
                AppendLog((boost::wformat(L"Compression Ratio: %d%%") %
                           ScaledRatio(compressed, position, 100))
                              .str());
            }
        }
    }
    if (!finished.dataSha256.empty()) {
        AppendLog(L"SHA-256: " + Utf8ToWide(finished.dataSha256));
    }
    WriteChecksumReport(finished);
    AppendLog((boost::wformat(L"Copied %s in %s") % FormatByteSize(position) % duration).str());
}

void CBrevelDialog::WriteChecksumReport(const CCloneTask& finished) {
    const std::wstring target = finished.job.target.path;
    // A nonzero system error code from writing the .sha256 file becomes a warning with its system
    // message. The image hash line appears only when there was no such error.
    if (finished.checksumFileError != 0) {
        AppendLog(L"Warning: could not write " + target + L".sha256: " +
                  Utf8ToWide(std::strerror(finished.checksumFileError)));
    } else if (!finished.imageSha256.empty()) {
        AppendLog(L"Image SHA-256: " + Utf8ToWide(finished.imageSha256) + L" (in " + target +
                  L".sha256)");
    }
    switch (finished.verification) {
        case Verification::Passed:
            AppendLog(L"Verified: the target reads back as written.");
            break;
        case Verification::Cancelled:
            AppendLog(L"Verification cancelled: the target was not verified.");
            break;
        case Verification::Differs:
        case Verification::Unreadable:
        // These results add no line here.
        case Verification::NotRequested:
            break;
    }
}

void CBrevelDialog::FinishJob(std::int64_t position) {
    // Each run left zero-filled after an Ignore answer is logged before the report.
    for (const ZeroFilledRun& run : task->zeroFilledRuns) {
        AppendLog(
            (boost::wformat(L"Skipped %lld bytes at position %lld") % run.length % run.position)
                .str());
    }
    if (task->paddingBytes > 0) {
        AppendLog((boost::wformat(L"Ignored %lld zero bytes after the end of the compressed data") %
                   task->paddingBytes)
                      .str());
    }
    WriteReport(*task, position);
    // The outcome is kept in a member so that it outlives the task reset below.
    lastOutcome = OutcomeOf(*task, position);
    // An empty text means the job ended without an error. Otherwise an error box replaces the
    // closing message.
    const std::wstring failure = FailureReason(task->job, task->ending, task->failurePosition);
    if (!failure.empty()) {
        AppendLog(L"Error: " + failure);
    }
    window_.SetControlText(ControlId::SpeedText, L"");
    // Continuous alone drops the system and away-mode flags that OnStart set.
    window_.SetExecutionState(ExecutionState::Continuous);
    if (failure.empty()) {
        const ClosingMessage closing = ClosingMessageOf(*task, lastOutcome);
        if (closing.logged) {
            AppendLog(closing.text);
        }
        // The box waits to be dismissed, so closeWhenDone ends the dialog only after it is
        // answered.
        window_.ShowMessageBox(closing.text, closing.caption, closing.style);
    } else {
        ShowError(failure);
    }
    // With the task gone, UpdateControls treats the dialog as idle, and any tick still queued
    // returns at once.
    task.reset();
    // Start stays as the fields say: the same job can run again.
    UpdateControls(false);
    // Focus moves off Cancel, which UpdateControls has just disabled.
    window_.SetFocus(ControlId::MoreInfoButton);
    if (closeWhenDone) {
        window_.EndDialog(0);
    }
}
