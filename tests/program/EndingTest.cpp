// member-app ended by a signal keeps what the member did: an interrupt, a hang-up, a
// terminate or a closed output ends it as `quit` does, after its settings reach the disk,
// however slow the disk, and at the next command at the latest; a second signal ends it at
// once; a signal its starter ignored stays ignored; a kill inside a settings write leaves the
// file whole and nothing behind; a save is confirmed only once its folder is on disk. The disk
// is held by a preloaded library of the tests (held-disk), so each case meets the worst timing
// every time.

#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/HeldDisk.h"
#include "tests/support/PipedProgram.h"
#include "tests/support/Processes.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sanitizer builds start slowly: every wait is generous, and each one still has an end.
constexpr auto endingPatience = 90s;

constexpr const char* signInWalk =
    "tap btnSignin\ntype textFieldUserName ann\ntype textFieldPassword secret\ntap btnSignin\n";

bool holds(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the program says on standard error once its end has waited about a second for the disk.
constexpr std::string_view slowSaveNote = "Ctrl-C again ends without them";

// Whether `signal`, sent to the process, waits for it to take it.
bool waitsToBeTaken(pid_t pid, int signal) {
    return support::signalIn(pid, "ShdPnd", signal);
}

// How many dumps the output holds.
std::size_t dumps(const std::string& output) {
    std::size_t count = 0;
    for (auto at = output.find("screen "); at != std::string::npos;
         at = output.find("\nscreen ", at + 1))
        ++count;
    return count;
}

// The temporary settings files in the folder.
std::vector<fs::path> temporaries(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("settings.json.tmp-"))
            found.push_back(entry.path());
    return found;
}

class EndingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::loadDemoScenario(service))
            << "no demo/scenario.json below " << support::sourceDir();
        data = support::makeTempDir("ending");
    }

    // The program on `data`; with `disk`, its settings writes go through that disk.
    std::vector<std::string> environment(const support::HeldDisk* disk = nullptr) {
        std::vector<std::string> changes = {"MEMBER_APP_BASE_URL=" + service.baseUrl(),
                                            "MEMBER_APP_DATA_DIR=" + data.string(),
                                            "MEMBER_APP_CA_FILE", "MEMBER_APP_TRACE"};
        if (disk)
            for (auto& change : disk->environment()) changes.push_back(std::move(change));
        return changes;
    }

    // Signs in: the program comes to the tab bar, the sign-in's write on its way to the disk.
    static void signIn(support::PipedProgram& app) {
        ASSERT_TRUE(app.started());
        app.write(signInWalk);
        ASSERT_TRUE(app.readUntil(
            [](const std::string& output) { return holds(output, "screen MainTabBarController"); },
            endingPatience))
            << app.output();
    }

    // The screen the next start shows first.
    std::string nextStartScreen() {
        support::PipedProgram again(MEMBER_APP_PROGRAM, environment());
        if (!again.started()) return "not started";
        again.closeInput();
        again.waitForExit(endingPatience);
        const auto& output = again.output();
        const auto at = output.find("screen ");
        return at == std::string::npos ? output : output.substr(at, output.find('\n', at) - at);
    }

    support::ServiceDouble service;
    fs::path data;
};

class EndingSignalTest : public EndingTest, public ::testing::WithParamInterface<int> {};

// Signed in while the disk is slow, then ended by the signal: the sign-in is on disk, and
// whoever started the program sees the signal (a shell's 130, 129 or 143).
TEST_P(EndingSignalTest, WaitsForTheSettingsThenEndsByTheSignal) {
    const int signal = GetParam();
    support::HeldDisk disk;
    disk.hold();
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(&disk));
    ASSERT_NO_FATAL_FAILURE(signIn(app));

    ASSERT_EQ(::kill(app.pid(), signal), 0);
    // The program now waits for the disk, whenever it took the signal.
    disk.release();
    EXPECT_EQ(app.waitForExit(endingPatience), -1) << app.output();
    EXPECT_EQ(app.endingSignal(), signal);

    EXPECT_EQ(platform::UserDefaults(data / "settings.json").stringForKey("USER_ID"), "1001");
    EXPECT_EQ(nextStartScreen(), "screen MainTabBarController");
}

