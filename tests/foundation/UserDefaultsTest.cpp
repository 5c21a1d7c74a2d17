#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/GuardLimit.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using platform::UserDefaults;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    return files;
}

// Restores one environment variable when the test ends.
class EnvironmentVariable {
  public:
    explicit EnvironmentVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~EnvironmentVariable() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void unset() { unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The store's replacements of its file, in order. The queue can be held inside one of them
// (once that file is written), so that later writes pile up behind it.
class FileWrites {
  public:
    explicit FileWrites(UserDefaults& defaults) : defaults_(defaults) {
        defaults.observeFileWrites([this](const std::string& text) {
            std::unique_lock lock(mutex_);
            texts_.push_back(text);
            if (!holding_) return;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
        });
    }
    ~FileWrites() {
        release();
        defaults_.observeFileWrites(nullptr);
        defaults_.flush();  // no call into this one is left under way
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return texts_.size();
    }
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    // The next replacement holds the store's queue until release().
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
        held_ = false;
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

  private:
    UserDefaults& defaults_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
    bool holding_ = false;
    bool held_ = false;
};

class UserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = support::makeTempDir("defaults");
        file = dir / "settings.json";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Files beside settings.json whose name starts with the prefix.
    std::vector<fs::path> siblings(const std::string& prefix) const {
        std::vector<fs::path> found;
        for (const auto& path : filesIn(dir))
            if (path.filename().string().rfind(prefix, 0) == 0) found.push_back(path);
        return found;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(UserDefaultsTest, KeyNeverWrittenReadsEmpty) {
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "");
    EXPECT_FALSE(fs::exists(file));  // reading creates nothing
}

TEST_F(UserDefaultsTest, WrittenValueReadsBackAndReplacesTheEarlierOne) {
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.setString("abc", "TOKEN"));
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "abc");
    EXPECT_TRUE(defaults.setString("", "TOKEN"));
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "");
    EXPECT_TRUE(defaults.setString("Zoë \"quoted\"\n", "USER_NAME"));
    EXPECT_EQ(defaults.stringForKey("USER_NAME"), "Zoë \"quoted\"\n");
    EXPECT_EQ(defaults.stringForKey("token"), "");  // keys are exact
}

TEST_F(UserDefaultsTest, ValuesSurviveANewInstanceOnTheSameFile) {
    {
        UserDefaults defaults(file);
        defaults.setString("42", "USER_ID");
        defaults.setString("2", "LOGIN_TYPE");
        defaults.setString("", "LOGIN_PIN");
    }
    UserDefaults again(file);
    EXPECT_EQ(again.stringForKey("USER_ID"), "42");
    EXPECT_EQ(again.stringForKey("LOGIN_TYPE"), "2");
    EXPECT_EQ(again.stringForKey("LOGIN_PIN"), "");
    auto stored = readFile(file);
    EXPECT_EQ(stored, R"({"LOGIN_PIN":"","LOGIN_TYPE":"2","USER_ID":"42"})");
}

