// The progress monitor and the report, on tasks whose fields the tests set:
// read-outs, progress, the read-error question, the report lines and the
// closing boxes.
#include "control/text_format.h"
#include "dialog_fixture.h"

namespace {

// Tests drive the dialog's timer handler, OnTimer, against a CCloneTask injected through the
// fixture, setting the task's position, verify, read-error and ending fields by hand instead of
// running a copy. Ten ticks make one second, and only then do the bar, the status text and the
// copied and speed read-outs change. When a tick finds the task finished, the dialog writes the
// report to the log, shows one closing box, stops the timer and releases the task. Job builds a
// CloneJob whose paths follow the endpoint kinds, with level 6, the given source size and an
// optional gzip target.
CloneJob Job(EndpointKind source, EndpointKind target, std::int64_t sourceSize,
             bool compressedTarget = false) {
    CloneJob job;
    job.source = {source == EndpointKind::PhysicalDisk ? L"\\\\.\\PhysicalDrive0" : L"in.dsk",
                  source, false, CompressionMethod::None};
    job.target = {target == EndpointKind::PhysicalDisk ? L"\\\\.\\PhysicalDrive1" : L"out.dsk",
                  target, compressedTarget,
                  compressedTarget ? CompressionMethod::Gzip : CompressionMethod::None};
    job.level = 6;
    job.sourceSize = sourceSize;
    return job;
}

// Tests that leave an unfinished task reset dialog.task at their end, since no tick ever ended it.
class Monitor : public DialogTest {
protected:
    // Each call is one timer period; ten of them make the dialog refresh its read-outs once.
    void Tick(int times) {
        for (int i = 0; i < times; ++i) {
            dialog.OnTimer();
        }
    }
    // Ends the injected task at the given times and ticks once.
    void Finish(std::int64_t position, std::int64_t start, std::int64_t finish,
                CopyEnding ending = CopyEnding::Completed, std::int64_t failureAt = -1) {
        CCloneTask& task = *dialog.task;
        task.position = position;
        task.startTime = start;
        task.finishTime = finish;
        task.ending = ending;
        task.failurePosition = failureAt;
        task.finished = true;
        // Clearing the log first leaves only the report this tick writes, so tests can index
        // LogLines from zero.
        window.At(ControlId::LogEdit).text.clear();
        dialog.OnTimer();
    }
};

TEST_F(Monitor, ReadoutsChangeEveryTenthTick) {
    CCloneTask& task = InjectTask(Job(EndpointKind::ImageFile, EndpointKind::ImageFile, 1000));
    // 999 of 1000 bytes: the bar runs to 10000, so it shows 999 * 10000 / 1000 = 9990, and the
    // status shows 99% with the fraction dropped.
    task.position = 999;
    // Nine ticks are short of a second, so no read-out has been set yet.
    Tick(9);
    EXPECT_TRUE(window.progressPositions.empty());
    EXPECT_EQ(window.At(ControlId::CopiedText).text, L"");
    Tick(1);
    EXPECT_EQ(window.progressPosition, 9990);
    EXPECT_EQ(window.statusText, L"Converting Image: 99%");
    EXPECT_EQ(window.At(ControlId::CopiedText).text, L"999 bytes");
    EXPECT_EQ(window.At(ControlId::SpeedText).text, L"999 bytes/s");
    // The second second adds 1 byte; the per-second deltas 999 and 1 average to 500 bytes/s.
    task.position = 1000;
    Tick(10);
    EXPECT_EQ(window.progressPosition, 10000);
    EXPECT_EQ(window.statusText, L"Converting Image: 100%");
    // The speed is the average of the seconds seen so far, up to five.
    EXPECT_EQ(window.At(ControlId::SpeedText).text, L"500 bytes/s");
    // One bar update per second, two seconds in all.
    EXPECT_EQ(window.progressPositions.size(), 2u);
    dialog.task.reset();
}

TEST_F(Monitor, SpeedIsAveragedAndTheTimeLeftToldAfterThreeSeconds) {
    CCloneTask& task = InjectTask(Job(EndpointKind::ImageFile, EndpointKind::PhysicalDisk, 10000));
    // A copy that moves in whole blocks: 1000 bytes in every other second.
    const std::int64_t positions[] = {1000, 1000, 2000, 2000, 3000, 3000, 4000};
    std::vector<std::wstring> speeds;
    // Per-second deltas are 1000, 0, 1000, 0, 1000, 0, 1000; averaging the last five at most gives
    // 1000/1, 1000/2, 2000/3 = 666 with the fraction dropped, 2000/4, 3000/5, then the five-second
    // windows 2000/5 = 400 and 3000/5 = 600.
    for (const std::int64_t position : positions) {
        task.position = position;
        Tick(10);
        speeds.push_back(window.At(ControlId::SpeedText).text);
    }
    EXPECT_EQ(speeds, (std::vector<std::wstring>{L"1000 bytes/s", L"500 bytes/s", L"666 bytes/s",
                                                 L"500 bytes/s", L"600 bytes/s", L"400 bytes/s",
                                                 L"600 bytes/s"}));
    // 6000 bytes left at 3000 bytes in the last five seconds.
    EXPECT_EQ(window.statusText, L"Writing Image: 40% - 0:10 left");
    // 4000 of 10000 bytes is 40%; the total, 10000 / 1024 = 9.765... KB, reads 9.76.
    EXPECT_EQ(dialog.progress.percent, 40);
    EXPECT_EQ(dialog.progress.total, L"9.76 KB");
    EXPECT_EQ(window.statusTexts[1], L"Writing Image: 10%");  // too early to tell
    dialog.task.reset();
}

TEST_F(Monitor, TheVerifyPassHasItsOwnPercentageSpeedAndTimeLeft) {
    CCloneTask& task = InjectTask(Job(EndpointKind::ImageFile, EndpointKind::PhysicalDisk, 10000));
    // The copy reaches the end in its first second, before the verify pass begins.
    task.position = 10000;
    Tick(10);
    task.verifyLength = 10000;
    task.verifying = true;
    // Verify deltas 1000, 1000, 1000, 1200 average 1050 bytes/s, read as 1.02 KB/s; 5800 bytes
    // left / 1050 = 5.5 s shows 0:05, and 4200 / 10000 gives 42%. The copy's own 10000 bytes do
    // not enter these figures.
    for (const std::int64_t position : {1000, 2000, 3000, 4200}) {
        task.verifyPosition = position;
        Tick(10);
    }
    EXPECT_EQ(window.statusText, L"Verifying: 42% - 0:05 left");
    EXPECT_EQ(dialog.progress.phase, L"Verifying");
    // The copied read-out follows the verify position: 4200 / 1024 = 4.10 KB.
    EXPECT_EQ(dialog.progress.copied, L"4.10 KB");
    EXPECT_EQ(window.At(ControlId::SpeedText).text, L"1.02 KB/s");
    dialog.task.reset();
}

TEST_F(Monitor, ModeTitlesAndAClampedBar) {
    const std::pair<CloneJob, const wchar_t*> modes[] = {
        {Job(EndpointKind::PhysicalDisk, EndpointKind::PhysicalDisk, 4000), L"Disk Cloning: 150%"},
        {Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 4000), L"Saving Image: 150%"},
        {Job(EndpointKind::ImageFile, EndpointKind::PhysicalDisk, 4000), L"Writing Image: 150%"},
    };
    // 6000 of 4000 bytes is 150%; the status shows it as is, while the bar stops at its top,
    // 10000.
    for (const auto& [job, status] : modes) {
        InjectTask(job).position = 6000;  // a disk larger than validated
        Tick(10);
        EXPECT_EQ(window.statusText, status);
        EXPECT_EQ(window.progressPosition, 10000);
    }
    dialog.task.reset();
}

