#include "core/FileSystem.h"

#include "FileTestSupport.h"
#include "core/PackFile.h"
#include "fixtures/PackWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

namespace {

std::vector<std::string> LoggedFiles;
void RecordLog(const char* text)
{
    if (std::strncmp(text, "File: ", 6) == 0) LoggedFiles.push_back(text);
}

std::string Contents(FILE_HANDLE* handle)
{
    std::string text(size_t(handle->size), '\0');
    handle->Seek(0, 0);
    EXPECT_EQ(handle->Read(text.data(), handle->size), handle->size);
    return text;
}

} // namespace

TEST(FilePath, SplitPathAndExtensions)
{
    char drive[256], folder[256], name[256], extension[256];
    SplitPath("C:\\Play\\X\\KESTRIX.INI", drive, folder, name, extension);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(folder, "\\Play\\X\\");
    EXPECT_STREQ(name, "KESTRIX");
    EXPECT_STREQ(extension, ".INI");

    // A '.' inside a folder part is not the extension of the whole name.
    SplitPath("Data\\Game.bra\\Levels", drive, folder, name, extension);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(folder, "Data\\Game.bra\\");
    EXPECT_STREQ(name, "Levels");
    EXPECT_STREQ(extension, "");

    SplitPath("a/b.c/d.e", nullptr, folder, nullptr, extension);
    EXPECT_STREQ(folder, "a/b.c/");
    EXPECT_STREQ(extension, ".e");

    char out[256];
    MakePath(out, "C:", "\\Play\\", "KESTRIX", ".INI");
    EXPECT_STREQ(out, "C:\\Play\\KESTRIX.INI");
    MakePath(out, nullptr, "Menus\\", "Font22", nullptr);
    EXPECT_STREQ(out, "Menus\\Font22");

    struct { const char* path; const char* extension; } cases[] = {
        {"Menus\\Font22.spr", ".spr"}, {".ini", ".ini"}, {"a.b\\c", ""}, {"x.tar.gz", ".gz"}, {"", ""}};
    for (auto c : cases) EXPECT_STREQ(GetFileExtension(c.path), c.extension) << c.path;
}

TEST_F(FileSystemTest, LookupsFollowTheSearchPathsInOrder)
{
    Write("first/shared.txt", "first");
    Write("second/shared.txt", "second");
    Write("second/only.txt", "only");
    Write("menus/font22.spr", "font");
    FileSystem.Path("First");
    FileSystem.Path("SECOND");
    FileSystem.Path(".");

    EXPECT_STREQ(FileSystem.Find("shared.txt", false)->name, "First");
    EXPECT_STREQ(FileSystem.Find("ONLY.TXT", false)->name, "SECOND");

    LoggedFiles.clear();
    SetLogSink(RecordLog);
    FILE_HANDLE* font = FileSystem.Open("Menus\\Font22.spr", 1, 0);
    SetLogSink(nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Contents(font), "font");
    ASSERT_FALSE(LoggedFiles.empty());
    EXPECT_EQ(LoggedFiles.back(), "File: .\\MENUS\\FONT22.SPR\n");
    FileSystem.Release(font);

    // The first lookup added the empty path at the end, once.
    ASSERT_EQ(FileSystem.PathCount(), 4);
    EXPECT_STREQ(FileSystem.GetPath(3)->name, "");
    // An absolute name fails in the folders and succeeds in the empty path.
    std::string absolute = (root / "second" / "only.txt").string();
    FILE_PATH* found = FileSystem.Find(absolute.c_str(), false);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "");
    EXPECT_EQ(FileSystem.PathCount(), 4);

    EXPECT_FALSE(FileSystem.Exists("missing.txt"));
    EXPECT_FALSE(FileSystem.Exists("second")) << "a folder is not a file";
    EXPECT_TRUE(FileSystem.Exists("second\\only.txt"));
}

TEST_F(FileSystemTest, RemovePathTakesEveryCopyAndKeepsTheOrder)
{
    for (const char* name : {".", "a", ".", "b"}) FileSystem.Path(name);
    FileSystem.RemovePath(".");
    ASSERT_EQ(FileSystem.PathCount(), 2);
    EXPECT_STREQ(FileSystem.GetPath(0)->name, "a");
    EXPECT_STREQ(FileSystem.GetPath(1)->name, "b");
    FileSystem.RemovePath("A");
    EXPECT_EQ(FileSystem.PathCount(), 1);
}

