// ringhunt's options, one row each, and the text --help prints around them.
#include "app/ringhunt_options.h"

#include <array>

#include "formats/output_file.h"
#include "formats/script.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

using Row = OptionRow<RinghuntSettings>;

// Printed after the usage line and before the option list. The text ends in a line feed, as the
// four below do, so ringhuntHelp adds one more to get an empty line between two of them. It is
// plain text with no tie to the code that reads the keys, so a key that changes there must be
// changed here by hand.
constexpr std::string_view kIntroduction =
    "Steer a ring of four dots away from the hunters and lead them into one another.\n"
    "\n"
    "Keys:\n"
    "  the numeric keypad with Num Lock on, or the digits of the main row, which always\n"
    "  work: 4 left, 6 right, 8 up, 2 down, 5 stop (with --arrow-keys the cursor keys too)\n"
    "  Esc                 quit\n"
    "  F11 or Alt+Enter    fullscreen and back\n"
    "  Print Screen, F12   save the picture, 1600 x 1200, in the pictures folder (F12\n"
    "                      for desktops that keep Print Screen; it reaches the game as\n"
    "                      no key, as F11)\n"
    "  a game controller   the D-pad or left stick steers, the south button stops, Start\n"
    "                      is y and Back is Esc\n";

// The order of these constants is not the order of printing: ringhuntHelp puts this one after the
// option list, then kKeptGames, kViewer and kEnvironment.
constexpr std::string_view kRecordings =
    "A recording replays the same game with ringhunt-replay or ringhunt --play, except\n"
    "when more than 15 keys go down within one tick (1/18.2 s) while the game reads keys:\n"
    "the replay queues a tick's keys at once, so those past the 15th are lost there, where\n"
    "the game as played may have read some of them in between.\n";

constexpr std::string_view kViewer =
    "The viewer (--watch) shows the game's own picture; beside it, in the window's title,\n"
    "the tick since the program's start, the time, the score and the speed. Its keys:\n"
    "  Space               pause and go on\n"
    "  . or Right          one tick on (and pause)\n"
    "  + and -             faster and slower: 1/4x, 1/2x, 1x, 2x, 4x, 8x, 16x\n"
    "  Page Down, Page Up  the next or previous kill or death\n"
    "  Home, 0 to 9        the start, or 0% to 90% of the recording\n"
    "  Esc                 end the viewer\n";

// The 100 is the default of RinghuntSettings::keep, written out here and again in the --keep row,
// so the three change together. The doubled backslashes print as single ones.
constexpr std::string_view kKeptGames =
    "Every session is kept, as --record writes it, in the games folder:\n"
    "$XDG_DATA_HOME/ringhunt/games (by default ~/.local/share/ringhunt/games), on Windows\n"
    "%LOCALAPPDATA%\\ringhunt\\games. When a game ends, the files that hold the 100 best\n"
    "games and the latest 100 files stay (--keep N changes both numbers) and the other\n"
    "files the program made there go. A file a crash left open is closed at the next start,\n"
    "as cut short at the last tick it proves. The scores --scores shows come from replaying\n"
    "each file, never from what a file says of itself.\n";

constexpr std::string_view kEnvironment =
    "With RINGHUNT_STATS=1 in the environment, a line of pacing figures goes to standard\n"
    "error at the end.\n";