// A program of its own on the settings of this test's folder (not a fork: the test is
// threaded, and so is a store), with its standard input and output on pipes of ours.
class SettingsProgram {
  public:
    // `arguments` follow the program's name; ROUNDS=`rounds` is in its environment when given.
    SettingsProgram(const char* program, const fs::path& dir,
                    const std::vector<std::string>& arguments = {}, int rounds = 0) {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view text = *variable;
            if (!text.starts_with("MEMBER_APP_DATA_DIR=") && !text.starts_with("ROUNDS="))
                environment.emplace_back(text);
        }
        environment.push_back("MEMBER_APP_DATA_DIR=" + dir.string());
        if (rounds > 0) environment.push_back("ROUNDS=" + std::to_string(rounds));
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> list;
            for (auto& text : texts) list.push_back(text.data());
            list.push_back(nullptr);
            return list;
        };
        auto envp = pointers(environment);
        auto argv = pointers(command);
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    ~SettingsProgram() {
        wait();
        if (output_ >= 0) ::close(output_);
    }
    SettingsProgram(const SettingsProgram&) = delete;
    SettingsProgram& operator=(const SettingsProgram&) = delete;

    // The next line it prints ("" once its output has ended). A copy that prints none within
    // the guard limit is ended, so that the test fails rather than waits for it.
    std::string line() {
        const auto deadline = std::chrono::steady_clock::now() + support::kGuardLimit;
        std::string line;
        char c = 0;
        while (output_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd printed{output_, POLLIN, 0};
            const int ready =
                left.count() > 0 ? ::poll(&printed, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                if (pid_ > 0) ::kill(pid_, SIGKILL);
                break;
            }
            if (::read(output_, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }
    // The end of its input.
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Its exit status once it ends (its input closed first); -1 when it did not start or ended
    // by a signal.
    int wait() {
        closeInput();
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int status_ = -1;
};

// The settings-at-exit program: it sets "TOKEN" to "last" in the settings of this test's
// folder and ends.
int runSettingsProgram(const fs::path& dir) {
    return SettingsProgram(SETTINGS_AT_EXIT_PROGRAM, dir).wait();
}

// Another copy of the program on this test's folder (the settings-writer program): it opens
// the store at once, and on the end of its input sets its settings (KEY=VALUE) together and
// saves them. With `rounds`, it sets them that many times, round i's values followed by i.
std::unique_ptr<SettingsProgram> otherCopy(const fs::path& dir,
                                           const std::vector<std::string>& settings,
                                           int rounds = 0) {
    return std::make_unique<SettingsProgram>(SETTINGS_WRITER_PROGRAM, dir, settings, rounds);
}

TEST_F(UserDefaultsTest, AnotherProcessSeesTheWriteAfterReload) {
    UserDefaults parent(file);
    parent.setString("before", "TOKEN");
    parent.setString("42", "USER_ID");
    ASSERT_TRUE(parent.flush());
    ASSERT_EQ(runSettingsProgram(dir), 0);

    EXPECT_EQ(parent.stringForKey("TOKEN"), "before");  // nobody caches behind our back
    parent.reload();
    EXPECT_EQ(parent.stringForKey("TOKEN"), "last");
    EXPECT_EQ(parent.stringForKey("USER_ID"), "42");  // the other program read it and kept it
}

// Beside the file, only the lock file that copies on the folder take turns with stays.
TEST_F(UserDefaultsTest, FileIsPrivateAndLeavesNoTemporaryFiles) {
    UserDefaults defaults(file);
    defaults.setString("secret", "TOKEN");
    defaults.setString("123456", "LOGIN_PIN");
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(modeOf(file), 0600u);
    const fs::path lock = dir / "settings.json.lock";
    EXPECT_EQ(modeOf(lock), 0600u);
    auto files = filesIn(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<fs::path>{file, lock}));
}

TEST_F(UserDefaultsTest, MissingFoldersAreCreatedPrivate) {
    const fs::path nested = dir / "data" / "member-app" / "settings.json";
    UserDefaults defaults(nested);
    ASSERT_TRUE(defaults.setString("x", "TOKEN"));
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(modeOf(dir / "data"), 0700u);
    EXPECT_EQ(modeOf(dir / "data" / "member-app"), 0700u);
    EXPECT_EQ(UserDefaults(nested).stringForKey("TOKEN"), "x");
}

ino_t inodeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(UserDefaultsTest, AWriteThatChangesNothingLeavesTheFileAsItIs) {
    UserDefaults defaults(file);
    FileWrites fileWrites(defaults);
    ASSERT_TRUE(defaults.setString("Demo Member", "USER_NAME"));
    ASSERT_TRUE(defaults.setString("2", "USER_TYPE"));
    ASSERT_TRUE(defaults.flush());
    const ino_t made = inodeOf(file);
    ASSERT_NE(made, 0u);
    const std::size_t written = fileWrites.count();
    EXPECT_TRUE(defaults.setString("Demo Member", "USER_NAME"));
    EXPECT_TRUE(defaults.setString("2", "USER_TYPE"));
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(inodeOf(file), made);  // not replaced
    EXPECT_EQ(fileWrites.count(), written);
    EXPECT_TRUE(defaults.setString("3", "USER_TYPE"));
    ASSERT_TRUE(defaults.flush());
    EXPECT_NE(inodeOf(file), made);
    EXPECT_EQ(fileWrites.count(), written + 1);
    EXPECT_EQ(UserDefaults(file).stringForKey("USER_TYPE"), "3");
}

// Whatever happened to the file since the store wrote it, writing the same values puts them
// back on disk.
TEST_F(UserDefaultsTest, AFileChangedBehindTheStoreIsWrittenAgainWithTheSameValues) {
    const std::string stored = R"({"TOKEN":"abc","USER_ID":"15"})";
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"removed", [&] { fs::remove(file); }},
        {"overwritten in place", [&] { writeFile(file, R"({"TOKEN":"xyz","USER_ID":"15"})"); }},
        {"emptied in place", [&] { writeFile(file, ""); }},
        {"replaced by another store", [&] { UserDefaults(file).setString("xyz", "TOKEN"); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        fs::remove(file);
        UserDefaults defaults(file);
        ASSERT_TRUE(defaults.setString("15", "USER_ID"));
        ASSERT_TRUE(defaults.setString("abc", "TOKEN"));
        ASSERT_TRUE(defaults.flush());
        change();
        EXPECT_TRUE(defaults.setString("abc", "TOKEN"));
        EXPECT_TRUE(defaults.flush());
        EXPECT_EQ(readFile(file), stored);
    }
}

// How often a line of standard error contains the text.
std::size_t linesSaying(const std::string& errors, const std::string& text) {
    std::size_t count = 0;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

// The disk's refusal comes after the write has returned: flush reports it, and every later
// write until the file is written again.
TEST_F(UserDefaultsTest, UnwritableFolderReportsTheWriteButKeepsTheValueForThisRun) {
    const fs::path blocked = dir / "blocked";
    writeFile(blocked, "a file where a folder should be");
    testing::internal::CaptureStderr();
    UserDefaults defaults(blocked / "settings.json");
    defaults.setString("t", "TOKEN");
    EXPECT_FALSE(defaults.flush());
    EXPECT_FALSE(defaults.setString("1", "USER_ID"));
    EXPECT_FALSE(defaults.setString("1", "USER_ID"));  // the same again is still not on disk
    EXPECT_FALSE(defaults.flush());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "t");
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "1");
    // Said once, however many writes fail.
    EXPECT_EQ(linesSaying(errors, "cannot save to " + (blocked / "settings.json").string()), 1u)
        << errors;
    EXPECT_EQ(readFile(blocked), "a file where a folder should be");

    // Once the folder can be made, the next write saves everything set so far.
    fs::remove(blocked);
    EXPECT_FALSE(defaults.setString("2", "USER_ID"));  // not known to be saved yet
    EXPECT_TRUE(defaults.flush());
    EXPECT_TRUE(defaults.setString("3", "USER_ID"));
    EXPECT_TRUE(defaults.flush());
    UserDefaults again(blocked / "settings.json");
    EXPECT_EQ(again.stringForKey("TOKEN"), "t");
    EXPECT_EQ(again.stringForKey("USER_ID"), "3");
}

// A file that exists and cannot be read is not damaged: it is left where it is, never
// replaced, and the run goes on with empty settings that it keeps in memory.
struct UnreadableCase {
    std::string name;
    std::function<void(const fs::path& file)> make;
    std::function<bool(const fs::path& file)> untouched;
    bool needsPermissions;  // meaningless for a user who may read anything
};

class UnreadableFileTest : public UserDefaultsTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, IsLeftAloneAndNeverReplaced) {
    const auto& c = GetParam();
    if (c.needsPermissions && geteuid() == 0) GTEST_SKIP() << "root reads every file";
    c.make(file);
    testing::internal::CaptureStderr();
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "");
    EXPECT_FALSE(defaults.setString("2002", "USER_ID"));
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "2002");  // for this run
    EXPECT_FALSE(defaults.flush());
    defaults.reload();
    EXPECT_FALSE(defaults.setString("t", "TOKEN"));
    EXPECT_FALSE(defaults.flush());
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(linesSaying(errors, "cannot read " + file.string()), 1u) << errors;
    EXPECT_TRUE(c.untouched(file));
    EXPECT_TRUE(siblings("settings.json.").empty());  // nothing moved aside, no leftovers
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"AFolderInItsPlace",
                       [](const fs::path& file) {
                           fs::create_directory(file);
                           writeFile(file / "inside", "kept");
                       },
                       [](const fs::path& file) {
                           return fs::is_directory(file) && readFile(file / "inside") == "kept";
                       },
                       false},
        UnreadableCase{"ALinkThatLeadsNowhere",
                       [](const fs::path& file) { fs::create_symlink(file.filename(), file); },
                       [](const fs::path& file) {
                           return fs::is_symlink(file) && fs::read_symlink(file) == file.filename();
                       },
                       false},
        UnreadableCase{"ALinkToAMissingFile",
                       [](const fs::path& file) { fs::create_symlink("gone.json", file); },
                       [](const fs::path& file) {
                           return fs::is_symlink(fs::symlink_status(file)) &&
                                  fs::read_symlink(file) == "gone.json" &&
                                  !fs::exists(fs::symlink_status(file.parent_path() / "gone.json"));
                       },
                       false},
        UnreadableCase{"ALinkToAFifo",
                       [](const fs::path& file) {
                           ::mkfifo((file.parent_path() / "pipe").c_str(), 0600);
                           fs::create_symlink("pipe", file);
                       },
                       [](const fs::path& file) {
                           return fs::is_symlink(fs::symlink_status(file)) &&
                                  fs::is_fifo(file.parent_path() / "pipe");
                       },
                       false},
        UnreadableCase{"NoReadPermission",
                       [](const fs::path& file) {
                           writeFile(file, R"({"USER_ID":"1001"})");
                           fs::permissions(file, fs::perms::none);
                       },
                       [](const fs::path& file) {
                           fs::permissions(file, fs::perms::owner_read);
                           return readFile(file) == R"({"USER_ID":"1001"})";
                       },
                       true}),
    [](const ::testing::TestParamInfo<UnreadableCase>& kind) { return kind.param.name; });