TEST_F(FileSystemTest, PathFindsThePackFilePartOfAName)
{
    Write("data/game.bra", fixtures::WritePack({fixtures::StoredEntry("Levels\\a.bin", {1, 2, 3})}));
    struct { const char* given; const char* pack; const char* inner; } cases[] = {
        {"Data\\Game.bra\\Levels", "Data\\Game.bra", "Levels"},
        {"Data\\Game.bra", "Data\\Game.bra", ""},
        {"data/game.BRA/levels", "data/game.BRA", "levels"},
    };
    for (auto c : cases) {
        FileSystem.ClearPaths();
        FileSystem.Path(c.given);
        ASSERT_GE(FileSystem.PathCount(), 1) << c.given;
        PATH_PDA* pack = dynamic_cast<PATH_PDA*>(FileSystem.GetPath(FileSystem.PathCount() - 1));
        ASSERT_NE(pack, nullptr) << c.given;
        EXPECT_STREQ(pack->name, c.pack);
        EXPECT_STREQ(pack->innerFolder, c.inner);
    }
    FileSystem.ClearPaths();

    // Names with no pack part, absolute ones and separators only among them,
    // end as folders.
    for (const char* given : {"Data", "Data\\Levels", "\\\\", "\\", "/", "//", "/tmp/some/folder", "C:\\x", "C:"}) {
        FileSystem.ClearPaths();
        FileSystem.Path(given);
        ASSERT_EQ(FileSystem.PathCount(), 1) << given;
        EXPECT_TRUE(FileSystem.GetPath(0)->IsDirectory()) << given;
        EXPECT_STREQ(FileSystem.GetPath(0)->name, given);
    }
}

TEST_F(FileSystemTest, LoadAndGetSize)
{
    Write("data/blob.bin", std::vector<uint8_t>{9, 8, 7, 6, 5});
    Write("data/empty.bin", std::vector<uint8_t>{});
    FileSystem.Path("data");
    EXPECT_EQ(FileSystem.GetSize("blob.bin"), 5);
    EXPECT_EQ(FileSystem.GetSize("EMPTY.BIN"), 0);

    int size = -1;
    uint8_t* block = static_cast<uint8_t*>(FileSystem.Load("blob.bin", nullptr, &size));
    EXPECT_EQ(size, 5) << "the size of the very copy read";
    EXPECT_EQ(std::vector<uint8_t>(block, block + 5), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    Free(block);
    // A file that grew since an earlier lookup: the block and the size
    // come from one lookup.
    Write("data/blob.bin", std::vector<uint8_t>(4000, 3));
    block = static_cast<uint8_t*>(FileSystem.Load("blob.bin", nullptr, &size));
    EXPECT_EQ(size, 4000);
    EXPECT_EQ(block[3999], 3);
    Free(block);
    Write("data/blob.bin", std::vector<uint8_t>{9, 8, 7, 6, 5});
    uint8_t mine[6] = {0, 0, 0, 0, 0, 0xEE};
    EXPECT_EQ(FileSystem.Load("blob.bin", mine), mine);
    EXPECT_EQ(mine[0], 9);
    EXPECT_EQ(mine[5], 0xEE);

    EXPECT_EQ(Fatal([] { FileSystem.Load("none.bin", nullptr); }), "FILE_SYSTEM::Load - File none.bin not found\n");
    EXPECT_EQ(Fatal([] { FileSystem.GetSize("none.bin"); }), "FILE_SYSTEM::GetSize - File none.bin not found\n");
}

TEST_F(FileSystemTest, WriteThenReadBack)
{
    EXPECT_EQ(FileSystem.Open("no such folder\\x.sav", 2, 0), nullptr);
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr);

    FILE_HANDLE* out = FileSystem.Open("Saved.bin", 2, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Write("abc", 3), 3);
    out->PadTo(16);
    EXPECT_EQ(out->Tell(), 16);
    FileSystem.Release(out);
    EXPECT_TRUE(std::filesystem::exists(root / "SAVED.BIN")) << "disk names are upper-cased";

    FILE_HANDLE* in = FileSystem.Open("saved.bin", 9, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->size, 16);
    char back[4] = {};
    EXPECT_EQ(in->Read(back, 3), 3);
    EXPECT_STREQ(back, "abc");
    in->Seek(-1, 2);
    EXPECT_EQ(in->Tell(), 15);
    // A disk handle's own Release closes the file and keeps its slot.
    in->Release();
    EXPECT_EQ(FileSystem.GetSlot(0), in);
    FileSystem.Release(in);
    EXPECT_EQ(FileSystem.GetSlot(0), nullptr);
}

