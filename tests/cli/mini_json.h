// SPDX-License-Identifier: MIT
#pragma once

// A small strict JSON reader for checking vorlan-cli's documents: objects,
// arrays, strings (with every escape), numbers, true, false and null.
// Anything else, or trailing text, throws.

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::testing {

// Parses JSON text into a tree of values by recursive descent. JsonReader::parse starts value(),
// which looks at the next character and picks the object, array, string, literal or number branch,
// calling itself for nested values. All steps share one cursor, at_, which moves only forward, and
// every failure throws with that offset. Only the fields that match a value's kind are filled; the
// others keep their defaults.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::string> keys;  // object members in document order
    std::map<std::string, JsonValue> members;

    bool has(const std::string& key) const { return members.count(key) != 0; }
    // Throws for an absent key instead of adding an empty member, so a misspelt name in a test
    // cannot pass as null. Values that are not objects have no members and throw too.
    const JsonValue& operator[](const std::string& key) const {
        const auto found = members.find(key);
        if (found == members.end()) throw std::runtime_error("no member " + key);
        return found->second;
    }
};

class JsonReader {
public:
    static JsonValue parse(std::string_view text) {
        JsonReader reader(text);
        JsonValue value = reader.value();
        // Whitespace after the value is allowed, so a final newline does not count as trailing
        // text.
        reader.skipSpace();
        if (reader.at_ != text.size()) reader.fail("trailing text");
        return value;
    }

private:
    explicit JsonReader(std::string_view text) : text_(text) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(at_));
    }
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    // Skips whitespace but leaves the character it returns unread, so callers step over it
    // themselves. Empty or exhausted input fails here, which lets callers use the result without a
    // bounds check.
    char peek() {
        skipSpace();
        if (at_ >= text_.size()) fail("unexpected end");
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected ") + c);
        ++at_;
    }
    // Moves the cursor only on a match, so value() can try one word after another from the same
    // place. It skips no whitespace itself and relies on the peek() made before.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    JsonValue value() {
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++at_;
            // The empty object is handled before the loop, so inside it a key must follow each
            // comma: {"a":1,} fails with "expected key".
            if (peek() == '}') {
                ++at_;
                return v;
            }
            for (;;) {
                if (peek() != '"') fail("expected key");
                std::string key = string();
                expect(':');
                // Without this check emplace would silently keep the first value while keys listed
                // the name twice.
                if (v.members.count(key) != 0) fail("duplicate key " + key);
                v.keys.push_back(key);
                v.members.emplace(key, value());
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++at_;
            if (peek() == ']') {
                ++at_;
                return v;
            }
            for (;;) {
                // After a comma another value is required, so in [1,] the bracket reaches number()
                // and fails as "bad value".
                v.items.push_back(value());
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
            return v;
        }
        if (literal("true")) {
            v.kind = JsonValue::Kind::Boolean;
            v.boolean = true;
            return v;
        }
        if (literal("false")) {
            v.kind = JsonValue::Kind::Boolean;
            return v;
        }
        // A new JsonValue already has kind Null, so there is nothing to set.
        if (literal("null")) return v;
        // Whatever matched no other branch ends up here, so a stray word is also reported as "bad
        // value".
        return number();
    }

    JsonValue number() {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        // Marks the place after an optional minus sign, so that a lone "-" is refused for having
        // no digits.
        const std::size_t digits = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ == digits) fail("bad value");
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        }
        JsonValue v;
        v.kind = JsonValue::Kind::Number;
        v.number = std::stod(std::string(text_.substr(start, at_ - start)));
        return v;
    }

    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) fail("unterminated string");
            // Reads the text directly rather than through peek(), which would drop spaces inside
            // the string. The unsigned type keeps UTF-8 bytes from 0x80 up out of the control
            // character check below.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("raw control character in string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) fail("bad escape");
            const char e = text_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': appendUtf8(out, hex4()); break;
            default: fail("bad escape");
            }
        }
    }

    std::uint32_t hex4() {
        // substr would quietly return fewer than four characters near the end of the text, so the
        // length is checked first.
        if (at_ + 4 > text_.size()) fail("short \\u escape");
        const std::uint32_t code = static_cast<std::uint32_t>(
            std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
        at_ += 4;
        return code;
    }

    // Splits the code into six-bit groups behind a lead byte: 0xE9 becomes C3 A9, and 0x20AC
    // becomes E2 82 AC.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // A view, not a copy, so the caller's text must outlive the reader; parsed values own their
    // strings and do not depend on it.
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace vorlan::testing