// Its output a pipe nobody reads (a paused pager): once the pipe is full the program waits to
// write, and the signal still ends it, once the sign-in is on disk.
TEST_P(EndingSignalTest, EndsWhileItsOutputWaitsForAReaderWhoStoppedReading) {
    const int signal = GetParam();
    support::HeldDisk disk;
    disk.hold();
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(&disk));
    ASSERT_NO_FATAL_FAILURE(signIn(app));
    app.stopReading();
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "show\n";
    app.write(lines);
    // The pipe is full and the program asleep, waiting to write.
    const auto end = std::chrono::steady_clock::now() + endingPatience;
    auto waitsToWrite = [&app] {
        return app.outputFull() && support::processState(app.pid()) == 'S';
    };
    while (!waitsToWrite() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(waitsToWrite()) << support::kernelWait(app.pid());

    ASSERT_EQ(::kill(app.pid(), signal), 0);
    disk.release();
    EXPECT_EQ(app.waitForExit(endingPatience), -1);
    EXPECT_EQ(app.endingSignal(), signal);
    EXPECT_EQ(platform::UserDefaults(data / "settings.json").stringForKey("USER_ID"), "1001");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::Values(SIGINT, SIGHUP, SIGTERM),
                         [](const auto& info) { return std::string(::sigabbrev_np(info.param)); });

// Thousands of quick commands queued at once, more than the output's pipe holds dumps of: a
// signal ends the program at the next command, with the signal's status, however many wait.
TEST_F(EndingTest, ASignalEndsTheProgramAtTheNextCommandWhileLinesWait) {
    constexpr std::size_t queued = 5000;
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment());
    ASSERT_TRUE(app.started());
    std::string lines;
    for (std::size_t i = 0; i < queued; ++i) lines += "show\n";
    app.write(lines);
    app.closeInput();
    ASSERT_TRUE(app.readUntil([](const std::string& output) { return holds(output, "screen "); },
                              endingPatience));

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    EXPECT_EQ(app.waitForExit(endingPatience), -1);
    EXPECT_EQ(app.endingSignal(), SIGTERM);
    EXPECT_LT(dumps(app.output()), queued);
}

// Started with the ending signals ignored (nohup, a script's background job), the program
// keeps them so.
TEST_F(EndingTest, SignalsTheStarterIgnoredStayIgnored) {
    const std::vector<int> ignored = {SIGINT, SIGHUP, SIGTERM};
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(), {}, false, ignored);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.readUntil([](const std::string& output) { return holds(output, "screen "); },
                              endingPatience));

    for (int signal : ignored) ASSERT_EQ(::kill(app.pid(), signal), 0);
    const auto end = std::chrono::steady_clock::now() + endingPatience;
    for (int signal : ignored) {
        while (waitsToBeTaken(app.pid(), signal) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_FALSE(waitsToBeTaken(app.pid(), signal)) << ::sigabbrev_np(signal);
    }
    app.write("show\nquit\n");
    EXPECT_EQ(app.waitForExit(endingPatience), 0) << app.output();
    EXPECT_EQ(dumps(app.output()), 2u) << app.output();
}

// The disk holds the sign-in's write as the program ends: past about a second it says so on
// standard error, and then a second ending signal ends it at once, losing that write alone;
// without one it ends once the write is on disk, by the first signal. The end of piped input
// (or a piped `quit`) is no word: the first signal after it waits for the disk. A closing
// terminal (the input's end, hang-ups, a terminate from the shell) says no second word, nor
// does a closed output, which ends the program as a signal does; ignored, it ends the program
// as the input's end does, with a failure. After a hang-up, an interrupt still does.
enum class Begin { signal, quit, endOfInput, closedOutput };

struct HungCase {
    const char* name;
    Begin begin;
    int first;   // with Begin::signal
    int second;  // sent once the program says it waits, or 0
    std::vector<int> ignored;
    bool atOnce;       // the second signal ends the program at once, without the write
    int endingSignal;  // expected, or 0
    int status;        // expected when it ends by no signal
};

void PrintTo(const HungCase& hung, std::ostream* out) {
    *out << hung.name;
}

class HungDiskTest : public EndingTest, public ::testing::WithParamInterface<HungCase> {};