TEST_F(Monitor, LargeDisksDoNotOverflowTheProgress) {
    const std::int64_t size = std::int64_t{16} << 50;  // 16 PB
    // A quarter is 2^52 bytes; multiplied by the bar's 10000 it would be about 4.5e19, past the
    // int64 limit near 9.2e18, yet the bar reads 2500.
    InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, size)).position = size / 4;
    Tick(10);
    EXPECT_EQ(window.progressPosition, 2500);
    EXPECT_EQ(window.statusText, L"Saving Image: 25%");
    dialog.task.reset();
}

TEST_F(Monitor, UnknownSourceSizeLeavesBarAndStatusAlone) {
    // With the size -1 that the test calls unknown no percentage can be formed, so bar and status
    // are never set, while the copied read-out still shows 5000 / 1024 = 4.88 KB.
    InjectTask(Job(EndpointKind::ImageFile, EndpointKind::ImageFile, -1)).position = 5000;
    Tick(10);
    EXPECT_TRUE(window.progressPositions.empty());
    EXPECT_TRUE(window.statusTexts.empty());
    EXPECT_EQ(window.At(ControlId::CopiedText).text, L"4.88 KB");
    // Start and finish in the same second leave out the average-speed line, so the source line is
    // the third.
    Finish(5000, 100, 100);
    EXPECT_EQ(window.LogLines()[2], L"Source Bytes: Unknown");
    EXPECT_TRUE(window.progressPositions.empty());
}

