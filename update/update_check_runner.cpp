/*
 * Runs the update check with its download on a jthread while keeping every window call on the
 * window thread. Start reads the caption, sets busy_ and launches a worker that fetches the latest
 * version and posts one function back. That function clears busy_ and makes the offer. alive_ lets
 * the posted function notice that the runner is gone, and the destructor stops and joins the
 * worker.
 */
#include "update/update_check_runner.h"

#include <optional>
#include <string>

#include "update/update_check.h"

UpdateCheckRunner::UpdateCheckRunner(DownloadPort& download, PostToWindow post)
    : download_(download), post_(std::move(post)) {}

UpdateCheckRunner::~UpdateCheckRunner() {
    // The reset comes first, so any function already queued, or posted before the join, sees its
    // flag expired.
    alive_.reset();
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void UpdateCheckRunner::Start(WindowPort& window) {
    // busy_ is touched only by Start and by the posted function, both on the window thread, so it
    // needs no lock.
    if (busy_) {
        return;
    }
    std::optional<std::wstring> running = RunningVersion(window.GetCaption());
    if (!running) {
        return;
    }
    busy_ = true;
    if (worker_.joinable()) {
        // A previous worker here has already posted its result, so the join only waits for it to
        // return.
        worker_.join();
    }
    std::weak_ptr<bool> alive = alive_;
    worker_ =
        std::jthread([this, &window, alive, running = std::move(*running)](std::stop_token stop) {
            std::optional<std::wstring> latest = FetchLatestVersion(download_, stop);
            // A stopped worker posts nothing, so busy_ stays set; stop is requested only by the
            // destructor.
            if (stop.stop_requested()) {
                return;
            }
            try {
                post_([this, &window, alive, running, latest = std::move(latest)] {
                    // This may run after the runner is destroyed, so it checks the weak flag
                    // before touching this or the window.
                    if (alive.expired()) {
                        return;
                    }
                    busy_ = false;
                    if (latest) {
                        OfferUpdate(window, running, *latest);
                    }
                });
            } catch (const std::exception&) {
            }
        });
}
