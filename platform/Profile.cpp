#include "platform/Profile.h"

#include "platform/DiskPath.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// [begin, end) of text without the blanks at either side.
void Trim(const std::string& text, size_t& begin, size_t& end)
{
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

// Where c first stands in the line [begin, end) of text, or end. The search
// never runs on past the line: a file of many lines without c would
// otherwise be searched to its end once for each of them.
size_t FindInLine(const std::string& text, size_t begin, size_t end, char c)
{
    const void* found = std::memchr(text.data() + begin, c, end - begin);
    return found ? size_t(static_cast<const char*>(found) - text.data()) : end;
}

// The whole text of a settings file, or nothing with why set (see
// ReadRegularFile): a FIFO, a device or a file of any size in its place is
// never waited on or read into memory.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& why)
{
    std::string text;
    why = ReadRegularFile(path, LARGEST_SETTINGS_FILE, text);
    if (!why.empty()) return std::nullopt;
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// text in lower case, in a buffer that is reused.
const std::string& LowerInto(std::string& buffer, std::string_view text)
{
    buffer.assign(text);
    for (char& c : buffer) c = LowerAscii(c);
    return buffer;
}

// Where a key's value stands in the text, without its surrounding blanks.
struct VALUE_AT {
    size_t begin = 0;
    size_t end = 0;
};

// The sections of a text and their keys, first of each name, in flat
// arrays: a file of hundreds of thousands of sections takes a few dozen
// bytes for each and no allocation of its own, so that indexing it costs
// the same for each byte at every size. Names are kept in lower case one
// after the other in one string; two open-addressed tables of indices find
// a section by its name and a key by its section and name.
class INDEX {
public:
    struct SECTION {
        size_t nameAt = 0;
        size_t nameSize = 0;
        size_t hash = 0;
        size_t insertAt = 0; // just behind the section's last entry line
    };
    struct KEY {
        size_t nameAt = 0;
        size_t nameSize = 0;
        size_t hash = 0;     // of the name and the section
        size_t section = 0;
        VALUE_AT value;
    };

    static constexpr size_t NONE = SIZE_MAX;

    // The section of lower, NONE when there is none.
    size_t FindSection(std::string_view lower) const
    {
        return Find(sectionSlots, HashOf(lower), [&](size_t i) { return Name(sections[i]) == lower; });
    }
    // The key lower of section, null when there is none.
    KEY* FindKey(size_t section, std::string_view lower)
    {
        const size_t found = Find(keySlots, KeyHash(section, lower),
                                  [&](size_t i) { return keys[i].section == section && Name(keys[i]) == lower; });
        return found == NONE ? nullptr : &keys[found];
    }
    const KEY* FindKey(size_t section, std::string_view lower) const
    {
        return const_cast<INDEX*>(this)->FindKey(section, lower);
    }
    // Adds section lower, which is not there yet, and returns it.
    size_t AddSection(std::string_view lower)
    {
        SECTION& added = sections.emplace_back();
        added.nameAt = Keep(lower);
        added.nameSize = lower.size();
        added.hash = HashOf(lower);
        Put(sectionSlots, sections, sections.size() - 1);
        return sections.size() - 1;
    }
    // Adds key lower, which is not there yet, to section.
    void AddKey(size_t section, std::string_view lower, VALUE_AT value)
    {
        KEY& added = keys.emplace_back();
        added.nameAt = Keep(lower);
        added.nameSize = lower.size();
        added.hash = KeyHash(section, lower);
        added.section = section;
        added.value = value;
        Put(keySlots, keys, keys.size() - 1);
    }
    template <typename ITEM>
    std::string_view Name(const ITEM& item) const
    {
        return std::string_view(names).substr(item.nameAt, item.nameSize);
    }

    std::vector<SECTION> sections; // in the order they first appear
    std::vector<KEY> keys;

private:
    static size_t HashOf(std::string_view lower) { return std::hash<std::string_view>()(lower); }
    static size_t KeyHash(size_t section, std::string_view lower)
    {
        return HashOf(lower) ^ (section * 0x9E3779B97F4A7C15ull);
    }
    size_t Keep(std::string_view lower)
    {
        const size_t at = names.size();
        names.append(lower);
        return at;
    }
    // A slot holds an item's index + 1 (0 for none) and the top of its
    // hash, so that a probe looks at the item only when they agree: a
    // look-up in a large file touches one place in memory, not three. The
    // slots' count is a power of two at least twice the items'.
    struct SLOT {
        uint32_t item = 0;
        uint32_t tag = 0;
    };
    static uint32_t Tag(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }
    template <typename SAME>
    static size_t Find(const std::vector<SLOT>& slots, size_t hash, SAME same)
    {
        if (slots.empty()) return NONE;
        const size_t mask = slots.size() - 1;
        const uint32_t tag = Tag(hash);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            if (slots[at].item == 0) return NONE;
            if (slots[at].tag == tag && same(slots[at].item - 1)) return slots[at].item - 1;
        }
    }
    template <typename ITEMS>
    static void Put(std::vector<SLOT>& slots, const ITEMS& items, size_t item)
    {
        if (items.size() * 2 > slots.size()) {
            slots.assign(slots.empty() ? 16 : slots.size() * 2, SLOT());
            for (size_t i = 0; i + 1 < items.size(); ++i) Place(slots, items[i].hash, i);
        }
        Place(slots, items[item].hash, item);
    }
    static void Place(std::vector<SLOT>& slots, size_t hash, size_t item)
    {
        const size_t mask = slots.size() - 1;
        size_t at = hash & mask;
        while (slots[at].item != 0) at = (at + 1) & mask;
        slots[at] = {uint32_t(item + 1), Tag(hash)};
    }

    std::string names;
    std::vector<SLOT> sectionSlots, keySlots;
};

// Calls header(name) at each section header line and entry(key, value) at
// each entry line that follows one (blanks trimmed from all three; an
// entry line without '=' gives no key and a value past the line's end),
// both with where the line ends, its line end included.
template <typename HEADER, typename ENTRY>
void Lines(const std::string& text, HEADER header, ENTRY entry)
{
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; // a byte-order mark some editors write
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        size_t next = newline == std::string::npos ? text.size() : newline + 1;
        size_t begin = at, end = newline == std::string::npos ? text.size() : newline;
        if (end > begin && text[end - 1] == '\r') --end;
        at = next;
        Trim(text, begin, end);
        if (begin == end || text[begin] == ';') continue;
        if (text[begin] == '[') {
            size_t nameBegin = begin + 1, nameEnd = FindInLine(text, begin, end, ']');
            Trim(text, nameBegin, nameEnd);
            header(std::string_view(text).substr(nameBegin, nameEnd - nameBegin), next);
            continue;
        }
        const size_t equals = FindInLine(text, begin, end, '=');
        size_t keyBegin = begin, keyEnd = equals;
        Trim(text, keyBegin, keyEnd);
        VALUE_AT value{equals == end ? end : equals + 1, end};
        Trim(text, value.begin, value.end);
        entry(equals == end ? std::nullopt : std::optional<std::string_view>(
                                                   std::string_view(text).substr(keyBegin, keyEnd - keyBegin)),
              value, next);
    }
}