TEST_F(Monitor, ReportAfterACompleteCopy) {
    // 10485760 bytes is 10 MiB, copied in the ten seconds from 1000 to 1010.
    InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 10485760));
    // The speed read-out is set by hand; the report's average-speed line matches it, and the
    // read-out is cleared afterwards.
    window.At(ControlId::SpeedText).text = L"1.00 MB/s";
    Finish(10485760, 1000, 1010);
    const std::vector<std::wstring> expected = {L"Finish Time: " + FormatTimestamp(1010),
                                                L"Average Speed: 1.00 MB/s",
                                                L"Duration: 0:00:10s",
                                                L"Source Bytes: 10485760",
                                                L"Copied Bytes: 10485760",
                                                L"Copied 10.0 MB in 0:00:10s"};
    EXPECT_EQ(window.LogLines(), expected);
    EXPECT_EQ(window.At(ControlId::CopiedText).text, L"10.0 MB");  // the last read-out stays
    EXPECT_EQ(window.At(ControlId::SpeedText).text, L"");
    // After the report the timer is stopped, one execution-state call is made, one Done box is
    // shown, the task is released and the tick count reset, Start and Cancel are disabled, the
    // inputs are enabled and focus moves to More Info; the dialog stays open.
    EXPECT_FALSE(window.timerRunning);
    EXPECT_EQ(window.executionStates, std::vector<std::uint32_t>{0x80000000u});
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].caption, L"Done");
    EXPECT_EQ(window.boxes[0].text, L"Image creation finished.");
    EXPECT_EQ(window.boxes[0].style, BoxStyle::Ok | BoxStyle::IconInformation);
    EXPECT_EQ(dialog.task, nullptr);
    EXPECT_EQ(dialog.tickCount, 0);
    EXPECT_FALSE(Enabled(ControlId::StartButton));
    EXPECT_FALSE(Enabled(ControlId::CancelButton));
    EXPECT_TRUE(Enabled(ControlId::SourceEdit));
    EXPECT_EQ(window.focus, ControlId::MoreInfoButton);
    EXPECT_FALSE(window.endResult.has_value());
}

TEST_F(Monitor, SameSecondHasNoAverageSpeed) {
    InjectTask(Job(EndpointKind::ImageFile, EndpointKind::ImageFile, 2000));
    // Equal start and finish times give a zero duration, and the report has no average-speed line.
    Finish(2000, 1000, 1000);
    const std::vector<std::wstring> expected = {
        L"Finish Time: " + FormatTimestamp(1000), L"Duration: 0:00:00s", L"Source Bytes: 2000",
        L"Copied Bytes: 2000", L"Copied 1.95 KB in 0:00:00s"};
    EXPECT_EQ(window.LogLines(), expected);
}

