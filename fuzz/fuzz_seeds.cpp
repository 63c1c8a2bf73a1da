// SPDX-License-Identifier: MIT
// Writes the seed corpora of the fuzzers under the directory given:
// <dir>/<fuzzer>/<seed>. PAR files come from the creation engine on small
// sets written here; archive states and settings files from their own
// writers; command lines are typical ones. Usage: fuzz_seeds DIRECTORY

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_document.h"
#include "app/settings_store.h"
#include "app/user_interface.h"
#include "set/archive_state_memory.h"
#include "par1/data_file.h"
#include "app/stored_names.h"
#include "par1/parity_file.h"
#include "par1/parity_set.h"
#include "par1/creation_engine.h"

namespace fs = std::filesystem;
using namespace vorlan;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Parent directories are made on demand, so a corpus filled only through here needs no setup.
// Truncation lets a second run replace the seeds of the first.
void writeBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream reports a failed open or write only in its state, so the state is tested once here.
    // The exception ends in main, which prints it and returns 1.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const fs::path& path, const std::string& text) {
    writeBytes(path, Bytes(text.begin(), text.end()));
}

// The inverse of fuzz::splitAtZeros. Zeros go between the parts and not after the last, because a
// trailing zero would be read back as one more, empty argument: "a" and "b" become 61 00 62.
Bytes joinedAtZeros(const std::vector<std::string>& parts) {
    Bytes bytes;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) bytes.push_back(0);
        bytes.insert(bytes.end(), parts[i].begin(), parts[i].end());
    }
    return bytes;
}

// Answers nothing and shows nothing: creation here has no one to ask.
class SilentUi : public UserInterface {
public:
    // Messages still reach standard error, so that a failed creation leaves its reason beside the
    // exception createSet throws.
    void showMessage(const std::string& text, MessageIcon) override {
        std::fprintf(stderr, "creation: %s\n", text.c_str());
    }
    // Every question gets a no, so creation goes ahead only where it needs no consent.
    bool askYesNo(const std::string&, MessageIcon) override { return false; }
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void setProgressText(const std::string&) override {}
    void setStopEnabled(bool) override {}
    void setPauseChecked(bool) override {}
    void dispatchEvents(int) override {}
    void sleepFor(std::chrono::milliseconds) override {}
};

// One data file to invent. The size must fit in 32 bits, since createSet narrows it for the
// DataFile record.
struct SeedFile {
    std::string name;
    std::size_t size;
    bool recoverable;
};