TEST_F(UserDefaultsTest, AFileThatBecomesReadableIsReadByTheNextReload) {
    fs::create_directory(file);
    testing::internal::CaptureStderr();
    UserDefaults defaults(file);
    testing::internal::GetCapturedStderr();
    fs::remove(file);
    writeFile(file, R"({"USER_ID":"1001"})");
    defaults.reload();
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "1001");
    EXPECT_TRUE(defaults.setString("t", "TOKEN"));
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file).stringForKey("USER_ID"), "1001");
}

TEST_F(UserDefaultsTest, BytesThatAreNotUtf8AreReadBackAsWrittenAndStoredWithReplacements) {
    UserDefaults defaults(file);
    defaults.setString("good", "TOKEN");
    EXPECT_FALSE(defaults.setString("caf\xE9", "USER_NAME"));
    EXPECT_EQ(defaults.stringForKey("USER_NAME"), "caf\xE9");
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "good");  // the rest of the file survives

    ASSERT_TRUE(defaults.flush());
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.stringForKey("USER_NAME"), "caf\xEF\xBF\xBD");
    EXPECT_EQ(reopened.stringForKey("TOKEN"), "good");
}

TEST_F(UserDefaultsTest, AnObserverSeesEveryWriteInOrder) {
    UserDefaults defaults(file);
    std::vector<std::string> seen;
    defaults.observeWrites([&](const std::string& key, const std::string& value) {
        seen.push_back(key + "=" + value);
        EXPECT_EQ(defaults.stringForKey(key), value);  // already readable
    });
    defaults.setString("1", "USER_ID");
    defaults.setString("", "LOGIN_PIN");
    defaults.observeWrites(nullptr);
    defaults.setString("2", "USER_ID");
    EXPECT_EQ(seen, (std::vector<std::string>{"USER_ID=1", "LOGIN_PIN="}));
}

class DamagedFileTest : public UserDefaultsTest,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(DamagedFileTest, IsKeptAsideAndTheStoreStartsEmpty) {
    const std::string damaged = GetParam();
    writeFile(file, damaged);
    testing::internal::CaptureStderr();
    UserDefaults defaults(file);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "");

    auto aside = siblings("settings.json.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), damaged);
    EXPECT_EQ(
        linesSaying(errors, file.string() + " is damaged (not a JSON object); it is kept as " +
                                aside[0].string() + ", and this run starts with no settings"),
        1u)
        << errors;

    EXPECT_TRUE(defaults.setString("fresh", "TOKEN"));
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file).stringForKey("TOKEN"), "fresh");
    EXPECT_EQ(readFile(aside[0]), damaged);  // never overwritten
}

INSTANTIATE_TEST_SUITE_P(Contents, DamagedFileTest,
                         ::testing::Values("", "not json", R"({"TOKEN":"cut)", R"(["TOKEN"])",
                                           R"("TOKEN")", "null", std::string("\0\x01\x02", 3),
                                           "{\"TOKEN\":\"\xC3\x28\"}"));