TEST_F(Monitor, CompressedTargetReportsItsSizeAndRatio) {
    CloneJob job = Job(EndpointKind::ImageFile, EndpointKind::ImageFile, 10000, true);
    // The report reads the compressed size from the file at the target path, here 3500 bytes.
    job.target.path = InDir("out.dsk.gz");
    WriteFile(dir / "out.dsk.gz", Bytes(3500, 1));
    InjectTask(job);
    Finish(10000, 1000, 1002);
    std::vector<std::wstring> lines = window.LogLines();
    // Two seconds give an average-speed line, so the compressed size and ratio are the sixth and
    // seventh lines: 3500 / 1024 = 3.41 KB and 3500 / 10000 = 35%.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], L"Compressed Size: 3.41 KB");
    EXPECT_EQ(lines[6], L"Compression Ratio: 35%");

    InjectTask(job);  // nothing copied: no ratio
    // With zero bytes copied the ratio line is left out, so the summary follows the size directly.
    Finish(0, 1000, 1000);
    lines = window.LogLines();
    EXPECT_EQ(lines[4], L"Compressed Size: 3.41 KB");
    EXPECT_EQ(lines[5], L"Copied 0 bytes in 0:00:00s");

    // A missing target file reports its size as Unknown and, like the empty copy, gets no ratio
    // line.
    job.target.path = InDir("gone.dsk.gz");
    InjectTask(job);
    Finish(10000, 1000, 1000);
    lines = window.LogLines();
    EXPECT_EQ(lines[4], L"Compressed Size: Unknown");
    EXPECT_EQ(lines[5], L"Copied 9.76 KB in 0:00:00s");
}

TEST_F(Monitor, IncompleteTargetsEndWithAnErrorInsteadOfDone) {
    const struct {
        CloneJob job;
        CopyEnding ending;
        const wchar_t* reason;
    } cases[] = {
        {Job(EndpointKind::ImageFile, EndpointKind::PhysicalDisk, 4000), CopyEnding::WriteFailed,
         L"Writing to the target failed at position 2097152. The target is incomplete."},
        {Job(EndpointKind::ImageFile, EndpointKind::ImageFile, -1), CopyEnding::SourceUnreadable,
         L"Reading the source image failed at position 2097152. The target is incomplete."},
        {Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 4000),
         CopyEnding::SourceUnreadable,
         L"Reading the source disk failed at position 2097152. The target is incomplete."},
        {Job(EndpointKind::ImageFile, EndpointKind::PhysicalDisk, 4000), CopyEnding::VerifyFailed,
         L"Verification failed at position 2097152: the target differs from what was written."},
        {Job(EndpointKind::ImageFile, EndpointKind::ImageFile, 4000), CopyEnding::VerifyUnreadable,
         L"Verification failed at position 2097152: the target could not be read back."},
    };
    for (const auto& c : cases) {
        window.boxes.clear();
        InjectTask(c.job);
        // Every case fails at 2 MiB after 3 MiB was reached; the reason quotes the failure
        // position, not the position.
        Finish(3145728, 1000, 1001, c.ending, 2097152);
        const std::vector<std::wstring> lines = window.LogLines();
        // The summary line still comes before the error line, which repeats the box's text after
        // "Error: ".
        EXPECT_EQ(lines[lines.size() - 2].substr(0, 7), L"Copied ");
        EXPECT_EQ(lines.back(), std::wstring(L"Error: ") + c.reason);
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_EQ(window.boxes[0].caption, L"Error");
        EXPECT_EQ(window.boxes[0].text, c.reason);
        EXPECT_EQ(window.boxes[0].style, BoxStyle::Ok | BoxStyle::IconError);
        EXPECT_EQ(dialog.task, nullptr);
    }
}

