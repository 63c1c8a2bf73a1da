// SPDX-License-Identifier: MIT
#include "cli/set_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/display_text.h"
#include "app/file_system.h"
#include "cli/json_writer.h"
#include "cli/progress_line.h"
#include "cli/summary_line.h"
#include "cli/verdict.h"
#include "set/file_status.h"

namespace vorlan::cli {
namespace {

// Takes a snapshot of a loaded set from its controller and writes it as terminal text or as JSON.
// reportOfSet fills in the set's own data and leaves the exit code, messages and actions to its
// callers, which must set them before a writer runs. The printers and JSON writers only read the
// report, and both forms call summaryLine with the same arguments, so they show the same summary.
// kLabelWidth is the width of the status and action labels that start the text lines.
constexpr int kLabelWidth = 10;

// Pads but does not cut: a label of ten or more characters comes back unchanged.
std::string paddedLabel(FileStatus status) {
    std::string label = statusLabel(status);
    if (label.size() < kLabelWidth) label.append(kLabelWidth - label.size(), ' ');
    return label;
}

// The counts of the summary line as numbers; need as "need" above.
void writeCounts(JsonWriter& json, const SetReport& report) {
    const StatusCounts& counts = report.counts;
    json.beginObject();
    const auto field = [&json](const char* name, std::uint64_t value) {
        json.key(name);
        json.number(value);
    };
    field("total", report.dataFiles.size());
    // The subtraction is unsigned, so it relies on counts.recoverable not exceeding the number of
    // data files. reportOfSet takes both from the same controller, one right after the other.
    field("nonRecoverable", report.dataFiles.size() - counts.recoverable);
    field("valid", counts.valid);
    field("corrupt", counts.corrupt);
    field("misnamed", counts.misnamed);
    field("missing", counts.missing);
    field("unknown", counts.unknown);
    field("error", counts.error);
    json.key("need");
    // Without a complete check the number is not known, and a 0 here would read as a finished
    // check that needs nothing.
    if (report.checked) {
        json.number(counts.need);
    } else {
        json.null();
    }
    json.endObject();
}

} // namespace

// An empty list gives Ok, because std::all_of is true for an empty range. `repairable` counts only
// once some file is not Valid, and Unknown is not Valid either, so a set that has not been checked
// does not come out as Ok.
ExitCode classifySet(const std::vector<MemberRecord>& dataFiles, bool repairable) {
    const bool allValid = std::all_of(dataFiles.begin(), dataFiles.end(), [](const MemberRecord& file) {
        return file.status == FileStatus::Valid;
    });
    if (allValid) return ExitCode::Ok;
    return repairable ? ExitCode::Repairable : ExitCode::Unrepairable;
}

// Usage errors and failed loads, repairs and creations share the word "failed", so the result in
// the JSON does not tell them apart; the exit code does. The cases are listed without a default,
// which lets a compiler point out a newly added code.
const char* resultName(ExitCode code) {
    switch (code) {
    case ExitCode::Ok: return "ok";
    case ExitCode::Repairable: return "repairable";
    case ExitCode::Unrepairable: return "unrepairable";
    case ExitCode::Interrupted: return "cancelled";
    case ExitCode::Usage:
    case ExitCode::LoadFailed:
    case ExitCode::RepairFailed:
    case ExitCode::CreateFailed: break;
    }
    return "failed";
}

SetReport reportOfSet(const std::string& parFile, const SetController& controller) {
    SetReport report;
    report.parFile = parFile;
    // With no set loaded only parFile is filled in; the lists stay empty and the optional fields
    // unset, and the writers have to cope with that.
    if (!controller.setLoaded()) return report;
    const SetSummary summary = controller.summary();
    report.directory = summary.directory;
    report.baseName = summary.baseName;
    // The JSON shows generator, which may be absent and then becomes null; the text header shows
    // createdBy instead.
    report.generator = summary.creator;
    report.createdBy = summary.createdBy;
    report.setHash = summary.setId;
    report.dataFiles = controller.memberRecords();
    report.parityFiles = controller.recoveryFileRecords();
    report.counts = controller.countStatuses();
    // The summary code compares this with the exact word "block" to choose its " blocks" suffix,
    // so a change of the word has to be made there too.
    report.recoveryUnit = summary.needUnit == NeedUnit::Blocks ? "block" : "volume";
    report.recoveryPresent = summary.recoveryPresent;
    report.recoverySpare = summary.recoverySpare;
    report.blockSize = summary.blockSize;
    report.repairRefusal = summary.repairRefusal;
    report.checked = !controller.checkCancelled();
    // One Unknown data file is enough to make the report unchecked: with 11 files Valid and 1
    // Unknown, "need" is written as null. The status of the PAR files plays no part.
    for (const MemberRecord& file : report.dataFiles) {
        if (file.status == FileStatus::Unknown) report.checked = false;
    }
    return report;
}

void printSetHeader(std::ostream& out, const SetReport& report) {
    out << "PAR file:    " << displayName(report.parFile) << '\n';
    // A PAR 2.0 creator text says "Created by" itself.
    out << "Created by:  " << displayName(report.createdBy) << '\n';
    // A set without a hash prints the label with nothing after it, where the JSON has null.
    out << "Set hash:    " << report.setHash.value_or("") << '\n';
    out << '\n';
}

// Fills each line with as many words as fit. With 10 columns, "aaaa bbbb cccc" puts "aaaa bbbb"
// (9) on the first line, since adding the third word would make 14. A word wider than `columns` is
// not cut and gets a line of its own. 0 columns means no limit, and the result ends with a newline
// in either case.
std::string fittedLines(const std::string& text, std::size_t columns) {
    if (columns == 0 || displayColumns(text) <= columns) return text + "\n";
    std::string lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // After the last word this is one past the end of the text, which still ends the loop.
        start = end + 1;
        // An empty word stands for an extra space. It is kept inside a line, so "a  b" keeps both
        // spaces, but dropped at the start of one; spaces left at the end of a line are trimmed.
        if (word.empty()) {
            if (!line.empty()) line += ' ';
            continue;
        }
        const std::string joined = line.empty() ? word : line + " " + word;
        // The test for an empty line keeps a too wide first word from putting a blank line before
        // itself.
        if (!line.empty() && displayColumns(joined) > columns) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines += line + "\n";
            line = word;
        } else {
            line = joined;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return lines + line + "\n";
}

void printFileLines(std::ostream& out, const SetReport& report, std::size_t columns) {
    // The line with the name in its place; the name alone gives way.
    const auto fitted = [columns](const std::string& before, const std::string& name,
                                  const std::string& after) {
        const std::string shown = displayName(name);
        const std::size_t others = displayColumns(before) + displayColumns(after);
        if (columns == 0 || others + displayColumns(shown) <= columns) {
            return before + shown + after;
        }
        // The name gets what the rest leaves, but at least 8 columns. With 80 columns and 50 taken
        // it gets 30; with 75 taken it gets 8 and the line runs past the edge. Comparing before
        // subtracting also keeps the unsigned difference from wrapping around.
        return before + shortenMiddle(shown, columns > others + 8 ? columns - others : 8) + after;
    };
    if (!report.dataFiles.empty()) out << "Data files:\n";
    for (const MemberRecord& file : report.dataFiles) {
        std::string after = " -- [" + formatSize(file.size) + "] -- (" +
                            displayName(file.statusText) + ")";
        if (!file.recoverable) after += " -- not recoverable";
        out << fitted("  " + paddedLabel(file.status), file.name, after) << '\n';
    }
    if (!report.parityFiles.empty()) out << "PAR files:\n";
    for (const RecoveryFileRecord& file : report.parityFiles) {
        // A file with a known number of recovery blocks shows that number, any other its volume
        // number. The JSON makes the same choice between its "recoveryBlocks" and "volume" keys.
        const std::string carries =
            file.recoveryBlocks ? std::to_string(*file.recoveryBlocks) +
                                      (*file.recoveryBlocks == 1 ? " recovery block"
                                                                 : " recovery blocks")
                                : "volume #" + std::to_string(file.volumeNumber);
        out << fitted("  " + paddedLabel(file.status), file.name,
                      " -- (" + displayName(file.statusText) + ") -- " + carries)
            << '\n';
    }
    const std::string summary =
        summaryLine(report.dataFiles.size(), report.parityFiles.size(), report.counts,
                    report.checked, report.recoveryUnit == "block" ? " blocks" : "");
    if (!summary.empty()) out << fittedLines(summary, columns);
}

const char* actionName(FileAction::Kind kind) {
    switch (kind) {
    case FileAction::Kind::Rebuilt: return "rebuilt";
    case FileAction::Kind::Renamed: return "renamed";
    case FileAction::Kind::Skipped: return "skipped";
    case FileAction::Kind::Failed: break;
    }
    return "failed";
}

void printActions(std::ostream& out, const std::vector<FileAction>& actions) {
    for (const FileAction& action : actions) {
        std::string label = actionName(action.kind);
        // This arithmetic holds only for a lower-case ASCII letter, so each word of actionName
        // must start with one: "renamed" becomes "Renamed".
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
        // Unlike paddedLabel, resize would cut a longer word. The longest words have 7 letters,
        // which leaves 3 spaces before the name.
        label.resize(kLabelWidth, ' ');
        out << label;
        switch (action.kind) {
        case FileAction::Kind::Rebuilt:
            out << displayName(action.file);
            if (!action.keptAs.empty()) {
                out << " (the damaged file kept as " << displayName(action.keptAs) << ")";
            }
            break;
        case FileAction::Kind::Renamed:
            out << displayName(action.from) << " -> " << displayName(action.file);
            break;
        case FileAction::Kind::Skipped:
        case FileAction::Kind::Failed:
            out << displayName(action.file) << ": " << displayName(action.reason);
            break;
        }
        out << '\n';
    }
}

// The final newline is added here and not in the JsonWriter overload, because that one also writes
// the objects nested inside writeJsonSets.
void writeJsonReport(std::ostream& out, const SetReport& report) {
    JsonWriter json(out);
    writeJsonReport(json, report);
    out << '\n';
}

// Each set becomes a full report object with its own "schemaVersion" and "result". The outer
// result is `worst` as the caller worked it out; it is not derived from the reports, which may be
// fewer than the sets when runOnSets was interrupted.
void writeJsonSets(std::ostream& out, const std::vector<SetReport>& reports, ExitCode worst) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schemaVersion");
    json.number(kJsonSchemaVersion);
    json.key("sets");
    json.beginArray();
    for (const SetReport& report : reports) writeJsonReport(json, report);
    json.endArray();
    json.key("result");
    json.value(resultName(worst));
    json.endObject();
    out << '\n';
}