// Each row pairs the form of an option, from which the help is built, with a function that stores
// its value in the settings. Parsing and --help read the same table, so an option cannot be
// accepted and left out of the help. A row sees its own value alone; rules between options wait
// for parseRinghuntCommandLine, because options may come in any order.
const std::array kRows{
    Row{switchOption("fullscreen", "start in fullscreen"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.fullscreen = true;
          return Status();
        }},
    Row{valueOption("scale", OptionValue::kNumber, "N",
                    "a window of N times 320 x 240 (1 to 16); by default the largest\n"
                    "that fits the desktop"),
        [](RinghuntSettings& s, std::string_view value) {
          // With N = 4 the window is 1280 x 960. The range starts at 1 because 0 is the setting's
          // default and means that the host picks the size. The "1 to 16" of the help is typed by
          // hand and has to follow kMaxScale.
          return storeNumber<int>(s.scale, "scale", value, 1, kMaxScale);
        }},
    Row{valueOption("record", OptionValue::kFile, "FILE",
                    "record the keys of the session in FILE, a script for ringhunt-replay"),
        [](RinghuntSettings& s, std::string_view value) -> Status {
          s.recordPath = std::string(value);
          return Status();
        }},
    Row{valueOption("trace", OptionValue::kFile, "FILE",
                    "write the trace of the session to FILE, as ringhunt-replay does"),
        [](RinghuntSettings& s, std::string_view value) -> Status {
          s.tracePath = std::string(value);
          return Status();
        }},
    Row{valueOption("play", OptionValue::kFile, "FILE",
                    "play the recording FILE at the game's own pace; Esc ends it, other\n"
                    "keys count once it is over"),
        [](RinghuntSettings& s, std::string_view value) -> Status {
          s.playPath = std::string(value);
          return Status();
        }},
    Row{valueOption("start-tick", OptionValue::kNumber, "N",
                    "with --play, the time-of-day tick count at start, 0 to 1573039; by\n"
                    "default the recording's"),
        [](RinghuntSettings& s, std::string_view value) {
          // The setting is an optional because 0 is a valid tick: --start-tick 0 must differ from
          // no --start-tick, which leaves the recording's own tick in force.
          return storeNumber<std::uint32_t>(s.startTick, "start-tick", value, 0, kLastStartTick);
        }},
    Row{switchOption("daily",
                     "play today's game: the start tick of the day (UTC), which every\n"
                     "player of the day shares, so each game opens the same"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.daily = true;
          return Status();
        }},
    Row{valueOption("submit", OptionValue::kFile, "URL",
                    "send the game GAME (a recording FILE, best or last, as for --watch)\n"
                    "to the score board at URL (http:// or https://) under --name NAME,\n"
                    "and show its verdict; no game is played"),
        [](RinghuntSettings& s, std::string_view value) -> Status {
          // Stored as given; submitGame takes the URL apart later. That this field is set is what
          // makes parseRinghuntCommandLine read the command line as a submission, with an operand
          // and a name.
          s.submitUrl = std::string(value);
          return Status();
        }},
    Row{valueOption("name", OptionValue::kFile, "NAME",
                    "with --submit, the name the board shows (1 to 24 characters)"),
        [](RinghuntSettings& s, std::string_view value) -> Status {
          s.submitName = std::string(value);
          return Status();
        }},
    Row{switchOption("force", "let --record and --trace replace existing files"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          // The default is kRefuseRegular, so without this switch a session does not replace an
          // existing regular file.
          s.existingFiles = ExistingFile::kReplace;
          return Status();
        }},
    Row{switchOption("arrow-keys",
                     "the cursor keys steer as the keypad's 8, 2, 4 and 6 do, for keyboards\n"
                     "without a keypad; the main-row digits work either way"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.arrowKeysSteer = true;
          return Status();
        }},
    Row{switchOption("no-keep",
                     "keep nothing of this session in the games folder (for tests and kiosks)"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          // The one switch that clears its field: keepGames starts out true.
          s.keepGames = false;
          return Status();
        }},
    Row{valueOption("keep", OptionValue::kNumber, "N",
                    "the games folder keeps the files of the best N games and the latest N\n"
                    "files (1 to 100000, default 100); the others go when a game ends"),
        [](RinghuntSettings& s, std::string_view value) {
          // One number serves both limits, the best games and the latest files. It starts at 1, so
          // keeping nothing is asked for with --no-keep and not with --keep 0.
          return storeNumber<int>(s.keep, "keep", value, 1, kMaxKeep);
        }},
    Row{switchOption("scores",
                     "print the kept games, best first: rank, score, date and time, length\n"
                     "and file; plays nothing"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.scores = true;
          return Status();
        }},
    Row{valueOption("watch", OptionValue::kFile, "WHAT",
                    "watch a recording with the viewer: a FILE, best (the best kept game),\n"
                    "last (the latest kept file), or a link (#r=... or a whole address)"),
        [](RinghuntSettings& s, std::string_view value) -> Status {
          // The words best and last and a link are stored just as a file name is; telling them
          // apart is left to the code that opens the recording.
          s.watch = std::string(value);
          return Status();
        }},
    Row{switchOption("json", "with --scores, one JSON object a line, one line a game"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.json = true;
          return Status();
        }},
    Row{finalOption("help", "this text", 'h'),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.help = true;
          return Status();
        }},
    Row{finalOption("version", "the version"),
        [](RinghuntSettings& s, std::string_view) -> Status {
          s.version = true;
          return Status();
        }},
};

}  // namespace