// Only the first section of a name counts; entries in a later one of the
// same name are neither read nor written.
INDEX Index(const std::string& text)
{
    INDEX index;
    std::string lower;
    size_t current = INDEX::NONE;
    Lines(
        text,
        [&](std::string_view name, size_t next) {
            LowerInto(lower, name);
            current = index.FindSection(lower) == INDEX::NONE ? index.AddSection(lower) : INDEX::NONE;
            if (current != INDEX::NONE) index.sections[current].insertAt = next;
        },
        [&](std::optional<std::string_view> key, VALUE_AT value, size_t next) {
            if (current == INDEX::NONE) return;
            index.sections[current].insertAt = next;
            if (!key) return;
            LowerInto(lower, *key);
            if (!index.FindKey(current, lower)) index.AddKey(current, lower, value);
        });
    return index;
}

// Calls visit(section, key, value) for each entry of text in file order,
// and visit(section, "", "") once at each section's first header; only the
// first section of a name and the first of two equal keys count, as for
// reads.
template <typename VISIT>
void Walk(const std::string& text, VISIT visit)
{
    INDEX seen;
    std::string lower;
    std::string_view current;
    size_t section = INDEX::NONE;
    Lines(
        text,
        [&](std::string_view name, size_t) {
            current = name;
            LowerInto(lower, name);
            section = seen.FindSection(lower) == INDEX::NONE ? seen.AddSection(lower) : INDEX::NONE;
            if (section != INDEX::NONE) visit(current, std::string_view(), std::string_view());
        },
        [&](std::optional<std::string_view> key, VALUE_AT value, size_t) {
            if (section == INDEX::NONE || !key || key->empty()) return;
            LowerInto(lower, *key);
            if (seen.FindKey(section, lower)) return;
            seen.AddKey(section, lower, value);
            visit(current, *key, std::string_view(text).substr(value.begin, value.end - value.begin));
        });
}