TEST_F(Monitor, CancelAndAbortAreWarningsThatSayWhatTheTargetHolds) {
    const struct {
        CopyEnding ending;
        std::int64_t sourceSize;
        const wchar_t* caption;
        const wchar_t* text;
        JobEnding outcome;
    } cases[] = {
        {CopyEnding::Cancelled, 4000, L"Cancelled",
         L"Cancelled at 1.00 KB of 3.90 KB: the target holds only the first 1.00 KB, without its "
         L"first MiB, which is written last and is as it was.",
         JobEnding::Cancelled},
        {CopyEnding::Cancelled, -1, L"Cancelled",
         L"Cancelled at 1.00 KB: the target holds only the first 1.00 KB, without its first MiB, "
         L"which is written last and is as it was.",
         JobEnding::Cancelled},
        {CopyEnding::ReadErrorAborted, 4000, L"Aborted",
         L"Aborted after a read error at position 1024: the target holds only the first 1.00 KB, "
         L"without its first MiB, which is written last and is as it was.",
         JobEnding::ReadErrorAborted},
    };
    for (const auto& c : cases) {
        window.boxes.clear();
        InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::PhysicalDisk, c.sourceSize));
        // Only the abort passes a failure position, 1024, which its text quotes; 1024 bytes read
        // as 1.00 KB and 4000 as 3.90 KB, and with the size unknown the "of" part is dropped.
        Finish(1024, 1000, 1001, c.ending, c.ending == CopyEnding::Cancelled ? -1 : 1024);
        // No ending here shows the Done box; the warning text is also the last log line, and the
        // outcome keeps the ending and the 1024 bytes.
        EXPECT_TRUE(Boxes(L"Done").empty());
        EXPECT_EQ(Boxes(c.caption), std::vector<std::wstring>{c.text});
        EXPECT_EQ(window.boxes.back().style, BoxStyle::Ok | BoxStyle::IconWarning);
        EXPECT_EQ(window.LogLines().back(), c.text);
        EXPECT_EQ(dialog.lastOutcome.ending, c.outcome);
        EXPECT_EQ(dialog.lastOutcome.copiedBytes, 1024);
    }
}

TEST_F(Monitor, ReadErrorAnswersAreLoggedAndHandedToTheCopy) {
    const struct {
        BoxResult answer;
        ReadErrorAnswer stored;
        const wchar_t* line;
    } cases[] = {
        {BoxResult::Abort, ReadErrorAnswer::Abort, L"Cancelled due to read error"},
        {BoxResult::Retry, ReadErrorAnswer::Retry, L"Retry at position 3145728"},
        // What stays unreadable is logged run by run when the job ends.
        {BoxResult::Ignore, ReadErrorAnswer::Ignore, nullptr},
        {BoxResult::Cancel, static_cast<ReadErrorAnswer>(2), nullptr},  // stops as Abort
        // A box that failed must not leave it waiting.
        {BoxResult{}, ReadErrorAnswer::Abort, nullptr},
    };
    // Each case raises the question on a new task at 3 MiB; the answer function ticks twice first,
    // and the single recorded box shows that those nested ticks raise no second question.
    for (const auto& c : cases) {
        CCloneTask& task = InjectTask(
            Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, std::int64_t{8} << 20));
        task.position = 3145728;
        task.readErrorPending = true;
        window.At(ControlId::LogEdit).text.clear();
        window.boxes.clear();
        window.Answer([&](const RecordingWindow::Box&) {
            dialog.OnTimer();  // ticks in the box's message loop ask nothing
            dialog.OnTimer();
            return c.answer;
        });
        dialog.OnTimer();
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_EQ(window.boxes[0].text, L"A read error occured.");
        EXPECT_EQ(window.boxes[0].caption, L"Error");
        EXPECT_EQ(window.boxes[0].style, BoxStyle::AbortRetryIgnore | BoxStyle::IconInformation |
                                             BoxStyle::DefaultButton2);
        // The answer clears the pending flag and is stored for the copy; only Abort and Retry
        // write a log line.
        EXPECT_FALSE(task.readErrorPending);
        EXPECT_EQ(task.readErrorAnswer, c.stored);
        EXPECT_EQ(window.Log(), c.line ? std::wstring(c.line) + L"\r\n" : L"");
    }
    dialog.task.reset();
}

