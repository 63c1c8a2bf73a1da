// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/json_writer.h"
#include "ops/set_controller.h"
#include "set/set_records.h"

namespace vorlan::cli {

// Raised when a key of the JSON document changes its meaning or goes away;
// new keys do not raise it.
constexpr int kJsonSchemaVersion = 2;

// How the data files of a checked set stand, as the exit code tells it.
// Every data file Valid: Ok. Otherwise Repairable when the set says a
// repair could rebuild every damaged file (enough recovery, a solvable
// choice of it, nothing damaged that is not recoverable), else
// Unrepairable.
ExitCode classifySet(const std::vector<MemberRecord>& dataFiles, bool repairable);

// "ok", "repairable", "unrepairable", "failed" or "cancelled".
const char* resultName(ExitCode code);

// What repair or Fix names did to one file.
struct FileAction {
    enum class Kind { Rebuilt, Renamed, Skipped, Failed };
    Kind kind = Kind::Rebuilt;
    std::string file;
    std::string from;    // Renamed: the name it had
    std::string reason;  // Skipped, Failed: why
    std::string keptAs;  // Rebuilt with --keep-damaged: the damaged file's new name
};

// "rebuilt", "renamed", "skipped" or "failed".
const char* actionName(FileAction::Kind kind);

// What a run prints: the set as it ended, the messages shown on the way and
// the outcome. Fields a failed load could not fill stay empty.
struct SetReport {
    std::string parFile;
    std::string operand;  // the PAR file as it was typed, for the next command
    // Every data file's status was read by this run or restored from the
    // archive state memory; otherwise "need" cannot be told.
    bool checked = false;
    std::string directory;
    std::string baseName;
    std::optional<std::string> generator;  // as the set stores it
    std::string createdBy;                 // the program alone ("Vorlan version 2.9.0")
    std::optional<std::string> setHash;  // 32 lowercase hex digits
    std::vector<MemberRecord> dataFiles;
    std::vector<RecoveryFileRecord> parityFiles;
    StatusCounts counts;
    std::vector<std::string> messages;
    ExitCode exitCode = ExitCode::Ok;
    std::optional<std::vector<std::string>> created;  // create only
    std::optional<std::vector<FileAction>> actions;   // repair and fix-names only
    // Questions can be answered where the run was (a terminal, or --yes):
    // otherwise a command the verdict names that asks one carries -y.
    bool canAsk = true;
    // par2's transcript told the run as it went (c, v and r on a PAR 2.0 set).
    bool transcribed = false;

    // How recovery is counted: in volumes for PAR 1, in blocks for PAR 2.0.
    std::string recoveryUnit = "volume";
    std::uint64_t recoveryPresent = 0;  // volumes (recovery blocks) in the set's files
    std::uint64_t recoverySpare = 0;    // valid ones beyond what the damage takes
    std::optional<std::uint64_t> blockSize;  // PAR 2.0
    // Why a repair would refuse though the recovery suffices in number.
    std::string repairRefusal;
};

// The report of a controller's loaded set (empty when nothing is loaded).
SetReport reportOfSet(const std::string& parFile, const SetController& controller);

// The header of `info`: PAR file, generator and set hash, then a blank line.
void printSetHeader(std::ostream& out, const SetReport& report);
// One line per data file and per PAR file (label, name, status text), then
// the summary line. With `columns` (0: no limit) every line fits: names are
// shortened in their middle and the summary line is broken between fields.
void printFileLines(std::ostream& out, const SetReport& report, std::size_t columns = 0);
// `text` broken at spaces into lines of at most `columns` (0: no limit),
// each ended by a line break.
std::string fittedLines(const std::string& text, std::size_t columns);
// One line per action ("Rebuilt   b.rar"), in the order they are listed.
void printActions(std::ostream& out, const std::vector<FileAction>& actions);
// The one JSON document of --json, with a final line break.
void writeJsonReport(std::ostream& out, const SetReport& report);
// The same document as a value of a larger one.
void writeJsonReport(JsonWriter& json, const SetReport& report);
// The document of a run over several sets: each set's document in `sets`,
// and the result of the worst, with a final line break.
void writeJsonSets(std::ostream& out, const std::vector<SetReport>& reports, ExitCode worst);

} // namespace vorlan::cli