// What a file was when it was read, to tell whether it changed since.
struct IDENTITY {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

IDENTITY IdentityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameIdentity(const IDENTITY& a, const IDENTITY& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && SameTime(a.modified, b.modified) &&
           SameTime(a.changed, b.changed);
}

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// File times come from the system's coarse clock: a file whose last change
// does not lie in a tick before the one it was read in may have changed
// again without its times showing it, so its content is compared instead.

// A write not yet on disk.
using PENDING = PROFILE_WRITE;

struct PROFILE {
    bool present = false;   // the file was there when read
    std::string unreadable; // why it could not be read, when it could not
    bool Readable() const { return unreadable.empty(); }
    std::string onDisk;     // the text as last read or written
    std::string text;       // onDisk with the pending writes made
    std::vector<PENDING> pending;
    // Where each key stands in pending, by its section and key in lower case
    // with a NUL between them: a save of thousands of keys finds each at
    // once instead of comparing it with every write before it.
    std::unordered_map<std::string, size_t> pendingAt;
    bool replaced = false;  // text was set whole (SetPrivateProfileText): to be written
    INDEX index; // of text
    // An empty value was written in place where indexing text afresh puts
    // it further on: a later write that could keep the index instead
    // indexes again, as it always did.
    bool emptyValueMoved = false;
    IDENTITY identity;
    int64_t readAt = 0;     // coarse wall-clock time of the last read or write
};

// A write not yet on disk remembered: a key written again keeps its place
// among the pending writes and takes the new value.
void Remember(PROFILE& profile, const PENDING& write)
{
    std::string name = Lower(write.section);
    name += '\0';
    name += Lower(write.key);
    auto [entry, isNew] = profile.pendingAt.try_emplace(std::move(name), profile.pending.size());
    if (isNew) profile.pending.push_back(write);
    else profile.pending[entry->second].value = write.value;
}

void ForgetPending(PROFILE& profile)
{
    profile.pending.clear();
    profile.pendingAt.clear();
}

// Whether the kept text is larger than the reader takes: written, it would
// leave a file no later run reads.
bool TooLarge(const PROFILE& profile) { return profile.text.size() > size_t(LARGEST_SETTINGS_FILE); }

// Whether text written as a value reads back as exactly that text: no line
// end in it and no blanks at either side.
bool ReadsBackAsWritten(const std::string& value)
{
    return value.find_first_of("\r\n") == std::string::npos &&
           (value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
}

// The same for a key, which also must not hold '=' or start a header or a
// comment.
bool KeyReadsBackAsWritten(const std::string& key)
{
    return !key.empty() && key.find('=') == std::string::npos && key[0] != '[' && key[0] != ';' &&
           ReadsBackAsWritten(key);
}

// The same for a section's name, which also must not hold ']'.
bool SectionReadsBackAsWritten(const std::string& section)
{
    return section.find(']') == std::string::npos && ReadsBackAsWritten(section);
}

// Moves every position at or past at by by: text was inserted or replaced
// in front of them.
void Shift(INDEX& index, size_t at, ptrdiff_t by)
{
    for (INDEX::SECTION& section : index.sections)
        if (section.insertAt >= at) section.insertAt = size_t(ptrdiff_t(section.insertAt) + by);
    for (INDEX::KEY& key : index.keys) {
        if (key.value.begin >= at) key.value.begin = size_t(ptrdiff_t(key.value.begin) + by);
        if (key.value.end >= at) key.value.end = size_t(ptrdiff_t(key.value.end) + by);
    }
}

void Reindex(PROFILE& profile)
{
    profile.index = Index(profile.text);
    profile.emptyValueMoved = false;
}

// The line end new lines take: the file's own, CR LF for a file without one.
const char* LineEnd(const std::string& text)
{
    return text.find("\r\n") != std::string::npos ? "\r\n" : text.find('\n') != std::string::npos ? "\n" : "\r\n";
}

// Sets key in section of the kept text, as the file will hold it. A setting
// saved key by key would index the whole text again for every key, so a
// value replaced or a key added in place moves the index instead; anything
// else is indexed again.
void Apply(PROFILE& profile, const PENDING& write)
{
    std::string& text = profile.text;
    // Only a new line needs the file's line end: a value replaced in a large
    // file does not search the whole of it.
    auto eol = [&text] { return LineEnd(text); };
    if (!text.empty() && text.back() != '\n') {
        text += eol();
        Reindex(profile);
    }
    const bool inPlace = ReadsBackAsWritten(write.value) && KeyReadsBackAsWritten(write.key);
    INDEX& index = profile.index;
    const size_t found = index.FindSection(Lower(write.section));
    if (found != INDEX::NONE) {
        INDEX::KEY* entry = index.FindKey(found, Lower(write.key));
        if (entry) {
            const VALUE_AT old = entry->value;
            text.replace(old.begin, old.end - old.begin, write.value);
            if (inPlace) {
                const ptrdiff_t by = ptrdiff_t(write.value.size()) - ptrdiff_t(old.end - old.begin);
                if (by != 0) Shift(index, old.end, by);
                entry->value = {old.begin, old.begin + write.value.size()};
                // Indexed afresh, an empty value stands right behind '=',
                // in front of the blanks that came before the old one.
                if (write.value.empty() && old.begin > 0 && IsBlank(text[old.begin - 1]))
                    profile.emptyValueMoved = true;
                return;
            }
        } else {
            const size_t at = index.sections[found].insertAt;
            const std::string line = write.key + "=" + write.value + eol();
            text.insert(at, line);
            if (inPlace) {
                Shift(index, at, ptrdiff_t(line.size()));
                index.sections[found].insertAt = at + line.size();
                const size_t valueAt = at + write.key.size() + 1;
                index.AddKey(found, Lower(write.key), VALUE_AT{valueAt, valueAt + write.value.size()});
                return;
            }
        }
    } else {
        const std::string end = eol();
        const size_t valueAt = text.size() + write.section.size() + 2 + end.size() + write.key.size() + 1;
        text += "[" + write.section + "]" + end + write.key + "=" + write.value + end;
        // A section restored key by key into a large file would otherwise
        // index the whole file again for each section.
        if (inPlace && SectionReadsBackAsWritten(write.section) && !profile.emptyValueMoved) {
            const size_t section = index.AddSection(Lower(write.section));
            index.sections[section].insertAt = text.size();
            index.AddKey(section, Lower(write.key), VALUE_AT{valueAt, valueAt + write.value.size()});
            return;
        }
    }
    Reindex(profile);
}

// The lines a run of added keys puts in one place: behind the last entry of
// a section there, or at the end of the text for a new section (its header
// first).
struct ADDED_LINES {
    size_t at = 0;                      // where in the text before the run
    size_t section = INDEX::NONE;       // the section there; NONE for a new one
    std::string lower;                  // a new section's name, lower-case
    std::string lines;
    std::unordered_set<std::string> keys; // lower-case
    std::vector<std::pair<std::string, VALUE_AT>> values; // by key, within lines
};

// A value of the text before the run written over.
struct REPLACED {
    size_t key = 0; // in the index
    VALUE_AT old;
    const std::string* value = nullptr;
    size_t at = 0; // where the new value starts in the text after the run
};

// Makes the writes from first on as Apply would one by one, as long as each
// reads back as written and either writes over the value of a key there or
// adds a key not there yet, in one pass over the text: Apply would move the
// rest of the text and every position of the index once for each write.
// Each value written over takes its new text in place; each section there
// takes its new lines behind its last entry, in the order they are written;
// the new sections follow the text, in the order they are first written,
// each with its lines. The positions of the index move once. A key written
// a second time in the run (over its value or added), and a write Apply
// indexes the text again for, end the run. Returns the first write not
// made.
size_t ApplyRun(PROFILE& profile, const std::vector<PENDING>& writes, size_t first)
{
    std::string& text = profile.text;
    if (first >= writes.size()) return first;
    if (!text.empty() && text.back() != '\n') { // as Apply does first
        text += LineEnd(text);
        Reindex(profile);
    }
    // Lines without CR that go in behind a line end make no new CR LF: the
    // line end stays the same for the whole run.
    const std::string eol = LineEnd(text);
    INDEX& index = profile.index;
    std::vector<ADDED_LINES> added;
    std::vector<REPLACED> replaced;
    std::unordered_set<size_t> replacedKeys;
    std::unordered_map<size_t, size_t> bySection;
    std::unordered_map<std::string, size_t> byNewName;
    bool emptyValueMoved = profile.emptyValueMoved;
    std::string lowerSection, lowerKey;
    size_t next = first;
    for (; next < writes.size(); ++next) {
        const PENDING& write = writes[next];
        if (!ReadsBackAsWritten(write.value) || !KeyReadsBackAsWritten(write.key)) break;
        LowerInto(lowerSection, write.section);
        LowerInto(lowerKey, write.key);
        ADDED_LINES* lines = nullptr;
        const size_t found = index.FindSection(lowerSection);
        if (found != INDEX::NONE) {
            if (const INDEX::KEY* entry = index.FindKey(found, lowerKey)) {
                const size_t key = size_t(entry - index.keys.data());
                if (!replacedKeys.insert(key).second) break;
                replaced.push_back({key, entry->value, &write.value});
                // As Apply marks it: indexed afresh, this empty value would
                // stand in front of the blanks before the old one.
                if (write.value.empty() && entry->value.begin > 0 && IsBlank(text[entry->value.begin - 1]))
                    emptyValueMoved = true;
                continue;
            }
            auto [entry, isNew] = bySection.try_emplace(found, added.size());
            if (isNew) {
                added.emplace_back();
                added.back().at = index.sections[found].insertAt;
                added.back().section = found;
            }
            lines = &added[entry->second];
        } else {
            auto made = byNewName.find(lowerSection);
            if (made == byNewName.end()) {
                if (!SectionReadsBackAsWritten(write.section) || emptyValueMoved) break;
                made = byNewName.emplace(lowerSection, added.size()).first;
                added.emplace_back();
                added.back().at = std::string::npos;
                added.back().lower = lowerSection;
                added.back().lines = "[" + write.section + "]" + eol;
            }
            lines = &added[made->second];
        }
        if (!lines->keys.insert(lowerKey).second) break;
        const size_t valueAt = lines->lines.size() + write.key.size() + 1;
        lines->values.emplace_back(lowerKey, VALUE_AT{valueAt, valueAt + write.value.size()});
        lines->lines += write.key + "=" + write.value + eol;
    }
    if (next == first) return first;

    // The changes to the text there in the order of their places (two lines
    // added in one place in the order they were first written, as Apply
    // leaves them), then the new sections. Values and added lines never
    // share a place: lines go in at the start of a line, values stand
    // behind an '='.
    struct CHANGE {
        size_t begin, end; // of the old text
        size_t item;       // in added, or in replaced
        bool value;
    };
    std::vector<CHANGE> changes;
    changes.reserve(added.size() + replaced.size());
    for (size_t i = 0; i < added.size(); ++i)
        if (added[i].section != INDEX::NONE) changes.push_back({added[i].at, added[i].at, i, false});
    for (size_t i = 0; i < replaced.size(); ++i)
        changes.push_back({replaced[i].old.begin, replaced[i].old.end, i, true});
    std::stable_sort(changes.begin(), changes.end(),
                     [](const CHANGE& a, const CHANGE& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < added.size(); ++i)
        if (added[i].section == INDEX::NONE) changes.push_back({text.size(), text.size(), i, false});
    ptrdiff_t total = ptrdiff_t(text.size());
    for (const ADDED_LINES& lines : added) total += ptrdiff_t(lines.lines.size());
    for (const REPLACED& r : replaced) total += ptrdiff_t(r.value->size()) - ptrdiff_t(r.old.end - r.old.begin);
    std::string built;
    built.reserve(size_t(total));
    // From each place in the old text on (a value's old end, the place of
    // lines added to a section there), how far the text has moved.
    std::vector<std::pair<size_t, ptrdiff_t>> moves;
    size_t copied = 0;
    for (const CHANGE& change : changes) {
        built.append(text, copied, change.begin - copied);
        copied = change.end;
        const size_t start = built.size();
        if (change.value) {
            built += *replaced[change.item].value;
            replaced[change.item].at = start;
        } else {
            ADDED_LINES& lines = added[change.item];
            built += lines.lines;
            lines.at = start;
            if (lines.section == INDEX::NONE) continue; // moves nothing the index holds
        }
        moves.emplace_back(change.end, ptrdiff_t(built.size()) - ptrdiff_t(copied));
    }
    built.append(text, copied, std::string::npos);
    text.swap(built);

    // A position the old index holds moves as Apply's Shift moves it for
    // each change: by each one whose old end is at or in front of it.
    auto moved = [&moves](size_t position) {
        auto after = std::upper_bound(moves.begin(), moves.end(), std::make_pair(position, PTRDIFF_MAX));
        return after == moves.begin() ? position : size_t(ptrdiff_t(position) + std::prev(after)->second);
    };
    if (!moves.empty()) {
        for (INDEX::SECTION& section : index.sections) section.insertAt = moved(section.insertAt);
        for (INDEX::KEY& key : index.keys) key.value = {moved(key.value.begin), moved(key.value.end)};
    }
    for (const REPLACED& r : replaced) index.keys[r.key].value = {r.at, r.at + r.value->size()};
    profile.emptyValueMoved = emptyValueMoved;
    for (const ADDED_LINES& lines : added) {
        const size_t section = lines.section != INDEX::NONE ? lines.section : index.AddSection(lines.lower);
        index.sections[section].insertAt = lines.at + lines.lines.size();
        for (const auto& [key, value] : lines.values)
            index.AddKey(section, key, VALUE_AT{lines.at + value.begin, lines.at + value.end});
    }
    return next;
}

// Makes writes one after the other as Apply does, the runs that write
// over values and add keys in one pass each.
void ApplyAll(PROFILE& profile, const std::vector<PENDING>& writes)
{
    for (size_t next = 0; next < writes.size();) {
        next = ApplyRun(profile, writes, next);
        if (next < writes.size()) Apply(profile, writes[next++]);
    }
}

std::mutex ProfilesLock;
std::map<std::string, PROFILE> Profiles; // by resolved path

int64_t Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now); // the clock file times are taken from
    return Nanoseconds(now);
}

// Reads the file into profile; writes still pending are made again on top
// of what it holds now, so that keys changed by hand in the meantime stay.
void Load(PROFILE& profile, const std::string& path, bool present, const struct stat& st)
{
    profile.present = present;
    profile.unreadable.clear();
    profile.onDisk.clear();
    if (present) {
        std::optional<std::string> text = ReadWholeFile(path, profile.unreadable);
        if (text) profile.onDisk = std::move(*text);
        profile.identity = IdentityOf(st);
    }
    profile.text = profile.onDisk;
    Reindex(profile);
    profile.readAt = Now();
    profile.replaced = false; // a text set whole was made from what the file held before
    if (!profile.Readable()) ForgetPending(profile); // never to replace a file we cannot read
    ApplyAll(profile, profile.pending);
}

// The key of a file among the kept ones: relative names are relative to the
// current folder, which may change between two uses.
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) return path;
    return std::string(folder) + "/" + path;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kept copy of path, read again when the file changed on disk since.