// "generator", "setHash" and "need" are always present and null when unknown, while "blockSize",
// "blocks", "created" and "actions" are left out when they do not apply. Names and texts go to the
// writer without displayName, which the terminal output uses.
void writeJsonReport(JsonWriter& json, const SetReport& report) {
    const auto optionalText = [&json](const std::optional<std::string>& text) {
        if (text) {
            json.value(*text);
        } else {
            json.null();
        }
    };
    // Both file lists end each record with the same two keys.
    const auto writeStatus = [&json](FileStatus status, const std::string& statusText) {
        // Lower case, as every other word the document gives (result, action).
        std::string label = statusLabel(status);
        // std::tolower is undefined for negative values other than EOF, so a plain char has to go
        // through unsigned char first.
        for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        json.key("status");
        json.value(label);
        json.key("statusText");
        json.value(statusText);
    };
    json.beginObject();
    json.key("schemaVersion");
    json.number(kJsonSchemaVersion);
    json.key("parFile");
    json.value(report.parFile);
    json.key("directory");
    json.value(report.directory);
    json.key("baseName");
    json.value(report.baseName);
    json.key("generator");
    optionalText(report.generator);
    json.key("setHash");
    optionalText(report.setHash);
    if (report.blockSize) {
        json.key("blockSize");
        json.number(*report.blockSize);
    }
    json.key("dataFiles");
    json.beginArray();
    for (const MemberRecord& file : report.dataFiles) {
        json.beginObject();
        json.key("name");
        json.value(file.name);
        json.key("size");
        json.number(file.size);
        json.key("recoverable");
        json.boolean(file.recoverable);
        writeStatus(file.status, file.statusText);
        if (file.blocks) {
            json.key("blocks");
            json.beginObject();
            json.key("total");
            json.number(file.blocks->total);
            json.key("intact");
            json.number(file.blocks->intact);
            json.endObject();
        }
        json.endObject();
    }
    json.endArray();
    json.key("parityFiles");
    json.beginArray();
    for (const RecoveryFileRecord& file : report.parityFiles) {
        json.beginObject();
        json.key("name");
        json.value(file.name);
        if (file.recoveryBlocks) {
            json.key("recoveryBlocks");
            json.number(*file.recoveryBlocks);
        } else {
            json.key("volume");
            json.number(file.volumeNumber);
        }
        writeStatus(file.status, file.statusText);
        json.endObject();
    }
    json.endArray();
    json.key("need");
    if (report.checked) {
        json.number(report.counts.need);
    } else {
        json.null();
    }
    json.key("counts");
    writeCounts(json, report);
    json.key("summary");
    json.value(summaryLine(report.dataFiles.size(), report.parityFiles.size(), report.counts,
                           report.checked, report.recoveryUnit == "block" ? " blocks" : ""));
    json.key("verdict");
    json.value(verdictLine(report));
    json.key("messages");
    json.beginArray();
    for (const std::string& message : report.messages) json.value(message);
    json.endArray();
    json.key("result");
    json.value(resultName(report.exitCode));
    if (report.created) {
        json.key("created");
        json.beginArray();
        for (const std::string& path : *report.created) json.value(path);
        json.endArray();
    }
    // An empty list still writes the key, as [], so a reader can tell a run that had nothing to do
    // from a report without actions.
    if (report.actions) {
        json.key("actions");
        json.beginArray();
        for (const FileAction& action : *report.actions) {
            json.beginObject();
            json.key("file");
            json.value(action.file);
            json.key("action");
            json.value(actionName(action.kind));
            if (action.kind == FileAction::Kind::Renamed) {
                json.key("from");
                json.value(action.from);
            }
            // These keys follow the fields that are filled in, not the kind: actionsOf gives a
            // reason to skipped and failed files, and keptAs only to rebuilt ones.
            if (!action.reason.empty()) {
                json.key("reason");
                json.value(action.reason);
            }
            if (!action.keptAs.empty()) {
                json.key("keptAs");
                json.value(action.keptAs);
            }
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
}

} // namespace vorlan::cli
