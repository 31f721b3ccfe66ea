#include "core/Config.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/DiskPath.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/System.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

char IniBasePath[256] = "";

namespace {
bool ReadOnly = false;
}

void SetSettingsReadOnly(bool readOnly)
{
    ReadOnly = readOnly;
}

bool SettingsReadOnly()
{
    return ReadOnly;
}

namespace {
// The files whose last write failed, with the errno value said for each.
std::map<std::string, int> FailedWrites;
// The files that took no change at all (their folder read-only, taken by a
// file or gone, the file unreadable), with the errno value said for each:
// said once a run, however many keys the run writes.
std::map<std::string, int> RefusedWrites;

bool SaidFor(const std::map<std::string, int>& said, const std::string& path, int error)
{
    auto found = said.find(path);
    return found != said.end() && found->second == error;
}

std::string NormalPath(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

void SayFailedWrite(const std::string& path, const char* why)
{
    Warn("The settings could not be saved to %s: %s\n", path.c_str(), why);
}

void SayFailedWrite(const std::string& path, int error)
{
    SayFailedWrite(path, std::strerror(error));
}

// A file's real path as a message names it: from the root, as the
// installation's file is named relative to the current folder.
std::string ShownPath(const char* file)
{
    const std::string path = platform::ResolveDiskPath(file);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// How WhyPrivateProfileUnreadable begins a reason that is the system's.
constexpr const char* UNREADABLE_PREFIX = "cannot be read";

// Says that file took no write, error being the errno value the write left.
void SayRefusedWrite(const char* file, int error)
{
    const std::string path = ShownPath(file);
    if (RefusedWrites.count(path) || SaidFor(FailedWrites, path, error)) return;
    RefusedWrites[path] = error;
    // A FIFO, a device or a folder in the file's place has no errno of its
    // own: the kind of file is the reason. A file that cannot be read has
    // the system's.
    const std::string why = platform::WhyPrivateProfileUnreadable(file);
    if (!why.empty() && why.rfind(UNREADABLE_PREFIX, 0) != 0) SayFailedWrite(path, ("it " + why).c_str());
    else SayFailedWrite(path, error);
}

} // namespace

bool SaveSettingsFiles()
{
    bool saved = true;
    std::map<std::string, int> failed;
    for (const platform::PROFILE_WRITE_FAILURE& failure : platform::FlushPrivateProfiles()) {
        saved = false;
        const std::string path = NormalPath(failure.path);
        failed[path] = failure.error;
        // The end of a run flushes more than once (the engine's shut-down,
        // then the program's): a failure said already is not said again.
        if (SaidFor(FailedWrites, path, failure.error) || SaidFor(RefusedWrites, path, failure.error)) continue;
        if (failure.tooLarge > 0) {
            // The file on disk is what the next start reads: it stays.
            const std::string why = "it would be too large (" + std::to_string(failure.tooLarge) +
                                    " bytes; at most " + std::to_string(platform::LARGEST_SETTINGS_FILE) +
                                    "), the file is left as it was";
            SayFailedWrite(path, why.c_str());
        } else {
            SayFailedWrite(path, failure.error);
        }
    }
    FailedWrites = std::move(failed);
    return saved;
}

SETTINGS_BATCH::SETTINGS_BATCH()
{
    platform::BeginProfileBatch();
}

SETTINGS_BATCH::~SETTINGS_BATCH()
{
    platform::EndProfileBatch();
}

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text, size_t begin, size_t end)
{
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

enum class LINE_KIND { BLANK, COMMENT, HEADER, ENTRY, DAMAGED };

// One line of a settings file as the repair sees it: views of the text it
// was split from (a file of short lines would otherwise take many times its
// size in copies). Damaged lines one after another are one LINE of count
// lines: they are only counted and dropped.
struct LINE {
    LINE_KIND kind = LINE_KIND::BLANK;
    uint32_t count = 1;
    std::string_view text; // as the file holds it, its line ends included
    std::string_view name; // a header's section name, an entry's key
    std::string_view value;
};

// Bytes no settings line holds: control characters other than the tab (a
// NUL among them) anywhere, and anything outside printable ASCII in a
// section name or a key.
bool HasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

bool IsPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

LINE Classify(std::string_view text)
{
    LINE line;
    size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') --end;
    if (end > 0 && text[end - 1] == '\r') --end;
    const std::string_view body = text.substr(0, end);
    line.text = text;
    const std::string_view trimmed = Trimmed(body, 0, body.size());
    if (HasControl(body)) line.kind = LINE_KIND::DAMAGED;
    else if (trimmed.empty()) line.kind = LINE_KIND::BLANK;
    else if (trimmed[0] == ';' || trimmed[0] == '#') line.kind = LINE_KIND::COMMENT; // '#': as people write them
    else if (trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        line.name = close == std::string::npos ? "" : Trimmed(trimmed, 1, close);
        const bool whole = close != std::string::npos && close + 1 == trimmed.size();
        line.kind = whole && !line.name.empty() && IsPrintableAscii(line.name) ? LINE_KIND::HEADER : LINE_KIND::DAMAGED;
    } else {
        const size_t equals = trimmed.find('=');
        line.name = equals == std::string::npos ? "" : Trimmed(trimmed, 0, equals);
        line.value = equals == std::string::npos ? "" : Trimmed(trimmed, equals + 1, trimmed.size());
        line.kind = !line.name.empty() && IsPrintableAscii(line.name) ? LINE_KIND::ENTRY : LINE_KIND::DAMAGED;
    }
    return line;
}

// A settings file's text as lines, which view the text: it must outlive
// them. cut: its last line has no line end (our writers end every line, so
// the file was cut off there).
struct SETTINGS_TEXT {
    std::string byteOrderMark;
    std::vector<LINE> lines;
    bool cut = false;
    int damaged = 0;
    bool lf = false, crlf = false; // some line ends in '\n', in "\r\n"
    std::unique_ptr<std::string> lastLine; // the last line's text when it was changed
};

SETTINGS_TEXT SplitLines(const std::string& whole)
{
    const std::string_view text = whole;
    SETTINGS_TEXT split;
    size_t at = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        split.byteOrderMark = text.substr(0, 3);
        at = 3;
    }
    split.lines.reserve(size_t(std::count(text.begin() + at, text.end(), '\n')) + 1);
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        const size_t next = newline == std::string::npos ? text.size() : newline + 1;
        LINE line = Classify(text.substr(at, next - at));
        split.lf = split.lf || newline != std::string::npos;
        split.crlf = split.crlf || (newline != std::string::npos && newline > at && text[newline - 1] == '\r');
        if (line.kind == LINE_KIND::DAMAGED) ++split.damaged;
        LINE* last = split.lines.empty() ? nullptr : &split.lines.back();
        if (line.kind == LINE_KIND::DAMAGED && last && last->kind == LINE_KIND::DAMAGED) {
            last->text = std::string_view(last->text.data(), last->text.size() + line.text.size());
            ++last->count;
        } else {
            split.lines.push_back(line);
        }
        split.cut = newline == std::string::npos;
        at = next;
    }
    return split;
}

