/*
 * Produces repeatable disk-like bytes for a seed by walking a chain of runs. Append cuts the
 * requested size into pieces that each fit inside the current run. StartRun picks each run's kind
 * and length from the same generator, and Fill writes one piece of the current kind. Because
 * `left_` and `word_` carry a run's remainder and a half-written word over to the next call,
 * splitting a request differently yields the same bytes.
 */
#include "disk_data.h"

#include <algorithm>
#include <string>

namespace {

// 4000 words of 2 to 11 letters, the common letters more common.
const std::vector<std::string>& Vocabulary() {
    // Built once, on first use, from a fixed seed, so the vocabulary is the same for every
    // DiskData and every seed.
    static const std::vector<std::string> words = [] {
        std::mt19937 random(2312);
        std::vector<std::string> made(4000);
        for (std::string& word : made) {
            // Word length is 2 + (0..9), that is 2 to 11 letters.
            for (std::size_t letters = 2 + random() % 10; letters > 0; --letters) {
                // A letter's chance falls with its place in the order of use.
                const unsigned skewed = random() % 26 * (random() % 26) / 26;
                word.push_back("etaoinshrdlcumwfgypbvkjxqz"[skewed]);
            }
        }
        return made;
    }();
    return words;
}

}  // namespace

void DiskData::StartRun() {
    if (runs_ == Runs::Short) {
        // A short run is 512 to 70511 bytes. Zeros and Text appear twice in the table, so each has
        // a third of the runs and Binary and Random a sixth each.
        left_ = 512 + random_() % 70000;
        const Kind kinds[] = {Kind::Zeros, Kind::Text, Kind::Random,
                              Kind::Zeros, Kind::Text, Kind::Binary};
        kind_ = kinds[random_() % 6];
        return;
    }
    // 16 to 2048 blocks of 4096 bytes, which is 64 KiB to 8 MiB.
    left_ = (16 + random_() % 2033) * 4096;
    const unsigned share = random_() % 100;  // zeros 35, text 25, binary 20, random 20
    kind_ = share < 35   ? Kind::Zeros
            : share < 60 ? Kind::Text
            : share < 80 ? Kind::Binary
                         : Kind::Random;
}

void DiskData::Fill(unsigned char* bytes, std::size_t count) {
    switch (kind_) {
        case Kind::Zeros:
            break;
        case Kind::Text:
            for (std::size_t i = 0; i < count; ++i) {
                // The word is stored reversed so that pop_back yields its letters in order. The
                // separator goes in front so it comes out last, and one word in twelve ends a
                // line.
                if (word_.empty()) {
                    // Zipf-like: the word's rank is the product of two draws.
                    const std::string& word =
                        Vocabulary()[random_() % 4000 * (random_() % 4000) / 4000];
                    word_.assign(word.rbegin(), word.rend());
                    word_.insert(word_.begin(), random_() % 12 == 0 ? '\n' : ' ');
                }
                bytes[i] = word_.back();
                word_.pop_back();
            }
            break;
        case Kind::Binary:
            for (std::size_t i = 0; i < count; ++i) {
                const auto value = random_();
                // The low byte is shifted right by 0 to 7 bits taken from the next bits: 0x5F3
                // gives 0xF3 >> 5 = 7.
                bytes[i] = static_cast<unsigned char>((value & 0xFF) >> ((value >> 8) & 7));
            }
            break;
        case Kind::Random:
            for (std::size_t i = 0; i < count; ++i) {
                bytes[i] = static_cast<unsigned char>(random_());
            }
            break;
    }
}

void DiskData::Append(std::size_t size, Bytes& out) {
    std::size_t at = out.size();
    // The bytes start zeroed, so Zeros runs need no writing.
    out.resize(at + size, 0);
    while (at < out.size()) {
        if (left_ == 0) {
            StartRun();
            // Each new run starts with no leftover word.
            word_.clear();
        }
        // A piece never crosses the end of a run, and the rest of the run is kept in `left_` for
        // the next call.
        const std::size_t run = std::min(left_, out.size() - at);
        Fill(out.data() + at, run);
        at += run;
        left_ -= run;
    }
}

Bytes MakeDiskData(std::size_t size, unsigned seed) {
    Bytes data;
    DiskData(seed).Append(size, data);
    return data;
}