TEST_F(UserDefaultsTest, EachDamagedFileGetsItsOwnPlaceAside) {
    writeFile(file, "first damage");
    UserDefaults defaults(file);
    writeFile(file, "second damage");
    defaults.reload();
    auto aside = siblings("settings.json.damaged-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{readFile(aside[0]), readFile(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

TEST_F(UserDefaultsTest, MembersThatAreNotStringsAreWrittenBackAsTheyAre) {
    writeFile(
        file,
        R"({"TOKEN":"t","USER_ID":1001,"N":null,"X":["a",2],"Y":{"a":"b"},"Z":-1.5,"B":true})");
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "");
    EXPECT_TRUE(defaults.setString("fresh", "TOKEN"));
    ASSERT_TRUE(defaults.flush());
    auto stored = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(stored, nlohmann::json::parse(R"({"TOKEN":"fresh","USER_ID":1001,"N":null,
                                                "X":["a",2],"Y":{"a":"b"},"Z":-1.5,"B":true})"));
    // A string written under such a key replaces it.
    EXPECT_TRUE(defaults.setString("2002", "USER_ID"));
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(nlohmann::json::parse(readFile(file))["USER_ID"], "2002");
    EXPECT_EQ(UserDefaults(file).stringForKey("USER_ID"), "2002");
}

TEST_F(UserDefaultsTest, MembersThatAreNotStringsAreIgnored) {
    writeFile(file, R"({"TOKEN":"t","USER_ID":42,"LOGIN_TYPE":null,"X":["a"],"Y":{"a":"b"}})");
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "t");
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "");
    EXPECT_EQ(defaults.stringForKey("LOGIN_TYPE"), "");
    EXPECT_TRUE(siblings("settings.json.damaged-").empty());
}

// At most maxFileBytes are read: a larger file is kept aside as damaged, whatever it holds.
TEST_F(UserDefaultsTest, AFileLargerThanTheCapIsKeptAsideUnread) {
    const std::string head = R"({"USER_ID":"1001","PAD":")";
    for (std::size_t size : {UserDefaults::maxFileBytes, UserDefaults::maxFileBytes + 1,
                             8 * UserDefaults::maxFileBytes}) {
        SCOPED_TRACE(size);
        const std::string text = head + std::string(size - head.size() - 2, 'x') + "\"}";
        ASSERT_EQ(text.size(), size);
        writeFile(file, text);
        testing::internal::CaptureStderr();
        UserDefaults defaults(file);
        const std::string errors = testing::internal::GetCapturedStderr();
        const bool fits = size <= UserDefaults::maxFileBytes;
        EXPECT_EQ(defaults.stringForKey("USER_ID"), fits ? "1001" : "");
        EXPECT_EQ(siblings("settings.json.damaged-").size(), fits ? 0u : 1u);
        // The member is signed out: said as an unreadable file is.
        EXPECT_EQ(linesSaying(errors, file.string() +
                                          " is damaged (larger than 1 MiB); it is kept "
                                          "as " +
                                          file.string() + ".damaged-"),
                  fits ? 0u : 1u)
            << errors;
        for (const auto& aside : siblings("settings.json.damaged-")) {
            EXPECT_EQ(fs::file_size(aside), size);
            fs::remove(aside);
        }
    }
}

// One setting over the bound (its JSON text, escapes included) is refused alone: the earlier
// value stays, in memory and on disk, and every later write is kept as before.
struct BoundCase {
    std::string name;
    std::string value;
    bool kept;
};

class SettingBoundTest : public UserDefaultsTest,
                         public ::testing::WithParamInterface<BoundCase> {};

TEST_P(SettingBoundTest, ASettingOverTheBoundIsRefusedAndBlocksNoOtherWrite) {
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.setString("Ann", "K"));
    EXPECT_EQ(defaults.setString(GetParam().value, "K"), GetParam().kept);
    const std::string expected = GetParam().kept ? GetParam().value : "Ann";
    EXPECT_EQ(defaults.stringForKey("K"), expected);
    EXPECT_TRUE(defaults.setString("2", "LOGIN_TYPE"));
    EXPECT_TRUE(defaults.setString("012345", "LOGIN_PIN"));
    EXPECT_TRUE(defaults.setString("tok-2", "TOKEN"));
    ASSERT_TRUE(defaults.flush());
    UserDefaults again(file);
    EXPECT_EQ(again.stringForKey("K"), expected);
    EXPECT_EQ(again.stringForKey("LOGIN_TYPE"), "2");
    EXPECT_EQ(again.stringForKey("LOGIN_PIN"), "012345");
    EXPECT_EQ(again.stringForKey("TOKEN"), "tok-2");
}

// "K" and the quotes of both take five bytes of the bound.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingBoundTest,
    ::testing::Values(
        BoundCase{"AtTheBound", std::string(UserDefaults::maxValueBytes - 5, 'n'), true},
        BoundCase{"OneByteOver", std::string(UserDefaults::maxValueBytes - 4, 'n'), false},
        BoundCase{"TwoMebibytes", std::string(std::size_t{2} << 20, 'n'), false},
        // Each control character takes six bytes in the file.
        BoundCase{"EscapesCount", std::string(UserDefaults::maxValueBytes / 6 + 1, '\x01'), false}),
    [](const auto& test) { return test.param.name; });