TEST_F(FileSystemTest, DeletingAHandleClosesItAndFreesItsSlot)
{
    Write("f.txt", "f");
    FileSystem.Path(".");
    // Game code closes a file by deleting it: far more opens than slots must
    // keep working, and nothing is deleted twice afterwards (ASan).
    for (int i = 0; i < 3 * FILE_HANDLE_SLOTS; ++i) {
        FILE_HANDLE* disk = FileSystem.Open("f.txt", FILE_MODE_READ);
        FILE_HANDLE* memory = FileSystem.Open("f.txt", FILE_MODE_READ | FILE_MODE_MEMORY);
        ASSERT_NE(disk, nullptr);
        ASSERT_NE(memory, nullptr);
        delete disk;
        delete memory;
    }
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr) << i;
    FILE_HANDLE* kept = FileSystem.Open("f.txt", FILE_MODE_READ);
    FILE_HANDLE* deleted = FileSystem.Open("f.txt", FILE_MODE_READ);
    delete deleted;
    EXPECT_EQ(FileSystem.GetSlot(0), kept);
    EXPECT_EQ(FileSystem.GetSlot(1), nullptr);
    FileSystem.ReleaseAll();
    EXPECT_EQ(FileSystem.GetSlot(0), nullptr);
}

TEST(FileHandleMem, SeekReadAndWrite)
{
    FILE_HANDLE_MEM mem;
    mem.data = static_cast<unsigned char*>(Malloc(10));
    for (int i = 0; i < 10; ++i) mem.data[i] = uint8_t(i);
    mem.size = mem.capacity = 10;

    mem.Seek(8, 0);
    char buffer[5];
    EXPECT_EQ(mem.Read(buffer, 5), 2);
    EXPECT_EQ(mem.Tell(), 10);
    mem.Seek(3, 2); // from the end: size - offset
    EXPECT_EQ(mem.Tell(), 7);
    mem.Seek(-4, 0);
    EXPECT_EQ(mem.Tell(), 0);
    mem.Seek(100, 1);
    EXPECT_EQ(mem.Tell(), 10);

    mem.Seek(8, 0);
    EXPECT_EQ(mem.Write("vwxyz", 5), 5);
    EXPECT_EQ(mem.size, 13);
    EXPECT_EQ(mem.capacity, 26);
    EXPECT_EQ(std::memcmp(mem.data + 7, "\x07vwxyz", 6), 0);
    mem.Close();
    EXPECT_EQ(mem.size, 0);
    EXPECT_EQ(mem.data, nullptr);
}

TEST_F(FileSystemTest, MemoryHandlesOverTheCallersBlock)
{
    char block[8] = "1234567";
    FILE_HANDLE* handle = FileSystem.Open(block, 73, 7);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Contents(handle), "1234567");
    // Growing a borrowed block moves the content into a block of its own.
    handle->Seek(0, 2);
    EXPECT_EQ(handle->Write("89", 2), 2);
    EXPECT_EQ(Contents(handle), "123456789");
    EXPECT_STREQ(block, "1234567");
    handle->Release(); // memory handles give themselves back
    EXPECT_EQ(FileSystem.GetSlot(0), nullptr);

    FILE_HANDLE* grown = FileSystem.Open("ignored", 0x22, 0);
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 100; ++i) grown->Write("0123456789", 10);
    EXPECT_EQ(grown->size, 1000);
    FileSystem.Release(grown);
}

TEST_F(FileSystemTest, FortyOneHandlesIsFatalAndAFatalErrorClosesThemAll)
{
    char block[4] = "abc";
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) ASSERT_NE(FileSystem.Open(block, 73, 3), nullptr);
    EXPECT_EQ(Fatal([&] { FileSystem.Open(block, 73, 3); }),
              "FILE_SYSTEM::Open - Too many open files (40) opening (block)");
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr) << i;

    Write("f.txt", "f");
    FileSystem.Path(".");
    for (int i = 0; i < 3; ++i) ASSERT_NE(FileSystem.Open("f.txt", 1, 0), nullptr);
    Fatal([] { FatalError("boom"); });
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr) << i;
}

