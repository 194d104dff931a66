// SPDX-License-Identifier: Apache-2.0
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loaded_library.h"

// Runs the export renaming tool as a child process on copies of fixture libraries, then checks its
// exit status, the file and what dlopen finds in it. A test makes a scratch directory, copies a
// library into it, runs the tool there and inspects the copy, so the built fixtures stay as they
// are. A refused request must exit with 1 and change no byte, and a rename already done must exit
// with 0 and not rewrite the file. A real rename must keep the mode and leave a library that
// loads.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A fresh directory, removed with its contents at the end of the test.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "export-name-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable string. On failure
        // the path stays empty, which the tests assert against because a constructor cannot end a
        // test.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    // A copy would remove the directory while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        // The overload with an error code reports a failed removal without throwing, which in a
        // destructor would end the process.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }

    // The directory is walked in no set order, so a comparison with more than one name would need
    // sorting first.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    fs::path path_;
};

std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

// Exit status of the tool, or -1 when it could not be run or did not exit normally.
int RunTool(const fs::path& file, const std::string& old_name, const std::string& new_name) {
    std::string tool = EXPORT_NAME_TOOL_PATH;
    std::string file_arg = file.string();
    std::string old_arg = old_name;
    std::string new_arg = new_name;
    // The argument array takes pointers to writable characters and ends with a null pointer, hence
    // the local copies of the names.
    char* argv[] = {tool.data(), file_arg.data(), old_arg.data(), new_arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number directly and does not search PATH. The child gets this
    // process's environment.
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    // The exit status has a meaning only after a normal exit. A tool killed by a signal gives -1,
    // so a crash cannot pass for a refusal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

fs::path CopyInto(const ScratchDir& dir, const std::string& source, const std::string& name) {
    const fs::path copy = dir.path() / name;
    fs::copy_file(source, copy);
    return copy;
}

struct RefusalCase {
    const char* label;
    const char* source;
    const char* old_name;
    const char* new_name;
    bool truncate = false;
};

// The label becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique.
std::string CaseLabel(const testing::TestParamInfo<RefusalCase>& param) {
    return param.param.label;
}

class ExportNameToolRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(ExportNameToolRefuses, FailsAndLeavesFileUnchanged) {
    const RefusalCase& c = GetParam();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path copy = CopyInto(dir, c.source, "lib.so");
    if (c.truncate) {
        // 256 bytes still hold the ELF header, so the file cannot be refused for its magic number
        // alone.
        fs::resize_file(copy, 256);
    }
    // Read after the cut, so that the comparison is with the file the tool was given.
    const std::vector<char> before = ReadBytes(copy);

    EXPECT_EQ(RunTool(copy, c.old_name, c.new_name), 1);
    EXPECT_EQ(ReadBytes(copy), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"lib.so"}) << "temporary file left behind";
}

// A linker may store one name as the tail of a longer one, so rewriting shared bytes would rename
// both symbols; the tail cases cover each direction. "Plain" has 5 characters and "Plain@1" has 7,
// so the new name does not fit in the old one's place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNameToolRefuses,
    testing::Values(
        RefusalCase{"OldNameAbsent", EXPORT_PROBE_PATH, "_Nope_20", "_Nope@20"},
        RefusalCase{"LengthDiffers", EXPORT_PROBE_PATH, "Plain", "Plain@1"},
        RefusalCase{"SameName", EXPORT_PROBE_PATH, "Plain", "Plain"},
        RefusalCase{"OldIsTailOfOtherName", EXPORT_PROBE_TAIL_PATH, "Tail_20", "Tail@20"},
        RefusalCase{"OtherNameIsTailOfOld", EXPORT_PROBE_TAIL_PATH, "SharedTail_20",
                    "SharedTail@20"},
        RefusalCase{"GnuHashPresent", EXPORT_PROBE_GNU_HASH_PATH, "_Probe_20", "_Probe@20"},
        RefusalCase{"Truncated", EXPORT_PROBE_PATH, "Plain", "Plaid", true}),
    CaseLabel);

TEST(ExportNameTool, SecondRunIsNoOp) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path copy = CopyInto(dir, EXPORT_PROBE_PATH, "lib.so");
    const std::vector<char> before = ReadBytes(copy);
    struct stat old_info {};
    ASSERT_EQ(stat(copy.c_str(), &old_info), 0);

    // The fixture already carries the new name and lacks the old one, which counts as done. In the
    // OldNameAbsent case neither name exists and the tool refuses.
    EXPECT_EQ(RunTool(copy, "_Probe_20", "_Probe@20"), 0);

    struct stat new_info {};
    ASSERT_EQ(stat(copy.c_str(), &new_info), 0);
    // Replacing the file by a renamed temporary one would give it another inode even with equal
    // bytes.
    EXPECT_EQ(new_info.st_ino, old_info.st_ino) << "file was rewritten";
    EXPECT_EQ(ReadBytes(copy), before);
}

TEST(ExportNameTool, RenamedCopyLoadsWithNewNameAndKeepsMode) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path copy = CopyInto(dir, EXPORT_PROBE_PATH, "lib.so");
    fs::permissions(copy, fs::perms(0750));

    // One more in the last letter gives the next SysV hash value, so the name moves to another
    // bucket and a stale .hash would hide it from dlsym.
    ASSERT_EQ(RunTool(copy, "Plain", "Plaio"), 0);

    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0750));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"lib.so"});
    LoadedLibrary library(copy.string());
    ASSERT_TRUE(library.IsOpen()) << dlerror();
    auto* renamed = library.Find<int()>("Plaio");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed(), 7);
    EXPECT_EQ(library.Find<int()>("Plain"), nullptr);
    // A symbol that was not renamed must still be found, and 2 + 20 shows that it is the right
    // function.
    auto* probe = library.Find<int(int)>("_Probe@20");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(2), 22);
}

TEST(ExportNameTool, RenamesTheFileBehindASymlink) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path copy = CopyInto(dir, EXPORT_PROBE_PATH, "lib.so.1");
    const fs::path link = dir.path() / "lib.so";
    // The link's target is relative and resolves in the link's own directory.
    fs::create_symlink("lib.so.1", link);

    ASSERT_EQ(RunTool(link, "Plain", "Plaid"), 0);

    // A tool that replaced the path it was given would turn the link into a regular file and leave
    // lib.so.1 with the old name.
    EXPECT_TRUE(fs::is_symlink(link));
    LoadedLibrary library(copy.string());
    ASSERT_TRUE(library.IsOpen()) << dlerror();
    EXPECT_NE(library.Find<int()>("Plaid"), nullptr);
}

}  // namespace
