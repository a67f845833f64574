/*
 * Tests UpdateCheckRunner with a hand-driven window queue: the runner's worker posts into
 * WindowQueue and the test thread plays the window thread by calling RunNext. The cases check that
 * the download runs off the test thread while the box is shown on it, that a failed or equal check
 * still posts exactly one function, and that a caption without a version starts nothing. They also
 * check that a second Start while one runs is ignored, and that destroying the runner drops a
 * queued result or stops a download that is still hanging.
 */
#include "update/update_check_runner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "box_recording_window.h"
#include "fake_download.h"
#include "https_fixture.h"

namespace {

const std::wstring kCaption = std::wstring(L"Brevel Free 2312 - ") + kSiteName;

// The window thread's event queue as the test plays it: the worker posts,
// the test's own thread runs what was posted.
class WindowQueue {
public:
    // The poster captures this, so the queue must outlive the runner; each test declares it before
    // the runner for that reason.
    UpdateCheckRunner::PostToWindow Poster() {
        return [this](std::function<void()> function) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(function));
            posted_.notify_all();
        };
    }

    // Waits for the next posted function and runs it here.
    void RunNext() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !queue_.empty(); });
        std::function<void()> function = std::move(queue_.front());
        queue_.pop_front();
        // Unlocking before the call lets the worker post again while the function runs.
        lock.unlock();
        function();
    }

    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace

TEST(UpdateCheckRunner, DownloadsOnAWorkerAndAsksOnTheWindowThread) {
    BoxRecordingWindow window(kCaption);
    window.answer = BoxResult::Ok;
    FakeDownload download("BREVEL=2401");
    WindowQueue queue;
    UpdateCheckRunner runner(download, queue.Poster());
    runner.Start(window);
    // Start only launches the worker, so nothing is shown until the posted function is run here.
    EXPECT_TRUE(window.boxes.empty());
    queue.RunNext();
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].style, BoxStyle::OkCancel | BoxStyle::IconInformation);
    // The box runs on this thread because RunNext executed the posted function, while the fake
    // recorded the worker's thread.
    EXPECT_EQ(window.boxes[0].thread, std::this_thread::get_id());
    EXPECT_NE(download.thread, std::this_thread::get_id());
    EXPECT_EQ(window.openedUrls, std::vector<std::wstring>{DownloadPageUrl()});
}

TEST(UpdateCheckRunner, EqualVersionOrFailedDownloadEndsWithoutABox) {
    for (std::optional<std::string> body :
         {std::optional<std::string>("BREVEL=2312"), std::optional<std::string>()}) {
        BoxRecordingWindow window(kCaption);
        FakeDownload download(body);
        WindowQueue queue;
        UpdateCheckRunner runner(download, queue.Poster());
        runner.Start(window);
        // RunNext blocks until something is posted, so this relies on the runner posting even when
        // the versions match or the download failed.
        queue.RunNext();
        EXPECT_TRUE(window.boxes.empty());
        EXPECT_EQ(download.urls.size(), 1u);
    }
}

TEST(UpdateCheckRunner, CaptionWithoutVersionStartsNothing) {
    BoxRecordingWindow window(L"Brevel Free - " + std::wstring(kSiteName));
    FakeDownload download("BREVEL=2401");
    WindowQueue queue;
    {
        UpdateCheckRunner runner(download, queue.Poster());
        runner.Start(window);
    }
    EXPECT_TRUE(download.urls.empty());
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST(UpdateCheckRunner, ResultArrivingAfterTheRunnerWentDoesNothing) {
    BoxRecordingWindow window(kCaption);
    FakeDownload download("BREVEL=2401");
    WindowQueue queue;
    {
        UpdateCheckRunner runner(download, queue.Poster());
        runner.Start(window);
        // Wait until the result is queued, then destroy the runner before running it, so the
        // posted function finds its alive flag expired.
        while (queue.Pending() == 0) {
            std::this_thread::yield();
        }
    }
    queue.RunNext();
    EXPECT_TRUE(window.boxes.empty());
}

TEST(UpdateCheckRunner, SecondStartWhileOneRunsIsIgnored) {
    BoxRecordingWindow window(kCaption);
    FakeDownload download("BREVEL=2401");
    WindowQueue queue;
    UpdateCheckRunner runner(download, queue.Poster());
    runner.Start(window);
    // Ignored because busy_ stays set until the posted function runs; only the third Start, after
    // RunNext, fetches again.
    runner.Start(window);
    queue.RunNext();
    EXPECT_EQ(download.urls.size(), 1u);
    EXPECT_EQ(window.boxes.size(), 1u);
    runner.Start(window);
    queue.RunNext();
    EXPECT_EQ(download.urls.size(), 2u);
}

class UpdateCheckRunnerOverHttps : public HttpsTest {};

TEST_F(UpdateCheckRunnerOverHttps, ClosingTheWindowStopsAHangingDownload) {
    // With hour-long timeouts only the destructor's stop request can end the download within the
    // test.
    options.connectTimeout = std::chrono::hours(1);
    options.totalTimeout = std::chrono::hours(1);
    BoxRecordingWindow window(kCaption);
    SiteOnLocalServer download(server, "/stall", options);
    WindowQueue queue;
    {
        UpdateCheckRunner runner(download, queue.Poster());
        runner.Start(window);
        while (server.Requests().empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // A stopped worker returns before posting, so nothing is queued.
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_TRUE(window.boxes.empty());
}