PROFILE& Find(const std::string& path)
{
    struct stat st {};
    // Only a name that is not there is a missing file: one that cannot be
    // looked at (a loop of links, a folder that cannot be searched) is a
    // file that cannot be read, and is never written over.
    const bool present = ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
    auto [entry, added] = Profiles.try_emplace(path);
    PROFILE& profile = entry->second;
    if (added) {
        Load(profile, path, present, st);
        return profile;
    }
    if (!present && !profile.present) return profile;
    if (present && profile.present && SameIdentity(profile.identity, IdentityOf(st))) {
        if (Nanoseconds(st.st_ctim) < profile.readAt) return profile;
        std::string why;
        std::optional<std::string> text = ReadWholeFile(path, why);
        if (text && profile.Readable() && *text == profile.onDisk) {
            profile.readAt = Now();
            return profile;
        }
    }
    Load(profile, path, present, st);
    return profile;
}

// The files this thread has looked up inside its open batches, by the name
// they were given; valid while Generation has not moved on.
struct BATCHED {
    std::string file;
    std::string path;        // as the disk names it
    PROFILE* profile = nullptr;
    int folderError = -1; // not asked yet; else 0 or why its folder takes no file (an errno value)
};
thread_local int BatchDepth = 0;
thread_local std::vector<BATCHED> Batched;
thread_local uint64_t BatchedGeneration = 0;
uint64_t Generation = 0; // moves on when the kept files are forgotten; under ProfilesLock