// Creates the set `baseName` of `files` in `work` and copies its PAR files
// into the corpus.
void createSet(const fs::path& work, const fs::path& corpus, const std::string& baseName,
               const std::vector<SeedFile>& files, std::uint32_t volumes) {
    // Each set has its own directory under the work directory, so base names must differ between
    // calls or the sets would mix.
    const fs::path dir = work / baseName;
    fs::create_directories(dir);
    std::vector<DataFile> dataFiles;
    // The content is pseudo-random but fixed: the start depends only on the number of files, so
    // each run of the tool writes the same bytes. Unsigned arithmetic wraps modulo 2^32, as
    // intended. The state carries on from file to file, so files of one set do not start alike.
    std::uint32_t state = static_cast<std::uint32_t>(files.size()) * 2654435761u;
    for (const SeedFile& file : files) {
        Bytes content(file.size);
        for (auto& byte : content) {
            state = state * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after very few
            // steps.
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        writeBytes(dir / file.name, content);
        DataFile record;
        record.name = file.name;
        record.directory = dir.string();
        record.fileSize = static_cast<std::uint32_t>(file.size);
        record.recoverable = file.recoverable;
        dataFiles.push_back(record);
    }
    std::vector<ParityFile> parityFiles;
    // The bound is inclusive: volumes = 2 gives three records, numbered 0, 1 and 2. In PAR 1.0
    // number 0 is the index file, which carries no parity data.
    for (std::uint32_t volume = 0; volume <= volumes; ++volume) {
        ParityFile record;
        record.name = volumeFileName(baseName, volume);
        record.directory = dir.string();
        record.volumeNumber = volume;
        parityFiles.push_back(record);
    }
    Md5Digest setHash{};
    SilentUi ui;
    if (!createParity(setHash, parityFiles, dataFiles, nullptr, nullptr, ui)) {
        throw std::runtime_error("creation failed for " + baseName);
    }
    for (const ParityFile& parity : parityFiles) {
        // copy_file makes no directories, so the caller must have created the corpus. Without
        // overwrite_existing a second run into the same directory would fail here, since main
        // clears only the work directory.
        fs::copy_file(dir / parity.name, corpus / ("vorlan-" + parity.name),
                      fs::copy_options::overwrite_existing);
    }
}

void parSeeds(const fs::path& out, const fs::path& work) {
    const fs::path corpus = out / "par_header";
    fs::create_directories(corpus);
    createSet(work, corpus, "single", {{"one.bin", 200, true}}, 1);
    // An empty file and one outside the recoverable set, beside an ordinary one.
    createSet(work, corpus, "mixed",
              {{"a.txt", 64, true}, {"b.dat", 0, true}, {"notes.nfo", 40, false}}, 2);
    // Names whose characters take two, three and four bytes in UTF-8, the last needing a surrogate
    // pair in UTF-16, and a name of 205 bytes, still under the 255 that common file systems allow.
    createSet(work, corpus, "names",
              {{"caf\xc3\xa9 menu.txt", 30, true},
               {"\xe6\x97\xa5\xe6\x9c\xac.bin", 50, true},
               {"\xf0\x9f\x93\xa6 box", 20, true},
               {std::string(200, 'n') + ".long", 10, true}},
              1);

    const fs::path names = out / "par_name";
    fs::create_directories(names);
    int index = 0;
    for (const std::string name : {"file.txt", "caf\xc3\xa9", "\xf0\x9f\x93\xa6", "a\\b", ".."}) {
        writeBytes(names / ("name" + std::to_string(index++)), encodeParName(name));
    }
    // The bytes 3D D8 are the little-endian unit D83D, a high surrogate, and the x after it is no
    // low surrogate. Valid UTF-8 cannot express this, so the bytes are written by hand and not
    // through encodeParName.
    writeBytes(names / "lone-surrogate", Bytes{0x3D, 0xD8, 'x', 0});
}

// Builds a record with a key of 16 consecutive bytes and statuses that cycle through 0 to 6. For
// record(6, 40, 12, 4) the key is 40 to 55, the data statuses are 0 to 6 and then 0 to 4, and the
// parity statuses are 0 to 3.
ArchiveStateRecord record(std::uint32_t lastUse, std::uint8_t keySeed, std::size_t dataCount,
                          std::size_t parityCount) {
    ArchiveStateRecord result;
    result.lastUse = lastUse;
    for (std::uint8_t i = 0; i < 16; ++i) result.key.push_back(static_cast<std::uint8_t>(keySeed + i));
    for (std::size_t i = 0; i < dataCount; ++i) result.dataStatuses.push_back(static_cast<std::uint8_t>(i % 7));
    for (std::size_t i = 0; i < parityCount; ++i) result.parityStatuses.push_back(static_cast<std::uint8_t>(i % 7));
    return result;
}

// Lays out the input as the archive state fuzzer reads it: the count in four bytes, lowest first,
// then the encoded records. A count of 50 becomes 32 00 00 00.
Bytes countAndValue(std::uint32_t count, const Bytes& value) {
    Bytes bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(count >> shift));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

void archiveStateSeeds(const fs::path& out) {
    const fs::path corpus = out / "archive_state";
    const std::vector<ArchiveStateRecord> one = {record(1700000000, 1, 3, 2)};
    // The first record has no statuses at all, so its body is the key alone. The key seeds lie at
    // least 16 apart, which keeps the three keys free of shared bytes.
    const std::vector<ArchiveStateRecord> three = {record(5, 9, 0, 0), record(6, 40, 12, 4),
                                                   record(7, 80, 1, 0)};
    writeBytes(corpus / "one", countAndValue(1, encodeArchiveStates(one)));
    writeBytes(corpus / "three", countAndValue(3, encodeArchiveStates(three)));
    // The count promises 50 records where three exist, so decoding has to end at the end of the
    // bytes and not at the count.
    writeBytes(corpus / "count-above", countAndValue(50, encodeArchiveStates(three)));
    Bytes truncated = encodeArchiveStates(three);
    // The last record's body is 17 bytes, a 16-byte key and one status. Losing three leaves it
    // incomplete while the count still says three, so only the first two can be decoded.
    truncated.resize(truncated.size() - 3);
    writeBytes(corpus / "truncated", countAndValue(3, truncated));
}

void settingsSeeds(const fs::path& out, const fs::path& work) {
    const fs::path corpus = out / "settings_document";
    SettingsDocument document;
    document.setValue("Options", "rememberStates", SettingsData{std::uint32_t{1}});
    // The text holds an equals sign, brackets, a semicolon, a hash and a line break, characters
    // that carry meaning in a settings file and so must survive being written as a value.
    document.setValue("Options", "lastFolder", SettingsData{std::string("/home/x/a=b [c];#\n")});
    document.setValue("Options", "Blob", SettingsData{Bytes{0, 1, 0xfe, 0xff}});
    document.setValue("Window", "left", SettingsData{std::uint32_t{4294967295u}});
    writeText(corpus / "document", document.serialize());

    // A store as the program leaves it after remembering two sets.
    SettingsStore store(work / "store" / "Vorlan.ini");
    std::vector<DataFile> dataFiles(3);
    std::vector<ParityFile> parityFiles(2);
    Md5Digest setHash{};
    for (std::uint8_t set = 1; set <= 2; ++set) {
        // A hash of its own for each set, sixteen bytes of 1 and then of 2, keeps the second save
        // from being taken for the first set again.
        setHash.fill(set);
        saveArchiveState(store, setHash, parityFiles, dataFiles, 1700000000u + set);
    }
    // The corpus directory exists by now only because the document seed was written first;
    // copy_file would not create it.
    fs::copy_file(store.file(), corpus / "store", fs::copy_options::overwrite_existing);
    // Damage no writer produces: a number too large for 32 bits, an escape with a single hex
    // digit, a section header without its closing bracket and a line holding only a carriage
    // return.
    writeText(corpus / "damaged", "[Options]\nrememberStates=dword:99999999999\nx=sz:\\x4\n"
                                  "[Archive States\ndata=hex:0\n\r\n;comment\n");
}

void commandLineSeeds(const fs::path& out) {
    const fs::path corpus = out / "command_line";
    // These begin with the program's own path, unlike the invocations further down, which hold
    // only the arguments after it.
    const std::vector<std::vector<std::string>> lines = {
        {"/usr/bin/vorlan"},
        {"/usr/bin/vorlan", "/data/set.par"},
        {"/opt/x.exe.d/vorlan", "  spaced name.p01  "},
        {"vorlan", "a", "b"},
    };
    int index = 0;
    for (const auto& arguments : lines) {
        writeBytes(corpus / ("argv" + std::to_string(index++)), joinedAtZeros(arguments));
    }
    // Raw lines hold quotes and spaces in place of zero bytes: first an unquoted program path
    // before a quoted file, then a quote that is never closed.
    writeText(corpus / "raw-unquoted", "C:\\Tools\\Vorlan.EXE \"D:\\sets\\x.par\"");
    writeText(corpus / "raw-unclosed", "\"/usr/bin/vorlan\" \"  open quote ");

    const fs::path cli = out / "cli_options";
    const std::vector<std::vector<std::string>> invocations = {
        {"info", "set.par"},
        {"check", "--json", "-q", "set.par"},
        {"repair", "--fix-names", "--memory=50", "-y", "set.par"},
        {"create", "-n", "3", "-o", "out", "-a", "base", "-N", "skip.nfo", "a", "b"},
        {"create", "-r10", "--", "-dash-file"},
        {"monitor", "--interval", "60", "--repair", "set.par"},
        {"--help"},
        {"--version"},
        {"fix-names", "--remember", "set.par"},
    };
    index = 0;
    for (const auto& arguments : invocations) {
        writeBytes(cli / ("args" + std::to_string(index++)), joinedAtZeros(arguments));
    }
}

} // namespace