TEST_P(HungDiskTest, TheEndWaitsForTheDiskUntilASecondSignal) {
    const HungCase& hung = GetParam();
    support::HeldDisk disk;
    disk.hold();
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(&disk), {}, true, hung.ignored);
    ASSERT_NO_FATAL_FAILURE(signIn(app));

    switch (hung.begin) {
        case Begin::signal:
            ASSERT_EQ(::kill(app.pid(), hung.first), 0);
            break;
        case Begin::quit:
            app.write("quit\n");
            break;
        case Begin::endOfInput:
            app.closeInput();
            break;
        case Begin::closedOutput:
            app.closeOutput();
            app.write("show\n");
            break;
    }
    // After the input's end the signal is the first word, and sent once, unless it is a
    // hang-up; otherwise twice, as a terminal that closes hangs up.
    const bool inputEnded = hung.begin == Begin::quit || hung.begin == Begin::endOfInput;
    const int rounds = inputEnded && hung.second != SIGHUP ? 1 : 2;
    if (inputEnded)
        for (int round = 0; round < rounds && hung.second; ++round)
            ASSERT_EQ(::kill(app.pid(), hung.second), 0);
    // Said once an ending signal waits (with none, the end waits unsaid).
    if (hung.endingSignal)
        ASSERT_TRUE(app.readErrorsUntil(
            [](const std::string& errors) { return holds(errors, slowSaveNote); }, endingPatience))
            << app.errors();
    if (!inputEnded)
        for (int round = 0; round < rounds && hung.second; ++round)
            ASSERT_EQ(::kill(app.pid(), hung.second), 0);
    if (!hung.atOnce) {
        // Taken while the disk still holds the write: it was judged no second word.
        const auto end = std::chrono::steady_clock::now() + endingPatience;
        while (hung.second && waitsToBeTaken(app.pid(), hung.second) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_FALSE(hung.second && waitsToBeTaken(app.pid(), hung.second)) << app.errors();
        disk.release();
    }
    const int status = app.waitForExit(endingPatience);
    disk.release();
    EXPECT_EQ(app.endingSignal(), hung.endingSignal);
    if (!hung.endingSignal) EXPECT_EQ(status, hung.status);
    EXPECT_EQ(platform::UserDefaults(data / "settings.json").stringForKey("USER_ID"),
              hung.atOnce ? "" : "1001");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, HungDiskTest,
    ::testing::Values(
        HungCase{"InterruptTwice", Begin::signal, SIGINT, SIGINT, {}, true, SIGINT, 0},
        HungCase{"TerminateThenHangUp", Begin::signal, SIGTERM, SIGHUP, {}, true, SIGHUP, 0},
        HungCase{"QuitThenInterrupt", Begin::quit, 0, SIGINT, {}, false, SIGINT, 0},
        HungCase{"EndOfInputThenTerminate", Begin::endOfInput, 0, SIGTERM, {}, false, SIGTERM, 0},
        HungCase{"TerminalClosed", Begin::endOfInput, 0, SIGHUP, {}, false, SIGHUP, 0},
        HungCase{"HangUpThenTerminate", Begin::signal, SIGHUP, SIGTERM, {}, false, SIGHUP, 0},
        HungCase{"HangUpThenInterrupt", Begin::signal, SIGHUP, SIGINT, {}, true, SIGINT, 0},
        HungCase{"InterruptThenClosedPipe", Begin::signal, SIGINT, SIGPIPE, {}, false, SIGINT, 0},
        HungCase{"ClosedOutput", Begin::closedOutput, 0, 0, {}, false, SIGPIPE, 0},
        HungCase{"ClosedOutputWithPipeSignalIgnored",
                 Begin::closedOutput,
                 0,
                 0,
                 {SIGPIPE},
                 false,
                 0,
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The PIN lock and its PIN are one write: killed while the disk holds it, the program leaves
// the lock it had, whole, and no temporary file; the state it was writing had both.
TEST_F(EndingTest, AKillInsideTheLocksWriteLeavesTheEarlierLockWhole) {
    std::ofstream(data / "settings.json") << R"({"USER_ID": "1001", "LOGIN_TYPE": "0"})";
    support::HeldDisk disk(R"("LOGIN_TYPE":"2")");
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(&disk));
    ASSERT_TRUE(app.started());
    app.write("tab 2\ntap btnEditText\n");
    ASSERT_TRUE(
        app.readUntil([](const std::string& output) { return holds(output, "button editSaveApp"); },
                      endingPatience))
        << app.output();

    disk.hold();
    app.write(
        "segment collectionView/1/editSegmentLoginType 2\n"
        "type collectionView/1/editLoginPin 123456\n"
        "tap collectionView/1/editSaveApp\n");
    // The lock's write, held: the state the program was putting on disk.
    std::optional<nlohmann::json> writing;
    for (auto end = std::chrono::steady_clock::now() + endingPatience;
         !writing && std::chrono::steady_clock::now() < end;) {
        for (const auto& path : temporaries(data)) {
            auto parsed = nlohmann::json::parse(readText(path), nullptr, false);
            if (parsed.is_object() && parsed.value("LOGIN_TYPE", "") == "2") writing = parsed;
        }
        if (!writing) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(writing) << "the lock's write never reached the disk\n" << app.output();
    EXPECT_EQ(writing->value("LOGIN_PIN", ""), "123456") << writing->dump();

    ASSERT_EQ(::kill(app.pid(), SIGKILL), 0);
    app.waitForExit(endingPatience);
    disk.release();

    // The next start finds the lock as it was, and clears what the write left behind.
    platform::UserDefaults settings(data / "settings.json");
    EXPECT_EQ(settings.stringForKey("LOGIN_TYPE"), "0");
    EXPECT_EQ(settings.stringForKey("LOGIN_PIN"), "");
    EXPECT_TRUE(temporaries(data).empty());
    EXPECT_EQ(nextStartScreen(), "screen MainTabBarController");
}

// The lock's Save says it saved only once the file and its folder are on disk: with the
// folder's sync failing (EIO), it says it could not save, and standard error that the settings
// may not be on disk. A file system whose folders have no sync of their own (EINVAL) keeps
// them with the file: saved.
class FolderSyncTest : public EndingTest, public ::testing::WithParamInterface<int> {};

TEST_P(FolderSyncTest, ASaveIsConfirmedOnlyOnceItsFolderIsOnDisk) {
    const bool fails = GetParam() == EIO;
    std::ofstream(data / "settings.json") << R"({"USER_ID": "1001", "LOGIN_TYPE": "0"})";
    support::HeldDisk disk;
    disk.failFolderSyncs(GetParam());
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(&disk), {}, true);
    ASSERT_TRUE(app.started());
    app.write(
        "tab 2\ntap btnEditText\n"
        "segment collectionView/1/editSegmentLoginType 2\n"
        "type collectionView/1/editLoginPin 123456\n"
        "tap collectionView/1/editSaveApp\n");
    ASSERT_TRUE(app.readUntil(
        [](const std::string& output) {
            return holds(output, "be saved!\"") || holds(output, "saved successfully");
        },
        endingPatience))
        << app.output();
    EXPECT_EQ(holds(app.output(), "toast \"Your changes could not be saved!\""), fails)
        << app.output();
    EXPECT_EQ(holds(app.output(), "saved successfully"), !fails) << app.output();
    if (fails)
        EXPECT_TRUE(app.readErrorsUntil(
            [](const std::string& errors) {
                return holds(errors,
                             "(cannot sync the folder: Input/output error); what is set may not "
                             "be on disk");
            },
            endingPatience))
            << app.errors();
    app.closeInput();
    EXPECT_EQ(app.waitForExit(endingPatience), 0);
}

INSTANTIATE_TEST_SUITE_P(Errors, FolderSyncTest, ::testing::Values(EIO, EINVAL),
                         [](const auto& info) {
                             return std::string(::strerrorname_np(info.param));
                         });

// Standard streams its starter closed (`<&-`, `>&-`): closed input ends the program as an empty
// input does; closed output is said on standard error as a failed write, with a failure. Either
// way the member stays signed in.
struct ClosedStream {
    const char* name;
    int closed;
    int status;
    const char* errors;  // what standard error says, whole
};

void PrintTo(const ClosedStream& closed, std::ostream* out) {
    *out << closed.name;
}

class ClosedStreamTest : public EndingTest, public ::testing::WithParamInterface<ClosedStream> {};

TEST_P(ClosedStreamTest, EndsAsItsStreamSaysAndKeepsTheSignIn) {
    const ClosedStream& stream = GetParam();
    std::ofstream(data / "settings.json") << R"({"USER_ID": "1001", "LOGIN_TYPE": "0"})";
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(), {}, true, {}, {stream.closed});
    ASSERT_TRUE(app.started());
    app.write("show\n");
    EXPECT_EQ(app.waitForExit(endingPatience), stream.status) << app.output();
    EXPECT_EQ(app.endingSignal(), 0);
    // All it said, up to the end of its standard error.
    app.readErrorsUntil([](const std::string&) { return false; }, endingPatience);
    EXPECT_EQ(app.errors(), stream.errors);
    if (stream.closed == STDIN_FILENO) EXPECT_EQ(dumps(app.output()), 1u) << app.output();
    EXPECT_EQ(nextStartScreen(), "screen MainTabBarController");
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreamTest,
                         ::testing::Values(ClosedStream{"Input", STDIN_FILENO, 0, ""},
                                           ClosedStream{
                                               "Output", STDOUT_FILENO, 1,
                                               "member-app: write error: Bad file descriptor\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closed standard error: no descriptor of the program's own takes its number (what the program
// says there is lost, never written into one of its own).
TEST_F(EndingTest, AClosedStandardErrorKeepsItsNumberFromTheProgramsOwnDescriptors) {
    support::PipedProgram app(MEMBER_APP_PROGRAM, environment(), {}, false, {}, {STDERR_FILENO});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.readUntil([](const std::string& output) { return holds(output, "screen "); },
                              endingPatience));
    const auto errors = "/proc/" + std::to_string(app.pid()) + "/fd/2";
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(errors, error), "/dev/null") << error.message();
    app.write("quit\n");
    EXPECT_EQ(app.waitForExit(endingPatience), 0) << app.output();
}

}  // namespace