// The file a caller names, with its kept copy: found through the disk and
// checked there, except that inside a batch a name looked up before is
// taken as it was then.
BATCHED& FindByName(const char* file)
{
    static thread_local BATCHED unbatched;
    if (BatchDepth > 0) {
        if (BatchedGeneration != Generation) {
            Batched.clear();
            BatchedGeneration = Generation;
        }
        for (BATCHED& b : Batched)
            if (b.file == file) return b;
    }
    BATCHED& found = BatchDepth > 0 ? Batched.emplace_back() : unbatched;
    found.file = file;
    found.path = Absolute(ResolveDiskPath(file));
    found.profile = &Find(found.path);
    found.folderError = -1;
    return found;
}

// Why named takes no write, as an errno value, or 0 when it does. A file
// that is there but cannot be read must not be replaced by one holding
// nothing but the write; one that could never be written back must not take
// changes that would only be lost.
int WriteRefusal(BATCHED& named)
{
    if (!named.profile->Readable()) return ::access(named.path.c_str(), R_OK) != 0 ? errno : EIO;
    if (named.folderError < 0) {
        const std::string folder = FolderOf(named.path);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0) named.folderError = errno;
        else if (!S_ISDIR(st.st_mode)) named.folderError = ENOTDIR;
        else named.folderError = ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    }
    return named.folderError;
}