// A section of the installation's file: the first of its name, its entries
// the first of each key, damaged lines left out.
struct SOURCE_SECTION {
    std::string name, lower;
    std::vector<std::pair<std::string, std::string>> entries; // key, value
    std::vector<std::string> lowerKeys;                        // of entries, in their order
    std::unordered_set<std::string> keySet;
    bool HasKey(const std::string& lowerKey) const { return keySet.count(lowerKey) != 0; }
};

// The installation's sections; the piece of a line a cut left at its end
// is not taken.
std::vector<SOURCE_SECTION> SourceSections(const SETTINGS_TEXT& split)
{
    std::vector<SOURCE_SECTION> sections;
    std::unordered_set<std::string> seen;
    SOURCE_SECTION* current = nullptr;
    for (size_t at = 0; at < split.lines.size() - (split.cut ? 1 : 0); ++at) {
        const LINE& line = split.lines[at];
        if (line.kind == LINE_KIND::HEADER) {
            const std::string lower = Lower(line.name);
            const bool again = !seen.insert(lower).second;
            current = again ? nullptr : &sections.emplace_back();
            if (current) {
                current->name = line.name;
                current->lower = lower;
            }
        } else if (line.kind == LINE_KIND::ENTRY && current && !current->HasKey(Lower(line.name))) {
            current->entries.emplace_back(line.name, line.value);
            current->lowerKeys.push_back(Lower(line.name));
            current->keySet.insert(current->lowerKeys.back());
        }
    }
    return sections;
}

void Say(const std::string& text)
{
    Warn("%s", text.c_str());
}

std::string Plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "it lacks 2 of the 80 sections and 3 keys of the others"; empty when it
// lacks nothing.
std::string Lacks(int missingSections, size_t sections, int missingKeys)
{
    if (missingSections == 0 && missingKeys == 0) return "";
    std::string lacks = "it lacks ";
    if (missingSections > 0) lacks += std::to_string(missingSections) + " of the " + std::to_string(sections) + " sections";
    if (missingSections > 0 && missingKeys > 0) lacks += " and ";
    if (missingKeys > 0) lacks += Plural(missingKeys, "key", "keys") + " of the others";
    return lacks;
}