// The store never writes a file it would refuse to read: a write that would make it outgrow
// the cap is refused whole, and writes that fit go on.
TEST_F(UserDefaultsTest, AWriteThatWouldOutgrowTheCapIsRefusedAlone) {
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.setString("1001", "USER_ID"));
    const std::string pad(60000, 'p');
    const auto fileSize = [&] {
        defaults.flush();
        return fs::file_size(file);
    };
    int n = 0;
    while (fileSize() + pad.size() + 20 <= UserDefaults::maxFileBytes)
        ASSERT_TRUE(defaults.setString(pad, "PAD" + std::to_string(n++)));
    const std::string before = readFile(file);
    EXPECT_FALSE(defaults.setString(pad, "PAD" + std::to_string(n)));
    EXPECT_EQ(defaults.stringForKey("PAD" + std::to_string(n)), "");
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(defaults.setString("1002", "USER_ID"));
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file).stringForKey("USER_ID"), "1002");
    EXPECT_LE(fs::file_size(file), UserDefaults::maxFileBytes);
}

TEST_F(UserDefaultsTest, ClearAllEmptiesStoreAndFile) {
    UserDefaults defaults(file);
    defaults.setString("t", "TOKEN");
    defaults.setString("1", "USER_ID");
    defaults.clearAll();
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "");
    EXPECT_EQ(readFile(file), "{}");
    EXPECT_EQ(UserDefaults(file).stringForKey("USER_ID"), "");
}

TEST_F(UserDefaultsTest, BackgroundWriterAndForegroundReaderShareTheStore) {
    UserDefaults defaults(file);
    defaults.setString("name", "USER_NAME");
    constexpr int kWrites = 200;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i)
            defaults.setString("token-" + std::to_string(i), "TOKEN");
        done = true;
    });
    int reads = 0;
    bool onlyWrittenValues = true;
    while (!done || reads == 0) {
        const std::string token = defaults.stringForKey("TOKEN");
        if (!(token.empty() || token.rfind("token-", 0) == 0)) onlyWrittenValues = false;
        if (defaults.stringForKey("USER_NAME") != "name") onlyWrittenValues = false;
        ++reads;
    }
    writer.join();
    EXPECT_TRUE(onlyWrittenValues);
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "token-" + std::to_string(kWrites));
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file).stringForKey("TOKEN"), "token-" + std::to_string(kWrites));
}

TEST_F(UserDefaultsTest, ConcurrentWritersLeaveTheFileWithTheLastValues) {
    UserDefaults defaults(file);
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i)
                defaults.setString(std::to_string(i), "KEY_" + std::to_string(w));
        });
    for (auto& writer : writers) writer.join();
    ASSERT_TRUE(defaults.flush());
    UserDefaults fromDisk(file);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(fromDisk.stringForKey("KEY_" + std::to_string(w)), "24");
}

// A write returns without waiting for the disk: the value is read at once, and the file
// follows.
TEST_F(UserDefaultsTest, AWriteIsReadAtOnceAndTheFileFollows) {
    UserDefaults defaults(file);
    FileWrites fileWrites(defaults);
    fileWrites.hold();
    ASSERT_TRUE(defaults.setString("first", "TOKEN"));
    fileWrites.waitUntilHeld();  // the store's queue is busy with the disk
    EXPECT_TRUE(defaults.setString("second", "TOKEN"));
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "second");
    EXPECT_EQ(UserDefaults(file).stringForKey("TOKEN"), "first");
    fileWrites.release();
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file).stringForKey("TOKEN"), "second");
}

// Writes made while the file is being written cost one more replacement, by the latest values.
TEST_F(UserDefaultsTest, WritesMadeCloseTogetherAreJoinedIntoOneFileWrite) {
    UserDefaults defaults(file);
    FileWrites fileWrites(defaults);
    fileWrites.hold();
    ASSERT_TRUE(defaults.setString("0", "COUNT"));
    fileWrites.waitUntilHeld();
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(defaults.setString(std::to_string(i), "COUNT"));
        ASSERT_TRUE(defaults.setString("name " + std::to_string(i), "USER_NAME"));
    }
    fileWrites.release();
    ASSERT_TRUE(defaults.flush());
    const auto texts = fileWrites.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], R"({"COUNT":"0"})");
    EXPECT_EQ(texts[1], R"({"COUNT":"100","USER_NAME":"name 100"})");
    EXPECT_EQ(readFile(file), texts[1]);
}

// However the writes fall into replacements, the file only ever moves to later states.
TEST_F(UserDefaultsTest, TheFileFollowsTheWritesInOrder) {
    UserDefaults defaults(file);
    FileWrites fileWrites(defaults);
    constexpr int kWrites = 300;
    for (int i = 1; i <= kWrites; ++i) ASSERT_TRUE(defaults.setString(std::to_string(i), "COUNT"));
    ASSERT_TRUE(defaults.flush());
    int last = 0;
    for (const auto& text : fileWrites.texts()) {
        const int count = std::stoi(nlohmann::json::parse(text).at("COUNT").get<std::string>());
        EXPECT_GT(count, last) << text;
        last = count;
    }
    EXPECT_EQ(last, kWrites);
    EXPECT_EQ(UserDefaults(file).stringForKey("COUNT"), std::to_string(kWrites));
}

// Another reader of the file, at any moment, finds one state the store was in: never a file
// cut short, nor one value of one state beside another's.
TEST_F(UserDefaultsTest, TheFileAlwaysHoldsOneWholeState) {
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.setString("0", "FIRST"));
    ASSERT_TRUE(defaults.setString("0", "SECOND"));
    ASSERT_TRUE(defaults.flush());
    constexpr int kWrites = 100;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i) {
            // Long values, so that a file written in place would be seen half written.
            const std::string value = std::to_string(i) + std::string(4000 + i % 7 * 500, 'v');
            defaults.setString(value, "FIRST");
            defaults.setString(value, "SECOND");
        }
        defaults.flush();
        done = true;
    });
    int reads = 0;
    std::vector<std::string> bad;
    while (!done || reads == 0) {
        const std::string text = readFile(file);
        ++reads;
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            bad.push_back(text.substr(0, 80));
            continue;
        }
        const auto count = [&](const char* key) {
            return std::stoi(parsed.value(key, std::string("-1")));
        };
        // SECOND is written right after FIRST: a state holds the same or the one before.
        const int first = count("FIRST");
        const int second = count("SECOND");
        if (first < 0 || second < 0 || !(first == second || first == second + 1))
            bad.push_back(text.substr(0, 80));
    }
    writer.join();
    EXPECT_TRUE(bad.empty()) << bad.size() << " of " << reads << " reads, first: " << bad[0];
    EXPECT_EQ(UserDefaults(file).stringForKey("SECOND").substr(0, 3), std::to_string(kWrites));
}

