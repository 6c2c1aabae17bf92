// ringhunt_window_pad_test: the game on the real window host, played with SDL's virtual game
// controllers, which exist only inside the process that attaches them. A pad plugged in
// during the opening pause ends it with its south button; the D-pad and the left stick
// steer; the pad is unplugged and another plugged in, whose Back button ends the program.
// Run it on a display (pad_test.sh gives it Xvfb); exit status 0 when all went as planned.
#include <SDL.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/program.h"
#include "hosts/sdl/window_host.h"
#include "hosts/session/relay_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

// A pad of SDL's, attached for this process only; buttons and axes in SDL's controller
// order, which SDL maps one to one.
class VirtualPad {
 public:
  bool plugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "ringhunt test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    joystick_ = SDL_JoystickOpen(index);
    return joystick_ != nullptr;
  }
  void unplug() {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
  void button(SDL_GameControllerButton which, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, which, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void axis(SDL_GameControllerAxis which, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick_, which, value);
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

// The window host, with a plan of pad actions run from its calls as the game makes them:
// a step is due once the game has finished `afterFrame` frames (0: still in the opening
// pause, after `afterWaits` of its waits).
class PadPlayer final : public RelayHost, public GameObserver {
 public:
  struct Step {
    int afterFrame, afterWaits;
    const char* what;
    std::function<void()> act;
  };

  PadPlayer(WindowHost& window, std::vector<Step> plan)
      : RelayHost(window), plan_(std::move(plan)) {}

  void collectKeyDowns(KeySink& keys) override {
    Taking taking(*this, keys);
    RelayHost::collectKeyDowns(taking);
  }
  void holdEmptyPoll(KeySink& keys) override {
    runDueSteps();
    Taking taking(*this, keys);
    RelayHost::holdEmptyPoll(taking);
  }
  bool waitOneTick(KeySink& keys) override {
    ++waits_;
    runDueSteps();
    Taking taking(*this, keys);
    return RelayHost::waitOneTick(taking);
  }
  void frameEnded(const GameState& state, FrameOutcome, const Screen&) override {
    ++frames;
    directions.push_back(static_cast<int>(state.direction));
    // A plan that stalls would leave the game running; an observer may end the program.
    if (frames > kFrameLimit) throw ProgramExit{3};
  }

  struct Taken {
    KeyDown key;
    int frame;  // frames finished before it
  };
  std::vector<Taken> taken;
  std::vector<int> directions;  // after each frame
  int frames = 0;
  std::size_t stepsDone = 0;

 private:
  // Notes each key-down the window hands to the layer.
  class Taking final : public KeySink {
   public:
    Taking(PadPlayer& player, KeySink& layer) : player_(player), layer_(layer) {}
    KeyFate keyDown(const KeyDown& key) override {
      player_.taken.push_back({key, player_.frames});
      return layer_.keyDown(key);
    }

   private:
    PadPlayer& player_;
    KeySink& layer_;
  };

  void runDueSteps() {
    while (stepsDone < plan_.size()) {
      const Step& step = plan_[stepsDone];
      if (frames < step.afterFrame || (step.afterFrame == 0 && waits_ < step.afterWaits)) return;
      std::printf("-- %s\n", step.what);
      step.act();
      ++stepsDone;
    }
  }

  std::vector<Step> plan_;
  int waits_ = 0;
  static constexpr int kFrameLimit = 300;
};

KeyDown byte(char c) { return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c))); }

int run() {
  int failures = 0;
  const auto check = [&failures](bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  };
  VirtualPad first, second;
  bool plugged = true;
  const std::vector<PadPlayer::Step> plan = {
      {0, 5, "a pad plugged in during the opening pause", [&] { plugged &= first.plugIn(); }},
      {0, 15, "its south button ends the pause",
       [&] { first.button(SDL_CONTROLLER_BUTTON_A, true); }},
      {1, 0, "and is let go", [&] { first.button(SDL_CONTROLLER_BUTTON_A, false); }},
      {5, 0, "D-pad right", [&] { first.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }},
      {7, 0, "let go", [&] { first.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }},
      {15, 0, "the stick left", [&] { first.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768); }},
      {18, 0, "held further", [&] { first.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000); }},
      {20, 0, "back to the centre", [&] { first.axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }},
      {25, 0, "unplugged", [&] { first.unplug(); }},
      {28, 0, "another pad plugged in", [&] { plugged &= second.plugIn(); }},
      {35, 0, "its D-pad up", [&] { second.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }},
      {45, 0, "its Back button", [&] { second.button(SDL_CONTROLLER_BUTTON_BACK, true); }},
  };
  WindowHost window(WindowOptions{false, 1, false});
  PadPlayer player(window, plan);
  std::optional<Layer> layer;
  const int status = runProgramToEnd(player, layer, player).status;
  window.finish();

  check(plugged, std::string("a virtual pad could not be attached: ") + SDL_GetError());
  check(status == 0, "the program ended with status " + std::to_string(status));
  check(player.stepsDone == plan.size(), "the plan stopped at step " +
                                             std::to_string(player.stepsDone) + " of " +
                                             std::to_string(plan.size()));
  // Each press once, in order; letting go, holding and centring press nothing.
  const std::vector<KeyDown> expected = {byte('5'), byte('6'), byte('4'), byte('8'),
                                         byte(static_cast<char>(kEscape))};
  std::string got;
  for (const auto& t : player.taken) {
    got += " " + (t.key.kind == KeyDown::Kind::kKey ? std::string(t.key.key.view()) : "?") + "@" +
           std::to_string(t.frame);
  }
  check(player.taken.size() == expected.size(), "key-downs taken:" + got);
  for (std::size_t i = 0; i < expected.size() && i < player.taken.size(); ++i) {
    check(player.taken[i].key == expected[i], "key-down " + std::to_string(i) + ":" + got);
  }
  check(!player.taken.empty() && player.taken[0].frame == 0,
        "the south button did not end the opening pause:" + got);
  // The ring's direction after the frames that follow each press: right, left, up.
  const auto directionAt = [&](int frame) {
    return frame < static_cast<int>(player.directions.size())
               ? player.directions[static_cast<std::size_t>(frame)]
               : -1;
  };
  check(directionAt(3) == 0, "stopped at first: " + std::to_string(directionAt(3)));
  check(directionAt(12) == 3, "D-pad right: direction " + std::to_string(directionAt(12)));
  check(directionAt(24) == 1, "the stick left: direction " + std::to_string(directionAt(24)));
  check(directionAt(42) == 2, "the second pad's up: direction " + std::to_string(directionAt(42)));
  if (failures == 0) std::printf("pad test: ok (%d frames)\n", player.frames);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace ringhunt

int main() { return ringhunt::run(); }
