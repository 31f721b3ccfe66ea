// Files that are not what their names promise (a FIFO, a folder, a device,
// a loop of links, a file without rights, one far too large) put in the
// place of a settings file, a data file and a language table: each reader
// answers at once with the file's name and why, and never waits or reads
// the file whole first.
#include "core/FileKinds.h"
#include "platform/Profile.h"
#include "render/sprites/Language.h"

#include "FileTestSupport.h"
#include "TestEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// What is put in the file's place.
enum class KIND { MISSING, FIFO, FOLDER, DEVICE, LINK_LOOP, NO_RIGHTS, OVER_BOUND, EMPTY };

struct KIND_CASE {
    const char* name;
    KIND kind;
    // Why the readers refuse it, as they all phrase it after the file's
    // name; empty for a file they take.
    std::string fault;
};

// largest: the bound of the reader's kind, which OVER_BOUND passes by a byte.
std::vector<KIND_CASE> Cases(long long largest)
{
    return {
        {"missing", KIND::MISSING, "not found"},
        {"FIFO without a writer", KIND::FIFO, "is not a regular file"},
        {"folder", KIND::FOLDER, "is a folder"},
        {"link to /dev/zero", KIND::DEVICE, "is not a regular file"},
        {"link to itself", KIND::LINK_LOOP, std::string("cannot be read: ") + std::strerror(ELOOP)},
        {"mode 000", KIND::NO_RIGHTS, std::string("cannot be read: ") + std::strerror(EACCES)},
        {"sparse, a byte over its kind's bound", KIND::OVER_BOUND,
         "is too large (" + std::to_string(largest + 1) + " bytes; at most " + std::to_string(largest) + ")"},
        {"empty", KIND::EMPTY, ""},
    };
}

bool Make(KIND kind, const std::string& path, long long largest)
{
    switch (kind) {
    case KIND::MISSING: return true;
    case KIND::FIFO: return ::mkfifo(path.c_str(), 0644) == 0;
    case KIND::FOLDER: return ::mkdir(path.c_str(), 0755) == 0;
    case KIND::DEVICE: return ::symlink("/dev/zero", path.c_str()) == 0;
    case KIND::LINK_LOOP: return ::symlink(path.c_str(), path.c_str()) == 0;
    case KIND::NO_RIGHTS:
    case KIND::OVER_BOUND:
    case KIND::EMPTY: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kind == KIND::NO_RIGHTS ? 0 : 0644);
        if (fd < 0) return false;
        bool made = true;
        if (kind == KIND::NO_RIGHTS) made = ::write(fd, "[a]\nb=1\n", 8) == 8;
        if (kind == KIND::OVER_BOUND) made = ::ftruncate(fd, off_t(largest + 1)) == 0; // sparse: no disk used
        return ::close(fd) == 0 && made;
    }
    }
    return false;
}

// A reader of one kind of file, and what it says.
struct READER {
    const char* what;
    const char* file;   // the name it is given, in the scratch folder
    long long largest;  // its kind's bound
    std::function<std::string()> read;
    std::function<std::string(const std::string& fault)> refusal; // what it says of a fault
    std::string taken;  // what it says of an empty file
};

std::vector<READER> Readers()
{
    return {
        {"settings reader", "Case.ini", platform::LARGEST_SETTINGS_FILE,
         [] {
             platform::ForgetPrivateProfiles();
             const std::string why = platform::WhyPrivateProfileUnreadable("Case.ini");
             if (!why.empty()) return why;
             const auto text = platform::GetPrivateProfileText("Case.ini");
             return text ? "read " + std::to_string(text->size()) + " bytes" : std::string("not found");
         },
         [](const std::string& fault) { return fault; }, "read 0 bytes"},
        {"data file system's Open", "Case.spr", LargestFileOfKind("Case.spr"),
         [] {
             std::string opened;
             const std::string fatal = Fatal([&] {
                 FILE_HANDLE* handle = FileSystem.Open("Case.spr", FILE_MODE_READ, 0);
                 opened = "opened " + std::to_string(handle->size) + " bytes";
                 FileSystem.Release(handle);
             });
             return opened.empty() ? fatal : opened;
         },
         [](const std::string& fault) { return "FILE_SYSTEM::Open - File Case.spr " + fault; }, "opened 0 bytes"},
        {"language table", "Case.txf", LargestFileOfKind("Case.txf"),
         [] { return Fatal([] { StringTable.Load("Case.txf", 0); }); },
         [](const std::string& fault) { return "FILE_SYSTEM::Load - File Case.txf " + fault + "\n"; },
         "STRING_TABLE::Load(Case.txf) - File too short\n"},
    };
}

// Root reads a file without rights: as root, the reader of such a file runs
// as "nobody", the file handed to it.
std::string AsOrdinaryUserIfRoot(const std::string& path, const std::function<std::string()>& read)
{
    const uid_t nobody = 65534;
    if (::geteuid() == 0 && (::lchown(path.c_str(), nobody, nobody) != 0 || ::setgid(nobody) != 0 ||
                             ::setuid(nobody) != 0))
        return std::string("(cannot become nobody: ") + std::strerror(errno) + ")";
    return read();
}

} // namespace

