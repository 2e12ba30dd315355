// The same squad, written by the rules: nothing here may be reported.
#pragma once
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"

namespace Game {

class Enemy : public quarn::Object {
 public:
  QUARN_CLASS("Game", Enemy, quarn::Object) {}
};

class Squad : public quarn::Object {
 public:
  quarn::GcVector<quarn::Ref<Enemy>> members;
  std::vector<quarn::Ref<Enemy>, quarn::GcAllocator<quarn::Ref<Enemy>>> reserves;
  quarn::Ref<quarn::List<quarn::Ref<Enemy>>> patrol;
  quarn::Ref<quarn::Delegate<void()>> onDefeat;  // not a std::function<void()>
  std::vector<int> scores;                       // numbers only
  std::vector<std::string> names;                // no managed references
  const char* text = "std::vector<quarn::Ref<Enemy>>";
  QUARN_CLASS("Game", Squad, quarn::Object) {}
};

// Native glue that needs a callback and says why.
inline void Schedule(std::function<void()> native);  // quarn-lint: allow (native timer, no managed captures)

}  // namespace Game