// Values set together reach the file together, even when the file follows each write at once
// (as when the process is killed between two of them).
TEST_F(UserDefaultsTest, ValuesSetTogetherReachTheFileTogether) {
    UserDefaults defaults(file);
    FileWrites writes(defaults);
    defaults.observeWrites([&](const std::string&, const std::string&) { defaults.flush(); });
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(defaults.setStrings({{"LOCK", std::to_string(i)}, {"PIN", std::to_string(i)}}));
    defaults.observeWrites(nullptr);
    ASSERT_TRUE(defaults.flush());
    const auto texts = writes.texts();
    ASSERT_EQ(texts.size(), 20u);
    for (const auto& text : texts) {
        const auto parsed = nlohmann::json::parse(text);
        EXPECT_EQ(parsed.value("LOCK", "-"), parsed.value("PIN", "+")) << text;
    }
    // Refused whole: one value over the bound keeps the other from being taken too.
    EXPECT_FALSE(defaults.setStrings(
        {{"LOCK", "new"}, {"PIN", std::string(UserDefaults::maxValueBytes, 'p')}}));
    EXPECT_EQ(defaults.stringForKey("LOCK"), "19");
}

// A save waits for its file: once it says so, the file holds the values; a folder that cannot
// be written makes it say no.
TEST_F(UserDefaultsTest, ASaveIsOnDiskWhenItSaysSoAndRefusedWhenTheDiskRefuses) {
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.saveStrings({{"LOCK", "2"}, {"PIN", "123456"}}));
    const auto parsed = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(parsed.value("LOCK", ""), "2");
    EXPECT_EQ(parsed.value("PIN", ""), "123456");

    const fs::path blocked = dir / "blocked";
    writeFile(blocked, "a file where a folder should be");
    testing::internal::CaptureStderr();
    UserDefaults refused(blocked / "settings.json");
    EXPECT_FALSE(refused.saveStrings({{"LOCK", "2"}, {"PIN", "123456"}}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.stringForKey("PIN"), "");  // taken back
}

// A write cut short by a kill leaves its temporary file (and the lock file it wrote under);
// the next store on the file removes it, but never while another copy holds the lock: that
// copy's temporary, written and closed, may be about to take the file's place.
TEST_F(UserDefaultsTest, ATemporaryFileLeftByAKilledWriteIsRemovedButNeverDuringAWrite) {
    writeFile(file, R"({"TOKEN": "kept"})");
    const fs::path temporary = dir / "settings.json.tmp-Ab12Cd";
    writeFile(temporary, R"({"TOKEN": "being written"})");
    const fs::path other = dir / "other.json.tmp-Ij56Kl";  // another file's
    writeFile(other, "{}");
    const fs::path lock = dir / "settings.json.lock";
    const int writer = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(UserDefaults(file).stringForKey("TOKEN"), "kept");
    EXPECT_TRUE(fs::exists(temporary));
    ::close(writer);  // the writer killed: its temporary is left behind

    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("TOKEN"), "kept");
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::exists(other));

    // Its own writes leave nothing behind.
    ASSERT_TRUE(defaults.saveStrings({{"TOKEN", "new"}}));
    EXPECT_EQ(siblings("settings.json.tmp-"), std::vector<fs::path>{});
}

// Beside the file, a FIFO, a link, a folder or another member's file named like a temporary
// file is none of the store's: opening the store neither waits on it nor removes it, nor
// touches what a link names.
TEST_F(UserDefaultsTest, OddFilesNamedLikeATemporaryAreLeftAlone) {
    const fs::path fifo = dir / "settings.json.tmp-Fifo01";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path target = dir / "elsewhere.json";
    writeFile(target, "{}");
    const fs::path link = dir / "settings.json.tmp-Link01";
    fs::create_symlink(target, link);
    const fs::path folder = dir / "settings.json.tmp-Dir001";
    fs::create_directory(folder);
    // Only a member who may give a file away (root) makes another's.
    const fs::path others = dir / "settings.json.tmp-Other1";
    writeFile(others, "{}");
    const bool othersMade = ::chown(others.c_str(), 65534, 65534) == 0;
    writeFile(dir / "settings.json.lock", "");  // a store has written here: it looks

    auto opened = std::async(std::launch::async, [&] { UserDefaults defaults(file); });
    if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // The store waits on the FIFO for a writer: one lets it go, so the case ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        opened.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "opening the store waited on a FIFO";
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(readFile(target), "{}");
    EXPECT_TRUE(fs::is_directory(folder));
    if (othersMade) EXPECT_TRUE(fs::exists(others));
}

// Two copies on one folder, both started on the same file: whichever saves first, the other's
// later save changes only its own keys, so neither undoes the other (a PIN lock, a sign-out).
struct TwoCopiesCase {
    std::string name;
    bool otherFirst;               // the other copy saves first, then this one
    UserDefaults::Settings first;  // what the first to save sets
    UserDefaults::Settings later;  // what the other then sets
};

class TwoCopiesTest : public UserDefaultsTest,
                      public ::testing::WithParamInterface<TwoCopiesCase> {};

