// Managed code that breaks the collector's rules, one way per line.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Quarn/Quarn.h"

namespace Game {

class Enemy : public quarn::Object {
 public:
  QUARN_CLASS("Game", Enemy, quarn::Object) {}
};

class Squad : public quarn::Object {
 public:
  std::vector<quarn::Ref<Enemy>> members;
  std::map<int,
           quarn::Ref<Enemy>> byId;
  std::vector<Enemy*> raw;
  std::function<void()> onDefeat;
  std::shared_ptr<int> shared;
  QUARN_CLASS("Game", Squad, quarn::Object) {}
};

}  // namespace Game