// The faults of a file, one after the other.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? "; " : "") + parts[i];
    return joined;
}

// Rebuilds the per-user file's lines without the damaged ones. The keys
// that follow a damaged line may have lost their header with it: when the
// installation's file has sections between the sections around them that
// the per-user file lacks, they go back under the one they follow in the
// installation's order (the per-user file is a copy of it, with its own
// additions at the end), if that section has every one of those keys; they
// are dropped when no such section takes them. Returns the lines kept;
// dropped counts the lines left out, lastIn names the section the file's
// last line stands in afterwards (nothing when it has none or is dropped).
std::string RebuildLines(const SETTINGS_TEXT& split, const std::vector<SOURCE_SECTION>& source, int& dropped,
                         std::optional<std::string>& lastIn)
{
    lastIn.reset();
    std::optional<std::string> header; // of the lines written so far
    // The file's line end: "\r\n" when any line ends in it or none ends at
    // all. Only a cut last line has no '\n', and "\r\n" can end a line only.
    const std::string eol = split.crlf || !split.lf ? "\r\n" : "\n";
    std::unordered_map<std::string, int> sourceIndices; // by lower-case name
    for (size_t i = 0; i < source.size(); ++i) sourceIndices.emplace(source[i].lower, int(i));
    // Of the sections that hold a key, by the key in lower case, in the
    // installation's order: a run of entries is matched against the few
    // sections that hold its rarest key, not against every section.
    std::unordered_map<std::string, std::vector<int>> holders;
    for (size_t i = 0; i < source.size(); ++i)
        for (const std::string& key : source[i].lowerKeys) holders[key].push_back(int(i));
    const size_t count = split.lines.size();
    // The installation's index of each line's header (-1 for none or one the
    // installation lacks), and of the next known header from each line on:
    // found once, not searched for again after each damaged line.
    std::vector<int> headerIndex(count, -1), nextKnown(count + 1, int(source.size()));
    for (size_t at = count; at-- > 0;) {
        const LINE& line = split.lines[at];
        if (line.kind == LINE_KIND::HEADER) {
            auto found = sourceIndices.find(Lower(line.name));
            if (found != sourceIndices.end()) headerIndex[at] = found->second;
        }
        nextKnown[at] = headerIndex[at] >= 0 ? headerIndex[at] : nextKnown[at + 1];
    }
    std::set<int> untaken; // the installation's sections the per-user file lacks so far
    for (size_t i = 0; i < source.size(); ++i) untaken.insert(int(i));
    for (size_t at = 0; at < count; ++at)
        if (headerIndex[at] >= 0) untaken.erase(headerIndex[at]);

    std::string out = split.byteOrderMark;
    int before = -1; // the installation's index of the last section header met
    size_t at = 0;
    while (at < count) {
        const LINE& line = split.lines[at];
        if (line.kind != LINE_KIND::DAMAGED) {
            if (headerIndex[at] >= 0) before = headerIndex[at];
            if (line.kind == LINE_KIND::HEADER) header = line.name;
            if (at + 1 == count) lastIn = header;
            out += line.text;
            ++at;
            continue;
        }
        // The damaged lines and the entries after them, up to a header.
        size_t runEnd = at;
        std::vector<std::string> orphans; // their keys, lower case
        for (; runEnd < count && split.lines[runEnd].kind != LINE_KIND::HEADER; ++runEnd) {
            const LINE& l = split.lines[runEnd];
            if (l.kind == LINE_KIND::DAMAGED) dropped += int(l.count);
            else if (l.kind == LINE_KIND::ENTRY) orphans.push_back(Lower(l.name));
        }
        const int after = nextKnown[runEnd];
        // The sections whose header the damage may have taken: those between
        // the two around it that the per-user file lacks and that have every
        // key of the entries after it. The entries stand at the end of the
        // last of them, or at the start of the first when nothing follows.
        bool keep = true;
        std::string restored;
        auto holdsAll = [&](int i) {
            return std::all_of(orphans.begin(), orphans.end(),
                               [&](const std::string& key) { return source[size_t(i)].HasKey(key); });
        };
        const auto firstLost = untaken.upper_bound(before);
        const bool lost = firstLost != untaken.end() && *firstLost < after;
        if (!orphans.empty() && lost) {
            std::vector<int> candidates;
            const std::vector<int>* rarest = nullptr;
            for (const std::string& key : orphans) {
                auto found = holders.find(key);
                const std::vector<int>* held = found == holders.end() ? nullptr : &found->second;
                if (!held) {
                    rarest = nullptr;
                    break;
                }
                if (!rarest || held->size() < rarest->size()) rarest = held;
            }
            if (rarest)
                for (int i : *rarest)
                    if (i > before && i < after && untaken.count(i) && holdsAll(i)) candidates.push_back(i);
            // None of them: still the section they stand in, if it has them.
            keep = !candidates.empty() || (before >= 0 && holdsAll(before));
            if (!candidates.empty()) {
                const int pick = after < int(source.size()) ? candidates.back() : candidates.front();
                restored = "[" + source[size_t(pick)].name + "]" + eol;
                header = source[size_t(pick)].name;
                untaken.erase(pick);
                before = pick;
            }
        }
        out += restored;
        for (size_t i = at; i < runEnd; ++i) {
            const LINE& l = split.lines[i];
            if (l.kind == LINE_KIND::DAMAGED) continue;
            if (l.kind == LINE_KIND::ENTRY && !keep) {
                ++dropped;
                continue;
            }
            if (i + 1 == count) lastIn = header;
            out += l.text;
        }
        at = runEnd;
    }
    // The last line gets its line end back, so that what is added follows it.
    if (!out.empty() && out.back() != '\n') {
        if (out.back() == '\r') out.pop_back();
        out += eol;
    }
    return out;
}