TEST_P(TwoCopiesTest, NeitherUndoesTheOthersSave) {
    const auto& c = GetParam();
    const std::string before =
        R"({"LOGIN_PIN":"","LOGIN_TYPE":"0","TOKEN":"t","USER_ID":"42","USER_NAME":"Ann","USER_TYPE":"1"})";
    writeFile(file, before);
    UserDefaults here(file);
    std::vector<std::string> arguments;
    for (const auto& [key, value] : c.otherFirst ? c.first : c.later)
        arguments.push_back(key + "=" + value);
    const auto other = otherCopy(dir, arguments);
    ASSERT_EQ(other->line(), "ready");  // both have read the file as it was
    if (c.otherFirst) {
        ASSERT_EQ(other->wait(), 0);
        ASSERT_TRUE(here.saveStrings(c.later));
    } else {
        ASSERT_TRUE(here.saveStrings(c.first));
        ASSERT_EQ(other->wait(), 0);
    }
    auto expected = nlohmann::json::parse(before);
    for (const auto& [key, value] : c.first) expected[key] = value;
    for (const auto& [key, value] : c.later) expected[key] = value;
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), expected);
}

const UserDefaults::Settings pinLock{{"LOGIN_TYPE", "2"}, {"LOGIN_PIN", "123456"}};
const UserDefaults::Settings signOut{{"USER_ID", ""}};
const UserDefaults::Settings dashboardReply{{"USER_NAME", "Ann B."}, {"USER_TYPE", "2"}};

INSTANTIATE_TEST_SUITE_P(
    Saves, TwoCopiesTest,
    ::testing::Values(TwoCopiesCase{"APinLockSavedInTheOtherCopy", true, pinLock, dashboardReply},
                      TwoCopiesCase{"APinLockSavedHere", false, pinLock, dashboardReply},
                      TwoCopiesCase{"ASignOutInTheOtherCopy", true, signOut, dashboardReply},
                      TwoCopiesCase{"ASignOutHere", false, signOut, dashboardReply}),
    [](const auto& test) { return test.param.name; });

// Keys that one store removed (clearAll) stay removed when another store on the file, which
// read them before, writes a key of its own.
TEST_F(UserDefaultsTest, KeysRemovedByOneStoreAreNotBroughtBackByAnother) {
    writeFile(file, R"({"TOKEN":"t","USER_ID":"42"})");
    UserDefaults first(file);
    UserDefaults second(file);
    first.clearAll();
    ASSERT_TRUE(second.saveStrings({{"USER_NAME", "Ann"}}));
    EXPECT_EQ(readFile(file), R"({"USER_NAME":"Ann"})");
}

// A save the disk refuses is taken back whole: the store holds the earlier values again, and
// its next write brings neither the refused values nor the earlier ones over what another copy
// saved meanwhile.
TEST_F(UserDefaultsTest, ARefusedSaveIsTakenBackAndUndoesNoLaterSaveOfAnotherCopy) {
    writeFile(file, R"({"LOGIN_PIN":"","LOGIN_TYPE":"0"})");
    UserDefaults here(file);
    UserDefaults other(file);
    const fs::path lock = dir / "settings.json.lock";
    fs::create_directory(lock);  // where the lock should be: every write is refused
    testing::internal::CaptureStderr();
    EXPECT_FALSE(here.saveStrings({{"LOGIN_TYPE", "1"}, {"LOGIN_PIN", "111111"}}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(here.stringForKey("LOGIN_TYPE"), "0");
    EXPECT_EQ(here.stringForKey("LOGIN_PIN"), "");

    fs::remove(lock);
    ASSERT_TRUE(other.saveStrings(pinLock));
    ASSERT_TRUE(here.saveStrings({{"USER_NAME", "Ann"}}));
    EXPECT_EQ(
        nlohmann::json::parse(readFile(file)),
        nlohmann::json::parse(R"({"LOGIN_PIN":"123456","LOGIN_TYPE":"2","USER_NAME":"Ann"})"));
}

// Copies writing at once, each its own pair of keys set together, many times: every read of
// the file finds a JSON object in which each copy's pair is whole and never older than it was
// at an earlier read, and at the end every copy's last values are there. The copies run on one
// data folder, or on two whose settings are links (a dotfile manager's) to one file.
class ManyCopiesTest : public UserDefaultsTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool twoFolders() const { return GetParam(); }
};

TEST_P(ManyCopiesTest, WritingAtOnceKeepTheFileWholeAndUndoNothing) {
    constexpr int kCopies = 4;
    constexpr int kRounds = 200;
    std::vector<fs::path> folders{dir};
    if (twoFolders()) {
        folders = {dir / "one", dir / "two"};
        writeFile(file, "{}");  // a link is followed only to a file that is there
        for (const auto& folder : folders) {
            fs::create_directory(folder);
            fs::create_symlink(file, folder / "settings.json");
        }
    }
    std::vector<std::unique_ptr<SettingsProgram>> copies;
    for (int w = 0; w < kCopies; ++w) {
        const std::string n = std::to_string(w);
        copies.push_back(otherCopy(folders[w % folders.size()],
                                   {"FIRST" + n + "=", "SECOND" + n + "="}, kRounds));
    }
    for (auto& copy : copies) ASSERT_EQ(copy->line(), "ready");
    for (auto& copy : copies) copy->closeInput();
    auto ended = std::async(std::launch::async, [&] {
        std::vector<int> statuses;
        for (auto& copy : copies) statuses.push_back(copy->wait());
        return statuses;
    });
    std::vector<int> seen(kCopies, 0);
    int reads = 0;
    std::vector<std::string> bad;
    while (ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready || reads == 0) {
        // A read every millisecond or so still meets many states, and leaves the copies the
        // cores on a busy machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;  // not written yet
        std::ostringstream read;
        read << in.rdbuf();
        const std::string text = read.str();
        ++reads;
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            bad.push_back("not a JSON object: " + text.substr(0, 80));
            continue;
        }
        for (int w = 0; w < kCopies; ++w) {
            const std::string n = std::to_string(w);
            const std::string first = parsed.value("FIRST" + n, "");
            const std::string second = parsed.value("SECOND" + n, "");
            const int round = first.empty() ? 0 : std::stoi(first);
            if (first != second || round < seen[w])
                bad.push_back("copy " + n + " went from " + std::to_string(seen[w]) + ": " +
                              text.substr(0, 200));
            seen[w] = std::max(seen[w], round);
        }
    }
    EXPECT_EQ(ended.get(), std::vector<int>(kCopies, 0));
    EXPECT_TRUE(bad.empty()) << bad.size() << " of " << reads << " reads, first: " << bad[0];
    const auto last = nlohmann::json::parse(readFile(file));
    for (int w = 0; w < kCopies; ++w) {
        EXPECT_EQ(last.value("FIRST" + std::to_string(w), ""), std::to_string(kRounds));
        EXPECT_EQ(last.value("SECOND" + std::to_string(w), ""), std::to_string(kRounds));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ManyCopiesTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "TwoFoldersLinkedToOneFile" : "OneFolder";
});