// When this process began, by the clock file times are taken from: a
// temporary file last changed before then is no write of this run's.
const int64_t ProcessStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}();

// The name ReplaceFile writes path's new text under: a FreshFileName, made
// unique by mkstemp, which puts six letters or digits in place of "XXXXXX".
std::string TemporaryPattern(const std::string& path)
{
    return FreshFileName(path) + "-XXXXXX";
}

// Whether name is one TemporaryPattern gives for the file named base:
// exactly that, never a copy the player made beside it ("KESTRIX.INI.backup").
bool IsTemporaryName(const std::string& name, const std::string& base)
{
    const std::string pattern = TemporaryPattern(base);
    const size_t stem = pattern.size() - 6;
    if (name.size() != pattern.size() || name.compare(0, stem, pattern, 0, stem) != 0) return false;
    for (size_t i = stem; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Deletes the temporary files a write of path cut off in an earlier run left
// beside it (the process killed, its file size limit reached): ours, plain
// files, last changed before this process began. Only one instance of the
// program runs, and this one's own writes clean up after themselves, so a
// newer one belongs to a writer still at work and is left alone.
void RemoveLeftovers(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name, base)) continue;
        struct stat st;
        if (::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || Nanoseconds(st.st_mtim) >= ProcessStart) continue;
        ::unlinkat(::dirfd(listing), name.c_str(), 0);
    }
    ::closedir(listing);
}