TEST_F(Monitor, NoQuestionForAFinishedCopy) {
    CCloneTask& task = InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 4000));
    task.readErrorPending = true;  // raised just before a cancel ended the wait
    // The finished task is reported, not questioned: no Error box, just the Cancelled warning.
    Finish(0, 1000, 1001, CopyEnding::Cancelled);
    EXPECT_TRUE(Boxes(L"Error").empty());
    EXPECT_EQ(Boxes(L"Cancelled").size(), 1u);
}

TEST_F(Monitor, CancelAndCloseWhileIdle) {
    // Log lines set by hand show that the error line is appended after them.
    window.At(ControlId::LogEdit).text = L"Source: a\r\nTarget: b\r\n";
    // With no task, cancelling only logs an error, with no box, and leaves the dialog open;
    // closing then ends it at once with 0 and asks nothing.
    dialog.OnCancelTask();
    EXPECT_EQ(window.Log(), L"Source: a\r\nTarget: b\r\nError: no task to cancel\r\n");
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_FALSE(window.endResult.has_value());
    dialog.OnCloseRequest();
    EXPECT_EQ(window.endResult, 0);
    EXPECT_TRUE(window.boxes.empty());
}

TEST_F(Monitor, CancelQuestionAnsweredCancelLeavesTheRunGoing) {
    CCloneTask& task = InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 4000));
    // Answering Cancel, for both the Cancel button and a close request, keeps the run going:
    // nothing is requested of the task and no close is scheduled.
    window.Answer(BoxResult::Cancel);
    dialog.OnCancelTask();
    window.Answer(BoxResult::Cancel);
    dialog.OnCloseRequest();
    ASSERT_EQ(window.boxes.size(), 2u);
    for (const RecordingWindow::Box& box : window.boxes) {
        EXPECT_EQ(box.text, L"Cancel the running task?");
        EXPECT_EQ(box.caption, L"Cancel");
        EXPECT_EQ(box.style, BoxStyle::OkCancel | BoxStyle::IconWarning | BoxStyle::DefaultButton2);
    }
    EXPECT_FALSE(task.cancelRequested);
    EXPECT_FALSE(dialog.closeWhenDone);
    EXPECT_FALSE(window.endResult.has_value());
    dialog.task.reset();
}

TEST_F(Monitor, JobEndingDuringTheCancelQuestionIsNotTouchedAgain) {
    // The task is already finished, so the first tick, run inside the cancel question, writes the
    // report, shows Done and releases the task; OnCancelTask then finds dialog.task null and does
    // nothing more to it.
    InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 4000)).finished = true;
    window.Answer([&](const RecordingWindow::Box&) {
        dialog.OnTimer();  // a tick in the question's message loop ends the job
        return BoxResult::Ok;
    });
    dialog.OnCancelTask();
    EXPECT_EQ(dialog.task, nullptr);
    EXPECT_EQ(Boxes(L"Done").size(), 1u);

    InjectTask(Job(EndpointKind::PhysicalDisk, EndpointKind::ImageFile, 4000)).finished = true;
    window.Answer([&](const RecordingWindow::Box&) {
        dialog.OnTimer();
        return BoxResult::Ok;
    });
    // The same inside a close request: with the task gone the dialog ends at once instead of
    // waiting for a finish.
    dialog.OnCloseRequest();
    EXPECT_EQ(window.endResult, 0);  // closes at once
    EXPECT_FALSE(dialog.closeWhenDone);
}

}  // namespace