// The entry a cut left on the last line of a per-user file, by the file's
// shown path: its section and key (lower case), the value it was left with
// and the installation's value of its key. A reader that cannot use that
// value takes the installation's.
struct CUT_ENTRY {
    std::string section, key, value, installed;
};
std::map<std::string, CUT_ENTRY> CutEntries;

// An entry cut off inside its value (the file's last line): a value the
// installation's value of its key begins with is that value cut short, and
// takes it back whole; what is said of it is returned. Any other may be the
// player's own, whole or cut: it is read as it stands, and kept in
// CutEntries so that a reader that cannot use it takes the installation's.
std::string TakeBackCutValue(SETTINGS_TEXT& split, const std::vector<SOURCE_SECTION>& sections,
                             const std::optional<std::string>& lastIn, const std::string& shownFile,
                             const std::string& shownSource)
{
    CutEntries.erase(shownFile);
    if (!split.cut || split.lines.empty() || split.lines.back().kind != LINE_KIND::ENTRY) return "";
    if (!lastIn) return "";
    const SOURCE_SECTION* cutIn = nullptr;
    for (const SOURCE_SECTION& section : sections)
        if (section.lower == Lower(*lastIn)) cutIn = &section;
    if (!cutIn) return "";
    LINE& last = split.lines.back();
    const std::string lowerKey = Lower(last.name);
    const auto key = std::find(cutIn->lowerKeys.begin(), cutIn->lowerKeys.end(), lowerKey);
    if (key == cutIn->lowerKeys.end()) return "";
    const std::string& installed = cutIn->entries[size_t(key - cutIn->lowerKeys.begin())].second;
    if (installed.size() <= last.value.size() || installed.compare(0, last.value.size(), last.value) != 0) {
        CutEntries[shownFile] = {cutIn->lower, lowerKey, std::string(last.value), installed};
        return "";
    }
    const std::string said = std::string(last.name) + "=" + std::string(last.value) + " in [" + cutIn->name +
                             "] is cut short and takes " + installed + " from " + shownSource + " again";
    split.lastLine = std::make_unique<std::string>(std::string(last.name) + "=" + installed);
    last.text = *split.lastLine;
    last.value = last.text.substr(last.name.size() + 1);
    return said;
}

// What a per-user file's copy is named by: the file's own name with this
// after it, then a number from 2 up to BEFORE_REPAIR_NAMES when that name
// holds another file.
constexpr const char* BEFORE_REPAIR = ".before-repair";
constexpr int BEFORE_REPAIR_NAMES = 9;

// Keeps text, a per-user file's text before a repair drops or replaces any
// of it, in a new file beside it (path, its disk path) so that every value
// can be had back. A file already at the copy's name may be the player's:
// it is never written over. One holding text itself is that copy already
// (a repair whose write never reached the disk, made again); any other
// sends the copy to the next name. Returns the copy's name, or nothing with
// why set.
std::optional<std::string> KeepTextBeforeRepair(const std::string& path, const std::string& text, std::string& why)
{
    for (int n = 1; n <= BEFORE_REPAIR_NAMES; ++n) {
        const std::string copy = path + BEFORE_REPAIR + (n > 1 ? "-" + std::to_string(n) : "");
        if (platform::WriteNewFile(copy, text.data(), text.size(), why)) return copy;
        if (errno != EEXIST) {
            why = copy + " " + why;
            return std::nullopt;
        }
        std::string there;
        if (platform::ReadRegularFile(copy, (long long)text.size(), there).empty() && there == text) return copy;
    }
    why = path + BEFORE_REPAIR + " and " + BEFORE_REPAIR + "-2 to -" + std::to_string(BEFORE_REPAIR_NAMES) +
          " are taken by other files";
    return std::nullopt;
}