// The solve's inputs: a few shapes a repair meets, packed as the fuzzer reads
// them (counts, slice size, budget in KiB, missing indices, exponents).
void solveSeeds(const fs::path& out) {
    const fs::path corpus = out / "par2_solve";
    fs::create_directories(corpus);
    struct Shape {
        std::uint16_t inputs;
        std::vector<std::uint16_t> missing, exponents;
    };
    // The second shape has more exponents than missing slices, with 3 given twice and 65535, one
    // past the largest reduced exponent. The third sits exactly on that largest value, 65534.
    const std::vector<Shape> shapes = {
        {10, {1, 4}, {0, 1, 2}},
        {20, {0, 5, 9, 12}, {3, 3, 7, 65535, 9, 11}},
        {200, {7}, {65534}},
    };
    int index = 0;
    for (const Shape& shape : shapes) {
        Bytes bytes;
        // Appends the low bytes of the value, lowest first: put(4096, 4) gives 00 10 00 00.
        const auto put = [&bytes](std::uint64_t value, int size) {
            for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        put(shape.inputs, 2);
        // Only the missing indices are counted. The exponents have no count and simply run to the
        // end, so they must stay last. The first shape takes 12 bytes of fixed fields, 4 of
        // indices and 6 of exponents, 22 in all.
        put(shape.missing.size(), 2);
        put(4096, 4);
        put(65536, 4);
        for (std::uint16_t k : shape.missing) put(k, 2);
        for (std::uint16_t e : shape.exponents) put(e, 2);
        writeBytes(corpus / ("shape" + std::to_string(index++)), bytes);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        const fs::path out = argv[1];
        const fs::path work = out / ".work";
        // Clears what a failed run left behind, since an exception skips the removal at the end.
        // The seed directories beside it are kept.
        fs::remove_all(work);
        fs::create_directories(work);
        parSeeds(out, work);
        archiveStateSeeds(out);
        settingsSeeds(out, work);
        commandLineSeeds(out);
        solveSeeds(out);
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