// The span points into kRows, which lives as long as the program, so callers may hold on to it.
std::span<const OptionRow<RinghuntSettings>> ringhuntOptionRows() { return kRows; }

// Works in two steps: the rows fill the settings and collect the operands, then the checks below
// refuse combinations that make no sense together. The first check that fails gives the one error
// returned, so their order decides which message a command line with several mistakes gets.
std::variant<RinghuntSettings, Status> parseRinghuntCommandLine(
    const std::vector<std::string>& args) {
  RinghuntSettings settings;
  std::vector<std::string> operands;
  if (Status error = applyCommandLine(ringhuntOptionRows(), args, settings, operands);
      !error.ok()) {
    return error;
  }
  // A submission is settled first and returns from this block, since it is the one use that takes
  // an operand; further down, an operand is an error.
  if (settings.submitUrl) {
    // Both none and several are refused, so front() below has an element to take.
    if (operands.size() != 1) {
      return usageError("--submit URL takes one GAME: a recording, best or last");
    }
    if (!settings.submitName) return usageError("--submit needs --name NAME");
    if (settings.playPath || settings.recordPath || settings.tracePath || settings.daily ||
        settings.scores || settings.watch) {
      return usageError("--submit sends a game and plays none");
    }
    settings.submitGame = operands.front();
    return settings;
  }
  // Reached only without --submit, so a name here has no game to go with.
  if (settings.submitName) return usageError("--name goes with --submit URL");
  // Names the first operand only: "ringhunt a b" complains about a.
  if (!operands.empty()) return usageError("unexpected argument " + quoted(operands.front()));
  if (settings.json && !settings.scores) return usageError("--json goes with --scores");
  // Printing the table runs no session, so there would be nothing to record, trace or play back.
  if (settings.scores && (settings.playPath || settings.recordPath || settings.tracePath)) {
    return usageError("--scores plays nothing: it takes no --play, --record or --trace");
  }
  if (settings.watch &&
      (settings.scores || settings.playPath || settings.recordPath || settings.tracePath)) {
    return usageError("--watch only watches: it takes no --scores, --play, --record or --trace");
  }
  // Tests whether the option was given, not its value, so --start-tick 0 without --play is refused
  // too.
  if (settings.startTick && !settings.playPath) {
    return usageError("--start-tick goes with --play FILE");
  }
  // Both would set the start tick: --daily from the day, --play from the recording.
  if (settings.daily && settings.playPath) {
    return usageError("--daily starts a new game, and --play FILE replays one");
  }
  // The files to be written are checked against one another and against the recording to be read,
  // before anything is opened. With --play a --record a, for instance, the session would write to
  // the file it plays. Each output carries its option's name along with its path.
  std::vector<OutputRequest> outputs;
  if (settings.recordPath) outputs.push_back({"--record", *settings.recordPath});
  if (settings.tracePath) outputs.push_back({"--trace", *settings.tracePath});
  std::vector<std::string> inputs;
  if (settings.playPath) inputs.push_back(*settings.playPath);
  if (Status conflict = conflictingOutputs(outputs, inputs); !conflict.ok()) {
    // Only the reason is taken over, so a conflict is reported as a usage error like the others
    // here.
    return usageError(std::move(conflict.reason));
  }
  return settings;
}

std::string ringhuntHelp() {
  // Taken from the rows the parser uses; the usage line and the option list are both built from
  // these forms.
  const std::vector<OptionForm> forms = formsOf(ringhuntOptionRows());
  return usageText("ringhunt", forms, "") + "\n\n" + std::string(kIntroduction) + "\nOptions:\n" +
         optionsHelp(forms) + "\n" + std::string(kRecordings) + "\n" + std::string(kKeptGames) +
         "\n" + std::string(kViewer) + "\n" + std::string(kEnvironment);
}

}  // namespace ringhunt