// A repair that could not keep the player's text first is not made: the
// file stays as it is on disk, and so that nothing else writes over it,
// the run's settings are not saved. Said in one line with why; returns the
// lines and the value the repair would have dropped or replaced.
int LeaveUnrepaired(const char* file, int dropped, bool cutShort, const std::string& why)
{
    std::vector<std::string> faults;
    if (dropped > 0) faults.push_back(Plural(dropped, "line cannot be read", "lines cannot be read"));
    if (cutShort) faults.push_back("its last value is cut short");
    Say("Settings: " + platform::ResolveDiskPath(file) + " is damaged: " + Joined(faults) +
        "; it is left as it is, since its text could not be kept beside it first (" + why +
        "); changes will not be saved\n");
    ReadOnly = true;
    return dropped + (cutShort ? 1 : 0);
}

} // namespace

bool CheckInstallationSettings(const char* from, const std::vector<platform::PROFILE_SECTION>& expected)
{
    const std::optional<std::string> text = platform::GetPrivateProfileText(from);
    if (!text) {
        const std::string why = platform::WhyPrivateProfileUnreadable(from);
        Say("Settings: the installation's settings file " + ShownPath(from) +
            (why.empty() ? " is missing or cannot be read" : " " + why) + "; the settings take their defaults\n");
        return false;
    }
    const SETTINGS_TEXT split = SplitLines(*text);
    const std::vector<SOURCE_SECTION> sections = SourceSections(split);
    std::unordered_map<std::string, const SOURCE_SECTION*> byName;
    for (const SOURCE_SECTION& section : sections) byName.emplace(section.lower, &section);
    int missingSections = 0, missingKeys = 0;
    for (const platform::PROFILE_SECTION& want : expected) {
        auto named = byName.find(Lower(want.name));
        if (named == byName.end()) {
            ++missingSections;
            continue;
        }
        const SOURCE_SECTION* found = named->second;
        for (const auto& entry : want.entries)
            if (!found->HasKey(Lower(entry.first))) ++missingKeys;
    }
    std::vector<std::string> faults;
    if (split.damaged > 0) faults.push_back(Plural(split.damaged, "line cannot be read", "lines cannot be read"));
    if (split.cut) faults.push_back("its last line is cut off");
    const std::string lacks = Lacks(missingSections, expected.size(), missingKeys);
    if (!lacks.empty()) faults.push_back(lacks + " that the program reads");
    if (faults.empty()) return true;
    Say("Settings: the installation's settings file " + ShownPath(from) + " is damaged: " + Joined(faults) +
        "; what it lacks takes its defaults\n");
    return false;
}

