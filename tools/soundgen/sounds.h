/*
 * Pairs each sound's name with a callable that synthesizes its samples on demand.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/soundgen/synth.h"

namespace soundgen {

struct Sound {
  std::string name;  // written as <name>.wav
  std::function<Buffer()> make;
};

const std::vector<Sound>& sounds();

}  // namespace soundgen
