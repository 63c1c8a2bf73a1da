// SPDX-License-Identifier: MIT
#include "hash/hash_file.h"

#include <cstring>

#include "io/stream_reader.h"

namespace vorlan {
namespace {

// Reads a file block by block into an MD5 hasher, requesting the next block before hashing the one
// in hand. Progress is reported before each block, and a refusal there ends the run. The digest is
// copied out only after the end offset is known to be reached, so every failure leaves the
// caller's value alone.
constexpr const char* kReadError = "a read error";

} // namespace

bool hashFile(const std::string& path, Md5Digest& digest, std::uint32_t fileCount,
              std::uint32_t fileIndex, ProgressCallback progress, void* progressContext,
              std::uint32_t skip, std::uint32_t limit, std::string* failure)
{
    const auto failed = [failure](std::string reason) {
        if (failure != nullptr) *failure = std::move(reason);
        return false;
    };
    StreamReader reader;
    if (!reader.open(path, 0, limit)) return failed(reader.openFailure());
    if (!reader.startRead()) return failed(kReadError);

    Md5Hasher hasher;
    const std::size_t slash = path.rfind('/');
    const std::string text =
        "Validating  --  " + (slash == std::string::npos ? path : path.substr(slash + 1));
    float base = 0.0f;
    float share = 0.0f;
    // With fileCount 0 both values stay 0 and so does the percentage. Halfway through file 1 of 4
    // (counting from 0) it is 25 + 0.25 * 0.5 * 100 = 37.5.
    if (fileCount != 0) {
        base = static_cast<float>(fileIndex) / static_cast<float>(fileCount) * 100.0f;
        share = 1.0f / static_cast<float>(fileCount);
    }

    for (;;) {
        if (progress != nullptr) {
            // A limit of 0 leaves nothing to read: no share of the bar.
            const float fraction = reader.endOffset() == 0
                                       ? 0.0f
                                       : static_cast<float>(reader.delivered()) /
                                             static_cast<float>(reader.endOffset());
            if (!progress(progressContext, text, base + share * fraction * 100.0f)) {
                // A cancel bypasses `failed`, so no reason is written.
                return false;
            }
        }
        std::uint32_t count = 0;
        const std::uint8_t* block = reader.nextBuffer(count);
        if (block == nullptr) return failed(kReadError);
        if (count == 0) {
            break;
        }
        if (!reader.startRead()) return failed(kReadError);
        // Reading starts at offset 0, so skipped bytes are read but not hashed. With skip 100 and
        // blocks of 64, the first block lowers skip to 36 and the second is hashed from its byte
        // 36.
        if (skip < count) {
            hasher.updateBytes(block + skip, count - skip);
            skip = 0;
        } else {
            skip -= count;
        }
    }
    if (std::uint64_t{reader.startOffset()} + reader.delivered() < reader.endOffset()) {
        return failed("the file ended early");
    }
    std::memcpy(digest.data(), hasher.digest(), digest.size());
    return true;
}

} // namespace vorlan
