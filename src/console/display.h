// Where the screen model is shown.
#pragma once

namespace tle {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Row 1 is about to scroll off the top of the window.
  virtual void rowScrollingOff(const Screen&) {}
  // The model changed; show it.
  virtual void changed(const Screen&) {}
  // The program ends: show the final screen and put the cursor there.
  virtual void finish(const Screen&) {}
};

// Shows nothing: for tests, which read the model itself.
class NullDisplay : public Display {};

}  // namespace tle