int RepairSettingsFile(const char* file, const char* from, bool copied)
{
    const std::optional<std::string> text = platform::GetPrivateProfileText(file);
    if (!text) return 0;
    const std::optional<std::string> fromText = platform::GetPrivateProfileText(from);
    const std::string fromWhole = fromText ? *fromText : std::string();
    const SETTINGS_TEXT source = SplitLines(fromWhole);
    const std::vector<SOURCE_SECTION> sections = SourceSections(source);

    SETTINGS_TEXT split = SplitLines(*text);
    // A fresh copy of a file cut off ends in the piece of a line that was
    // cut: it goes, and the installation's file has been named for it.
    // So does an entry cut off before its value began.
    const bool cutValue = split.cut && !split.lines.empty() && split.lines.back().kind == LINE_KIND::ENTRY &&
                          split.lines.back().value.empty();
    if ((copied || cutValue) && split.cut && !split.lines.empty() && split.lines.back().kind != LINE_KIND::DAMAGED) {
        split.lines.back().kind = LINE_KIND::DAMAGED;
        ++split.damaged;
    }
    // The cut line's section is the one the rebuild puts it in: a damaged
    // line before it may have taken its header.
    int dropped = 0;
    std::optional<std::string> lastIn;
    std::string rebuilt = RebuildLines(split, sections, dropped, lastIn);
    const std::string cutShort = TakeBackCutValue(split, sections, lastIn, ShownPath(file), ShownPath(from));
    if (!cutShort.empty()) {
        dropped = 0;
        rebuilt = RebuildLines(split, sections, dropped, lastIn);
    }
    // Lines dropped or a value replaced: the player's text is kept beside
    // the file first, or the file is not repaired at all.
    std::optional<std::string> keptIn;
    if ((dropped > 0 || !cutShort.empty()) && !copied && !ReadOnly) {
        std::string why;
        keptIn = KeepTextBeforeRepair(platform::ResolveDiskPath(file), *text, why);
        if (!keptIn) return LeaveUnrepaired(file, dropped, !cutShort.empty(), why);
    }
    SETTINGS_BATCH batch;
    int refused = 0; // why the file takes no write, said after what was repaired
    if (rebuilt != *text && !ReadOnly && !platform::SetPrivateProfileText(file, rebuilt)) refused = errno;

    // What survived of each section stays; what it lacks comes from the
    // installation's file, key by key.
    const std::vector<platform::PROFILE_SECTION> have = platform::GetPrivateProfileSectionsA(file);
    // By the installation's names in lower case, the few looked for: a file
    // of many sections of its own adds no entry for each of them.
    std::unordered_map<std::string, const platform::PROFILE_SECTION*> haveByName;
    for (const SOURCE_SECTION& section : sections) haveByName.emplace(section.lower, nullptr);
    std::string lower;
    for (const platform::PROFILE_SECTION& s : have) {
        lower = s.name;
        for (char& c : lower) c = LowerAscii(c);
        auto byName = haveByName.find(lower);
        if (byName != haveByName.end() && !byName->second) byName->second = &s;
    }
    int wanted = 0, missingSections = 0, missingKeys = 0, kept = 0;
    // Written together: thousands of keys into a file of many sections
    // cost one pass over it, not one each.
    std::vector<platform::PROFILE_WRITE> restore;
    for (const SOURCE_SECTION& section : sections) {
        if (section.entries.empty()) continue; // nothing in it to lose
        ++wanted;
        auto byName = haveByName.find(section.lower);
        const platform::PROFILE_SECTION* found = byName->second;
        std::unordered_set<std::string> present;
        if (found) {
            ++kept;
            for (const auto& entry : found->entries) present.insert(Lower(entry.first));
        } else {
            ++missingSections;
        }
        for (size_t i = 0; i < section.entries.size(); ++i) {
            if (present.count(section.lowerKeys[i])) continue;
            if (found) ++missingKeys;
            restore.push_back({section.name, section.entries[i].first, section.entries[i].second});
        }
    }
    if (!ReadOnly && !refused && !restore.empty() && !platform::WritePrivateProfileStrings(file, restore))
        refused = errno;
    const int repairs = dropped + missingSections + missingKeys + (cutShort.empty() ? 0 : 1);
    if (repairs > 0 && !copied) {
        const std::string path = platform::ResolveDiskPath(file), sourcePath = ShownPath(from);
        std::string said;
        if (kept == 0 && wanted > 0) {
            said = "Settings: " + path + " cannot be read as a settings file; its settings are taken from " +
                   sourcePath + " again";
        } else {
            std::vector<std::string> parts;
            if (dropped > 0) parts.push_back(Plural(dropped, "damaged line is dropped", "damaged lines are dropped"));
            if (!cutShort.empty()) parts.push_back(cutShort);
            const std::string lacks = Lacks(missingSections, size_t(wanted), missingKeys);
            if (!lacks.empty()) parts.push_back(lacks + " of " + sourcePath + ", taken from there again");
            said = "Settings: " + path + " is damaged: " + Joined(parts);
        }
        if (keptIn) said += "; its old text is kept in " + *keptIn;
        Say(said + "\n");
    }
    if (refused) SayRefusedWrite(file, refused);
    return repairs;
}