// A settings file that is a link (a dotfile manager's, to a file of the member's own anywhere)
// is read and saved where it leads: the link stays, and the file it leads to is replaced
// atomically in its own folder.
TEST_F(UserDefaultsTest, ASettingsFileThatIsALinkIsSavedWhereItLeads) {
    const fs::path folder = dir / "dotfiles" / "member-app";
    fs::create_directories(folder);
    const fs::path target = folder / "settings.json";
    const fs::path middle = dir / "middle.json";
    fs::create_symlink(target, middle);
    const std::vector<std::pair<std::string, fs::path>> links = {
        {"absolute", target},
        {"relative", "dotfiles/member-app/settings.json"},
        {"through another link", middle},
    };
    for (const auto& [what, link] : links) {
        SCOPED_TRACE(what);
        writeFile(target, R"({"USER_ID":"42"})");
        fs::remove(file);
        fs::create_symlink(link, file);
        {
            UserDefaults defaults(file);
            EXPECT_EQ(defaults.stringForKey("USER_ID"), "42");
            ASSERT_TRUE(defaults.saveStrings({{"TOKEN", "t"}}));
        }
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
        EXPECT_EQ(fs::read_symlink(file), link);
        EXPECT_EQ(readFile(target), R"({"TOKEN":"t","USER_ID":"42"})");
        EXPECT_EQ(modeOf(target), 0600u);
        // No temporary left; the lock beside the file written, where every link to it meets.
        auto left = filesIn(folder);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<fs::path>{target, target.string() + ".lock"}));
        EXPECT_FALSE(fs::exists(dir / "settings.json.lock"));
    }
}

// A link that another user made in the data folder is not followed, even to a file of this
// user's: it is left alone as a file that cannot be read (only a user who may give a link away,
// root, makes one).
TEST_F(UserDefaultsTest, ALinkOfAnotherUserIsNotFollowed) {
    const fs::path target = dir / "elsewhere.json";
    writeFile(target, R"({"USER_ID":"42"})");
    fs::create_symlink(target, file);
    if (::lchown(file.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only root gives a link away";
    testing::internal::CaptureStderr();
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "");
    EXPECT_FALSE(defaults.saveStrings({{"TOKEN", "t"}}));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesSaying(errors, "cannot read " + file.string()), 1u) << errors;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(readFile(target), R"({"USER_ID":"42"})");
}

// The program ends while its first file write is slow, with two more writes pending: the end
// of the process waits for them.
TEST_F(UserDefaultsTest, TheEndOfTheProcessWaitsForPendingWrites) {
    ASSERT_EQ(runSettingsProgram(dir), 0);
    EXPECT_EQ(UserDefaults(file).stringForKey("TOKEN"), "last");
}

TEST_F(UserDefaultsTest, DataFolderComesFromTheEnvironment) {
    EnvironmentVariable dataDir("MEMBER_APP_DATA_DIR");
    EnvironmentVariable xdg("XDG_DATA_HOME");
    EnvironmentVariable home("HOME");

    dataDir.set("/srv/data");
    xdg.set("/xdg");
    EXPECT_EQ(UserDefaults::defaultDirectory(), fs::path("/srv/data"));
    dataDir.unset();
    EXPECT_EQ(UserDefaults::defaultDirectory(), fs::path("/xdg/member-app"));
    xdg.set("relative/ignored");
    home.set("/home/member");
    EXPECT_EQ(UserDefaults::defaultDirectory(), fs::path("/home/member/.local/share/member-app"));
    xdg.unset();
    EXPECT_EQ(UserDefaults::defaultDirectory(), fs::path("/home/member/.local/share/member-app"));
}

// The standard store is made once per process, by the first run of this case: every run
// gives it the same folder.
TEST_F(UserDefaultsTest, StandardStoreLivesInTheDataFolder) {
    static const fs::path folder = dir;
    EnvironmentVariable dataDir("MEMBER_APP_DATA_DIR");
    dataDir.set(folder.string());
    UserDefaults& standard = UserDefaults::standard();  // nothing else here uses it
    ASSERT_EQ(standard.file(), folder / "settings.json");
    EXPECT_EQ(&standard, &UserDefaults::standard());
    standard.setString("t" + dir.filename().string(), "TOKEN");
    ASSERT_TRUE(standard.flush());
    EXPECT_EQ(UserDefaults(standard.file()).stringForKey("TOKEN"), "t" + dir.filename().string());
    std::error_code ignored;
    fs::remove_all(folder, ignored);  // made again by a later run's write
}

}  // namespace
