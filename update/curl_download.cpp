/*
 * Downloads an HTTPS URL with libcurl into a file of the user's cache folder. The URL is checked,
 * libcurl is set up once, and the cache folder is vetted or created. A temporary file is then made
 * next to the target. WriteBody streams the body into that file up to maxBytes while CheckStop
 * polls the stop token. On a 2xx answer the content is read back through the same descriptor and
 * the file is renamed onto the target. On any early return PartialFile's destructor removes the
 * temporary file, so an earlier copy stays untouched.
 */
#include "update/curl_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/fd_io.h"
#include "base/owned_folder.h"
#include "base/path_text.h"
#include "update/cache_folder.h"

namespace {

bool CurlReady() {
    static std::once_flag once;
    static bool ready = false;
    // call_once runs the global init once even across threads; a failed init is remembered and
    // makes every later download fail.
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// The cache file's name: the URL's last path element, with anything but
// letters, digits, '.', '-' and '_' replaced, so that no URL can name a file
// outside the cache folder.
std::string CacheFileName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t authority = path.find("://");
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || (authority != std::string::npos && slash < authority + 3)) {
        path.clear();
    } else {
        path.erase(0, slash + 1);
    }
    for (char& c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        c = plain ? c : '_';
    }
    // A name of dots only, such as "..", also becomes "download", so it can never name the folder
    // or its parent.
    if (path.empty() || path.find_first_not_of('.') == std::string::npos) {
        return "download";
    }
    return path;
}

// The temporary file that a download writes; removed unless it was kept.
class PartialFile {
public:
    explicit PartialFile(const std::filesystem::path& target) {
        // mkostemp creates with O_EXCL: never through a planted link.
        std::string pattern = target.string() + ".XXXXXX";
        // The temporary file lies in the same folder as the target, so KeepAs can rename it
        // without crossing file systems.
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            path_ = pattern;
        }
    }
    // The temporary file is removed unless KeepAs cleared path_ after a successful rename.
    ~PartialFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int Descriptor() const { return fd_; }

    // What was written, up to `limit` bytes, read back through the descriptor.
    std::optional<std::string> Content(std::size_t limit) const {
        // The buffer is sized to the limit and shrunk to the count actually read.
        std::string content(limit, '\0');
        std::size_t got = 0;
        if (!ReadFully(fd_, content.data(), limit, got, 0)) {
            return std::nullopt;
        }
        content.resize(got);
        return content;
    }

    // Closes the file and moves it onto `target` (a link there is replaced,
    // not followed).
    bool KeepAs(const std::filesystem::path& target) {
        const int fd = fd_;
        // fd_ is cleared before closing, so the destructor never closes it twice; path_ stays set
        // on failure, so the destructor still unlinks the temporary file.
        fd_ = -1;
        if (::close(fd) != 0 || ::rename(path_.c_str(), target.c_str()) != 0) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// Shared by WriteBody and DownloadToCacheFile: cut marks a body stopped at the limit, failed marks
// a file write error.
struct BodySink {
    int fd = -1;
    std::size_t limit = 0;
    std::size_t written = 0;
    bool cut = false;
    bool failed = false;
};

// Keeps the body up to the limit; past it the transfer is ended.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    BodySink& sink = *static_cast<BodySink*>(user);
    const std::size_t length = size * count;
    // written never exceeds limit, so the subtraction cannot wrap. With limit 1048576, written
    // 1048000 and a 1000-byte chunk, 576 bytes are taken, cut is set and 0 is returned, which curl
    // reports as CURLE_WRITE_ERROR.
    const std::size_t take = std::min(length, sink.limit - sink.written);
    if (WriteFully(sink.fd, data, take) != take) {
        sink.failed = true;
        return 0;
    }
    sink.written += take;
    if (take < length) {
        sink.cut = true;
        return 0;
    }
    return length;
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer; user points at the stop token of the running
    // DownloadToCacheFile call, which lives for the whole perform.
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

bool SetOptions(CURL* easy, const std::string& url, const CurlDownloadOptions& options,
                BodySink& sink, const std::stop_token& stop) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        // Once one option is rejected, ok is false and the remaining calls are skipped by the
        // short-circuit.
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
    set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
    set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 5L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // The test authority file replaces the default trust store only when one is given.
    if (!options.testCaFile.empty()) {
        set(CURLOPT_CAINFO, options.testCaFile.c_str());
    }
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_USERAGENT, "Brevel");
    set(CURLOPT_WRITEFUNCTION, &WriteBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &CheckStop);
    set(CURLOPT_XFERINFODATA, static_cast<const void*>(&stop));
    return ok;
}

// The cache folder, created when missing; false when it may not be used: a
// link, not a folder, another user's, or writable by others.
bool UsableCacheFolder(const std::filesystem::path& folder) {
    // Nothing is made or written through a place another user could change.
    if (!FolderChainProblem(folder.string()).empty()) {
        return false;
    }
    std::error_code error;
    // Errors here are ignored on purpose; the mkdir and lstat below decide whether the folder can
    // be used.
    std::filesystem::create_directories(folder.parent_path(), error);
    // EEXIST is accepted, so an existing entry is judged by the lstat check.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR.
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

CurlDownload::CurlDownload(CurlDownloadOptions options) : options_(std::move(options)) {}

std::optional<DownloadedFile> CurlDownload::DownloadToCacheFile(const std::wstring& wideUrl,
                                                                std::stop_token stop) {
    const std::string url = WideToUtf8(wideUrl);
    // Only an https URL is accepted, refused before any folder or network work; rfind at position
    // 0 is a prefix test.
    if (url.rfind("https://", 0) != 0 || stop.stop_requested() || !CurlReady()) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> folder = UserCacheFolder();
    if (!folder || !UsableCacheFolder(*folder)) {
        return std::nullopt;
    }
    const std::filesystem::path target = *folder / CacheFileName(url);
    PartialFile partial(target);
    const std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (partial.Descriptor() < 0 || !easy) {
        return std::nullopt;
    }
    // sink lives on this frame and curl writes into it only during curl_easy_perform below.
    BodySink sink{partial.Descriptor(), options_.maxBytes};
    if (!SetOptions(easy.get(), url, options_, sink, stop)) {
        return std::nullopt;
    }
    const CURLcode result = curl_easy_perform(easy.get());
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // A write error counts as received only when WriteBody itself cut the body at the limit, so a
    // truncated body is kept.
    const bool received = result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.cut);
    // Status stays 0 when no response arrived, so that case also fails here.
    if (!received || sink.failed || status < 200 || status > 299) {
        return std::nullopt;
    }
    // Read before KeepAs, which closes the descriptor that Content reads through.
    std::optional<std::string> content = partial.Content(options_.maxBytes);
    if (!content || !partial.KeepAs(target)) {
        return std::nullopt;
    }
    return DownloadedFile{Utf8ToWide(target.string()), std::move(*content)};
}
