// Output files: the conflicts refused before anything is written, the modes files get, whole
// files that appear only complete, and what stays after a failure (a stream that reached a
// file size limit ends on its last whole line).
#include "formats/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "folder_fixture.h"

namespace ringhunt {
namespace {

namespace fs = std::filesystem;

// Each test works in the fixture's folder and drives an output through its life: open, an optional
// begin, writes and flushes, then finish, abandon or plain destruction. The folder's entries and
// contents are checked afterwards, so a leftover temporary or a replaced link shows up as well as
// wrong text. The two helpers keep the tests short: one puts a file in place and returns its path,
// the other opens an output that is expected to succeed. Tests that expect a refusal call
// OutputFile::open themselves and look at the Status it returns.
class OutputFileTest : public testing::FolderFixture {
 protected:
  std::string make(const std::string& name, const std::string& text = "old") {
    return file(name, text);
  }
  OutputFile open(OutputRequest request, ExistingFile existing = ExistingFile::kReplace) {
    auto opened = OutputFile::open(request, stdout, existing);
    // The reason is recorded first because std::get on the next line throws when the variant holds
    // a Status, and that exception alone would not say why opening failed.
    if (auto* why = std::get_if<Status>(&opened)) ADD_FAILURE() << describe(*why);
    return std::move(std::get<OutputFile>(opened));
  }
};

TEST_F(OutputFileTest, ConflictsAreFoundByFileOrBySpelling) {
  const std::string script = make("s.txt"), other = make("o.txt");
  // A hard link shares no spelling with the script, so only comparing the files themselves can
  // find this conflict.
  fs::create_hard_link(script, path("link.txt"));
  // Never created, so there is no file to compare: a clash between two outputs here has to be
  // found from their paths, and the "." in the second spelling must not hide it.
  const std::string fresh = path("new.txt");
  const std::string freshOtherSpelling = (dir_ / "." / "new.txt").string();
  // Three routes to one missing file: real/new.txt directly, through the linked folder, and
  // through a link whose target does not exist yet. Links have to be resolved even though the last
  // component is absent.
  fs::create_directory(path("real"));
  fs::create_directory_symlink("real", path("folder-link"));
  fs::create_symlink("real/new.txt", path("dangling"));
  struct Case {
    std::vector<OutputRequest> outputs;
    std::string conflict;  // empty: none
  };
  // Where two outputs clash, the message quotes the later one's spelling; where an output clashes
  // with an input, it quotes the input's. A line break in a name is shown as "?", which keeps the
  // message on one line. Several outputs may share /dev/null, and a path whose folders do not
  // exist is still compared.
  const std::vector<Case> cases = {
      {{{"--trace", fresh}, {"--screen", other}}, ""},
      {{{"--trace", "-"}, {"--screen", fresh}}, ""},
      {{{"--trace", script}}, "--trace names the input '" + script + "'"},
      {{{"--trace", path("link.txt")}}, "--trace names the input '" + script + "'"},
      {{{"--trace", fresh}, {"--screen", freshOtherSpelling}},
       "--trace and --screen name one file, '" + freshOtherSpelling + "'"},
      {{{"--trace", path("real/new.txt")}, {"--screen", path("folder-link/new.txt")}},
       "--trace and --screen name one file, '" + path("folder-link/new.txt") + "'"},
      {{{"--trace", path("dangling")}, {"--screen", path("folder-link/new.txt")}},
       "--trace and --screen name one file, '" + path("folder-link/new.txt") + "'"},
      {{{"--trace", path("real/new.txt")}, {"--screen", path("real/other.txt")}}, ""},
      {{{"--trace", path("no/dir/x")}, {"--screen", path("no/dir/../dir/x")}},
       "--trace and --screen name one file, '" + path("no/dir/../dir/x") + "'"},
      {{{"--trace", "a\nb"}, {"--screen", "a\nb"}}, "--trace and --screen name one file, 'a?b'"},
      {{{"--trace", other}, {"--screen", other}},
       "--trace and --screen name one file, '" + other + "'"},
      {{{"--trace", "-"}, {"--screen", "-"}}, "--trace and --screen both go to standard output"},
      {{{"--trace", "/dev/null"}, {"--screen", "/dev/null"}, {"--gif", "/dev/null"}}, ""},
  };
  // The "-" among the inputs must not clash with an output named "-": the second case expects no
  // conflict.
  const std::vector<std::string> inputs = {script, "-"};
  for (const Case& c : cases) {
    EXPECT_EQ(conflictingOutputs(c.outputs, inputs).reason, c.conflict) << c.conflict;
  }
}

TEST_F(OutputFileTest, FilesAreCreatedWithTheUmasksModeAndWholeFilesAppearOnlyComplete) {
  // With 027 masked out, a file asked for with 0666 gets 0640, the permissions checked at the end.
  // The old mask returns right after the two opens, so the whole file's mode must come from the
  // mask at opening, not from the one in force at finish.
  const mode_t previous = ::umask(027);
  OutputFile trace = open({"--trace", path("t"), OutputKind::kStream});
  OutputFile screen = open({"--screen", path("p"), OutputKind::kWhole});
  ::umask(previous);
  EXPECT_TRUE(trace.write("line\n").ok());
  EXPECT_TRUE(screen.write("picture").ok());
  EXPECT_TRUE(fs::exists(path("t")));
  EXPECT_FALSE(fs::exists(path("p")));  // still the temporary beside it
  EXPECT_EQ(entries(), 2u);             // the trace and the temporary
  EXPECT_TRUE(trace.finish().ok());
  EXPECT_TRUE(screen.finish().ok());
  EXPECT_EQ(contents("t"), "line\n");
  EXPECT_EQ(contents("p"), "picture");
  // Still two: the temporary became the picture and left nothing behind.
  EXPECT_EQ(entries(), 2u);
  for (const char* name : {"t", "p"}) {
    EXPECT_EQ(fs::status(path(name)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << name;
  }
}

TEST_F(OutputFileTest, AFailedOrUnfinishedWriteLeavesNoPartialFile) {
  make("p", "old picture");
  {
    OutputFile screen = open({"--screen", path("p"), OutputKind::kWhole});
    screen.write("half a new pic");
  }  // dropped unfinished: the old file stays as it was
  EXPECT_EQ(contents("p"), "old picture");
  EXPECT_EQ(entries(), 1u);

  // Abandoning differs from being dropped: the stream has already written a line, yet its file
  // goes away.
  OutputFile trace = open({"--trace", path("t"), OutputKind::kStream});
  trace.write("frame\n");
  trace.abandon();
  EXPECT_FALSE(fs::exists(path("t")));

  {
    OutputFile cut = open({"--trace", path("cut"), OutputKind::kStream});
    cut.write("frame 1\n");
  }  // a stream ended otherwise (a signal, the tick limit) is flushed and kept
  EXPECT_EQ(contents("cut"), "frame 1\n");

  // Writes to this device fail for lack of space. Not every system has it, hence the check.
  if (fs::exists("/dev/full")) {
    for (OutputKind kind : {OutputKind::kStream, OutputKind::kWhole}) {
      OutputFile full = open({"--trace", "/dev/full", kind});
      const std::string block(1 << 17, 'x');
      // The write may only fill a buffer and succeed, so the failure is accepted from either the
      // write or the flush after it.
      EXPECT_FALSE(full.write(block).ok() && full.flush().ok());
      // The first error stays with the output: status and finish both still report it.
      EXPECT_EQ(full.status().reason, "No space left on device");
      EXPECT_EQ(full.finish().reason, "No space left on device");
      EXPECT_TRUE(fs::exists("/dev/full"));  // a device is never removed or replaced
      EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
  }
}

// The process's file size limit, lowered for one test: a write past it fails with EFBIG
// instead of ending the process.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, since the default action of SIGXFSZ would end
  // the test process. Only the soft limit is lowered; the hard limit stays, so the destructor may
  // raise the soft one again without privileges.
  explicit FileSizeLimit(rlim_t bytes) : ignored_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    // Undone in reverse order: while the small limit holds, the signal stays ignored.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, ignored_);
  }
  // A copy would restore the limit and the handler a second time.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  // The handler that was in force before, as std::signal returned it, not SIG_IGN.
  void (*ignored_)(int);
};

TEST_F(OutputFileTest, AStreamStoppedByTheFileSizeLimitEndsOnItsLastWholeLine) {
  // 64 bytes hold six lines of ten and part of the seventh.
  const std::string line = "frame 123\n";
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += line;
  const std::string sixLines = lines.substr(0, 60);
  {
    // Declared before the outputs, so it is destroyed after them: their destructors still run
    // under the limit.
    FileSizeLimit limit(64);
    OutputFile perLine = open({"--record", path("per-line"), OutputKind::kStream});
    Status written;
    for (int i = 0; i < 20 && written.ok(); ++i) {
      written = perLine.write(line);
      // Flushing each line makes the seventh the one that fails: 60 bytes are in the file, four
      // more fit, and the other six do not. Those four must be gone from the kept file.
      if (written.ok()) written = perLine.flush();
    }
    EXPECT_EQ(written.reason, "File too large");
    OutputFile oneBlock = open({"--record", path("one-block"), OutputKind::kStream});
    // All 200 bytes go in together, so the limit falls inside one block and the end of the last
    // whole line has to be found within it. The error is checked at the flush.
    oneBlock.write(lines);
    EXPECT_EQ(oneBlock.flush().reason, "File too large");
  }  // both kept, as a session keeps them
  EXPECT_EQ(contents("per-line"), sixLines);
  EXPECT_EQ(contents("one-block"), sixLines);
}

TEST_F(OutputFileTest, OpeningFailsEarlyAndWithoutForceNothingIsOverwritten) {
  // Both kinds must fail at opening, although a whole file only appears under its name at finish.
  for (OutputKind kind : {OutputKind::kStream, OutputKind::kWhole}) {
    auto missing = OutputFile::open({"--x", path("no/such/dir/f"), kind}, stdout);
    EXPECT_EQ(std::get<Status>(missing).reason, "No such file or directory");
    auto folder = OutputFile::open({"--x", dir_.string(), kind}, stdout);
    EXPECT_EQ(std::get<Status>(folder).reason, "Is a directory");
    make("kept", "mine");
    auto kept = OutputFile::open({"--x", path("kept"), kind}, stdout, ExistingFile::kRefuse);
    EXPECT_EQ(std::get<Status>(kept).reason, "File exists");
    EXPECT_EQ(contents("kept"), "mine");
  }
  // The name is free at opening and taken before finish, so the refusal has to hold again when the
  // finished file is put in place.
  OutputFile guarded = open({"--screen", path("late"), OutputKind::kWhole}, ExistingFile::kRefuse);
  make("late", "appeared meanwhile");
  EXPECT_EQ(guarded.finish().reason, "File exists");
  EXPECT_EQ(contents("late"), "appeared meanwhile");
}

TEST_F(OutputFileTest, RefusingRegularFilesTellsThemApartAndWritesDevicesInPlace) {
  make("kept", "mine");
  fs::create_symlink("kept", path("to-kept"));
  // The link leads to a regular file and is refused like the file itself, under the name the
  // caller gave.
  for (const char* name : {"kept", "to-kept"}) {
    auto refused = OutputFile::open({"--record", path(name), OutputKind::kStream}, stdout,
                                    ExistingFile::kRefuseRegular);
    ASSERT_TRUE(std::holds_alternative<Status>(refused)) << name;
    // The kind, not the text, lets a caller tell an existing file from other failures, such as the
    // folder below.
    EXPECT_EQ(std::get<Status>(refused).kind, Status::Kind::kExists) << name;
    EXPECT_EQ(describe(std::get<Status>(refused)),
              "cannot write record '" + path(name) + "': File exists");
  }
  EXPECT_EQ(contents("kept"), "mine");
  auto folder = OutputFile::open({"--record", dir_.string(), OutputKind::kStream}, stdout,
                                 ExistingFile::kRefuseRegular);
  EXPECT_EQ(std::get<Status>(folder).kind, Status::Kind::kFailed);  // not "exists"
  OutputFile device =
      open({"--record", "/dev/null", OutputKind::kStream}, ExistingFile::kRefuseRegular);
  EXPECT_TRUE(device.write("line\n").ok());
  EXPECT_TRUE(device.finish().ok());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  OutputFile made =
      open({"--record", path("new"), OutputKind::kStream}, ExistingFile::kRefuseRegular);
  EXPECT_TRUE(made.write("line\n").ok());
  EXPECT_TRUE(made.finish().ok());
  EXPECT_EQ(contents("new"), "line\n");
}

TEST_F(OutputFileTest, AStreamReplacesNothingUntilItsRunBegins) {
  make("old", "kept");
  {
    OutputFile kept = open({"--trace", path("old"), OutputKind::kStream});
    // A new stream's file is created at opening, while an existing one is left untouched until the
    // run begins.
    OutputFile made = open({"--trace", path("new"), OutputKind::kStream}, ExistingFile::kRefuse);
    EXPECT_TRUE(fs::exists(path("new")));
  }  // dropped before the run began: the old file as it was, the new one gone
  EXPECT_EQ(contents("old"), "kept");
  EXPECT_FALSE(fs::exists(path("new")));

  OutputFile begun = open({"--trace", path("old"), OutputKind::kStream});
  EXPECT_TRUE(begun.begin().ok());
  // Beginning empties the old file, so from here on abandoning cannot bring its text back.
  EXPECT_EQ(contents("old"), "");
  begun.abandon();  // a stream that failed once begun is removed
  EXPECT_FALSE(fs::exists(path("old")));

  // The old text is longer than the new, so anything not cut off at the first write would show
  // after "new".
  make("short", "a long old line\n");
  OutputFile written = open({"--trace", path("short"), OutputKind::kStream});
  EXPECT_TRUE(written.write("new\n").ok());  // the first write begins
  EXPECT_TRUE(written.finish().ok());
  EXPECT_EQ(contents("short"), "new\n");
}

TEST_F(OutputFileTest, ADanglingLinkIsWrittenThroughAndStaysALink) {
  fs::create_directory(path("real"));
  for (OutputKind kind : {OutputKind::kStream, OutputKind::kWhole}) {
    const std::string name = kind == OutputKind::kStream ? "trace" : "screen";
    // The target is relative to the link's own folder and does not exist yet, so refusing existing
    // files must not refuse this link.
    fs::create_symlink("real/" + name, path(name));
    OutputFile output =
        open({"--" + name, path(name), kind}, ExistingFile::kRefuse);  // a new file: no --force
    EXPECT_TRUE(output.write("new").ok());
    EXPECT_TRUE(output.finish().ok());
    // Renaming a temporary over the link itself would leave a regular file here and nothing in the
    // real folder.
    EXPECT_TRUE(fs::is_symlink(path(name))) << name;
    EXPECT_EQ(contents("real/" + name), "new") << name;
  }
  // A link to itself never resolves, so opening must report an error instead of following it
  // forever.
  fs::create_symlink("loop", path("loop"));
  auto loop = OutputFile::open({"--trace", path("loop"), OutputKind::kStream}, stdout,
                               ExistingFile::kRefuse);
  EXPECT_EQ(std::get<Status>(loop).reason, "Too many levels of symbolic links");
}

TEST_F(OutputFileTest, AWholeFileGoesThroughASymbolicLink) {
  make("target", "old");
  // Unlike the dangling case, the target already exists and is replaced, while the link must go on
  // pointing at it.
  fs::create_symlink(path("target"), path("link"));
  OutputFile screen = open({"--screen", path("link"), OutputKind::kWhole});
  screen.write("new");
  EXPECT_TRUE(screen.finish().ok());
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(contents("target"), "new");
}

}  // namespace
}  // namespace ringhunt
