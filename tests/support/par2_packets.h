// SPDX-License-Identifier: MIT
#pragma once

// Builds PAR 2.0 packets byte by byte, independently of the reader under
// test: header, packet hash and the bodies of the packet kinds a set is made
// of. Header-only; uses Md5Hasher for the hashes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hash/md5_hasher.h"
#include "support/par_fixture.h"

namespace vorlan::testing {

using Par2Type = std::array<std::uint8_t, 16>;

// Copies at most eight characters of `tail` behind the fixed eight-byte prefix. "FileDesc" fills
// its half exactly, while "Main" leaves four zero bytes after it.
inline Par2Type par2Type(const char* tail) {
    Par2Type type{'P', 'A', 'R', ' ', '2', '.', '0', 0};
    for (std::size_t i = 0; i < 8 && tail[i] != 0; ++i) type[8 + i] = static_cast<std::uint8_t>(tail[i]);
    return type;
}
inline const Par2Type kMain = par2Type("Main");
inline const Par2Type kFileDesc = par2Type("FileDesc");
inline const Par2Type kIfsc = par2Type("IFSC");
inline const Par2Type kRecvSlic = par2Type("RecvSlic");
inline const Par2Type kCreator = par2Type("Creator");
inline const Par2Type kUniFileN = par2Type("UniFileN");

// Low byte first: 0x1234 with width 4 becomes 34 12 00 00. Bits above `width` bytes are dropped
// silently, and `width` must not exceed 8, since a 64-bit value cannot be shifted by 64.
inline void appendLe(Bytes& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void appendDigest(Bytes& bytes, const Md5Digest& digest) {
    bytes.insert(bytes.end(), digest.begin(), digest.end());
}
// Pads the whole buffer, so a body must start in an empty one; a length already divisible by 4
// gains nothing.
inline void padTo4(Bytes& bytes) {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
}

// A whole packet: magic, length, packet hash, set ID, type, body.
inline Bytes par2Packet(const Md5Digest& setId, const Par2Type& type, const Bytes& body) {
    // The packet hash covers set ID, type and body, so these are gathered first; magic, length and
    // the hash itself stay outside it.
    Bytes hashed;
    appendDigest(hashed, setId);
    hashed.insert(hashed.end(), type.begin(), type.end());
    hashed.insert(hashed.end(), body.begin(), body.end());
    Bytes packet = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
    // The length counts the whole packet: 32 is magic (8), length (8) and hash (16), so an empty
    // body gives 64.
    appendLe(packet, 32 + hashed.size(), 8);
    appendDigest(packet, md5Of(hashed.data(), hashed.size()));
    packet.insert(packet.end(), hashed.begin(), hashed.end());
    return packet;
}

inline Bytes mainBody(std::uint64_t sliceSize, const std::vector<Md5Digest>& recovery,
                      const std::vector<Md5Digest>& others = {}) {
    Bytes body;
    appendLe(body, sliceSize, 8);
    // Counts the `recovery` IDs only; those in `others` follow uncounted and show only through the
    // body's length. IDs keep the order given.
    appendLe(body, recovery.size(), 4);
    for (const Md5Digest& id : recovery) appendDigest(body, id);
    for (const Md5Digest& id : others) appendDigest(body, id);
    return body;
}

inline Bytes fileDescriptionBody(const Md5Digest& id, const Bytes& content, const std::string& name) {
    Bytes body;
    appendDigest(body, id);
    appendDigest(body, md5Of(content.data(), content.size()));
    // For content of up to 16384 bytes this equals the full hash above.
    appendDigest(body, md5Of(content.data(), std::min<std::size_t>(content.size(), 16384)));
    appendLe(body, content.size(), 8);
    body.insert(body.end(), name.begin(), name.end());
    padTo4(body);
    return body;
}

// `crcs` gives one CRC per slice; the MD5s are those of the padded slices.
inline Bytes sliceChecksumBody(const Md5Digest& id, const Bytes& content, std::size_t sliceSize,
                               const std::vector<std::uint32_t>& crcs) {
    Bytes body;
    appendDigest(body, id);
    // The number of CRCs, not the content's size, sets how many slices are written. With 1000
    // bytes, slices of 400 and three CRCs, the last slice hashes 200 content bytes and 200 zeros.
    for (std::size_t k = 0; k < crcs.size(); ++k) {
        Bytes slice(sliceSize, 0);
        for (std::size_t i = 0; i < sliceSize && k * sliceSize + i < content.size(); ++i) {
            slice[i] = content[k * sliceSize + i];
        }
        appendDigest(body, md5Of(slice.data(), slice.size()));
        // Stored as given, never checked against the slice, so a test can pass a wrong CRC.
        appendLe(body, crcs[k], 4);
    }
    return body;
}

inline Bytes unicodeNameBody(const Md5Digest& id, const std::u16string& name) {
    Bytes body;
    appendDigest(body, id);
    for (const char16_t unit : name) appendLe(body, unit, 2);
    // An odd number of UTF-16 units leaves two bytes to fill.
    padTo4(body);
    return body;
}

inline Bytes textBody(const std::string& text) {
    Bytes body(text.begin(), text.end());
    padTo4(body);
    return body;
}

inline Md5Digest digestOfText(const std::string& text) { return md5Of(text.data(), text.size()); }

// Joins the parts in order with nothing between them.
inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace vorlan::testing