namespace {

// "%f" must read and write '.' whatever locale the process runs in, or a
// comma-decimal locale would rewrite every float in the settings file.
class C_NUMERIC_LOCALE {
public:
    C_NUMERIC_LOCALE() : previous(uselocale(Locale())) {}
    ~C_NUMERIC_LOCALE() { uselocale(previous); }

private:
    static locale_t Locale()
    {
        static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous;
};

void CopyText(char* to, size_t size, const std::string& text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The part of text that reads as a decimal number: blanks, a sign, digits
// with at most one point, and an exponent with digits. This C library's
// "%f" would also take "inf", "nan" and hexadecimal numbers; a hand-edited
// "nan" must leave a setting as it was, not poison it.
std::string DecimalPrefix(const char* text)
{
    const char* end = text;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end == '+' || *end == '-') ++end;
    int digits = 0;
    for (; IsDigit(*end); ++end) ++digits;
    if (*end == '.') ++end;
    for (; IsDigit(*end); ++end) ++digits;
    if (digits == 0) return "";
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (IsDigit(*exponent)) {
            while (IsDigit(*exponent)) ++exponent;
            end = exponent;
        }
    }
    return std::string(text, end);
}

// Why an integer's text cannot be used, or null when it reads as value: the
// digits GetPrivateProfileIntA would read (with sign, or 0x and up to 8 hex
// digits), followed by nothing but blanks.
const char* ParseInt(const char* text, int32_t& value)
{
    const char* at = text;
    while (*at == ' ' || *at == '\t') ++at;
    bool negative = false;
    if (*at == '-' || *at == '+') negative = *at++ == '-';
    uint64_t magnitude = 0;
    constexpr uint64_t HEX_LIMIT = 0xFFFFFFFFull;
    constexpr uint64_t DECIMAL_LIMIT = 0x80000000ull; // -2^31 still fits
    const char* tooFar = negative ? "too small" : "too large";
    const char* digits;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        for (at += 2, digits = at;; ++at) {
            char c = *at;
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0) break;
            magnitude = magnitude * 16 + uint64_t(digit);
            if (magnitude > HEX_LIMIT) return tooFar;
        }
        uint32_t bits = uint32_t(magnitude);
        value = int32_t(negative ? 0u - bits : bits);
    } else {
        for (digits = at; IsDigit(*at); ++at) {
            magnitude = magnitude * 10 + uint64_t(*at - '0');
            if (magnitude > DECIMAL_LIMIT) return tooFar;
        }
        if (!negative && magnitude == DECIMAL_LIMIT) return tooFar;
        value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    }
    if (at == digits) return "not a number";
    while (*at == ' ' || *at == '\t') ++at;
    return *at ? "not a whole number" : nullptr;
}

// The installation's value that takes the place of a value the file was
// cut off in (cut: see CONFIG::InstalledInsteadOfCut), when it is a number
// between low and high.
bool InstalledFloat(const char* cut, float low, float high, float& installed)
{
    return cut && std::sscanf(DecimalPrefix(cut).c_str(), "%f", &installed) == 1 && std::isfinite(installed) &&
           installed >= low && installed <= high;
}

} // namespace

CONFIG::CONFIG(const char* sectionName, const char* file)
{
    if (IniBasePath[0] == '\0') CopyText(IniBasePath, sizeof IniBasePath, platform::GetModuleFileName());
    char drive[FILE_NAME_LENGTH], folder[FILE_NAME_LENGTH], name[FILE_NAME_LENGTH];
    SplitPath(IniBasePath, drive, folder, name, nullptr);
    CopyText(section, sizeof section, sectionName);
    ownFile = file != nullptr;
    if (file) {
        char ownName[FILE_NAME_LENGTH];
        SplitPath(file, nullptr, nullptr, ownName, nullptr);
        CopyText(path, sizeof path, std::string(".\\") + ownName + ".ini");
    } else if (drive[0] || folder[0]) {
        // A base without a drive letter keeps its folder: on this platform
        // the per-user settings file is an absolute path with no drive.
        CopyText(path, sizeof path, std::string(drive) + folder + name + ".ini");
    } else {
        CopyText(path, sizeof path, std::string(".\\") + name + ".ini");
    }
}

void CONFIG::SetSection(const char* name)
{
    CopyText(section, sizeof section, name);
}

bool CONFIG::ReadValue(const char* key, char (&text)[256]) const
{
    return platform::FindPrivateProfileString(section, key, text, sizeof text, path);
}

const char* CONFIG::InstalledInsteadOfCut(const char* key, const char* text) const
{
    if (ownFile || CutEntries.empty()) return nullptr;
    auto found = CutEntries.find(ShownPath(path));
    if (found == CutEntries.end()) return nullptr;
    const CUT_ENTRY& cut = found->second;
    if (cut.section != Lower(section) || cut.key != Lower(key) || cut.value != text) return nullptr;
    return cut.installed.c_str();
}

void CONFIG::Reject(const char* key, const char* text, const char* why, const char* used)
{
    // The debug log may go nowhere: the player who edited the file reads
    // stderr, and needs the file's real name to find it.
    const std::string file = platform::ResolveDiskPath(path);
    Log("Settings: %s [%s] %s=%s is %s; using %s\n", file.c_str(), section, key, text, why, used);
    std::fprintf(stderr, "Settings: %s [%s] %s=%s is %s; using %s\n", file.c_str(), section, key, text, why, used);
    // The value in use goes back into the file, so that the same warning
    // does not return at every start. A section with a file of its own
    // lives in the installation, which is never written.
    if (!ownFile) WriteString(key, used);
}