// Writes text into a new file beside path, flushes it, renames it over path
// and flushes the folder. Returns 0 or the errno value of the failure.
int ReplaceFile(const std::string& path, const std::string& text)
{
    RemoveLeftovers(path);
    struct stat st;
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = TemporaryPattern(path);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    ::fchmod(fd, mode);
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) error = put < 0 ? errno : EIO;
        else done += size_t(put);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename lives in the folder: without this a power cut may bring
    // back the old file.
    int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

int Flush(PROFILE& profile, const std::string& path)
{
    if (profile.pending.empty() && !profile.replaced) return 0;
    if (TooLarge(profile)) return EFBIG;
    int error = ReplaceFile(path, profile.text);
    if (error != 0) return error;
    ForgetPending(profile);
    profile.replaced = false;
    profile.onDisk = profile.text;
    profile.present = true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) profile.identity = IdentityOf(st);
    profile.readAt = Now();
    return 0;
}

} // namespace

namespace {

// The value of key in section, without one pair of matching quotes, or
// nothing for a missing file, section or key. Looked at under ProfilesLock.
std::optional<std::string_view> Value(const char* section, const char* key, const char* file)
{
    if (!section || !key || !file) return std::nullopt;
    // Thousands of keys are read at start-up: no allocation per read.
    thread_local std::string lowerSection, lowerKey;
    const PROFILE& profile = *FindByName(file).profile;
    const size_t found = profile.index.FindSection(LowerInto(lowerSection, section));
    if (found == INDEX::NONE) return std::nullopt;
    const INDEX::KEY* entry = profile.index.FindKey(found, LowerInto(lowerKey, key));
    if (!entry) return std::nullopt;
    std::string_view value =
        std::string_view(profile.text).substr(entry->value.begin, entry->value.end - entry->value.begin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

uint32_t CopyValue(std::string_view value, char* buffer, uint32_t size)
{
    if (size == 0) return 0;
    size_t count = value.size() < size - 1 ? value.size() : size - 1;
    if (count > 0) std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return uint32_t(count);
}

} // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                  char* buffer, uint32_t size, const char* file)
{
    std::lock_guard<std::mutex> hold(ProfilesLock);
    const std::optional<std::string_view> value = Value(section, key, file);
    return CopyValue(value ? *value : std::string_view(defaultText ? defaultText : ""), buffer, size);
}

bool FindPrivateProfileString(const char* section, const char* key, char* buffer, uint32_t size, const char* file)
{
    std::lock_guard<std::mutex> hold(ProfilesLock);
    const std::optional<std::string_view> value = Value(section, key, file);
    CopyValue(value ? *value : std::string_view(""), buffer, size);
    return value.has_value();
}

int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file)
{
    char text[256];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, file) == 0) return defaultValue;
    const char* at = text;
    while (IsBlank(*at)) ++at;
    bool negative = false;
    if (*at == '-' || *at == '+') negative = *at++ == '-';
    uint32_t value = 0;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        for (at += 2;; ++at) {
            char c = LowerAscii(*at);
            if (c >= '0' && c <= '9') value = value * 16 + uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') value = value * 16 + uint32_t(c - 'a' + 10);
            else break;
        }
    } else {
        for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + uint32_t(*at - '0');
    }
    return int32_t(negative ? 0u - value : value);
}