TEST_F(FileSystemTest, ErrorRuleWithAndWithoutCallback)
{
    Write("short.bin", std::vector<uint8_t>(4, 1));
    FileSystem.Path(".");
    FILE_HANDLE* handle = FileSystem.Open("short.bin", 9, 0);
    ASSERT_NE(handle, nullptr);
    uint8_t buffer[8] = {};

    EXPECT_EQ(Fatal([&] { handle->Read(buffer, 8); }), "FILE_HANDLE_DISK::Read, Unable to read file");
    EXPECT_EQ(FileSystem.GetSlot(0), nullptr) << "the fatal error closed the handle";

    handle = FileSystem.Open("short.bin", 9, 0);
    {
        ERROR_RECORDER errors;
        EXPECT_EQ(handle->Read(buffer, 8), 4);
        handle->Seek(-100, 0);
        ASSERT_EQ(errors.calls.size(), 2u);
        EXPECT_EQ(errors.calls[0], (std::pair<int, std::string>{6, "FILE_HANDLE_DISK::Read, Unable to read file"}));
        EXPECT_EQ(errors.calls[1].second, "FILE_HANDLE_DISK::Seek, Unable to seek file");

        // On another thread the callback is not run; the main thread reports
        // the error at its next file-system call.
        errors.calls.clear();
        std::thread reader([&] {
            handle->Seek(0, 0);
            EXPECT_EQ(handle->Read(buffer, 8), 4);
        });
        reader.join();
        EXPECT_TRUE(errors.calls.empty());
        FileSystem.Exists("short.bin");
        ASSERT_EQ(errors.calls.size(), 1u);
        EXPECT_EQ(errors.calls[0].second, "FILE_HANDLE_DISK::Read, Unable to read file");
    }
    FileSystem.Release(handle);
}

TEST_F(FileSystemTest, OpeningAMissingFileForReading)
{
    FileSystem.Path(".");
    EXPECT_EQ(Fatal([] { FileSystem.Open("gone.dat", 1, 0); }), "FILE_SYSTEM::Open - File gone.dat not found");
    {
        // Unattended, the message is shown once and the run stops rather
        // than waiting for a player to close the window.
        ERROR_RECORDER errors;
        EXPECT_EQ(Fatal([] { FileSystem.Open("gone.dat", 1, 0); }), "FILE_SYSTEM::Open - File gone.dat not found");
        ASSERT_EQ(errors.calls.size(), 1u);
        EXPECT_EQ(errors.calls[0], (std::pair<int, std::string>{6, "FILE_SYSTEM::Open - File gone.dat not found"}));
    }
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr);
}

namespace {

// The current folder as a search path that runs a step of the test's
// between each lookup that finds a file and the open that follows it.
class WATCHED_FOLDER : public PATH_DIR {
public:
    explicit WATCHED_FOLDER(std::function<void()> afterLookup) : PATH_DIR(""), afterLookup(std::move(afterLookup)) {}
    bool Find(const char* file) override
    {
        const bool found = PATH_DIR::Find(file);
        if (found) afterLookup();
        return found;
    }

private:
    std::function<void()> afterLookup;
};

} // namespace

// A file put in the name's place after the lookup measured it (here the
// same file grown, sparse) is held to the bound as it is opened: a handle
// larger than its kind can be is never handed out.
TEST_F(FileSystemTest, AFileGrownBetweenLookupAndOpenIsHeldToItsBoundAsOpened)
{
    struct CASE {
        const char* name;
        int mode;
        long long grownTo;
        std::string answer;
    };
    const CASE cases[] = {
        {"Fx\\E.pef", FILE_MODE_READ, 50'000'000,
         "FILE_SYSTEM::Open - File Fx\\E.pef is too large (50000000 bytes; at most 1048576)"},
        {"Fx\\E.pef", FILE_MODE_READ, 2'000, "opened 2000 bytes"},
        {"Audio\\Music\\Title.wav", FILE_MODE_READ, 140'000'000,
         "FILE_SYSTEM::Open - File Audio\\Music\\Title.wav is too large (140000000 bytes; at most 134217728)"},
        {"Audio\\Music\\Title.wav", FILE_MODE_READ | FILE_MODE_STREAMED, 140'000'000, "opened 140000000 bytes"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " grown to " + std::to_string(c.grownTo));
        std::string relative = c.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        Write(relative, std::string(100, 'x'));
        const std::string disk = (root / relative).string();
        FileSystem.ClearPaths();
        FileSystem.AddPath(new WATCHED_FOLDER([&] { ASSERT_EQ(::truncate(disk.c_str(), off_t(c.grownTo)), 0); }));
        EXPECT_EQ(OpenedOrRefused(c.name, c.mode), c.answer);
        for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr);
    }
}
