/*
 * Reads the two versions with whole-text regex matches and drives the check. FetchLatestVersion
 * downloads the version file, decodes it with TextOfBytes and extracts the last "BREVEL=" digits.
 * OfferUpdate compares the running and latest versions as text and asks the window. OnUpdateCheck
 * chains these on the calling thread and stops early when the caption has no version.
 */
#include "update/update_check.h"

#include <boost/regex.hpp>
#include <exception>

#include "control/control_ids.h"
#include "control/site.h"
#include "update/text_file.h"

namespace {

// Whole-text match of a pattern with one capture. Boost's Perl syntax lets
// "." match line breaks, and the greedy lead makes the last key count.
// Matching errors (the matcher's complexity limits) count as no match.
std::optional<std::wstring> Capture(const boost::wregex& pattern, const std::wstring& text) {
    try {
        boost::wsmatch match;
        // regex_match must cover the whole text, and the leading ".*" makes the capture start at
        // the last place a key with digits fits.
        if (boost::regex_match(text, match, pattern)) {
            return match.str(1);
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> RunningVersion(const std::wstring& caption) {
    // A function-local static is compiled once and its initialization is thread-safe, so the
    // worker and the window thread can share it.
    static const boost::wregex pattern(L"^.*Brevel Free ([0-9]+).*$");
    return Capture(pattern, caption);
}

std::optional<std::wstring> LatestVersion(const std::wstring& text) {
    static const boost::wregex pattern(L"^.*BREVEL=([0-9]+).*$");
    return Capture(pattern, text);
}

std::optional<std::wstring> FetchLatestVersion(DownloadPort& download, std::stop_token stop) {
    try {
        const std::optional<DownloadedFile> file =
            download.DownloadToCacheFile(VersionFileUrl(), std::move(stop));
        if (!file) {
            return std::nullopt;
        }
        return LatestVersion(TextOfBytes(file->content));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void OfferUpdate(WindowPort& window, const std::wstring& running, const std::wstring& latest) {
    // Plain string equality, so "2401" against "2312" asks, and so does "02312" against "2312".
    if (running == latest) {
        return;
    }
    const BoxStyle style = BoxStyle::OkCancel | BoxStyle::IconInformation;
    if (window.ShowMessageBox(kUpdateText, kUpdateCaption, style) == BoxResult::Ok) {
        window.OpenUrl(DownloadPageUrl());
    }
}

void OnUpdateCheck(WindowPort& window, DownloadPort& download) {
    const std::optional<std::wstring> running = RunningVersion(window.GetCaption());
    if (!running) {
        return;
    }
    // The default stop token is never requested, so this download ends only through the port's own
    // limits.
    const std::optional<std::wstring> latest = FetchLatestVersion(download);
    if (latest) {
        OfferUpdate(window, *running, *latest);
    }
}
