/*
 * Writes an image file in one of three ways chosen by Create: through a ParallelCompressor whose
 * sink writes into the file, through one format encoder whose output is staged in a 1 MiB buffer,
 * or straight to the file. Write and WriteCopyOf share a sticky failed_ flag, so after one failure
 * every later call returns false. Close finishes whichever compressor is active, saves the
 * parallel byte count, and only then closes the file; the destructor runs it too.
 */
#include "engine/image_writer.h"

#include <cerrno>

#include "engine/image_formats.h"
#include "engine/parallel_formats.h"

namespace {

// Compressed output goes to the file in writes of this size.
constexpr std::size_t kOutputSize = 1 << 20;

}  // namespace

ImageWriter::ImageWriter() = default;

ImageWriter::~ImageWriter() {
    Close();
}

bool ImageWriter::Create(const std::wstring& path, CompressionMethod method, bool compressed,
                         std::int32_t level) {
    if (!file_.CreateForWriting(path)) {
        return false;
    }
    failed_ = false;
    // Range copies are allowed again for each new file; WriteCopyOf turns them off after the first
    // short copy.
    copyRange_ = true;
    // Stays -1 unless a parallel compression is closed, so SourceBytesOnTarget gives no count on
    // the other paths.
    sunkSource_ = -1;
    // The formats cut into chunks go to the compressor's workers; xz and zstd
    // use their libraries' own.
    parallel_ = compressed ? MakeParallelCompressor(method, level, DefaultWorkers(workers_),
                                                    [this](const char* data, std::size_t size) {
                                                        return file_.Write(
                                                            data, static_cast<std::int64_t>(size));
                                                    })
                           : nullptr;
    if (parallel_ && !parallel_->Started()) {
        parallel_.reset();
        file_.Close();
        errno = EAGAIN;  // the system gave no thread
        return false;
    }
    // Reached only when the method has no parallel compressor; a method without a writable format
    // leaves encoder_ null, and Write then goes straight to the file.
    const ImageFormat* format = compressed && !parallel_ ? FindFormat(method) : nullptr;
    encoder_ = format && format->Writable() ? format->makeEncoder(level, DefaultWorkers(workers_))
                                            : nullptr;
    if (encoder_) {
        output_.resize(kOutputSize);
    }
    return true;
}

bool ImageWriter::Encode(const char* data, std::size_t count, bool finish) {
    for (;;) {
        char* out = output_.data();
        std::size_t room = output_.size();
        // The encoder lowers room by what it writes into out, so output_.size() - room is what
        // this round produced; the loop goes on until the input is used up.
        const CodecStep step = encoder_->Encode(data, count, out, room, finish);
        if (step == CodecStep::Bad) {
            return false;
        }
        const auto produced = static_cast<std::int64_t>(output_.size() - room);
        if (produced > 0 && !file_.Write(output_.data(), produced)) {
            return false;
        }
        // Done when the input is used up and nothing is left over: the
        // output had room to spare, or the stream is complete.
        if (finish ? step == CodecStep::StreamEnd : (count == 0 && room > 0)) {
            return true;
        }
    }
}

bool ImageWriter::Write(const char* data, std::int32_t count) {
    // A failure is sticky: later writes are refused without touching the file.
    if (failed_) {
        return false;
    }
    if (parallel_) {
        failed_ = !parallel_->Write(data, static_cast<std::size_t>(count));
    } else {
        failed_ = encoder_ ? !Encode(data, static_cast<std::size_t>(count), false)
                           : !file_.Write(data, count);
    }
    return !failed_;
}

bool ImageWriter::WriteCopyOf(const char* data, std::int32_t count, const ImageFile& source,
                              std::int64_t from) {
    // Range copies apply only to uncompressed output, since compressed bytes must pass through the
    // encoder.
    if (failed_ || Compressed() || !copyRange_) {
        return Write(data, count);
    }
    const std::int64_t copied = file_.CopyFrom(source, from, count);
    if (copied == count) {
        return true;
    }
    // After a short copy, e.g. 1024 of 4096 bytes, range copies stay off for this file and the
    // other 3072 bytes are written from data.
    copyRange_ = false;
    return Write(data + copied, count - static_cast<std::int32_t>(copied));
}

std::int64_t ImageWriter::SourceBytesOnTarget() const {
    // While compressing, the compressor's live count; after Close, the count saved from it.
    return parallel_ ? static_cast<std::int64_t>(parallel_->SunkInputBytes()) : sunkSource_;
}

bool ImageWriter::Close() {
    // A second Close, such as the destructor's after an explicit one, only reports the earlier
    // outcome.
    if (!file_.IsOpen()) {
        return !failed_;
    }
    if (encoder_ && !failed_) {
        // Flushes the encoder's remaining output and stream end into the file.
        failed_ = !Encode(nullptr, 0, true);
    }
    if (parallel_ && !failed_) {
        failed_ = !parallel_->Finish();
    }
    if (parallel_) {
        // Saved before the compressor is destroyed so that SourceBytesOnTarget still answers after
        // Close.
        sunkSource_ = static_cast<std::int64_t>(parallel_->SunkInputBytes());
    }
    parallel_.reset();  // joins its workers before the file goes
    encoder_.reset();
    // An earlier failure stays reported even when closing the file succeeds.
    failed_ = !file_.Close() || failed_;
    return !failed_;
}