int32_t CONFIG::ReadInt(const char* key, int32_t& field, int32_t defaultValue, int32_t low, int32_t high)
{
    char text[256];
    int32_t value = defaultValue;
    if (ReadValue(key, text)) {
        char why[64] = "";
        if (const char* bad = text[0] ? ParseInt(text, value) : "empty") std::snprintf(why, sizeof why, "%s", bad);
        else if (value < low || value > high) std::snprintf(why, sizeof why, "outside %d to %d", low, high);
        if (why[0]) {
            value = defaultValue;
            // A value the file was cut off in gives way to the
            // installation's, when that one can be used.
            char said[80];
            std::snprintf(said, sizeof said, "%s", why);
            int32_t installed;
            const char* cut = InstalledInsteadOfCut(key, text);
            if (cut && !ParseInt(cut, installed) && installed >= low && installed <= high) {
                value = installed;
                std::snprintf(said, sizeof said, "cut short (%s)", why);
            }
            char used[16];
            std::snprintf(used, sizeof used, "%d", value);
            Reject(key, text, said, used);
        }
    }
    field = value;
    return field;
}

bool CONFIG::ReadBool(const char* key, bool& field, bool defaultValue)
{
    int32_t value = defaultValue ? 1 : 0;
    char text[256];
    if (ReadValue(key, text)) {
        const char* bad = text[0] ? ParseInt(text, value) : "empty";
        if (!bad && value != 0 && value != 1) bad = "neither 0 nor 1";
        if (bad) {
            value = defaultValue ? 1 : 0;
            Reject(key, text, bad, value ? "1" : "0");
        }
    }
    field = value != 0;
    return field;
}

float CONFIG::ReadFloat(const char* key, float& field, float defaultValue, float low, float high)
{
    C_NUMERIC_LOCALE numeric;
    char defaultText[256];
    char text[256];
    std::snprintf(defaultText, sizeof defaultText, "%f", double(defaultValue));
    if (!ReadValue(key, text))
        std::snprintf(text, sizeof text, "%s", defaultText);
    // A value the file was cut off in gives way to the installation's, when
    // that one can be used.
    float value, installed = 0.0f;
    char used[64];
    if (std::sscanf(DecimalPrefix(text).c_str(), "%f", &value) != 1) {
        if (InstalledFloat(InstalledInsteadOfCut(key, text), low, high, installed)) {
            std::snprintf(used, sizeof used, "%f", double(installed));
            Reject(key, text, "cut short (not a number)", used);
            field = installed;
            return field;
        }
        // The field keeps the value it had; the file gets that value back.
        std::snprintf(used, sizeof used, "%f", double(field));
        Reject(key, text, text[0] ? "not a number" : "empty", std::isfinite(field) ? used : defaultText);
        if (!std::isfinite(field)) field = defaultValue;
        return field;
    }
    if (!std::isfinite(value) || value < low || value > high) {
        char why[64];
        if (std::isfinite(value)) std::snprintf(why, sizeof why, "outside %g to %g", double(low), double(high));
        else std::snprintf(why, sizeof why, value < 0 ? "too small" : "too large");
        const bool cut = InstalledFloat(InstalledInsteadOfCut(key, text), low, high, installed);
        value = cut ? installed : defaultValue;
        char said[80];
        std::snprintf(said, sizeof said, cut ? "cut short (%s)" : "%s", why);
        std::snprintf(used, sizeof used, "%f", double(value));
        Reject(key, text, said, used);
    }
    field = value;
    return field;
}

void CONFIG::ReadString(const char* key, char* buffer, const char* defaultText)
{
    platform::GetPrivateProfileStringA(section, key, defaultText, buffer, 256, path);
}

void CONFIG::WriteInt(const char* key, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WriteString(key, text);
}

void CONFIG::WriteBool(const char* key, bool value)
{
    WriteString(key, value ? "1" : "0");
}

void CONFIG::WriteFloat(const char* key, float value)
{
    if (!std::isfinite(value)) return;
    C_NUMERIC_LOCALE numeric;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    WriteString(key, text);
}

void CONFIG::WriteString(const char* key, const char* text)
{
    if (ReadOnly) return;
    if (gathering) gathered.push_back({section, key, text});
    else if (!platform::WritePrivateProfileStringA(section, key, text, path)) SayRefusedWrite(path, errno);
}

void CONFIG::GatherWrites()
{
    gathering = true;
    gathered.clear();
}

void CONFIG::WriteGathered()
{
    gathering = false;
    if (!gathered.empty() && !platform::WritePrivateProfileStrings(path, gathered)) SayRefusedWrite(path, errno);
    gathered.clear();
    gathered.shrink_to_fit();
}

CONFIG_GFX::CONFIG_GFX() : CONFIG("Graphics", nullptr) {}

CONFIG_SYS::CONFIG_SYS() : CONFIG("System", nullptr) {}