TEST_F(FileSystemTest, EveryReaderRefusesAFileThatIsNotOfItsKindAtOnceSayingWhy)
{
    // A reader that waits for a FIFO's writer or reads gigabytes of zeros
    // never answers.
    for (const READER& reader : Readers())
        for (const KIND_CASE& c : Cases(reader.largest)) {
            SCOPED_TRACE(std::string(reader.what) + ", " + c.name);
            const std::string path = (root / reader.file).string();
            std::filesystem::remove_all(path);
            ASSERT_TRUE(Make(c.kind, path, reader.largest)) << std::strerror(errno);
            const std::string expected = c.fault.empty() ? reader.taken : reader.refusal(c.fault);
            const bool ordinaryUser = c.kind == KIND::NO_RIGHTS;
            const auto read = [&] { return ordinaryUser ? AsOrdinaryUserIfRoot(path, reader.read) : reader.read(); };
            EXPECT_EQ(InChildWithin(HANG_SECONDS, read), expected);
            std::filesystem::remove_all(path);
        }
}

// The bounds are wide of what the game ships: every file the content
// generator writes is read.
TEST(FileKinds, EveryFileOfTheGamesDataIsWithinItsKindsBound)
{
    const std::filesystem::path data = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
    if (!std::filesystem::is_directory(data)) SKIP_OR_FAIL("the game's data is not built");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_LE((long long)entry.file_size(), LargestFileOfKind(entry.path().c_str()) / 10)
            << entry.path() << ": less than ten times the largest shipped is no margin for data made by hand";
    }
    EXPECT_GT(files, 100);
}

// A file written (the save's temporary file, the first copy of the
// settings) is made, or emptied when it is a regular file; anything else
// in its place is refused at once, never waited on (a FIFO without a
// reader) nor written through (a link, to a device or to a file of the
// player's that whoever put the link there wants written over).
TEST_F(FileSystemTest, AFileOpenedToBeWrittenIsARegularFileOrRefusedAtOnce)
{
    const std::string linked = (root / "notes.txt").string();
    struct CASE {
        const char* name;
        KIND kind;
        const char* answer;
        bool toNotes; // a link to the player's notes in place of the kind
    } cases[] = {
        {"missing", KIND::MISSING, "written", false},
        {"regular, emptied", KIND::EMPTY, "written", false},
        {"FIFO without a reader", KIND::FIFO, "refused: No such device or address", false},
        {"folder", KIND::FOLDER, "refused: Is a directory", false},
        {"link to /dev/zero", KIND::DEVICE, "refused: Too many levels of symbolic links", false},
        {"link to itself", KIND::LINK_LOOP, "refused: Too many levels of symbolic links", false},
        {"link to the player's notes", KIND::MISSING, "refused: Too many levels of symbolic links", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (root / "OUT.TMP").string();
        std::filesystem::remove_all(path);
        ASSERT_TRUE(Make(c.kind, path, 0)) << std::strerror(errno);
        if (c.kind == KIND::EMPTY) {
            ASSERT_EQ(::truncate(path.c_str(), 5), 0);
        }
        if (c.toNotes) {
            Write("notes.txt", "the player's notes");
            ASSERT_EQ(::symlink(linked.c_str(), path.c_str()), 0);
        }
        const std::string answer = InChildWithin(HANG_SECONDS, [] {
            errno = 0;
            FILE_HANDLE* handle = FileSystem.Open("OUT.TMP", FILE_MODE_WRITE, 0);
            if (!handle) return std::string("refused: ") + std::strerror(errno);
            const bool written = handle->Write("abc", 3) == 3;
            FileSystem.Release(handle);
            std::error_code error;
            return written && std::filesystem::file_size("OUT.TMP", error) == 3 ? std::string("written")
                                                                               : std::string("short");
        });
        EXPECT_EQ(answer, c.answer);
        if (c.toNotes) {
            EXPECT_EQ(std::filesystem::file_size(linked), 18u) << "the notes are kept";
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        }
        std::filesystem::remove_all(path);
    }
}

// A file read in pieces while it plays, never whole (the music), is held
// only to what its handle addresses, whatever its kind's bound; the same
// file opened to be read whole is held to its kind's.
TEST_F(FileSystemTest, AStreamedFileIsHeldOnlyToWhatItsHandleAddresses)
{
    const long long pastHandles = LARGEST_STREAMED_FILE + 1;
    struct CASE {
        const char* name;
        int mode;
        long long size;
        std::string answer;
    };
    const CASE cases[] = {
        {"Title.wav", FILE_MODE_READ | FILE_MODE_STREAMED, 140'000'000, "opened 140000000 bytes"},
        {"Title.wav", FILE_MODE_READ, 140'000'000,
         "FILE_SYSTEM::Open - File Title.wav is too large (140000000 bytes; at most 134217728)"},
        {"Title.wav", FILE_MODE_READ | FILE_MODE_STREAMED, LARGEST_STREAMED_FILE, "opened 2147483647 bytes"},
        {"Title.wav", FILE_MODE_READ | FILE_MODE_STREAMED, pastHandles,
         "FILE_SYSTEM::Open - File Title.wav is too large (2147483648 bytes; at most 2147483647)"},
        {"Title.ogg", FILE_MODE_READ | FILE_MODE_STREAMED, pastHandles,
         "FILE_SYSTEM::Open - File Title.ogg is too large (2147483648 bytes; at most 2147483647)"},
    };
    FileSystem.Path(".");
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.size) + " bytes, mode " + std::to_string(c.mode));
        Write(c.name, std::string());
        ASSERT_EQ(::truncate((root / c.name).c_str(), off_t(c.size)), 0); // sparse: no disk used
        EXPECT_EQ(OpenedOrRefused(c.name, c.mode), c.answer);
        std::filesystem::remove(root / c.name);
    }
}
