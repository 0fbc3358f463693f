// What the root view controller uses of the tutorial manager to start and
// leave the interactive tutorial. Without one (nothing registered) the shell
// opens plain songs instead of the tutorial.
#pragma once

#include <string>

class TutorialManagerServices {
 public:
  virtual ~TutorialManagerServices() = default;
  virtual void setActive(bool active) = 0;
  // frompage: 0 first new song, 1 home page, 2 stage page.
  virtual void start(int frompage, const std::string& fromsongfilename) = 0;
  virtual std::string getfromsongfilename() const = 0;
};