namespace {

// Makes change to the profile of file under the lock when the file may be
// written; false, with errno saying why, when it may not.
template <typename CHANGE>
bool ChangeWritable(const char* file, CHANGE change)
{
    if (!file) {
        errno = EINVAL;
        return false;
    }
    std::lock_guard<std::mutex> hold(ProfilesLock);
    BATCHED& named = FindByName(file);
    PROFILE& profile = *named.profile;
    if (const int refused = WriteRefusal(named)) {
        errno = refused;
        return false;
    }
    change(profile);
    return true;
}

} // namespace

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file)
{
    if (!section && !key && !value && file) {
        const std::string path = Absolute(ResolveDiskPath(file));
        std::lock_guard<std::mutex> hold(ProfilesLock);
        auto found = Profiles.find(path);
        const int error = found == Profiles.end() ? 0 : Flush(found->second, path);
        if (error != 0) errno = error;
        return error == 0;
    }
    if (!section || !key || !value) {
        errno = EINVAL;
        return false;
    }
    return ChangeWritable(file, [&](PROFILE& profile) {
        const PENDING write{section, key, value};
        Apply(profile, write);
        Remember(profile, write);
    });
}

bool WritePrivateProfileStrings(const char* file, const std::vector<PROFILE_WRITE>& writes)
{
    return ChangeWritable(file, [&](PROFILE& profile) {
        ApplyAll(profile, writes);
        for (const PROFILE_WRITE& write : writes) Remember(profile, write);
    });
}

std::optional<std::string> GetPrivateProfileText(const char* file)
{
    if (!file) return std::nullopt;
    std::lock_guard<std::mutex> hold(ProfilesLock);
    const PROFILE& profile = Find(Absolute(ResolveDiskPath(file)));
    if (!profile.present || !profile.Readable()) return std::nullopt;
    return profile.text;
}

std::string WhyPrivateProfileUnreadable(const char* file)
{
    if (!file) return std::string();
    std::lock_guard<std::mutex> hold(ProfilesLock);
    const PROFILE& profile = Find(Absolute(ResolveDiskPath(file)));
    return profile.present ? profile.unreadable : std::string();
}

bool SetPrivateProfileText(const char* file, const std::string& text)
{
    return ChangeWritable(file, [&](PROFILE& profile) {
        profile.text = text;
        ForgetPending(profile);
        profile.replaced = true;
        Reindex(profile);
    });
}

std::vector<PROFILE_SECTION> GetPrivateProfileSectionsA(const char* file)
{
    std::vector<PROFILE_SECTION> sections;
    if (!file) return sections;
    std::lock_guard<std::mutex> hold(ProfilesLock);
    const PROFILE& profile = Find(Absolute(ResolveDiskPath(file)));
    // About as many as the kept index holds: a file of many sections fills
    // the list without moving it.
    sections.reserve(profile.index.sections.size());
    // Walk visits entries only under the first header of a name, which is
    // always the last header it visited.
    Walk(profile.text, [&](std::string_view section, std::string_view key, std::string_view value) {
        if (key.empty()) sections.push_back({std::string(section), {}});
        else sections.back().entries.emplace_back(key, value);
    });
    return sections;
}

std::vector<PROFILE_WRITE_FAILURE> FlushPrivateProfiles()
{
    std::vector<PROFILE_WRITE_FAILURE> failures;
    std::lock_guard<std::mutex> hold(ProfilesLock);
    for (auto& [path, profile] : Profiles)
        if (int error = Flush(profile, path))
            failures.push_back({path, error, TooLarge(profile) ? (long long)profile.text.size() : 0});
    return failures;
}

void ForgetPrivateProfiles()
{
    std::lock_guard<std::mutex> hold(ProfilesLock);
    Profiles.clear();
    ++Generation;
}

void BeginProfileBatch()
{
    ++BatchDepth;
}

void EndProfileBatch()
{
    if (BatchDepth > 0 && --BatchDepth == 0) Batched.clear();
}

} // namespace platform
