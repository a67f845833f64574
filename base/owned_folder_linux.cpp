/*
 * Checks that each existing folder on a path belongs to root or the effective user and is not
 * writable by group or others unless sticky. ChainProblem walks the path's prefixes from the top
 * down, examining a link itself with lstat and then its target with stat. FolderChainProblem runs
 * it once on the path as given and, when a link was passed, again on the realpath of the deepest
 * existing folder, so the folders the link leads through are examined too.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/owned_folder.h"

namespace {

// Root, uid 0, or the effective uid, not the real one.
bool TrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

// Checks each existing folder of `path` from the root down; `deepest` gets the
// last one that exists. `sawLink` tells whether a link was on the way.
std::string ChainProblem(const std::string& path, std::string& deepest, bool& sawLink) {
    std::string prefix;
    std::size_t at = 0;
    while (at < path.size()) {
        // Example: "/home/u/cfg" yields "/home", "/home/u", "/home/u/cfg"; a doubled or trailing
        // slash yields a prefix ending in '/', skipped below.
        const std::size_t next = path.find('/', at + 1);
        prefix = path.substr(0, next == std::string::npos ? path.size() : next);
        at = next == std::string::npos ? path.size() : next;
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        struct stat status {};
        // ENOENT means this folder and all below it are yet to be made, so the chain passes.
        if (lstat(prefix.c_str(), &status) != 0) {
            return errno == ENOENT ? "" : prefix + ": " + std::strerror(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (!TrustedOwner(status.st_uid)) {
                return prefix + " is a link of another user";
            }
            sawLink = true;
            // stat follows the link; a link whose target is missing counts as not existing.
            if (stat(prefix.c_str(), &status) != 0) {
                return errno == ENOENT ? "" : prefix + ": " + std::strerror(errno);
            }
        }
        if (!S_ISDIR(status.st_mode)) {
            return prefix + " is not a folder";
        }
        if (!TrustedOwner(status.st_uid)) {
            return prefix + " belongs to another user";
        }
        // Group or other write access passes only with the sticky bit, as on /tmp.
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
            return prefix + " can be written by other users";
        }
        deepest = prefix;
    }
    return "";
}

}  // namespace

std::string FolderChainProblem(const std::string& folder) {
    std::string deepest;
    bool sawLink = false;
    std::string problem = ChainProblem(folder, deepest, sawLink);
    // A second pass is only needed when the first found nothing wrong, passed a link and found an
    // existing folder.
    if (!problem.empty() || !sawLink || deepest.empty()) {
        return problem;
    }
    // Where the links lead: a place of its own, which must be as safe.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(deepest.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return deepest + ": " + std::strerror(errno);
    }
    std::string realDeepest;
    // The resolved path is walked afresh; realDeepest and the second sawLink value are not used
    // afterwards.
    return ChainProblem(real.get(), realDeepest, sawLink);
}
